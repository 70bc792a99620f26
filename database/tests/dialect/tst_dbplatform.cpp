/*
 * Checks the SQL dialect layer: recognising the engine from a connection text or provider name,
 * and writing dates, values, date functions and concatenation in that engine's syntax. Most tests
 * are tables that compare generated text with the exact expected string. The SQLite expressions
 * are also run in an in-memory database after the dialect functions are registered, and the
 * Firebird ones on a server when the environment names one. Another test opens real connections to
 * show that they register the functions themselves.
 */
#include "database/DBPlatform.h"
#include "foundation/Exceptions.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

// Lets the enum travel through QVariant, which the addColumn() and QFETCH() calls with this type
// rely on.
Q_DECLARE_METATYPE(TConnectedDatabaseType)

namespace {
// Leaving out the time gives midnight, so D(y, m, d) is a whole day number.
TDateTime D(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return EncodeDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

// What the dialect needs of a connection: its text and provider name.
struct FakeConnection {
    // Initialised as an aggregate in this order: text first, then provider name.
    QString text;
    QString provider;
    QString ConnectionString() const { return text; }
    QString Provider() const { return provider; }
};

// Returns the first column of the first row as text. A failed prepare gives "error: ..." and SQL
// NULL gives "NULL", so both show up in the caller's comparison instead of looking like an empty
// string.
QString sqliteText(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    // Held in a variable because sqlite3_prepare_v2() reads straight from this buffer; -1 makes it
    // read up to the terminating zero.
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), -1, &st, nullptr) != SQLITE_OK)
        return QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
    QString out;
    // The type is asked for before the text: sqlite3_column_text() may convert the value, after
    // which the type is no longer defined, and for NULL it returns a null pointer.
    if (sqlite3_step(st) == SQLITE_ROW)
        out = sqlite3_column_type(st, 0) == SQLITE_NULL
                  ? QStringLiteral("NULL")
                  : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // An open statement would make the caller's sqlite3_close() fail with SQLITE_BUSY. The text
    // has already been copied into out, so it survives this call.
    sqlite3_finalize(st);
    return out;
}
} // namespace

class TestDBPlatform : public QObject {
    Q_OBJECT
private slots:
    // The Provider item in the text comes first; the separate name counts only when that item is
    // missing or empty. The expected numbers are the integer values of TConnectedDatabaseType, so
    // reordering its enumerators breaks these rows.
    void providers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("expected"); // -1: refused
        QTest::newRow("Jet in the text wins") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb" << "SQLOLEDB" << 0;
        // The version suffix does not matter: SQLOLEDB.1 here and SQLOLEDB in the next row both
        // give 1.
        QTest::newRow("no Provider key: the name decides") << "Data Source=srv" << "SQLOLEDB.1" << 1;
        QTest::newRow("empty Provider value: the name decides") << "Provider=;Data Source=srv" << "SQLOLEDB" << 1;
        QTest::newRow("SQL Server") << "Provider=SQLOLEDB.1;Password=x;User ID=sa" << "" << 1;
        QTest::newRow("LCPI Firebird") << "Provider=LCPI.IBProvider.3;Location=db" << "" << 2;
        QTest::newRow("IBOLE") << "Provider=ibole;Location=db" << "" << 2;
        QTest::newRow("sibprovider") << "Provider=SIBProvider" << "" << 2;
        QTest::newRow("OraOLEDB.Oracle") << "Provider=OraOLEDB.Oracle;Data Source=x" << "" << 3;
        QTest::newRow("MSDAORA") << "Provider=MSDAORA.1" << "" << 3;
        QTest::newRow("ASAProv") << "Provider=ASAProv.90" << "" << 4;
        // MSDASQL is the general bridge to ODBC and says nothing about the engine, so the driver
        // text decides. The next row, with another driver, is refused.
        QTest::newRow("MSDASQL with Sybase driver") << "Provider=MSDASQL;Driver={Adaptive Server Anywhere 9.0 sybase}"
                                                    << "" << 4;
        QTest::newRow("MSDASQL without Sybase") << "Provider=MSDASQL;Driver={SQL Server}" << "" << -1;
        QTest::newRow("SQLite file") << "Provider=SQLite;Data Source=/var/lib/refekta/a.db" << "" << 5;
        QTest::newRow("quoted provider value") << "Provider=\"SQLite\";Data Source=a" << "" << 5;
        QTest::newRow("provider key in any letter case") << "PROVIDER=sqloledb" << "" << 1;
        // The key here is "Provider " with a blank, which does not match. The text counts as
        // having no provider, and the name SQLite gives 5.
        QTest::newRow("blank before = is no key") << "Provider =SQLOLEDB" << "SQLite" << 5;
        QTest::newRow("unknown") << "Provider=Foo" << "" << -1;
        QTest::newRow("nothing at all") << "" << "" << -1;
    }
    void providers()
    {
        QFETCH(QString, text);
        QFETCH(QString, provider);
        QFETCH(int, expected);
        if (expected >= 0) {
            QCOMPARE(int(GetDatabaseTypeFromConnectionString(text, provider)), expected);
            // The template overload reads the same two strings through the connection object and
            // has to agree with the plain function.
            QCOMPARE(int(GetConnectedDatabaseType(FakeConnection{text, provider})), expected);
        } else {
            QVERIFY_THROWS_EXCEPTION(Exception, GetDatabaseTypeFromConnectionString(text, provider));
        }
    }

    // The error repeats the connection text, so password values must be blanked in it first. The
    // key, its letter case and the other items stay as they were.
    void unsupportedProviderMessage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain password") << "Provider=Foo;Password=tajne;User ID=sa" << "Provider=Foo;Password=;User ID=sa";
        // Blanking only up to the first semicolon would leave b=c" in the message; the value ends
        // at its closing quote.
        QTest::newRow("quoted password with ;") << "Provider=Foo;Password=\"a;b=c\";User ID=sa"
                                                << "Provider=Foo;Password=;User ID=sa";
        QTest::newRow("PWD and Jet password") << "Provider=Foo;PWD=x;Jet OLEDB:Database Password=y"
                                              << "Provider=Foo;PWD=;Jet OLEDB:Database Password=";
        QTest::newRow("last item") << "Provider=Foo;password=x" << "Provider=Foo;password=";
    }
    void unsupportedProviderMessage()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        try {
            GetDatabaseTypeFromConnectionString(text, QString());
            QFAIL("no error");
        } catch (const Exception& e) {
            // The catch also takes derived classes, so the class name is compared to make sure
            // that it is the base class itself.
            QCOMPARE(QString::fromLatin1(e.ClassName()), QStringLiteral("Exception"));
            QCOMPARE(e.Message(), QStringLiteral("Nepodporovaná DB platforma, nebo řetězec spojení!\r") + shown);
        }
    }

    // The first rows share one value with 120 ms, which shows who keeps the fraction: SQL Server,
    // Firebird, Sybase and SQLite do, Access and Oracle drop it.
    void literals_data()
    {
        QTest::addColumn<TConnectedDatabaseType>("db");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("dateTime");
        QTest::addColumn<QString>("date");
        const double v = D(2024, 3, 5, 14, 7, 9, 120);
        QTest::newRow("Access") << cdtAccess << v << "#3/5/2024 14.07.09#" << "#3/5/2024#";
        QTest::newRow("SQL Server") << cdtMSSQL << v << "{ ts '2024-03-05 14:07:09.120'}" << "{ d '2024-03-05'}";
        QTest::newRow("Firebird") << cdtFirebird << v << "'2024-03-05 14:07:09.120'" << "'2024-03-05'";
        QTest::newRow("Oracle") << cdtOracle << v
                                << "TO_DATE('2024-03-05 14:07:09','YYYY-MM-DD HH24:MI:SS')"
                                << "TO_DATE('2024-03-05','YYYY-MM-DD')";
        QTest::newRow("Sybase") << cdtSybaseASA << v << "'2024-03-05 14:07:09.120'" << "'2024-03-05'";
        // A SQLite date literal carries a midnight time, so it has the same layout as a date-time
        // and compares correctly as text.
        QTest::newRow("SQLite keeps milliseconds") << cdtSQLite << v << "'2024-03-05 14:07:09.120'"
                                                   << "'2024-03-05 00:00:00'";
        // SQLite leaves the fraction out when it is zero; Firebird writes .000 even then, as the
        // last row shows.
        QTest::newRow("SQLite without milliseconds") << cdtSQLite << D(2024, 12, 31, 23, 59, 59)
                                                     << "'2024-12-31 23:59:59'" << "'2024-12-31 00:00:00'";
        // Zero is a real date, 30 December 1899, unless the caller asks for zero to be written as
        // NULL.
        QTest::newRow("Access day 0") << cdtAccess << 0.0 << "#12/30/1899 00.00.00#" << "#12/30/1899#";
        QTest::newRow("SQLite time of day") << cdtSQLite << 0.5 << "'1899-12-30 12:00:00'" << "'1899-12-30 00:00:00'";
        // The day number is negative here. The time must still come out as 06:00 on 1 June, not
        // counted backwards from midnight.
        QTest::newRow("SQLite before 1899") << cdtSQLite << D(1850, 6, 1, 6) << "'1850-06-01 06:00:00'"
                                            << "'1850-06-01 00:00:00'";
        // The year is padded to four digits; "5-01-02" would not be a valid date literal.
        QTest::newRow("Firebird year 5") << cdtFirebird << D(5, 1, 2) << "'0005-01-02 00:00:00.000'" << "'0005-01-02'";
    }
    void literals()
    {
        QFETCH(TConnectedDatabaseType, db);
        QFETCH(double, value);
        QFETCH(QString, dateTime);
        QFETCH(QString, date);
        QCOMPARE(DB_DateTimeToSQLConst(db, false, value), dateTime);
        QCOMPARE(DB_DateToSQLConst(db, false, value), date);
        // The second argument turns a zero value into NULL; with false, as above, zero is written
        // as a date.
        QCOMPARE(DB_DateTimeToSQLConst(db, true, 0.0), QStringLiteral("NULL"));
        QCOMPARE(DB_DateToSQLConst(db, true, 0.0), QStringLiteral("NULL"));
        // With the flag set, other values must be written as usual. The zero row is left out
        // because it gives NULL, which has just been checked.
        if (value != 0)
            QCOMPARE(DB_DateTimeToSQLConst(db, true, value), dateTime);
    }

    // 1e10 days is some 27 million years, far beyond a four-digit year, and NaN is no date at all.
    // Both must throw instead of producing a literal that the server would misread or reject.
    void invalidDateLiteral()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, DB_DateTimeToSQLConst(cdtSQLite, false, 1e10));
        QVERIFY_THROWS_EXCEPTION(EConvertError, DB_DateToSQLConst(cdtFirebird, false, std::nan("")));
    }

    // f and n are plain text that is placed into the expression, so a caller can pass a column
    // name, a literal or a whole expression.
    void functions_data()
    {
        QTest::addColumn<TConnectedDatabaseType>("db");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("addYear");
        QTest::addColumn<QString>("addMonth");
        QTest::addColumn<QString>("addDay");
        QTest::addColumn<QString>("concat");
        QTest::newRow("Access") << cdtAccess << "YEAR(f)" << "MONTH(f)" << "DAY(f)" << "DATEADD(\"yyyy\",n,f)"
                                << "DATEADD(\"m\",n,f)" << "DATEADD(\"d\",n,f)" << "+";
        QTest::newRow("SQL Server") << cdtMSSQL << "YEAR(f)" << "MONTH(f)" << "DAY(f)" << "DATEADD(year,n,f)"
                                    << "DATEADD(month,n,f)" << "DATEADD(day,n,f)" << "+";
        QTest::newRow("Firebird") << cdtFirebird << "EXTRACT(YEAR FROM f)" << "EXTRACT(MONTH FROM f)"
                                  << "EXTRACT(DAY FROM f)" << "DATEADD(YEAR,n,f)" << "DATEADD(MONTH,n,f)"
                                  << "DATEADD(DAY,n,f)" << "||";
        // Oracle has no DATEADD: a year becomes twelve months, and a day is plain addition, in
        // parentheses so that it can stand inside a larger expression.
        QTest::newRow("Oracle") << cdtOracle << "EXTRACT(YEAR FROM f)" << "EXTRACT(MONTH FROM f)"
                                << "EXTRACT(DAY FROM f)" << "ADD_MONTHS(f,12*n)" << "ADD_MONTHS(f,n)" << "(f+n)"
                                << "||";
        QTest::newRow("Sybase") << cdtSybaseASA << "YEAR(f)" << "MONTH(f)" << "DAY(f)" << "DATEADD(year,n,f)"
                                << "DATEADD(month,n,f)" << "DATEADD(day,n,f)" << "+";
        // strftime() returns text, hence the casts. ADDYEAR and ADDMONTH are not built into SQLite
        // and exist only after RegisterSQLiteDialectFunctions(). The parentheses around n matter
        // because || binds tighter than +: without them 1+2 would be read as 1 + '2 days'.
        QTest::newRow("SQLite") << cdtSQLite << "CAST(strftime('%Y', f) AS INTEGER)"
                                << "CAST(strftime('%m', f) AS INTEGER)" << "CAST(strftime('%d', f) AS INTEGER)"
                                << "ADDYEAR(f,n)" << "ADDMONTH(f,n)" << "datetime(f, (n) || ' days')" << "||";
    }
    void functions()
    {
        QFETCH(TConnectedDatabaseType, db);
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, addYear);
        QFETCH(QString, addMonth);
        QFETCH(QString, addDay);
        QFETCH(QString, concat);
        const QString f = QStringLiteral("f"), n = QStringLiteral("n");
        QCOMPARE(SQLFunc_ExtractYear(db, f), year);
        QCOMPARE(SQLFunc_ExtractMonth(db, f), month);
        QCOMPARE(SQLFunc_ExtractDay(db, f), day);
        QCOMPARE(SQLFunc_AddYear(db, f, n), addYear);
        QCOMPARE(SQLFunc_AddMonth(db, f, n), addMonth);
        QCOMPARE(SQLFunc_AddDay(db, f, n), addDay);
        QCOMPARE(SQL_StrConcatOperator(db), concat);
    }

    // Only a double bar outside a string literal is an operator. Engines whose own operator is ||
    // get the text back unchanged.
    void concatReplacement_data()
    {
        QTest::addColumn<TConnectedDatabaseType>("db");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Access") << cdtAccess << "a || b" << "a + b";
        QTest::newRow("inside quotes") << cdtAccess << "'x||y' || z" << "'x||y' + z";
        // The doubled quote closes and at once reopens the literal, so the bars after s are still
        // inside and only the last pair is replaced.
        QTest::newRow("doubled quote stays inside") << cdtMSSQL << "'it''s||' || a" << "'it''s||' + a";
        QTest::newRow("single bar kept") << cdtAccess << "a | b" << "a | b";
        // Pairs are taken from the left: the first two bars become + and the third is left over.
        QTest::newRow("three bars") << cdtAccess << "a|||b" << "a+|b";
        QTest::newRow("Firebird keeps ||") << cdtFirebird << "a||b" << "a||b";
        QTest::newRow("SQLite keeps ||") << cdtSQLite << "a||'|'" << "a||'|'";
    }
    void concatReplacement()
    {
        QFETCH(TConnectedDatabaseType, db);
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(ReplaceConcatOperator(db, sql), expected);
    }

    void concatReplacementInList()
    {
        // A literal that spans lines stays one literal.
        QStringList sql{QStringLiteral("select 'a||"), QStringLiteral("b' || c"), QStringLiteral("from T")};
        // The quote state carries over from line to line: the first line opens the literal and b'
        // in the second closes it, so only the bars before c change. The list is edited in place.
        ReplaceConcatOperatorInList(cdtMSSQL, sql);
        QCOMPARE(sql, (QStringList{QStringLiteral("select 'a||"), QStringLiteral("b' + c"), QStringLiteral("from T")}));
        QStringList empty;
        ReplaceConcatOperatorInList(cdtMSSQL, empty);
        // An empty list must stay empty and not turn into a list with one empty line.
        QVERIFY(empty.isEmpty());
    }

    // The engine is passed as an int because -1 has to stand for "no connection", which the enum
    // cannot express; variants() turns it into an empty optional.
    void variants_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("emptyToNull");
        QTest::addColumn<int>("db"); // -1: no connection
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QVariant(QStringLiteral("O'Neil")) << true << -1 << "'O''Neil'";
        QTest::newRow("empty text") << QVariant(QString()) << true << -1 << "NULL";
        QTest::newRow("empty text kept") << QVariant(QString()) << false << -1 << "''";
        QTest::newRow("null") << QVariant() << true << -1 << "NULL";
        // A QVariant that has a type but no value must give NULL, not the type's default of 0.
        QTest::newRow("typed null") << QVariant(QMetaType(QMetaType::Int)) << true << -1 << "NULL";
        QTest::newRow("int") << QVariant(-42) << true << -1 << "-42";
        // This is 2^53 + 1, which a double cannot hold; a detour through floating point would
        // print a number ending in 992.
        QTest::newRow("int64") << QVariant(qint64(9007199254740993LL)) << true << -1 << "9007199254740993";
        QTest::newRow("double") << QVariant(2.5) << true << -1 << "2.5";
        // Doubles are written with at most 15 significant digits.
        QTest::newRow("15 digits") << QVariant(1.0 / 3.0) << true << -1 << "0.333333333333333";
        // Access stores true as -1, so a comparison with 1 would find nothing there. The other
        // engines shown here, and a call without a connection, use 1.
        QTest::newRow("true on Access") << QVariant(true) << true << int(cdtAccess) << "-1";
        QTest::newRow("true on Firebird") << QVariant(true) << true << int(cdtFirebird) << "1";
        QTest::newRow("true on SQLite") << QVariant(true) << true << int(cdtSQLite) << "1";
        QTest::newRow("true without connection") << QVariant(true) << true << -1 << "1";
        QTest::newRow("false on Access") << QVariant(false) << true << int(cdtAccess) << "0";
        QTest::newRow("date-time on SQLite") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)))
                                             << true << int(cdtSQLite) << "'2024-03-05 14:07:09'";
        // A QDate goes through the date-time form, so the literal has a midnight time, unlike the
        // one from DB_DateToSQLConst().
        QTest::newRow("date writes the time too") << QVariant(QDate(2024, 3, 5)) << true << int(cdtFirebird)
                                                  << "'2024-03-05 00:00:00.000'";
        // A time without a date is placed on day 0, 30 December 1899, the same as the value 0.5 in
        // literals_data().
        QTest::newRow("time on SQLite") << QVariant(QTime(6, 30)) << true << int(cdtSQLite) << "'1899-12-30 06:30:00'";
    }
    void variants()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, emptyToNull);
        QFETCH(int, db);
        QFETCH(QString, expected);
        const std::optional<TConnectedDatabaseType> engine =
            db < 0 ? std::nullopt : std::optional<TConnectedDatabaseType>(TConnectedDatabaseType(db));
        QCOMPARE(DB_VariantToSQLConst(engine, value, emptyToNull), expected);
    }

    void variantNumbersUnderDecimalComma()
    {
        // Guards the next check: only with a comma as the separator does it prove that SQL numbers
        // ignore the regional settings. A comma in the SQL would split one value into two.
        QCOMPARE(FormatSettings().DecimalSeparator, QLatin1Char(','));
        QCOMPARE(DB_VariantToSQLConst(std::nullopt, QVariant(-1234.125)), QStringLiteral("-1234.125"));
    }

    void variantErrors()
    {
        const QString text = QStringLiteral("Špatný datový typ v metodě VariantToSQLConst!");
        // The date fails only because there is no engine to choose its format. The byte array, the
        // list and NaN have no literal form here. All four give the same message.
        const QVariant values[] = {QVariant(QDate(2024, 1, 1)), QVariant(QByteArray("x")),
                                   QVariant(QStringList{QStringLiteral("a")}), QVariant(std::nan(""))};
        for (const QVariant& v : values) {
            try {
                DB_VariantToSQLConst(std::nullopt, v);
                QFAIL(qPrintable(QStringLiteral("no error for ") + QString::fromLatin1(v.typeName())));
            } catch (const Exception& e) {
                QCOMPARE(e.Message(), text);
            }
        }
        // Through a connection object: the engine is asked for only when a date needs it.
        const FakeConnection unknown{QStringLiteral("Provider=Foo"), QString()};
        // Provider=Foo would throw if the engine were looked up, so this passes only when an
        // integer is written without asking.
        QCOMPARE(DB_VariantToSQLConst(&unknown, QVariant(7)), QStringLiteral("7"));
        QVERIFY_THROWS_EXCEPTION(Exception, DB_VariantToSQLConst(&unknown, QVariant(QDate(2024, 1, 1))));
        // The null pointer needs a typed variable, as a bare nullptr would not tell the template
        // which connection type is meant. It counts as having no engine.
        const FakeConnection* none = nullptr;
        QVERIFY_THROWS_EXCEPTION(Exception, DB_VariantToSQLConst(none, QVariant(QDate(2024, 1, 1))));
        const FakeConnection access{QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0"), QString()};
        // A Boolean depends on the engine too: the Jet text leads to Access and so to -1.
        QCOMPARE(DB_VariantToSQLConst(&access, QVariant(true)), QStringLiteral("-1"));
    }

    // Each expression is built by the dialect functions and then evaluated by SQLite itself. A day
    // that the target month does not have is cut back to its last day: 31 January plus one month
    // is 28 February.
    void sqliteFunctions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("expected");
        const QString jan31 = DB_DateToSQLConst(cdtSQLite, false, D(2013, 1, 31));
        QTest::newRow("31 January + 1 month") << SQLFunc_AddMonth(cdtSQLite, jan31, QStringLiteral("1"))
                                              << "2013-02-28 00:00:00";
        QTest::newRow("leap year") << SQLFunc_AddMonth(cdtSQLite, DB_DateToSQLConst(cdtSQLite, false, D(2012, 1, 31)),
                                                       QStringLiteral("1"))
                                   << "2012-02-29 00:00:00";
        // Thirteen months back from March 2013 is February 2012, a leap year, so day 31 becomes
        // 29. The time stays, including its milliseconds.
        QTest::newRow("-13 months keeps the time")
            << SQLFunc_AddMonth(cdtSQLite, DB_DateTimeToSQLConst(cdtSQLite, false, D(2013, 3, 31, 10, 30, 0, 250)),
                                QStringLiteral("-13"))
            << "2012-02-29 10:30:00.250";
        QTest::newRow("29 February + 1 year") << SQLFunc_AddYear(cdtSQLite, QStringLiteral("'2012-02-29 08:00:00'"),
                                                                 QStringLiteral("1"))
                                              << "2013-02-28 08:00:00";
        // The count is evaluated by SQLite before the function sees it: 2*3 adds six years. An
        // input without a time comes back with midnight.
        QTest::newRow("count as expression") << SQLFunc_AddYear(cdtSQLite, QStringLiteral("'2012-05-01'"),
                                                                 QStringLiteral("2*3"))
                                             << "2018-05-01 00:00:00";
        // Shows the parentheses from SQLFunc_AddDay() at work: 31 January plus (1+2) days is 3
        // February.
        QTest::newRow("days") << SQLFunc_AddDay(cdtSQLite, jan31, QStringLiteral("1+2")) << "2013-02-03 00:00:00";
        QTest::newRow("negative days") << SQLFunc_AddDay(cdtSQLite, jan31, QStringLiteral("-31")) << "2012-12-31 00:00:00";
        // SQLite does not treat the text '2013' as equal to the number 2013, so without the cast
        // this comparison would give 0.
        QTest::newRow("year is a number") << SQLFunc_ExtractYear(cdtSQLite, jan31) + QStringLiteral(" = 2013") << "1";
        QTest::newRow("month is a number") << SQLFunc_ExtractMonth(cdtSQLite, jan31) + QStringLiteral(" = 1") << "1";
        QTest::newRow("day is a number") << SQLFunc_ExtractDay(cdtSQLite, jan31) + QStringLiteral(" = 31") << "1";
        QTest::newRow("NULL date") << SQLFunc_AddMonth(cdtSQLite, QStringLiteral("NULL"), QStringLiteral("1")) << "NULL";
        // Text that is no date gives NULL, as a NULL date does, and does not abort the query.
        QTest::newRow("no date") << SQLFunc_AddMonth(cdtSQLite, QStringLiteral("'abc'"), QStringLiteral("1")) << "NULL";
        // The year 10000 would need five digits and would no longer sort correctly as text, so the
        // result is NULL.
        QTest::newRow("beyond 9999") << SQLFunc_AddYear(cdtSQLite, QStringLiteral("'9999-06-01'"), QStringLiteral("1"))
                                     << "NULL";
        // The literal and the function result share one layout, so comparing them as text is also
        // comparing them in time: 00:00:01 is later than 00:00:00 on the same day.
        QTest::newRow("literal compares as text")
            << DB_DateTimeToSQLConst(cdtSQLite, false, D(2013, 2, 28, 0, 0, 1)) + QStringLiteral(" > ")
                   + SQLFunc_AddMonth(cdtSQLite, jan31, QStringLiteral("1"))
            << "1";
        QTest::newRow("concatenation") << QStringLiteral("'a' ") + SQL_StrConcatOperator(cdtSQLite) + QStringLiteral(" 'b'")
                                       << "ab";
    }
    void sqliteFunctions()
    {
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        // Functions are registered per connection, and this database is new for each row. Without
        // this call ADDYEAR and ADDMONTH would be unknown when the statement is prepared.
        QCOMPARE(RegisterSQLiteDialectFunctions(db), SQLITE_OK);
        const QString got = sqliteText(db, QStringLiteral("SELECT ") + expression);
        // Closed before the comparison, because a failing QCOMPARE leaves the function at once.
        sqlite3_close(db);
        QCOMPARE(got, expected);
    }

    // Nothing is registered by hand here, so the query works only if Open() has added the dialect
    // functions to the connection.
    void connectionsGetTheFunctions()
    {
        // Declared first and therefore destroyed last, after the connections that have files open
        // in this directory.
        QTemporaryDir dir;
        TADOConnection connection;
        connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath("d.db")));
        connection.Open();
        TADOQuery q;
        q.setConnection(&connection);
        q.SQL().setText(QStringLiteral("SELECT ") + SQLFunc_AddMonth(cdtSQLite, QStringLiteral("'2024-01-31 00:00:00'"),
                                                                    QStringLiteral("1")) + QStringLiteral(" AS D"));
        q.Open();
        // Only the date part is compared, so the check does not depend on how the field formats
        // the time.
        QCOMPARE(q.FieldByName(QStringLiteral("D")).AsString().left(10), QStringLiteral("2024-02-29"));

        // A Jet text opens a SQLite file, and the dialect follows the file.
        TADOConnection jet;
        jet.setConnectionString(
            QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(dir.filePath("j.db")));
        jet.Open();
        // The text alone would give cdtAccess, as jet names the Jet provider. The overload for a
        // real connection must report the engine that is really behind it, or the SQL would be
        // written in the wrong dialect.
        QCOMPARE(GetConnectedDatabaseType(jet), cdtSQLite);
        QCOMPARE(GetConnectedDatabaseType(connection), cdtSQLite);
    }

    void firebirdFunctions()
    {
        const QByteArray host = qgetenv("FB_HOST");
        const QByteArray path = qgetenv("FB_DATABASE");
        if (host.isEmpty() || path.isEmpty()) {
            // On a build server a missing configuration is a failure, so the test cannot drop out
            // unnoticed; elsewhere it is skipped.
            if (qgetenv("CI") == "true")
                QFAIL("FB_HOST and FB_DATABASE are not set");
            QSKIP("No Firebird server (FB_HOST, FB_DATABASE unset)");
        }
        {
            // The block makes db and q go out of scope before removeDatabase() below, which
            // requires that no handle or query still uses the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("dialect"));
            db.setHostName(QString::fromLocal8Bit(host));
            db.setPort(qEnvironmentVariableIntValue("FB_PORT"));
            db.setDatabaseName(QString::fromLocal8Bit(path));
            db.setUserName(qEnvironmentVariable("FB_USER"));
            db.setPassword(qEnvironmentVariable("FB_PASSWORD"));
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            // A quoted literal is just text to Firebird, so it is cast to a date type before
            // EXTRACT and DATEADD use it. The stamp below is cast to TIMESTAMP to keep its time.
            const QString jan31 =
                QStringLiteral("CAST(") + DB_DateToSQLConst(cdtFirebird, false, D(2013, 1, 31)) + QStringLiteral(" AS DATE)");
            const QString stamp = QStringLiteral("CAST(")
                                  + DB_DateTimeToSQLConst(cdtFirebird, false, D(2012, 2, 29, 10, 30, 5))
                                  + QStringLiteral(" AS TIMESTAMP)");
            QSqlQuery q(db);
            // RDB$DATABASE has exactly one row, so the SELECT returns the expressions once.
            // Passing all parts in one arg() call replaces the markers in a single pass, and a
            // percent sign inside a part is not taken for a marker.
            const QString sql = QStringLiteral("SELECT %1, %2, %3, %4, %5, %6, 'a' %7 'b' FROM RDB$DATABASE")
                                    .arg(SQLFunc_AddMonth(cdtFirebird, jan31, QStringLiteral("1")),
                                         SQLFunc_AddYear(cdtFirebird, stamp, QStringLiteral("1")),
                                         SQLFunc_AddDay(cdtFirebird, jan31, QStringLiteral("1+2")),
                                         SQLFunc_ExtractYear(cdtFirebird, jan31), SQLFunc_ExtractMonth(cdtFirebird, jan31),
                                         SQLFunc_ExtractDay(cdtFirebird, jan31), SQL_StrConcatOperator(cdtFirebird));
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text() + QStringLiteral("\n") + sql));
            QVERIFY(q.next());
            // Firebird cuts the day back in the same way as the SQLite functions do in
            // sqliteFunctions_data(), so both engines agree on 28 February.
            QCOMPARE(q.value(0).toDate(), QDate(2013, 2, 28));
            // Firebird 3 drops the fraction of a second when it adds months or years.
            QCOMPARE(q.value(1).toDateTime(), QDateTime(QDate(2013, 2, 28), QTime(10, 30, 5)));
            QCOMPARE(q.value(2).toDate(), QDate(2013, 2, 3));
            QCOMPARE(q.value(3).toInt(), 2013);
            QCOMPARE(q.value(4).toInt(), 1);
            QCOMPARE(q.value(5).toInt(), 31);
            QCOMPARE(q.value(6).toString(), QStringLiteral("ab"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("dialect"));
    }
};

// Creates a QCoreApplication, which Qt needs to load its SQL driver plugins, but no GUI.
QTEST_GUILESS_MAIN(TestDBPlatform)
#include "tst_dbplatform.moc"
