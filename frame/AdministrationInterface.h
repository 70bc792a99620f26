#pragma once

#include "database/DatabaseConnectionParameters.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ISecurityDialogs;
class QMenuBar;
class QWidget;
class TADOConnection;
class TSecurity;
class TGConfigurationContainer;

// What the frame opens of the database and user administration. The program
// registers the implementation; while none is registered the windows hide the
// actions that only it serves, and the choices that must answer (the
// connection dialog of a first start, the database selector) answer Cancel.
// Modal entries answer the dialog's modal result (1 for OK).
//
// An implementation may be built in steps: it answers for each entry whether
// that entry is built, each window action asks the entry it opens and hides
// itself when the answer is no, and an entry that is not built answers Cancel
// (or false, or null) when it is called all the same.
enum class TAdministrationEntry {
    ConnectionParameters,
    DatabaseSelector,
    ComputerRoster,
    BackupDatabase,
    RestoreDatabase,
    CreateReplica,
    SynchronizeWithReplica,
    Archivace,
    Dearchivace,
    SampleExport,
    SampleImport,
    UsersEditor,
    SecuritySetup,
    LogBrowser,
    DBLogBrowser,
    SQLTerminal,
    AccessGroupsBrowser,
    Helpdesk,
};

class IAdministration {
public:
    virtual ~IAdministration();

    // Whether the entry is built and may be offered.
    virtual bool isAvailable(TAdministrationEntry entry) const = 0;

    // ---- connection and database choice
    // "Parametry připojení" over the parameters object.
    virtual int databaseConnectionParametersDialog(QWidget* owner, const QString& applicationID,
        TDatabaseConnectionParameters* connectionParameters, bool allowAndPerformCreateDatabase)
        = 0;
    // "Výběr akt. databáze" over the named list kept in the container
    // ("DatabasesSelectionList"). Its connect action hands the chosen entry's
    // parameters to storeDatabaseParameters and keeps the name as
    // "selectedDatabase" of the container.
    using TStoreDatabaseParameters = std::function<void(TDatabaseConnectionParameters* parameters)>;
    virtual int databaseSelectorDialog(QWidget* owner, TGConfigurationContainer* ccf,
        TDatabaseConnectionRestrictionType restrictionType, bool allowEditDBList, bool allowAndPerformCreateDatabase,
        int databaseMaxCount, const TStoreDatabaseParameters& storeDatabaseParameters)
        = 0;
    // The computers connected to the database, with descriptions of computer
    // names kept in the container. The column provider lets a program add
    // columns of its own to each row (computer name, then the row's texts).
    using TComputerRosterColumns = std::function<QStringList(const QString& computerName)>;
    struct TComputerRosterColumnProvider {
        QStringList titles;
        TComputerRosterColumns values;
        QList<int> widths; // pixels, by title
    };
    // True when the descriptions were changed.
    virtual bool computerRosterDialog(QWidget* owner, TGConfigurationContainer* ccf, TADOConnection* connection,
        const TComputerRosterColumnProvider& columns)
        = 0;

    // ---- backup, restore, replicas, samples
    virtual int backupDatabaseDialog(QWidget* owner, TGConfigurationContainer* ccf) = 0;
    virtual int restoreDatabaseDialog(QWidget* owner, TGConfigurationContainer* ccf) = 0;
    virtual int createReplicaDialog(QWidget* owner, TGConfigurationContainer* ccf) = 0;
    virtual int synchronizeWithReplicaDialog(QWidget* owner, const QString& userName, const QString& applicationID,
        TADOConnection* connection, TGConfigurationContainer* ccf)
        = 0;
    // "Zálohování dat" and "Obnova dat ze zálohy".
    virtual int archivaceDialog(QWidget* owner, TGConfigurationContainer* ccf) = 0;
    virtual int dearchivaceDialog(QWidget* owner, TGConfigurationContainer* ccf) = 0;
    virtual void dbSampleExport(QWidget* owner, bool useTempFile, bool optimizeSize) = 0;
    // True when data were imported.
    virtual bool dbSampleImport(QWidget* owner) = 0;

    // ---- users, rights and logs
    // The users editor, opened on that user when onlyUserName is not empty.
    virtual void usersEditor(QWidget* owner, TGConfigurationContainer* ccf, ISecurityDialogs* securityDialogs,
        QMenuBar* rMenu, const QStringList& invisibleMenuItems, const QString& onlyUserName)
        = 0;
    // The security set-up (type of security, password, users and rights)
    // over the data module's security object and the main menu; true when
    // it changed. An administration without one answers false.
    virtual bool securitySetupDialog(
        QWidget* owner, TSecurity* security, QMenuBar* rMenu, const QStringList& invisibleMenuItems);
    // Non-modal child windows of the main window; null when none was opened.
    virtual QWidget* showLogBrowser(QWidget* owner, TGConfigurationContainer* ccf) = 0;
    virtual QWidget* showDBLogBrowser(QWidget* owner, TGConfigurationContainer* ccf) = 0;
    virtual QWidget* showSQLTerminal(QWidget* owner, TGConfigurationContainer* ccf) = 0;
    virtual QWidget* showAccessGroupsBrowser(QWidget* owner, TGConfigurationContainer* ccf) = 0;

    // ---- support
    virtual void helpdesk(QWidget* owner, TGConfigurationContainer* ccf, const QString& defaultURL) = 0;
};

using TAdministrationFactory = std::function<std::unique_ptr<IAdministration>()>;
void SetAdministrationFactory(TAdministrationFactory factory);
bool HasAdministration();
// An administration is registered and answers that the entry is built.
bool AdministrationAvailable(TAdministrationEntry entry);
// Null when no implementation is registered.
std::unique_ptr<IAdministration> CreateAdministration();
