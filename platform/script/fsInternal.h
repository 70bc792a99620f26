#pragma once

// Compiled form of scripts, shared by the compiler, the runner and the
// expression mode. Not for use outside platform/script.

#include "platform/script/fsScript.h"

#include <QHash>

#include <exception>
#include <memory>
#include <vector>

namespace fs {

// Curr is Currency: a count of ten-thousandths in the slot's integer, so
// that sums stay exact; typed reads of it (i) give that count.
enum class K : uint8_t { Void, Int, Float, Bool, Char, Str, Var, Array, Set, Record, Object, Curr };

// Integer and float widths: values are computed wide and cut on store.
enum IntSub : uint8_t { I64, I32, U8, U16, U32, S8, S16 };
enum FloatSub : uint8_t { FDouble, FSingle, FDateTime };

struct TType;
using TypeP = std::shared_ptr<const TType>;

struct TType {
    K k = K::Void;
    uint8_t sub = 0;
    QString name;
    TypeP elem;            // arrays and sets
    qint64 lo = 0, hi = -1; // static arrays
    bool dyn = false;      // dynamic or open array
    std::vector<std::pair<QString, TypeP>> fields; // records (names lower-cased)
    const TfsClassVariable* cls = nullptr;         // objects of a published class
};

TypeP tInt();
TypeP tInt32();
TypeP tFloat();
TypeP tDateTime();
TypeP tBool();
TypeP tChar();
TypeP tStr();
TypeP tVar();
TypeP tVoid();
TypeP tObject();
TypeP tArrayOf(const TypeP& elem);
TypeP tSetOf(const TypeP& elem);
TypeP builtinType(const QString& lowerName);
bool isOrdinal(const TType& t);
bool isNumeric(const TType& t);
QString typeName(const TType& t);

void initSlot(TfsVariant& slot, const TType& t);
qint64 wrapInt(uint8_t sub, qint64 v);
double wrapFloat(uint8_t sub, double v);
// Currency arithmetic on counts of ten-thousandths: sums exact, a product or
// quotient rounded once to the nearest unit (a tie to even); overflow and
// division by zero raise a script error.
qint64 currFromInt(qint64 n);
qint64 currFromFloat(double d);
qint64 currAdd(qint64 a, qint64 b);
qint64 currSub(qint64 a, qint64 b);
qint64 currMul(qint64 a, qint64 b);
qint64 currDiv(qint64 a, qint64 b);
// Converts a value at run time to a declared type (var write-back, casts of
// variants); raises EfsScriptError when it does not convert.
TfsVariant convertTo(const TfsVariant& v, const TType& t);
// Assignment with value semantics for static arrays and records.
void assignValue(TfsVariant& dst, const TfsVariant& src);

struct Param {
    QString name;
    TypeP t;
    bool byRef = false;
    bool isConst = false;
    bool hasDefault = false;
    TfsVariant def;
};

struct Signature {
    QString name;
    std::vector<Param> params;
    TypeP result; // null for a procedure
    bool isConstructor = false;
};

// Parses a declaration text; raises EfsScriptError.
Signature parseSignature(const QString& text, const TfsScript* script);

struct RegFunc {
    Signature sig;
    QString text, category, description;
    TfsCallMethod handler;
};

struct RegVar {
    QString name;
    TypeP t;
    TfsVariant value;
    bool isConst = false;
};

struct Member {
    enum Kind { Method, Constructor, Property, IndexProperty, Free, ClassNameK } kind = Method;
    QString name;
    Signature sig;      // methods, constructors; index properties: indexes and value type
    TypeP type;         // properties
    TfsCallMethod handler, read, write;
    bool readOnly = false;
    const TfsClassVariable* owner = nullptr;
};

struct ClassData {
    QHash<QString, std::shared_ptr<Member>> members; // lower-cased
    std::vector<QString> order;
    std::shared_ptr<Member> defaultProperty;
    TfsCallMethod fallback;
    std::function<TfsLiveness(void*)> liveness;
    TypeP type;
    const TfsScript* unit = nullptr;
};

// Looks a member up through the ancestors.
const Member* findMember(const TfsClassVariable* cls, const QString& lower);
const Member* findDefaultProperty(const TfsClassVariable* cls);
const TfsCallMethod* findFallback(const TfsClassVariable* cls);

struct Registry {
    QHash<QString, std::shared_ptr<TfsClassVariable>> classes;
    QHash<QString, std::shared_ptr<const RegFunc>> funcs; // lower-cased names
    std::vector<QString> funcOrder;
    QHash<QString, RegVar> vars;
    std::vector<QString> varOrder;
    QHash<QString, TypeP> types;
};

struct Expr;
struct Stmt;
using ExprP = std::unique_ptr<Expr>;
using StmtP = std::unique_ptr<Stmt>;

struct Func {
    QString name;
    std::vector<Param> params;
    TypeP result;
    std::vector<TypeP> slotTypes; // Result (functions), params, locals
    int firstParam = 0;
    StmtP body;
    bool defined = false;
    int line = 0, col = 0;
    int level = 0; // lexical depth: 0 for routines of the program, +1 per enclosing routine
};

class ExprHost;

struct Program {
    std::vector<std::unique_ptr<Func>> funcs;
    QHash<QString, Func*> funcByName;
    std::vector<TypeP> globalTypes;
    std::vector<std::pair<int, TfsVariant>> globalInit; // injected values
    QHash<QString, int> globalByName;
    StmtP main;
    ExprP expr; // expression mode
    ~Program();
};

enum Flow { FNormal, FBreak, FContinue, FExit };

struct ExcInfo {
    std::exception_ptr ptr;
    QString message;
    QString className;
};

// One run: frames on a chunked stack whose slots never move, so var
// parameters may point at them.
struct Ctx {
    TfsVariant* frame = nullptr;
    TfsVariant* globals = nullptr;
    std::atomic<bool>* stop = nullptr;
    TfsScript* script = nullptr;
    ExprHost* host = nullptr;
    int depth = 0;
    int maxDepth = 2000;
    const char* stackFloor = nullptr;
    std::vector<std::unique_ptr<TfsVariant[]>> chunks;
    size_t chunk = 0, top = 0;
    std::vector<ExcInfo> exc;
    std::vector<std::shared_ptr<TfsCompound>> with;
    // The frame of the innermost running routine of each lexical depth:
    // nested routines reach their enclosing routines' locals through it.
    static constexpr int MaxLevels = 32;
    TfsVariant* display[MaxLevels] = {};
    int errLine = 0, errCol = 0;
    bool errSet = false;

    static constexpr size_t ChunkSize = 8192;
    // Slots of the first chunk ever handed out; they are cleared when the
    // run ends and the chunk is kept for the thread's next run (a report
    // calls its handlers thousands of times).
    size_t firstChunkUsed = 0;
    Ctx() = default;
    Ctx(const Ctx&) = delete;
    Ctx& operator=(const Ctx&) = delete;
    ~Ctx();
    TfsVariant* alloc(size_t n, size_t& savedChunk, size_t& savedTop);
    void release(TfsVariant* base, size_t n, size_t savedChunk, size_t savedTop);
    [[noreturn]] void terminated();
    void checkStack();
};

inline void checkStop(Ctx& c)
{
    if (c.stop->load(std::memory_order_relaxed)) [[unlikely]]
        c.terminated();
}

struct Expr {
    TypeP t;
    int line = 0, col = 0;
    int depth = 1;
    virtual ~Expr() = default;
    virtual qint64 i(Ctx& c);
    virtual double f(Ctx& c);
    virtual bool b(Ctx& c);
    virtual QString s(Ctx& c);
    virtual TfsVariant v(Ctx& c);
    virtual TfsVariant* ref(Ctx&) { return nullptr; }
    virtual bool isLValue() const { return false; }
    virtual bool isConst() const { return false; }
};

struct Stmt {
    int line = 0, col = 0;
    virtual ~Stmt() = default;
    virtual Flow exec(Ctx& c) = 0;
};

// Hooks of the expression mode.
class ExprHost {
public:
    virtual ~ExprHost() = default;
    virtual TfsVariant reference(const QString& dataSet, const QString& name) = 0;
    virtual TfsVariant aggregate(const QString& function, const QString& band, Expr* argument, Ctx& c,
                                 const QString& argumentText) = 0;
};

struct CompileOptions {
    bool expression = false;
    // <Name> and <DataSet."Field"> in a script's text (a report's script).
    bool references = false;
};

// Compiles the script's source (or one expression) against its registry and
// its parents'. Raises EfsScriptError.
std::unique_ptr<Program> compile(const QString& source, const TfsScript& script, const CompileOptions& options);

void runMain(Program& p, Ctx& c);
TfsVariant callFunc(Func& f, Ctx& c, const std::vector<TfsVariant>& args);
const RegFunc* findFunc(const TfsScript* s, const QString& lower);
const RegVar* findVar(const TfsScript* s, const QString& lower);
TypeP findType(const TfsScript* s, const QString& lower);

void registerStandardLibrary(TfsScript& unit);
void registerClassLibrary(TfsScript& unit);
void registerIniFile(TfsScript& unit);

} // namespace fs
