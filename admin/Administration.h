/*
 * Implements the frame's administration interface, so that the frame can open dialogs and windows
 * without knowing their classes. A caller asks isAvailable first and then calls the matching
 * member. The class declares no data of its own: owner, settings and connection come in with each
 * call.
 */
#pragma once

#include "frame/AdministrationInterface.h"

// The database and user administration that the frame opens. Entries not
// built yet answer that they are not available, and Cancel (false, null)
// when they are called all the same.
class TAdministration : public IAdministration {
public:
    // Some entries are always available, others only while a form is registered under the name
    // that registeredNameOf gives.
    bool isAvailable(TAdministrationEntry entry) const override;

    // The int results here and below are modal results, with mrCancel also standing for a call
    // that could not be served.
    int databaseConnectionParametersDialog(QWidget* owner, const QString& applicationID,
        TDatabaseConnectionParameters* connectionParameters, bool allowAndPerformCreateDatabase) override;
    int databaseSelectorDialog(QWidget* owner, TGConfigurationContainer* ccf,
        TDatabaseConnectionRestrictionType restrictionType, bool allowEditDBList, bool allowAndPerformCreateDatabase,
        int databaseMaxCount, const TStoreDatabaseParameters& storeDatabaseParameters) override;
    bool computerRosterDialog(QWidget* owner, TGConfigurationContainer* ccf, TADOConnection* connection,
        const TComputerRosterColumnProvider& columns) override;

    int backupDatabaseDialog(QWidget* owner, TGConfigurationContainer* ccf) override;
    int restoreDatabaseDialog(QWidget* owner, TGConfigurationContainer* ccf) override;
    int createReplicaDialog(QWidget* owner, TGConfigurationContainer* ccf) override;
    int synchronizeWithReplicaDialog(QWidget* owner, const QString& userName, const QString& applicationID,
        TADOConnection* connection, TGConfigurationContainer* ccf) override;
    int archivaceDialog(QWidget* owner, TGConfigurationContainer* ccf) override;
    int dearchivaceDialog(QWidget* owner, TGConfigurationContainer* ccf) override;
    void dbSampleExport(QWidget* owner, bool useTempFile, bool optimizeSize) override;
    // True only when the registered import reports success.
    bool dbSampleImport(QWidget* owner) override;

    void usersEditor(QWidget* owner, TGConfigurationContainer* ccf, ISecurityDialogs* securityDialogs, QMenuBar* rMenu,
        const QStringList& invisibleMenuItems, const QString& onlyUserName) override;
    // The owner is not used; the security object is required, and without it the answer is false.
    bool securitySetupDialog(
        QWidget* owner, TSecurity* security, QMenuBar* rMenu, const QStringList& invisibleMenuItems) override;
    // These four return the window that was shown, or null when none is registered.
    QWidget* showLogBrowser(QWidget* owner, TGConfigurationContainer* ccf) override;
    QWidget* showDBLogBrowser(QWidget* owner, TGConfigurationContainer* ccf) override;
    QWidget* showSQLTerminal(QWidget* owner, TGConfigurationContainer* ccf) override;
    QWidget* showAccessGroupsBrowser(QWidget* owner, TGConfigurationContainer* ccf) override;

    void helpdesk(QWidget* owner, TGConfigurationContainer* ccf, const QString& defaultURL) override;

    // The class names under which the windows open the members above that
    // no window calls directly.
    static QString registeredNameOf(TAdministrationEntry entry);
};
