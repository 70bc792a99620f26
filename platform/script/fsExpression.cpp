/*
 * Compiles expression texts and evaluates them against a host that supplies the values of names
 * and aggregates. TfsExpression holds one compiled program and passes the host to its nodes
 * through an adapter in the run context. TfsExpressionEvaluator caches such programs and acts as
 * their host itself: it tries its own variables first, evaluating their texts recursively, then
 * turns to the outer host. fsEvaluate is the variant for texts that refer to no names.
 */
#include "platform/script/fsExpression.h"

#include "platform/script/fsOps.h"
#include "platform/os/Translation.h"

namespace fs {

TfsVariant RefE::v(Ctx& c)
{
    if (!c.host)
        runError(_(QStringLiteral("Odkaz '%1' lze použít jen ve výrazu sestavy")).arg(name));
    return c.host->reference(dataSet, name);
}

// The argument node goes to the host unevaluated, together with its source text, so the host
// decides when and how often to compute it.
TfsVariant AggregateE::v(Ctx& c)
{
    if (!c.host)
        runError(_(QStringLiteral("Funkci %1 lze použít jen ve výrazu sestavy")).arg(function));
    return c.host->aggregate(function, band, arg.get(), c, argumentText);
}

namespace {

class HostAdapter : public ExprHost {
public:
    explicit HostAdapter(TfsExpressionHost& host) : m_host(host) {}
    TfsVariant reference(const QString& dataSet, const QString& name) override
    {
        return m_host.GetValue(dataSet, name);
    }
    TfsVariant aggregate(const QString& function, const QString& band, Expr* argument, Ctx& c,
                         const QString& argumentText) override
    {
        // The callback captures the context by reference, so a host must not keep it beyond the
        // evaluation that passed it in.
        return m_host.Aggregate(function, band, [argument, &c] { return argument->v(c); }, argumentText);
    }

private:
    TfsExpressionHost& m_host;
};

} // namespace

} // namespace fs

TfsVariant TfsExpressionHost::Aggregate(const QString& function, const QString&, const std::function<TfsVariant()>&,
                                        const QString&)
{
    throw EfsScriptError(_(QStringLiteral("Funkce %1 zde není k dispozici")).arg(function), 0, 0);
}

TfsExpression::TfsExpression(const TfsScript* parent) : m_unit(parent) {}

TfsExpression::~TfsExpression() = default;

bool TfsExpression::Compile(const QString& text)
{
    // Dropping the old program first means a failed compilation leaves none behind, and Evaluate
    // then throws the message stored here.
    m_program.reset();
    m_errorMsg.clear();
    m_errorPos.clear();
    fs::CompileOptions options;
    options.expression = true;
    try {
        m_program = fs::compile(text, m_unit, options);
    } catch (const EfsScriptError& e) {
        m_errorMsg = e.Message();
        m_errorPos = e.position();
        return false;
    }
    return true;
}

TfsVariant TfsExpression::Evaluate(TfsExpressionHost& host)
{
    if (!m_program)
        throw EfsScriptError(m_errorMsg.isEmpty() ? _(QStringLiteral("Výraz není přeložen")) : m_errorMsg, 0, 0);
    fs::HostAdapter adapter(host);
    fs::Ctx c;
    c.stop = &m_unit.terminateFlag();
    c.script = &m_unit;
    c.host = &adapter;
    c.stackFloor = fs::threadStackFloor();
    // Global slots are built anew for each evaluation, first by type and then from the compiled
    // initial values, so nothing assigned in one run reaches the next. The vector must outlive the
    // call of e.v(c), since the context holds a bare pointer into it.
    std::vector<TfsVariant> globals(m_program->globalTypes.size());
    for (size_t k = 0; k < globals.size(); ++k)
        fs::initSlot(globals[k], *m_program->globalTypes[k]);
    for (auto& [slot, value] : m_program->globalInit)
        fs::assignValue(globals[size_t(slot)], value);
    c.globals = globals.data();
    fs::Expr& e = *m_program->expr;
    try {
        return e.v(c);
    } catch (const EfsScriptError& err) {
        // Hosts throw with position 0, 0 because they don't know where in the text they were
        // called from. Such an error gets the position of the root node; one that already has a
        // line passes unchanged.
        if (err.line())
            throw;
        throw EfsScriptError(err.Message(), e.line, e.col);
    }
}

TfsExpressionEvaluator::TfsExpressionEvaluator(TfsExpressionHost* host, const TfsScript* parent)
    : m_host(host), m_parent(parent)
{
}

TfsExpressionEvaluator::~TfsExpressionEvaluator() = default;

// Stores the text without compiling it, so a syntax error shows up when the variable is first
// read. Setting a name again, in any letter case, replaces its text.
void TfsExpressionEvaluator::SetVariable(const QString& name, const QString& expression)
{
    m_variables.insert(name.toLower(), expression);
}

bool TfsExpressionEvaluator::HasVariable(const QString& name) const { return m_variables.contains(name.toLower()); }

// The compiled programs stay cached: they are keyed by text and look their references up during
// evaluation, so they don't depend on the variables.
void TfsExpressionEvaluator::ClearVariables() { m_variables.clear(); }

// A text that fails to compile is not cached, so each use compiles it again and throws again.
TfsExpression& TfsExpressionEvaluator::compiled(const QString& text)
{
    auto it = m_cache.find(text);
    if (it == m_cache.end()) {
        auto e = std::make_shared<TfsExpression>(m_parent);
        if (!e->Compile(text))
            throw EfsScriptError(QStringLiteral("%1 na %2!").arg(e->ErrorMsg(), e->ErrorPos()), 0, 0);
        it = m_cache.insert(text, e);
    }
    return **it;
}

TfsVariant TfsExpressionEvaluator::Evaluate(const QString& expression)
{
    // Keep the entry alive even if a nested evaluation adds to the cache.
    auto it = m_cache.constFind(expression);
    std::shared_ptr<TfsExpression> e;
    if (it == m_cache.constEnd()) {
        compiled(expression);
        e = m_cache.value(expression);
    } else {
        e = *it;
    }
    // Passing itself as the host is what lets variables refer to other variables.
    return e->Evaluate(*this);
}

TfsVariant TfsExpressionEvaluator::GetValue(const QString& dataSet, const QString& name)
{
    if (dataSet.isEmpty()) {
        const QString low = name.toLower();
        auto it = m_variables.constFind(low);
        if (it != m_variables.constEnd()) {
            // The list holds the variables now being expanded. If a is defined as b and b as a,
            // reading a makes it [a, b], and the second lookup of a throws instead of recursing
            // without end.
            if (m_evaluating.contains(low))
                throw EfsScriptError(_(QStringLiteral("Proměnná '%1' odkazuje sama na sebe")).arg(name), 0, 0);
            const QString text = *it;
            // An empty text is a category heading, not a value.
            if (text.trimmed().isEmpty())
                return TfsVariant(QString());
            m_evaluating.append(low);
            // Removes the name on exceptions too; otherwise a failed variable would be reported as
            // self-referencing on its next read.
            struct Pop {
                QStringList& l;
                ~Pop() { l.removeLast(); }
            } pop{m_evaluating};
            return Evaluate(text);
        }
    }
    if (!m_host)
        throw EfsScriptError(_(QStringLiteral("Neznámá proměnná '%1'")).arg(name), 0, 0);
    return m_host->GetValue(dataSet, name);
}

TfsVariant TfsExpressionEvaluator::Aggregate(const QString& function, const QString& band,
                                             const std::function<TfsVariant()>& argument,
                                             const QString& argumentText)
{
    if (!m_host)
        return TfsExpressionHost::Aggregate(function, band, argument, argumentText);
    return m_host->Aggregate(function, band, argument, argumentText);
}

// Replaces each bracketed expression with its value as text: in "Sum: [1+2]." the bracket opens at
// 5 and closes at 9, so "1+2" is evaluated and copying resumes at 10. Results are not expanded
// again.
QString TfsExpressionEvaluator::ExpandText(const QString& text)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            out += c;
            ++i;
            continue;
        }
        // Find the matching bracket outside quoted texts.
        int depth = 0;
        QChar quote;
        qsizetype j = i;
        for (; j < n; ++j) {
            const QChar d = text.at(j);
            // Brackets inside quotes don't count: in [f(']')] the first ] is text and the last one
            // closes. A doubled quote closes and reopens the text, which leaves the state right.
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                continue;
            }
            if (d == QLatin1Char('\'') || d == QLatin1Char('"'))
                quote = d;
            else if (d == QLatin1Char('['))
                ++depth;
            else if (d == QLatin1Char(']') && --depth == 0)
                break;
        }
        // Without a matching bracket the rest is copied as it stands, including the opening
        // bracket.
        if (j >= n) {
            out += text.mid(i);
            break;
        }
        const QString expr = text.mid(i + 1, j - i - 1);
        out += Evaluate(expr).toString();
        i = j + 1;
    }
    return out;
}

namespace {

class NoNames : public TfsExpressionHost {
public:
    TfsVariant GetValue(const QString&, const QString& name) override
    {
        throw EfsScriptError(_(QStringLiteral("Neznámá proměnná '%1'")).arg(name), 0, 0);
    }
};

} // namespace

QVariant fsEvaluate(const QString& expression)
{
    // Templates repeat the same few expressions for every record.
    thread_local QHash<QString, std::shared_ptr<TfsExpression>> cache;
    auto it = cache.constFind(expression);
    std::shared_ptr<TfsExpression> e;
    if (it != cache.constEnd()) {
        e = *it;
    } else {
        e = std::make_shared<TfsExpression>();
        if (!e->Compile(expression))
            throw EfsScriptError(QStringLiteral("%1 na %2!").arg(e->ErrorMsg(), e->ErrorPos()), 0, 0);
        // The whole cache is dropped once it holds 513 entries, which bounds its size; the
        // expression in hand survives because e shares ownership.
        if (cache.size() > 512)
            cache.clear();
        cache.insert(expression, e);
    }
    NoNames none;
    const TfsVariant v = e->Evaluate(none);
    // A date and time is returned as its plain number instead of going through toQVariant.
    return v.type == TfsVType::DateTime ? QVariant(v.d) : v.toQVariant();
}
