#pragma once

#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "database/DatabaseConnectionParameters.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class TADOConnection;
class TCustomADODataSet;
class TDBStructureSecurity;
class TExpressionEvaluator;
struct TStatement;

// The class reference of the security object: the data module makes its
// security object through one, so that an application's own class is made.
using TSecurityClass = std::function<std::unique_ptr<TSecurity>(
    TADOConnection* connection, const ISecurityStructure* structure, TGConfigurationContainer* userSettingCCF)>;

template <class T>
TSecurityClass SecurityClassOf()
{
    return [](TADOConnection* connection, const ISecurityStructure* structure,
               TGConfigurationContainer* userSettingCCF) -> std::unique_ptr<TSecurity> {
        return std::make_unique<T>(connection, structure, userSettingCCF);
    };
}

enum TFirstStartCreationDatabaseType { fscdNone, fscdAccess, fscdFirebird };

// The one data module of a windowed database program: it owns the connection,
// the structure object and the security object, and runs the whole start-up
// (maintenance lock, choice of the database, first start, login, log purges,
// upgrade) when it is created. Every window reaches the database through the
// process-wide instance (MainDataModule()).
//
// A module is made through Create (in a program) or CreateInLibrary (inside a
// library), never by its constructor alone: the start-up calls the virtual
// operations, which must already answer for the derived class.
class TAbstractDataModule : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractDataModule")
public:
    ~TAbstractDataModule() override;

    // Builds a module of class T and runs the start-up. A failure of the
    // connect steps has been shown and passes on; the module is not made.
    // Whether the program goes on is ApplicationTerminated().
    template <class T = TAbstractDataModule, class... Args>
    static std::unique_ptr<T> Create(Args&&... args)
    {
        std::unique_ptr<T> module(new T(std::forward<Args>(args)...));
        module->constructInProgram();
        return module;
    }
    // A module inside a library, over the host's container and connection
    // text: no login, no maintenance lock, no upgrade.
    template <class T = TAbstractDataModule, class... Args>
    static std::unique_ptr<T> CreateInLibrary(
        TGConfigurationContainer* globalCCF, const QString& connectionString, Args&&... args)
    {
        std::unique_ptr<T> module(new T(std::forward<Args>(args)...));
        module->constructInLibrary(globalCCF, connectionString);
        return module;
    }

    // ---- the virtual operations, in the order later classes override them
    virtual TSecurityClass getSecurityClass();
    virtual TDBStructureClass getDBStructureClass();
    virtual bool checkMaintenanceLock();
    // (CreateInLibrary, above)
    virtual TGConfigurationContainer* getGlobalCCFForLibrary();
    virtual void onAbstractDataModuleCreate();
    virtual void addReportVariables(TGConfigurationContainer* repVar);
    virtual void addScriptVariables(TGConfigurationContainer* scriptVariables);
    virtual void addUserBrowserVariables(TGConfigurationContainer* browserVariables);
    virtual void addBrowserRowSettingVariables(TExpressionEvaluator* evaluator);
    // Data-entry forms write the data-change log while this is true.
    virtual bool getDoDBLoggingOnDBForms();
    virtual void storeDatabaseParameters(TDatabaseConnectionParameters* DBConnectionParams);
    virtual std::unique_ptr<TDatabaseConnectionParameters> loadDatabaseParameters(bool asCopy);
    virtual QString getMDBDatabasePassword();
    virtual int getConnectionTimeout();
    virtual TFirstStartCreationDatabaseType getFirstStartCreationDatabaseType();
    // The key of the secrets the program keeps in its configuration file
    // (SecretCipher); empty: none is kept.
    virtual QString getSecretsKey();
    // The database server administrator's password that the installation
    // wrote for the first start (\FirstStart\ServerPassword), in clear;
    // empty when none is kept or it cannot be read.
    QString firstStartServerPassword();
    // Whether the command line holds the switch (after '-' or '/', any case).
    static bool commandLineSwitch(const QString& name);
    virtual bool firstApplicationStartProcedure();
    virtual bool upgradeApplicationStartProcedure();
    virtual void afterUpgradeAction();
    // 0 no connection, 1 first start declined or failed or login refused, 2
    // connected (and logged in when asked).
    virtual int connectToDatabase(bool performLogin, bool lookupParams);
    virtual void disconnectFromDatabase(bool storeUserSetting);
    virtual bool pameterForcedSelectedDatabase(QString& selectedDatabase);
    virtual void showDatabaseSelectionDialogIfEmptyDBParam();
    virtual QString getSelectedDatabaseName();

    // ---- class-level state
    // At most 15 characters; set by the program block before the module is made.
    static void setApplicationID(const QString& appID);
    static QString getApplicationID();
    // The container of the file named after the executable (".CCF"); in a
    // library the container the host handed over.
    static TGConfigurationContainer* getMainConfigurationContainer();
    // Unless asked, "UserSettings" and "Temp" stay out of the file. False when
    // the file could not be written (raising instead when asked to).
    static bool saveMainConfigurationContainerToDisk(
        bool withUserSettingsContainer, bool withTemporaryContainer, bool raiseExceptionIfFails);
    // Loads the file into the container, "Temp" left out. False (and an empty
    // container) when the file is missing or cannot be read; a file that is
    // there but unreadable is kept (MainConfigurationLoadError) and copied
    // aside before a save replaces it.
    static bool loadMainConfigurationContainerFromDisk();
    static QString mainConfigurationFileName();
    // Why the last load failed on an existing file; empty otherwise.
    static QString MainConfigurationLoadError();

    // A library that hosts data modules says so before anything else runs.
    static void setLibraryMode(bool inLibrary);
    static bool isLibrary();

    // ---- datasets and statements
    // Around restructuring, restore, backup, archiving and compaction: every
    // open dataset of the connection is closed, and later opened again in the
    // same order. A second close without a reopen, or a reopen without a
    // close, raises; a failed reopen keeps the list for the next call.
    void temporaryCloseAllDataSets();
    void openAllTemporaryClosedDataSets();
    // Windows share the module's datasets by counting: the first open opens,
    // the last close closes (a dataset opened without a count closes at its
    // first counted close). The forms with look-ups count the look-up
    // datasets too.
    void openWithReference(TCustomADODataSet& dataSet);
    void closeWithReference(TCustomADODataSet& dataSet);
    void openWithReferenceWithLookUps(TCustomADODataSet& dataSet);
    void closeWithReferenceWithLookUps(TCustomADODataSet& dataSet);
    void createPersistentFields(TCustomADODataSet& dataSet, bool skipReplicaAndAutoGeneratedIdentityFields);
    // Titles from the structure; a title used again gets " 2", " 3".
    void setFieldDisplayLabels(TCustomADODataSet& dataSet);
    // A new record (left in insert state) with the current one's values, of
    // the unique table only when the dataset has one.
    void insertRecordAsCopyFromCurrent(TCustomADODataSet& dataSet, bool appendRecord, bool skipRecInfoChangesInfoFileds);
    // True when the record was deleted.
    bool deleteWithQuestion(TCustomADODataSet& dataSet, bool checkRights, bool logDelete, const QString& srcDescription);
    void showRecordChangesInfo(TCustomADODataSet& dataSet);
    void ExecuteSQL(const QString& SQLText, const QString& srcDescription, bool raiseIfException);
    // The bound form: the text's :name parameters take the values by name.
    // The log rows are those of the text form, each value written as the
    // dialect's literal in place of its parameter.
    void ExecuteSQL(
        const QString& SQLText, const QVariantMap& values, const QString& srcDescription, bool raiseIfException);
    void ExecuteSQL(const TStatement& statement, const QString& srcDescription, bool raiseIfException);
    void ShrinkDatabase();

    // ---- data-change log of the logged user
    void DBLogAddRecord(
        const QString& tableName, const QString& eventType, const QString& comment, const QString& srcDescription);
    void DBLogInsert(const TCustomADODataSet& dataSet, const QString& srcDescription);
    void DBLogUpdate(const TCustomADODataSet& dataSet, const QString& srcDescription);
    void DBLogDelete(const TCustomADODataSet& dataSet, const QString& srcDescription);
    void DBLogBeforePost(const TCustomADODataSet& dataSet, const QString& srcDescription);
    void DBLogExecute(const QString& SQLText, const QString& srcDescription);
    void DBLogExecuteError(const QString& SQLText, const QString& ErrMsg, const QString& srcDescription);

    // ---- SQL of the connected platform
    TConnectedDatabaseType getDatabaseType() const;
    QString dateTimeToSQLConst(TDateTime value, bool zeroToNull) const;
    QString dateToSQLConst(TDateTime value, bool zeroToNull) const;
    QString SQLStrConcatOperator() const;

    // ---- application log
    void addRecordToLog(const QString& description, const QString& category, const QString& comment);

    // ---- administration dialogs; true after OK (the container then saved)
    bool setDatabaseParametersDialog();
    bool backupDatabaseDialog();
    bool restoreDatabaseDialog();
    bool createReplicaDialog();
    bool synchronizeWithReplicaDialog();
    void showVersionFile();

    // The logged user's name (empty before a login).
    QString userName() const;

    std::unique_ptr<TADOConnection> Connection;
    std::unique_ptr<TDBStructure> structure;
    std::unique_ptr<TSecurity> security;
    // The container the module works with.
    TGConfigurationContainer* ccf = nullptr;

protected:
    // Only the fields: the start-up runs in Create.
    TAbstractDataModule();

    // A derived class that must finish its own construction after the
    // start-up (the connect has run) overrides these and calls them first.
    virtual void constructInProgram();
    virtual void constructInLibrary(TGConfigurationContainer* globalCCF, const QString& connectionString);
    // The end of the module's life: a connected module disconnects (in a
    // library it only closes). The destructor runs it; a derived class whose
    // disconnect differs runs it in its own destructor, where its override
    // still answers.
    void closeDown();

    // The compaction of a local database file (VACUUM of the SQLite file).
    virtual void compactDatabaseFile(const QString& path, const QString& password);
    // The child container of the module's container at that path of names,
    // created when missing.
    TGConfigurationContainer* settingsContext(const QString& path) const;
    // An administration entry; true after OK, the main container then saved.
    // False when no administration is registered.
    bool administrationDialog(const std::function<int(class IAdministration&)>& run);

private:
    void requireApplicationID();
    void createStructureAndSecurity();
    void installRestrictionBuilder();
    bool findListedDatabase(const QString& name, QString& listedName) const;
    // The first "DB:" word of the command line; false without one.
    static bool commandLineDatabaseWord(QString& name);
    bool firstStartCreate(TFirstStartCreationDatabaseType type, TDatabaseConnectionParameters& params);
    // Removes the server administrator's password of the first start, or
    // keeps it encrypted when it was not used up.
    void keepFirstStartServerPassword(bool used);
    void firstStartRestructure(TDatabaseConnectionParameters& params);

    std::unique_ptr<TDBStructureSecurity> m_structureSecurity;
    bool m_inLibrary = false;
    bool m_closedDown = false;
};

// Variables of reports, scripts and browsers in the container's current
// context: an item of the same name but another type gives way.
void SetStringVariable(TGConfigurationContainer* variables, const QString& name, const QString& value);
void SetIntegerVariable(TGConfigurationContainer* variables, const QString& name, qint32 value);
void SetBooleanVariable(TGConfigurationContainer* variables, const QString& name, bool value);
void SetDateTimeVariable(TGConfigurationContainer* variables, const QString& name, TDateTime value);

// The data module of the process; null before one is made and after it is gone.
TAbstractDataModule* MainDataModule();

// "The application is told to terminate": the start-up asks the program to
// end without its main window; the program checks it before it creates one.
void TerminateApplication();
bool ApplicationTerminated();
void ResetApplicationTerminated();

// Where the start-up ends the process (exit code 1 when no application ID is
// set). The default ends the process; a replaced one that returns lets the
// start-up stop with EAbort.
using TApplicationExit = std::function<void(int exitCode)>;
void SetApplicationExit(TApplicationExit exitHandler);
// Ends the process with the code through that seam; when a replaced seam
// returns, raises EAbort so that the start-up stops.
[[noreturn]] void ExitApplication(int exitCode);
