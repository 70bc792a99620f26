/*
 * Checks that numbers, dates, currency amounts, format strings and names convert and compare by
 * Czech conventions, such as a decimal comma and day.month.year dates. For the table-driven checks
 * Qt Test runs the slot with the _data suffix first, then calls the matching slot once per row,
 * and QFETCH reads the columns by name and type, so both must agree with addColumn. The remaining
 * slots hold their cases inline. The slots share no fields, so they can run singly or in any
 * order.
 */
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/NameCollation.h"
#include "foundation/RegionalSettings.h"

#include <QtTest>

class TestRegional : public QObject {
    Q_OBJECT
private slots:
    void floatTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("fraction") << 1.5 << "1,5";
        QTest::newRow("negative") << -2.25 << "-2,25";
        QTest::newRow("integral") << 100.0 << "100";
        QTest::newRow("zero") << 0.0 << "0";
        // The largest magnitude in the table still written in fixed form; the next row has one
        // digit more and switches to an exponent.
        QTest::newRow("15 digits") << 123456789012345.0 << "123456789012345";
        QTest::newRow("1e15 goes scientific") << 1e15 << "1E15";
        QTest::newRow("small fixed") << 0.0001 << "0,0001";
        QTest::newRow("smaller scientific") << 0.00001 << "1E-5";
        // The double sum is slightly above 0.3 (about 0.30000000000000004), so the tail disappears
        // only because the text is limited to 15 significant digits.
        QTest::newRow("rounded to 15 digits") << 0.1 + 0.2 << "0,3";
        QTest::newRow("third") << 1.0 / 3.0 << "0,333333333333333";
    }
    void floatTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FloatToStr(value), text);
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("comma") << "1,5" << true << 1.5;
        QTest::newRow("blanks around") << "  -3,25 " << true << -3.25;
        QTest::newRow("exponent") << "2,5E3" << true << 2500.0;
        // The decimal point must be refused rather than read as 1.5 or 15. In the rows with ok
        // false, value is a filler that is never compared.
        QTest::newRow("point is not the separator") << "1.5" << false << 0.0;
        QTest::newRow("thousands separator refused") << "1 000" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("overflow") << "1E999" << false << 0.0;
    }
    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        if (ok) {
            QCOMPARE(StrToFloat(text), value);
        } else {
            try {
                // The result is irrelevant here. If no exception comes, QFAIL records the failure
                // and leaves the slot.
                StrToFloat(text);
                QFAIL("no conversion error");
            } catch (const EConvertError& e) {
                // The message quotes the input unchanged, so the empty row expects a pair of
                // quotes with nothing between them.
                QCOMPARE(e.Message(), QStringLiteral("'%1' není platná číselná hodnota v plovoucí čárce").arg(text));
            }
        }
    }

    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << true << 42;
        QTest::newRow("negative") << "-7" << true << -7;
        QTest::newRow("hex dollar") << "$FF" << true << 255;
        QTest::newRow("hex 0x") << "0x10" << true << 16;
        QTest::newRow("max") << "2147483647" << true << 2147483647;
        // Written as a subtraction because 2147483648 does not fit in an int, so negating that
        // literal would not give an int expression.
        QTest::newRow("min") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("above max") << "2147483648" << false << 0;
        QTest::newRow("fraction") << "1,5" << false << 0;
        // Stricter than the float parser, which accepts blanks on both sides.
        QTest::newRow("trailing blank") << "12 " << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
    }
    void integers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int v = 0;
        // Both entry points are covered: TryStrToInt reports failure through its result, and for
        // refused texts StrToInt must throw.
        QCOMPARE(TryStrToInt(text, v), ok);
        if (ok)
            QCOMPARE(v, value);
        else
            QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(text));
    }

    void dateTimeTexts()
    {
        const TDateTime dt = EncodeDateTime(QDate(2026, 12, 14), QTime(9, 5, 1));
        QCOMPARE(DateTimeToStr(dt), QStringLiteral("14.12.2026 9:05:01"));
        // A value at midnight prints as the date alone, with no 0:00:00.
        QCOMPARE(DateTimeToStr(EncodeDateTime(QDate(2026, 1, 2))), QStringLiteral("2.1.2026"));
        QCOMPARE(TimeToStr(dt), QStringLiteral("9:05:01"));
        QCOMPARE(FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss.zzz"), dt), QStringLiteral("14.12.2026 09:05:01.000"));
        // The month name stays in the nominative, "prosinec", even after a day number.
        QCOMPARE(FormatDateTime(QStringLiteral("dddd d. mmmm yy"), dt), QStringLiteral("pondělí 14. prosinec 26"));
        // Here mm directly after h means minutes, while in dd.mm.yyyy it means the month; am/pm
        // also turns 15 into 3.
        QCOMPARE(FormatDateTime(QStringLiteral("h:mm am/pm"), EncodeDateTime(QDate(2026, 1, 1), QTime(15, 7))),
                 QStringLiteral("3:07 pm"));
        QCOMPARE(FormatDateTime(QStringLiteral("\"den\" d"), dt), QStringLiteral("den 14"));
    }

    void dateTimeParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QDateTime>("value");
        QTest::newRow("date and time") << "14.12.2026 9:05:01" << true << QDateTime(QDate(2026, 12, 14), QTime(9, 5, 1));
        QTest::newRow("date only") << "1.2.2026" << true << QDateTime(QDate(2026, 2, 1), QTime(0, 0));
        QTest::newRow("no seconds") << "1.2.2026 7:30" << true << QDateTime(QDate(2026, 2, 1), QTime(7, 30));
        // A text without a date lands on day zero, 30 December 1899.
        QTest::newRow("time only") << "9:05" << true << QDateTime(QDate(1899, 12, 30), QTime(9, 5));
        QTest::newRow("31 February") << "31.2.2026" << false << QDateTime();
        QTest::newRow("hour 25") << "1.2.2026 25:00" << false << QDateTime();
        QTest::newRow("iso form") << "2026-02-01" << false << QDateTime();
        QTest::newRow("garbage after") << "1.2.2026 x" << false << QDateTime();
    }
    void dateTimeParsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QDateTime, value);
        if (ok) {
            QCOMPARE(QDateTimeFromDateTime(StrToDateTime(text)), value);
        } else {
            try {
                StrToDateTime(text);
                QFAIL("no conversion error");
            } catch (const EConvertError& e) {
                QCOMPARE(e.Message(), QStringLiteral("'%1' není platný datum a čas").arg(text));
            }
        }
    }

    void dateTimeDoubles()
    {
        QCOMPARE(EncodeDateTime(QDate(1899, 12, 30)), 0.0);
        QCOMPARE(EncodeDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5);
        // The sign belongs to the day count only, and the fraction still runs forward from
        // midnight: day -1 is 29 December, and 0.25 of a day is 6:00, giving -1.25 rather than
        // -0.75.
        QCOMPARE(EncodeDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
        QCOMPARE(DateOf(-1.25), QDate(1899, 12, 29));
        QCOMPARE(TimeOf(-1.25), QTime(6, 0));
        // a fraction that rounds to a whole day carries into the date
        QCOMPARE(QDateTimeFromDateTime(1.0 - 1e-12), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    }

    void currency()
    {
        QCOMPARE(CurrToStrF(-0.5), QStringLiteral("-0,50 Kč"));
        QCOMPARE(CurrToStrF(1234567.891), QStringLiteral("1 234 567,89 Kč"));
        // The amount rounds to zero at two decimals, and the minus sign must go with it.
        QCOMPARE(CurrToStrF(-0.001), QStringLiteral("0,00 Kč"));
    }

    void format()
    {
        QCOMPARE(Format(QStringLiteral("Chyba v metodě %s !"), {QStringLiteral("setContext")}),
                 QStringLiteral("Chyba v metodě setContext !"));
        QCOMPARE(Format(QStringLiteral("List index out of bounds (%d)"), {-1}), QStringLiteral("List index out of bounds (-1)"));
        // 1.005 has no exact double and is stored slightly below, so two decimals give 1,00 and
        // not 1,01. Width 5 pads on the left, -3 pads on the right, and hex digits are upper case.
        QCOMPARE(Format(QStringLiteral("%.2f|%5d|%-3s|%%|%x"), {1.005, 42, QStringLiteral("a"), 255}),
                 QStringLiteral("1,00|   42|a  |%|FF"));
        // Too few arguments and an argument of the wrong type must both throw instead of yielding
        // partial text.
        QVERIFY_THROWS_EXCEPTION(EConvertError, Format(QStringLiteral("%s %s"), {QStringLiteral("one")}));
        QVERIFY_THROWS_EXCEPTION(EConvertError, Format(QStringLiteral("%d"), {QStringLiteral("x")}));
    }

    void czechNameOrder()
    {
        QVERIFY(CompareNames(QStringLiteral("hora"), QStringLiteral("chata")) < 0); // ch after h
        QVERIFY(CompareNames(QStringLiteral("chata"), QStringLiteral("iglú")) < 0);  // ch before i
        // Accents distinguish names although case does not, even for accented letters, as the Řád
        // pair shows.
        QVERIFY(!SameName(QStringLiteral("a"), QStringLiteral("á")));
        QVERIFY(SameName(QStringLiteral("Database"), QStringLiteral("dATABASE")));
        QVERIFY(SameName(QStringLiteral("Řád"), QStringLiteral("řÁD")));
        QVERIFY(CompareNames(QStringLiteral("c"), QStringLiteral("č")) < 0);
        QVERIFY(CompareNames(QStringLiteral("č"), QStringLiteral("d")) < 0);
        // A null string sorts before any text.
        QVERIFY(CompareNames(QString(), QStringLiteral("a")) < 0);
    }
};

// Supplies main with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRegional)
#include "tst_regional.moc"
