/*
 * Data-driven Qt tests for two text formats: connection strings built from key=value items with
 * semicolons between them, and the date text kept in SQLite. Each slot ending in _data fills a
 * table, and the slot with the same name but no suffix runs once per row. Quoting and dates are
 * also checked as round trips, so what one function writes another has to read back.
 */
#include "foundation/ConnectionStringText.h"
#include "foundation/Exceptions.h"
#include "foundation/SQLiteDateText.h"

#include <QtTest>

class TestConnectionText : public QObject {
    Q_OBJECT
private slots:
    void values_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Keys are compared without regard to case: "user id" finds "User ID".
        QTest::newRow("plain") << "Provider=X;User ID=sa" << "user id" << "sa";
        // A blank before = belongs to the key, so "User ID " is not "User ID" and the lookup ends
        // as for an absent key.
        QTest::newRow("blank before = is another key") << "User ID =sa" << "User ID" << "";
        QTest::newRow("old texts unchanged") << "Password= a b ;x=1" << "Password" << " a b ";
        // Only the first = divides an item; later ones are part of the value.
        QTest::newRow("= inside an old value") << "Password=a=b;x=1" << "Password" << "a=b";
        QTest::newRow("double quotes") << "Password=\"a;b\";User ID=sa" << "password" << "a;b";
        QTest::newRow("single quotes") << "Password='a\"b';User ID=sa" << "password" << "a\"b";
        // Inside double quotes a doubled quote stands for one quote and a semicolon does not end
        // the item.
        QTest::newRow("doubled quote") << "Password=\"a\"\"b;c\"" << "password" << "a\"b;c";
        // Cutting at every semicolon would find the User ID inside the quoted password first.
        QTest::newRow("quoted key does not leak") << "Password=\"x;User ID=evil\";User ID=sa" << "user id" << "sa";
        // With no closing quote the value is read as unquoted: it runs to the next semicolon and
        // keeps its opening quote.
        QTest::newRow("unclosed quote reads as old text") << "Password=\"abc;User ID=sa" << "password" << "\"abc";
        QTest::newRow("empty quoted") << "Password=\"\";x=1" << "password" << "";
        QTest::newRow("first of two") << "a=1;A=2" << "a" << "1";
        QTest::newRow("last item") << "a=1;b=2" << "b" << "2";
        QTest::newRow("empty items") << ";;a=1;" << "a" << "1";
        // An absent key reads the same as a key with an empty value, so a caller cannot tell them
        // apart by this result.
        QTest::newRow("absent") << "a=1" << "b" << "";
        QTest::newRow("empty text") << "" << "a" << "";
    }
    void values()
    {
        // QFETCH looks up the column by the variable's name and needs the type given to addColumn.
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QCOMPARE(ConnectionStringValue(text, key), value);
    }

    void quoting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "sa" << "sa";
        QTest::newRow("path") << "C:\\data\\a b.mdb" << "C:\\data\\a b.mdb";
        QTest::newRow("semicolon") << "a;b" << "\"a;b\"";
        QTest::newRow("equals") << "a=b" << "\"a=b\"";
        // Single quotes are chosen when the value has only double ones, so nothing needs doubling.
        // With both kinds, as in the next row, double quotes are used and the inner double quote
        // is doubled.
        QTest::newRow("double quote") << "a\"b" << "'a\"b'";
        QTest::newRow("both quotes") << "a\"b'c" << "\"a\"\"b'c\"";
        QTest::newRow("leading blank") << " a" << "\" a\"";
        QTest::newRow("empty") << "" << "";
    }
    void quoting()
    {
        QFETCH(QString, value);
        QFETCH(QString, written);
        QCOMPARE(QuoteConnectionStringValue(value), written);
        // The value stands before another item, so a quote closed in the wrong place would damage
        // the User ID too.
        const QString text = ComposeConnectionString({{QStringLiteral("Password"), value}, {QStringLiteral("User ID"), QStringLiteral("sa")}});
        QCOMPARE(ConnectionStringValue(text, QStringLiteral("Password")), value);
        QCOMPARE(ConnectionStringValue(text, QStringLiteral("User ID")), QStringLiteral("sa"));
        // A semicolon in the value that was left unquoted would give a third item.
        QCOMPARE(ParseConnectionString(text).size(), 2);
    }

    void masking_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("plain") << "Provider=X;Password=tajne;User ID=sa" << "Provider=X;Password=;User ID=sa";
        QTest::newRow("quoted") << "Password=\"a;b\";User ID=sa" << "Password=;User ID=sa";
        // Each password item is emptied, not just the first, while key spelling and item order
        // stay as they were.
        QTest::newRow("all password keys") << "PWD=1;Jet OLEDB:Database Password=2;pwd=3"
                                           << "PWD=;Jet OLEDB:Database Password=;pwd=";
        QTest::newRow("none") << "Provider=X;Data Source=db" << "Provider=X;Data Source=db";
        // Masking is wider than lookup here: the key with a blank before = still counts as a
        // password key, and the blank is kept.
        QTest::newRow("blank before =") << "Password =x" << "Password =";
    }
    void masking()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(MaskConnectionStringPasswords(text), masked);
    }

    void sqliteText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("dateTime");
        QTest::addColumn<QString>("date");
        QTest::newRow("seconds") << EncodeDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)) << "2024-03-05 14:07:09"
                                 << "2024-03-05 00:00:00";
        // Milliseconds are written only when there are some, and as three digits: 5 becomes .005.
        QTest::newRow("milliseconds") << EncodeDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 5))
                                      << "2024-03-05 14:07:09.005" << "2024-03-05 00:00:00";
        // Values count days from 1899-12-30 with the time as the fraction, so 0.25 is six in the
        // morning of day zero.
        QTest::newRow("time of day") << 0.25 << "1899-12-30 06:00:00" << "1899-12-30 00:00:00";
        // This value lies below zero. Day and time must still come apart correctly: cutting the
        // fraction must not move the date to 30 December.
        QTest::newRow("before 1899") << EncodeDateTime(QDate(1899, 12, 29), QTime(6, 0)) << "1899-12-29 06:00:00"
                                     << "1899-12-29 00:00:00";
        QTest::newRow("year 1") << EncodeDateTime(QDate(1, 1, 1)) << "0001-01-01 00:00:00" << "0001-01-01 00:00:00";
    }
    void sqliteText()
    {
        QFETCH(double, value);
        QFETCH(QString, dateTime);
        QFETCH(QString, date);
        QCOMPARE(SQLiteDateTimeString(value), dateTime);
        QCOMPARE(SQLiteDateString(value), date);
        TDateTime back = -1;
        QVERIFY(SQLiteDateTimeFromString(dateTime, back));
        // Compared as text, so a difference in the last bits of the double does not matter.
        QCOMPARE(SQLiteDateTimeString(back), dateTime);
    }

    void sqliteTextReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("normal");
        QTest::newRow("date alone") << "2013-01-31" << true << "2013-01-31 00:00:00";
        QTest::newRow("no seconds") << "2013-01-31 10:30" << true << "2013-01-31 10:30:00";
        QTest::newRow("ISO T") << "2013-01-31T10:30:05.250" << true << "2013-01-31 10:30:05.250";
        // The fraction is cut, not rounded: .123956 gives .123 and not .124.
        QTest::newRow("six fraction digits are cut") << "2013-01-31 10:30:05.123956" << true << "2013-01-31 10:30:05.123";
        QTest::newRow("31 February") << "2013-02-31" << false << "";
        QTest::newRow("hour 24") << "2013-02-01 24:00:00" << false << "";
        QTest::newRow("trailing text") << "2013-02-01 10:00:00 x" << false << "";
        QTest::newRow("empty fraction") << "2013-02-01 10:00:00." << false << "";
        QTest::newRow("short year") << "13-02-01" << false << "";
        QTest::newRow("year 0") << "0000-01-01" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void sqliteTextReading()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, normal);
        // A marker value: a failed read must leave the caller's variable as it was.
        TDateTime v = 123;
        QCOMPARE(SQLiteDateTimeFromString(text, v), ok);
        if (ok)
            QCOMPARE(SQLiteDateTimeString(v), normal);
        else
            QCOMPARE(v, 123.0);
    }

    void sqliteTextOfNoDate()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, SQLiteDateTimeString(std::nan("")));
        // Three million days from 1899 lead past the year 10000, which no longer fits a four-digit
        // year.
        QVERIFY_THROWS_EXCEPTION(EConvertError, SQLiteDateString(3e6));
    }
};

QTEST_APPLESS_MAIN(TestConnectionText)
#include "tst_connectiontext.moc"
