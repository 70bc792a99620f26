/*
 * Checks number formatting, integer powers, comparison with a tolerance and rounding to decimals
 * or to an increment. Most checks are table-driven: a slot ending in _data fills named columns and
 * rows, and Qt Test then runs the slot of the same base name once for each row, which fetches the
 * columns by those names. Where long double has 64 mantissa bits, two more slots feed
 * pseudo-random values both to the tested functions and to the functions in namespace x87, and ask
 * for results equal to the last bit.
 */
#include "foundation/FormatFloat.h"
#include "foundation/GNumbers.h"

#include <QtTest>

#include <cfloat>
#include <cmath>
#include <random>

// On x86 the compiler's long double is the 80-bit x87 format itself, which
// the stored amounts were computed with; it serves as an independent reference.
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
#define HAVE_X87_REFERENCE 1
namespace x87 {
// Scales by 10^decimals, moves half a unit away from zero, cuts the fraction and scales back. For
// P = -2.5 and 0 decimals: -2.5 - 0.5 = -3.0, cut to -3.
double fltRound(double P, int decimals)
{
    // The loop does not run for a negative count, so m stays 1 and the value is rounded to a whole
    // number.
    long double m = 1;
    for (int i = 0; i < decimals; ++i)
        m *= 10;
    // The product is rounded to 64 mantissa bits here, and that rounding can decide on which side
    // of a half the value falls. Computing it in double, or exactly, would change some results.
    long double x = static_cast<long double>(P) * m;
    x = P >= 0 ? x + 0.5L : x - 0.5L;
    const long double r = truncl(x) / m;
    // Results under 1e-8 in size become a plain 0.0, which also drops the sign of a negative zero.
    // It applies at 9 decimals too: 3e-9 gives 0, not 3e-9.
    return fabsl(r) < 1e-8L ? 0.0 : static_cast<double>(r);
}

// Direction 0 takes the nearest multiple, -1 the one below and 1 the one above, where below and
// above mean towards minus and plus infinity. Another direction, or increment 0, skips the
// rounding and leaves P + 1e-15. For -7.3 down to 0.5: g = -14.6, h = -14, the rest is -0.3, so h
// becomes -15 and the result -7.5.
double fltRoundToIncrement(double P, int direction, double increment)
{
    // Both comparisons are false for NaN, so NaN gives 0 just as values out of range do. The added
    // 1e-15 lifts ties: 12.5 goes just above its half and rounds to 13, -12.5 moves towards zero
    // and rounds to -12.
    long double f = P >= -2.9e37L && P <= 1.7e38L ? static_cast<long double>(P) + 1e-15L : 0.0L;
    if (increment != 0) {
        const long double inc = increment;
        // The reciprocal is rounded first and the product again, so the last bit may differ from
        // that of f / inc. Keep the two steps.
        long double g = f * (1.0L / inc);
        if (direction == 0) {
            // rintl sends exact ties to the even neighbour in the default rounding mode; the 1e-15
            // added before keeps most ties from being exact.
            f = inc * rintl(g);
        } else if (direction == -1 || direction == 1) {
            // Pushes the quotient away from zero so that one just short of a whole number is cut
            // to that number. For 1.99999999999 and 0.5, g is 3.99999999998 and h becomes 4
            // instead of 3.
            g = f >= 0 ? g + 1e-8L : g - 1e-8L;
            long double h = truncl(g);
            const long double rest = f - inc * h;
            // A rest within 1e-8 counts as none, so a value that is a multiple up to noise does
            // not move a whole increment further.
            if (direction == -1 && rest < -1e-8L)
                h -= 1;
            if (direction == 1 && rest > 1e-8L)
                h += 1;
            f = inc * h;
        }
    }
    // Swallows the 1e-15 added at the start, so that P = 0 with increment 0 comes back as exactly
    // 0.
    return fabsl(f) <= 1e-14L ? 0.0 : static_cast<double>(f);
}
} // namespace x87
#endif

// The object has no fields, so slots do not depend on each other's order. No slot sets the
// regional separators either: formatFloat expects the ones in force to be a comma and a blank.
class TestGNumbers : public QObject {
    Q_OBJECT
private slots:
    // Pictures with the regional separators (Czech: ',' and a blank); the
    // value taken to 15 significant digits, then rounded half away from zero.
    void formatFloat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Pictures.
        QTest::newRow("thousands") << "#,##0.00" << 1234.5 << "1 234,50";
        QTest::newRow("amount") << ",0.00" << -1234.5 << "-1 234,50";
        QTest::newRow("big amount") << ",0.00" << 1e15 << "1 000 000 000 000 000,00";
        QTest::newRow("zero amount") << ",#0.00" << 0.0 << "0,00";
        // '#' prints no digit for a zero integer part, so the text begins with the separator.
        QTest::newRow("optional integer digit") << "#.##" << 0.5 << ",5";
        QTest::newRow("optional decimals") << "#0.##" << 0.5 << "0,5";
        // When no optional decimal is left, the decimal separator goes with them.
        QTest::newRow("whole number") << "#0.##" << 7.0 << "7";
        // The sections stand for positive; negative; zero. The negative one gets the value without
        // its sign, so the parentheses alone mark it: 2.25 rounds away from zero to 2,3.
        QTest::newRow("negative section") << "0.0;(0.0);'nula'" << -2.25 << "(2,3)";
        // 0.04 rounds to 0.0 in the first section, and a value that rounds to zero is shown by the
        // zero section.
        QTest::newRow("zero section") << "0.0;(0.0);'nula'" << 0.04 << "nula";
        QTest::newRow("positive section") << "0.0;(0.0);'nula'" << 3.14159 << "3,1";
        QTest::newRow("no picture") << "" << 1.5 << "1,5";
        QTest::newRow("negative rounding to zero") << "0.00" << -0.001 << "0,00";
        // Ties that the binary value places just below the half.
        QTest::newRow("1.005") << "0.00" << 1.005 << "1,01";
        // The double nearest to 2.675 is slightly smaller, but to 15 digits it reads
        // 2.67500000000000 and so rounds up. FltRound has no such step and gives 2.67 for the same
        // value, see rounding_data.
        QTest::newRow("2.675") << "0.00" << 2.675 << "2,68";
        QTest::newRow("-1.005") << "0.00" << -1.005 << "-1,01";
        QTest::newRow("1.0005 to three") << "0.000" << 1.0005 << "1,001";
        QTest::newRow("123456789.005") << ",0.00" << 123456789.005 << "123 456 789,01";
        QTest::newRow("carry into a new digit") << ",0.00" << 999.995 << "1 000,00";
        QTest::newRow("half to a whole") << "0" << 2.5 << "3";
        QTest::newRow("negative half to a whole") << "0" << -2.5 << "-3";
        QTest::newRow("exact binary half") << "0.00" << 0.125 << "0,13";
        // Below the half at the 15th digit: no nudge lifts it.
        QTest::newRow("1.0049999999995") << "0.00" << 1.0049999999995 << "1,00";
        QTest::newRow("2.6749999999995") << "0.00" << 2.6749999999995 << "2,67";
    }
    void formatFloat()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatFloat(format, value), text);
    }

    void powers_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("expected");
        QTest::newRow("n 0") << 7 << 0 << 1;
        QTest::newRow("2^10") << 2 << 10 << 1024;
        QTest::newRow("negative base odd") << -3 << 3 << -27;
        QTest::newRow("largest 32-bit power of ten") << 10 << 9 << 1000000000;
        // The largest power of two that a 32-bit int holds; 2^31 would overflow.
        QTest::newRow("2^30") << 2 << 30 << 1073741824;
    }
    void powers()
    {
        QFETCH(int, a);
        QFETCH(int, n);
        QFETCH(int, expected);
        QCOMPARE(IntPow(a, n), expected);
        // PowerOf10 takes only the exponent, so it can be checked just on rows whose base is 10.
        if (a == 10)
            QCOMPARE(PowerOf10(n), expected);
    }

    void tolerance_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<bool>("zero");
        QTest::addColumn<bool>("positive");
        QTest::addColumn<bool>("negative");
        QTest::newRow("0") << 0.0 << true << false << false;
        // The rows lie close on both sides of 1e-8 and -1e-8. In each row exactly one of the three
        // flags is true.
        QTest::newRow("below epsilon") << 9.9e-9 << true << false << false;
        QTest::newRow("minus below epsilon") << -9.9e-9 << true << false << false;
        QTest::newRow("above epsilon") << 1.1e-8 << false << true << false;
        QTest::newRow("below minus epsilon") << -1.1e-8 << false << false << true;
        QTest::newRow("amount") << 152.5 << false << true << false;
    }
    void tolerance()
    {
        QFETCH(double, x);
        QFETCH(bool, zero);
        QFETCH(bool, positive);
        QFETCH(bool, negative);
        QCOMPARE(FltIsZero(x), zero);
        QCOMPARE(FltIsPositive(x), positive);
        QCOMPARE(FltIsNegative(x), negative);
    }

    void rounding_data()
    {
        QTest::addColumn<double>("P");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("expected");
        QTest::newRow("half up") << 2.5 << 0 << 3.0;
        QTest::newRow("half away from zero") << -2.5 << 0 << -3.0;
        QTest::newRow("152.50") << 152.5 << 0 << 153.0;
        // 2.675 * 100 is just under 267.5, so adding the half gives just under 268, which is cut
        // to 267.
        QTest::newRow("2.675 lies below the half") << 2.675 << 2 << 2.67;
        QTest::newRow("1.005 lies below the half") << 1.005 << 2 << 1.0;
        QTest::newRow("-2.675") << -2.675 << 2 << -2.67;
        QTest::newRow("1.125 exact half") << 1.125 << 2 << 1.13;
        QTest::newRow("tiny is exactly 0") << 0.000000004 << 2 << 0.0;
        QTest::newRow("minus tiny is 0") << -0.000000004 << 2 << 0.0;
        QTest::newRow("0.1+0.2") << 0.1 + 0.2 << 2 << 0.3;
        QTest::newRow("negative count means 0") << 2.5 << -2 << 3.0;
        QTest::newRow("9 decimals") << 0.1234567894 << 9 << 0.123456789;
        // The product no longer fits 64 bits: the x87 rounding of P*10^9
        // lands on the half, which exact decimal steps (...837) miss.
        QTest::newRow("large value at a half, 9 decimals") << 2682919.2630278375 << 9 << 2682919.263027838;
        // Division rounded to 64 bits first, then to the double.
        QTest::newRow("double rounding of the quotient") << 4287207.73264432 << 9 << 4287207.7326443195;
        // 2^53 + 1 has no double, so the literal already is 9007199254740992; the row checks that
        // scaling by 100 and back leaves it alone.
        QTest::newRow("large integral value") << 9007199254740993.0 << 2 << 9007199254740992.0;
        QTest::newRow("1e300 unchanged") << 1e300 << 4 << 1e300;
    }
    void rounding()
    {
        QFETCH(double, P);
        QFETCH(int, decimals);
        QFETCH(double, expected);
        const double r = FltRound(P, decimals);
        QCOMPARE(r, expected);
        // QCOMPARE takes -0.0 and 0.0 as equal, so the sign bit needs its own check: only a
        // negative expected value may carry it.
        QVERIFY(!std::signbit(r) || expected < 0);
    }

    void equality_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("equal");
        QTest::addColumn<double>("diff");
        QTest::newRow("0.1+0.2 and 0.3") << 0.1 + 0.2 << 0.3 << 2 << true << 0.0;
        QTest::newRow("1.004 and 1.006") << 1.004 << 1.006 << 2 << false << 0.01;
        QTest::newRow("same after rounding") << 1.234 << 1.2341 << 2 << true << 0.0;
        // The difference is the second value minus the first, each rounded before: 7.56 - 10.00 =
        // -2.44.
        QTest::newRow("negative difference") << 10.0 << 7.556 << 2 << false << -2.44;
        QTest::newRow("7.555 lies below the half") << 10.0 << 7.555 << 2 << false << -2.45;
    }
    void equality()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(int, decimals);
        QFETCH(bool, equal);
        QFETCH(double, diff);
        QCOMPARE(FltEqual(a, b, decimals), equal);
        QCOMPARE(FltRoundedDiff(decimals, a, b), diff);
    }

    void increments_data()
    {
        QTest::addColumn<double>("P");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("increment");
        QTest::addColumn<double>("expected");
        QTest::newRow("up") << 7.3 << 1 << 0.5 << 7.5;
        QTest::newRow("down") << 7.3 << -1 << 0.5 << 7.0;
        QTest::newRow("negative down") << -7.3 << -1 << 0.5 << -7.5;
        QTest::newRow("negative up") << -7.3 << 1 << 0.5 << -7.0;
        // 7.25 / 0.5 is 14.5, and ties to even would give 14, that is 7.0. The added 1e-15 makes
        // it 15, that is 7.5.
        QTest::newRow("7.25 nearest goes above the half") << 7.25 << 0 << 0.5 << 7.5;
        QTest::newRow("12.5 nearest") << 12.5 << 0 << 1.0 << 13.0;
        QTest::newRow("-12.5 nearest") << -12.5 << 0 << 1.0 << -12.0;
        QTest::newRow("152.5 nearest") << 152.5 << 0 << 1.0 << 153.0;
        // Near 16.5 doubles are about 3.6e-15 apart, so in double the added 1e-15 would be lost
        // and the tie would go to the even 16.
        QTest::newRow("16.5 keeps the 1e-15 in 64 bits") << 16.5 << 0 << 1.0 << 17.0;
        QTest::newRow("12.3 up to 5") << 12.3 << 1 << 5.0 << 15.0;
        QTest::newRow("12.3 down to 5") << 12.3 << -1 << 5.0 << 10.0;
        QTest::newRow("12.5 nearest 5") << 12.5 << 0 << 5.0 << 15.0;
        QTest::newRow("within epsilon stays up") << 2.00000000001 << 1 << 0.5 << 2.0;
        QTest::newRow("within epsilon stays down") << 1.99999999999 << -1 << 0.5 << 2.0;
        QTest::newRow("multiple stays up") << 7.0 << 1 << 0.5 << 7.0;
        QTest::newRow("multiple stays down") << 7.5 << -1 << 0.5 << 7.5;
        QTest::newRow("money to 0.01") << 10.005 << 0 << 0.01 << 10.01;
        QTest::newRow("increment 0 adds 1e-15") << 1.0 << 0 << 0.0 << 1.000000000000001;
        // Direction 2 selects no rounding, so the increment of 0.5 has no effect.
        QTest::newRow("other direction adds 1e-15") << 1.0 << 2 << 0.5 << 1.000000000000001;
        QTest::newRow("1e-15 to nearest 1 is 0") << 1e-15 << 0 << 1.0 << 0.0;
        QTest::newRow("small result is 0") << 1e-15 << 0 << 0.0 << 0.0;
        QTest::newRow("beyond 1.7e38 is 0") << 1e39 << 0 << 1.0 << 0.0;
        QTest::newRow("below -2.9e37 is 0") << -3e37 << 1 << 1.0 << 0.0;
        QTest::newRow("NaN is 0") << std::nan("") << 0 << 1.0 << 0.0;
    }
    void increments()
    {
        QFETCH(double, P);
        QFETCH(int, direction);
        QFETCH(double, increment);
        QFETCH(double, expected);
        QCOMPARE(FltRoundToIncrement(P, direction, increment), expected);
    }

#ifdef HAVE_X87_REFERENCE
    void roundingMatchesX87()
    {
        // A fixed seed repeats the same values on each run with the same standard library, so a
        // failure can be reproduced.
        std::mt19937_64 rng(20261216);
        std::uniform_int_distribution<int> decimalsOf(0, 9);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < 200000; ++i) {
            const int d = decimalsOf(rng);
            double P;
            switch (i % 4) {
            case 0: // amounts at a decimal half, where the steps matter
                // Gives 123.5 / 100 = 1.235 for d = 2, for example. Here i is a multiple of 4, so
                // i % 8 is 0 or 4 and every second amount is negative.
                P = (std::floor(unit(rng) * 1e7) + 0.5) / std::pow(10.0, d) * (i % 8 ? 1 : -1);
                break;
            case 1: // values whose product needs more than 64 bits
                // Sizes run from 2^-10 to just under 2^50; times 10^9 the largest need about 80
                // bits.
                P = std::ldexp(unit(rng) + 1.0, int(unit(rng) * 60) - 10);
                break;
            case 2:
                P = (unit(rng) - 0.5) * 1e6;
                break;
            default:
                // Random bits reach every exponent, subnormal numbers included. Infinities and NaN
                // are replaced, as there is no amount to round in them.
                P = std::bit_cast<double>(rng());
                if (!std::isfinite(P))
                    P = 1.0;
                break;
            }
            const double expected = x87::fltRound(P, d);
            const double got = FltRound(P, d);
            // Comparing bits catches a wrong last digit and a wrong sign of zero, which == on
            // doubles would miss for zero. The message prints 17 digits, enough to identify a
            // double exactly.
            if (std::bit_cast<quint64>(got) != std::bit_cast<quint64>(expected))
                QFAIL(qPrintable(QStringLiteral("FltRound(%1, %2) gave %3, x87 %4")
                                     .arg(P, 0, 'g', 17).arg(d).arg(got, 0, 'g', 17).arg(expected, 0, 'g', 17)));
        }
    }

    void incrementsMatchX87()
    {
        std::mt19937_64 rng(1105);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const double increments[] = {0.5, 1.0, 5.0, 0.01, 0.05, 0.1, 1.0 / 3600, 0.25, 10.0, 3.0};
        for (int i = 0; i < 200000; ++i) {
            const double inc = increments[i % 10];
            // Changes after each pass over the ten increments: i = 0 to 9 rounds down, 10 to 19 to
            // the nearest, 20 to 29 up.
            const int direction = int(i / 10 % 3) - 1;
            double P;
            switch (i % 3) {
            case 0: // exact and near multiples and halves
                // Even i gives a multiple of the increment, odd i the middle between two. For most
                // increments the product is itself rounded and lands slightly beside the exact
                // point.
                P = (std::floor((unit(rng) - 0.5) * 1e6) + (i % 2 ? 0.5 : 0.0)) * inc;
                break;
            case 1:
                P = std::ldexp(unit(rng) + 1.0, int(unit(rng) * 80) - 20) * (i % 2 ? 1 : -1);
                break;
            default:
                P = (unit(rng) - 0.5) * 1e4;
                break;
            }
            const double expected = x87::fltRoundToIncrement(P, direction, inc);
            const double got = FltRoundToIncrement(P, direction, inc);
            if (std::bit_cast<quint64>(got) != std::bit_cast<quint64>(expected))
                QFAIL(qPrintable(QStringLiteral("FltRoundToIncrement(%1, %2, %3) gave %4, x87 %5")
                                     .arg(P, 0, 'g', 17).arg(direction).arg(inc, 0, 'g', 17)
                                     .arg(got, 0, 'g', 17).arg(expected, 0, 'g', 17)));
        }
    }
#endif
};

// The generated main creates no application object, as nothing here needs an event loop. The moc
// file has to be included below because the Q_OBJECT class is declared in a source file, not in a
// header.
QTEST_APPLESS_MAIN(TestGNumbers)
#include "tst_gnumbers.moc"
