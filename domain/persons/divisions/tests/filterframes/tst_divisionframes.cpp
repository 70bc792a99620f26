/*
 * Exercises the two frames that filter a browser by division: one with a selectable division type,
 * one fixed to a single type. A frame reads its state from a configuration container, its widgets
 * write changes back there, and GetSQLFilterText turns the state into a condition that the tests
 * compare as text or run against seeded rows. The browser's activations counter shows when a
 * change made it filter again. The expected lists rest on a current period of March 2026, so the
 * seeded dates lie close to its first and last day.
 */
#include "FilterFramesFixture.h"

#include "domain/persons/divisions/FM_FiltrRozdeleni.h"
#include "domain/persons/divisions/FM_FiltrRozdeleni_1Typ.h"
#include "platform/ui/DBCtrls.h"

#include <QCheckBox>

using namespace fftest;

// Lets the test data table and QFETCH carry Engine values. The macro specialises a Qt template, so
// it has to stand outside any namespace.
Q_DECLARE_METATYPE(fftest::Engine)

namespace {

// A null variant that still has the type QDate. In the closing date of a division or membership it
// means that there is no end.
const QVariant Open { QMetaType(QMetaType::QDate) };

// Types 7 and 9 beside the default ones (8, 10) and an inactive 11; the
// divisions of type 7 around March 2026, two of type 9 and one of 11.
void seedDivisions(Fixture& f)
{
    // Provozy sorts before Střediska, so the type list reads 10, 9, 8, 7 and the tests pick types
    // by that row: row 0 is 10, row 1 is 9, row 3 is 7. A changed description can shift these
    // numbers.
    for (const auto& [code, text, active] :
        QList<std::tuple<int, QString, int>> { { 7, "Střediska", 1 }, { 9, "Provozy", 1 }, { 11, "Zrušený typ", 0 } })
        f.insert(QStringLiteral("TypRozdeleni"), { "Kod", "Popis", "Aktivni" }, { code, text, active });
    // For March, B ends one day too early (28 February) and C starts one day too late (1 April),
    // while D ends on the first day and E starts on the last, so both still count. The lists are
    // sorted by description: Gama puts C behind E, and Eta puts H9 before Z9 although Z9 is
    // inserted first.
    const QList<std::tuple<int, QString, QString, QDate, QVariant>> divisions {
        { 7, "A", "Alfa", QDate(2020, 1, 1), Open },
        { 7, "B", "Beta", QDate(2020, 1, 1), QDate(2026, 2, 28) },
        { 7, "C", "Gama", QDate(2026, 4, 1), Open },
        { 7, "D", "Delta", QDate(2020, 1, 1), QDate(2026, 3, 1) },
        { 7, "E", "Epsilon", QDate(2026, 3, 31), Open },
        { 9, "Z9", "Zeta", QDate(2020, 1, 1), Open },
        { 9, "H9", "Eta", QDate(2020, 1, 1), Open },
        { 11, "X", "Xi", QDate(2020, 1, 1), Open },
    };
    for (const auto& [type, code, text, created, dissolved] : divisions)
        f.insert(QStringLiteral("Rozdeleni"), { "KodTypuRozdeleni", "Kod", "Popis", "DatumVytvoreni", "DatumZruseni" },
            { type, code, text, created, dissolved });
}

// Person 1 with the working relations 100 and 101, of which only 101 is in
// division A (valid in March 2026); person 2 (200) in D, which is under A.
void seedMembers(Fixture& f)
{
    // Persons go in first, then their working relations, then the memberships, so a row is there
    // before another one refers to it.
    for (const char* rc : { "1", "2", "3" })
        f.insert(QStringLiteral("Osoba"), { "RC", "Prijmeni" }, { QString::fromLatin1(rc), QStringLiteral("Novak") });
    const QList<std::tuple<QString, QString, QDate, int>> employments {
        { "1", "100", QDate(2020, 1, 1), 1 },
        { "1", "101", QDate(2026, 2, 1), 2 },
        { "2", "200", QDate(2021, 1, 1), 3 },
        { "3", "300", QDate(2022, 1, 1), 4 },
    };
    for (const auto& [rc, oc, day, id] : employments)
        f.insert(QStringLiteral("PracovniPomer"), { "RC", "OsobniCislo", "DatumNastupu", "ID" }, { rc, oc, day, id });
    // The fifth value repeats the DatumNastupu of the working relation, for example 2026-02-01 for
    // 101, so a membership names one particular relation. D's member ends on 1 March and still
    // touches the period.
    const QList<std::tuple<int, QString, QString, QString, QDate, QDate, QVariant>> members {
        { 7, "A", "1", "101", QDate(2026, 2, 1), QDate(2026, 2, 1), Open },
        { 7, "D", "2", "200", QDate(2021, 1, 1), QDate(2021, 1, 1), QDate(2026, 3, 1) },
        // Ended before March.
        { 7, "A", "3", "300", QDate(2022, 1, 1), QDate(2022, 1, 1), QDate(2026, 2, 28) },
    };
    for (const auto& [type, code, rc, oc, start, from, to] : members)
        f.insert(QStringLiteral("RozdeleniOsob"),
            { "KodTypuRozdeleni", "Rozdeleni", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd", "PlatnostDo" },
            { type, code, rc, oc, start, from, to });
    // Places D under A. Person 2 is a member of D alone, so 200 can be reached from A only through
    // this row.
    f.insert(QStringLiteral("HierarchieRozdeleni"), { "TypNadrazene", "KodNadrazene", "TypPodrizene", "KodPodrizene" },
        { 7, QStringLiteral("A"), 7, QStringLiteral("D") });
}

// Runs a condition and returns the matching working relations as RC/OsobniCislo, such as 1/101.
// The condition must be built for the alias P used here. The fixed order lets the result be
// compared as a list.
QStringList employmentsOf(Fixture& f, const QString& condition)
{
    QStringList rows;
    // Both %1 markers take the engine's concatenation operator. The two-argument form of arg fills
    // the markers in one pass, so a percent sign with a digit inside the condition would not be
    // taken for a marker.
    for (const QString& r : f.column(QStringLiteral("SELECT P.RC %1 '/' %1 P.OsobniCislo FROM PracovniPomer P WHERE %2 "
                                                    "ORDER BY P.RC, P.OsobniCislo")
                                         .arg(f.module->SQLStrConcatOperator(), condition)))
        rows << r;
    return rows;
}

// Gives one data row per engine; Qt Test runs the test once for each. QFETCH finds the value by
// the column name, so "engine" must match the variable name used there.
void addEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("SQLite") << Engine::SQLite;
    QTest::newRow("Firebird") << Engine::Firebird;
}

} // namespace

// The class has no data members; each slot starts with its own Fixture. Locals are destroyed in
// reverse order, so the frames go before the container whose raw pointer they were given, and
// before the Fixture that supplied their browser.
class TestDivisionFrames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With an empty container the type falls back to 7 but no division is preselected, even though
    // type 7 has some to offer.
    void freshContainer()
    {
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        seedDivisions(f);
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TFiltrRozdeleni_Frame frame(f.browser());
        frame.SetCcf(ccf.get(), true);
        QCOMPARE(frame.storedType(), 7);
        QCOMPARE(frame.DBLCB_TypRozdeleni->KeyValue().toInt(), 7);
        QCOMPARE(frame.DBLCB_TypRozdeleni->Text(), QStringLiteral("Střediska"));
        QVERIFY(frame.DBLCB_skupina->KeyValue().isNull());
        QVERIFY(!frame.CB_QF_JenRozdeleni->isChecked());
        QVERIFY(!frame.CB_QF_VcetnePodrizenychRozdeleni->isChecked());
        QVERIFY(!frame.DBLCB_TypRozdeleni->isEnabled() && !frame.DBLCB_skupina->isEnabled()
            && !frame.CB_QF_VcetnePodrizenychRozdeleni->isEnabled());
        // A type text that is no number is type 7.
        ccf->currentSetString(QStringLiteral("FM_Rozdeleni_TypRozdeleni"), QStringLiteral("sedm"), true);
        QCOMPARE(frame.storedType(), 7);
        // The one entry is the text set above. Reading it as type 7 did not replace it, and
        // loading the frame had stored none of its defaults.
        QCOMPARE(ccf->currentCount(), 1);
    }

    // FM_Rozdeleni_JenRozdeleni is not set and defaults to false. The stored division and the flag
    // for subordinate ones then have no effect, and the condition is empty text in both frames.
    void unchecked()
    {
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        ccf->currentSetString(QStringLiteral("FM_Rozdeleni_KodRozdeleni"), QStringLiteral("A"), true);
        ccf->currentSetBoolean(QStringLiteral("FM_Rozdeleni_VcetnePodrizenych"), true, true);
        TFiltrRozdeleni_Frame frame(f.browser());
        frame.SetCcf(ccf.get(), true);
        TFiltrRozdeleni_1Typ_Frame oneType(f.browser());
        oneType.SetFrame(ccf.get(), 7);
        QCOMPARE(frame.GetSQLFilterText(true, 0, QStringLiteral("P"), false), QString());
        QCOMPARE(oneType.GetSQLFilterText(true, 0, true, QStringLiteral("P"), false), QString());
        QCOMPARE(oneType.GetSQLFilterText(QStringLiteral("Kod"), QStringLiteral("Typ")), QString());
    }

    void offeredDivisions()
    {
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        seedDivisions(f);
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TFiltrRozdeleni_Frame frame(f.browser());
        frame.SetCcf(ccf.get(), true);
        // Active types by description; the divisions of the current period.
        QCOMPARE(Fixture::keys(*frame.QL_TypRozdeleni, QStringLiteral("Kod")), (QStringList { "10", "9", "8", "7" }));
        // The division list belongs to the current row of the type list, so the type must be
        // located before QL_Skupina is read. The one-type frame gets its type from SetFrame and
        // needs no such step.
        frame.QL_TypRozdeleni->Locate(QStringLiteral("Kod"), 7);
        QCOMPARE(Fixture::keys(*frame.QL_Skupina, QStringLiteral("Kod")), (QStringList { "A", "D", "E" }));
        TFiltrRozdeleni_1Typ_Frame oneType(f.browser());
        oneType.SetFrame(ccf.get(), 7);
        QCOMPARE(Fixture::keys(*oneType.QL_Skupina, QStringLiteral("Kod")), (QStringList { "A", "D", "E" }));

        // Another range offers what existed then.
        frame.NastavObdobi(EncodeDate(2026, 2, 1), EncodeDate(2026, 2, 28));
        // February brings in B, which ended on the 28th, and drops E, which starts on 31 March.
        frame.QL_TypRozdeleni->Locate(QStringLiteral("Kod"), 7);
        QCOMPARE(Fixture::keys(*frame.QL_Skupina, QStringLiteral("Kod")), (QStringList { "A", "B", "D" }));
        // In April D is gone and C has started. The order A, E, C follows Alfa, Epsilon, Gama and
        // not the codes.
        oneType.NastavObdobi(EncodeDate(2026, 4, 1), EncodeDate(2026, 4, 30));
        QCOMPARE(Fixture::keys(*oneType.QL_Skupina, QStringLiteral("Kod")), (QStringList { "A", "E", "C" }));
        frame.CloseQueries();
        QVERIFY(!frame.QL_Skupina->Active() && !frame.QL_TypRozdeleni->Active());

        // The user's row restrictions hold in both lists.
        f.module->fakeSecurity().restrictions
            = { { "TypRozdeleni", "TypRozdeleni.Kod <> 9" }, { "Rozdeleni", "Rozdeleni.Kod <> 'D'" } };
        // Two zeros return to the current period. With D restricted, the March list A, D, E
        // shrinks to A, E.
        frame.NastavObdobi(0, 0);
        QCOMPARE(Fixture::keys(*frame.QL_TypRozdeleni, QStringLiteral("Kod")), (QStringList { "10", "8", "7" }));
        frame.QL_TypRozdeleni->Locate(QStringLiteral("Kod"), 7);
        QCOMPARE(Fixture::keys(*frame.QL_Skupina, QStringLiteral("Kod")), (QStringList { "A", "E" }));
        oneType.NastavObdobi(0, 0);
        QCOMPARE(Fixture::keys(*oneType.QL_Skupina, QStringLiteral("Kod")), (QStringList { "A", "E" }));
    }

    // Leads one frame through a chain of changes. The activation counts are cumulative, so a step
    // added in the middle shifts the numbers after it.
    void switchingType()
    {
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        seedDivisions(f);
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TFiltrRozdeleni_Frame frame(f.browser());
        frame.SetCcf(ccf.get(), true);
        // Rows of the type list: 10, 9, 8, 7.
        frame.DBLCB_TypRozdeleni->SelectRow(1);
        // Changing the type also picks the first division of the new type: H9, because Eta sorts
        // before Zeta.
        QCOMPARE(
            ccf->currentGetStringDefault(QStringLiteral("FM_Rozdeleni_TypRozdeleni"), QString()), QStringLiteral("9"));
        QCOMPARE(
            ccf->currentGetStringDefault(QStringLiteral("FM_Rozdeleni_KodRozdeleni"), QString()), QStringLiteral("H9"));
        QCOMPARE(frame.DBLCB_skupina->Text(), QStringLiteral("Eta"));
        // The filter is off: nothing to filter again.
        QCOMPARE(f.browser()->activations, 0);

        frame.CB_QF_JenRozdeleni->click();
        QCOMPARE(f.browser()->activations, 1);
        QCOMPARE(ccf->currentGetBooleanDefault(QStringLiteral("FM_Rozdeleni_JenRozdeleni"), false), true);
        QVERIFY(frame.DBLCB_skupina->isEnabled());
        // Type 7 is the default, so its key is removed instead of stored. Type and division both
        // change, yet the browser is activated once: the count goes from 1 to 2.
        frame.DBLCB_TypRozdeleni->SelectRow(3);
        QVERIFY(!ccf->currentFindElement(QStringLiteral("FM_Rozdeleni_TypRozdeleni")));
        QCOMPARE(
            ccf->currentGetStringDefault(QStringLiteral("FM_Rozdeleni_KodRozdeleni"), QString()), QStringLiteral("A"));
        QCOMPARE(f.browser()->activations, 2);
        // The same type again changes nothing.
        frame.DBLCB_TypRozdeleni->SelectRow(3);
        QCOMPARE(f.browser()->activations, 2);
        // A type without divisions leaves no division.
        frame.DBLCB_TypRozdeleni->SelectRow(0);
        QVERIFY(!ccf->currentFindElement(QStringLiteral("FM_Rozdeleni_KodRozdeleni")));
        QVERIFY(frame.DBLCB_skupina->KeyValue().isNull());
        QCOMPARE(f.browser()->activations, 3);

        // A division and "Včetně podřízených" are stored and filter.
        frame.DBLCB_TypRozdeleni->SelectRow(3);
        // Going back to type 7 made the count 4 and selected A. Row 2 of A, D, E is E and makes it
        // 5.
        frame.DBLCB_skupina->SelectRow(2);
        QCOMPARE(
            ccf->currentGetStringDefault(QStringLiteral("FM_Rozdeleni_KodRozdeleni"), QString()), QStringLiteral("E"));
        QCOMPARE(f.browser()->activations, 5);
        frame.CB_QF_VcetnePodrizenychRozdeleni->click();
        QCOMPARE(ccf->currentGetBooleanDefault(QStringLiteral("FM_Rozdeleni_VcetnePodrizenych"), false), true);
        QCOMPARE(f.browser()->activations, 6);
        // The frame hands its type, division and box to FiltrPodleRozdeleni. The fifth argument is
        // the box for subordinate divisions, true since the click above.
        QCOMPARE(frame.GetSQLFilterText(true, 0, QStringLiteral("P"), false),
            f.module->FiltrPodleRozdeleni(7, QStringLiteral("E"), true, 0, true, QStringLiteral("P"), false));

        // Reopened, the frame shows what is stored.
        TFiltrRozdeleni_Frame again(f.browser());
        // The second frame shares only the container with the first, so what it shows must have
        // been stored there.
        again.SetCcf(ccf.get(), true);
        QVERIFY(again.CB_QF_JenRozdeleni->isChecked() && again.CB_QF_VcetnePodrizenychRozdeleni->isChecked());
        QCOMPARE(again.DBLCB_skupina->Text(), QStringLiteral("Epsilon"));
        QCOMPARE(again.DBLCB_TypRozdeleni->Text(), QStringLiteral("Střediska"));
    }

    void conditions_data() { addEngines(); }
    // Runs the conditions on seeded rows. The box and division A are put into the container before
    // SetCcf and SetFrame, because the frames read them while loading.
    void conditions()
    {
        QFETCH(Engine, engine);
        Fixture f;
        // If the engine does not open, this data row ends without a check; the tests fixed to
        // SQLite demand success with QVERIFY instead.
        if (!f.open(engine))
            return;
        seedDivisions(f);
        seedMembers(f);
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        ccf->currentSetBoolean(QStringLiteral("FM_Rozdeleni_JenRozdeleni"), true, true);
        ccf->currentSetString(QStringLiteral("FM_Rozdeleni_KodRozdeleni"), QStringLiteral("A"), true);
        TFiltrRozdeleni_Frame frame(f.browser());
        frame.SetCcf(ccf.get(), true);
        TFiltrRozdeleni_1Typ_Frame oneType(f.browser());
        oneType.SetFrame(ccf.get(), 7);
        // The look-up lists on this engine, with a row restriction.
        QCOMPARE(Fixture::keys(*frame.QL_TypRozdeleni, QStringLiteral("Kod")), (QStringList { "10", "9", "8", "7" }));
        frame.QL_TypRozdeleni->Locate(QStringLiteral("Kod"), 7);
        QCOMPARE(Fixture::keys(*frame.QL_Skupina, QStringLiteral("Kod")), (QStringList { "A", "D", "E" }));
        // Takes D out of the February list A, B, D. The restriction stays set until the end of the
        // test, so both sides of the comparisons below are built under it.
        f.module->fakeSecurity().restrictions = { { "Rozdeleni", "Rozdeleni.Kod <> 'D'" } };
        oneType.NastavObdobi(EncodeDate(2026, 2, 1), EncodeDate(2026, 2, 28));
        QCOMPARE(Fixture::keys(*oneType.QL_Skupina, QStringLiteral("Kod")), (QStringList { "A", "B" }));

        // True with day 0 asks for the current period, false for the given day. The last argument
        // switches from matching one working relation to matching the person's RC.
        const QString byRelation = frame.GetSQLFilterText(true, 0, QStringLiteral("P"), false);
        QCOMPARE(byRelation,
            f.module->FiltrPodleRozdeleni(7, QStringLiteral("A"), true, 0, false, QStringLiteral("P"), false));
        QCOMPARE(employmentsOf(f, byRelation), QStringList { "1/101" });
        // By RC any working relation of a member qualifies.
        const QString byRC = frame.GetSQLFilterText(true, 0, QStringLiteral("P"), true);
        QCOMPARE(
            byRC, f.module->FiltrPodleRozdeleni(7, QStringLiteral("A"), true, 0, false, QStringLiteral("P"), true));
        QCOMPARE(employmentsOf(f, byRC), (QStringList { "1/100", "1/101" }));
        // A day instead of the period: person 3 was still a member then.
        QCOMPARE(employmentsOf(f, frame.GetSQLFilterText(false, EncodeDate(2026, 2, 28), QStringLiteral("P"), false)),
            (QStringList { "1/101", "3/300" }));
        // On 31 January relation 101 was not yet in A, as its membership starts on 1 February, so
        // 300 is left alone.
        QCOMPARE(employmentsOf(f, frame.GetSQLFilterText(false, EncodeDate(2026, 1, 31), QStringLiteral("P"), false)),
            (QStringList { "3/300" }));
        // With the divisions under A.
        frame.CB_QF_VcetnePodrizenychRozdeleni->click();
        QCOMPARE(
            employmentsOf(f, frame.GetSQLFilterText(true, 0, QStringLiteral("P"), false)), QStringList { "2/200" });

        // The one-type frame: the same condition for its type.
        QCOMPARE(oneType.GetSQLFilterText(true, 0, false, QStringLiteral("P"), true),
            f.module->FiltrPodleRozdeleni(7, QStringLiteral("A"), true, 0, false, QStringLiteral("P"), true));
        // Here the flag for subordinate divisions is the third argument. The click above stored it
        // as true in the shared container, yet passing false still gives the members of A itself.
        QCOMPARE(employmentsOf(f, oneType.GetSQLFilterText(true, 0, false, QStringLiteral("P"), true)),
            (QStringList { "1/100", "1/101" }));
        QCOMPARE(employmentsOf(f, oneType.GetSQLFilterText(true, 0, true, QStringLiteral("P"), false)),
            QStringList { "2/200" });
        // Its second form on the browser's own code and type fields.
        QCOMPARE(oneType.GetSQLFilterText(QStringLiteral("Kod"), QString()), QStringLiteral("(Kod = 'A')"));
        // The type part is added only when a type field is named. Without it the code alone
        // decides, which is enough where the rows are of one type.
        QCOMPARE(oneType.GetSQLFilterText(QStringLiteral("Kod"), QStringLiteral("KodTypuRozdeleni")),
            QStringLiteral("(Kod = 'A') AND (KodTypuRozdeleni = 7)"));
        QCOMPARE(
            f.column(QStringLiteral("SELECT Popis FROM Rozdeleni WHERE %1")
                         .arg(oneType.GetSQLFilterText(QStringLiteral("Kod"), QStringLiteral("KodTypuRozdeleni")))),
            QStringList { "Alfa" });
    }

    void oneTypeFrame()
    {
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        seedDivisions(f);
        TGContainerPtr ccf = TGConfigurationContainer::Create();
        TFiltrRozdeleni_1Typ_Frame frame(f.browser());
        // The type is -1 until SetFrame supplies one.
        QCOMPARE(frame.TypRozdeleni, -1);
        frame.SetFrame(ccf.get(), 9);
        QCOMPARE(Fixture::keys(*frame.QL_Skupina, QStringLiteral("Kod")), (QStringList { "H9", "Z9" }));
        QVERIFY(!frame.DBLCB_skupina->isEnabled());
        // A division chosen while the filter is off is stored only.
        frame.DBLCB_skupina->SelectRow(1);
        // Row 1 of H9, Z9. The choice reaches the container although the list is disabled.
        QCOMPARE(
            ccf->currentGetStringDefault(QStringLiteral("FM_Rozdeleni_KodRozdeleni"), QString()), QStringLiteral("Z9"));
        QCOMPARE(f.browser()->activations, 0);
        // Checking the box puts the division stored earlier to use, so Z9 needs no second choice.
        frame.CB_QF_JenRozdeleni->click();
        QCOMPARE(f.browser()->activations, 1);
        QVERIFY(frame.DBLCB_skupina->isEnabled());
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("R.Kod"), QStringLiteral("R.Typ")),
            QStringLiteral("(R.Kod = 'Z9') AND (R.Typ = 9)"));
        frame.DBLCB_skupina->SelectRow(0);
        QCOMPARE(f.browser()->activations, 2);
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("R.Kod"), QString()), QStringLiteral("(R.Kod = 'H9')"));
        // Off is the default, so the key is removed rather than stored as false, and the chosen H9
        // no longer gives a condition.
        frame.CB_QF_JenRozdeleni->click();
        QVERIFY(!ccf->currentFindElement(QStringLiteral("FM_Rozdeleni_JenRozdeleni")));
        QCOMPARE(frame.GetSQLFilterText(QStringLiteral("R.Kod"), QString()), QString());
    }

    void missingContainer()
    {
        Fixture f;
        QVERIFY(f.open(Engine::SQLite));
        // Both frames report this same text, so the one-type frame also names
        // TFiltrRozdeleni_Frame in its error.
        const QString message
            = QStringLiteral("Chyba v metodě TFiltrRozdeleni_Frame.LoadDefaultValues - není přiřazen ccf kontejner!");
        TFiltrRozdeleni_Frame frame(f.browser());
        QCOMPARE(errorOf([&] { frame.SetCcf(nullptr, true); }), message);
        TFiltrRozdeleni_1Typ_Frame oneType(f.browser());
        QCOMPARE(errorOf([&] { oneType.SetFrame(nullptr, 7); }), message);
        QCOMPARE(errorOf([&] { oneType.LoadDefaultValues(); }), message);
    }
};

// The Q_OBJECT class lives in this .cpp file, so its generated moc code has to be included after
// the class. QTEST_MAIN also creates the application object that widgets need.
QTEST_MAIN(TestDivisionFrames)
#include "tst_divisionframes.moc"
