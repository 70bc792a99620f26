#pragma once

#include "domain/ordering/ui/touch/TouchListBox.h"
#include "foundation/DateTimeValue.h"

#include <QList>
#include <QString>

#include <functional>

class TADOConnection;
class TADOQuery;
class TCustomADODataSet;

// A menu item as the dispensing list keeps it.
struct TPolozkaJidelnicku {
    int IdPolozkyJidelnicku = 0;
    QString TypDennihoJidla;
    int CisloNabidky = 0;
    QString Popis;
    // The number the counter knows the meal by: the terminal's item code,
    // or the offer number when the terminal maps nothing for today.
    int CisloVTerminalu = 0;
};

class TSeznamPolozekJidelnicku : public QList<TPolozkaJidelnicku> {
public:
    // The index of the item of the order row's IDPolozkyJidelnicku; -1 when
    // none (also for a dataset without a row).
    int NajdiJidloVSeznamu(TCustomADODataSet& objednavka) const;
    int IndexOfId(int idPolozkyJidelnicku) const;
};

// One diner's row on the dispensing screen.
class TVydejTouchListItem : public TTouchListItem {
public:
    explicit TVydejTouchListItem(TTouchListBox* AOwner);

    TDateTime fCasZobrazeni = 0;
    // The row shows at least one dispensed order.
    bool fPlatna = false;
    QString fRC, fOsobniCislo;
    TDateTime fDatumNastupu = 0;
};

// The rows of the dispensing screen: one per diner, with the numbers of the
// meals just dispensed to him, and the menu items this terminal serves now.
class TVydejTouchListBox : public TTouchListBox {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TVydejTouchListBox")
public:
    static constexpr int Nenastaveno = -99999;
    static constexpr TColor BarvaPlatna = RGBColor(0, 157, 196);
    static constexpr TColor BarvaChybna = RGBColor(255, 128, 128);

    TVydejTouchListBox(QWidget* AOwner, TADOConnection* connection);
    ~TVydejTouchListBox() override;

    TADOConnection* fConnection = nullptr;
    int fPocetRadku = 3;
    int fSirkaSloupceJmeno = 3;
    bool fZobrazitJmenoOsoby = true;
    bool fZobrazitNazevJidla = true;
    TSeznamPolozekJidelnicku fHlavniJidla, fPrilohy1, fPrilohy2;
    int fSloupecHlavniJidlo = -1;
    int fSloupecPriloha1 = -1;
    int fSloupecPriloha2 = -1;
    int fSloupecText = -1;
    bool fVsechnaJidla = false;
    TDateTime fCasNejblizsiZmeny = 0;

    void SetPocetRadku(int value);
    void PripravListBox(const QString& KodTerminalu);
    void NactiPolozkyJidelnicku(const QString& KodTerminalu);
    void VytvorSloupce();
    QString VratKodRefekty(const QString& KodTerminalu);
    QString VratJmenoOsoby(const QString& RC);
    // Dispenses one order row in a transaction of its own; false when
    // another writer has taken the order since it was read (nothing stays).
    bool VydejObjednavku(TCustomADODataSet& Q_Objednavky, const QString& KodTerminalu, const QString& KodKarty);
    void VydejObjednavky(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu,
        TCustomADODataSet& Q_Objednavky, const QString& KodTerminalu, const QString& KodKarty);
    void PridejChybovouHlasku(const QString& text);
    bool JeVolnaPozice(int MinimalniDobaZobrazeni);
    TVydejTouchListItem* Radek(int index) const;
    // The ids of the menu items of the three lists.
    QList<int> IdPolozek() const;
    // Recomputes the row height from the client height.
    void NastavVyskuRadku();

    // Tests only: called with "vydej" before each order row is dispensed,
    // once the order query has been read.
    using TVydejSeam = std::function<void(const QString& point, int IDObjednavky)>;
    static void SetVydejSeam(TVydejSeam seam);

protected:
    void PaintColumnText(int row, int column, const TTouchRect& rect) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TVydejTouchListItem* posledniNeplatnyNeboNovy();
};
