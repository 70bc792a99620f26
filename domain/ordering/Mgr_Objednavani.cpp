/*
 * Loads one day's canteen menu for one person, decides whether that person may order, cancel or
 * use the meal exchange, and writes the order rows. VyberOsobu sets the person, then RefreshData
 * fills the items with counts and prices and reads the balance and the current time. The rule
 * methods work from these loaded figures; only the exchange check queries the database again, for
 * the serving hours. OverObjednani and OverZruseni renew the time, apply the rules and ask the
 * user where needed, and ZmenaPoctuObjednanychJidel makes the change. That change leaves the
 * counts in the loaded items alone, so they show it only after another load.
 */
#include "Mgr_Objednavani.h"

#include "database/DBLog.h"
#include "database/DBPlatform.h"
#include "database/DBUtils.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ReadQuery.h"
#include "domain/accounting/VlastnostCenoveKategorie.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "foundation/Exceptions.h"
#include "platform/data/DataErrors.h"
#include "foundation/GDatutil.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// The value of KodTypuRozdeleni that the menu queries here filter on, together with the canteen
// and the day.
constexpr int kTypRefekty = 8;
// Names the table for the serial numbers and the log records. The SQL texts spell the table out
// themselves, so a change here alone would not reach them.
const QString kTabulka = QStringLiteral("ObjednaneJidlo");
const QString kCRLF = QStringLiteral("\r\n");

using TParams = TQueryParams;

std::unique_ptr<TADOQuery> openQuery(TADOConnection* connection, const QString& sql, const TParams& params)
{
    return OpenReadOnlyQuery(connection, sql, params);
}

// NULL reads as 0, so callers cannot tell a missing number from a stored zero.
int intOf(const TCustomADODataSet& q, const QString& column)
{
    const TField& f = q.FieldByName(column);
    return f.IsNull() ? 0 : f.AsInteger();
}

QString textOf(const TCustomADODataSet& q, const QString& column)
{
    const TField& f = q.FieldByName(column);
    return f.IsNull() ? QString() : f.AsString();
}

// The time part is cut first, so 14:30 and midnight of one day give the same literal. The result
// is pasted into the SQL text, not bound as a parameter.
QString day(TADOConnection* connection, TDateTime value)
{
    return DB_DateToSQLConst(*connection, false, CutTime(value));
}

// Moments compared to the millisecond: a deadline equal to now is not past.
qint64 msOf(TDateTime value)
{
    // A TDateTime counts days, so 0.5 becomes 43,200,000 ms. Rounding removes the floating-point
    // noise that could make two equal moments differ.
    return std::llround(value * MSecsPerDay);
}

// Floor drops the time of day: 45000.0 and 45000.99 are both day 45000.
qint64 dayOf(TDateTime value)
{
    return qint64(std::floor(value));
}

// Builds the body of a log record, one "name: value" line for each pair, in the order given.
QString describe(const std::vector<std::pair<QString, QVariant>>& values)
{
    QStringList lines;
    for (const auto& [name, value] : values) {
        QString text;
        // Dates need their own branches because QVariant would turn them into ISO text instead of
        // the day-first form used in the log.
        if (value.typeId() == QMetaType::QDateTime)
            text = value.toDateTime().toString(QStringLiteral("d.M.yyyy H:mm:ss"));
        else if (value.typeId() == QMetaType::QDate)
            text = value.toDate().toString(QStringLiteral("d.M.yyyy"));
        else
            text = value.toString();
        lines << name + QStringLiteral(": ") + text;
    }
    return lines.join(kCRLF);
}

// One clock for the whole process, created on first use. While it is empty, the time comes from
// the database server.
TMgr_Objednavani::TServerClock& serverClock()
{
    static TMgr_Objednavani::TServerClock clock;
    return clock;
}

} // namespace

// Affects every object of this class, including existing ones, because the clock is shared.
// Passing an empty clock brings the database time back.
void TMgr_Objednavani::SetServerClock(TServerClock clock)
{
    serverClock() = std::move(clock);
}

void TMgr_Objednavani::SetZmenaSeam(TZmenaSeam seam)
{
    SetZmenaObjednavekSeam(std::move(seam));
}

// Returns the time without storing it, so the deadline rules, which read fAktDatumCas, do not
// notice this call.
TDateTime TMgr_Objednavani::CasServeru(TADOConnection& connection)
{
    return serverClock() ? serverClock()(connection) : GetServerDateTime(connection);
}

// The rights to order and to cancel after the deadline are stored separately, since a user may
// have one without the other. The lists start empty and nothing is read from the database yet.
TMgr_Objednavani::TMgr_Objednavani(TADOConnection* _connection, bool _objednavaniPoUzaverce,
    bool _zruseniPoUzaverce, const QString& DBLogSrcDescription, const QString& applicationID,
    const QString& userName)
    : connection(_connection)
    , fObjednavaniPoUzaverce(_objednavaniPoUzaverce)
    , fZruseniPoUzaverce(_zruseniPoUzaverce)
    , list_Jidelnicek(std::make_unique<TListJidelnicek>())
    , list_DnyJidelnicku(std::make_unique<TListDenJidelnicku>())
    , list_TypyJidel(std::make_unique<TListTypyJidel>())
    , fDBLogSrcDescription(DBLogSrcDescription)
    , fApplicationID(applicationID)
    , fUzivatel(userName)
{
}

TMgr_Objednavani::~TMgr_Objednavani() = default;

// ---------------------------------------------------------------- person

void TMgr_Objednavani::VyberOsobu(const QString& ARC, const QString& AOsobniCislo, TDateTime ADatumNastupu)
{
    TWaitCursor wait;
    auto q = openQuery(connection,
        QStringLiteral("select o.Titul, o.Jmeno, o.Prijmeni, o.TitulZa, p.DatumUkonceni from Osoba o, PracovniPomer p "
                       "where (o.RC = p.RC) and (p.RC = :RC) and (p.OsobniCislo = :OsobniCislo) and "
                       "(p.DatumNastupu = %1)")
            .arg(day(connection, ADatumNastupu)),
        { { QStringLiteral("RC"), ARC }, { QStringLiteral("OsobniCislo"), AOsobniCislo } });
    // Thrown before any field is assigned, so a failed choice leaves the previous person selected.
    if (q->IsEmpty())
        throw Exception(_(QStringLiteral("Chyba! Zadaný pracovní poměr nebyl nalezen!")));
    // Must be worked out before the assignments below overwrite the old values. The start date is
    // compared without its time because it is stored that way.
    const bool another = ARC != fRC || AOsobniCislo != fOsobniCislo || CutTime(ADatumNastupu) != fDatumNastupu;
    fRC = ARC;
    fOsobniCislo = AOsobniCislo;
    fDatumNastupu = CutTime(ADatumNastupu);
    // An employment with no end date is kept as 0, which denVPracovnimPomeru reads as open-ended.
    const TField& end = q->FieldByName(QStringLiteral("DatumUkonceni"));
    fDatumUkonceni = end.IsNull() ? 0 : CutTime(end.AsDateTime());
    // An absent title leaves a spare space; trimming removes those at the two ends only.
    fJmeno = (textOf(*q, QStringLiteral("Titul")) + QLatin1Char(' ') + textOf(*q, QStringLiteral("Jmeno"))
        + QLatin1Char(' ') + textOf(*q, QStringLiteral("Prijmeni")) + QLatin1Char(' ')
        + textOf(*q, QStringLiteral("TitulZa")))
                 .trimmed();
    // The properties belong to the person's category: another person's are
    // loaded again even within the same month.
    if (another) {
        // Zero matches no real month, so the next Load_VlastnostiUctovani_PP_Obdobi cannot take
        // its early return. Until then JeZalohoveUctovani throws.
        fObdobi_NacteniAtributu = 0;
        vlastnostCenoveKategorie.reset();
    }
}

// Sets the one moment that the ordering and exchange rules compare with. They do not read the
// clock themselves, so an old value here means a decision for an old time.
void TMgr_Objednavani::NactiAktualniCas()
{
    fAktDatumCas = serverClock() ? serverClock()(*connection) : GetServerDateTime(*connection);
}

int TMgr_Objednavani::VratPocetPolozek() const
{
    return list_Jidelnicek->Count();
}

int TMgr_Objednavani::VratPocetZobrazenychPolozek() const
{
    return list_Jidelnicek->PocetZobrazenychPolozek();
}

// The index is not checked and must lie between 0 and VratPocetPolozek() - 1. The list owns the
// item, so the pointer dies with the next RefreshData, which clears the list.
TInfoJidelnicku* TMgr_Objednavani::VratPolozku(int index) const
{
    return list_Jidelnicek->Items(index);
}

TInfoJidelnicku* TMgr_Objednavani::VratPolozkuJidelnicku(int ID) const
{
    return list_Jidelnicek->NajdiPolozkuJidelnicku(ID);
}

// ---------------------------------------------------------------- accounting

void TMgr_Objednavani::Load_VlastnostiUctovani_PP_Obdobi(TDateTime _obdobi)
{
    // Compares the exact value, so callers should pass the first day of the month, as RefreshData
    // does. Moving between days of one month then costs no new load.
    if (_obdobi == fObdobi_NacteniAtributu)
        return;
    fObdobi_NacteniAtributu = _obdobi;
    vlastnostCenoveKategorie.reset();
    vlastnostCenoveKategorie = TMgr_UctovaniStravy_PracovniPomer::NactiVlastnostiProPracovniPomer(connection, fRC,
        fOsobniCislo, fDatumNastupu, _obdobi);
}

// Throws when the properties are not loaded instead of assuming a mode. MinimalniZustatek,
// NactiAktualniStavUctu and PolozkaJidelnicku_OsobaMuzeObjednat go through here, so they too need
// the properties loaded first.
bool TMgr_Objednavani::JeZalohoveUctovani() const
{
    if (!vlastnostCenoveKategorie)
        throw Exception(fJmeno + QStringLiteral(": ")
            + _(QStringLiteral("Chyba - nejsou načteny vlastnosti cenové kategorie!")));
    return vlastnostCenoveKategorie->zpusobUctovani == 1;
}

double TMgr_Objednavani::MinimalniZustatek() const
{
    return JeZalohoveUctovani() ? vlastnostCenoveKategorie->minimalniZustatek : 0;
}

void TMgr_Objednavani::NactiAktualniStavUctu()
{
    // In the other accounting modes the balance is set to 0 and not read. That zero blocks nobody,
    // since the ordering rule tests the mode before it looks at the balance.
    fSaldo_AktStav = JeZalohoveUctovani() ? Get_AktualniStavUctu(connection, fRC, fOsobniCislo, fDatumNastupu) : 0;
}

// ---------------------------------------------------------------- meal types

void TMgr_Objednavani::NactiTypyJidel()
{
    list_TypyJidel->NactiTypyJidel(connection);
}

// Changes the flag of the type only. Items already loaded take it over when NastavZobrazenePolozky
// runs.
void TMgr_Objednavani::ZobrazTypJidla(const QString& typ, bool zobrazit)
{
    TInfoTypJidla* t = list_TypyJidel->NajdiTypJidla(typ);
    if (!t)
        throw Exception(QStringLiteral("Chyba v metodě ZobrazTypJidla! Záznam se zadaným kódem neexistuje!"));
    t->Zobrazit = zobrazit;
}

// An unknown code counts as not shown, whereas ZobrazTypJidla throws for it.
bool TMgr_Objednavani::ZobrazitTypJidla(const QString& typ) const
{
    const TInfoTypJidla* t = list_TypyJidel->NajdiTypJidla(typ);
    return t && t->Zobrazit;
}

// Copies the flag of each meal type to the loaded items, matching codes without regard to case. An
// item whose type is not in the list keeps the flag it had.
void TMgr_Objednavani::NastavZobrazenePolozky()
{
    for (int i = 0; i < list_Jidelnicek->Count(); ++i) {
        TInfoJidelnicku* item = list_Jidelnicek->Items(i);
        for (int t = 0; t < list_TypyJidel->Count(); ++t) {
            const TInfoTypJidla* type = list_TypyJidel->Items(t);
            if (type->Kod.compare(item->typDennihoJidla, Qt::CaseInsensitive) == 0) {
                item->zobrazit = type->Zobrazit;
                break;
            }
        }
    }
}

// ---------------------------------------------------------------- loading

void TMgr_Objednavani::Load_CenyPolozekJidelnickuPodlePravidel()
{
    TWaitCursor wait;
    for (int i = 0; i < list_Jidelnicek->Count(); ++i) {
        TInfoJidelnicku* item = list_Jidelnicek->Items(i);
        if (vlastnostCenoveKategorie) {
            // The subsidised price set here matters beyond display: the ordering rule compares it
            // with the person's balance.
            vlastnostCenoveKategorie->VypocetCenyJidla(item->typDennihoJidla, item->cenaJidla_A,
                item->cenaJidlaDotovana, item->dotaceJidla);
            vlastnostCenoveKategorie->ZobrazitCeny(item->typDennihoJidla, item->zobrazitPlnouCenu,
                item->zobrazitDotovanouCenu);
        } else {
            // Without category properties the person pays the full price: with cenaJidla_A at 95
            // the price to pay is 95, the subsidy is 0 and only the full price is shown.
            item->cenaJidlaDotovana = item->cenaJidla_A;
            item->dotaceJidla = 0;
            item->zobrazitPlnouCenu = true;
            item->zobrazitDotovanouCenu = false;
        }
    }
}

namespace {

// Orders of the working relation for the items of the canteen and day.
QString ordersOfTheDay(TADOConnection* connection, TDateTime den, TDateTime datumNastupu)
{
    // Expects the aliases o and p in the query and the parameters refekta, RC and OsobniCislo from
    // the caller. The first arg call fills %1 with the number, the second fills %2 with the menu
    // day and %3 with the employment start, so their order matters.
    return QStringLiteral("(p.ID = o.IDPolozkyJidelnicku) and (p.KodTypuRozdeleni = %1) and (p.Refekta = :refekta) "
                          "and (p.Den = %2) and (o.RC = :RC) and (o.OsobniCislo = :OsobniCislo) and "
                          "(o.DatumNastupu = %3) and (o.DatumCasZruseni is null)")
        .arg(kTypRefekty)
        .arg(day(connection, den), day(connection, datumNastupu));
}

} // namespace

void TMgr_Objednavani::Load_PoctyObjednavek()
{
    TWaitCursor wait;
    const TParams params = { { QStringLiteral("refekta"), fRefekta }, { QStringLiteral("RC"), fRC },
        { QStringLiteral("OsobniCislo"), fOsobniCislo } };
    // All three queries below share this condition, so the totals and the figures of single items
    // count the same set of orders.
    const QString where = ordersOfTheDay(connection, fAktualniDen, fDatumNastupu);
    std::vector<std::pair<QString, int>> perType;
    {
        auto q = openQuery(connection,
            QStringLiteral("select p.TypDennihoJidla, count(*) as Pocet from ObjednaneJidlo o, PolozkaJidelnicku p "
                           "where %1 group by p.TypDennihoJidla")
                .arg(where),
            params);
        for (; !q->Eof(); q->Next())
            perType.emplace_back(textOf(*q, QStringLiteral("TypDennihoJidla")), intOf(*q, QStringLiteral("Pocet")));
    }
    // Counts the person's orders in the canteen that day across all meal types, including those
    // whose items are not loaded. The daily limit would be too generous if hidden types were left
    // out.
    int total = 0;
    {
        auto q = openQuery(connection,
            QStringLiteral("select count(*) as Pocet from ObjednaneJidlo o, PolozkaJidelnicku p where %1").arg(where),
            params);
        total = intOf(*q, QStringLiteral("Pocet"));
    }
    for (int i = 0; i < list_Jidelnicek->Count(); ++i) {
        TInfoJidelnicku* item = list_Jidelnicek->Items(i);
        // The row loop below only increments and appends, so without this reset a second call
        // would double the figures. The exchange counters are cleared too, for Load_InfoZBurzy to
        // fill.
        item->pocetObjednavek_Celkem = item->pocetVydeju_Celkem = item->pocetVBurze_Celkem = 0;
        item->pocetObjednavek_Osoba = item->pocetVBurze_Osoba = item->pocetVBurzePotvrzeno_Osoba = 0;
        item->pocetVydanych_Osoba = 0;
        item->poradiVydani.clear();
        item->pocetObjednavek_Osoba_Celkem = total;
        item->pocetObjednavek_Osoba_CelkemZaTypJidla = 0;
        // An item whose type has no orders finds no match and keeps the 0 set above.
        for (const auto& [type, count] : perType)
            if (type.compare(item->typDennihoJidla, Qt::CaseInsensitive) == 0)
                item->pocetObjednavek_Osoba_CelkemZaTypJidla = count;
    }
    auto q = openQuery(connection,
        QStringLiteral("select o.IDPolozkyJidelnicku, o.DatumCasObjednani, o.DatumCasZruseni, o.DatumCasVydani, "
                       "o.PoradiVydani from ObjednaneJidlo o, PolozkaJidelnicku p where %1 order by "
                       "o.IDPolozkyJidelnicku, o.PoradiVydani")
            .arg(where),
        params);
    for (; !q->Eof(); q->Next()) {
        TInfoJidelnicku* item = list_Jidelnicek->NajdiPolozkuJidelnicku(intOf(*q, QStringLiteral("IDPolozkyJidelnicku")));
        // An order of an item that is not loaded, such as one of a hidden type, is passed over
        // here but is already included in the totals.
        if (!item)
            continue;
        ++item->pocetObjednavek_Osoba;
        if (!q->FieldByName(QStringLiteral("DatumCasVydani")).IsNull())
            ++item->pocetVydanych_Osoba;
        // Orders with ranks 1 and 2 give "1, 2"; the query sorts by rank within an item, so the
        // text is ascending.
        if (!item->poradiVydani.isEmpty())
            item->poradiVydani += QStringLiteral(", ");
        item->poradiVydani += textOf(*q, QStringLiteral("PoradiVydani"));
    }
}

void TMgr_Objednavani::Load_InfoZBurzy()
{
    // Common to both counts: uncancelled orders of the canteen and day that have a time of being
    // put on the exchange.
    const QString common = QStringLiteral("(p.ID = o.IDPolozkyJidelnicku) and (p.KodTypuRozdeleni = %1) and "
                                          "(p.Refekta = :refekta) and (p.Den = %2) and (o.DatumCasZruseni is null) "
                                          "and (o.DatumCasVlozeniNaBurzu is not null)")
                               .arg(kTypRefekty)
                               .arg(day(connection, fAktualniDen));
    // Runs one grouped query and stores the result in the counter given as a member pointer. Items
    // without a row are not touched, so they rely on the zeros set by Load_PoctyObjednavek.
    auto count = [&](const QString& condition, const TParams& params, qint32 TInfoJidelnicku::*counter) {
        auto q = openQuery(connection,
            QStringLiteral("select o.IDPolozkyJidelnicku, count(*) as Pocet from ObjednaneJidlo o, PolozkaJidelnicku p "
                           "where %1 and %2 group by o.IDPolozkyJidelnicku")
                .arg(common, condition),
            params);
        for (; !q->Eof(); q->Next())
            if (TInfoJidelnicku* item
                = list_Jidelnicek->NajdiPolozkuJidelnicku(intOf(*q, QStringLiteral("IDPolozkyJidelnicku"))))
                item->*counter = intOf(*q, QStringLiteral("Pocet"));
    };
    // The overall count takes only state 3, from all people, the selected person included. The
    // person's own count below takes any state, so it can be higher than the overall one.
    count(QStringLiteral("(o.StavVlozeniNaBurzu = 3)"), { { QStringLiteral("refekta"), fRefekta } },
        &TInfoJidelnicku::pocetVBurze_Celkem);
    count(QStringLiteral("(o.RC = :RC) and (o.OsobniCislo = :OsobniCislo) and (o.DatumNastupu = %1)")
              .arg(day(connection, fDatumNastupu)),
        { { QStringLiteral("refekta"), fRefekta }, { QStringLiteral("RC"), fRC },
            { QStringLiteral("OsobniCislo"), fOsobniCislo } },
        &TInfoJidelnicku::pocetVBurze_Osoba);
}

void TMgr_Objednavani::Load_PoctyJidelnicku()
{
    Load_PoctyObjednavek();
    // Has to come second, because Load_PoctyObjednavek zeroes the exchange counters. With the
    // exchange switched off they stay 0.
    if (fBurzaPovolena)
        Load_InfoZBurzy();
}

// Rebuilds everything the screen and the rules need for fAktualniDen and fRefekta, which must be
// set beforehand, as must the person. With nacistvse the items of all types are loaded, otherwise
// only those of the shown types.
void TMgr_Objednavani::RefreshData(bool nacistvse)
{
    // Clearing first means that if a later step throws, no items of the previous day or person
    // remain. Item pointers held by callers become invalid here.
    list_Jidelnicek->Clear();
    // Must precede the balance, which needs the accounting mode, and the prices, which follow the
    // category's rules.
    Load_VlastnostiUctovani_PP_Obdobi(FirstDayOfMonth(fAktualniDen));
    NactiAktualniStavUctu();
    NactiAktualniCas();
    list_Jidelnicek->NactiJidelnicek(connection, fAktualniDen, fRefekta, nacistvse ? nullptr : list_TypyJidel.get());
    Load_PoctyJidelnicku();
    // Walks the loaded items, so it can only run once the menu has been read.
    Load_CenyPolozekJidelnickuPodlePravidel();
}

// ---------------------------------------------------------------- rules

bool TMgr_Objednavani::LimitPoctuObjednavekOsobyDosazen(const TInfoJidelnicku* _infoJidelnicku) const
{
    // The count covers existing orders, so a limit of 2 is reached when 2 are already placed and a
    // third would exceed it. The two limits below work the same way.
    if (_infoJidelnicku->omezit_MaxPocetObjOsoby
        && _infoJidelnicku->pocetObjednavek_Osoba >= _infoJidelnicku->maxPocetObjOsoby)
        return true;
    // Without category properties only the limit of the menu item itself applies.
    if (!vlastnostCenoveKategorie)
        return false;
    if (vlastnostCenoveKategorie->omezit_PocetObjDenCelkem
        && _infoJidelnicku->pocetObjednavek_Osoba_Celkem >= vlastnostCenoveKategorie->maxPocetObjNaDenCelkem)
        return true;
    // The last limit counts the person's orders of this meal type over the whole day, not just of
    // this item. A type without a rule has no such limit.
    const TPravidlaCenoveKategorie* rule
        = vlastnostCenoveKategorie->Get_PravidlaCenoveKategorie_TypJidla(_infoJidelnicku->typDennihoJidla);
    return rule && rule->omezit_PocetObjDen
        && _infoJidelnicku->pocetObjednavek_Osoba_CelkemZaTypJidla >= rule->maxPocetObjNaDen;
}

bool TMgr_Objednavani::denVPracovnimPomeru(TDateTime den) const
{
    // Whole days are compared and both ends count: the person may eat on the first and the last
    // day of the employment.
    return dayOf(den) >= dayOf(fDatumNastupu) && (fDatumUkonceni == 0 || dayOf(den) <= dayOf(fDatumUkonceni));
}

// Judges the person, not the time: deadlines are left to stavObjednavani. This lets taking over
// from the exchange, which happens after the deadline, use the same check.
bool TMgr_Objednavani::PolozkaJidelnicku_OsobaMuzeObjednat(const TInfoJidelnicku* _infoJidelnicku) const
{
    if (_infoJidelnicku->objednavkyNepovoleny || !denVPracovnimPomeru(_infoJidelnicku->den))
        return false;
    if (LimitPoctuObjednavekOsobyDosazen(_infoJidelnicku))
        return false;
    // The balance counts only with advance accounting. Asking for the mode throws if the category
    // properties are not loaded.
    if (JeZalohoveUctovani())
        return ZustatekPostacujeProObjednani(fSaldo_AktStav, _infoJidelnicku->cenaJidlaDotovana, MinimalniZustatek());
    return true;
}

// Judges time and item alone, without the person's limits or balance. The caller supplies the
// right to act after the deadline, because ordering and cancelling have different ones.
TStavObjednavani TMgr_Objednavani::stavObjednavani(const TInfoJidelnicku* item, bool poUzaverce) const
{
    if (item->objednavkyNepovoleny)
        return OBJEDNAVANI_NELZE;
    // A past day is refused even with the right to act after the deadline, so that right ends with
    // the day of the meal.
    if (dayOf(fAktDatumCas) > dayOf(fAktualniDen))
        return OBJEDNAVANI_NELZE;
    // A start of 0 means that orders are accepted from any time.
    if (item->prijemObjednavek_Od != 0 && msOf(item->prijemObjednavek_Od) > msOf(fAktDatumCas))
        return OBJEDNAVANI_NELZE;
    // An end of 0 means no deadline. With a deadline of 10:00:00.000, ordering at exactly that
    // moment is still allowed; one millisecond later the right passed in decides.
    if (item->prijemObjednavek_Do == 0 || msOf(fAktDatumCas) <= msOf(item->prijemObjednavek_Do))
        return OBJEDNAVANI_POVOLENO;
    return poUzaverce ? OBJEDNAVANI_POUZAVERCE : OBJEDNAVANI_NELZE;
}

TStavObjednavani TMgr_Objednavani::PolozkaJidelnicku_StavObjednavani(const TInfoJidelnicku* _infoJidelnicku) const
{
    return stavObjednavani(_infoJidelnicku, fObjednavaniPoUzaverce);
}

// Joins the state in time with the person's own conditions and also stores the result in the item.
// A state after the deadline passes through unchanged if the person may order, so the user can
// still be asked to confirm.
TStavObjednavani TMgr_Objednavani::PolozkaJidelnicku_Lze_Objednat(TInfoJidelnicku* _infoJidelnicku) const
{
    TStavObjednavani s = PolozkaJidelnicku_StavObjednavani(_infoJidelnicku);
    if (s != OBJEDNAVANI_NELZE && !PolozkaJidelnicku_OsobaMuzeObjednat(_infoJidelnicku))
        s = OBJEDNAVANI_NELZE;
    _infoJidelnicku->lzeObjednat = s;
    return s;
}

// Limits, balance and employment dates play no part here, so a person who could no longer order
// can still cancel.
TStavObjednavani TMgr_Objednavani::PolozkaJidelnicku_Lze_Zrusit_Objednani(const TInfoJidelnicku* _infoJidelnicku) const
{
    // Cancelling after the deadline has its own right.
    const TStavObjednavani s = stavObjednavani(_infoJidelnicku, fZruseniPoUzaverce);
    if (s == OBJEDNAVANI_NELZE)
        return s;
    // At least one order must still be undispensed: with 2 ordered and 1 dispensed cancelling is
    // possible, with 2 and 2 it is not.
    return _infoJidelnicku->pocetObjednavek_Osoba > 0
            && _infoJidelnicku->pocetObjednavek_Osoba > _infoJidelnicku->pocetVydanych_Osoba
        ? s
        : OBJEDNAVANI_NELZE;
}

bool TMgr_Objednavani::PolozkaJidelnicku_BurzaPovolena(const TInfoJidelnicku* _infoJidelnicku) const
{
    if (!fBurzaPovolena)
        return false;
    // The exchange follows the ordering period: while the deadline is still ahead, it is closed.
    if (dayOf(fAktDatumCas) > dayOf(fAktualniDen) || _infoJidelnicku->objednavkyNepovoleny
        || msOf(_infoJidelnicku->prijemObjednavek_Do) > msOf(fAktDatumCas))
        return false;
    TDateTime from = 0, to = 0;
    Get_CasovyRozsahVydeje(connection, _infoJidelnicku->ID, from, to);
    // Both times at 0 mean that no serving hours were found, so there is no end to measure from.
    if (from == 0 && to == 0)
        return false;
    // The exchange closes konecBurzy minutes before serving ends: with serving until 14:00 and 30
    // minutes, 13:30 is the last moment allowed. The cast keeps the product in 64 bits; 32 would
    // overflow above 35,791 minutes.
    return msOf(to) - qint64(_infoJidelnicku->konecBurzy) * 60000 >= msOf(fAktDatumCas);
}

bool TMgr_Objednavani::PolozkaJidelnicku_Lze_PredatDoBurzy(const TInfoJidelnicku* _infoJidelnicku) const
{
    // One order must not be on the exchange yet: 2 orders with 1 offered leave 1 to hand over. The
    // counts are tested first because the second check queries the database.
    return _infoJidelnicku->pocetObjednavek_Osoba - _infoJidelnicku->pocetVBurze_Osoba >= 1
        && PolozkaJidelnicku_BurzaPovolena(_infoJidelnicku);
}

// A person's own offered meal can be taken back without checking limits and balance, since it is
// still among their counted orders. Taking a meal from someone else needs the full check.
bool TMgr_Objednavani::PolozkaJidelnicku_Lze_PrevzitZBurzy(const TInfoJidelnicku* _infoJidelnicku) const
{
    return (_infoJidelnicku->pocetVBurze_Celkem > 0 || _infoJidelnicku->pocetVBurze_Osoba > 0)
        && PolozkaJidelnicku_BurzaPovolena(_infoJidelnicku)
        && (_infoJidelnicku->pocetVBurze_Osoba > 0 || PolozkaJidelnicku_OsobaMuzeObjednat(_infoJidelnicku));
}

// ---------------------------------------------------------------- presses

void TMgr_Objednavani::logRecord(const QString& eventType, const QString& comment)
{
    // Records go under the order table even when they only note a confirmation and no row has
    // changed yet.
    WriteDBLogRecord(*connection, fApplicationID, fUzivatel, kTabulka, eventType, fDBLogSrcDescription, comment);
}

// On entry burza says whether the exchange may be offered, on return whether it was chosen. At
// most one of the two flags is true afterwards, and both false means that nothing is to be done.
void TMgr_Objednavani::rozhodniStisk(TStavObjednavani s, bool& objednavaniOK, bool& burza, const TTextyStisku& texty)
{
    switch (s) {
    case OBJEDNAVANI_NELZE:
        objednavaniOK = false;
        if (burza)
            burza = Question(texty.burza, texty.burzaAno);
        break;
    case OBJEDNAVANI_POVOLENO:
        objednavaniOK = true;
        burza = false;
        break;
    case OBJEDNAVANI_POUZAVERCE:
        if (burza) {
            objednavaniOK = false;
            burza = false;
            // Only answers 1 and 2 set a flag; any other leaves both false, as cleared above.
            const int answer
                = ShowMessage(_(QStringLiteral("Objednávky tohoto jídla jsou již uzavřeny. Co si přejete provést?")),
                    texty.odpoved1, texty.odpoved2, _(QStringLiteral("Storno")));
            if (answer == 1) {
                objednavaniOK = true;
                // Logs the user's confirmation at once, before any order is changed, so the record
                // does not prove that the change followed.
                logRecord(QStringLiteral("UPDATE"), texty.zaznam);
            } else if (answer == 2) {
                burza = true;
            }
        } else {
            // With no exchange to offer, the choice shrinks to yes or no, and only a yes is
            // logged.
            objednavaniOK = Question(texty.presto, false);
            if (objednavaniOK)
                logRecord(QStringLiteral("UPDATE"), texty.zaznam);
        }
        break;
    }
}

void TMgr_Objednavani::OverObjednani(TInfoJidelnicku* _infoJidelnicku, bool& objednavaniOK, bool& burza)
{
    // The deadline may have passed since the last refresh.
    NactiAktualniCas();
    TStavObjednavani s = OBJEDNAVANI_NELZE;
    // On a day outside the employment the state stays refused, and the item's lzeObjednat is not
    // worked out again.
    if (denVPracovnimPomeru(_infoJidelnicku->den)) {
        s = PolozkaJidelnicku_Lze_Objednat(_infoJidelnicku);
        // The exchange matters only when plain ordering is not open, which also saves the query
        // for the serving hours.
        if (s != OBJEDNAVANI_POVOLENO)
            burza = PolozkaJidelnicku_Lze_PrevzitZBurzy(_infoJidelnicku);
    }
    rozhodniStisk(s, objednavaniOK, burza,
        { _(QStringLiteral("Chcete převzít jídlo z burzy?")), true, _(QStringLiteral("Objednat")),
            _(QStringLiteral("Převzít z burzy")),
            _(QStringLiteral("Objednávky tohoto jídla jsou již uzavřeny. Chcete přesto provést objednávku?")),
            _(QStringLiteral("Potvrzeno objednání jídla po uzávěrce")) });
}

// Follows the same course as OverObjednani, but here a true objednavaniOK means that the
// cancellation may go ahead.
void TMgr_Objednavani::OverZruseni(TInfoJidelnicku* _infoJidelnicku, bool& objednavaniOK, bool& burza)
{
    // Has to come before the rules below, which compare deadlines with the time it stores.
    NactiAktualniCas();
    const TStavObjednavani s = PolozkaJidelnicku_Lze_Zrusit_Objednani(_infoJidelnicku);
    if (s != OBJEDNAVANI_POVOLENO)
        burza = PolozkaJidelnicku_Lze_PredatDoBurzy(_infoJidelnicku);
    rozhodniStisk(s, objednavaniOK, burza,
        { _(QStringLiteral("Chcete předat jídlo do burzy?")), false, _(QStringLiteral("Zrušit objednávku")),
            _(QStringLiteral("Předat do burzy")),
            _(QStringLiteral("Objednávky tohoto jídla jsou již uzavřeny. Chcete přesto zrušit objednávku?")),
            _(QStringLiteral("Potvrzeno zrušení objednávky po uzávěrce")) });
}

// ---------------------------------------------------------------- changes

void TMgr_Objednavani::ZmenaPoctuObjednanychJidel(TInfoJidelnicku* _currentInfo, int _newPocet)
{
    TWaitCursor wait;
    // Another terminal changing the diner's orders at the same moment holds
    // the employment's lock: once it has committed, the count read here is
    // stale, and only the outermost transaction can start on a fresh one.
    ZmenObjednavkyOsoby(connection, fRC, fOsobniCislo, fDatumNastupu, [&] {
        // _newPocet is the wanted number of undispensed orders, not a difference. If 3 are found
        // here, a wish for 1 cancels two, a wish for 5 adds two and a wish for 3 changes nothing.
        const int puvodniPocet = Get_PocetNevydanychObjednavekPolozky(connection, _currentInfo->ID, fRC,
            fOsobniCislo, fDatumNastupu, false);
        if (_newPocet < puvodniPocet)
            ZmenseniPoctuObjednanychJidel(_currentInfo, puvodniPocet, _newPocet);
        else if (_newPocet > puvodniPocet)
            ZvyseniPoctuObjednanychJidel(_currentInfo, puvodniPocet, _newPocet);
        return true;
    });
}

void TMgr_Objednavani::ZmenseniPoctuObjednanychJidel(TInfoJidelnicku* _currentInfo, int puvodniPocet, int _newPocet)
{
    std::vector<std::pair<int, int>> candidates; // ID, rank
    {
        // Highest rank first, so the orders to be served last go first. Rows with
        // IDPuvodnihoOdberu filled in are not offered for cancelling.
        auto q = openQuery(connection,
            QStringLiteral("select ID, PoradiVydani from ObjednaneJidlo where (IDPolozkyJidelnicku = :id) and (RC = :RC) "
                           "and (OsobniCislo = :OsobniCislo) and (DatumNastupu = %1) and (DatumCasVydani is null) and "
                           "(IDPuvodnihoOdberu is null) and (DatumCasZruseni is null) order by PoradiVydani desc")
                .arg(day(connection, fDatumNastupu)),
            { { QStringLiteral("id"), _currentInfo->ID }, { QStringLiteral("RC"), fRC },
                { QStringLiteral("OsobniCislo"), fOsobniCislo } });
        for (; !q->Eof(); q->Next())
            candidates.emplace_back(intOf(*q, QStringLiteral("ID")), intOf(*q, QStringLiteral("PoradiVydani")));
    }
    const int toCancel = puvodniPocet - _newPocet;
    std::vector<int> cancelledRanks;
    for (const auto& [id, rank] : candidates) {
        // Stops at the wanted number. If too few orders can still be cancelled, the loop simply
        // ends with fewer and raises no error.
        if (int(cancelledRanks.size()) >= toCancel)
            break;
        // Called before the attempt, so it also runs for an order that then turns out not to be
        // cancelled.
        if (PredZrusenimObjednavky)
            PredZrusenimObjednavky(id);
        const TDateTime when = Now();
        // An order dispensed since the read stays as it is; the next one goes.
        if (!ZrusNevydanouObjednavku(connection, id, when))
            continue;
        // Only ranks really given up are noted, because the renumbering below closes exactly these
        // gaps.
        cancelledRanks.push_back(rank);
        logRecord(QStringLiteral("UPDATE"),
            _(QStringLiteral("Zrušení objednávky")) + kCRLF
                + describe({ { QStringLiteral("ID"), id }, { QStringLiteral("IDPolozkyJidelnicku"), _currentInfo->ID },
                    { QStringLiteral("RC"), fRC }, { QStringLiteral("OsobniCislo"), fOsobniCislo },
                    { QStringLiteral("DatumNastupu"), DateOf(fDatumNastupu) },
                    { QStringLiteral("PoradiVydani"), rank },
                    { QStringLiteral("DatumCasZruseni"), QDateTimeFromDateTime(when) } }));
    }
    if (cancelledRanks.empty())
        return;
    // Each remaining undispensed order moves down by the cancelled ones
    // below it, so no two keep one rank.
    std::vector<std::pair<int, int>> remaining;
    {
        // Covers the person's orders of the same meal type, day and canteen, so orders of other
        // menu items of that type are renumbered as well.
        auto q = openQuery(connection,
            QStringLiteral("select o.ID, o.PoradiVydani from ObjednaneJidlo o, PolozkaJidelnicku p where "
                           "(p.ID = o.IDPolozkyJidelnicku) and (o.RC = :RC) and (o.OsobniCislo = :OsobniCislo) and "
                           "(o.DatumNastupu = %1) and (o.DatumCasZruseni is null) and (o.DatumCasVydani is null) and "
                           "(p.KodTypuRozdeleni = %2) and (p.Refekta = :refekta) and (p.Den = %3) and "
                           "(p.TypDennihoJidla = :typ)")
                .arg(day(connection, fDatumNastupu))
                .arg(kTypRefekty)
                .arg(day(connection, fAktualniDen)),
            { { QStringLiteral("RC"), fRC }, { QStringLiteral("OsobniCislo"), fOsobniCislo },
                { QStringLiteral("refekta"), fRefekta }, { QStringLiteral("typ"), _currentInfo->typDennihoJidla } });
        for (; !q->Eof(); q->Next())
            remaining.emplace_back(intOf(*q, QStringLiteral("ID")), intOf(*q, QStringLiteral("PoradiVydani")));
    }
    for (const auto& [id, rank] : remaining) {
        // With ranks 2 and 4 cancelled, the remaining 1, 3 and 5 become 1, 2 and 3: nothing below
        // the first, one below the second, two below the third. The lambda copies rank by name
        // because a structured binding could not be captured directly before C++20.
        const int below = int(std::count_if(
            cancelledRanks.begin(), cancelledRanks.end(), [rank = rank](int cancelled) { return cancelled < rank; }));
        if (below == 0)
            continue;
        // One dispensed meanwhile keeps the rank it was served by.
        ProvedStrezeneNaRadku(connection,
            QStringLiteral("UPDATE ObjednaneJidlo SET PoradiVydani = ? WHERE (ID = ?) AND (PoradiVydani = ?) AND "
                           "(DatumCasVydani IS NULL) AND (DatumCasZruseni IS NULL)"),
            { rank - below, id, rank });
    }
}

void TMgr_Objednavani::ZvyseniPoctuObjednanychJidel(TInfoJidelnicku* _currentInfo, int puvodniPocet, int _newPocet)
{
    // New orders continue after the highest rank found: with a highest rank of 2, going from 1
    // order to 3 adds ranks 3 and 4.
    int poradi = Get_MaxPoradiVydani_ProPolozku(connection, fRC, fOsobniCislo, _currentInfo->ID, fDatumNastupu);
    // Read once before the loop, so all orders of one call carry the same time.
    const QDateTime ordered = QDateTimeFromDateTime(serverClock() ? serverClock()(*connection)
                                                                  : GetServerDateTime(*connection));
    for (int n = puvodniPocet; n < _newPocet; ++n) {
        ++poradi;
        // Declared outside the lambda because the log record below needs the values, including the
        // ID, which is known only inside it.
        std::vector<std::pair<QString, QVariant>> row;
        InsertWithNextSerialNumber(*connection, kTabulka, QStringLiteral("ID"), {}, [&](int id) {
            row = { { QStringLiteral("ID"), id }, { QStringLiteral("IDPolozkyJidelnicku"), _currentInfo->ID },
                { QStringLiteral("RC"), fRC }, { QStringLiteral("OsobniCislo"), fOsobniCislo },
                { QStringLiteral("DatumNastupu"), DateOf(fDatumNastupu) }, { QStringLiteral("PoradiVydani"), poradi },
                { QStringLiteral("DatumCasObjednani"), ordered }, { QStringLiteral("Uzivatel"), fUzivatel } };
            // Values are bound by position, so the order of the pairs in row must match the column
            // list of the INSERT.
            QVariantList values;
            for (const auto& [name, value] : row)
                values << value;
            connection->Execute(QStringLiteral("INSERT INTO ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, "
                                               "DatumNastupu, PoradiVydani, DatumCasObjednani, Uzivatel) VALUES (?, ?, "
                                               "?, ?, ?, ?, ?, ?)"),
                values);
        });
        // Each added meal gets its own record, written after its insert has returned.
        logRecord(QStringLiteral("INSERT"), _(QStringLiteral("Objednání jídla")) + kCRLF + describe(row));
    }
}
