#pragma once

#include "frame/VelDBApp.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>

class TMainDataModule;
class TMainWindow;

// Panel 1 of the extended status bar: the current period's description,
// underlined, behind the closed-period image while the period is closed.
class TPeriodStatusPanel : public QWidget {
    Q_OBJECT
public:
    TPeriodStatusPanel(TMainWindow* window, QWidget* parent);
    void setText(const QString& text);
    const QString& text() const { return m_text; }

    static constexpr int Width = 150;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TMainWindow* m_window;
    QString m_text;
};

// The canteen client's main window: the menus of every list, form and job of
// the canteen, the current accounting period in the extended status bar and
// its choice, closing and reopening, the payroll import and export agents,
// the terminal log import and the ordering and dispensing stations that the
// command line asks for.
//
// Windows and dialogs of the later libraries open through the frame's class
// registry by their class names; a command whose class or entry nobody
// registered is hidden. The modal entries it calls get the window as owner,
// a context of the window's settings container and these arguments:
//   TVyberImportuForm      out "name" (the import definition); answers true when confirmed
//   TVyberExportuForm      out "names" (export names separated by ';'); answers true when confirmed
//   TVyberRozdeleniForm    in "typRozdeleni" (Integer), in/out "kody" (division codes); false when cancelled
//   TVydejForm             in "kodTerminalu" (the terminal that reads identification media)
//   TDBSampleExportForm    in "className" ("TRefektaDBSampleExportForm")
//   TDBSammpleImportForm   answers true when a sample was imported
//   ImportTerminalLogFile  in "fileName", out "errors" (QStringList of error lines); runs on the main connection
//   others                 no arguments
class TMainWindow : public TVelAbstractDBAppWindow {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TMainWindow")
public:
    explicit TMainWindow(QWidget* owner = nullptr);
    ~TMainWindow() override;

    int ExtendedStatusBarMousePosX = 0;
    TPeriodStatusPanel* ExtendedStatusPanel1 = nullptr;
    TImageList ImageListQuickMenu;

    // ---- menus and entries of their own
    QMenu *MI_Nastaveni = nullptr, *MI_ImportExport = nullptr, *MI_Seznamy = nullptr, *MI_Stravovani = nullptr,
          *MI_Terminaly = nullptr, *MI_Stravenky = nullptr, *MI_Vystupy = nullptr;
    QAction *Stravovani_ObjednavkyOsob = nullptr, *MI_Stravovani_SaldaStravniku = nullptr;

    // ---- actions (category "MainWindow")
    QAction *A_Obdobi = nullptr, *A_Uzavrit_Otevrit_Obdobi = nullptr, *A_NastaveniAplikace = nullptr,
            *A_NastaveniPortalisu = nullptr, *A_ImportDatZMezd = nullptr, *A_Export = nullptr,
            *A_PristupoveSkupiny = nullptr, *A_SynchronizacePristSkupinPodleRozdeleniOsob = nullptr,
            *A_SpravcePresunuOsobNaRozdelenich = nullptr, *A_SkupinyActiveDirectory = nullptr,
            *A_RoleActiveDirectory = nullptr, *A_ExportVzorkuDatabaze = nullptr, *A_ImportVzorkuDatabaze = nullptr,
            *A_SeznamStravniku = nullptr, *A_SeznamPracovnichPomeru = nullptr, *A_Refekty = nullptr,
            *A_CenoveKategorie = nullptr, *A_TypyDennichJidel = nullptr, *A_StravovaciPlany = nullptr,
            *A_CelaJidla = nullptr, *A_DruhyJidel = nullptr, *A_Fotografie = nullptr, *A_TypyRozdeleni = nullptr,
            *A_Rozdeleni = nullptr, *A_BankovniUcty = nullptr, *A_ManualniVlozeniOdberuJidla = nullptr,
            *A_ManualniZmenaObjednavky = nullptr, *A_ManualniVkladVyberHotovosti = nullptr, *A_VydejJidla = nullptr,
            *A_ManualniVlozeniOdberuZbozi = nullptr, *A_Jidelnicek = nullptr, *A_SablonyJidelnicku = nullptr,
            *A_ObjednavkyOsob = nullptr, *A_HromadnaObjednavka = nullptr, *A_Objednavky = nullptr,
            *A_PrehledDennichObjednavek = nullptr, *A_PrehledPodleOsob = nullptr, *A_PuvodniOdber = nullptr,
            *A_ZruseneOdberyJidel = nullptr, *A_DenniDotace = nullptr, *A_MesicniDotace = nullptr,
            *A_Dotace_Osoby = nullptr, *A_UzavreniObjednavek = nullptr, *A_Vyuctovani = nullptr,
            *A_PohybNaUctu = nullptr, *A_SaldaStravniku = nullptr, *A_SeznamTerminalu = nullptr,
            *A_IdentifikacniMedia = nullptr, *A_NacitaniObjednavekZTerminalu = nullptr,
            *A_GenerovaniJidelnickuDoTerminalu = nullptr, *A_NacitaniVydanychJidelZTerminalu = nullptr,
            *A_GenerovaniVydejeDoTerminalu = nullptr, *A_NastaveniDataACasuTerminalu = nullptr,
            *A_VydejniMista = nullptr, *A_Touchscreen = nullptr, *A_Vydej = nullptr,
            *A_ImportLogSouboruTerminalu = nullptr, *A_VydejStravenek = nullptr, *A_PrijemStravenek = nullptr,
            *A_PohybyStravenek = nullptr, *A_TypyStravenek = nullptr, *A_ReportManager = nullptr;

    // The class or entry that an action opens; empty for the window's own commands.
    QString registeredNameOf(const QAction* action) const;
    // The menu items hidden when the window was made (the mapping of users uses them).
    QList<QAction*> getOriginalInvisibleMenuItems() const { return originalInvisibleMainMenuItems; }

    // ---- overrides
    const TImageList* GetQuickMenuImageList() override { return &ImageListQuickMenu; }
    int GetDefaultQuickMenuSize() override { return 190; }
    void CreateDefaultQuickMenu() override;
    bool ReconnectToDatabase(bool saveState) override;
    void FormShow() override;
    void AdjustMainMenu() override;
    void A_ZalohovaniDatabazeExecute() override;
    void A_KomprimaceDatabazeExecute() override;
    void A_RestrukturalizaceDatabazeExecute() override;

    virtual void FormResize();

    // ---- handlers
    void A_ObdobiExecute();
    void A_Uzavrit_Otevrit_ObdobiExecute();
    void A_ImportDatZMezdExecute();
    void A_ExportExecute();
    void A_ImportVzorkuDatabazeExecute();
    void A_VyuctovaniExecute();
    void A_ImportLogSouboruTerminaluExecute();
    void OpenTouchscreenStation();
    void OpenDispensingStation();

    // The window's own messages, reached by queued calls.
    Q_INVOKABLE void MainSelectPeriod();
    Q_INVOKABLE void MainTouchscreen();
    Q_INVOKABLE void MainDispensing();

    // Where the window lets pending messages run and waits 100 ms before a
    // database job; tests replace the wait.
    using TPause = std::function<void()>;
    static void SetPauseBeforeDatabaseJobs(TPause pause);

    // The start logo of the program block, freed when the window first shows.
    static void SetStartingLogoWindow(QWidget* logo);
    static QWidget* StartingLogoWindow();

    static inline const QString PayrollAgent = QStringLiteral("Refekta_Agent_ExpImp");

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainDataModule& mainModule() const;
    bool periodAvailable() const;
    void pauseBeforeDatabaseJob();
    QAction* newMainAction(const char* name, const QString& caption, const QString& hint = {}, int helpContext = 0);
    // An action that shows the registered child window of the class.
    QAction* childAction(const char* name, const QString& caption, const QString& className, int helpContext = 0,
        const QString& hint = {});
    // An action that calls the registered modal entry with a context of the
    // window's settings container (none when the context name is empty).
    QAction* modalAction(const char* name, const QString& caption, const QString& entry, const QString& context,
        int helpContext = 0, const QString& hint = {});
    QAction* terminalsAction(const char* name, const QString& caption, int actionType);
    void buildActions();
    void buildMenus();
    void buildImages();
    QVariant callEntry(const QString& entry, const QString& context, QVariantMap& args);
    TGConfigurationContainer* context(const QString& name);
    void runPayrollAgent(const QStringList& arguments);

    QMap<const QAction*, QString> m_registered;
};
