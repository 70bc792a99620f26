/*
 * Converts script values between kinds, to and from QVariant, and orders them. Each conversion
 * switches on the type tag, forwards a Ref to its target and reports a kind or value it cannot
 * handle through convError, which throws. Currency is kept as an integer count of ten-thousandths
 * in the same field as integers, characters and object handles, so that field means nothing
 * without the tag. Unassigned reads as zero, false or empty text, whereas Null raises in the
 * numeric and Boolean conversions. compare builds on these conversions once the kinds that need
 * exact or special treatment are dealt with.
 */
#include "platform/script/fsVariant.h"

#include "foundation/DateTimeValue.h"
#include "foundation/GNumbers.h"
#include "foundation/RegionalSettings.h"
#include "platform/script/fsInternal.h"
#include "platform/os/Translation.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace {

// Null and Unassigned are spelled out because their text is empty. Array, Set and Record must be
// named here too: toString() reports those kinds through this very function, so calling it for
// them would recurse without end.
[[noreturn]] void convError(const TfsVariant& v, const char* target)
{
    QString what;
    switch (v.type) {
    case TfsVType::Null: what = QStringLiteral("Null"); break;
    case TfsVType::Unassigned: what = QStringLiteral("Unassigned"); break;
    case TfsVType::String: what = QStringLiteral("'%1'").arg(v.s.left(40)); break;
    case TfsVType::Array: what = QStringLiteral("Array"); break;
    case TfsVType::Set: what = QStringLiteral("Set"); break;
    case TfsVType::Record: what = QStringLiteral("Record"); break;
    default: what = v.toString(); break;
    }
    throw EfsScriptError(_(QStringLiteral("Hodnotu %1 nelze převést na typ %2")).arg(what, QLatin1String(target)), 0, 0);
}

// A static object lets items() return a reference even when a variant has no storage.
const std::vector<TfsVariant>& emptyItems()
{
    static const std::vector<TfsVariant> none;
    return none;
}

// The limits lie just inside the 64-bit range of about 9.223e18, and NaN and infinities are
// refused, because llround has no defined result for them. A half rounds away from zero: 2.5 gives
// 3 and -2.5 gives -3.
qint64 floatToInt(double d, const TfsVariant& v)
{
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
        convError(v, "Integer");
    return qint64(std::llround(d));
}

qint64 floatToCurrency(double d, const TfsVariant& v)
{
    long long units = 0;
    if (!FltToCurrencyUnits(d, units))
        convError(v, "Currency");
    return units;
}

// Currency to an integer rounds to nearest, a tie to even.
qint64 currencyToInt(qint64 units)
{
    // The remainder is made non-negative by flooring, so one test covers both signs. For -2.5,
    // units are -25000: q = -2 and r = -5000 become -3 and 5000, a tie with q odd, so the result
    // is -2. For 2.5, q = 2 is even and stays.
    qint64 q = units / 10000, r = units % 10000;
    if (r < 0) {
        r += 10000;
        --q;
    }
    if (r > 5000 || (r == 5000 && (q & 1)))
        ++q;
    return q;
}

// As the platform writes a Currency: the decimals it has, without trailing zeros.
QString currencyText(qint64 units)
{
    // Negating as unsigned keeps the lowest 64-bit value valid, as its magnitude does not fit a
    // signed integer. The sign is written separately, otherwise -0.5 would lose it with its whole
    // part of 0.
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    QString out = units < 0 ? QStringLiteral("-") : QString();
    out += QString::number(magnitude / 10000);
    // Padding to four digits keeps the place value: 10500 units leave 500, written as "0500" and
    // trimmed to "05", so the text is 1, the separator and 05. A whole amount trims to nothing and
    // gets no separator.
    QString frac = QStringLiteral("%1").arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
    while (frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    if (!frac.isEmpty())
        out += FormatSettings().DecimalSeparator + frac;
    return out;
}

} // namespace

// Takes the list by value and moves it into fresh storage, so a caller that passes a temporary
// pays for no copy of the items. low is the index of the first item.
TfsVariant TfsVariant::Array(std::vector<TfsVariant> items, qint64 low)
{
    TfsVariant r;
    r.type = TfsVType::Array;
    r.c = std::make_shared<TfsCompound>();
    r.c->items = std::move(items);
    r.c->low = low;
    return r;
}

// Fractions are rounded, not cut, with halves treated differently for Float and Currency; see the
// two helpers.
qint64 TfsVariant::toInt() const
{
    switch (type) {
    case TfsVType::Integer:
    case TfsVType::Char:
    case TfsVType::Object: return i;
    case TfsVType::Boolean: return b ? 1 : 0; // variant Boolean True converts to -1 in some engines; 1 keeps Ord(True)
    case TfsVType::Float:
    case TfsVType::DateTime: return floatToInt(d, *this);
    case TfsVType::Currency: return currencyToInt(i);
    case TfsVType::String: {
        qint64 n = 0;
        // Integer parsing comes first because a double cannot hold every 64-bit integer; going
        // straight to float would alter long numbers. Text with a fraction falls through to the
        // float attempt and is rounded.
        if (TryStrToInt64(s.trimmed(), n))
            return n;
        double f = 0;
        if (TryStrToFloat(s.trimmed(), f))
            return floatToInt(f, *this);
        convError(*this, "Integer");
    }
    case TfsVType::Unassigned: return 0;
    case TfsVType::Ref: return p->toInt();
    default: convError(*this, "Integer");
    }
}

double TfsVariant::toFloat() const
{
    switch (type) {
    case TfsVType::Integer:
    case TfsVType::Char: return double(i);
    case TfsVType::Boolean: return b ? 1.0 : 0.0;
    case TfsVType::Float:
    case TfsVType::DateTime: return d;
    case TfsVType::Currency: return double(i) / 10000.0;
    case TfsVType::String: {
        double f = 0;
        if (TryStrToFloat(s.trimmed(), f))
            return f;
        // Text that is no number may still be a date, which yields its TDateTime value. The number
        // attempt has priority.
        TDateTime dt = 0;
        if (TryStrToDateTime(s.trimmed(), dt))
            return dt;
        convError(*this, "Extended");
    }
    case TfsVType::Unassigned: return 0;
    case TfsVType::Ref: return p->toFloat();
    default: convError(*this, "Extended");
    }
}

// Numbers and handles are true when not zero. Text is trimmed and matched against true and false
// in any case, then tried as a number, so "0" is false and "2" is true; other text raises, the
// empty one included if it does not parse.
bool TfsVariant::toBool() const
{
    switch (type) {
    case TfsVType::Boolean: return b;
    case TfsVType::Integer:
    case TfsVType::Char:
    case TfsVType::Currency:
    case TfsVType::Object: return i != 0;
    case TfsVType::Float:
    case TfsVType::DateTime: return d != 0;
    case TfsVType::String: {
        const QString t = s.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double f = 0;
        if (TryStrToFloat(t, f))
            return f != 0;
        convError(*this, "Boolean");
    }
    case TfsVType::Unassigned: return false;
    case TfsVType::Ref: return p->toBool();
    default: convError(*this, "Boolean");
    }
}

// Null and Unassigned both become empty text, so the difference between them is lost here. Boolean
// gives the words that toBool() reads back.
QString TfsVariant::toString() const
{
    switch (type) {
    case TfsVType::String: return s;
    case TfsVType::Char: return QString(QChar(char16_t(i)));
    case TfsVType::Integer:
    case TfsVType::Object: return QString::number(i);
    case TfsVType::Boolean: return b ? QStringLiteral("True") : QStringLiteral("False");
    case TfsVType::Float: return FloatToStr(d);
    case TfsVType::Currency: return currencyText(i);
    case TfsVType::DateTime: return DateTimeToStr(d);
    case TfsVType::Null:
    case TfsVType::Unassigned: return QString();
    case TfsVType::Ref: return p->toString();
    default: convError(*this, "String");
    }
}

char16_t TfsVariant::toChar() const
{
    switch (type) {
    case TfsVType::Char: return char16_t(i);
    case TfsVType::String:
        // Must precede at(0), which requires a non-empty string. Of longer text, the first UTF-16
        // unit is taken and the rest ignored.
        if (s.isEmpty())
            convError(*this, "Char");
        return s.at(0).unicode();
    case TfsVType::Integer:
        // A character is one UTF-16 unit, so a number outside 0..65535 raises instead of being
        // cut.
        if (i < 0 || i > 0xFFFF)
            convError(*this, "Char");
        return char16_t(i);
    case TfsVType::Ref: return p->toChar();
    default: convError(*this, "Char");
    }
}

qint64 TfsVariant::toCurrency() const
{
    switch (type) {
    case TfsVType::Currency: return i;
    case TfsVType::Integer:
    case TfsVType::Char:
        // The bound is the largest whole number whose product with 10000 still fits 64 bits;
        // testing before multiplying avoids signed overflow.
        if (i > 922337203685477 || i < -922337203685477)
            convError(*this, "Currency");
        return i * 10000;
    case TfsVType::Boolean: return b ? 10000 : 0;
    case TfsVType::Unassigned: return 0;
    case TfsVType::Ref: return p->toCurrency();
    // Floats, dates and text go through toFloat(). Kinds it does not accept, such as Null or
    // Object, raise there with Extended as the target name.
    default: return floatToCurrency(toFloat(), *this);
    }
}

// The reference points into the shared compound or the static empty list, so it must not outlive
// the storage. A Set yields the empty list, even when it has a compound.
const std::vector<TfsVariant>& TfsVariant::items() const
{
    if ((type == TfsVType::Array || type == TfsVType::Record) && c)
        return c->items;
    return emptyItems();
}

qint64 TfsVariant::low() const { return c ? c->low : 0; }

QVariant TfsVariant::toQVariant() const
{
    switch (type) {
    case TfsVType::Unassigned: return QVariant();
    // A valid QVariant holding a null pointer keeps Null distinct from Unassigned, which maps to
    // an invalid one; fromQVariant tells them apart again.
    case TfsVType::Null: return QVariant::fromValue(nullptr);
    case TfsVType::Boolean: return QVariant(b);
    case TfsVType::Integer:
    case TfsVType::Object: return QVariant(qlonglong(i));
    case TfsVType::Float: return QVariant(d);
    // QVariant receives a double, so 12345 units go out as 1.2345 and come back through
    // fromQVariant as Float, not Currency.
    case TfsVType::Currency: return QVariant(double(i) / 10000.0);
    case TfsVType::DateTime: return QVariant(QDateTimeFromDateTime(d));
    case TfsVType::String: return QVariant(s);
    case TfsVType::Char: return QVariant(QString(QChar(char16_t(i))));
    // Items convert recursively into a plain list; the lower bound is not carried over.
    case TfsVType::Array: {
        QVariantList l;
        for (const auto& it : items())
            l.append(it.toQVariant());
        return l;
    }
    case TfsVType::Ref: return p->toQVariant();
    default: return QVariant();
    }
}

TfsVariant TfsVariant::fromQVariant(const QVariant& v)
{
    // This test has to come before isNull(), which is also true for an invalid QVariant; swapped,
    // Unassigned would turn into Null.
    if (!v.isValid())
        return {};
    // A database NULL comes as a null value of the column's type, texts included.
    if (v.isNull())
        return Null();
    switch (v.typeId()) {
    case QMetaType::Bool: return TfsVariant(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::UChar:
    case QMetaType::SChar: return TfsVariant(qint64(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return TfsVariant(v.toDouble());
    case QMetaType::QDateTime: return DateTime(DateTimeFromQDateTime(v.toDateTime()));
    case QMetaType::QDate: return DateTime(EncodeDateTime(v.toDate()));
    // A time alone has no day, so it is placed on the base date.
    case QMetaType::QTime: return DateTime(EncodeDateTime(DateTimeBaseDate(), v.toTime()));
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        std::vector<TfsVariant> items;
        for (const QVariant& it : v.toList())
            items.push_back(fromQVariant(it));
        return Array(std::move(items));
    }
    default: return TfsVariant(v.toString());
    }
}

// Returns -1, 0 or 1. The order of the tests matters: references are resolved first, then empty
// values, handles, text and exact numbers, and what remains is compared as double.
int TfsVariant::compare(const TfsVariant& a, const TfsVariant& b)
{
    if (a.type == TfsVType::Ref)
        return compare(*a.p, b);
    if (b.type == TfsVType::Ref)
        return compare(a, *b.p);
    const bool an = a.isEmpty(), bn = b.isEmpty();
    if (an || bn) {
        if (a.type == b.type)
            return 0;
        // Null sorts before a real value instead of being converted, since its numeric conversion
        // would raise.
        if (a.isNull() || b.isNull())
            return an ? -1 : 1;
        // Unassigned against a value compares as the empty value of its kind.
        if (an)
            return b.type == TfsVType::String ? (b.s.isEmpty() ? 0 : -1) : compare(TfsVariant(qint64(0)), b);
        return a.type == TfsVType::String ? (a.s.isEmpty() ? 0 : 1) : compare(a, TfsVariant(qint64(0)));
    }
    // Objects compare by handle; nil is 0.
    if (a.type == TfsVType::Object || b.type == TfsVType::Object) {
        // Another kind, such as text, counts as -1 and so does not equal nil.
        const auto handle = [](const TfsVariant& v) {
            return v.type == TfsVType::Object || v.type == TfsVType::Integer ? v.i : -1;
        };
        const qint64 x = handle(a), y = handle(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const bool aStr = a.type == TfsVType::String || a.type == TfsVType::Char;
    const bool bStr = b.type == TfsVType::String || b.type == TfsVType::Char;
    if (aStr && bStr) {
        // Compares by UTF-16 code units, with case significant and without regional collation. A
        // Char against a String is compared as one-character text.
        const int r = QString::compare(a.toString(), b.toString());
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    if (a.type == TfsVType::Boolean && b.type == TfsVType::Boolean)
        return int(a.b) - int(b.b);
    // Compared as integers because doubles merge neighbours above 2^53: 9007199254740993 would
    // equal 9007199254740992.
    if (a.type == TfsVType::Integer && b.type == TfsVType::Integer)
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const auto exact = [](const TfsVariant& v) {
        return v.type == TfsVType::Currency || v.type == TfsVType::Integer || v.type == TfsVType::Boolean;
    };
    // Both sides are brought to ten-thousandths, so no rounding enters: Currency 2.5 against
    // Integer 2 is 25000 against 20000, giving 1. The 128-bit type is needed because a large
    // Integer times 10000 can exceed 64 bits.
    if ((a.type == TfsVType::Currency || b.type == TfsVType::Currency) && exact(a) && exact(b)) {
        const __int128 x = a.type == TfsVType::Currency ? __int128(a.i) : __int128(a.toInt()) * 10000;
        const __int128 y = b.type == TfsVType::Currency ? __int128(b.i) : __int128(b.toInt()) * 10000;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Mixed kinds meet here, for instance the text "10" against 9 gives 1. Text that reads neither
    // as a number nor as a date raises in toFloat().
    const double x = a.toFloat(), y = b.toFloat();
    return x < y ? -1 : (x > y ? 1 : 0);
}
