#pragma once

#include "foundation/Exceptions.h"
#include "platform/script/fsVariant.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TfsScript;
class TfsClassVariable;
class TfsExpressionHost;

// An error of a script: compile errors and run-time errors of the language
// itself carry the line and the column where they happened.
class EfsScriptError : public Exception {
public:
    EfsScriptError(const QString& message, int line, int col) : Exception(message), m_line(line), m_col(col) {}
    const char* ClassName() const override { return "EfsScriptError"; }
    std::unique_ptr<Exception> clone() const override { return std::make_unique<EfsScriptError>(*this); }
    [[noreturn]] void raise() const override { throw *this; }
    int line() const { return m_line; }
    int col() const { return m_col; }
    // "line:col", what the runner's "%s na %s!" text puts after the message.
    QString position() const { return QStringLiteral("%1:%2").arg(m_line).arg(m_col); }

private:
    int m_line;
    int m_col;
};

// Raised by a script's own `raise X.Create('...')`; keeps the class name the
// script gave, so that `on E: X do` finds it again.
class EfsScriptException : public Exception {
public:
    EfsScriptException(const QString& className, const QString& message)
        : Exception(message), m_className(className.toUtf8())
    {
    }
    const char* ClassName() const override { return m_className.constData(); }
    std::unique_ptr<Exception> clone() const override { return std::make_unique<EfsScriptException>(*this); }
    [[noreturn]] void raise() const override { throw *this; }

private:
    QByteArray m_className;
};

// A script stops with a message of its own by raising this: the script
// runner shows the message as it is, without its run-error line.
REFEKTA_DECLARE_EXCEPTION(TErrorMessageException, Exception)

// A run stopped from outside (Terminate) or by running out of stack. A
// script's try/except does not catch it: a runaway script must not be able
// to keep itself alive.
class EfsTerminated : public EfsScriptError {
public:
    using EfsScriptError::EfsScriptError;
    const char* ClassName() const override { return "EfsTerminated"; }
    std::unique_ptr<Exception> clone() const override { return std::make_unique<EfsTerminated>(*this); }
    [[noreturn]] void raise() const override { throw *this; }
};

// What a published function's handler receives: the called name as the
// script wrote it (case as typed), the arguments by position (defaults
// filled, converted to the declared types) and a way to write var
// arguments back.
class TfsMethodHelper {
public:
    QString Name;
    std::vector<TfsVariant> Params;
    TfsScript* Script = nullptr;
    // Members of a class: the object (its handle and the checked pointer);
    // for a constructor the class the script constructs.
    qint64 Handle = 0;
    void* Instance = nullptr;
    const TfsClassVariable* Class = nullptr;
    // What the script does with a member: a call, or reading or writing a
    // (indexed) property; Name has ".GET"/".SET" for an index.
    enum CallKind { Call, PropertyRead, PropertyWrite, IndexRead, IndexWrite } Kind = Call;

    template <class T>
    T* InstanceAs() const
    {
        return static_cast<T*>(Instance);
    }
    // An object argument: checked against the class; nil gives nullptr.
    void* ObjectParam(int index, const QString& className) const;

    int ParamCount() const { return int(Params.size()); }
    const TfsVariant& GetVParam(int index) const;
    void SetVParam(int index, const TfsVariant& value);
};

using TfsCallMethod = std::function<TfsVariant(TfsMethodHelper& caller)>;

// How the handle table tells that the object behind a handle still exists:
// a watch of the object's liveness token (TLivenessToken) or a guarded
// QObject. A handle never passes on its address alone, so an object that a
// later one replaces at the same address stays gone for the old handle.
// Without a token the object lives as long as the table says.
class TfsLiveness {
public:
    TfsLiveness() = default;
    TfsLiveness(std::weak_ptr<const void> token) : m_kind(Token), m_token(std::move(token)) {}
    TfsLiveness(const QObject* object) : m_kind(Guarded), m_object(object) {}
    bool alive() const
    {
        switch (m_kind) {
        case Token: return !m_token.expired();
        case Guarded: return !m_object.isNull();
        default: return true;
        }
    }

private:
    enum Kind { None, Token, Guarded } m_kind = None;
    std::weak_ptr<const void> m_token;
    QPointer<const QObject> m_object;
};

// The dialogs a script may open (ShowMessage); the program installs the
// window version, the command-line runner prints.
class TfsDialogService {
public:
    virtual ~TfsDialogService() = default;
    virtual void ShowMessage(const QString& text) = 0;
};

// A published function as the editor tree shows it.
struct TfsMethodInfo {
    QString Name;
    QString Signature;
    QString Category;
    QString Description;
};

struct TfsVariableInfo {
    QString Name;
    QString TypeName;
    bool IsConst = false;
};

namespace fs {
struct Registry;
struct ClassData;
struct Program;
struct Ctx;
} // namespace fs

// A class published to scripts: constructors, methods and properties by
// declaration text, all answered by C++ handlers. A name published twice on
// one class keeps its first registration (a call on an overloaded name
// reaches the first overload).
class TfsClassVariable {
public:
    TfsClassVariable(const QString& name, const TfsClassVariable* ancestor);
    ~TfsClassVariable();

    const QString& Name() const { return m_name; }
    const TfsClassVariable* Ancestor() const { return m_ancestor; }
    bool InheritsFrom(const TfsClassVariable* other) const;

    void AddConstructor(const QString& signature, TfsCallMethod handler);
    void AddMethod(const QString& signature, TfsCallMethod handler);
    // read gets no arguments; write gets the new value as argument 0.
    void AddProperty(const QString& name, const QString& typeName, TfsCallMethod read, TfsCallMethod write = {});
    // The handler is called with "Name.GET" (the indexes) or "Name.SET"
    // (the indexes, then the value); indexTypes are type names joined by ",".
    void AddIndexProperty(const QString& name, const QString& indexTypes, const QString& typeName,
                          TfsCallMethod handler, bool readOnly = false);
    void AddDefaultProperty(const QString& name, const QString& indexTypes, const QString& typeName,
                            TfsCallMethod handler, bool readOnly = false);
    // How the table watches objects of this class (and its descendants):
    // every use of a handle checks that its object, and the root it was
    // reached from, are still the ones the handle was made for.
    void SetLiveness(std::function<TfsLiveness(void* object)> liveness);
    // A member the class does not publish reaches this handler at run time
    // with its name (".GET"/".SET" for an index) instead of failing to
    // compile; classes published through type information report there.
    void SetFallback(TfsCallMethod handler);

    fs::ClassData& data() const { return *m_data; }

private:
    QString m_name;
    const TfsClassVariable* m_ancestor;
    std::unique_ptr<fs::ClassData> m_data;
};

// One script: its source, what is published to it, its compiled form and its
// run. A script's Parent (by default the process-wide global unit) lends it
// every function, variable and constant registered there; the parent is only
// read, so scripts with a shared parent may run on several threads at once,
// as long as nothing registers into the parent while they run.
class TfsScript {
public:
    explicit TfsScript(const TfsScript* parent = nullptr);
    ~TfsScript();
    TfsScript(const TfsScript&) = delete;
    TfsScript& operator=(const TfsScript&) = delete;

    // The global unit: the standard functions, and whatever the program's
    // function modules publish at start-up.
    static TfsScript& GlobalUnit();

    const TfsScript* Parent() const { return m_parent; }
    void SetParent(const TfsScript* parent);

    // Forgets the source, the compiled program and the names added to this
    // script (not those of the parent).
    void Clear();
    void SetLines(const QString& source);
    QString Lines() const { return m_source; }

    // Publishing. The signature is the declaration text
    // "function IncDate(D: TDateTime; Days: Integer = 0): TDateTime";
    // a name registered again replaces the earlier registration. Raises
    // EfsScriptError when the text does not parse.
    void AddMethod(const QString& signature, TfsCallMethod handler, const QString& category = {},
                   const QString& description = {});
    void AddVariable(const QString& name, const QString& typeName, const TfsVariant& value = {});
    void AddConst(const QString& name, const QString& typeName, const TfsVariant& value);
    // A type name standing for another ("TModalResult" for Integer).
    void AddType(const QString& name, const QString& typeName);
    // Classes and enumerations ("ccContainer,ccBoolean": constants 0, 1).
    TfsClassVariable& AddClass(const QString& name, const QString& ancestor);
    TfsClassVariable* FindClass(const QString& name) const;
    void AddEnum(const QString& typeName, const QString& names);

    // Objects cross into scripts as handles of this run's table, so a script
    // can never forge a pointer; nil is 0. With a deleter the table owns the
    // object (Free, or the script's end, deletes it); without, it is lent.
    // A live object already in the table keeps its handle; one that took a
    // dead object's address gets a new handle, and the old one stays gone.
    // An object derived from another (a container's child, a dataset's
    // field, derivedFrom its handle) is gone as soon as that root is.
    qint64 AddObject(void* object, const TfsClassVariable* cls, std::function<void(void*)> deleter = {},
                     qint64 derivedFrom = 0, void* identity = nullptr);
    // The handle of a live object added with this identity (or pointer), or 0.
    qint64 FindHandle(void* identity) const;
    TfsVariant ObjectValue(void* object, const QString& className, std::function<void(void*)> deleter = {},
                           qint64 derivedFrom = 0);
    // The object of a handle, checked to be of the class (or a descendant);
    // raises EfsScriptError for nil, an unknown, freed or forged handle and
    // a handle of another class.
    void* ObjectOf(qint64 handle, const TfsClassVariable* cls) const;
    const TfsClassVariable* ClassOf(qint64 handle) const;
    void FreeObject(qint64 handle);
    // Frees every object the script owns and forgets the lent ones, as its
    // end does: a runner calls it when a run is over, so that windows a
    // script left behind do not outlive it. Handles are never given again.
    void FreeObjects();
    // The handle a derived object counts from: its root, or itself.
    qint64 RootOf(qint64 handle) const;
    // Takes an owned object out of the table's ownership (it moves into
    // another object): from now on it is derived from newRoot.
    void ReleaseOwnership(qint64 handle, qint64 newRoot);

    bool Compile();
    // Runs the main block. Errors of the script raise EfsScriptError (with
    // ErrorPos set); exceptions raised by published handlers leave unchanged.
    void Execute();

    // Compile error or position of the last run-time failure.
    QString ErrorMsg() const { return m_errorMsg; }
    QString ErrorPos() const { return m_errorPos; }
    int ErrorLine() const { return m_errorLine; }
    int ErrorCol() const { return m_errorCol; }

    // Script-level variables after (or before) a run; Unassigned when absent.
    // A value set between runs is where the next run starts.
    TfsVariant GetVariable(const QString& name) const;
    void SetVariable(const QString& name, const TfsVariant& value);
    // Calls a function or procedure of the compiled script by name.
    TfsVariant CallFunction(const QString& name, const std::vector<TfsVariant>& args = {});
    // The routines the compiled script declares at its outer level, with
    // their parameter counts; empty before a successful compile.
    std::vector<std::pair<QString, int>> ScriptFunctions() const;
    // What <DataSet."Field"> and band aggregates inside the script's own
    // text reach while it runs (a report's fields); not owned.
    void SetExpressionHost(TfsExpressionHost* host) { m_host = host; }
    TfsExpressionHost* ExpressionHost() const { return m_host; }

    // Asks a running script to stop at its next statement; safe from any thread.
    void Terminate() { m_terminate.store(true, std::memory_order_relaxed); }
    bool Terminated() const { return m_terminate.load(std::memory_order_relaxed); }

    void SetDialogService(TfsDialogService* dialogs) { m_dialogs = dialogs; }
    TfsDialogService* DialogService() const;
    static void SetDefaultDialogService(TfsDialogService* dialogs);

    // Calls beyond this depth fail with a script error instead of exhausting the stack.
    void SetMaxCallDepth(int depth) { m_maxDepth = depth; }

    // What the editor tree lists: the functions of this script's registry and its parents'.
    std::vector<TfsMethodInfo> Methods() const;
    std::vector<TfsVariableInfo> Variables() const;
    QStringList Types() const;

    // Internal.
    const fs::Registry& registry() const { return *m_registry; }
    fs::Registry& registry() { return *m_registry; }
    std::atomic<bool>& terminateFlag() { return m_terminate; }
    int maxDepth() const { return m_maxDepth; }

private:
    struct GlobalTag {};
    explicit TfsScript(GlobalTag);
    void setError(const QString& msg, int line, int col);
    void prepareRun();

    const TfsScript* m_parent;
    QString m_source;
    std::unique_ptr<fs::Registry> m_registry;
    std::unique_ptr<fs::Program> m_program;
    std::unique_ptr<std::vector<TfsVariant>> m_globals;
    // Values set from outside since the last compile; every run starts with them.
    std::vector<std::pair<int, TfsVariant>> m_overrides;
    QString m_errorMsg;
    QString m_errorPos;
    int m_errorLine = 0;
    int m_errorCol = 0;
    struct ObjectEntry {
        void* object = nullptr;
        const TfsClassVariable* cls = nullptr;
        std::function<void(void*)> deleter;
        qint64 root = 0;
        void* identity = nullptr;
        TfsLiveness life;
    };
    bool alive(const ObjectEntry& e) const;
    void forgetIdentity(const ObjectEntry& e, qint64 handle);
    QHash<qint64, ObjectEntry> m_objects;
    QHash<void*, qint64> m_handles;
    qint64 m_nextHandle = 1;
    std::atomic<bool> m_terminate{false};
    TfsDialogService* m_dialogs = nullptr;
    TfsExpressionHost* m_host = nullptr;
    int m_maxDepth = 2000;
};

// fsGlobalUnit(): shorthand for TfsScript::GlobalUnit().
TfsScript& fsGlobalUnit();
