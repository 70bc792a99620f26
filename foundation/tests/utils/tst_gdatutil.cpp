/*
 * Tests the date and time helpers: calendar facts, period bounds, date arithmetic, differences,
 * day counts, validity checks and hour texts. Dates are doubles that count days from 30 December
 * 1899, with the time of day as a fraction, so many rows probe dates before that day, where the
 * number is negative. The tables feed slots of the same name without "_data", and the helper D()
 * builds most inputs and expected values. Bad input is met in two ways: routines that return a
 * date raise EConvertError, while those that count or extract give 0.
 */
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"

#include <QtTest>

#include <cmath>

namespace {
// Parts left out mean midnight, so D(2013, 11, 1) is a whole number and a result that kept its
// time would differ from it.
TDateTime D(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return EncodeDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}
} // namespace

class TestGDatutil : public QObject {
    Q_OBJECT
private slots:
    void calendar()
    {
        QVERIFY(IsLeapYearG(2012));
        // A century year is a leap year only when 400 divides it: 1900 is not, 2000 is.
        QVERIFY(!IsLeapYearG(1900));
        QVERIFY(IsLeapYearG(2000));
        QVERIFY(!IsLeapYearG(2013));
        QCOMPARE(DaysInMonthOf(2012, 2), 29);
        QCOMPARE(DaysInMonthOf(2100, 2), 28);
        QCOMPARE(DaysInMonthOf(2013, 4), 30);
        QCOMPARE(DaysInMonthOf(2013, 12), 31);
        // A month outside the calendar gives 0 days instead of an error.
        QCOMPARE(DaysInMonthOf(2013, 13), 0);
        QCOMPARE(GetCurrentYear(), QDate::currentDate().year());
    }

    void periodBounds_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<double>("date");
        QTest::addColumn<double>("expected");
        // Carries a time of 13:30 on purpose: the rows using it expect midnight, which proves that
        // the time is dropped.
        const double nov15 = D(2013, 11, 15, 13, 30);
        QTest::newRow("first of month drops the time") << "FirstDayOfMonth" << nov15 << D(2013, 11, 1);
        QTest::newRow("last of month") << "LastDayOfMonth" << nov15 << D(2013, 11, 30);
        QTest::newRow("last of leap February") << "LastDayOfMonth" << D(2012, 2, 3) << D(2012, 2, 29);
        QTest::newRow("begin of quarter") << "DateBeginOfQuarter" << nov15 << D(2013, 10, 1);
        QTest::newRow("end of quarter 15 November") << "DateEndOfQuarter" << nov15 << D(2013, 12, 31);
        QTest::newRow("end of first quarter") << "DateEndOfQuarter" << D(2012, 1, 1) << D(2012, 3, 31);
        // The last day of a period is its own end and must not slip into the next quarter.
        QTest::newRow("end of third quarter") << "DateEndOfQuarter" << D(2012, 9, 30) << D(2012, 9, 30);
        QTest::newRow("begin of half-year") << "DateBeginOfHalfYear" << nov15 << D(2013, 7, 1);
        QTest::newRow("end of half-year 1 April") << "DateEndOfHalfYear" << D(2013, 4, 1) << D(2013, 6, 30);
        QTest::newRow("end of second half-year") << "DateEndOfHalfYear" << D(2013, 7, 1) << D(2013, 12, 31);
        QTest::newRow("begin of year") << "DateBeginOfYear" << nov15 << D(2013, 1, 1);
        QTest::newRow("end of year") << "DateEndOfYear" << nov15 << D(2013, 12, 31);
        QTest::newRow("before 1899") << "LastDayOfMonth" << D(1850, 2, 3, 6) << D(1850, 2, 28);
        // The month's end is found without needing 1 January 10000, so it works here, while the
        // ends of quarter, half-year and year raise an error; see dateErrors().
        QTest::newRow("last of December 9999") << "LastDayOfMonth" << D(9999, 12, 5) << D(9999, 12, 31);
    }
    void periodBounds()
    {
        QFETCH(QString, routine);
        QFETCH(double, date);
        QFETCH(double, expected);
        double got = 0;
        // The table holds names, not function pointers, so a new routine needs a branch here as
        // well; an unknown name fails the row.
        if (routine == QLatin1String("FirstDayOfMonth")) got = FirstDayOfMonth(date);
        else if (routine == QLatin1String("LastDayOfMonth")) got = LastDayOfMonth(date);
        else if (routine == QLatin1String("DateBeginOfQuarter")) got = DateBeginOfQuarter(date);
        else if (routine == QLatin1String("DateEndOfQuarter")) got = DateEndOfQuarter(date);
        else if (routine == QLatin1String("DateBeginOfHalfYear")) got = DateBeginOfHalfYear(date);
        else if (routine == QLatin1String("DateEndOfHalfYear")) got = DateEndOfHalfYear(date);
        else if (routine == QLatin1String("DateBeginOfYear")) got = DateBeginOfYear(date);
        else if (routine == QLatin1String("DateEndOfYear")) got = DateEndOfYear(date);
        else QFAIL("unknown routine");
        // For doubles QCOMPARE allows a relative difference of about 1e-12, which takes up
        // rounding. Near 41593, the value of 15 November 2013, that is some 4e-8 days or 3.6
        // milliseconds.
        QCOMPARE(got, expected);
    }

    void dateErrors()
    {
        const QString text = QStringLiteral("Chybný argument pro převod datumu");
        // The end of a period is the day before the next one begins, which
        // year 10000 cannot hold.
        for (auto f : {&DateEndOfYear, &DateEndOfQuarter, &DateEndOfHalfYear}) {
            try {
                f(D(9999, 11, 2));
                QFAIL("no error");
            } catch (const EConvertError& e) {
                QCOMPARE(e.Message(), text);
            }
        }
        // One step past either end of the range raises: January 10000 here, then year 0, then the
        // day after 31 December 9999.
        QVERIFY_THROWS_EXCEPTION(EConvertError, IncMonth(D(9999, 12, 1), 1));
        QVERIFY_THROWS_EXCEPTION(EConvertError, IncYear(D(1, 3, 1), -1));
        QVERIFY_THROWS_EXCEPTION(EConvertError, IncDate(D(9999, 12, 31), 1, 0, 0));
        // 2000 + 2147483647 does not fit a 32-bit int, so the sum must not wrap round to a year
        // that looks valid.
        QVERIFY_THROWS_EXCEPTION(EConvertError, IncYear(D(2000, 1, 1), 2147483647));
        QVERIFY_THROWS_EXCEPTION(EConvertError, FirstDayOfMonth(1e10));
        // NaN compares false with any number, so a test for "too small or too large" alone would
        // not catch it.
        QVERIFY_THROWS_EXCEPTION(EConvertError, FirstDayOfMonth(std::nan("")));
    }

    void extract()
    {
        const double d = D(2013, 11, 15, 23, 59);
        QCOMPARE(ExtractDay(d), quint16(15));
        QCOMPARE(ExtractMonth(d), quint16(11));
        QCOMPARE(ExtractYear(d), quint16(2013));
        QCOMPARE(ExtractYear(D(1899, 12, 29, 6)), quint16(1899));
        QCOMPARE(ExtractDay(D(1899, 12, 29, 6)), quint16(29));
        // The same value makes FirstDayOfMonth raise, but the extracting routine answers 0, a year
        // no valid date has.
        QCOMPARE(ExtractYear(1e10), quint16(0));
    }

    // Years and months move first, then the day is clipped to the length of the month reached, and
    // the days are added last. The time of day stays untouched.
    void incDate_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("years");
        QTest::addColumn<double>("expected");
        QTest::newRow("31 January + 1 month") << D(2013, 1, 31) << 0 << 1 << 0 << D(2013, 2, 28);
        QTest::newRow("31 January 2020 + 1 month keeps the time") << D(2020, 1, 31, 8, 15) << 0 << 1 << 0
                                                                    << D(2020, 2, 29, 8, 15);
        QTest::newRow("29 February + 1 year") << D(2012, 2, 29) << 0 << 0 << 1 << D(2013, 2, 28);
        QTest::newRow("-3 months over the year") << D(2013, 3, 15, 10, 30) << 0 << -3 << 0 << D(2012, 12, 15, 10, 30);
        // 13 months back from March 2013 is one year and one month, so the year must be borrowed
        // as well: February 2012.
        QTest::newRow("-13 months") << D(2013, 3, 15) << 0 << -13 << 0 << D(2012, 2, 15);
        QTest::newRow("31 March - 1 month") << D(2013, 3, 31) << 0 << -1 << 0 << D(2013, 2, 28);
        QTest::newRow("+14 months") << D(2013, 11, 30) << 0 << 14 << 0 << D(2015, 1, 30);
        QTest::newRow("days after the clipping") << D(2013, 1, 31) << 1 << 1 << 0 << D(2013, 3, 1);
        QTest::newRow("days only, negative") << D(2013, 3, 1, 12) << -1 << 0 << 0 << D(2013, 2, 28, 12);
        // 31 May 2010 plus 2 years and 1 month would be 31 June 2012, clipped to 30 June; 10 days
        // more give 10 July.
        QTest::newRow("all three") << D(2010, 5, 31) << 10 << 1 << 2 << D(2012, 7, 10);
        QTest::newRow("before 1899 keeps the time") << D(1899, 12, 29, 6) << -1 << 0 << 0 << D(1899, 12, 28, 6);
        QTest::newRow("into 1899 keeps the time") << D(1900, 1, 30, 18) << 0 << -1 << 0 << D(1899, 12, 30, 18);
    }
    void incDate()
    {
        QFETCH(double, date);
        QFETCH(int, days);
        QFETCH(int, months);
        QFETCH(int, years);
        QFETCH(double, expected);
        QCOMPARE(IncDate(date, days, months, years), expected);
        // Where a row changes one unit only, the routine for that unit must agree with IncDate, so
        // the table tests all four.
        if (days == 0 && years == 0)
            QCOMPARE(IncMonth(date, months), expected);
        if (days == 0 && months == 0)
            QCOMPARE(IncYear(date, years), expected);
        if (months == 0 && years == 0)
            QCOMPARE(IncDay(date, days), expected);
    }

    void times()
    {
        const double d = D(2013, 5, 6, 10, 20, 30, 400);
        // 10:20:30.400 plus 25:10:05.100 is 35:30:35.500, which carries one day and leaves
        // 11:30:35.500.
        QCOMPARE(IncTime(d, 25, 10, 5, 100), D(2013, 5, 7, 11, 30, 35, 500));
        QCOMPARE(IncTime(d, -1, 0, 0, 0), D(2013, 5, 6, 9, 20, 30, 400));
        QCOMPARE(AddMinutes(d, 45), D(2013, 5, 6, 11, 5, 30, 400));
        // 50 000 minutes overflow a 32-bit sum of milliseconds.
        QCOMPARE(AddMinutes(D(2013, 1, 1), 50000), D(2013, 2, 4, 17, 20));
        // The 50000 minutes above are 34 days and 17:20 hours, hence 4 February. In milliseconds
        // they are 3000000000, more than the 2147483647 a signed 32-bit number holds.
        QCOMPARE(IncDay(d, 3), D(2013, 5, 9, 10, 20, 30, 400));
        QCOMPARE(CutTime(d), D(2013, 5, 6));
        // Below the base day the value is negative, and the cut must still land on midnight of the
        // same day, not of the next one.
        QCOMPARE(CutTime(D(1899, 12, 29, 6)), D(1899, 12, 29));
        QCOMPARE(CutSeconds(d), D(2013, 5, 6, 10, 20));
        QCOMPARE(CutSeconds(D(1899, 12, 29, 6, 5, 7)), D(1899, 12, 29, 6, 5));
    }

    void dateDiff_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("years");
        QTest::newRow("31 January to 1 March") << D(2013, 1, 31) << D(2013, 3, 1) << 1 << 1 << 0;
        QTest::newRow("31 January to 1 March 2020") << D(2020, 1, 31) << D(2020, 3, 1) << 1 << 1 << 0;
        // Twelve months are one day short, so 11 are left and the days borrow the length of the
        // starting month: 14 - 15 + 31 = 30 for March. Counting on from 15 February would give 27.
        QTest::newRow("15 March 2010 to 14 March 2011") << D(2010, 3, 15) << D(2011, 3, 14) << 30 << 11 << 0;
        QTest::newRow("same date") << D(2013, 6, 1, 8) << D(2013, 6, 1, 20) << 0 << 0 << 0;
        QTest::newRow("whole years") << D(2001, 2, 28) << D(2013, 2, 28) << 0 << 0 << 12;
        // The same borrowing: February is 4 months after October, but 5 is less than 20, so 3
        // months remain and 5 - 20 + 31 = 16 days.
        QTest::newRow("months and days") << D(2012, 10, 20) << D(2013, 2, 5) << 16 << 3 << 0;
    }
    void dateDiff()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(int, days);
        QFETCH(int, months);
        QFETCH(int, years);
        // No row expects a 9, so an output that DateDiff left unwritten would show.
        quint16 d = 9, m = 9, y = 9;
        DateDiff(from, to, d, m, y);
        QCOMPARE(int(d), days);
        QCOMPARE(int(m), months);
        QCOMPARE(int(y), years);
        // The order of the dates does not matter; the results are unsigned and could not carry a
        // sign.
        DateDiff(to, from, d, m, y);
        QCOMPARE(int(d), days);
        QCOMPARE(int(m), months);
        QCOMPARE(int(y), years);
    }

    void dayCounts()
    {
        // Both end days count and the time is ignored, so two moments on one day make 1. In either
        // order, 1 to 3 March makes 3.
        QCOMPARE(DaysInPeriod(D(2013, 3, 1, 23), D(2013, 3, 1, 1)), 1);
        QCOMPARE(DaysInPeriod(D(2013, 3, 3), D(2013, 3, 1)), 3);
        QCOMPARE(DaysInPeriod(D(2013, 3, 1), D(2013, 3, 3)), 3);
        QCOMPARE(DaysInPeriod(D(2013, 3, 1), 1e10), 0);
        QCOMPARE(DaysInPeriod(std::nan(""), D(2013, 3, 1)), 0);
        // Here the order matters: the later date comes first, and an earlier first date gives 0
        // instead of a negative count.
        QCOMPARE(DaysFromTo(D(2013, 3, 1), D(2013, 3, 3)), 0);
        QCOMPARE(DaysFromTo(D(2013, 3, 3), D(2013, 3, 1)), 3);
        QCOMPARE(DaysFromTo(D(2013, 3, 3, 23), D(2013, 3, 3)), 1);
        QCOMPARE(DaysFromTo(std::nan(""), 0), 0);
    }

    // Both ends of the range, years 1 and 9999, are valid, and their neighbours 0 and 10000 are
    // not.
    void validity_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("d");
        QTest::addColumn<bool>("valid");
        QTest::newRow("first") << 1 << 1 << 1 << true;
        QTest::newRow("last") << 9999 << 12 << 31 << true;
        QTest::newRow("year 0") << 0 << 12 << 31 << false;
        QTest::newRow("year 10000") << 10000 << 1 << 1 << false;
        QTest::newRow("month 13") << 2013 << 13 << 1 << false;
        QTest::newRow("day 0") << 2013 << 1 << 0 << false;
        QTest::newRow("29 February leap") << 2012 << 2 << 29 << true;
        QTest::newRow("29 February common") << 1900 << 2 << 29 << false;
    }
    void validity()
    {
        QFETCH(int, y);
        QFETCH(int, m);
        QFETCH(int, d);
        QFETCH(bool, valid);
        QCOMPARE(IsValidDateParts(y, m, d), valid);
    }

    void validValues()
    {
        QVERIFY(IsValidDateValue(D(2013, 1, 1, 12)));
        QVERIFY(IsValidDateValue(D(1, 1, 1)));
        QVERIFY(IsValidDateValue(D(9999, 12, 31, 23, 59, 59, 999)));
        QVERIFY(!IsValidDateValue(D(1, 1, 1) - 1));
        QVERIFY(!IsValidDateValue(D(9999, 12, 31) + 1));
        QVERIFY(!IsValidDateValue(std::nan("")));
        QVERIFY(!IsValidDateValue(HUGE_VAL));
    }

    void hours()
    {
        // Two days are 48 hours, and 6:45 adds 6.75. The 59 seconds are dropped, not rounded up.
        QCOMPARE(TimeToFloat(D(1899, 12, 30) + 2 + EncodeDateTime(DateTimeBaseDate(), QTime(6, 45, 59))), 54.75);
        QCOMPARE(TimeToFloat(1 + EncodeDateTime(DateTimeBaseDate(), QTime(2, 30, 45))), 26.5);
        // Negative values mirror positive ones: the seconds are cut towards zero, which gives
        // -26.5.
        QCOMPARE(TimeToFloat(-(1 + EncodeDateTime(DateTimeBaseDate(), QTime(2, 30, 45)))), -26.5);
        QCOMPARE(TimeToFloat(0), 0.0);
        QCOMPARE(FloatToTime(36), 1.5);
        QVERIFY(inInterval(D(2013, 1, 1), D(2013, 1, 2), D(2013, 1, 1)));
        QVERIFY(inInterval(D(2013, 1, 1), D(2013, 1, 2), D(2013, 1, 2)));
        // Both bounds belong to the interval, but one millisecond past the upper one is already
        // outside.
        QVERIFY(!inInterval(D(2013, 1, 1), D(2013, 1, 2), D(2013, 1, 2, 0, 0, 0, 1)));
    }

    // The value is first rounded to whole seconds, and only then are the seconds shown or dropped.
    // So 1.0083333 hours, 3629.99988 seconds, becomes 3630 and reads 1:00:30 or 1:00.
    void hoursText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("1.5") << 1.5 << false << "1:30";
        QTest::newRow("25.25") << 25.25 << false << "25:15";
        QTest::newRow("25.5") << 25.5 << false << "25:30";
        // The hour part is 0, which has no sign of its own, so the minus must be kept apart from
        // it.
        QTest::newRow("-0.75") << -0.75 << false << "-0:45";
        QTest::newRow("-0.25 with seconds") << -0.25 << true << "-0:15:00";
        QTest::newRow("1.0083333 with seconds") << 1.0083333 << true << "1:00:30";
        QTest::newRow("seconds dropped, not rounded") << 1.0083333 << false << "1:00";
        // 0.9999999 hours are 3599.99964 seconds, rounded to 3600. Cutting instead of rounding
        // would show 0:59.
        QTest::newRow("a hair below the hour") << 0.9999999 << false << "1:00";
        QTest::newRow("zero") << 0.0 << true << "0:00:00";
        QTest::newRow("many hours") << 1000.0 << false << "1000:00";
        // -0.036 seconds round to 0, and the sign goes with them, so no "-0:00" appears.
        QTest::newRow("tiny negative is not negative") << -0.00001 << false << "0:00";
        // Values that can't be split into hours and minutes, including 1e30, give question marks,
        // without a seconds part even when seconds are asked for.
        QTest::newRow("NaN") << std::nan("") << false << "??:??";
        QTest::newRow("infinite") << HUGE_VAL << true << "??:??";
        QTest::newRow("too large") << 1e30 << false << "??:??";
    }
    void hoursText()
    {
        QFETCH(double, value);
        QFETCH(bool, seconds);
        QFETCH(QString, text);
        QCOMPARE(FloatToTimeString(value, seconds), text);
    }
};

// Runs without any application object, as these tests need no event loop.
QTEST_APPLESS_MAIN(TestGDatutil)
#include "tst_gdatutil.moc"
