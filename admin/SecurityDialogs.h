#pragma once

#include "frame/SecurityDialogsInterface.h"

#include <QString>
#include <QStringList>

class QMenuBar;
class QWidget;
class TSecurity;

// The entry points of the security administration, created on the security
// object of the data module for one call.
class TSecurityDialogs : public ISecurityDialogs {
public:
    explicit TSecurityDialogs(TSecurity* _security);
    static TSecurityDialogs* Create(TSecurity* _security) { return new TSecurityDialogs(_security); }

    // The users editor, modal, on the context "/SecurityDialogs/UsersEditor"
    // of the security object's user settings; freed when it closes.
    virtual void editUsers(QWidget* owner, QMenuBar* mainMenu, const QStringList& invisibleMenuItems);
    // "Nastavení zabezpečení" over the main menu; true when it closed with OK.
    virtual bool securitySetupDialog(QMenuBar* mainMenu, const QStringList& invisibleMenuItems);
    bool changePasswordDialog() override;

    // What the editors tell a program that keeps something of its own beside
    // the users and groups; empty here.
    virtual void user_onCreate(const QString& newName, bool asCopy, const QString& sourceName);
    virtual void user_onRename(const QString& oldName, const QString& newName);
    virtual void user_onDelete(const QString& name);
    virtual void user_onSetPassword(const QString& userName, const QString& password);
    virtual void user_setTableRead(const QString& userName, const QString& tableName, bool value);
    virtual void user_setTableEdit(const QString& userName, const QString& tableName, bool value);
    virtual void user_setTableInsert(const QString& userName, const QString& tableName, bool value);
    virtual void user_setTableDelete(const QString& userName, const QString& tableName, bool value);
    virtual void user_OnAddToGroup(const QString& userName, const QString& groupName);
    virtual void user_OnRemoveFromGroup(const QString& userName, const QString& groupName);
    virtual void group_onCreate(const QString& newName, bool asCopy, const QString& sourceName);
    virtual void group_onRename(const QString& oldName, const QString& newName);
    virtual void group_onDelete(const QString& name);
    virtual void group_setTableRead(const QString& groupName, const QString& tableName, bool value);
    virtual void group_setTableEdit(const QString& groupName, const QString& tableName, bool value);
    virtual void group_setTableInsert(const QString& groupName, const QString& tableName, bool value);
    virtual void group_setTableDelete(const QString& groupName, const QString& tableName, bool value);

    TSecurity* security;
};

// Makes the security administration known to the frame and gives the login
// the dialog in which an administrator without a password sets one.
void RegisterSecurityDialogs();
