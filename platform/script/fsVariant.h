#pragma once

#include <QString>
#include <QVariant>

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

struct TfsCompound;

// Kind of value a variant holds. Object handles are integers that the class
// layer checks; they never carry a raw pointer.
enum class TfsVType : uint8_t {
    Unassigned,
    Null,
    Boolean,
    Integer,
    Float,
    DateTime,
    String,
    Char,
    Array,
    Set,
    Record,
    Object,
    Ref, // a var parameter's slot: points at the caller's variable
    Currency, // i: a count of ten-thousandths
};

// One script value. Integers, floats, Booleans and characters live unboxed in
// the union; a statically typed variable keeps its tag for its whole life, so
// compiled code reads the field directly.
class TfsVariant {
public:
    TfsVType type = TfsVType::Unassigned;
    union {
        qint64 i;
        double d;
        bool b;
        TfsVariant* p;
    };
    QString s;
    std::shared_ptr<TfsCompound> c;

    TfsVariant() : i(0) {}
    TfsVariant(bool v) : type(TfsVType::Boolean), i(0) { b = v; }
    TfsVariant(int v) : type(TfsVType::Integer), i(v) {}
    TfsVariant(qint64 v) : type(TfsVType::Integer), i(v) {}
    TfsVariant(double v) : type(TfsVType::Float), d(v) {}
    TfsVariant(const QString& v) : type(TfsVType::String), i(0), s(v) {}
    TfsVariant(const char* v) : type(TfsVType::String), i(0), s(QString::fromUtf8(v)) {}

    static TfsVariant Null()
    {
        TfsVariant v;
        v.type = TfsVType::Null;
        return v;
    }
    static TfsVariant DateTime(double v)
    {
        TfsVariant r(v);
        r.type = TfsVType::DateTime;
        return r;
    }
    static TfsVariant Currency(qint64 units)
    {
        TfsVariant r(units);
        r.type = TfsVType::Currency;
        return r;
    }
    static TfsVariant Char(char16_t ch)
    {
        TfsVariant r;
        r.type = TfsVType::Char;
        r.i = ch;
        return r;
    }
    static TfsVariant Object(qint64 handle)
    {
        TfsVariant r(handle);
        r.type = TfsVType::Object;
        return r;
    }
    static TfsVariant Array(std::vector<TfsVariant> items, qint64 low = 0);

    bool isNull() const { return type == TfsVType::Null; }
    bool isUnassigned() const { return type == TfsVType::Unassigned; }
    bool isEmpty() const { return type == TfsVType::Null || type == TfsVType::Unassigned; }
    bool isNumeric() const
    {
        return type == TfsVType::Integer || type == TfsVType::Float || type == TfsVType::DateTime
               || type == TfsVType::Currency;
    }

    // Conversions as the variant type system does them; a value that does not
    // convert raises EfsRuntimeError (text that is no number, Null to a number).
    qint64 toInt() const;
    double toFloat() const;
    bool toBool() const;
    QString toString() const;
    char16_t toChar() const;
    // The value as Currency units: floats convert as the platform does,
    // rounding to the nearest ten-thousandth (a tie to even).
    qint64 toCurrency() const;

    // Items of an array value (empty for anything else).
    const std::vector<TfsVariant>& items() const;
    qint64 low() const;

    QVariant toQVariant() const;
    static TfsVariant fromQVariant(const QVariant& v);

    // Variant comparison: -1, 0, 1; Null only equals Null.
    static int compare(const TfsVariant& a, const TfsVariant& b);
};

// Items of an array, the members of a set, or the fields of a record.
struct TfsCompound {
    std::vector<TfsVariant> items;
    qint64 low = 0;
    std::bitset<256> bits;
    // Static arrays and records are copied on assignment; dynamic arrays are shared.
    bool byValue = false;
};
