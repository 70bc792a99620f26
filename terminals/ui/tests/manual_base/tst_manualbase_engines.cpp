/*
 * Checks the statement built by SeznamOsobSQL in two ways. statementJoins looks only at the text
 * for six dialects and needs no database; sameRowsOnEachEngine runs it on SQLite and Firebird and
 * expects the same three rows from both. Each slot ending in _data fills the table from which
 * QFETCH reads in the slot of the same name.
 */
#include "terminals/ui/tests/manual_base/ManualBaseFixture.h"

using namespace manualbasetest;

// The statement of the diner lists in each dialect, and its rows on each
// engine of the tests.
class TestManualBaseEngines : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The dialect travels through the table as an int and is cast back in the test. The second
    // column is the operator that joins texts in that dialect.
    void statementJoins_data()
    {
        QTest::addColumn<int>("db");
        QTest::addColumn<QString>("op");
        QTest::newRow("Access") << int(cdtAccess) << "+";
        QTest::newRow("SQL Server") << int(cdtMSSQL) << "+";
        QTest::newRow("Sybase") << int(cdtSybaseASA) << "+";
        QTest::newRow("Firebird") << int(cdtFirebird) << "||";
        QTest::newRow("Oracle") << int(cdtOracle) << "||";
        QTest::newRow("SQLite") << int(cdtSQLite) << "||";
    }
    void statementJoins()
    {
        QFETCH(int, db);
        QFETCH(QString, op);
        const QString sql
            = SeznamOsobSQL(TConnectedDatabaseType(db), EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31), {});
        // For Firebird the text sought is Osoba.Prijmeni || ' ' || Osoba.Jmeno AS Prijmeni_Jmeno.
        QVERIFY2(sql.contains(QStringLiteral("Osoba.Prijmeni %1 ' ' %1 Osoba.Jmeno AS Prijmeni_Jmeno").arg(op)),
            qPrintable(sql));
        // The statement must come without an order, because callers append their own, as the test
        // below does.
        QVERIFY(!sql.contains(QStringLiteral("ORDER BY")));
    }

    // Engine chooses the database to create and db the dialect of the statement, so each row has
    // to name a matching pair.
    void sameRowsOnEachEngine_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<int>("db");
        QTest::newRow("SQLite") << int(Engine::SQLite) << int(cdtSQLite);
        QTest::newRow("Firebird") << int(Engine::Firebird) << int(cdtFirebird);
    }
    void sameRowsOnEachEngine()
    {
        QFETCH(int, engine);
        QFETCH(int, db);
        TCanteenFixture canteen { Engine(engine) };
        TADOConnection* c = canteen.createOrSkip(__FILE__, __LINE__);
        // A skip inside the helper leaves only the helper, so the test has to return by itself
        // when it gets no connection.
        if (!c)
            return;
        TADOQuery q;
        q.setConnection(c);
        // The same day at both ends makes a range of one day. The order is appended since rows
        // without one may come differently from each engine.
        q.SQL().setText(SeznamOsobSQL(TConnectedDatabaseType(db), EncodeDate(2024, 3, 10), EncodeDate(2024, 3, 10), {})
            + QStringLiteral("\nORDER BY PracovniPomer.OsobniCislo"));
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << QStringLiteral("%1/%2/%3/%4")
                        .arg(q.FieldByName(QStringLiteral("RC")).AsString(),
                            q.FieldByName(QStringLiteral("OsobniCislo")).AsString(),
                            DateOf(q.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()).toString(Qt::ISODate),
                            q.FieldByName(QStringLiteral("Prijmeni_Jmeno")).AsString().trimmed());
        QCOMPARE(rows,
            (QStringList { "7001011111/101/2020-01-01/Adámek Adam", "7502022222/102/2021-05-01/Bártová Bára",
                "8004044444/105/2024-01-01/Dvořáková Dana" }));
    }
};

QTEST_MAIN(TestManualBaseEngines)
#include "tst_manualbase_engines.moc"
