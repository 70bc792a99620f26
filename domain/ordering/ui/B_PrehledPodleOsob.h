#pragma once

// "Přehled podle osob": for the employment chosen in the list of
// employments, one accounting period day by day with its orders, pick-ups
// and account movements, the period's sums and the account, and the
// actions on the employment's orders, pick-ups, cash and settlement.

#include "domain/persons/B_PrehledPracovnichPomeru.h"
#include "platform/data/DataSet.h"

#include <QTableWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QSplitter;
class TDBLookupComboBox;

// One cell's content of the overview: a meal of a day (day, type, offer), a
// day's other amounts (empty type, offer 0), or a sum of the period (dated
// the day after its last day).
struct TPolozkaPrehleduPodleOsob {
    TDateTime den = 0;
    QString typJidla;
    int cisloNabidky = 0;
    QString popis;
    int pocetObjednavek = 0;
    int pocetOdberu = 0;
    double castka = 0;
    double castkadotace = 0;
    double castkazbozi = 0;
    int idobjednavky = 0;
    int idodberu = 0;
};

// The items, owned and kept sorted by day, type (text order, empty first)
// and offer.
class TPolozkyPrehleduPodleOsob {
public:
    TPolozkaPrehleduPodleOsob* najdi(TDateTime den, const QString& typJidla, int cisloNabidky) const;
    // The item, made when there is none.
    TPolozkaPrehleduPodleOsob* pridej(TDateTime den, const QString& typJidla, int cisloNabidky);
    void clear() { m_items.clear(); }
    int count() const { return int(m_items.size()); }
    TPolozkaPrehleduPodleOsob* at(int i) const { return m_items[size_t(i)].get(); }

private:
    std::vector<std::unique_ptr<TPolozkaPrehleduPodleOsob>> m_items;
};

// What the overview reads of its detail queries.
struct TObjednavkaPrehledu {
    TDateTime den = 0;
    QString typJidla;
    int cisloNabidky = 0;
    QString popis;
    int id = 0;
};
struct TOdberPrehledu {
    TDateTime den = 0;
    QString typJidla;
    int cisloNabidky = 0;
    QString popis;
    int id = 0;
    QVariant mnozstvi;
};
struct TPohybPrehledu {
    TDateTime cas = 0;
    int typPohybu = 0;
    double castka = 0;
    double mnozstvi = 1;
    int idObjednavky = 0;
    int idOdberu = 0;
};

// The items of the orders, pick-ups and movements of a period whose sums
// are dated sumDay.
void NaplnPolozkyPrehledu(TPolozkyPrehleduPodleOsob& polozky, const std::vector<TObjednavkaPrehledu>& objednavky,
    const std::vector<TOdberPrehledu>& odbery, const std::vector<TPohybPrehledu>& pohyby, TDateTime sumDay);

// The day table: row 0 the titles, then the days of the period (a day
// taking as many rows as its tallest meal column), then the sum row.
struct TBunkaPrehledu {
    TPolozkaPrehleduPodleOsob* polozka = nullptr;
    QString text;
};
struct TDenniTabulkaPrehledu {
    QStringList titles;
    int firstMeal = -1, lastMeal = -1, narok = -1, zbozi = -1, dotace = -1, vklady = -1, celkem = -1;
    std::vector<std::vector<TBunkaPrehledu>> cells;
    // The day item of each row (null for the title row); the sum row's is
    // the sum item without a type.
    std::vector<TPolozkaPrehleduPodleOsob*> dayOfRow;
    int sumRow = -1;
    int rowCount() const { return int(cells.size()); }
    int columnCount() const { return int(titles.size()); }
    TBunkaPrehledu& cell(int row, int col) { return cells[size_t(row)][size_t(col)]; }
};
// The claim of a day: false when it has no row; else the adjusted and the
// original count.
using TNarokDne = std::function<bool(TDateTime den, int& upraveny, int& puvodni)>;
TDenniTabulkaPrehledu SestavDenniTabulku(TPolozkyPrehleduPodleOsob& polozky, const QStringList& typyJidel,
    TDateTime prvniDen, TDateTime posledniDen, bool sNarokem, const TNarokDne& narok);

class TPrehledPodleOsobBrowser;

// The day table, drawn by hand from the overview's cells.
class TPrehledPodleOsobGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TPrehledPodleOsobGrid(QWidget* parent);
    TDenniTabulkaPrehledu* tabulka = nullptr;
    // Lays the table out again from its cells.
    void obnov();
};

class TPrehledPodleOsobBrowser : public TPrehledPracovnichPomeruBrowser {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TPrehledPodleOsobBrowser")
    friend class TAbstractBrowser;

public:
    ~TPrehledPodleOsobBrowser() override;

    void initializeBrowser() override;
    void afterScrollAction() override;
    void FormShow() override;

    // The period chosen in the look-up; false when none is.
    bool zvoleneObdobi(TDateTime& prvni, TDateTime& posledni) const;
    void NactiPrehled();
    void ObnovAkce();

    void A_ZmenaObjednavkyExecute();
    void A_VlozitOdberExecute();
    void A_VyuctovaniPrehleduExecute();
    void A_VkladHotovostiExecute();
    void A_ObjednatDlePlanuExecute();
    void A_ZrusitObjednavkyExecute();
    void A_ObjednavaniExecute();
    void DenniTabulkaDblClick(int row, int col);

    TPolozkyPrehleduPodleOsob fPolozkyPrehledu;
    TDenniTabulkaPrehledu tabulka;

    QSplitter* PanelSplitter = nullptr;
    QWidget* PanelPrehled = nullptr;
    TDBLookupComboBox* DBLCB_Obdobi = nullptr;
    QLabel* L_Jmeno = nullptr;
    QLabel *L_CastkaCelkem = nullptr, *L_CastkaDotace = nullptr, *L_CastkaHotove = nullptr,
           *L_AktualniStav = nullptr, *L_PocetNaroku = nullptr;
    TPrehledPodleOsobGrid* SG_Prehled = nullptr;
    QAction *A_ZmenaObjednavky = nullptr, *A_VlozitOdber = nullptr, *A_VyuctovaniPrehledu = nullptr,
            *A_VkladHotovosti = nullptr, *A_ObjednatDlePlanu = nullptr, *A_ZrusitObjednavky = nullptr,
            *A_Objednavani = nullptr;
    std::unique_ptr<TADOQuery> QL_Obdobi, Q_Objednavky, Q_Odbery, Q_Pohyby, Q_TypyJidel, Q_Ucet, Q_DenniDotace;
    std::unique_ptr<TDataSource> DS_Obdobi;

protected:
    TPrehledPodleOsobBrowser(
        QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData);
    void CreateCustom();
    QString listCaption() const override;

private:
    void buildPanel();
    bool runEntry(const QString& name, QVariantMap args, TGConfigurationContainer* context = nullptr);
    void adjustActionVisibility();
    void logRange(const QString& description, const QString& category, TDateTime from, TDateTime to);
    void settle();
    TPolozkaPrehleduPodleOsob* selectedItem() const;
    void restoreListWidth();
    bool m_loading = false;
    bool m_widthRestored = false;
};
