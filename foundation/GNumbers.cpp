#include "GNumbers.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

using u128 = unsigned __int128;

// A value of the 80-bit extended format: sign, 64-bit significand with its top
// bit set (0 for zero) and a binary exponent, value = mant * 2^exp. The
// exponent range is wider than the hardware's, which no amount reaches.
struct Ext {
    bool neg = false;
    std::uint64_t mant = 0;
    int exp = 0;

    bool isZero() const { return mant == 0; }
};

int bitLength(u128 v)
{
    const auto hi = std::uint64_t(v >> 64);
    const auto lo = std::uint64_t(v);
    return hi ? 128 - std::countl_zero(hi) : 64 - std::countl_zero(lo);
}

// Rounds m * 2^e to 64 significant bits, to nearest, a tie to even. sticky
// says the exact value lies above m * 2^e by less than 2^e; callers pass at
// least 65 significant bits in m whenever sticky can be set.
Ext makeExt(bool neg, u128 m, int e, bool sticky)
{
    if (m == 0)
        return {};
    // Moves the top set bit to bit 127, so the upper half is the significand and the lower half is
    // what rounding decides on.
    const int shift = 128 - bitLength(m);
    m <<= shift;
    e -= shift;
    auto hi = std::uint64_t(m >> 64);
    const auto lo = std::uint64_t(m);
    constexpr std::uint64_t half = std::uint64_t(1) << 63;
    const bool up = lo > half || (lo == half && (sticky || (hi & 1)));
    e += 64;
    // Rounding up a significand of all ones wraps to 0; the value is then the next power of two.
    if (up && ++hi == 0) {
        hi = half;
        ++e;
    }
    return {neg, hi, e};
}

Ext fromInt(u128 v)
{
    return makeExt(false, v, 0, false);
}

// The argument must be finite: the exponent field of NaN and infinities is not treated apart.
Ext fromDouble(double d)
{
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const bool neg = (bits >> 63) != 0;
    const int field = int((bits >> 52) & 0x7FF);
    const std::uint64_t frac = bits & ((std::uint64_t(1) << 52) - 1);
    // Zero and subnormal numbers have no implied leading bit and share the fixed exponent -1074.
    if (field == 0)
        return makeExt(neg, frac, -1074, false);
    return makeExt(neg, frac | (std::uint64_t(1) << 52), field - 1075, false);
}

// Storing into a double: 64 bits to 53, to nearest, a tie to even.
double toDouble(const Ext& x)
{
    if (x.isZero())
        return 0.0;
    std::uint64_t q = x.mant >> 11;
    const std::uint64_t rem = x.mant & 0x7FF;
    int e = x.exp + 11;
    // Eleven bits are dropped, so 0x400 is exactly half of the last kept bit.
    if (rem > 0x400 || (rem == 0x400 && (q & 1))) {
        if (++q == (std::uint64_t(1) << 53)) {
            q >>= 1;
            ++e;
        }
    }
    const double r = std::ldexp(double(q), e);
    return x.neg ? -r : r;
}

Ext negate(Ext x)
{
    if (!x.isZero())
        x.neg = !x.neg;
    return x;
}

Ext absolute(Ext x)
{
    x.neg = false;
    return x;
}

Ext mul(const Ext& a, const Ext& b)
{
    if (a.isZero() || b.isZero())
        return {};
    return makeExt(a.neg != b.neg, u128(a.mant) * b.mant, a.exp + b.exp, false);
}

Ext div(const Ext& a, const Ext& b)
{
    // A zero divisor gives zero, not a failure.
    if (a.isZero() || b.isZero())
        return {};
    // Both significands have their top bit set, so the quotient has at least 64 bits; with the two
    // added below, makeExt gets the 65 it needs.
    const u128 num = u128(a.mant) << 64;
    u128 q = num / b.mant;
    u128 r = num % b.mant;
    // Two more quotient bits so that the sticky remainder lies below the rounding bit.
    r <<= 2;
    q = (q << 2) | (r / b.mant);
    r %= b.mant;
    return makeExt(a.neg != b.neg, q, a.exp - 64 - b.exp - 2, r != 0);
}

Ext add(Ext a, Ext b)
{
    if (a.isZero())
        return b;
    if (b.isZero())
        return a;
    // Normalised values order by exponent first, then by significand. The larger goes into a, so
    // the difference cannot turn negative and a's sign is the result's.
    const bool aSmaller = a.exp != b.exp ? a.exp < b.exp : a.mant < b.mant;
    if (aSmaller)
        std::swap(a, b);
    // A shift of 62 leaves room for the carry of the sum, and 62 spare low bits for the smaller
    // operand.
    const u128 A = u128(a.mant) << 62;
    u128 B = u128(b.mant) << 62;
    const int shift = a.exp - b.exp;
    bool sticky = false;
    if (shift >= 128) {
        sticky = true;
        B = 0;
    } else if (shift > 0) {
        sticky = (B & ((u128(1) << shift) - 1)) != 0;
        B >>= shift;
    }
    u128 s;
    if (a.neg == b.neg) {
        s = A + B;
    } else {
        // The lost bits of B lower the difference by less than one unit.
        s = A - B - (sticky ? 1 : 0);
    }
    if (s == 0 && !sticky)
        return {};
    return makeExt(a.neg, s, a.exp - 62, sticky);
}

Ext sub(const Ext& a, const Ext& b)
{
    return add(a, negate(b));
}

int compare(const Ext& a, const Ext& b)
{
    const Ext d = sub(a, b);
    return d.isZero() ? 0 : d.neg ? -1 : 1;
}

Ext truncated(const Ext& x)
{
    if (x.isZero() || x.exp >= 0)
        return x;
    if (x.exp <= -64)
        return {};
    // Clears the fraction bits; as k is at most 63, the top bit stays and the value remains
    // normalised.
    const int k = -x.exp;
    return {x.neg, (x.mant >> k) << k, x.exp};
}

Ext roundedHalfEven(const Ext& x)
{
    if (x.isZero() || x.exp >= 0)
        return x;
    // Here the value is below one half. At exactly -64 it lies from 0.5 up to 1, and k is 64, a
    // shift the 64-bit type does not allow, hence the separate cases.
    if (x.exp < -64)
        return {};
    const int k = -x.exp;
    const std::uint64_t whole = k == 64 ? 0 : x.mant >> k;
    const std::uint64_t frac = k == 64 ? x.mant : x.mant & ((std::uint64_t(1) << k) - 1);
    const std::uint64_t half = std::uint64_t(1) << (k - 1);
    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const bool up = frac > half || (frac == half && (whole & 1));
    Ext r = fromInt(u128(whole) + (up ? 1 : 0));
    r.neg = x.neg && !r.isZero();
    return r;
}

u128 pow10(int n)
{
    u128 v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

struct Constants {
    Ext one = fromInt(1);
    Ext ten = fromInt(10);
    Ext half = {false, std::uint64_t(1) << 63, -64};
    Ext epsilon = div(one, fromInt(pow10(8)));
    Ext e15 = div(one, fromInt(pow10(15)));
    Ext e14 = div(one, fromInt(pow10(14)));
    Ext lowest = negate(fromInt(29 * pow10(36)));
    Ext highest = fromInt(17 * pow10(37));
};

const Constants& consts()
{
    static const Constants c;
    return c;
}

// The tolerance for zero, positive and negative is 1e-8 throughout, so 0.000000001 is zero and not
// positive.
bool isZero(const Ext& x)
{
    return compare(absolute(x), consts().epsilon) < 0;
}

bool isPositive(const Ext& x)
{
    return compare(x, consts().epsilon) > 0;
}

bool isNegative(const Ext& x)
{
    return compare(x, negate(consts().epsilon)) < 0;
}

// Adds one half away from zero, then truncates: 2.5 gives 3 and -2.5 gives -3 at no decimals. The
// value is taken as stored, so 1.005 at two decimals gives 1, its binary form lying just below the
// tie.
Ext fltRound(const Ext& P, int decimals)
{
    // Beyond about 330 places every double is already an integer multiple.
    decimals = decimals < 0 ? 0 : decimals > 400 ? 400 : decimals;
    Ext m = consts().one;
    for (int i = 0; i < decimals; ++i)
        m = mul(m, consts().ten);
    const Ext scaled = mul(P, m);
    const Ext shifted = P.neg ? sub(scaled, consts().half) : add(scaled, consts().half);
    const Ext r = div(truncated(shifted), m);
    // A result below the tolerance becomes plain zero, even when more than eight decimals were
    // asked for.
    return isZero(r) ? Ext{} : r;
}

} // namespace

int IntPow(int a, int n)
{
    // 32-bit wrap-around, as the integer arithmetic it replaces.
    std::uint32_t r = 1;
    // With n of 0 or less the result is 1. PowerOf10(10) no longer fits and wraps to 1410065408.
    for (int i = 0; i < n; ++i)
        r *= std::uint32_t(a);
    return int(r);
}

int PowerOf10(int n)
{
    return IntPow(10, n);
}

bool FltIsZero(double x)
{
    return std::isfinite(x) ? isZero(fromDouble(x)) : false;
}

bool FltIsPositive(double x)
{
    return std::isnan(x) ? false : std::isinf(x) ? x > 0 : isPositive(fromDouble(x));
}

bool FltIsNegative(double x)
{
    return std::isnan(x) ? false : std::isinf(x) ? x < 0 : isNegative(fromDouble(x));
}

double FltRound(double P, int Decimals)
{
    if (!std::isfinite(P))
        return P;
    return toDouble(fltRound(fromDouble(P), Decimals));
}

// Gives b minus a, each rounded first: at two decimals 0.014 and 0.016 differ by 0.01, although
// their raw difference would round to 0.
double FltRoundedDiff(int Decimals, double a, double b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return b - a;
    const Ext ra = fltRound(fromDouble(a), Decimals);
    const Ext rb = fltRound(fromDouble(b), Decimals);
    return toDouble(fltRound(sub(rb, ra), Decimals));
}

bool FltEqual(double P1, double P2, int Decimals)
{
    if (!std::isfinite(P1) || !std::isfinite(P2))
        return P1 == P2;
    const Ext r1 = fltRound(fromDouble(P1), Decimals);
    const Ext r2 = fltRound(fromDouble(P2), Decimals);
    return isZero(fltRound(sub(r2, r1), Decimals));
}

// Direction -1 goes down to a multiple of increment, 1 goes up and 0 takes the nearest; another
// direction or a zero increment skips the rounding. For 7.3 and increment 5 these give 5, 10 and
// 5.
double FltRoundToIncrement(double P, int direction, double increment)
{
    Ext f;
    if (std::isfinite(P)) {
        const Ext p = fromDouble(P);
        // The added 1e-15 lifts a value lying a hair too low, and tips 2.5 with increment 1 to 3,
        // not to the even 2. A value outside the limits leaves f at zero.
        if (compare(p, consts().lowest) >= 0 && compare(p, consts().highest) <= 0)
            f = add(p, consts().e15);
    }
    if (increment != 0 && std::isfinite(increment)) {
        const Ext inc = fromDouble(increment);
        Ext g = mul(f, div(consts().one, inc));
        if (direction == -1 || direction == 1) {
            // Keeps a quotient such as 2.999999999 from being truncated to 2.
            g = f.neg ? sub(g, consts().epsilon) : add(g, consts().epsilon);
            Ext h = truncated(g);
            // What truncation left over decides the step: -7.3 with increment 5 gives -1 and a
            // rest of -2.3, so direction -1 moves on to -10. A rest within the tolerance counts as
            // an exact multiple.
            const Ext rest = sub(f, mul(inc, h));
            if (direction == -1 && isNegative(rest))
                h = sub(h, consts().one);
            else if (direction == 1 && isPositive(rest))
                h = add(h, consts().one);
            f = mul(inc, h);
        } else if (direction == 0) {
            f = mul(inc, roundedHalfEven(g));
        }
    }
    // Also removes the 1e-15 added above when the value was zero.
    if (compare(absolute(f), consts().e14) <= 0)
        return 0.0;
    return toDouble(f);
}

bool FltToCurrencyUnits(double value, long long& units)
{
    if (!std::isfinite(value))
        return false;
    // A unit is one ten-thousandth, so 12.5 becomes 125000. On failure units is left untouched.
    const Ext r = roundedHalfEven(mul(fromDouble(value), fromInt(10000)));
    if (r.isZero()) {
        units = 0;
        return true;
    }
    // The top bit is set, so exponent 0 already means at least 2^63, too large for long long
    // except as exactly -2^63.
    if (r.exp > 0 || (r.exp == 0 && !(r.neg && r.mant == (std::uint64_t(1) << 63))))
        return false;
    // Handled apart because its magnitude cannot be held as a positive long long and then negated.
    if (r.exp == 0) {
        units = std::numeric_limits<long long>::min();
        return true;
    }
    const std::uint64_t magnitude = r.exp <= -64 ? 0 : r.mant >> -r.exp;
    units = r.neg ? -(long long)(magnitude) : (long long)(magnitude);
    return true;
}

double FltMin(double F1, double F2)
{
    // A comparison with NaN is false, so F1 is returned then; FltMax does the same.
    return F2 < F1 ? F2 : F1;
}

double FltMax(double F1, double F2)
{
    return F2 > F1 ? F2 : F1;
}
