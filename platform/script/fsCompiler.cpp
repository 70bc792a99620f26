/*
 * Turns script text into a tree of typed expression and statement nodes, by recursive descent over
 * a token list. compile reads a whole program or a single expression, and parseSignature reads the
 * declaration text of a published routine. Statement parsers call expression parsers, which
 * resolve names through lookup and fit operand types together through coerce, so type errors
 * visible from declared types are reported here with their position. The parse methods share the
 * token position, the current scopes, the open with blocks and the loop count, and a method that
 * opens one of these closes it again. Routine headers are read ahead of the bodies so that a call
 * may come before the declaration.
 */
#include "platform/script/fsLexer.h"
#include "platform/script/fsOps.h"
#include "platform/os/Translation.h"

#include <QSet>

#include <algorithm>

namespace fs {

namespace {

// A new statement node that reports errors at the token it starts with.
template <class S, class T>
std::unique_ptr<S> statementAt(const T& at)
{
    auto s = std::make_unique<S>();
    s->line = at.line;
    s->col = at.col;
    return s;
}

// Limits how deep the parse methods may call themselves, as counted by Nest.
constexpr int MaxNesting = 200;
// Limits the height of the finished tree, which the nesting count does not cover: a long chain
// such as 1 + 1 + 1 is read in a loop without deeper nesting, yet each operator adds one level to
// the tree.
constexpr int MaxExprDepth = 600;

// What lookup found for a name. The kind tells which other fields mean something: slot for
// variables, cval for constants, f for routines, withFromTop and fieldIndex for with blocks, level
// and byRef for variables of an enclosing routine.
struct Sym {
    enum Kind { None, Local, Global, VarParamK, Const, Type, Func_, ExcVar, WithField, WithObject, Outer } kind = None;
    TypeP t;
    int slot = 0;
    TfsVariant cval;
    Func* f = nullptr;
    // Counted from the innermost with block, which is 1. With two blocks open, a name found in the
    // outer one has 2.
    int withFromTop = 0, fieldIndex = 0;
    // The nesting level of the routine that owns the slot; used with kind Outer.
    int level = 0;
    bool byRef = false;
};

struct WithScope {
    TypeP rec; // a record, or an object of a published class
};

// Free and ClassName work on objects whose class registers no such member. lookup needs to know
// them so that they also work bare inside a with block.
bool isBuiltinMember(const QString& low) { return low == QLatin1String("free") || low == QLatin1String("classname"); }

// One Parser reads one text once. Its nodes keep plain pointers to the Func objects of the program
// and to members and classes of the script, so these have to live as long as the nodes are used.
class Parser {
public:
    // Expression mode switches references on as well. The lexer gets the same combined value as
    // m_refs, so that lexer and parser read the text by the same rules.
    Parser(const QString& src, const TfsScript* script, Program* prog, bool expr, bool refs = false)
        : m_src(src), m_tk(tokenize(src, expr || refs)), m_script(script), m_prog(prog), m_expr(expr), m_refs(expr || refs)
    {
        // The lowest stack address the parser may use on this thread; null turns the test in Nest
        // off.
        m_stackFloor = threadStackFloor();
    }

    void parseProgram();
    void parseExpressionOnly();
    Signature parseSignatureText();

private:
    // ---- tokens ----
    const Token& cur() const { return m_tk[m_p]; }
    // Looking past the end gives the last token, so lookahead needs no bounds test from callers.
    // The token list must not be empty, which cur relies on as well.
    const Token& peek(int k = 1) const { return m_tk[std::min(m_p + size_t(k), m_tk.size() - 1)]; }
    bool isOp(const char* op) const { return cur().t == Tk::Op && cur().text == QLatin1String(op); }
    // Compares the lower-cased text, so "BEGIN" matches "begin". The argument itself has to be
    // written in lower case.
    bool isKw(const char* kw) const { return cur().t == Tk::Keyword && cur().low == QLatin1String(kw); }
    bool isIdent(const char* name) const { return cur().t == Tk::Ident && cur().low == QLatin1String(name); }
    // Stays on the last token once it is reached, so a loop that skips tokens must test for the
    // end of the text itself or it would run forever.
    void next()
    {
        if (m_p + 1 < m_tk.size())
            ++m_p;
    }
    [[noreturn]] void fail(const QString& msg) const { failAt(msg, cur()); }
    [[noreturn]] void failAt(const QString& msg, const Token& t) const { throw EfsScriptError(msg, t.line, t.col); }
    QString describe(const Token& t) const
    {
        if (t.t == Tk::End)
            return _(QStringLiteral("konec textu"));
        if (t.t == Tk::Str)
            return QStringLiteral("'") + t.text + QStringLiteral("'");
        return QStringLiteral("'") + (t.t == Tk::Keyword || t.t == Tk::Ident ? t.text : t.text) + QStringLiteral("'");
    }
    void expectOp(const char* op)
    {
        if (!isOp(op))
            fail(_(QStringLiteral("Očekává se '%1', nalezeno %2")).arg(QLatin1String(op), describe(cur())));
        next();
    }
    void expectKw(const char* kw)
    {
        if (!isKw(kw))
            fail(_(QStringLiteral("Očekává se '%1', nalezeno %2")).arg(QLatin1String(kw), describe(cur())));
        next();
    }
    // Returns the name as written; callers lower it before using it as a key. Keywords are
    // refused, which is why places that allow them as member names read the token by hand.
    QString expectIdent()
    {
        if (cur().t != Tk::Ident)
            fail(_(QStringLiteral("Očekává se identifikátor, nalezeno %1")).arg(describe(cur())));
        QString s = cur().text;
        next();
        return s;
    }
    // Guards a recursive parse method for as long as it runs. Each such method creates one on
    // entry, and the count goes down again on return or when an exception passes through.
    struct Nest {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser)
        {
            // The address of this local shows how far the stack has grown. The stack is taken to
            // grow downwards, so an address below the floor means too little room is left, even if
            // the nesting count is still low.
            char here = 0;
            if (++p.m_nesting > MaxNesting || (p.m_stackFloor && &here < p.m_stackFloor))
                p.fail(_(QStringLiteral("Příliš hluboké vnoření")));
        }
        ~Nest() { --p.m_nesting; }
    };

    // ---- nodes ----
    template <class N>
    std::unique_ptr<N> mk(const TypeP& t, const Token& at)
    {
        auto n = std::make_unique<N>();
        n->t = t;
        n->line = at.line;
        n->col = at.col;
        return n;
    }
    template <class N>
    ExprP unary(const TypeP& t, ExprP a, const Token& at)
    {
        auto n = mk<N>(t, at);
        // Read before the operand is moved away in the next step.
        n->depth = a->depth + 1;
        n->a = std::move(a);
        checkDepth(*n, at);
        return n;
    }
    template <class N>
    std::unique_ptr<N> binary(const TypeP& t, ExprP l, ExprP r, const Token& at)
    {
        auto n = mk<N>(t, at);
        // The tree is as high as its higher side plus one: operands of depth 3 and 1 give 4. Both
        // must be read before they are moved.
        n->depth = std::max(l->depth, r->depth) + 1;
        n->l = std::move(l);
        n->r = std::move(r);
        checkDepth(*n, at);
        return n;
    }
    // Nodes own their children, so even destroying a tree calls itself once per level. Refusing
    // tall trees here keeps that recursion bounded.
    void checkDepth(const Expr& e, const Token& at) const
    {
        if (e.depth > MaxExprDepth)
            failAt(_(QStringLiteral("Výraz je příliš složitý")), at);
    }
    ExprP constant(const TfsVariant& v, const TypeP& t, const Token& at)
    {
        auto n = mk<ConstE>(t, at);
        n->val = v;
        return n;
    }

    // ---- types ----
    TypeP lookupType(const QString& low) const;
    TypeP parseType(bool forSignature);
    TypeP parseArrayType(bool forSignature);
    TypeP parseRecordType();

    // ---- coercion ----
    ExprP coerce(ExprP e, const TypeP& to, const Token& at, bool explicitCast = false);
    // A bracket list is parsed before it is known whether it is meant as a set or an array, so its
    // members are tested when it is used as a set. Nodes that are not a bracket list pass, as
    // their type has already settled the matter.
    void checkSetMembers(const Expr& e, const Token& at) const
    {
        if (auto* sc = dynamic_cast<const SetCtorE*>(&e))
            for (auto& [lo, hi] : sc->ranges)
                if (!isOrdinal(*lo->t) || (hi && !isOrdinal(*hi->t)))
                    failAt(_(QStringLiteral("Množina musí obsahovat ordinální hodnoty")), at);
    }
    ExprP toBool(ExprP e, const Token& at) { return coerce(std::move(e), tBool(), at); }
    ExprP toInt(ExprP e, const Token& at);
    ExprP toFloat(ExprP e, const Token& at);
    ExprP toStr(ExprP e, const Token& at) { return coerce(std::move(e), tStr(), at); }
    TfsVariant evalConst(ExprP e, const Token& at);
    // Currency with Currency or an integer is computed in Currency units;
    // with a float it is a float operation.
    static bool currencyPair(K a, K b)
    {
        // Two plain integers are deliberately not a pair: they stay an integer operation.
        return (a == K::Curr && (b == K::Curr || b == K::Int)) || (b == K::Curr && a == K::Int);
    }
    template <class N>
    ExprP currencyOp(ExprP l, ExprP r, const Token& at)
    {
        const TypeP cur = builtinType(QStringLiteral("currency"));
        return binary<N>(cur, coerce(std::move(l), cur, at), coerce(std::move(r), cur, at), at);
    }

    // ---- names ----
    Sym lookup(const QString& low);
    int globalSlotFor(const QString& low, const RegVar& rv);
    int addGlobal(const QString& low, const TypeP& t, const Token& at);
    int addLocal(const QString& low, const TypeP& t, const Token& at);

    // ---- declarations ----
    void prescanHeaders();
    void parseDeclarations(bool topLevel, std::vector<StmtP>& inits);
    void parseVarSection(bool topLevel, std::vector<StmtP>& inits);
    void parseConstSection();
    void parseTypeSection();
    void parseRoutine(bool isFunction);
    void parseParams(std::vector<Param>& params, bool forSignature);
    Func* declareFunc(const QString& name, std::vector<Param> params, TypeP result, const Token& at, bool fromPrescan);

    // ---- statements ----
    StmtP parseStatement();
    StmtP parseCompound();
    std::unique_ptr<BlockS> parseStatementList(std::initializer_list<const char*> enders);
    StmtP parseIf();
    StmtP parseWhile();
    StmtP parseRepeat();
    StmtP parseFor();
    StmtP parseCase();
    StmtP parseTry();
    StmtP parseRaise();
    StmtP parseWith();
    StmtP parseSimpleStatement();
    StmtP makeAssign(ExprP target, ExprP src, const Token& at);

    // ---- expressions ----
    ExprP parseExpr();
    ExprP parseSimple();
    ExprP parseTerm();
    ExprP parseFactor();
    ExprP parseDesignator(bool statement);
    ExprP parseSelectors(ExprP base);
    ExprP parseBracket(const Token& at);
    ExprP parseAngleReference();
    void closeAngle();
    ExprP parseMember(ExprP base, const Token& nameTok);
    ExprP parseIndexProperty(ExprP base, const Member* m, const Token& at);
    ExprP parseCallArgsScript(Func* f, const Token& at);
    ExprP parseCallArgsReg(const RegFunc* f, const Token& at);
    std::vector<ExprP> parseArgs(const std::vector<Param>& params, const QString& name, const Token& at,
                                 bool script);
    ExprP parseIntrinsic(Intr op, const Token& at);
    ExprP parseTypecast(const TypeP& t, const Token& at);
    ExprP makeBinary(const QString& op, ExprP l, ExprP r, const Token& at);
    ExprP makeCompare(const QString& op, ExprP l, ExprP r, const Token& at);
    bool intrinsicFor(const QString& low, Intr& op) const;

    QString m_src;
    std::vector<Token> m_tk;
    size_t m_p = 0;
    const TfsScript* m_script;
    Program* m_prog;
    bool m_expr;
    bool m_refs; // <...> references
    const char* m_stackFloor = nullptr;
    int m_nesting = 0;
    // The number of loops around the current statement; break and continue are refused at 0.
    // Declarations stand before a body's begin, so a routine's body starts at 0 too.
    int m_loops = 0;
    // While set, parseDesignator refuses variables, routine calls and object access, so that the
    // result can be evaluated by evalConst without a running program.
    bool m_constOnly = false;

    // Variables, constants, types and routines share this one table, keyed by lower-case name, so
    // a name can be declared once at program level whatever it stands for.
    QHash<QString, Sym> m_globals;
    // Null at program level. Several methods use this to tell whether they are inside a routine.
    QHash<QString, Sym>* m_locals = nullptr;
    // The scopes of the routines around the one being compiled, outermost first.
    std::vector<std::pair<QHash<QString, Sym>*, Func*>> m_outer;
    Func* m_func = nullptr;
    std::vector<WithScope> m_withs;
    // Names bound by the exception handlers around the current statement, innermost last.
    std::vector<QString> m_excVars;
    QHash<QString, int> m_injected; // registry variables given a global slot
};

// ---------------------------------------------------------------- types

TypeP Parser::lookupType(const QString& low) const
{
    // The routine's own types come first, then the program's, the registry's and the built-in
    // ones. A name declared as something other than a type is passed over here, so a variable does
    // not hide a type of the same name.
    if (m_locals) {
        auto it = m_locals->constFind(low);
        if (it != m_locals->constEnd() && it->kind == Sym::Type)
            return it->t;
    }
    auto it = m_globals.constFind(low);
    if (it != m_globals.constEnd() && it->kind == Sym::Type)
        return it->t;
    if (TypeP t = findType(m_script, low))
        return t;
    return builtinType(low);
}

// Reads a type written in place or by name. With forSignature an unknown name is taken as an
// object type; in script text it is an error.
TypeP Parser::parseType(bool forSignature)
{
    const Token at = cur();
    if (isKw("array"))
        return parseArrayType(forSignature);
    if (isKw("record"))
        return parseRecordType();
    if (isKw("set")) {
        next();
        expectKw("of");
        TypeP elem = parseType(forSignature);
        if (!isOrdinal(*elem))
            failAt(_(QStringLiteral("Množina musí být z ordinálního typu")), at);
        return tSetOf(elem);
    }
    if (isOp("(")) {
        // Enumeration: its names become integer constants.
        next();
        // A copy of the integer type, so it can be named without changing the shared one. Values
        // of an enumeration are therefore ordinary integers to the rest of the compiler.
        auto t = std::make_shared<TType>(*tInt32());
        t->name = QStringLiteral("enum");
        int n = 0;
        for (;;) {
            const Token nt = cur();
            const QString name = expectIdent();
            Sym s;
            s.kind = Sym::Const;
            s.t = t;
            // (Red, Green, Blue) defines Red = 0, Green = 1 and Blue = 2 in the scope the type is
            // written in, not inside the type.
            s.cval = TfsVariant(qint64(n++));
            (m_locals ? *m_locals : m_globals).insert(name.toLower(), s);
            if (isOp(",")) {
                next();
                continue;
            }
            break;
        }
        expectOp(")");
        return t;
    }
    // The lexer treats "string" as a keyword, so it has to be let in here beside plain
    // identifiers.
    if (cur().t == Tk::Ident || (cur().t == Tk::Keyword && cur().low == QLatin1String("string"))) {
        const QString name = cur().text;
        const QString low = cur().low;
        next();
        if (TypeP t = lookupType(low))
            return t;
        if (forSignature) {
            // A class the program publishes: its objects cross as handles.
            auto t = std::make_shared<TType>(*tObject());
            // Keeps the name as written, because parseMember later looks the class up by it.
            t->name = name;
            return t;
        }
        failAt(_(QStringLiteral("Neznámý typ '%1'")).arg(name), at);
    }
    fail(_(QStringLiteral("Očekává se typ, nalezeno %1")).arg(describe(cur())));
}

// Reads a static array with constant bounds, or a dynamic one when no bracket follows. Several
// dimensions become arrays of arrays.
TypeP Parser::parseArrayType(bool forSignature)
{
    const Token at = cur();
    expectKw("array");
    if (isOp("[")) {
        next();
        std::vector<std::pair<qint64, qint64>> dims;
        for (;;) {
            const Token lt = cur();
            // Bounds are needed while compiling, so their expressions may use constants only.
            m_constOnly = true;
            ExprP lo = parseSimple();
            expectOp("..");
            ExprP hi = parseSimple();
            m_constOnly = false;
            if (!isOrdinal(*lo->t) || !isOrdinal(*hi->t))
                failAt(_(QStringLiteral("Meze pole musí být ordinální konstanty")), lt);
            const qint64 a = evalConst(std::move(lo), lt).toInt();
            const qint64 b = evalConst(std::move(hi), lt).toInt();
            // A dimension holds between 1 and 1,000,000 elements: 0..999999 passes, 0..1000000
            // fails, and so does an upper bound below the lower one.
            if (b < a || b - a >= 1000000)
                failAt(_(QStringLiteral("Neplatné meze pole")), lt);
            dims.emplace_back(a, b);
            if (isOp(",")) {
                next();
                continue;
            }
            break;
        }
        expectOp("]");
        expectKw("of");
        TypeP elem = parseType(forSignature);
        qint64 total = 1;
        // Works from the last dimension outwards. For array[1..2, 1..3] it first makes the array
        // of 3, with total 3, and then the array of 2 around it, with total 6. Indexing a[i, j]
        // therefore takes i first.
        for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
            total *= (it->second - it->first + 1);
            if (total > 1000000)
                failAt(_(QStringLiteral("Pole je příliš velké")), at);
            auto t = std::make_shared<TType>();
            t->k = K::Array;
            t->elem = elem;
            t->lo = it->first;
            t->hi = it->second;
            t->name = QStringLiteral("array[%1..%2] of %3").arg(it->first).arg(it->second).arg(elem->name);
            elem = t;
        }
        return elem;
    }
    expectKw("of");
    // "array of const" is treated as a dynamic array of Variants, so it can take values of mixed
    // types.
    if (isKw("const")) {
        next();
        return tArrayOf(tVar());
    }
    return tArrayOf(parseType(forSignature));
}

// Fields keep the order they are written in; their position in this list is what field access
// nodes store as the index, so it must not be reordered later. Names are kept in lower case.
TypeP Parser::parseRecordType()
{
    expectKw("record");
    auto t = std::make_shared<TType>();
    t->k = K::Record;
    t->name = QStringLiteral("record");
    while (!isKw("end")) {
        std::vector<QString> names;
        for (;;) {
            const Token nt = cur();
            const QString n = expectIdent().toLower();
            for (auto& f : t->fields)
                if (f.first == n)
                    failAt(_(QStringLiteral("Pole '%1' je již deklarováno")).arg(nt.text), nt);
            names.push_back(n);
            if (isOp(",")) {
                next();
                continue;
            }
            break;
        }
        expectOp(":");
        TypeP ft = parseType(false);
        for (auto& n : names)
            t->fields.emplace_back(n, ft);
        // The semicolon may be left out after the last field, just before "end".
        if (isOp(";"))
            next();
        else if (!isKw("end"))
            fail(_(QStringLiteral("Očekává se ';'")));
    }
    next();
    return t;
}

// ---------------------------------------------------------------- coercion

ExprP Parser::toInt(ExprP e, const Token& at)
{
    // Accepts an integer as it is and a Variant through a conversion at run time. Other kinds,
    // such as Float and Char, are refused instead of being rounded or cast silently.
    if (e->t->k == K::Int)
        return e;
    if (e->t->k == K::Var)
        return unary<FromVar>(tInt(), std::move(e), at);
    failAt(_(QStringLiteral("Očekává se celé číslo, nalezen typ %1")).arg(e->t->name), at);
}

ExprP Parser::toFloat(ExprP e, const Token& at) { return coerce(std::move(e), tFloat(), at); }

// Fits an expression to the type a target needs: it returns the node itself, wraps it in a
// conversion node or fails at the given token. It takes the node over, so callers must go on with
// the result. explicitCast is set for typecasts written in the script and lets through pairs that
// an assignment refuses, such as a number to a string.
ExprP Parser::coerce(ExprP e, const TypeP& to, const Token& at, bool explicitCast)
{
    // Refers to the type held by the node, so it is not to be read after the node has been given
    // another type.
    const TType& from = *e->t;
    if (from.k == K::Void)
        failAt(_(QStringLiteral("Procedura nevrací hodnotu")), at);
    // A bracket list becomes what the target needs.
    if (auto* sc = dynamic_cast<SetCtorE*>(e.get()); sc && sc->t->name == QLatin1String("[]")) {
        // For an array or a Variant target, each item is fitted to the element type on its own.
        // [1, 2] for an array of Float converts both integers, and ranges such as 1..5 have no
        // meaning here.
        if (to->k == K::Array || to->k == K::Var) {
            TypeP elem = to->k == K::Array ? to->elem : tVar();
            // Only a dynamic array type can be given to the list node directly. For a static
            // target a dynamic array is built first and the FromVar below turns it into the static
            // type.
            auto arr = mk<ArrayCtorE>(to->k == K::Array && to->dyn ? to : tArrayOf(elem), at);
            for (auto& [lo, hi] : sc->ranges) {
                if (hi)
                    failAt(_(QStringLiteral("Rozsah nelze použít v poli")), at);
                arr->items.push_back(coerce(std::move(lo), elem, at));
            }
            if (to->k == K::Var)
                return unary<ToVar>(tVar(), std::move(arr), at);
            if (!to->dyn)
                return unary<FromVar>(to, std::move(arr), at);
            return arr;
        }
        if (to->k == K::Set) {
            checkSetMembers(*e, at);
            // Replaces the provisional type named "[]", which marks a list whose use is still
            // open.
            sc->t = to;
            return e;
        }
    }
    if (from.k == to->k) {
        switch (from.k) {
        case K::Array:
            // Arrays with different element kinds do not mix, unless the target holds Variants.
            if (from.elem && to->elem && from.elem->k != to->elem->k && to->elem->k != K::Var)
                break;
            // Same form, same bounds and same element kind: the value can be used as it is.
            // Otherwise, as with a static array given to a dynamic one, FromVar converts it.
            if (from.dyn == to->dyn && (from.dyn || (from.lo == to->lo && from.hi == to->hi)) && from.elem
                && to->elem && from.elem->k == to->elem->k)
                return e;
            return unary<FromVar>(to, std::move(e), at);
        case K::Record:
            // Records match only if they share the very same type object. Two records declared
            // separately with equal fields are different types.
            if (&from != to.get())
                break;
            return e;
        case K::Int:
        case K::Float:
            // Kinds are equal but the exact subtypes differ. Without a cast the node passes
            // unchanged, since an assignment carries the target's subtype and deals with it on
            // storing. A written cast has to take effect at once, so an integer is wrapped and a
            // float is given the new type.
            if (from.sub != to->sub && explicitCast) {
                if (from.k == K::Int)
                    return unary<OrdCast>(to, std::move(e), at);
                e->t = to;
            }
            return e;
        default: return e;
        }
        failAt(_(QStringLiteral("Nekompatibilní typy: '%1' a '%2'")).arg(from.name, to->name), at);
    }
    // Variants fit in both directions. Whether the value inside really converts shows only when
    // the script runs.
    if (to->k == K::Var)
        return unary<ToVar>(tVar(), std::move(e), at);
    if (from.k == K::Var)
        return unary<FromVar>(to, std::move(e), at);
    // The implicit numeric conversions. Float to Int is not among them, so scripts have to say how
    // they want it done, with Trunc or Round.
    if (from.k == K::Int && to->k == K::Float)
        return unary<I2F>(to, std::move(e), at);
    if (from.k == K::Int && to->k == K::Curr)
        return unary<I2C>(to, std::move(e), at);
    if (from.k == K::Float && to->k == K::Curr)
        return unary<F2C>(to, std::move(e), at);
    if (from.k == K::Curr && to->k == K::Float)
        return unary<C2F>(to, std::move(e), at);
    if (from.k == K::Char && to->k == K::Str)
        return unary<C2S>(to, std::move(e), at);
    if (from.k == K::Str && to->k == K::Char) {
        // A literal can be judged now: without a cast it must have exactly one character, and an
        // empty one is refused even with a cast. A cast of 'AB' gives 'A'. Other strings are left
        // to S2C at run time.
        if (auto* cst = dynamic_cast<ConstE*>(e.get())) {
            if (cst->val.s.size() != 1 && !explicitCast)
                failAt(_(QStringLiteral("Nekompatibilní typy: '%1' a '%2'")).arg(from.name, to->name), at);
            if (cst->val.s.isEmpty())
                failAt(_(QStringLiteral("Prázdný řetězec nelze převést na znak")), at);
            return constant(TfsVariant::Char(cst->val.s.at(0).unicode()), to, at);
        }
        return unary<S2C>(to, std::move(e), at);
    }
    // A number becomes an object only by a written cast, which takes it as a handle. It goes
    // through a Variant because FromVar is the node that makes objects.
    if (to->k == K::Object && from.k == K::Int && explicitCast)
        return unary<FromVar>(to, unary<ToVar>(tVar(), std::move(e), at), at);
    if (explicitCast) {
        if (isOrdinal(from) && isOrdinal(*to))
            return unary<OrdCast>(to, std::move(e), at);
        if ((from.k == K::Int || from.k == K::Char || from.k == K::Bool || from.k == K::Float || from.k == K::Curr)
            && to->k == K::Str)
            return unary<FromVar>(to, unary<ToVar>(tVar(), std::move(e), at), at);
    }
    failAt(_(QStringLiteral("Nekompatibilní typy: '%1' a '%2'")).arg(from.name, to->name), at);
}

// Runs the node at once in an empty context, without any variables, so the expression must have
// been parsed with m_constOnly set or come from a constant.
TfsVariant Parser::evalConst(ExprP e, const Token& at)
{
    Ctx c;
    std::atomic<bool> stop{false};
    // The flag stays false: a constant is evaluated without a way to interrupt it.
    c.stop = &stop;
    try {
        return e->v(c);
    } catch (const EfsScriptError& err) {
        // An error raised while evaluating, such as a failed conversion, is reported at the
        // constant's place in the text.
        failAt(err.Message(), at);
    }
}

// ---------------------------------------------------------------- names

int Parser::addGlobal(const QString& low, const TypeP& t, const Token& at)
{
    // The slot is the variable's index in globalTypes, so the types must be appended in step with
    // the slots handed out. The name goes into globalByName as well, which leads from a name to
    // its slot in the finished program.
    if (m_globals.contains(low))
        failAt(_(QStringLiteral("Identifikátor '%1' je již deklarován")).arg(at.text), at);
    const int slot = int(m_prog->globalTypes.size());
    m_prog->globalTypes.push_back(t);
    Sym s;
    s.kind = Sym::Global;
    s.t = t;
    s.slot = slot;
    m_globals.insert(low, s);
    m_prog->globalByName.insert(low, slot);
    return slot;
}

int Parser::addLocal(const QString& low, const TypeP& t, const Token& at)
{
    if (m_locals->contains(low))
        failAt(_(QStringLiteral("Identifikátor '%1' je již deklarován")).arg(at.text), at);
    // Local slots follow those of the result and the parameters, which have been placed in
    // slotTypes before the declarations are read.
    const int slot = int(m_func->slotTypes.size());
    m_func->slotTypes.push_back(t);
    Sym s;
    s.kind = Sym::Local;
    s.t = t;
    s.slot = slot;
    m_locals->insert(low, s);
    return slot;
}

int Parser::globalSlotFor(const QString& low, const RegVar& rv)
{
    // A registry variable gets a slot when the script first mentions it, and later mentions reuse
    // that slot. Variables that are not mentioned cost nothing, and globalInit brings in the
    // starting value of those that are.
    auto it = m_injected.constFind(low);
    if (it != m_injected.constEnd())
        return *it;
    const int slot = int(m_prog->globalTypes.size());
    m_prog->globalTypes.push_back(rv.t);
    m_prog->globalInit.emplace_back(slot, rv.value);
    m_prog->globalByName.insert(low, slot);
    m_injected.insert(low, slot);
    return slot;
}

// Finds what a name means, nearest scope first: exception variables, with blocks, the routine's
// own names, enclosing routines, the program, registry variables and types. Kind None is not an
// error; registered functions and intrinsics are tried by parseDesignator after that.
Sym Parser::lookup(const QString& low)
{
    for (auto it = m_excVars.rbegin(); it != m_excVars.rend(); ++it)
        if (*it == low) {
            Sym s;
            s.kind = Sym::ExcVar;
            return s;
        }
    for (size_t w = m_withs.size(); w-- > 0;) {
        // An object's names count only if they are registered or built in. A name that the class
        // would answer just through its fallback is not seen through a with block, as it would
        // otherwise capture every identifier.
        if (m_withs[w].rec->k == K::Object) {
            if (findMember(m_withs[w].rec->cls, low) || isBuiltinMember(low)) {
                Sym s;
                s.kind = Sym::WithObject;
                s.t = m_withs[w].rec;
                // For the innermost block w is size - 1, which gives 1.
                s.withFromTop = int(m_withs.size() - w);
                return s;
            }
            continue;
        }
        const auto& fields = m_withs[w].rec->fields;
        for (size_t k = 0; k < fields.size(); ++k)
            if (fields[k].first == low) {
                Sym s;
                s.kind = Sym::WithField;
                s.t = fields[k].second;
                s.withFromTop = int(m_withs.size() - w);
                s.fieldIndex = int(k);
                return s;
            }
    }
    if (m_locals) {
        auto it = m_locals->constFind(low);
        if (it != m_locals->constEnd())
            return *it;
    }
    for (size_t k = m_outer.size(); k-- > 0;) {
        auto it = m_outer[k].first->constFind(low);
        if (it == m_outer[k].first->constEnd())
            continue;
        Sym s = *it;
        // A variable of an enclosing routine lives in another frame, so it is marked with the
        // level of its owner. Constants, types and routines need no frame and are returned as they
        // are.
        if (s.kind == Sym::Local || s.kind == Sym::VarParamK) {
            s.byRef = s.kind == Sym::VarParamK;
            s.kind = Sym::Outer;
            s.level = m_outer[k].second->level;
        }
        return s;
    }
    auto it = m_globals.constFind(low);
    if (it != m_globals.constEnd())
        return *it;
    // Constants from the registry are copied into the tree by value and take no slot; variables
    // get one here.
    if (const RegVar* rv = findVar(m_script, low)) {
        Sym s;
        if (rv->isConst) {
            s.kind = Sym::Const;
            s.t = rv->t;
            s.cval = rv->value;
        } else {
            s.kind = Sym::Global;
            s.t = rv->t;
            s.slot = globalSlotFor(low, *rv);
        }
        return s;
    }
    if (TypeP t = lookupType(low)) {
        Sym s;
        s.kind = Sym::Type;
        s.t = t;
        return s;
    }
    return {};
}

bool Parser::intrinsicFor(const QString& low, Intr& op) const
{
    // Intrinsics are not reserved words. They are tried after script declarations and registered
    // functions, so either can replace one. AbsI and SqrI are missing because parseIntrinsic
    // chooses them from the argument's type. op is left alone when nothing is found.
    static const QHash<QString, Intr> map = {
        {QStringLiteral("length"), Intr::Length},   {QStringLiteral("high"), Intr::High},
        {QStringLiteral("low"), Intr::Low},         {QStringLiteral("setlength"), Intr::SetLength},
        {QStringLiteral("inc"), Intr::Inc},         {QStringLiteral("dec"), Intr::Dec},
        {QStringLiteral("ord"), Intr::Ord},         {QStringLiteral("chr"), Intr::Chr},
        {QStringLiteral("copy"), Intr::Copy},       {QStringLiteral("pos"), Intr::Pos},
        {QStringLiteral("succ"), Intr::Succ},       {QStringLiteral("pred"), Intr::Pred},
        {QStringLiteral("delete"), Intr::Delete},   {QStringLiteral("insert"), Intr::Insert},
        {QStringLiteral("assigned"), Intr::Assigned}, {QStringLiteral("exceptionmessage"), Intr::ExcMessage},
        {QStringLiteral("exceptionclassname"), Intr::ExcClass}, {QStringLiteral("abs"), Intr::AbsF},
        {QStringLiteral("trunc"), Intr::Trunc},     {QStringLiteral("round"), Intr::Round},
        {QStringLiteral("sqr"), Intr::SqrF},        {QStringLiteral("include"), Intr::Include},
        {QStringLiteral("exclude"), Intr::Exclude}, {QStringLiteral("varisnull"), Intr::VarIsNull},
        {QStringLiteral("varisempty"), Intr::VarIsEmpty},
    };
    auto it = map.constFind(low);
    if (it == map.constEnd())
        return false;
    op = *it;
    return true;
}

// ---------------------------------------------------------------- program

void Parser::prescanHeaders()
{
    // Routines may be called before the place they are written at, so their
    // headers are read first. Bodies and nested routines are skipped.
    const size_t save = m_p;
    // Counts the open blocks that finish with "end". Headers are recognised only at depth 0,
    // outside any body.
    int depth = 0;
    // Counts headers whose body has not ended yet. With B declared inside A: A raises it to 1, B
    // to 2, B's end lowers it to 1 and A's end to 0. B was met with a count of 1, so it is known
    // to be nested and is not declared.
    int pending = 0;
    while (cur().t != Tk::End) {
        const Token& t = cur();
        if (t.t == Tk::Keyword) {
            if (t.low == QLatin1String("begin") || t.low == QLatin1String("case") || t.low == QLatin1String("try")
                || t.low == QLatin1String("record")) {
                ++depth;
            } else if (t.low == QLatin1String("end")) {
                // Only the end that closes the outermost block finishes a routine; inner ones just
                // lower the depth.
                if (depth > 0 && --depth == 0 && pending > 0)
                    --pending;
            } else if ((t.low == QLatin1String("procedure") || t.low == QLatin1String("function")) && depth == 0
                       && peek().t == Tk::Ident) {
                const bool isFunction = t.low == QLatin1String("function");
                const Token at = peek();
                const bool top = pending == 0;
                next();
                bool forward = false;
                // A header that names a type declared in the script itself fails here, because
                // type sections have not been read yet. Such a routine becomes known when the real
                // pass reaches it.
                try {
                    const QString name = expectIdent();
                    std::vector<Param> params;
                    if (isOp("("))
                        parseParams(params, false);
                    TypeP result;
                    if (isFunction && isOp(":")) {
                        next();
                        result = parseType(false);
                    }
                    if (isOp(";"))
                        next();
                    // No body follows a forward header, so it must not be counted as pending.
                    if (isKw("forward"))
                        forward = true;
                    // Nested routines belong to their parent's scope and are left out. A name seen
                    // before is skipped as well, which covers a body that follows its forward
                    // header.
                    if (top && !m_globals.contains(name.toLower()))
                        declareFunc(name, std::move(params), result, at, true);
                } catch (const EfsScriptError&) {
                    // The real pass reports it at its place.
                }
                if (!forward)
                    ++pending;
                // The cursor is already behind the header, so the step at the end of the loop must
                // not run.
                continue;
            }
        }
        next();
    }
    // Goes back to the start so that the real pass reads the same tokens again.
    m_p = save;
}

// Creates the Func for a header, or returns the one made earlier by the pre-reading or a forward
// declaration as long as it has no body. The two headers must agree in the number of parameters
// and in having a result; the types are not compared.
Func* Parser::declareFunc(const QString& name, std::vector<Param> params, TypeP result, const Token& at,
                          bool fromPrescan)
{
    const QString low = name.toLower();
    auto it = m_globals.find(low);
    // Only program-level routines can have been pre-read. Inside a routine, a second declaration
    // of the name is refused below.
    if (!m_locals && it != m_globals.end()) {
        if (it->kind != Sym::Func_ || it->f->defined)
            failAt(_(QStringLiteral("Identifikátor '%1' je již deklarován")).arg(name), at);
        Func* f = it->f;
        if (f->params.size() != params.size() || bool(f->result) != bool(result))
            failAt(_(QStringLiteral("Deklarace '%1' se liší od předchozí")).arg(name), at);
        return f;
    }
    if (m_locals && m_locals->contains(low))
        failAt(_(QStringLiteral("Identifikátor '%1' je již deklarován")).arg(name), at);
    auto f = std::make_unique<Func>();
    f->name = name;
    f->params = std::move(params);
    f->result = result;
    f->line = at.line;
    f->col = at.col;
    // The result, if there is one, takes slot 0 and the parameters follow. In function F(a, b:
    // Integer): Integer the result is 0, a is 1 and b is 2; in a procedure the first parameter is
    // 0.
    if (result)
        f->slotTypes.push_back(result);
    f->firstParam = int(f->slotTypes.size());
    for (auto& p : f->params)
        f->slotTypes.push_back(p.t);
    // Stays valid when the list grows, because the list holds owning pointers and the Func itself
    // does not move.
    Func* raw = f.get();
    m_prog->funcs.push_back(std::move(f));
    Sym s;
    s.kind = Sym::Func_;
    s.f = raw;
    // A nested routine is entered in its parent's scope alone. It is not put into funcByName, so
    // it cannot be found by name in the finished program.
    if (m_locals && !fromPrescan)
        m_locals->insert(low, s);
    else {
        m_globals.insert(low, s);
        m_prog->funcByName.insert(low, raw);
    }
    return raw;
}

void Parser::parseProgram()
{
    if (isKw("program")) {
        next();
        expectIdent();
        expectOp(";");
    }
    // The unit names are only read over; nothing is loaded for them here.
    if (isKw("uses")) {
        next();
        for (;;) {
            if (cur().t == Tk::Str || cur().t == Tk::Ident)
                next();
            else
                fail(_(QStringLiteral("Očekává se název jednotky")));
            if (isKw("in")) {
                // Skips "in" and the file name after it.
                next();
                next();
            }
            if (isOp(",")) {
                next();
                continue;
            }
            break;
        }
        expectOp(";");
    }
    // Has to run before the declarations, so that the bodies read there can already call routines
    // written further down.
    prescanHeaders();
    std::vector<StmtP> inits;
    parseDeclarations(true, inits);
    auto main = std::make_unique<BlockS>();
    // Starting values of global variables are assignments placed ahead of the main body, so they
    // are in force when its first statement runs.
    for (auto& s : inits)
        main->list.push_back(std::move(s));
    // The main body is optional: a script may consist of declarations alone. The closing dot may
    // be missing too.
    if (isKw("begin")) {
        const Token at = cur();
        next();
        auto body = parseStatementList({"end"});
        expectKw("end");
        if (isOp("."))
            next();
        body->line = at.line;
        body->col = at.col;
        main->list.push_back(std::move(body));
    }
    if (cur().t != Tk::End)
        fail(_(QStringLiteral("Očekává se konec programu, nalezeno %1")).arg(describe(cur())));
    // A pre-read or forward header must have found its body by now. The error points at the
    // header, as there is no better place.
    for (auto& f : m_prog->funcs)
        if (!f->defined)
            throw EfsScriptError(_(QStringLiteral("Chybí tělo funkce '%1'")).arg(f->name), f->line, f->col);
    m_prog->main = std::move(main);
}

void Parser::parseExpressionOnly()
{
    ExprP e = parseExpr();
    // Text left over would mean that only part of the expression was understood, so it is refused
    // and not ignored.
    if (cur().t != Tk::End)
        fail(_(QStringLiteral("Očekává se konec výrazu, nalezeno %1")).arg(describe(cur())));
    if (e->t->k == K::Void)
        fail(_(QStringLiteral("Procedura nevrací hodnotu")));
    m_prog->expr = std::move(e);
}

Signature Parser::parseSignatureText()
{
    Signature sig;
    bool isFunction = false;
    if (isKw("function"))
        isFunction = true;
    else if (isKw("constructor"))
        sig.isConstructor = true;
    // A published text whose leading word is misspelt ("proocedure") stays
    // registered as it stands: with a name after it and no result it
    // declares a procedure.
    const bool misspeltProcedure = cur().t == Tk::Ident && peek().t == Tk::Ident;
    if (!isFunction && !sig.isConstructor && !isKw("procedure") && !misspeltProcedure)
        fail(_(QStringLiteral("Očekává se 'function' nebo 'procedure'")));
    // Steps over the leading word, whichever of the accepted forms it was.
    next();
    // A published name may coincide with a keyword. Scripts can still use it as a member, because
    // after a dot keywords are accepted as names.
    if (cur().t != Tk::Ident && cur().t != Tk::Keyword)
        fail(_(QStringLiteral("Očekává se identifikátor, nalezeno %1")).arg(describe(cur())));
    sig.name = cur().text;
    next();
    if (isOp("("))
        parseParams(sig.params, true);
    if (isOp(":")) {
        if (misspeltProcedure)
            fail(_(QStringLiteral("Očekává se 'function' nebo 'procedure'")));
        next();
        sig.result = parseType(true);
    } else if (isFunction) {
        fail(_(QStringLiteral("Očekává se ':'")));
    }
    if (isOp(";"))
        next();
    // Anything behind the declaration is refused, so that a typing error in a published text shows
    // up at registration.
    if (cur().t != Tk::End)
        fail(_(QStringLiteral("Nadbytečný text v deklaraci: %1")).arg(describe(cur())));
    return sig;
}

// Reads a parameter list with its parentheses. Names written together, as in "var a, b: Integer",
// become separate parameters with the same type, passing mode and default.
void Parser::parseParams(std::vector<Param>& params, bool forSignature)
{
    expectOp("(");
    if (isOp(")")) {
        next();
        return;
    }
    for (;;) {
        bool byRef = false, isConst = false;
        if (isKw("var")) {
            byRef = true;
            next();
        } else if (isKw("const")) {
            isConst = true;
            next();
        } else if (isIdent("out")) {
            // "out" is an ordinary identifier to the lexer and is treated exactly like "var".
            byRef = true;
            next();
        }
        std::vector<QString> names;
        for (;;) {
            names.push_back(expectIdent());
            if (isOp(",")) {
                next();
                continue;
            }
            break;
        }
        expectOp(":");
        TypeP t = parseType(forSignature);
        bool hasDefault = false;
        TfsVariant def;
        if (isOp("=")) {
            next();
            const Token at = cur();
            // A default is evaluated once, here. parseArgs later inserts the stored value for a
            // missing argument, so it cannot depend on anything known only at run time.
            m_constOnly = true;
            ExprP e = parseExpr();
            m_constOnly = false;
            e = coerce(std::move(e), t, at);
            def = evalConst(std::move(e), at);
            hasDefault = true;
        }
        for (auto& n : names) {
            Param p;
            p.name = n;
            p.t = t;
            p.byRef = byRef;
            p.isConst = isConst;
            p.hasDefault = hasDefault;
            p.def = def;
            params.push_back(std::move(p));
        }
        if (isOp(";")) {
            next();
            continue;
        }
        break;
    }
    expectOp(")");
}

// Sections may come in any order and any number. The first other token ends the loop without an
// error; the caller decides whether it is allowed there. Starting values of variables are added to
// inits for the caller to place before the body.
void Parser::parseDeclarations(bool topLevel, std::vector<StmtP>& inits)
{
    for (;;) {
        if (isKw("var"))
            parseVarSection(topLevel, inits);
        else if (isKw("const"))
            parseConstSection();
        else if (isKw("type"))
            parseTypeSection();
        else if (isKw("procedure"))
            parseRoutine(false);
        else if (isKw("function"))
            parseRoutine(true);
        else
            break;
    }
}

void Parser::parseVarSection(bool topLevel, std::vector<StmtP>& inits)
{
    next();
    while (cur().t == Tk::Ident) {
        std::vector<Token> names;
        for (;;) {
            names.push_back(cur());
            expectIdent();
            if (isOp(",")) {
                next();
                continue;
            }
            break;
        }
        expectOp(":");
        TypeP t = parseType(false);
        ExprP init;
        Token initAt = cur();
        if (isOp("=")) {
            next();
            initAt = cur();
            // A starting value must be constant, both for globals and for locals.
            m_constOnly = true;
            init = coerce(parseExpr(), t, initAt);
            m_constOnly = false;
        }
        expectOp(";");
        const bool hasInit = bool(init);
        TfsVariant val;
        // Evaluated once for the whole group, because one expression node cannot be owned by
        // several assignments.
        if (init)
            val = evalConst(std::move(init), initAt);
        for (const Token& n : names) {
            ExprP target;
            // The name gets its slot here, and the target node is built with it for a possible
            // starting value.
            if (topLevel && !m_locals) {
                auto g = mk<GlobalE>(t, n);
                g->idx = addGlobal(n.low, t, n);
                target = std::move(g);
            } else {
                auto l = mk<LocalE>(t, n);
                l->idx = addLocal(n.low, t, n);
                target = std::move(l);
            }
            if (hasInit) {
                // "var a, b: Integer = 5" yields two assignments. For a routine these go in front
                // of its body, so locals are set afresh on every call.
                inits.push_back(makeAssign(std::move(target), constant(val, t, initAt), initAt));
            }
        }
    }
}

// The value is worked out now and each use of the name becomes a literal of that value. Without a
// written type the constant takes the type of its expression.
void Parser::parseConstSection()
{
    next();
    while (cur().t == Tk::Ident) {
        const Token nt = cur();
        next();
        TypeP t;
        if (isOp(":")) {
            next();
            t = parseType(false);
        }
        expectOp("=");
        const Token at = cur();
        m_constOnly = true;
        ExprP e = parseExpr();
        m_constOnly = false;
        if (t)
            e = coerce(std::move(e), t, at);
        else
            t = e->t;
        // A bracket list without a written type is still undecided at this point, so it is settled
        // as a set of integers.
        if (t->name == QLatin1String("[]"))
            e = coerce(std::move(e), t = tSetOf(tInt()), at);
        expectOp(";");
        Sym s;
        s.kind = Sym::Const;
        s.t = t;
        s.cval = evalConst(std::move(e), at);
        auto& scope = m_locals ? *m_locals : m_globals;
        if (scope.contains(nt.low))
            failAt(_(QStringLiteral("Identifikátor '%1' je již deklarován")).arg(nt.text), nt);
        scope.insert(nt.low, s);
    }
}

// Gives a type a name in the current scope, which is the routine's or the program's.
void Parser::parseTypeSection()
{
    next();
    while (cur().t == Tk::Ident) {
        const Token nt = cur();
        next();
        expectOp("=");
        TypeP t = parseType(false);
        expectOp(";");
        // A copy carries the new name, so the type on the right keeps its own. For records this
        // also makes a new type: after "B = A" a value of B does not fit a variable of A, since
        // records are compared by type object.
        auto named = std::make_shared<TType>(*t);
        named->name = nt.text;
        Sym s;
        s.kind = Sym::Type;
        s.t = named;
        auto& scope = m_locals ? *m_locals : m_globals;
        if (scope.contains(nt.low))
            failAt(_(QStringLiteral("Identifikátor '%1' je již deklarován")).arg(nt.text), nt);
        scope.insert(nt.low, s);
    }
}

// Compiles one routine, nested ones included, into its Func. It swaps in a fresh scope and puts
// the previous one back at the end; an error leaves by exception and ends the compilation.
void Parser::parseRoutine(bool isFunction)
{
    Nest nest(*this);
    next();
    const Token at = cur();
    const QString name = expectIdent();
    std::vector<Param> params;
    if (isOp("("))
        parseParams(params, false);
    TypeP result;
    if (isFunction) {
        expectOp(":");
        result = parseType(false);
    }
    expectOp(";");
    // Usually returns the Func that the pre-reading made, so calls compiled earlier already point
    // to it.
    Func* f = declareFunc(name, params, result, at, false);
    if (isKw("forward")) {
        next();
        expectOp(";");
        return;
    }
    // A body after a forward (or pre-read) header takes the parameter names written here.
    f->params = params;
    // Cuts the slots back to the result, if any, and adds the parameters anew. Without this, a
    // pre-read header would leave its parameters in the list twice.
    f->slotTypes.resize(size_t(f->firstParam));
    for (auto& p : f->params)
        f->slotTypes.push_back(p.t);
    // From here on another body under the same name is refused.
    f->defined = true;

    QHash<QString, Sym> locals;
    QHash<QString, Sym>* savedLocals = m_locals;
    Func* savedFunc = m_func;
    auto savedWiths = std::move(m_withs);
    m_withs.clear();
    // A nested routine sees the scopes around it through m_outer and runs one level deeper than
    // its parent. The level is how a variable's owner is identified at run time, so it has to stay
    // below MaxLevels.
    if (savedLocals) {
        m_outer.emplace_back(savedLocals, savedFunc);
        f->level = savedFunc->level + 1;
        if (f->level >= Ctx::MaxLevels)
            failAt(_(QStringLiteral("Příliš hluboké vnoření")), at);
    }
    m_locals = &locals;
    m_func = f;
    if (result) {
        Sym r;
        r.kind = Sym::Local;
        r.t = result;
        // Must match declareFunc, which reserves slot 0 for the result.
        r.slot = 0;
        locals.insert(QStringLiteral("result"), r);
    }
    if (savedLocals) {
        Sym self;
        self.kind = Sym::Func_;
        self.f = f;
        locals.insert(name.toLower(), self);
    }
    for (size_t k = 0; k < f->params.size(); ++k) {
        Sym s;
        s.kind = f->params[k].byRef ? Sym::VarParamK : Sym::Local;
        s.t = f->params[k].t;
        // Follows the slot layout of declareFunc: with a result, parameter k sits in slot 1 + k.
        s.slot = f->firstParam + int(k);
        const QString low = f->params[k].name.toLower();
        // A parameter may take the routine's own name and then replaces it in this scope. A
        // repeated parameter or one called "result" in a function is an error.
        if (locals.contains(low) && locals.value(low).kind != Sym::Func_)
            failAt(_(QStringLiteral("Identifikátor '%1' je již deklarován")).arg(f->params[k].name), at);
        locals.insert(low, s);
    }
    std::vector<StmtP> inits;
    // May compile nested routines, which reach this scope by a pointer to locals; the table
    // therefore has to stay in place until the body is done.
    parseDeclarations(false, inits);
    const Token bt = cur();
    expectKw("begin");
    auto body = std::make_unique<BlockS>();
    body->line = bt.line;
    body->col = bt.col;
    // Local starting values run before the first statement of the body.
    for (auto& s : inits)
        body->list.push_back(std::move(s));
    auto list = parseStatementList({"end"});
    expectKw("end");
    expectOp(";");
    body->list.push_back(std::move(list));
    f->body = std::move(body);
    // The scope table disappears on return, so the parser must stop pointing to it and go back to
    // the enclosing one.
    m_locals = savedLocals;
    m_func = savedFunc;
    m_withs = std::move(savedWiths);
    if (savedLocals)
        m_outer.pop_back();
}

// ---------------------------------------------------------------- statements

std::unique_ptr<BlockS> Parser::parseStatementList(std::initializer_list<const char*> enders)
{
    // Reads statements up to one of the given words and leaves that word for the caller, which
    // knows how to go on. Empty statements are dropped, so extra semicolons do no harm.
    auto block = std::make_unique<BlockS>();
    block->line = cur().line;
    block->col = cur().col;
    auto atEnd = [&] {
        for (const char* e : enders)
            if (isKw(e))
                return true;
        // The end of the text stops the list as well. The caller then expects its closing word and
        // reports it as missing.
        return cur().t == Tk::End;
    };
    while (!atEnd()) {
        if (isOp(";")) {
            next();
            continue;
        }
        StmtP s = parseStatement();
        if (s)
            block->list.push_back(std::move(s));
        // The semicolon separates statements, so the last one before the closing word can do
        // without it.
        if (isOp(";"))
            next();
        else if (!atEnd())
            fail(_(QStringLiteral("Očekává se ';', nalezeno %1")).arg(describe(cur())));
    }
    return block;
}

// Returns null for an empty statement, as in "if x then ;". Bodies of loops, branches and handlers
// can therefore be null in the finished tree.
StmtP Parser::parseStatement()
{
    Nest nest(*this);
    const Token at = cur();
    StmtP s;
    if (cur().t == Tk::Keyword) {
        if (isKw("begin"))
            s = parseCompound();
        else if (isKw("if"))
            s = parseIf();
        else if (isKw("while"))
            s = parseWhile();
        else if (isKw("repeat"))
            s = parseRepeat();
        else if (isKw("for"))
            s = parseFor();
        else if (isKw("case"))
            s = parseCase();
        else if (isKw("try"))
            s = parseTry();
        else if (isKw("raise"))
            s = parseRaise();
        else if (isKw("with"))
            s = parseWith();
        else if (isKw("end") || isKw("else") || isKw("until") || isKw("except") || isKw("finally"))
            return nullptr;
        else
            fail(_(QStringLiteral("Neočekávané klíčové slovo %1")).arg(describe(cur())));
    } else if (isOp(";")) {
        return nullptr;
    } else {
        s = parseSimpleStatement();
    }
    // A line of 0 means that no position was set; the statement then gets that of its first token.
    if (s && s->line == 0) {
        s->line = at.line;
        s->col = at.col;
    }
    return s;
}

StmtP Parser::parseCompound()
{
    expectKw("begin");
    auto b = parseStatementList({"end"});
    expectKw("end");
    return b;
}

StmtP Parser::parseIf()
{
    const Token at = cur();
    next();
    auto s = statementAt<IfS>(at);
    const Token ct = cur();
    s->cond = toBool(parseExpr(), ct);
    expectKw("then");
    s->then = parseStatement();
    // In nested ifs the inner call meets the "else" first and takes it, so an else belongs to the
    // nearest if.
    if (isKw("else")) {
        next();
        s->otherwise = parseStatement();
    }
    return s;
}

StmtP Parser::parseWhile()
{
    const Token at = cur();
    next();
    auto s = statementAt<WhileS>(at);
    const Token ct = cur();
    s->cond = toBool(parseExpr(), ct);
    expectKw("do");
    // Raised around the body only, so that break and continue are accepted there.
    ++m_loops;
    s->body = parseStatement();
    --m_loops;
    return s;
}

StmtP Parser::parseRepeat()
{
    const Token at = cur();
    next();
    auto s = statementAt<RepeatS>(at);
    ++m_loops;
    // The body is a list closed by "until", so it needs no begin and end.
    s->body = parseStatementList({"until"});
    --m_loops;
    expectKw("until");
    const Token ct = cur();
    s->cond = toBool(parseExpr(), ct);
    return s;
}

StmtP Parser::parseFor()
{
    const Token at = cur();
    next();
    auto s = statementAt<ForS>(at);
    const Token vt = cur();
    // Read as a designator, and then required to be a plain variable of integer or character kind:
    // a record field or an array element cannot control the loop.
    ExprP var = parseDesignator(false);
    if (!dynamic_cast<SlotE*>(var.get()) || !(var->t->k == K::Int || var->t->k == K::Char))
        failAt(_(QStringLiteral("Řídicí proměnná cyklu musí být proměnná ordinálního typu")), vt);
    expectOp(":=");
    const Token ft = cur();
    // Both bounds are fitted to the variable's type, so a loop over characters takes one-character
    // literals.
    ExprP from = coerce(parseExpr(), var->t, ft);
    if (isKw("downto"))
        s->down = true;
    else if (!isKw("to"))
        fail(_(QStringLiteral("Očekává se 'to' nebo 'downto'")));
    next();
    const Token tt = cur();
    ExprP to = coerce(parseExpr(), var->t, tt);
    expectKw("do");
    // The kind and subtype are taken from the variable before it is moved into the node.
    s->isChar = var->t->k == K::Char;
    s->sub = var->t->sub;
    s->var = std::move(var);
    s->from = std::move(from);
    s->to = std::move(to);
    ++m_loops;
    s->body = parseStatement();
    --m_loops;
    return s;
}

// Reads the selector and then the branches, whose labels are evaluated now and stored as value
// pairs.
StmtP Parser::parseCase()
{
    const Token at = cur();
    next();
    auto s = statementAt<CaseS>(at);
    s->sel = parseExpr();
    s->ordinal = isOrdinal(*s->sel->t);
    // These selectors are matched by comparing values. The other accepted kinds go by their
    // ordinal value.
    if (s->sel->t->k == K::Var || s->sel->t->k == K::Str || s->sel->t->k == K::Float || s->sel->t->k == K::Curr)
        s->ordinal = false;
    else if (!s->ordinal)
        failAt(_(QStringLiteral("Výraz příkazu case musí být ordinální nebo řetězec")), at);
    expectKw("of");
    while (!isKw("else") && !isKw("end")) {
        CaseS::Branch br;
        for (;;) {
            const Token lt = cur();
            m_constOnly = true;
            // Read with parseSimple and not parseExpr, since a label is an arithmetic constant at
            // most; "..", "," and ":" end it.
            ExprP lo = parseSimple();
            ExprP hi;
            if (isOp("..")) {
                next();
                hi = parseSimple();
            }
            m_constOnly = false;
            auto value = [&](ExprP e) {
                // Ordinal labels are fitted to the selector's type, and Boolean ones are stored as
                // 0 and 1 so that ranges can be tested on integers. Other labels keep the type
                // they were written with.
                if (s->ordinal) {
                    e = coerce(std::move(e), s->sel->t->k == K::Bool ? tBool() : s->sel->t, lt);
                    TfsVariant v = evalConst(std::move(e), lt);
                    if (v.type == TfsVType::Boolean)
                        v = TfsVariant(qint64(v.b));
                    return v;
                }
                return evalConst(std::move(e), lt);
            };
            TfsVariant a = value(std::move(lo));
            // A single label becomes a range of one: 3 is stored as 3..3, while 1..5 keeps both
            // ends.
            TfsVariant b = hi ? value(std::move(hi)) : a;
            br.labels.emplace_back(a, b);
            if (isOp(",")) {
                next();
                continue;
            }
            break;
        }
        expectOp(":");
        br.body = parseStatement();
        s->branches.push_back(std::move(br));
        if (isOp(";"))
            next();
        else if (!isKw("else") && !isKw("end"))
            fail(_(QStringLiteral("Očekává se ';', nalezeno %1")).arg(describe(cur())));
    }
    if (isKw("else")) {
        next();
        s->otherwise = parseStatementList({"end"});
    }
    expectKw("end");
    return s;
}

// The word that ends the protected statements decides which of the two forms it is, so they are
// read before the node is chosen.
StmtP Parser::parseTry()
{
    const Token at = cur();
    next();
    auto body = parseStatementList({"except", "finally"});
    if (isKw("finally")) {
        next();
        auto s = statementAt<TryFinallyS>(at);
        s->body = std::move(body);
        s->fin = parseStatementList({"end"});
        expectKw("end");
        return s;
    }
    expectKw("except");
    auto s = statementAt<TryExceptS>(at);
    s->body = std::move(body);
    // With "on" the part consists of handlers for classes and an optional else. Without it, the
    // whole part is one block that takes any exception.
    if (isKw("on")) {
        while (isKw("on")) {
            next();
            TryExceptS::Handler h;
            QString var;
            QString cls = expectIdent();
            // In "on E: EError do" the first name is the variable and the class follows; in "on
            // EError do" it is the class. Only the colon tells them apart.
            if (isOp(":")) {
                next();
                var = cls;
                cls = expectIdent();
            }
            h.className = cls.toLower();
            expectKw("do");
            if (!var.isEmpty())
                m_excVars.push_back(var.toLower());
            h.body = parseStatement();
            if (!var.isEmpty())
                m_excVars.pop_back();
            s->handlers.push_back(std::move(h));
            if (isOp(";"))
                next();
        }
        if (isKw("else")) {
            next();
            s->otherwise = parseStatementList({"end"});
        }
    } else {
        s->otherwise = parseStatementList({"end"});
        if (!s->otherwise)
            s->otherwise = std::make_unique<BlockS>();
    }
    if (!s->otherwise && s->handlers.empty())
        s->otherwise = std::make_unique<BlockS>();
    expectKw("end");
    return s;
}

// A bare "raise" leaves the class name and the message empty. The class name is kept as written
// and is not looked up.
StmtP Parser::parseRaise()
{
    const Token at = cur();
    next();
    auto s = statementAt<RaiseS>(at);
    if (isOp(";") || isKw("end") || isKw("else") || cur().t == Tk::End)
        return s;
    const Token ct = cur();
    s->className = expectIdent();
    expectOp(".");
    const Token mt = cur();
    const QString method = expectIdent().toLower();
    if (method == QLatin1String("create")) {
        if (isOp("(")) {
            next();
            const Token et = cur();
            s->message = toStr(parseExpr(), et);
            expectOp(")");
        }
    } else if (method == QLatin1String("createfmt")) {
        // CreateFmt takes the arguments of the registered Format function, so the message is
        // compiled as a call of it.
        const RegFunc* fmt = findFunc(m_script, QStringLiteral("format"));
        if (!fmt)
            failAt(_(QStringLiteral("Neznámý identifikátor 'Format'")), mt);
        s->message = toStr(parseCallArgsReg(fmt, mt), mt);
    } else {
        failAt(_(QStringLiteral("Očekává se Create")), mt);
    }
    (void)ct;
    return s;
}

// "with a, b do S" is compiled as with a around with b around S.
StmtP Parser::parseWith()
{
    const Token at = cur();
    next();
    std::vector<ExprP> recs;
    for (;;) {
        const Token rt = cur();
        ExprP r = parseDesignator(false);
        if (!(r->t->k == K::Record && r->isLValue()) && !(r->t->k == K::Object && r->t->cls))
            failAt(_(QStringLiteral("Výraz v příkazu with musí být proměnná typu záznam nebo objekt")), rt);
        // Opened at once, so the next expression in the list can already use the names of this
        // one: b may be a field of a.
        m_withs.push_back({r->t});
        recs.push_back(std::move(r));
        if (isOp(",")) {
            next();
            continue;
        }
        break;
    }
    expectKw("do");
    StmtP body = parseStatement();
    // Wraps from the last expression outwards, which puts the first one outermost, and closes one
    // scope for each one opened. The order must agree with withFromTop, which counts from the
    // innermost block.
    for (size_t k = recs.size(); k-- > 0;) {
        auto w = std::make_unique<WithS>();
        w->line = at.line;
        w->col = at.col;
        w->object = recs[k]->t->k == K::Object;
        w->rec = std::move(recs[k]);
        w->body = std::move(body);
        body = std::move(w);
        m_withs.pop_back();
    }
    return body;
}

// Expects the source to be fitted to the target's type already.
StmtP Parser::makeAssign(ExprP target, ExprP src, const Token& at)
{
    const TypeP t = target->t;
    // s := s + x appends in place instead of copying the text each time.
    if (t->k == K::Str) {
        // Applies only if the left side of the outermost + is the target itself. "s := s + a + b"
        // is grouped as (s + a) + b, so its left side is another concatenation and it stays an
        // ordinary assignment.
        if (auto* cat = dynamic_cast<ConcatS*>(src.get())) {
            auto* ts = dynamic_cast<SlotE*>(target.get());
            auto* ls = dynamic_cast<SlotE*>(cat->l.get());
            if (ts && ls && ts->slotId() == ls->slotId()) {
                // Takes the character out from under its conversion to string, so it can be
                // appended without making a string for it.
                if (auto* ch = dynamic_cast<C2S*>(cat->r.get())) {
                    auto s = statementAt<AppendCharS>(at);
                    s->target = std::move(target);
                    s->src = std::move(ch->a);
                    return s;
                }
                auto s = statementAt<AppendS>(at);
                s->target = std::move(target);
                s->src = std::move(cat->r);
                return s;
            }
        }
    }
    auto s = statementAt<AssignS>(at);
    s->k = t->k;
    s->sub = t->sub;
    s->target = std::move(target);
    s->src = std::move(src);
    return s;
}

// A statement that begins with a name is an assignment or a call. The target is parsed as if it
// were a value, and what follows decides which of the two it is.
StmtP Parser::parseSimpleStatement()
{
    const Token at = cur();
    if (cur().t == Tk::Ident) {
        const QString low = cur().low;
        Sym sym = lookup(low);
        // break, continue and exit are ordinary names and have their special meaning only while
        // neither the script nor the registry defines them.
        const bool shadowed = sym.kind != Sym::None || findFunc(m_script, low);
        if (!shadowed && (low == QLatin1String("break") || low == QLatin1String("continue"))) {
            if (!m_loops)
                fail(_(QStringLiteral("%1 mimo cyklus")).arg(cur().text));
            next();
            auto s = std::make_unique<FlowS>();
            s->f = low == QLatin1String("break") ? FBreak : FContinue;
            s->line = at.line;
            s->col = at.col;
            return s;
        }
        if (!shadowed && low == QLatin1String("exit")) {
            next();
            auto s = statementAt<ExitS>(at);
            if (isOp("(")) {
                next();
                // Exit with a value needs a function to set the result of, so it is refused in
                // procedures and in the main body.
                if (!m_func || !m_func->result)
                    failAt(_(QStringLiteral("Exit s hodnotou mimo funkci")), at);
                const Token et = cur();
                s->result = coerce(parseExpr(), m_func->result, et);
                // Slot 0 holds the result of a function.
                s->slot = 0;
                expectOp(")");
            }
            return s;
        }
        // Assignment to the function's own name sets its result.
        if (m_func && m_func->result && low == m_func->name.toLower() && peek().t == Tk::Op
            && peek().text == QLatin1String(":=")) {
            // Skips the name and the ":=". Without an assignment sign the name is a call, so a
            // function can still call itself.
            next();
            next();
            auto target = mk<LocalE>(m_func->result, at);
            target->idx = 0;
            const Token st = cur();
            ExprP src = coerce(parseExpr(), m_func->result, st);
            return makeAssign(std::move(target), std::move(src), at);
        }
    }
    ExprP d = parseDesignator(true);
    if (isOp(":=")) {
        next();
        const Token st = cur();
        // A character of a string is written by a node of its own, which takes the string and the
        // index out of the read node. The string must be a variable, as the change has to go
        // somewhere.
        if (auto* si = dynamic_cast<StrIndexE*>(d.get())) {
            if (!si->str->isLValue())
                failAt(_(QStringLiteral("Levá strana přiřazení musí být proměnná")), at);
            auto s = statementAt<StrCharAssignS>(at);
            s->src = coerce(parseExpr(), tChar(), st);
            s->str = std::move(si->str);
            s->index = std::move(si->index);
            return s;
        }
        // The property was parsed as a read. Its object, indexes and member move to a write node;
        // a name left to the class's fallback has no declared type, so its value is passed as a
        // Variant.
        if (auto* oc = dynamic_cast<ObjectCallE*>(d.get());
            oc && (oc->mode == ObjectCallE::PropGet || oc->mode == ObjectCallE::IndexGet
                   || (oc->mode == ObjectCallE::Dyn && oc->dynKind != TfsMethodHelper::Call))) {
            if (oc->m && oc->m->readOnly)
                failAt(_(QStringLiteral("Vlastnost '%1' je jen pro čtení")).arg(oc->m->name), at);
            auto s = statementAt<ObjectSetS>(at);
            s->src = coerce(parseExpr(), oc->m ? oc->m->type : tVar(), st);
            s->m = oc->m;
            s->cls = oc->cls;
            s->calledName = oc->calledName;
            s->indexes = std::move(oc->args);
            s->obj = std::move(oc->obj);
            return s;
        }
        // The target must be something that can be stored to; constants are refused separately.
        if (!d->isLValue() || dynamic_cast<ConstE*>(d.get()))
            failAt(_(QStringLiteral("Levá strana přiřazení musí být proměnná")), at);
        ExprP src = coerce(parseExpr(), d->t, st);
        return makeAssign(std::move(d), std::move(src), at);
    }
    // "obj.Refresh;" without parentheses looks like a property read. As a statement of its own it
    // can only be meant as a call.
    if (auto* oc = dynamic_cast<ObjectCallE*>(d.get()); oc && oc->mode == ObjectCallE::Dyn
                                                         && oc->dynKind == TfsMethodHelper::PropertyRead)
        oc->dynKind = TfsMethodHelper::Call;
    // Only calls may stand alone; "a + b" or a bare variable is refused.
    if (!dynamic_cast<CallScriptE*>(d.get()) && !dynamic_cast<CallRegE*>(d.get())
        && !dynamic_cast<IntrinsicE*>(d.get()) && !dynamic_cast<ObjectCallE*>(d.get()))
        failAt(_(QStringLiteral("Očekává se příkaz")), at);
    auto s = statementAt<ExprS>(at);
    if (d->t->k == K::Void)
        d->t = tVar();
    s->e = std::move(d);
    return s;
}

// ---------------------------------------------------------------- expressions

static bool isIsOp(const Token& t) { return t.t == Tk::Keyword && t.low == QLatin1String("is"); }

// "is" is left out here because its right side is a class name and not an expression.
static bool isRelOp(const Token& t)
{
    if (t.t == Tk::Op)
        return t.text == QLatin1String("=") || t.text == QLatin1String("<>") || t.text == QLatin1String("<")
               || t.text == QLatin1String(">") || t.text == QLatin1String("<=") || t.text == QLatin1String(">=");
    return t.t == Tk::Keyword && t.low == QLatin1String("in");
}

// Comparisons bind weakest and group from the left. As in Pascal, "and" binds tighter, so "a > 0
// and b > 0" is read as "(a > (0 and b)) > 0" and scripts need parentheses.
ExprP Parser::parseExpr()
{
    Nest nest(*this);
    ExprP l = parseSimple();
    while (isRelOp(cur()) || isIsOp(cur())) {
        const Token op = cur();
        next();
        if (isIsOp(op)) {
            const Token ct = cur();
            const QString name = expectIdent();
            TypeP ctype = lookupType(ct.low);
            if (!ctype || !ctype->cls)
                failAt(_(QStringLiteral("Neznámá třída '%1'")).arg(name), ct);
            if (l->t->k != K::Object && l->t->k != K::Var)
                failAt(_(QStringLiteral("Operátor 'is' vyžaduje objekt")), op);
            auto n = mk<IsE>(tBool(), op);
            n->cls = ctype->cls;
            n->depth = l->depth + 1;
            // The test works on a Variant, so objects of any declared class and Variants that hold
            // one take the same path.
            n->obj = coerce(std::move(l), tVar(), op);
            l = std::move(n);
            continue;
        }
        ExprP r = parseSimple();
        if (op.t == Tk::Keyword && op.low == QLatin1String("is")) {
            failAt(_(QStringLiteral("Očekává se název třídy")), op);
        }
        if (op.t == Tk::Keyword) {
            if (!(isOrdinal(*l->t) || l->t->k == K::Var))
                failAt(_(QStringLiteral("Levá strana 'in' musí být ordinální")), op);
            // The kind inside a Variant is unknown until run time, so it is converted to an
            // integer for the test.
            if (l->t->k == K::Var)
                l = unary<FromVar>(tInt(), std::move(l), op);
            if (r->t->k != K::Set)
                failAt(_(QStringLiteral("Pravá strana 'in' musí být množina")), op);
            // A bracket list reaches this place without having passed coerce, so its members have
            // yet to be tested.
            checkSetMembers(*r, op);
            l = binary<InE>(tBool(), std::move(l), std::move(r), op);
        } else {
            l = makeCompare(op.text, std::move(l), std::move(r), op);
        }
    }
    return l;
}

// Reads a sum of terms. A leading sign covers the whole first term: -a * b is -(a * b).
ExprP Parser::parseSimple()
{
    Nest nest(*this);
    ExprP l;
    const Token st = cur();
    if (isOp("-") || isOp("+")) {
        const bool neg = isOp("-");
        next();
        ExprP a = parseTerm();
        if (neg) {
            // A negated literal stays a literal, so -5 can serve as a bound, a label or any other
            // constant.
            if (auto* cst = dynamic_cast<ConstE*>(a.get())) {
                // The negation goes through an unsigned type, so the smallest integer wraps round
                // and does not overflow.
                if (a->t->k == K::Int || a->t->k == K::Curr)
                    cst->val.i = qint64(0 - quint64(cst->val.i));
                else if (a->t->k == K::Float)
                    cst->val.d = -cst->val.d;
                else
                    failAt(_(QStringLiteral("Operátor '-' nelze použít na typ %1")).arg(a->t->name), st);
                l = std::move(a);
            } else if (a->t->k == K::Int)
                l = unary<NegI>(TypeP(tInt()), std::move(a), st);
            else if (a->t->k == K::Curr) {
                // Kept before the operand is moved, since the result has the same currency type.
                TypeP cur = a->t;
                l = unary<NegI>(std::move(cur), std::move(a), st);
            }
            else if (a->t->k == K::Float)
                l = unary<NegF>(TypeP(tFloat()), std::move(a), st);
            else if (a->t->k == K::Var)
                l = unary<NegV>(tVar(), std::move(a), st);
            else
                failAt(_(QStringLiteral("Operátor '-' nelze použít na typ %1")).arg(a->t->name), st);
        } else {
            l = std::move(a);
        }
    } else {
        l = parseTerm();
    }
    // Each round takes the result so far as the left side, so 10 - 3 - 2 is (10 - 3) - 2 = 5.
    for (;;) {
        const Token op = cur();
        if (op.t == Tk::Op && (op.text == QLatin1String("+") || op.text == QLatin1String("-"))) {
            next();
            l = makeBinary(op.text, std::move(l), parseTerm(), op);
        } else if (op.t == Tk::Keyword && (op.low == QLatin1String("or") || op.low == QLatin1String("xor"))) {
            next();
            l = makeBinary(op.low, std::move(l), parseTerm(), op);
        } else {
            break;
        }
    }
    return l;
}

// Multiplication, division, shifts, "and" and "as" share one level and group from the left.
ExprP Parser::parseTerm()
{
    ExprP l = parseFactor();
    for (;;) {
        const Token op = cur();
        if (op.t == Tk::Op && (op.text == QLatin1String("*") || op.text == QLatin1String("/"))) {
            next();
            l = makeBinary(op.text, std::move(l), parseFactor(), op);
        } else if (op.t == Tk::Keyword && op.low == QLatin1String("as")) {
            next();
            const Token ct = cur();
            const QString name = expectIdent();
            TypeP ctype = lookupType(ct.low);
            if (!ctype || !ctype->cls)
                failAt(_(QStringLiteral("Neznámá třída '%1'")).arg(name), ct);
            if (l->t->k != K::Object && l->t->k != K::Var)
                failAt(_(QStringLiteral("Operátor 'as' vyžaduje objekt")), op);
            auto n = mk<AsE>(ctype, op);
            n->cls = ctype->cls;
            n->depth = l->depth + 1;
            n->obj = coerce(std::move(l), tVar(), op);
            // Members may follow the class name directly: "x as TList.Count" reads Count of x
            // taken as TList.
            l = parseSelectors(std::move(n));
        } else if (op.t == Tk::Keyword
                   && (op.low == QLatin1String("div") || op.low == QLatin1String("mod") || op.low == QLatin1String("and")
                       || op.low == QLatin1String("shl") || op.low == QLatin1String("shr"))) {
            next();
            l = makeBinary(op.low, std::move(l), parseFactor(), op);
        } else {
            break;
        }
    }
    return l;
}

// Chooses the node class from the operand kinds, so the finished tree needs no such decision when
// it runs unless a Variant is involved. Word operators must come in lower case. The order of the
// tests matters, as the first one that fits wins.
ExprP Parser::makeBinary(const QString& op, ExprP l, ExprP r, const Token& at)
{
    const K a = l->t->k, b = r->t->k;
    if (a == K::Void || b == K::Void)
        failAt(_(QStringLiteral("Procedura nevrací hodnotu")), at);
    // Reads the operand types for its message, so it may be called only while both operands are
    // still here.
    auto bad = [&]() -> ExprP {
        failAt(_(QStringLiteral("Operátor '%1' nelze použít na typy %2 a %3")).arg(op, l->t->name, r->t->name), at);
    };
    const bool var = a == K::Var || b == K::Var;
    auto variant = [&](VOp vop) -> ExprP {
        auto n = binary<BinV>(tVar(), coerce(std::move(l), tVar(), at), coerce(std::move(r), tVar(), at), at);
        n->op = vop;
        return n;
    };
    // Tested before Variants, so a set combined with a Variant is an error and not left to run
    // time.
    if (a == K::Set || b == K::Set) {
        if (a != K::Set || b != K::Set || !(op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*")))
            return bad();
        // A bracket list has a provisional type, so the result takes the type of the other side,
        // as in s + [3].
        TypeP t = l->t->name == QLatin1String("[]") ? r->t : l->t;
        auto n = binary<SetOpE>(t, std::move(l), std::move(r), at);
        n->op = char(op.at(0).unicode());
        return n;
    }
    if (op == QLatin1String("+")) {
        if (var)
            return variant(VAdd);
        // Two characters joined give a string, so both sides become strings first.
        if ((a == K::Str || a == K::Char) && (b == K::Str || b == K::Char))
            return binary<ConcatS>(tStr(), coerce(std::move(l), tStr(), at), coerce(std::move(r), tStr(), at), at);
        if (a == K::Int && b == K::Int)
            return binary<AddI>(tInt(), std::move(l), std::move(r), at);
        if (currencyPair(a, b))
            return currencyOp<AddC>(std::move(l), std::move(r), at);
        if (isNumeric(*l->t) && isNumeric(*r->t)) {
            // A date plus a number is still a date. Without this the sum would be an ordinary
            // float and show as one.
            TypeP t = (l->t->sub == FDateTime && a == K::Float) || (r->t->sub == FDateTime && b == K::Float) ? tDateTime() : tFloat();
            return binary<AddF>(t, toFloat(std::move(l), at), toFloat(std::move(r), at), at);
        }
        return bad();
    }
    if (op == QLatin1String("-") || op == QLatin1String("*")) {
        const bool sub = op == QLatin1String("-");
        if (var)
            return variant(sub ? VSub : VMul);
        if (a == K::Int && b == K::Int)
            return sub ? ExprP(binary<SubI>(tInt(), std::move(l), std::move(r), at))
                       : ExprP(binary<MulI>(tInt(), std::move(l), std::move(r), at));
        if (currencyPair(a, b))
            return sub ? currencyOp<SubC>(std::move(l), std::move(r), at)
                       : currencyOp<MulC>(std::move(l), std::move(r), at);
        if (isNumeric(*l->t) && isNumeric(*r->t)) {
            // A date minus a number is a date, but a date minus a date is a plain number, and so
            // is a product.
            TypeP t = sub && a == K::Float && l->t->sub == FDateTime && !(b == K::Float && r->t->sub == FDateTime)
                          ? tDateTime()
                          : tFloat();
            return sub ? ExprP(binary<SubF>(t, toFloat(std::move(l), at), toFloat(std::move(r), at), at))
                       : ExprP(binary<MulF>(t, toFloat(std::move(l), at), toFloat(std::move(r), at), at));
        }
        return bad();
    }
    if (op == QLatin1String("/")) {
        if (var)
            return variant(VDiv);
        // Only a currency pair stays currency. Two integers fall through to the float division
        // below, so 7 / 2 is 3.5.
        if (currencyPair(a, b))
            return currencyOp<DivC>(std::move(l), std::move(r), at);
        if (isNumeric(*l->t) && isNumeric(*r->t))
            return binary<DivF>(tFloat(), toFloat(std::move(l), at), toFloat(std::move(r), at), at);
        return bad();
    }
    if (op == QLatin1String("div") || op == QLatin1String("mod") || op == QLatin1String("shl")
        || op == QLatin1String("shr")) {
        if (var)
            return variant(op == QLatin1String("div")   ? VIDiv
                           : op == QLatin1String("mod") ? VMod
                           : op == QLatin1String("shl") ? VShl
                                                        : VShr);
        // These operators take integers only; a float operand is not rounded for them.
        if (a != K::Int || b != K::Int)
            return bad();
        if (op == QLatin1String("div"))
            return binary<DivI>(tInt(), std::move(l), std::move(r), at);
        if (op == QLatin1String("mod"))
            return binary<ModI>(tInt(), std::move(l), std::move(r), at);
        if (op == QLatin1String("shl"))
            return binary<ShlI>(tInt(), std::move(l), std::move(r), at);
        return binary<ShrI>(tInt(), std::move(l), std::move(r), at);
    }
    // and, or, xor
    if (var)
        return variant(op == QLatin1String("and") ? VAnd : op == QLatin1String("or") ? VOr : VXor);
    // The same words are logical for two Booleans and bitwise for two integers. A mix of both is
    // refused.
    if (a == K::Bool && b == K::Bool) {
        if (op == QLatin1String("and"))
            return binary<AndB>(tBool(), std::move(l), std::move(r), at);
        if (op == QLatin1String("or"))
            return binary<OrB>(tBool(), std::move(l), std::move(r), at);
        return binary<XorB>(tBool(), std::move(l), std::move(r), at);
    }
    if (a == K::Int && b == K::Int) {
        if (op == QLatin1String("and"))
            return binary<AndI>(tInt(), std::move(l), std::move(r), at);
        if (op == QLatin1String("or"))
            return binary<OrI>(tInt(), std::move(l), std::move(r), at);
        return binary<XorI>(tInt(), std::move(l), std::move(r), at);
    }
    return bad();
}

// Works like makeBinary for comparisons; the result is a Boolean. The operand kinds pick the node,
// in the order of the tests below.
ExprP Parser::makeCompare(const QString& op, ExprP l, ExprP r, const Token& at)
{
    const CmpOp c = op == QLatin1String("=")    ? CEq
                    : op == QLatin1String("<>") ? CNe
                    : op == QLatin1String("<")  ? CLt
                    : op == QLatin1String(">")  ? CGt
                    : op == QLatin1String("<=") ? CLe
                                                : CGe;
    const K a = l->t->k, b = r->t->k;
    if (a == K::Void || b == K::Void)
        failAt(_(QStringLiteral("Procedura nevrací hodnotu")), at);
    // Objects are compared as Variants too, which also covers comparison with nil.
    if (a == K::Var || b == K::Var || a == K::Object || b == K::Object) {
        auto n = binary<CmpV>(tBool(), coerce(std::move(l), tVar(), at), coerce(std::move(r), tVar(), at), at);
        n->op = c;
        return n;
    }
    if (a == K::Set && b == K::Set) {
        auto n = binary<SetCmpE>(tBool(), std::move(l), std::move(r), at);
        n->op = c;
        return n;
    }
    // Turns a one-character literal into a character, so that c = 'x' compares two characters and
    // not two strings. Longer literals stay strings.
    auto asChar = [&](ExprP& e) {
        if (auto* cst = dynamic_cast<ConstE*>(e.get()); cst && e->t->k == K::Str && cst->val.s.size() == 1)
            e = constant(TfsVariant::Char(cst->val.s.at(0).unicode()), tChar(), at);
    };
    if (a == K::Char && b == K::Str)
        asChar(r);
    if (b == K::Char && a == K::Str)
        asChar(l);
    if (currencyPair(a, b)) {
        const TypeP cur = builtinType(QStringLiteral("currency"));
        l = coerce(std::move(l), cur, at);
        r = coerce(std::move(r), cur, at);
    }
    // Integers, characters and currency amounts go through one integer comparison. Both sides must
    // be of the same kind here, which the currency step above has seen to for mixed pairs.
    if ((l->t->k == K::Int && r->t->k == K::Int) || (l->t->k == K::Char && r->t->k == K::Char)
        || (l->t->k == K::Curr && r->t->k == K::Curr)) {
        // The operator is a template argument, so it is settled now and not tested on each
        // evaluation.
        switch (c) {
        case CEq: return binary<CmpI<CEq>>(tBool(), std::move(l), std::move(r), at);
        case CNe: return binary<CmpI<CNe>>(tBool(), std::move(l), std::move(r), at);
        case CLt: return binary<CmpI<CLt>>(tBool(), std::move(l), std::move(r), at);
        case CGt: return binary<CmpI<CGt>>(tBool(), std::move(l), std::move(r), at);
        case CLe: return binary<CmpI<CLe>>(tBool(), std::move(l), std::move(r), at);
        case CGe: return binary<CmpI<CGe>>(tBool(), std::move(l), std::move(r), at);
        }
    }
    if (isNumeric(*l->t) && isNumeric(*r->t)) {
        // Mixed numbers, such as an integer with a float, are compared as floats.
        ExprP x = toFloat(std::move(l), at), y = toFloat(std::move(r), at);
        switch (c) {
        case CEq: return binary<CmpF<CEq>>(tBool(), std::move(x), std::move(y), at);
        case CNe: return binary<CmpF<CNe>>(tBool(), std::move(x), std::move(y), at);
        case CLt: return binary<CmpF<CLt>>(tBool(), std::move(x), std::move(y), at);
        case CGt: return binary<CmpF<CGt>>(tBool(), std::move(x), std::move(y), at);
        case CLe: return binary<CmpF<CLe>>(tBool(), std::move(x), std::move(y), at);
        case CGe: return binary<CmpF<CGe>>(tBool(), std::move(x), std::move(y), at);
        }
    }
    if ((l->t->k == K::Str || l->t->k == K::Char) && (r->t->k == K::Str || r->t->k == K::Char)) {
        auto n = binary<CmpS>(tBool(), coerce(std::move(l), tStr(), at), coerce(std::move(r), tStr(), at), at);
        n->op = c;
        return n;
    }
    if (a == K::Bool && b == K::Bool) {
        auto n = binary<CmpB>(tBool(), std::move(l), std::move(r), at);
        n->op = c;
        return n;
    }
    failAt(_(QStringLiteral("Nekompatibilní typy: '%1' a '%2'")).arg(l->t->name, r->t->name), at);
}

// Reads one operand: a literal, a parenthesised expression, a bracket list, a reference, or a name
// with whatever follows it. It is also the point where recursion through parentheses starts again.
ExprP Parser::parseFactor()
{
    Nest nest(*this);
    const Token at = cur();
    switch (at.t) {
    case Tk::Int:
        next();
        return constant(TfsVariant(at.iv), tInt(), at);
    case Tk::Float:
        next();
        return constant(TfsVariant(at.fv), tFloat(), at);
    case Tk::Str:
        next();
        return constant(TfsVariant(at.text), tStr(), at);
    case Tk::DQStr:
        // A name in double quotes is a reference in expression mode; in a program it has no
        // meaning.
        if (m_expr) {
            next();
            auto r = mk<RefE>(tVar(), at);
            r->name = at.text;
            return r;
        }
        fail(_(QStringLiteral("Neočekávaný text v uvozovkách")));
    case Tk::Keyword:
        if (isKw("not")) {
            next();
            // "not" covers just the next factor, so "not a = b" is "(not a) = b". It is logical
            // for a Boolean and bitwise for an integer.
            ExprP a = parseFactor();
            if (a->t->k == K::Bool)
                return unary<NotB>(tBool(), std::move(a), at);
            if (a->t->k == K::Int)
                return unary<NotI>(TypeP(tInt()), std::move(a), at);
            if (a->t->k == K::Var)
                return unary<NotV>(tVar(), std::move(a), at);
            failAt(_(QStringLiteral("Operátor 'not' nelze použít na typ %1")).arg(a->t->name), at);
        }
        if (isKw("nil")) {
            next();
            // nil is the object handle 0, the value that ObjectOf refuses.
            return constant(TfsVariant::Object(0), tObject(), at);
        }
        // "string" is a keyword, so this cast does not come through the lookup of type names like
        // the others.
        if (isKw("string") && peek().t == Tk::Op && peek().text == QLatin1String("(")) {
            next();
            return parseTypecast(tStr(), at);
        }
        fail(_(QStringLiteral("Neočekávané klíčové slovo %1")).arg(describe(at)));
    case Tk::Op:
        if (isOp("(")) {
            next();
            ExprP e = parseExpr();
            expectOp(")");
            return parseSelectors(std::move(e));
        }
        if (isOp("[")) {
            next();
            return parseBracket(at);
        }
        // At the start of an operand "<" cannot be the comparison, which needs a left side, so it
        // opens a reference.
        if (m_refs && isOp("<")) {
            next();
            return parseAngleReference();
        }
        if (isOp("@")) {
            fail(_(QStringLiteral("Operátor '@' není podporován")));
        }
        fail(_(QStringLiteral("Neočekávaný symbol %1")).arg(describe(at)));
    case Tk::Ident: return parseDesignator(false);
    case Tk::End: fail(_(QStringLiteral("Neočekávaný konec textu")));
    }
    fail(_(QStringLiteral("Neočekávaný symbol %1")).arg(describe(at)));
}

// Reads a list such as [1, 3..5]. Its type is named "[]" to show that set or array is still open;
// coerce settles it when a target is known.
ExprP Parser::parseBracket(const Token& at)
{
    auto set = mk<SetCtorE>(std::make_shared<TType>(), at);
    {
        auto t = std::make_shared<TType>();
        t->k = K::Set;
        t->name = QStringLiteral("[]");
        set->t = t;
    }
    int depth = 1;
    if (!isOp("]")) {
        for (;;) {
            const Token it = cur();
            ExprP lo = parseExpr();
            ExprP hi;
            if (isOp("..")) {
                next();
                hi = parseExpr();
            }
            // 'a' is a string to the lexer. As a character it is ordinal, so that ['a'..'z'] can
            // be a set.
            auto charConst = [&](ExprP& e) {
                if (auto* cst = dynamic_cast<ConstE*>(e.get()); cst && e->t->k == K::Str && cst->val.s.size() == 1)
                    e = constant(TfsVariant::Char(cst->val.s.at(0).unicode()), tChar(), it);
            };
            charConst(lo);
            if (hi)
                charConst(hi);
            // The list is one level higher than its highest member.
            depth = std::max(depth, lo->depth + 1);
            if (hi)
                depth = std::max(depth, hi->depth + 1);
            set->ranges.emplace_back(std::move(lo), std::move(hi));
            if (isOp(",")) {
                next();
                continue;
            }
            break;
        }
    }
    expectOp("]");
    set->depth = depth;
    // As a set its members must be ordinal; a list meant as an array is retyped by coerce.
    bool ordinal = true;
    for (auto& [lo, hi] : set->ranges)
        if (!isOrdinal(*lo->t) || (hi && !isOrdinal(*hi->t)))
            ordinal = false;
    // Every member is ordinal, so the list already has an element type, taken from its first
    // member. It keeps the provisional name, because it may still turn out to be an array.
    if (ordinal && !set->ranges.empty()) {
        auto t = std::make_shared<TType>();
        t->k = K::Set;
        t->name = QStringLiteral("[]");
        t->elem = set->ranges.front().first->t;
        set->t = t;
    }
    return set;
}

ExprP Parser::parseAngleReference()
{
    // <Name>, <DataSet."Field">, <DataSet.Field> or <expression>.
    const Token at = cur();
    if (cur().t == Tk::Ident || cur().t == Tk::Keyword) {
        // ">=" is allowed as the closing sign too, because the lexer joins ">" with a following
        // "="; closeAngle separates them.
        if (peek().t == Tk::Op && (peek().text == QLatin1String(">") || peek().text == QLatin1String(">="))) {
            auto r = mk<RefE>(tVar(), at);
            r->name = at.text;
            next();
            closeAngle();
            return parseSelectors(std::move(r));
        }
        // The data set, the dot and the field name are checked together ahead of time, so anything
        // longer or different falls through to the general expression.
        if (peek().t == Tk::Op && peek().text == QLatin1String(".") && (peek(2).t == Tk::DQStr || peek(2).t == Tk::Ident)
            && peek(3).t == Tk::Op && (peek(3).text == QLatin1String(">") || peek(3).text == QLatin1String(">="))) {
            auto r = mk<RefE>(tVar(), at);
            r->dataSet = at.text;
            r->name = peek(2).text;
            // Steps over the data set, the dot and the field.
            next();
            next();
            next();
            closeAngle();
            return r;
        }
    }
    // Must not be parseExpr: that would take the closing ">" as a comparison and go on reading.
    ExprP e = parseSimple();
    closeAngle();
    return e;
}

// Reads the indexes of a property and makes a read node, which an assignment may later turn into a
// write. It serves named index properties and the default property alike.
ExprP Parser::parseIndexProperty(ExprP base, const Member* m, const Token& at)
{
    auto n = mk<ObjectCallE>(m->type, at);
    n->mode = ObjectCallE::IndexGet;
    n->m = m;
    n->cls = base->t->cls;
    n->calledName = m->name;
    expectOp("[");
    for (size_t k = 0;; ++k) {
        // Tested before the parameter is used, since a surplus index would reach past the list.
        // Too few indexes are found after the bracket; there are no defaults here.
        if (k >= m->sig.params.size())
            fail(_(QStringLiteral("Příliš mnoho indexů vlastnosti '%1'")).arg(m->name));
        const Token it = cur();
        n->args.push_back(coerce(parseExpr(), m->sig.params[k].t, it));
        if (isOp(",")) {
            next();
            continue;
        }
        break;
    }
    expectOp("]");
    if (n->args.size() != m->sig.params.size())
        failAt(_(QStringLiteral("Nedostatek indexů vlastnosti '%1'")).arg(m->name), at);
    n->depth = base->depth + 1;
    for (auto& a : n->args)
        n->depth = std::max(n->depth, a->depth + 1);
    // The base is moved last, after its depth and its class have been read.
    n->obj = std::move(base);
    checkDepth(*n, at);
    return n;
}

// Resolves base.name, the name already having been read. A registered member comes first, then the
// built-in Free and ClassName, then the class's fallback; an unknown name is an error.
ExprP Parser::parseMember(ExprP base, const Token& mt)
{
    // A class named in a signature before it was published is found by name.
    const TfsClassVariable* cls =
        base->t->cls ? base->t->cls : (m_script && !base->t->name.isEmpty() ? m_script->FindClass(base->t->name) : nullptr);
    const Member* m = cls ? findMember(cls, mt.low) : nullptr;
    // Completes a node with its depth and the object it works on. It moves base away, so it has to
    // be the last step of a branch.
    auto finish = [&](std::unique_ptr<ObjectCallE> n) -> ExprP {
        n->depth = base->depth + 1;
        for (auto& a : n->args)
            n->depth = std::max(n->depth, a->depth + 1);
        n->obj = std::move(base);
        checkDepth(*n, mt);
        return n;
    };
    // Reached only if the class registers no such name, so a class may have its own Free or
    // ClassName.
    if (!m) {
        if (mt.low == QLatin1String("free")) {
            auto n = mk<ObjectCallE>(tVoid(), mt);
            n->mode = ObjectCallE::Free;
            n->calledName = mt.text;
            return finish(std::move(n));
        }
        if (mt.low == QLatin1String("classname")) {
            auto n = mk<ObjectCallE>(tStr(), mt);
            n->mode = ObjectCallE::ClassNameM;
            n->calledName = mt.text;
            return finish(std::move(n));
        }
        if (cls && findFallback(cls)) {
            // Resolved only at run time; the class reports an unknown name.
            auto n = mk<ObjectCallE>(tVar(), mt);
            n->mode = ObjectCallE::Dyn;
            n->cls = cls;
            n->calledName = mt.text;
            // What follows the name tells the fallback how it is used: "(" means a call, "[" an
            // indexed read, anything else a property read. parseSimpleStatement may change this
            // when it sees an assignment or a statement. Arguments go over as Variants, as no
            // types are declared.
            if (isOp("(")) {
                n->dynKind = TfsMethodHelper::Call;
                next();
                if (!isOp(")")) {
                    for (;;) {
                        const Token et = cur();
                        n->args.push_back(coerce(parseExpr(), tVar(), et));
                        if (isOp(",")) {
                            next();
                            continue;
                        }
                        break;
                    }
                }
                expectOp(")");
            } else if (isOp("[")) {
                n->dynKind = TfsMethodHelper::IndexRead;
                next();
                for (;;) {
                    const Token et = cur();
                    n->args.push_back(coerce(parseExpr(), tVar(), et));
                    if (isOp(",")) {
                        next();
                        continue;
                    }
                    break;
                }
                expectOp("]");
            } else {
                n->dynKind = TfsMethodHelper::PropertyRead;
            }
            return finish(std::move(n));
        }
        failAt(_(QStringLiteral("Neznámý člen '%1' třídy '%2'")).arg(mt.text, base->t->name), mt);
    }
    switch (m->kind) {
    case Member::Method: {
        auto n = mk<ObjectCallE>(m->sig.result ? m->sig.result : tVoid(), mt);
        n->mode = ObjectCallE::Method;
        n->m = m;
        n->cls = cls;
        n->calledName = mt.text;
        // The list may be missing altogether, so a method without parameters is called by its name
        // alone.
        n->args = parseArgs(m->sig.params, m->name, mt, false);
        return finish(std::move(n));
    }
    case Member::Property: {
        auto n = mk<ObjectCallE>(m->type, mt);
        n->mode = ObjectCallE::PropGet;
        n->m = m;
        n->cls = cls;
        n->calledName = mt.text;
        return finish(std::move(n));
    }
    case Member::IndexProperty: return parseIndexProperty(std::move(base), m, mt);
    case Member::Constructor: {
        // obj.Create: constructs another object of the object's declared class.
        auto n = mk<ObjectCallE>(cls->data().type, mt);
        n->mode = ObjectCallE::Ctor;
        n->m = m;
        n->cls = cls;
        n->calledName = mt.text;
        n->args = parseArgs(m->sig.params, m->name, mt, false);
        return finish(std::move(n));
    }
    default: break;
    }
    failAt(_(QStringLiteral("Neznámý člen '%1' třídy '%2'")).arg(mt.text, base->t->name), mt);
}

void Parser::closeAngle()
{
    // <F>=0 is the reference <F> compared with 0: the lexer read ">=" as one symbol.
    if (isOp(">=")) {
        // Takes the ">" out of the symbol in place: the token becomes "=", one column further on,
        // and is not skipped. The parser next meets it as the comparison.
        Token& t = m_tk[m_p];
        t.text = QStringLiteral("=");
        t.col += 1;
        t.pos += 1;
        return;
    }
    expectOp(">");
}

ExprP Parser::parseTypecast(const TypeP& t, const Token& at)
{
    expectOp("(");
    const Token et = cur();
    ExprP e = parseExpr();
    expectOp(")");
    // coerce would merely give a float another type here, so the value is sent through a Variant
    // and a conversion node does the work.
    if (t->k == K::Float && e->t->k == K::Float) {
        auto n = unary<ToVar>(tVar(), std::move(e), et);
        return unary<FromVar>(t, std::move(n), et);
    }
    // A cast may be followed by an index or a member, so the selectors are read on its result.
    return parseSelectors(coerce(std::move(e), t, et, true));
}

// Reads the arguments of a call against its declared parameters and returns one node for each of
// them, in order. The whole list may be missing if the parameters have defaults or there are none.
std::vector<ExprP> Parser::parseArgs(const std::vector<Param>& params, const QString& name, const Token& at,
                                     bool script)
{
    std::vector<ExprP> args;
    std::vector<Token> where;
    if (isOp("(")) {
        next();
        if (!isOp(")")) {
            for (;;) {
                where.push_back(cur());
                const size_t k = args.size();
                // Tested before the parameter is looked at, because params[k] would reach past the
                // end.
                if (k >= params.size())
                    fail(_(QStringLiteral("Příliš mnoho parametrů volání '%1'")).arg(name));
                const Param& p = params[k];
                if (p.byRef) {
                    const Token rt = cur();
                    // A by-reference argument has to begin with a name, so literals and
                    // parenthesised expressions are refused before they are parsed.
                    if (rt.t != Tk::Ident)
                        failAt(_(QStringLiteral("Parametr '%1' musí být proměnná")).arg(p.name), rt);
                    ExprP a = parseDesignator(false);
                    if (!a->isLValue() || dynamic_cast<ConstE*>(a.get()))
                        failAt(_(QStringLiteral("Parametr '%1' musí být proměnná")).arg(p.name), rt);
                    // A script routine works on the caller's variable itself, so kind and numeric
                    // subtype must be the same and no conversion can stand between. Registered
                    // functions are not held to this.
                    if (script && p.t->k != K::Var
                        && (a->t->k != p.t->k || ((p.t->k == K::Int || p.t->k == K::Float) && a->t->sub != p.t->sub)))
                        failAt(_(QStringLiteral("Typ proměnné se musí shodovat s typem parametru '%1' (%2)"))
                                   .arg(p.name, p.t->name),
                               rt);
                    // The same rule for a Variant parameter: the variable passed must be a Variant
                    // itself.
                    if (script && p.t->k == K::Var && a->t->k != K::Var)
                        failAt(_(QStringLiteral("Typ proměnné se musí shodovat s typem parametru '%1' (%2)"))
                                   .arg(p.name, p.t->name),
                               rt);
                    args.push_back(std::move(a));
                } else {
                    const Token et = cur();
                    args.push_back(coerce(parseExpr(), p.t, et));
                }
                if (isOp(",")) {
                    next();
                    continue;
                }
                break;
            }
        }
        expectOp(")");
    }
    // Missing arguments are filled in from the defaults. If b defaults to 2 and c to 3, a call
    // F(1) is compiled as F(1, 2, 3).
    for (size_t k = args.size(); k < params.size(); ++k) {
        if (!params[k].hasDefault)
            failAt(_(QStringLiteral("Nedostatek parametrů volání '%1'")).arg(name), at);
        args.push_back(constant(params[k].def, params[k].t, at));
    }
    return args;
}

// The routine may still be without its body at this point. The node keeps a pointer to the Func,
// which is filled in later.
ExprP Parser::parseCallArgsScript(Func* f, const Token& at)
{
    auto n = mk<CallScriptE>(f->result ? f->result : tVoid(), at);
    n->fn = f;
    n->args = parseArgs(f->params, f->name, at, true);
    for (auto& a : n->args)
        n->depth = std::max(n->depth, a->depth + 1);
    checkDepth(*n, at);
    return n;
}

ExprP Parser::parseCallArgsReg(const RegFunc* f, const Token& at)
{
    auto n = mk<CallRegE>(f->sig.result ? f->sig.result : tVoid(), at);
    n->fn = f;
    // The name as the script wrote it, which can differ from the registered one; for raise with
    // CreateFmt it is that word.
    n->calledName = at.text;
    n->args = parseArgs(f->sig.params, f->sig.name, at, false);
    for (auto& a : n->args)
        n->depth = std::max(n->depth, a->depth + 1);
    checkDepth(*n, at);
    return n;
}

// Reads the arguments first and then, case by case, checks their number and types and sets the
// result type. The intrinsics accept several kinds of argument, which an ordinary signature could
// not say.
ExprP Parser::parseIntrinsic(Intr op, const Token& at)
{
    auto n = mk<IntrinsicE>(tVoid(), at);
    n->op = op;
    const bool hasParens = isOp("(");
    std::vector<std::pair<ExprP, Token>> raw;
    // Which arguments are variables: the routine changes them.
    auto isVarArg = [&](size_t k) {
        // Positions count from 0. Insert has its target second: Insert(text, s, index).
        switch (op) {
        case Intr::SetLength:
        case Intr::Inc:
        case Intr::Dec:
        case Intr::Delete:
        case Intr::Include:
        case Intr::Exclude: return k == 0;
        case Intr::Insert: return k == 1;
        default: return false;
        }
    };
    if (hasParens) {
        next();
        if (!isOp(")")) {
            for (;;) {
                const Token t = cur();
                // A variable argument is read as a designator so that the node stays something
                // that can be stored to.
                ExprP a = isVarArg(raw.size()) ? parseDesignator(false) : parseExpr();
                if (isVarArg(raw.size()) && (!a->isLValue() || dynamic_cast<ConstE*>(a.get())))
                    failAt(_(QStringLiteral("Parametr musí být proměnná")), t);
                raw.emplace_back(std::move(a), t);
                if (isOp(",")) {
                    next();
                    continue;
                }
                break;
            }
        }
        expectOp(")");
    }
    auto need = [&](size_t lo, size_t hi) {
        if (raw.size() < lo || raw.size() > hi)
            failAt(_(QStringLiteral("Nesprávný počet parametrů volání '%1'")).arg(at.text), at);
    };
    // Gives a reference into raw, which must not be held while raw grows.
    auto arg = [&](size_t k) -> ExprP& { return raw[k].first; };
    auto tok = [&](size_t k) -> const Token& { return raw[k].second; };
    switch (op) {
    case Intr::Length:
    case Intr::High:
    case Intr::Low: {
        need(1, 1);
        const K k = arg(0)->t->k;
        // A character is treated as a string of length one.
        if (k == K::Char)
            arg(0) = coerce(std::move(arg(0)), tStr(), tok(0));
        else if (k != K::Str && k != K::Array && k != K::Var)
            failAt(_(QStringLiteral("Parametr musí být řetězec nebo pole")), tok(0));
        n->t = tInt();
        break;
    }
    case Intr::SetLength: {
        need(2, 2);
        const K k = arg(0)->t->k;
        // Only strings and dynamic arrays can change their length; a static array is refused.
        if (k != K::Str && !(k == K::Array && arg(0)->t->dyn))
            failAt(_(QStringLiteral("Parametr musí být řetězec nebo dynamické pole")), tok(0));
        arg(1) = toInt(std::move(arg(1)), tok(1));
        n->t = tVoid();
        break;
    }
    case Intr::Inc:
    case Intr::Dec:
        need(1, 2);
        if (!(arg(0)->t->k == K::Int || arg(0)->t->k == K::Char || arg(0)->t->k == K::Var))
            failAt(_(QStringLiteral("Parametr musí být ordinální proměnná")), tok(0));
        if (raw.size() > 1)
            arg(1) = toInt(std::move(arg(1)), tok(1));
        n->t = tVoid();
        break;
    case Intr::Ord:
        need(1, 1);
        // A one-character literal arrives as a string, so Ord('A') needs this conversion.
        if (arg(0)->t->k == K::Str)
            arg(0) = coerce(std::move(arg(0)), tChar(), tok(0));
        if (!isOrdinal(*arg(0)->t) && arg(0)->t->k != K::Var)
            failAt(_(QStringLiteral("Parametr musí být ordinální")), tok(0));
        n->t = tInt();
        break;
    case Intr::Chr:
        need(1, 1);
        arg(0) = toInt(std::move(arg(0)), tok(0));
        n->t = tChar();
        break;
    case Intr::Copy:
        need(2, 3);
        arg(0) = toStr(std::move(arg(0)), tok(0));
        arg(1) = toInt(std::move(arg(1)), tok(1));
        // Without a count, the largest 32-bit integer stands in, which means up to the end of the
        // string.
        if (raw.size() == 2)
            raw.emplace_back(constant(TfsVariant(qint64(0x7FFFFFFF)), tInt(), at), at);
        else
            arg(2) = toInt(std::move(arg(2)), tok(2));
        n->t = tStr();
        break;
    case Intr::Pos:
        need(2, 2);
        arg(0) = toStr(std::move(arg(0)), tok(0));
        arg(1) = toStr(std::move(arg(1)), tok(1));
        n->t = tInt();
        break;
    case Intr::Succ:
    case Intr::Pred:
        need(1, 1);
        if (arg(0)->t->k != K::Int && arg(0)->t->k != K::Char)
            failAt(_(QStringLiteral("Parametr musí být ordinální")), tok(0));
        // The result keeps the argument's type: the successor of a character is a character.
        n->t = arg(0)->t;
        break;
    case Intr::Delete:
        need(3, 3);
        if (arg(0)->t->k != K::Str)
            failAt(_(QStringLiteral("Parametr musí být řetězcová proměnná")), tok(0));
        arg(1) = toInt(std::move(arg(1)), tok(1));
        arg(2) = toInt(std::move(arg(2)), tok(2));
        n->t = tVoid();
        break;
    case Intr::Insert:
        need(3, 3);
        arg(0) = toStr(std::move(arg(0)), tok(0));
        if (arg(1)->t->k != K::Str)
            failAt(_(QStringLiteral("Parametr musí být řetězcová proměnná")), tok(1));
        arg(2) = toInt(std::move(arg(2)), tok(2));
        n->t = tVoid();
        break;
    case Intr::Assigned:
    case Intr::VarIsNull:
    case Intr::VarIsEmpty:
        need(1, 1);
        arg(0) = coerce(std::move(arg(0)), tVar(), tok(0));
        n->t = tBool();
        break;
    case Intr::ExcMessage:
    case Intr::ExcClass:
        need(0, 0);
        n->t = tStr();
        break;
    case Intr::AbsF:
    case Intr::SqrF:
        need(1, 1);
        // Integers get their own versions, so Abs(-3) is the integer 3 and not a float. Other
        // numbers are computed as floats.
        if (arg(0)->t->k == K::Int) {
            n->op = op == Intr::AbsF ? Intr::AbsI : Intr::SqrI;
            n->t = tInt();
        } else {
            arg(0) = toFloat(std::move(arg(0)), tok(0));
            n->t = tFloat();
        }
        break;
    case Intr::Trunc:
    case Intr::Round:
        need(1, 1);
        // A Variant is passed on as it is, so the conversion is left to run time.
        if (arg(0)->t->k != K::Var)
            arg(0) = toFloat(std::move(arg(0)), tok(0));
        n->t = tInt();
        break;
    case Intr::Include:
    case Intr::Exclude:
        need(2, 2);
        if (arg(0)->t->k != K::Set)
            failAt(_(QStringLiteral("Parametr musí být množina")), tok(0));
        // The new member has to be ordinal, though it is not compared with the set's element type.
        if (!isOrdinal(*arg(1)->t))
            failAt(_(QStringLiteral("Parametr musí být ordinální")), tok(1));
        n->t = tVoid();
        break;
    default: break;
    }
    for (auto& [e, t] : raw) {
        n->depth = std::max(n->depth, e->depth + 1);
        n->args.push_back(std::move(e));
    }
    checkDepth(*n, at);
    return n;
}

// Reads a name and all that belongs to it: arguments, indexes and members. lookup decides what it
// is; a name it does not know is tried as an aggregate, a registered function, an intrinsic, true
// or false and, in expression mode, a reference.
ExprP Parser::parseDesignator(bool statement)
{
    const Token at = cur();
    if (at.t != Tk::Ident)
        fail(_(QStringLiteral("Očekává se identifikátor, nalezeno %1")).arg(describe(at)));
    const QString low = at.low;
    next();
    Sym sym = lookup(low);
    ExprP e;
    switch (sym.kind) {
    case Sym::Local:
    case Sym::Global:
    case Sym::Outer:
    case Sym::VarParamK: {
        if (m_constOnly)
            failAt(_(QStringLiteral("Očekává se konstantní výraz")), at);
        // The four node kinds differ in where the value lives: an enclosing routine's frame, the
        // globals, the own frame, or the caller's variable behind a var parameter.
        if (sym.kind == Sym::Outer) {
            auto n = mk<OuterE>(sym.t, at);
            n->idx = sym.slot;
            n->level = sym.level;
            n->byRef = sym.byRef;
            e = std::move(n);
        } else if (sym.kind == Sym::Global) {
            auto n = mk<GlobalE>(sym.t, at);
            n->idx = sym.slot;
            e = std::move(n);
        } else if (sym.kind == Sym::Local) {
            auto n = mk<LocalE>(sym.t, at);
            n->idx = sym.slot;
            e = std::move(n);
        } else {
            auto n = mk<VarParamE>(sym.t, at);
            n->idx = sym.slot;
            e = std::move(n);
        }
        break;
    }
    case Sym::WithField: {
        if (m_constOnly)
            failAt(_(QStringLiteral("Očekává se konstantní výraz")), at);
        auto n = mk<WithFieldE>(sym.t, at);
        n->level = sym.withFromTop;
        n->index = sym.fieldIndex;
        e = std::move(n);
        break;
    }
    case Sym::WithObject: {
        if (m_constOnly)
            failAt(_(QStringLiteral("Očekává se konstantní výraz")), at);
        // The bare name is compiled as a member of the with block's object, just as if it had been
        // written out.
        auto base = mk<WithObjE>(sym.t, at);
        base->level = sym.withFromTop;
        e = parseMember(std::move(base), at);
        break;
    }
    case Sym::Const: e = constant(sym.cval, sym.t, at); break;
    case Sym::Type:
        if (sym.t->cls && isOp(".")) {
            // TClass.Create(...)
            if (m_constOnly)
                failAt(_(QStringLiteral("Očekává se konstantní výraz")), at);
            next();
            const Token mt = cur();
            if (mt.t != Tk::Ident && mt.t != Tk::Keyword)
                fail(_(QStringLiteral("Očekává se identifikátor, nalezeno %1")).arg(describe(mt)));
            next();
            // Finds inherited constructors too.
            const Member* m = findMember(sym.t->cls, mt.low);
            if (!m || m->kind != Member::Constructor)
                failAt(_(QStringLiteral("Třída '%1' nemá konstruktor '%2'")).arg(sym.t->cls->Name(), mt.text), mt);
            auto n = mk<ObjectCallE>(sym.t, mt);
            n->mode = ObjectCallE::Ctor;
            n->m = m;
            // The class named in the script and not the one that declares the constructor, so an
            // inherited constructor still knows what to make.
            n->cls = sym.t->cls;
            n->calledName = mt.text;
            n->args = parseArgs(m->sig.params, m->name, mt, false);
            for (auto& a : n->args)
                n->depth = std::max(n->depth, a->depth + 1);
            checkDepth(*n, mt);
            return parseSelectors(std::move(n));
        }
        // A cast to a class is compiled like "as". An integer is accepted as well and taken as a
        // handle.
        if (sym.t->k == K::Object && isOp("(")) {
            next();
            const Token et = cur();
            ExprP x = parseExpr();
            expectOp(")");
            if (!(x->t->k == K::Object || x->t->k == K::Var || x->t->k == K::Int))
                failAt(_(QStringLiteral("Nekompatibilní typy: '%1' a '%2'")).arg(x->t->name, sym.t->name), et);
            auto n = mk<AsE>(sym.t, et);
            n->cls = sym.t->cls;
            n->depth = x->depth + 1;
            n->obj = coerce(std::move(x), tVar(), et);
            return parseSelectors(std::move(n));
        }
        if (isOp("("))
            return parseTypecast(sym.t, at);
        failAt(_(QStringLiteral("Typ '%1' nelze použít jako hodnotu")).arg(at.text), at);
    case Sym::Func_:
        if (m_constOnly)
            failAt(_(QStringLiteral("Očekává se konstantní výraz")), at);
        // A routine's name alone is a call; there is no way to mean the routine itself.
        e = parseCallArgsScript(sym.f, at);
        break;
    case Sym::ExcVar: {
        // An exception variable is not a value. It can only be asked for its Message or ClassName.
        expectOp(".");
        const Token mt = cur();
        const QString m = expectIdent().toLower();
        auto n = mk<IntrinsicE>(tStr(), mt);
        if (m == QLatin1String("message"))
            n->op = Intr::ExcMessage;
        else if (m == QLatin1String("classname"))
            n->op = Intr::ExcClass;
        else
            failAt(_(QStringLiteral("Neznámý člen výjimky '%1'")).arg(mt.text), mt);
        e = std::move(n);
        break;
    }
    case Sym::None: {
        Intr op;
        static const QSet<QString> aggregates = {QStringLiteral("sum"), QStringLiteral("avg"), QStringLiteral("min"),
                                                  QStringLiteral("max"), QStringLiteral("count")};
        // Comes before registered functions, so in expression mode Min and Max followed by a
        // parenthesis are aggregates even if functions of that name exist.
        if (m_expr && aggregates.contains(low) && isOp("(")) {
            // Band aggregate: SUM(<expression>, BandName[, ...]).
            next();
            auto n = mk<AggregateE>(tVar(), at);
            n->function = at.text.toUpper();
            // The argument's source text is cut out by token positions, from its first token to
            // the end of its last one, and kept beside the compiled form.
            const int from = cur().pos;
            n->arg = coerce(parseExpr(), tVar(), at);
            const int to = m_tk[m_p - 1].endPos;
            n->argumentText = m_src.mid(from, to - from).trimmed();
            if (isOp(",")) {
                next();
                if (cur().t != Tk::Ident && cur().t != Tk::DQStr && cur().t != Tk::Str)
                    fail(_(QStringLiteral("Očekává se název pásu")));
                n->band = cur().text;
                next();
                while (isOp(",")) {
                    next();
                    // Further parameters have to be constant; they are read for their syntax and
                    // then dropped.
                    m_constOnly = true;
                    (void)parseExpr();
                    m_constOnly = false;
                }
            }
            expectOp(")");
            n->depth = n->arg->depth + 1;
            checkDepth(*n, at);
            e = std::move(n);
            break;
        }
        // Before the intrinsics, so a registered function replaces an intrinsic of the same name.
        if (const RegFunc* rf = findFunc(m_script, low)) {
            if (m_constOnly)
                failAt(_(QStringLiteral("Očekává se konstantní výraz")), at);
            e = parseCallArgsReg(rf, at);
            break;
        }
        if (intrinsicFor(low, op)) {
            e = parseIntrinsic(op, at);
            // These intrinsics depend on nothing but their arguments, which the parsing above has
            // already held to constants.
            if (m_constOnly && !(op == Intr::Chr || op == Intr::Ord || op == Intr::Length || op == Intr::AbsF
                                 || op == Intr::AbsI || op == Intr::SqrF || op == Intr::SqrI))
                failAt(_(QStringLiteral("Očekává se konstantní výraz")), at);
            break;
        }
        // true and false are plain names, so this comes last and a declaration may replace them.
        if (low == QLatin1String("true") || low == QLatin1String("false")) {
            e = constant(TfsVariant(low == QLatin1String("true")), tBool(), at);
            break;
        }
        // In expression mode an unknown name is no error: it becomes a reference, to be resolved
        // at run time. "Orders.Total" is split into the data set Orders and the name Total.
        if (m_expr) {
            auto r = mk<RefE>(tVar(), at);
            if (isOp(".") && (peek().t == Tk::DQStr || peek().t == Tk::Ident)) {
                next();
                r->dataSet = at.text;
                r->name = cur().text;
                next();
            } else {
                r->name = at.text;
            }
            e = std::move(r);
            break;
        }
        failAt(_(QStringLiteral("Neznámý identifikátor '%1'")).arg(at.text), at);
    }
    }
    (void)statement;
    return parseSelectors(std::move(e));
}

// Applies indexes and members one after another, each result being the base of the next, until the
// next token is neither. In a.b[1].c it goes round three times.
ExprP Parser::parseSelectors(ExprP base)
{
    for (;;) {
        const Token at = cur();
        if (isOp("[") && base->t->k != K::Object) {
            next();
            for (;;) {
                const Token it = cur();
                ExprP idx = parseExpr();
                // Read anew for each index, because the base changes: a[1, 2] is the same as
                // a[1][2], and the second index may even pick a character out of a string.
                const K k = base->t->k;
                if (k == K::Str) {
                    auto n = mk<StrIndexE>(tChar(), at);
                    n->index = toInt(std::move(idx), it);
                    n->depth = std::max(base->depth, n->index->depth) + 1;
                    n->str = std::move(base);
                    checkDepth(*n, at);
                    base = std::move(n);
                } else if (k == K::Array) {
                    auto n = mk<ArrIndexE>(base->t->elem, at);
                    // An array may be indexed by characters or Booleans; they are turned into
                    // their ordinal values.
                    if (idx->t->k == K::Char || idx->t->k == K::Bool)
                        idx = coerce(std::move(idx), tInt(), it, true);
                    n->index = toInt(std::move(idx), it);
                    n->depth = std::max(base->depth, n->index->depth) + 1;
                    n->arr = std::move(base);
                    checkDepth(*n, at);
                    base = std::move(n);
                } else if (k == K::Var) {
                    // What a Variant holds is unknown here, so whether it can be indexed shows at
                    // run time.
                    auto n = mk<VarIndexE>(tVar(), at);
                    n->index = toInt(std::move(idx), it);
                    n->depth = std::max(base->depth, n->index->depth) + 1;
                    n->base = std::move(base);
                    checkDepth(*n, at);
                    base = std::move(n);
                } else {
                    failAt(_(QStringLiteral("Typ %1 nelze indexovat")).arg(base->t->name), at);
                }
                if (isOp(",")) {
                    next();
                    continue;
                }
                break;
            }
            expectOp("]");
            continue;
        }
        if (isOp(".") && base->t->k == K::Record) {
            next();
            const Token ft = cur();
            const QString name = expectIdent().toLower();
            const auto& fields = base->t->fields;
            int index = -1;
            for (size_t k = 0; k < fields.size(); ++k)
                if (fields[k].first == name)
                    index = int(k);
            if (index < 0)
                failAt(_(QStringLiteral("Neznámé pole '%1'")).arg(ft.text), ft);
            // The field's type is read through a reference into base, so this must come before
            // base is moved.
            auto n = mk<FieldE>(fields[size_t(index)].second, ft);
            n->index = index;
            n->depth = base->depth + 1;
            n->rec = std::move(base);
            checkDepth(*n, ft);
            base = std::move(n);
            continue;
        }
        if (isOp(".") && base->t->k == K::Object) {
            next();
            const Token mt = cur();
            // Keywords are allowed as member names after a dot.
            if (mt.t != Tk::Ident && mt.t != Tk::Keyword)
                fail(_(QStringLiteral("Očekává se identifikátor, nalezeno %1")).arg(describe(mt)));
            next();
            base = parseMember(std::move(base), mt);
            continue;
        }
        if (isOp("[") && base->t->k == K::Object) {
            // obj[i] stands for the default property. An object type without a class is looked up
            // by its name, as in parseMember.
            const Member* m = findDefaultProperty(
                base->t->cls ? base->t->cls : (m_script ? m_script->FindClass(base->t->name) : nullptr));
            if (!m)
                failAt(_(QStringLiteral("Třída '%1' nemá výchozí vlastnost")).arg(base->t->name), at);
            base = parseIndexProperty(std::move(base), m, at);
            continue;
        }
        if (isOp(".") && (base->t->k != K::Record)) {
            failAt(_(QStringLiteral("Typ %1 nemá členy")).arg(base->t->name.isEmpty() ? QStringLiteral("?") : base->t->name), at);
        }
        break;
    }
    return base;
}

} // namespace

// Compiles a text or throws EfsScriptError with a position; a partly built program is then
// discarded. The result points to members and classes of the script, so it must not be used after
// the script or its registry is gone.
std::unique_ptr<Program> compile(const QString& source, const TfsScript& script, const CompileOptions& options)
{
    auto prog = std::make_unique<Program>();
    Parser p(source, &script, prog.get(), options.expression, options.references);
    if (options.expression)
        p.parseExpressionOnly();
    else
        p.parseProgram();
    return prog;
}

Signature parseSignature(const QString& text, const TfsScript* script)
{
    // The parser needs a program to write to, but a signature puts nothing in it that the caller
    // needs: types and default values are held by the signature itself.
    Program prog;
    Parser p(text, script, &prog, false);
    return p.parseSignatureText();
}

} // namespace fs
