/*
 * Builds the client's main window and turns its commands into calls of the data module, of
 * registered forms and of agent programs. The constructor makes images, status panels and actions
 * before the menus that use them. Commands open forms by name through childAction or callEntry,
 * and the argument map of callEntry carries values in and results back. Jobs on the period or the
 * database pause first to let waiting events run. The period's state is read from the data module
 * when needed, so a change of period has to be followed by FormResize and a repaint.
 */
#include "mainWin.h"

#include "client/mainDM.h"

#include "database/DBStructure.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/Picture.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/AgentExecutor.h"
#include "foundation/ui/GMessags.h"
#include "frame/ClassRegistry.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/OsEnvironment.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QThread>

namespace {

// The category given to the actions made by newMainAction; the two constants below it are
// categories of log records.
const QString kCategory = QStringLiteral("MainWindow");
const QString kPeriodCategory = QStringLiteral("Období");
const QString kImportExportCategory = QStringLiteral("Import/Export");

// Holds the replacement for the pause before database jobs; while it is empty,
// pauseBeforeDatabaseJob uses its own.
TMainWindow::TPause& pauseSeam()
{
    static TMainWindow::TPause pause;
    return pause;
}

// The closed-period image: a padlock.
QIcon closedPeriodIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree from three o'clock, anticlockwise, so 180 * 16
    // draws the upper half: the shackle of the lock.
    p.drawArc(QRect(4, 1, 8, 9), 0, 180 * 16);
    p.drawLine(4, 5, 4, 8);
    p.drawLine(12, 5, 12, 8);
    p.setPen(Qt::NoPen);
    // The body is painted after the shackle. Its top edge at 7 lies above the ends of the legs at
    // 8, so it covers them and the two parts join without a gap.
    p.setBrush(QColor(200, 40, 30));
    p.drawRect(QRect(2, 7, 12, 8));
    p.setBrush(QColor(250, 220, 120));
    p.drawRect(QRect(7, 9, 2, 4));
    return QIcon(pixmap);
}

TPicture pictureOf(const QIcon& icon, int size)
{
    // The icon is rendered at the wanted size first, as a picture holds one fixed image rather
    // than an icon's choice of sizes.
    TPicture picture;
    picture.setImage(icon.pixmap(size, size).toImage(), pkPng);
    return picture;
}

// Hides the sub-menus that show nothing; true when the menu shows an item.
bool hideEmptyMenus(QMenu* menu)
{
    // The loop does not stop at the first visible item, because the sub-menus further down still
    // have to be visited. Inner menus are settled first, so a sub-menu holding nothing but empty
    // sub-menus is hidden as well.
    bool any = false;
    for (QAction* item : menu->actions()) {
        // Separators do not count: a menu with two separators and no visible command is empty.
        if (item->isSeparator() || !item->isVisible())
            continue;
        if (QMenu* sub = item->menu()) {
            if (hideEmptyMenus(sub))
                any = true;
            else
                item->setVisible(false);
        } else {
            any = true;
        }
    }
    return any;
}

} // namespace

// ---------------------------------------------------------------- period panel

TPeriodStatusPanel::TPeriodStatusPanel(TMainWindow* window, QWidget* parent)
    : QWidget(parent)
    , m_window(window)
{
    setObjectName(QStringLiteral("ExtendedStatusPanel1"));
    // FormResize subtracts the same Width to find the room left for the first panel, so the two
    // have to use one constant.
    setFixedWidth(Width);
    setMinimumHeight(fontMetrics().height() + 2);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Období"));
}

void TPeriodStatusPanel::setText(const QString& text)
{
    // The text alone is kept here. Whether the period is closed is read again at each painting, so
    // a change of that state needs a repaint but no new text.
    m_text = text;
    update();
}

void TPeriodStatusPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    int left = 0;
    const TMainDataModule* m = MainDM();
    // Without a data module or a period the panel is painted as for an open period, with whatever
    // text it has.
    if (m && m->period && m->period->isClosed()) {
        // The padlock is the sixth image of the window's list, placed there by buildImages; the
        // count is tested because at(5) needs six images.
        if (m_window->ImageList.Count() > 5)
            p.drawPixmap(0, 0, m_window->ImageList.Images.at(5).pixmap(16, 16));
        // Moves the text behind the padlock: it begins at x = 19 in a closed period and at x = 3
        // in an open one.
        left = 16;
    }
    // The underline marks the panel as something to click, together with the hand cursor; the
    // click itself is caught by the window's event filter.
    QFont f = font();
    f.setUnderline(true);
    p.setFont(f);
    p.setPen(palette().windowText().color());
    p.drawText(QRect(left + 3, 1, width() - left - 3, height() - 1), Qt::AlignLeft | Qt::AlignTop, m_text);
}

// ---------------------------------------------------------------- construction

TMainWindow::TMainWindow(QWidget* owner)
    : TVelAbstractDBAppWindow(owner)
{
    // The data module has to be created before the window. The test comes ahead of the images,
    // actions and menus, so the missing module is reported before any of them is built.
    if (!MainDM())
        throw Exception(QStringLiteral("Hlavní okno aplikace potřebuje datový modul aplikace (TMainDataModule)!"));
    setObjectName(QStringLiteral("MainWindow"));
    originalMainWinCaption = QStringLiteral("Refekta");
    setWindowTitle(originalMainWinCaption);
    setProperty("HelpContext", 10100);

    buildImages();
    ExtendedStatusPanel0->setToolTip(QStringLiteral("Zpracovávaná firma"));
    // The status bar is the parent and owns the panel. It also makes the panel's geometry relative
    // to the bar, which eventFilter relies on.
    ExtendedStatusPanel1 = new TPeriodStatusPanel(this, ExtendedStatusBar);
    ExtendedStatusBar->addWidget(ExtendedStatusPanel1);
    // Without mouse tracking Qt sends move events only while a button is held, and the pointer's
    // position would not follow a plain move. The bar and both panels need it, as the events go to
    // the widget under the pointer.
    ExtendedStatusBar->setMouseTracking(true);
    ExtendedStatusBar->installEventFilter(this);
    ExtendedStatusPanel0->setMouseTracking(true);
    ExtendedStatusPanel0->installEventFilter(this);
    ExtendedStatusPanel1->setMouseTracking(true);
    ExtendedStatusPanel1->installEventFilter(this);

    // The menus take the actions by pointer, so the actions have to exist first, and the loop
    // below needs the complete map of registered names. A name put into m_registered after the
    // loop is not bound by it.
    buildActions();
    buildMenus();
    for (auto it = m_registered.cbegin(); it != m_registered.cend(); ++it)
        bindRegisteredCommand(const_cast<QAction*>(it.key()), it.value());
}

TMainWindow::~TMainWindow() = default;

// For commands that cannot do their work without the data module: they get a reference or an
// exception. Painting and resizing ask MainDM() instead and do without it when it is null.
TMainDataModule& TMainWindow::mainModule() const
{
    TMainDataModule* m = MainDM();
    if (!m)
        throw Exception(QStringLiteral("Datový modul aplikace neexistuje!"));
    return *m;
}

// Tells that the program has a period object, not that a period has been chosen; loaded() answers
// that.
bool TMainWindow::periodAvailable() const
{
    const TMainDataModule* m = MainDM();
    return m && m->period;
}

void TMainWindow::SetPauseBeforeDatabaseJobs(TPause pause)
{
    // An empty function brings back the built-in pause.
    pauseSeam() = std::move(pause);
}

void TMainWindow::pauseBeforeDatabaseJob()
{
    if (pauseSeam()) {
        pauseSeam()();
        return;
    }
    // Lets waiting events such as repaints run before a job that may hold the thread for long.
    // Handlers of other events can run here too, so state read before the pause may have changed
    // after it.
    QCoreApplication::processEvents();
    QThread::msleep(100);
}

void TMainWindow::buildImages()
{
    // Images 0-4 of the window's list are the frame's; 5 is the closed period.
    QStyle* s = style();
    const QStyle::StandardPixmap frameImages[] = { QStyle::SP_FileIcon, QStyle::SP_DirIcon,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_DriveNetIcon, QStyle::SP_BrowserReload };
    // Fills just the places the frame has left empty. With three images present, those numbered 3
    // and 4 are added, and the next one lands at index 5.
    while (ImageList.Count() < 5)
        ImageList.Add(s->standardIcon(frameImages[ImageList.Count()]));
    // The padlock is added only when it would get index 5, the number paintEvent uses; a longer
    // list is left as it is.
    if (ImageList.Count() == 5)
        ImageList.Add(closedPeriodIcon());

    // The quick menu: period, diners, reports, menu, daily orders.
    ImageListQuickMenu.Width = 32;
    ImageListQuickMenu.Height = 32;
    // The order of these calls gives the indexes that CreateDefaultQuickMenu uses: the reports are
    // 2, the menu 3 and the daily orders 4.
    ImageListQuickMenu.Add(s->standardIcon(QStyle::SP_FileDialogInfoView));
    ImageListQuickMenu.Add(s->standardIcon(QStyle::SP_DirHomeIcon));
    ImageListQuickMenu.Add(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    ImageListQuickMenu.Add(s->standardIcon(QStyle::SP_FileDialogContentsView));
    ImageListQuickMenu.Add(s->standardIcon(QStyle::SP_FileDialogListView));
}

QAction* TMainWindow::newMainAction(const char* name, const QString& caption, const QString& hint, int helpContext)
{
    return newCategoryAction(name, caption, hint, helpContext, kCategory);
}

QAction* TMainWindow::childAction(
    const char* name, const QString& caption, const QString& className, int helpContext, const QString& hint)
{
    QAction* a = newMainAction(name, caption, hint, helpContext);
    // The class name serves twice: as the name under which the command is registered for binding,
    // and as the form that the triggered action opens.
    m_registered.insert(a, className);
    connect(a, &QAction::triggered, this, [this, className] { showNonModalForm(className); });
    return a;
}

QAction* TMainWindow::modalAction(const char* name, const QString& caption, const QString& entry,
    const QString& contextName, int helpContext, const QString& hint)
{
    QAction* a = newMainAction(name, caption, hint, helpContext);
    m_registered.insert(a, entry);
    connect(a, &QAction::triggered, this, [this, entry, contextName] {
        // callEntry needs a map it can write to. These commands pass nothing in and ignore what
        // comes back, so a fresh map per call is enough.
        QVariantMap args;
        callEntry(entry, contextName, args);
    });
    return a;
}

QAction* TMainWindow::terminalsAction(const char* name, const QString& caption, int actionType)
{
    QAction* a = newMainAction(name, caption);
    // The data module and its hook are looked up when the command runs, so a hook installed after
    // the menus were built is used as well.
    connect(a, &QAction::triggered, this, [this, actionType] { mainModule().terminalsAction(actionType); });
    // The terminal communication form installs the module's hook.
    requireService(a, [] { return TMainDataModule::HasTerminalsActionHook(); });
    return a;
}

QString TMainWindow::registeredNameOf(const QAction* action) const
{
    // An action without a registered name, such as the choice of the period, gives an empty
    // string.
    return m_registered.value(action);
}

TGConfigurationContainer* TMainWindow::context(const QString& name)
{
    // A form called without a context name, or while the window has no settings container, gets
    // null instead of a container.
    if (name.isEmpty() || !ccf)
        return nullptr;
    return NeedChildContainer(ccf, name);
}

// The map goes both ways: the caller puts values in, and the entry can leave its results there, as
// with "names" or "errors". What the returned value means is up to the entry; the choosing forms
// are read as true for a confirmed choice.
QVariant TMainWindow::callEntry(const QString& entry, const QString& contextName, QVariantMap& args)
{
    return executeModalEntry(entry, context(contextName), args);
}

void TMainWindow::buildActions()
{
    using W = TMainWindow;
    // Connects an action to a method of this window and returns it, so creation and connection fit
    // into one assignment. It registers no name; commands that depend on a registered form add
    // theirs to m_registered separately.
    auto own = [this](QAction* a, void (W::*handler)()) {
        connect(a, &QAction::triggered, this, handler);
        return a;
    };

    A_Obdobi = own(newMainAction("A_Obdobi", QStringLiteral("Výběr &období..."), QStringLiteral("Vyběr období"), 51000),
        &W::A_ObdobiExecute);
    A_Uzavrit_Otevrit_Obdobi
        = own(newMainAction("A_Uzavrit_Otevrit_Obdobi", QStringLiteral("Uzavřít/Otevřít aktuální období")),
            &W::A_Uzavrit_Otevrit_ObdobiExecute);
    // A shortcut works without the menu being opened, which is why the handler itself tests the
    // user's rights.
    A_Uzavrit_Otevrit_Obdobi->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // The accounting installs the period.
    requireService(A_Obdobi, [this] { return periodAvailable(); });
    requireService(A_Uzavrit_Otevrit_Obdobi, [this] { return periodAvailable(); });

    A_NastaveniAplikace = modalAction("A_NastaveniAplikace", QStringLiteral("&Nastavení aplikace..."),
        QStringLiteral("TNastaveniAplikaceForm"), {}, 52100);
    A_NastaveniPortalisu = modalAction("A_NastaveniPortalisu", QStringLiteral("Nastavení portalisu ..."),
        QStringLiteral("TNastaveniPortalisuFormular"), QStringLiteral("NastaveniPortelisu"));
    A_ImportDatZMezd
        = own(newMainAction("A_ImportDatZMezd", QStringLiteral("Import dat z mezd")), &W::A_ImportDatZMezdExecute);
    // The handler does more than open the form, so modalAction does not fit. The name is
    // registered by hand so that the constructor's loop binds this command like the others.
    m_registered.insert(A_ImportDatZMezd, QStringLiteral("TVyberImportuForm"));
    A_Export = own(newMainAction("A_Export", QStringLiteral("Export")), &W::A_ExportExecute);
    m_registered.insert(A_Export, QStringLiteral("TVyberExportuForm"));

    A_PristupoveSkupiny = childAction("A_PristupoveSkupiny", QStringLiteral("Skupiny osob pro zabezpečení v aplikaci"),
        QStringLiteral("TCSB_PristupoveSkupiny"), 54100);
    A_SynchronizacePristSkupinPodleRozdeleniOsob = modalAction("A_SynchronizacePristSkupinPodleRozdeleniOsob",
        QStringLiteral("Synchronizace přístupových skupin podle rozdělení osob"),
        QStringLiteral("TSynchronizacePristupovychSkupinForm"), {}, 54200);
    A_SpravcePresunuOsobNaRozdelenich
        = modalAction("A_SpravcePresunuOsobNaRozdelenich", QStringLiteral("Správce přesunu osob na rozděleních"),
            QStringLiteral("TSpravaPresunuNaRozdelenichForm"), QStringLiteral("TSpravaPresunuNaRozdelenichForm"));
    A_SkupinyActiveDirectory = childAction(
        "A_SkupinyActiveDirectory", QStringLiteral("Skupiny active directory"), QStringLiteral("TCSB_SkupinaAD"));
    A_RoleActiveDirectory
        = childAction("A_RoleActiveDirectory", QStringLiteral("Role active directory"), QStringLiteral("TCSB_RoleAD"));
    A_ExportVzorkuDatabaze = newMainAction("A_ExportVzorkuDatabaze", QStringLiteral("Export vzorku databáze"));
    A_ExportVzorkuDatabaze->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E));
    m_registered.insert(A_ExportVzorkuDatabaze, QStringLiteral("TDBSampleExportForm"));
    connect(A_ExportVzorkuDatabaze, &QAction::triggered, this, [this] {
        // One entry serves samples of different programs; the class name in the map tells it which
        // form to use here.
        QVariantMap args { { QStringLiteral("className"), QStringLiteral("TRefektaDBSampleExportForm") } };
        callEntry(QStringLiteral("TDBSampleExportForm"), {}, args);
    });
    A_ImportVzorkuDatabaze = own(newMainAction("A_ImportVzorkuDatabaze", QStringLiteral("Import vzorku databáze")),
        &W::A_ImportVzorkuDatabazeExecute);
    A_ImportVzorkuDatabaze->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    // The same spelling, with its double m, is used as the key in A_ImportVzorkuDatabazeExecute;
    // the two have to stay alike.
    m_registered.insert(A_ImportVzorkuDatabaze, QStringLiteral("TDBSammpleImportForm"));

    A_SeznamStravniku = childAction(
        "A_SeznamStravniku", QStringLiteral("&Strávníci"), QStringLiteral("THierarchieOsobRefektaBrowser"));
    A_SeznamPracovnichPomeru = childAction("A_SeznamPracovnichPomeru", QStringLiteral("Strávníci - pracovní poměry"),
        QStringLiteral("TPrehledPracovnichPomeruBrowser"));
    A_Refekty = childAction("A_Refekty", QStringLiteral("Refekty"), QStringLiteral("TCSB_Refekta"));
    A_CenoveKategorie
        = childAction("A_CenoveKategorie", QStringLiteral("Cenové kategorie"), QStringLiteral("TCSB_CenoveKategorie"));
    A_TypyDennichJidel = childAction(
        "A_TypyDennichJidel", QStringLiteral("Typy a chody denních jídel"), QStringLiteral("TCSB_TypDennihoJidla"));
    A_StravovaciPlany = childAction(
        "A_StravovaciPlany", QStringLiteral("Stravovací plány"), QStringLiteral("TStravovaciPlanBrowser"));
    A_CelaJidla = childAction("A_CelaJidla", QStringLiteral("Celá jídla"), QStringLiteral("TCSB_Jidlo"));
    A_DruhyJidel
        = childAction("A_DruhyJidel", QStringLiteral("Druhy celých jídel"), QStringLiteral("TDruhJidlaBrowser"));
    A_Fotografie = childAction(
        "A_Fotografie", QStringLiteral("Seznam fotografií a obrázků"), QStringLiteral("TFotografieBrowser"));
    A_TypyRozdeleni
        = childAction("A_TypyRozdeleni", QStringLiteral("Typy roz&dělení"), QStringLiteral("TCSB_TypRozdeleni"), 67400);
    A_Rozdeleni = childAction(
        "A_Rozdeleni", QStringLiteral("&Rozdělení"), QStringLiteral("THierarchieRozdeleniBrowser"), 67500);
    A_BankovniUcty
        = childAction("A_BankovniUcty", QStringLiteral("Bankovní účty"), QStringLiteral("TCSB_BankovniUcty"));

    A_ManualniVlozeniOdberuJidla = modalAction("A_ManualniVlozeniOdberuJidla",
        QStringLiteral("Manuální vložení odběru jídla..."), QStringLiteral("TForm_ManualniVkladaniOdberuJidla"), {});
    A_ManualniVlozeniOdberuJidla->setShortcut(QKeySequence(Qt::Key_F11));
    A_ManualniZmenaObjednavky = modalAction("A_ManualniZmenaObjednavky",
        QStringLiteral("Manuální změna objednávky jídla..."), QStringLiteral("TForm_ManualniZmenaObjednavky"), {});
    A_ManualniVkladVyberHotovosti = modalAction("A_ManualniVkladVyberHotovosti",
        QStringLiteral("Manuální vklad/výběr hotovosti..."), QStringLiteral("TForm_ManualniVkladVyberHotovosti"), {});
    // Opened as a modal entry with its own context, although the class is a browser and the other
    // browsers here go through childAction.
    A_VydejJidla = modalAction("A_VydejJidla", QStringLiteral("Manuální výdej objednaného jídla"),
        QStringLiteral("TManualniVydejJidlaBrowser"), QStringLiteral("ManualniVydej"));
    A_ManualniVlozeniOdberuZbozi = modalAction("A_ManualniVlozeniOdberuZbozi",
        QStringLiteral("Manuální vložení odběru zboží ..."), QStringLiteral("TForm_ManualniVkladaniOdberuZbozi"), {});
    A_Jidelnicek = childAction("A_Jidelnicek", QStringLiteral("Jídelníček"), QStringLiteral("TForm_Jidelnicek"));
    A_Jidelnicek->setShortcut(QKeySequence(Qt::Key_F12));
    A_SablonyJidelnicku = childAction(
        "A_SablonyJidelnicku", QStringLiteral("Šablony jídelníčku"), QStringLiteral("TSablonaJidelnickuBrowser"));
    A_ObjednavkyOsob = childAction("A_ObjednavkyOsob", QStringLiteral("Individuální objednávky osob"),
        QStringLiteral("TCSB_ObjednavkyJidel_PodleOsob"));
    A_HromadnaObjednavka = modalAction("A_HromadnaObjednavka", QStringLiteral("Hromadná objednávka"),
        QStringLiteral("THromadneObjednavkyFormular"), QStringLiteral("HromadneObjednavky"));
    A_Objednavky
        = childAction("A_Objednavky", QStringLiteral("Přehled objednávek"), QStringLiteral("TCSB_ObjednaneJidlo"));
    A_PrehledDennichObjednavek = childAction("A_PrehledDennichObjednavek", QStringLiteral("Denní přehled objednávek"),
        QStringLiteral("TPrehledDennichObjednavekBrowser"));
    A_PrehledPodleOsob = childAction(
        "A_PrehledPodleOsob", QStringLiteral("Přehled podle osob"), QStringLiteral("TPrehledPodleOsobBrowser"));
    A_PuvodniOdber = childAction("A_PuvodniOdber", QStringLiteral("Odběry jídel"), QStringLiteral("TCSB_PuvodniOdber"));
    A_ZruseneOdberyJidel = childAction(
        "A_ZruseneOdberyJidel", QStringLiteral("Zrušené odběry jídel"), QStringLiteral("TCSB_ZrusenyPuvodniOdber"));
    A_DenniDotace
        = childAction("A_DenniDotace", QStringLiteral("Denní dotace - seznam"), QStringLiteral("TCSB_DenniDotace"));
    A_MesicniDotace = childAction(
        "A_MesicniDotace", QStringLiteral("Měsíční dotace - seznam"), QStringLiteral("TMesicniDotaceBrowser"));
    A_Dotace_Osoby
        = childAction("A_Dotace_Osoby", QStringLiteral("Dotace - dle osob"), QStringLiteral("TCSB_Dotace_PodleOsob"));
    A_UzavreniObjednavek = modalAction("A_UzavreniObjednavek", QStringLiteral("Uzavření objednávek..."),
        QStringLiteral("TForm_UzavreniObjednavek"), QStringLiteral("UzavreniObjednavek"));
    A_Vyuctovani = own(newMainAction("A_Vyuctovani", QStringLiteral("Vyúčtování"),
                           QStringLiteral("Vyúčtovat všechna dosud neuzavřená období")),
        &W::A_VyuctovaniExecute);
    // The settlement is the processing agent's: without it beside the program
    // the command could only fail.
    requireService(A_Vyuctovani, [] {
        // The executor is built only to be asked for its path and is not launched. It gets the
        // same program name and folder as in doAccountProcessing, so the test looks at the file
        // that would really run; a missing file counts as not executable.
        const TAgentExecutor probe(TMainDataModule::ProcessingAgent, QStringList {}, OsProgramFolder());
        return QFileInfo(probe.programPath()).isExecutable();
    });
    A_PohybNaUctu = childAction("A_PohybNaUctu", QStringLiteral("Pohyby na účtu"), QStringLiteral("TCSB_PohybNaUctu"));
    A_SaldaStravniku = childAction(
        "A_SaldaStravniku", QStringLiteral("Salda strávníků"), QStringLiteral("TCSB_UcetStravnikaZaObdobi"));

    A_SeznamTerminalu
        = childAction("A_SeznamTerminalu", QStringLiteral("&Terminály"), QStringLiteral("TCSB_Terminaly"), 71100);
    A_IdentifikacniMedia = childAction(
        "A_IdentifikacniMedia", QStringLiteral("&Identifikační média"), QStringLiteral("TCSB_Karta"), 73100);
    // The last argument is the action type, passed unchanged to the data module's hook: 0 to 4 for
    // the five commands from here on. The menu lists them in another order, so the number decides
    // what is done, not the position.
    A_NacitaniObjednavekZTerminalu
        = terminalsAction("A_NacitaniObjednavekZTerminalu", QStringLiteral("Načítání objednávek z terminálu"), 0);
    A_GenerovaniJidelnickuDoTerminalu
        = terminalsAction("A_GenerovaniJidelnickuDoTerminalu", QStringLiteral("Generování jídelníčku do terminálů"), 1);
    A_NacitaniVydanychJidelZTerminalu = terminalsAction(
        "A_NacitaniVydanychJidelZTerminalu", QStringLiteral("Načítání vydaných jídel z terminálu"), 2);
    A_GenerovaniVydejeDoTerminalu = terminalsAction(
        "A_GenerovaniVydejeDoTerminalu", QStringLiteral("Generování (příprava) výdeje do terminálů"), 3);
    A_NastaveniDataACasuTerminalu
        = terminalsAction("A_NastaveniDataACasuTerminalu", QStringLiteral("Nastavení data a času terminálů"), 4);
    A_VydejniMista
        = childAction("A_VydejniMista", QStringLiteral("Výdejní místa"), QStringLiteral("TVydejniMistoBrowser"));
    // The same method also serves the start of the program with the touchscreen switch, so the
    // station opens alike from the menu and from the command line.
    A_Touchscreen
        = own(newMainAction("A_Touchscreen", QStringLiteral("Objednávání - touchscreen")), &W::OpenTouchscreenStation);
    m_registered.insert(A_Touchscreen, QStringLiteral("TTouchScreen_CekaniNaKartu_Form"));
    A_Vydej = own(newMainAction("A_Vydej", QStringLiteral("Výdej - touchscreen")), &W::OpenDispensingStation);
    m_registered.insert(A_Vydej, QStringLiteral("TVydejForm"));
    // Registered below under the name of an entry that takes a file instead of showing a form; its
    // handler asks for the file first.
    A_ImportLogSouboruTerminalu
        = own(newMainAction("A_ImportLogSouboruTerminalu", QStringLiteral("Import LOG souboru terminálu")),
            &W::A_ImportLogSouboruTerminaluExecute);
    m_registered.insert(A_ImportLogSouboruTerminalu, QStringLiteral("ImportTerminalLogFile"));

    A_VydejStravenek = modalAction("A_VydejStravenek", QStringLiteral("Výdej stravenek"),
        QStringLiteral("TVydejStravenekFormular"), QStringLiteral("VydejStravenek"));
    A_PrijemStravenek = modalAction("A_PrijemStravenek", QStringLiteral("Příjem stravenek"),
        QStringLiteral("TPrijemStravenekFormular"), QStringLiteral("PrijemStravenek"));
    A_PohybyStravenek = childAction(
        "A_PohybyStravenek", QStringLiteral("Pohyby stravenek"), QStringLiteral("TPohybStravenekBrowser"));
    A_TypyStravenek
        = childAction("A_TypyStravenek", QStringLiteral("Typy stravenek"), QStringLiteral("TTypStravenkyBrowser"));

    A_ReportManager = childAction(
        "A_ReportManager", QStringLiteral("&Manažer výstupních sestav"), QStringLiteral("TReportManagerForm"), 91000);
}

// Adds the client's commands to the menus that the frame has already built and puts the client's
// own menus between them. The actions of buildActions have to exist, as they are passed on without
// a null test.
void TMainWindow::buildMenus()
{
    auto newMenu = [](QWidget* parent, const char* name, const QString& caption, const QString& hint) {
        auto* menu = new QMenu(caption, parent);
        // The menu and its action get the same name, so the entry can be found by name from either
        // of them.
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty())
            menu->menuAction()->setStatusTip(hint);
        return menu;
    };
    // Unless a name is given, the entry's name comes from the action's by replacing the first two
    // characters: "A_Refekty" becomes "MI_Refekty". Action names therefore have to keep a prefix
    // of exactly two characters.
    auto item = [this](QMenu* menu, QAction* action, const char* name = nullptr) {
        return addMenuItem(
            menu, name ? QString::fromLatin1(name) : QStringLiteral("MI_") + action->objectName().mid(2), action);
    };
    auto separator
        = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QString::fromLatin1(name)); };

    // "Systém": the period, the settings and the payroll data ahead of the
    // frame's entries.
    QMenu* system = NastaveniSystemu;
    // Remembered before anything is added: the frame's first entry stays the fixed point for the
    // insertions below. In an empty menu it is null, and Qt then appends.
    QAction* first = system->actions().value(0);
    auto insertItem = [&](QAction* entry) {
        // Takes the new entry from where addMenuItem put it and sets it ahead of the frame's first
        // one. As the fixed point stays the same, entries appear in the order of the calls:
        // period, settings, import and export.
        system->removeAction(entry);
        system->insertAction(first, entry);
    };
    insertItem(item(system, A_Obdobi));
    MI_Nastaveni = newMenu(system, "MI_Nastaveni", QStringLiteral("Nastavení"),
        QStringLiteral("Nastavení aplikace, plánovače, čteček ..."));
    system->insertMenu(first, MI_Nastaveni);
    item(MI_Nastaveni, A_NastaveniAplikace);
    item(MI_Nastaveni, A_NastaveniPortalisu);
    // Inserted before the same fixed point, so it falls between the settings and the import menu;
    // the second separator divides both from the frame's entries.
    system->insertSeparator(first)->setObjectName(QStringLiteral("MainSeparator1"));
    MI_ImportExport
        = newMenu(system, "MI_ImportExport", QStringLiteral("&Import/Export"), QStringLiteral("Import/Export dat"));
    system->insertMenu(first, MI_ImportExport);
    item(MI_ImportExport, A_ImportDatZMezd);
    item(MI_ImportExport, A_Export);
    system->insertSeparator(first)->setObjectName(QStringLiteral("MainSeparator2"));

    QMenu* db = SpravaDatabaze;
    // Here the commands are appended, so they follow the frame's own entries for the database.
    separator(db, "SpravaDatabazeSeparator5");
    item(db, A_PristupoveSkupiny);
    item(db, A_SynchronizacePristSkupinPodleRozdeleniOsob);
    item(db, A_SpravcePresunuOsobNaRozdelenich);
    separator(db, "SpravaDatabazeSeparator6");
    item(db, A_SkupinyActiveDirectory);
    item(db, A_RoleActiveDirectory);
    item(db, A_ExportVzorkuDatabaze);
    item(db, A_ImportVzorkuDatabaze);

    // The canteen's menus sit between "Systém" and "Uživatelské funkce".
    QAction* before = UzivatelskeSeznamy->menuAction();
    // Each top menu is inserted before the same frame menu, so the calls below also give the order
    // in the menu bar. A help context of 0 means none, and the property is then not set.
    auto topMenu = [&](const char* name, const QString& caption, const QString& hint, int helpContext) {
        QMenu* menu = newMenu(MainMenu, name, caption, hint);
        menu->menuAction()->setProperty("GroupIndex", 50);
        if (helpContext)
            menu->menuAction()->setProperty("HelpContext", helpContext);
        MainMenu->insertMenu(before, menu);
        return menu;
    };

    MI_Seznamy = topMenu("MI_Seznamy", QStringLiteral("S&eznamy"), QStringLiteral("Datové seznamy aplikace"), 61000);
    item(MI_Seznamy, A_SeznamStravniku);
    item(MI_Seznamy, A_SeznamPracovnichPomeru);
    separator(MI_Seznamy, "SeznamySeparator1");
    item(MI_Seznamy, A_Refekty);
    item(MI_Seznamy, A_CenoveKategorie);
    separator(MI_Seznamy, "SeznamySeparator2");
    QAction* types = item(MI_Seznamy, A_TypyDennichJidel);
    // The menu shows a shorter caption than the action has. It is written both as the item's
    // property and as its text, and the two have to agree.
    types->setProperty("ItemCaption", QStringLiteral("Typy denních jídel"));
    types->setText(QStringLiteral("Typy denních jídel"));
    item(MI_Seznamy, A_StravovaciPlany);
    separator(MI_Seznamy, "SeznamySeparator3");
    item(MI_Seznamy, A_CelaJidla);
    item(MI_Seznamy, A_DruhyJidel);
    item(MI_Seznamy, A_Fotografie);
    separator(MI_Seznamy, "SeznamySeparator4");
    item(MI_Seznamy, A_TypyRozdeleni);
    item(MI_Seznamy, A_Rozdeleni);
    separator(MI_Seznamy, "SeznamySeparator5");
    item(MI_Seznamy, A_BankovniUcty);

    MI_Stravovani = topMenu("MI_Stravovani", QStringLiteral("Stravování"), {}, 0);
    QMenu* s = MI_Stravovani;
    item(s, A_ManualniVlozeniOdberuJidla);
    item(s, A_ManualniZmenaObjednavky);
    item(s, A_ManualniVkladVyberHotovosti);
    item(s, A_VydejJidla);
    item(s, A_ManualniVlozeniOdberuZbozi);
    separator(s, "StravovaniSeparator1");
    item(s, A_Jidelnicek);
    item(s, A_SablonyJidelnicku);
    separator(s, "StravovaniSeparator2");
    // Named explicitly, as the rule in item() would give "MI_ObjednavkyOsob"; the entry is also
    // kept in a member. The balances at the end of this menu are treated the same way.
    Stravovani_ObjednavkyOsob = item(s, A_ObjednavkyOsob, "Stravovani_ObjednavkyOsob");
    item(s, A_HromadnaObjednavka);
    separator(s, "StravovaniSeparator3");
    item(s, A_Objednavky);
    item(s, A_PrehledDennichObjednavek);
    item(s, A_PrehledPodleOsob);
    separator(s, "StravovaniSeparator4");
    item(s, A_PuvodniOdber);
    item(s, A_ZruseneOdberyJidel);
    separator(s, "StravovaniSeparator5");
    item(s, A_DenniDotace);
    item(s, A_MesicniDotace);
    item(s, A_Dotace_Osoby);
    separator(s, "StravovaniSeparator6");
    item(s, A_UzavreniObjednavek);
    item(s, A_Vyuctovani);
    separator(s, "StravovaniSeparator7");
    item(s, A_PohybNaUctu);
    MI_Stravovani_SaldaStravniku = item(s, A_SaldaStravniku, "MI_Stravovani_SaldaStravniku");

    MI_Terminaly = topMenu("MI_Terminaly", QStringLiteral("&Terminály"),
        QStringLiteral("Seznamy týkající se terminálů a spouštění komunikačních úloh nad terminály"), 0);
    QMenu* t = MI_Terminaly;
    item(t, A_SeznamTerminalu);
    item(t, A_IdentifikacniMedia);
    separator(t, "TerminalySeparator1");
    // Grouped by what is exchanged: first the menu and the orders, then the dispensing and the
    // meals issued.
    item(t, A_GenerovaniJidelnickuDoTerminalu);
    item(t, A_NacitaniObjednavekZTerminalu);
    separator(t, "TerminalySeparator2");
    item(t, A_GenerovaniVydejeDoTerminalu);
    item(t, A_NacitaniVydanychJidelZTerminalu);
    separator(t, "TerminalySeparator3");
    item(t, A_NastaveniDataACasuTerminalu);
    separator(t, "TerminalySeparator4");
    item(t, A_VydejniMista);
    item(t, A_Touchscreen);
    item(t, A_Vydej);
    separator(t, "TerminalySeparator5");
    item(t, A_ImportLogSouboruTerminalu);

    MI_Stravenky = topMenu("MI_Stravenky", QStringLiteral("Stravenky"), {}, 0);
    item(MI_Stravenky, A_VydejStravenek);
    item(MI_Stravenky, A_PrijemStravenek);
    separator(MI_Stravenky, "StravenkySeparator1");
    item(MI_Stravenky, A_PohybyStravenek);
    separator(MI_Stravenky, "StravenkySeparator2");
    item(MI_Stravenky, A_TypyStravenek);

    MI_Vystupy = topMenu("MI_Vystupy", QStringLiteral("&Výstupy"), QStringLiteral("Výstupní sestavy aplikace"), 0);
    item(MI_Vystupy, A_ReportManager);
}

// ---------------------------------------------------------------- overrides

void TMainWindow::CreateDefaultQuickMenu()
{
    const int size = 32;
    // Pairs of a command and the index of its image in ImageListQuickMenu. The order of the pairs
    // is the order in the quick menu and differs from that of the images: the diet menu comes
    // third with image 3, the reports last with image 2.
    const QList<QPair<QAction*, int>> entries = { { A_Obdobi, 0 }, { A_SeznamStravniku, 1 }, { A_Jidelnicek, 3 },
        { A_PrehledDennichObjednavek, 4 }, { A_ReportManager, 2 } };
    // Items refer to their command by object name, so renaming an action in buildActions changes
    // what is stored here.
    for (const auto& [action, icon] : entries)
        AddQuickMenuItem(action->objectName(), pictureOf(ImageListQuickMenu.Images.at(icon), size));
    // Called last, so the frame's default items are handled after the client's.
    TVelAbstractDBAppWindow::CreateDefaultQuickMenu();
}

void TMainWindow::AdjustMainMenu()
{
    // The frame's adjustment has to come first, because the loop judges menus by what is visible
    // after it.
    TVelAbstractDBAppWindow::AdjustMainMenu();
    // A top menu goes when nothing in it can be seen, even if separators remain. Menus already
    // hidden are skipped, and nothing is made visible here.
    for (QAction* top : MainMenu->actions())
        if (QMenu* menu = top->menu(); menu && top->isVisible() && !hideEmptyMenus(menu))
            top->setVisible(false);
}

bool TMainWindow::ReconnectToDatabase(bool saveState)
{
    const bool result = TVelAbstractDBAppWindow::ReconnectToDatabase(saveState);
    // A successful connect loads the user's default period; if none is loaded afterwards, the user
    // is asked. The call is queued, so the dialog opens from the event loop and not inside this
    // method, whose caller is still waiting for the result.
    if (result && periodAvailable() && !mainModule().period->loaded())
        QMetaObject::invokeMethod(this, "MainSelectPeriod", Qt::QueuedConnection);
    return result;
}

void TMainWindow::FormShow()
{
    // The start picture goes before anything of the start can fail, and is
    // unmapped at once: a deferred delete waits for a loop level that a
    // dialog of the start may never leave, and a mapped picture would keep
    // the program running after the main window closed.
    if (QWidget* logo = StartingLogoWindow()) {
        logo->hide();
        logo->deleteLater();
    }
    // The slot is emptied so that another showing of the window does not touch the old picture.
    SetStartingLogoWindow(nullptr);
    TVelAbstractDBAppWindow::FormShow();
    // Fills the period panel for the first time with the description of the period the start has
    // loaded.
    FormResize();
    TMainDataModule& m = mainModule();
    // Queued, so the window is shown before the choice of the period opens over it. Without a
    // connection nothing is asked.
    if (m.Connection->Connected() && m.period && !m.period->loaded())
        QMetaObject::invokeMethod(this, "MainSelectPeriod", Qt::QueuedConnection);
    // One station at most is opened: with both switches present the touchscreen wins.
    if (commandLineSwitch(QStringLiteral("touchscreen")))
        QMetaObject::invokeMethod(this, "MainTouchscreen", Qt::QueuedConnection);
    else if (commandLineSwitch(QStringLiteral("vydej")))
        QMetaObject::invokeMethod(this, "MainDispensing", Qt::QueuedConnection);
}

namespace {
// Watches the picture without owning it: when the widget is destroyed elsewhere, the pointer turns
// to null and FormShow finds nothing to hide.
QPointer<QWidget>& startingLogo()
{
    static QPointer<QWidget> logo;
    return logo;
}
}

// The widget has to live on the heap, since FormShow disposes of it with deleteLater.
void TMainWindow::SetStartingLogoWindow(QWidget* logo)
{
    startingLogo() = logo;
}

QWidget* TMainWindow::StartingLogoWindow()
{
    return startingLogo();
}

void TMainWindow::resizeEvent(QResizeEvent* event)
{
    TVelAbstractDBAppWindow::resizeEvent(event);
    FormResize();
}

// Serves as the refresh of the period panel too: the commands that change the period call it for
// the text, not for the size.
void TMainWindow::FormResize()
{
    // The first panel may take what the period panel leaves. In a window narrower than that panel
    // the difference is negative, and 0 is used, as Qt accepts no negative maximum.
    ExtendedStatusPanel0->setMaximumWidth(std::max(0, width() - TPeriodStatusPanel::Width));
    const TMainDataModule* m = MainDM();
    ExtendedStatusPanel1->setText(m && m->period ? m->period->description() : QString());
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ExtendedStatusBar || watched == ExtendedStatusPanel0 || watched == ExtendedStatusPanel1) {
        // Both kinds of event are mouse events, which makes the cast below valid.
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QWidget* w = static_cast<QWidget*>(watched);
            // Positions arrive in the coordinates of the widget that was hit, so they are turned
            // into those of the bar. A click at x = 10 in a period panel that begins at 600 gives
            // 610.
            ExtendedStatusBarMousePosX = w->mapTo(ExtendedStatusBar, mouse->position().toPoint()).x();
            // The position is compared with the left edge only, so the bar to the right of the
            // panel reacts as well. A disabled action is tested here, and the click then goes on
            // to the frame.
            if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton
                && ExtendedStatusBarMousePosX >= ExtendedStatusPanel1->geometry().left() && A_Obdobi->isEnabled()) {
                A_Obdobi->trigger();
                // The click is used up; moves and other clicks are merely recorded and passed on.
                return true;
            }
        }
    }
    return TVelAbstractDBAppWindow::eventFilter(watched, event);
}

void TMainWindow::A_ZalohovaniDatabazeExecute()
{
    // The pause lets open menus and waiting repaints finish before the backup keeps the thread
    // busy; compression and restructuring begin the same way.
    pauseBeforeDatabaseJob();
    TVelAbstractDBAppWindow::A_ZalohovaniDatabazeExecute();
}

void TMainWindow::A_KomprimaceDatabazeExecute()
{
    pauseBeforeDatabaseJob();
    TVelAbstractDBAppWindow::A_KomprimaceDatabazeExecute();
}

void TMainWindow::A_RestrukturalizaceDatabazeExecute()
{
    pauseBeforeDatabaseJob();
    TVelAbstractDBAppWindow::A_RestrukturalizaceDatabazeExecute();
    // With true the global settings are read again from the restructured database before the stamp
    // is tested, so an existing one is found and kept. If the restructuring throws, this line is
    // not reached.
    mainModule().setInstallationTimestamp(true);
}

// ---------------------------------------------------------------- the period

void TMainWindow::MainSelectPeriod()
{
    // Invoked by name from FormShow and ReconnectToDatabase, so a new name has to be changed in
    // those texts as well; the compiler does not check them. If the structure is not loaded
    // correctly or no period can be chosen, it does nothing.
    TMainDataModule& m = mainModule();
    if (m.structure && m.structure->DBStructureCorrectlyLoadedFromDatabase() && m.period && m.period->canSelectPeriod())
        A_ObdobiExecute();
}

void TMainWindow::A_ObdobiExecute()
{
    TMainDataModule& m = mainModule();
    if (!m.period)
        return;
    // Has to come before the closing: it records which windows are open, and afterwards there
    // would be none left to record.
    SaveLastOpenedChildWindows();
    CloseAllNonModalForms();
    pauseBeforeDatabaseJob();
    // Shared by success and failure: reopens the windows, refreshes the panel's text and repaints.
    // A cancelled choice that returns normally takes the same way.
    auto restore = [this] {
        RestoreLastOpenedChildWindows();
        FormResize();
        update();
    };
    try {
        m.period->selectPeriod(false);
    } catch (...) {
        // Without this a failed choice would leave the user with the child windows closed; the
        // error still goes on to the caller.
        restore();
        throw;
    }
    restore();
}

void TMainWindow::A_Uzavrit_Otevrit_ObdobiExecute()
{
    TMainDataModule& m = mainModule();
    // The shortcut reaches this without a menu entry: the right is checked here.
    if (!m.period || !m.security || !m.security->admin)
        return;
    pauseBeforeDatabaseJob();
    try {
        // This is the new state, the opposite of the current one: an open period gives true and is
        // closed by the next line. The log text is chosen by it too.
        const bool closed = !m.period->isClosed();
        m.period->setIsClosed(closed);
        // Written after the change, so a change that fails leaves no record of something that did
        // not happen.
        m.addRecordToLog(Format(closed ? QStringLiteral("Období: %s uzavřeno") : QStringLiteral("Období: %s otevřeno"),
                             { m.period->description() }),
            kPeriodCategory, QString());
    } catch (...) {
        // The change may have taken effect before the error, for instance when only the log
        // failed, so the panel is refreshed here as well.
        FormResize();
        update();
        throw;
    }
    FormResize();
    update();
}

// ---------------------------------------------------------------- payroll

void TMainWindow::runPayrollAgent(const QStringList& arguments)
{
    // One argument each: blanks and quotes in names and codes add no switch.
    TAgentExecutor executor(PayrollAgent, arguments, OsProgramFolder());
    // Goes through the data module's common launcher, so an installed runner receives the payroll
    // jobs too. The built-in way returns only after the agent has ended.
    TMainDataModule::RunAgent(executor);
}

void TMainWindow::A_ImportDatZMezdExecute()
{
    QVariantMap args;
    // The choosing form returns its decision as the value and the chosen definition under "name"
    // in the map; without a confirmation no agent is started.
    if (!callEntry(QStringLiteral("TVyberImportuForm"), QStringLiteral("TVyberImportuForm"), args).toBool())
        return;
    const QString name = args.value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        return;
    TMainDataModule& m = mainModule();
    // The import passes 1 as its first argument where A_ExportExecute passes 0 to the same agent.
    // The agent gets the user and the time-out on its command line, as it runs as a program of its
    // own.
    runPayrollAgent({ QStringLiteral("1"), QStringLiteral("-name:") + name, QStringLiteral("-alwaysLog"),
        QStringLiteral("-user:") + m.userName(),
        QStringLiteral("-ct:") + QString::number(m.Connection->ConnectionTimeout) });
}

void TMainWindow::A_ExportExecute()
{
    TMainDataModule& m = mainModule();
    if (!m.period)
        return;
    const QString openPeriod
        = QStringLiteral("Aktuální období je otevřené. Export dat do mezd lze provést jen v uzavřeném období!");
    // Read once, before any dialog, so that all later tests of this run use the same answer.
    const bool closed = m.period->isClosed();
    // Without a definition that allows it, nothing is chosen in an open period.
    if (!closed && m.settings) {
        // Looks for a single definition that may run in an open period. If there is none, the user
        // is told at once instead of after choosing; a missing list of exports counts as none.
        bool anyAllowed = false;
        if (const TGConfigurationContainer* exports = m.settings->exportyCCF())
            for (qint32 i = 0; i < exports->currentCount(); ++i)
                if (const TGConfigurationContainer* d = exports->currentItems(i); d && d->isContainer()
                    && d->currentGetBooleanDefault(QStringLiteral("AllowExportInOpenPeriod"), false))
                    anyAllowed = true;
        if (!anyAllowed)
            throw Exception(openPeriod);
    }
    QVariantMap args;
    if (!callEntry(QStringLiteral("TVyberExportuForm"), QStringLiteral("TVyberExportuForm"), args).toBool())
        return;
    // Names come back as one text divided by semicolons, so a name cannot hold one itself. "A;;B;"
    // gives A and B, and an empty text gives no export.
    const QStringList names
        = args.value(QStringLiteral("names")).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TGConfigurationContainer* exports = m.settings ? m.settings->exportyCCF() : nullptr;
    // Finds a chosen definition or throws, so the callers can use the result without a null test.
    // An element that is not a container counts as missing.
    auto definitionOf = [&](const QString& name) -> TGConfigurationContainer* {
        TGConfigurationContainer* d = exports ? exports->currentFindElement(name) : nullptr;
        if (!d || !d->isContainer())
            throw Exception(
                Format(QStringLiteral("Definice exportu dat do mezd s názvem \"%s\" neexistuje!"), { name }));
        return d;
    };
    // The pre-check proved that some definition is allowed, not that the chosen ones are. All of
    // them are tested before the first agent starts, so a forbidden one does not stop the run
    // halfway.
    if (!closed)
        for (const QString& name : names)
            if (!definitionOf(name)->currentGetBooleanDefault(QStringLiteral("AllowExportInOpenPeriod"), false))
                throw Exception(openPeriod);
    // The agents run one after another in the order of the names; an error in a later definition
    // does not undo the exports already made.
    for (const QString& name : names) {
        TGConfigurationContainer* d = definitionOf(name);
        QString codes = d->currentGetStringDefault(QStringLiteral("KodyRozdeleni"), QString());
        // The user is asked only when the definition is limited to chosen divisions and also
        // allows choosing them before the export; otherwise its stored codes are used.
        if (d->currentGetBooleanDefault(QStringLiteral("JenZvoleneRozdeleni"), false)
            && d->currentGetBooleanDefault(QStringLiteral("VolbaRozdeleniPredExportem"), false)) {
            // The stored codes are offered as the initial choice; a definition without a type of
            // division uses 7.
            QVariantMap choice { { QStringLiteral("typRozdeleni"),
                                     d->currentGetIntegerDefault(QStringLiteral("TypRozdeleni"), 7) },
                { QStringLiteral("kody"), codes } };
            // Refusing the choice ends the whole command, including the definitions that would
            // follow, not just this one.
            if (!callEntry(QStringLiteral("TVyberRozdeleniForm"), QStringLiteral("TVyberRozdeleniForm"), choice)
                     .toBool())
                return;
            // Replaces the codes for this run alone; the definition keeps its own.
            codes = choice.value(QStringLiteral("kody")).toString();
        }
        // The period is passed as the year and month of its first day. The list of codes is passed
        // even when empty, as a switch with nothing behind the colon.
        runPayrollAgent({ QStringLiteral("0"), QStringLiteral("-name:") + name,
            QStringLiteral("-period:") + FormatDateTime(QStringLiteral("yyyy-mm"), m.period->firstDay()),
            QStringLiteral("-SubDivList:") + codes, QStringLiteral("-alwaysLog"),
            QStringLiteral("-user:") + m.userName(),
            QStringLiteral("-ct:") + QString::number(m.Connection->ConnectionTimeout) });
    }
}

// ---------------------------------------------------------------- other jobs

void TMainWindow::A_ImportVzorkuDatabazeExecute()
{
    QVariantMap args;
    if (!callEntry(QStringLiteral("TDBSammpleImportForm"), {}, args).toBool())
        return;
    // The import replaces data under the running program, so the connection is made anew; after a
    // refused or cancelled import the old one simply stays.
    if (!ReconnectToDatabase(false)) {
        // Set before close(), because Qt delivers the close event inside that call and its
        // handling can then already see the flag.
        reloginFailed = true;
        close();
    }
}

void TMainWindow::A_VyuctovaniExecute()
{
    // The settlement covers more than the current period, so it starts only after a confirmation.
    // The command waits for the agent in doAccountProcessing.
    if (QuestMsg(QStringLiteral("Opravdu si přejete provést vyúčtování všech otevřených období?"), true))
        mainModule().doAccountProcessing();
}

void TMainWindow::A_ImportLogSouboruTerminaluExecute()
{
    TFileRequest request;
    request.kind = TFileDialogKind::Open;
    request.owner = this;
    const QString file = DialogService().chooseFile(request);
    // An empty name means that the file dialog was cancelled.
    if (file.isEmpty())
        return;
    if (!QuestMsg(Format(QStringLiteral("Opravdu si přejete importovat log soubor: \"%s\"?"), { file }), false))
        return;
    // The file's name goes in and the messages come back in the same map under "errors". A missing
    // value reads as an empty list and counts as success; the return value of the entry is not
    // used.
    QVariantMap args { { QStringLiteral("fileName"), file } };
    callEntry(QStringLiteral("ImportTerminalLogFile"), {}, args);
    const QStringList errors = args.value(QStringLiteral("errors")).toStringList();
    TMainDataModule& m = mainModule();
    if (errors.isEmpty()) {
        // Success is logged with the file as its detail, so the log shows which file was imported.
        m.addRecordToLog(QStringLiteral("Import LOGu terminálu"), kImportExportCategory, file);
        InfoMsg(QStringLiteral("Import proběhl úspěšně!"));
    } else {
        // The detail holds the file on the first line and one message on each further line: two
        // errors give three lines. The log is written before the viewer opens, so it does not
        // depend on the user closing it.
        m.addRecordToLog(QStringLiteral("Chyby při importu LOGu terminálu"), kImportExportCategory,
            file + QStringLiteral("\r\n") + errors.join(QStringLiteral("\r\n")));
        ShowStringListViewer(QStringLiteral("Seznam hlášení"), errors);
    }
}

void TMainWindow::OpenTouchscreenStation()
{
    QVariantMap args;
    callEntry(QStringLiteral("TTouchScreen_CekaniNaKartu_Form"), {}, args);
}

void TMainWindow::OpenDispensingStation()
{
    TMainDataModule& m = mainModule();
    // The station starts with the terminal of the settings, the same one that withReadingTerminal
    // uses. With no settings or no terminal chosen an empty code is passed on, without an error
    // here.
    QVariantMap args { { QStringLiteral("kodTerminalu"),
        m.settings ? m.settings->kodTerminaluProNacitaniKoduIDMedia() : QString() } };
    callEntry(QStringLiteral("TVydejForm"), {}, args);
}

// Reached by name from the queued call in FormShow, so its name has to match the text there; the
// same holds for MainDispensing.
void TMainWindow::MainTouchscreen()
{
    OpenTouchscreenStation();
}

void TMainWindow::MainDispensing()
{
    OpenDispensingStation();
}
