/*
 * Loads the menu items a terminal serves at the moment and turns a diner's order rows into
 * pick-ups plus one row on the screen. PripravListBox has to run first: it fills the three item
 * lists, builds the columns that fit them and sets the row height. VydejObjednavky then walks the
 * order dataset, finds each row's item in those lists, has VydejObjednavku write the pick-up, and
 * shows the outcome in the last row if that one is invalid, otherwise in a new one. The lists hold
 * for one stretch of time only: fCasNejblizsiZmeny says when it ends, and loading them again is up
 * to the caller.
 */
#include "terminals/ui/VydejTouchListBox.h"

#include "database/DBUtils.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ReadQuery.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "foundation/Exceptions.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <QPainter>

#include <cmath>
#include <exception>

namespace {

// The function object is created at first use and shared by all list boxes of the process. It
// starts empty, which VydejObjednavku takes as "no test is watching".
TVydejTouchListBox::TVydejSeam& vydejSeam()
{
    static TVydejTouchListBox::TVydejSeam seam;
    return seam;
}

// Times of day are compared at whole milliseconds: a window that ends at
// 13:30 has ended at 13:30:00.000 whatever the binary fraction says.
qint64 msOf(TDateTime value)
{
    // A TDateTime counts days, so the factor is the milliseconds of one day: 13:30 is 0.5625 and
    // becomes 48600000.
    return std::llround(value * 86400000.0);
}

// Keeps only the fraction of the day, whatever date was stored with it: 45000.5625 gives 0.5625.
// The floor keeps the result from 0 up to, but not including, 1 for negative values too.
TDateTime timePart(TDateTime value)
{
    return value - std::floor(value);
}

// The order was dispensed, cancelled or offered by another writer since the
// query read it: its pick-up goes back with the transaction.
class TObjednavkaOdebrana : public std::exception {
public:
    const char* what() const noexcept override { return "order taken meanwhile"; }
};

} // namespace

// ---------------------------------------------------------------- lists

int TSeznamPolozekJidelnicku::IndexOfId(int idPolozkyJidelnicku) const
{
    // The first match wins. An item can stand in a list twice, when two time windows name its
    // type, and both entries then carry the same terminal number.
    for (int i = 0; i < size(); ++i)
        if (at(i).IdPolozkyJidelnicku == idPolozkyJidelnicku)
            return i;
    return -1;
}

int TSeznamPolozekJidelnicku::NajdiJidloVSeznamu(TCustomADODataSet& objednavka) const
{
    if (!objednavka.Active() || objednavka.IsEmpty() || objednavka.Eof())
        return -1;
    const TField& id = objednavka.FieldByName(QStringLiteral("IDPolozkyJidelnicku"));
    // An order without a menu item must match nothing, rather than whatever number a null converts
    // to.
    if (id.IsNull())
        return -1;
    return IndexOfId(id.AsInteger());
}

// The display time is taken when the row is created; JeVolnaPozice counts the minimum display time
// from it.
TVydejTouchListItem::TVydejTouchListItem(TTouchListBox* AOwner)
    : TTouchListItem(AOwner)
    , fCasZobrazeni(Now())
{
}

// ---------------------------------------------------------------- list box

TVydejTouchListBox::TVydejTouchListBox(QWidget* AOwner, TADOConnection* connection)
    : TTouchListBox(AOwner)
    , fConnection(connection)
{
    setObjectName(QStringLiteral("VydejTouchListBox"));
    SelectedBackground = BarvaPlatna;
}

TVydejTouchListBox::~TVydejTouchListBox() = default;

// An empty function switches the seam off again. Since it is shared, a test that sets it should
// also clear it.
void TVydejTouchListBox::SetVydejSeam(TVydejSeam seam)
{
    vydejSeam() = std::move(seam);
}

// An index outside the list gives null; posledniNeplatnyNeboNovy relies on that when it asks for
// row -1 of an empty list. The cast holds only as long as every item put into Items() is a
// TVydejTouchListItem.
TVydejTouchListItem* TVydejTouchListBox::Radek(int index) const
{
    auto& items = const_cast<TVydejTouchListBox*>(this)->Items();
    if (index < 0 || index >= items.Count())
        return nullptr;
    return static_cast<TVydejTouchListItem*>(items[index]);
}

// A value of zero or less is stored, but the row height then stays as it was.
void TVydejTouchListBox::SetPocetRadku(int value)
{
    fPocetRadku = value;
    NastavVyskuRadku();
}

void TVydejTouchListBox::NastavVyskuRadku()
{
    if (fPocetRadku <= 0)
        return;
    SettleHeights();
    // The client area is shared out evenly, so 600 free pixels and 3 rows give 200 each; a
    // remainder stays blank at the bottom. The lower bound of 1 covers a widget that is still
    // smaller than its header and margin.
    RowHeight = qMax(1, (height() - VisibleHeaderHeight() - TopMargin) / fPocetRadku);
    Repaint();
}

void TVydejTouchListBox::resizeEvent(QResizeEvent* event)
{
    TTouchListBox::resizeEvent(event);
    NastavVyskuRadku();
}

// An unknown terminal gives an empty string, not an exception; NactiPolozkyJidelnicku turns an
// empty code into its error message.
QString TVydejTouchListBox::VratKodRefekty(const QString& KodTerminalu)
{
    auto q = OpenReadOnlyQuery(
        fConnection, QStringLiteral("SELECT KodRozdeleni FROM Terminal WHERE Kod = :kod"), { { "kod", KodTerminalu } });
    return q->Eof() ? QString() : q->FieldByName(QStringLiteral("KodRozdeleni")).AsString();
}

QString TVydejTouchListBox::VratJmenoOsoby(const QString& RC)
{
    // A missing person is an exception here, and VydejObjednavky calls this before it dispenses
    // anything, so the error reaches its caller with no pick-up written.
    auto q = OpenReadOnlyQuery(
        fConnection, QStringLiteral("SELECT Jmeno, Prijmeni FROM Osoba WHERE RC = :RC"), { { "RC", RC } });
    if (q->Eof())
        throw Exception(_(QStringLiteral("Osoba nenalezena!")));
    return q->FieldByName(QStringLiteral("Jmeno")).AsString() + QLatin1Char(' ')
        + q->FieldByName(QStringLiteral("Prijmeni")).AsString();
}

void TVydejTouchListBox::PripravListBox(const QString& KodTerminalu)
{
    NactiPolozkyJidelnicku(KodTerminalu);
    VytvorSloupce();
    // The header takes its share of the client height, so it is hidden before the row height is
    // computed for the last time.
    HeaderVisible = false;
    NastavVyskuRadku();
}

// Fills the lists with what is served right now and notes the nearest window edge still ahead.
// With windows 11:00-13:30 and 17:00-19:00, a call at 12:00 loads the first window and sets the
// change to 13:30; a call at 14:00 loads nothing and sets it to 17:00. Without a refectory it
// throws and leaves the lists empty.
void TVydejTouchListBox::NactiPolozkyJidelnicku(const QString& KodTerminalu)
{
    fHlavniJidla.clear();
    fPrilohy1.clear();
    fPrilohy2.clear();
    const TDateTime dnes = Date();
    // Midnight is the latest possible change, because the query reads the menu of one day.
    fCasNejblizsiZmeny = dnes + 1;
    fVsechnaJidla = false;

    const QString refekta = VratKodRefekty(KodTerminalu);
    if (refekta.isEmpty())
        throw Exception(_(QStringLiteral("Chyba - u terminálu není vybrána refekta!")));

    const QVariant den = QDateTimeFromDateTime(dnes);
    // The result has one row for each pair of a mapped item and a time window that names its type
    // as main meal or side dish, so an item can come back several times.
    auto q = OpenReadOnlyQuery(fConnection,
        QStringLiteral("SELECT PJ.ID, PJ.TypDennihoJidla, PJ.CisloNabidky, PJ.PopisNabidky, MJT.kodTypuVTerminalu, "
                       "MJT.kodVTerminalu, CPV.CasOd, CPV.CasDo, CPV.kodTypuVTerminalu AS HlavniJidlo, CPV.Priloha1, "
                       "CPV.Priloha2 FROM PolozkaJidelnicku PJ JOIN MapovaniJidlaVTerminalu MJT ON MJT.Terminal = "
                       ":terminal AND MJT.TypDennihoJidla = PJ.TypDennihoJidla AND MJT.CisloNabidky = "
                       "PJ.CisloNabidky JOIN CasovaPredvolbaVydeje CPV ON CPV.Terminal = MJT.Terminal AND "
                       "(CPV.kodTypuVTerminalu = MJT.kodTypuVTerminalu OR CPV.Priloha1 = MJT.kodTypuVTerminalu OR "
                       "CPV.Priloha2 = MJT.kodTypuVTerminalu) WHERE PJ.KodTypuRozdeleni = 8 AND PJ.Refekta = "
                       ":refekta AND PJ.Den = :den ORDER BY PJ.TypDennihoJidla, PJ.CisloNabidky"),
        { { "terminal", KodTerminalu }, { "refekta", refekta }, { "den", den } });

    // The terminal number is passed in because the two queries take it from different columns; the
    // other four fields have the same names in both.
    auto polozka = [](TCustomADODataSet& r, int cislo) {
        TPolozkaJidelnicku p;
        p.IdPolozkyJidelnicku = r.FieldByName(QStringLiteral("ID")).AsInteger();
        p.TypDennihoJidla = r.FieldByName(QStringLiteral("TypDennihoJidla")).AsString();
        p.CisloNabidky = r.FieldByName(QStringLiteral("CisloNabidky")).AsInteger();
        p.Popis = r.FieldByName(QStringLiteral("PopisNabidky")).AsString();
        p.CisloVTerminalu = cislo;
        return p;
    };

    // The result is also empty when items are mapped but no time window names their types. A
    // terminal that is merely between two windows does get rows, so it does not end up here and
    // its lists stay empty.
    if (q->Eof()) {
        // Nothing mapped for today: every item of the day is served as a
        // main meal under its offer number.
        fVsechnaJidla = true;
        auto vse = OpenReadOnlyQuery(fConnection,
            QStringLiteral("SELECT ID, TypDennihoJidla, CisloNabidky, PopisNabidky FROM PolozkaJidelnicku WHERE "
                           "KodTypuRozdeleni = 8 AND Refekta = :refekta AND Den = :den ORDER BY TypDennihoJidla, "
                           "CisloNabidky"),
            { { "refekta", refekta }, { "den", den } });
        for (; !vse->Eof(); vse->Next())
            fHlavniJidla.append(polozka(*vse, vse->FieldByName(QStringLiteral("CisloNabidky")).AsInteger()));
        return;
    }

    // Read once, so that all rows are judged at the same instant.
    const qint64 ted = msOf(Now());
    // A null equals nothing, so a window without a side dish does not pick up items by accident.
    auto rovno = [&](const QString& column, const TField& typ) {
        const TField& f = q->FieldByName(column);
        return !f.IsNull() && !typ.IsNull() && f.AsInteger() == typ.AsInteger();
    };
    for (; !q->Eof(); q->Next()) {
        const TDateTime od = dnes + timePart(q->FieldByName(QStringLiteral("CasOd")).AsDateTime());
        const TDateTime doCasu = dnes + timePart(q->FieldByName(QStringLiteral("CasDo")).AsDateTime());
        // A window still to come adds no items, but its start may be the next change.
        if (ted < msOf(od)) {
            if (msOf(od) < msOf(fCasNejblizsiZmeny))
                fCasNejblizsiZmeny = od;
            continue;
        }
        // The window is half open: items are served from CasOd on and no longer at CasDo itself.
        if (ted >= msOf(doCasu))
            continue;
        if (msOf(doCasu) < msOf(fCasNejblizsiZmeny))
            fCasNejblizsiZmeny = doCasu;
        const TField& typ = q->FieldByName(QStringLiteral("kodTypuVTerminalu"));
        const TPolozkaJidelnicku p = polozka(*q, q->FieldByName(QStringLiteral("kodVTerminalu")).AsInteger());
        // The three tests are independent on purpose: a type named in two columns of the window
        // puts the item into both lists.
        if (rovno(QStringLiteral("HlavniJidlo"), typ))
            fHlavniJidla.append(p);
        if (rovno(QStringLiteral("Priloha1"), typ))
            fPrilohy1.append(p);
        if (rovno(QStringLiteral("Priloha2"), typ))
            fPrilohy2.append(p);
    }
}

// Rebuilds the columns to match the lists and remembers their indexes. An index of -1 means that
// the column does not exist, and code that fills cells tests for it.
void TVydejTouchListBox::VytvorSloupce()
{
    Clear();
    auto sloupec = [this](const QString& caption, int ratio) {
        auto* c = new TTouchListColumn;
        c->Caption = caption;
        c->WidthRatio = ratio;
        c->Align = taCenter;
        return Columns().Add(c);
    };
    fSloupecHlavniJidlo = sloupec(QString::number(fHlavniJidla.size()), 1);
    fSloupecPriloha1 = -1;
    fSloupecPriloha2 = -1;
    fSloupecText = -1;
    if (!fVsechnaJidla) {
        // The first side dish column is also made when only the second list has items, so that the
        // second dish keeps its third position: with none and two items the captions are "0" and
        // "2".
        if (!fPrilohy1.isEmpty() || !fPrilohy2.isEmpty())
            fSloupecPriloha1 = sloupec(QString::number(fPrilohy1.size()), 1);
        if (!fPrilohy2.isEmpty())
            fSloupecPriloha2 = sloupec(QString::number(fPrilohy2.size()), 1);
    }
    if (fZobrazitJmenoOsoby || fZobrazitNazevJidla) {
        fSloupecText = sloupec(QStringLiteral("..."), fSirkaSloupceJmeno);
        Columns()[fSloupecText]->Align = taLeftJustify;
    }
    FitColumns();
    NastavVyskuRadku();
}

QList<int> TVydejTouchListBox::IdPolozek() const
{
    QList<int> ids;
    // An item in two lists is returned once, at its first place in the order main meals, first and
    // second side dishes.
    for (const TSeznamPolozekJidelnicku* l : { &fHlavniJidla, &fPrilohy1, &fPrilohy2 })
        for (const TPolozkaJidelnicku& p : *l)
            if (!ids.contains(p.IdPolozkyJidelnicku))
                ids << p.IdPolozkyJidelnicku;
    return ids;
}

// Tells whether another row may push the oldest visible one off the screen. With 3 visible rows, 5
// in the list and a minimum of 10 seconds, the row at index 2 decides: created at 12:00:00, it
// blocks until 12:00:10. An invalid last row never blocks, because it is reused and nothing moves.
bool TVydejTouchListBox::JeVolnaPozice(int MinimalniDobaZobrazeni)
{
    if (MinimalniDobaZobrazeni <= 0 || fPocetRadku <= 0 || Items().Count() < fPocetRadku)
        return true;
    const TVydejTouchListItem* nejstarsi = Radek(Items().Count() - fPocetRadku);
    const TVydejTouchListItem* posledni = Radek(Items().Count() - 1);
    // Widened before the multiplication, since more than 2147483 seconds times 1000 would overflow
    // an int.
    const qint64 konec = msOf(nejstarsi->fCasZobrazeni) + qint64(MinimalniDobaZobrazeni) * 1000;
    return !(msOf(Now()) < konec && posledni->fPlatna);
}

// Returns the row to write into and selects it. A refusal or an error keeps its row only until the
// next result, so a run of them does not push the served diners away.
TVydejTouchListItem* TVydejTouchListBox::posledniNeplatnyNeboNovy()
{
    TVydejTouchListItem* radek = Radek(Items().Count() - 1);
    if (!radek || radek->fPlatna) {
        radek = new TVydejTouchListItem(this);
        Items().Add(radek);
    }
    SetSelectedItemIndex(Items().Count() - 1);
    return radek;
}

bool TVydejTouchListBox::VydejObjednavku(
    TCustomADODataSet& Q_Objednavky, const QString& KodTerminalu, const QString& KodKarty)
{
    const int idObjednavky = Q_Objednavky.FieldByName(QStringLiteral("ID")).AsInteger();
    // Called after the order id is read and before anything is written, so a test can take the
    // order away in between.
    if (vydejSeam())
        vydejSeam()(QStringLiteral("vydej"), idObjednavky);
    // The pick-up, its time of insertion and the mark on the order all carry this one moment.
    const TDateTime ted = Now();
    const QVariant tedValue = QDateTimeFromDateTime(ted);
    TAbstractDataModule* dm = MainDataModule();
    const QString uzivatel = dm ? dm->userName() : QString();
    // The order must follow the question marks of the INSERT after the ID: nine values here and
    // the id in front make its ten parameters.
    const QVariantList hodnoty {
        tedValue,
        Q_Objednavky.FieldByName(QStringLiteral("RC")).AsString(),
        Q_Objednavky.FieldByName(QStringLiteral("OsobniCislo")).AsString(),
        DateOf(Q_Objednavky.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()),
        KodTerminalu,
        KodKarty,
        uzivatel,
        Q_Objednavky.FieldByName(QStringLiteral("IDPolozkyJidelnicku")).AsInteger(),
        tedValue,
    };
    // The pick-up and the order's mark stand or fall together; the mark
    // is guarded, so an order another writer took since the query is not
    // dispensed twice.
    try {
        InsertWithNextSerialNumber(
            *fConnection, QStringLiteral("PuvodniOdber"), QStringLiteral("ID"), QString(), [&](int id) {
                QVariantList values { id };
                values << hodnoty;
                fConnection->Execute(
                    QStringLiteral("INSERT INTO PuvodniOdber (ID, DatumCasOperace, RC, OsobniCislo, DatumNastupu, "
                                   "Terminal, Karta, VlozenoManualne, Uzivatel, Mnozstvi, IDPolozkyJidelnicku, "
                                   "JeDotovano, Zpracovano, OdberBezObjednavky, DatumCasVlozeniZaznamu) VALUES (?, ?, "
                                   "?, ?, ?, ?, ?, 0, ?, 0, ?, 0, 0, 0, ?)"),
                    values);
                // Throwing, not returning, is what takes the inserted pick-up back.
                if (!VydejNevydanouObjednavku(fConnection, idObjednavky, ted, id, true))
                    throw TObjednavkaOdebrana();
            });
    } catch (const TObjednavkaOdebrana&) {
        ZapisTouchscreenDebug(QStringLiteral("Vydej - objednavka %1 jiz neni k vydeji").arg(idObjednavky));
        return false;
    }
    return true;
}

// Dispenses at most one item from each of the three lists and reports them all in a single row.
// The orders are tried in dataset order, each against main meals, first and then second side
// dishes.
void TVydejTouchListBox::VydejObjednavky(const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu,
    TCustomADODataSet& Q_Objednavky, const QString& KodTerminalu, const QString& KodKarty)
{
    const QString jmeno = fZobrazitJmenoOsoby ? VratJmenoOsoby(RC) : QString();
    QString jidlo;
    int hlavni = Nenastaveno, priloha1 = Nenastaveno, priloha2 = Nenastaveno;
    QString chyba;
    // Done once every list that has items has given a number; an empty list is not waited for.
    auto hotovo = [&] {
        return !((!fHlavniJidla.isEmpty() && hlavni == Nenastaveno) || (!fPrilohy1.isEmpty() && priloha1 == Nenastaveno)
            || (!fPrilohy2.isEmpty() && priloha2 == Nenastaveno));
    };
    try {
        bool konec = false;
        for (Q_Objednavky.First(); !Q_Objednavky.Eof() && !konec; Q_Objednavky.Next()) {
            // The main meal names the row; a side dish only until one comes.
            auto vydej = [&](const TSeznamPolozekJidelnicku& seznam, int& cislo, bool nazev) {
                // True means that the order row is dealt with, even if another writer had taken
                // it; the slot then stays free for a later order. False lets the next list try the
                // same row, for instance when the main meal is already given and the item is a
                // side dish too.
                const int i = seznam.NajdiJidloVSeznamu(Q_Objednavky);
                if (cislo != Nenastaveno || i < 0)
                    return false;
                if (VydejObjednavku(Q_Objednavky, KodTerminalu, KodKarty)) {
                    cislo = seznam[i].CisloVTerminalu;
                    if (nazev || jidlo.isEmpty())
                        jidlo = seznam[i].Popis;
                }
                return true;
            };
            if (!vydej(fHlavniJidla, hlavni, true))
                if (!vydej(fPrilohy1, priloha1, false))
                    vydej(fPrilohy2, priloha2, false);
            konec = hotovo();
        }
    } catch (const std::exception& e) {
        // What was dispensed before the failure stays dispensed and is shown.
        chyba = QString::fromUtf8(e.what());
        ZapisTouchscreenDebug(QStringLiteral("Vydej - chyba pri vydeji: ") + chyba);
    }
    const bool platna = hlavni != Nenastaveno || priloha1 != Nenastaveno || priloha2 != Nenastaveno;
    // An error row appears only if nothing was dispensed; otherwise the row shows what did go out
    // and the error is in the debug log.
    if (!platna && !chyba.isEmpty()) {
        PridejChybovouHlasku(chyba);
        return;
    }
    if (!platna)
        jidlo = _(QStringLiteral("NENÍ OBJEDNÁNO"));

    BeginUpdate();
    TVydejTouchListItem* radek = posledniNeplatnyNeboNovy();
    radek->fRC = RC;
    radek->fOsobniCislo = OsobniCislo;
    radek->fDatumNastupu = DatumNastupu;
    radek->Code = jidlo;
    radek->fPlatna = platna;
    // The colour belongs to the list and applies to the selected row, which is the one just
    // fetched.
    SelectedBackground = platna ? BarvaPlatna : BarvaChybna;
    auto cislo = [](int n) { return n == Nenastaveno ? QStringLiteral("-") : QString::number(n); };
    radek->SetText(fSloupecHlavniJidlo, cislo(hlavni));
    if (fSloupecPriloha1 >= 0)
        radek->SetText(fSloupecPriloha1, cislo(priloha1));
    if (fSloupecPriloha2 >= 0)
        radek->SetText(fSloupecPriloha2, cislo(priloha2));
    // With names switched on the cell holds the name, and PaintColumnText takes the meal from
    // Code; otherwise the cell holds the meal itself.
    if (fSloupecText >= 0)
        radek->SetText(fSloupecText, fZobrazitJmenoOsoby ? jmeno : jidlo);
    EnsureVisible(Items().Count() - 1);
    EndUpdate();
}

void TVydejTouchListBox::PridejChybovouHlasku(const QString& text)
{
    BeginUpdate();
    TVydejTouchListItem* radek = posledniNeplatnyNeboNovy();
    // A reused row may still carry a meal here, and PaintColumnText would draw it under the
    // message.
    radek->Code.clear();
    radek->fRC.clear();
    radek->fOsobniCislo.clear();
    radek->fDatumNastupu = 0;
    radek->fPlatna = false;
    for (int c = 0; c < Columns().Count(); ++c)
        radek->SetText(c, QString());
    // Before VytvorSloupce has run there is no main meal column yet, so the mark goes to column 0.
    radek->SetText(fSloupecHlavniJidlo >= 0 ? fSloupecHlavniJidlo : 0, QStringLiteral("E"));
    if (fSloupecText >= 0)
        radek->SetText(fSloupecText, text);
    SelectedBackground = BarvaChybna;
    EnsureVisible(Items().Count() - 1);
    EndUpdate();
}

void TVydejTouchListBox::PaintColumnText(int row, int column, const TTouchRect& rect)
{
    QPainter* canvas = Canvas();
    if (!canvas)
        return;
    const TTouchListColumn* col = Columns()[column];
    const QFont puvodni = canvas->font();
    if (column != Columns().Count() - 1) {
        // The numbers fill nine tenths of the row; a number wider than its
        // column is made smaller rather than painted over its neighbour.
        const int vyska = qMax(1, RowHeight * 9 / 10);
        QFont f = puvodni;
        f.setPixelSize(vyska);
        const QFontMetrics fm(f);
        // Scales the font by its real line height: for a target of 90 and a line height of 108 the
        // size becomes 75. A text 120 wide at size 90 then takes 100, and with 80 free the size
        // drops to 60.
        int velikost = fm.height() > vyska ? vyska * vyska / fm.height() : vyska;
        const QString text = Items()[row]->GetText(column);
        const int sirka = fm.horizontalAdvance(text) * velikost / vyska;
        const int volno = rect.Right - rect.Left - 2 * col->TextMargin;
        if (sirka > volno && volno > 0)
            velikost = velikost * volno / sirka;
        // Qt accepts only pixel sizes above zero.
        f.setPixelSize(qMax(1, velikost));
        canvas->setFont(f);
    } else {
        canvas->setFont(font());
    }
    TTouchListItem* item = Items()[row];
    if (column == fSloupecText && fZobrazitJmenoOsoby && fZobrazitNazevJidla) {
        // Both halves share this edge, the name above it and the meal below.
        const int polovina = rect.Top + (rect.Bottom - rect.Top) / 2;
        DrawCellText(item->GetText(column), TTouchRect { rect.Left, rect.Top, rect.Right, polovina }, col->TextMargin,
            col->Align);
        DrawCellText(
            item->Code, TTouchRect { rect.Left, polovina, rect.Right, rect.Bottom }, col->TextMargin, col->Align);
    } else {
        DrawCellText(item->GetText(column), rect, col->TextMargin, col->Align);
    }
    // The painter is used for other cells as well, so it gets its font back.
    canvas->setFont(puvodni);
}
