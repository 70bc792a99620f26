/*
 * Holds the process-wide state of the running data module and carries that module through
 * configuration loading, connecting, login, upgrade and close-down. A program reads its
 * configuration tree from disk, builds the structure and security objects over it, and then
 * connects; a library is handed the tree and a connection string instead and restores the state
 * the program left under Temp. Settings change in the tree first and reach the disk only through a
 * save, so the first-start steps and the dialogs end with one. The application identifier and the
 * library mode must be set before construction, which checks both. Closing down stores the user's
 * settings, logs the logout and releases the objects in the reverse of the order they were made.
 */
#include "frame/ADModule.h"

#include "database/DBLog.h"
#include "database/DBSecurityLogin.h"
#include "database/DBSecurityRestrictions.h"
#include "database/DBStructureFile.h"
#include "database/DBStructureSecurity.h"
#include "database/DBUtils.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/SecretCipher.h"
#include "foundation/ui/GMessags.h"
#include "frame/AdministrationInterface.h"
#include "frame/Formula.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/OsInstallation.h"
#include "platform/os/Translation.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cstdlib>

namespace {

const QString LoginCategory = QStringLiteral("Přihlášení/odh. uživatele");
const QString LineBreak = QStringLiteral("\r\n");
constexpr int MaxApplicationIDLength = 15;
constexpr int DefaultConnectionTimeout = 15;

// What the process keeps of its data module, whichever module is made.
struct TClassState {
    // At most 15 characters; empty means not set yet, which requireApplicationID refuses.
    QString applicationID;
    TGContainerPtr programCCF;
    // Not owned: it belongs to whoever called constructInLibrary and has to stay alive as long as
    // it is used here.
    TGConfigurationContainer* libraryCCF = nullptr;
    bool programCCFLoaded = false;
    // A file that existed but could not be read: why, and whether it still
    // waits to be copied aside before a save replaces it.
    QString loadError;
    bool damagedFileToKeep = false;
    bool inLibrary = false;
    // Not owned. Set during construction before the first connection attempt, and cleared by
    // closeDown of the same module.
    TAbstractDataModule* instance = nullptr;
    bool terminated = false;
    TApplicationExit exit;
};

TClassState& state()
{
    // Made on the first call, so code that runs before main, such as another static initialiser,
    // already finds it built.
    static TClassState s;
    return s;
}

// The child container of that name (a path of names), created when missing;
// never moves a current context.
TGConfigurationContainer* subContainer(TGConfigurationContainer* parent, const QString& path, bool create = true)
{
    // For "Temp/Security" the walk goes from parent into Temp and from there into Security, and
    // returns the Security node.
    TGConfigurationContainer* node = parent;
    for (const QString& name : ContextPathNames(path)) {
        TGConfigurationContainer* child = node->currentFindElement(name);
        // A plain value standing where a container is needed is replaced when creating; with
        // create false the tree stays untouched and the caller gets null.
        if (child && !child->isContainer()) {
            if (!create)
                return nullptr;
            node->currentDeleteItem(name);
            child = nullptr;
        }
        if (!child) {
            if (!create)
                return nullptr;
            node->currentAddItem(name, TGConfigurationContainer::Create());
            // The new node was handed over to its parent, so its pointer has to be looked up
            // again.
            child = node->currentFindElement(name);
        }
        node = child;
    }
    return node;
}

// The failure with its cause below it, so that the box shows both.
[[noreturn]] void raiseWithCause(const QString& message, const std::exception& cause)
{
    const auto* own = dynamic_cast<const Exception*>(&cause);
    const QString causeText = own ? own->Message() : QString::fromUtf8(cause.what());
    // Message "A" with cause "B" gives "A", a line break and "B"; causes raised through this
    // function again therefore stack up line by line.
    Exception failure(message + LineBreak + causeText);
    if (own)
        failure.setInner(*own);
    throw failure;
}

// Exceptions of the application's own type carry a QString; for others the bytes of what() are
// read as UTF-8.
QString exceptionText(const std::exception& e)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    return own ? own->Message() : QString::fromUtf8(e.what());
}

QString commandLineText()
{
    // Joined into one text so that a value the shell split at blanks is whole again: the arguments
    // "/DB:My" and "firm" become "/DB:My firm".
    return LoginCommandLine().join(QLatin1Char(' '));
}

// A free name beside the file for the copy of a damaged one.
QString damagedCopyName(const QString& fileName)
{
    // If "x.CCF.damaged" is taken, the loop tries "x.CCF.damaged.1", then "x.CCF.damaged.2", until
    // a name is free, so earlier copies are never overwritten.
    QString candidate = fileName + QStringLiteral(".damaged");
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = fileName + QStringLiteral(".damaged.") + QString::number(n);
    return candidate;
}

void keepDamagedFile(const QString& fileName)
{
    TClassState& s = state();
    if (!s.damagedFileToKeep)
        return;
    // Cleared before the copy is tried, so one failed load leads to one attempt at most; a copy
    // that fails is reported and the save goes on.
    s.damagedFileToKeep = false;
    if (!QFileInfo::exists(fileName))
        return;
    const QString copy = damagedCopyName(fileName);
    QFile original(fileName);
    if (!original.copy(copy))
        ErrorMsg(Format(QStringLiteral("Poškozený konfigurační soubor \"%s\" se nepodařilo uložit jako kopii \"%s\": %s"),
            { fileName, copy, original.errorString() }));
}

} // namespace

// ---- process-wide state

TAbstractDataModule* MainDataModule()
{
    // Null until a module has come far enough in its construction, and null again once that module
    // has closed down.
    return state().instance;
}

void TerminateApplication()
{
    // Only raises a flag: the caller goes on running and must return by itself, and the program
    // has to ask ApplicationTerminated.
    state().terminated = true;
}

bool ApplicationTerminated()
{
    return state().terminated;
}

void ResetApplicationTerminated()
{
    state().terminated = false;
}

void SetApplicationExit(TApplicationExit exitHandler)
{
    state().exit = std::move(exitHandler);
}

void ExitApplication(int exitCode)
{
    if (state().exit)
        state().exit(exitCode);
    else
        std::exit(exitCode);
    // std::exit does not return, so this is reached only when an installed handler came back.
    // Callers such as firstStartCreate have no return after the call and count on control not
    // continuing past it.
    Abort();
}

void TAbstractDataModule::setApplicationID(const QString& appID)
{
    // 15 characters pass, 16 raise; a refused identifier leaves the earlier one in place.
    if (appID.size() > MaxApplicationIDLength)
        throw Exception(MethodErrorText(QStringLiteral("TAbstractDataModule.setApplicationID")) + QLatin1Char(' ')
            + Format(QStringLiteral("Identifikátor aplikace nesmí být delši než %d znaků!"), { MaxApplicationIDLength }));
    state().applicationID = appID;
}

QString TAbstractDataModule::getApplicationID()
{
    return state().applicationID;
}

void TAbstractDataModule::setLibraryMode(bool inLibrary)
{
    // Has to be decided before a module is constructed: constructInProgram and constructInLibrary
    // each raise in the other mode, and the mode also decides whether a configuration file is read
    // at all.
    state().inLibrary = inLibrary;
}

bool TAbstractDataModule::isLibrary()
{
    return state().inLibrary;
}

namespace {
QString mainConfigurationName()
{
    // Only the bare name is kept, because OsConfigurationFile decides on the folder, and may
    // decide differently for reading and for writing.
    return QFileInfo(FileNamedAfterExecutable(QStringLiteral(".CCF"), OsProgramFilePath())).fileName();
}
} // namespace

QString TAbstractDataModule::mainConfigurationFileName()
{
    return OsConfigurationFile(mainConfigurationName());
}

QString TAbstractDataModule::MainConfigurationLoadError()
{
    // Empty when the last load succeeded or found no file; text here means a file was there and
    // could not be read.
    return state().loadError;
}

TGConfigurationContainer* TAbstractDataModule::getMainConfigurationContainer()
{
    TClassState& s = state();
    // In a library the handed-over tree wins as soon as constructInLibrary has stored it; before
    // that the library gets an empty tree and no file is read.
    if (s.inLibrary && s.libraryCCF)
        return s.libraryCCF;
    if (!s.programCCF) {
        // The container exists before the load starts and stays even if the load fails, so callers
        // get a usable, possibly empty, tree.
        s.programCCF = TGConfigurationContainer::Create();
        if (!s.inLibrary)
            loadMainConfigurationContainerFromDisk();
    }
    return s.programCCF.get();
}

bool TAbstractDataModule::loadMainConfigurationContainerFromDisk()
{
    TClassState& s = state();
    if (!s.programCCF)
        s.programCCF = TGConfigurationContainer::Create();
    TGConfigurationContainer* container = s.programCCF.get();
    // Emptied in place rather than replaced, so a module's pointer to the root stays valid across
    // a reload.
    container->currentClear();
    s.loadError.clear();
    s.damagedFileToKeep = false;
    const QString fileName = mainConfigurationFileName();
    // A missing file is a normal first start: the result is false but the load error stays empty,
    // so no damage is reported.
    if (!QFileInfo::exists(fileName))
        return false;
    try {
        container->loadFromFile(fileName);
    } catch (const std::exception& e) {
        // Drops whatever was read before the failure, so that no half-loaded configuration is
        // used.
        container->currentClear();
        s.loadError = exceptionText(e);
        s.damagedFileToKeep = true;
        return false;
    }
    // Temp carries values for the current run, such as the state passed to a library; one found in
    // the file stems from an earlier run and must not be taken for current.
    if (container->isContainer() && container->currentFindElement(QStringLiteral("Temp")))
        container->currentDeleteItem(QStringLiteral("Temp"));
    return true;
}

// Returns true only after the file was written. A failure always shows a message box;
// raiseExceptionIfFails decides whether an exception follows it or just false. The two container
// flags choose whether UserSettings and Temp go into the file, while the tree in memory keeps both
// either way.
bool TAbstractDataModule::saveMainConfigurationContainerToDisk(
    bool withUserSettingsContainer, bool withTemporaryContainer, bool raiseExceptionIfFails)
{
    TGConfigurationContainer* container = getMainConfigurationContainer();
    const QString loaded = mainConfigurationFileName();
    const QString target = OsConfigurationFile(mainConfigurationName(), true);
    // Taken out for the write and put back whatever happens.
    struct TTakenOut {
        TGConfigurationContainer* container;
        QString name;
        TGContainerPtr node;
        TTakenOut(TGConfigurationContainer* c, const QString& n, bool take)
            : container(c)
            , name(n)
        {
            // If the item does not exist, node stays null and the destructor adds nothing back.
            if (take && container->currentFindElement(name))
                node = container->currentRemoveItem(name);
        }
        // Runs on the normal return, on the early return and on a raised exception alike, so the
        // tree in memory is whole again on each way out.
        ~TTakenOut()
        {
            if (node)
                container->currentAddItem(name, std::move(node));
        }
    };
    TTakenOut userSettings(container, QStringLiteral("UserSettings"), !withUserSettingsContainer);
    TTakenOut temporary(container, QStringLiteral("Temp"), !withTemporaryContainer);
    try {
        // Must come before the write: the path read and the path written can be the same file, and
        // then the save would destroy the only copy of the damaged content.
        keepDamagedFile(loaded);
        QDir().mkpath(QFileInfo(target).path());
        container->saveToFile(target);
    } catch (const std::exception& e) {
        ErrorMsg(Format(QStringLiteral("Konfigurační soubor \"%s\" nebyl uložen!"), { target }));
        if (raiseExceptionIfFails)
            raiseWithCause(Format(QStringLiteral("Chyba při uložení konfiguračního souboru: \"%s\" !"), { target }), e);
        return false;
    }
    // Reached only after a write that succeeded; after a failed save the program-folder file is
    // left alone, as it may still be the only configuration.
    OsRetireProgramFolderConfigurationFile(mainConfigurationName());
    return true;
}

// ---- construction

TAbstractDataModule::TAbstractDataModule()
    : Connection(std::make_unique<TADOConnection>(QStringLiteral("Connection")))
{
    setObjectName(QStringLiteral("AbstractDataModule"));
    // ADO counts this in seconds, so a single command may run for 30 minutes, which long
    // restructuring statements can need.
    Connection->CommandTimeout = 1800;
    // The credentials come with the connection string, so the connection must not ask for them
    // itself.
    Connection->LoginPrompt = false;
}

TAbstractDataModule::~TAbstractDataModule()
{
    closeDown();
}

void TAbstractDataModule::closeDown()
{
    if (m_closedDown)
        return;
    // Set before the work starts: the destructor calls this method too, and a second call must not
    // log the logout or store the settings twice.
    m_closedDown = true;
    try {
        if (Connection && Connection->Connected()) {
            // disconnectFromDatabase uses both security and structure, which are missing if
            // construction stopped early. A library only closes its own connection, since the
            // login, and with it the logout record, belongs to the program.
            if (m_inLibrary || !security || !structure)
                Connection->Close();
            else
                disconnectFromDatabase(true);
        }
    } catch (const std::exception& e) {
        // Shown and not passed on, because the destructor calls this method and an exception
        // leaving a destructor ends the process.
        ShowExceptionMessage(e);
    }
    // Compared first, so that closing an older module does not clear the entry of a newer one.
    if (state().instance == this)
        state().instance = nullptr;
    // The order matters: security was given a pointer to m_structureSecurity, which was built on
    // structure, so each user goes before the object it uses.
    security.reset();
    m_structureSecurity.reset();
    structure.reset();
}

void TAbstractDataModule::createStructureAndSecurity()
{
    // Each step needs the result of the one before it, and ccf and the application identifier must
    // already be set. The classes come from overridable methods, so a derived module can supply
    // its own types.
    structure = getDBStructureClass()(Connection.get(), getApplicationID());
    m_structureSecurity = std::make_unique<TDBStructureSecurity>(*structure);
    security = getSecurityClass()(
        Connection.get(), m_structureSecurity.get(), subContainer(ccf, QStringLiteral("UserSettings")));
}

void TAbstractDataModule::requireApplicationID()
{
    // Called right after onAbstractDataModuleCreate, the last point where a derived module can
    // still set the identifier. With none set this does not return to the caller.
    if (!getApplicationID().isEmpty())
        return;
    ErrorMsg(QStringLiteral("V projektovém souboru není nastaven identifikátor aplikace (metodou "
                            "TAbstractDataModule.setApplicationID)!"));
    ExitApplication(1);
}

TGConfigurationContainer* TAbstractDataModule::settingsContext(const QString& path) const
{
    // Creates the missing containers on the path, so although the method is const, asking for a
    // context can change the configuration tree.
    return subContainer(ccf, path);
}

void TAbstractDataModule::constructInProgram()
{
    // Kept apart from the constructor because it calls virtual methods, and in C++ a call made
    // during the base constructor would not reach a derived module's overrides.
    TranslateComponent(this);
    if (isLibrary())
        throw Exception(QStringLiteral("konstruktor TAbstractDataModule.Create nelze volat v DLL knihovně!"));
    onAbstractDataModuleCreate();
    requireApplicationID();
    ccf = getMainConfigurationContainer();
    // The load itself stays silent and only records its error; this is where the user learns of
    // it, before anything can save over the file.
    if (!MainConfigurationLoadError().isEmpty())
        ErrorMsg(Format(QStringLiteral("Konfigurační soubor \"%s\" je poškozen a nelze jej načíst:\r\n%s\r\n"
                                       "Aplikace začíná s prázdnou konfigurací; poškozený soubor bude před "
                                       "uložením nové konfigurace zachován jako kopie."),
            { mainConfigurationFileName(), MainConfigurationLoadError() }));
    createStructureAndSecurity();
    // Set before connecting, so code that runs during the login already finds the module through
    // MainDataModule.
    state().instance = this;

    // Checked before any connection is opened. The module stays constructed but unconnected, and
    // the caller recognises this by ApplicationTerminated.
    if (checkMaintenanceLock()) {
        TerminateApplication();
        return;
    }
    try {
        if (Connection->Connected())
            Connection->Close();
        // Has to be set while the connection is closed, as it governs the Open inside
        // connectToDatabase.
        Connection->ConnectionTimeout = getConnectionTimeout();
        const int r = connectToDatabase(true, true);
        if (r == 0)
            security->admin = true;
        // Covers a refused login, a first start that was given up and a security type that could
        // not be read; in some of these the connection is still open and is closed here.
        if (r == 1) {
            if (Connection->Connected())
                Connection->Close();
            TerminateApplication();
        }
        // Old log records are purged and upgrades offered only to an administrator with an open
        // connection; for other users the start goes on with the database as it is.
        if (Connection->Connected() && security->admin) {
            PurgeLog(*Connection, getApplicationID(), userName());
            PurgeDBLog(*Connection, getApplicationID(), userName());
            // False means the upgrade failed with an exception. A user who merely declines it gets
            // true, and the application goes on.
            if (!upgradeApplicationStartProcedure())
                TerminateApplication();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        // Shown and passed on as well, so that the construction counts as failed.
        throw;
    }
}

void TAbstractDataModule::constructInLibrary(TGConfigurationContainer* globalCCF, const QString& connectionString)
{
    if (!isLibrary())
        throw Exception(QStringLiteral("konstruktor TAbstractDataModule.CreateInLibrary lze volat jen v DLL knihovně!"));
    // Makes closeDown just close the connection, without a logout record and without storing user
    // settings.
    m_inLibrary = true;
    onAbstractDataModuleCreate();
    requireApplicationID();
    ccf = globalCCF;
    // From here on getMainConfigurationContainer returns the program's tree in this library as
    // well.
    state().libraryCCF = globalCCF;
    createStructureAndSecurity();
    // The two Temp paths must match, letter for letter, the ones getGlobalCCFForLibrary writes; a
    // change on one side only would make the library load empty containers.
    structure->loadFromCCF(subContainer(ccf, QStringLiteral("Temp/Sructure")));
    security->loadFromCCF(subContainer(ccf, QStringLiteral("Temp/Security")));
    state().instance = this;
    // Needs ccf, because in a library the timeout is read from Temp, where the program stored its
    // own value.
    Connection->ConnectionTimeout = getConnectionTimeout();
    Connection->setConnectionString(connectionString);
    Connection->Open();
    // The builder depends on the type of the connected database, so it can be installed only after
    // Open.
    installRestrictionBuilder();
}

TGConfigurationContainer* TAbstractDataModule::getGlobalCCFForLibrary()
{
    // Runs in the program before a library is started and refreshes the snapshot that
    // constructInLibrary reads. The tree stays owned here, and since saves in this module leave
    // Temp out, the snapshot stays in memory.
    security->storeToCCF(subContainer(ccf, QStringLiteral("Temp/Security")));
    structure->storeToCCF(subContainer(ccf, QStringLiteral("Temp/Sructure")));
    subContainer(ccf, QStringLiteral("Temp"))
        ->currentSetInteger(QStringLiteral("ConnectionTimeout"), Connection->ConnectionTimeout, true);
    return ccf;
}

// ---- the virtual operations

TSecurityClass TAbstractDataModule::getSecurityClass()
{
    return SecurityClassOf<TSecurity>();
}

TDBStructureClass TAbstractDataModule::getDBStructureClass()
{
    return DBStructureClassOf<TDBStructure>();
}

bool TAbstractDataModule::checkMaintenanceLock()
{
    // True means the start has to stop. The mere existence of the file locks, even if it is empty.
    const QString fileName = OsConfigurationFile(QStringLiteral("maintenance.txt"));
    if (!QFileInfo::exists(fileName))
        return false;
    QStringList lines;
    try {
        lines = ReadEditedTextFileLines(fileName);
    } catch (const Exception&) {
        // A lock that cannot be read still locks.
    }
    QString message = QStringLiteral("Právě probíhá údržba systému. Zkuste spustit aplikaci později.");
    if (!lines.isEmpty()) {
        const QString computer = GetLocalComputerName().toUpper();
        // The first line lists computers that may start in spite of the lock. With "PC1;PC2" the
        // computer pc2 matches, as both sides are upper-cased; the words are not trimmed, so a
        // blank after a separator becomes part of the name and prevents the match.
        const QStringList words = lines.first().toUpper().split(QRegularExpression(QStringLiteral("[,;]")));
        if (!computer.isEmpty() && words.contains(computer))
            return false;
        // The lines after the first replace the standard message; if they are blank, the standard
        // text stays.
        const QString rest = lines.mid(1).join(LineBreak);
        if (!rest.trimmed().isEmpty())
            message = rest;
    }
    InfoMsg(message);
    return true;
}

// Runs before the identifier check and before the configuration is loaded, so an override can set
// the identifier here but cannot use ccf, structure or security yet.
void TAbstractDataModule::onAbstractDataModuleCreate() { }

namespace {

// An item of the same name but another type gives way to the new value.
void replaceItem(TGConfigurationContainer* variables, const QString& name)
{
    const TGConfigurationContainer* context = variables->currentContext();
    if (const qint32 index = context->currentIndexOf(name); index >= 0)
        variables->Delete(index);
}

// What reports and scripts both get.
void setUserAndSeparators(TGConfigurationContainer* variables, const QString& userName)
{
    SetStringVariable(variables, QStringLiteral("UserName"), userName);
    SetStringVariable(variables, QStringLiteral("DecimalSeparator"), QString(FormatSettings().DecimalSeparator));
    SetStringVariable(variables, QStringLiteral("DateSeparator"), QString(FormatSettings().DateSeparator));
}

} // namespace

void SetStringVariable(TGConfigurationContainer* variables, const QString& name, const QString& value)
{
    replaceItem(variables, name);
    variables->setString(name, value, true);
}

void SetIntegerVariable(TGConfigurationContainer* variables, const QString& name, qint32 value)
{
    replaceItem(variables, name);
    variables->setInteger(name, value, true);
}

void SetBooleanVariable(TGConfigurationContainer* variables, const QString& name, bool value)
{
    replaceItem(variables, name);
    variables->setBoolean(name, value, true);
}

void SetDateTimeVariable(TGConfigurationContainer* variables, const QString& name, TDateTime value)
{
    replaceItem(variables, name);
    variables->setDateTime(name, value, true);
}

void TAbstractDataModule::addReportVariables(TGConfigurationContainer* repVar)
{
    setUserAndSeparators(repVar, userName());
    // Without a security object the right is false, so the variable exists in any case and a
    // report can test it.
    SetBooleanVariable(repVar, QStringLiteral("RIGHT_TO_EDIT_REPORT_PARAMS"),
        security && security->getCustomRight(QStringLiteral("Edit_report_manager_report_parameters")));
}

void TAbstractDataModule::addScriptVariables(TGConfigurationContainer* scriptVariables)
{
    setUserAndSeparators(scriptVariables, userName());
}

void TAbstractDataModule::addUserBrowserVariables(TGConfigurationContainer* browserVariables)
{
    // Date() is today without a time of day, while Now() carries the date as well as the time.
    SetDateTimeVariable(browserVariables, QStringLiteral("AktualniDatum"), Date());
    SetDateTimeVariable(browserVariables, QStringLiteral("AktualniCas"), Now());
}

void TAbstractDataModule::addBrowserRowSettingVariables(TExpressionEvaluator* evaluator)
{
    evaluator->addVariable(QStringLiteral("UserName"), _(QStringLiteral("Název aktuálního uživatele")), userName());
}

bool TAbstractDataModule::getDoDBLoggingOnDBForms()
{
    return true;
}

void TAbstractDataModule::storeDatabaseParameters(TDatabaseConnectionParameters* DBConnectionParams)
{
    // Changes the tree in memory only; the caller has to save the configuration afterwards.
    DBConnectionParams->connectionParametersCCF()->currentCopyTo(subContainer(ccf, QStringLiteral("Database")), true);
}

std::unique_ptr<TDatabaseConnectionParameters> TAbstractDataModule::loadDatabaseParameters(bool asCopy)
{
    // Filled by the condition below before it is used as a path, with the name as the list spells
    // it and not as it was typed. A name that is not in the list shows an error, and the plain
    // Database entry is used instead.
    QString selected;
    TGConfigurationContainer* node = pameterForcedSelectedDatabase(selected)
        ? subContainer(subContainer(ccf, QStringLiteral("DatabasesSelectionList/ListOfDatabases")), selected)
        : subContainer(ccf, QStringLiteral("Database"));
    // Callers that change the parameters and then save the configuration, such as
    // firstStartCreate, ask for the form that is not a copy.
    return asCopy ? TDatabaseConnectionParameters::CreateAsCopyFromCCF(node, getMDBDatabasePassword())
                  : TDatabaseConnectionParameters::Create(node, getMDBDatabasePassword());
}

QString TAbstractDataModule::getMDBDatabasePassword()
{
    return {};
}

int TAbstractDataModule::getConnectionTimeout()
{
    if (isLibrary()) {
        // Looked up without creating, so asking for the timeout leaves no empty Temp behind.
        const TGConfigurationContainer* temp = subContainer(ccf, QStringLiteral("Temp"), false);
        return temp ? temp->currentGetIntegerDefault(QStringLiteral("ConnectionTimeout"), DefaultConnectionTimeout)
                    : DefaultConnectionTimeout;
    }
    for (const QString& parameter : LoginCommandLine()) {
        // "/CT:30" splits into the head "/CT:" and the rest "30" and gives 30; "/CT:abc" gives the
        // default 15. The first such parameter decides.
        const QString head = parameter.left(4);
        if (head.compare(QLatin1String("/CT:"), Qt::CaseInsensitive) == 0
            || head.compare(QLatin1String("-CT:"), Qt::CaseInsensitive) == 0)
            return StrToIntDef(parameter.mid(4), DefaultConnectionTimeout);
    }
    return DefaultConnectionTimeout;
}

TFirstStartCreationDatabaseType TAbstractDataModule::getFirstStartCreationDatabaseType()
{
    // With this default no database is offered at the first start, and the user goes straight to
    // the connection parameters dialog.
    return fscdNone;
}

bool TAbstractDataModule::firstStartCreate(TFirstStartCreationDatabaseType type, TDatabaseConnectionParameters& params)
{
    // For a program named demo this gives the folder demo under the common data folder, holding
    // data.db for fscdAccess and data.fdb otherwise.
    const QString folder = OsCommonDataFolder() + QLatin1Char('/') + QFileInfo(OsProgramFilePath()).completeBaseName();
    const QString file
        = folder + QLatin1Char('/') + (type == fscdAccess ? QStringLiteral("data.db") : QStringLiteral("data.fdb"));
    // The connection is kept only in the configuration: where it cannot be
    // written, a database made now would be found by no later start.
    const QString configurationFolder = QFileInfo(OsConfigurationFile(mainConfigurationName(), true)).path();
    if (!OsCanWriteInto(configurationFolder)) {
        ErrorMsg(Format(QStringLiteral("Do konfigurační složky \"%s\" nelze zapisovat, a proto nelze databázi "
                                       "vytvořit ani uložit její připojení: správce musí tuto složku zpřístupnit "
                                       "pro zápis skupině uživatelů aplikace, stejně jako společnou složku dat."),
            { configurationFolder }));
        ExitApplication(1);
    }
    // Remembered before anything is created: the clean-up at the end may delete only a file that
    // was made here, never one found on the disk.
    const bool existing = QFileInfo::exists(file);
    bool accepted = true;
    if (existing) {
        // A database of an earlier start whose configuration is gone: it is
        // offered as it is, never made anew over its data.
        accepted = QuestMsg(Format(QStringLiteral("Toto je první start aplikace. Soubor databáze \"%s\" již existuje, "
                                                  "přejete si použít tuto databázi?"),
                                { file }),
            true);
    } else {
        accepted = QuestMsg(Format(QStringLiteral("Toto je první start aplikace. Implicitní název souboru pro "
                                                   "vytvoření databáze je:\r\n\"%s\", přejete si vygenerovat "
                                                   "databázi do tohoto cílového souboru?"),
                                 { file }),
                   true);
    }
    if (!accepted) {
        // The declined offer comes again at a later start, so the stored password is kept for it
        // if it can be encrypted, and removed otherwise.
        if (type == fscdFirebird)
            keepFirstStartServerPassword(false);
        return false;
    }
    if (type == fscdAccess) {
        if (!existing) {
            QDir().mkpath(folder);
            CreateJetDatabase(file, getMDBDatabasePassword(), false);
        }
        // Done for a database that was already there as well, not only for a newly made one.
        CreateJetWorkgroupFile(file);
        // Type 0 goes together with a database file path, type 3 below with a whole connection
        // string.
        params.setConnectionType(0);
        params.SetMDBDatabasePath(file);
    } else {
        // The installation writes the server's administrator; no account is built in.
        TGConfigurationContainer* firstStart = subContainer(ccf, QStringLiteral("FirstStart"), false);
        const QString user = firstStart
            ? firstStart->currentGetStringDefault(QStringLiteral("ServerUser"), QStringLiteral("SYSDBA"))
            : QStringLiteral("SYSDBA");
        const QString password = firstStartServerPassword();
        // Also empty when a stored encrypted password could not be decrypted, so both cases end in
        // the same message.
        if (password.isEmpty()) {
            ErrorMsg(QStringLiteral("Heslo správce databázového serveru pro vytvoření databáze při prvním startu "
                                    "není nastaveno (\\FirstStart\\ServerPassword v konfiguračním souboru)!"));
            return false;
        }
        if (!existing) {
            QDir().mkpath(folder);
            try {
                CreateFirebirdDatabase(file, user, password);
            } catch (...) {
                // The creation may be tried again at the next start, so the password is treated as
                // unused; the original error is then passed on unchanged.
                keepFirstStartServerPassword(false);
                throw;
            }
        }
        params.setConnectionType(3);
        params.SetSQLConnectionString(QStringLiteral("Provider=LCPI.IBProvider.3;Password=") + password
            + QStringLiteral(";Persist Security Info=True;User ID=") + user + QStringLiteral(";Location=") + file
            + QStringLiteral(";dbclient_library=fbclient.dll") + QStringLiteral(";ctype=WIN1250")
            + QStringLiteral(";dialect=3") + QStringLiteral(";auto_commit=True")
            + QStringLiteral(";auto_commit_level=4096") + QStringLiteral(";bicursor=True")
            + QStringLiteral(";free_threading=False") + QStringLiteral(";support_odbc_query=True"));
        // The database is made: the administrator's password is not needed
        // again and leaves the file with this save.
        keepFirstStartServerPassword(true);
    }
    // Passes no request to raise: the save has already shown its own message, and here only the
    // clean-up remains.
    if (!saveMainConfigurationContainerToDisk(false, false, false)) {
        // No configuration names it: the database made here goes again.
        if (!existing)
            QFile::remove(file);
        return false;
    }
    return true;
}

QString TAbstractDataModule::getSecretsKey()
{
    return {};
}

QString TAbstractDataModule::firstStartServerPassword()
{
    // Looked up without creating. A password stored in clear is returned as it stands; an
    // encrypted one that cannot be decrypted, for want of a key or because of an error, comes back
    // empty.
    TGConfigurationContainer* firstStart = subContainer(ccf, QStringLiteral("FirstStart"), false);
    QString password
        = firstStart ? firstStart->currentGetStringDefault(QStringLiteral("ServerPassword"), QString()) : QString();
    if (IsEncryptedSecret(password)) {
        const QString key = getSecretsKey();
        try {
            password = key.isEmpty() ? QString() : DecryptSecret(password, key);
        } catch (const std::exception&) {
            password.clear();
        }
    }
    return password;
}

void TAbstractDataModule::keepFirstStartServerPassword(bool used)
{
    TGConfigurationContainer* firstStart = subContainer(ccf, QStringLiteral("FirstStart"), false);
    if (!firstStart || !firstStart->currentFindElement(QStringLiteral("ServerPassword")))
        return;
    const QString stored = firstStart->currentGetStringDefault(QStringLiteral("ServerPassword"), QString());
    // Already encrypted and still needed: there is nothing to change, and no save either.
    if (!used && IsEncryptedSecret(stored))
        return;
    // A password still needed for the next first start stays, encrypted; one
    // that cannot be encrypted does not stay in clear.
    const QString key = used ? QString() : getSecretsKey();
    if (key.isEmpty() || stored.isEmpty())
        firstStart->currentDeleteItem(QStringLiteral("ServerPassword"));
    else
        firstStart->currentSetString(QStringLiteral("ServerPassword"), EncryptSecret(stored, key), true);
    // For a used password the save is left to firstStartCreate, which writes the configuration
    // right afterwards.
    if (!used)
        saveMainConfigurationContainerToDisk(false, false, false);
}

void TAbstractDataModule::firstStartRestructure(TDatabaseConnectionParameters& params)
{
    try {
        // Leaves the connection open on success; connectToDatabase closes it before it opens its
        // own.
        Connection->setConnectionString(params.connectionString());
        try {
            Connection->Open();
        } catch (const std::exception& e) {
            // The outer handler wraps this once more, so the user reads three levels:
            // restructuring failed, connecting failed, and the driver's own text.
            raiseWithCause(QStringLiteral("Chyba připojení k databázi!"), e);
        }
        structure->reset_restructuringUncompleted();
        // Reports and scripts are restored only into a database whose restructuring succeeded.
        if (structure->restructureDatabase(Connection.get(), userName(), 1, true, true, false))
            structure->restoreReportsAndScripts(Connection.get(), userName(), false);
    } catch (const std::exception& e) {
        raiseWithCause(QStringLiteral("Chyba při restrukturalizaci databáze"), e);
    }
}

bool TAbstractDataModule::firstApplicationStartProcedure()
{
    // True means there is a connection worth trying. False makes connectToDatabase give up, and
    // the application ends.
    std::unique_ptr<TDatabaseConnectionParameters> params = loadDatabaseParameters(false);
    if (!params->connectionString().isEmpty())
        return true;
    // A stored text that cannot be read is not "no database": offering a new
    // one would overwrite the entry.
    if (params->SQLConnectionStringUnreadable()) {
        ErrorMsg(QStringLiteral("Uložený řetězec spojení k databázi nelze přečíst! Zadejte parametry připojení "
                                "znovu."));
        return false;
    }
    bool result = false;
    bool restructure = false;
    bool created = false;
    const TFirstStartCreationDatabaseType type = getFirstStartCreationDatabaseType();
    if (type != fscdNone)
        created = firstStartCreate(type, *params);
    if (created) {
        restructure = true;
        result = true;
    }
    // Also reached when the offered database was declined or could not be prepared before its
    // parameters were set; the user can then enter a connection by hand.
    if (params->connectionString().isEmpty())
        result = setDatabaseParametersDialog();
    // A database taken over or made by firstStartCreate is restructured without a question; one
    // entered in the dialog may hold data of its own, so the user decides.
    if (result && !created
        && QuestMsg(QStringLiteral("Přejete si provést restrukturalizaci připojené databáze?"), false))
        restructure = true;
    if (restructure)
        firstStartRestructure(*params);
    return result;
}

bool TAbstractDataModule::upgradeApplicationStartProcedure()
{
    try {
        bool upgraded = false;
        bool failed = false;
        const TDateTime s = TDBStructure::getVersionTimestampFromSDFFile();
        const TDateTime d = structure->databaseVersionTimeStamp();
        // Zero stands for an unknown timestamp on either side and prevents the upgrade. If the
        // file is stamped June and the database May, the upgrade is offered; equal stamps do
        // nothing.
        if (s != 0 && d != 0 && s > d) {
            // Declining leaves the method at once, so the check for newer reports is skipped too,
            // and the start goes on with the older structure.
            if (!WarnQuestMsg(QStringLiteral("Byla nainstalována novější verze aplikace.\r\nBude provedena "
                                             "restrukturalizace aktuální databáze."),
                    false))
                return true;
            structure->reset_restructuringUncompleted();
            const bool ok = structure->restructureDatabase(Connection.get(), userName(), 2, true, true, true);
            // The restructuring has changed the structure stored in the database, so the copy in
            // memory is read again before the hook below and the report check use it.
            structure->loadDBStructureFromDatabase();
            afterUpgradeAction();
            upgraded = true;
            // A failed restructuring still counts as an upgrade for the version file shown at the
            // end, but blocks the restoring of reports.
            failed = !ok;
        }
        if (!failed) {
            const TDateTime r = TDBStructure::getVersionTimestampFromRDFFile();
            if (r != 0 && r > structure->reportsVersionTimeStamp()) {
                // After an upgrade the reports follow without a second question. Otherwise the
                // user is asked, and only when the database structure was loaded correctly.
                if (upgraded)
                    structure->restoreReportsAndScripts(Connection.get(), userName(), false);
                else if (structure->DBStructureCorrectlyLoadedFromDatabase()
                    && WarnQuestMsg(QStringLiteral("Byla nainstalována novější definice sestav a skriptů.\r\nBude "
                                                   "provedeno načtení nových sestav a skriptů."),
                        false))
                    structure->restoreReportsAndScripts(Connection.get(), userName(), true);
            }
        }
        if (upgraded)
            showVersionFile();
        return true;
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        return false;
    }
}

void TAbstractDataModule::afterUpgradeAction() { }

void TAbstractDataModule::installRestrictionBuilder()
{
    // The builder is shared by all security objects of the process and tied to one database type,
    // so it is installed anew after each connection.
    TSecurity::setRestrictionBuilder(std::make_shared<const TSecurityRestrictionBuilder>(getDatabaseType()));
}

// Returns 2 when connected, and logged in if that was asked for; 1 when the application should
// stop; 0 when no usable connection came about but the application may go on.
int TAbstractDataModule::connectToDatabase(bool performLogin, bool lookupParams)
{
    if (Connection->Connected())
        Connection->Close();
    // Only a login that succeeds makes the user an administrator again.
    security->admin = false;
    if (lookupParams)
        showDatabaseSelectionDialogIfEmptyDBParam();
    // Forgets the structure of the previous database, so that a failed connection does not leave
    // it looking current.
    structure->clearDBStructure();
    // Checked again because the selection dialog above ran in between.
    if (Connection->Connected())
        Connection->Close();

    std::unique_ptr<TDatabaseConnectionParameters> params = loadDatabaseParameters(false);
    QString connectionString;
    try {
        connectionString = params->connectionString();
    } catch (const TDatabaseConnectionParametersException& e) {
        ShowExceptionMessage(e);
        return 0;
    }
    if (connectionString.isEmpty()) {
        if (params->SQLConnectionStringUnreadable()) {
            firstApplicationStartProcedure(); // shows why nothing is offered
            return 0;
        }
        if (!firstApplicationStartProcedure())
            return 1;
        try {
            // The first-start procedure has filled in the configuration entry meanwhile, so the
            // text is read once more.
            connectionString = params->connectionString();
        } catch (const TDatabaseConnectionParametersException& e) {
            ShowExceptionMessage(e);
            return 0;
        }
        if (Connection->Connected())
            Connection->Close();
    }

    Connection->setConnectionString(connectionString);
    try {
        Connection->Open();
    } catch (const std::exception& e) {
        // Not a return by itself: the check of Connected below decides, whether Open raised an
        // error or just did not connect.
        ErrorMsg(QStringLiteral("Chyba připojení k databázi!") + LineBreak + exceptionText(e));
    }
    if (!Connection->Connected())
        return 0;

    structure->loadDBStructureFromDatabase();
    installRestrictionBuilder();
    // An unreadable stored structure is shown, and the connection stays so
    // that the database can be repaired.
    if (structure->DBStructureLoadFailed())
        ErrorMsg(structure->DBStructureLoadError());
    try {
        security->loadTypeOfSecurity();
    } catch (const std::exception& e) {
        // Without the security type no login can be judged: refuse it.
        ShowExceptionMessage(e);
        // Leaves the connection open; constructInProgram closes it when it sees this result.
        return 1;
    }
    // Without a login the administrator flag stays false, as it was reset at the start.
    if (!performLogin)
        return 2;
    if (!security->login(lookupParams))
        return 1;
    // Comes after the login, because only then does userName give the user who is to be recorded.
    addRecordToLog(QStringLiteral("Přihlášení uživatele") + QStringLiteral(": ") + userName(), LoginCategory,
        QStringLiteral("Verze aplikace") + QStringLiteral(": ") + GetOwnFileVersion() + LineBreak
            + OsProgramFilePath() + LineBreak + QSysInfo::prettyProductName());
    return 2;
}

void TAbstractDataModule::disconnectFromDatabase(bool storeUserSetting)
{
    const bool connected = Connection->Connected();
    if (storeUserSetting && connected) {
        // Under the other security types a TSecurityException while storing is ignored so that
        // closing goes on; with users and rights it reaches the caller, and nothing is stored
        // unless a user is logged in.
        if (security->typeOfSecurity != stSecurityByUsersAndRights) {
            try {
                security->userSettingCCF->Optimalization();
                security->storeUserSettingCCFToDatabase();
            } catch (const TSecurityException&) {
            }
        } else if (!security->userName.isEmpty()) {
            security->userSettingCCF->Optimalization();
            security->storeUserSettingCCFToDatabase();
        }
    }
    // Has to be written before Close, as the log lies in the database being left.
    if (connected)
        addRecordToLog(QStringLiteral("Odhlášení uživatele") + QStringLiteral(": ") + userName(), LoginCategory, {});
    structure->clearDBStructure();
    Connection->Close();
}

bool TAbstractDataModule::commandLineDatabaseWord(QString& name)
{
    // "/DB:Main -CT:30" splits into "DB:Main " and "CT:30" and gives the name "Main". A name
    // therefore ends at the first "-" or "/" and cannot contain either.
    const QStringList words = commandLineText().split(QRegularExpression(QStringLiteral("[-/]")));
    for (const QString& word : words) {
        const QString trimmed = word.trimmed();
        if (trimmed.startsWith(QLatin1String("DB:"), Qt::CaseInsensitive)) {
            name = trimmed.mid(3).trimmed();
            // True even for "/DB:" without a name; callers tell that case by the empty name, which
            // asks for the selection dialog.
            return true;
        }
    }
    return false;
}

bool TAbstractDataModule::commandLineSwitch(const QString& name)
{
    for (const QString& parameter : LoginCommandLine()) {
        // The whole parameter after its one leading character has to match, so "/EditDBList"
        // counts and "/EditDBList1" does not.
        if ((parameter.startsWith(QLatin1Char('/')) || parameter.startsWith(QLatin1Char('-')))
            && parameter.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool TAbstractDataModule::findListedDatabase(const QString& name, QString& listedName) const
{
    TGConfigurationContainer* list
        = subContainer(ccf, QStringLiteral("DatabasesSelectionList/ListOfDatabases"), false);
    if (!list)
        return false;
    const qint32 index = list->currentIndexOf(name);
    if (index < 0)
        return false;
    // Gives the name as the list spells it, since callers use it as a path in the tree; when
    // nothing is found listedName stays unchanged.
    listedName = list->currentNames(index);
    return true;
}

bool TAbstractDataModule::pameterForcedSelectedDatabase(QString& selectedDatabase)
{
    QString name;
    // An empty name is a request for the selection dialog and not a selection, so it passes
    // without an error.
    if (!commandLineDatabaseWord(name) || name.isEmpty())
        return false;
    if (findListedDatabase(name, selectedDatabase))
        return true;
    // Shown each time the parameters are loaded with an unknown name, because this check runs on
    // each load.
    ErrorMsg(Format(
        QStringLiteral("Chyba hodnoty parametru DB:\r\nDatabáze s názvem \"%s\" v seznamu databází neexistuje!"),
        { name }));
    return false;
}

void TAbstractDataModule::showDatabaseSelectionDialogIfEmptyDBParam()
{
    QString name;
    // Goes on only for "/DB:" without a name; without the parameter, or with a name, no dialog
    // appears.
    if (!commandLineDatabaseWord(name) || !name.isEmpty())
        return;
    if (std::unique_ptr<IAdministration> administration = CreateAdministration())
        administration->databaseSelectorDialog(nullptr, subContainer(ccf, QStringLiteral("DatabasesSelectionList")),
            dcrtNone, commandLineSwitch(QStringLiteral("EditDBList")), true, 0,
            [this](TDatabaseConnectionParameters* parameters) { storeDatabaseParameters(parameters); });
    saveMainConfigurationContainerToDisk(false, false, false);
}

QString TAbstractDataModule::getSelectedDatabaseName()
{
    QString name;
    QString listed;
    // A database named on the command line wins over the stored choice; unlike
    // pameterForcedSelectedDatabase, an unknown name is passed over without a message.
    if (commandLineDatabaseWord(name) && !name.isEmpty() && findListedDatabase(name, listed))
        return listed;
    const TGConfigurationContainer* list = subContainer(ccf, QStringLiteral("DatabasesSelectionList"), false);
    return list ? list->currentGetStringDefault(QStringLiteral("selectedDatabase"), QString()) : QString();
}

// ---- SQL of the connected platform

TConnectedDatabaseType TAbstractDataModule::getDatabaseType() const
{
    return GetConnectedDatabaseType(*Connection);
}

QString TAbstractDataModule::dateTimeToSQLConst(TDateTime value, bool zeroToNull) const
{
    return DB_DateTimeToSQLConst(*Connection, zeroToNull, value);
}

QString TAbstractDataModule::dateToSQLConst(TDateTime value, bool zeroToNull) const
{
    return DB_DateToSQLConst(*Connection, zeroToNull, value);
}

QString TAbstractDataModule::SQLStrConcatOperator() const
{
    return SQL_StrConcatOperator(*Connection);
}

QString TAbstractDataModule::userName() const
{
    // Empty as long as no security object exists, so early calls and log records work without a
    // user.
    return security ? security->userName : QString();
}

void TAbstractDataModule::addRecordToLog(const QString& description, const QString& category, const QString& comment)
{
    DB_AddRecordToLog(*Connection, getApplicationID(), userName(), description, category, comment);
}

// ---- administration dialogs

bool TAbstractDataModule::administrationDialog(const std::function<int(IAdministration&)>& run)
{
    std::unique_ptr<IAdministration> administration = CreateAdministration();
    // Changes are saved only after the dialog ended with OK. True tells that the user confirmed,
    // even if the save then failed, which the save reports itself.
    if (!administration || run(*administration) != mrOk)
        return false;
    saveMainConfigurationContainerToDisk(false, false, false);
    return true;
}

bool TAbstractDataModule::setDatabaseParametersDialog()
{
    // The dialog edits this object, which is not a copy of the entry, and administrationDialog
    // then saves the configuration.
    std::unique_ptr<TDatabaseConnectionParameters> params = loadDatabaseParameters(false);
    return administrationDialog([&](IAdministration& a) {
        return a.databaseConnectionParametersDialog(nullptr, getApplicationID(), params.get(), true);
    });
}

bool TAbstractDataModule::backupDatabaseDialog()
{
    return administrationDialog([&](IAdministration& a) {
        // The settings container is created at the first use, so the dialog gets an empty one
        // rather than null.
        return a.backupDatabaseDialog(ApplicationMainForm(), subContainer(ccf, QStringLiteral("BackupDatabaseSetting")));
    });
}

bool TAbstractDataModule::restoreDatabaseDialog()
{
    return administrationDialog([&](IAdministration& a) {
        return a.restoreDatabaseDialog(
            ApplicationMainForm(), subContainer(ccf, QStringLiteral("RestoreDatabaseSetting")));
    });
}

bool TAbstractDataModule::createReplicaDialog()
{
    return administrationDialog([&](IAdministration& a) {
        return a.createReplicaDialog(
            ApplicationMainForm(), subContainer(ccf, QStringLiteral("CreateDatabaseReplicaSetting")));
    });
}

bool TAbstractDataModule::synchronizeWithReplicaDialog()
{
    return administrationDialog([&](IAdministration& a) {
        return a.synchronizeWithReplicaDialog(nullptr, userName(), getApplicationID(), Connection.get(),
            subContainer(ccf, QStringLiteral("SynchronizeDatabaseWithReplicaSetting")));
    });
}

void TAbstractDataModule::showVersionFile()
{
    const QString fileName = ShippedFileNamedAfterExecutable(QStringLiteral(".VER"));
    // Without the file the call does nothing, so an application need not ship a list of changes.
    if (!QFileInfo::exists(fileName))
        return;
    ShowStringListViewer(
        QStringLiteral("Soubor změn v jednotlivých verzích aplikace"), ReadEditedTextFileLines(fileName));
}
