/*
 * Runs a report's script while the report is prepared, and evaluates the report's expressions with
 * the same engine. The script classes are registered once in the global unit, and a factory makes
 * a host for a report. Start declares the report's objects as script variables, compiles and runs
 * the script; Event, Evaluate and Stop then enter it, and Finish puts the stored properties back.
 * The registered members hold no report of their own: they find the running host through a
 * thread-local pointer, which each of those entries sets first. Property access from scripts goes
 * to the components' stored texts, converted in both directions.
 */
#include "platform/report/script/ReportScript.h"

#include "foundation/Picture.h"
#include "platform/data/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/data/ReportDataComponents.h"
#include "platform/script/data/fsDBRTTI.h"
#include "platform/script/fsExpression.h"
#include "platform/script/fsScript.h"
#include "platform/os/Translation.h"

#include <QHash>
#include <QRegularExpression>

#include <deque>
#include <map>
#include <mutex>

namespace {

class ReportScriptHost;

// Handlers run on the thread that prepares; each entry into the script
// names the host it runs for.
thread_local ReportScriptHost* t_host = nullptr;

// Makes a host current for one block and then restores the previous one, also when an exception
// leaves the block. Restoring instead of clearing matters because entries nest: an event handler
// can evaluate an expression and must still find its host afterwards.
struct HostScope {
    ReportScriptHost* saved;
    explicit HostScope(ReportScriptHost* h)
        : saved(t_host)
    {
        t_host = h;
    }
    ~HostScope() { t_host = saved; }
};

// Throws a script error instead of returning null, so callers need no check. The position 0, 0
// means that no source line is known; ScriptError then leaves the position out of the message.
ReportScriptHost& CurrentHost()
{
    if (!t_host)
        throw EfsScriptError(_(QStringLiteral("Objekty sestavy jsou dostupné jen při přípravě sestavy")), 0, 0);
    return *t_host;
}

// A group of stored properties under one prefix (Frame, Font).
struct PropertyGroup {
    TfrxComponent* Owner = nullptr;
    QString Prefix;
};

// Guards the map of lenders. The static is local to the function, so it is built on first use,
// whatever the order in which other static objects start.
std::mutex& LenderMutex()
{
    static std::mutex m;
    return m;
}

// Keyed by the report's address. An entry stays until an empty lender is set for the same report.
std::map<const TfrxReport*, TfrxScriptLender>& Lenders()
{
    static std::map<const TfrxReport*, TfrxScriptLender> m;
    return m;
}

// Returns a copy, so the lender runs after the lock is released. A lender that called
// FrxSetScriptLender under the lock would block on the mutex.
TfrxScriptLender LenderOf(const TfrxReport& report)
{
    std::lock_guard lock(LenderMutex());
    auto it = Lenders().find(&report);
    return it == Lenders().end() ? TfrxScriptLender() : it->second;
}

// Stored texts read back as the values a script expects.
TfsVariant FromStored(const QString& text)
{
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return TfsVariant(true);
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return TfsVariant(false);
    bool ok = false;
    // Integers are tried before floats, so 12 reads as an Integer and 12.5 as a Float. Text that
    // fits neither, the empty text included, stays a String.
    const qint64 i = text.toLongLong(&ok);
    if (ok)
        return TfsVariant(i);
    const double d = text.toDouble(&ok);
    if (ok)
        return TfsVariant(d);
    return TfsVariant(text);
}

// The way back from FromStored, though the type is not always kept: the Float 2.0 is written as 2
// and reads back as an Integer. Dates are written as their plain number. Fifteen digits hide
// binary noise, so 0.1 + 0.2 is stored as 0.3.
QString ToStored(const TfsVariant& v)
{
    switch (v.type) {
    case TfsVType::Boolean:
        return v.b ? QStringLiteral("True") : QStringLiteral("False");
    case TfsVType::Integer:
        return QString::number(v.i);
    case TfsVType::Float:
    case TfsVType::DateTime:
        return QString::number(v.d, 'g', 15);
    default:
        return v.toString();
    }
}

// The position in each array is the number that the script constants haLeft, vaTop and the others
// carry. Both the order here and the numbers in RegisterClasses have to change together, since
// ReadProperty and WriteProperty convert by index.
const char* const kHAlign[] = { "haLeft", "haRight", "haCenter", "haBlock" };
const char* const kVAlign[] = { "vaTop", "vaBottom", "vaCenter" };

// Defaults of properties that templates leave out.
TfsVariant DefaultOf(const TfrxComponent& c, const QString& name)
{
    if (name.compare(QLatin1String("Visible"), Qt::CaseInsensitive) == 0)
        return TfsVariant(true);
    if (name.compare(QLatin1String("Color"), Qt::CaseInsensitive) == 0)
        return TfsVariant(qint64(frxClNone));
    if (name.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
        return TfsVariant(QString());
    Q_UNUSED(c);
    // Any other name gives an empty text and no error, so a script can read a property that the
    // template does not store.
    return TfsVariant(QString());
}

// Script names ignore case. A name that is not stored yet comes back as given, so a write then
// adds the property in the script's spelling.
QString StoredName(const TfrxComponent& c, const QString& name)
{
    // The stored spelling wins, so a write keeps the property in its place.
    for (const auto& [k, v] : c.Props())
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    return name;
}

// Reads one property as a script value. The steps go from the special to the general: a memo's
// text, a property that is not stored, the alignment words, a name, and last the guess by content
// in FromStored.
TfsVariant ReadProperty(TfrxComponent& c, const QString& name)
{
    // A memo's text comes from its own accessor, so it is returned as a String even when it reads
    // 123 or True.
    if (auto* m = dynamic_cast<TfrxMemoView*>(&c))
        if (name.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0)
            return TfsVariant(m->Text());
    const QString key = StoredName(c, name);
    if (!c.HasProp(key))
        return DefaultOf(c, name);
    const QString text = c.Prop(key);
    // The stored value decides here, not the property's name. A text of haCenter reads as 2, which
    // a script can compare with the constant haCenter.
    for (int i = 0; i < 4; ++i)
        if (text == QLatin1String(kHAlign[i]))
            return TfsVariant(qint64(i));
    for (int i = 0; i < 3; ++i)
        if (text == QLatin1String(kVAlign[i]))
            return TfsVariant(qint64(i));
    // Keeps a component's name a text; FromStored would turn a name made of digits into a number.
    if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
        return TfsVariant(text);
    return FromStored(text);
}

// Writes one property from a script value. Names are refused because AddObjects has declared the
// script's variables under them, and a renamed object would no longer match its variable.
void WriteProperty(TfrxComponent& c, const QString& name, const TfsVariant& value)
{
    if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0)
        throw EfsScriptError(_(QStringLiteral("Název objektu sestavy nelze ve skriptu změnit")), 0, 0);
    if (auto* m = dynamic_cast<TfrxMemoView*>(&c))
        if (name.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0) {
            m->SetText(value.toString());
            return;
        }
    const QString key = StoredName(c, name);
    // HAlign := haCenter arrives as the Integer 2 and is stored as the word haCenter. The range
    // check keeps the index inside the array; a number outside it, or a value of another type,
    // falls through to ToStored.
    if (key.compare(QLatin1String("HAlign"), Qt::CaseInsensitive) == 0 && value.type == TfsVType::Integer
        && value.i >= 0 && value.i < 4) {
        c.SetProp(key, QLatin1String(kHAlign[value.i]));
        return;
    }
    if (key.compare(QLatin1String("VAlign"), Qt::CaseInsensitive) == 0 && value.type == TfsVType::Integer
        && value.i >= 0 && value.i < 3) {
        c.SetProp(key, QLatin1String(kVAlign[value.i]));
        return;
    }
    c.SetProp(key, ToStored(value));
}

// Picks the script class for a component: its own class name when that is registered, otherwise
// the nearest registered base. The band test stands before the view test so that an object that is
// both gets the narrower class. The last resort, TfrxComponent, still gives access to the stored
// properties through its fallback.
QString ScriptClassOf(const TfsScript& unit, const TfrxComponent& c)
{
    if (unit.FindClass(c.ClassName()))
        return c.ClassName();
    if (dynamic_cast<const TfrxBand*>(&c))
        return QStringLiteral("TfrxBand");
    if (dynamic_cast<const TfrxView*>(&c))
        return QStringLiteral("TfrxView");
    if (dynamic_cast<const TfrxReportPage*>(&c))
        return QStringLiteral("TfrxReportPage");
    if (dynamic_cast<const TfrxADOQuery*>(&c))
        return QStringLiteral("TfrxADOQuery");
    return QStringLiteral("TfrxComponent");
}

QString ScriptError(const EfsScriptError& e)
{
    if (e.line() > 0)
        return _(QStringLiteral("Chyba ve skriptu sestavy: %1 na %2")).arg(e.Message(), e.position());
    return _(QStringLiteral("Chyba ve skriptu sestavy: %1")).arg(e.Message());
}

// Serves two callers. As TfrxScriptHost it takes the events and expressions of a preparation; as
// TfsExpressionHost it supplies the names and aggregates that a compiled expression asks for. It
// keeps a reference to the report, so the report has to outlive it.
class ReportScriptHost : public TfrxScriptHost, public TfsExpressionHost {
public:
    explicit ReportScriptHost(TfrxReport& report)
        : m_rep(report)
        , m_script(&fsGlobalUnit())
        , m_scope(&fsGlobalUnit())
    {
    }

    TfsScript& Script() { return m_script; }
    TfrxReport& Rep() { return m_rep; }
    // The engine is known only from Start to Finish. Outside that span this throws, so members
    // that need a running preparation end in a script error and not in a null pointer.
    TfrxEngine& Eng()
    {
        if (!m_engine)
            throw EfsScriptError(_(QStringLiteral("Sestava se nepřipravuje")), 0, 0);
        return *m_engine;
    }

    // The order of steps matters: the snapshot comes before any script code, the variables before
    // Compile because the script may name them, and the routines after Compile because only then
    // are they known.
    void Start(TfrxEngine& engine) override
    {
        HostScope scope(this);
        m_engine = &engine;
        // Taken before the script can change anything, so that Finish can return the template to
        // the state it had here.
        Snapshot(m_rep);
        m_script.SetLines(m_rep.ScriptText());
        m_script.SetExpressionHost(this);
        AddObjects(m_rep);
        m_script.AddVariable(QStringLiteral("Report"), QStringLiteral("TfrxReport"),
            TfsVariant::Object(m_script.AddObject(&m_rep, m_script.FindClass(QStringLiteral("TfrxReport")))));
        m_script.AddVariable(QStringLiteral("Engine"), QStringLiteral("TfrxEngine"),
            TfsVariant::Object(m_script.AddObject(&engine, m_script.FindClass(QStringLiteral("TfrxEngine")))));
        // The owner's extra variables also have to be declared before Compile.
        if (TfrxScriptLender lender = LenderOf(m_rep))
            lender(m_script);
        if (!m_script.Compile())
            throw ERepError(
                _(QStringLiteral("Chyba ve skriptu sestavy: %1 na %2")).arg(m_script.ErrorMsg(), m_script.ErrorPos()));
        // The script's own routines serve the report's expressions too.
        for (const auto& routine : m_script.ScriptFunctions()) {
            const QString name = routine.first;
            const int count = routine.second;
            m_routines.insert(name.toLower());
            QStringList params;
            // Builds a declaration with untyped arguments. A routine Foo with two of them becomes
            // function Foo(A1: Variant; A2: Variant): Variant, and one without arguments gets no
            // brackets. Procedures are declared as functions too.
            for (int i = 0; i < count; ++i)
                params << QStringLiteral("A%1: Variant").arg(i + 1);
            const QString sig = params.isEmpty()
                ? QStringLiteral("function %1: Variant").arg(name)
                : QStringLiteral("function %1(%2): Variant").arg(name, params.join(QStringLiteral("; ")));
            // The name is captured by value because the lambda outlives this pass of the loop. The
            // call goes back into m_script, so an expression sees the same global variables as the
            // event handlers do.
            m_scope.AddMethod(sig, [this, name](TfsMethodHelper& h) { return m_script.CallFunction(name, h.Params); });
        }
        // The script's body runs before OnStartReport, so what it sets up is ready for that
        // handler and for all later events.
        Run([&] { m_script.Execute(); });
        // The property holds the name of a procedure; blank text means that there is no handler.
        const QString onStart = m_rep.Prop(QStringLiteral("OnStartReport")).trimmed();
        if (!onStart.isEmpty())
            Call(m_rep, onStart);
    }

    // The script with the report's objects, without a preparation.
    bool CompileOnly(QString* error)
    {
        m_script.SetLines(m_rep.ScriptText());
        m_script.SetExpressionHost(this);
        // The engine is not set here, so AddObjects declares the template's objects and stops
        // before the engine's data sets.
        AddObjects(m_rep);
        m_script.AddVariable(QStringLiteral("Report"), QStringLiteral("TfrxReport"),
            TfsVariant::Object(m_script.AddObject(&m_rep, m_script.FindClass(QStringLiteral("TfrxReport")))));
        // Handle 0 is the null object. It lets a script that mentions Engine compile although no
        // engine exists.
        m_script.AddVariable(QStringLiteral("Engine"), QStringLiteral("TfrxEngine"), TfsVariant::Object(0));
        if (m_script.Compile())
            return true;
        // The caller may pass null when only the yes or no matters.
        if (error)
            *error = QStringLiteral("%1 na %2").arg(m_script.ErrorMsg(), m_script.ErrorPos());
        return false;
    }

    // Runs one handler for a component. A procedure name that the script does not have ends in an
    // ERepError that names the component.
    void Event(TfrxComponent& sender, const QString& procedure) override
    {
        HostScope scope(this);
        Call(sender, procedure);
    }

    QVariant Evaluate(const QString& expression) override
    {
        HostScope scope(this);
        // The cache is keyed by the exact text of the expression, so one that is repeated for each
        // record compiles once. A text that fails to compile is not stored and throws again at
        // each call.
        auto it = m_cache.find(expression);
        if (it == m_cache.end()) {
            auto e = std::make_shared<TfsExpression>(&m_scope);
            if (!e->Compile(expression))
                throw ERepError(QStringLiteral("%1 na %2").arg(e->ErrorMsg(), e->ErrorPos()));
            it = m_cache.insert(expression, e);
        }
        // Holds its own reference from here on. Evaluation can come back into this method through
        // Calc and insert into the cache, which may move the entries and leave the iterator
        // invalid.
        std::shared_ptr<TfsExpression> e = *it;
        // Aggregate receives only a function, a band and an argument, and needs the text of the
        // running expression to find the matching key. The text is therefore kept on a stack.
        m_expressions.push_back(expression);
        // Removes the entry on every way out, exceptions included, so the stack always matches the
        // evaluations in progress.
        struct Pop {
            QStringList& l;
            ~Pop() { l.removeLast(); }
        } pop { m_expressions };
        try {
            return e->Evaluate(*this).toQVariant();
        } catch (const EfsScriptError& err) {
            throw ERepError(err.line() ? QStringLiteral("%1 na %2").arg(err.Message(), err.position()) : err.Message());
        }
    }

    // Answers for variables that the script has set. On false the value is left untouched, and the
    // caller can look elsewhere.
    bool Variable(const QString& name, QVariant& value) override
    {
        auto it = m_vars.constFind(name.toLower());
        if (it == m_vars.constEnd())
            return false;
        value = *it;
        return true;
    }

    // Keys are lower-cased here and in Variable, so Total and TOTAL are one variable. A second
    // write replaces the first.
    void SetVar(const QString& name, const QVariant& value) { m_vars.insert(name.toLower(), value); }

    // Asks the engine's context and not m_vars alone, so the names the context knows can be read
    // too. This also means it works only during a preparation.
    QVariant GetVar(const QString& name)
    {
        QVariant v;
        if (Eng().Context().NamedValue(name, v))
            return v;
        throw EfsScriptError(_(QStringLiteral("Neznámá proměnná sestavy '%1'")).arg(name), 0, 0);
    }

    // Runs OnStopReport. It has to come before Finish, which drops the engine and undoes the
    // property changes that the handler may still want to see.
    void Stop() override
    {
        HostScope scope(this);
        const QString onStop = m_rep.Prop(QStringLiteral("OnStopReport")).trimmed();
        if (!onStop.isEmpty())
            Call(m_rep, onStop);
    }

    // Undoes what the script did to the template, so the next preparation starts from the stored
    // design. It uses the pointers taken in Snapshot, so those components must still exist.
    void Finish() override
    {
        for (auto& [c, props] : m_saved) {
            // Clearing first removes properties that the script added. The saved ones are then
            // written back in their old order.
            c->ClearProps();
            for (const auto& [k, v] : props)
                c->SetProp(k, v);
            // The image set by the script is kept outside the stored properties, so it needs its
            // own reset.
            if (auto* p = dynamic_cast<TfrxPictureView*>(c))
                p->ScriptImage = QImage();
        }
        m_saved.clear();
        m_engine = nullptr;
    }

    void Terminate() override { m_script.Terminate(); }

    // Expression references: fields first, then report and system values,
    // the script's own variables, and the report's objects' properties.
    TfsVariant GetValue(const QString& dataSet, const QString& name) override
    {
        TfrxExpressionContext& ctx = Eng().Context();
        QVariant v;
        if (!dataSet.isEmpty()) {
            // With a qualifier, a field of that data set wins over an object of the same name.
            // Memo1."Width" therefore reads the property of Memo1 only when the context finds no
            // such field.
            if (ctx.FieldValue(dataSet, name, v))
                return TfsVariant::fromQVariant(v);
            if (TfrxComponent* c = m_rep.FindObject(dataSet))
                return ReadProperty(*c, name);
            throw EfsScriptError(_(QStringLiteral("Neznámé pole %1.\"%2\"")).arg(dataSet, name), 0, 0);
        }
        if (ctx.NamedValue(name, v))
            return TfsVariant::fromQVariant(v);
        // An Unassigned result counts as not found, so the lookup goes on to the error below.
        const TfsVariant own = m_script.GetVariable(name);
        if (own.type != TfsVType::Unassigned)
            return own;
        throw EfsScriptError(_(QStringLiteral("Neznámá proměnná '%1'")).arg(name), 0, 0);
    }

    // Does not compute anything; the callback for the argument stays unused. The engine's context
    // holds the totals under keys, and the key comes from matching this call against the
    // aggregates found in the texts on the expression stack.
    TfsVariant Aggregate(const QString& function, const QString& band, const std::function<TfsVariant()>&,
        const QString& argumentText) override
    {
        // White space is removed on both sides before comparing, because the parsed argument may
        // be spaced differently: A * 2 and A*2 have to match.
        const QString wanted = QString(argumentText).remove(QRegularExpression(QStringLiteral("\\s")));
        QString key;
        // The innermost expression is searched first, then the ones around it. The loop ends as
        // soon as a key is found.
        for (auto it = m_expressions.crbegin(); it != m_expressions.crend() && key.isEmpty(); ++it)
            for (const TfrxAggregateCall& call : FrxFindAggregates(*it))
                if (call.Function.compare(function, Qt::CaseInsensitive) == 0
                    && call.BandName.compare(band, Qt::CaseInsensitive) == 0
                    && (wanted.isEmpty()
                        || QString(call.Expression).remove(QRegularExpression(QStringLiteral("\\s"))) == wanted)) {
                    key = call.Key;
                    break;
                }
        QVariant v;
        // Two cases share the error: no expression on the stack contains this call, or the context
        // has no value for its key at this point.
        if (key.isEmpty() || !Eng().Context().AggregateValue(key, v))
            throw EfsScriptError(
                _(QStringLiteral("Funkce %1 nad pásem %2 zde není k dispozici")).arg(function, band), 0, 0);
        return TfsVariant::fromQVariant(v);
    }

    // Returns the same object for the same owner and prefix, so reading Memo1.Font in a loop does
    // not pile up groups. The pointer is handed to the script and has to stay valid as more groups
    // are added.
    PropertyGroup* Group(TfrxComponent* owner, const QString& prefix)
    {
        for (PropertyGroup& g : m_groups)
            if (g.Owner == owner && g.Prefix == prefix)
                return &g;
        m_groups.push_back({ owner, prefix });
        return &m_groups.back();
    }

    // Creates the picture on first use and keeps it for the life of the host. It starts empty; the
    // image stored in the template is not copied in.
    TPicture* PictureOf(TfrxPictureView* view)
    {
        auto& p = m_pictures[view];
        if (!p)
            p = std::make_unique<TPicture>();
        return p.get();
    }

    // What the script put into a picture view's picture prints.
    void PictureChanged(TPicture* picture)
    {
        // Finds the view by the address of its picture. A picture that belongs to no view matches
        // nothing, and nothing changes.
        for (auto& [view, p] : m_pictures)
            if (p.get() == picture)
                view->ScriptImage = picture->image();
    }

    // Wraps a data set for the script; null becomes the null object. If the data set belongs to a
    // query in the template, the query component is wrapped in its place, so the script also gets
    // SQL, Open and Params. DataSetOf later finds the way back from the query to its data set.
    TfsVariant DataSetObject(TfrxDataSet* ds)
    {
        if (!ds)
            return TfsVariant::Object(0);
        if (TfrxComponent* c = m_rep.FindObject(ds->Name()))
            if (dynamic_cast<TfrxADOQuery*>(c))
                return TfsVariant::Object(m_script.AddObject(c, m_script.FindClass(QStringLiteral("TfrxADOQuery"))));
        return TfsVariant::Object(m_script.AddObject(ds, m_script.FindClass(QStringLiteral("TfrxDBDataset"))));
    }

    // Opens the template's own query on the report's default database,
    // its parameters evaluated at the current record.
    void OpenQuery(TfrxADOQuery& q)
    {
        // Throws outside a preparation, so a query is opened only while there is a current record
        // context to evaluate its parameters in.
        TfrxExpressionContext& ctx = Eng().Context();
        q.OpenDataSet(m_rep, [&ctx](const QString& e) { return FrxEvaluate(e, ctx); });
    }

private:
    // Turns script errors into ERepError with the position in the text. Other exceptions pass
    // through unchanged.
    template <class F> void Run(F&& f)
    {
        try {
            f();
        } catch (const EfsScriptError& e) {
            throw ERepError(ScriptError(e));
        }
    }

    // Calls a script procedure with the component as its only argument. The name is checked first,
    // without case, so a missing handler gives a message with the component's name.
    void Call(TfrxComponent& sender, const QString& procedure)
    {
        if (!m_routines.contains(procedure.toLower()))
            throw ERepError(_(QStringLiteral("%1: ve skriptu sestavy chybí procedura %2")).arg(sender.Name(), procedure));
        // Objects declared in AddObjects already have a handle. One without a name, or one left
        // out there, gets its handle on its first event and reuses it afterwards.
        qint64 handle = m_script.FindHandle(&sender);
        if (!handle)
            handle = m_script.AddObject(&sender, m_script.FindClass(ScriptClassOf(m_script, sender)));
        Run([&] { m_script.CallFunction(procedure, { TfsVariant::Object(handle) }); });
    }

    // Saves a component and then everything below it. Only pointers are kept, so the tree must not
    // lose components before Finish.
    void Snapshot(TfrxComponent& c)
    {
        m_saved.emplace_back(&c, c.Props());
        for (int i = 0; i < c.ChildCount(); ++i)
            Snapshot(*c.Child(i));
    }

    // Declares a variable for each named component below the given one, at any depth. Names count
    // without case, and the first object met keeps the name; later ones with the same name are
    // passed over.
    void AddObjects(TfrxComponent& c)
    {
        for (int i = 0; i < c.ChildCount(); ++i) {
            TfrxComponent* child = c.Child(i);
            const QString name = child->Name();
            if (!name.isEmpty() && child->Known() && !m_named.contains(name.toLower())) {
                m_named.insert(name.toLower());
                const QString cls = ScriptClassOf(m_script, *child);
                m_script.AddVariable(name, cls, TfsVariant::Object(m_script.AddObject(child, m_script.FindClass(cls))));
            }
            // Runs for skipped children as well, since an unnamed or unknown component can contain
            // named ones.
            AddObjects(*child);
        }
        // Only the outermost call, the one for the report itself, goes on to the data sets. By
        // then all template objects have taken their names, so a data set never displaces one of
        // them.
        if (&c != &m_rep || !m_engine)
            return;
        // Data sources the owner added, by their component names.
        for (const QString& dsName : DataSetNames())
            if (TfrxDataSet* ds = m_engine->FindDataSet(dsName))
                if (!ds->Name().isEmpty() && !m_named.contains(ds->Name().toLower())) {
                    m_named.insert(ds->Name().toLower());
                    // The variable is typed as TfrxDBDataset even when DataSetObject returns a
                    // query; the script's TfrxADOQuery descends from that class, so both fit.
                    m_script.AddVariable(ds->Name(), QStringLiteral("TfrxDBDataset"), DataSetObject(ds));
                }
    }

    // Names of data sources that templates refer to by band or by view.
    QStringList DataSetNames() const
    {
        QStringList names;
        // A lambda cannot call itself by name, hence the std::function. Each name is listed once,
        // in the order of the tree.
        std::function<void(const TfrxComponent&)> walk = [&](const TfrxComponent& c) {
            for (const QString& key : { QStringLiteral("DataSet"), QStringLiteral("DataSetName") })
                if (c.HasProp(key) && !names.contains(c.Prop(key)))
                    names << c.Prop(key);
            for (int i = 0; i < c.ChildCount(); ++i)
                walk(*c.Child(i));
        };
        walk(m_rep);
        return names;
    }

    TfrxReport& m_rep;
    // Not owned; null before Start and after Finish.
    TfrxEngine* m_engine = nullptr;
    // Holds the compiled script and the handles of the objects given to it.
    TfsScript m_script;
    TfsScript m_scope; // what expressions see beyond the global unit
    QHash<QString, std::shared_ptr<TfsExpression>> m_cache;
    // Expressions in evaluation, the innermost last.
    QStringList m_expressions;
    // Values set through Variables or Set, under lower-cased names.
    QHash<QString, QVariant> m_vars;
    // Lower-cased names already declared as script variables.
    QSet<QString> m_named;
    QSet<QString> m_routines; // lower-cased names of the script's routines
    // Each component with its properties at Start, in stored order.
    std::vector<std::pair<TfrxComponent*, QList<QPair<QString, QString>>>> m_saved;
    // A deque, because adding at its end leaves pointers to earlier elements valid; a vector could
    // move them while the script still holds them.
    std::deque<PropertyGroup> m_groups;
    // Owns the pictures that scripts reach through picture views.
    std::map<TfrxPictureView*, std::unique_ptr<TPicture>> m_pictures;
};

// ---------------------------------------------------------------- classes

TfrxComponent* Comp(TfsMethodHelper& h)
{
    return h.InstanceAs<TfrxComponent>();
}

// Handles members that the script class does not declare, so a script can use any stored property
// without a registration for it.
TfsVariant ComponentFallback(TfsMethodHelper& h)
{
    TfrxComponent* c = Comp(h);
    switch (h.Kind) {
    case TfsMethodHelper::PropertyRead:
        if (!c->HasProp(h.Name)) {
            // A group of stored properties (Frame.Typ) read as an object.
            const QString prefix = StoredName(*c, h.Name) + QLatin1Char('.');
            // Covers a name that is only a prefix. When Frame.Typ is stored and the script reads
            // Frame, the prefix is Frame. with its dot, and the first match gives a group. The
            // group takes its name from the stored spelling, cut before the dot.
            for (const auto& [k, v] : c->Props())
                if (k.startsWith(prefix, Qt::CaseInsensitive)) {
                    PropertyGroup* g = CurrentHost().Group(c, k.left(prefix.size() - 1));
                    return TfsVariant::Object(
                        h.Script->AddObject(g, h.Script->FindClass(QStringLiteral("TfrxPropertyGroup"))));
                }
        }
        // Reached for stored properties and for names that are no prefix either; ReadProperty then
        // supplies a default.
        return ReadProperty(*c, h.Name);
    case TfsMethodHelper::PropertyWrite:
        WriteProperty(*c, h.Name, h.GetVParam(0));
        return {};
    default:
        throw EfsScriptError(
            _(QStringLiteral("Objekt %1 třídy %2 nemá metodu %3")).arg(c->Name(), c->ClassName(), h.Name), 0, 0);
    }
}

// Joins the group's prefix and the member with a dot and works on the owner: Typ in the group
// Frame becomes Frame.Typ. The group has no values of its own, so a change is visible at once on
// the component.
TfsVariant GroupFallback(TfsMethodHelper& h)
{
    auto* g = h.InstanceAs<PropertyGroup>();
    const QString name = g->Prefix + QLatin1Char('.') + h.Name;
    switch (h.Kind) {
    case TfsMethodHelper::PropertyRead:
        return ReadProperty(*g->Owner, name);
    case TfsMethodHelper::PropertyWrite:
        WriteProperty(*g->Owner, name, h.GetVParam(0));
        return {};
    default:
        throw EfsScriptError(_(QStringLiteral("%1 nemá metodu %2")).arg(g->Prefix, h.Name), 0, 0);
    }
}

// Gives the group even when the template stores none of its properties. Memo1.Font.Color := clRed
// can therefore add the first Font entry, which the search in ComponentFallback would not find.
TfsVariant GroupProperty(TfsMethodHelper& h, const QString& prefix)
{
    PropertyGroup* g = CurrentHost().Group(Comp(h), prefix);
    return TfsVariant::Object(h.Script->AddObject(g, h.Script->FindClass(QStringLiteral("TfrxPropertyGroup"))));
}

// Finds the data set behind a handle. In the script a query descends from TfrxDBDataset, but its
// instance is a component and not a data set, so the script class has to decide which type to ask
// for.
TfrxDataSet* DataSetOf(TfsMethodHelper& h)
{
    const TfsClassVariable* cls = h.Script->ClassOf(h.Handle);
    const TfsClassVariable* query = h.Script->FindClass(QStringLiteral("TfrxADOQuery"));
    if (cls && query && cls->InheritsFrom(query)) {
        auto* q = h.InstanceAs<TfrxADOQuery>();
        // Members that go through here open a closed query on first use, so a script may call
        // First or Eof without calling Open.
        if (!q->Query().Active())
            CurrentHost().OpenQuery(*q);
        return q->DataSet();
    }
    return h.InstanceAs<TfrxDataSet>();
}

// Adds the members shared by all data set classes. Each one resolves its object through DataSetOf,
// so a single registration serves plain data sets and queries.
void AddDataSetMembers(TfsClassVariable& d)
{
    d.AddMethod(QStringLiteral("procedure First"), [](TfsMethodHelper& h) {
        DataSetOf(h)->First();
        return TfsVariant();
    });
    d.AddMethod(QStringLiteral("procedure Next"), [](TfsMethodHelper& h) {
        DataSetOf(h)->Next();
        return TfsVariant();
    });
    d.AddMethod(QStringLiteral("procedure Prior"), [](TfsMethodHelper& h) {
        DataSetOf(h)->Prior();
        return TfsVariant();
    });
    d.AddMethod(
        QStringLiteral("function Eof: Boolean"), [](TfsMethodHelper& h) { return TfsVariant(DataSetOf(h)->Eof()); });
    d.AddMethod(QStringLiteral("function IsEmpty: Boolean"), [](TfsMethodHelper& h) {
        TfrxDataSet* ds = DataSetOf(h);
        // A database source with no data set behind it counts as empty. Kinds other than database
        // and memory give false, as their size is not known here.
        if (auto* db = dynamic_cast<TfrxDBDataset*>(ds))
            return TfsVariant(db->GetDataSet() ? db->GetDataSet()->IsEmpty() : true);
        if (auto* m = dynamic_cast<TfrxMemoryDataSet*>(ds))
            return TfsVariant(m->RecordCount() == 0);
        return TfsVariant(false);
    });
    d.AddProperty(QStringLiteral("RecNo"), QStringLiteral("Integer"), [](TfsMethodHelper& h) {
        TfrxDataSet* ds = DataSetOf(h);
        // The database number is lowered by one, so record 1 reads as 0. The number of a memory
        // data set is passed on as it is.
        if (auto* db = dynamic_cast<TfrxDBDataset*>(ds))
            return TfsVariant(qint64(db->GetDataSet() ? db->GetDataSet()->RecNo() - 1 : 0));
        if (auto* m = dynamic_cast<TfrxMemoryDataSet*>(ds))
            return TfsVariant(qint64(m->RecNo()));
        return TfsVariant(qint64(0));
    });
    d.AddProperty(QStringLiteral("RecordCount"), QStringLiteral("Integer"), [](TfsMethodHelper& h) {
        TfrxDataSet* ds = DataSetOf(h);
        if (auto* db = dynamic_cast<TfrxDBDataset*>(ds))
            return TfsVariant(qint64(db->GetDataSet() ? db->GetDataSet()->RecordCount() : 0));
        if (auto* m = dynamic_cast<TfrxMemoryDataSet*>(ds))
            return TfsVariant(qint64(m->RecordCount()));
        return TfsVariant(qint64(0));
    });
    d.AddIndexProperty(
        QStringLiteral("Value"), QStringLiteral("String"), QStringLiteral("Variant"),
        [](TfsMethodHelper& h) {
            TfrxDataSet* ds = DataSetOf(h);
            const QString field = h.GetVParam(0).toString();
            // Checked before reading, so a misspelt field stops the script with a message that
            // names the data set and the field.
            if (!ds->HasField(field))
                throw EfsScriptError(_(QStringLiteral("Zdroj dat %1 nemá pole %2")).arg(ds->UserName(), field), 0, 0);
            return TfsVariant::fromQVariant(ds->Value(field));
        },
        true);
    // Gives the null object when the source is not a database one or has no data set behind it, so
    // a script can test the result.
    d.AddMethod(QStringLiteral("function GetDataSet: TDataSet"), [](TfsMethodHelper& h) {
        auto* db = dynamic_cast<TfrxDBDataset*>(DataSetOf(h));
        TCustomADODataSet* data = db ? db->GetDataSet() : nullptr;
        if (!data)
            return TfsVariant::Object(0);
        return TfsVariant::Object(h.Script->AddObject(data, h.Script->FindClass(QStringLiteral("TCustomADODataSet"))));
    });
}

// Publishes the report's classes, constants and global routines. A parent class is added before
// its descendants. The handlers run much later and for different reports, so they take the host
// from CurrentHost and the object from the call, and capture nothing tied to one report.
void RegisterClasses(TfsScript& u)
{
    // A program whose own scripts use the database published these already.
    if (!u.FindClass(QStringLiteral("TADOQuery")))
        fsRegisterDataClasses(u);

    TfsClassVariable& comp = u.AddClass(QStringLiteral("TfrxComponent"), QStringLiteral("TPersistent"));
    comp.SetFallback(ComponentFallback);
    // Registered without a setter, so the name is read-only; WriteProperty refuses it as well.
    comp.AddProperty(QStringLiteral("Name"), QStringLiteral("String"),
        [](TfsMethodHelper& h) { return TfsVariant(Comp(h)->Name()); });
    TfsClassVariable& group = u.AddClass(QStringLiteral("TfrxPropertyGroup"), QStringLiteral("TPersistent"));
    group.SetFallback(GroupFallback);

    u.AddClass(QStringLiteral("TfrxReportComponent"), QStringLiteral("TfrxComponent"));
    TfsClassVariable& view = u.AddClass(QStringLiteral("TfrxView"), QStringLiteral("TfrxReportComponent"));
    view.AddProperty(QStringLiteral("Frame"), QStringLiteral("TfrxPropertyGroup"),
        [](TfsMethodHelper& h) { return GroupProperty(h, QStringLiteral("Frame")); });
    view.AddProperty(QStringLiteral("Font"), QStringLiteral("TfrxPropertyGroup"),
        [](TfsMethodHelper& h) { return GroupProperty(h, QStringLiteral("Font")); });
    u.AddClass(QStringLiteral("TfrxCustomMemoView"), QStringLiteral("TfrxView"));
    u.AddClass(QStringLiteral("TfrxMemoView"), QStringLiteral("TfrxCustomMemoView"));
    u.AddClass(QStringLiteral("TfrxLineView"), QStringLiteral("TfrxView"));
    u.AddClass(QStringLiteral("TfrxShapeView"), QStringLiteral("TfrxView"));
    u.AddClass(QStringLiteral("TfrxCheckBoxView"), QStringLiteral("TfrxView"));
    u.AddClass(QStringLiteral("TfrxSubreport"), QStringLiteral("TfrxView"));

    // A picture that belongs to a view. It redeclares Assign and LoadFromFile because the host has
    // to hear of each change; without PictureChanged the view would keep the image it had.
    TfsClassVariable& pic = u.AddClass(QStringLiteral("TfrxPicture"), QStringLiteral("TPicture"));
    pic.AddMethod(QStringLiteral("procedure Assign(Source: TPersistent)"), [](TfsMethodHelper& h) {
        auto* target = h.InstanceAs<TPicture>();
        auto* source = static_cast<TPicture*>(h.ObjectParam(0, QStringLiteral("TPicture")));
        // Assigning the null object clears the picture, and the view is told of that too.
        if (!source)
            target->clear();
        else
            *target = *source;
        CurrentHost().PictureChanged(target);
        return TfsVariant();
    });
    pic.AddMethod(QStringLiteral("procedure LoadFromFile(FileName: String)"), [](TfsMethodHelper& h) {
        // A failed load throws before the host is told, so the view keeps its earlier ScriptImage.
        if (!h.InstanceAs<TPicture>()->loadFromFile(h.GetVParam(0).toString()))
            throw EfsScriptError(_(QStringLiteral("Obrázek '%1' nelze načíst")).arg(h.GetVParam(0).toString()), 0, 0);
        CurrentHost().PictureChanged(h.InstanceAs<TPicture>());
        return TfsVariant();
    });
    TfsClassVariable& picView = u.AddClass(QStringLiteral("TfrxPictureView"), QStringLiteral("TfrxView"));
    // Reading the property alone does not alter what the view prints; only a change through the
    // picture's own methods does.
    picView.AddProperty(QStringLiteral("Picture"), QStringLiteral("TfrxPicture"), [](TfsMethodHelper& h) {
        auto* v = h.InstanceAs<TfrxPictureView>();
        TPicture* p = CurrentHost().PictureOf(v);
        return TfsVariant::Object(h.Script->AddObject(p, h.Script->FindClass(QStringLiteral("TfrxPicture"))));
    });

    // Bands descend from views in the script, which also gives them Frame and Font.
    TfsClassVariable& band = u.AddClass(QStringLiteral("TfrxBand"), QStringLiteral("TfrxView"));
    Q_UNUSED(band);
    u.AddClass(QStringLiteral("TfrxDataBand"), QStringLiteral("TfrxBand"));
    // Registering the exact names lets ScriptClassOf return the component's own class, so scripts
    // can declare and pass these types.
    for (const char* name : { "TfrxMasterData", "TfrxDetailData", "TfrxSubdetailData" })
        u.AddClass(QString::fromLatin1(name), QStringLiteral("TfrxDataBand"));
    for (const char* name : { "TfrxReportTitle", "TfrxReportSummary", "TfrxPageHeader", "TfrxPageFooter",
             "TfrxColumnHeader", "TfrxColumnFooter", "TfrxHeader", "TfrxFooter", "TfrxGroupHeader", "TfrxGroupFooter",
             "TfrxChild", "TfrxOverlay" })
        u.AddClass(QString::fromLatin1(name), QStringLiteral("TfrxBand"));
    u.AddClass(QStringLiteral("TfrxPage"), QStringLiteral("TfrxComponent"));
    u.AddClass(QStringLiteral("TfrxReportPage"), QStringLiteral("TfrxPage"));
    u.AddClass(QStringLiteral("TfrxDialogPage"), QStringLiteral("TfrxPage"));
    u.AddClass(QStringLiteral("TfrxDialogControl"), QStringLiteral("TfrxReportComponent"));
    // The controls get no members of their own; their properties are served by the fallback of
    // TfrxComponent.
    for (const char* name : { "TfrxLabelControl", "TfrxEditControl", "TfrxMemoControl", "TfrxButtonControl",
             "TfrxCheckBoxControl", "TfrxRadioButtonControl", "TfrxListBoxControl", "TfrxComboBoxControl",
             "TfrxDateEditControl", "TfrxGroupBoxControl", "TfrxPanelControl", "TfrxBevelControl" })
        u.AddClass(QString::fromLatin1(name), QStringLiteral("TfrxDialogControl"));

    TfsClassVariable& rep = u.AddClass(QStringLiteral("TfrxReport"), QStringLiteral("TfrxComponent"));
    rep.AddIndexProperty(
        QStringLiteral("Variables"), QStringLiteral("String"), QStringLiteral("Variant"), [](TfsMethodHelper& h) {
            ReportScriptHost& host = CurrentHost();
            const QString name = h.GetVParam(0).toString();
            // One handler serves reading and writing, and a write is recognised by its kind or by
            // the suffix of the name. The index is parameter 0 and the value parameter 1. The
            // value is stored as it is, without the evaluation that Set applies to texts.
            if (h.Kind == TfsMethodHelper::IndexWrite || h.Name.endsWith(QLatin1String(".SET"))) {
                host.SetVar(name, h.GetVParam(1).toQVariant());
                return TfsVariant();
            }
            return TfsVariant::fromQVariant(host.GetVar(name));
        });
    rep.AddMethod(QStringLiteral("function GetDataSet(Name: String): TfrxDBDataset"), [](TfsMethodHelper& h) {
        ReportScriptHost& host = CurrentHost();
        TfrxDataSet* ds = host.Eng().FindDataSet(h.GetVParam(0).toString());
        // An unknown name is an error here, not a null object, so the script need not test the
        // result.
        if (!ds)
            throw EfsScriptError(_(QStringLiteral("Sestava nemá zdroj dat %1")).arg(h.GetVParam(0).toString()), 0, 0);
        return host.DataSetObject(ds);
    });
    rep.AddMethod(QStringLiteral("function Calc(Expr: String): Variant"), [](TfsMethodHelper& h) {
        ReportScriptHost& host = CurrentHost();
        try {
            return TfsVariant::fromQVariant(FrxEvaluate(h.GetVParam(0).toString(), host.Eng().Context()));
        } catch (const EfsScriptError&) {
            throw;
        } catch (const Exception& e) {
            throw EfsScriptError(e.Message(), 0, 0);
        }
    });
    rep.AddProperty(
        QStringLiteral("Terminated"), QStringLiteral("Boolean"),
        [](TfsMethodHelper& h) { return TfsVariant(h.InstanceAs<TfrxReport>()->Terminated()); },
        [](TfsMethodHelper& h) {
            h.InstanceAs<TfrxReport>()->SetTerminated(h.GetVParam(0).toBool());
            return TfsVariant();
        });

    TfsClassVariable& eng = u.AddClass(QStringLiteral("TfrxEngine"), QStringLiteral("TPersistent"));
    // Takes the engine from the call, since the classes are shared by all reports. The members
    // copy this helper because the local one ends with RegisterClasses.
    auto E = [](TfsMethodHelper& h) -> TfrxEngine& { return *h.InstanceAs<TfrxEngine>(); };
    // The only engine property here with a setter; the others can just be read.
    eng.AddProperty(
        QStringLiteral("CurY"), QStringLiteral("Extended"), [E](TfsMethodHelper& h) { return TfsVariant(E(h).CurY()); },
        [E](TfsMethodHelper& h) {
            E(h).SetCurY(h.GetVParam(0).toFloat());
            return TfsVariant();
        });
    eng.AddProperty(QStringLiteral("PageNo"), QStringLiteral("Integer"),
        [E](TfsMethodHelper& h) { return TfsVariant(qint64(E(h).PageNo())); });
    eng.AddProperty(QStringLiteral("TotalPages"), QStringLiteral("Integer"),
        [E](TfsMethodHelper& h) { return TfsVariant(qint64(E(h).TotalPages())); });
    eng.AddProperty(QStringLiteral("FinalPass"), QStringLiteral("Boolean"),
        [E](TfsMethodHelper& h) { return TfsVariant(E(h).FinalPass()); });
    eng.AddProperty(QStringLiteral("DoublePass"), QStringLiteral("Boolean"),
        [E](TfsMethodHelper& h) { return TfsVariant(E(h).DoublePass()); });
    eng.AddProperty(QStringLiteral("FreeSpace"), QStringLiteral("Extended"),
        [E](TfsMethodHelper& h) { return TfsVariant(E(h).FreeSpace()); });
    eng.AddMethod(QStringLiteral("procedure ShowBand(Band: TfrxBand)"), [E](TfsMethodHelper& h) {
        auto* b = static_cast<TfrxComponent*>(h.ObjectParam(0, QStringLiteral("TfrxBand")));
        E(h).ShowBand(dynamic_cast<TfrxBand*>(b));
        return TfsVariant();
    });
    eng.AddMethod(QStringLiteral("procedure NewPage"), [E](TfsMethodHelper& h) {
        E(h).NewPage();
        return TfsVariant();
    });
    eng.AddMethod(QStringLiteral("procedure NewColumn"), [E](TfsMethodHelper& h) {
        E(h).NewColumn();
        return TfsVariant();
    });
    eng.AddMethod(QStringLiteral("procedure StopReport"), [E](TfsMethodHelper& h) {
        E(h).StopReport();
        return TfsVariant();
    });

    TfsClassVariable& ds = u.AddClass(QStringLiteral("TfrxDataSet"), QStringLiteral("TPersistent"));
    AddDataSetMembers(ds);
    u.AddClass(QStringLiteral("TfrxDBDataset"), QStringLiteral("TfrxDataSet"));
    TfsClassVariable& query = u.AddClass(QStringLiteral("TfrxADOQuery"), QStringLiteral("TfrxDBDataset"));
    query.AddProperty(
        QStringLiteral("SQL"), QStringLiteral("String"),
        [](TfsMethodHelper& h) { return TfsVariant(h.InstanceAs<TfrxADOQuery>()->SQL()); },
        [](TfsMethodHelper& h) {
            h.InstanceAs<TfrxADOQuery>()->SetSQL(h.GetVParam(0).toString());
            return TfsVariant();
        });
    // Opens even when the query is already active, unlike the opening on first use in DataSetOf.
    query.AddMethod(QStringLiteral("procedure Open"), [](TfsMethodHelper& h) {
        CurrentHost().OpenQuery(*h.InstanceAs<TfrxADOQuery>());
        return TfsVariant();
    });
    // The next member that goes through DataSetOf opens the query again.
    query.AddMethod(QStringLiteral("procedure Close"), [](TfsMethodHelper& h) {
        h.InstanceAs<TfrxADOQuery>()->Query().Close();
        return TfsVariant();
    });
    // Asks the query directly and not through DataSetOf, so testing Active does not open it.
    query.AddProperty(QStringLiteral("Active"), QStringLiteral("Boolean"),
        [](TfsMethodHelper& h) { return TfsVariant(h.InstanceAs<TfrxADOQuery>()->Query().Active()); });
    // Reading the parameters does not open the query either, so a script can set them before Open.
    query.AddProperty(QStringLiteral("Params"), QStringLiteral("TParameters"), [](TfsMethodHelper& h) {
        auto* q = h.InstanceAs<TfrxADOQuery>();
        return TfsVariant::Object(h.Script->AddObject(
            &q->Query().Parameters(), h.Script->FindClass(QStringLiteral("TParameters")), {}, h.Handle));
    });

    u.AddMethod(
        QStringLiteral("procedure Set(Name: String; Value: Variant)"),
        [](TfsMethodHelper& h) {
            // Numbers and other values are stored directly. Set('Title', 'abc') looks up the name
            // abc; to store the word itself, the text needs its own quotes inside: '''abc'''.
            ReportScriptHost& host = CurrentHost();
            QVariant v = h.GetVParam(1).toQVariant();
            // A text is an expression, as in the report's variable list.
            if (v.typeId() == QMetaType::QString) {
                try {
                    v = FrxEvaluate(v.toString(), host.Eng().Context());
                } catch (const Exception& e) {
                    throw EfsScriptError(e.Message(), 0, 0);
                }
            }
            host.SetVar(h.GetVParam(0).toString(), v);
            return TfsVariant();
        },
        QStringLiteral("Sestava"));
    u.AddMethod(
        QStringLiteral("function Get(Name: String): Variant"),
        [](TfsMethodHelper& h) { return TfsVariant::fromQVariant(CurrentHost().GetVar(h.GetVParam(0).toString())); },
        QStringLiteral("Sestava"));

    // The lowest byte is red and the highest blue, so clRed is 0x0000FF and clBlue 0xFF0000.
    const std::pair<const char*, qint64> colours[] = {
        { "clBlack", 0x000000 },
        { "clMaroon", 0x000080 },
        { "clGreen", 0x008000 },
        { "clOlive", 0x008080 },
        { "clNavy", 0x800000 },
        { "clPurple", 0x800080 },
        { "clTeal", 0x808000 },
        { "clGray", 0x808080 },
        { "clSilver", 0xC0C0C0 },
        { "clRed", 0x0000FF },
        { "clLime", 0x00FF00 },
        { "clYellow", 0x00FFFF },
        { "clBlue", 0xFF0000 },
        { "clFuchsia", 0xFF00FF },
        { "clAqua", 0xFFFF00 },
        { "clWhite", 0xFFFFFF },
        { "clNone", frxClNone },
    };
    for (const auto& [name, value] : colours)
        u.AddConst(QString::fromLatin1(name), QStringLiteral("Integer"), TfsVariant(value));
    const std::pair<const char*, qint64> others[] = {
        { "fsBold", fsBold },
        { "fsItalic", fsItalic },
        { "fsUnderline", fsUnderline },
        { "fsStrikeOut", fsStrikeOut },
        { "ftLeft", ftLeft },
        { "ftRight", ftRight },
        { "ftTop", ftTop },
        { "ftBottom", ftBottom },
        { "haLeft", 0 },
        { "haRight", 1 },
        { "haCenter", 2 },
        { "haBlock", 3 },
        { "vaTop", 0 },
        { "vaBottom", 1 },
        { "vaCenter", 2 },
    };
    for (const auto& [name, value] : others)
        u.AddConst(QString::fromLatin1(name), QStringLiteral("Integer"), TfsVariant(value));
}

} // namespace

// May be called repeatedly and from several threads; the work is done once, and other callers wait
// for it to end. The classes are registered before the factory is set, so a host made by the
// factory finds them in the global unit.
void FrxInstallReportScript()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterClasses(fsGlobalUnit());
        FrxSetScriptHostFactory([](TfrxReport& report) -> std::unique_ptr<TfrxScriptHost> {
            return std::make_unique<ReportScriptHost>(report);
        });
    });
}

// An empty lender removes the entry. The lender is looked up in Start, so a change takes effect at
// the next preparation and not in one that has already started.
void FrxSetScriptLender(TfrxReport& report, TfrxScriptLender lender)
{
    std::lock_guard lock(LenderMutex());
    if (lender)
        Lenders()[&report] = std::move(lender);
    else
        Lenders().erase(&report);
}

void FrxLendConnection(TfrxReport& report, TADOConnection* connection)
{
    // Only the pointer is captured, so the connection has to live as long as this lender is set
    // and the report may be prepared. Passing null does not remove the lender; that takes
    // FrxSetScriptLender with an empty one.
    FrxSetScriptLender(report,
        [connection](TfsScript& script) { fsAddConnectionVariable(script, QStringLiteral("connection"), connection); });
}

// Uses a temporary host, so the host the report may already have is not touched. The classes have
// to be installed first, or the names of the report's types would be unknown. The error text is
// written only on failure.
bool FrxCompileReportScript(TfrxReport& report, QString* error)
{
    FrxInstallReportScript();
    ReportScriptHost host(report);
    return host.CompileOnly(error);
}

// Gives null when the report has no host or has one of another kind. The script belongs to the
// host, so the pointer must not be kept longer than that host.
TfsScript* FrxReportScript(const TfrxReport& report)
{
    auto* host = dynamic_cast<ReportScriptHost*>(report.ScriptHost());
    return host ? &host->Script() : nullptr;
}

// Lets native functions take a template query as an argument. The null object gives null; a closed
// query is opened first, which needs a running preparation, while an active one is returned as it
// stands.
TADOQuery* FrxScriptQuery(TfsMethodHelper& caller, int index)
{
    auto* q = static_cast<TfrxADOQuery*>(caller.ObjectParam(index, QStringLiteral("TfrxADOQuery")));
    if (!q)
        return nullptr;
    if (!q->Query().Active())
        CurrentHost().OpenQuery(*q);
    return &q->Query();
}
