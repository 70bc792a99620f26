// The person, organisation, terminal and period tables of the client's
// structure file, on a fresh database and after an upgrade, on SQLite and
// on Firebird.

#include "database/DBUtils.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "domain/testing/SchemaProbe.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QDate>
#include <QSqlQuery>
#include <QtTest>

using namespace refektatest;

namespace {

// Looked for in a fresh database and after the upgrade, and checked to be absent before it. A
// table added here is covered by all three checks.
const QStringList kTables {
    QStringLiteral("Osoba"), QStringLiteral("PracovniPomer"), QStringLiteral("TypRozdeleni"),
    QStringLiteral("Rozdeleni"), QStringLiteral("RozdeleniOsob"), QStringLiteral("HierarchieRozdeleni"),
    QStringLiteral("PristupovaSkupinaOsob"), QStringLiteral("PrirazeniOsobDoPristSkup"), QStringLiteral("Terminal"),
    QStringLiteral("Karta"), QStringLiteral("PrirazeniKarty"), QStringLiteral("Obdobi"),
};

// The starting date is part of the key of PracovniPomer, so rows that refer to a relation must
// carry this same date.
const QDate kEntry(2020, 1, 1);

} // namespace

// Runs once per engine, with a new database for every test function and every data row. Functions
// that need the database return at once when c is null; they fill in only the rows they use,
// through person, relation or family.
class TestRefektaTables : public QObject {
    Q_OBJECT
public:
    explicit TestRefektaTables(Engine engine)
        : m_engine(engine)
    {
    }

private:
    Engine m_engine;
    // Owns the test database; c is a pointer obtained from it and is of use only while this object
    // lives.
    std::unique_ptr<TRefektaTestDatabase> m_db;
    TADOConnection* c = nullptr;

    QVariant scalar(const QString& sql, const QVariantList& values = {}) { return refektatest::scalar(c, sql, values); }
    qint64 count(const QString& sql, const QVariantList& values = {}) { return refektatest::count(c, sql, values); }
    bool refused(const QString& sql, const QVariantList& values = {}) { return refektatest::refused(c, sql, values); }
    bool hasTable(const QString& table) { return refektatest::hasTable(c, table); }
    // Asks for all kinds of index, so those behind primary, unique and foreign keys are listed
    // along with those of CREATE INDEX.
    QStringList indexes(const QString& table) { return indexColumns(c, m_engine, table); }

    void person(const QString& rc)
    {
        c->Execute(QStringLiteral("INSERT INTO Osoba (RC, Jmeno, Prijmeni) VALUES (?, 'Jan', 'Novák')"), { rc });
    }
    // Needs the person's row first. The caller chooses the ID, which must not repeat within the
    // table.
    void relation(const QString& rc, const QString& number, int id)
    {
        c->Execute(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) VALUES (?, ?, ?, ?)"),
            { rc, number, kEntry, id });
    }
    // A person with one relation, a membership, an access group with the
    // relation as member, a card assigned to it and a division with its
    // self row in the hierarchy.
    void family()
    {
        // The order matters: person before relation, division before its hierarchy and membership
        // rows, group and card before their assignments. A row inserted ahead of its master would
        // be refused by the foreign key.
        person(QStringLiteral("1"));
        relation(QStringLiteral("1"), QStringLiteral("100"), 1);
        c->Execute(QStringLiteral("INSERT INTO Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni) "
                                  "VALUES (8, 'J1', 'Jídelna', ?)"),
            { kEntry });
        // The division is entered as both its own superior and its own subordinate, so one row
        // refers to it twice. The case that deletes J1 depends on this.
        c->Execute(QStringLiteral("INSERT INTO HierarchieRozdeleni (TypNadrazene, KodNadrazene, TypPodrizene, "
                                  "KodPodrizene) VALUES (8, 'J1', 8, 'J1')"));
        c->Execute(QStringLiteral("INSERT INTO RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, "
                                  "DatumNastupu, PlatnostOd) VALUES (8, 'J1', '1', '100', ?, ?)"),
            { kEntry, kEntry });
        c->Execute(QStringLiteral("INSERT INTO PristupovaSkupinaOsob (Kod, Popis) VALUES ('S1', 'Skupina')"));
        c->Execute(QStringLiteral("INSERT INTO PrirazeniOsobDoPristSkup (Kod, RC, OsobniCislo, DatumNastupu, "
                                  "PlatnostOd) VALUES ('S1', '1', '100', ?, ?)"),
            { kEntry, kEntry });
        c->Execute(QStringLiteral("INSERT INTO Karta (Kod, Kod2, ID, OznaceniMedia) VALUES ('K1', 'K1', 1, 'č. 1')"));
        // KodKarty and DatumPrideleni belong to the key together with the relation's three
        // columns, so a relation can have several cards, or the same card at different times.
        c->Execute(QStringLiteral("INSERT INTO PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni) "
                                  "VALUES ('1', '100', ?, 'K1', ?)"),
            { kEntry, QDateTime(kEntry, QTime(8, 0)) });
    }

private Q_SLOTS:
    // Qt Test calls it before every test function and every row of keys_data, so a statement that
    // changes keys in one row cannot influence the next.
    void init()
    {
        m_db = std::make_unique<TRefektaTestDatabase>(m_engine);
        c = m_db->createOrSkip(__FILE__, __LINE__);
    }
    void cleanup()
    {
        // Cleared before the database goes, so that c never points to a connection that no longer
        // exists.
        c = nullptr;
        m_db.reset();
    }

    void freshDatabase()
    {
        if (!c)
            return;
        for (const QString& t : kTables)
            QVERIFY2(hasTable(t), qPrintable(t));
        // Joining the columns compares their order as well as their names, and the upper case
        // evens out the spelling of the engines: aplikace and pocatekObdobi become
        // "APLIKACE,POCATEKOBDOBI".
        QCOMPARE(c->PrimaryKeyColumns(QStringLiteral("Obdobi")).join(QLatin1Char(',')).toUpper(),
            QStringLiteral("APLIKACE,POCATEKOBDOBI"));
        QCOMPARE(c->PrimaryKeyColumns(QStringLiteral("PracovniPomer")).join(QLatin1Char(',')).toUpper(),
            QStringLiteral("RC,OSOBNICISLO,DATUMNASTUPU"));
        QCOMPARE(c->PrimaryKeyColumns(QStringLiteral("PrirazeniKarty")).join(QLatin1Char(',')).toUpper(),
            QStringLiteral("RC,OSOBNICISLO,DATUMNASTUPU,KODKARTY,DATUMPRIDELENI"));
        QCOMPARE(c->PrimaryKeyColumns(QStringLiteral("Rozdeleni")).join(QLatin1Char(',')).toUpper(),
            QStringLiteral("KODTYPUROZDELENI,KOD"));
        QCOMPARE(c->PrimaryKeyColumns(QStringLiteral("Terminal")).join(QLatin1Char(',')).toUpper(),
            QStringLiteral("KOD"));
        // Pairs of a table and the full column list of an index it must have. The list has to
        // match as a whole: an index over RC,OSOBNICISLO,DATUMNASTUPU alone would not satisfy the
        // RozdeleniOsob entry, which has a fourth column.
        const struct {
            const char* table;
            const char* columns;
        } wanted[] = {
            { "PracovniPomer", "ID" },
            { "Karta", "ID" },
            { "Karta", "KOD2" },
            { "PrirazeniKarty", "KODKARTY" },
            { "RozdeleniOsob", "RC,OSOBNICISLO,DATUMNASTUPU,KODTYPUROZDELENI" },
            { "HierarchieRozdeleni", "TYPNADRAZENE,KODNADRAZENE" },
            { "PrirazeniOsobDoPristSkup", "RC,OSOBNICISLO,DATUMNASTUPU" },
        };
        // The message names the table, the wanted columns and the indexes found, so a failure can
        // be read without opening the database.
        for (const auto& w : wanted)
            QVERIFY2(indexes(QString::fromLatin1(w.table)).contains(QString::fromLatin1(w.columns)),
                qPrintable(QStringLiteral("%1 (%2): %3")
                               .arg(QString::fromLatin1(w.table), QString::fromLatin1(w.columns),
                                   indexes(QString::fromLatin1(w.table)).join(QLatin1Char(' ')))));
        QCOMPARE(scalar(QStringLiteral("SELECT Popis FROM TypRozdeleni WHERE Kod = 8")).toString(),
            QStringLiteral("Refekty"));
        QCOMPARE(scalar(QStringLiteral("SELECT Popis FROM TypRozdeleni WHERE Kod = 10")).toString(),
            QStringLiteral("Cenové kategorie"));
        // Together with the total of two on the next line, this leaves 8 and 10 as the only
        // default types.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TypRozdeleni WHERE Kod IN (7, -1)")), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TypRozdeleni")), 2);
    }

    void upgradeFromThePreviousStamp()
    {
        // The database from init already has the current tables, so it is replaced by a new
        // object. Until createOrSkip is called below, c still holds the pointer from the old one
        // and must not be used.
        m_db = std::make_unique<TRefektaTestDatabase>(m_engine);
        // The first version of the structure file had no table at all.
        QStringList all;
        // Kept in a variable because tables points into it and is read throughout the loop.
        const TGContainerPtr source = structureSource();
        const TGConfigurationContainer* tables = source->currentFindElement(QStringLiteral("DatabaseStructure"));
        for (qint32 i = 0; i < tables->currentCount(); ++i)
            all << tables->currentNames(i);
        // With every table name left out, the old structure has nothing but its stamp, so the
        // upgrade has to make each table from nothing.
        const TGContainerPtr previous = structureWithout(all, structureStamps().first());
        c = m_db->createOrSkip(__FILE__, __LINE__, previous.get());
        if (!c)
            return;
        // Shows that the tables found after restructure were made by it and were not there before.
        for (const QString& t : kTables)
            QVERIFY2(!hasTable(t), qPrintable(t));
        restructure(*c, *structureSource(), 2);
        for (const QString& t : kTables)
            QVERIFY2(hasTable(t), qPrintable(t));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM TypRozdeleni WHERE Kod IN (8, 10)")), 2);
        QVERIFY(indexes(QStringLiteral("PracovniPomer")).contains(QStringLiteral("ID")));
    }

    void defaults()
    {
        if (!c)
            return;
        person(QStringLiteral("1"));
        relation(QStringLiteral("1"), QStringLiteral("100"), 1);
        // The helper does not name Zamestnanec in its insert, so the 1 comes from the column's
        // default.
        QCOMPARE(scalar(QStringLiteral("SELECT Zamestnanec FROM PracovniPomer WHERE ID = 1")).toInt(), 1);
        c->Execute(QStringLiteral("INSERT INTO Obdobi (aplikace, pocatekObdobi, konecObdobi, popis) "
                                  "VALUES ('REFEKTA', ?, ?, 'leden 2024')"),
            { QDate(2024, 1, 1), QDate(2024, 1, 31) });
        const QVariant closed = scalar(QStringLiteral("SELECT Uzavreno FROM Obdobi"));
        // A null would also convert to 0 and pass the comparison below, as would the invalid value
        // of a failed query. This check has to come first to tell them from a stored 0.
        QVERIFY(!closed.isNull());
        QCOMPARE(closed.toInt(), 0);
        // The application and the start of the period repeat the row above. Uzavreno differs but
        // is not part of the primary key, so it does not make the row a new one.
        QVERIFY(refused(QStringLiteral("INSERT INTO Obdobi (aplikace, pocatekObdobi, Uzavreno) VALUES ('REFEKTA', ?, 1)"),
            { QDate(2024, 1, 1) }));
        // Another application's period of the same month is its own row.
        QVERIFY(!refused(QStringLiteral("INSERT INTO Obdobi (aplikace, pocatekObdobi) VALUES ('KORVA', ?)"),
            { QDate(2024, 1, 1) }));
        // A default takes effect only when the column is left out; an explicit NULL has to be
        // refused. The key ('X', 2024-02-01) is not in use, so nothing but the NULL can be the
        // cause.
        QVERIFY(refused(QStringLiteral("INSERT INTO Obdobi (aplikace, pocatekObdobi, Uzavreno) VALUES ('X', ?, NULL)"),
            { QDate(2024, 2, 1) }));
    }

    // Each row gives a statement to run on the data of family, whether the database must refuse
    // it, a counting query to run afterwards and the number it must return.
    void keys_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("refusedWanted");
        QTest::addColumn<QString>("check");
        QTest::addColumn<int>("checkWanted");
        // The change must reach the membership, the card assignment and the access group
        // assignment: 1 + 1 + 1 = 3. Firebird needs a FROM clause, and TypRozdeleni with Kod = 8
        // gives exactly one row to carry the sum.
        QTest::newRow("new personal number carries the relation's rows")
            << "UPDATE PracovniPomer SET OsobniCislo = '200' WHERE ID = 1" << false
            << "SELECT (SELECT COUNT(*) FROM RozdeleniOsob WHERE OsobniCislo = '200') "
               "+ (SELECT COUNT(*) FROM PrirazeniKarty WHERE OsobniCislo = '200') "
               "+ (SELECT COUNT(*) FROM PrirazeniOsobDoPristSkup WHERE OsobniCislo = '200') FROM TypRozdeleni "
               "WHERE Kod = 8"
            << 3;
        // The change passes through two levels: from the person to the relation, whose key
        // contains RC, and from there to the rows that refer to the relation. One relation, one
        // membership and one card assignment make 3.
        QTest::newRow("new birth number carries relation and rows")
            << "UPDATE Osoba SET RC = '2' WHERE RC = '1'" << false
            << "SELECT (SELECT COUNT(*) FROM PracovniPomer WHERE RC = '2') "
               "+ (SELECT COUNT(*) FROM RozdeleniOsob WHERE RC = '2') "
               "+ (SELECT COUNT(*) FROM PrirazeniKarty WHERE RC = '2') FROM TypRozdeleni WHERE Kod = 8"
            << 3;
        // In the refused cases the count shows that the row is still in place.
        QTest::newRow("person with a relation stays") << "DELETE FROM Osoba WHERE RC = '1'" << true
                                                      << "SELECT COUNT(*) FROM Osoba" << 1;
        QTest::newRow("relation with memberships stays") << "DELETE FROM PracovniPomer WHERE ID = 1" << true
                                                         << "SELECT COUNT(*) FROM PracovniPomer" << 1;
        // The opposite rule to the relation above: members do not hold the group back but are
        // deleted with it, so none may be left.
        QTest::newRow("access group goes with its members")
            << "DELETE FROM PristupovaSkupinaOsob WHERE Kod = 'S1'" << false
            << "SELECT COUNT(*) FROM PrirazeniOsobDoPristSkup" << 0;
        // The membership that family put into J1 must not hold the division back either.
        QTest::newRow("division with its hierarchy self row goes")
            << "DELETE FROM Rozdeleni WHERE Kod = 'J1'" << false << "SELECT COUNT(*) FROM Rozdeleni" << 0;
        QTest::newRow("card with an assignment stays") << "DELETE FROM Karta WHERE Kod = 'K1'" << true
                                                       << "SELECT COUNT(*) FROM Karta" << 1;
        QTest::newRow("new card code carries its assignments")
            << "UPDATE Karta SET Kod = 'K9' WHERE Kod = 'K1'" << false
            << "SELECT COUNT(*) FROM PrirazeniKarty WHERE KodKarty = 'K9'" << 1;
        // The date is taken from the existing relation and the birth number is right, so 999 is
        // the only part of the key without a match. The count stays at the one membership made by
        // family.
        QTest::newRow("membership of an unknown relation refused")
            << "INSERT INTO RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, DatumNastupu, PlatnostOd) "
               "SELECT 8, 'J1', '1', '999', DatumNastupu, DatumNastupu FROM PracovniPomer"
            << true << "SELECT COUNT(*) FROM RozdeleniOsob" << 1;
    }
    void keys()
    {
        QFETCH(QString, statement);
        QFETCH(bool, refusedWanted);
        QFETCH(QString, check);
        QFETCH(int, checkWanted);
        if (!c)
            return;
        family();
        // The call really executes the statement. When it is accepted its changes stay, and the
        // check below reads them, so the two lines cannot change places.
        QCOMPARE(refused(statement), refusedWanted);
        QCOMPARE(count(check), checkWanted);
    }

    // The number is part of the names of each table's key, indexes and
    // foreign keys, which one database holds side by side.
    void tableNumbersAreUnique()
    {
        // Reads only the structure and not the database, so it does not need c to be set.
        const TGContainerPtr source = structureSource();
        const TGConfigurationContainer* tables = source->currentFindElement(QStringLiteral("DatabaseStructure"));
        // Maps a number to the first table that used it, so that a clash can be reported with both
        // names.
        QMap<qint32, QString> owner;
        for (qint32 i = 0; i < tables->currentCount(); ++i) {
            const QString name = tables->currentNames(i);
            const TGConfigurationContainer* number =
                tables->currentFindElement(name)->currentFindElement(QStringLiteral("Number"));
            // A table without a number fails the test here, before the pointer is used.
            QVERIFY2(number, qPrintable(name));
            const qint32 n = number->asInteger();
            QVERIFY2(!owner.contains(n), qPrintable(QStringLiteral("%1 and %2: %3").arg(owner.value(n), name).arg(n)));
            owner.insert(n, name);
        }
    }

    void serialNumbersAreUnique()
    {
        if (!c)
            return;
        person(QStringLiteral("1"));
        relation(QStringLiteral("1"), QStringLiteral("100"), 1);
        // The personal number 101 makes the primary key a new one, so only the repeated ID 1 can
        // cause the refusal. The cards below follow the same pattern: different codes, the same ID
        // 5.
        QVERIFY(refused(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) VALUES ('1', '101', ?, 1)"),
            { kEntry }));
        c->Execute(QStringLiteral("INSERT INTO Karta (Kod, ID, OznaceniMedia) VALUES ('K1', 5, 'a')"));
        QVERIFY(refused(QStringLiteral("INSERT INTO Karta (Kod, ID, OznaceniMedia) VALUES ('K2', 5, 'b')")));
    }

    // The second writer takes its number while the first one's row is not
    // yet stored; the unique index makes the later insert of the same
    // number fail, and the helper takes the next one.
    void serialNumbersFromTwoConnections()
    {
        if (!c)
            return;
        if (m_engine != Engine::Firebird)
            QSKIP("SQLite serialises its writers");
        person(QStringLiteral("1"));
        // Local to the function, so the second connection is closed before cleanup destroys the
        // database object.
        std::unique_ptr<TADOConnection> other = m_db->openAnother();
        int inner = 0;
        // Say the first writer is given the number n. Before it stores its row, the second writer
        // also asks, gets n and stores it on the other connection. The first insert then breaks
        // the unique index, and the helper calls the lambda again with a higher number. The two
        // rows use the personal numbers 1 and 2, so their primary keys do not collide and the ID
        // alone is in dispute.
        const int outer = InsertWithNextSerialNumber(*c, QStringLiteral("PracovniPomer"), QStringLiteral("ID"), {},
            [&](int id) {
                // The lambda runs again after the clash. By then inner is no longer 0, so the
                // second writer stores its row only once.
                if (inner == 0)
                    inner = InsertWithNextSerialNumber(*other, QStringLiteral("PracovniPomer"), QStringLiteral("ID"),
                        {}, [&](int id2) {
                            other->Execute(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, "
                                                          "ID) VALUES ('1', '2', ?, ?)"),
                                { kEntry, id2 });
                        });
                c->Execute(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) "
                                          "VALUES ('1', '1', ?, ?)"),
                    { kEntry, id });
            });
        // Shows that the nested insert took place; with inner still 0 the comparison below would
        // hold without any contest.
        QVERIFY(inner > 0);
        QVERIFY(outer != inner);
        // Two different IDs mean that both rows were stored, and that neither writer lost its own.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM PracovniPomer")), 2);
    }

    void divisionCodeOf30Characters()
    {
        if (!c)
            return;
        const QString code = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
        // The 26 letters and 4 digits make 30 characters, the length that both Kod and Rodic have
        // to hold.
        QCOMPARE(code.size(), 30);
        c->Execute(QStringLiteral("INSERT INTO Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni, Rodic) "
                                  "VALUES (10, ?, 'Cenová kategorie', ?, ?)"),
            { code, kEntry, code });
        // No WHERE is needed because a fresh database has no divisions, so the row inserted above
        // is the only one. Reading the code back shows that it was not shortened.
        QCOMPARE(scalar(QStringLiteral("SELECT Kod FROM Rozdeleni")).toString(), code);
        QCOMPARE(scalar(QStringLiteral("SELECT Rodic FROM Rozdeleni")).toString(), code);
    }
};

// One application object serves both runs, since Qt allows only one at a time. The results are
// combined with |, so the exit code is 0 only when the tests of both engines pass.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    for (Engine engine : { Engine::SQLite, Engine::Firebird }) {
        TestRefektaTables test(engine);
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_refekta_tables.moc"
