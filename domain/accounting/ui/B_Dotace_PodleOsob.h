#pragma once

// The subsidy claims of one employment for one period, beside the list of
// employments: day by day or one monthly count, as the employment's subsidy
// rule counts them.

#include "domain/persons/B_PrehledPracovnichPomeru.h"
#include "platform/data/DataSet.h"

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class TDBCheckBox;
class TDBCtrlGrid;
class TDBEdit;
class TDBLookupComboBox;
class TDBText;

// "Dotace podle osob".
class TCSB_Dotace_PodleOsob : public TPrehledPracovnichPomeruBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Dotace_PodleOsob")
    friend class TAbstractBrowser;

public:
    ~TCSB_Dotace_PodleOsob() override;

    // Which claims the panel shows.
    enum TPanelKind { pkNone, pkDaily, pkMonthly };

    void initializeBrowser() override;
    void afterScrollAction() override;

    // Reloads the panel for the current employment and the chosen period.
    void reload();
    void RefreshTimerTimer();
    void DBLCB_ObdobiClick();
    void B_VyuctovaniClick();
    // The day on which the employment's subsidy rule is read: the later of
    // the period's first day and the entry day, but not after the period.
    static TDateTime referenceDay(TDateTime periodFirst, TDateTime periodLast, TDateTime entry);
    static TPanelKind panelKindOfRule(int rule);
    // The rows the daily panel shows at once for its height.
    void adjustVisibleRows();
    // Posts a claim typed but not yet stored; false (after showing the
    // error) when the post fails.
    bool postPendingClaims();

    TPanelKind panelKind = pkNone;
    int reloadCount = 0; // how often the panel was loaded, for the timer's users

    QFrame* PanelDotace = nullptr;
    TDBLookupComboBox* DBLCB_Obdobi = nullptr;
    QToolButton *NB_First = nullptr, *NB_Prior = nullptr, *NB_Next = nullptr, *NB_Last = nullptr;
    QPushButton* B_Vyuctovani = nullptr;
    TDBText* DBT_PrijmeniAJmeno = nullptr;

    QFrame* PanelDenni = nullptr;
    QWidget* PanelDenniMrizka = nullptr; // the grid's room; its height decides the rows
    TDBCtrlGrid* DBCG_DenniDotace = nullptr;
    QLabel *L_Den = nullptr, *L_DenVTydnu = nullptr, *L_Puvodni = nullptr;
    TDBCheckBox* DBCB_Nemenit = nullptr;
    TDBEdit *DBE_Narok = nullptr, *DBE_Poznamka = nullptr;
    QLabel* L_PocetCelkem = nullptr;

    QFrame* PanelMesicni = nullptr;
    TDBEdit *DBE_Pocet = nullptr, *DBE_MesicniPoznamka = nullptr;
    TDBText *DBT_PocetPuvodni = nullptr, *DBT_KdoUpravil = nullptr, *DBT_DatumCasUpravy = nullptr;
    TDBCheckBox* DBCB_MesicniNemenit = nullptr;

    QTimer* RefreshTimer = nullptr;
    std::unique_ptr<TADOQuery> QL_Obdobi, Q_DenniDotace, Q_MesicniDotace;
    std::unique_ptr<TDataSource> DS_Obdobi, DS_DenniDotace, DS_MesicniDotace, DS_Navigator;

protected:
    TCSB_Dotace_PodleOsob(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    void CreateCustom();
    QString listCaption() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPanel();
    void guardClosedPeriod();
    void paintDailyPanel(int index, QWidget* panel, bool current);
    void showDailyTexts();
    void moveDay(bool forward);
    bool chosenPeriod(TDateTime& first, TDateTime& last);
    void closeClaims();
};
