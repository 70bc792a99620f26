/*
 * Loads the property row of a price category, its meal type rules and its subsidy groups on
 * construction, then answers price questions from memory. The property row comes first, because
 * its platnostOd selects the rules, while the groups depend on the category alone.
 * VypocetCenyJidla looks up the rule for a meal type and hands it to the static
 * VypocetCen_PodlePravidlaDotace, which splits the full price into charge and subsidy. The daily
 * cap is a separate calculation that these prices do not include. Rules and groups handed out as
 * pointers stay owned by the lists.
 */
#include "VlastnostCenoveKategorie.h"

#include "database/DBPlatform.h"
#include "foundation/GDatutil.h"
#include "foundation/GNumbers.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <algorithm>

namespace {

// Price categories are divisions of this type.
constexpr int kTypCenoveKategorie = 10;

// Just the value 1 counts as set; null, 0 and other numbers such as -1 or 2 read as false.
bool flag(const TCustomADODataSet& q, const char* column)
{
    const TField& f = q.FieldByName(QString::fromLatin1(column));
    return !f.IsNull() && f.AsInteger() == 1;
}

int integer(const TCustomADODataSet& q, const char* column)
{
    const TField& f = q.FieldByName(QString::fromLatin1(column));
    return f.IsNull() ? 0 : f.AsInteger();
}

// Null becomes 0, which MaximalniDenniDotaceProCastku takes as no limit for the two columns it
// uses.
double amount(const TCustomADODataSet& q, const char* column)
{
    const TField& f = q.FieldByName(QString::fromLatin1(column));
    return f.IsNull() ? 0 : f.AsFloat();
}

QString text(const TCustomADODataSet& q, const char* column)
{
    const TField& f = q.FieldByName(QString::fromLatin1(column));
    return f.IsNull() ? QString() : f.AsString();
}

// ADO wants the cursor and lock settings in place before the query opens, so this runs on a fresh
// query ahead of Open.
void prepareReadOnly(TADOQuery& q, TADOConnection* connection)
{
    q.setConnection(connection);
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
    q.CursorLocation = clUseClient;
}

} // namespace

TVlastnostCenoveKategorie::TVlastnostCenoveKategorie(TADOConnection* _connection, const QString& _cenovaKategorie,
    TDateTime _obdobi)
    : connection(_connection)
    , cenovaKategorie(_cenovaKategorie)
    , obdobi(_obdobi)
{
    TADOQuery q;
    prepareReadOnly(q, connection);
    q.SQL().Add(QStringLiteral("select * from VlastnostCenoveKategorie"));
    q.SQL().Add(QStringLiteral("where (kodTypuRozdeleni = %1)").arg(kTypCenoveKategorie));
    q.SQL().Add(QStringLiteral("  and (cenovaKategorie = :cenovaKategorie)"));
    // The window runs from the given day to the end of its month. For 15 March, a row valid from 1
    // January to 20 March matches, and so does one starting on 25 March, but not one that ended on
    // 14 March. If both of the first two exist, the order by start date puts the January row
    // first, and that is the one read below.
    q.SQL().Add(QStringLiteral("  and (platnostOd <= :konec)"));
    q.SQL().Add(QStringLiteral("  and ((platnostDo >= :pocatek) or (platnostDo is null))"));
    q.SQL().Add(QStringLiteral("order by platnostOd"));
    q.Parameters().ParamByName(QStringLiteral("cenovaKategorie")).Value = cenovaKategorie;
    q.Parameters().ParamByName(QStringLiteral("konec")).Value = DateOf(LastDayOfMonth(obdobi));
    q.Parameters().ParamByName(QStringLiteral("pocatek")).Value = DateOf(CutTime(obdobi));
    q.Open();
    if (q.IsEmpty())
        throw T_VlastnostCenoveKategorieNeexistuje_Exception(
            _(QStringLiteral("Vlastnost cenové kategorie neexistuje pro dané období")));
    zpusobUctovani = integer(q, "zpusobUctovani");
    zpusobZaokrouhleni = integer(q, "ZaokrouhleniVyuctovani");
    castkaZaokrouhleni = amount(q, "CastkaZaokrouhleni");
    uctovatJenOdebrane = flag(q, "UctovatJenOdebrane");
    minimalniZustatek = amount(q, "minimalniZustatek");
    pravidloDotace = integer(q, "pravidloDotace");
    denDotace_Castka = amount(q, "denDotace_Castka");
    denDotace_Striktne = flag(q, "denDotace_Striktne");
    omezit_PocetDotDenCelkem = flag(q, "omezit_PocetDotDenCelkem");
    maxPocetDotNaDenCelkem = integer(q, "maxPocetDotNaDenCelkem");
    maximalniDenniDotace = amount(q, "MaximalniDenniDotace");
    maximalniProcentoDotace = amount(q, "MaximalniProcentoDotace");
    omezit_PocetObjDenCelkem = flag(q, "omezit_PocetObjDenCelkem");
    maxPocetObjNaDenCelkem = integer(q, "maxPocetObjNaDenCelkem");
    normaJidla = text(q, "normaJidla");
    // The rules are keyed by the start of the row found, not by obdobi, so it has to be read
    // before the query closes.
    const TDateTime platnostOd = q.FieldByName(QStringLiteral("platnostOd")).AsDateTime();
    q.Close();
    loadRules(CutTime(platnostOd));
    loadGroups();
}

std::unique_ptr<TVlastnostCenoveKategorie> TVlastnostCenoveKategorie::Load(TADOConnection* _connection,
    const QString& _cenovaKategorie, TDateTime _obdobi)
{
    return std::make_unique<TVlastnostCenoveKategorie>(_connection, _cenovaKategorie, _obdobi);
}

TVlastnostCenoveKategorie::~TVlastnostCenoveKategorie()
{
    Destroy();
}

// Pointers obtained from the lists dangle after this. The plain properties keep their values, but
// with no rules left VypocetCenyJidla returns the full price and no subsidy.
void TVlastnostCenoveKategorie::Destroy()
{
    list_pravidlaTypuJidel.clear();
    list_dotacniSkupiny.clear();
}

// Rules belong to one version of the property, so the start date must match exactly, without its
// time part. Rows are appended to the list, which is not cleared first, so a second call would
// double them.
void TVlastnostCenoveKategorie::loadRules(TDateTime platnostOd)
{
    TADOQuery q;
    prepareReadOnly(q, connection);
    q.SQL().Add(QStringLiteral("select * from PravidlaCenoveKategorie"));
    q.SQL().Add(QStringLiteral("where (kodTypuRozdeleni = %1)").arg(kTypCenoveKategorie));
    q.SQL().Add(QStringLiteral("  and (cenovaKategorie = :cenovaKategorie)"));
    q.SQL().Add(QStringLiteral("  and (platnostOd = :platnostOd)"));
    q.Parameters().ParamByName(QStringLiteral("cenovaKategorie")).Value = cenovaKategorie;
    q.Parameters().ParamByName(QStringLiteral("platnostOd")).Value = DateOf(CutTime(platnostOd));
    q.Open();
    // No rows is not an error: the list stays empty, and meals are then priced in full.
    while (!q.Eof()) {
        auto r = std::make_unique<TPravidlaCenoveKategorie>();
        r->pravidloVypoctuDotace = integer(q, "pravidloVypoctuDotace");
        r->pevnaCenaJidla = amount(q, "pevnaCenaJidla");
        r->dotace_Castka = amount(q, "dotace_Castka");
        r->dotace_Procentni = amount(q, "dotace_Procentni");
        r->omezit_PocetObjDen = flag(q, "omezit_PocetObjDen");
        r->maxPocetObjNaDen = integer(q, "maxPocetObjNaDen");
        r->omezit_PocetDotDen = flag(q, "omezit_PocetDotDen");
        r->maxPocetDotNaDen = integer(q, "maxPocetDotNaDen");
        r->omezit_PocetDot_Skupina = flag(q, "omezit_PocetDot_Skupina");
        r->IDDotacniSkup_OmezeniDot = text(q, "IDDotacniSkup_OmezeniDot");
        r->typZobrazeniCenObjednavek = integer(q, "typZobrazeniCenObjednavek");
        r->typDennihoJidla_DotaceAno = text(q, "typDennihoJidla_DotaceAno");
        r->idDotacniSkup_DotaceAno = text(q, "idDotacniSkup_DotaceAno");
        r->typDennihoJidla_DotaceNe = text(q, "typDennihoJidla_DotaceNe");
        r->idDotacniSkup_DotaceNe = text(q, "idDotacniSkup_DotaceNe");
        list_pravidlaTypuJidel.emplace_back(text(q, "typDennihoJidla"), std::move(r));
        q.Next();
    }
}

// Has no date condition, so the same groups apply whichever version of the property was loaded.
void TVlastnostCenoveKategorie::loadGroups()
{
    TADOQuery q;
    prepareReadOnly(q, connection);
    q.SQL().Add(QStringLiteral("select * from DotacniSkupina"));
    q.SQL().Add(QStringLiteral("where (kodTypuRozdeleni = %1)").arg(kTypCenoveKategorie));
    q.SQL().Add(QStringLiteral("  and (cenovaKategorie = :cenovaKategorie)"));
    q.Parameters().ParamByName(QStringLiteral("cenovaKategorie")).Value = cenovaKategorie;
    q.Open();
    while (!q.Eof()) {
        auto g = std::make_unique<TDotacniSkupina>();
        g->omezit_maxPocetDotaci = flag(q, "omezit_maxPocetDotaci");
        g->maxPocetDotaciDotacniSkup = integer(q, "maxPocetDotaciDotacniSkup");
        g->omezit_maxPocetInstanci = flag(q, "omezit_maxPocetInstanci");
        g->maxPocetInstanciDotSkup = integer(q, "maxPocetInstanciDotSkup");
        list_dotacniSkupiny.emplace_back(text(q, "ID"), std::move(g));
        q.Next();
    }
}

TPravidlaCenoveKategorie* TVlastnostCenoveKategorie::Get_PravidlaCenoveKategorie_TypJidla(
    const QString& typDennihoJidla) const
{
    const QString wanted = typDennihoJidla.trimmed();
    // The stored key is trimmed as well as the wanted one, so "A " in the table meets "a" from the
    // caller.
    for (const auto& [key, rule] : list_pravidlaTypuJidel)
        if (key.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return rule.get();
    return nullptr;
}

TDotacniSkupina* TVlastnostCenoveKategorie::Get_DotacniSkupina(const QString& _kod) const
{
    // Unlike the meal type, the ID is compared without trimming, so a trailing space on one side
    // prevents a match.
    for (const auto& [key, group] : list_dotacniSkupiny)
        if (key.compare(_kod, Qt::CaseInsensitive) == 0)
            return group.get();
    return nullptr;
}

double TVlastnostCenoveKategorie::MaximalniDenniDotaceProCastku(double castka) const
{
    double cap = 1e10;
    // With 50 percent and a consumption of 80 the cap is 40; a fixed daily maximum of 30 then
    // lowers it to 30, while one of 60 leaves it at 40. The smaller limit wins.
    if (FltIsPositive(maximalniProcentoDotace)) {
        cap = maximalniProcentoDotace * castka / 100;
        // A zero or negative consumption under a percentage limit allows no subsidy at all, rather
        // than a negative cap.
        if (!FltIsPositive(cap))
            cap = 0;
    }
    if (FltIsPositive(maximalniDenniDotace) && maximalniDenniDotace < cap)
        cap = maximalniDenniDotace;
    return cap;
}

void TVlastnostCenoveKategorie::VypocetCen_PodlePravidlaDotace(const TPravidlaCenoveKategorie* _pravidlaCenoveKategorie,
    double _cenaJidlaPlna, double& cenaJidlaSeZapoctenimDotace, double& dotace)
{
    // A subsidy above the full price would be booked in full against the
    // smaller charge, and the diner would gain the difference on every meal.
    auto subsidised = [&](double subsidy) {
        // For a full price of 100, a subsidy of 120 is cut to 100 and the charge is 0. A negative
        // full price is handled apart, because std::clamp is undefined when its upper bound lies
        // below the lower one; -50 gives no subsidy and a charge of -50.
        dotace = _cenaJidlaPlna < 0 ? 0 : std::clamp(subsidy, 0.0, _cenaJidlaPlna);
        cenaJidlaSeZapoctenimDotace = _cenaJidlaPlna - dotace;
    };
    // A null rule is read as 0 and so takes the default branch: full price, no subsidy.
    switch (_pravidlaCenoveKategorie ? _pravidlaCenoveKategorie->pravidloVypoctuDotace : 0) {
    case 1:
        // The charge is fixed and the subsidy is what remains: with a fixed price of 30, a full
        // price of 100 gives 70 and one of 20 gives -10. This branch bypasses the clamping.
        cenaJidlaSeZapoctenimDotace = _pravidlaCenoveKategorie->pevnaCenaJidla;
        dotace = _cenaJidlaPlna - cenaJidlaSeZapoctenimDotace;
        break;
    case 2:
        subsidised(_pravidlaCenoveKategorie->dotace_Castka);
        break;
    case 3:
        // A full price of 80 at 25 percent gives a subsidy of 20 and a charge of 60.
        subsidised(_cenaJidlaPlna * _pravidlaCenoveKategorie->dotace_Procentni / 100);
        break;
    default:
        cenaJidlaSeZapoctenimDotace = _cenaJidlaPlna;
        dotace = 0;
        break;
    }
}

void TVlastnostCenoveKategorie::VypocetCenyJidla(const QString& _typDennihoJidla, double _cenaJidlaPlna,
    double& cenaJidlaSeZapoctenimDotace, double& dotace) const
{
    const TPravidlaCenoveKategorie* rule = Get_PravidlaCenoveKategorie_TypJidla(_typDennihoJidla);
    // With pravidloDotace 3 or 22 the meal is priced in full even when a rule for its type exists;
    // a meal type without a rule ends the same way.
    if (pravidloDotace == 3 || pravidloDotace == 22 || !rule) {
        cenaJidlaSeZapoctenimDotace = _cenaJidlaPlna;
        dotace = 0;
        return;
    }
    VypocetCen_PodlePravidlaDotace(rule, _cenaJidlaPlna, cenaJidlaSeZapoctenimDotace, dotace);
    // Raises a negative charge to 0 but leaves dotace as computed, so here the two need not add up
    // to the full price: a full price of -50 under rule 2 ends as 0 and 0. Differences within
    // FltEpsilon are left alone.
    if (cenaJidlaSeZapoctenimDotace < -FltEpsilon)
        cenaJidlaSeZapoctenimDotace = 0;
}

void TVlastnostCenoveKategorie::ZobrazitCeny(const QString& _typDennihoJidla, bool& plnacena, bool& dotovanacena) const
{
    // These values stand when the meal type has no rule: the full price is shown alone.
    plnacena = true;
    dotovanacena = false;
    if (const TPravidlaCenoveKategorie* rule = Get_PravidlaCenoveKategorie_TypJidla(_typDennihoJidla)) {
        // 1 shows the full price, 2 the subsidised one and 3 both. Any other value, including the
        // 0 that a null column yields, shows neither.
        const int kind = rule->typZobrazeniCenObjednavek;
        plnacena = kind == 1 || kind == 3;
        dotovanacena = kind == 2 || kind == 3;
    }
}
