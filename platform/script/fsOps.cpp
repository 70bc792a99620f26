/*
 * Runs the parts of a compiled script that go beyond a plain typed read: variant arithmetic and
 * comparison, sets, calls, objects, built-in routines and the statements that handle exceptions,
 * exits and with-blocks. Nodes evaluate their children through one shared Ctx, which holds the
 * current frame, the display of enclosing frames, the call depth and the stacks of handled
 * exceptions and with-blocks. Script routines run in a frame allocated from the Ctx, whereas
 * registered functions and object members get their arguments in a TfsMethodHelper. Statements
 * answer with a Flow and errors travel as exceptions, so a change to the depth, the frame or these
 * stacks has to be undone on both ways out.
 */
#include "platform/script/fsOps.h"
#include "platform/os/Translation.h"

#include <cmath>

namespace fs {

// ---- variants ----

TfsVariant variantBinary(VOp op, const TfsVariant& a, const TfsVariant& b)
{
    if (a.type == TfsVType::Ref)
        return variantBinary(op, *a.p, b);
    if (b.type == TfsVType::Ref)
        return variantBinary(op, a, *b.p);
    // Null wins over the rules below: a text joined with Null is Null, and Null divided by zero is
    // Null instead of an error.
    if (a.isNull() || b.isNull())
        return TfsVariant::Null();
    // Char counts as text only for joining; for the other operators isIntLike below treats it as
    // an integer.
    const bool aStr = a.type == TfsVType::String || a.type == TfsVType::Char;
    const bool bStr = b.type == TfsVType::String || b.type == TfsVType::Char;
    // Report texts join a text with a number; joining is what they mean.
    if (op == VAdd && (aStr || bStr))
        return TfsVariant(a.toString() + b.toString());
    // Two Booleans give a Boolean. A Boolean with an integer falls through to the bitwise cases at
    // the end and gives an integer.
    const bool bothBool = a.type == TfsVType::Boolean && b.type == TfsVType::Boolean;
    if (bothBool && (op == VAnd || op == VOr || op == VXor)) {
        if (op == VAnd)
            return TfsVariant(a.b && b.b);
        if (op == VOr)
            return TfsVariant(a.b || b.b);
        return TfsVariant(a.b != b.b);
    }
    // Unassigned is included, so arithmetic with a variant that was never set stays in integers
    // and does not turn into Float.
    const auto isIntLike = [](const TfsVariant& x) {
        return x.type == TfsVType::Integer || x.type == TfsVType::Boolean || x.type == TfsVType::Unassigned
               || x.type == TfsVType::Char;
    };
    const bool ints = isIntLike(a) && isIntLike(b);
    // Currency with Currency or an integer stays exact Currency.
    if ((a.type == TfsVType::Currency || b.type == TfsVType::Currency)
        && (a.type == TfsVType::Currency || isIntLike(a)) && (b.type == TfsVType::Currency || isIntLike(b))) {
        // Only these four operators have a Currency form; div, mod, the shifts and the bitwise
        // ones leave this switch and work on toInt below.
        switch (op) {
        case VAdd: return TfsVariant::Currency(currAdd(a.toCurrency(), b.toCurrency()));
        case VSub: return TfsVariant::Currency(currSub(a.toCurrency(), b.toCurrency()));
        case VMul: return TfsVariant::Currency(currMul(a.toCurrency(), b.toCurrency()));
        case VDiv: return TfsVariant::Currency(currDiv(a.toCurrency(), b.toCurrency()));
        default: break;
        }
    }
    switch (op) {
    case VAdd:
    case VSub:
    case VMul: {
        if (ints) {
            // Unsigned arithmetic wraps round on overflow, where signed overflow would be
            // undefined: the highest qint64 plus 1 gives the lowest.
            const quint64 x = quint64(a.toInt()), y = quint64(b.toInt());
            return TfsVariant(qint64(op == VAdd ? x + y : op == VSub ? x - y : x * y));
        }
        // Dates come here too, as isIntLike leaves them out. Date minus date stays a plain number
        // of days: 45000.5 - 45000 gives 0.5.
        const double x = a.toFloat(), y = b.toFloat();
        TfsVariant r(op == VAdd ? x + y : op == VSub ? x - y : x * y);
        // A date plus a number of days stays a date.
        if ((a.type == TfsVType::DateTime) != (b.type == TfsVType::DateTime) && op != VMul)
            r.type = TfsVType::DateTime;
        return r;
    }
    case VDiv: {
        // This division is in floating point even for two integers: 7 / 2 gives 3.5.
        const double y = b.toFloat();
        if (y == 0)
            runError(_(QStringLiteral("Dělení nulou")));
        return TfsVariant(a.toFloat() / y);
    }
    case VIDiv:
    case VMod: {
        const qint64 x = a.toInt(), y = b.toInt();
        if (y == 0)
            runError(_(QStringLiteral("Dělení nulou")));
        // The lowest qint64 divided by -1 does not fit in a qint64 and is undefined in C++, for
        // the remainder as well. Negating as unsigned wraps instead, and the remainder by -1 is 0
        // for any x.
        if (y == -1)
            return TfsVariant(op == VIDiv ? qint64(0 - quint64(x)) : qint64(0));
        return TfsVariant(op == VIDiv ? x / y : x % y);
    }
    case VAnd: return TfsVariant(a.toInt() & b.toInt());
    case VOr: return TfsVariant(a.toInt() | b.toInt());
    case VXor: return TfsVariant(a.toInt() ^ b.toInt());
    case VShl:
    case VShr: {
        const qint64 x = a.toInt(), y = b.toInt();
        // C++ leaves a shift by a negative count or by 64 and more undefined, so these give 0. The
        // right shift below is unsigned and fills with zeros: -1 shr 63 gives 1.
        if (y < 0 || y > 63)
            return TfsVariant(qint64(0));
        return TfsVariant(op == VShl ? qint64(quint64(x) << y) : qint64(quint64(x) >> y));
    }
    case VCmp: break;
    }
    return {};
}

bool variantCompare(CmpOp op, const TfsVariant& a, const TfsVariant& b)
{
    const TfsVariant& x = a.type == TfsVType::Ref ? *a.p : a;
    const TfsVariant& y = b.type == TfsVType::Ref ? *b.p : b;
    // Null equals only Null, and an ordering test with a Null on either side is false, even Null
    // <= Null.
    if (x.isNull() || y.isNull()) {
        const bool same = x.isNull() && y.isNull();
        if (op == CEq)
            return same;
        if (op == CNe)
            return !same;
        return false;
    }
    const bool xs = x.type == TfsVType::String, ys = y.type == TfsVType::String;
    // A text against a number compares as numbers when the text is one.
    if (xs != ys && (x.isNumeric() || y.isNumeric())) {
        // Exactly one side is a String here. With '10' against 9 the numbers decide and '10' is
        // the greater, while as texts it would be the smaller. A text that toFloat rejects is
        // compared as text with the other side's text form.
        const TfsVariant& str = xs ? x : y;
        double f = 0;
        bool ok = true;
        try {
            f = str.toFloat();
        } catch (const EfsScriptError&) {
            ok = false;
        }
        if (ok) {
            const TfsVariant nx = xs ? TfsVariant(f) : x;
            const TfsVariant ny = ys ? TfsVariant(f) : y;
            return cmpResult(op, TfsVariant::compare(nx, ny));
        }
        return cmpResult(op, QString::compare(x.toString(), y.toString()));
    }
    return cmpResult(op, TfsVariant::compare(x, y));
}

// ---- sets ----

static int setMember(qint64 v)
{
    // The bitset has places 0 to 255, and std::bitset::set throws std::out_of_range beyond them;
    // checking first gives the script an error of its own kind.
    if (v < 0 || v > 255)
        runError(_(QStringLiteral("Hodnota %1 je mimo rozsah množiny")).arg(v));
    return int(v);
}

// A Boolean node answers b and not i, so its ordinal has to be read through b and widened to 0 or
// 1.
static qint64 ordOf(Expr& e, Ctx& c) { return e.t->k == K::Bool ? qint64(e.b(c)) : e.i(c); }

TfsVariant SetCtorE::v(Ctx& c)
{
    TfsVariant r;
    r.type = TfsVType::Set;
    r.c = std::make_shared<TfsCompound>();
    for (auto& [lo, hi] : ranges) {
        const qint64 a = ordOf(*lo, c);
        // A missing upper bound marks a single member, which is handled as a range of one.
        const qint64 z = hi ? ordOf(*hi, c) : a;
        // A reversed range adds nothing and is skipped before the check, so [300..5] is an empty
        // set while [5..300] raises the error.
        if (a > z)
            continue;
        // With both ends in range all values between them are too, so the loop needs no check of
        // its own.
        setMember(a);
        setMember(z);
        for (qint64 k = a; k <= z; ++k)
            r.c->bits.set(size_t(k));
    }
    return r;
}

bool InE::b(Ctx& c)
{
    const qint64 x = ordOf(*l, c);
    const TfsVariant s = r->v(c);
    // A value outside 0 to 255 is simply not a member; unlike in the set constructor it raises no
    // error. A set without a block is empty.
    if (x < 0 || x > 255 || !s.c)
        return false;
    return s.c->bits.test(size_t(x));
}

TfsVariant SetOpE::v(Ctx& c)
{
    const TfsVariant x = l->v(c);
    const TfsVariant y = r->v(c);
    TfsVariant out;
    out.type = TfsVType::Set;
    out.c = std::make_shared<TfsCompound>();
    const std::bitset<256> a = x.c ? x.c->bits : std::bitset<256>();
    const std::bitset<256> b = y.c ? y.c->bits : std::bitset<256>();
    // Union for '+', difference for '-', intersection for anything else: [1, 2, 3] - [2] gives [1,
    // 3].
    out.c->bits = op == '+' ? (a | b) : op == '-' ? (a & ~b) : (a & b);
    return out;
}

bool SetCmpE::b(Ctx& c)
{
    const TfsVariant x = l->v(c);
    const TfsVariant y = r->v(c);
    const std::bitset<256> a = x.c ? x.c->bits : std::bitset<256>();
    const std::bitset<256> b = y.c ? y.c->bits : std::bitset<256>();
    switch (op) {
    case CEq: return a == b;
    case CNe: return a != b;
    // Subset test: no member of a may be missing from b. [1] <= [1, 2] holds, and equal sets pass
    // as well. CGe is the same with the sides swapped.
    case CLe: return (a & ~b).none();
    case CGe: return (b & ~a).none();
    default: return false;
    }
}

// ---- calls ----

namespace {

// Undoes what CallScriptE::call sets up, on a normal return and on an exception alike. The display
// entry must come back as well: a recursive call replaces the entry of its own level, and routines
// nested in the caller would otherwise find their outer variables in a released frame.
struct FrameGuard {
    Ctx& c;
    TfsVariant* base;
    size_t n, savedChunk, savedTop;
    TfsVariant* savedFrame;
    int level;
    TfsVariant* savedDisplay;
    ~FrameGuard()
    {
        c.display[level] = savedDisplay;
        c.frame = savedFrame;
        c.release(base, n, savedChunk, savedTop);
        --c.depth;
    }
};

// Counts one more call level and raises the stack overflow error at either of two limits. On
// failure it takes the count back itself, so the caller decrements only after enterCall has
// returned.
void enterCall(Ctx& c)
{
    if (++c.depth > c.maxDepth) {
        --c.depth;
        runError(_(QStringLiteral("Přetečení zásobníku")));
    }
    // The address of a local shows how far the native stack has grown, on the assumption that it
    // grows downwards. This catches deep nesting of large native frames that the count alone would
    // let through; a null stackFloor switches the test off.
    char here = 0;
    if (c.stackFloor && &here < c.stackFloor) {
        --c.depth;
        runError(_(QStringLiteral("Přetečení zásobníku")));
    }
}

} // namespace

TfsVariant CallScriptE::call(Ctx& c)
{
    Func& f = *fn;
    if (!f.body)
        runError(_(QStringLiteral("Funkce '%1' nemá tělo")).arg(f.name));
    const size_t n = f.slotTypes.size();
    enterCall(c);
    size_t sc = 0, st = 0;
    TfsVariant* base;
    try {
        base = c.alloc(n, sc, st);
    } catch (...) {
        // The guard does not exist yet, so a failed allocation has to take the depth count back
        // here.
        --c.depth;
        throw;
    }
    // Records the caller's frame and display entry before they change. It is built before the
    // slots are initialised and the arguments read, so an exception from either still releases the
    // frame. The values must follow the order of the fields.
    FrameGuard guard{c, base, n, sc, st, c.frame, f.level, c.display[f.level]};
    for (size_t k = 0; k < n; ++k)
        initSlot(base[k], *f.slotTypes[k]);
    // Arguments are read in the caller's frame.
    std::vector<std::pair<size_t, Expr*>> copyBack;
    for (size_t k = 0; k < args.size(); ++k) {
        const Param& p = f.params[k];
        TfsVariant& slot = base[size_t(f.firstParam) + k];
        Expr* a = args[k].get();
        if (p.byRef) {
            // A plain variable is passed as a pointer to its storage. VarParamE::ref has already
            // followed its own reference, so a var parameter handed on leads to the original
            // variable and not through this frame.
            if (dynamic_cast<SlotE*>(a)) {
                slot.type = TfsVType::Ref;
                slot.p = a->ref(c);
            } else {
                // Items and fields are copied in and out: their storage may move during the call.
                assignValue(slot, *a->ref(c));
                copyBack.emplace_back(k, a);
            }
            continue;
        }
        switch (p.t->k) {
        case K::Int:
        case K::Curr:
        case K::Char: slot.i = a->i(c); break;
        case K::Float: slot.d = wrapFloat(p.t->sub, a->f(c)); break;
        case K::Bool: slot.b = a->b(c); break;
        case K::Str: slot.s = a->s(c); break;
        default: assignValue(slot, a->v(c)); break;
        }
        if (p.t->k == K::Int)
            slot.i = wrapInt(p.t->sub, slot.i);
    }
    // Switched only once the last argument has been read. LocalE reads through frame and OuterE
    // through display, so the two have to change together.
    c.frame = base;
    c.display[f.level] = base;
    // The Flow is dropped, which is where an exit statement comes to its end.
    f.body->exec(c);
    TfsVariant result;
    // A function keeps its result in slot 0; it is moved out before the guard releases the frame.
    if (f.result)
        result = std::move(base[0]);
    // The copy-back targets are expressions of the caller and must resolve in its frame. Each is
    // resolved anew, as its storage may have moved. An exception in the body skips this step, so
    // copied items then keep their old values.
    c.frame = guard.savedFrame;
    for (auto& [k, a] : copyBack)
        assignValue(*a->ref(c), base[size_t(f.firstParam) + k]);
    return result;
}

// Arguments by position, a var argument read through its reference; the
// handler runs; var arguments are written back converted to their variables'
// types; the result takes the declared type.
static TfsVariant callHandler(Ctx& c, TfsMethodHelper& h, const TfsCallMethod& handler, const std::vector<Param>& params,
                              std::vector<ExprP>& args, const TypeP& result)
{
    h.Script = c.script;
    h.Params.resize(args.size());
    for (size_t k = 0; k < args.size(); ++k) {
        if (k < params.size() && params[k].byRef) {
            // The handler gets a copy of the variable's value and changes only that copy in
            // h.Params; the loop after the call carries it back.
            TfsVariant* r = args[k]->ref(c);
            h.Params[k] = r->type == TfsVType::Ref ? *r->p : *r;
        } else {
            h.Params[k] = args[k]->v(c);
        }
    }
    // Handlers share the depth limit with script routines. The arguments are already evaluated, so
    // calls inside them do not count as nested in this one.
    enterCall(c);
    TfsVariant res;
    try {
        res = handler(h);
    } catch (...) {
        --c.depth;
        throw;
    }
    --c.depth;
    for (size_t k = 0; k < args.size() && k < params.size(); ++k) {
        if (!params[k].byRef)
            continue;
        // Resolved again after the handler has run, not kept from before. The value takes the
        // static type of the argument expression, not that of the parameter. If the handler
        // throws, nothing is written back.
        TfsVariant* r = args[k]->ref(c);
        if (r->type == TfsVType::Ref)
            r = r->p;
        *r = convertTo(h.Params[k], *args[k]->t);
    }
    if (!result || result->k == K::Void)
        return {};
    return convertTo(res, *result);
}

TfsVariant CallRegE::call(Ctx& c)
{
    TfsMethodHelper h;
    h.Name = calledName;
    // A null result type tells callHandler to discard whatever the handler returned.
    return callHandler(c, h, fn->handler, fn->sig.params, args, fn->sig.result ? t : nullptr);
}

// ---- objects ----

static qint64 handleOf(Expr& e, Ctx& c)
{
    const TfsVariant o = e.v(c);
    const TfsVariant& x = o.type == TfsVType::Ref ? *o.p : o;
    // An Integer is accepted as a handle too. An empty variant counts as handle 0, which IsE and
    // AsE treat as no object.
    if (x.type == TfsVType::Object || x.type == TfsVType::Integer)
        return x.i;
    if (x.isEmpty())
        return 0;
    runError(_(QStringLiteral("Hodnota není objekt")));
}

// Passed where a handler has no declared parameters; callHandler then reads the arguments as
// values and writes none back.
static const std::vector<Param> noParams;

TfsVariant ObjectCallE::call(Ctx& c)
{
    if (!c.script)
        runError(_(QStringLiteral("Objekty zde nejsou k dispozici")));
    TfsMethodHelper h;
    h.Name = calledName;
    // A constructor has no instance yet, so it must be served before the object expression is
    // read.
    if (mode == Ctor) {
        h.Class = cls;
        return callHandler(c, h, m->handler, m->sig.params, args, t);
    }
    const qint64 handle = handleOf(*obj, c);
    if (mode == Free) {
        c.script->FreeObject(handle);
        return {};
    }
    if (mode == ClassNameM) {
        (void)c.script->ObjectOf(handle, nullptr);
        return TfsVariant(c.script->ClassOf(handle)->Name());
    }
    h.Handle = handle;
    // With a member known, the object is asked for as the class that owns the member, which may be
    // an ancestor of cls; without one, cls itself is used.
    h.Instance = c.script->ObjectOf(handle, m ? m->owner : cls);
    h.Class = c.script->ClassOf(handle);
    switch (mode) {
    case Method:
        h.Kind = TfsMethodHelper::Call;
        return callHandler(c, h, m->handler, m->sig.params, args, t->k == K::Void ? nullptr : t);
    case PropGet:
        h.Kind = TfsMethodHelper::PropertyRead;
        return callHandler(c, h, m->read, noParams, args, t);
    case IndexGet:
        h.Kind = TfsMethodHelper::IndexRead;
        // One handler serves both directions of an indexed property and can tell them apart by the
        // name: Items.GET here, Items.SET in ObjectSetS.
        h.Name = m->name + QStringLiteral(".GET");
        return callHandler(c, h, m->handler, m->sig.params, args, t);
    // Members resolved only at run time go to the fallback handler found for the class, which gets
    // the name as called and the kind of access.
    default: {
        h.Kind = dynKind;
        if (dynKind == TfsMethodHelper::IndexRead)
            h.Name = calledName + QStringLiteral(".GET");
        const TfsCallMethod* fb = findFallback(cls);
        return callHandler(c, h, *fb, noParams, args, t);
    }
    }
}

Flow ObjectSetS::exec(Ctx& c)
{
    if (!c.script)
        runError(_(QStringLiteral("Objekty zde nejsou k dispozici")));
    // The value is computed before the object and the indexes, so side effects in the script
    // happen in that order.
    const TfsVariant value = src->v(c);
    const qint64 handle = handleOf(*obj, c);
    TfsMethodHelper h;
    h.Script = c.script;
    h.Handle = handle;
    h.Instance = c.script->ObjectOf(handle, m ? m->owner : cls);
    h.Class = c.script->ClassOf(handle);
    for (auto& a : indexes)
        h.Params.push_back(a->v(c));
    // The new value follows the indexes: Items[2] := 'x' gives the parameters 2, 'x'.
    h.Params.push_back(value);
    const TfsCallMethod* handler = nullptr;
    if (!m) {
        h.Kind = indexes.empty() ? TfsMethodHelper::PropertyWrite : TfsMethodHelper::IndexWrite;
        h.Name = indexes.empty() ? calledName : calledName + QStringLiteral(".SET");
        handler = findFallback(cls);
    } else if (m->kind == Member::Property) {
        h.Kind = TfsMethodHelper::PropertyWrite;
        h.Name = calledName;
        handler = &m->write;
    } else {
        h.Kind = TfsMethodHelper::IndexWrite;
        h.Name = m->name + QStringLiteral(".SET");
        handler = &m->handler;
    }
    // The handler is called directly, without var arguments or a result to convert, so the depth
    // is kept here by hand.
    enterCall(c);
    try {
        (void)(*handler)(h);
    } catch (...) {
        --c.depth;
        throw;
    }
    --c.depth;
    return FNormal;
}

bool IsE::b(Ctx& c)
{
    const qint64 handle = handleOf(*obj, c);
    // No object is an instance of no class, and without a script there are no objects; both give
    // false instead of an error.
    if (handle == 0 || !c.script)
        return false;
    const TfsClassVariable* actual = c.script->ClassOf(handle);
    return actual && actual->InheritsFrom(cls);
}

TfsVariant AsE::v(Ctx& c)
{
    const qint64 handle = handleOf(*obj, c);
    // No object may be cast to any class and stays no object, even where there is no script.
    if (handle == 0)
        return TfsVariant::Object(0);
    if (!c.script)
        runError(_(QStringLiteral("Objekty zde nejsou k dispozici")));
    (void)c.script->ObjectOf(handle, cls);
    return TfsVariant::Object(handle);
}

// ---- intrinsics ----

static qint64 lengthOf(const TfsVariant& v)
{
    if (v.type == TfsVType::Ref)
        return lengthOf(*v.p);
    if (v.type == TfsVType::String)
        return v.s.size();
    if (v.type == TfsVType::Char)
        return 1;
    if (v.type == TfsVType::Array)
        return v.c ? qint64(v.c->items.size()) : 0;
    if (v.isEmpty())
        return 0;
    // Other values are measured by their text: the integer 123 has length 3.
    return v.toString().size();
}

// Works together with call: i, f and s compute the operations they know and pass the rest to call,
// which hands typed ones back. An operation that call sends to i needs its own case in i, or the
// two would call each other without end; the same holds for f and s.
qint64 IntrinsicE::i(Ctx& c)
{
    switch (op) {
    case Intr::Length:
        if (args[0]->t->k == K::Str) {
            // A variable is measured in place, which saves copying its value.
            if (args[0]->isLValue())
                return args[0]->ref(c)->s.size();
            return args[0]->s(c).size();
        }
        if (args[0]->isLValue())
            return lengthOf(*args[0]->ref(c));
        return lengthOf(args[0]->v(c));
    case Intr::Ord:
        if (args[0]->t->k == K::Bool)
            return args[0]->b(c) ? 1 : 0;
        if (args[0]->t->k == K::Var)
            return args[0]->v(c).toInt();
        return args[0]->i(c);
    // The cast keeps the low 16 bits: Chr(65601) gives 65, the letter A.
    case Intr::Chr: return char16_t(quint64(args[0]->i(c)));
    case Intr::Succ: return wrapInt(t->sub, args[0]->i(c) + 1);
    case Intr::Pred: return wrapInt(t->sub, args[0]->i(c) - 1);
    case Intr::AbsI: {
        const qint64 x = args[0]->i(c);
        // The lowest qint64 has no positive counterpart; negated as unsigned it stays itself
        // instead of being undefined.
        return x < 0 ? qint64(0 - quint64(x)) : x;
    }
    case Intr::SqrI: {
        const quint64 x = quint64(args[0]->i(c));
        return qint64(x * x);
    }
    case Intr::Trunc:
    case Intr::Round: {
        const double x = args[0]->t->k == K::Var ? args[0]->v(c).toFloat() : args[0]->f(c);
        // Converting a double that does not fit into qint64 is undefined. The limit lies just
        // below 2^63, about 9.22e18, and isfinite stops infinities and NaN.
        if (!std::isfinite(x) || std::fabs(x) >= 9.2e18)
            runError(_(QStringLiteral("Neplatná operace s reálným číslem")));
        // Trunc cuts towards zero, so -2.7 gives -2, while Round gives 2 for 2.5 and 4 for 3.5.
        if (op == Intr::Trunc)
            return qint64(x);
        // Rounding to the even neighbour at an exact half, as the language's Round does.
        return qint64(std::nearbyint(x));
    }
    case Intr::Pos: {
        const QString sub = args[0]->s(c);
        const QString str = args[1]->s(c);
        // Qt finds an empty text at index 0, which would count as position 1; here it is not
        // found. A failed search gives -1 + 1 = 0, and positions start at 1.
        if (sub.isEmpty())
            return 0;
        return str.indexOf(sub) + 1;
    }
    case Intr::Low:
    case Intr::High: {
        const TfsVariant a = args[0]->isLValue() ? *args[0]->ref(c) : args[0]->v(c);
        const TfsVariant& x = a.type == TfsVType::Ref ? *a.p : a;
        if (x.type == TfsVType::String)
            return op == Intr::Low ? 1 : x.s.size();
        // An array may start at any low bound. For an empty one High is Low - 1, so a loop from
        // Low to High does not run.
        const qint64 low = x.c ? x.c->low : 0;
        return op == Intr::Low ? low : low + lengthOf(x) - 1;
    }
    default: return call(c).toInt();
    }
}

double IntrinsicE::f(Ctx& c)
{
    switch (op) {
    case Intr::AbsF: return std::fabs(args[0]->f(c));
    case Intr::SqrF: {
        const double x = args[0]->f(c);
        return x * x;
    }
    default: return call(c).toFloat();
    }
}

QString IntrinsicE::s(Ctx& c)
{
    if (op == Intr::Copy) {
        // Both numbers are read before the reference to the text is taken, as a call among them
        // might change the variable. A start below 1 moves to 1 without shortening the count:
        // Copy('abcdef', -2, 3) gives 'abc'.
        const qint64 from = args[1]->i(c);
        const qint64 count = args[2]->i(c);
        QString str;
        if (args[0]->isLValue() && args[0]->t->k == K::Str) {
            const QString& ref = args[0]->ref(c)->s;
            if (count <= 0 || from > ref.size())
                return {};
            const qint64 start = from < 1 ? 0 : from - 1;
            return ref.mid(start, std::min<qint64>(count, ref.size() - start));
        }
        str = args[0]->s(c);
        if (count <= 0 || from > str.size())
            return {};
        const qint64 start = from < 1 ? 0 : from - 1;
        return str.mid(start, std::min<qint64>(count, str.size() - start));
    }
    if (op == Intr::Chr)
        return QString(QChar(char16_t(quint64(args[0]->i(c)))));
    return call(c).toString();
}

TfsVariant IntrinsicE::call(Ctx& c)
{
    switch (op) {
    case Intr::Length:
    case Intr::High:
    case Intr::Low:
    case Intr::Ord:
    case Intr::Succ:
    case Intr::Pred:
    case Intr::AbsI:
    case Intr::SqrI:
    case Intr::Trunc:
    case Intr::Round:
    case Intr::Pos: return TfsVariant(i(c));
    case Intr::Chr: return TfsVariant::Char(char16_t(i(c)));
    case Intr::AbsF:
    case Intr::SqrF: return TfsVariant(f(c));
    case Intr::Copy: return TfsVariant(s(c));
    case Intr::SetLength: {
        const qint64 n = args[1]->i(c);
        // Checked before the variable is touched, so a bad length leaves it unchanged.
        if (n < 0 || n > 100000000)
            runError(_(QStringLiteral("Neplatná délka %1")).arg(n));
        TfsVariant* r = args[0]->ref(c);
        if (r->type == TfsVType::Ref)
            r = r->p;
        if (args[0]->t->k == K::Str) {
            r->s.resize(n, QLatin1Char(' '));
            return {};
        }
        const TType& at = *args[0]->t;
        auto comp = std::make_shared<TfsCompound>();
        if (r->c)
            comp->items = r->c->items;
        const size_t old = comp->items.size();
        comp->items.resize(size_t(n));
        // Going from 2 items to 4 keeps items 0 and 1 and initialises 2 and 3; when shrinking, the
        // loop does not run.
        for (size_t k = old; k < size_t(n); ++k)
            initSlot(comp->items[k], *at.elem);
        // A new block, as the language does: other references keep the old items.
        r->type = TfsVType::Array;
        r->c = std::move(comp);
        return {};
    }
    case Intr::Inc:
    case Intr::Dec: {
        const qint64 delta = args.size() > 1 ? args[1]->i(c) : 1;
        TfsVariant* r = args[0]->ref(c);
        if (r->type == TfsVType::Ref)
            r = r->p;
        const qint64 nv = op == Intr::Inc ? qint64(quint64(r->i) + quint64(delta)) : qint64(quint64(r->i) - quint64(delta));
        // A variant is converted to an integer first and holds an integer afterwards, whatever it
        // held before.
        if (args[0]->t->k == K::Var) {
            *r = TfsVariant(op == Intr::Inc ? r->toInt() + delta : r->toInt() - delta);
            return {};
        }
        // The result is brought back into the variable's own range; a Char wraps at 16 bits, so
        // Inc of 65535 gives 0.
        r->i = args[0]->t->k == K::Char ? qint64(char16_t(quint64(nv))) : wrapInt(args[0]->t->sub, nv);
        return {};
    }
    case Intr::Delete: {
        TfsVariant* r = args[0]->ref(c);
        if (r->type == TfsVType::Ref)
            r = r->p;
        const qint64 from = args[1]->i(c);
        const qint64 count = args[2]->i(c);
        // A start outside the text deletes nothing; it is not moved to 1 as in Copy. The count is
        // cut at the end: deleting 10 from position 5 of 'abcdef' removes 2 characters.
        if (from >= 1 && from <= r->s.size() && count > 0)
            r->s.remove(from - 1, std::min<qint64>(count, r->s.size() - from + 1));
        return {};
    }
    case Intr::Insert: {
        const QString what = args[0]->s(c);
        const qint64 at = args[2]->i(c);
        TfsVariant* r = args[1]->ref(c);
        if (r->type == TfsVType::Ref)
            r = r->p;
        // The position is clamped to the text: inserting 'X' into 'abc' at 2 gives 'aXbc', and at
        // 10 it is appended.
        const qint64 pos = at < 1 ? 0 : std::min<qint64>(at - 1, r->s.size());
        r->s.insert(pos, what);
        return {};
    }
    case Intr::Include:
    case Intr::Exclude: {
        const qint64 x = ordOf(*args[1], c);
        TfsVariant* r = args[0]->ref(c);
        if (r->type == TfsVType::Ref)
            r = r->p;
        // Blocks are shared between variants, so the change goes into a new one and other holders
        // of the old set do not see it. A value out of range raises the error before the variable
        // changes.
        auto comp = std::make_shared<TfsCompound>();
        if (r->c)
            comp->bits = r->c->bits;
        comp->bits.set(size_t(setMember(x)), op == Intr::Include);
        r->type = TfsVType::Set;
        r->c = std::move(comp);
        return {};
    }
    case Intr::Assigned: {
        const TfsVariant x = args[0]->v(c);
        // Integer 0 counts as unassigned because handles may also be held as integers, and so does
        // an array without a block.
        return TfsVariant(!(x.isEmpty() || ((x.type == TfsVType::Object || x.type == TfsVType::Integer) && x.i == 0)
                            || (x.type == TfsVType::Array && !x.c)));
    }
    case Intr::VarIsNull: return TfsVariant(args[0]->v(c).isNull());
    case Intr::VarIsEmpty: return TfsVariant(args[0]->v(c).isUnassigned());
    // The top entry belongs to the innermost running handler; outside any handler the text is
    // empty.
    case Intr::ExcMessage: return TfsVariant(c.exc.empty() ? QString() : c.exc.back().message);
    case Intr::ExcClass: return TfsVariant(c.exc.empty() ? QString() : c.exc.back().className);
    }
    return {};
}

// ---- statements ----

Flow ExitS::exec(Ctx& c)
{
    // CallScriptE::call ignores the Flow and only collects the result slot, so the value has to be
    // stored before FExit is returned.
    if (result) {
        TfsVariant* r = c.frame + slot;
        const TfsVariant x = result->v(c);
        assignValue(*r, convertTo(x, *result->t));
    }
    return FExit;
}

Flow TryFinallyS::exec(Ctx& c)
{
    Flow f;
    try {
        f = body->exec(c);
    } catch (...) {
        // A terminated run still runs its finally parts, but nothing there
        // may stop the unwinding.
        const bool wasSet = c.errSet;
        // The Flow is ignored here: an exit in the finally part does not swallow the exception,
        // which is thrown on below.
        fin->exec(c);
        c.errSet = wasSet;
        throw;
    }
    const Flow g = fin->exec(c);
    // An exit in the finally part overrides the body's Flow; otherwise the body's own exit takes
    // effect only now.
    return g != FNormal ? g : f;
}

static bool handlerMatches(const QString& want, const QString& className)
{
    // Expects want already in lower case. Apart from the general name, which matches everything,
    // only the exact class name matches; ancestors are not considered.
    return want == QLatin1String("exception") || want == className.toLower();
}

Flow TryExceptS::exec(Ctx& c)
{
    ExcInfo info;
    try {
        return body->exec(c);
    } catch (const EfsTerminated&) {
        // The end of a run must not be caught by a script's except part.
        throw;
    } catch (const Exception& e) {
        // The pointer keeps the exception alive beyond this catch block, as the handlers run after
        // it and a bare raise may throw it again.
        info.ptr = std::current_exception();
        info.message = e.Message();
        info.className = QString::fromUtf8(e.ClassName());
        // Scripts see the engine's own errors under the general class name.
        if (info.className == QLatin1String("EfsScriptError"))
            info.className = QStringLiteral("Exception");
    } catch (const std::bad_alloc&) {
        // bad_alloc is a std::exception, so without this earlier clause a script could swallow
        // running out of memory.
        throw;
    } catch (const std::exception& e) {
        info.ptr = std::current_exception();
        info.message = QString::fromLocal8Bit(e.what());
        info.className = QStringLiteral("Exception");
    }
    c.errSet = false;
    // Makes the exception visible to ExcMessage, ExcClass and a bare raise. Pop removes it however
    // the handler ends, so nested handlers find the outer one on top again.
    c.exc.push_back(info);
    struct Pop {
        Ctx& c;
        ~Pop() { c.exc.pop_back(); }
    } pop{c};
    for (auto& h : handlers)
        if (handlerMatches(h.className, info.className))
            return h.body ? h.body->exec(c) : FNormal;
    // When no handler matches and there is no else part, the exception goes on outwards. An except
    // part with neither swallows it.
    if (!handlers.empty() && !otherwise)
        std::rethrow_exception(info.ptr);
    return otherwise ? otherwise->exec(c) : FNormal;
}

Flow RaiseS::exec(Ctx& c)
{
    if (className.isEmpty()) {
        if (c.exc.empty())
            runError(_(QStringLiteral("Příkaz raise mimo obsluhu výjimky")));
        // Rethrows the original exception object with its C++ type intact, so outer handlers see
        // the same class and message.
        std::rethrow_exception(c.exc.back().ptr);
    }
    const QString msg = message ? message->s(c) : QString();
    // EAbort has a C++ type of its own; other classes travel as a name inside EfsScriptException.
    if (className.compare(QLatin1String("EAbort"), Qt::CaseInsensitive) == 0)
        throw EAbort(msg);
    throw EfsScriptException(className, msg);
}

Flow WithS::exec(Ctx& c)
{
    if (object) {
        // The object expression is evaluated once and kept as item 0 of a block made for it, so
        // the body does not evaluate it again.
        auto holder = std::make_shared<TfsCompound>();
        holder->items.push_back(rec->v(c));
        c.with.push_back(std::move(holder));
        struct Pop {
            Ctx& c;
            ~Pop() { c.with.pop_back(); }
        } pop{c};
        return body ? body->exec(c) : FNormal;
    }
    TfsVariant* r = rec->ref(c);
    if (r->type == TfsVType::Ref)
        r = r->p;
    // Pushes the record's own block and not a copy: changes in the body reach the variable, and
    // the shared pointer keeps the block alive even if the variable gets another one meanwhile.
    c.with.push_back(r->c);
    struct Pop {
        Ctx& c;
        ~Pop() { c.with.pop_back(); }
    } pop{c};
    return body ? body->exec(c) : FNormal;
}

} // namespace fs
