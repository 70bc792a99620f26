// The subsidies of a period: the meal walk as a pure table of hand-written
// cases, the subsidies per claimed day, its invariants over a generated
// month, and on the canteen fixture the candidate query and its order, a
// missing group, the claims import and the subsidies a re-run keeps.

#include "domain/accounting/ListPohyby.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/VlastnostCenoveKategorie.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/GNumbers.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

using namespace refektatest;

using TMgr = TMgr_UctovaniStravy_PracovniPomer;

namespace {

// A candidate: when (a menu day, or a day and time for goods), its meal
// type, its price, its type's order for subsidies and its movement ID.
struct TCand {
    // Ten characters mean a menu day, which counts as 00:00; the longer form "yyyy-MM-dd HH:mm" is
    // for goods. Both fixed-width forms sort correctly as plain text, which listOf() uses.
    QString at;
    QString type;
    double price;
    int order;
    int id;
};

// A rule of a meal type; a group is named by its ID.
struct TRule {
    // The defaults describe a rule by amount without limits or conditions, so a case sets only
    // what it is about. perDay goes before perInstance: both end up in the same property and
    // perInstance is used only while perDay is -1.
    QString type;
    int kind = 2; // 1 fixed price, 2 amount, 3 percent
    double value = 0;
    int perDay = -1; // per-type limit of subsidies a day; -1 none
    QString group; // limited through this group
    int perInstance = 0; // maxPocetDotNaDen under a group
    // Conditions on the other meals of the same day: the "yes" pair asks for a meal of that type
    // or group, the "no" pair refuses the subsidy when there is one. Empty means no condition.
    QString typeYes, groupYes, typeNo, groupNo;
};

// Here -1 stands for no limit, while the real properties keep a flag and a number; properties()
// translates one into the other.
struct TGroup {
    QString id;
    int meals = -1; // meals in one instance; -1 no limit
    int instances = -1; // instances a day; -1 no limit
};

struct TCase {
    const char* name;
    std::vector<TCand> candidates;
    std::vector<TRule> rules;
    std::vector<TGroup> groups;
    // The number of counted subsidies in the whole period. A meal that joins an open instance of a
    // group does not use it up.
    int limit;
    // A day is repeated once for each of its claims: the 4th, 5th and 5th mean one claim on the
    // 4th and two on the 5th.
    std::vector<QDate> strictDays = {}; // empty: not strict
    // For the money cap and the percentage 0 means no cap, unlike the counts, where 0 is a real
    // limit and -1 stands for none.
    double dayMoney = 0; // maximalniDenniDotace
    double dayPercent = 0; // maximalniProcentoDotace
    int dayCount = -1; // maxPocetDotNaDenCelkem; -1 none
    QString expected = {}; // "ID:subsidy" of each subsidy in the walk's order
    QString missing = {}; // "group/type" reported
};

QDate d(int day)
{
    return QDate(2024, 3, day);
}

QString on(int day)
{
    return d(day).toString(QStringLiteral("yyyy-MM-dd"));
}

// Builds the property objects the walk reads, without a database. mealWalkOnTheFixture() writes
// the same rules as table rows, so a change of the mapping here must be made there as well.
std::unique_ptr<TVlastnostCenoveKategorie> properties(const TCase& c)
{
    auto p = std::make_unique<TVlastnostCenoveKategorie>();
    p->cenovaKategorie = QStringLiteral("K");
    p->pravidloDotace = 2;
    p->maximalniDenniDotace = c.dayMoney;
    p->maximalniProcentoDotace = c.dayPercent;
    p->omezit_PocetDotDenCelkem = c.dayCount >= 0;
    // The flag carries the "no limit", so the number is only kept from becoming negative: -1 gives
    // the flag false and the number 0, whereas a dayCount of 0 gives true and 0.
    p->maxPocetDotNaDenCelkem = std::max(c.dayCount, 0);
    for (const TRule& r : c.rules) {
        auto rule = std::make_unique<TPravidlaCenoveKategorie>();
        rule->pravidloVypoctuDotace = r.kind;
        // One value goes into the field that belongs to the kind and the other two stay 0, so a
        // rule cannot work by accident through the field of another kind.
        rule->pevnaCenaJidla = r.kind == 1 ? r.value : 0;
        rule->dotace_Castka = r.kind == 2 ? r.value : 0;
        rule->dotace_Procentni = r.kind == 3 ? r.value : 0;
        rule->omezit_PocetDotDen = r.perDay >= 0;
        // One number with two meanings. With perDay 2 it is the daily limit of the type and its
        // flag is on; with grouped(..., 1) the flag is off and 1 is the number for an instance of
        // the group.
        rule->maxPocetDotNaDen = r.perDay >= 0 ? r.perDay : r.perInstance;
        rule->omezit_PocetDot_Skupina = !r.group.isEmpty();
        rule->IDDotacniSkup_OmezeniDot = r.group;
        rule->typDennihoJidla_DotaceAno = r.typeYes;
        rule->idDotacniSkup_DotaceAno = r.groupYes;
        rule->typDennihoJidla_DotaceNe = r.typeNo;
        rule->idDotacniSkup_DotaceNe = r.groupNo;
        p->list_pravidlaTypuJidel.emplace_back(r.type, std::move(rule));
    }
    for (const TGroup& g : c.groups) {
        auto group = std::make_unique<TDotacniSkupina>();
        group->omezit_maxPocetDotaci = g.meals >= 0;
        group->maxPocetDotaciDotacniSkup = std::max(g.meals, 0);
        group->omezit_maxPocetInstanci = g.instances >= 0;
        group->maxPocetInstanciDotSkup = std::max(g.instances, 0);
        p->list_dotacniSkupiny.emplace_back(g.id, std::move(group));
    }
    return p;
}

// The candidates in the order of the candidate query: the day or goods time,
// the type's order for subsidies, the movement ID.
TListPohyby listOf(std::vector<TCand> candidates)
{
    // The day "2024-03-04" is a prefix of "2024-03-04 11:00" and sorts before it, so the ordered
    // meals of a day precede its goods with a time. The ID settles the remaining ties and makes
    // the order definite.
    std::sort(candidates.begin(), candidates.end(), [](const TCand& a, const TCand& b) {
        if (a.at != b.at)
            return a.at < b.at;
        if (a.order != b.order)
            return a.order < b.order;
        return a.id < b.id;
    });
    TListPohyby list;
    for (const TCand& c : candidates) {
        TPohybNaUctu* p = list.Add();
        p->ID = c.id;
        const QDateTime at = QDateTime::fromString(
            c.at.size() == 10 ? c.at + QStringLiteral(" 00:00") : c.at, QStringLiteral("yyyy-MM-dd HH:mm"));
        p->datumCasPohybu = EncodeDateTime(at.date(), at.time());
        // The time is kept in datumCasPohybu only. The day alone goes into den, so goods at 11:00
        // share the daily limits and caps with the lunch of that day.
        p->den = EncodeDateTime(at.date());
        p->castka = c.price;
        p->typDennihoJidla = c.type;
        p->IDObjednavky = QString::number(c.id);
    }
    return list;
}

// Runs the walk and writes each given subsidy as "ID:subsidy" in the order of the calls. A meal
// without a subsidy leaves no trace, so the expected text also tells which meals got nothing.
QString walk(const TCase& c, QString* missing = nullptr)
{
    const auto p = properties(c);
    const TListPohyby list = listOf(c.candidates);
    QStringList given;
    // No strict days are passed as a null pointer and not as an empty list: the cases use an empty
    // list for "not strict", which is different from "strict with no claimed day".
    ProjdiJidlaProDotace(
        list, *p, c.limit, c.strictDays.empty() ? nullptr : &c.strictDays,
        [&](const TPohybNaUctu& k, double s, bool) { given << QStringLiteral("%1:%2").arg(k.ID).arg(s); },
        [&](const QString& group, const QString& type) {
            // Each report ends with a space and is not merged with an equal one, so the text also
            // counts how often the walk called.
            if (missing)
                *missing += group + QLatin1Char('/') + type + QLatin1Char(' ');
        });
    return given.join(QLatin1Char(' '));
}

// Kind 2 comes from the default of TRule; percent() builds on this one and changes only the kind.
TRule amount(const QString& type, double value)
{
    TRule r;
    r.type = type;
    r.value = value;
    return r;
}

TRule percent(const QString& type, double value)
{
    TRule r = amount(type, value);
    r.kind = 3;
    return r;
}

// Takes the rule by value and returns the changed copy, so it can wrap amount() or percent()
// directly within a case.
TRule grouped(TRule r, const QString& group, int perInstance)
{
    r.group = group;
    r.perInstance = perInstance;
    return r;
}

std::vector<TCase> goldenTable()
{
    std::vector<TCase> t;
    // Kind 1: a monthly claim of 20 and a lunch on each of 22 days.
    {
        TCase c { "monthly claim of 20, 22 lunches", {}, { amount("OB", 25) }, {}, 20 };
        QStringList e;
        for (int day = 1; day <= 22; ++day) {
            c.candidates.push_back({ on(day), "OB", 60, 2, day });
            // The limit of 20 is used up on the 20th, so the lunches of the 21st and 22nd get
            // nothing.
            if (day <= 20)
                e << QStringLiteral("%1:25").arg(day);
        }
        c.expected = e.join(QLatin1Char(' '));
        t.push_back(c);
    }
    // Kind 2: claims 1 on Monday 4th and 2 on Tuesday 5th, two lunches a day.
    const std::vector<TCand> twoADay = { { on(4), "OB", 60, 2, 1 }, { on(4), "OB", 70, 2, 2 },
        { on(5), "OB", 60, 2, 3 }, { on(5), "OB", 70, 2, 4 }, { on(6), "OB", 60, 2, 5 }, { on(6), "OB", 70, 2, 6 } };
    // The 4th has one claim, so its second lunch (ID 2) gets nothing; the 5th has two, so both do;
    // the 6th has none. An unused claim would not move to another day.
    t.push_back({ "strict daily claims", twoADay, { amount("OB", 25) }, {}, 3, { d(4), d(5), d(5) }, 0, 0, -1,
        "1:25 3:25 4:25" });
    // Without strictness only the total of 3 matters, so the first three lunches in order get it,
    // two of them on the 4th despite its single claim.
    t.push_back({ "the same claims not strict", twoADay, { amount("OB", 25) }, {}, 3, {}, 0, 0, -1, "1:25 2:25 3:25" });
    // A group of soup and main course, 2 meals an instance, 1 instance a day.
    t.push_back({ "soup opens, main course joins, a second main course gets nothing",
        { { on(4), "PO", 15, 1, 1 }, { on(4), "OB", 60, 2, 2 }, { on(4), "OB", 70, 2, 3 } },
        { grouped(amount("PO", 5), "1", 1), grouped(amount("OB", 25), "1", 1) }, { { "1", 2, 1 } }, 10, {}, 0, 0, -1,
        "1:5 2:25" });
    // Joining is not counted: a limit of 1 still lets the main course join.
    t.push_back({ "a meal that joins is not counted",
        { { on(4), "PO", 15, 1, 1 }, { on(4), "OB", 60, 2, 2 }, { on(5), "PO", 15, 1, 3 } },
        { grouped(amount("PO", 5), "1", 1), grouped(amount("OB", 25), "1", 1) }, { { "1", 2, 1 } }, 1, {}, 0, 0, -1,
        "1:5 2:25" });
    {
        // The soup has no rule and gets nothing itself, but its presence on the 4th satisfies the
        // condition of the main course. On the 5th there is no soup, so meal 3 gets nothing.
        TRule main = amount("OB", 25);
        main.typeYes = QStringLiteral("PO");
        t.push_back({ "a main course only on days with a soup",
            { { on(4), "PO", 15, 1, 1 }, { on(4), "OB", 60, 2, 2 }, { on(5), "OB", 60, 2, 3 } }, { main }, {}, 10, {},
            0, 0, -1, "2:25" });
    }
    // With 0 in an instance no meal can join, so each opens one of its own; the group allows 2
    // instances a day and the third meal is left out.
    t.push_back({ "maxPocetDotNaDen 0 under a group: every meal opens an instance",
        { { on(4), "OB", 60, 2, 1 }, { on(4), "OB", 60, 2, 2 }, { on(4), "OB", 60, 2, 3 } },
        { grouped(amount("OB", 25), "1", 0) }, { { "1", -1, 2 } }, 10, {}, 0, 0, -1, "1:25 2:25" });
    // The meal that crosses the cap is not refused but gets the rest: 40 - 30 = 10.
    t.push_back({ "a daily cap of 40, two meals of 30", { { on(4), "OB", 60, 2, 1 }, { on(4), "OB", 60, 2, 2 } },
        { amount("OB", 30) }, {}, 10, {}, 40, 0, -1, "1:30 2:10" });
    // Half of 20 + 40 is 30. The soup takes 10, and the main course gets 20 of its 25.
    t.push_back({ "50 % of a day's consumption of 60", { { on(4), "PO", 20, 1, 1 }, { on(4), "OB", 40, 2, 2 } },
        { amount("PO", 10), amount("OB", 25) }, {}, 10, {}, 0, 50, -1, "1:10 2:20" });
    {
        // The lunch counts as 00:00 and comes first, then the goods at 11:00, although their ID is
        // higher than that of the goods at 12:00. The limit of 2 is then used up.
        TRule goods = amount("ZB", 10);
        t.push_back({ "goods at 11:00 and 12:00 after a lunch",
            { { on(4) + " 12:00", "ZB", 30, 9, 1 }, { on(4) + " 11:00", "ZB", 30, 9, 2 }, { on(4), "OB", 60, 2, 3 } },
            { amount("OB", 25), goods }, {}, 2, {}, 0, 0, -1, "3:25 2:10" });
    }
    // Where limits meet.
    {
        // On the 4th the soup counts towards the 2 subsidies of the day, so only one main course
        // gets one. On the 5th two main courses do, and the third exceeds both limits.
        TRule main = amount("OB", 25);
        main.perDay = 2;
        t.push_back({ "the per-type limit and the daily count",
            { { on(4), "PO", 15, 1, 1 }, { on(4), "OB", 60, 2, 2 }, { on(4), "OB", 70, 2, 3 },
                { on(5), "OB", 60, 2, 4 }, { on(5), "OB", 70, 2, 5 }, { on(5), "OB", 70, 2, 6 } },
            { amount("PO", 5), main }, {}, 10, {}, 0, 0, 2, "1:5 2:25 4:25 5:25" });
    }
    // The soup opens the instance and the main course fills it. The third meal would need a second
    // instance, but the group allows one a day.
    t.push_back({ "a group's meals per instance with a third meal",
        { { on(4), "PO", 15, 1, 1 }, { on(4), "OB", 60, 2, 2 }, { on(4), "VE", 50, 3, 3 } },
        { grouped(amount("PO", 5), "1", 1), grouped(amount("OB", 25), "1", 1), grouped(percent("VE", 50), "1", 1) },
        { { "1", 2, 1 } }, 10, {}, 0, 0, -1, "1:5 2:25" });
    // On the 4th half of 60 is 30, less than 40, so the meals get 25 and 5. On the 5th half of 100
    // is 50, so the cap of 40 decides and they get 25 and 15.
    t.push_back({ "the money cap and the percent cap, the smaller wins",
        { { on(4), "OB", 30, 2, 1 }, { on(4), "OB", 30, 2, 2 }, { on(5), "OB", 50, 2, 3 }, { on(5), "OB", 50, 2, 4 } },
        { amount("OB", 25) }, {}, 10, {}, 40, 50, -1, "1:25 2:5 3:25 4:15" });
    // Two subsidies fall on the 4th and the third on the first lunch of the 5th; the walk stops
    // giving within that day and does not round it up.
    t.push_back({ "the period limit runs out in the middle of a day",
        { { on(4), "OB", 60, 2, 1 }, { on(4), "OB", 60, 2, 2 }, { on(5), "OB", 60, 2, 3 }, { on(5), "OB", 60, 2, 4 } },
        { amount("OB", 25) }, {}, 3, {}, 0, 0, -1, "1:25 2:25 3:25" });
    {
        TRule main = amount("OB", 25);
        // On the 4th the evening meal bars the main course and gets half of 50 itself. On the 5th
        // the main course, a member of group 7, bars the soup. On the 6th the soup is alone and
        // gets its 5.
        main.typeNo = QStringLiteral("VE");
        // Needed only to make the main course a member of the group that the soup's condition
        // names; a group without limits restricts nothing.
        main.group = QStringLiteral("7"); // a group without limits
        TRule soup = amount("PO", 5);
        soup.groupNo = QStringLiteral("7");
        t.push_back({ "typDennihoJidla_DotaceNe and idDotacniSkup_DotaceNe",
            { { on(4), "OB", 60, 2, 1 }, { on(4), "VE", 50, 3, 2 }, { on(5), "PO", 15, 1, 3 },
                { on(5), "OB", 60, 2, 4 }, { on(6), "PO", 15, 1, 5 } },
            { main, soup, percent("VE", 50) }, { { "7", -1, -1 } }, 10, {}, 0, 0, -1, "2:25 4:25 5:5" });
    }
    // A subsidy by amount never exceeds the price of the meal.
    t.push_back({ "a subsidy of 30 on a meal of 25 gives 25", { { on(4), "OB", 25, 2, 1 } }, { amount("OB", 30) }, {},
        10, {}, 0, 0, -1, "1:25" });
    t.push_back(
        { "a limit of 0 gives nothing", { { on(4), "OB", 60, 2, 1 } }, { amount("OB", 25) }, {}, 0, {}, 0, 0, -1, "" });
    t.push_back({ "a type without a rule gets nothing", { { on(4), "XX", 60, 2, 1 } }, { amount("OB", 25) }, {}, 10, {},
        0, 0, -1, "" });
    // The walk reports the missing group for each meal it affects, hence twice, and passes on to
    // the next one; the soup keeps its 5.
    t.push_back({ "a missing group: that meal nothing, the others theirs",
        { { on(4), "PO", 15, 1, 1 }, { on(4), "OB", 60, 2, 2 }, { on(5), "OB", 60, 2, 3 } },
        { amount("PO", 5), grouped(amount("OB", 25), "9", 1) }, {}, 10, {}, 0, 0, -1, "1:5", "9/OB 9/OB " });
    return t;
}

} // namespace

// One SQLite database for all cases, each of them in a transaction that is rolled back. Two levels
// are tested: the walk and the claimed days as plain functions, and the whole settlement through
// settle(), whose movements subsidies() reads back.
class TestSubsidies : public QObject {
    Q_OBJECT

    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;

    // A failing statement or an empty result gives -1, which no expected count equals.
    qint64 count(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(c->Database());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(c->bindValue(v));
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    // The employment's subsidies of March as "link:amount:quantity:day".
    QStringList subsidies(const TEmployment& e)
    {
        QSqlQuery q(c->Database());
        // Type 11 marks a subsidy. ORDER BY ID lists them as they were written, so comparing the
        // list also checks the order in which the walk gave them.
        q.prepare(
            QStringLiteral("SELECT IDObjednavky, IDPuvodnihoOdberu, Castka, Mnozstvi, DatumCasPohybu, PopisPohybu "
                           "FROM PohybNaUctu WHERE RC = ? AND OsobniCislo = ? AND TypPohybu = 11 ORDER BY ID"));
        q.addBindValue(e.RC);
        q.addBindValue(e.OsobniCislo);
        QStringList list;
        // A broken query must not look like "no subsidies", which some cases expect as an empty
        // list.
        if (!q.exec())
            return { QStringLiteral("failed") };
        while (q.next()) {
            // The letter tells an order from a pick-up, whose IDs may be equal numbers. Subsidies
            // for claimed days belong to no meal, so their link stays empty and the text begins
            // with a colon.
            const QString link = !q.value(0).isNull() ? QStringLiteral("o%1").arg(q.value(0).toInt())
                : !q.value(1).isNull()                ? QStringLiteral("p%1").arg(q.value(1).toInt())
                                                      : QString();
            list << QStringLiteral("%1:%2:%3:%4")
                        .arg(link)
                        .arg(q.value(2).toDouble())
                        .arg(q.value(3).toDouble())
                        .arg(q.value(4).toString().left(16));
            // A wrong description adds an extra element and so breaks the comparison, while the
            // expected texts of the cases need not repeat the usual one.
            if (q.value(5).toString() != QLatin1String("Dotace stravy"))
                list << QStringLiteral("description ") + q.value(5).toString();
        }
        return list;
    }
    // The period is fixed to March 2024, so a case must place its data there. The code 994 chooses
    // which attendance results the import reads; it matters only with import set to true.
    double settle(const TEmployment& e, QStringList& errors, bool import = false)
    {
        return TMgr::Vyuctovani_PracovniPomer_Obdobi(
            c, import, QStringLiteral("994"), e.RC, e.OsobniCislo, entryOf(e), EncodeDate(2024, 3, 1), errors);
    }
    // The fixture's pick-up is rewritten to one without an order. With a menu item the goods code
    // stays null; without one the pick-up becomes goods Z1. The price may be null, in which case
    // the settlement has to find it from the item.
    int pickUp(const TEmployment& e, const QDateTime& when, const QVariant& item, const QVariant& quantity,
        const QVariant& price = {}, bool subsidised = false)
    {
        const int id = m_f->pickUp(e, when, item, QStringLiteral("odběr"));
        c->Execute(
            QStringLiteral("UPDATE PuvodniOdber SET OdberBezObjednavky = 1, Mnozstvi = ?, Cena = ?, KodZbozi = ?, "
                           "JeDotovano = ? WHERE ID = ?"),
            { quantity, price, item.isNull() ? QVariant(QStringLiteral("Z1")) : QVariant(), subsidised ? 1 : 0, id });
        return id;
    }
    // ZAL for March: the kind and the rules of OB as given, no groups.
    void zal(int kind, const QString& extra = {})
    {
        // The extra text is put straight behind the first assignment, so it must begin with a
        // comma, as in ", DenDotace_Castka = 25".
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET PravidloDotace = ?%1 WHERE CenovaKategorie = "
                                  "'ZAL'")
                       .arg(extra),
            { kind });
        // Applies to the rules of all categories, which is enough here because the transaction is
        // rolled back after the case.
        c->Execute(QStringLiteral("UPDATE PravidlaCenoveKategorie SET Omezit_PocetDot_Skupina = 0"));
    }
    // The row of the day is deleted before the insert, so the claim replaces an existing one and
    // there are never two for a day. Both the computed and the adjusted claim get the number, so
    // it holds whichever of them is read.
    void dailyClaim(const QDate& day, int count)
    {
        c->Execute(QStringLiteral("DELETE FROM DenniDotace WHERE RC = ? AND Den = ?"), { kPrepaid.RC, day });
        m_f->insert(QStringLiteral("DenniDotace"),
            { { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo }, { "DatumNastupu", kPrepaid.DatumNastupu },
                { "Den", day }, { "narok_PocetDotaci", count }, { "narok_PocetDotaciUpraveny", count },
                { "pouzitUpravenyNarok", 0 } });
    }

private Q_SLOTS:
    // A missing connection fails here, and QtTest then runs none of the cases, the pure ones
    // included.
    void initTestCase()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
    }
    void init() { c->BeginTrans(); }
    void cleanup()
    {
        // A case that failed in the middle may leave more than one level open, hence the loop.
        while (c->InTransaction())
            c->RollbackTrans();
    }
    void cleanupTestCase()
    {
        c = nullptr;
        m_f.reset();
    }

    void mealWalk_data()
    {
        // Only the index travels through the QtTest table, so TCase need not be registered as a
        // meta type. goldenTable() builds the same cases each time, so the index stays valid in
        // the test itself.
        QTest::addColumn<int>("index");
        const std::vector<TCase> table = goldenTable();
        for (int i = 0; i < int(table.size()); ++i)
            QTest::newRow(table[size_t(i)].name) << i;
    }
    void mealWalk()
    {
        QFETCH(int, index);
        const TCase tc = goldenTable()[size_t(index)];
        QString missing;
        QCOMPARE(walk(tc, &missing), tc.expected);
        // Compared in every case, so a group reported as missing where it exists fails as well.
        QCOMPARE(missing, tc.missing);
    }

    // The same cases through the settlement: each candidate an order of a
    // menu item of its type, day and price (goods: a subsidised pick-up), the
    // rules and groups those of ZAL, the limit a monthly claim (kind 1) or
    // the claimed days (kind 2, strict).
    void mealWalkOnTheFixture_data() { mealWalk_data(); }
    void mealWalkOnTheFixture()
    {
        QFETCH(int, index);
        const TCase tc = goldenTable()[size_t(index)];
        const bool strict = !tc.strictDays.empty();
        // A case with strict days runs as kind 2 with daily claims, any other as kind 1 with a
        // monthly claim. All caps are written each time, including the zeros, so no setting of the
        // fixture takes part.
        c->Execute(
            QStringLiteral("UPDATE VlastnostCenoveKategorie SET PravidloDotace = ?, DenDotace_Striktne = ?, "
                           "MaximalniDenniDotace = ?, MaximalniProcentoDotace = ?, Omezit_PocetDotDenCelkem = ?, "
                           "MaxPocetDotNaDenCelkem = ? WHERE CenovaKategorie = 'ZAL'"),
            { strict ? 2 : 1, strict ? 1 : 0, tc.dayMoney, tc.dayPercent, tc.dayCount >= 0 ? 1 : 0,
                std::max(tc.dayCount, 0) });
        c->Execute(QStringLiteral("UPDATE MesicniDotace SET Pocet = ? WHERE RC = ?"), { tc.limit, kPrepaid.RC });
        // Without this the daily claims of the fixture would add to those of the case.
        c->Execute(QStringLiteral("DELETE FROM DenniDotace"));
        // Turns the repeated days into numbers: the 4th, 5th and 5th become one claim on the 4th
        // and two on the 5th, one row a day.
        std::map<QDate, int> claimed;
        for (const QDate& day : tc.strictDays)
            ++claimed[day];
        for (const auto& [day, n] : claimed)
            dailyClaim(day, n);
        // The rules and groups of ZAL are replaced as a whole; a rule left over from the fixture
        // would subsidise a type for which the case expects nothing.
        c->Execute(QStringLiteral("DELETE FROM PravidlaCenoveKategorie WHERE CenovaKategorie = 'ZAL'"));
        c->Execute(QStringLiteral("DELETE FROM DotacniSkupina WHERE CenovaKategorie = 'ZAL'"));
        // The same translation as in properties(), with one difference: empty names become null
        // here, as they do not refer to anything.
        for (const TRule& r : tc.rules)
            m_f->insert(QStringLiteral("PravidlaCenoveKategorie"),
                { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("ZAL") },
                    { "PlatnostOd", QDate(2024, 1, 1) }, { "TypDennihoJidla", r.type },
                    { "PravidloVypoctuDotace", r.kind }, { "PevnaCenaJidla", r.kind == 1 ? r.value : 0.0 },
                    { "Dotace_Castka", r.kind == 2 ? r.value : 0.0 },
                    { "Dotace_Procentni", r.kind == 3 ? r.value : 0.0 },
                    { "Omezit_PocetDotDen", r.perDay >= 0 ? 1 : 0 },
                    { "MaxPocetDotNaDen", r.perDay >= 0 ? r.perDay : r.perInstance },
                    { "Omezit_PocetDot_Skupina", r.group.isEmpty() ? 0 : 1 },
                    { "IDDotacniSkup_OmezeniDot", r.group.isEmpty() ? QVariant() : QVariant(r.group) },
                    { "typDennihoJidla_DotaceAno", r.typeYes.isEmpty() ? QVariant() : QVariant(r.typeYes) },
                    { "idDotacniSkup_DotaceAno", r.groupYes.isEmpty() ? QVariant() : QVariant(r.groupYes) },
                    { "typDennihoJidla_DotaceNe", r.typeNo.isEmpty() ? QVariant() : QVariant(r.typeNo) },
                    { "idDotacniSkup_DotaceNe", r.groupNo.isEmpty() ? QVariant() : QVariant(r.groupNo) } });
        for (const TGroup& g : tc.groups)
            m_f->insert(QStringLiteral("DotacniSkupina"),
                { { "ID", g.id.toInt() }, { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("ZAL") },
                    { "PlatnostOd", QDate(2024, 1, 1) }, { "kod", QStringLiteral("G") + g.id },
                    { "omezit_maxPocetDotaci", g.meals >= 0 ? 1 : 0 },
                    { "maxPocetDotaciDotacniSkup", std::max(g.meals, 0) },
                    { "omezit_maxPocetInstanci", g.instances >= 0 ? 1 : 0 },
                    { "maxPocetInstanciDotSkup", std::max(g.instances, 0) } });
        // Candidates in the order of their IDs, so that their movements are.
        std::vector<TCand> candidates = tc.candidates;
        // The orders are created by rising candidate ID, so the movements get their IDs in the
        // same sequence and ties are decided as in the pure walk.
        std::sort(candidates.begin(), candidates.end(), [](const TCand& a, const TCand& b) { return a.id < b.id; });
        // Leads from the link of a subsidy, such as "o12" or "p7", back to the candidate's ID, so
        // the result can be compared with the very text the pure walk expects.
        std::map<QString, int> byLink;
        // Counts the offers already created for a day and type. The key with an empty type only
        // marks that a menu was added for the day.
        std::map<std::pair<QDate, QString>, int> offers;
        for (const TCand& k : candidates) {
            const QDateTime at = QDateTime::fromString(
                k.at.size() == 10 ? k.at + QStringLiteral(" 00:00") : k.at, QStringLiteral("yyyy-MM-dd HH:mm"));
            if (k.type == QLatin1String("ZB")) {
                byLink[QStringLiteral("p%1").arg(pickUp(kPrepaid, at, {}, 1.0, k.price, true))] = k.id;
                continue;
            }
            // A menu is added just for a day that has none, and once only.
            if (m_f->itemAt(at.date(), QStringLiteral("OB"), 1) < 0 && !offers.count({ at.date(), QString() })) {
                m_f->menu(QStringLiteral("J1"), at.date(), true);
                offers[{ at.date(), QString() }] = 0;
            }
            // The numbers start at 11 to stay clear of the menu's own offers, so two main courses
            // of a day become 11 and 12, each with the price of its candidate.
            const int offer = 10 + ++offers[{ at.date(), k.type }];
            const int item = m_f->item(QStringLiteral("J1"), at.date(), k.type, offer, k.price);
            byLink[QStringLiteral("o%1").arg(m_f->order(kPrepaid, item))] = k.id;
        }
        QStringList errors;
        settle(kPrepaid, errors);
        QStringList got;
        for (const QString& s : subsidies(kPrepaid)) {
            const QStringList f = s.split(QLatin1Char(':'));
            // A link that belongs to no candidate gives -1 and so fails the comparison visibly.
            got << QStringLiteral("%1:%2").arg(byLink.count(f[0]) ? byLink[f[0]] : -1).arg(f[1]);
        }
        QCOMPARE(got.join(QLatin1Char(' ')), tc.expected);
        // The settlement writes one block of four lines for a missing group, although the walk
        // reports it for each of the two meals.
        QCOMPARE(errors.size(), tc.missing.isEmpty() ? 0 : 4);
    }

    void claimedDays_data()
    {
        QTest::addColumn<bool>("strict");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("claims");
        QTest::addColumn<double>("consumption");
        QTest::addColumn<QString>("expected"); // "quantity:amount", empty for none
        // Without strictness the two caps do not apply: 2 claims of 25 give quantity 2 and 50,
        // although the maximum is 40 and the consumption is zero.
        QTest::newRow("not strict, 2 claims of 25") << false << 40.0 << 50.0 << 2 << 0.0 << "2:50";
        // Strict days give one subsidy of quantity 1 for the whole day, and its amount is cut: 2 x
        // 25 = 50 becomes 40.
        QTest::newRow("strict, a maximum of 40") << true << 40.0 << 0.0 << 2 << 0.0 << "1:40";
        QTest::newRow("strict, under the maximum") << true << 60.0 << 0.0 << 2 << 0.0 << "1:50";
        // Half of 80 is 40, less than the claimed 50.
        QTest::newRow("strict, 50 % of 80 with goods") << true << 0.0 << 50.0 << 2 << 80.0 << "1:40";
        // The percentage of a day without consumption is 0, and a subsidy of zero is left out
        // instead of being returned.
        QTest::newRow("strict, 50 % of nothing") << true << 0.0 << 50.0 << 2 << 0.0 << "";
        // Claimed are 50, half of 100 is 50 and the maximum is 45, so 45 remains.
        QTest::newRow("the smaller of the two") << true << 45.0 << 50.0 << 2 << 100.0 << "1:45";
        QTest::newRow("no claim") << false << 0.0 << 0.0 << 0 << 50.0 << "";
    }
    void claimedDays()
    {
        QFETCH(bool, strict);
        QFETCH(double, maximum);
        QFETCH(double, percent);
        QFETCH(int, claims);
        QFETCH(double, consumption);
        QFETCH(QString, expected);
        TVlastnostCenoveKategorie p;
        p.pravidloDotace = 3;
        p.denDotace_Castka = 25;
        p.denDotace_Striktne = strict;
        p.maximalniDenniDotace = maximum;
        p.maximalniProcentoDotace = percent;
        // Each row tests a single day, the 4th, so the loop below sees one subsidy at most and
        // checks that it keeps the day.
        const auto result = DotaceZaNarokovaneDny(p, { { d(4), claims, consumption } });
        QStringList got;
        for (const TDotaceDne& s : result) {
            QCOMPARE(s.den, d(4));
            got << QStringLiteral("%1:%2").arg(s.mnozstvi).arg(s.castka);
        }
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }

    // The candidate query on the fixture: a soup picked up without an order,
    // an ordered lunch and two subsidised goods at 11:00 and 12:00 of one
    // day, three subsidies a day; unsubsidised goods are no candidate.
    void candidateOrder()
    {
        zal(21, QStringLiteral(", Omezit_PocetDotDenCelkem = 1, MaxPocetDotNaDenCelkem = 3"));
        // The goods need a rule for the type ZB; without one they could not get a subsidy whatever
        // their place in the order.
        m_f->insert(QStringLiteral("PravidlaCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("ZAL") },
                { "PlatnostOd", QDate(2024, 1, 1) }, { "TypDennihoJidla", QStringLiteral("ZB") },
                { "PravidloVypoctuDotace", 2 }, { "Dotace_Castka", 10.0 } });
        const QDate day(2024, 3, 6);
        // Stored before the goods of 11:00 and so with the lower ID. If the order went by ID,
        // these would get the last of the three subsidies.
        const int noon = pickUp(kPrepaid, QDateTime(day, QTime(12, 0)), {}, 1.0, 30.0, true);
        const int eleven = pickUp(kPrepaid, QDateTime(day, QTime(11, 0)), {}, 1.0, 30.0, true);
        // Earlier than the other goods: if unsubsidised goods were a candidate, they would take
        // the third subsidy.
        pickUp(kPrepaid, QDateTime(day, QTime(10, 0)), {}, 1.0, 30.0, false);
        const int order = m_f->order(kPrepaid, m_f->itemAt(day, QStringLiteral("OB"), 1));
        // Picked up last, at 13:00, yet expected first: a menu item counts by its menu day at
        // 00:00 and then by the order of its type, not by the time of the pick-up.
        const int soup = pickUp(kPrepaid, QDateTime(day, QTime(13, 0)), m_f->itemAt(day, QStringLiteral("PO"), 1), 1.0);
        Q_UNUSED(noon);
        QStringList errors;
        settle(kPrepaid, errors);
        QVERIFY(errors.isEmpty());
        // Soup, lunch and the goods of 11:00 use up the three subsidies of the day; the goods of
        // 12:00 get none.
        const QStringList wanted = { QStringLiteral("p%1:5:1:2024-03-06 00:00").arg(soup),
            QStringLiteral("o%1:25:1:2024-03-06 00:00").arg(order),
            QStringLiteral("p%1:10:1:2024-03-06 11:00").arg(eleven) };
        QCOMPARE(subsidies(kPrepaid), wanted);
        // The second run finds the subsidies of the first and must end with the same list, not
        // with a second set.
        settle(kPrepaid, errors);
        QCOMPARE(subsidies(kPrepaid), wanted);
    }

    // Goods stored at 0:00 of the day (the manual goods pick-up) tie with the
    // menu day; the order for subsidies decides, 9999 without "ZB".
    void goodsWithoutTheirMealType_data()
    {
        QTest::addColumn<bool>("typeMissing");
        QTest::newRow("ZB with order 0: goods first") << false;
        QTest::newRow("ZB missing: goods last") << true;
    }
    void goodsWithoutTheirMealType()
    {
        QFETCH(bool, typeMissing);
        // A single subsidy a day makes the order visible: whoever comes first gets it and the
        // other gets nothing.
        zal(21, QStringLiteral(", Omezit_PocetDotDenCelkem = 1, MaxPocetDotNaDenCelkem = 1"));
        m_f->insert(QStringLiteral("PravidlaCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("ZAL") },
                { "PlatnostOd", QDate(2024, 1, 1) }, { "TypDennihoJidla", QStringLiteral("ZB") },
                { "PravidloVypoctuDotace", 2 }, { "Dotace_Castka", 10.0 } });
        if (typeMissing)
            c->Execute(QStringLiteral("DELETE FROM TypDennihoJidla WHERE Kod = 'ZB'"));
        else
            c->Execute(QStringLiteral("UPDATE TypDennihoJidla SET poradiProDotaci = 0 WHERE Kod = 'ZB'"));
        const QDate day(2024, 3, 6);
        // The time 0:00 equals the time of the menu day, so nothing but the order for subsidies
        // can decide between the goods and the evening meal.
        const int goods = pickUp(kPrepaid, QDateTime(day, QTime(0, 0)), {}, 1.0, 30.0, true);
        const int order = m_f->order(kPrepaid, m_f->itemAt(day, QStringLiteral("VE"), 1));
        QStringList errors;
        settle(kPrepaid, errors);
        QVERIFY(errors.isEmpty());
        // With ZB at 0 the goods win and get their 10. With the type deleted they fall behind the
        // evening meal, which then gets 27.5; they remain a candidate, but come too late.
        QCOMPARE(subsidies(kPrepaid),
            QStringList { typeMissing ? QStringLiteral("o%1:27.5:1:2024-03-06 00:00").arg(order)
                                      : QStringLiteral("p%1:10:1:2024-03-06 00:00").arg(goods) });
    }

    void missingGroup()
    {
        c->Execute(QStringLiteral("UPDATE PravidlaCenoveKategorie SET IDDotacniSkup_OmezeniDot = '9' WHERE "
                                  "TypDennihoJidla = 'OB' AND CenovaKategorie = 'ZAL'"));
        // Two lunches under the rule with the missing group, on two days, must still lead to a
        // single block.
        m_f->order(kPrepaid, m_f->itemAt(QDate(2024, 3, 4), QStringLiteral("OB"), 1));
        m_f->order(kPrepaid, m_f->itemAt(QDate(2024, 3, 5), QStringLiteral("OB"), 1));
        const int evening = m_f->order(kPrepaid, m_f->itemAt(QDate(2024, 3, 5), QStringLiteral("VE"), 1));
        QStringList errors;
        settle(kPrepaid, errors);
        QCOMPARE(errors,
            QStringList({ QString(),
                QStringLiteral("Dotační skupina 9, kterou pravidlo typu jídla OB cenové kategorie ZAL určuje pro "
                               "omezení dotací, neexistuje. Jídla tohoto pravidla nedostala za období 01.03.2024 "
                               "dotaci."),
                QStringLiteral("RČ: 7001011111. Os.č.: 101. Datum nástupu: 01.01.2020."),
                QString(38, QLatin1Char('-')) }));
        // The evening meal shares the 5th with a refused lunch and gets its subsidy all the same;
        // the missing group affects the rule that names it and no other.
        QCOMPARE(subsidies(kPrepaid), QStringList { QStringLiteral("o%1:27.5:1:2024-03-05 00:00").arg(evening) });
    }

    // Rule 3 at 50 % with one subsidy of the type a day: a pick-up of 2
    // portions at 40, then one of 1 portion at 60. The first portion keeps
    // its 20 over a second run, because its movements keep their IDs.
    void reRunKeepsTheSubsidyOnItsMeal()
    {
        // Switches the groups off, so the daily limit of the type set next is the only one to
        // decide.
        zal(21);
        c->Execute(
            QStringLiteral("UPDATE PravidlaCenoveKategorie SET PravidloVypoctuDotace = 3, Dotace_Procentni = 50, "
                           "Omezit_PocetDotDen = 1, MaxPocetDotNaDen = 1 WHERE TypDennihoJidla = 'OB'"));
        const QDate day(2024, 3, 6);
        const int cheap = m_f->itemAt(day, QStringLiteral("OB"), 2);
        // The different prices identify the meal: half of 40 is 20, while the later pick-up at 60
        // would show 30.
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET cenaJidla_A = 40 WHERE ID = ?"), { cheap });
        // Two portions in one pick-up, but the limit of one a day subsidises a single portion,
        // hence the quantity 1 in the expected text.
        const int two = pickUp(kPrepaid, QDateTime(day, QTime(11, 0)), cheap, 2.0);
        pickUp(kPrepaid, QDateTime(day, QTime(11, 5)), m_f->itemAt(day, QStringLiteral("OB"), 1), 1.0);
        const QStringList wanted = { QStringLiteral("p%1:20:1:2024-03-06 00:00").arg(two) };
        QStringList errors;
        // Both runs are compared with the same text. If the second gave the movements new IDs, the
        // tie within the day could fall the other way and the subsidy would move to the dearer
        // meal.
        for (int run = 1; run <= 2; ++run) {
            settle(kPrepaid, errors);
            QCOMPARE(subsidies(kPrepaid), wanted);
        }
        QVERIFY(errors.isEmpty());
    }

    void claimedDaysOnTheFixture_data()
    {
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QString>("expected");
        // 2 claims of 25 on the 6th; that day an order of 60 and goods of 20
        // that are not subsidised: strict, 50 % of 80.
        QTest::newRow("not strict") << false << "::50:2:2024-03-06 00:00";
        QTest::newRow("strict, 50 % of the day with goods") << true << "::40:1:2024-03-06 00:00";
    }
    void claimedDaysOnTheFixture()
    {
        QFETCH(bool, strict);
        QFETCH(QString, expected);
        zal(3,
            QStringLiteral(", DenDotace_Castka = 25, DenDotace_Striktne = %1, MaximalniProcentoDotace = 50")
                .arg(strict ? 1 : 0));
        // Takes the claims of all days away, so that just the 6th, set next, can give a subsidy.
        c->Execute(QStringLiteral("UPDATE DenniDotace SET narok_PocetDotaciUpraveny = 0"));
        dailyClaim(QDate(2024, 3, 6), 2);
        m_f->order(kPrepaid, m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("OB"), 1));
        // Goods that are not subsidised still belong to the consumption of the day: 60 + 20 = 80,
        // and half of it is 40. Without them the result would be 30.
        pickUp(kPrepaid, QDateTime(QDate(2024, 3, 6), QTime(9, 0)), {}, 1.0, 20.0, false);
        QStringList errors;
        settle(kPrepaid, errors);
        QVERIFY(errors.isEmpty());
        // These subsidies have no link, so their text begins with one colon; mid(1) removes the
        // extra one written in the table.
        QCOMPARE(subsidies(kPrepaid), QStringList { expected.mid(1) });
    }

    void noSubsidyKind()
    {
        zal(22);
        m_f->order(kPrepaid, m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("OB"), 1));
        // A subsidy from earlier, stored in the period. Under a kind without subsidies the
        // settlement must not only give none but also remove this one.
        m_f->movement(kPrepaid, 11, 5, 1.0, QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
        QStringList errors;
        settle(kPrepaid, errors);
        QVERIFY(errors.isEmpty());
        QCOMPARE(subsidies(kPrepaid), QStringList());
    }

    void claimsImport()
    {
        // Writes one attendance result for kPrepaid. The daily and the monthly table differ only
        // in the name of the date column, which is therefore a parameter.
        auto result
            = [&](const char* table, const QString& dayColumn, const QDate& day, const QString& type, double value) {
                  m_f->insert(QString::fromLatin1(table),
                      { { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo },
                          { "DatumNastupu", kPrepaid.DatumNastupu }, { dayColumn, day },
                          { "TypCasoveSlozkyMzdy", type }, { "KalendarniDny", value } });
              };
        // Fractions are cut off and not rounded: 2.7 days give 2 claims, and 18.9 below gives 18
        // for the month.
        result("DenniVysledekVypoctu", QStringLiteral("den"), QDate(2024, 3, 4), QStringLiteral("994"), 2.7);
        result("DenniVysledekVypoctu", QStringLiteral("den"), QDate(2024, 3, 5), QStringLiteral("994"), 1);
        // A different code than the 994 that settle() passes, so the 7th must stay without a
        // claim. The next line has the right code but lies in April, outside the period.
        result("DenniVysledekVypoctu", QStringLiteral("den"), QDate(2024, 3, 7), QStringLiteral("995"), 3);
        result("DenniVysledekVypoctu", QStringLiteral("den"), QDate(2024, 4, 1), QStringLiteral("994"), 1);
        result("MesicniVysledekVypoctu", QStringLiteral("Mesic"), QDate(2024, 3, 1), QStringLiteral("994"), 18.9);
        // The 5th was adjusted by hand to 4.
        c->Execute(QStringLiteral("UPDATE DenniDotace SET pouzitUpravenyNarok = 1, narok_PocetDotaci = 3, "
                                  "narok_PocetDotaciUpraveny = 4 WHERE Den = ?"),
            { QDate(2024, 3, 5) });
        // Lists the whole table as "day:claim:adjusted claim" without a condition on the
        // employment, so a row written for somebody else or outside March would show up too.
        auto claims = [&] {
            QSqlQuery q(c->Database());
            q.exec(QStringLiteral("SELECT Den, narok_PocetDotaci, narok_PocetDotaciUpraveny FROM DenniDotace ORDER BY "
                                  "Den"));
            QStringList list;
            while (q.next())
                list << QStringLiteral("%1:%2:%3")
                            .arg(q.value(0).toString().mid(8, 2))
                            .arg(q.value(1).toInt())
                            .arg(q.value(2).toInt());
            return list;
        };
        QStringList errors;
        settle(kPrepaid, errors, true);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        // The import leaves a row for each of the 31 days, with zeros where there is no
        // attendance. On the 5th the computed claim changes from 3 to 1, but the 4 set by hand
        // stays.
        QStringList wanted;
        for (int day = 1; day <= 31; ++day)
            wanted << (day == 4 ? QStringLiteral("04:2:2")
                    : day == 5  ? QStringLiteral("05:1:4")
                                : QStringLiteral("%1:0:0").arg(day, 2, 10, QLatin1Char('0')));
        QCOMPARE(claims(), wanted);
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM MesicniDotace WHERE RC = ? AND Pocet = 18 AND Pocet_Puvodni = "
                                 "18"),
                { kPrepaid.RC }),
            1);
        // A second import changes nothing.
        settle(kPrepaid, errors, true);
        QCOMPARE(claims(), wanted);

        // A failure in the middle of the import takes back the import alone.
        c->Execute(QStringLiteral("UPDATE DenniDotace SET narok_PocetDotaci = 9 WHERE Den = ?"), { QDate(2024, 3, 4) });
        // With the later days gone the import has rows to insert again, and the trigger refuses
        // them from the 20th on, when part of the work is already done.
        c->Execute(QStringLiteral("DELETE FROM DenniDotace WHERE Den > ?"), { QDate(2024, 3, 10) });
        c->Execute(QStringLiteral("CREATE TRIGGER NoClaim BEFORE INSERT ON DenniDotace WHEN NEW.Den >= '2024-03-20' "
                                  "BEGIN SELECT RAISE(ABORT, 'injected claim failure'); END"));
        // Taken after the changes above. The 4th now holds 9, which a completed import would turn
        // back into 2, so an unchanged list proves that updates and inserts were both undone.
        const QStringList before = claims();
        errors.clear();
        settle(kPrepaid, errors, true);
        QCOMPARE(claims(), before);
        // An empty line, the heading, the employment, the message of the database and the dashes.
        QCOMPARE(errors.size(), 5);
        QCOMPARE(errors.mid(0, 3),
            QStringList({ QString(), QStringLiteral("Chyba při importu dotací z KORVA!"),
                QStringLiteral("RČ: 7001011111  Os.č.: 101  Datum nástupu: 1.1.2020") }));
        QVERIFY2(errors[3].contains(QStringLiteral("injected claim failure")), qPrintable(errors[3]));
        QCOMPARE(errors[4], QString(38, QLatin1Char('-')));
        // Removed so that the next part can fail for one reason only, the missing table.
        c->Execute(QStringLiteral("DROP TRIGGER NoClaim"));

        // Without the attendance table: the block, the claims as they were,
        // and the settlement goes on.
        c->Execute(QStringLiteral("DROP TABLE DenniVysledekVypoctu"));
        m_f->order(kPrepaid, m_f->itemAt(QDate(2024, 3, 6), QStringLiteral("OB"), 1));
        errors.clear();
        // The result of -60 shows the order being charged in the same call whose import failed.
        QCOMPARE(settle(kPrepaid, errors, true), -60.0);
        QCOMPARE(claims(), before);
        QCOMPARE(errors.size(), 5);
        QCOMPARE(errors[1], QStringLiteral("Chyba při importu dotací z KORVA!"));
    }

    // A generated month of 50 employments: seeded prices, rules, claims and
    // limits; the walk never gives more than a meal's price under rules 2
    // and 3, nor more a day than the cap, nor more counted subsidies than the
    // limit, and gives the same twice; the strict claimed days stay within
    // their caps.
    void invariants()
    {
        // The fixed seed repeats the same numbers in each run, so a failure can be repeated. The
        // distribution may differ between standard libraries; the checks therefore state rules and
        // not particular values.
        std::mt19937 random(20240301);
        auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
        const QStringList types = { QStringLiteral("PO"), QStringLiteral("OB"), QStringLiteral("VE") };
        for (int employment = 0; employment < 50; ++employment) {
            // Both limits of the group and the daily count can be -1, so cases without a limit
            // come up as well as those with 0.
            TCase tc { "generated", {}, {}, { { "1", pick(-1, 3), pick(-1, 2) } }, pick(0, 40) };
            tc.dayMoney = pick(0, 1) ? pick(10, 80) : 0;
            tc.dayPercent = pick(0, 1) ? pick(10, 100) : 0;
            tc.dayCount = pick(-1, 3);
            for (const QString& type : types) {
                TRule r = pick(0, 1) ? amount(type, pick(0, 60)) : percent(type, pick(0, 100));
                // A third of the rules get a daily limit of the type, and half of the others go
                // under the group. A rule never gets both, because both use the same number in
                // properties().
                if (pick(0, 2) == 0)
                    r.perDay = pick(0, 2);
                else if (pick(0, 1))
                    r = grouped(r, QStringLiteral("1"), pick(0, 2));
                tc.rules.push_back(r);
            }
            std::vector<QDate> claimed;
            int id = 0;
            for (int day = 1; day <= 31; ++day) {
                for (int meal = pick(0, 4); meal > 0; --meal) {
                    const int type = pick(0, 2);
                    tc.candidates.push_back({ on(day), types[type], double(pick(5, 90)), type + 1, ++id });
                }
                for (int n = pick(0, 2); n > 0; --n)
                    claimed.push_back(d(day));
            }
            // About half of the employments are strict. Should no day be claimed, the list is
            // empty and the case counts as not strict, as in walk().
            if (pick(0, 1))
                tc.strictDays = claimed;
            const auto p = properties(tc);
            const TListPohyby list = listOf(tc.candidates);
            // Only a meal under a group rule may join an instance uncounted.
            auto groupRule = [&](const QString& type) {
                return std::any_of(tc.rules.begin(), tc.rules.end(),
                    [&](const TRule& r) { return r.type == type && r.perDay < 0 && !r.group.isEmpty(); });
            };
            int counted = 0;
            bool joinedOutsideAGroup = false;
            std::map<int, double> given;
            std::map<QDate, double> perDay;
            QStringList first;
            // The walk is called directly and not through walk(), because the flag for counted
            // subsidies is needed here. The empty last callback is enough: the only group named by
            // the rules always exists.
            ProjdiJidlaProDotace(list, *p, tc.limit, tc.strictDays.empty() ? nullptr : &tc.strictDays,
                [&](const TPohybNaUctu& k, double s, bool isCounted) {
                    given[k.ID] = s;
                    perDay[DateOf(k.den)] += s;
                    first << QStringLiteral("%1:%2").arg(k.ID).arg(s);
                    counted += isCounted ? 1 : 0;
                    // An uncounted subsidy is right only for a meal that joins an instance of a
                    // group; under any other rule it would slip past the limit of the period.
                    joinedOutsideAGroup = joinedOutsideAGroup || (!isCounted && !groupRule(k.typDennihoJidla));
                },
                {});
            for (const auto& item : list.items) {
                const auto found = given.find(item->ID);
                if (found == given.end())
                    continue;
                // Checks meals with a subsidy alone: the amount may be neither negative nor higher
                // than the price.
                QVERIFY2(!FltIsNegative(found->second) && !FltIsPositive(found->second - item->castka),
                    qPrintable(QStringLiteral("employment %1, meal %2").arg(employment).arg(item->ID)));
            }
            for (const auto& [day, sum] : perDay) {
                // The cap depends on the consumption of the day, so it is worked out for each day
                // from the same list the walk went through.
                const double cap = p->MaximalniDenniDotaceProCastku(list.SumaOdberuProDen(EncodeDateTime(day)));
                QVERIFY2(!FltIsPositive(sum - cap),
                    qPrintable(QStringLiteral("employment %1, day %2").arg(employment).arg(day.toString(Qt::ISODate))));
            }
            QVERIFY(!joinedOutsideAGroup);
            // Joined meals are left out of the sum, so the number of subsidies given may exceed
            // the limit while the counted ones may not.
            QVERIFY2(counted <= tc.limit, qPrintable(QStringLiteral("employment %1").arg(employment)));
            // The same list and properties go through the walk again; a different text would mean
            // that the first pass changed them or left some state behind.
            QStringList second;
            ProjdiJidlaProDotace(list, *p, tc.limit, tc.strictDays.empty() ? nullptr : &tc.strictDays,
                [&](const TPohybNaUctu& k, double s, bool) { second << QStringLiteral("%1:%2").arg(k.ID).arg(s); }, {});
            QCOMPARE(second, first);

            // The claimed days of the same month, strict: never above the
            // daily maximum nor the percentage of the day's consumption.
            TVlastnostCenoveKategorie kind3;
            kind3.pravidloDotace = 3;
            kind3.denDotace_Striktne = true;
            kind3.denDotace_Castka = pick(0, 40);
            kind3.maximalniDenniDotace = pick(0, 1) ? pick(1, 60) : 0;
            kind3.maximalniProcentoDotace = pick(0, 1) ? pick(1, 100) : 0;
            std::vector<TNarokovanyDen> days;
            for (int day = 1; day <= 31; ++day)
                days.push_back({ d(day), pick(0, 3), double(pick(0, 120)) });
            for (const TDotaceDne& s : DotaceZaNarokovaneDny(kind3, days)) {
                const auto found
                    = std::find_if(days.begin(), days.end(), [&](const auto& x) { return x.den == s.den; });
                // Each returned subsidy must belong to a day that was passed in, be above zero and
                // have quantity 1, as strict days are merged into one subsidy.
                QVERIFY(found != days.end() && FltIsPositive(s.castka) && s.mnozstvi == 1);
                // The upper bound without caps: claims times the amount for one, for example 3 x
                // 40 = 120.
                QVERIFY(!FltIsPositive(s.castka - found->pocet * kind3.denDotace_Castka));
                // A maximum of 0 means no cap, so the comparison makes sense only for a positive
                // one; the same goes for the percentage below.
                if (FltIsPositive(kind3.maximalniDenniDotace))
                    QVERIFY(!FltIsPositive(s.castka - kind3.maximalniDenniDotace));
                if (FltIsPositive(kind3.maximalniProcentoDotace))
                    QVERIFY(!FltIsPositive(s.castka - kind3.maximalniProcentoDotace * found->spotreba / 100));
            }
        }
    }
};

int main(int argc, char** argv)
{
    // Created before the tests run and kept until they end, since the Qt classes they use expect
    // an application object.
    QApplication app(argc, argv);
    TestSubsidies test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_subsidies.moc"
