/*
 * Tests how a restructuring deals with a unique index that the table's rows would violate. Two
 * kinds of cases share the class: some restructure a real database and read the result back from
 * its index lists, rows and log, and the others call omitUniqueIndexesWithDuplicates directly on
 * cloned structures and look at what it changed there. The upgrade cases begin from a database
 * built on a structure with the index taken out, fill it with movements, and then go on to the
 * current structure. The connection is a member which the helpers use, so a test has to set it
 * before it calls one of them.
 */
#pragma once

// The unique cash-operation number of the account movements, and the
// restructuring that leaves out a unique index over rows that repeat it, on
// one engine: a program per engine, as each upgrade on the server takes
// seconds.

#include "database/DatabaseCreator.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "domain/testing/SchemaProbe.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

using namespace refektatest;

// QTest::addColumn and QFETCH below carry this enum through QVariant, which needs the type
// declared to the meta-type system.
Q_DECLARE_METATYPE(TConnectedDatabaseType)

namespace {

// The index has the same name as the one column it covers. Structure lookups use this spelling,
// while the index lists read from the database are compared in upper case.
const QString kIndex = QStringLiteral("PoradiHotovostiOperace");
// The start shared by the warnings, so counting it in a log text gives the number of indexes left
// out.
const QString kWarning = QStringLiteral("Upozornění: jedinečný index");

// The structure file as it was before the movements got their unique
// number: the menu items (with their unique offer index) and the ordered
// meals that refer to them came later still.
TGContainerPtr previousStructure()
{
    // Only the index goes from the movements; the column of the same name stays, so movement() can
    // write repeated numbers before the upgrade.
    TGContainerPtr root = structureWithout(
        { QStringLiteral("PolozkaJidelnicku"), QStringLiteral("ObjednaneJidlo") }, previousStamp());
    root->currentFindElement(QStringLiteral("DatabaseStructure"))
        ->currentFindElement(QStringLiteral("PohybNaUctu"))
        ->currentFindElement(QStringLiteral("Indexes"))
        ->currentDeleteItem(kIndex);
    return root;
}

} // namespace

// The engine is fixed by the constructor, so one run of the class covers one engine. Cases that
// only exercise the decision step skip themselves on engines other than SQLite.
class TestUniqueIndexUpgrade : public QObject {
    Q_OBJECT
public:
    explicit TestUniqueIndexUpgrade(Engine engine)
        : m_engine(engine)
    {
    }

private:
    Engine m_engine;
    // Set by each test from its own local database object and not deleted here. It must not be
    // used once that test has returned.
    TADOConnection* c = nullptr;

    qint64 count(const QString& sql) { return refektatest::count(c, sql); }
    QStringList uniqueIndexes(const QString& table) { return indexColumns(c, m_engine, table, IndexKind::UniqueCreated); }
    QStringList allIndexes(const QString& table) { return indexColumns(c, m_engine, table, IndexKind::All); }
    // Gives the comment of the newest restructuring entry, or an empty string if there is none.
    // GTimeStampAddValue settles the order of entries with an equal time stamp, which matters when
    // one test restructures twice in quick succession.
    QString lastRestructuringLog()
    {
        QSqlQuery q(c->Database());
        q.exec(QStringLiteral("SELECT GComment FROM SYS_LOG WHERE GDecription = 'Restrukturalizace databáze' "
                              "ORDER BY GTimeStamp DESC, GTimeStampAddValue DESC"));
        return q.next() ? q.value(0).toString() : QString();
    }
    // A database at the previous stamp with one employment, made once per
    // engine and copied for each case.
    TADOConnection* previousDatabase(TRefektaTestDatabase& db)
    {
        return db.createPreparedOrSkip(__FILE__, __LINE__, QStringLiteral("previous"),
            [](TADOConnection& connection) {
                connection.Execute(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni) VALUES ('1', 'Novák')"));
                connection.Execute(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) "
                                                  "VALUES ('1', '1', ?, 1)"),
                    { QDate(2020, 1, 1) });
            },
            previousStructure().get());
    }
    // For a database that was not made by previousDatabase(). It must run before movement(), whose
    // rows name the same person, number and starting date.
    void employment()
    {
        c->Execute(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni) VALUES ('1', 'Novák')"));
        c->Execute(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) VALUES ('1', '1', ?, 1)"),
            { QDate(2020, 1, 1) });
    }
    // Only the ID and the cash-operation number differ between movements; the rest is constant and
    // matches the employment. A null variant as number stores an empty value.
    void movement(int id, const QVariant& number)
    {
        c->Execute(QStringLiteral("INSERT INTO PohybNaUctu (ID, TypPohybu, Castka, Mnozstvi, RC, OsobniCislo, "
                                  "DatumNastupu, PoradiHotovostiOperace) VALUES (?, 21, 100, 1, '1', '1', ?, ?)"),
            { id, QDate(2020, 1, 1), number });
    }
    // Tries the same insert as movement(). Callers pass an ID not yet in the table, so that the
    // repeated number is what the database has to refuse.
    bool movementRefused(int id, const QVariant& number)
    {
        return refektatest::refused(c,
            QStringLiteral("INSERT INTO PohybNaUctu (ID, TypPohybu, Castka, Mnozstvi, RC, OsobniCislo, DatumNastupu, "
                           "PoradiHotovostiOperace) VALUES (?, 21, 100, 1, '1', '1', ?, ?)"),
            { id, QDate(2020, 1, 1), number });
    }

private Q_SLOTS:
    // Qt Test runs this after each test function and data row, also after a skipped or failed one,
    // so no test starts with the pointer of the one before.
    void cleanup() { c = nullptr; }

    void freshDatabaseRefusesAUsedNumber()
    {
        TRefektaTestDatabase db(m_engine);
        c = db.createOrSkip(__FILE__, __LINE__);
        if (!c)
            return;
        QVERIFY(uniqueIndexes(QStringLiteral("PohybNaUctu")).contains(QStringLiteral("PORADIHOTOVOSTIOPERACE")));
        employment();
        // Number 5 is taken by movement 1, so movement 2 must be refused and leaves no row.
        // Movements 1, 3, 4, 5 and 6 remain: five rows, three of them with an empty number.
        movement(1, 5);
        QVERIFY(movementRefused(2, 5));
        // The settlement's movements have no number.
        for (int id = 3; id <= 5; ++id)
            movement(id, QVariant(QMetaType::fromType<int>()));
        movement(6, 6);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu")), 5);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu WHERE PoradiHotovostiOperace IS NULL")), 3);
    }

    // One database at the previous stamp: first its movements share a
    // number, then the duplicate is mended.
    void upgradeLeavesTheIndexOutWhileNumbersRepeat()
    {
        TRefektaTestDatabase db(m_engine);
        c = previousDatabase(db);
        if (!c)
            return;
        // Checks the starting point: if the old structure already had the index or the menu table,
        // the checks after the restructuring would prove nothing.
        QVERIFY(!uniqueIndexes(QStringLiteral("PohybNaUctu")).contains(QStringLiteral("PORADIHOTOVOSTIOPERACE")));
        QVERIFY(!hasTable(c, QStringLiteral("PolozkaJidelnicku")));
        // A null variant that still has the type int, so the bound parameter is an empty integer
        // and not an untyped value.
        const QVariant none = QVariant(QMetaType::fromType<int>());
        // Three rows share 7, one has 8 and two are empty. Only the three with 7 may be reported
        // as repeating.
        movement(1, 7);
        movement(2, 7);
        movement(3, 7);
        movement(4, 8);
        movement(5, none);
        movement(6, none);
        restructure(*c, *structureSource(), 2);

        // Leaving the index out must not cost any rows: all six movements are still there, the
        // repeated ones included.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu")), 6);
        QVERIFY(!uniqueIndexes(QStringLiteral("PohybNaUctu")).contains(QStringLiteral("PORADIHOTOVOSTIOPERACE")));
        // The indexes the table had stay; a new table gets its unique index.
        QVERIFY(allIndexes(QStringLiteral("PohybNaUctu")).contains(QStringLiteral("IDOBJEDNAVKY")));
        QVERIFY(allIndexes(QStringLiteral("PohybNaUctu")).contains(QStringLiteral("IDPUVODNIHOODBERU")));
        QVERIFY(uniqueIndexes(QStringLiteral("PolozkaJidelnicku"))
                    .contains(QStringLiteral("KODTYPUROZDELENI,REFEKTA,DEN,TYPDENNIHOJIDLA,CISLONABIDKY")));
        const QString log = lastRestructuringLog();
        // Exactly one warning: the unique index of the newly made menu table must not cause a
        // second one.
        QCOMPARE(log.count(kWarning), 1);
        // The 3 is the number of rows that share a value, here movements 1 to 3, and not the
        // number of surplus rows, which would be 2.
        QVERIFY2(log.contains(QStringLiteral("Upozornění: jedinečný index \"PoradiHotovostiOperace\" tabulky "
                                             "\"PohybNaUctu\" nebyl vytvořen, protože 3 záznamů")),
            qPrintable(log));
        // A left-out index is no failed upgrade, so no mark of an incomplete restructuring may
        // remain.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_VAR WHERE Name = 'UncompleteRestruct'")), 0);

        // Not stored as made: the next run tries it again.
        c->Execute(QStringLiteral("UPDATE PohybNaUctu SET PoradiHotovostiOperace = ID + 100 WHERE ID > 1 AND ID < 4"));
        restructure(*c, *structureSource(), 2);
        QVERIFY(uniqueIndexes(QStringLiteral("PohybNaUctu")).contains(QStringLiteral("PORADIHOTOVOSTIOPERACE")));
        QCOMPARE(lastRestructuringLog().count(kWarning), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu")), 6);
        // Movement 4 still holds 8, so the refusal shows that the index made by the second run
        // really works on the old rows.
        QVERIFY(movementRefused(7, 8));
    }

    // The counterpart of the case above: distinct numbers and two empty ones must neither hold the
    // index back nor put a warning in the log.
    void upgradeWithoutRepeatsMakesTheIndex()
    {
        TRefektaTestDatabase db(m_engine);
        c = previousDatabase(db);
        if (!c)
            return;
        const QVariant none = QVariant(QMetaType::fromType<int>());
        movement(1, 1);
        movement(2, 2);
        movement(3, none);
        movement(4, none);
        restructure(*c, *structureSource(), 2);
        QVERIFY(uniqueIndexes(QStringLiteral("PohybNaUctu")).contains(QStringLiteral("PORADIHOTOVOSTIOPERACE")));
        QCOMPARE(lastRestructuringLog().count(kWarning), 0);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PohybNaUctu")), 4);
    }

    // On SQLite rows, the step told the engine: only SQL Server holds two
    // empty values for a repeat.
    void emptyValuesPerEngine_data()
    {
        QTest::addColumn<TConnectedDatabaseType>("engine");
        QTest::addColumn<int>("empty");
        QTest::addColumn<bool>("leftOut");
        QTest::newRow("SQL Server, two empty") << cdtMSSQL << 2 << true;
        QTest::newRow("SQL Server, one empty") << cdtMSSQL << 1 << false;
        QTest::newRow("SQLite, three empty") << cdtSQLite << 3 << false;
        QTest::newRow("Firebird, three empty") << cdtFirebird << 3 << false;
        QTest::newRow("Oracle, three empty") << cdtOracle << 3 << false;
    }
    void emptyValuesPerEngine()
    {
        QFETCH(TConnectedDatabaseType, engine);
        QFETCH(int, empty);
        QFETCH(bool, leftOut);
        // The engine under test is only an argument of the step, so running the same rows on
        // another server would add nothing.
        if (m_engine != Engine::SQLite)
            QSKIP("the engine is given to the step; the rows are SQLite's");
        TRefektaTestDatabase db(m_engine);
        c = previousDatabase(db);
        QVERIFY(c);
        movement(1, 1);
        movement(2, 2);
        // IDs from 10 up keep clear of movements 1 and 2, whose numbers are distinct, so only the
        // empty values can count as repeats.
        for (int i = 0; i < empty; ++i)
            movement(10 + i, QVariant(QMetaType::fromType<int>()));
        // The step edits the structures it is given, so it gets clones. The clone of the previous
        // structure also outlives the temporary root it was found in.
        TGContainerPtr next = structureSource()->currentFindElement(QStringLiteral("DatabaseStructure"))->clone();
        TGContainerPtr stored = next->clone();
        TGContainerPtr previous = previousStructure()->currentFindElement(QStringLiteral("DatabaseStructure"))->clone();
        TDatabaseCreator creator(c, QStringLiteral("REFEKTA"));
        // The structure to be built and the one to be stored must lose the index together. Were it
        // left in the stored one, a later run would take it as already made.
        const QStringList warnings
            = creator.omitUniqueIndexesWithDuplicates(next.get(), previous.get(), { stored.get() }, engine);
        auto hasIndex = [](const TGContainerPtr& s) {
            return s->currentFindElement(QStringLiteral("PohybNaUctu"))
                       ->currentFindElement(QStringLiteral("Indexes"))
                       ->currentFindElement(kIndex)
                != nullptr;
        };
        QCOMPARE(hasIndex(next), !leftOut);
        QCOMPARE(hasIndex(stored), !leftOut);
        // The only row expected to leave the index out has two empty values, so the text must say
        // 2 records.
        if (leftOut)
            QCOMPARE(warnings,
                QStringList { QStringLiteral("Upozornění: jedinečný index \"PoradiHotovostiOperace\" tabulky "
                                             "\"PohybNaUctu\" nebyl vytvořen, protože %1 záznamů tabulky má stejné "
                                             "hodnoty sloupců \"PoradiHotovostiOperace\".")
                                  .arg(empty) });
        else
            QVERIFY(warnings.isEmpty());
    }

    // An index the table has that only becomes unique over rows that repeat
    // it is neither made unique nor dropped: it keeps its previous form.
    void indexMadeUniqueOverRepeatsStays()
    {
        if (m_engine != Engine::SQLite)
            QSKIP("the step words no statement; the rows are SQLite's");
        TRefektaTestDatabase db(m_engine);
        c = previousDatabase(db);
        QVERIFY(c);
        // The numbers 1 and 2 differ, so the only repeat in this case is the order ID set to 4 on
        // both rows below.
        movement(1, 1);
        movement(2, 2);
        c->Execute(QStringLiteral("UPDATE PohybNaUctu SET IDObjednavky = 4"));
        TGContainerPtr next = structureSource()->currentFindElement(QStringLiteral("DatabaseStructure"))->clone();
        auto order = [](const TGConfigurationContainer* s) {
            return s->currentFindElement(QStringLiteral("PohybNaUctu"))
                ->currentFindElement(QStringLiteral("Indexes"))
                ->currentFindElement(QStringLiteral("Objednavka"));
        };
        // The index is made unique before the clone is taken, so both structures ask for the
        // change and both must have it undone.
        order(next.get())->currentSetBoolean(QStringLiteral("Unique"), true, true);
        TGContainerPtr stored = next->clone();
        TGContainerPtr previous = previousStructure()->currentFindElement(QStringLiteral("DatabaseStructure"))->clone();
        TDatabaseCreator creator(c, QStringLiteral("REFEKTA"));
        // No engine is passed here, so the default applies; the repeated value is a real 4, not an
        // empty one.
        const QStringList warnings = creator.omitUniqueIndexesWithDuplicates(next.get(), previous.get(), { stored.get() });
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.at(0).contains(QStringLiteral("\"Objednavka\" tabulky \"PohybNaUctu\" nebyl vytvořen, "
                                                        "protože 2 záznamů")),
            qPrintable(warnings.at(0)));
        // Both structures must still hold the index, no longer unique and over its original
        // column. The first check comes before the others because they dereference the node.
        for (const TGConfigurationContainer* s : { next.get(), stored.get() }) {
            QVERIFY(order(s));
            QVERIFY(!order(s)->currentGetBooleanDefault(QStringLiteral("Unique"), false));
            QCOMPARE(order(s)->currentGetStringDefault(QStringLiteral("indexFields"), QString()),
                QStringLiteral("IDObjednavky"));
        }
        // The new unique number repeats in no row: it stays.
        QVERIFY(next->currentFindElement(QStringLiteral("PohybNaUctu"))
                    ->currentFindElement(QStringLiteral("Indexes"))
                    ->currentFindElement(kIndex));
    }
};

