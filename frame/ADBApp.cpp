/*
 * Runs the main window of a database application: builds its database commands, menus and status
 * bar, decides which commands the user sees, and carries them out. The work goes through the data
 * module that MainDataModule() returns, which holds the connection, the security and the
 * structure. AdjustMainMenu picks a full or a reduced menu by the state of the structure, and runs
 * again after a reconnect, a restructuring or an upgrade. Such operations first close the child
 * windows and the quick menu view, then rebuild menus, quick menu and windows in that order. A
 * login that fails sets reloginFailed and closes the window.
 */
#include "ADBApp.h"

#include "ADModule.h"
#include "ClassRegistry.h"
#include "ScriptingInterface.h"
#include "SecurityDialogsInterface.h"
#include "UserBrowserCfg.h"
#include "UserBrowserParam.h"

#include "database/DBPasswordPolicyManager.h"
#include "database/DBPublicVariables.h"
#include "database/DBSecurity.h"
#include "database/DBSecurityLogin.h"
#include "database/DBStructure.h"
#include "database/DBUtils.h"
#include "database/DatabaseConnectionParameters.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/Picture.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace {

const QString kApplicationCategory = QStringLiteral("APPLICATION");
const QString kItems = QStringLiteral("Items");
const QString kTypeScript = QStringLiteral("script");
const QString kTypeMenuAction = QStringLiteral("menu/action");
const QString kScriptLogCategory = QStringLiteral("Manažer skriptů");
const char* const kEditScripts = "Edit_scripts";

// The application's own exceptions keep their text as a QString, so it is taken unchanged; what()
// of other exceptions is read as UTF-8.
QString textOf(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

// Engines whose database is a file named by "Data Source" in the connection string. The reduced
// menu can offer compaction for them even while nothing is connected.
bool isFileEngine(TConnectedDatabaseType db)
{
    return db == cdtAccess || db == cdtSQLite;
}

// The engines with backup, restore and the roster of connected computers.
bool isAdministeredEngine(TConnectedDatabaseType db)
{
    return isFileEngine(db) || db == cdtMSSQL || db == cdtFirebird;
}

// The events eventFilter drops after a lost connection. Painting, timers and queued calls are not
// among them, so the window still repaints and the queued DBAppRestoreWindows still arrives to end
// the dropping.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
        return true;
    default:
        return false;
    }
}

} // namespace

// ---------------------------------------------------------------- free helpers

QString UserMenuItemComponentName(const QString& name)
{
    // The two tables are parallel: the letter at a position in the first becomes the letter at the
    // same position in the second, so both must keep the same length and order. "Můj seznam" gives
    // "MI_Mujseznam". Names that differ only in spaces or in these accents give the same result,
    // so it cannot stand in for the name itself; the menu items keep that separately.
    static const QString from = QStringLiteral("áÁčČďĎéÉěĚíÍóÓĺĹľĽńŃňŇóÓŕŔřŘśŚšŠťŤůŮúÚýÝźŹžŽäÄëËöÖüÜ");
    static const QString to = QStringLiteral("aAcCdDeEeEiIoOlLlLnNnNoOrRrRsSsStTuUuUyYzZzZaAeEoOuU");
    QString out = QStringLiteral("MI_");
    for (const QChar c : name) {
        if (c == QLatin1Char(' '))
            continue;
        // A character outside the table gives -1 and is copied unchanged.
        const qsizetype at = from.indexOf(c);
        out += at >= 0 ? to.at(at) : c;
    }
    return out;
}

// The codes must match the strings passed to raiseApplicationEvent: DBAppStart raises the first,
// FormCloseQuery the second and closeEvent the third.
void RegisterApplicationScriptEvents()
{
    RegisterScriptEventCategory(
        kApplicationCategory, { QStringLiteral("START"), QStringLiteral("CLOSE_QUERY"), QStringLiteral("EXIT") });
}

// The form of the connection string meant for display, as in A_Show_ConnectionStringExecute. It is
// no longer fit for opening a connection, because the passwords are replaced by a fixed text.
QString ConnectionStringWithMaskedPasswords(const QString& connectionString)
{
    return MaskConnectionStringPasswords(connectionString, QStringLiteral("********"));
}

// Returns true only when the dialog ends with OK. On a cancel both output arguments keep the
// values the caller gave them, so the caller must set them first and must test the result.
bool ExecuteRestructuringOptionsDialog(QWidget* owner, bool& fastRestructuralization, int& addingDefaultRecordsType)
{
    // CustomizeWindowHint turns off the default title bar buttons and WindowTitleHint brings back
    // the title alone. The controls are children of the dialog or of its group, so they go with it
    // on return.
    QDialog dialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog.setObjectName(QStringLiteral("RestructuringOptionsDialog"));
    dialog.setWindowTitle(QStringLiteral("Restrukturalizace databáze"));
    dialog.setFont(QFont(QStringLiteral("Tahoma"), 8));
    dialog.setProperty("HelpContext", 1250);
    dialog.setFixedSize(250, 125);
    auto* group = new QGroupBox(QStringLiteral("    Typ restrukturalizace    "), &dialog);
    group->setObjectName(QStringLiteral("RadioGroup"));
    // The group keeps a margin of 20 on both sides of the 250 wide dialog: 250 - 40 = 210 wide and
    // 125 - 85 = 40 high, ending at 55, above the check box at 65.
    group->setGeometry(20, 15, 250 - 40, 125 - 85);
    auto* row = new QHBoxLayout(group);
    auto* fast = new QRadioButton(QStringLiteral(" Rychlá "), group);
    fast->setObjectName(QStringLiteral("RadioFast"));
    auto* full = new QRadioButton(QStringLiteral(" Úplná "), group);
    full->setObjectName(QStringLiteral("RadioFull"));
    row->addWidget(fast);
    row->addWidget(full);
    fast->setChecked(true);
    auto* defaults = new QCheckBox(QStringLiteral("Vygenerovat implicitní data"), &dialog);
    defaults->setObjectName(QStringLiteral("CheckBoxDefaultRecords"));
    defaults->setGeometry(20, 65, 160, 17);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setGeometry(51, 95, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Storno"), &dialog);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    cancel->setGeometry(138, 95, 75, 25);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(mrOk); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(mrCancel); });
    PositionDialogOverOwner(&dialog, owner);
    if (DialogService().execDialog(&dialog, mrCancel, dialog.windowTitle()) != mrOk)
        return false;
    fastRestructuralization = fast->isChecked();
    // The check box yields 2 or 0 and no other value; restructureDatabase gets the number as it
    // is.
    addingDefaultRecordsType = defaults->isChecked() ? 2 : 0;
    return true;
}

// ---------------------------------------------------------------- the state panel

// Panel 0: the browsers' state text, behind the replica icon of a Jet
// design master or replica.
class TStatusStatePanel : public QWidget {
public:
    // The window is kept as a plain pointer for its ImageList, so it must outlive the panel.
    TStatusStatePanel(TAbstractDBAppWindow* window, QWidget* parent)
        : QWidget(parent)
        , m_window(window)
    {
        setObjectName(QStringLiteral("StatusPanelStav"));
        setFixedWidth(90);
        setMinimumHeight(fontMetrics().height() + 2);
    }
    // Stores the text and asks for a repaint; paintEvent does the drawing, so the new text shows
    // when the event loop next paints.
    void setText(const QString& text)
    {
        m_text = text;
        update();
    }
    const QString& text() const { return m_text; }

protected:
    // The replica type is read again at each paint, so a changed type needs just an update() of
    // the panel, as after creating a replica. The module and its structure may be absent during a
    // paint; the type then counts as 0 and no icon is drawn.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        int replica = 0;
        if (TAbstractDataModule* m = MainDataModule(); m && m->structure)
            replica = m->structure->MDBReplicaType();
        int textLeft = 3;
        // Type 1 takes image 3, types 2 and 3 take image 4, and other values take none. With type
        // 1 the text starts at 18, which clears the 16 pixel icon; with type 0 it starts at 3.
        const int image = replica == 1 ? 3 : (replica == 2 || replica == 3 ? 4 : -1);
        if (image >= 0) {
            // A list without that image leaves the icon out, but the text stays shifted to 18.
            if (image < m_window->ImageList.Count())
                p.drawPixmap(0, 0, m_window->ImageList.Images.at(image).pixmap(16, 16));
            textLeft = 18;
        }
        p.drawText(QRect(textLeft, 1, width() - textLeft, height() - 1), Qt::AlignLeft | Qt::AlignTop, m_text);
    }

private:
    TAbstractDBAppWindow* m_window;
    QString m_text;
};

// ---------------------------------------------------------------- construction

TAbstractDBAppWindow::TAbstractDBAppWindow(QWidget* owner)
    : TAbstractAppWindow(owner)
{
    // The event codes are registered before the event manager for the same category is created
    // below.
    RegisterApplicationScriptEvents();
    TAbstractDataModule* m = MainDataModule();
    // The data module must exist before this window, since the menus, the scripts and the status
    // bar all draw on it; without one the construction ends here.
    if (!m)
        throw Exception(QStringLiteral("V databázové aplikaci musí být před hlavním oknem aplikace (potomkem třídy "
                                       "TAbstractDBAppWindow), automaticky vytvořený datamodul jako potomek třídy "
                                       "TAbstractDataModule!"));
    setObjectName(QStringLiteral("AbstractDBAppWindow"));
    // The title is kept before a version is added to it. getMainWindowCaption starts from this
    // copy, so repeated calls do not pile up version suffixes.
    originalMainWinCaption = windowTitle();
    reloginFailed = false;

    // The order matters: the menus are built from the actions, and the panel texts further down
    // need the status bar's labels.
    buildDBActions();
    buildDBMenus();
    buildStatusBar();

    // With an unusable structure, or without scripting, the manager stays null and
    // raiseApplicationEvent does nothing. The callback keeps a plain pointer to the data module,
    // which therefore has to outlive the manager.
    if (structureUsable())
        if (std::unique_ptr<IScripting> scripting = CreateScripting())
            scriptEventManager = scripting->createScriptEventManager(m->Connection.get(),
                TAbstractDataModule::getApplicationID(), m->userName(), kApplicationCategory,
                [m](TGConfigurationContainer& variables) { m->addScriptVariables(&variables); });

    // Clears panels 0 to 2, which hold placeholder captions from buildStatusBar. Panel 3 waits for
    // FormShow, which writes the user name there.
    for (int i = 0; i < 3; ++i)
        setStatusPanelText(i, QString());
    // Both entries start hidden; ListViewQuickMenuClick shows the parameters entry once a script
    // entry is chosen.
    MI_QuickMenu_PridatSkript->setVisible(false);
    MI_QuickMenu_ParametrySkriptu->setVisible(false);

    // The second connection covers a change of the current entry by keyboard or by code, where no
    // click is signalled. Both lead to the same handler, which may therefore run twice for one
    // click; it just sets states, so that does no harm.
    connect(ListViewQuickMenu, &QListWidget::itemClicked, this, &TAbstractDBAppWindow::ListViewQuickMenuClick);
    connect(ListViewQuickMenu, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem* current) { ListViewQuickMenuClick(current); });
}

TAbstractDBAppWindow::~TAbstractDBAppWindow()
{
    // The filter is installed on the application, so it is still there if the window goes between
    // a lost connection and the queued restore.
    if (m_dropInput)
        qApp->removeEventFilter(this);
    // The base clears the view from its destructor, where this override no
    // longer answers: the script entries go first, and the view's signals no
    // longer reach this part of the window.
    if (ListViewQuickMenu)
        disconnect(ListViewQuickMenu, nullptr, this, nullptr);
    m_scriptItems.clear();
    scriptEventManager.reset();
}

// For code that cannot work without the data module: it raises instead of returning null. Where a
// missing module is an acceptable state, such as in rightTo and structureUsable, MainDataModule()
// is asked directly and tested.
TAbstractDataModule& TAbstractDBAppWindow::dataModule() const
{
    TAbstractDataModule* m = MainDataModule();
    if (!m)
        throw Exception(QStringLiteral("Datový modul aplikace neexistuje!"));
    return *m;
}

// The window owns the action. Adding it to the window as well lets its shortcuts work without a
// menu item, which A_Show_ConnectionString depends on.
QAction* TAbstractDBAppWindow::newCategoryAction(
    const char* name, const QString& caption, const QString& hint, int helpContext, const QString& category)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setProperty("Category", category);
    if (!hint.isEmpty())
        a->setStatusTip(hint);
    if (helpContext)
        a->setProperty("HelpContext", helpContext);
    addAction(a);
    return a;
}

// Joins the action to its handler and lists it in m_dbActions, from which adjustUsableMenu enables
// the commands again. An action made through newCategoryAction alone would miss that.
QAction* TAbstractDBAppWindow::newDBAction(const char* name, const QString& caption, const QString& hint,
    int helpContext, void (TAbstractDBAppWindow::*handler)(), const QString& category)
{
    QAction* a = newCategoryAction(name, caption, hint, helpContext, category);
    connect(a, &QAction::triggered, this, handler);
    m_dbActions.append(a);
    return a;
}

void TAbstractDBAppWindow::buildDBActions()
{
    using W = TAbstractDBAppWindow;
    A_ZmenaHesla = newDBAction("A_ZmenaHesla", QStringLiteral("&Změna hesla..."),
        QStringLiteral("Změnit vlastní heslo"), 1000, &W::A_ZmenaHeslaExecute);
    A_PrihlaseniUzivatele = newDBAction("A_PrihlaseniUzivatele", QStringLiteral("Přihlášení jiného &uživatele..."),
        QStringLiteral("Přihlásit jiného uživatele"), 1100, &W::A_PrihlaseniUzivateleExecute);
    A_NastaveniParametruDatabaze
        = newDBAction("A_NastaveniParametruDatabaze", QStringLiteral("Nastavení &parametrů databáze..."),
            QStringLiteral("Nastavení parametrů databáze"), 1230, &W::A_NastaveniParametruDatabazeExecute);
    A_RestrukturalizaceDatabaze
        = newDBAction("A_RestrukturalizaceDatabaze", QStringLiteral("&Restrukturalizace databáze"),
            QStringLiteral("Provedení restrukturalizace databáze"), 1250, &W::A_RestrukturalizaceDatabazeExecute);
    A_ObnovaSestav_Skriptu
        = newDBAction("A_ObnovaSestav_Skriptu", QStringLiteral("Obnova systémových sestav a skriptů"),
            QStringLiteral("Provedení obnovy systémových sestav a skriptů"), 1255, &W::A_ObnovaSestav_SkriptuExecute);
    A_NastaveniZabezpeceni = newDBAction("A_NastaveniZabezpeceni", QStringLiteral("N&astavení zabezpečení..."),
        QStringLiteral("Nastavení zabezpečení aplikace (typ zabezpečení, heslo, uživatelé ...)"), 1260,
        &W::A_NastaveniZabezpeceniExecute);
    A_ZalohovaniDatabaze = newDBAction("A_ZalohovaniDatabaze", QStringLiteral("&Zálohování databáze..."),
        QStringLiteral("Zálohování databáze aplikace"), 1210, &W::A_ZalohovaniDatabazeExecute);
    A_ObnovaDatabazeZeZalohy = newDBAction("A_ObnovaDatabazeZeZalohy", QStringLiteral("&Obnova databáze ze zálohy..."),
        QStringLiteral("Obnova databáze aplikace ze zálohy"), 1220, &W::A_ObnovaDatabazeZeZalohyExecute);
    A_ProhlizeniLogSouboru = newDBAction("A_ProhlizeniLogSouboru", QStringLiteral("Seznam událostí z logu"),
        QStringLiteral("Seznam událostí z log souboru"), 0, &W::A_ProhlizeniLogSouboruExecute);
    A_ProhlizeniLogSouboru->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_L), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G) });
    A_VytvoreniReplikyDatabaze
        = newDBAction("A_VytvoreniReplikyDatabaze", QStringLiteral("V&ytvoření repliky databáze..."),
            QStringLiteral("Vytvoření repliky databáze"), 0, &W::A_VytvoreniReplikyDatabazeExecute);
    A_SynchronizaceDatabazeSReplikou
        = newDBAction("A_SynchronizaceDatabazeSReplikou", QStringLiteral("&Synchronizace databaze s replikou..."),
            QStringLiteral("Synchronizace databaze s replikou"), 0, &W::A_SynchronizaceDatabazeSReplikouExecute);
    A_KomprimaceDatabaze = newDBAction("A_KomprimaceDatabaze", QStringLiteral("&Komprimace databáze"),
        QStringLiteral("Komprimace databáze"), 1240, &W::A_KomprimaceDatabazeExecute);
    A_SeznamPripojenychPocitacu
        = newDBAction("A_SeznamPripojenychPocitacu", QStringLiteral("Seznam počítačů &připojených k databázi"),
            QStringLiteral("Seznam počítačů ze kterých jsou uživatlé připojeni k databázi"), 1320,
            &W::A_SeznamPripojenychPocitacuExecute);
    A_SQL_Terminal = newDBAction(
        "A_SQL_Terminal", QStringLiteral("SQL Terminál"), QStringLiteral("SQL Terminál"), 0, &W::A_SQL_TerminalExecute);
    A_SQL_Terminal->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Q));
    A_ScriptManager = newDBAction("A_ScriptManager", QStringLiteral("Manažer skriptů"),
        QStringLiteral("Manažer skriptů"), 0, &W::A_ScriptManagerExecute);
    A_ScriptManager->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    A_NastaveniUzivatelskychSeznamu
        = newDBAction("A_NastaveniUzivatelskychSeznamu", QStringLiteral("Nastavení uživatelských seznamů"),
            QStringLiteral("Nastavení uživatelských seznamů"), 1410, &W::A_NastaveniUzivatelskychSeznamuExecute);
    A_NastaveniUzivatelskychSkriptu
        = newDBAction("A_NastaveniUzivatelskychSkriptu", QStringLiteral("Nastavení uživatelských skriptů"),
            QStringLiteral("Nastavení uživatelských skriptů"), 1420, &W::A_NastaveniUzivatelskychSkriptuExecute);
    // buildDBMenus makes no item for this action, so its shortcuts are the way to it.
    A_Show_ConnectionString = newDBAction("A_Show_ConnectionString", QStringLiteral("Aktuální řetězec spojení"), {}, 0,
        &W::A_Show_ConnectionStringExecute);
    A_Show_ConnectionString->setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D) });
    A_ProhlizeniDBLogu = newDBAction("A_ProhlizeniDBLogu", QStringLiteral("Seznam událostí z db logu"),
        QStringLiteral("Seznam událostí z db log souboru"), 0, &W::A_ProhlizeniDBLoguExecute);
    A_ProhlizeniDBLogu->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    const QString quick = QStringLiteral("QuickMenu");
    A_QuickMenu_PridatSkript = newDBAction("A_QuickMenu_PridatSkript", QStringLiteral("Přidat položku skriptu"),
        QStringLiteral("Přidat skript jako položku rychlého menu"), 0, &W::A_QuickMenu_PridatSkriptExecute, quick);
    A_QuickMenu_ParametrySkriptu = newDBAction("A_QuickMenu_ParametrySkriptu", QStringLiteral("Parametry skriptu"),
        QStringLiteral("Nastavit hodnoty uživatelských parametrů skriptu"), 0, &W::A_QuickMenu_ParametrySkriptuExecute,
        quick);
    // These two follow the quick menu's selection and not the database state, so they start
    // disabled and adjustUsableMenu leaves them out when it enables the others.
    for (QAction* a : { A_QuickMenu_PridatSkript, A_QuickMenu_ParametrySkriptu })
        a->setEnabled(false);

    // Wraps an entry as a question to be asked later. The value is copied into the inner lambda
    // because the answer is wanted at each menu adjustment, long after this method has returned.
    auto entry = [](TAdministrationEntry e) { return [e] { return AdministrationAvailable(e); }; };
    // backupEntry() and restoreEntry() are called inside the lambdas, so the entry is determined
    // anew at each check and not fixed during construction.
    requireService(A_ZalohovaniDatabaze, [this] { return AdministrationAvailable(backupEntry()); });
    requireService(A_ObnovaDatabazeZeZalohy, [this] { return AdministrationAvailable(restoreEntry()); });
    requireService(A_NastaveniParametruDatabaze, entry(TAdministrationEntry::ConnectionParameters));
    requireService(A_NastaveniZabezpeceni, entry(TAdministrationEntry::SecuritySetup));
    requireService(A_SeznamPripojenychPocitacu, entry(TAdministrationEntry::ComputerRoster));
    requireService(A_VytvoreniReplikyDatabaze, entry(TAdministrationEntry::CreateReplica));
    requireService(A_SynchronizaceDatabazeSReplikou, entry(TAdministrationEntry::SynchronizeWithReplica));
    requireService(A_ZmenaHesla, [] { return HasSecurityDialogs(); });
    // The name is copied into a QString held by the lambda. It must equal the name the command's
    // handler gives to showNonModalForm; otherwise the command is hidden although its window could
    // be opened, or the reverse.
    auto registered = [](const char* name) {
        return [n = QString::fromLatin1(name)] { return FrameClassRegistry().isRegistered(n); };
    };
    requireService(A_ProhlizeniLogSouboru, registered("TLogCSBrowser"));
    requireService(A_ProhlizeniDBLogu, registered("TDBLogCSBrowser"));
    requireService(A_SQL_Terminal, registered("TSQLTerminalNMForm"));
    requireService(A_ScriptManager, registered("TTScriptManagerForm"));
    requireService(A_NastaveniUzivatelskychSeznamu, registered("TUserConfigurableBrowser"));
    // Scripting may be present without windows for user scripts, so both are asked.
    requireService(A_NastaveniUzivatelskychSkriptu, [] {
        const std::unique_ptr<IScripting> scripting = CreateScripting();
        return scripting && scripting->hasUserScriptWindows();
    });
}

void TAbstractDBAppWindow::buildDBMenus()
{
    QMenu* system = NastaveniSystemu;
    // The database items go above whatever the base has put into the menu. An empty menu gives
    // null here, and the insertions then append.
    QAction* first = system->actions().value(0);
    // addMenuItem appends, so the item is taken out and put back before the given one. Repeated
    // insertions before the same item keep the order of the calls: password, login, separator,
    // database submenu, computers, separator, then the first original item.
    auto insertItem = [&](QMenu* menu, const char* name, QAction* action, QAction* before) {
        QAction* item = addMenuItem(menu, QString::fromLatin1(name), action);
        if (before) {
            menu->removeAction(item);
            menu->insertAction(before, item);
        }
        return item;
    };
    auto insertSeparator = [&](const char* name, QAction* before) {
        QAction* sep = system->insertSeparator(before);
        sep->setObjectName(QString::fromLatin1(name));
        return sep;
    };
    ZmenaHesla = insertItem(system, "ZmenaHesla", A_ZmenaHesla, first);
    PrihaseniJinehoUzivatele = insertItem(system, "PrihaseniJinehoUzivatele", A_PrihlaseniUzivatele, first);
    insertSeparator("DBAppSeparator1", first);
    SpravaDatabaze = new QMenu(QStringLiteral("Správa &databáze"), system);
    SpravaDatabaze->setObjectName(QStringLiteral("SpravaDatabaze"));
    SpravaDatabaze->menuAction()->setObjectName(QStringLiteral("SpravaDatabaze"));
    SpravaDatabaze->menuAction()->setStatusTip(QStringLiteral("Operace s databází"));
    system->insertMenu(first, SpravaDatabaze);
    QMenu* s = SpravaDatabaze;
    auto sep = [s](const char* name) { s->addSeparator()->setObjectName(QString::fromLatin1(name)); };
    MI_ZalohovaniDatabaze = addMenuItem(s, QStringLiteral("MI_ZalohovaniDatabaze"), A_ZalohovaniDatabaze);
    MI_ObnovaDatabazeZeZalohy = addMenuItem(s, QStringLiteral("MI_ObnovaDatabazeZeZalohy"), A_ObnovaDatabazeZeZalohy);
    sep("SpravaDatabazeSeparator1");
    MI_VytvoreniReplikyDatabaze
        = addMenuItem(s, QStringLiteral("MI_VytvoreniReplikyDatabaze"), A_VytvoreniReplikyDatabaze);
    MI_SynchronizaceDatabazeSReplikou
        = addMenuItem(s, QStringLiteral("MI_SynchronizaceDatabazeSReplikou"), A_SynchronizaceDatabazeSReplikou);
    sep("SpravaDatabazeSeparator2");
    ParametryDatabaze = addMenuItem(s, QStringLiteral("ParametryDatabaze"), A_NastaveniParametruDatabaze);
    MI_KomprimaceDatabaze = addMenuItem(s, QStringLiteral("MI_KomprimaceDatabaze"), A_KomprimaceDatabaze);
    RestrukturalizaceDB = addMenuItem(s, QStringLiteral("RestrukturalizaceDB"), A_RestrukturalizaceDatabaze);
    MI_ObnovaSestav_Skriptu = addMenuItem(s, QStringLiteral("MI_ObnovaSestav_Skriptu"), A_ObnovaSestav_Skriptu);
    sep("SpravaDatabazeSeparator3");
    MI_ProhlizeniLogSouboru = addMenuItem(s, QStringLiteral("MI_ProhlizeniLogSouboru"), A_ProhlizeniLogSouboru);
    MI_ProhlizeniDBLogu = addMenuItem(s, QStringLiteral("MI_ProhlizeniDBLogu"), A_ProhlizeniDBLogu);
    MI_ScriptManager = addMenuItem(s, QStringLiteral("MI_ScriptManager"), A_ScriptManager);
    MI_SQL_Terminal = addMenuItem(s, QStringLiteral("MI_SQL_Terminal"), A_SQL_Terminal);
    sep("SpravaDatabazeSeparator4");
    NastaveniZabezpeceni = addMenuItem(s, QStringLiteral("NastaveniZabezpeceni"), A_NastaveniZabezpeceni);
    // The submenu built above is already in place before the same item, so this entry lands just
    // below it.
    MI_SeznamPripojenychUzivatelu
        = insertItem(system, "MI_SeznamPripojenychUzivatelu", A_SeznamPripojenychPocitacu, first);
    insertSeparator("DBAppSeparator2", first);

    UzivatelskeSeznamy = new QMenu(QStringLiteral("&Uživatelské funkce"), MainMenu);
    UzivatelskeSeznamy->setObjectName(QStringLiteral("MI_UzivatelskeSeznamy"));
    UzivatelskeSeznamy->menuAction()->setObjectName(QStringLiteral("MI_UzivatelskeSeznamy"));
    UzivatelskeSeznamy->menuAction()->setProperty("HelpContext", 1400);
    UzivatelskeSeznamy->menuAction()->setProperty("GroupIndex", 50);
    MainMenu->insertMenu(Okno->menuAction(), UzivatelskeSeznamy);
    // These two items must stay in this menu as its last two: RebuildUserMenus spares them when it
    // empties the menu, inserts the user's items above them and places its separator by counting
    // two from the end.
    MI_NastaveniUzivetelskychSeznamu = addMenuItem(
        UzivatelskeSeznamy, QStringLiteral("MI_NastaveniUzivetelskychSeznamu"), A_NastaveniUzivatelskychSeznamu);
    MI_NastaveniUzivatelskychSkriptu = addMenuItem(
        UzivatelskeSeznamy, QStringLiteral("MI_NastaveniUzivatelskychSkriptu"), A_NastaveniUzivatelskychSkriptu);

    // The popup entries are separate actions that trigger the real ones. An entry can thus be
    // hidden on its own, and an entry whose real action is disabled does nothing when chosen.
    MI_QuickMenu_PridatSkript = PopupMenuQuickMenu->addAction(A_QuickMenu_PridatSkript->text());
    MI_QuickMenu_PridatSkript->setObjectName(QStringLiteral("MI_QuickMenu_PridatSkript"));
    connect(MI_QuickMenu_PridatSkript, &QAction::triggered, A_QuickMenu_PridatSkript, &QAction::trigger);
    MI_QuickMenu_ParametrySkriptu = PopupMenuQuickMenu->addAction(A_QuickMenu_ParametrySkriptu->text());
    MI_QuickMenu_ParametrySkriptu->setObjectName(QStringLiteral("MI_QuickMenu_ParametrySkriptu"));
    connect(MI_QuickMenu_ParametrySkriptu, &QAction::triggered, A_QuickMenu_ParametrySkriptu, &QAction::trigger);
}

void TAbstractDBAppWindow::buildStatusBar()
{
    // The base's hint label becomes panel 2, between the state and count
    // panels and the user panel, and takes the width left.
    StatusBar->removeWidget(StatusPanel0);
    m_statePanel = new TStatusStatePanel(this, StatusBar);
    m_countPanel = new QLabel(QStringLiteral("Počet záznamů"), StatusBar);
    m_countPanel->setObjectName(QStringLiteral("StatusPanelPocetZaznamu"));
    m_countPanel->setFixedWidth(110);
    // Width limits set earlier are lifted, so that the stretch of 1 given below can hand this
    // label the remaining width.
    StatusPanel0->setMinimumWidth(0);
    StatusPanel0->setMaximumWidth(QWIDGETSIZE_MAX);
    StatusPanel0->setText(QStringLiteral("Nápověda"));
    m_userPanel = new QLabel(QStringLiteral("Uživatel"), StatusBar);
    m_userPanel->setObjectName(QStringLiteral("StatusPanelUzivatel"));
    m_userPanel->setFixedWidth(150);
    m_statePanel->setText(QStringLiteral("Stav"));
    // The order of adding gives the panel indexes 0 to 3 used by setStatusPanelText,
    // statusPanelText and statusPanel; changing it means changing those too.
    StatusBar->addWidget(m_statePanel);
    StatusBar->addWidget(m_countPanel);
    StatusBar->addWidget(StatusPanel0, 1);
    StatusBar->addWidget(m_userPanel);
    // removeWidget hid the label, and adding it again does not show it.
    StatusPanel0->show();
}

// Index 0 is the state, 1 the record count, 2 the hint and 3 the user. Another index is ignored
// here; the two readers below answer it with an empty text and with null.
void TAbstractDBAppWindow::setStatusPanelText(int index, const QString& text)
{
    switch (index) {
    case 0:
        m_statePanel->setText(text);
        break;
    case 1:
        m_countPanel->setText(text);
        break;
    case 2:
        StatusPanel0->setText(text);
        break;
    case 3:
        m_userPanel->setText(text);
        break;
    default:
        break;
    }
}

QString TAbstractDBAppWindow::statusPanelText(int index) const
{
    switch (index) {
    case 0:
        return m_statePanel->text();
    case 1:
        return m_countPanel->text();
    case 2:
        return StatusPanel0->text();
    case 3:
        return m_userPanel->text();
    default:
        return {};
    }
}

QWidget* TAbstractDBAppWindow::statusPanel(int index) const
{
    switch (index) {
    case 0:
        return m_statePanel;
    case 1:
        return m_countPanel;
    case 2:
        return StatusPanel0;
    case 3:
        return m_userPanel;
    default:
        return nullptr;
    }
}

void TAbstractDBAppWindow::ShowHintInStatusBar(const QString& hint)
{
    TAbstractAppWindow::ShowHintInStatusBar(hint);
}

// ---------------------------------------------------------------- services and visibility

void TAbstractDBAppWindow::requireService(QAction* action, std::function<bool()> available)
{
    // The condition is stored, not evaluated, so hideUnavailableCommands gets the current answer
    // whenever the menu is adjusted.
    m_requirements.append({ action, std::move(available) });
}

// Works in one direction: it hides what is not available and shows nothing. A command that was
// hidden comes back through showAction in adjustUsableMenu, so this has to run after the rights
// have been applied.
void TAbstractDBAppWindow::hideUnavailableCommands()
{
    for (const auto& [action, available] : m_requirements)
        if (!available())
            showAction(action, false);
}

// Showing an item also enables it, while hiding leaves its enabled state alone. Null is accepted.
void TAbstractDBAppWindow::showItem(QAction* item, bool shown)
{
    if (!item)
        return;
    item->setVisible(shown);
    if (shown)
        item->setEnabled(true);
}

// Sets the action and the menu items that stand for it together. The items are found by searching
// the whole menu, since an action may be behind more than one of them.
void TAbstractDBAppWindow::showAction(QAction* action, bool shown)
{
    action->setEnabled(shown);
    for (QAction* item : allMenuItems())
        if (actionOfMenuItem(item) == action)
            showItem(item, shown);
}

// Answers false when the module, the security or the item is missing, so a command that asks here
// stays hidden when the right cannot be determined.
bool TAbstractDBAppWindow::rightTo(const QAction* item) const
{
    TAbstractDataModule* m = MainDataModule();
    return m && m->security && item && m->security->getRightToMenuItem(item);
}

// Decides between the full and the reduced menu, and in the constructor whether application events
// can run scripts. Restructuring states 1 and 2 make the structure unusable even though it was
// loaded correctly.
bool TAbstractDBAppWindow::structureUsable() const
{
    TAbstractDataModule* m = MainDataModule();
    if (!m || !m->structure || !m->structure->DBStructureCorrectlyLoadedFromDatabase())
        return false;
    const int uncompleted = m->structure->GetrestructuringUncompleted();
    return uncompleted != 1 && uncompleted != 2;
}

// ---------------------------------------------------------------- caption, show, close

QString TAbstractDBAppWindow::getMainWindowCaption()
{
    // With the original caption "Sklad" and version "2.1" the result is "Sklad (ver. 2.1)";
    // without a version it is the caption alone.
    const QString version = GetOwnFileVersion();
    return version.isEmpty() ? originalMainWinCaption
                             : originalMainWinCaption + QStringLiteral(" (ver. ") + version + QLatin1Char(')');
}

void TAbstractDBAppWindow::FormShow()
{
    TAbstractAppWindow::FormShow();
    setStatusPanelText(3, dataModule().userName());
    setWindowTitle(getMainWindowCaption());
    // Queued, so the START scripts run from the event loop after showing has finished and not in
    // the middle of it.
    QMetaObject::invokeMethod(this, "DBAppStart", Qt::QueuedConnection);
    CheckPasswordExpiration();
}

void TAbstractDBAppWindow::DBAppStart()
{
    raiseApplicationEvent(QStringLiteral("START"));
}

// Without an event manager this does nothing, so callers need no test of their own.
void TAbstractDBAppWindow::raiseApplicationEvent(const QString& eventCode)
{
    if (scriptEventManager)
        scriptEventManager->executeEvent(eventCode, nullptr);
}

// The script event is raised even when the close cannot be refused. After a failed login the
// base's check is skipped, because no usable session is left to return to.
bool TAbstractDBAppWindow::FormCloseQuery()
{
    raiseApplicationEvent(QStringLiteral("CLOSE_QUERY"));
    if (reloginFailed)
        return true;
    return TAbstractAppWindow::FormCloseQuery();
}

// EXIT follows the base's decision, so a refused close raises CLOSE_QUERY without EXIT.
void TAbstractDBAppWindow::closeEvent(QCloseEvent* event)
{
    TAbstractAppWindow::closeEvent(event);
    if (event->isAccepted())
        raiseApplicationEvent(QStringLiteral("EXIT"));
}

// The flag must be set before close(), because FormCloseQuery reads it while the window is
// closing.
void TAbstractDBAppWindow::closeAfterFailedRelogin()
{
    reloginFailed = true;
    close();
}

// An unfinished restructuring leaves the windows closed, since their data may rest on tables that
// are not complete. The limit is above 0 and so wider than in structureUsable, which names 1 and
// 2.
void TAbstractDBAppWindow::RestoreLastOpenedChildWindows()
{
    TAbstractDataModule* m = MainDataModule();
    if (m && m->structure && m->structure->GetrestructuringUncompleted() > 0)
        return;
    TAbstractAppWindow::RestoreLastOpenedChildWindows();
}

// ---------------------------------------------------------------- password

void TAbstractDBAppWindow::CheckPasswordExpiration()
{
    // Without security or a password policy nothing expires. The message is queued so that the
    // caller, FormShow or ReconnectToDatabase, finishes before a dialog opens or the window
    // closes.
    TAbstractDataModule& m = dataModule();
    TSecurity* s = m.security.get();
    if (!s || !s->passwordPolicyManager)
        return;
    if (s->passwordPolicyManager->passwordExpired(s->typeOfSecurity, s->passwordChangeTimestamp, Date()))
        QMetaObject::invokeMethod(this, "DBAppPasswordExpired", Qt::QueuedConnection);
}

// An expired password has to be replaced before work goes on. A cancelled dialog, missing security
// dialogs and an exception all leave the flag false, and the window then closes.
void TAbstractDBAppWindow::DBAppPasswordExpired()
{
    WarnInfoMsg(QStringLiteral("Platnost hesla vypršela. Proveďte nastavení nového hesla!"));
    bool changed = false;
    try {
        changed = ChangePassword();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
    if (!changed)
        closeAfterFailedRelogin();
}

std::unique_ptr<ISecurityDialogs> TAbstractDBAppWindow::getSecurityDialogs()
{
    return CreateSecurityDialogs(dataModule().security.get());
}

// False covers both a dialog that was not completed and missing security dialogs; the menu command
// ignores the difference, DBAppPasswordExpired closes the window on it.
bool TAbstractDBAppWindow::ChangePassword()
{
    std::unique_ptr<ISecurityDialogs> dialogs = getSecurityDialogs();
    return dialogs && dialogs->changePasswordDialog();
}

void TAbstractDBAppWindow::A_ZmenaHeslaExecute()
{
    ChangePassword();
}

// ---------------------------------------------------------------- menus

void TAbstractDBAppWindow::AdjustMainMenu()
{
    // The user's items are made first, so that the base and the rights below work on the complete
    // menu.
    RebuildUserMenus();
    TAbstractAppWindow::AdjustMainMenu();
    TAbstractDataModule& m = dataModule();
    const TConnectedDatabaseType db = m.getDatabaseType();
    if (structureUsable())
        adjustUsableMenu(db);
    else
        adjustReducedMenu(db);
    // The two logs, the script manager and the SQL terminal show only when the program runs with
    // the maintenance switch and the user is an administrator. This comes after both menu variants
    // because either may have shown some of them.
    const bool maintenance = commandLineSwitch(QStringLiteral("maintenance"));
    if (!(maintenance && m.security && m.security->admin))
        for (QAction* item : { MI_ProhlizeniLogSouboru, MI_ProhlizeniDBLogu, MI_ScriptManager, MI_SQL_Terminal })
            item->setVisible(false);
    // Comes last so that no later step shows a command whose service is absent.
    hideUnavailableCommands();
}

void TAbstractDBAppWindow::adjustUsableMenu(TConnectedDatabaseType db)
{
    TAbstractDataModule& m = dataModule();
    TSecurity& s = *m.security;
    // After a reduced menu every action works again before the rights decide.
    for (QAction* a : std::as_const(m_reducedDisabled))
        if (a)
            a->setEnabled(true);
    m_reducedDisabled.clear();
    for (QAction* a : std::as_const(m_dbActions))
        if (a != A_QuickMenu_PridatSkript && a != A_QuickMenu_ParametrySkriptu)
            a->setEnabled(true);
    // The general rights go first; the calls below then settle the commands that also depend on
    // the type of security, the engine or the replica type.
    s.adjustMenuAccordingToMenuRights(MainMenu);
    const TSecuritType type = s.typeOfSecurity;
    // Changing a password makes sense where there is one: a single password or users with rights.
    // Logging in as someone else needs users, so it is offered for the second type alone.
    showAction(
        A_ZmenaHesla, (type == stSecurityByPassword || type == stSecurityByUsersAndRights) && rightTo(ZmenaHesla));
    showAction(A_PrihlaseniUzivatele, type == stSecurityByUsersAndRights && rightTo(PrihaseniJinehoUzivatele));
    showAction(A_ZalohovaniDatabaze, isAdministeredEngine(db) && rightTo(MI_ZalohovaniDatabaze));
    showAction(A_ObnovaDatabazeZeZalohy, isAdministeredEngine(db) && rightTo(MI_ObnovaDatabazeZeZalohy));
    // A replica can be created from type 0 or 1, while synchronizing needs type 1. An Access
    // database of type 1 thus offers both, of type 0 just the creation, and of type 2 or 3
    // neither.
    const int replica = m.structure->MDBReplicaType();
    showAction(A_VytvoreniReplikyDatabaze,
        db == cdtAccess && (replica == 0 || replica == 1) && rightTo(MI_VytvoreniReplikyDatabaze));
    showAction(A_SynchronizaceDatabazeSReplikou,
        db == cdtAccess && replica == 1 && rightTo(MI_SynchronizaceDatabazeSReplikou));
    // Compaction covers the file engines and MSSQL. Firebird has backup, restore and the computer
    // list but not this.
    showAction(A_KomprimaceDatabaze, (isFileEngine(db) || db == cdtMSSQL) && rightTo(MI_KomprimaceDatabaze));
    showAction(A_SeznamPripojenychPocitacu, isAdministeredEngine(db) && rightTo(MI_SeznamPripojenychUzivatelu));
    A_ScriptManager->setEnabled(s.getCustomRight(QString::fromLatin1(kEditScripts)));
    // Runs after the showAction calls, which may have shown items that were invisible from the
    // start.
    HideOriginalInvisibleMenuItems();
}

// The menu for a missing, unreadable or half restructured database: everything is hidden and
// disabled first, then the few commands that can bring the database back are shown one by one.
void TAbstractDBAppWindow::adjustReducedMenu(TConnectedDatabaseType db)
{
    TAbstractDataModule& m = dataModule();
    for (QAction* top : MainMenu->actions())
        HideMenuItemTree(top);
    for (QAction* item : allMenuItems())
        if (QAction* a = actionOfMenuItem(item); a && a->isEnabled()) {
            // Just the actions that were enabled are noted, so one that was already disabled for
            // its own reason is not switched on by a later adjustUsableMenu. A second reduced menu
            // in a row adds to the list and does not lose the earlier entries.
            a->setEnabled(false);
            m_reducedDisabled.append(a);
        }
    // The warning needs a correctly loaded structure, since the code of the application that left
    // the restructuring unfinished comes from it. State 1 gives the reduced menu without this
    // message.
    if (m.structure->DBStructureCorrectlyLoadedFromDatabase() && m.structure->GetrestructuringUncompleted() == 2)
        WarnInfoMsg(Format(QStringLiteral("Restrukturalizace aktuální databáze pro aplikaci: %s nebyla korektně "
                                          "dokončena!\r\nJe potřeba korektně dokončit restrukturalizaci dané "
                                          "aplikace na aktuální databázi!"),
            { m.structure->uncompleteRestructuringApplicationCode() }));
    const bool connected = m.Connection->Connected();
    // The loop above disabled the actions behind the items, so showing an item is not enough; its
    // action has to be enabled too.
    auto show = [](QAction* item) {
        showItem(item, true);
        if (QAction* a = actionOfMenuItem(item))
            a->setEnabled(true);
    };
    // The parent menus were hidden as well and must come back, or the items inside them could not
    // be reached.
    show(NastaveniSystemu->menuAction());
    show(SpravaDatabaze->menuAction());
    // Compaction works on the file, so it asks for an existing file and not for an open
    // connection.
    if (isFileEngine(db) && rightTo(MI_KomprimaceDatabaze)
        && QFileInfo::exists(GetConnectionStringParam(m.Connection->ConnectionString(), QStringLiteral("Data Source"))))
        show(MI_KomprimaceDatabaze);
    // Restructuring, restore and backup need both a connection and the right to the item.
    for (QAction* item : { RestrukturalizaceDB, MI_ObnovaDatabazeZeZalohy, MI_ZalohovaniDatabaze })
        if (connected && rightTo(item))
            show(item);
    // Exit and the connection parameters are offered without a condition: with no connection, the
    // parameters are the way to get one.
    show(Konec);
    show(ParametryDatabaze);
    A_ScriptManager->setEnabled(true);
    // AdjustMainMenu hides these two again unless the maintenance switch and an administrator are
    // both there.
    if (connected) {
        show(MI_ScriptManager);
        show(MI_SQL_Terminal);
    }
}

QMenu* TAbstractDBAppWindow::GetUserBrowsersMenu()
{
    return UzivatelskeSeznamy;
}

QMenu* TAbstractDBAppWindow::GetUserScriptsMenu()
{
    return UzivatelskeSeznamy;
}

// Deletes the user's menu items and makes them again from the stored definitions. Menu items are
// destroyed here, so the callers clear the quick menu view beforehand and refresh it afterwards.
void TAbstractDBAppWindow::RebuildUserMenus()
{
    QMenu* browsers = GetUserBrowsersMenu();
    QMenu* scripts = GetUserScriptsMenu();
    // Both names may give the same menu, as they do here; the second pass then finds just the two
    // settings items and removes nothing. actions() returns a copy of the list, so removing during
    // the loop does not disturb it.
    for (QMenu* menu : { browsers, scripts }) {
        if (!menu)
            continue;
        for (QAction* a : menu->actions())
            if (a != MI_NastaveniUzivetelskychSeznamu && a != MI_NastaveniUzivatelskychSkriptu) {
                menu->removeAction(a);
                delete a;
            }
    }
    int index = 0;
    if (browsers)
        index += InsertUserBrowserMenuItems(index);
    if (scripts) {
        // In a shared menu the scripts follow the lists: after three lists they start at index 3.
        // In a menu of their own they start at 0.
        InsertUserScriptMenuItems(browsers == scripts ? index : 0);
        const QList<QAction*> items = scripts->actions();
        // Finds the first of the two settings items. With three lists, two scripts and the two
        // settings items there are seven actions, and the separator goes before index 5. With
        // fewer than two actions it is appended. The next rebuild removes it with the user's
        // items.
        QAction* before = items.size() >= 2 ? items.at(items.size() - 2) : nullptr;
        auto* separator = new QAction(scripts);
        separator->setSeparator(true);
        separator->setText(QStringLiteral("-"));
        separator->setObjectName(QStringLiteral("MI_UzivatelskeSeznamySeparator"));
        scripts->insertAction(before, separator);
    }
}

// Inserts the user's lists from startIndex on and returns how many it added, which tells the
// caller where the scripts begin.
int TAbstractDBAppWindow::InsertUserBrowserMenuItems(int startIndex)
{
    QMenu* menu = GetUserBrowsersMenu();
    if (!menu)
        return 0;
    const TGContainerPtr definitions = TUserBrowserDefinition::LoadBrowserDefinitions();
    int inserted = 0;
    for (qint32 i = 0; i < definitions->currentCount(); ++i) {
        const QString name = definitions->currentNames(i);
        auto* item = new QAction(menu);
        item->setObjectName(UserMenuItemComponentName(name));
        item->setText(TUserBrowserDefinition::GetCaption(definitions->currentItems(i)));
        item->setStatusTip(name);
        item->setToolTip(name);
        // The name is captured by value because the definitions are gone when the item is clicked.
        // Exceptions are handled here, since they must not travel through Qt's signal delivery.
        connect(item, &QAction::triggered, this, [this, name] {
            try {
                showNonModalForm(QStringLiteral("TUserConfigurableBrowser"), name);
            } catch (const std::exception& e) {
                HandleApplicationException(this, e);
            }
        });
        // The list is read again for each item because the previous insertion shifted it. An index
        // past the end gives null, which appends.
        const QList<QAction*> items = menu->actions();
        menu->insertAction(items.value(startIndex + inserted, nullptr), item);
        ++inserted;
    }
    return inserted;
}

// Returns the number of items added, separators included; 0 when the menu, scripting or the
// definitions are missing.
int TAbstractDBAppWindow::InsertUserScriptMenuItems(int startIndex)
{
    QMenu* menu = GetUserScriptsMenu();
    std::unique_ptr<IScripting> scripting = CreateScripting();
    if (!menu || !scripting)
        return 0;
    TGContainerPtr definitions = scripting->loadUserScriptsDefinitions();
    if (!definitions)
        return 0;
    int inserted = 0;
    for (qint32 i = 0; i < definitions->currentCount(); ++i) {
        const TGConfigurationContainer* element = definitions->currentItems(i);
        // A skipped element does not raise the count, so the next item takes its place without a
        // gap.
        if (!element)
            continue;
        auto* item = new QAction(menu);
        item->setObjectName(QStringLiteral("MI_") + definitions->currentNames(i));
        if (scripting->userScript_isSeparator(element)) {
            item->setSeparator(true);
            item->setText(QStringLiteral("-"));
        } else {
            item->setText(scripting->userScript_getTitle(element));
            item->setStatusTip(scripting->userScript_getMenuHint(element));
            // The category and script name are taken from the item's status tip at the moment of
            // the click, so that text is data and must keep the form userScript_getMenuHint gave
            // it. The scripting object is created anew because the outer one ends with this
            // method.
            connect(item, &QAction::triggered, this, [this, item] {
                std::unique_ptr<IScripting> s = CreateScripting();
                if (!s)
                    return;
                QString category, script;
                s->userScript_getCategoryAndScriptNameFromMenuHint(item->statusTip(), category, script);
                runStoredScript(category, script);
            });
        }
        const QList<QAction*> items = menu->actions();
        menu->insertAction(items.value(startIndex + inserted, nullptr), item);
        ++inserted;
    }
    return inserted;
}

void TAbstractDBAppWindow::A_NastaveniUzivatelskychSeznamuExecute()
{
    // Without a configuration container the form gets null and has nowhere to keep its settings.
    TUserBrowserConfigurationForm::Execute(
        this, ccf ? NeedChildContainer(ccf, QStringLiteral("UserBrowsersConfiguration")) : nullptr);
    // The view is emptied before the menu items are deleted. If the rebuild raises, the quick menu
    // is filled again before the exception goes on, so it does not stay empty.
    ClearQuickMenuView();
    try {
        RebuildUserMenus();
    } catch (...) {
        RefreshQuickMenu();
        throw;
    }
    RefreshQuickMenu();
}

void TAbstractDBAppWindow::A_NastaveniUzivatelskychSkriptuExecute()
{
    // A list that was not changed leaves the menus and the quick menu untouched.
    std::unique_ptr<IScripting> scripting = CreateScripting();
    if (!scripting || !scripting->editUserScriptList(this))
        return;
    ClearQuickMenuView();
    RebuildUserMenus();
    RefreshQuickMenu();
}

// ---------------------------------------------------------------- scripts

void TAbstractDBAppWindow::runStoredScript(const QString& categoryName, const QString& scriptName)
{
    // Without scripting the call ends silently and nothing is logged.
    std::unique_ptr<IScripting> scripting = CreateScripting();
    if (!scripting)
        return;
    TAbstractDataModule& m = dataModule();
    std::unique_ptr<IScriptManager> manager
        = scripting->createScriptManager(m.Connection.get(), TAbstractDataModule::getApplicationID(), m.userName(),
            [mp = &m](TGConfigurationContainer& variables) { mp->addScriptVariables(&variables); });
    // The log record follows the run, so a script that raises leaves no record of having been
    // carried out. The text names the script first and the category second, the reverse of the
    // order in executeScript.
    manager->executeScript(categoryName, scriptName);
    m.addRecordToLog(
        Format(QStringLiteral("Proveden skript s názvem \"%s\" v kategorii \"%s\"."), { scriptName, categoryName }),
        kScriptLogCategory, {});
}

void TAbstractDBAppWindow::A_ScriptManagerExecute()
{
    // The manager edits every stored script: administrators and holders of
    // the right only, whatever the menu shows.
    TSecurity* s = dataModule().security.get();
    // The check is repeated here because the enabled state is no substitute for it: the reduced
    // menu enables the action without asking for the right.
    if (!s || !(s->admin || s->getCustomRight(QString::fromLatin1(kEditScripts))))
        return;
    showNonModalForm(QStringLiteral("TTScriptManagerForm"));
}

// Writes the entry into the quick menu's configuration alone; the caller has to refresh the view
// to make it appear.
void TAbstractDBAppWindow::AddQuickMenuScriptItem(
    const QString& itemName, const QString& categoryName, const TPicture& picture, const QString& scriptName)
{
    TGConfigurationContainer* items = NeedChildContainer(GetQuickMenuCCF(), kItems);
    items->SetisUnSortedContainer(true);
    // Tested before the entry is made, so a duplicate raises and the values of the existing entry
    // are not overwritten.
    if (items->currentFindElement(itemName))
        throw Exception(QStringLiteral("Položka rychlého menu s tímto názvem již existuje!"));
    TGConfigurationContainer* item = NeedChildContainer(items, itemName);
    item->currentSetString(QStringLiteral("Type"), kTypeScript, true);
    item->currentSetString(QStringLiteral("scriptName"), scriptName, true);
    item->currentSetString(QStringLiteral("categoryName"), categoryName, true);
    item->currentSetPictureAsBinaryObject(QStringLiteral("Picture"), picture, true);
}

// Cancelling the choice of the script or of the picture ends the command with nothing stored, and
// a picture that cannot be loaded raises before the configuration is touched.
void TAbstractDBAppWindow::A_QuickMenu_PridatSkriptExecute()
{
    std::unique_ptr<IScripting> scripting = CreateScripting();
    if (!scripting)
        return;
    QString category, script;
    if (!scripting->selectScript(this, category, script))
        return;
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.filter = QStringLiteral("Ikony (*.ico) a Bitmapy (*.bmp) (*.ico *.bmp)");
    request.defaultExtension = QStringLiteral("ico");
    request.owner = this;
    const QString fileName = DialogService().chooseFile(request);
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    TPicture picture;
    if (!picture.loadFromFile(fileName))
        throw Exception(Format(QStringLiteral("Obrázek ze souboru \"%s\" nelze načíst!"), { fileName }));
    // The entry takes the name of the script, so a second script of the same name is refused as a
    // duplicate even when it comes from another category.
    AddQuickMenuScriptItem(script, category, picture, script);
    RefreshQuickMenu();
}

void TAbstractDBAppWindow::AddQuickMenuViewItem(const QString& itemName, const TGConfigurationContainer* item)
{
    // An entry without a type counts as a menu action and goes to the base; the comparison ignores
    // letter case.
    if (item->currentGetStringDefault(QStringLiteral("Type"), kTypeMenuAction).compare(kTypeScript, Qt::CaseInsensitive)
        != 0) {
        TAbstractAppWindow::AddQuickMenuViewItem(itemName, item);
        return;
    }
    // The list view owns the item, while m_scriptItems keeps the script's data under the item's
    // address. Whoever deletes the item must remove that record too. The name in UserRole + 1 is
    // the key under which the configuration holds the entry.
    auto* listItem = new QListWidgetItem(itemName, ListViewQuickMenu);
    listItem->setData(Qt::UserRole + 1, itemName);
    listItem->setToolTip(itemName);
    m_scriptItems[listItem] = std::make_unique<TQuickMenuScriptItem>(
        item->currentGetStringDefault(QStringLiteral("categoryName"), QString()),
        item->currentGetStringDefault(QStringLiteral("scriptName"), QString()));
    const int image = GetQuickMenuItemImageIndex(item);
    // A negative index means there is no picture, and the entry stays without an icon.
    if (image >= 0)
        listItem->setIcon(QuickMenuImages.Images.at(image));
}

// Null means the entry is not a script; the handlers then leave it to the base. The address serves
// just as a key and is not followed.
TQuickMenuScriptItem* TAbstractDBAppWindow::quickMenuScriptItem(const QListWidgetItem* item) const
{
    const auto it = m_scriptItems.find(item);
    return it == m_scriptItems.end() ? nullptr : it->second.get();
}

void TAbstractDBAppWindow::ClearQuickMenuView()
{
    {
        TWaitCursor wait;
        // The records go before the list items, so no record is left under the address of a
        // deleted item. Signals sent while the base empties the view then find no script, and the
        // parameters command is disabled.
        m_scriptItems.clear();
    }
    TAbstractAppWindow::ClearQuickMenuView();
}

void TAbstractDBAppWindow::ListViewQuickMenuClick(QListWidgetItem* item)
{
    // The item is null when the view has no current entry, which counts as no script.
    const bool script = item && quickMenuScriptItem(item);
    A_QuickMenu_ParametrySkriptu->setEnabled(script);
    MI_QuickMenu_ParametrySkriptu->setVisible(script);
}

void TAbstractDBAppWindow::ListViewQuickMenuDblClick(QListWidgetItem* item)
{
    const TQuickMenuScriptItem* script = item ? quickMenuScriptItem(item) : nullptr;
    if (!script) {
        TAbstractAppWindow::ListViewQuickMenuDblClick(item);
        return;
    }
    // The names are copied because the script may change the quick menu while it runs, and the
    // record behind the pointer would then be gone.
    const QString category = script->categoryName, name = script->scriptname;
    ListViewQuickMenu->clearSelection();
    runStoredScript(category, name);
}

// Takes the current entry and not the selected one, so it still works after a double click has
// cleared the selection.
void TAbstractDBAppWindow::A_QuickMenu_ParametrySkriptuExecute()
{
    QListWidgetItem* item = ListViewQuickMenu->currentItem();
    const TQuickMenuScriptItem* script = item ? quickMenuScriptItem(item) : nullptr;
    std::unique_ptr<IScripting> scripting = CreateScripting();
    if (!script || !scripting)
        return;
    TAbstractDataModule& m = dataModule();
    std::unique_ptr<IScriptManager> manager
        = scripting->createScriptManager(m.Connection.get(), TAbstractDataModule::getApplicationID(), m.userName(),
            [mp = &m](TGConfigurationContainer& variables) { mp->addScriptVariables(&variables); });
    // Without user settings the form gets null and keeps no settings of its own.
    TGConfigurationContainer* settings = m.security && m.security->userSettingCCF
        ? NeedChildContainer(m.security->userSettingCCF, QStringLiteral("ScriptParamsForm"))
        : nullptr;
    manager->editUserVarValues(script->categoryName, script->scriptname, settings);
}

void TAbstractDBAppWindow::A_QuickMenu_ZrusitPolozkuExecute()
{
    QListWidgetItem* item = ListViewQuickMenu->currentItem();
    // The entry must be selected as well as current. A double click clears the selection but
    // leaves the current entry, which should not be removed by mistake; such a case goes to the
    // base.
    const TQuickMenuScriptItem* script = item && item->isSelected() ? quickMenuScriptItem(item) : nullptr;
    if (!script) {
        TAbstractAppWindow::A_QuickMenu_ZrusitPolozkuExecute();
        return;
    }
    if (!WarnQuestMsg(QStringLiteral("Opravdu si přejete zrušit akt. položku :\r\n\"%1\" ?").arg(item->text()), false))
        return;
    // The configuration is changed first, by the stored key and not by the visible text.
    if (TGConfigurationContainer* items = NeedChildContainer(GetQuickMenuCCF(), kItems))
        items->currentDeleteItem(item->data(Qt::UserRole + 1).toString());
    // The record is erased before the item, because deleting the item can change the current entry
    // and bring a call that searches the map.
    m_scriptItems.erase(item);
    delete item;
    ListViewQuickMenu->scrollToTop();
}

// ---------------------------------------------------------------- connection

bool TAbstractDBAppWindow::ReconnectToDatabase(bool saveState)
{
    // Ends the session and logs in again. True means the new session is ready; false means the
    // login failed with the windows already closed, and the callers then close the main window.
    // saveState is false where the state was saved earlier or belongs to a database that has been
    // replaced.
    TAbstractDataModule& m = dataModule();
    if (saveState) {
        // Must come before the windows are closed, or the list of open windows would be empty.
        SaveWindowState();
        SaveLastOpenedChildWindows();
    }
    CloseAllNonModalForms();
    ClearQuickMenuView();
    if (m.Connection->Connected())
        m.disconnectFromDatabase(saveState);
    // The result 2 is the one that counts as connected. On others the user name is cleared, so no
    // user appears to be logged in while the window closes.
    if (m.connectToDatabase(true, false) != 2) {
        m.security->userName.clear();
        return false;
    }
    {
        TWaitCursor wait;
        // Painting is off while the menus and windows are rebuilt, to avoid flicker. The catch
        // turns it on again before passing the exception on; otherwise the window would stay
        // frozen.
        setUpdatesEnabled(false);
        try {
            AdjustMainMenu();
            RefreshQuickMenu();
            // The window returns to the normal state first, so that the restored size and position
            // are applied to a normal window and not to a maximized or minimized one.
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
            RestoreWindowState();
            RestoreLastOpenedChildWindows();
        } catch (...) {
            setUpdatesEnabled(true);
            update();
            throw;
        }
        setUpdatesEnabled(true);
        update();
    }
    setStatusPanelText(3, m.userName());
    // The login may have brought a different user, whose password has an expiry of its own.
    CheckPasswordExpiration();
    return true;
}

void TAbstractDBAppWindow::A_PrihlaseniUzivateleExecute()
{
    if (!ReconnectToDatabase(true))
        closeAfterFailedRelogin();
}

void TAbstractDBAppWindow::A_NastaveniParametruDatabazeExecute()
{
    TAbstractDataModule& m = dataModule();
    if (!m.setDatabaseParametersDialog())
        return;
    // Saving the state needs a session to save from, and this command is also offered when there
    // is no connection; hence the connection itself decides.
    if (!ReconnectToDatabase(m.Connection->Connected()))
        closeAfterFailedRelogin();
}

void TAbstractDBAppWindow::A_NastaveniZabezpeceniExecute()
{
    std::unique_ptr<IAdministration> administration = CreateAdministration();
    if (!administration)
        return;
    // The dialog gets the names of the items that were invisible from the start, along with the
    // menu itself.
    QStringList invisible;
    for (const QAction* item : originalInvisibleMainMenuItems)
        invisible << item->objectName();
    if (!administration->securitySetupDialog(this, dataModule().security.get(), MainMenu, invisible))
        return;
    // The new security setup takes effect through a fresh login, which also adjusts the menu to
    // the changed rights.
    if (!ReconnectToDatabase(true))
        closeAfterFailedRelogin();
}

void TAbstractDBAppWindow::writeUserSettingsToDatabase()
{
    TAbstractDataModule& m = dataModule();
    // Without a connection or security there is nowhere to store the settings, and that is not an
    // error.
    if (!m.Connection->Connected() || !m.security)
        return;
    try {
        m.security->storeUserSettingCCFToDatabase();
    } catch (const TSecurityException&) {
        // Without users the settings have no row of their own to go to.
        if (m.security->typeOfSecurity == stSecurityByUsersAndRights)
            throw;
    }
}

void TAbstractDBAppWindow::A_ZalohovaniDatabazeExecute()
{
    // The settings are written first, so that the backup contains their current state.
    writeUserSettingsToDatabase();
    dataModule().backupDatabaseDialog();
}

void TAbstractDBAppWindow::A_ObnovaDatabazeZeZalohyExecute()
{
    if (!dataModule().restoreDatabaseDialog())
        return;
    // The state of the windows from before the restore is not saved, since the session it comes
    // from ended with the replaced data.
    if (!ReconnectToDatabase(false))
        closeAfterFailedRelogin();
}

void TAbstractDBAppWindow::A_VytvoreniReplikyDatabazeExecute()
{
    // The settings go into the database before it is copied, so the replica has them too.
    writeUserSettingsToDatabase();
    TAbstractDataModule& m = dataModule();
    m.createReplicaDialog();
    // Creating a replica can change the type of this database, so it is read again and the state
    // panel repainted, which picks the icon by it.
    m.structure->loadCurrentMDBReplicaType();
    m_statePanel->update();
}

void TAbstractDBAppWindow::A_SynchronizaceDatabazeSReplikouExecute()
{
    TAbstractDataModule& m = dataModule();
    {
        // The state and the settings are saved before synchronizing so that the exchange includes
        // them. The reconnect below therefore gets false and does not save them a second time.
        TWaitCursor wait;
        SaveWindowState();
        SaveLastOpenedChildWindows();
        writeUserSettingsToDatabase();
    }
    if (!m.synchronizeWithReplicaDialog())
        return;
    if (!ReconnectToDatabase(false))
        closeAfterFailedRelogin();
}

void TAbstractDBAppWindow::A_KomprimaceDatabazeExecute()
{
    dataModule().ShrinkDatabase();
}

void TAbstractDBAppWindow::A_ObnovaSestav_SkriptuExecute()
{
    if (!QuestMsg(QStringLiteral("Opravdu si přejete obnovit systémové sestavy a skripty?"), false))
        return;
    TAbstractDataModule& m = dataModule();
    m.structure->restoreReportsAndScripts(m.Connection.get(), m.userName(), true);
}

// A known structure offers the fast or full choice; an unknown one gets a plain question and is
// rebuilt without the stored structure, so the two option values are then not used.
void TAbstractDBAppWindow::A_RestrukturalizaceDatabazeExecute()
{
    TAbstractDataModule& m = dataModule();
    bool fast = true;
    int defaultRecords = 0;
    const bool known = m.structure->DBStructureCorrectlyLoadedFromDatabase();
    if (known) {
        if (!ExecuteRestructuringOptionsDialog(this, fast, defaultRecords))
            return;
    } else if (!QuestMsg(QStringLiteral("Opravdu si přejete restrukturalizovat databázi?"), true)) {
        return;
    }
    // The order matters: the list of windows is saved while they are open, then they are closed,
    // and last the data sets of the data module are closed, so that nothing holds the tables
    // during the restructuring.
    SaveLastOpenedChildWindows();
    CloseAllNonModalForms();
    m.temporaryCloseAllDataSets();
    try {
        PurgeLog(*m.Connection, TAbstractDataModule::getApplicationID(), m.userName());
        m.structure->reset_restructuringUncompleted();
        if (known)
            m.structure->restructureDatabase(m.Connection.get(), m.userName(), defaultRecords, true, true, fast);
        else
            m.structure->restructureDatabaseWithoutStoredStructure(m.Connection.get(), m.userName());
        // The structure is loaded again so that AdjustMainMenu below judges the new state and not
        // the old one.
        m.structure->loadDBStructureFromDatabase();
        // In the other branch this separate step is not made; here the reports and scripts are
        // restored once the structure has been loaded.
        if (!known)
            m.structure->restoreReportsAndScripts(m.Connection.get(), m.userName(), false);
    } catch (const std::exception& e) {
        // The error is shown and not passed on, so the steps below still run: the data sets reopen
        // and the menus are rebuilt. If the structure is left unusable, the reduced menu appears
        // and offers the restructuring again.
        ShowExceptionMessage(e);
    }
    m.openAllTemporaryClosedDataSets();
    ClearQuickMenuView();
    AdjustMainMenu();
    RefreshQuickMenu();
    RestoreLastOpenedChildWindows();
}

void TAbstractDBAppWindow::A_ProhlizeniLogSouboruExecute()
{
    // The action also has shortcuts, so the handler checks for an administrator itself and does
    // not depend on the menu. The database log and the SQL terminal do the same.
    if (dataModule().security->admin)
        showNonModalForm(QStringLiteral("TLogCSBrowser"));
}

void TAbstractDBAppWindow::A_ProhlizeniDBLoguExecute()
{
    if (dataModule().security->admin)
        showNonModalForm(QStringLiteral("TDBLogCSBrowser"));
}

void TAbstractDBAppWindow::A_SQL_TerminalExecute()
{
    if (dataModule().security->admin)
        showNonModalForm(QStringLiteral("TSQLTerminalNMForm"));
}

void TAbstractDBAppWindow::A_Show_ConnectionStringExecute()
{
    TAbstractDataModule& m = dataModule();
    // Needs both the maintenance switch and an administrator, the same pair AdjustMainMenu asks
    // for. Without them the shortcut does nothing.
    if (!commandLineSwitch(QStringLiteral("maintenance")) || !m.security->admin)
        return;
    InfoMsg(ConnectionStringWithMaskedPasswords(m.Connection->ConnectionString()));
}

IAdministration::TComputerRosterColumnProvider TAbstractDBAppWindow::getComputerRosterColumns()
{
    // An empty provider: the computer list gets no additional columns from here.
    return {};
}

void TAbstractDBAppWindow::A_SeznamPripojenychPocitacuExecute()
{
    TAbstractDataModule& m = dataModule();
    // The engine is tested here as well as in the menu, so a call from elsewhere on another engine
    // ends without a dialog.
    if (!isAdministeredEngine(m.getDatabaseType()))
        return;
    std::unique_ptr<IAdministration> administration = CreateAdministration();
    if (!administration)
        return;
    const QString variable = QStringLiteral("ComputerDescriptions");
    // The descriptions are stored in the database as one public variable. If it cannot be loaded,
    // for instance because none has been stored yet, the dialog starts with an empty set; clearing
    // drops what a broken load may have left behind.
    TGContainerPtr descriptions = TGConfigurationContainer::Create();
    try {
        TDBPublicBlobVariables::DBLoadCCF(
            m.Connection.get(), TAbstractDataModule::getApplicationID(), variable, descriptions.get());
    } catch (const TDBPublicBlobVariablesException&) {
        descriptions->currentClear();
    }
    // The descriptions are written back only when the dialog reports true, so a cancel leaves the
    // stored ones alone.
    if (administration->computerRosterDialog(this, descriptions.get(), m.Connection.get(), getComputerRosterColumns()))
        TDBPublicBlobVariables::DBStoreCCF(m.Connection.get(), TAbstractDataModule::getApplicationID(), variable,
            descriptions.get(), QStringLiteral("Mapování popisů počítačů"));
}

// ---------------------------------------------------------------- lost connection

void TAbstractDBAppWindow::HandleApplicationException(QObject* sender, const std::exception& e)
{
    // Errors that do not come from the database go to the base unchanged.
    const auto* own = dynamic_cast<const Exception*>(&e);
    if (!own || !dynamic_cast<const EDatabaseError*>(&e)) {
        TAbstractAppWindow::HandleApplicationException(sender, e);
        return;
    }
    // The key-violation check adds its explanation to the message; the copy
    // carries it to the base handler.
    std::unique_ptr<Exception> copy = own->clone();
    // The key check stands first because it may extend the copy's message, and it has to run
    // before the copy is handed on. A key violation goes to the base even if it also looks like a
    // lost connection.
    if (IsPrimaryKeyViolation(*copy) || !IsConnectionLost(*copy)) {
        TAbstractAppWindow::HandleApplicationException(sender, *copy);
        return;
    }
    WarnInfoMsg(QStringLiteral("Chyba! Došlo k přerušení spojení k databázi!\r\nAplikace se pokusí spojení obnovit.")
        + QStringLiteral("\r\n\r\n") + own->Message());
    TAbstractDataModule& m = dataModule();
    {
        TWaitCursor wait;
        try {
            // The list of open windows is saved while they still exist; DBAppRestoreWindows opens
            // them again from it. A failure of any of the three steps is reported as a failed
            // reconnection, and the windows stay open.
            SaveLastOpenedChildWindows();
            m.Connection->Close();
            m.Connection->Open();
        } catch (const std::exception& reopen) {
            Exception failure(QStringLiteral("Nepovedlo se obnovit připojení k databázi!\r\n\r\n") + textOf(reopen));
            TAbstractAppWindow::HandleApplicationException(sender, failure);
            return;
        }
    }
    CloseAllNonModalForms();
    // Qt has no queue of input to purge: input is dropped until the
    // restore has run.
    if (!m_dropInput) {
        // The flag keeps the filter from being installed again when a second error arrives before
        // the queued restore has run.
        m_dropInput = true;
        qApp->installEventFilter(this);
    }
    QMetaObject::invokeMethod(this, "DBAppRestoreWindows", Qt::QueuedConnection);
    // The failed operation ends here, silently.
}

void TAbstractDBAppWindow::DBAppRestoreWindows()
{
    // Input is let through before the windows are opened, so it works again even if opening them
    // raises.
    if (m_dropInput) {
        m_dropInput = false;
        qApp->removeEventFilter(this);
    }
    RestoreLastOpenedChildWindows();
}

bool TAbstractDBAppWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the event here. The flag is tested too, so the filter drops nothing when
    // no restore is waiting.
    if (m_dropInput && isUserInput(event->type()))
        return true;
    return TAbstractAppWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- switching databases

void TAbstractDBAppWindow::SwitchDatabase(bool permanent, bool allowCreateDatabase, bool allowEditList)
{
    TAbstractDataModule& m = dataModule();
    std::unique_ptr<IAdministration> administration = CreateAdministration();
    TGConfigurationContainer* main = TAbstractDataModule::getMainConfigurationContainer();
    // Loaded before the selector opens, because the selector stores the chosen parameters through
    // its callback and would overwrite them.
    std::unique_ptr<TDatabaseConnectionParameters> previous = m.loadDatabaseParameters(true);
    const int result = administration
        ? administration->databaseSelectorDialog(this,
            NeedChildContainer(main, QStringLiteral("DatabasesSelectionList")), dcrtNone, allowEditList,
            allowCreateDatabase, 0,
            [mp = &m](TDatabaseConnectionParameters* parameters) { mp->storeDatabaseParameters(parameters); })
        : int(mrCancel);
    try {
        if (result == mrOk) {
            if (!ReconnectToDatabase(true)) {
                // The same pair of steps as closeAfterFailedRelogin; the method then goes on, so
                // the earlier parameters are still put back and the configuration saved.
                reloginFailed = true;
                close();
            } else if (m.Connection->Connected()) {
                setWindowTitle(getMainWindowCaption());
                const TDateTime sdf = TDBStructure::getVersionTimestampFromSDFFile();
                const TDateTime rdf = TDBStructure::getVersionTimestampFromRDFFile();
                const TDateTime dbVersion = m.structure->databaseVersionTimeStamp();
                const TDateTime dbReports = m.structure->reportsVersionTimeStamp();
                // An upgrade starts when the structure file or the reports file is newer than its
                // counterpart in the database. A stamp of 0 means unknown and takes no part: 5
                // against 3 upgrades, 3 against 5 and 5 against 0 do not.
                if ((sdf != 0 && dbVersion != 0 && sdf > dbVersion)
                    || (rdf != 0 && dbReports != 0 && rdf > dbReports)) {
                    SaveLastOpenedChildWindows();
                    CloseAllNonModalForms();
                    m.temporaryCloseAllDataSets();
                    // The data sets closed above are opened again on both paths; on a failure this
                    // happens before the exception goes on.
                    try {
                        m.upgradeApplicationStartProcedure();
                    } catch (...) {
                        m.openAllTemporaryClosedDataSets();
                        throw;
                    }
                    m.openAllTemporaryClosedDataSets();
                    // The reconnect built the menus from the structure before the upgrade, so they
                    // are built again, with the quick menu view emptied first.
                    ClearQuickMenuView();
                    AdjustMainMenu();
                    RefreshQuickMenu();
                    RestoreLastOpenedChildWindows();
                }
            }
        }
        // A switch that is not permanent puts the earlier parameters back into the configuration,
        // so the next start uses them, while the current session stays on the chosen database. The
        // catch does the same, so a failure does not make the switch permanent.
        if (!permanent)
            m.storeDatabaseParameters(previous.get());
    } catch (...) {
        if (!permanent)
            m.storeDatabaseParameters(previous.get());
        TAbstractDataModule::saveMainConfigurationContainerToDisk(false, false, false);
        update();
        throw;
    }
    TAbstractDataModule::saveMainConfigurationContainerToDisk(false, false, false);
    update();
}
