/*
 * Loads an employee's account movements for a period and works out the subsidies due on them. The
 * query returns the movements sorted by day and subsidy priority, and the calculation walks them
 * once in that order, so earlier meals use up the limits first. For each day it keeps a store of
 * subsidies given and a running sum; the overall count and the claimed days carry on across days.
 * Results leave through callbacks and nothing is written to the database here. A separate function
 * computes subsidies per claimed day from day totals instead of single meals.
 */
#include "ListPohyby.h"

#include "database/DBPlatform.h"
#include "domain/accounting/DotaceStr.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ReadQuery.h"
#include "domain/accounting/VlastnostCenoveKategorie.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "foundation/GNumbers.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QStringList>

#include <algorithm>

namespace {

QString textOf(const TField& f)
{
    return f.IsNull() ? QString() : f.AsString().trimmed();
}

double floatOf(const TField& f)
{
    return f.IsNull() ? 0 : f.AsFloat();
}

} // namespace

// The list owns the movement. Each one is allocated separately, so the returned pointer stays
// valid while the vector grows.
TPohybNaUctu* TListPohyby::Add()
{
    items.push_back(std::make_unique<TPohybNaUctu>());
    return items.back().get();
}

void TListPohyby::BuildList_PohybyNaUctu_ProDotaci_VsechnyOdbery(TADOConnection* connection, const QString& rc,
    const QString& osobniCislo, TDateTime DatumNastupu, TDateTime pocatekObdobi, TDateTime konecObdobi)
{
    // The fallback priority when the one for goods cannot be read; a failed lookup does not stop
    // the load.
    int poradiZbozi = 9999;
    try {
        poradiZbozi = Get_PoradiProDotaci_Zbozi(connection);
    } catch (const Exception&) {
    }
    const bool firebird = connection->Engine() == TDBEngine::Firebird;
    // The first column orders the union: a menu day, or the time of a goods
    // movement, so that goods follow the menu meals of their day.
    const QString menuDay = firebird ? QStringLiteral("cast(p.Den as timestamp)") : QStringLiteral("p.Den");
    // The dates are parameters: one statement text for every employment and period.
    const QString who = QStringLiteral("(m.RC = :RC) and (m.OsobniCislo = :OsobniCislo) and (m.DatumNastupu = :DatumNastupu)");
    const QString menuDays = QStringLiteral("(p.Den >= :PrvniDen) and (p.Den <= :PosledniDen)");
    const QString columns = QStringLiteral("m.ID, m.TypPohybu, m.Castka, m.Mnozstvi, m.PopisPohybu, m.IDObjednavky, "
                                           "m.IDPuvodnihoOdberu");
    // The three branches are menu meals found through their order (type 1), those found through
    // the original withdrawal (type 3), and subsidised goods (type 2). The first arg call fills %1
    // to %4 together and the second fills %5. Sorting is by position, where 4 is m.ID; it breaks
    // ties so that repeated runs hand out limited subsidies in the same order.
    const QString sql
        = QStringLiteral(
            "select %1 as Kdy, t.poradiProDotaci as Poradi, p.TypDennihoJidla as Typ, %2 from PohybNaUctu m, "
            "ObjednaneJidlo o, PolozkaJidelnicku p, TypDennihoJidla t where (m.TypPohybu = 1) and "
            "(m.IDObjednavky = o.ID) and (p.ID = o.IDPolozkyJidelnicku) and (t.Kod = p.TypDennihoJidla) and %3 and "
            "%4 "
            "union all select %1 as Kdy, t.poradiProDotaci as Poradi, p.TypDennihoJidla as Typ, %2 from PohybNaUctu "
            "m, PuvodniOdber o, PolozkaJidelnicku p, TypDennihoJidla t where (m.TypPohybu = 3) and "
            "(m.IDPuvodnihoOdberu = o.ID) and (p.ID = o.IDPolozkyJidelnicku) and (t.Kod = p.TypDennihoJidla) and %3 "
            "and %4 "
            "union all select m.DatumCasPohybu as Kdy, %5 as Poradi, cast('ZB' as varchar(10)) as Typ, %2 from "
            "PohybNaUctu m, PuvodniOdber o where (m.TypPohybu = 2) and (m.IDPuvodnihoOdberu = o.ID) and "
            "(o.jeDotovano = 1) and %3 and (m.DatumCasPohybu >= :Od) and (m.DatumCasPohybu < :Do) "
            "order by 1, 2, 4")
              .arg(menuDay, columns, who, menuDays)
              .arg(poradiZbozi);
    // Goods carry a time, so their range runs up to but not including the day after the last one;
    // a purchase at 18:00 on the last day is still included. Menu days have no time and use an
    // inclusive end.
    auto q = OpenReadOnlyQuery(connection, sql,
        { { "RC", rc }, { "OsobniCislo", osobniCislo }, { "DatumNastupu", DateOf(CutTime(DatumNastupu)) },
            { "PrvniDen", DateOf(CutTime(pocatekObdobi)) }, { "PosledniDen", DateOf(CutTime(konecObdobi)) },
            { "Od", DateOf(CutTime(pocatekObdobi)) }, { "Do", DateOf(CutTime(konecObdobi) + 1) } });
    for (; !q->Eof(); q->Next()) {
        TPohybNaUctu* p = Add();
        p->ID = q->FieldByName(QStringLiteral("ID")).AsInteger();
        p->datumCasPohybu = q->FieldByName(QStringLiteral("Kdy")).AsDateTime();
        p->den = CutTime(p->datumCasPohybu);
        p->typPohybu = q->FieldByName(QStringLiteral("TypPohybu")).AsInteger();
        // The sign is turned, so a stored charge of -85 becomes a price of 85 for the calculation.
        p->castka = -floatOf(q->FieldByName(QStringLiteral("Castka")));
        p->mnozstvi = floatOf(q->FieldByName(QStringLiteral("Mnozstvi")));
        p->typDennihoJidla = textOf(q->FieldByName(QStringLiteral("Typ")));
        p->popisPohybu = textOf(q->FieldByName(QStringLiteral("PopisPohybu")));
        p->IDObjednavky = textOf(q->FieldByName(QStringLiteral("IDObjednavky")));
        p->IDPuvodnihoOdberu = textOf(q->FieldByName(QStringLiteral("IDPuvodnihoOdberu")));
    }
}

double TListPohyby::SumaOdberuProDen(TDateTime den) const
{
    double sum = 0;
    for (const auto& p : items)
        if (CutTime(p->den) == CutTime(den))
            sum += p->castka;
    return sum;
}

// Candidates must be grouped by day, as the list builder delivers them: the day's state is reset
// at each change of day, and a day that came back later would start with fresh limits. Meals that
// join an open group instance do not count towards the limit or use up a claimed day.
void ProjdiJidlaProDotace(const TListPohyby& kandidati, const TVlastnostCenoveKategorie& vlastnost, int limit,
    const std::vector<QDate>* narokovaneDny, const TDotaceKandidata& dotace, const TChybejiciSkupina& chybi)
{
    if (limit <= 0)
        return;
    // A working copy, since entries are removed as they are used. A null pointer means claims are
    // not required, while an empty list refuses every counted subsidy.
    std::vector<QDate> claimed;
    if (narokovaneDny)
        claimed = *narokovaneDny;
    int counted = 0;
    TDotaceStore store;
    bool haveDay = false;
    TDateTime day = 0;
    double daySum = 0;
    double dayCap = 1e10;
    // Whether some candidate of the day satisfies the test.
    auto dayHas = [&](TDateTime d, const std::function<bool(const TPohybNaUctu&)>& test) {
        return std::any_of(kandidati.items.begin(), kandidati.items.end(),
            [&](const auto& p) { return CutTime(p->den) == d && test(*p); });
    };
    for (const auto& item : kandidati.items) {
        const TPohybNaUctu& c = *item;
        const TDateTime d = CutTime(c.den);
        if (!haveDay || d != day) {
            haveDay = true;
            day = d;
            store.Clear();
            daySum = 0;
            // The cap is derived from the whole day's spending, including meals that have no rule
            // and are skipped below.
            dayCap = vlastnost.MaximalniDenniDotaceProCastku(kandidati.SumaOdberuProDen(d));
        }
        const TPravidlaCenoveKategorie* rule = vlastnost.Get_PravidlaCenoveKategorie_TypJidla(c.typDennihoJidla);
        if (!rule)
            continue;
        bool eligible = true, isCounted = true;
        QString group;
        int instance = -1;
        // The meal type's own daily limit takes precedence; when it is set, the group limit is not
        // looked at and the meal is recorded singly.
        if (rule->omezit_PocetDotDen) {
            eligible = store.PocetDotaci_TypDennihoJidla(c.typDennihoJidla) < rule->maxPocetDotNaDen;
        } else if (rule->omezit_PocetDot_Skupina && !rule->IDDotacniSkup_OmezeniDot.isEmpty()) {
            const TDotacniSkupina* g = vlastnost.Get_DotacniSkupina(rule->IDDotacniSkup_OmezeniDot);
            if (!g) {
                if (chybi)
                    chybi(rule->IDDotacniSkup_OmezeniDot, c.typDennihoJidla);
                continue;
            }
            // Looks for an open instance with room for this type. The per-type limit is always
            // applied, the total only when the group sets one.
            instance = store.NajdiDotacniSkupinuProVlozeniTypuJidla(rule->IDDotacniSkup_OmezeniDot, c.typDennihoJidla,
                true, rule->maxPocetDotNaDen, g->omezit_maxPocetDotaci, g->maxPocetDotaciDotacniSkup);
            if (instance > 0) {
                // Joins the instance: subsidised by its own rule, not counted.
                isCounted = false;
            } else {
                instance = -1;
                // No instance has room, so a new one is needed, and the group may restrict how
                // many are opened per day. The group name is remembered only if that is allowed,
                // and the instance is created once a subsidy is really given.
                if (g->omezit_maxPocetInstanci)
                    eligible = store.PocetInstanci_DotacniSkupiny(rule->IDDotacniSkup_OmezeniDot)
                        < g->maxPocetInstanciDotSkup;
                if (eligible)
                    group = rule->IDDotacniSkup_OmezeniDot;
            }
        }
        if (eligible && isCounted && narokovaneDny)
            eligible = std::find(claimed.begin(), claimed.end(), DateOf(d)) != claimed.end();
        // The daily total counts a group instance once, which is why a meal joining one is exempt
        // from this test.
        if (eligible && isCounted && vlastnost.omezit_PocetDotDenCelkem)
            eligible = store.PocetDotaci_Celkem() < vlastnost.maxPocetDotNaDenCelkem;
        // Four optional conditions follow, an empty text meaning none: the first two need a
        // certain meal type or group among the day's candidates, the last two forbid one. A
        // candidate belongs to a group through the group named in its own rule.
        if (eligible && !rule->typDennihoJidla_DotaceAno.isEmpty())
            eligible = dayHas(
                d, [&](const TPohybNaUctu& p) { return p.typDennihoJidla == rule->typDennihoJidla_DotaceAno; });
        if (eligible && !rule->idDotacniSkup_DotaceAno.isEmpty())
            eligible = dayHas(d, [&](const TPohybNaUctu& p) {
                const TPravidlaCenoveKategorie* r = vlastnost.Get_PravidlaCenoveKategorie_TypJidla(p.typDennihoJidla);
                return r && r->IDDotacniSkup_OmezeniDot == rule->idDotacniSkup_DotaceAno;
            });
        if (eligible && !rule->typDennihoJidla_DotaceNe.isEmpty())
            eligible = !dayHas(
                d, [&](const TPohybNaUctu& p) { return p.typDennihoJidla == rule->typDennihoJidla_DotaceNe; });
        if (eligible && !rule->idDotacniSkup_DotaceNe.isEmpty())
            eligible = !dayHas(d, [&](const TPohybNaUctu& p) {
                const TPravidlaCenoveKategorie* r = vlastnost.Get_PravidlaCenoveKategorie_TypJidla(p.typDennihoJidla);
                return r && r->IDDotacniSkup_OmezeniDot == rule->idDotacniSkup_DotaceNe;
            });
        if (eligible && isCounted)
            eligible = counted < limit;
        if (!eligible)
            continue;
        double price = 0, subsidy = 0;
        TVlastnostCenoveKategorie::VypocetCen_PodlePravidlaDotace(rule, c.castka, price, subsidy);
        // The last subsidy is cut to what remains of the day's cap: with a cap of 100 and 80
        // already given, a subsidy of 35 becomes 20.
        if (FltIsPositive(daySum + subsidy - dayCap)) {
            subsidy = dayCap - daySum;
            if (FltIsNegative(subsidy))
                subsidy = 0;
        }
        // Leaving before the bookkeeping means a meal that gets nothing uses up no limit, group
        // place or claimed day.
        if (FltIsZero(subsidy))
            continue;
        if (dotace)
            dotace(c, subsidy, isCounted);
        daySum += subsidy;
        // Records the subsidy in the form it was granted: a place in an existing instance, a new
        // instance, or a single meal. The limit tests for the day's later candidates read these
        // entries.
        if (instance > 0)
            store.Add_TypJidla_To_DotacniSkupina(rule->IDDotacniSkup_OmezeniDot, instance, c.typDennihoJidla);
        else if (!group.isEmpty())
            store.Add_Dotace_DotacniSkupina_TypJidla(group, c.typDennihoJidla);
        else
            store.Add_Dotace_TypJidla(c.typDennihoJidla);
        if (isCounted) {
            ++counted;
            if (narokovaneDny) {
                // Only one entry is removed, so a day listed twice allows two counted subsidies.
                const auto it = std::find(claimed.begin(), claimed.end(), DateOf(d));
                if (it != claimed.end())
                    claimed.erase(it);
            }
        }
    }
}

// Days with no claimed count are left out. Without the strict flag the result is simply count
// times daily amount, for example 3 × 40 = 120 with quantity 3, and no cap applies.
std::vector<TDotaceDne> DotaceZaNarokovaneDny(
    const TVlastnostCenoveKategorie& vlastnost, const std::vector<TNarokovanyDen>& dny)
{
    std::vector<TDotaceDne> result;
    for (const TNarokovanyDen& d : dny) {
        if (d.pocet <= 0)
            continue;
        double amount = d.pocet * vlastnost.denDotace_Castka;
        if (!vlastnost.denDotace_Striktne) {
            result.push_back({ d.den, double(d.pocet), amount });
            continue;
        }
        // Strict mode lowers the amount step by step, a maximum that is not positive meaning no
        // cap. With 120 due, a daily maximum of 100 gives 100; then 50 percent of a consumption of
        // 150 lowers it to 75.
        if (FltIsPositive(vlastnost.maximalniDenniDotace) && vlastnost.maximalniDenniDotace < amount)
            amount = vlastnost.maximalniDenniDotace;
        if (FltIsNegative(amount))
            amount = 0;
        if (!FltIsZero(amount) && FltIsPositive(vlastnost.maximalniProcentoDotace)) {
            // A day without consumption gets a cap of 0 here and so drops out of the result.
            const double cap = vlastnost.maximalniProcentoDotace * d.spotreba / 100;
            if (cap < amount)
                amount = cap;
        }
        // In strict mode the capped sum is returned as a single item, hence quantity 1 whatever
        // the claimed count.
        if (FltIsPositive(amount))
            result.push_back({ d.den, 1, amount });
    }
    return result;
}
