#pragma once

#include "platform/os/OsEnvironment.h"
#include "platform/os/OsInstallation.h"

#include "ADBApp.h"

#include <QColor>
#include <QPixmap>

class QStatusBar;
class TVelAbstractDataModule;

// Where the parts of the maker's background go in the painted area.
struct TVelBackgroundLayout {
    QRect strip; // the picture strip; empty without a top picture
    QRect firstColor; // filled with backcolor1 (without a strip)
    QRect secondColor; // filled with backcolor2
    QRect top, middle, bottom; // the strip's pictures
    QRect logo;
    int organisationTop = 0; // first line of the organisation block
    int textRight = 0; // where the organisation's lines end
};
TVelBackgroundLayout VelBackgroundLayout(
    const QRect& area, const QSize& top, const QSize& middle, const QSize& bottom, const QSize& logo);

// The main window of every program of the product line: the painted
// background with its pictures, logo and the organisation that runs the
// program, the extended status bar, the organisation profile, backup on
// exit, the data backup and restore of file databases and the help menu.
class TVelAbstractDBAppWindow : public TAbstractDBAppWindow {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVelAbstractDBAppWindow")
public:
    explicit TVelAbstractDBAppWindow(QWidget* owner = nullptr);

    QColor backcolor1, backcolor2;
    QStatusBar* ExtendedStatusBar = nullptr;
    QLabel* ExtendedStatusPanel0 = nullptr;
    QPixmap ImageLogo, Image_App_Top, Image_App_Mid, Image_App_Bottom, ImageToolbarLogo;

    QAction *MI_UdajeZpracovavaneFirmy = nullptr, *MI_Napoveda_ObsahNapovedy = nullptr,
            *MI_Napoveda_KontextovaNapoveda = nullptr, *MI_Napoveda_Helpdesk = nullptr,
            *MI_Napoveda_CoJeNoveho = nullptr, *MI_Napoveda_OAplikaci = nullptr;
    QMenu* MI_VelNapoveda = nullptr;
    QAction *A_UdajeZpracovavaneFirmy = nullptr, *A_ZalohovaniPriUkonceni = nullptr,
            *A_Napoveda_ObsahNapovedy = nullptr, *A_Napoveda_KontextovaNapoveda = nullptr,
            *A_Napoveda_Helpdesk = nullptr, *A_Napoveda_CoJeNoveho = nullptr, *A_Napoveda_OAplikaci = nullptr;

    // The organisation text colour (silver).
    static QColor organisationTextColor();

    QString getMainWindowCaption() override;
    IAdministration::TComputerRosterColumnProvider getComputerRosterColumns() override;
    QPixmap GetToolBarLogo() const override { return ImageToolbarLogo; }
    bool PaintClientBackground(QPainter& painter, const QRect& rect) override;
    bool FormCloseQuery() override;
    void A_ZalohovaniDatabazeExecute() override;
    void A_ObnovaDatabazeZeZalohyExecute() override;
    TAdministrationEntry backupEntry() const override;
    TAdministrationEntry restoreEntry() const override;

    virtual QPixmap GetBackgroundLogo();
    virtual QString GetBackgroundTitle();
    virtual QRect GetPictureStripRect(const QRect& area);
    virtual void PaintPictureStrip(QPainter& painter, const QRect& area);
    virtual void PaintLogo(QPainter& painter, const QRect& area);
    virtual void PaintTitle(QPainter& painter, const QRect& area);
    virtual void PaintOrganisationInfo(QPainter& painter, const QRect& area);

    void A_UdajeZpracovavaneFirmyExecute();
    void A_ZalohovaniPriUkonceniExecute();
    void A_Napoveda_ObsahNapovedyExecute();
    void A_Napoveda_KontextovaNapovedaExecute();
    void A_Napoveda_HelpdeskExecute();
    // Raises "Chyba při načtení souboru: <name> !" when the file cannot be read.
    void A_Napoveda_CoJeNovehoExecute();
    void A_Napoveda_OAplikaciExecute();

    // The help page of a help context in the "help" folder beside the
    // program, inside the folder of the application's help set when one is set.
    static QUrl helpPage(int helpContext, const QString& programFolder = OsShippedFilesFolder());
    // Opens the page of a help context in the desktop's browser; a context
    // without a page of its own opens the contents. Raises "Soubor nápovědy
    // <name> nenalezen!" when not even the contents exist and "Nápovědu
    // <name> nelze otevřít v prohlížeči!" when no browser takes the page, so that a help
    // command never passes in silence.
    static void OpenHelpPage(int helpContext, const QString& programFolder = OsShippedFilesFolder());
    // The program's help set (a folder of pages in "help"); empty by default.
    static void SetApplicationHelpFile(const QString& helpSet);
    static QString ApplicationHelpFile();

private:
    TVelBackgroundLayout layoutFor(const QRect& area) const;
    TVelAbstractDataModule& velModule() const;
    QAction* newVelAction(const char* name, const QString& caption, const QString& hint, int helpContext,
        void (TVelAbstractDBAppWindow::*handler)());
    bool fileDatabase() const;
};
