/*
 * Takes a script from registered names and source text to a compiled program and runs it.
 * Published names go into the script's registry, and the fs lookups search that registry and then
 * the parents', so a nearer name hides a farther one. Compile turns the source into m_program,
 * prepareRun builds m_globals to match it, and a RunScope ties both to the script while Execute or
 * CallFunction runs. Changing the source, the parent or the names registered here drops the
 * program, so the next run compiles again. Script errors are stored by setError before they are
 * raised to the caller.
 */
#include "platform/script/fsScript.h"

#include "platform/script/fsExpression.h"
#include "platform/script/fsOps.h"
#include "platform/os/Translation.h"

#include <atomic>
#include <optional>

namespace {

// Process-wide fallback for scripts without a dialog service of their own. It is atomic because
// scripts on several threads may read it; the pointer is not owned, and null means that no dialogs
// are available.
std::atomic<TfsDialogService*> g_defaultDialogs{nullptr};

} // namespace

// ---------------------------------------------------------------- helper

const TfsVariant& TfsMethodHelper::GetVParam(int index) const
{
    // The position 0, 0 means "not known here": Execute and CallFunction replace it with the
    // position kept in the run's context.
    if (index < 0 || index >= int(Params.size()))
        throw EfsScriptError(_(QStringLiteral("Parametr %1 volání '%2' neexistuje")).arg(index).arg(Name), 0, 0);
    return Params[size_t(index)];
}

void TfsMethodHelper::SetVParam(int index, const TfsVariant& value)
{
    // Writing cannot add a parameter. The value is stored as given, without conversion to the
    // declared type.
    if (index < 0 || index >= int(Params.size()))
        throw EfsScriptError(_(QStringLiteral("Parametr %1 volání '%2' neexistuje")).arg(index).arg(Name), 0, 0);
    Params[size_t(index)] = value;
}

// ---------------------------------------------------------------- lookups

namespace fs {

// The name must already be in lower case, as the registry keys are. The returned pointer belongs
// to the registry, so do not keep it across a new registration of the same name.
const RegFunc* findFunc(const TfsScript* s, const QString& lower)
{
    for (; s; s = s->Parent()) {
        auto it = s->registry().funcs.constFind(lower);
        if (it != s->registry().funcs.constEnd())
            return it->get();
    }
    return nullptr;
}

// The result points into the hash itself, so use it before that registry's variables change.
const RegVar* findVar(const TfsScript* s, const QString& lower)
{
    for (; s; s = s->Parent()) {
        auto it = s->registry().vars.constFind(lower);
        if (it != s->registry().vars.constEnd())
            return &*it;
    }
    return nullptr;
}

TypeP findType(const TfsScript* s, const QString& lower)
{
    for (; s; s = s->Parent()) {
        auto it = s->registry().types.constFind(lower);
        if (it != s->registry().types.constEnd())
            return *it;
    }
    return nullptr;
}

// Resolves a type name in a fixed order: registered types, built-in types, arrays, then classes.
// An unknown name does not fail here but becomes an object type with that name.
static TypeP typeByName(const TfsScript* s, const QString& name)
{
    const QString low = name.trimmed().toLower();
    if (TypeP t = findType(s, low))
        return t;
    if (TypeP t = builtinType(low))
        return t;
    if (low.startsWith(QLatin1String("array of "))) {
        // The prefix "array of " is 9 characters long. The element name is cut from the original
        // text, not from the lower-case copy, so a class name keeps its case; nested arrays
        // resolve by recursion.
        const TypeP elem = typeByName(s, name.trimmed().mid(9));
        return tArrayOf(elem);
    }
    // A class name: its values are object handles.
    auto t = std::make_shared<TType>(*tObject());
    // The type was copied from tObject() first, so naming it leaves the shared object type
    // untouched.
    t->name = name.trimmed();
    return t;
}

void runMain(Program& p, Ctx& c) { p.main->exec(c); }

// Calls a script function from C++ by building the call expression the script itself would have.
// With F(A; B = 5) and one argument, A takes that argument and B takes 5; with no argument, A
// raises an error.
TfsVariant callFunc(Func& f, Ctx& c, const std::vector<TfsVariant>& args)
{
    // Arguments from C++ become constants of a synthetic call.
    CallScriptE call;
    call.fn = &f;
    call.t = f.result ? f.result : tVoid();
    std::vector<TfsVariant> values(args);
    std::vector<std::unique_ptr<GlobalE>> holders;
    if (args.size() > f.params.size())
        throw EfsScriptError(_(QStringLiteral("Příliš mnoho parametrů volání '%1'")).arg(f.name), 0, 0);
    for (size_t k = 0; k < f.params.size(); ++k) {
        const Param& p = f.params[k];
        auto cst = std::make_unique<ConstE>();
        cst->t = p.t;
        if (k < args.size())
            cst->val = convertTo(args[k], *p.t);
        else if (p.hasDefault)
            cst->val = p.def;
        else
            throw EfsScriptError(_(QStringLiteral("Nedostatek parametrů volání '%1'")).arg(f.name), 0, 0);
        // A var parameter needs a variable to write back to, and a constant argument has none.
        if (p.byRef)
            throw EfsScriptError(_(QStringLiteral("Funkci '%1' s parametrem var nelze volat zvenčí")).arg(f.name), 0, 0);
        call.args.push_back(std::move(cst));
    }
    return call.call(c);
}

} // namespace fs

// ---------------------------------------------------------------- script

TfsScript::TfsScript(GlobalTag) : m_parent(nullptr), m_registry(std::make_unique<fs::Registry>()) {}

// A null parent means the global unit here, while SetParent(nullptr) really leaves the script
// without one.
TfsScript::TfsScript(const TfsScript* parent)
    : m_parent(parent ? parent : &GlobalUnit()), m_registry(std::make_unique<fs::Registry>())
{
}

TfsScript::~TfsScript()
{
    // Objects the script owns die with it; lent ones stay their owners'.
    auto objects = std::move(m_objects);
    // The table was moved out first, so a deleter that calls back into this script finds it empty.
    // QHash has no fixed order, so a deleter must not count on another owned object still being
    // there.
    for (auto& e : objects)
        if (e.deleter)
            e.deleter(e.object);
}

TfsScript& TfsScript::GlobalUnit()
{
    // The static initialiser runs once, even with several threads calling. The unit is not
    // deleted, so scripts destroyed late at program exit can still read their parent.
    static TfsScript* unit = [] {
        auto* u = new TfsScript(GlobalTag{});
        // The library is registered before the first caller gets the unit. Code called from here
        // must use the unit it is handed: calling GlobalUnit() again would re-enter the unfinished
        // initialiser.
        fs::registerStandardLibrary(*u);
        return u;
    }();
    return *unit;
}

TfsScript& fsGlobalUnit() { return TfsScript::GlobalUnit(); }

void TfsScript::SetParent(const TfsScript* parent)
{
    m_parent = parent;
    m_program.reset();
    m_globals.reset();
}

// The parent, the expression host, the dialog service and the object table stay as they are.
void TfsScript::Clear()
{
    m_source.clear();
    m_program.reset();
    m_globals.reset();
    m_registry = std::make_unique<fs::Registry>();
    m_errorMsg.clear();
    m_errorPos.clear();
    m_errorLine = m_errorCol = 0;
}

void TfsScript::SetLines(const QString& source)
{
    m_source = source;
    m_program.reset();
    m_globals.reset();
}

void TfsScript::AddMethod(const QString& signature, TfsCallMethod handler, const QString& category,
                          const QString& description)
{
    auto f = std::make_shared<fs::RegFunc>();
    // Parsing comes before the registry is touched, so a signature that raises leaves the earlier
    // registration in place.
    f->sig = fs::parseSignature(signature, this);
    f->text = signature;
    f->category = category;
    f->description = description;
    f->handler = std::move(handler);
    const QString low = f->sig.name.toLower();
    // A name registered again keeps its first place in the listing order and is not listed twice.
    if (!m_registry->funcs.contains(low))
        m_registry->funcOrder.push_back(low);
    m_registry->funcs.insert(low, std::move(f));
    // Globals left from the old program do no harm: GetVariable wants both a program and globals,
    // and Compile drops the old ones.
    m_program.reset();
}

void TfsScript::AddVariable(const QString& name, const QString& typeName, const TfsVariant& value)
{
    fs::RegVar v;
    v.name = name;
    v.t = fs::typeByName(this, typeName);
    v.value = value.isUnassigned() && v.t->k != fs::K::Var ? TfsVariant() : value;
    // A typed variable without a value gets its type's initial value, and a given value is
    // converted to the declared type. A Variant without a value stays Unassigned.
    if (!v.value.isUnassigned() || v.t->k != fs::K::Var) {
        TfsVariant init;
        fs::initSlot(init, *v.t);
        v.value = v.value.isUnassigned() ? init : fs::convertTo(v.value, *v.t);
    }
    const QString low = name.toLower();
    if (!m_registry->vars.contains(low))
        m_registry->varOrder.push_back(low);
    m_registry->vars.insert(low, v);
    m_program.reset();
}

void TfsScript::AddConst(const QString& name, const QString& typeName, const TfsVariant& value)
{
    AddVariable(name, typeName, value);
    // The flag is set last because AddVariable has just stored a fresh entry under this name.
    m_registry->vars[name.toLower()].isConst = true;
}

void TfsScript::AddType(const QString& name, const QString& typeName)
{
    // The type is copied, so renaming the alias does not rename the type it stands for.
    auto t = std::make_shared<fs::TType>(*fs::typeByName(this, typeName));
    t->name = name;
    m_registry->types.insert(name.toLower(), t);
    m_program.reset();
}

void TfsScript::setError(const QString& msg, int line, int col)
{
    m_errorMsg = msg;
    m_errorLine = line;
    m_errorCol = col;
    m_errorPos = QStringLiteral("%1:%2").arg(line).arg(col);
}

// Returns false for an error in the script, with message and position stored; other exceptions
// pass through to the caller.
bool TfsScript::Compile()
{
    // Overrides are kept by slot number, and slot numbers are valid just for the program that
    // assigned them.
    m_overrides.clear();
    m_program.reset();
    m_globals.reset();
    m_errorMsg.clear();
    m_errorPos.clear();
    m_errorLine = m_errorCol = 0;
    try {
        fs::CompileOptions options;
        // References to data are allowed only if a host is already set. SetExpressionHost does not
        // drop a compiled program, so set the host before compiling.
        options.references = m_host != nullptr;
        m_program = fs::compile(m_source, *this, options);
    } catch (const EfsScriptError& e) {
        setError(e.Message(), e.line(), e.col());
        return false;
    }
    return true;
}

// Needs a compiled program. The order gives the priority: type defaults, then the program's
// initial values, then values set from outside. If a step raises, the previous globals remain,
// since the new vector is moved in last.
void TfsScript::prepareRun()
{
    auto g = std::make_unique<std::vector<TfsVariant>>(m_program->globalTypes.size());
    for (size_t k = 0; k < g->size(); ++k)
        fs::initSlot((*g)[k], *m_program->globalTypes[k]);
    for (auto& [slot, value] : m_program->globalInit)
        fs::assignValue((*g)[size_t(slot)], value);
    for (auto& [slot, value] : m_overrides)
        fs::assignValue((*g)[size_t(slot)], value);
    m_globals = std::move(g);
}

namespace {

// Passes the data references and aggregates of a running script on to the program's expression
// host.
class ScriptHostAdapter : public fs::ExprHost {
public:
    explicit ScriptHostAdapter(TfsExpressionHost* host) : m_host(host) {}
    TfsVariant reference(const QString& dataSet, const QString& name) override
    {
        return m_host->GetValue(dataSet, name);
    }
    TfsVariant aggregate(const QString& function, const QString& band, fs::Expr* argument, fs::Ctx& c,
                         const QString& argumentText) override
    {
        // The argument goes over as a function, so the host can evaluate it as often as it needs,
        // such as once per record. It refers to the run's context and must not be kept after the
        // run.
        return m_host->Aggregate(function, band, [argument, &c] { return argument->v(c); }, argumentText);
    }

private:
    TfsExpressionHost* m_host;
};

// Holds the context of one run. The context points at the adapter beside it and into the globals
// vector, so this object must stay where it was built and the vector must not be replaced while
// the script runs.
struct RunScope {
    fs::Ctx c;
    std::optional<ScriptHostAdapter> adapter;
    explicit RunScope(TfsScript& s, std::vector<TfsVariant>& globals)
    {
        if (s.ExpressionHost()) {
            adapter.emplace(s.ExpressionHost());
            c.host = &*adapter;
        }
        c.globals = globals.data();
        c.stop = &s.terminateFlag();
        c.script = &s;
        c.maxDepth = s.maxDepth();
        // Asked for at the start of the run because threads have separate stacks; build the scope
        // on the thread that runs the script.
        c.stackFloor = fs::threadStackFloor();
    }
};

} // namespace

void TfsScript::Execute()
{
    if (!m_program && !Compile())
        throw EfsScriptError(m_errorMsg, m_errorLine, m_errorCol);
    // Fresh globals are made for this run, so nothing an earlier run assigned carries over except
    // values given through SetVariable.
    prepareRun();
    RunScope run(*this, *m_globals);
    // Clears the stop request however the run ends. Clearing at the end and not at the start lets
    // a Terminate that came just before the run still take effect.
    struct Reset {
        std::atomic<bool>& f;
        ~Reset() { f.store(false, std::memory_order_relaxed); }
    } reset{m_terminate};
    try {
        fs::runMain(*m_program, run.c);
    } catch (const EfsTerminated& e) {
        setError(e.Message(), run.c.errLine, run.c.errCol);
        throw EfsTerminated(e.Message(), run.c.errLine, run.c.errCol);
    } catch (const EfsScriptError& e) {
        const int line = e.line() ? e.line() : run.c.errLine;
        const int col = e.line() ? e.col() : run.c.errCol;
        setError(e.Message(), line, col);
        throw EfsScriptError(e.Message(), line, col);
    } catch (const Exception& e) {
        setError(e.Message(), run.c.errLine, run.c.errCol);
        // A bare throw keeps the exception's own class, so callers can still catch a handler's
        // error by type.
        throw;
    }
}

TfsVariant TfsScript::GetVariable(const QString& name) const
{
    const QString low = name.toLower();
    // Live globals come before registered values. Before the first run a variable declared in the
    // script has no slot yet and gives Unassigned.
    if (m_program && m_globals) {
        auto it = m_program->globalByName.constFind(low);
        if (it != m_program->globalByName.constEnd())
            return (*m_globals)[size_t(*it)];
    }
    if (const fs::RegVar* v = fs::findVar(this, low))
        return v->value;
    return {};
}

void TfsScript::SetVariable(const QString& name, const TfsVariant& value)
{
    const QString low = name.toLower();
    if (m_program) {
        if (!m_globals)
            prepareRun();
        auto it = m_program->globalByName.constFind(low);
        if (it != m_program->globalByName.constEnd()) {
            TfsVariant& slot = (*m_globals)[size_t(*it)];
            slot = fs::convertTo(value, *m_program->globalTypes[size_t(*it)]);
            // The slot serves reads and calls made now, and the override repeats the value when
            // prepareRun builds new globals. Setting X to 1 and then 2 leaves two entries, and the
            // later one wins.
            m_overrides.emplace_back(*it, slot);
            return;
        }
    }
    // Only the script's own registry is written; a variable found just in a parent raises the
    // error below, since parents may be shared.
    auto it = m_registry->vars.find(low);
    if (it != m_registry->vars.end()) {
        it->value = fs::convertTo(value, *it->t);
        m_program.reset();
        m_globals.reset();
        return;
    }
    throw EfsScriptError(_(QStringLiteral("Neznámá proměnná '%1'")).arg(name), 0, 0);
}

TfsVariant TfsScript::CallFunction(const QString& name, const std::vector<TfsVariant>& args)
{
    if (!m_program && !Compile())
        throw EfsScriptError(m_errorMsg, m_errorLine, m_errorCol);
    fs::Func* f = m_program->funcByName.value(name.toLower());
    if (!f)
        throw EfsScriptError(_(QStringLiteral("Neznámá funkce '%1'")).arg(name), 0, 0);
    // Globals of an earlier run are kept, so the function sees what the main block or the last
    // call left in them.
    if (!m_globals)
        prepareRun();
    RunScope run(*this, *m_globals);
    try {
        return fs::callFunc(*f, run.c, args);
    } catch (const EfsTerminated& e) {
        setError(e.Message(), run.c.errLine, run.c.errCol);
        throw EfsTerminated(e.Message(), run.c.errLine, run.c.errCol);
    } catch (const EfsScriptError& e) {
        const int line = e.line() ? e.line() : run.c.errLine;
        const int col = e.line() ? e.col() : run.c.errCol;
        setError(e.Message(), line, col);
        throw EfsScriptError(e.Message(), line, col);
    }
}

std::vector<std::pair<QString, int>> TfsScript::ScriptFunctions() const
{
    std::vector<std::pair<QString, int>> out;
    if (!m_program)
        return out;
    // Routines nested in others have a level above 0 and are left out.
    for (const auto& f : m_program->funcs)
        if (f->level == 0 && f->defined)
            out.emplace_back(f->name, int(f->params.size()));
    return out;
}

TfsDialogService* TfsScript::DialogService() const
{
    // The parent's dialog service is not consulted.
    return m_dialogs ? m_dialogs : g_defaultDialogs.load();
}

void TfsScript::SetDefaultDialogService(TfsDialogService* dialogs) { g_defaultDialogs.store(dialogs); }

// Lists names from the script outwards. A name in both the script and its parent appears once,
// with the nearer entry, which is also the one findFunc returns.
std::vector<TfsMethodInfo> TfsScript::Methods() const
{
    std::vector<TfsMethodInfo> out;
    QSet<QString> seen;
    for (const TfsScript* s = this; s; s = s->Parent()) {
        for (const QString& low : s->registry().funcOrder) {
            if (seen.contains(low))
                continue;
            seen.insert(low);
            const auto& f = *s->registry().funcs.value(low);
            out.push_back({f.sig.name, f.text, f.category, f.description});
        }
    }
    return out;
}

std::vector<TfsVariableInfo> TfsScript::Variables() const
{
    std::vector<TfsVariableInfo> out;
    QSet<QString> seen;
    for (const TfsScript* s = this; s; s = s->Parent()) {
        for (const QString& low : s->registry().varOrder) {
            if (seen.contains(low))
                continue;
            seen.insert(low);
            const auto& v = s->registry().vars.value(low);
            out.push_back({v.name, v.t->name, v.isConst});
        }
    }
    return out;
}

QStringList TfsScript::Types() const
{
    QStringList out = {QStringLiteral("Integer"), QStringLiteral("Byte"),     QStringLiteral("Word"),
                       QStringLiteral("Longint"), QStringLiteral("Cardinal"), QStringLiteral("Int64"),
                       QStringLiteral("Char"),    QStringLiteral("String"),   QStringLiteral("Boolean"),
                       QStringLiteral("Extended"), QStringLiteral("Double"),  QStringLiteral("Single"),
                       QStringLiteral("Float"),   QStringLiteral("Currency"), QStringLiteral("TDateTime"),
                       QStringLiteral("Variant"), QStringLiteral("TModalResult")};
    // Names are compared by case here, and registered types follow in hash order, so sort the list
    // if the order matters.
    for (const TfsScript* s = this; s; s = s->Parent())
        for (const auto& t : s->registry().types)
            if (!out.contains(t->name))
                out.append(t->name);
    return out;
}
