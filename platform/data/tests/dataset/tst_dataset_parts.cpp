// The parts of the data layer that need no database: connection texts,
// parameter marks, the SQLite date-time form and filter expressions.
#include "platform/data/ConnectionString.h"
#include "platform/data/DataErrors.h"
#include "platform/data/FilterExpression.h"
#include "platform/data/Parameters.h"

#include <QtTest>

// Each slot ending in _data fills a table, and Qt Test runs the slot of the matching name once per
// row. parameterList() has no table and runs once. No state passes between rows, since each run
// builds its own object.
class DataSetPartsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void connectionString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("engine");
        // The key is asked for in lower case while the text has "Data Source", so the lookup has
        // to ignore case.
        QTest::newRow("jet") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\data\\a.mdb;Persist Security Info=False"
                             << "data source" << "C:\\data\\a.mdb" << int(TDBEngine::SQLite);
        QTest::newRow("firebird") << "Provider=LCPI.IBProvider.3;Location=srv/3050:/db/x.fdb;User ID=SYSDBA"
                                  << "Location" << "srv/3050:/db/x.fdb" << int(TDBEngine::Firebird);
        QTest::newRow("sql server") << "Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=REF"
                                    << "Initial Catalog" << "REF" << int(TDBEngine::MSSQL);
        // The provider selects the engine and must also stay readable as an ordinary key.
        QTest::newRow("oracle") << "Provider=OraOLEDB.Oracle.1;Data Source=orcl" << "provider" << "OraOLEDB.Oracle.1"
                                << int(TDBEngine::Oracle);
        QTest::newRow("other through odbc") << "Provider=MSDASQL;DSN=x" << "DSN" << "x" << int(TDBEngine::ODBC);
        // The parser sees Password="a;b""c". The semicolon inside the quotes must not end the
        // value, and the doubled quote stands for one, which gives a;b"c.
        QTest::newRow("quoted with ;") << "Provider=LCPI.IBProvider.3;Password=\"a;b\"\"c\";User ID=u"
                                       << "Password" << "a;b\"c" << int(TDBEngine::Firebird);
        // Blanks inside the quotes belong to the value, and the closing semicolon starts no
        // further entry.
        QTest::newRow("single quotes") << "Provider=SQLOLEDB;User ID=' sa ';" << "user id" << " sa "
                                       << int(TDBEngine::MSSQL);
        // A missing key gives empty text instead of an error. QCOMPARE treats null and empty
        // strings as equal, so this row accepts either.
        QTest::newRow("missing key") << "Provider=SQLOLEDB" << "Password" << "" << int(TDBEngine::MSSQL);
        QTest::newRow("no provider is SQLite") << "Data Source=/tmp/x.db" << "Data Source" << "/tmp/x.db"
                                               << int(TDBEngine::SQLite);
    }
    void connectionString()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, engine);
        const TConnectionString cs(text);
        QCOMPARE(cs.value(key), value);
        QCOMPARE(int(cs.engine()), engine);
    }

    void parameterMarks_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("positional");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two") << "select * from t where a = :a and b=:b_2" << "select * from t where a = ? and b=?"
                             << QStringList{"a", "b_2"};
        // A repeated name is listed once per mark, so that names[i] always belongs to the i-th
        // question mark.
        QTest::newRow("repeated") << "x = :p or y = :p" << "x = ? or y = ?" << QStringList{"p", "p"};
        QTest::newRow("in quotes") << "a = ':no' and b = \":no\" and c = :yes" << "a = ':no' and b = \":no\" and c = ?"
                                   << QStringList{"yes"};
        // The doubled quote does not end the literal, so :no is still inside it. Only the quote
        // after :no closes it, and :yes counts.
        QTest::newRow("doubled quote") << "a = 'it''s :no' and :yes" << "a = 'it''s :no' and ?" << QStringList{"yes"};
        // The line comment ends at the line break and the block comment at its closing mark; both
        // are copied unchanged.
        QTest::newRow("comments") << "-- :no\nselect /* :no */ :yes" << "-- :no\nselect /* :no */ ?"
                                  << QStringList{"yes"};
        // Neither a double colon nor a colon followed by a blank starts a parameter.
        QTest::newRow("cast and lone colon") << "a::int, b : c, :d" << "a::int, b : c, ?" << QStringList{"d"};
        QTest::newRow("time literal") << "'10:20:30'" << "'10:20:30'" << QStringList{};
        QTest::newRow("Czech name") << "x = :Číslo" << "x = ?" << QStringList{"Číslo"};
    }
    void parameterMarks()
    {
        QFETCH(QString, sql);
        QFETCH(QString, positional);
        QFETCH(QStringList, names);
        const TParsedSQL p = ParseSQLParameters(sql);
        QCOMPARE(p.sql, positional);
        QCOMPARE(p.names, names);
    }

    void parameterList()
    {
        TParameters ps;
        ps.ParseSQL(QStringLiteral("a = :x and b = :y and c = :x"));
        // The list holds one entry per name: :x occurs twice, yet only x and y are counted.
        QCOMPARE(ps.Count(), 2);
        ps.ParamByName(QStringLiteral("X")).Value = 5;
        ps.ParamByName(QStringLiteral("x")).DataType = ftInteger;
        // Parsing again merges with the old list: x keeps its value and type, y goes and z comes,
        // so the count is 2 again.
        ps.ParseSQL(QStringLiteral("a = :x and d = :z"));
        QCOMPARE(ps.Count(), 2);
        QCOMPARE(ps.ParamByName(QStringLiteral("x")).Value.toInt(), 5); // kept
        QCOMPARE(ps.ParamByName(QStringLiteral("x")).DataType, ftInteger);
        // FindParam() reports a missing name by a null result, ParamByName() by an exception.
        QVERIFY(!ps.FindParam(QStringLiteral("y")));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ps.ParamByName(QStringLiteral("y")));
    }

    void filterExpressions_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("expected");
        // the row: N = 42, S = 'Novák', F = 2.5, D = 31.1.2020 10:00, X = null
        QTest::newRow("number") << "N = 42" << true;
        QTest::newRow("number as text") << "N = '42'" << true;
        QTest::newRow("text, case ignored") << "S = 'NOVÁK'" << true;
        // Case is folded but accents are not, so á and a stay different letters.
        QTest::newRow("text, accents count") << "S = 'Novak'" << false;
        QTest::newRow("text order") << "S > 'Mach' AND S < 'Pokorný'" << true;
        QTest::newRow("like") << "S LIKE 'no%'" << true;
        QTest::newRow("like one char") << "S LIKE 'N_vák'" << true;
        // 'Novák' ends in k, so LIKE '%k' holds and NOT turns it into false.
        QTest::newRow("not like") << "S NOT LIKE '%k'" << false;
        QTest::newRow("float") << "F >= 2.5 AND F < 2.51" << true;
        QTest::newRow("date-time") << "D = #2020-01-31 10:00:00#" << true;
        // A date without a time means midnight, and the row's 10:00 on that day is later.
        QTest::newRow("date, month first") << "D > #1/31/2020#" << true;
        // Unlike in SQL, = NULL is true for a null field; the next row shows that ordering
        // comparisons with null are false.
        QTest::newRow("null equals null") << "X = NULL" << true;
        QTest::newRow("null compares with nothing") << "X < 5 OR X >= 5" << false;
        QTest::newRow("is null") << "X IS NULL AND N IS NOT NULL" << true;
        QTest::newRow("not") << "NOT (N = 42)" << false;
        // AND binds tighter than OR: (false AND false) OR true is true. The brackets in the next
        // row turn it into false AND true, which is false.
        QTest::newRow("precedence") << "N = 1 AND N = 2 OR N = 42" << true;
        QTest::newRow("brackets") << "N = 1 AND (N = 2 OR N = 42)" << false;
        QTest::newRow("bracketed name") << "[S] = 'novák'" << true;
        QTest::newRow("different") << "N != 42 OR N <> 42" << false;
    }
    void filterExpressions()
    {
        QFETCH(QString, filter);
        QFETCH(bool, expected);
        auto e = TFilterExpression::Parse(filter);
        const QHash<QString, QVariant> row{{"N", 42},
                                           {"S", QStringLiteral("Novák")},
                                           {"F", 2.5},
                                           {"D", QDateTime(QDate(2020, 1, 31), QTime(10, 0))},
                                           {"X", QVariant()}};
        // Evaluate() asks for a field by its index in FieldNames(), so the callback needs this
        // list. Names are upper-cased to match the keys of the row; an unknown key would silently
        // read as null.
        const QStringList names = e->FieldNames();
        QCOMPARE(e->Evaluate([&](int i) { return row.value(names[i].toUpper()); }), expected);
    }

    void filterSyntaxErrors_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::newRow("empty") << "  ";
        QTest::newRow("no value") << "N =";
        QTest::newRow("no operator") << "N 5";
        QTest::newRow("open bracket") << "(N = 5";
        QTest::newRow("unterminated text") << "S = 'abc";
        QTest::newRow("bad date") << "D = #2020-13-01#";
        // A complete comparison followed by a leftover word must be refused, not cut off at the
        // point where it still made sense.
        QTest::newRow("trailing") << "N = 5 N";
        QTest::newRow("is without null") << "N IS 5";
        // The brackets balance and the comparison is valid, so nesting depth alone is the reason
        // for the error.
        QTest::newRow("too deep") << QString(500, QLatin1Char('(')) + "N=1" + QString(500, QLatin1Char(')'));
    }
    void filterSyntaxErrors()
    {
        QFETCH(QString, filter);
        QVERIFY_THROWS_EXCEPTION(EFilterError, TFilterExpression::Parse(filter));
    }
};

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(DataSetPartsTest)
#include "tst_dataset_parts.moc"
