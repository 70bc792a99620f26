/*
 * Keeps the classes a script can use and the table of objects behind the integer handles that
 * scripts hold. Registration fills the member map of a class, and lookups walk from a class
 * towards its ancestors, so the nearest definition wins. AddObject turns a pointer into a handle
 * and ObjectOf turns a handle back into a pointer after checking class and liveness; both rely on
 * the entry table and the identity map staying in step. An entry may own its object through a
 * deleter or hang on a root handle, and then it dies with that root. An ancestor class has to be
 * registered before the classes derived from it.
 */
#include "platform/script/fsInternal.h"
#include "platform/script/fsWellKnownObjects.h"
#include "platform/os/Translation.h"

namespace fs {

// The name must already be in lower case, because addMember stores the keys that way. A member of
// a derived class hides one of the same name further up, and a null class simply gives nullptr.
const Member* findMember(const TfsClassVariable* cls, const QString& lower)
{
    for (; cls; cls = cls->Ancestor()) {
        auto it = cls->data().members.constFind(lower);
        if (it != cls->data().members.constEnd())
            return it->get();
    }
    return nullptr;
}

const Member* findDefaultProperty(const TfsClassVariable* cls)
{
    for (; cls; cls = cls->Ancestor())
        if (cls->data().defaultProperty)
            return cls->data().defaultProperty.get();
    return nullptr;
}

// The result points into the class's own data, so it must not be kept longer than the class or
// across a SetFallback call on it.
const TfsCallMethod* findFallback(const TfsClassVariable* cls)
{
    for (; cls; cls = cls->Ancestor())
        if (cls->data().fallback)
            return &cls->data().fallback;
    return nullptr;
}

// An unknown name is not an error here. It yields an object type that carries the name, so a
// member may mention a class that is registered later; the compiler then finds that class by the
// name.
static TypeP classTypeByName(const TfsScript* unit, const QString& name)
{
    const QString low = name.trimmed().toLower();
    if (TypeP t = findType(unit, low))
        return t;
    if (TypeP t = builtinType(low))
        return t;
    // A copy, because naming the shared object type itself would rename it for everyone who uses
    // it.
    auto t = std::make_shared<TType>(*tObject());
    t->name = name.trimmed();
    return t;
}

} // namespace fs

// An empty or nil argument gives nullptr, so handlers can accept nil; ObjectOf would throw for
// handle 0. A handle of the wrong class or of an object that is gone still throws.
void* TfsMethodHelper::ObjectParam(int index, const QString& className) const
{
    const TfsVariant& v = GetVParam(index);
    if (v.isEmpty() || v.i == 0)
        return nullptr;
    if (!Script)
        throw EfsScriptError(_(QStringLiteral("Neplatný odkaz na objekt")), 0, 0);
    return Script->ObjectOf(v.i, Script->FindClass(className));
}

TfsClassVariable::TfsClassVariable(const QString& name, const TfsClassVariable* ancestor)
    : m_name(name), m_ancestor(ancestor), m_data(std::make_unique<fs::ClassData>())
{
}

TfsClassVariable::~TfsClassVariable() = default;

// A class counts as inheriting from itself, which the class check in ObjectOf relies on for exact
// matches.
bool TfsClassVariable::InheritsFrom(const TfsClassVariable* other) const
{
    for (const TfsClassVariable* c = this; c; c = c->m_ancestor)
        if (c == other)
            return true;
    return false;
}

// Within one class the first registration of a name wins and later ones are dropped without an
// error. Ancestors are not looked at, so a derived class can redeclare their members. The order
// list keeps the sequence of registration, which the hash would lose.
static void addMember(fs::ClassData& d, std::shared_ptr<fs::Member> m)
{
    const QString low = m->name.toLower();
    if (d.members.contains(low))
        return;
    d.order.push_back(low);
    d.members.insert(low, std::move(m));
}

void TfsClassVariable::AddConstructor(const QString& signature, TfsCallMethod handler)
{
    auto m = std::make_shared<fs::Member>();
    m->kind = fs::Member::Constructor;
    // Parsed against the script the class belongs to, so that types registered there are found. A
    // malformed text throws before anything is added.
    m->sig = fs::parseSignature(signature, m_data->unit);
    m->name = m->sig.name;
    m->handler = std::move(handler);
    m->owner = this;
    addMember(*m_data, std::move(m));
}

void TfsClassVariable::AddMethod(const QString& signature, TfsCallMethod handler)
{
    auto m = std::make_shared<fs::Member>();
    m->kind = fs::Member::Method;
    m->sig = fs::parseSignature(signature, m_data->unit);
    m->name = m->sig.name;
    m->handler = std::move(handler);
    m->owner = this;
    addMember(*m_data, std::move(m));
}

void TfsClassVariable::AddProperty(const QString& name, const QString& typeName, TfsCallMethod read,
                                   TfsCallMethod write)
{
    auto m = std::make_shared<fs::Member>();
    m->kind = fs::Member::Property;
    m->name = name;
    m->type = fs::classTypeByName(m_data->unit, typeName);
    m->read = std::move(read);
    m->write = std::move(write);
    // Tests the member and not the parameter, which has just been moved from. The compiler refuses
    // assignments to a read-only property.
    m->readOnly = !m->write;
    m->owner = this;
    addMember(*m_data, std::move(m));
}

// Describes an indexed property as a routine with made-up parameters: index types "Integer,String"
// give Index0 of Integer and Index1 of String. The compiler checks indexes against these. The
// value type is stored both as the result and as the member's type, and one handler is kept for
// the property.
static std::shared_ptr<fs::Member> indexMember(const TfsClassVariable* owner, const QString& name,
                                               const QString& indexTypes, const QString& typeName,
                                               TfsCallMethod handler, bool readOnly)
{
    auto m = std::make_shared<fs::Member>();
    m->kind = fs::Member::IndexProperty;
    m->name = name;
    int k = 0;
    for (const QString& t : indexTypes.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        fs::Param p;
        p.name = QStringLiteral("Index%1").arg(k++);
        p.t = fs::classTypeByName(owner->data().unit, t);
        m->sig.params.push_back(p);
    }
    m->sig.name = name;
    m->sig.result = fs::classTypeByName(owner->data().unit, typeName);
    m->type = m->sig.result;
    m->handler = std::move(handler);
    m->readOnly = readOnly;
    m->owner = owner;
    return m;
}

void TfsClassVariable::AddIndexProperty(const QString& name, const QString& indexTypes, const QString& typeName,
                                        TfsCallMethod handler, bool readOnly)
{
    addMember(*m_data, indexMember(this, name, indexTypes, typeName, std::move(handler), readOnly));
}

void TfsClassVariable::AddDefaultProperty(const QString& name, const QString& indexTypes, const QString& typeName,
                                          TfsCallMethod handler, bool readOnly)
{
    auto m = indexMember(this, name, indexTypes, typeName, std::move(handler), readOnly);
    // The first default property stays the default. This has to come before the move below, which
    // leaves m empty; the default and the named member share one object.
    if (!m_data->defaultProperty)
        m_data->defaultProperty = m;
    addMember(*m_data, std::move(m));
}

void TfsClassVariable::SetFallback(TfsCallMethod handler) { m_data->fallback = std::move(handler); }

void TfsClassVariable::SetLiveness(std::function<TfsLiveness(void*)> liveness)
{
    m_data->liveness = std::move(liveness);
}

// The nearest class that supplies a liveness function decides for its descendants too. Without one
// the entry gets a default-made TfsLiveness.
static TfsLiveness livenessOf(const TfsClassVariable* cls, void* object)
{
    for (; cls; cls = cls->Ancestor())
        if (cls->data().liveness)
            return cls->data().liveness(object);
    return {};
}

// ---------------------------------------------------------------- script side

TfsClassVariable& TfsScript::AddClass(const QString& name, const QString& ancestor)
{
    const QString low = name.toLower();
    // Adding a name again returns the class that is already there and ignores the ancestor given
    // now.
    auto it = m_registry->classes.find(low);
    if (it != m_registry->classes.end())
        return **it;
    const TfsClassVariable* anc = ancestor.isEmpty() ? nullptr : FindClass(ancestor);
    // The ancestor must be known here or in a parent script. TObject is accepted without being
    // registered, and the class then simply has no ancestor.
    if (!anc && !ancestor.isEmpty() && ancestor.compare(QLatin1String("TObject"), Qt::CaseInsensitive) != 0)
        throw EfsScriptError(_(QStringLiteral("Neznámý předek '%1' třídy '%2'")).arg(ancestor, name), 0, 0);
    auto cls = std::make_shared<TfsClassVariable>(name, anc);
    // Needed before members are added, since their signatures and types are resolved through it.
    cls->data().unit = this;
    auto t = std::make_shared<fs::TType>(*fs::tObject());
    t->name = name;
    t->cls = cls.get();
    cls->data().type = t;
    m_registry->types.insert(low, t);
    m_registry->classes.insert(low, cls);
    // A program compiled earlier was resolved against the old set of names, so it is dropped.
    m_program.reset();
    return *cls;
}

// Searches this script first and then its parents, so a class registered here hides one of the
// same name further up.
TfsClassVariable* TfsScript::FindClass(const QString& name) const
{
    const QString low = name.toLower();
    for (const TfsScript* s = this; s; s = s->Parent()) {
        auto it = s->registry().classes.constFind(low);
        if (it != s->registry().classes.constEnd())
            return it->get();
    }
    return nullptr;
}

// Names are numbered from 0: "alNone, alTop" gives alNone = 0 and alTop = 1. Empty parts are
// skipped and use up no number. The type is added first because the constants refer to it.
void TfsScript::AddEnum(const QString& typeName, const QString& names)
{
    AddType(typeName, QStringLiteral("Integer"));
    qint64 n = 0;
    for (const QString& name : names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        AddConst(name.trimmed(), typeName, TfsVariant(n++));
}

// Gives an object one handle for as long as it lives: a second call with the same identity returns
// the known handle. A null object gives 0, which scripts see as nil.
qint64 TfsScript::AddObject(void* object, const TfsClassVariable* cls, std::function<void(void*)> deleter,
                            qint64 derivedFrom, void* identity)
{
    if (!object)
        return 0;
    if (!identity)
        identity = object;
    // Roots are kept one level deep. If 5 derives from 3 and 3 hangs on 1, then 5 is stored with
    // root 1.
    const qint64 root = derivedFrom ? RootOf(derivedFrom) : 0;
    auto it = m_handles.constFind(identity);
    if (it != m_handles.constEnd()) {
        const qint64 known = *it;
        ObjectEntry& e = m_objects[known];
        if (alive(e)) {
            // A derived object handed over for ownership is a root from now on.
            if (deleter && !e.deleter) {
                e.deleter = std::move(deleter);
                e.root = 0;
            }
            return known;
        }
        // The address now holds another object: the old handle stays gone
        // (its entry keeps what the table must still delete).
        m_handles.remove(identity);
    }
    const qint64 h = m_nextHandle++;
    // An entry must not be its own root, so that case is stored as 0, meaning a root.
    m_objects.insert(h, ObjectEntry{object, cls, std::move(deleter), root == h ? 0 : root, identity,
                                    livenessOf(cls, object)});
    m_handles.insert(identity, h);
    return h;
}

// A derived object needs both its own token and its root's. Once the root has left the table, its
// derived entries count as dead.
bool TfsScript::alive(const ObjectEntry& e) const
{
    if (!e.life.alive())
        return false;
    if (!e.root)
        return true;
    auto root = m_objects.constFind(e.root);
    return root != m_objects.constEnd() && root->life.alive();
}

qint64 TfsScript::FindHandle(void* identity) const
{
    auto it = m_handles.constFind(identity);
    if (it == m_handles.constEnd())
        return 0;
    auto e = m_objects.constFind(*it);
    return e != m_objects.constEnd() && alive(*e) ? *it : 0;
}

// Erases the mapping only if it still leads to this handle. AddObject may have given the address
// to a newer object while the old entry stayed in the table.
void TfsScript::forgetIdentity(const ObjectEntry& e, qint64 handle)
{
    auto it = m_handles.find(e.identity);
    if (it != m_handles.end() && *it == handle)
        m_handles.erase(it);
}

TfsVariant TfsScript::ObjectValue(void* object, const QString& className, std::function<void(void*)> deleter,
                                  qint64 derivedFrom)
{
    const TfsClassVariable* cls = FindClass(className);
    if (!cls)
        throw EfsScriptError(_(QStringLiteral("Neznámá třída '%1'")).arg(className), 0, 0);
    return TfsVariant::Object(AddObject(object, cls, std::move(deleter), derivedFrom));
}

static QString goneText(qint64 handle)
{
    return _(QStringLiteral("Neplatný odkaz na objekt (%1): objekt neexistuje nebo byl uvolněn")).arg(handle);
}

// A null cls accepts any class. Handles missing from the table may still belong to well-known
// objects, which are accepted if this script can find their class.
void* TfsScript::ObjectOf(qint64 handle, const TfsClassVariable* cls) const
{
    if (handle == 0)
        throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
    auto it = m_objects.constFind(handle);
    if (it == m_objects.constEnd()) {
        void* object = nullptr;
        QString className;
        if (!TfsWellKnownObjects::Find(handle, object, className))
            throw EfsScriptError(goneText(handle), 0, 0);
        const TfsClassVariable* known = FindClass(className);
        if (!known)
            throw EfsScriptError(goneText(handle), 0, 0);
        if (cls && !known->InheritsFrom(cls))
            throw EfsScriptError(
                _(QStringLiteral("Objekt třídy %1 nelze použít jako %2")).arg(known->Name(), cls->Name()), 0, 0);
        return object;
    }
    if (cls && !it->cls->InheritsFrom(cls))
        throw EfsScriptError(
            _(QStringLiteral("Objekt třídy %1 nelze použít jako %2")).arg(it->cls->Name(), cls->Name()), 0, 0);
    if (!alive(*it))
        throw EfsScriptError(goneText(handle), 0, 0);
    return it->object;
}

// Does not test liveness, so the class of a dead object can still be told while its entry remains.
const TfsClassVariable* TfsScript::ClassOf(qint64 handle) const
{
    auto it = m_objects.constFind(handle);
    if (it != m_objects.constEnd())
        return it->cls;
    void* object = nullptr;
    QString className;
    return TfsWellKnownObjects::Find(handle, object, className) ? FindClass(className) : nullptr;
}

qint64 TfsScript::RootOf(qint64 handle) const
{
    auto it = m_objects.constFind(handle);
    if (it == m_objects.constEnd())
        return handle;
    return it->root ? it->root : handle;
}

// Hands an owned root object to newRoot. Its handle stays usable but now depends on the new root:
// if 4 is given to 9 and 9 hangs on 2, then 4 and whatever hung on 4 get root 2.
void TfsScript::ReleaseOwnership(qint64 handle, qint64 newRoot)
{
    auto it = m_objects.find(handle);
    if (it == m_objects.end() || !it->deleter || it->root)
        throw EfsScriptError(_(QStringLiteral("Objekt (%1) nepatří skriptu, nelze jej předat")).arg(handle), 0, 0);
    it->deleter = {};
    it->root = RootOf(newRoot);
    // Objects reached through it now count from the new root.
    for (auto& e : m_objects)
        if (e.root == handle)
            e.root = it->root;
}

void TfsScript::FreeObjects()
{
    // The table is emptied before any deleter runs, so a deleter that calls back finds no
    // half-deleted entries.
    auto objects = std::move(m_objects);
    m_objects.clear();
    m_handles.clear();
    for (auto& e : objects)
        if (e.deleter)
            e.deleter(e.object);
}

// Freeing nil does nothing, as in Pascal. Only an owned root can be freed; a derived or borrowed
// object throws.
void TfsScript::FreeObject(qint64 handle)
{
    if (handle == 0)
        return;
    auto it = m_objects.find(handle);
    if (it == m_objects.end())
        throw EfsScriptError(goneText(handle), 0, 0);
    if (!it->deleter || it->root)
        throw EfsScriptError(_(QStringLiteral("Objekt (%1) nepatří skriptu, nelze jej uvolnit")).arg(handle), 0, 0);
    // The entry leaves the table before its deleter runs, so the handle is already invalid for
    // anything the deleter calls.
    ObjectEntry e = std::move(*it);
    m_objects.erase(it);
    forgetIdentity(e, handle);
    // Objects reached through it go with it; views of it the table made die.
    std::vector<ObjectEntry> views;
    // Entries without a deleter just disappear; those with one are collected and deleted before
    // the object they were reached through, while it still exists.
    for (auto d = m_objects.begin(); d != m_objects.end();) {
        if (d->root == handle) {
            forgetIdentity(*d, d.key());
            if (d->deleter)
                views.push_back(std::move(*d));
            d = m_objects.erase(d);
        } else {
            ++d;
        }
    }
    for (auto& v : views)
        v.deleter(v.object);
    e.deleter(e.object);
}
