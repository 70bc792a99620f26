/*
 * Lets the user choose the kind of database, edit its connection parameters, test them and create
 * a database that does not exist yet. The combo selects a page; loadFields fills the pages from
 * the caller's parameter object, and storeFields writes the chosen one back when OK is pressed.
 * The test and the creation of a server database work from the fields on the screen, so they store
 * nothing. Statements for the MS SQL server pass through one replaceable function, which lets
 * tests run without a server.
 */
#include "admin/DBConnectionParametersDialog.h"

#include "database/DBUtils.h"
#include "database/DatabaseConnectionParameters.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString ConnectionTestFailed = QStringLiteral("Chyba při testu připojení k databázi!");
const QString CreateQuestion = QStringLiteral("Soubor databáze: \"%s\" neexistuje, má být vytvořen?");
// Used for a database file and for a database on the server; the placeholder takes the path or the
// name.
const QString CreatedText = QStringLiteral("Vytvoření databáze: %s proběhlo v pořádku.");
const QString LineBreak = QStringLiteral("\r\n");

// The failure with its cause below it; the cause stays as the inner error.
[[noreturn]] void raiseWithCause(const QString& message, const std::exception& cause)
{
    // An Exception is taken over as it is, while the text of another standard exception is read as
    // UTF-8. The new message is the heading, a line break and the message of the cause, so nested
    // calls add one heading each.
    const auto* own = dynamic_cast<const Exception*>(&cause);
    const Exception inner = own ? *own : Exception(QString::fromUtf8(cause.what()));
    Exception failure(message + LineBreak + inner.Message());
    failure.setInner(inner);
    throw failure;
}

// Opens a connection of its own for each call. A SELECT returns the first column of its rows as
// text, another statement is executed and returns an empty list, and an empty statement just opens
// and closes the connection, which is how the callers test the login.
QStringList runOnServer(const QString& connectionString, const QString& statement)
{
    TADOConnection connection;
    connection.setConnectionString(connectionString);
    connection.Open();
    QStringList rows;
    // The kind is told by the first word alone, ignoring case and leading blanks. A query that
    // starts differently, for example with WITH, would be executed and its rows not returned.
    if (statement.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
        TADOQuery q;
        q.setConnection(&connection);
        q.SQL().Add(statement);
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            rows << q.Fields()[0]->AsString();
        q.Close();
    } else if (!statement.isEmpty()) {
        connection.Execute(statement);
    }
    connection.Close();
    return rows;
}

// The replacement lives in a static local, which is created at the first call and so does not
// depend on the order in which globals are initialised. The reference lets the setter below
// exchange it.
TMSSQLServerStatement& serverStatement()
{
    static TMSSQLServerStatement statement;
    return statement;
}

// An empty replacement means the real server. Code that talks to the MS SQL server should come
// through here, or tests could not intercept it.
QStringList onServer(const QString& connectionString, const QString& statement)
{
    const TMSSQLServerStatement& seam = serverStatement();
    return seam ? seam(connectionString, statement) : runOnServer(connectionString, statement);
}

QAction* newAction(QWidget* owner, const char* name, const QString& caption, const QString& hint = {})
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setStatusTip(hint);
    // A missing hint leaves the status tip empty, and buttonFor then gives its button no tooltip;
    // the action itself falls back to its caption.
    a->setToolTip(hint.isEmpty() ? caption : hint);
    // An action must belong to a widget for its shortcut to work; the Escape key of A_Cancel
    // depends on this.
    owner->addAction(a);
    return a;
}

// The action stays the master: a click triggers it, and its later changes of the enabled and
// visible state are copied to the button. The caption and tooltip are read once here, so changing
// them on the action afterwards does not reach the button.
QPushButton* buttonFor(QAction* action, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(action->text(), parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!action->statusTip().isEmpty())
        b->setToolTip(action->statusTip());
    QObject::connect(b, &QPushButton::clicked, action, &QAction::trigger);
    // The button is the context of the connection, so the lambda is disconnected when the button
    // is destroyed.
    QObject::connect(action, &QAction::changed, b, [b, action] {
        b->setEnabled(action->isEnabled());
        b->setVisible(action->isVisible());
    });
    return b;
}

QLineEdit* newEdit(const char* name, QWidget* parent, bool masked = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (masked)
        e->setEchoMode(QLineEdit::Password);
    return e;
}

QWidget* newPage(const char* name, QStackedWidget* pages)
{
    auto* page = new QWidget(pages);
    page->setObjectName(QString::fromLatin1(name));
    pages->addWidget(page);
    return page;
}

// A field with a button beside it.
QWidget* withButton(QWidget* field, QPushButton* button, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the field to the layout moves it from the page into the row widget. The stretch of 1
    // gives it the spare width, since the button is fixed.
    layout->addWidget(field, 1);
    // The width is that of four dots plus 16 pixels, enough for the three-dot caption in whatever
    // font is set.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    layout->addWidget(button);
    return row;
}

} // namespace

void TDropDownComboBox::showPopup()
{
    // The callback runs before the list opens, so entries it loads are already shown by this same
    // opening.
    if (onDropDown)
        onDropDown();
    QComboBox::showPopup();
}

// Holds for the whole process until it is set again; an empty function brings the real connection
// back.
void SetMSSQLServerStatementForTests(TMSSQLServerStatement statement)
{
    serverStatement() = std::move(statement);
}

// Only an absolute path counts as local: "/data/a.fdb" does, while "server:/data/a.fdb", a
// relative name and an empty text do not.
bool IsLocalFirebirdLocation(const QString& location)
{
    return location.startsWith(QLatin1Char('/'));
}

void CreateDatabaseFolder(const QString& databaseFile)
{
    // For "/data/x/a.db" this is "/data/x"; a relative name is resolved against the current
    // directory. mkpath also succeeds when the folder is already there, so callers need not check
    // first.
    const QString folder = QFileInfo(databaseFile).absolutePath();
    if (!QDir().mkpath(folder))
        throw Exception(Format(QStringLiteral("Složku \"%s\" pro soubor databáze nelze vytvořit!"), { folder }));
}

void CreateFileDatabase(const QString& databaseFile, const QString& databasePassword)
{
    CreateDatabaseFolder(databaseFile);
    // The last argument is true exactly when a password is given.
    CreateJetDatabase(databaseFile, databasePassword, !databasePassword.isEmpty());
}

void CreateLocalFirebirdDatabase(const QString& databaseFile, const QString& user, const QString& password)
{
    CreateDatabaseFolder(databaseFile);
    CreateFirebirdDatabase(databaseFile, user, password);
}

// Empty when there is no main data module, so the dialog also works before one exists.
QString DefaultServerPassword()
{
    TAbstractDataModule* module = MainDataModule();
    return module ? module->firstStartServerPassword() : QString();
}

// The parameter object stays the caller's and is kept as a bare pointer. It must not be null,
// because loadFields reads it during construction, and it must outlive the dialog.
TDatabaseConnectionParametersDialog::TDatabaseConnectionParametersDialog(QWidget* owner,
    bool _allowAndPerformCreateDatabase, TDatabaseConnectionParameters* _DBConnectionParams,
    const QString& _ApplicationID)
    : QDialog(owner)
    , ApplicationID(_ApplicationID)
    , DBConnectionParams(_DBConnectionParams)
    , allowAndPerformCreateDatabase(_allowAndPerformCreateDatabase)
{
    setObjectName(QStringLiteral("DatabaseConnectionParametersDialog"));
    setWindowTitle(QStringLiteral("Parametry připojení"));
    setProperty("HelpContext", 1230);

    A_OK = newAction(
        this, "A_OK", QStringLiteral("&OK"), QStringLiteral("Uložit parametry databáze a uzavřít formulář"));
    A_Cancel = newAction(
        this, "A_Cancel", QStringLiteral("&Storno"), QStringLiteral("Uzavřít formulář bez uložení parametrů databáze"));
    // Escape thus takes the same path as the Storno button.
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    A_ConnectionTest = newAction(this, "A_ConnectionTest", QStringLiteral("Testovat připojení"));
    A_MDB_SelectMDBFile = newAction(this, "A_MDB_SelectMDBFile", QStringLiteral("..."));
    A_FB_SelectFBDatabase = newAction(this, "A_FB_SelectFBDatabase", QStringLiteral("..."));
    A_MSSQL_CreateDatabase = newAction(this, "A_MSSQL_CreateDatabase", QStringLiteral("Vytvořit databázi"));
    A_SQL_BuildConnectionString = newAction(
        this, "A_SQL_BuildConnectionString", QStringLiteral("Sestavit..."), QStringLiteral("Sestavit řetězec spojení"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    L_connectionType = new QLabel(QStringLiteral("Typ připojení"), this);
    L_connectionType->setObjectName(QStringLiteral("L_connectionType"));
    CB_connectionType = new QComboBox(this);
    CB_connectionType->setObjectName(QStringLiteral("CB_connectionType"));
    CB_connectionType->setEditable(false);
    L_connectionType->setBuddy(CB_connectionType);
    top->addRow(L_connectionType, CB_connectionType);
    layout->addLayout(top);

    // The pages have no tabs: the combo alone chooses the one shown.
    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl);

    TS_MDB = newPage("TS_MDB", PageControl);
    {
        auto* form = new QFormLayout(TS_MDB);
        E_MDBDatabasePath = newEdit("E_MDBDatabasePath", TS_MDB);
        B_MDB_SelectMDBFile = buttonFor(A_MDB_SelectMDBFile, "B_MDB_SelectMDBFile", TS_MDB);
        form->addRow(QStringLiteral("MDB soubor"), withButton(E_MDBDatabasePath, B_MDB_SelectMDBFile, TS_MDB));
    }
    TS_MSSQL = newPage("TS_MSSQL", PageControl);
    {
        auto* form = new QFormLayout(TS_MSSQL);
        E_MSSQL_ServerName = newEdit("E_MSSQL_ServerName", TS_MSSQL);
        E_MSSQL_User = newEdit("E_MSSQL_User", TS_MSSQL);
        E_MSSQL_Password = newEdit("E_MSSQL_Password", TS_MSSQL, true);
        CB_MSSQL_Database = new TDropDownComboBox(TS_MSSQL);
        CB_MSSQL_Database->setObjectName(QStringLiteral("CB_MSSQL_Database"));
        CB_MSSQL_Database->setEditable(true);
        // The name may be typed without asking the server, and pressing Enter does not add it to
        // the list.
        CB_MSSQL_Database->setInsertPolicy(QComboBox::NoInsert);
        CB_MSSQL_Database->onDropDown = [this] { CB_MSSQL_DatabaseDropDown(); };
        B_MSSQL_CreateDatabase = buttonFor(A_MSSQL_CreateDatabase, "B_MSSQL_CreateDatabase", TS_MSSQL);
        form->addRow(QStringLiteral("Název serveru"), E_MSSQL_ServerName);
        form->addRow(QStringLiteral("Uživatel"), E_MSSQL_User);
        form->addRow(QStringLiteral("Heslo"), E_MSSQL_Password);
        form->addRow(QStringLiteral("Databáze"), CB_MSSQL_Database);
        form->addRow(QString(), B_MSSQL_CreateDatabase);
    }
    TS_Firebird = newPage("TS_Firebird", PageControl);
    {
        auto* form = new QFormLayout(TS_Firebird);
        E_FB_Database = newEdit("E_FB_Database", TS_Firebird);
        E_FB_User = newEdit("E_FB_User", TS_Firebird);
        E_FB_Password = newEdit("E_FB_Password", TS_Firebird, true);
        B_FB_SelectFBDatabase = buttonFor(A_FB_SelectFBDatabase, "B_FB_SelectFBDatabase", TS_Firebird);
        form->addRow(QStringLiteral("Databáze"), withButton(E_FB_Database, B_FB_SelectFBDatabase, TS_Firebird));
        form->addRow(QStringLiteral("Uživatel"), E_FB_User);
        form->addRow(QStringLiteral("Heslo"), E_FB_Password);
    }
    TS_SQL = newPage("TS_SQL", PageControl);
    {
        auto* form = new QFormLayout(TS_SQL);
        // Masked like a password field, because the complete connection string shown here can
        // contain the password.
        E_SQL_ConnectionString = newEdit("E_SQL_ConnectionString", TS_SQL, true);
        B_SQL_BuildConnectionString = buttonFor(A_SQL_BuildConnectionString, "B_SQL_BuildConnectionString", TS_SQL);
        form->addRow(QStringLiteral("Řetězec spojení"), E_SQL_ConnectionString);
        form->addRow(QString(), B_SQL_BuildConnectionString);
    }
    // No data-link builder exists here; the text is typed.
    A_SQL_BuildConnectionString->setVisible(false);
    B_SQL_BuildConnectionString->hide();

    auto* buttons = new QHBoxLayout;
    B_ConnectionTest = buttonFor(A_ConnectionTest, "B_ConnectionTest", this);
    buttons->addWidget(B_ConnectionTest);
    buttons->addStretch();
    B_OK = buttonFor(A_OK, "B_OK", this);
    B_OK->setDefault(true);
    B_Cancel = buttonFor(A_Cancel, "B_Cancel", this);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancel);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(A_OK, &QAction::triggered, this, &TDatabaseConnectionParametersDialog::A_OKExecute);
    connect(A_Cancel, &QAction::triggered, this, &TDatabaseConnectionParametersDialog::A_CancelExecute);
    connect(A_ConnectionTest, &QAction::triggered, this, &TDatabaseConnectionParametersDialog::A_ConnectionTestExecute);
    connect(A_MDB_SelectMDBFile, &QAction::triggered, this,
        &TDatabaseConnectionParametersDialog::A_MDB_SelectMDBFileExecute);
    connect(A_FB_SelectFBDatabase, &QAction::triggered, this,
        &TDatabaseConnectionParametersDialog::A_FB_SelectFBDatabaseExecute);
    connect(A_MSSQL_CreateDatabase, &QAction::triggered, this,
        &TDatabaseConnectionParametersDialog::A_MSSQL_CreateDatabaseExecute);
    connect(A_SQL_BuildConnectionString, &QAction::triggered, this,
        &TDatabaseConnectionParametersDialog::A_SQL_BuildConnectionStringExecute);

    // The combo's entries in the order the users know.
    const struct {
        const char* text;
        // This number goes into the caller's parameters as the connection type, so it must not be
        // renumbered to follow the order of the combo: Firebird stands third with 3 and SQL server
        // fourth with 2.
        int type;
        QWidget* page;
    } entries[] = {
        { "Soubor MDB", 0, TS_MDB },
        { "MS SQL server", 1, TS_MSSQL },
        { "Firebird", 3, TS_Firebird },
        { "SQL server", 2, TS_SQL },
    };
    for (const auto& e : entries) {
        auto info = std::make_unique<TConnectionTypeInfo>();
        info->connectionType = e.type;
        info->tabSheet = e.page;
        // The item carries the index its entry is about to get in connectionTypeInfos, not the
        // connection type. Firebird, for example, has item data 2 and type 3. The size must
        // therefore be read before the push_back below.
        CB_connectionType->addItem(QString::fromUtf8(e.text), int(connectionTypeInfos.size()));
        connectionTypeInfos.push_back(std::move(info));
    }
    // Connected after the combo is filled, since the first added item becomes current and would
    // already call the handler.
    connect(CB_connectionType, &QComboBox::currentIndexChanged, this,
        &TDatabaseConnectionParametersDialog::CB_connectionTypeChange);
    loadFields();
    CB_connectionTypeChange();
}

TDatabaseConnectionParametersDialog::~TDatabaseConnectionParametersDialog()
{
    // The combo's items point into the entries: they go first.
    CB_connectionType->blockSignals(true);
    // Clearing changes the current index; as the signals are blocked, the handler does not run
    // while the dialog is being taken apart.
    CB_connectionType->clear();
    connectionTypeInfos.clear();
}

// Null when no combo item is selected or its index lies outside the entries. A negative index
// turns into a huge size_t and fails the same range check.
const TConnectionTypeInfo* TDatabaseConnectionParametersDialog::currentTypeInfo() const
{
    const QVariant data = CB_connectionType->currentData();
    if (!data.isValid())
        return nullptr;
    const size_t index = size_t(data.toInt());
    return index < connectionTypeInfos.size() ? connectionTypeInfos[index].get() : nullptr;
}

// A type that matches no entry leaves the selection as it was, which during construction is the
// first entry, the MDB file.
void TDatabaseConnectionParametersDialog::selectConnectionType(int connectionType)
{
    for (int i = 0; i < CB_connectionType->count(); ++i) {
        const size_t index = size_t(CB_connectionType->itemData(i).toInt());
        if (index < connectionTypeInfos.size() && connectionTypeInfos[index]->connectionType == connectionType) {
            CB_connectionType->setCurrentIndex(i);
            break;
        }
    }
    // Called directly because setCurrentIndex emits nothing when the index stays the same, for
    // instance for type 0 right after the combo was filled.
    CB_connectionTypeChange();
}

// Fills the pages of all types, whichever is selected. The MS SQL and Firebird pages read the same
// "User ID" and "Password" keys, so a login stored for one also appears on the other.
void TDatabaseConnectionParametersDialog::loadFields()
{
    selectConnectionType(DBConnectionParams->connectionType());
    E_MDBDatabasePath->setText(DBConnectionParams->MDBDatabasePath());
    // The stored text, not the one built from the file path.
    const QString stored = DBConnectionParams->GetSQLConnectionString();
    E_MSSQL_ServerName->setText(GetConnectionStringParam(stored, QStringLiteral("Data Source")));
    E_MSSQL_User->setText(GetConnectionStringParam(stored, QStringLiteral("User ID")));
    E_MSSQL_Password->setText(GetConnectionStringParam(stored, QStringLiteral("Password")));
    // Sets the text alone; the name does not have to be among the items of the list.
    CB_MSSQL_Database->setEditText(GetConnectionStringParam(stored, QStringLiteral("Initial Catalog")));
    E_FB_Database->setText(GetConnectionStringParam(stored, QStringLiteral("Location")));
    E_FB_User->setText(GetConnectionStringParam(stored, QStringLiteral("User ID")));
    E_FB_Password->setText(GetConnectionStringParam(stored, QStringLiteral("Password")));
    // SYSDBA is the standard administrator account of Firebird and is offered only when no user is
    // stored.
    if (E_FB_User->text().isEmpty())
        E_FB_User->setText(QStringLiteral("SYSDBA"));
    // No password is built in: the one the installation configured, if any.
    if (E_FB_Password->text().isEmpty())
        E_FB_Password->setText(DefaultServerPassword());
    E_SQL_ConnectionString->setText(stored);
}

void TDatabaseConnectionParametersDialog::CB_connectionTypeChange()
{
    if (const TConnectionTypeInfo* info = currentTypeInfo())
        PageControl->setCurrentWidget(info->tabSheet);
    // Creation depends on the flag given to the constructor, not on the chosen type. The button
    // follows through the change signal of the action.
    A_MSSQL_CreateDatabase->setEnabled(allowAndPerformCreateDatabase);
    A_MSSQL_CreateDatabase->setVisible(allowAndPerformCreateDatabase);
}

// The keys for server, user, password and catalog must match those loadFields reads, or the values
// would not come back at the next opening. Without the database the string can still be used to
// list databases or to create one that does not exist yet.
QString TDatabaseConnectionParametersDialog::MSSQLConnectionString(bool withoutDatabase) const
{
    return ComposeConnectionString({
        { QStringLiteral("Provider"), QStringLiteral("SQLOLEDB.1") },
        { QStringLiteral("Password"), E_MSSQL_Password->text() },
        { QStringLiteral("Persist Security Info"), QStringLiteral("True") },
        { QStringLiteral("User ID"), E_MSSQL_User->text() },
        { QStringLiteral("Initial Catalog"), withoutDatabase ? QString() : CB_MSSQL_Database->currentText() },
        { QStringLiteral("Data Source"), E_MSSQL_ServerName->text() },
        { QStringLiteral("Application Name"), ApplicationID },
    });
}

// Location, User ID and Password are read back by loadFields under these names. The other values
// are fixed and written anew at each store, so a manual change to them in the stored string does
// not survive OK on this page.
QString TDatabaseConnectionParametersDialog::FirebirdConnectionString() const
{
    return ComposeConnectionString({
        { QStringLiteral("Provider"), QStringLiteral("LCPI.IBProvider.3") },
        { QStringLiteral("Password"), E_FB_Password->text() },
        { QStringLiteral("Persist Security Info"), QStringLiteral("True") },
        { QStringLiteral("User ID"), E_FB_User->text() },
        { QStringLiteral("Location"), E_FB_Database->text() },
        { QStringLiteral("dbclient_library"), QStringLiteral("fbclient.dll") },
        { QStringLiteral("ctype"), QStringLiteral("WIN1250") },
        { QStringLiteral("dialect"), QStringLiteral("3") },
        { QStringLiteral("auto_commit"), QStringLiteral("True") },
        { QStringLiteral("auto_commit_level"), QStringLiteral("4096") },
        { QStringLiteral("bicursor"), QStringLiteral("True") },
        { QStringLiteral("free_threading"), QStringLiteral("False") },
        { QStringLiteral("support_odbc_query"), QStringLiteral("True") },
    });
}

void TDatabaseConnectionParametersDialog::CB_MSSQL_DatabaseDropDown()
{
    TWaitCursor wait;
    QStringList names;
    try {
        // Connects without a database, so a wrong or unfinished name in the combo does not hinder
        // the listing. The old items are cleared only after the names have arrived.
        names = onServer(MSSQLConnectionString(true), QStringLiteral("SELECT name from sys.databases ORDER BY name"));
    } catch (...) {
        // A server that cannot be reached leaves the list as it was.
        return;
    }
    // Clearing and refilling the combo overwrites the edit text, so what the user typed is kept
    // aside and put back.
    const QString typed = CB_MSSQL_Database->currentText();
    CB_MSSQL_Database->clear();
    CB_MSSQL_Database->addItems(names);
    CB_MSSQL_Database->setEditText(typed);
}

// Keeps one kind of setting at a time: a file database empties the connection string, and the
// other types empty the file path. What was stored for the previous kind is therefore lost once OK
// is pressed.
void TDatabaseConnectionParametersDialog::storeFields()
{
    const TConnectionTypeInfo* info = currentTypeInfo();
    // Without a selected entry the parameters are stored as type 0, the file database.
    const int type = info ? info->connectionType : 0;
    DBConnectionParams->setConnectionType(type);
    if (type == 0) {
        DBConnectionParams->SetMDBDatabasePath(E_MDBDatabasePath->text());
        DBConnectionParams->SetSQLConnectionString(QString());
        return;
    }
    DBConnectionParams->SetMDBDatabasePath(QString());
    if (type == 1)
        DBConnectionParams->SetSQLConnectionString(MSSQLConnectionString());
    else if (type == 3)
        DBConnectionParams->SetSQLConnectionString(FirebirdConnectionString());
    else
        DBConnectionParams->SetSQLConnectionString(E_SQL_ConnectionString->text());
}

// Returns true only after create has finished. An empty name, an existing file, a dialog without
// the right to create and a declined question all give false; an exception from create passes
// through, and the success message is then not shown.
bool TDatabaseConnectionParametersDialog::offerCreation(const QString& file, const std::function<void()>& create)
{
    if (file.isEmpty() || QFileInfo::exists(file) || !allowAndPerformCreateDatabase)
        return false;
    if (!QuestMsg(Format(CreateQuestion, { file }), false))
        return false;
    create();
    InfoMsg(Format(CreatedText, { file }));
    return true;
}

// The parameters are stored before a creation is offered, so they are already changed if the
// creation throws; the dialog then stays open, because done is not reached. Declining the creation
// still closes with OK.
void TDatabaseConnectionParametersDialog::A_OKExecute()
{
    storeFields();
    const int type = DBConnectionParams->connectionType();
    if (type == 0) {
        const QString file = DBConnectionParams->MDBDatabasePath();
        offerCreation(file, [&] { CreateFileDatabase(file, DBConnectionParams->MDBDatabasePassword()); });
    } else if (type == 3) {
        const QString stored = DBConnectionParams->GetSQLConnectionString();
        const QString location = GetConnectionStringParam(stored, QStringLiteral("Location"));
        // A file on a server is the server's to make.
        if (IsLocalFirebirdLocation(location))
            offerCreation(location, [&] {
                // User and password come from the string just stored, so the new database gets the
                // same login that will later open it. The lambda runs inside offerCreation, while
                // the captured locals still exist.
                CreateLocalFirebirdDatabase(location, GetConnectionStringParam(stored, QStringLiteral("User ID")),
                    GetConnectionStringParam(stored, QStringLiteral("Password")));
            });
    }
    done(mrOk);
}

// The caller's parameters stay untouched, because nothing is written to them before OK. A database
// created earlier in the dialog is not removed.
void TDatabaseConnectionParametersDialog::A_CancelExecute()
{
    done(mrCancel);
}

void TDatabaseConnectionParametersDialog::A_MDB_SelectMDBFileExecute()
{
    TFileRequest request;
    // The save dialog lets the user name a file that does not exist yet, which offerCreation below
    // can then make.
    request.kind = TFileDialogKind::Save;
    request.caption = QStringLiteral("MDB soubor");
    request.filter = QStringLiteral("MDB soubor (*.mdb;*.db)|*.mdb;*.db");
    request.defaultExtension = QStringLiteral("db");
    request.fileName = E_MDBDatabasePath->text();
    request.owner = this;
    QString chosen = DialogService().chooseFile(request);
    if (chosen.isEmpty())
        return;
    // A name without a suffix gets one: "data" becomes "data.db", while "data.mdb" stays.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".db");
    // Set before the creation is offered, so the path stays in the field even if the user declines
    // or the creation fails.
    E_MDBDatabasePath->setText(chosen);
    offerCreation(chosen, [&] { CreateFileDatabase(chosen, DBConnectionParams->MDBDatabasePassword()); });
}

void TDatabaseConnectionParametersDialog::A_FB_SelectFBDatabaseExecute()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Save;
    request.caption = QStringLiteral("Firebird databáze");
    request.filter = QStringLiteral("FDB soubor (*.fdb)|*.fdb");
    request.defaultExtension = QStringLiteral("fdb");
    request.fileName = E_FB_Database->text();
    request.owner = this;
    const QString chosen = DialogService().chooseFile(request);
    if (chosen.isEmpty())
        return;
    E_FB_Database->setText(chosen);
    // The login is taken from the fields as they stand, since nothing has been stored at this
    // point.
    offerCreation(chosen, [&] { CreateLocalFirebirdDatabase(chosen, E_FB_User->text(), E_FB_Password->text()); });
}

// The visible page decides what is tested, not the stored parameters, so changes can be tried
// before OK. A failure is raised again with the common heading above its cause.
void TDatabaseConnectionParametersDialog::A_ConnectionTestExecute()
{
    try {
        QString text;
        if (PageControl->currentWidget() == TS_MDB) {
            const QString file = E_MDBDatabasePath->text();
            const QString password = DBConnectionParams->MDBDatabasePassword();
            if (!password.isEmpty())
                RaiseDatabaseFilePasswordRefused(file);
            // Opening a missing file would make an empty database: a test
            // must leave nothing behind.
            if (file.isEmpty() || !QFileInfo::exists(file))
                throw Exception(Format(QStringLiteral("Soubor databáze: \"%s\" neexistuje!"), { file }));
            text = TDatabaseConnectionParameters::BuildSQLiteConnectionStringFromDatabasePath(file);
        } else if (PageControl->currentWidget() == TS_MSSQL) {
            text = MSSQLConnectionString();
        } else if (PageControl->currentWidget() == TS_Firebird) {
            text = FirebirdConnectionString();
        } else {
            text = E_SQL_ConnectionString->text();
        }
        // Lives inside the try, so the wait cursor object is destroyed before a failure is handled
        // or the success message appears.
        TWaitCursor wait;
        if (PageControl->currentWidget() == TS_MSSQL) {
            // The empty statement only opens and closes the connection. The call goes through
            // onServer so that a test can stand in for the server.
            onServer(text, QString());
        } else {
            TADOConnection connection;
            connection.setConnectionString(text);
            connection.Open();
            connection.Close();
        }
    } catch (const std::exception& e) {
        // This call does not return, so the success message below is reached only when the
        // connection could be opened.
        raiseWithCause(ConnectionTestFailed, e);
    }
    InfoMsg(QStringLiteral("Test připojení k databázi proběhl v pořádku."));
}

void TDatabaseConnectionParametersDialog::A_MSSQL_CreateDatabaseExecute()
{
    // Leaves the database out, because the one in the combo may be missing and the new one does
    // not exist yet.
    const QString connectionString = MSSQLConnectionString(true);
    QString name;
    if (!Input(this, QStringLiteral("Vytvoření databáze"), QStringLiteral("Název databáze:"), 0, name))
        return;
    try {
        // Trimmed before the check, so a name of blanks alone counts as empty.
        name = name.trimmed();
        if (name.isEmpty())
            throw Exception(QStringLiteral("Název databáze musí být zadán!"));
        if (!QuestMsg(Format(QStringLiteral("Opravdu si přejete vytvořit databázi s názvem: %s ?"), { name }), true))
            return;
        TWaitCursor wait;
        try {
            // Tries the login first, so that a failed connection gets its own heading and is told
            // apart from a refused CREATE DATABASE.
            onServer(connectionString, QString());
        } catch (const std::exception& e) {
            raiseWithCause(QStringLiteral("Chyba připojení k databázi!"), e);
        }
        // A delimited identifier of the server: the name cannot end it early.
        QString quoted = name;
        // The name a]b becomes a]]b and is sent as [a]]b], which the server reads as a]b again.
        quoted.replace(QLatin1Char(']'), QStringLiteral("]]"));
        onServer(connectionString, QStringLiteral("CREATE DATABASE [") + quoted + QLatin1Char(']'));
    } catch (const std::exception& e) {
        // A failed login arrives here with its heading already added, so its message has three
        // parts: this heading, the one for the connection and the cause.
        raiseWithCause(ConnectionTestFailed, e);
    }
    InfoMsg(Format(CreatedText, { name }));
    // Selects the new database on the page; it reaches the caller's parameters only with OK.
    CB_MSSQL_Database->setEditText(name);
}

void TDatabaseConnectionParametersDialog::A_SQL_BuildConnectionStringExecute()
{
    // No data-link dialog exists here: the action is hidden and the text
    // stays as typed.
}
