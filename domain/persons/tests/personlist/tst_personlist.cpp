/*
 * Checks which rows the plain person list, the canteen list and the overview of working relations
 * show for given filter settings. A test opens the fixture's world on one engine, stores settings,
 * opens a list or filters it again, and compares the person keys or relation numbers with literal
 * expectations. The plain and canteen tests also take the condition from getStaticFilter and run
 * it through personsWhere, so the condition and the displayed rows are checked apart. Settings
 * have to be stored before the list is opened or filtered. The last test opens no world and
 * compares the SQL text generated for several engines.
 */
#include "PersonListFixture.h"

using namespace pltest;

// QFETCH reads the engine of a data row back out of a QVariant, so Engine has to be a known
// metatype.
Q_DECLARE_METATYPE(pltest::Engine)

class tst_personlist : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls the slot with the _data suffix first and then repeats the test for each row
    // added there, so every engine row gets its own fixture and world.
    void plainStaticFilter_data() { addEngines(); }
    void plainStaticFilter();
    void canteenActiveMeansOnTheDay_data() { addEngines(); }
    void canteenActiveMeansOnTheDay();
    void overviewStatus_data() { addEngines(); }
    void overviewStatus();
    void overviewColumnsAndMedia_data() { addEngines(); }
    void overviewColumnsAndMedia();
    // Without a _data slot this runs once; it passes the engines to the SQL builder itself.
    void overviewTextWithoutTypesAndOnAccess();
};

namespace {

// One row of the filter table. state holds just the settings that differ from the defaults in
// plainStaticFilter. An empty treeItem selects the plain list, an empty accessGroup sets no
// restriction, and expected lists RC values separated by spaces. The comparison is between lists,
// so their order counts too.
struct FilterCase {
    const char* name;
    QVariantMap state;
    const char* treeItem;
    const char* accessGroup;
    const char* expected;
};

// The cases are meant to be read against each other. "active on the day" has 1008 but not 1007,
// while the stored day 25 March has 1007 but neither 1002 nor 1008. Person 1002 is in B below A,
// so it appears for A with subordinates and drops out when KeyPodrizene is false. A stored
// division without KeyJenRozdeleni gives the same persons as "active in the period", so the
// division alone must not filter.
QList<FilterCase> plainFilterCases()
{
    using K = THierarchieOsobBrowser;
    const QVariantMap active { { K::KeyRadioGroup, 1 } };
    // The map is taken by value and a changed copy is returned, so calls can be nested and
    // "active" stays the same for the next case.
    auto with = [](QVariantMap m, const QString& k, const QVariant& v) {
        m.insert(k, v);
        return m;
    };
    return {
        // Persons without any relation belong to "all"; 1005 is no employee kind.
        { "all", {}, "", "", "1001 1002 1003 1004 1006 1007 1008" },
        { "all of type 1", { { K::KeyJenTypOsoby, true } }, "", "", "1001 1002 1003 1004 1007 1008" },
        { "active in the period", active, "", "", "1001 1002 1006 1007 1008" },
        { "active on the day", with(active, K::KeyKeDni, true), "", "", "1001 1002 1006 1008" },
        { "active on a stored day",
            with(with(with(active, K::KeyKeDni, true), K::KeyAktualniDen, false), K::KeyDen, QDate(2026, 3, 25)), "",
            "", "1001 1006 1007" },
        { "active of type 2", with(with(active, K::KeyJenTypOsoby, true), K::KeyTypOsoby, 2), "", "", "1006" },
        { "active of type 0", with(with(active, K::KeyJenTypOsoby, true), K::KeyTypOsoby, 0), "", "", "1005" },
        { "inactive in the period", { { K::KeyRadioGroup, 2 } }, "", "", "1003" },
        { "inactive on the day", { { K::KeyRadioGroup, 2 }, { K::KeyKeDni, true } }, "", "", "1003 1007" },
        { "division with subordinates",
            with(with(with(active, K::KeyJenRozdeleni, true), K::KeyTypRozdeleni, 2), K::KeyRozdeleni,
                QStringLiteral("A")),
            "", "", "1001 1002 1006" },
        { "division without subordinates",
            with(with(with(with(active, K::KeyJenRozdeleni, true), K::KeyTypRozdeleni, 2), K::KeyRozdeleni,
                     QStringLiteral("A")),
                K::KeyPodrizene, false),
            "", "", "1001 1006" },
        { "stored division without Jen rozdělení",
            with(with(active, K::KeyTypRozdeleni, 2), K::KeyRozdeleni, QStringLiteral("A")), "", "",
            "1001 1002 1006 1007 1008" },
        { "tree node A", with(with(active, K::KeyTypRozdeleni, 2), K::KeyHierarchie, true), "Alfa", "",
            "1001 1002 1006" },
        { "tree node B", with(with(active, K::KeyTypRozdeleni, 2), K::KeyHierarchie, true), "Beta", "", "1002" },
        { "unclassified", with(with(active, K::KeyTypRozdeleni, 2), K::KeyHierarchie, true), "Nezařazení", "",
            "1007 1008" },
        { "access group", {}, "", "PristupovaSkupinaOsob.Kod = 'G1'", "1001 1002" },
        { "access group of nobody", active, "", "PristupovaSkupinaOsob.Kod = 'G9'", "" },
    };
}

} // namespace

void tst_personlist::plainStaticFilter()
{
    // One list for the table: each case sets the whole fast-filter state
    // and filters again, as the list's controls do.
    QFETCH(Engine, engine);
    ListFixture f;
    TestModule* m = f.openWorld(engine);
    if (!m)
        return;
    using K = THierarchieOsobBrowser;
    // Every case starts from these values, otherwise a setting of the previous case, such as a
    // stored day, would leak into the next one. KeyHierarchie is not among them because the cases
    // that set it also name a tree item and so write to the tree list's own settings.
    const QVariantMap defaults { { K::KeyRadioGroup, 0 }, { K::KeyKeDni, false }, { K::KeyAktualniDen, true },
        { K::KeyJenRozdeleni, false }, { K::KeyTypRozdeleni, 7 }, { K::KeyRozdeleni, QString() },
        { K::KeyJenTypOsoby, false }, { K::KeyTypOsoby, 1 }, { K::KeyPodrizene, true } };
    THierarchieOsobBrowser* plain = f.open<THierarchieOsobBrowser>();
    // Declared after the fixture and so destroyed before it: the browser is given a raw pointer to
    // settings that f.treeCcf owns.
    std::unique_ptr<THierarchieOsobBrowser> tree;
    for (const FilterCase& c : plainFilterCases()) {
        const QByteArray name(c.name);
        // The restrictions belong to the module, which all cases share, so the group of an earlier
        // case has to go before the filter is built again.
        m->fakeSecurity().restrictions.clear();
        if (*c.accessGroup)
            m->fakeSecurity().restrictions.insert(
                QStringLiteral("PristupovaSkupinaOsob"), QString::fromLatin1(c.accessGroup));
        const QString treeItem = QString::fromUtf8(c.treeItem);
        THierarchieOsobBrowser* list = plain;
        if (!treeItem.isEmpty()) {
            // Built at the first case with a tree item and reused by the later ones.
            if (!tree) {
                // The tree's list keeps its own settings.
                TGContainerPtr own = TGConfigurationContainer::Create();
                // Both settings have to be in the container before the browser is created from it,
                // so that it opens with the tree of division type 2.
                own->currentSetBoolean(K::KeyHierarchie, true, true);
                own->currentSetInteger(K::KeyTypRozdeleni, 2, true);
                f.treeCcf = std::move(own);
                tree.reset(
                    TAbstractBrowser::Create<THierarchieOsobBrowser>(nullptr, f.treeCcf.get(), QString(), nullptr));
                tree->resize(900, 600);
                tree->show();
            }
            list = tree.get();
        }
        TGConfigurationContainer* settings = list == plain ? f.listCcf.get() : f.treeCcf.get();
        // Defaults first, then the case's own values over them. The tree list skips the default
        // division type 7, since its tree was built for type 2 and should stay on it.
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            if (list == plain || it.key() != K::KeyTypRozdeleni)
                f.store(settings, it.key(), it.value());
        for (auto it = c.state.begin(); it != c.state.end(); ++it)
            f.store(settings, it.key(), it.value());
        // The node is chosen after the settings are stored and before the filter is activated, so
        // the filter sees both. nezarazeniSelected must be true for "Nezařazení" and false for a
        // real division such as "Alfa".
        if (!treeItem.isEmpty()) {
            QTreeWidgetItem* item = ListFixture::treeItem(list->HierarchyTreeView, treeItem);
            QVERIFY2(item, name.constData());
            list->HierarchyTreeView->setCurrentItem(item);
            QVERIFY2(list->nezarazeniSelected() == (treeItem == QStringLiteral("Nezařazení")), name.constData());
        }
        // Storing a value does not filter the rows by itself; this applies the new state to the
        // list.
        list->activateCurrentFilter();
        const QStringList expected = split(c.expected);
        // Runs the condition in a query outside the list, so a mismatch here points to the
        // condition and a mismatch in the rows below points to how the list applies it.
        const QStringList byFilter = f.personsWhere(list->getStaticFilter());
        // QVERIFY2 is used because its message can carry the case name and the persons found. The
        // first failing case ends the run for this engine.
        QVERIFY2(byFilter == expected, (name + ": " + byFilter.join(QLatin1Char(' ')).toUtf8()).constData());
        // The list itself shows the same persons.
        const QStringList shown = ListFixture::rowsOf(list, QStringLiteral("RC"));
        QVERIFY2(shown == expected, (name + " shown: " + shown.join(QLatin1Char(' ')).toUtf8()).constData());
    }
}

void tst_personlist::canteenActiveMeansOnTheDay()
{
    QFETCH(Engine, engine);
    ListFixture f;
    if (!f.openWorld(engine))
        return;
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    // "Ke dni" does not enter the canteen list's condition; without "Jen typ
    // osoby" no person type is required, and 1008 ends on the day.
    auto* canteen = f.open<THierarchieOsobRefektaBrowser>();
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), split("1001 1002 1005 1006"));
    f.store(THierarchieOsobBrowser::KeyKeDni, true);
    // No filter is activated between the store and the check: getStaticFilter builds its condition
    // from the settings as they are at the call.
    QCOMPARE(f.personsWhere(canteen->getStaticFilter()), split("1001 1002 1005 1006"));
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 2);
    // The counterpart of the active persons. 1004 is in neither result because it has no working
    // relation.
    QCOMPARE(f.personsWhere(canteen->getStaticFilter()), split("1003 1007 1008"));
    f.store(THierarchieOsobBrowser::KeyJenTypOsoby, true);
    // Unchanged by the person type, as 1003, 1007 and 1008 are all of type 1.
    QCOMPARE(f.personsWhere(canteen->getStaticFilter()), split("1003 1007 1008"));
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    f.store(THierarchieOsobBrowser::KeyAktualniDen, false);
    f.store(THierarchieOsobBrowser::KeyDen, QDate(2026, 3, 10));
    // The person type is still required here, which drops 1005 (type 0) and 1006 (type 2). 1002 is
    // of type 1 but not active on 10 March, so 1001 remains.
    QCOMPARE(f.personsWhere(canteen->getStaticFilter()), split("1001"));
    // Unclassified in type 2: no membership of the type in the period.
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 0);
    f.store(THierarchieOsobBrowser::KeyJenTypOsoby, false);
    f.store(THierarchieOsobBrowser::KeyTypRozdeleni, 2);
    // setChecked from code does not emit clicked, so the click handler is called by hand to switch
    // the tree on.
    canteen->CB_Hierarchie->setChecked(true);
    canteen->CB_HierarchieClick();
    canteen->HierarchyTreeView->setCurrentItem(
        ListFixture::treeItem(canteen->HierarchyTreeView, QStringLiteral("Nezařazení")));
    // Selecting the node filters the rows without a further call. 1003 and 1005 appear here,
    // unlike in the plain list's "unclassified" case, because neither activity nor a person kind
    // is required now.
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), split("1003 1004 1005 1007 1008"));

    // The plain list with "Ke dni" off: active at some time in the period.
    f.list.reset();
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 1);
    f.store(THierarchieOsobBrowser::KeyKeDni, false);
    // The tree was switched on above, and the plain list should open without it. The stored day of
    // 10 March stays in the settings, but has no effect while KeyKeDni is false.
    f.store(THierarchieOsobBrowser::KeyHierarchie, false);
    f.open<THierarchieOsobBrowser>();
    QCOMPARE(f.rowsOf(QStringLiteral("RC")), split("1001 1002 1006 1007 1008"));
}

void tst_personlist::overviewStatus()
{
    QFETCH(Engine, engine);
    ListFixture f;
    if (!f.openWorld(engine))
        return;
    auto* overview = f.open<TPrehledPracovnichPomeruBrowser>();
    // One row per relation, not per person: 1006 has both 6 and 6b, and 1004 has no relation and
    // so no row.
    QCOMPARE(f.rowsOf(QStringLiteral("OsobniCislo")), split("1 2 3 5 6 6b 7 8"));
    // Stores one value, filters once and returns the numbers now shown. Where several settings
    // change together, the others are stored plainly beforehand and the last goes through here, so
    // the list filters on the complete state.
    auto filterAgain = [&](const QString& key, const QVariant& value) {
        f.store(key, value);
        overview->activateCurrentFilter();
        return f.rowsOf(QStringLiteral("OsobniCislo"));
    };
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyRadioGroup, 1), split("1 2 5 6 7 8"));
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyKeDni, true), split("1 2 5 6 8"));
    // Ended by the reference day: without "Ke dni" the period's first day.
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 2);
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyKeDni, false), split("3 6b"));
    // Number 8 ends on the reference day itself, so it counts as active there and also as ended by
    // that day. Number 7 is in neither result, as it has not begun yet.
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyKeDni, true), split("3 6b 8"));
    f.store(THierarchieOsobBrowser::KeyRadioGroup, 0);
    f.store(THierarchieOsobBrowser::KeyJenTypOsoby, true);
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyTypOsoby, 2), split("6 6b"));
    // A division on the reference day, or in the period without "Ke dni".
    f.store(THierarchieOsobBrowser::KeyJenTypOsoby, false);
    f.store(THierarchieOsobBrowser::KeyJenRozdeleni, true);
    f.store(THierarchieOsobBrowser::KeyTypRozdeleni, 2);
    f.store(THierarchieOsobBrowser::KeyAktualniDen, false);
    f.store(THierarchieOsobBrowser::KeyDen, QDate(2026, 3, 20));
    // On 20 March number 2 is not found under A; without "Ke dni" the whole period counts and it
    // comes back.
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyRozdeleni, QStringLiteral("A")), split("1 6"));
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyKeDni, false), split("1 2 6"));
    // The access group restricts whole working relations.
    f.store(THierarchieOsobBrowser::KeyJenRozdeleni, false);
    f.module->fakeSecurity().restrictions.insert(
        QStringLiteral("PristupovaSkupinaOsob"), QStringLiteral("PristupovaSkupinaOsob.Kod = 'G1'"));
    QCOMPARE(filterAgain(THierarchieOsobBrowser::KeyRadioGroup, 0), split("1 2"));
    // Cleared so that the group does not restrict the tree checks below.
    f.module->fakeSecurity().restrictions.clear();

    // Working relations without a membership of type 2 in the period.
    f.list.reset();
    f.store(THierarchieOsobBrowser::KeyHierarchie, true);
    overview = f.open<TPrehledPracovnichPomeruBrowser>();
    overview->HierarchyTreeView->setCurrentItem(
        ListFixture::treeItem(overview->HierarchyTreeView, QStringLiteral("Nezařazení")));
    // Membership is judged for each relation: 6b is unclassified although relation 6 of the same
    // person belongs to A.
    QCOMPARE(f.rowsOf(QStringLiteral("OsobniCislo")), split("3 5 6b 7 8"));
    overview->HierarchyTreeView->setCurrentItem(
        ListFixture::treeItem(overview->HierarchyTreeView, QStringLiteral("Beta")));
    QCOMPARE(f.rowsOf(QStringLiteral("OsobniCislo")), split("2"));
}

void tst_personlist::overviewColumnsAndMedia()
{
    QFETCH(Engine, engine);
    ListFixture f;
    TestModule* m = f.openWorld(engine);
    if (!m)
        return;
    // The empty entry between the separators is dropped and the columns are numbered by position,
    // so type 3 becomes Rozdeleni2 and no Rozdeleni3 exists. The setting has to be in place before
    // the list is opened.
    m->settings->setTypyRozdeleniProPracovniPomery(QStringLiteral("2;;3"));
    f.store(THierarchieOsobBrowser::KeyKeDni, true);
    auto* overview = f.open<TPrehledPracovnichPomeruBrowser>();
    TCustomADODataSet* ds = overview->mainDataSet();
    QCOMPARE(ds->FieldByName(QStringLiteral("Rozdeleni1")).DisplayLabel(), QStringLiteral("Středisko (kód)"));
    QCOMPARE(ds->FieldByName(QStringLiteral("PopisRozdeleni1")).DisplayLabel(), QStringLiteral("Středisko"));
    QCOMPARE(ds->FieldByName(QStringLiteral("Rozdeleni2")).DisplayLabel(), QStringLiteral("Oddělení (kód)"));
    QCOMPARE(ds->FieldByName(QStringLiteral("PopisRozdeleni2")).DisplayLabel(), QStringLiteral("Oddělení"));
    QCOMPARE(ds->FieldByName(QStringLiteral("PrijmeniAJmeno")).DisplayLabel(), QStringLiteral("Příjmení a jméno"));
    QVERIFY(!ds->FindField(QStringLiteral("Rozdeleni3")));
    // Keyed by relation number so that the checks do not depend on row order. The four fields are
    // joined with "|", which keeps an empty one visible.
    QMap<QString, QString> rows;
    for (ds->First(); !ds->Eof(); ds->Next())
        rows.insert(ds->FieldByName(QStringLiteral("OsobniCislo")).AsString().trimmed(),
            QStringList { ds->FieldByName(QStringLiteral("KodKarty")).AsString().trimmed(),
                ds->FieldByName(QStringLiteral("Rozdeleni1")).AsString().trimmed(),
                ds->FieldByName(QStringLiteral("PopisRozdeleni1")).AsString().trimmed(),
                ds->FieldByName(QStringLiteral("PrijmeniAJmeno")).AsString().trimmed() }
                .join(QLatin1Char('|')));
    // One row per relation; the primary medium, else the lowest code.
    QCOMPARE(rows.size(), 8);
    QCOMPARE(rows.value(QStringLiteral("1")), QStringLiteral("K2|A|Alfa|P1001 J1001"));
    QCOMPARE(rows.value(QStringLiteral("2")), QStringLiteral("K3|B|Beta|P1002 J1002"));
    // A relation without a medium and without a division still has its row, with those fields
    // empty.
    QCOMPARE(rows.value(QStringLiteral("8")), QStringLiteral("|||P1008 J1008"));
    QCOMPARE(rows.value(QStringLiteral("6")), QStringLiteral("|A|Alfa|P1006 J1006"));
}

void tst_personlist::overviewTextWithoutTypesAndOnAccess()
{
    // "D" and "F" are passed as plain text in place of date expressions, so whole lines can be
    // compared. D is the day that validity is tested against; F replaces an open end date on
    // Oracle.
    const QStringList none
        = TPrehledPracovnichPomeruBrowser::overviewSQL(cdtSQLite, {}, QStringLiteral("D"), QStringLiteral("F"));
    // contains on a QStringList matches a whole line, here the one that opens a nested join. The
    // next check joins the lines first because it looks for a word anywhere in the text.
    QVERIFY(!none.contains(QStringLiteral("( (")));
    QVERIFY(!none.join(QLatin1Char('\n')).contains(QStringLiteral("Rozdeleni")));
    QVERIFY(none.contains(QStringLiteral("Osoba.Prijmeni||' '||Osoba.Jmeno AS PrijmeniAJmeno,")));
    const QStringList two
        = TPrehledPracovnichPomeruBrowser::overviewSQL(cdtFirebird, { 2, 3 }, QStringLiteral("D"), QStringLiteral("F"));
    // One such line for each division type. Aliases count positions, so type 3, the second in the
    // list, gets RO2 and R2.
    QCOMPARE(two.count(QStringLiteral("( (")), 2);
    QVERIFY(two.contains(QStringLiteral("RO2.Rozdeleni AS Rozdeleni2, R2.Popis AS PopisRozdeleni2,")));
    QVERIFY(two.contains(QStringLiteral("AND RO2.KodTypuRozdeleni = 3")));
    QVERIFY(two.contains(QStringLiteral("AND (RO1.PlatnostDo >= D OR RO1.PlatnostDo IS NULL)")));
    const QStringList oracle
        = TPrehledPracovnichPomeruBrowser::overviewSQL(cdtOracle, { 2 }, QStringLiteral("D"), QStringLiteral("F"));
    // An open end is NULL. Oracle gets COALESCE with F, while Firebird above gets a separate IS
    // NULL test.
    QVERIFY(oracle.contains(QStringLiteral("AND (COALESCE(RO1.PlatnostDo,F) >= D)")));
    QCOMPARE(TPrehledPracovnichPomeruBrowser::configuredDivisionTypes(QStringLiteral(";2;;3;")), (QList<int> { 2, 3 }));
    QVERIFY(TPrehledPracovnichPomeruBrowser::configuredDivisionTypes(QString()).isEmpty());

    // For Access the text has no media, no division columns and no nested joins, even though two
    // types are passed in. Names are joined with + instead of ||, and the tables are linked by a
    // plain WHERE, checked here as the last three lines.
    const QStringList access
        = TPrehledPracovnichPomeruBrowser::overviewSQL(cdtAccess, { 2, 3 }, QStringLiteral("D"), QStringLiteral("F"));
    const QString text = access.join(QLatin1Char('\n'));
    QVERIFY(!text.contains(QStringLiteral("Karta"), Qt::CaseInsensitive));
    QVERIFY(!text.contains(QStringLiteral("Rozdeleni")));
    QVERIFY(!text.contains(QStringLiteral("( (")));
    QVERIFY(access.contains(QStringLiteral("Osoba.Prijmeni + ' ' + Osoba.Jmeno AS PrijmeniAJmeno,")));
    QCOMPARE(access.mid(access.size() - 3),
        (QStringList { QStringLiteral("FROM"), QStringLiteral("Osoba, PracovniPomer"),
            QStringLiteral("WHERE PracovniPomer.RC = Osoba.RC") }));
}

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included after it; otherwise its meta-object would be missing when linking.
QTEST_MAIN(tst_personlist)
#include "tst_personlist.moc"
