/*
 * Builds the main window around the frame's client area and paints its background from one
 * calculated layout. VelBackgroundLayout turns the area and the picture sizes into rectangles, and
 * paint steps ask for them afresh through layoutFor, so a replaced picture counts from the next
 * paint on. The main data module must exist before the window; its ProcessedFirm supplies the name
 * in the caption, the status panel and the background. Backup and restore branch on fileDatabase:
 * Access and SQLite use the data module's own dialogs, other databases the inherited commands.
 * Help commands turn a context number into a local HTML page.
 */
#include "VelDBApp.h"
#include "frame/ElidedLabel.h"

#include "VelADMod.h"
#include "VelAboutDialog.h"
#include "VelComputerRosterForm.h"

#include "database/DBStructureFile.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/OsInstallation.h"
#include "platform/ui/DialogService.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

TVelBackgroundLayout VelBackgroundLayout(
    const QRect& area, const QSize& top, const QSize& middle, const QSize& bottom, const QSize& logo)
{
    TVelBackgroundLayout l;
    // QRect::right() and bottom() give the last pixel inside, so the edges just past the area are
    // summed here: left 0 and width 800 give 800, not 799.
    const int areaRight = area.left() + area.width();
    const int areaBottom = area.top() + area.height();
    if (!top.isEmpty())
        l.strip = QRect(area.left(), area.top(), top.width(), area.height());
    const int stripRight = l.strip.isEmpty() ? area.left() : l.strip.left() + l.strip.width();
    int secondLeft = stripRight;
    if (l.strip.isEmpty()) {
        // Without a strip, a fixed band of 150 pixels takes its place. An area 800 wide leaves 650
        // for the second colour; one only 100 wide leaves 0, because std::max below keeps the
        // width from going negative.
        l.firstColor = QRect(area.left(), area.top(), 150, area.height());
        secondLeft = area.left() + 150;
    }
    l.secondColor = QRect(secondLeft, area.top(), std::max(0, areaRight - secondLeft), area.height());
    if (!l.strip.isEmpty()) {
        l.top = QRect(l.strip.topLeft(), top);
        const int topBottom = area.top() + top.height();
        // The bottom picture sits on the area's lower edge but never covers the top one. With
        // height 600, top 200 and bottom 150 it starts at 450 and the middle fills 250 pixels;
        // with height 300 it starts at 200, right under the top picture, and the middle is left
        // empty.
        const int bottomTop = std::max(topBottom, areaBottom - bottom.height());
        if (!bottom.isEmpty())
            l.bottom = QRect(QPoint(l.strip.left(), bottomTop), bottom);
        if (!middle.isEmpty() && bottomTop > topBottom)
            l.middle = QRect(l.strip.left(), topBottom, middle.width(), bottomTop - topBottom);
    }
    if (!logo.isEmpty()) {
        // The logo keeps 20 pixels from the right edge, but staying 20 pixels clear of the strip
        // comes first. With an area 300 wide, a strip of 200 and a logo of 120, the candidates are
        // 160, 220 and 20, so it starts at 220 and runs past the area.
        const int x = std::max({ areaRight - 20 - logo.width(), stripRight + 20, area.left() + 20 });
        l.logo = QRect(QPoint(x, area.top()), logo);
    }
    // Both branches meet at height 330, where 330 - 180 is the same 150 as the fixed offset, so
    // the block does not jump while the window is resized. In lower areas it stays at 150 and may
    // fall below the visible part.
    l.organisationTop = area.height() >= 330 ? areaBottom - 180 : area.top() + 150;
    l.textRight = areaRight - 20;
    return l;
}

QColor TVelAbstractDBAppWindow::organisationTextColor()
{
    return QColor(192, 192, 192);
}

TVelAbstractDBAppWindow::TVelAbstractDBAppWindow(QWidget* owner)
    : TAbstractDBAppWindow(owner)
{
    originalMainWinCaption = windowTitle();
    // This check comes before any widget or action is created, so a wrong start order fails at
    // once with a clear message and not later in painting.
    if (!VelMainDataModule())
        throw Exception(QStringLiteral("V databázové aplikaci musí být před hlavním oknem aplikace (potomkem třídy "
                                       "TVelAbstractDBAppWindow), automaticky vytvořený datamodul jako potomek třídy "
                                       "TVelAbstractDataModule!"));
    setObjectName(QStringLiteral("VelAbstractDBAppWindow"));
    backcolor1 = QColor(32, 74, 146);
    backcolor2 = QColor(119, 117, 123);

    // The extended status bar sits above the frame's one, under the client area.
    ExtendedStatusBar = new QStatusBar(this);
    ExtendedStatusBar->setObjectName(QStringLiteral("ExtendedStatusBar"));
    ExtendedStatusBar->setSizeGripEnabled(false);
    ExtendedStatusPanel0 = new TElidedLabel(QStringLiteral("Zpracovávaná firma"), ExtendedStatusBar);
    ExtendedStatusPanel0->setObjectName(QStringLiteral("ExtendedStatusPanel0"));
    ExtendedStatusBar->addWidget(ExtendedStatusPanel0, 1);
    // QMainWindow deletes its old central widget when another is set. The frame's widget is
    // therefore taken out first and handed to the holder's layout, which becomes responsible for
    // its place; its stretch of 1 gives it the spare height above the status bar.
    QWidget* central = takeCentralWidget();
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("ClientHolder"));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(central, 1);
    layout->addWidget(ExtendedStatusBar);
    setCentralWidget(holder);

    A_UdajeZpracovavaneFirmy = newVelAction("A_UdajeZpracovavaneFirmy", QStringLiteral("Údaje zpracovávané &firmy"),
        QStringLiteral("Nastavení údajů zpracovávané firmy"), 1081,
        &TVelAbstractDBAppWindow::A_UdajeZpracovavaneFirmyExecute);
    // No menu item is made for this action here. FormCloseQuery triggers it, and only while it is
    // enabled.
    A_ZalohovaniPriUkonceni
        = newVelAction("A_ZalohovaniPriUkonceni", QStringLiteral("Zálohování při ukončení aplikace"), {}, 0,
            &TVelAbstractDBAppWindow::A_ZalohovaniPriUkonceniExecute);
    A_Napoveda_ObsahNapovedy = newVelAction("A_Napoveda_ObsahNapovedy", QStringLiteral("Obsah nápovědy"),
        QStringLiteral("Obsah nápovědy"), 2950, &TVelAbstractDBAppWindow::A_Napoveda_ObsahNapovedyExecute);
    A_Napoveda_KontextovaNapoveda = newVelAction("A_Napoveda_KontextovaNapoveda", QStringLiteral("Kontextová nápověda"),
        QStringLiteral("Kontextová nápověda"), 2955, &TVelAbstractDBAppWindow::A_Napoveda_KontextovaNapovedaExecute);
    A_Napoveda_KontextovaNapoveda->setShortcut(QKeySequence(Qt::Key_F1));
    A_Napoveda_Helpdesk = newVelAction("A_Napoveda_Helpdesk", QStringLiteral("Helpdesk"), QStringLiteral("Helpdesk"),
        2975, &TVelAbstractDBAppWindow::A_Napoveda_HelpdeskExecute);
    A_Napoveda_CoJeNoveho = newVelAction("A_Napoveda_CoJeNoveho", QStringLiteral("&Co je v programu nového?"),
        QStringLiteral("Zobrazí seznam úprav v programu podle jednotlivých verzí"), 2960,
        &TVelAbstractDBAppWindow::A_Napoveda_CoJeNovehoExecute);
    A_Napoveda_OAplikaci = newVelAction("A_Napoveda_OAplikaci", QStringLiteral("O aplikaci..."),
        QStringLiteral("Zobrazí informační formulář aplikace"), 2965,
        &TVelAbstractDBAppWindow::A_Napoveda_OAplikaciExecute);

    // Remembered before the new item is added, so that the menu can begin with the new item, a
    // separator and then the former entries. removeAction only detaches the item and does not
    // delete it. In an empty menu value(0) gives null, and inserting before null appends.
    QAction* first = SpravaDatabaze->actions().value(0);
    MI_UdajeZpracovavaneFirmy
        = addMenuItem(SpravaDatabaze, QStringLiteral("MI_UdajeZpracovavaneFirmy"), A_UdajeZpracovavaneFirmy);
    SpravaDatabaze->removeAction(MI_UdajeZpracovavaneFirmy);
    SpravaDatabaze->insertAction(first, MI_UdajeZpracovavaneFirmy);
    SpravaDatabaze->insertSeparator(first)->setObjectName(QStringLiteral("VelSpravaDatabazeSeparator"));

    MI_VelNapoveda = new QMenu(QStringLiteral("&Nápověda"), MainMenu);
    MI_VelNapoveda->setObjectName(QStringLiteral("MI_VelNapoveda"));
    MI_VelNapoveda->menuAction()->setObjectName(QStringLiteral("MI_VelNapoveda"));
    MI_VelNapoveda->menuAction()->setProperty("HelpContext", 2970);
    MI_VelNapoveda->menuAction()->setProperty("GroupIndex", 50);
    MainMenu->addMenu(MI_VelNapoveda);
    MI_Napoveda_ObsahNapovedy
        = addMenuItem(MI_VelNapoveda, QStringLiteral("MI_Napoveda_ObsahNapovedy"), A_Napoveda_ObsahNapovedy);
    MI_Napoveda_KontextovaNapoveda
        = addMenuItem(MI_VelNapoveda, QStringLiteral("MI_Napoveda_KontextovaNapoveda"), A_Napoveda_KontextovaNapoveda);
    MI_Napoveda_Helpdesk = addMenuItem(MI_VelNapoveda, QStringLiteral("MI_Napoveda_Helpdesk"), A_Napoveda_Helpdesk);
    MI_VelNapoveda->addSeparator()->setObjectName(QStringLiteral("NapovedaSeparator1"));
    MI_Napoveda_CoJeNoveho
        = addMenuItem(MI_VelNapoveda, QStringLiteral("MI_Napoveda_CoJeNoveho"), A_Napoveda_CoJeNoveho);
    MI_VelNapoveda->addSeparator()->setObjectName(QStringLiteral("NapovedaSeparator2"));
    MI_Napoveda_OAplikaci = addMenuItem(MI_VelNapoveda, QStringLiteral("MI_Napoveda_OAplikaci"), A_Napoveda_OAplikaci);

    // The availability tests are passed as functions, not as finished results, so requireService
    // decides when they run.
    requireService(A_Napoveda_Helpdesk, [] { return AdministrationAvailable(TAdministrationEntry::Helpdesk); });
    requireService(
        A_ZalohovaniPriUkonceni, [] { return AdministrationAvailable(TAdministrationEntry::Archivace); });
}

// The handlers take no argument, so Qt drops the checked flag of triggered. With the window as
// receiver, the connection ends when the window is destroyed.
QAction* TVelAbstractDBAppWindow::newVelAction(const char* name, const QString& caption, const QString& hint,
    int helpContext, void (TVelAbstractDBAppWindow::*handler)())
{
    QAction* a = newCategoryAction(name, caption, hint, helpContext, QStringLiteral("VelAbstractDBAppWindow"));
    connect(a, &QAction::triggered, this, handler);
    return a;
}

// The module is looked up on each call and no pointer is kept. Callers get a reference and need no
// null test, but must expect the exception, in painting too.
TVelAbstractDataModule& TVelAbstractDBAppWindow::velModule() const
{
    TVelAbstractDataModule* m = VelMainDataModule();
    if (!m)
        throw Exception(QStringLiteral("Datový modul aplikace neexistuje!"));
    return *m;
}

bool TVelAbstractDBAppWindow::fileDatabase() const
{
    const TConnectedDatabaseType db = velModule().getDatabaseType();
    return db == cdtAccess || db == cdtSQLite;
}

// Without a processed firm the brackets stay and the caption ends in " - []".
QString TVelAbstractDBAppWindow::getMainWindowCaption()
{
    const TVelAbstractDataModule& m = velModule();
    return TAbstractDBAppWindow::getMainWindowCaption() + QStringLiteral(" - [")
        + (m.ProcessedFirm ? m.ProcessedFirm->nazev1 : QString()) + QLatin1Char(']');
}

IAdministration::TComputerRosterColumnProvider TVelAbstractDBAppWindow::getComputerRosterColumns()
{
    return VelComputerRosterColumns(velModule().Connection.get());
}

// ---------------------------------------------------------------- background

QPixmap TVelAbstractDBAppWindow::GetBackgroundLogo()
{
    // A null pixmap sends PaintTitle on to the text title; an override that returns a picture
    // replaces that text.
    return {};
}

QString TVelAbstractDBAppWindow::GetBackgroundTitle()
{
    return {};
}

TVelBackgroundLayout TVelAbstractDBAppWindow::layoutFor(const QRect& area) const
{
    return VelBackgroundLayout(
        area, Image_App_Top.size(), Image_App_Mid.size(), Image_App_Bottom.size(), ImageLogo.size());
}

QRect TVelAbstractDBAppWindow::GetPictureStripRect(const QRect& area)
{
    return layoutFor(area).strip;
}

bool TVelAbstractDBAppWindow::PaintClientBackground(QPainter& painter, const QRect& rect)
{
    // The client area of the multi-document area is already the window
    // less the quick menu, its splitter and the bars.
    const TVelBackgroundLayout l = layoutFor(rect);
    // The test goes through the virtual method, so an override that reports a strip also takes
    // over painting the first colour's area. Both fills must precede the pictures and texts, which
    // they would otherwise cover.
    if (GetPictureStripRect(rect).isEmpty())
        painter.fillRect(l.firstColor, backcolor1);
    painter.fillRect(l.secondColor, backcolor2);
    PaintPictureStrip(painter, rect);
    PaintLogo(painter, rect);
    PaintTitle(painter, rect);
    PaintOrganisationInfo(painter, rect);
    const TVelAbstractDataModule& m = velModule();
    const QString name = m.ProcessedFirm ? m.ProcessedFirm->nazev1 : QString();
    // Painting is what brings the status panel up to date. The comparison avoids setText, and the
    // layout work and repaint it may cause, on each paint with an unchanged name.
    if (ExtendedStatusPanel0->text() != name)
        ExtendedStatusPanel0->setText(name);
    return true;
}

void TVelAbstractDBAppWindow::PaintPictureStrip(QPainter& painter, const QRect& area)
{
    const TVelBackgroundLayout l = layoutFor(area);
    if (l.strip.isEmpty())
        return;
    painter.drawPixmap(l.top.topLeft(), Image_App_Top);
    if (!l.bottom.isEmpty())
        painter.drawPixmap(l.bottom.topLeft(), Image_App_Bottom);
    // Given a rectangle, drawPixmap stretches the picture to fill it; the top and bottom pictures
    // are drawn from a point and keep their size.
    if (!l.middle.isEmpty())
        painter.drawPixmap(l.middle, Image_App_Mid);
}

void TVelAbstractDBAppWindow::PaintLogo(QPainter& painter, const QRect& area)
{
    const TVelBackgroundLayout l = layoutFor(area);
    if (!l.logo.isEmpty())
        painter.drawPixmap(l.logo.topLeft(), ImageLogo);
}

void TVelAbstractDBAppWindow::PaintTitle(QPainter& painter, const QRect& area)
{
    const QPoint origin = area.topLeft();
    const QPixmap logo = GetBackgroundLogo();
    // A logo takes precedence over the title, which is then not even asked for.
    if (!logo.isNull()) {
        painter.drawPixmap(origin + QPoint(20, 70), logo);
        return;
    }
    const QString title = GetBackgroundTitle();
    if (title.isEmpty())
        return;
    QFont font(QStringLiteral("Times New Roman CE"));
    font.setPointSize(30);
    font.setBold(true);
    font.setItalic(true);
    painter.save();
    painter.setFont(font);
    // drawText takes the baseline, so the ascent is added to put the top of the text at 70. The
    // grey copy, 4 pixels right and 2 down, must be drawn first to lie behind the black one as a
    // shadow.
    const int ascent = QFontMetrics(font).ascent();
    painter.setPen(QColor(180, 180, 180));
    painter.drawText(origin + QPoint(24, 72 + ascent), title);
    painter.setPen(Qt::black);
    painter.drawText(origin + QPoint(20, 70 + ascent), title);
    painter.restore();
}

void TVelAbstractDBAppWindow::PaintOrganisationInfo(QPainter& painter, const QRect& area)
{
    const TVelBackgroundLayout l = layoutFor(area);
    const TVelAbstractDataModule& m = velModule();
    // Without a processed firm the heading is still drawn, above two empty lines.
    const QString lines[] = { QStringLiteral("Zpracovávaná firma"),
        m.ProcessedFirm ? m.ProcessedFirm->nazev1 : QString(), m.ProcessedFirm ? m.ProcessedFirm->nazev2 : QString() };
    painter.save();
    painter.setPen(organisationTextColor());
    for (int i = 0; i < 3; ++i) {
        QFont font(QStringLiteral("Tahoma"));
        font.setPointSize(i == 0 ? 8 : 10);
        font.setBold(i > 0);
        painter.setFont(font);
        const QFontMetrics fm(font);
        const int width = fm.horizontalAdvance(lines[i]);
        // Subtracting the measured width aligns the lines on the right: with textRight 780 and a
        // width of 120 the text starts at 660. The width depends on the font, so it is measured
        // anew for the heading and the larger bold names. Line tops are 15 pixels apart.
        painter.drawText(QPoint(l.textRight - width, l.organisationTop + 15 * i + fm.ascent()), lines[i]);
    }
    painter.restore();
}

// ---------------------------------------------------------------- commands

void TVelAbstractDBAppWindow::A_UdajeZpracovavaneFirmyExecute()
{
    velModule().processedFirmDialog();
    // The caption does not follow the firm's data by itself, and the background and status panel
    // take the name only while painting, hence the explicit repaint of the viewport.
    setWindowTitle(getMainWindowCaption());
    MdiArea->viewport()->update();
    update();
}

bool TVelAbstractDBAppWindow::FormCloseQuery()
{
    // The inherited query goes first, so a refused close offers no backup. Once it agrees, the
    // outcome of the backup does not stop the close. trigger() runs the handler directly, so it
    // has finished before this method returns.
    if (!TAbstractDBAppWindow::FormCloseQuery())
        return false;
    if (A_ZalohovaniPriUkonceni->isEnabled())
        A_ZalohovaniPriUkonceni->trigger();
    return true;
}

void TVelAbstractDBAppWindow::A_ZalohovaniPriUkonceniExecute()
{
    if (!fileDatabase() || !AdministrationAvailable(TAdministrationEntry::Archivace))
        return;
    bool backup = false;
    try {
        const TGConfigurationContainer* settings
            = ChildContainer(TAbstractDataModule::getMainConfigurationContainer(), QStringLiteral("BackupSetting"));
        // A missing container, a missing element or one that is not boolean all leave backup
        // false; isBoolean is tested before the value is read as one.
        const TGConfigurationContainer* e
            = settings ? settings->currentFindElement(QStringLiteral("backupFormOnCloseApplication")) : nullptr;
        backup = e && e->isBoolean() && e->asBoolean();
    } catch (const std::exception&) {
        // A damaged setting asks for no backup.
    }
    // The dialog is opened outside the try block, so its own errors reach the caller and are not
    // taken for a damaged setting.
    if (backup)
        velModule().backupDialog();
}

// This choice must match the branch in A_ZalohovaniDatabazeExecute, so that the reported entry
// belongs to the command that really runs. restoreEntry and the restore command form the same kind
// of pair.
TAdministrationEntry TVelAbstractDBAppWindow::backupEntry() const
{
    return fileDatabase() ? TAdministrationEntry::Archivace : TAbstractDBAppWindow::backupEntry();
}

TAdministrationEntry TVelAbstractDBAppWindow::restoreEntry() const
{
    return fileDatabase() ? TAdministrationEntry::Dearchivace : TAbstractDBAppWindow::restoreEntry();
}

void TVelAbstractDBAppWindow::A_ZalohovaniDatabazeExecute()
{
    if (!fileDatabase()) {
        TAbstractDBAppWindow::A_ZalohovaniDatabazeExecute();
        return;
    }
    velModule().backupDialog();
}

void TVelAbstractDBAppWindow::A_ObnovaDatabazeZeZalohyExecute()
{
    if (!fileDatabase()) {
        TAbstractDBAppWindow::A_ObnovaDatabazeZeZalohyExecute();
        return;
    }
    // Reconnecting is tried only after restoreDialog returns true; a false from it leaves the
    // window as it is. If the reconnection fails, the window goes on to closeAfterFailedRelogin.
    if (velModule().restoreDialog() && !ReconnectToDatabase(false))
        closeAfterFailedRelogin();
}

namespace {
// The set is shared by the whole process, not kept per window. As a local static it is created on
// first use, so it can be set even during the start-up of other static objects.
QString& applicationHelpSet()
{
    static QString set;
    return set;
}
}

void TVelAbstractDBAppWindow::SetApplicationHelpFile(const QString& helpSet)
{
    applicationHelpSet() = helpSet;
}

QString TVelAbstractDBAppWindow::ApplicationHelpFile()
{
    return applicationHelpSet();
}

// Context 2950 with the set "abc" gives "<programFolder>/help/abc/2950.html"; zero or a negative
// context gives "index.html". Whether the file exists is left to OpenHelpPage.
QUrl TVelAbstractDBAppWindow::helpPage(int helpContext, const QString& programFolder)
{
    const QString page = helpContext > 0 ? QString::number(helpContext) : QStringLiteral("index");
    const QString set = applicationHelpSet();
    return QUrl::fromLocalFile(programFolder + QStringLiteral("/help/")
        + (set.isEmpty() ? QString() : set + QLatin1Char('/')) + page + QStringLiteral(".html"));
}

void TVelAbstractDBAppWindow::OpenHelpPage(int helpContext, const QString& programFolder)
{
    QUrl page = helpPage(helpContext, programFolder);
    if (helpContext > 0 && !QFileInfo(page.toLocalFile()).isFile())
        page = helpPage(0, programFolder);
    // Taken after the fallback, so the messages name the page finally tried: when context 2950 and
    // the contents are both absent, the error shows the index page.
    const QString fileName = QDir::toNativeSeparators(page.toLocalFile());
    if (!QFileInfo(page.toLocalFile()).isFile())
        throw Exception(Format(QStringLiteral("Soubor nápovědy \"%s\" nenalezen!"), { fileName }));
    if (!OpenUrl(page))
        throw Exception(Format(QStringLiteral("Nápovědu \"%s\" nelze otevřít v prohlížeči!"), { fileName }));
}

void TVelAbstractDBAppWindow::A_Napoveda_ObsahNapovedyExecute()
{
    OpenHelpPage(0);
}

void TVelAbstractDBAppWindow::A_Napoveda_KontextovaNapovedaExecute()
{
    // The main window's own context counts only while no child window is active. An active child
    // without the property yields 0 and so opens the contents, not the main window's page.
    int context = property("HelpContext").toInt();
    if (QMdiSubWindow* active = MdiArea->activeSubWindow(); active && active->widget())
        context = active->widget()->property("HelpContext").toInt();
    OpenHelpPage(context);
}

void TVelAbstractDBAppWindow::A_Napoveda_HelpdeskExecute()
{
    // The pointer owns the service until helpdesk returns. When none can be created, the command
    // ends without a message.
    std::unique_ptr<IAdministration> administration = CreateAdministration();
    if (!administration)
        return;
    administration->helpdesk(
        this, ccf ? NeedChildContainer(ccf, QStringLiteral("THelpdeskForm")) : nullptr, MakerHelpdeskAddress());
}

void TVelAbstractDBAppWindow::A_Napoveda_CoJeNovehoExecute()
{
    const QString fileName = ShippedFileNamedAfterExecutable(QStringLiteral(".VER"));
    QStringList lines;
    try {
        // The missing file is raised inside the try block, so it gets the same outer message as a
        // failed read, with the particular reason kept as the inner exception.
        if (!QFileInfo(fileName).isFile())
            throw Exception(QStringLiteral("Soubor neexistuje."));
        lines = ReadEditedTextFileLines(fileName);
    } catch (const Exception& cause) {
        Exception failure(QStringLiteral("Chyba při načtení souboru: ") + fileName + QStringLiteral(" !"));
        failure.setInner(cause);
        throw failure;
    }
    ShowStringListViewer(QStringLiteral("Soubor změn v jednotlivých verzích aplikace"), lines);
}

void TVelAbstractDBAppWindow::A_Napoveda_OAplikaciExecute()
{
    // The dialog lives on the stack and is destroyed when this method ends, so execDialog must be
    // done with it by then. Its destructor detaches it from the window, which therefore does not
    // delete it a second time.
    TAboutDialog dialog(this);
    DialogService().execDialog(&dialog, mrCancel, dialog.windowTitle());
}
