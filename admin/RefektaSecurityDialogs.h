#pragma once

#include "admin/SecurityDialogs.h"

class TFrameClassRegistry;

// The client's security dialogs: its users and groups editors carry the
// access groups of persons.
class TRefektaSecurityDialogs : public TSecurityDialogs {
public:
    using TSecurityDialogs::TSecurityDialogs;
    void editUsers(QWidget* owner, QMenuBar* mainMenu, const QStringList& invisibleMenuItems) override;
    void editGroups(QWidget* owner, QMenuBar* mainMenu, const QStringList& invisibleMenuItems) override;
};

// The client's security dialogs as the frame's, and the modal entry
// "TExtendedDatabaseUsersEditorForm" (argument "OnlyUserName") through which
// the diner forms open the users editor on one user.
void RegisterRefektaSecurityDialogs(TFrameClassRegistry& registry);
