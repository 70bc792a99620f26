// Price category properties, the price of a meal and the subsidy store.

#include "domain/accounting/DotaceStr.h"
#include "domain/accounting/VlastnostCenoveKategorie.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/GNumbers.h"
#include "platform/data/DataErrors.h"

#include <QApplication>
#include <QtTest>

using namespace refektatest;

namespace {

// Goes through FltIsZero because the prices come out of floating arithmetic: half of 45.10 need
// not equal the literal 22.55 bit for bit.
bool same(double a, double b)
{
    return FltIsZero(a - b);
}

// Runs f and turns its outcome into text, so one QCOMPARE can check either a message or the word
// none. className is written only when an Exception is caught and otherwise keeps its old value. A
// thrown object that is not an Exception is not caught here and goes on to the caller.
QString raisedBy(const std::function<void()>& f, QString* className = nullptr)
{
    try {
        f();
    } catch (const Exception& e) {
        if (className)
            *className = QString::fromLatin1(e.ClassName());
        return e.Message();
    }
    return QStringLiteral("none");
}

TDateTime day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

} // namespace

class TestPricing : public QObject {
    Q_OBJECT

    TCanteenFixture m_fixture { Engine::SQLite };
    // Null until initTestCase has run. The pointer comes from m_fixture and is not deleted here.
    TADOConnection* c = nullptr;

    // A category of the fixture, its rules replaced by one rule of OB.
    std::unique_ptr<TVlastnostCenoveKategorie> withRule(int categoryKind, int rule, double value, int display)
    {
        // Works on a loaded object in memory. The changes below are not written to the database,
        // so tests that load ZAL later still find the fixture's values.
        auto p = TVlastnostCenoveKategorie::Load(c, QStringLiteral("ZAL"), day(2024, 3, 1));
        p->pravidloDotace = categoryKind;
        // The March version of ZAL comes with three rules, OB among them. Without the clearing,
        // the rule of the case would stand beside the fixture's own, and the case with rule -1
        // would still find one.
        p->list_pravidlaTypuJidel.clear();
        if (rule >= 0) {
            auto r = std::make_unique<TPravidlaCenoveKategorie>();
            // Only the field that belongs to the rule number receives the value. Rule 2 with 10
            // gives an amount of 10, a fixed price of 0 and 0 percent; rule 7 leaves the three
            // fields at 0.
            r->pravidloVypoctuDotace = rule;
            r->pevnaCenaJidla = rule == 1 ? value : 0;
            r->dotace_Castka = rule == 2 ? value : 0;
            r->dotace_Procentni = rule == 3 ? value : 0;
            r->typZobrazeniCenObjednavek = display;
            p->list_pravidlaTypuJidel.emplace_back(QStringLiteral("OB"), std::move(r));
        }
        return p;
    }

private Q_SLOTS:
    // Qt Test runs this before the other slots and leaves them out when it fails or skips, so they
    // can use c without checking it.
    void initTestCase()
    {
        c = m_fixture.createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
    }

    // Each row gives the category kind, the rule with its value and the full price, then the price
    // and subsidy expected from them. The two last columns follow from display: 1 shows the full
    // price, 2 the subsidised one, 3 both and 0 neither.
    void price_data()
    {
        QTest::addColumn<int>("categoryKind");
        QTest::addColumn<int>("rule"); // -1: the meal type has no rule
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("display");
        QTest::addColumn<double>("full");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("subsidy");
        QTest::addColumn<bool>("showFull");
        QTest::addColumn<bool>("showSubsidised");
        QTest::newRow("rule 0") << 1 << 0 << 0.0 << 1 << 50.0 << 50.0 << 0.0 << true << false;
        // A fixed price may lie above the full price. The subsidy is then negative: 35 - 40 = -5.
        QTest::newRow("rule 1 above the full price") << 1 << 1 << 40.0 << 3 << 35.0 << 40.0 << -5.0 << true << true;
        QTest::newRow("rule 1 below the full price") << 1 << 1 << 20.0 << 2 << 35.0 << 20.0 << 15.0 << false << true;
        // The amount of 30 is cut to the full price of 25, so the price stops at 0 instead of
        // becoming -5.
        QTest::newRow("rule 2 above the full price") << 2 << 2 << 30.0 << 3 << 25.0 << 0.0 << 25.0 << true << true;
        QTest::newRow("rule 2") << 2 << 2 << 10.0 << 3 << 25.0 << 15.0 << 10.0 << true << true;
        // On a negative full price both results are 0, so here price and subsidy do not add up to
        // the full price.
        QTest::newRow("rule 2 on a negative price") << 2 << 2 << 10.0 << 3 << -5.0 << 0.0 << 0.0 << true << true;
        QTest::newRow("rule 3 half") << 1 << 3 << 50.0 << 3 << 45.10 << 22.55 << 22.55 << true << true;
        // 120 % of 50 would be 60; the subsidy is cut to 50 and the price stays at 0.
        QTest::newRow("rule 3 above 100 %") << 1 << 3 << 120.0 << 3 << 50.0 << 0.0 << 50.0 << true << true;
        // Kinds 3 and 22 switch the subsidy off although the meal type has rule 2 with an amount
        // of 10. The display setting of the rule still applies, which is why the two rows differ
        // in what they show.
        QTest::newRow("category kind 3") << 3 << 2 << 10.0 << 3 << 25.0 << 25.0 << 0.0 << true << true;
        QTest::newRow("category kind 22") << 22 << 2 << 10.0 << 2 << 25.0 << 25.0 << 0.0 << false << true;
        // The 0 in the display column goes unused, since withRule creates no rule to hold it.
        // Without a rule the full price is shown, while a rule with display 0 shows nothing, as in
        // the last row.
        QTest::newRow("no rule") << 1 << -1 << 0.0 << 0 << 25.0 << 25.0 << 0.0 << true << false;
        QTest::newRow("full price 0") << 1 << 2 << 10.0 << 1 << 0.0 << 0.0 << 0.0 << true << false;
        QTest::newRow("unknown rule") << 1 << 7 << 10.0 << 0 << 30.0 << 30.0 << 0.0 << false << false;
    }
    void price()
    {
        QFETCH(int, categoryKind);
        QFETCH(int, rule);
        QFETCH(double, value);
        QFETCH(int, display);
        QFETCH(double, full);
        QFETCH(double, price);
        QFETCH(double, subsidy);
        QFETCH(bool, showFull);
        QFETCH(bool, showSubsidised);
        const auto p = withRule(categoryKind, rule, value, display);
        // No row expects -99, so a result that the call leaves unwritten fails the comparison.
        double gotPrice = -99, gotSubsidy = -99;
        p->VypocetCenyJidla(QStringLiteral("OB"), full, gotPrice, gotSubsidy);
        QVERIFY2(same(gotPrice, price), qPrintable(QString::number(gotPrice)));
        QVERIFY2(same(gotSubsidy, subsidy), qPrintable(QString::number(gotSubsidy)));
        // The starting values are the reverse of what the rows with display 1 and the row without
        // a rule expect, so in those rows both outputs have to be written.
        bool gotFull = false, gotSubsidised = true;
        p->ZobrazitCeny(QStringLiteral("OB"), gotFull, gotSubsidised);
        QCOMPARE(gotFull, showFull);
        QCOMPARE(gotSubsidised, showSubsidised);
    }

    // Calls the static calculation directly with a rule built here, so neither the category kind
    // nor the database plays a part. It checks a property over a grid of values instead of single
    // results.
    void priceAndSubsidyMakeTheFullPrice()
    {
        // Rule 1 is left out because its subsidy may be negative, as in 35 - 40 = -5, which would
        // break the range checked below.
        for (int rule : { 0, 2, 3 })
            for (double value : { 0.0, 5.0, 25.0, 30.0, 99.5, 100.0, 150.0 })
                for (double full : { -20.0, -0.01, 0.0, 0.01, 12.34, 25.0, 45.10, 200.0 }) {
                    TPravidlaCenoveKategorie r;
                    r.pravidloVypoctuDotace = rule;
                    // One value serves both fields: rule 2 reads it as an amount and rule 3 as a
                    // percentage. With 150 on a full price of 200, rule 2 leaves 50 to pay, while
                    // rule 3 is cut to the whole 200.
                    r.dotace_Castka = value;
                    r.dotace_Procentni = value;
                    double price = 0, subsidy = 0;
                    TVlastnostCenoveKategorie::VypocetCen_PodlePravidlaDotace(&r, full, price, subsidy);
                    // The loops have no row names, so the message carries the inputs and both
                    // results of the failing combination.
                    const QByteArray what = QStringLiteral("rule %1, value %2, full %3: %4 + %5")
                                                .arg(rule).arg(value).arg(full).arg(price).arg(subsidy).toUtf8();
                    // Below zero only the subsidy is checked. The sum need not hold there: rule 2
                    // turns -5 into a price of 0 and a subsidy of 0.
                    if (full < 0) {
                        QVERIFY2(subsidy == 0, what.constData());
                        continue;
                    }
                    QVERIFY2(same(price + subsidy, full), what.constData());
                    // Compared without tolerance, so even a tiny overshoot fails. For a full price
                    // of 0 the two bounds together force a subsidy of exactly 0.
                    QVERIFY2(subsidy >= 0 && subsidy <= full, what.constData());
                }
    }

    // The cap is the lower of the percentage of the consumption and the fixed amount; a limit set
    // to 0 does not count. 50 % of 80 is 40, so the amount of 30 decides; 50 % of 40 is 20, so the
    // percentage does.
    void dailyCap_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("consumption");
        QTest::addColumn<double>("cap");
        QTest::newRow("amount below the percentage") << 50.0 << 30.0 << 80.0 << 30.0;
        QTest::newRow("percentage below the amount") << 50.0 << 30.0 << 40.0 << 20.0;
        // With neither limit set the method returns 1e10, a number large enough that callers can
        // compare against it without a special case.
        QTest::newRow("no cap") << 0.0 << 0.0 << 80.0 << 1e10;
        // A percentage of no consumption is a real cap of 0, unlike the row above, where no limit
        // is set.
        QTest::newRow("percentage of nothing") << 50.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("amount only") << 0.0 << 30.0 << 80.0 << 30.0;
    }
    void dailyCap()
    {
        QFETCH(double, percent);
        QFETCH(double, amount);
        QFETCH(double, consumption);
        QFETCH(double, cap);
        auto p = TVlastnostCenoveKategorie::Load(c, QStringLiteral("ZAL"), day(2024, 3, 1));
        p->maximalniProcentoDotace = percent;
        p->maximalniDenniDotace = amount;
        QVERIFY(same(p->MaximalniDenniDotaceProCastku(consumption), cap));
    }

    // The expected values are those the fixture stores for March 2024. SRA is loaded too because
    // its zpusobUctovani is 0, the value a field that was never read could also show; ZAL has 1.
    void loadsTheFields()
    {
        auto p = TVlastnostCenoveKategorie::Load(c, QStringLiteral("ZAL"), day(2024, 3, 1));
        QCOMPARE(p->cenovaKategorie, QStringLiteral("ZAL"));
        QCOMPARE(p->zpusobUctovani, 1);
        QCOMPARE(p->pravidloDotace, 2);
        QVERIFY(p->omezit_PocetObjDenCelkem);
        QCOMPARE(p->maxPocetObjNaDenCelkem, 3);
        QVERIFY(!p->uctovatJenOdebrane);
        QCOMPARE(p->normaJidla, QStringLiteral("N1"));
        auto s = TVlastnostCenoveKategorie::Load(c, QStringLiteral("SRA"), day(2024, 3, 1));
        QCOMPARE(s->zpusobUctovani, 0);
    }

    // Properties are looked up for a whole month: a validity that touches the month is enough. The
    // row starts on 15 May, so a load for 1 May succeeds and one for 1 April fails.
    void propertyStartingWithinTheMonth()
    {
        // This row stays in the database shared by the class, as no slot here rolls back. The code
        // K15 keeps it away from the other tests.
        m_fixture.insert(QStringLiteral("VlastnostCenoveKategorie"),
            { { "KodTypuRozdeleni", 10 }, { "CenovaKategorie", QStringLiteral("K15") },
                { "PlatnostOd", QDate(2024, 5, 15) }, { "PravidloDotace", 1 } });
        const QString none = QStringLiteral("Vlastnost cenové kategorie neexistuje pro dané období");
        // The loaded object is dropped at once; only the message, or none, matters.
        auto load = [&](TDateTime when) {
            return raisedBy([&] { TVlastnostCenoveKategorie::Load(c, QStringLiteral("K15"), when); });
        };
        QCOMPARE(load(day(2024, 5, 1)), QStringLiteral("none"));
        QCOMPARE(load(day(2024, 4, 1)), none);
        QCOMPARE(load(day(2024, 6, 1)), QStringLiteral("none"));
        // The last day of validity counts. An end on 1 June still covers June, while an end on 31
        // May does not.
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET PlatnostDo = ? WHERE CenovaKategorie = 'K15'"),
            { QDate(2024, 6, 1) });
        QCOMPARE(load(day(2024, 6, 1)), QStringLiteral("none"));
        c->Execute(QStringLiteral("UPDATE VlastnostCenoveKategorie SET PlatnostDo = ? WHERE CenovaKategorie = 'K15'"),
            { QDate(2024, 5, 31) });
        QCOMPARE(load(day(2024, 6, 1)), none);
        QString className;
        QCOMPARE(raisedBy([&] { TVlastnostCenoveKategorie::Load(c, QStringLiteral("NIC"), day(2024, 3, 1)); },
                     &className),
            none);
        // A category code that does not exist raises the same message as a period without
        // properties, so the class name is checked as well.
        QCOMPARE(className, QStringLiteral("T_VlastnostCenoveKategorieNeexistuje_Exception"));
    }

    // ZAL has one version for March and another for April. The rules belong to the version loaded:
    // OB names group 1 in March and group 2 in April, and the number of rules falls from three to
    // one.
    void versionsKeepTheirRules()
    {
        auto march = TVlastnostCenoveKategorie::Load(c, QStringLiteral("ZAL"), day(2024, 3, 1));
        QCOMPARE(march->list_pravidlaTypuJidel.size(), size_t(3));
        QCOMPARE(march->Get_PravidlaCenoveKategorie_TypJidla(QStringLiteral("OB"))->IDDotacniSkup_OmezeniDot,
            QStringLiteral("1"));
        QCOMPARE(march->Get_PravidlaCenoveKategorie_TypJidla(QStringLiteral("OB"))->pravidloVypoctuDotace, 2);
        auto april = TVlastnostCenoveKategorie::Load(c, QStringLiteral("ZAL"), day(2024, 4, 10));
        QCOMPARE(april->list_pravidlaTypuJidel.size(), size_t(1));
        QCOMPARE(april->Get_PravidlaCenoveKategorie_TypJidla(QStringLiteral("OB"))->IDDotacniSkup_OmezeniDot,
            QStringLiteral("2"));
        // The groups of every version, each rule naming its own.
        for (const auto* p : { march.get(), april.get() }) {
            QCOMPARE(p->list_dotacniSkupiny.size(), size_t(2));
            QVERIFY(p->Get_DotacniSkupina(QStringLiteral("1")));
            QVERIFY(p->Get_DotacniSkupina(QStringLiteral("2")));
        }
        QVERIFY(march->Get_DotacniSkupina(QStringLiteral("1"))->omezit_maxPocetDotaci);
        QCOMPARE(march->Get_DotacniSkupina(QStringLiteral("1"))->maxPocetDotaciDotacniSkup, 2);
        QVERIFY(!march->Get_DotacniSkupina(QStringLiteral("2"))->omezit_maxPocetInstanci);
        // An unknown group gives null instead of an exception, so callers have to check the
        // pointer.
        QVERIFY(!march->Get_DotacniSkupina(QStringLiteral("3")));
    }

    // The key is matched without regard to case or to blanks at either end: " ob" finds OB and "ve
    // " finds VE. A meal type without a rule gives null.
    void mealTypeKeysIgnoreBlanksAndCase()
    {
        auto p = TVlastnostCenoveKategorie::Load(c, QStringLiteral("ZAL"), day(2024, 3, 1));
        TPravidlaCenoveKategorie* r = p->Get_PravidlaCenoveKategorie_TypJidla(QStringLiteral(" ob"));
        QVERIFY(r);
        QVERIFY(same(r->dotace_Castka, 25));
        QVERIFY(!p->Get_PravidlaCenoveKategorie_TypJidla(QStringLiteral("ZB")));
        double price = 0, subsidy = 0;
        // The split of 60 into 30 and 30 shows that the rule was found. Without a rule the price
        // would be 60 and the subsidy 0.
        p->VypocetCenyJidla(QStringLiteral("ve "), 60, price, subsidy);
        QVERIFY(same(price, 30) && same(subsidy, 30));
    }

    // An error of the database must not be reported as missing properties, or a broken table would
    // look like a gap in the settings.
    void databaseErrorPassesUnchanged()
    {
        // Uses a fixture of its own, since the dropped table would make Load fail in the other
        // tests.
        TCanteenFixture f(Engine::SQLite);
        TADOConnection* other = f.createOrSkip(__FILE__, __LINE__);
        QVERIFY(other);
        other->Execute(QStringLiteral("DROP TABLE DotacniSkupina"));
        QString className;
        const QString message = raisedBy(
            [&] { TVlastnostCenoveKategorie::Load(other, QStringLiteral("ZAL"), day(2024, 3, 1)); }, &className);
        QVERIFY(className != QLatin1String("T_VlastnostCenoveKategorieNeexistuje_Exception"));
        QVERIFY2(message.contains(QStringLiteral("DotacniSkupina"), Qt::CaseInsensitive), qPrintable(message));
        bool databaseError = false;
        // raisedBy catches the base class and sees only a name, so a second load checks that a
        // handler for EDatabaseError really takes the exception. That handler has to stand first,
        // because handlers are tried in order.
        try {
            TVlastnostCenoveKategorie::Load(other, QStringLiteral("ZAL"), day(2024, 3, 1));
        } catch (const EDatabaseError&) {
            databaseError = true;
        } catch (const Exception&) {
        }
        QVERIFY(databaseError);
    }

    // The total counts both kinds of entry: two plain OB subsidies and one through group 7 make 3.
    // The count by meal type ignores case.
    void storeCounts()
    {
        TDotaceStore s;
        s.Add_Dotace_TypJidla(QStringLiteral("OB"));
        s.Add_Dotace_TypJidla(QStringLiteral("OB"));
        s.Add_Dotace_DotacniSkupina_TypJidla(QStringLiteral("7"), QStringLiteral("PO"));
        QCOMPARE(s.PocetDotaci_Celkem(), 3);
        QCOMPARE(s.PocetDotaci_TypDennihoJidla(QStringLiteral("ob")), 2);
        QCOMPARE(s.PocetInstanci_DotacniSkupiny(QStringLiteral("7")), 1);
        s.Clear();
        QCOMPARE(s.PocetDotaci_Celkem(), 0);
    }

    // Instances of different groups share one list, but their numbers start at 1 within each
    // group. The list holds 7, 9, 7, so instance 2 of group 7 sits at index 2.
    void storeInstancesCountPerGroup()
    {
        TDotaceStore s;
        s.Add_Dotace_DotacniSkupina_TypJidla(QStringLiteral("7"), QStringLiteral("PO"));
        s.Add_Dotace_DotacniSkupina_TypJidla(QStringLiteral("9"), QStringLiteral("OB"));
        s.Add_Dotace_DotacniSkupina_TypJidla(QStringLiteral("7"), QStringLiteral("VE"));
        s.Add_TypJidla_To_DotacniSkupina(QStringLiteral("7"), 2, QStringLiteral("OB"));
        // The third instance opened is number 2 of group 7.
        QCOMPARE(s.list_dotace_DotacniSkupina[2].second, (QStringList { QStringLiteral("VE"), QStringLiteral("OB") }));
        QCOMPARE(s.PocetJidel_VInstanciDotacniSkupiny(QStringLiteral("7"), 2), 2);
        QCOMPARE(s.PocetTypuDennihoJidla_VInstanciDotacniSkupiny(QStringLiteral("7"), 2, QStringLiteral("VE")), 1);
        // Inside an instance the meal type is compared exactly, so ve does not find VE, unlike the
        // count by meal type in storeCounts.
        QCOMPARE(s.PocetTypuDennihoJidla_VInstanciDotacniSkupiny(QStringLiteral("7"), 2, QStringLiteral("ve")), 0);
        // An instance number that does not exist counts as empty and raises nothing.
        QCOMPARE(s.PocetJidel_VInstanciDotacniSkupiny(QStringLiteral("7"), 3), 0);
        QCOMPARE(s.PocetInstanci_DotacniSkupiny(QStringLiteral("9")), 1);
    }

    // The result is the number of the first instance of the group that still has room, or -1. The
    // first flag and number limit meals of the same type in an instance, the second pair limits
    // its meals of whatever type.
    void storeFindsAnInstance()
    {
        TDotaceStore s;
        // Without an open instance the answer is -1 even with both limits off; the search does not
        // open one.
        QCOMPARE(s.NajdiDotacniSkupinuProVlozeniTypuJidla(QStringLiteral("7"), QStringLiteral("OB"), false, 0, false, 0), -1);
        QCOMPARE(s.NajdiDotacniSkupinuProVlozeniTypuJidla(QStringLiteral("7"), QStringLiteral("OB"), true, 5, true, 5), -1);
        s.Add_Dotace_DotacniSkupina_TypJidla(QStringLiteral("7"), QStringLiteral("OB"));
        s.Add_Dotace_DotacniSkupina_TypJidla(QStringLiteral("7"), QStringLiteral("PO"));
        QCOMPARE(s.NajdiDotacniSkupinuProVlozeniTypuJidla(QStringLiteral("7"), QStringLiteral("OB"), false, 0, false, 0), 1);
        // One OB per instance: the second instance takes it.
        QCOMPARE(s.NajdiDotacniSkupinuProVlozeniTypuJidla(QStringLiteral("7"), QStringLiteral("OB"), true, 1, false, 0), 2);
        // One meal per instance: none takes it.
        QCOMPARE(s.NajdiDotacniSkupinuProVlozeniTypuJidla(QStringLiteral("7"), QStringLiteral("OB"), false, 0, true, 1), -1);
    }

    // Instance 3 does not exist, so the call raises. The checks after it prove that the store is
    // as before: two subsidies, one meal in each instance and VE in neither.
    void storeRefusesAMissingInstance()
    {
        TDotaceStore s;
        s.Add_Dotace_DotacniSkupina_TypJidla(QStringLiteral("7"), QStringLiteral("PO"));
        s.Add_Dotace_DotacniSkupina_TypJidla(QStringLiteral("7"), QStringLiteral("OB"));
        QCOMPARE(raisedBy([&] { s.Add_TypJidla_To_DotacniSkupina(QStringLiteral("7"), 3, QStringLiteral("VE")); }),
            QStringLiteral("Chyba v metodě Add_TypJidla_To_DotacniSkupina. Nelze nalézt instanci dotační skupiny."));
        QCOMPARE(s.PocetDotaci_Celkem(), 2);
        QCOMPARE(s.PocetJidel_VInstanciDotacniSkupiny(QStringLiteral("7"), 1), 1);
        QCOMPARE(s.PocetJidel_VInstanciDotacniSkupiny(QStringLiteral("7"), 2), 1);
        QCOMPARE(s.PocetTypuDennihoJidla_VInstanciDotacniSkupiny(QStringLiteral("7"), 1, QStringLiteral("VE"))
                + s.PocetTypuDennihoJidla_VInstanciDotacniSkupiny(QStringLiteral("7"), 2, QStringLiteral("VE")),
            0);
    }
};

// qExec returns the number of failed tests, which becomes the exit code and is 0 when they pass.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestPricing test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pricing.moc"
