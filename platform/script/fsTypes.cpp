/*
 * Holds the script language's type objects, the integer, float and currency arithmetic tied to
 * them, and the setup, assignment and conversion of script values. Built-in types sit in one table
 * built on first use; the accessors hand out shared pointers from it, and tArrayOf and tSetOf
 * build new types around an element type. initSlot gives a slot the kind and zero value of its
 * type, and convertTo reshapes a value to the kind and width of a type. Records and fixed-size
 * arrays behave as values: initCompound marks their storage byValue, and assignValue clones
 * storage so marked. Failures are thrown as EfsScriptError.
 */
#include "platform/script/fsInternal.h"

#include "foundation/GNumbers.h"
#include "platform/os/Translation.h"

#include <cmath>
#include <limits>

namespace fs {

namespace {

TypeP make(K k, uint8_t sub, const char* name)
{
    auto t = std::make_shared<TType>();
    t->k = k;
    t->sub = sub;
    t->name = QString::fromLatin1(name);
    return t;
}

// Keys are lower case because the hash matches exactly, while the name field keeps the spelling
// shown in messages. Aliases such as integer and longint are separate TType objects with equal k
// and sub, so comparing pointers would tell them apart.
const QHash<QString, TypeP>& builtins()
{
    static const QHash<QString, TypeP> map = [] {
        QHash<QString, TypeP> m;
        m.insert(QStringLiteral("integer"), make(K::Int, I32, "Integer"));
        m.insert(QStringLiteral("longint"), make(K::Int, I32, "Longint"));
        m.insert(QStringLiteral("byte"), make(K::Int, U8, "Byte"));
        m.insert(QStringLiteral("word"), make(K::Int, U16, "Word"));
        m.insert(QStringLiteral("cardinal"), make(K::Int, U32, "Cardinal"));
        m.insert(QStringLiteral("longword"), make(K::Int, U32, "Longword"));
        m.insert(QStringLiteral("shortint"), make(K::Int, S8, "ShortInt"));
        m.insert(QStringLiteral("smallint"), make(K::Int, S16, "SmallInt"));
        m.insert(QStringLiteral("int64"), make(K::Int, I64, "Int64"));
        m.insert(QStringLiteral("tmodalresult"), make(K::Int, I32, "TModalResult"));
        m.insert(QStringLiteral("char"), make(K::Char, 0, "Char"));
        m.insert(QStringLiteral("widechar"), make(K::Char, 0, "WideChar"));
        m.insert(QStringLiteral("ansichar"), make(K::Char, 0, "AnsiChar"));
        m.insert(QStringLiteral("string"), make(K::Str, 0, "String"));
        m.insert(QStringLiteral("ansistring"), make(K::Str, 0, "AnsiString"));
        m.insert(QStringLiteral("widestring"), make(K::Str, 0, "WideString"));
        m.insert(QStringLiteral("unicodestring"), make(K::Str, 0, "UnicodeString"));
        m.insert(QStringLiteral("boolean"), make(K::Bool, 0, "Boolean"));
        // Extended shares the FDouble code with Double, so it carries no extra precision and
        // wrapFloat passes both through.
        m.insert(QStringLiteral("extended"), make(K::Float, FDouble, "Extended"));
        m.insert(QStringLiteral("double"), make(K::Float, FDouble, "Double"));
        m.insert(QStringLiteral("real"), make(K::Float, FDouble, "Real"));
        m.insert(QStringLiteral("single"), make(K::Float, FSingle, "Single"));
        m.insert(QStringLiteral("float"), make(K::Float, FDouble, "Float"));
        m.insert(QStringLiteral("currency"), make(K::Curr, 0, "Currency"));
        // The three date types share FDateTime, which makes initSlot and convertTo tag the value
        // DateTime instead of Float.
        m.insert(QStringLiteral("tdatetime"), make(K::Float, FDateTime, "TDateTime"));
        m.insert(QStringLiteral("tdate"), make(K::Float, FDateTime, "TDate"));
        m.insert(QStringLiteral("ttime"), make(K::Float, FDateTime, "TTime"));
        m.insert(QStringLiteral("variant"), make(K::Var, 0, "Variant"));
        m.insert(QStringLiteral("olevariant"), make(K::Var, 0, "OleVariant"));
        m.insert(QStringLiteral("pointer"), make(K::Object, 0, "Pointer"));
        m.insert(QStringLiteral("tobject"), make(K::Object, 0, "TObject"));
        return m;
    }();
    return map;
}

} // namespace

// A separate object from the table's int64 entry, though k, sub and name agree. Its width makes
// wrapInt return the value unchanged.
TypeP tInt()
{
    static const TypeP t = make(K::Int, I64, "Int64");
    return t;
}
TypeP tInt32() { return builtins().value(QStringLiteral("integer")); }
TypeP tFloat() { return builtins().value(QStringLiteral("extended")); }
TypeP tDateTime() { return builtins().value(QStringLiteral("tdatetime")); }
TypeP tBool() { return builtins().value(QStringLiteral("boolean")); }
TypeP tChar() { return builtins().value(QStringLiteral("char")); }
TypeP tStr() { return builtins().value(QStringLiteral("string")); }
TypeP tVar() { return builtins().value(QStringLiteral("variant")); }
TypeP tObject() { return builtins().value(QStringLiteral("tobject")); }
TypeP tVoid()
{
    static const TypeP t = make(K::Void, 0, "");
    return t;
}

// The element type must not be null, because its name is read here. The dyn flag makes initSlot
// leave the storage empty and lets convertTo accept a source with any number of items.
TypeP tArrayOf(const TypeP& elem)
{
    auto t = std::make_shared<TType>();
    t->k = K::Array;
    t->elem = elem;
    t->dyn = true;
    t->name = QStringLiteral("array of ") + elem->name;
    return t;
}

// Unlike tArrayOf, this accepts a null element type; the name then ends after "set of ".
TypeP tSetOf(const TypeP& elem)
{
    auto t = std::make_shared<TType>();
    t->k = K::Set;
    t->elem = elem;
    t->name = QStringLiteral("set of ") + (elem ? elem->name : QString());
    return t;
}

// The caller has to lower the name first. An unknown name yields a null pointer, which must be
// tested before use.
TypeP builtinType(const QString& lowerName) { return builtins().value(lowerName); }

bool isOrdinal(const TType& t) { return t.k == K::Int || t.k == K::Char || t.k == K::Bool; }
bool isNumeric(const TType& t) { return t.k == K::Int || t.k == K::Float || t.k == K::Curr; }
QString typeName(const TType& t) { return t.name; }

// Keeps the low bits of the value and reads them back in the target's signedness, so overflow
// wraps instead of raising: 300 as U8 gives 44, and 200 as S8 gives -56.
qint64 wrapInt(uint8_t sub, qint64 v)
{
    switch (sub) {
    case I32: return qint32(quint32(quint64(v)));
    case U8: return quint8(quint64(v));
    case U16: return quint16(quint64(v));
    case U32: return quint32(quint64(v));
    case S8: return qint8(quint8(quint64(v)));
    case S16: return qint16(quint16(quint64(v)));
    default: return v;
    }
}

// Going through float drops the digits a Single cannot hold, so 0.1 comes back as about
// 0.1000000015.
double wrapFloat(uint8_t sub, double v)
{
    switch (sub) {
    case FSingle: return double(float(v));
    default: return v;
    }
}

[[noreturn]] static void currOverflow()
{
    throw EfsScriptError(_(QStringLiteral("Přetečení hodnoty typu Currency")), 0, 0);
}

// Callers compute in 128 bits and pass the result here, so the range is tested on the exact value
// before it is narrowed to 64 bits.
static qint64 currChecked(__int128 v)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        currOverflow();
    return qint64(v);
}

// n / d rounded to nearest, a tie to even; d is not 0.
static __int128 roundedQuotient(__int128 n, __int128 d)
{
    // The sign moves to the numerator because the remainder tests below need a positive divisor.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 q = n / d, r = n % d;
    // C++ division truncates toward zero; this turns it into a floor, leaving r in 0..d-1 so one
    // test serves both signs. For -15 / 10, q = -1 and r = -5 become -2 and 5; that is a tie with
    // q even, so the result is -2.
    if (r < 0) {
        r += d;
        --q;
    }
    if (2 * r > d || (2 * r == d && (q & 1)))
        ++q;
    return q;
}

qint64 currFromInt(qint64 n) { return currChecked(__int128(n) * 10000); }

qint64 currFromFloat(double d)
{
    long long units = 0;
    if (!FltToCurrencyUnits(d, units))
        currOverflow();
    return units;
}

qint64 currAdd(qint64 a, qint64 b) { return currChecked(__int128(a) + b); }
qint64 currSub(qint64 a, qint64 b) { return currChecked(__int128(a) - b); }
// Both factors carry the scale of 10000, so the product carries it twice and one is divided out:
// 1.5 * 2.25 is 15000 * 22500 / 10000 = 33750, which is 3.375.
qint64 currMul(qint64 a, qint64 b) { return currChecked(roundedQuotient(__int128(a) * b, 10000)); }

qint64 currDiv(qint64 a, qint64 b)
{
    if (b == 0)
        throw EfsScriptError(_(QStringLiteral("Dělení nulou")), 0, 0);
    // Scaling the dividend first keeps four decimals in the quotient: 1 / 3 is 100000000 / 30000,
    // rounded to 3333, which is 0.3333.
    return currChecked(roundedQuotient(__int128(a) * 10000, b));
}

// Recurses with initSlot, so nested records and fixed arrays get storage of their own. An array
// 1..3 receives three items and low = 1.
static void initCompound(TfsVariant& slot, const TType& t)
{
    slot.c = std::make_shared<TfsCompound>();
    slot.c->byValue = true;
    if (t.k == K::Record) {
        slot.c->items.resize(t.fields.size());
        for (size_t n = 0; n < t.fields.size(); ++n)
            initSlot(slot.c->items[n], *t.fields[n].second);
    } else {
        slot.c->low = t.lo;
        slot.c->items.resize(size_t(t.hi - t.lo + 1));
        for (auto& it : slot.c->items)
            initSlot(it, *t.elem);
    }
}

// Resets the slot before setting its kind, so nothing of an earlier value survives. The zeroed
// integer field already serves as 0, Currency 0, character 0 or nil, which is why those cases set
// just the type.
void initSlot(TfsVariant& slot, const TType& t)
{
    slot.s.clear();
    slot.c.reset();
    slot.i = 0;
    switch (t.k) {
    case K::Int: slot.type = TfsVType::Integer; break;
    case K::Curr: slot.type = TfsVType::Currency; break;
    case K::Float:
        slot.type = t.sub == FDateTime ? TfsVType::DateTime : TfsVType::Float;
        slot.d = 0;
        break;
    case K::Bool:
        slot.type = TfsVType::Boolean;
        slot.b = false;
        break;
    case K::Char: slot.type = TfsVType::Char; break;
    case K::Str: slot.type = TfsVType::String; break;
    case K::Var: slot.type = TfsVType::Unassigned; break;
    case K::Object: slot.type = TfsVType::Object; break;
    case K::Set:
        slot.type = TfsVType::Set;
        slot.c = std::make_shared<TfsCompound>();
        break;
    case K::Array:
        slot.type = TfsVType::Array;
        // A dynamic array starts without storage; items() reads that as an empty list.
        if (!t.dyn)
            initCompound(slot, t);
        break;
    case K::Record:
        slot.type = TfsVType::Record;
        initCompound(slot, t);
        break;
    case K::Void: slot.type = TfsVType::Unassigned; break;
    }
}

// Copying the compound copies its items, but their shared pointers still lead to the source's
// nested storage. The loop replaces those marked byValue with clones; other nested storage stays
// shared.
static std::shared_ptr<TfsCompound> deepCopy(const TfsCompound& src)
{
    auto c = std::make_shared<TfsCompound>(src);
    for (auto& it : c->items)
        if (it.c && it.c->byValue)
            it.c = deepCopy(*it.c);
    return c;
}

// Plain assignment would leave both variants on the same compound, so a write to one record would
// show in the other. Storage not marked byValue remains shared on purpose of reference semantics.
void assignValue(TfsVariant& dst, const TfsVariant& src)
{
    if (&dst == &src)
        return;
    dst = src;
    if (dst.c && dst.c->byValue)
        dst.c = deepCopy(*dst.c);
}

// toString() raises its own error for an array, so the word is supplied here. Other texts are cut
// to 40 characters.
[[noreturn]] static void castError(const TfsVariant& v, const TType& t)
{
    throw EfsScriptError(_(QStringLiteral("Nekompatibilní typy: hodnotu typu %1 nelze převést na %2"))
                             .arg(v.type == TfsVType::Array ? QStringLiteral("Array") : v.toString().left(40), t.name),
                         0, 0);
}

// References are followed first, so the result is built from the target value. castError does not
// return, hence the cases ending in it never run into the next one.
TfsVariant convertTo(const TfsVariant& v, const TType& t)
{
    if (v.type == TfsVType::Ref)
        return convertTo(*v.p, t);
    TfsVariant r;
    switch (t.k) {
    case K::Int:
        // toInt() rounds or parses and may raise; wrapInt then cuts to the width, so 300 converted
        // to Byte becomes 44.
        r = TfsVariant(wrapInt(t.sub, v.toInt()));
        return r;
    case K::Float:
        r = TfsVariant(wrapFloat(t.sub, v.toFloat()));
        if (t.sub == FDateTime)
            r.type = TfsVType::DateTime;
        return r;
    case K::Curr: return TfsVariant::Currency(v.toCurrency());
    case K::Bool: return TfsVariant(v.toBool());
    case K::Char: return TfsVariant::Char(v.toChar());
    case K::Str: return TfsVariant(v.toString());
    case K::Var:
        r = v;
        return r;
    case K::Object:
        // An integer is accepted as a handle; an empty value becomes nil, which is 0.
        if (v.type == TfsVType::Object || v.type == TfsVType::Integer)
            return TfsVariant::Object(v.i);
        if (v.isEmpty())
            return TfsVariant::Object(0);
        castError(v, t);
    case K::Array:
        if (v.type == TfsVType::Array) {
            if (t.dyn) {
                // Items take the element type, so that a typed read of them stays valid.
                std::vector<TfsVariant> items;
                items.reserve(v.items().size());
                for (const auto& it : v.items())
                    items.push_back(t.elem ? convertTo(it, *t.elem) : it);
                return TfsVariant::Array(std::move(items), 0);
            }
            // The item count has to match, not the bounds: three items numbered from 0 fit an
            // array 1..3 and are renumbered from 1. Another count ends in castError.
            if (qint64(v.items().size()) == t.hi - t.lo + 1) {
                assignValue(r, v);
                r.c->low = t.lo;
                for (auto& it : r.c->items)
                    it = convertTo(it, *t.elem);
                return r;
            }
        }
        if (v.isEmpty() && t.dyn) {
            r.type = TfsVType::Array;
            return r;
        }
        castError(v, t);
    case K::Set:
        if (v.type == TfsVType::Set)
            return v;
        castError(v, t);
    case K::Record:
        // Records are matched by their number of fields, and assignValue gives the result its own
        // copy of by-value storage.
        if (v.type == TfsVType::Record && v.c && v.c->items.size() == t.fields.size()) {
            assignValue(r, v);
            return r;
        }
        castError(v, t);
    case K::Void: return {};
    }
    return r;
}

} // namespace fs
