/*
 * Runs a parsed script by walking its tree: an expression node yields its value through the typed
 * accessors i, f, b, s and v, and a statement node runs through exec and returns a Flow that tells
 * the enclosing statement whether to go on, break or exit. Callers have to pick the accessor that
 * fits a node's static type t, because many nodes hand back the raw member of a stored value
 * without converting it; the conversion nodes bridge the types. Nodes share the Ctx passed down
 * the tree, which holds the stack of open with records and the position of the first error.
 * Currency travels through i as a scaled integer.
 */
#pragma once

// Operator, conversion, call and statement nodes.

#include "platform/script/fsNodes.h"

#include <QHash>

namespace fs {

// Cached per thread. Null means the stack bounds could not be read, and Ctx::checkStack then lets
// any depth pass.
const char* threadStackFloor();

// ---- conversions ----

struct UnaryE : Expr {
    ExprP a;
};

// Integers beyond 2^53 in magnitude may lose their low digits here.
struct I2F final : UnaryE {
    double f(Ctx& c) override { return double(a->i(c)); }
};
// Currency to and from the other numbers.
struct I2C final : UnaryE {
    qint64 i(Ctx& c) override { return currFromInt(a->i(c)); }
};
struct F2C final : UnaryE {
    qint64 i(Ctx& c) override { return currFromFloat(a->f(c)); }
};
struct C2F final : UnaryE {
    // Currency counts ten-thousandths, so 12.5 is held as 125000 and comes out as 125000 / 10000.0
    // = 12.5.
    double f(Ctx& c) override { return double(a->i(c)) / 10000.0; }
};
// A Char is one UTF-16 code unit, so the string made from it has length 1.
struct C2S final : UnaryE {
    QString s(Ctx& c) override { return QString(QChar(char16_t(a->i(c)))); }
};
// Takes the first UTF-16 unit and drops the rest: 'abc' gives 97. An empty string has no first
// unit, so it raises an error before at(0) could read out of range.
struct S2C final : UnaryE {
    qint64 i(Ctx& c) override
    {
        const QString x = a->s(c);
        if (x.isEmpty())
            runError(QStringLiteral("Prázdný řetězec nelze převést na znak"));
        return x.at(0).unicode();
    }
};
// The boxing itself happens in the operand's v, which by default tags the value after the
// operand's static type.
struct ToVar final : UnaryE {
    TfsVariant v(Ctx& c) override { return a->v(c); }
};
// A variant (or any boxed value) read as a typed value.
struct FromVar final : UnaryE {
    // The target type t decides the conversion, not the type found in the variant. A Currency
    // result stays in ten-thousandths, as the other Currency nodes expect.
    qint64 i(Ctx& c) override
    {
        const TfsVariant x = a->v(c);
        if (t->k == K::Char)
            return x.toChar();
        if (t->k == K::Curr)
            return x.toCurrency();
        return wrapInt(t->sub, x.toInt());
    }
    double f(Ctx& c) override { return a->v(c).toFloat(); }
    bool b(Ctx& c) override { return a->v(c).toBool(); }
    QString s(Ctx& c) override { return a->v(c).toString(); }
    TfsVariant v(Ctx& c) override { return convertTo(a->v(c), *t); }
};
// Explicit casts between ordinals: Integer(True), Char(65), Byte(300).
struct OrdCast final : UnaryE {
    qint64 i(Ctx& c) override
    {
        // A Bool operand has to be read through b: nodes such as FieldE return the raw integer
        // member from i, which is not where a Bool is stored.
        qint64 x = a->t->k == K::Bool ? (a->b(c) ? 1 : 0) : a->i(c);
        // Only the low 16 bits survive: Char(65601) gives 65601 - 65536 = 65, the letter A.
        if (t->k == K::Char)
            return char16_t(quint64(x));
        return wrapInt(t->sub, x);
    }
    bool b(Ctx& c) override { return a->i(c) != 0; }
};

// ---- arithmetic ----

struct BinE : Expr {
    ExprP l, r;
};

// Reading the operands into x and y fixes the order, left before right, which matters when both
// sides call script functions. The result is not cut to a narrower integer type here; AssignS does
// that when storing.
#define FS_BIN_I(Name, expr)                                                                                 \
    struct Name final : BinE {                                                                               \
        qint64 i(Ctx& c) override                                                                            \
        {                                                                                                    \
            const qint64 x = l->i(c);                                                                        \
            const qint64 y = r->i(c);                                                                        \
            return expr;                                                                                     \
        }                                                                                                    \
    };
// Add, subtract and multiply go through quint64 because signed overflow is undefined in C++; this
// way the largest value plus 1 wraps to the smallest. Shift counts outside 0 to 63 would be
// undefined too and give 0. ShrI shifts zeros in from the top, so -1 shr 60 is 15. The Currency
// operators fit the same macro since their operands are scaled integers.
FS_BIN_I(AddI, qint64(quint64(x) + quint64(y)))
FS_BIN_I(SubI, qint64(quint64(x) - quint64(y)))
FS_BIN_I(MulI, qint64(quint64(x) * quint64(y)))
FS_BIN_I(AndI, x & y)
FS_BIN_I(OrI, x | y)
FS_BIN_I(XorI, x ^ y)
FS_BIN_I(ShlI, (y < 0 || y > 63) ? 0 : qint64(quint64(x) << y))
FS_BIN_I(ShrI, (y < 0 || y > 63) ? 0 : qint64(quint64(x) >> y))
FS_BIN_I(AddC, currAdd(x, y))
FS_BIN_I(SubC, currSub(x, y))
FS_BIN_I(MulC, currMul(x, y))
FS_BIN_I(DivC, currDiv(x, y))
#undef FS_BIN_I

struct DivI final : BinE {
    qint64 i(Ctx& c) override
    {
        const qint64 x = l->i(c);
        const qint64 y = r->i(c);
        if (y == 0)
            runError(QStringLiteral("Dělení nulou"));
        // The smallest qint64 divided by -1 does not fit and can trap in the processor, so this
        // case negates in unsigned arithmetic and wraps back to the smallest value. Other
        // quotients truncate toward zero: -7 div 2 is -3.
        if (y == -1)
            return qint64(0 - quint64(x));
        return x / y;
    }
};
struct ModI final : BinE {
    qint64 i(Ctx& c) override
    {
        const qint64 x = l->i(c);
        const qint64 y = r->i(c);
        if (y == 0)
            runError(QStringLiteral("Dělení nulou"));
        // The remainder by -1 is 0 for every x, but computing it for the smallest qint64 can trap
        // just as the division does. Otherwise the sign follows the left operand: -7 mod 2 is -1.
        if (y == -1)
            return 0;
        return x % y;
    }
};

#define FS_BIN_F(Name, expr)                                                                                 \
    struct Name final : BinE {                                                                               \
        double f(Ctx& c) override                                                                            \
        {                                                                                                    \
            const double x = l->f(c);                                                                        \
            const double y = r->f(c);                                                                        \
            return expr;                                                                                     \
        }                                                                                                    \
    };
FS_BIN_F(AddF, x + y)
FS_BIN_F(SubF, x - y)
FS_BIN_F(MulF, x* y)
#undef FS_BIN_F

struct DivF final : BinE {
    double f(Ctx& c) override
    {
        const double x = l->f(c);
        const double y = r->f(c);
        // The test matches negative zero too. Without it the division would quietly yield an
        // infinity or NaN instead of a script error.
        if (y == 0)
            runError(QStringLiteral("Dělení nulou"));
        return x / y;
    }
};

struct ConcatS final : BinE {
    QString s(Ctx& c) override
    {
        QString x = l->s(c);
        x += r->s(c);
        return x;
    }
};

// Short-circuits: when the left side is False the right side is not evaluated, so its calls and
// possible errors do not happen. OrB does the same when the left side is True, while XorB needs
// both sides.
struct AndB final : BinE {
    bool b(Ctx& c) override { return l->b(c) && r->b(c); }
};
struct OrB final : BinE {
    bool b(Ctx& c) override { return l->b(c) || r->b(c); }
};
struct XorB final : BinE {
    bool b(Ctx& c) override { return l->b(c) != r->b(c); }
};

enum CmpOp { CEq, CNe, CLt, CGt, CLe, CGe };
// Turns a three-way result r (negative, zero or positive) into the answer for one operator, so
// each comparison node only has to produce r. For 3 <= 5, r is -1 and CLe gives true.
inline bool cmpResult(CmpOp op, int r)
{
    switch (op) {
    case CEq: return r == 0;
    case CNe: return r != 0;
    case CLt: return r < 0;
    case CGt: return r > 0;
    case CLe: return r <= 0;
    case CGe: return r >= 0;
    }
    return false;
}

template <CmpOp Op>
struct CmpI final : BinE {
    bool b(Ctx& c) override
    {
        const qint64 x = l->i(c);
        const qint64 y = r->i(c);
        return cmpResult(Op, x < y ? -1 : (x > y ? 1 : 0));
    }
};
template <CmpOp Op>
struct CmpF final : BinE {
    bool b(Ctx& c) override
    {
        const double x = l->f(c);
        const double y = r->f(c);
        return cmpResult(Op, x < y ? -1 : (x > y ? 1 : 0));
    }
};
// Compares UTF-16 code units with regard to case and without locale rules, so 'Z' (90) sorts
// before 'a' (97).
struct CmpS final : BinE {
    CmpOp op = CEq;
    bool b(Ctx& c) override { return cmpResult(op, QString::compare(l->s(c), r->s(c))); }
};
// False orders before True: False < True gives 0 - 1 = -1, which CLt accepts.
struct CmpB final : BinE {
    CmpOp op = CEq;
    bool b(Ctx& c) override { return cmpResult(op, int(l->b(c)) - int(r->b(c))); }
};

// Variant operators: decided by the values at run time.
enum VOp { VAdd, VSub, VMul, VDiv, VIDiv, VMod, VAnd, VOr, VXor, VShl, VShr, VCmp };
TfsVariant variantBinary(VOp op, const TfsVariant& a, const TfsVariant& b);
bool variantCompare(CmpOp op, const TfsVariant& a, const TfsVariant& b);

// Both sides are evaluated before the operator is applied, even for VAnd and VOr, so there is no
// short-circuit as in AndB and OrB.
struct BinV final : BinE {
    VOp op = VAdd;
    TfsVariant v(Ctx& c) override
    {
        const TfsVariant x = l->v(c);
        const TfsVariant y = r->v(c);
        return variantBinary(op, x, y);
    }
};
struct CmpV final : BinE {
    CmpOp op = CEq;
    bool b(Ctx& c) override
    {
        const TfsVariant x = l->v(c);
        const TfsVariant y = r->v(c);
        return variantCompare(op, x, y);
    }
};

struct NegI final : UnaryE {
    // Unsigned subtraction keeps the smallest qint64 defined: it negates to itself instead of
    // overflowing.
    qint64 i(Ctx& c) override { return qint64(0 - quint64(a->i(c))); }
};
struct NegF final : UnaryE {
    double f(Ctx& c) override { return -a->f(c); }
};
struct NotB final : UnaryE {
    bool b(Ctx& c) override { return !a->b(c); }
};
struct NotI final : UnaryE {
    // Flips all 64 bits: not 5 is -6. A narrower type is applied only by a later cast or store.
    qint64 i(Ctx& c) override { return ~a->i(c); }
};
// Null stays Null. Integer and Currency keep their type, the latter by subtracting its scaled
// count from zero; a value of another type is read as a float, and so is the result.
struct NegV final : UnaryE {
    TfsVariant v(Ctx& c) override
    {
        const TfsVariant x = a->v(c);
        if (x.isNull())
            return x;
        if (x.type == TfsVType::Integer)
            return TfsVariant(qint64(0 - quint64(x.i)));
        if (x.type == TfsVType::Currency)
            return TfsVariant::Currency(currSub(0, x.i));
        return TfsVariant(-x.toFloat());
    }
};
// Null stays Null and an Integer has its bits flipped, so not 1 is -2 here; a value of another
// type is judged by its truth and gives a Bool.
struct NotV final : UnaryE {
    TfsVariant v(Ctx& c) override
    {
        const TfsVariant x = a->v(c);
        if (x.isNull())
            return x;
        if (x.type == TfsVType::Integer)
            return TfsVariant(~x.i);
        return TfsVariant(!x.toBool());
    }
};

// ---- sets ----

struct SetCtorE final : Expr {
    std::vector<std::pair<ExprP, ExprP>> ranges; // second null for a single member
    TfsVariant v(Ctx& c) override;
};
struct InE final : BinE {
    bool b(Ctx& c) override;
};
struct SetOpE final : BinE {
    char op = '+';
    TfsVariant v(Ctx& c) override;
};
struct SetCmpE final : BinE {
    CmpOp op = CEq;
    bool b(Ctx& c) override;
};

// ---- indexing ----

struct StrIndexE final : Expr {
    ExprP str, index;
    qint64 i(Ctx& c) override
    {
        // The index runs before the string is looked up, so a call inside it that changes the
        // string is already done when the length is checked.
        const qint64 k = index->i(c);
        // A string that has a storage cell is read in place, without copying its variant.
        // Positions start at 1, so index 3 of 'abc' reads at(2), and 0 is out of range.
        if (str->isLValue()) {
            const TfsVariant* p = str->ref(c);
            if (k < 1 || k > p->s.size())
                runError(QStringLiteral("Index %1 je mimo rozsah řetězce").arg(k));
            return p->s.at(k - 1).unicode();
        }
        const QString x = str->s(c);
        if (k < 1 || k > x.size())
            runError(QStringLiteral("Index %1 je mimo rozsah řetězce").arg(k));
        return x.at(k - 1).unicode();
    }
};

struct ArrIndexE final : Expr {
    ExprP arr, index;
    // Maps a script index to a cell: with low 1, index 3 gives items[2]. A null compound counts as
    // an array without elements, so each index on it raises the range error. The pointer holds
    // only while the compound lives and its items are not resized.
    TfsVariant* item(Ctx& c, TfsCompound* comp, qint64 k)
    {
        if (!comp)
            runError(QStringLiteral("Index %1 je mimo rozsah pole").arg(k));
        const qint64 at = k - comp->low;
        if (at < 0 || at >= qint64(comp->items.size()))
            runError(QStringLiteral("Index %1 je mimo rozsah pole").arg(k));
        return &comp->items[size_t(at)];
    }
    TfsVariant* ref(Ctx& c) override
    {
        // Evaluate the index before taking the array's cell: a call inside the index may resize or
        // replace the array, which would leave an earlier pointer stale.
        const qint64 k = index->i(c);
        TfsVariant* a = arr->ref(c);
        // A cell of type Ref stands for another variable; p points to the real one.
        if (a->type == TfsVType::Ref)
            a = a->p;
        return item(c, a->c.get(), k);
    }
    // An element can be written only if the array itself has a storage cell; an element of a
    // function result can only be read.
    bool isLValue() const override { return arr->isLValue(); }
    TfsVariant read(Ctx& c)
    {
        if (arr->isLValue())
            return *ref(c);
        const qint64 k = index->i(c);
        // The local keeps the compound alive until the element has been copied into the return
        // value.
        const TfsVariant a = arr->v(c);
        return *item(c, a.c.get(), k);
    }
    // Reads the member straight from the cell, without copying the variant or converting, so the
    // element must really hold the node's static type.
    qint64 i(Ctx& c) override { return arr->isLValue() ? ref(c)->i : read(c).i; }
    double f(Ctx& c) override { return arr->isLValue() ? ref(c)->d : read(c).d; }
    bool b(Ctx& c) override { return arr->isLValue() ? ref(c)->b : read(c).b; }
    QString s(Ctx& c) override { return read(c).s; }
    TfsVariant v(Ctx& c) override { return read(c); }
};

// Index into a variant holding an array (or a string).
struct VarIndexE final : Expr {
    ExprP base, index;
    TfsVariant v(Ctx& c) override
    {
        // Working on a variant held here keeps the value available while the index runs. The base
        // is evaluated first, the reverse of ArrIndexE.
        const TfsVariant a = base->v(c);
        const qint64 k = index->i(c);
        // Strings count from 1 and give a Char, while arrays count from their own low bound and
        // give the element as it is.
        if (a.type == TfsVType::String) {
            if (k < 1 || k > a.s.size())
                runError(QStringLiteral("Index %1 je mimo rozsah řetězce").arg(k));
            return TfsVariant::Char(a.s.at(k - 1).unicode());
        }
        if (a.type != TfsVType::Array || !a.c)
            runError(QStringLiteral("Hodnota není pole"));
        const qint64 at = k - a.c->low;
        if (at < 0 || at >= qint64(a.c->items.size()))
            runError(QStringLiteral("Index %1 je mimo rozsah pole").arg(k));
        return a.c->items[size_t(at)];
    }
};

struct FieldE final : Expr {
    ExprP rec;
    // Position of the field in the record's items. It is used without a range check, so it must
    // fit the record type that rec yields.
    int index = 0;
    TfsVariant* ref(Ctx& c) override
    {
        TfsVariant* r = rec->ref(c);
        // The record may be reached through a reference cell, in which case the fields live in the
        // variable it points to.
        if (r->type == TfsVType::Ref)
            r = r->p;
        return &r->c->items[size_t(index)];
    }
    bool isLValue() const override { return rec->isLValue(); }
    // The temporary from rec->v lives until the end of the return statement, so the field is
    // copied out before its record can go away.
    TfsVariant read(Ctx& c) { return rec->isLValue() ? *ref(c) : rec->v(c).c->items[size_t(index)]; }
    qint64 i(Ctx& c) override { return read(c).i; }
    double f(Ctx& c) override { return read(c).d; }
    bool b(Ctx& c) override { return read(c).b; }
    QString s(Ctx& c) override { return read(c).s; }
    TfsVariant v(Ctx& c) override { return read(c); }
};

// A field of the record of an enclosing `with`, held by the with statement.
struct WithFieldE final : Expr {
    // Counts outward from the innermost with, starting at 1: with three open, level 1 is with[2]
    // and level 3 is with[0]. Levels outside 1 to the stack size would index past the vector.
    int level = 0;
    int index = 0;
    TfsVariant* ref(Ctx& c) override { return &c.with[c.with.size() - size_t(level)]->items[size_t(index)]; }
    bool isLValue() const override { return true; }
    qint64 i(Ctx& c) override { return ref(c)->i; }
    double f(Ctx& c) override { return ref(c)->d; }
    bool b(Ctx& c) override { return ref(c)->b; }
    QString s(Ctx& c) override { return ref(c)->s; }
    TfsVariant v(Ctx& c) override { return *ref(c); }
};

// Elements are evaluated from left to right and boxed as variants. The array always starts at
// index 0, and an empty list gives an empty array.
struct ArrayCtorE final : Expr {
    std::vector<ExprP> items;
    TfsVariant v(Ctx& c) override
    {
        std::vector<TfsVariant> vals;
        vals.reserve(items.size());
        for (auto& e : items)
            vals.push_back(e->v(c));
        return TfsVariant::Array(std::move(vals), 0);
    }
};

// ---- calls ----

struct CallScriptE final : Expr {
    Func* fn = nullptr;
    std::vector<ExprP> args;
    TfsVariant call(Ctx& c);
    // These accessors take the raw member of the result without converting it, so call must
    // already return a value of the node's static type; a Currency or Char would be expected in i.
    qint64 i(Ctx& c) override { return call(c).i; }
    double f(Ctx& c) override { return call(c).d; }
    bool b(Ctx& c) override { return call(c).b; }
    QString s(Ctx& c) override { return call(c).s; }
    TfsVariant v(Ctx& c) override { return call(c); }
};

struct CallRegE final : Expr {
    const RegFunc* fn = nullptr;
    QString calledName;
    std::vector<ExprP> args;
    TfsVariant call(Ctx& c);
    qint64 i(Ctx& c) override { return call(c).i; }
    double f(Ctx& c) override { return call(c).d; }
    bool b(Ctx& c) override { return call(c).b; }
    QString s(Ctx& c) override { return call(c).s; }
    TfsVariant v(Ctx& c) override { return call(c); }
};

// Built-in routines that work on any array or string, or on a variable.
enum class Intr {
    Length, High, Low, SetLength, Inc, Dec, Ord, Chr, Copy, Pos, Succ, Pred, Delete, Insert, Assigned,
    ExcMessage, ExcClass, AbsI, AbsF, Trunc, Round, SqrI, SqrF, Include, Exclude, VarIsNull, VarIsEmpty
};
struct IntrinsicE final : Expr {
    Intr op;
    std::vector<ExprP> args;
    TfsVariant call(Ctx& c);
    qint64 i(Ctx& c) override;
    double f(Ctx& c) override;
    bool b(Ctx& c) override { return call(c).b; }
    QString s(Ctx& c) override;
    TfsVariant v(Ctx& c) override { return call(c); }
};

// ---- objects ----

struct ObjectCallE final : Expr {
    enum Mode { Method, Ctor, PropGet, IndexGet, Dyn, Free, ClassNameM } mode = Method;
    ExprP obj;
    const Member* m = nullptr;
    const TfsClassVariable* cls = nullptr;
    TfsMethodHelper::CallKind dynKind = TfsMethodHelper::Call;
    QString calledName;
    std::vector<ExprP> args;
    TfsVariant call(Ctx& c);
    qint64 i(Ctx& c) override { return call(c).i; }
    double f(Ctx& c) override { return call(c).d; }
    bool b(Ctx& c) override { return call(c).b; }
    QString s(Ctx& c) override { return call(c).s; }
    TfsVariant v(Ctx& c) override { return call(c); }
};

struct ObjectSetS final : Stmt {
    ExprP obj, src;
    const Member* m = nullptr;
    const TfsClassVariable* cls = nullptr;
    QString calledName;
    std::vector<ExprP> indexes;
    Flow exec(Ctx& c) override;
};

struct IsE final : Expr {
    ExprP obj;
    const TfsClassVariable* cls = nullptr;
    bool b(Ctx& c) override;
};

struct AsE final : Expr {
    ExprP obj;
    const TfsClassVariable* cls = nullptr;
    TfsVariant v(Ctx& c) override;
};

// The object of an enclosing `with`.
struct WithObjE final : Expr {
    int level = 0;
    // An object sits on the same stack as the records, as the first item of a compound, and level
    // counts as in WithFieldE.
    TfsVariant v(Ctx& c) override { return c.with[c.with.size() - size_t(level)]->items[0]; }
};

// ---- expression-mode references ----

struct RefE final : Expr {
    QString dataSet, name;
    TfsVariant v(Ctx& c) override;
};
struct AggregateE final : Expr {
    QString function, band, argumentText;
    ExprP arg;
    TfsVariant v(Ctx& c) override;
};

// ---- statements ----

struct BlockS final : Stmt {
    std::vector<StmtP> list;
    Flow exec(Ctx& c) override
    {
        for (auto& s : list) {
            checkStop(c);
            Flow f;
            try {
                f = s->exec(c);
            } catch (...) {
                // Unwinding passes the innermost block first, so its statement sets the position
                // and outer blocks leave it alone. runError throws with line and column 0, which
                // makes this the place where the position becomes known.
                if (!c.errSet) {
                    c.errSet = true;
                    c.errLine = s->line;
                    c.errCol = s->col;
                }
                // A bare throw keeps the exception's own type, so handlers further out can still
                // tell a termination from a script error.
                throw;
            }
            // Break, exit and the like end the block at once and go up to the statement that acts
            // on them.
            if (f != FNormal)
                return f;
        }
        return FNormal;
    }
};

// Runs the expression for its side effects and drops the value. v works for a node of any type
// that has a value.
struct ExprS final : Stmt {
    ExprP e;
    Flow exec(Ctx& c) override
    {
        (void)e->v(c);
        return FNormal;
    }
};

struct AssignS final : Stmt {
    ExprP target, src;
    K k = K::Var;
    uint8_t sub = 0;
    Flow exec(Ctx& c) override
    {
        switch (k) {
        case K::Int:
        case K::Curr:
        case K::Char: {
            // The source is evaluated before the target's cell is looked up, here and in the other
            // cases, since a call in the source may resize the array that holds the target.
            const qint64 x = src->i(c);
            // Narrowing happens on storing: a Char keeps its low 16 bits, other values go through
            // wrapInt with the target's subtype. Only the payload member is written, so the cell
            // must already carry the right type tag.
            target->ref(c)->i = k == K::Char ? qint64(char16_t(quint64(x))) : wrapInt(sub, x);
            break;
        }
        case K::Float: {
            const double x = src->f(c);
            target->ref(c)->d = wrapFloat(sub, x);
            break;
        }
        case K::Bool: {
            const bool x = src->b(c);
            target->ref(c)->b = x;
            break;
        }
        case K::Str: {
            QString x = src->s(c);
            target->ref(c)->s = std::move(x);
            break;
        }
        default: {
            const TfsVariant x = src->v(c);
            assignValue(*target->ref(c), x);
            break;
        }
        }
        return FNormal;
    }
};

struct AppendS final : Stmt {
    ExprP target, src;
    Flow exec(Ctx& c) override
    {
        // x holds its own reference to the text, so appending a string to itself adds the old text
        // once: 'ab' becomes 'abab'. The target then grows in place instead of being rebuilt.
        const QString x = src->s(c);
        target->ref(c)->s.append(x);
        return FNormal;
    }
};

// Appends the code unit directly, without first making a one-character string as C2S does.
struct AppendCharS final : Stmt {
    ExprP target, src;
    Flow exec(Ctx& c) override
    {
        const QChar ch(char16_t(quint64(src->i(c))));
        target->ref(c)->s.append(ch);
        return FNormal;
    }
};

struct StrCharAssignS final : Stmt {
    ExprP str, index, src;
    Flow exec(Ctx& c) override
    {
        const qint64 ch = src->i(c);
        const qint64 k = index->i(c);
        // The cell is looked up last because evaluating the source or index may change the string,
        // and the range check has to see its current length.
        TfsVariant* p = str->ref(c);
        if (k < 1 || k > p->s.size())
            runError(QStringLiteral("Index %1 je mimo rozsah řetězce").arg(k));
        // The non-const access detaches shared text, so other variables holding the same string
        // keep their old one. Assignment cannot lengthen the string.
        p->s[k - 1] = QChar(char16_t(ch));
        return FNormal;
    }
};

// A missing branch counts as an empty statement, and the flow of the branch taken is passed on, so
// a break inside it reaches the loop.
struct IfS final : Stmt {
    ExprP cond;
    StmtP then, otherwise;
    Flow exec(Ctx& c) override
    {
        if (cond->b(c))
            return then ? then->exec(c) : FNormal;
        return otherwise ? otherwise->exec(c) : FNormal;
    }
};

struct WhileS final : Stmt {
    ExprP cond;
    StmtP body;
    Flow exec(Ctx& c) override
    {
        while (cond->b(c)) {
            // Checked in the loop itself, since a loop with an empty body never reaches the check
            // in BlockS.
            checkStop(c);
            if (!body)
                continue;
            const Flow f = body->exec(c);
            // The loop uses up a break and ends normally, while an exit is passed on to leave the
            // routine. Any other flow goes on to the next test.
            if (f == FBreak)
                break;
            if (f == FExit)
                return f;
        }
        return FNormal;
    }
};

// Runs the body at least once and stops when the condition becomes true. A break leaves without
// evaluating the condition. Unlike in WhileS, body must not be null.
struct RepeatS final : Stmt {
    ExprP cond;
    StmtP body;
    Flow exec(Ctx& c) override
    {
        do {
            checkStop(c);
            const Flow f = body->exec(c);
            if (f == FBreak)
                break;
            if (f == FExit)
                return f;
        } while (!cond->b(c));
        return FNormal;
    }
};

struct ForS final : Stmt {
    ExprP var, from, to;
    StmtP body;
    bool down = false;
    bool isChar = false;
    uint8_t sub = 0;
    Flow exec(Ctx& c) override
    {
        // Both bounds are evaluated once, before the first pass, so changes made to them in the
        // body do not affect the loop.
        const qint64 a = from->i(c);
        const qint64 z = to->i(c);
        // This pointer is used through the whole loop, so the variable's cell must not move while
        // the body runs.
        TfsVariant* v = var->ref(c);
        // An empty range returns before the variable is written, so it keeps its earlier value.
        if (down ? a < z : a > z)
            return FNormal;
        // The private counter k sets the number of passes even if the body assigns to the
        // variable. The end test sits after the body, before stepping, so a bound at the largest
        // qint64 cannot overflow k. Going from 3 to 5 stores 3, 4 and 5, and the variable is left
        // at 5 unless the body changes it.
        for (qint64 k = a;; down ? --k : ++k) {
            v->i = k;
            checkStop(c);
            if (body) {
                const Flow f = body->exec(c);
                if (f == FBreak)
                    break;
                if (f == FExit)
                    return f;
            }
            if (k == z)
                break;
        }
        return FNormal;
    }
};

struct CaseS final : Stmt {
    ExprP sel;
    struct Branch {
        // Inclusive low and high bounds; a single value needs the same value in both. Labels are
        // tried in order and the first match runs alone, without falling through.
        std::vector<std::pair<TfsVariant, TfsVariant>> labels;
        StmtP body;
    };
    std::vector<Branch> branches;
    StmtP otherwise;
    // When true, only the i member of the labels is compared, so labels for a Bool selector must
    // hold 0 or 1 there. Otherwise variants are compared as a whole.
    bool ordinal = true;
    Flow exec(Ctx& c) override
    {
        if (ordinal) {
            const qint64 x = sel->t->k == K::Bool ? qint64(sel->b(c)) : sel->i(c);
            for (auto& br : branches)
                for (auto& lb : br.labels)
                    if (x >= lb.first.i && x <= lb.second.i)
                        return br.body ? br.body->exec(c) : FNormal;
        } else {
            const TfsVariant x = sel->v(c);
            for (auto& br : branches)
                for (auto& lb : br.labels)
                    if (TfsVariant::compare(x, lb.first) >= 0 && TfsVariant::compare(x, lb.second) <= 0)
                        return br.body ? br.body->exec(c) : FNormal;
        }
        return otherwise ? otherwise->exec(c) : FNormal;
    }
};

// Does nothing but report its flow, which blocks pass up until a loop handles it.
struct FlowS final : Stmt {
    Flow f = FBreak;
    Flow exec(Ctx&) override { return f; }
};

struct ExitS final : Stmt {
    ExprP result;
    int slot = 0;
    Flow exec(Ctx& c) override;
};

struct TryFinallyS final : Stmt {
    StmtP body, fin;
    Flow exec(Ctx& c) override;
};

struct TryExceptS final : Stmt {
    StmtP body;
    struct Handler {
        QString className; // lower case; "exception" catches all
        StmtP body;
        bool bindsVar = false;
    };
    std::vector<Handler> handlers;
    StmtP otherwise; // bare except block or the else part
    Flow exec(Ctx& c) override;
};

struct RaiseS final : Stmt {
    QString className; // empty: re-raise
    ExprP message;
    Flow exec(Ctx& c) override;
};

struct WithS final : Stmt {
    ExprP rec;
    StmtP body;
    bool object = false;
    Flow exec(Ctx& c) override;
};

} // namespace fs
