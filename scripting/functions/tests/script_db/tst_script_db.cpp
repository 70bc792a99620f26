/*
 * Runs short scripts against the SQL text functions and the database functions published to the
 * script engine, and compares what they print with the expected text. A script goes through run(),
 * which returns the printed items joined by '|', with the message of an uncaught script error as
 * the last item. initTestCase registers the classes and functions in the shared global unit before
 * the first script is run, then opens the test databases and fills them through prepare(). The
 * tests with a ROW_CONNECTION take their connection from the current data row. They share the rows
 * of table Jidlo, so a test that changes them has to put them back.
 */
#include "database/DBSysConsts.h"
#include "database/tests/TestFirebirdDatabase.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/script/data/fsDBRTTI.h"
#include "platform/script/fsEventParameters.h"
#include "platform/script/tests/ScriptRunner.h"
#include "scripting/functions/FunctionModules.h"
#include "scripting/functions/fs_GEventParametersRTTI.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// A script that sees the program's function modules and the connection the
// script runner lends it as `connection`.
QString run(TADOConnection* connection, const QString& source)
{
    // The runner is new for each call, so no variable or output is carried from one script to the
    // next.
    ScriptRunner r;
    // Without a connection the name `connection` is not added, so scripts run with nullptr pass
    // nil to the functions instead.
    if (connection)
        fsAddConnectionVariable(r.s, QStringLiteral("connection"), connection);
    // A failing script does not fail here: its message arrives as text, as in "select (a from
    // t|Exception: ..." in unmatchedBracket.
    return r.run(source);
}

// Decomposes the statement and prints its seven parts, each in brackets.
QString partsOf(const QString& statement)
{
    // The statement is pasted in as a Pascal expression, so the caller supplies the quotes and can
    // join in characters such as #9 or #13#10. The brackets make empty parts visible: 'select
    // a_from from t' prints [a_from][t][][][][][], in the order select, from, where, group by,
    // having, union, order by.
    return run(nullptr,
               QStringLiteral("var sl: TStringList; s, f, w, g, h, u, o: String;\n"
                              "begin sl := TStringList.Create; sl.Text := %1;\n"
                              " DecomposeSQLSelectClause(sl, s, f, w, g, h, u, o);\n"
                              " Print('[' + s + '][' + f + '][' + w + '][' + g + '][' + h + '][' + u + '][' + o + ']');\n"
                              " sl.Free; end.")
                   .arg(statement));
}

// Reads the first field of the first row, with the values bound to the parameters by position. It
// uses a query of its own, so the stored data is checked without the script functions under test.
QVariant column(TADOConnection& c, const QString& sql, const QVariantList& values = {})
{
    TADOQuery q;
    q.setConnection(&c);
    q.SQL().setText(sql);
    // The parameters come from the names in the SQL text, so the text has to be set first, and
    // there may be no more values than parameters.
    for (int i = 0; i < values.size(); ++i)
        q.Parameters()[i].Value = values[i];
    q.Open();
    // The marker tells an empty result from a stored NULL. As a number it would read as 0, but the
    // callers that convert to int select count(*), which returns a row even when nothing matches.
    return q.IsEmpty() ? QVariant(QStringLiteral("<none>")) : q.Fields()[0]->Value();
}

// The class name and message as the script runner reports them. The text is UTF-8, so it has to go
// through fromUtf8 before a comparison.
const char* const kDecompositionError =
    "Exception: Chyba ve funkci decomposeSQLSelectClause ! chybný počet závorek v předaném SQL výrazu!";

} // namespace

// Qt Test runs the slots in the order of their declaration, and they work on the same open
// connections. A slot with a matching _data slot runs once for each row that slot adds.
class TestScriptDB : public QObject {
    Q_OBJECT

private:
    // Holds the database file. It is declared before m_engines, so it is destroyed after it, and
    // the folder is not removed while the connections object still exists.
    QTemporaryDir m_dir;
    // The engine pointers in here can be null, which is why variantLiterals tests them before use.
    testdb::EngineConnections m_engines;

    // Passed to m_engines.open as the callback that gives a database its tables and starting rows.
    static void prepare(TADOConnection& c)
    {
        // These tables serve the log and public variable tests, which pass the same REFEKTA name
        // to the functions.
        testdb::createSystemTables(c, {SYS_DDEF, SYS_VAR, SYS_LOG}, {QStringLiteral("REFEKTA")});
        // The starting rows leave Cena and Datum NULL, so the conditions on them in
        // literalsOnTheDatabase can match only the row that test inserts.
        c.Execute(QStringLiteral("create table Jidlo (ID integer not null primary key, Nazev varchar(40), "
                                 "Skupina integer, Cena double precision, Datum timestamp)"));
        // Other tests depend on these numbers: five rows in total, three in Skupina 2 and two in
        // Skupina 1. The gap between ID 4 and ID 7 lets serialNumber tell "highest ID plus one"
        // (8) from "row count plus one" (6).
        const char* const rows[][3] = {{"1", "Guláš", "2"}, {"2", "Řízek", "1"}, {"3", "Bábovka", "2"},
                                       {"4", "Čaj", "2"}, {"7", "Polévka", "1"}};
        // The values are bound as parameters, so the accented names do not depend on how an engine
        // reads a literal.
        for (const auto& r : rows)
            c.Execute(QStringLiteral("insert into Jidlo (ID, Nazev, Skupina) values (:i, :n, :s)"),
                      {QString::fromUtf8(r[0]).toInt(), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]).toInt()});
    }

private slots:
    // Qt Test runs no test function after a failure here, so the tests can rely on the registered
    // functions and the opened databases.
    void initTestCase()
    {
        // The global unit is shared by the whole process, so registering once is enough for the
        // runners created later. The scripts need these classes for names such as TADOQuery and
        // TDataSet.
        fsRegisterDataClasses(TfsScript::GlobalUnit());
        registerScriptFunctionModules(TfsScript::GlobalUnit());
        // The database file is created inside this folder, so the folder has to exist before the
        // engines are opened.
        QVERIFY(m_dir.isValid());
        m_engines.open(m_dir.filePath(QStringLiteral("s.db")), QStringLiteral("script_db_"), prepare);
    }

    // Closes the connections while m_dir still exists; the folder goes later, with the test
    // object.
    void cleanupTestCase() { m_engines.close(); }

    // The first column is a Pascal expression and the second is the output of partsOf, with seven
    // bracketed parts in each row.
    void decomposition_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("parts");
        // The inner select has a from of its own. Key words inside round brackets do not start a
        // clause, so the select part runs on to the m, and t1 is the from part.
        QTest::newRow("sub-select") << "'select a, (select max(x) from t2) m from t1 where b = 1 order by a'"
                                    << "[a, (select max(x) from t2) m][t1][b = 1][][][][a]";
        // #9 is a tab, #13#10 a Windows line end and #10 a bare line feed. Each of them separates
        // words as a space does, and a run of them inside a part becomes one space: 'a,' and 'b'
        // with two tabs between come back as "a, b".
        QTest::newRow("lines and tabs")
            << "'select a,' + #9#9 + 'b' + #13#10 + 'from' + #9 + 't1' + #13#10 + '  where b = 1' + #10 + 'order by a'"
            << "[a, b][t1][b = 1][][][][a]";
        // The letters "from" at the end of a_from are part of a longer name, so the search for key
        // words has to respect word borders.
        QTest::newRow("key word glued to a name") << "'select a_from from t'" << "[a_from][t][][][][][]";
        // Key words are found in upper case too. The union part takes the whole second select with
        // its from clause, and the ORDER BY that follows still lands in the last part.
        QTest::newRow("every clause")
            << "'SELECT k, count(*) FROM t WHERE x > 0 GROUP BY k HAVING count(*) > 1 UNION select 1, 2 from u ORDER BY 1'"
            << "[k, count(*)][t][x > 0][k][count(*) > 1][select 1, 2 from u][1]";
        // The bracket is quoted text and must not be counted, otherwise this valid statement would
        // end in the error that unmatchedBracket expects.
        QTest::newRow("bracket inside a literal") << "'select a from t where b = ''('''"
                                                  << "[a][t][b = '('][][][][]";
        // Quoted text is skipped in the search for key words as well: neither 'from x' nor 'order
        // by' splits the statement.
        QTest::newRow("key word inside a literal") << "'select ''from x'' as a from t where c = ''order by'''"
                                                   << "['from x' as a][t][c = 'order by'][][][][]";
    }
    void decomposition()
    {
        QFETCH(QString, statement);
        QFETCH(QString, parts);
        QCOMPARE(partsOf(statement), parts);
    }

    // Every function that takes the statement apart fails on an unmatched
    // bracket, with the statement left as it was.
    void unmatchedBracket_data()
    {
        // Holds one script statement, which unmatchedBracket places inside a try block where sl
        // and s are declared.
        QTest::addColumn<QString>("call");
        // The getter and setter names differ only in the part name, so seven names give fourteen
        // rows: "Where" gives GetWherePartOfSQLSelectClause and SetWherePartOfSQLSelectClause.
        for (const char* part : {"Select", "From", "Where", "GroupBy", "Having", "Union", "OrderBy"}) {
            // newRow copies its tag, so the temporary string behind qPrintable need only last
            // until the end of the statement.
            QTest::newRow(qPrintable(QStringLiteral("Get") + QLatin1String(part)))
                << QStringLiteral("Print(Get%1PartOfSQLSelectClause(sl))").arg(QLatin1String(part));
            QTest::newRow(qPrintable(QStringLiteral("Set") + QLatin1String(part)))
                << QStringLiteral("Set%1PartOfSQLSelectClause(sl, 'x')").arg(QLatin1String(part));
        }
        // One variable can take all seven results, because the call is expected to fail and the
        // values are not looked at.
        QTest::newRow("Decompose") << "DecomposeSQLSelectClause(sl, s, s, s, s, s, s, s)";
        QTest::newRow("AppendToWhere") << "AppendToWherePartOfSQLSelectClause(sl, 'c = 1')";
        QTest::newRow("GetAlias") << "Print(GetAliasFromTableName(sl, 't'))";
    }
    // The finally block prints the first line of the list before the error leaves the script, so
    // the output is the untouched statement followed by the message.
    void unmatchedBracket()
    {
        QFETCH(QString, call);
        ScriptRunner r;
        QCOMPARE(r.run(QStringLiteral("var sl: TStringList; s: String;\n"
                                      "begin sl := TStringList.Create; sl.Text := 'select (a from t';\n"
                                      " try %1; finally Print(sl[0]); sl.Free; end; end.")
                           .arg(call)),
                 QStringLiteral("select (a from t|") + QString::fromUtf8(kDecompositionError));
    }

    // The source column is the middle of a script in which sl is already created; textFunctions
    // adds the declaration, the creation and the Free.
    void textFunctions_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // The setter writes the statement back with one line for each clause that has text. With
        // the where part empty, three lines remain and no bare "where" is left behind.
        QTest::newRow("empty where part removes the clause")
            << "sl.Text := 'select a, b from t where b = 1 order by a'; SetWherePartOfSQLSelectClause(sl, '');"
               " Print(sl.Count); Print(sl[0]); Print(sl[1]); Print(sl[2]);"
            << "3|select a, b|from t|order by a";
        // The condition is put in brackets even when it is the first one. The statement was a
        // single line before, and afterwards the where clause is its third line, sl[2].
        QTest::newRow("append without a where part")
            << "sl.Text := 'select a from t'; AppendToWherePartOfSQLSelectClause(sl, 'cond');"
               " Print(GetWherePartOfSQLSelectClause(sl)); Print(sl[1]); Print(sl[2]);"
            << "( cond )|from t|where ( cond )";
        // The old condition gets brackets too, so an "or" inside either condition could not change
        // the meaning of the joined one.
        QTest::newRow("append to a where part")
            << "sl.Text := 'select a from t where x = 1'; AppendToWherePartOfSQLSelectClause(sl, 'cond');"
               " Print(GetWherePartOfSQLSelectClause(sl));"
            << "( x = 1 ) and ( cond )";
        // An empty item is left out completely; it gives neither empty brackets nor a second
        // "and".
        QTest::newRow("concatenate with an empty middle item")
            << "Print(ConcatenateWherePartsOfSQL(['a = 1', '', 'b = 2']));" << "( a = 1 ) and ( b = 2 )";
        // With nothing to join the result is empty text, which a caller can hand on as "no where
        // part".
        QTest::newRow("concatenate nothing but empty items")
            << "Print('[' + ConcatenateWherePartsOfSQL(['', '']) + ']');" << "[]";
        QTest::newRow("alias after the table")
            << "sl.Text := 'select * from Osoba o left join Karta k on k.id = o.id';"
               " Print(GetAliasFromTableName(sl, 'Osoba'));"
            << "o";
        QTest::newRow("alias after AS")
            << "sl.Text := 'select * from Osoba AS o left join Karta k on k.id = o.id';"
               " Print(GetAliasFromTableName(sl, 'Osoba'));"
            << "o";
        // The word after the table is "left", which belongs to the join and is not an alias.
        // Without an alias the function returns the table name itself, so the result can still be
        // used as a prefix.
        QTest::newRow("no alias before a join")
            << "sl.Text := 'select * from Osoba left join Karta k on k.id = Osoba.id';"
               " Print(GetAliasFromTableName(sl, 'Osoba'));"
            << "Osoba";
        // OsobaX begins with the name looked for. A plain text search would stop there and return
        // x instead of o.
        QTest::newRow("alias of a whole table name only")
            << "sl.Text := 'select * from OsobaX x, Osoba o'; Print(GetAliasFromTableName(sl, 'Osoba'));" << "o";
        // The arguments follow the order of the parts in DecomposeSQLSelectClause. The four empty
        // ones add no line, so three lines come out.
        QTest::newRow("compose")
            << "ComposeSQLSelectClause(sl, 'a', 't', '', '', '', '', 'a'); Print(sl.Count); Print(sl[0]);"
               " Print(sl[1]); Print(sl[2]);"
            << "3|select a|from t|order by a";
        QTest::newRow("set the select part")
            << "sl.Text := 'select a from t'; SetSelectPartOfSQLSelectClause(sl, 'count(*)'); Print(sl[0]);"
            << "select count(*)";
        // The brackets of the where part are closed before the order by, so the clause is at the
        // outer level and is removed, while the condition keeps its own brackets.
        QTest::newRow("delete the order-by clause")
            << "sl.Text := 'select a from t where (b = 1) order by a'; DeleteOrderByClauseInSQL(sl);"
               " Print('[' + GetOrderByPartOfSQLSelectClause(sl) + ']'); Print(GetWherePartOfSQLSelectClause(sl));"
            << "[]|(b = 1)";
        // Here the order by belongs to the inner select, so nothing is deleted. TStrings.Text ends
        // each line with CR LF, hence the #13#10 on the expected side.
        QTest::newRow("order by inside brackets stays")
            << "sl.Text := 'select a from (select a from t order by a) x'; DeleteOrderByClauseInSQL(sl);"
               " Print(sl.Text = 'select a from (select a from t order by a) x' + #13#10);"
            << "True";
    }
    void textFunctions()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(run(nullptr, QStringLiteral("var sl: TStringList;\nbegin sl := TStringList.Create;\n%1\nsl.Free; end.")
                                  .arg(source)),
                 expected);
    }

    // The literal of a value, whatever the engine (2.5 under the regional
    // settings' decimal comma).
    void variantLiterals_data()
    {
        // The value is pasted in as the rest of the argument list, so a row can also supply the
        // optional third argument, as "'', False" does.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // The two columns look alike but differ in kind: the first is a Pascal literal for
        // O'Brien, the second is the SQL text printed, with its quotes.
        QTest::newRow("quote doubled") << "'O''Brien'" << "'O''Brien'";
        // Empty text becomes NULL by default; the next row passes False as the third argument and
        // gets an empty SQL literal instead.
        QTest::newRow("empty text") << "''" << "NULL";
        QTest::newRow("empty text kept") << "'', False" << "''";
        QTest::newRow("decimal point under a comma locale") << "2.5" << "2.5";
        QTest::newRow("integer") << "-42" << "-42";
        QTest::newRow("Null") << "Null" << "NULL";
        // Without a connection True becomes 1. The Access row in dialects_data expects -1, so the
        // text depends on the engine.
        QTest::newRow("true without an engine") << "True" << "1";
        QTest::newRow("false") << "False" << "0";
    }
    void variantLiterals()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // Printing FloatToStr(2.5) first proves that the decimal comma is in force ("2,5"), so the
        // point in the SQL literal cannot come from the regional settings.
        QCOMPARE(run(nullptr, QStringLiteral("begin Print(FloatToStr(2.5)); Print(DB_VariantToSQLConst(nil, %1)); end.")
                                  .arg(value)),
                 QStringLiteral("2,5|") + expected);
        // The same expectations hold on both engines because the rows contain no dates, whose text
        // differs between them. An engine without a connection is passed over.
        for (TADOConnection* c : {m_engines.sqlite.get(), m_engines.firebird.get()})
            if (c)
                QCOMPARE(run(c, QStringLiteral("begin Print(DB_VariantToSQLConst(connection, %1)); end.").arg(value)),
                         expected);
    }

    void dateWithoutConnection()
    {
        // A date has no literal common to the engines, so without a connection the function has to
        // fail instead of choosing a format.
        QCOMPARE(run(nullptr, QStringLiteral("begin Print(DB_VariantToSQLConst(nil, EncodeDate(2021, 3, 5))); end.")),
                 QStringLiteral("Exception: Špatný datový typ v metodě VariantToSQLConst!"));
        QCOMPARE(run(nullptr, QStringLiteral("begin Print(DB_DateToSQLConst(nil, EncodeDate(2021, 3, 5))); end.")),
                 QStringLiteral("Objekt není přiřazen (nil) na 1:7!"));
    }

    // Each engine's texts, from the connection's text alone (nothing opens).
    void dialects_data()
    {
        // The provider name in the connection string selects the engine. The rows use 5 March
        // 2021, 07:08:09.010, so a swapped day and month or lost milliseconds would show.
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QStringList>("expected");
        // DateTime, Date, year, month, day, add years, months, days, concatenation, Boolean true.
        QTest::newRow("Access") << "Provider=MSDASQL.Microsoft.Jet.OLEDB.4.0;Data Source=db"
                                << QStringList{"#3/5/2021 07.08.09#", "#3/5/2021#", "YEAR(d)", "MONTH(d)", "DAY(d)",
                                               "DATEADD(\"yyyy\",n,d)", "DATEADD(\"m\",n,d)", "DATEADD(\"d\",n,d)", "+",
                                               "-1"};
        // Dates are written as ODBC escapes, ts for a time stamp and d for a date, and the time
        // stamp keeps its milliseconds.
        QTest::newRow("SQL Server") << "Provider=SQLOLEDB.1;Data Source=srv"
                                    << QStringList{"{ ts '2021-03-05 07:08:09.010'}", "{ d '2021-03-05'}", "YEAR(d)",
                                                   "MONTH(d)", "DAY(d)", "DATEADD(year,n,d)", "DATEADD(month,n,d)",
                                                   "DATEADD(day,n,d)", "+", "1"};
        // Dates are plain quoted text. The parts of a date come from EXTRACT, and texts are joined
        // with || instead of +.
        QTest::newRow("Firebird") << "Provider=LCPI.IBProvider.3;Location=db"
                                  << QStringList{"'2021-03-05 07:08:09.010'", "'2021-03-05'", "EXTRACT(YEAR FROM d)",
                                                 "EXTRACT(MONTH FROM d)", "EXTRACT(DAY FROM d)", "DATEADD(YEAR,n,d)",
                                                 "DATEADD(MONTH,n,d)", "DATEADD(DAY,n,d)", "||", "1"};
        // The format mask ends at seconds, so the .010 is dropped here. Years are added as months,
        // 12*n, and days by plain addition to the date.
        QTest::newRow("Oracle") << "Provider=OraOLEDB.Oracle;Data Source=ora"
                                << QStringList{"TO_DATE('2021-03-05 07:08:09','YYYY-MM-DD HH24:MI:SS')",
                                               "TO_DATE('2021-03-05','YYYY-MM-DD')", "EXTRACT(YEAR FROM d)",
                                               "EXTRACT(MONTH FROM d)", "EXTRACT(DAY FROM d)", "ADD_MONTHS(d,12*n)",
                                               "ADD_MONTHS(d,n)", "(d+n)", "||", "1"};
        // The literals are the same as in the Firebird row, while the functions and the + operator
        // match the SQL Server row.
        QTest::newRow("SQL Anywhere") << "Provider=ASAProv.90;Data Source=asa"
                                      << QStringList{"'2021-03-05 07:08:09.010'", "'2021-03-05'", "YEAR(d)",
                                                     "MONTH(d)", "DAY(d)", "DATEADD(year,n,d)", "DATEADD(month,n,d)",
                                                     "DATEADD(day,n,d)", "+", "1"};
        // SQLite compares dates stored as text, so a pure date carries a zero time to sort
        // correctly among time stamps. ADDYEAR and ADDMONTH are not built into SQLite; the
        // connection has to supply them before such a text can be executed.
        QTest::newRow("SQLite") << "Provider=SQLite;Data Source=db"
                                << QStringList{"'2021-03-05 07:08:09.010'", "'2021-03-05 00:00:00'",
                                               "CAST(strftime('%Y', d) AS INTEGER)",
                                               "CAST(strftime('%m', d) AS INTEGER)",
                                               "CAST(strftime('%d', d) AS INTEGER)", "ADDYEAR(d,n)", "ADDMONTH(d,n)",
                                               "datetime(d, (n) || ' days')", "||", "1"};
    }
    void dialects()
    {
        QFETCH(QString, connectionString);
        QFETCH(QStringList, expected);
        TADOConnection c;
        c.setConnectionString(connectionString);
        ScriptRunner r;
        fsAddConnectionVariable(r.s, QStringLiteral("connection"), &c);
        // Lines, not the joined output: "||" is one of the texts.
        r.run(QStringLiteral(
                             "var t: TDateTime;\n"
                             "begin t := EncodeDate(2021, 3, 5) + EncodeTime(7, 8, 9, 10);\n"
                             " Print(DB_DateTimeToSQLConst(connection, t)); Print(DB_DateToSQLConst(connection, t));\n"
                             " Print(SQLFunc_ExtractYear(connection, 'd')); Print(SQLFunc_ExtractMonth(connection, 'd'));\n"
                             " Print(SQLFunc_ExtractDay(connection, 'd')); Print(SQLFunc_AddYear(connection, 'd', 'n'));\n"
                             " Print(SQLFunc_AddMonth(connection, 'd', 'n')); Print(SQLFunc_AddDay(connection, 'd', 'n'));\n"
                             " Print(SQL_StrConcatOperator(connection)); Print(DB_VariantToSQLConst(connection, True));\n"
                             " Print(DB_VariantToSQLConst(connection, t) = DB_DateTimeToSQLConst(connection, t));\n"
                             "end."));
        // The script prints ten texts and then one comparison. The final True shows that a date
        // passed as a variant gives the same literal as DB_DateTimeToSQLConst.
        QCOMPARE(r.out, expected << QStringLiteral("True"));
        // The engine has to be known from the connection string alone, so building a text must not
        // open the connection.
        QVERIFY(!c.Connected());
    }

    // Literals as the engines read them back.
    void literalsOnTheDatabase_data() { testdb::EngineConnections::addRows(); }
    void literalsOnTheDatabase()
    {
        ROW_CONNECTION(m_engines, c);
        // Row 50 takes a quoted name, a fraction and a time stamp. Row 51 takes an empty text and
        // a True, which goes into the integer column Skupina. The empty item between the two True
        // results is e, which a successful command leaves empty.
        QCOMPARE(run(c, QStringLiteral(
                            "var e: String; t: TDateTime;\n"
                            "begin t := EncodeDate(2021, 3, 5) + EncodeTime(7, 8, 9, 10);\n"
                            " Print(executeSQLCommand(connection, 'insert into Jidlo (ID, Nazev, Cena, Datum) values (50, ' +\n"
                            "  DB_VariantToSQLConst(connection, 'O''Brien') + ', ' + DB_VariantToSQLConst(connection, 2.5) + ', ' +\n"
                            "  DB_DateTimeToSQLConst(connection, t) + ')', e));\n"
                            " Print(e);\n"
                            " Print(executeSQLCommand(connection, 'insert into Jidlo (ID, Nazev, Skupina) values (51, ' +\n"
                            "  DB_VariantToSQLConst(connection, '') + ', ' + DB_VariantToSQLConst(connection, True) + ')', e));\n"
                            "end.")),
                 QStringLiteral("True||True"));
        // The doubled quote of the literal is stored as one quote.
        QCOMPARE(column(*c, QStringLiteral("select Nazev from Jidlo where ID = 50")).toString(), QStringLiteral("O'Brien"));
        // The row matches only if the empty text arrived as NULL and True as the number 1.
        QCOMPARE(column(*c, QStringLiteral("select count(*) from Jidlo where ID = 51 and Nazev is null and Skupina = 1"))
                     .toInt(),
                 1);
        // The time is bound as a parameter and compared with the one written as a literal, so the
        // ten milliseconds have to survive the trip through the text.
        QCOMPARE(column(*c, QStringLiteral("select count(*) from Jidlo where Cena = 2.5 and Datum = :d"),
                        {QDateTime(QDate(2021, 3, 5), QTime(7, 8, 9, 10))})
                     .toInt(),
                 1);
        // Adding 0.5 makes it noon; a date literal has to drop that time. SQLite still writes a
        // time, but a zero one.
        QCOMPARE(run(c, QStringLiteral("begin Print(DB_DateToSQLConst(connection, EncodeDate(2021, 3, 5) + 0.5)); end.")),
                 c->Engine() == TDBEngine::SQLite ? QStringLiteral("'2021-03-05 00:00:00'") : QStringLiteral("'2021-03-05'"));
        // Midnight of 5 March lies before 07:08:09 of the same day, so row 50 matches. The other
        // rows have a NULL Datum and cannot match.
        QCOMPARE(column(*c, QStringLiteral("select count(*) from Jidlo where ") + QStringLiteral("Datum > ")
                                + run(c, QStringLiteral("begin Print(DB_DateToSQLConst(connection, EncodeDate(2021, 3, 5))); end.")))
                     .toInt(),
                 1);
        // executeSQLCommand expects five rows and serialNumber expects 7 as the highest ID, so
        // rows 50 and 51 have to go.
        c->Execute(QStringLiteral("delete from Jidlo where ID >= 50"));
    }

    void executeSQLCommand_data() { testdb::EngineConnections::addRows(); }
    void executeSQLCommand()
    {
        ROW_CONNECTION(m_engines, c);
        // Success leaves e alone, so 'before' is printed again. A database error returns False and
        // replaces e with a message, and a nil connection does the same without stopping the
        // script.
        const QString out = run(c, QStringLiteral(
                                       "var e: String;\n"
                                       "begin e := 'before';\n"
                                       " Print(executeSQLCommand(connection, 'update Jidlo set Nazev = ''Kuře'' where ID = 7', e)); Print(e);\n"
                                       " Print(executeSQLCommand(connection, 'insert into NoSuchTable (A) values (1)', e));\n"
                                       " Print(e <> 'before'); Print(e <> '');\n"
                                       " Print(executeSQLCommand(nil, 'delete from Jidlo', e)); Print(e);\n"
                                       "end."));
        QCOMPARE(out, QStringLiteral("True|before|False|True|True|False|Objekt není přiřazen (nil)"));
        QCOMPARE(column(*c, QStringLiteral("select Nazev from Jidlo where ID = 7")).toString(), QStringLiteral("Kuře"));
        // Puts the starting name back; the script changed it to show that the update really
        // reached the table.
        c->Execute(QStringLiteral("update Jidlo set Nazev = 'Polévka' where ID = 7"));
        // Still five rows: neither the failed insert nor the delete on a nil connection had an
        // effect.
        QCOMPARE(column(*c, QStringLiteral("select count(*) from Jidlo")).toInt(), 5);
    }

    void recordCount_data() { testdb::EngineConnections::addRows(); }
    void recordCount()
    {
        ROW_CONNECTION(m_engines, c);
        // The count is taken with the parameter values and an order by in place, but the query
        // stays closed and its SQL unchanged. Skupina 2 has three rows and Skupina 1 has two. An
        // unknown table, nil and a query already freed each give -1 instead of an error.
        QCOMPARE(run(c, QStringLiteral(
                            "var q: TADOQuery;\n"
                            "begin q := TADOQuery.Create(nil); q.Connection := connection;\n"
                            " q.SQL.Text := 'select ID, Nazev from Jidlo where Skupina = :s order by Nazev';\n"
                            " q.Parameters.ParamByName('s').Value := 2;\n"
                            " Print(getRecordCountFromQuery(q)); Print(q.Active); Print(q.SQL[0]);\n"
                            " q.Parameters.ParamByName('s').Value := 1; Print(getRecordCountFromQuery(q));\n"
                            " q.SQL.Text := 'select ID from NoSuchTable'; Print(getRecordCountFromQuery(q));\n"
                            " Print(getRecordCountFromQuery(nil)); q.Free; Print(getRecordCountFromQuery(q));\n"
                            "end.")),
                 QStringLiteral("3|False|select ID, Nazev from Jidlo where Skupina = :s order by Nazev|2|-1|-1|-1"));
    }

    void serialNumber_data() { testdb::EngineConnections::addRows(); }
    void serialNumber()
    {
        ROW_CONNECTION(m_engines, c);
        // The result is the highest value plus one among the rows selected: 7 + 1 = 8 for the
        // whole table, 4 + 1 = 5 in Skupina 2, and 1 where no row matches. The optional condition
        // includes the word "where".
        const QStringList out = run(c, QStringLiteral(
            "begin Print(getNextRecordSerialNumber(connection, 'Jidlo', 'ID'));\n"
            " Print(getNextRecordSerialNumber(connection, 'Jidlo', 'ID', 'where Skupina = 2'));\n"
            " Print(getNextRecordSerialNumber(connection, 'Jidlo', 'ID', 'where Skupina = 99'));\n"
            " Print(getNextRecordSerialNumber(connection, 'NoSuchTable', 'ID')); end.")).split(QLatin1Char('|'));
        QCOMPARE(out.mid(0, 3), QStringList({"8", "5", "1"}));
        // The database's error reaches the script.
        QCOMPARE(out.size(), 4);
        // The wording differs between engines, so only the table name is looked for. Letter case
        // is ignored because Firebird turns unquoted names into upper case.
        QVERIFY2(out[3].contains(QStringLiteral("NoSuchTable"), Qt::CaseInsensitive), qPrintable(out[3]));
    }

    void applicationLog_data() { testdb::EngineConnections::addRows(); }
    void applicationLog()
    {
        ROW_CONNECTION(m_engines, c);
        // The count below expects exactly the two records written by this script.
        c->Execute(QStringLiteral("delete from SYS_LOG"));
        // The second call omits category and comment. The third has no connection: it writes
        // nothing and raises nothing, so the script goes on to print 'ok'.
        QCOMPARE(run(c, QStringLiteral("begin DB_AddRecordToLog(connection, 'REFEKTA', 'novak', 'Přepočet', 'Skripty', 'pozn.');\n"
                                       " DB_AddRecordToLog(connection, 'REFEKTA', 'svoboda', 'Bez kategorie');\n"
                                       " DB_AddRecordToLog(nil, 'REFEKTA', 'novak', 'Ztracený'); Print('ok'); end.")),
                 QStringLiteral("ok"));
        TADOQuery q;
        q.setConnection(c);
        q.SQL().setText(QStringLiteral("select UserName, GDecription, GCategory, GComment from SYS_LOG order by UserName"));
        q.Open();
        QCOMPARE(q.RecordCount(), 2);
        // The trim removes padding that a fixed-width column would add. The order by makes novak
        // the first record and svoboda the second.
        QCOMPARE(q.FieldByName(QStringLiteral("UserName")).AsString().trimmed(), QStringLiteral("novak"));
        QCOMPARE(q.FieldByName(QStringLiteral("GDecription")).AsString().trimmed(), QStringLiteral("Přepočet"));
        QCOMPARE(q.FieldByName(QStringLiteral("GCategory")).AsString().trimmed(), QStringLiteral("Skripty"));
        QCOMPARE(q.FieldByName(QStringLiteral("GComment")).AsString(), QStringLiteral("pozn."));
        q.Next();
        QCOMPARE(q.FieldByName(QStringLiteral("UserName")).AsString().trimmed(), QStringLiteral("svoboda"));
        // An omitted category is stored as NULL.
        QVERIFY(q.FieldByName(QStringLiteral("GCategory")).IsNull());
    }

    // One engine is enough, because the insert and edit states belong to the data set and not to
    // the database.
    void dataSetStates()
    {
        TADOConnection* c = m_engines.sqlite.get();
        QCOMPARE(run(c, QStringLiteral("var q: TADOQuery;\n"
                                       "begin q := TADOQuery.Create(nil); q.Connection := connection;\n"
                                       " q.SQL.Text := 'select * from Jidlo'; q.Open;\n"
                                       " Print(IsDataSetInInsertState(q)); Print(IsDataSetInEditState(q));\n"
                                       " q.Insert; Print(IsDataSetInInsertState(q)); Print(IsDataSetInEditState(q)); q.Cancel;\n"
                                       " q.Edit; Print(IsDataSetInInsertState(q)); Print(IsDataSetInEditState(q)); q.Cancel;\n"
                                       " q.Free; Print(IsDataSetInEditState(nil)); end.")),
                 QStringLiteral("False|False|True|False|False|True|Objekt není přiřazen (nil) na 7:10!"));
    }

    void publicVariables_data() { testdb::EngineConnections::addRows(); }
    void publicVariables()
    {
        ROW_CONNECTION(m_engines, c);
        // A closed or nil connection and a variable not yet stored all give the caller's default.
        // After '3' is stored, the stored value wins over the default '1'.
        QCOMPARE(run(c, QStringLiteral(
                            "var closed: TADOConnection;\n"
                            "begin closed := TADOConnection.Create(nil);\n"
                            " Print(GetPublicVarValueDefault(closed, 'REFEKTA', 'Porce', 'výchozí'));\n"
                            " Print(GetPublicVarValueDefault(nil, 'REFEKTA', 'Porce', 'výchozí')); closed.Free;\n"
                            " Print(GetPublicVarValueDefault(connection, 'REFEKTA', 'Porce', 'výchozí'));\n"
                            " SetPublicVarValueDefault(connection, 'REFEKTA', 'Porce', '3', '1', 'Počet porcí');\n"
                            " Print(GetPublicVarValueDefault(connection, 'REFEKTA', 'Porce', '1'));\n"
                            "end.")),
                 QStringLiteral("výchozí|výchozí|výchozí|3"));
        QCOMPARE(column(*c, QStringLiteral("select GComment from SYS_VAR where Name = 'Porce'")).toString(),
                 QStringLiteral("Počet porcí"));
        // An empty comment keeps the stored one; the default value deletes the variable.
        QCOMPARE(run(c, QStringLiteral("begin SetPublicVarValueDefault(connection, 'REFEKTA', 'Porce', '4', '1');\n"
                                       " Print(GetPublicVarValueDefault(connection, 'REFEKTA', 'Porce', '1')); end.")),
                 QStringLiteral("4"));
        QCOMPARE(column(*c, QStringLiteral("select GComment from SYS_VAR where Name = 'Porce'")).toString(),
                 QStringLiteral("Počet porcí"));
        // Storing '1' with '1' as the default removes the row. The read uses another default,
        // 'nic', because with '1' a deleted variable and a stored '1' would look the same.
        QCOMPARE(run(c, QStringLiteral("begin SetPublicVarValueDefault(connection, 'REFEKTA', 'Porce', '1', '1');\n"
                                       " Print(GetPublicVarValueDefault(connection, 'REFEKTA', 'Porce', 'nic')); end.")),
                 QStringLiteral("nic"));
        // The whole table is counted, so no other test may leave a variable behind.
        QCOMPARE(column(*c, QStringLiteral("select count(*) from SYS_VAR")).toInt(), 0);
    }

    void eventParameters()
    {
        // The two data sets show different names, Guláš and Řízek, so the output tells which event
        // a script sees.
        TADOQuery outer, inner;
        for (TADOQuery* q : {&outer, &inner}) {
            q->setConnection(m_engines.sqlite.get());
            q->SQL().setText(q == &outer ? QStringLiteral("select Nazev from Jidlo where ID = 1")
                                         : QStringLiteral("select Nazev from Jidlo where ID = 2"));
            q->Open();
        }
        // Prints the event code and then the name from the event's data set, or 'nil'. The same
        // text goes into the outer and the nested script.
        const QString show = QStringLiteral("Print('[' + getEventCode + ']'); if getEventDataSet = nil then Print('nil')"
                                            " else Print(getEventDataSet.FieldByName('Nazev').AsString);");
        QCOMPARE(run(nullptr, QStringLiteral("begin %1 end.").arg(show)), QStringLiteral("[]|nil"));

        ScriptRunner r;
        // The handler below appends the nested runner's output here, so the lines of both scripts
        // end up in the order in which they ran.
        QStringList& out = r.out;
        // An event raised from a running script, as the event manager raises it.
        r.s.AddMethod(QStringLiteral("procedure RaiseEvent(code: String)"), [&](TfsMethodHelper& h) {
            // Opens a second event on top of the running one. The two setters then fill this inner
            // event, and leaving the handler brings the outer one back.
            TfsEventScope scope(QString(), nullptr);
            TGEventParametersRTTIModule::SetEventCode(h.GetVParam(0).toString());
            TGEventParametersRTTIModule::SetEventDataSet(&inner);
            ScriptRunner nested;
            out.append(nested.run(QStringLiteral("begin %1 end.").arg(show)));
            return TfsVariant();
        });
        {
            TfsEventScope scope(QStringLiteral("AFTER_POST"), &outer);
            // arg replaces both places of %1, so the outer script reports its event before and
            // after RaiseEvent. Seeing AFTER_POST and Guláš again proves that the nested event
            // left nothing behind.
            QCOMPARE(r.run(QStringLiteral("begin %1 RaiseEvent('BEFORE_DELETE'); %1 end.").arg(show)),
                     QStringLiteral("[AFTER_POST]|Guláš|[BEFORE_DELETE]|Řízek|[AFTER_POST]|Guláš"));
        }
        QVERIFY(TfsEventScope::Current() == nullptr);
        // Outside an event there is nothing to set.
        TGEventParametersRTTIModule::SetEventCode(QStringLiteral("LOST"));
        // The code set without an event was dropped, so a later script still sees an empty code
        // and nil.
        QCOMPARE(run(nullptr, QStringLiteral("begin %1 end.").arg(show)), QStringLiteral("[]|nil"));
    }

    // A script that keeps the event's data set past the event gets an error,
    // whether the data set is gone or still lives.
    void keptEventDataSet()
    {
        // Held by a pointer so that the test can destroy the data set in the middle of an event.
        auto query = std::make_unique<TADOQuery>();
        query->setConnection(m_engines.sqlite.get());
        query->SQL().setText(QStringLiteral("select Nazev from Jidlo where ID = 1"));
        query->Open();
        ScriptRunner r;
        // The script is compiled once and its procedures are called one by one. The global
        // variable `kept` keeps its value between the calls, which a new run() would not allow.
        r.s.SetLines(QStringLiteral("var kept: TDataSet;\n"
                                    "procedure Keep; begin kept := getEventDataSet; Print(kept.FieldByName('Nazev').AsString); end;\n"
                                    "procedure Use; begin Print(kept.FieldByName('Nazev').AsString); end;\n"
                                    "begin end."));
        QVERIFY(r.s.Compile());
        {
            TfsEventScope scope(QStringLiteral("OPEN"), query.get());
            r.s.CallFunction(QStringLiteral("Keep"));
            r.s.CallFunction(QStringLiteral("Use"));
        }
        QCOMPARE(r.out, QStringList({QStringLiteral("Guláš"), QStringLiteral("Guláš")}));
        // The query is still alive and open here. The end of the event alone makes the kept
        // reference invalid.
        QVERIFY_THROWS_EXCEPTION(EfsScriptError, r.s.CallFunction(QStringLiteral("Use")));
        QVERIFY(r.s.ErrorMsg().startsWith(QStringLiteral("Neplatný odkaz na objekt")));
        // The same data set in a later event is a new handle; the kept one stays gone.
        {
            TfsEventScope scope(QStringLiteral("CLOSE"), query.get());
            QVERIFY_THROWS_EXCEPTION(EfsScriptError, r.s.CallFunction(QStringLiteral("Use")));
            r.s.CallFunction(QStringLiteral("Keep"));
            // Keep has just fetched a valid reference from the running event. Destroying the data
            // set has to invalidate that one too, so that Use reports an error instead of reading
            // freed memory.
            query.reset();
            QVERIFY_THROWS_EXCEPTION(EfsScriptError, r.s.CallFunction(QStringLiteral("Use")));
        }
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include is required
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestScriptDB)
#include "tst_script_db.moc"
