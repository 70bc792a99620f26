#pragma once

#include <functional>
#include <memory>

class TSecurity;

// What the main window needs of the security administration. The program
// registers the implementation; while none is registered the window hides
// the actions that need it.
class ISecurityDialogs {
public:
    virtual ~ISecurityDialogs();
    // The password change of the logged-in user; true when it was changed.
    virtual bool changePasswordDialog() = 0;
};

using TSecurityDialogsFactory = std::function<std::unique_ptr<ISecurityDialogs>(TSecurity* security)>;
void SetSecurityDialogsFactory(TSecurityDialogsFactory factory);
bool HasSecurityDialogs();
// Null when no implementation is registered.
std::unique_ptr<ISecurityDialogs> CreateSecurityDialogs(TSecurity* security);
