/*
 * Runs the access group synchronisation against live SQLite and Firebird databases and compares
 * the group and membership tables it leaves with literal rows. The data-driven cases take an
 * engine from their _data slot and pass through open(), which makes that engine's database on
 * first use, empties the tables and seeds them again, so no case depends on rows left by another.
 * They then call the synchronisation and read the tables back as '|'-joined lines through
 * groups(), members() and rows(). The expected lines are worked out by hand from seed(), so a
 * change to the seeded rows means changing them too. The last case needs no database and looks
 * only at the SQL text built for different dialects.
 */
#include "domain/persons/divisions/RozdeleniUtils.h"

#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QtTest>

#include <map>
#include <memory>

using refektatest::Engine;

// Lets an Engine travel in a QVariant, which addColumn<Engine>() and QFETCH need; the macro has to
// stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(refektatest::Engine)

namespace {

// A null that still carries the date type, bound as PlatnostDo for a membership without an end;
// read back it shows as "-".
const QVariant Open { QMetaType(QMetaType::QDate) };

// structureWithout() wants the tables to leave out, so the short list of tables to keep is turned
// into its complement over the whole structure.
TGContainerPtr syncTables()
{
    const QStringList kept { "Osoba", "PracovniPomer", "TypRozdeleni", "Rozdeleni", "RozdeleniOsob",
        "HierarchieRozdeleni", "PristupovaSkupinaOsob", "PrirazeniOsobDoPristSkup" };
    const TGContainerPtr all = refektatest::structureSource();
    const TGConfigurationContainer* tables = all->currentFindElement(QStringLiteral("DatabaseStructure"));
    QStringList dropped;
    // The comparison is case-sensitive, so a kept name has to be spelled exactly as in the
    // structure or its table is dropped.
    for (qint32 i = 0; i < tables->currentCount(); ++i)
        if (!kept.contains(tables->currentNames(i)))
            dropped << tables->currentNames(i);
    // The reduced structure carries the version stamp of the full one, or 0 where that has none.
    return refektatest::structureWithout(dropped, all->currentGetDateTimeDefault(QStringLiteral("VersionTimeStamp"), 0));
}

// Values are bound by position, so columns and values must have the same length and order. Table
// and column names go into the text as they are. Two columns for TypRozdeleni give "INSERT INTO
// TypRozdeleni (Kod, Popis) VALUES (?, ?)".
void insert(TADOConnection& c, const QString& table, const QStringList& columns, const QVariantList& values)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    c.Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
}

// Turns a field into text that compares equal on both engines: null becomes "-", a date or
// timestamp becomes its ISO day and anything else loses its outer blanks. An empty string stays
// empty and so differs from null.
QString text(const TField& f)
{
    if (f.IsNull())
        return QStringLiteral("-");
    // The time part is dropped, so a plain date and a timestamp at midnight give the same
    // "2026-01-01".
    if (f.Value().metaType().id() == QMetaType::QDate || f.Value().metaType().id() == QMetaType::QDateTime)
        return DateOf(f.AsDateTime()).toString(Qt::ISODate);
    return f.AsString().trimmed();
}

// The rows of a statement, their columns joined by '|'.
QStringList rows(TADOConnection& c, const QString& sql)
{
    TADOQuery q;
    q.setConnection(&c);
    q.SQL().setText(sql);
    q.Open();
    QStringList result;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList cells;
        for (int i = 0; i < q.Fields().Count(); ++i)
            cells << text(*q.Fields()[i]);
        result << cells.join(QLatin1Char('|'));
    }
    q.Close();
    return result;
}

// Codes and descriptions in code order, which the literal lists in the cases have to follow.
QStringList groups(TADOConnection& c)
{
    return rows(c, QStringLiteral("SELECT Kod, Popis FROM PristupovaSkupinaOsob ORDER BY Kod"));
}

// Works like rows() but picks the date columns by position instead of by the type of the value, so
// the day comes out in ISO form even where a driver does not report a date type. The column order
// of the SELECT and the two loops below belong together.
QStringList members(TADOConnection& c)
{
    // Dates compared as dates whatever the engine keeps.
    TADOQuery q;
    q.setConnection(&c);
    // One person can have two rows in a group with different starts, so PlatnostOd closes the sort
    // key; without it the order of such rows would be left to the engine.
    q.SQL().setText(QStringLiteral("SELECT Kod, RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo "
                                   "FROM PrirazeniOsobDoPristSkup ORDER BY Kod, RC, OsobniCislo, PlatnostOd"));
    q.Open();
    QStringList result;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList cells;
        // Kod, RC and OsobniCislo as trimmed text.
        for (int i = 0; i < 3; ++i)
            cells << q.Fields()[i]->AsString().trimmed();
        // DatumNastupu, PlatnostOd and PlatnostDo as days, "-" for an open end.
        for (int i = 3; i < 6; ++i)
            cells << (q.Fields()[i]->IsNull() ? QStringLiteral("-")
                                              : DateOf(q.Fields()[i]->AsDateTime()).toString(Qt::ISODate));
        result << cells.join(QLatin1Char('|'));
    }
    q.Close();
    return result;
}

// Type 7 with A over B over C (C under B under A), type 9 with Z under A,
// type 5 without divisions; the hierarchy pairs each division with itself
// and with every one above it.
void seed(TADOConnection& c)
{
    // Rows that others refer to by code go in first: types, then divisions, then pairs and
    // memberships. open() deletes with the referring tables ahead of the ones they refer to.
    for (const auto& [code, name] : QList<std::pair<int, QString>> { { 5, "Prázdný" }, { 7, "Střediska" },
             { 9, "Provozy" } })
        insert(c, QStringLiteral("TypRozdeleni"), { "Kod", "Popis" }, { code, name });
    for (const auto& [type, code, name] : QList<std::tuple<int, QString, QString>> {
             { 7, "A", "Alfa" }, { 7, "B", "Beta" }, { 7, "C", "Gama" }, { 9, "Z", "Zeta" } })
        insert(c, QStringLiteral("Rozdeleni"), { "KodTypuRozdeleni", "Kod", "Popis", "DatumVytvoreni" },
            { type, code, name, QDate(2020, 1, 1) });
    // The pairs hold the whole closure, not just direct parents: C appears under itself, under B
    // and under A. One membership in C therefore counts for three groups in a hierarchical run
    // without any recursion.
    const QList<std::tuple<int, QString, int, QString>> pairs { { 7, "A", 7, "A" }, { 7, "B", 7, "B" },
        { 7, "C", 7, "C" }, { 9, "Z", 9, "Z" }, { 7, "A", 7, "B" }, { 7, "A", 7, "C" }, { 7, "B", 7, "C" },
        { 7, "A", 9, "Z" } };
    for (const auto& [t1, k1, t2, k2] : pairs)
        insert(c, QStringLiteral("HierarchieRozdeleni"), { "TypNadrazene", "KodNadrazene", "TypPodrizene", "KodPodrizene" },
            { t1, k1, t2, k2 });
    // All four share a surname; the cases tell them apart by RC alone.
    for (const char* rc : { "1", "2", "3", "4" })
        insert(c, QStringLiteral("Osoba"), { "RC", "Prijmeni" }, { QString::fromLatin1(rc), QStringLiteral("Novák") });
    const QList<std::tuple<QString, QString, int>> employments { { "1", "100", 1 }, { "2", "200", 2 },
        { "3", "300", 3 }, { "4", "400", 4 } };
    // RC, OsobniCislo and DatumNastupu together name an employment, so the entry date here has to
    // equal the one written with the memberships below.
    for (const auto& [rc, oc, id] : employments)
        insert(c, QStringLiteral("PracovniPomer"), { "RC", "OsobniCislo", "DatumNastupu", "ID" },
            { rc, oc, QDate(2026, 1, 1), id });
    const QList<std::tuple<int, QString, QString, QString, QDate, QVariant>> memberships {
        // 1: in A until 30 June and in C open-ended, both from 1 January.
        { 7, "A", "1", "100", QDate(2026, 1, 1), QDate(2026, 6, 30) },
        { 7, "C", "1", "100", QDate(2026, 1, 1), Open },
        // 2: in B until 31 May, then in C until 30 November.
        { 7, "B", "2", "200", QDate(2026, 1, 1), QDate(2026, 5, 31) },
        { 7, "C", "2", "200", QDate(2026, 6, 1), QDate(2026, 11, 30) },
        // 3: only in Z of the other type.
        { 9, "Z", "3", "300", QDate(2026, 2, 1), Open },
        // 4: in B and C from one day, both ended.
        { 7, "B", "4", "400", QDate(2026, 1, 1), QDate(2026, 3, 31) },
        { 7, "C", "4", "400", QDate(2026, 1, 1), QDate(2026, 8, 31) },
    };
    for (const auto& [type, code, rc, oc, from, to] : memberships)
        insert(c, QStringLiteral("RozdeleniOsob"),
            { "KodTypuRozdeleni", "Rozdeleni", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd", "PlatnostDo" },
            { type, code, rc, oc, QDate(2026, 1, 1), from, to });
    // Groups of an earlier synchronisation, one with members.
    insert(c, QStringLiteral("PristupovaSkupinaOsob"), { "Kod", "Popis" }, { QStringLiteral("OLD"), QStringLiteral("Stará") });
    // This code is also the code of a seeded division. After a run its description must read
    // "Alfa" and not "Stará A", which shows that an existing group is replaced, while OLD has no
    // division and must disappear.
    insert(c, QStringLiteral("PristupovaSkupinaOsob"), { "Kod", "Popis" }, { QStringLiteral("A"), QStringLiteral("Stará A") });
    // PlatnostDo is not given and stays null, hence the trailing "-" in OldMembers.
    insert(c, QStringLiteral("PrirazeniOsobDoPristSkup"), { "Kod", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd" },
        { QStringLiteral("OLD"), QStringLiteral("2"), QStringLiteral("200"), QDate(2026, 1, 1), QDate(2026, 1, 1) });
    insert(c, QStringLiteral("PrirazeniOsobDoPristSkup"), { "Kod", "RC", "OsobniCislo", "DatumNastupu", "PlatnostOd" },
        { QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("100"), QDate(2026, 1, 1), QDate(2026, 1, 1) });
}

// What groups() and members() return straight after seed(). The failure and rollback cases compare
// with these to show that nothing changed, so they have to follow the last four inserts of seed().
const QStringList OldGroups { "A|Stará A", "OLD|Stará" };
const QStringList OldMembers { "A|1|100|2026-01-01|2026-01-01|-", "OLD|2|200|2026-01-01|2026-01-01|-" };

// The column name must equal the variable name in QFETCH(Engine, engine), because QFETCH looks the
// value up by that name.
void addEngines()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("SQLite") << Engine::SQLite;
    QTest::newRow("Firebird") << Engine::Firebird;
}

// Counts log entries; open() empties the log, so the number covers the current case only.
int logRows(TADOConnection& c)
{
    return rows(c, QStringLiteral("SELECT GSrcDescription FROM SYS_DB_LOG")).size();
}

} // namespace

class TestAccessGroups : public QObject {
    Q_OBJECT

    // One database per engine; each case seeds it afresh.
    std::map<Engine, std::unique_ptr<refektatest::TRefektaTestDatabase>> m_dbs;

    // Gives the engine's connection over freshly seeded tables, or null when there is no database
    // to work with. A null only leaves this helper, so each caller has to return by itself.
    TADOConnection* open(Engine engine)
    {
        // Indexing the map adds an empty pointer for an engine not seen before, and the reference
        // makes the assignment below land in the map.
        auto& db = m_dbs[engine];
        if (!db) {
            db = std::make_unique<refektatest::TRefektaTestDatabase>(engine);
            const TGContainerPtr structure = syncTables();
            // The map keeps the object even when creation is refused. The next case for that
            // engine then skips this block and relies on the null check of connection() below.
            if (!db->createOrSkip(__FILE__, __LINE__, structure.get()))
                return nullptr;
        }
        TADOConnection* c = db->connection();
        if (!c)
            return nullptr;
        // Referring tables come before the tables they refer to, so that no delete leaves a row
        // pointing at nothing. The log is emptied as well because two cases read it whole.
        for (const char* table : { "SYS_DB_LOG", "PrirazeniOsobDoPristSkup", "PristupovaSkupinaOsob", "RozdeleniOsob",
                 "HierarchieRozdeleni", "Rozdeleni", "TypRozdeleni", "PracovniPomer", "Osoba" })
            c->Execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        seed(*c);
        return c;
    }

private slots:
    // Ends the databases after the last case while the application object still exists.
    void cleanupTestCase() { m_dbs.clear(); }

    void directMembers_data()
    {
        addEngines();
    }
    void directMembers()
    {
        QFETCH(Engine, engine);
        TADOConnection* c = open(engine);
        if (!c)
            return;
        // Direct memberships of type 7 only. Of the seven seeded memberships, the one in Z belongs
        // to type 9, so six rows remain, each with its own dates. Neither application nor user is
        // given.
        SyncAccessGroups_Run(*c, 7, {}, {}, false);
        QCOMPARE(groups(*c), (QStringList { "A|Alfa", "B|Beta", "C|Gama" }));
        QCOMPARE(members(*c),
            (QStringList { "A|1|100|2026-01-01|2026-01-01|2026-06-30", "B|2|200|2026-01-01|2026-01-01|2026-05-31",
                "B|4|400|2026-01-01|2026-01-01|2026-03-31", "C|1|100|2026-01-01|2026-01-01|-",
                "C|2|200|2026-01-01|2026-06-01|2026-11-30", "C|4|400|2026-01-01|2026-01-01|2026-08-31" }));
    }

    void hierarchyMembers_data()
    {
        addEngines();
    }
    void hierarchyMembers()
    {
        QFETCH(Engine, engine);
        TADOConnection* c = open(engine);
        if (!c)
            return;
        // With the hierarchy a group also takes the members of the divisions below it. A gets five
        // rows, B four and C three; C has nothing below it and keeps its direct members.
        SyncAccessGroups_Run(*c, 7, {}, {}, true);
        QCOMPARE(groups(*c), (QStringList { "A|Alfa", "B|Beta", "C|Gama" }));
        // Memberships of one person with the same start in one group merge into a single row.
        // Those with different starts stay apart, even where they follow each other without a gap,
        // as for person 2 on 31 May and 1 June.
        QCOMPARE(members(*c),
            (QStringList {
                // Ended in A, open-ended in C below it: open-ended.
                "A|1|100|2026-01-01|2026-01-01|-",
                // Two starts, two rows.
                "A|2|200|2026-01-01|2026-01-01|2026-05-31", "A|2|200|2026-01-01|2026-06-01|2026-11-30",
                // Through Z of type 9.
                "A|3|300|2026-01-01|2026-02-01|-",
                // Both ended: the later end.
                "A|4|400|2026-01-01|2026-01-01|2026-08-31",
                "B|1|100|2026-01-01|2026-01-01|-", "B|2|200|2026-01-01|2026-01-01|2026-05-31",
                "B|2|200|2026-01-01|2026-06-01|2026-11-30", "B|4|400|2026-01-01|2026-01-01|2026-08-31",
                "C|1|100|2026-01-01|2026-01-01|-", "C|2|200|2026-01-01|2026-06-01|2026-11-30",
                "C|4|400|2026-01-01|2026-01-01|2026-08-31" }));
    }

    void typeWithoutDivisions_data()
    {
        addEngines();
    }
    void typeWithoutDivisions()
    {
        QFETCH(Engine, engine);
        TADOConnection* c = open(engine);
        if (!c)
            return;
        // No division means no new group, yet the seeded groups still go: a run clears the earlier
        // groups whatever type it is asked for.
        SyncAccessGroups_Run(*c, 5, {}, {}, true);
        QCOMPARE(groups(*c), QStringList());
        QCOMPARE(members(*c), QStringList());
    }

    // The members of the deleted groups go with them (the procedure alone).
    void deleteTakesMembers_data()
    {
        addEngines();
    }
    void deleteTakesMembers()
    {
        QFETCH(Engine, engine);
        TADOConnection* c = open(engine);
        if (!c)
            return;
        // Calls the deleting step without the rest of the run. The seed has a member in both
        // groups, so an empty member table shows that the members went too.
        SyncAccessGroups_DeleteGroups(*c, {}, {});
        QCOMPARE(groups(*c), QStringList());
        QCOMPARE(members(*c), QStringList());
    }

    void failureKeepsOldGroups_data()
    {
        addEngines();
    }
    void failureKeepsOldGroups()
    {
        QFETCH(Engine, engine);
        TADOConnection* c = open(engine);
        if (!c)
            return;
        // Only the synchronisation's member insert brings more than one row.
        if (engine == Engine::SQLite)
            c->Execute(QStringLiteral("CREATE TRIGGER FailMembers BEFORE INSERT ON PrirazeniOsobDoPristSkup "
                                      "WHEN NEW.Kod = 'B' BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        else
            c->Execute(QStringLiteral("CREATE TRIGGER FailMembers FOR PrirazeniOsobDoPristSkup BEFORE INSERT AS "
                                      "BEGIN IF (NEW.Kod = 'B') THEN NEW.RC = NULL; END"));
        // The trigger makes the first member row for group B fail, on SQLite by raising an error
        // and on Firebird by emptying RC. Both modes put somebody into B, so both must fail. The
        // tables are not seeded again between the passes, so the second pass also relies on the
        // first having changed nothing.
        for (bool hierarchy : { false, true }) {
            bool raised = false;
            try {
                // Application and user are both given because a run logs only then; without them
                // the check for zero log rows would hold trivially.
                SyncAccessGroups_Run(*c, 7, QStringLiteral("REFEKTA"), QStringLiteral("novak"), hierarchy);
            } catch (const std::exception&) {
                raised = true;
            }
            QVERIFY(raised);
            // The run has to end the transaction it began, even when it leaves by an exception.
            QVERIFY(!c->InTransaction());
            QCOMPARE(groups(*c), OldGroups);
            QCOMPARE(members(*c), OldMembers);
            QCOMPARE(logRows(*c), 0);
        }
        // open() deletes rows but not triggers, and the database serves the later cases too.
        c->Execute(QStringLiteral("DROP TRIGGER FailMembers"));
    }

    // Inside a caller's transaction the run is a savepoint of it.
    void runInsideTransaction_data()
    {
        addEngines();
    }
    void runInsideTransaction()
    {
        QFETCH(Engine, engine);
        TADOConnection* c = open(engine);
        if (!c)
            return;
        // The caller's transaction must still be open after the run, with the three new groups
        // visible inside it. The rollback then has to bring back the seeded rows, which it could
        // not do had the run committed.
        c->BeginTrans();
        SyncAccessGroups_Run(*c, 7, {}, {}, false);
        QVERIFY(c->InTransaction());
        QCOMPARE(groups(*c).size(), 3);
        c->RollbackTrans();
        QCOMPARE(groups(*c), OldGroups);
        QCOMPARE(members(*c), OldMembers);
    }

    void logging_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("logged");
        // Listed in the order of the query's ORDER BY: the bare text comes first as the prefix of
        // the other two, then "vytvoření" before "zrušení".
        const QStringList all { "Synchronizace přístupových skupin",
            "Synchronizace přístupových skupin - vytvoření skupin",
            "Synchronizace přístupových skupin - zrušení skupin" };
        for (Engine e : { Engine::SQLite, Engine::Firebird }) {
            const QByteArray n = refektatest::engineName(e).toUtf8();
            // "none" stays a null string and stands for an argument that was not given. Only the
            // row with both arguments expects log entries.
            const QString app = QStringLiteral("REFEKTA"), user = QStringLiteral("novak"), none;
            QTest::addRow("%s both", n.constData()) << e << app << user << all;
            QTest::addRow("%s no user", n.constData()) << e << app << none << QStringList();
            QTest::addRow("%s no application", n.constData()) << e << none << user << QStringList();
            QTest::addRow("%s neither", n.constData()) << e << none << none << QStringList();
        }
    }
    void logging()
    {
        QFETCH(Engine, engine);
        QFETCH(QString, application);
        QFETCH(QString, user);
        QFETCH(QStringList, logged);
        TADOConnection* c = open(engine);
        if (!c)
            return;
        SyncAccessGroups_Run(*c, 7, application, user, true);
        QCOMPARE(rows(*c, QStringLiteral("SELECT GSrcDescription FROM SYS_DB_LOG ORDER BY GSrcDescription")), logged);
        // DISTINCT folds the three entries into one line, so a single differing application or
        // user would add a second line and fail the comparison.
        if (!logged.isEmpty())
            QCOMPARE(rows(*c, QStringLiteral("SELECT DISTINCT applicationID, UserName FROM SYS_DB_LOG")),
                QStringList { application + QLatin1Char('|') + user });
    }

    // Jet has no CASE.
    void accessDialect()
    {
        // COUNT(*) counts every membership and COUNT(R.PlatnostDo) only those with an end, so a
        // difference means that at least one is open. For person 1 in A that is 2 > 1, giving
        // NULL; for person 4 it is 2 against 2, giving the later end, 31 August.
        const QString sql = SyncAccessGroups_AssignPersonsSQL(cdtAccess, 7, true);
        QVERIFY(sql.contains(QLatin1String("IIF(COUNT(*) > COUNT(R.PlatnostDo), NULL, MAX(R.PlatnostDo))")));
        QVERIFY(!sql.contains(QLatin1String("CASE")));
        for (TConnectedDatabaseType db : { cdtMSSQL, cdtOracle, cdtSybaseASA, cdtFirebird, cdtSQLite })
            QVERIFY(SyncAccessGroups_AssignPersonsSQL(db, 7, true)
                        .contains(QLatin1String(
                            "CASE WHEN COUNT(*) > COUNT(R.PlatnostDo) THEN NULL ELSE MAX(R.PlatnostDo) END")));
        // Without the hierarchy there is nothing to merge, so the end is taken as it is and no
        // aggregate may appear.
        QVERIFY(!SyncAccessGroups_AssignPersonsSQL(cdtAccess, 7, false).contains(QLatin1String("MAX")));
    }
};

QTEST_MAIN(TestAccessGroups)
#include "tst_accessgroups.moc"
