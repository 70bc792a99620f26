#pragma once

#include "frame/SecurityDialogsInterface.h"

class TSecurity;

// The entry points of the security administration, created on the security
// object of the data module for one call.
class TSecurityDialogs : public ISecurityDialogs {
public:
    explicit TSecurityDialogs(TSecurity* _security);
    static TSecurityDialogs* Create(TSecurity* _security) { return new TSecurityDialogs(_security); }

    bool changePasswordDialog() override;

    TSecurity* security;
};

// Makes the security administration known to the frame and gives the login
// the dialog in which an administrator without a password sets one.
void RegisterSecurityDialogs();
