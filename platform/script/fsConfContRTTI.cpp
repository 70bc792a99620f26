// The configuration container published to scripts with the members of its
// type information: one handler answers every member by name, an object it
// returns is a handle (a child stays the container's, and its handle is gone
// once the child or its root is deleted), and a name the class does not have is
// reported with the messages of the type-information publication.

#include "foundation/ConfigurationContainer.h"
#include "platform/script/fsClassLibrary.h"
#include "platform/script/fsConfContRTTI.h"
#include "platform/script/fsInternal.h"
#include "platform/os/Translation.h"

#include <QHash>

namespace {

// This spelling is passed to ObjectParam when an argument is fetched, to ObjectValue when a handle
// is made, and to AddClass at registration. The three must agree, so they share one constant,
// which also fills the class name into the error messages.
const QString ClassName = QStringLiteral("TGConfigurationContainer");

using CC = TGConfigurationContainer;

// Wraps a node that still belongs to a tree. No deleter is given, so the script never frees it,
// and the calling object's handle goes along as the parent the new handle depends on.
TfsVariant child(TfsMethodHelper& h, CC* node)
{
    // A null node becomes a nil object that the script can test for, not an error and not a handle
    // to nothing.
    if (!node)
        return TfsVariant::Object(0);
    return h.Script->ObjectValue(node, ClassName, {}, h.Handle);
}

// Counterpart of child() for nodes that hang in no tree: fresh ones from construct() and detached
// ones from the remove members. The handle gets a deleter and no parent, so its life does not
// depend on the container it came from.
TfsVariant owned(TfsMethodHelper& h, TGContainerPtr node)
{
    if (!node)
        return TfsVariant::Object(0);
    // The smart pointer has to let go here. If it kept the node, its destructor would delete it at
    // the end of this function while the script still held the handle.
    CC* raw = node.release();
    // The script keeps objects as void pointers, so the deleter casts back to the real type before
    // deleting; deleting through void* would not run the destructor.
    return h.Script->ObjectValue(raw, ClassName, [](void* p) { delete static_cast<CC*>(p); });
}

// Returns a borrowed pointer that may be null when the script passes nil. The caller decides what
// that means: copyTo and adopt() raise an error, while isEqual hands the null on.
CC* ccParam(TfsMethodHelper& h, int index)
{
    return static_cast<CC*>(h.ObjectParam(index, ClassName));
}

// Turns a script TStream argument into the QIODevice that the container's load and save members
// take. The stream is borrowed for the call; its ownership is not touched here.
QIODevice* streamParam(TfsMethodHelper& h, int index)
{
    auto* s = static_cast<TfsStream*>(h.ObjectParam(index, QStringLiteral("TStream")));
    // The check must come before Device(), which would otherwise be called through a null pointer.
    if (!s)
        throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
    return s->Device();
}

// Scripts have no memory addresses: a buffer argument can only be nil.
void requireNoBuffer(TfsMethodHelper& h, int index)
{
    // Nil reads as 0 and passes; any other value raises the error. Callers check the size argument
    // themselves, because its position is not passed in here.
    if (h.GetVParam(index).toInt() != 0)
        throw EfsScriptError(_(QStringLiteral("Ukazatel na paměť nelze ze skriptu předat")), 0, 0);
}

// The one-letter helpers below read argument number i, counted from 0, and convert it to the type
// the container member expects. They keep the long dispatch in call() to one line for each member.
QString s(TfsMethodHelper& h, int i) { return h.GetVParam(i).toString(); }
// The cast keeps the low 32 bits, so 4294967297 would arrive as 1. Code that has to check a range
// should look at the value before this cast, as the elementType writer does.
qint32 n(TfsMethodHelper& h, int i) { return qint32(h.GetVParam(i).toInt()); }
bool b(TfsMethodHelper& h, int i) { return h.GetVParam(i).toBool(); }
// Serves dates as well as floats: a date argument is read as a plain double, and only results are
// marked as dates, through dt().
double f(TfsMethodHelper& h, int i) { return h.GetVParam(i).toFloat(); }
// Marks the double as a date, so the script gets a date value and not a bare number.
TfsVariant dt(double v) { return TfsVariant::DateTime(v); }
// Widening to qint64 first gives counts, indexes, 32-bit values and element types the same integer
// form of variant.
TfsVariant i(qint64 v) { return TfsVariant(v); }

// Moves a script-owned container into the tree as a child.
TGContainerPtr adopt(TfsMethodHelper& h, int index)
{
    // The pointer is fetched while the script still owns the object, and it is wrapped in an
    // owning pointer only after the release below.
    CC* cc = ccParam(h, index);
    if (!cc)
        throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
    // The script has to give up its ownership before the node enters the tree. Otherwise the
    // handle's deleter and the tree would both delete the same node. The variant's i field carries
    // the argument's handle, and h.Handle names the container that receives it.
    h.Script->ReleaseOwnership(h.GetVParam(index).i, h.Handle);
    return TGContainerPtr(cc);
}

// Names the work to do, apart from which variant was asked for. A new member needs a value here,
// an entry in table(), a case in call() and a signature in the methods list; call() looks the name
// up at run time, so the compiler does not connect these places.
enum Op {
    oOptimalization, oClear, oCopyTo, oIsEqual, oSaveToStream, oLoadFromStream, oSaveToFile, oLoadFromFile,
    oSetContext, oSetUnSortedContext,
    oCount, oName, oType, oIndexOf, oGetElement, oFindElement, oDelete, oDeleteItem, oRename, oExchange, oMove,
    oRemove, oRemoveItem, oAddItem, oCopyToCur, oIsEqualCur, oLoadBin, oSaveBin, oBinSize, oBinSizeDef, oClearCur,
    oSetB, oSetI, oSetF, oSetS, oSetD, oSetBin, oSetBD, oSetID, oSetFD, oSetSD, oSetDD, oSetBinD,
    oGetB, oGetI, oGetF, oGetS, oGetD, oGetBin, oGetBD, oGetID, oGetFD, oGetSD, oGetDD, oGetBinD,
};

// Members acting on the container at the cursor have a "current" twin acting
// on the node itself; both reach the same code with the node to act on.
struct Entry {
    // Selects the case in call(). Where a member and its twin share one value, the flag beside it
    // tells them apart.
    Op op;
    // Read only by the second switch in call(). The operations handled in the first switch name
    // their container method directly, so for them the value has no effect.
    bool current;
};

// Maps a lower-cased member name to its operation. Keys must be lower case because call() lowers
// the name before the lookup, which makes members match whatever case the script uses.
const QHash<QString, Entry>& table()
{
    // Built once, on the first call, by the lambda that is run in place; later calls return the
    // same constant table. C++ guarantees that the initialisation of a local static runs once even
    // if threads arrive together.
    static const QHash<QString, Entry> t = [] {
        QHash<QString, Entry> m;
        // Registers a member and its twin from one name. For example "getElement" gives the key
        // "getelement" with current false and the key "currentgetelement" with current true, both
        // with oGetElement.
        auto both = [&m](const char* name, Op op) {
            const QString plain = QString::fromLatin1(name);
            m.insert(plain.toLower(), {op, false});
            QString cur = QStringLiteral("current") + plain.left(1).toUpper() + plain.mid(1);
            m.insert(cur.toLower(), {op, true});
        };
        // Entries from here to the first both() call are added singly, either because the table
        // has just one form of the name or because the twin has an operation of its own, as with
        // clear and currentclear.
        m.insert(QStringLiteral("optimalization"), {oOptimalization, true});
        m.insert(QStringLiteral("clear"), {oClear, true});
        m.insert(QStringLiteral("copyto"), {oCopyTo, true});
        m.insert(QStringLiteral("isequal"), {oIsEqual, true});
        m.insert(QStringLiteral("savetostream"), {oSaveToStream, true});
        m.insert(QStringLiteral("loadfromstream"), {oLoadFromStream, true});
        m.insert(QStringLiteral("savetofile"), {oSaveToFile, true});
        m.insert(QStringLiteral("loadfromfile"), {oLoadFromFile, true});
        m.insert(QStringLiteral("setcontext"), {oSetContext, true});
        m.insert(QStringLiteral("setunsortedcontext"), {oSetUnSortedContext, true});
        m.insert(QStringLiteral("currentclear"), {oClearCur, true});
        m.insert(QStringLiteral("currentcopyto"), {oCopyToCur, true});
        m.insert(QStringLiteral("currentisequal"), {oIsEqualCur, true});
        // The two stream members for a binary value have only a "current" form here, so they
        // cannot go through both().
        m.insert(QStringLiteral("currentloadbinaryobjectvaluefromstream"), {oLoadBin, true});
        m.insert(QStringLiteral("currentsavebinaryobjectvaluetostream"), {oSaveBin, true});
        // From here on each line adds two keys, and the second switch in call() must handle both
        // settings of the flag for its operation.
        both("getCountOfElements", oCount);
        both("getNameOfElement", oName);
        both("getTypeOfElement", oType);
        both("indexOf", oIndexOf);
        both("getElement", oGetElement);
        both("findElement", oFindElement);
        both("delete", oDelete);
        both("deleteItem", oDeleteItem);
        both("renameItem", oRename);
        both("exchange", oExchange);
        both("move", oMove);
        both("remove", oRemove);
        both("removeItem", oRemoveItem);
        both("addItem", oAddItem);
        both("getBinaryObjectSize", oBinSize);
        both("getBinaryObjectSizeDefault", oBinSizeDef);
        both("setBoolean", oSetB);
        both("setInteger", oSetI);
        both("setFloat", oSetF);
        both("setString", oSetS);
        both("setDateTime", oSetD);
        both("setBinaryObject", oSetBin);
        both("setBooleanDefault", oSetBD);
        both("setIntegerDefault", oSetID);
        both("setFloatDefault", oSetFD);
        both("setStringDefault", oSetSD);
        both("setDateTimeDefault", oSetDD);
        both("setBinaryObjectDefault", oSetBinD);
        both("getBoolean", oGetB);
        both("getInteger", oGetI);
        both("getFloat", oGetF);
        both("getString", oGetS);
        both("getDateTime", oGetD);
        both("getBinaryObject", oGetBin);
        both("getBooleanDefault", oGetBD);
        both("getIntegerDefault", oGetID);
        both("getFloatDefault", oGetFD);
        both("getStringDefault", oGetSD);
        both("getDateTimeDefault", oGetDD);
        both("getBinaryObjectDefault", oGetBinD);
        return m;
    }();
    return t;
}

// The "current" members act on the node, the others on its current context.
struct Target {
    CC* node;
    bool current;
    qint32 count() const { return current ? node->currentGetCountOfElements() : node->getCountOfElements(); }
};

// Runs a script method in three steps: look the name up in table(), try the first switch for
// operations with a single form, then use the second switch for those with a twin. Arguments are
// read by position, so the indexes here must follow the parameter order in the methods signatures.
TfsVariant call(TfsMethodHelper& h)
{
    CC* self = h.InstanceAs<CC>();
    const auto& t = table();
    // Only the lookup key is lowered; h.Name itself stays as it came, so the error message shows
    // the name unchanged.
    auto it = t.constFind(h.Name.toLower());
    if (it == t.constEnd())
        throw TAbstractClassRTTIRegistratorException(
            _(QStringLiteral("Metoda \"%1\" třídy \"%2\" nenalezena!")).arg(h.Name, ClassName));
    // Chooses between the two container methods in each case of the second switch.
    const bool cur = it->current;
    // The same node as self. Whether the cursor or the node itself is used depends on which
    // container method is called, not on this pointer.
    CC* c = self;
    // Handles the operations whose container method is fixed by the operation alone. Cases here
    // return, so the second switch is reached only through the default.
    switch (it->op) {
    case oOptimalization: self->Optimalization(); return {};
    case oClear: self->Clear(); return {};
    case oClearCur: self->currentClear(); return {};
    case oCopyTo: {
        CC* dest = ccParam(h, 0);
        // A nil destination is rejected before the copy starts. The second argument,
        // clearDestContainer in the signature, is passed on unchanged.
        if (!dest)
            throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
        self->copyTo(dest, b(h, 1));
        return {};
    }
    case oCopyToCur: {
        CC* dest = ccParam(h, 0);
        if (!dest)
            throw EfsScriptError(_(QStringLiteral("Objekt není přiřazen (nil)")), 0, 0);
        self->currentCopyTo(dest, b(h, 1));
        return {};
    }
    // Unlike copyTo, a nil argument raises nothing here and reaches the container as a null
    // pointer.
    case oIsEqual: return TfsVariant(self->isEqual(ccParam(h, 0)));
    case oIsEqualCur: return TfsVariant(self->currentIsEqual(ccParam(h, 0)));
    // streamParam() runs before the container method, so a nil stream raises its error and the
    // save or load is never entered.
    case oSaveToStream: self->saveToStream(streamParam(h, 0)); return {};
    case oLoadFromStream: self->loadFromStream(streamParam(h, 0)); return {};
    case oSaveToFile: self->saveToFile(s(h, 0)); return {};
    case oLoadFromFile: self->loadFromFile(s(h, 0)); return {};
    // The node found or made for the context stays in the tree, hence child() and not owned(). A
    // null result reaches the script as nil.
    case oSetContext: return child(h, self->setContext(s(h, 0), b(h, 1)));
    case oSetUnSortedContext: return child(h, self->setUnSortedContext(s(h, 0), b(h, 1)));
    case oLoadBin: self->currentLoadBinaryObjectValueFromStream(streamParam(h, 0)); return {};
    case oSaveBin: self->currentSaveBinaryObjectValueToStream(streamParam(h, 0)); return {};
    // Leaves the operations with twins to the next switch.
    default: break;
    }
    // Each case picks the container method by cur and evaluates only the chosen arm, so the
    // arguments, though written twice, are converted once per call.
    switch (it->op) {
    case oCount: return i(cur ? c->currentGetCountOfElements() : c->getCountOfElements());
    case oName: return TfsVariant(cur ? c->currentGetNameOfElement(n(h, 0)) : c->getNameOfElement(n(h, 0)));
    case oType: return i(cur ? c->currentGetTypeOfElement(n(h, 0)) : c->getTypeOfElement(n(h, 0)));
    case oIndexOf: return i(cur ? c->currentIndexOf(s(h, 0)) : c->indexOf(s(h, 0)));
    // Element lookups return nodes that are still in the tree, so their handles must not own them.
    case oGetElement: return child(h, cur ? c->currentGetElement(n(h, 0)) : c->getElement(n(h, 0)));
    case oFindElement: return child(h, cur ? c->currentFindElement(s(h, 0)) : c->findElement(s(h, 0)));
    // Both arms return nothing, so the conditional stands as a statement and the script gets an
    // empty value.
    case oDelete: cur ? c->currentDelete(n(h, 0)) : c->Delete(n(h, 0)); return {};
    case oDeleteItem: cur ? c->currentDeleteItem(s(h, 0)) : c->DeleteItem(s(h, 0)); return {};
    case oRename: return i(cur ? c->currentRenameItem(s(h, 0), s(h, 1)) : c->renameItem(s(h, 0), s(h, 1)));
    case oExchange: cur ? c->currentExchange(n(h, 0), n(h, 1)) : c->exchange(n(h, 0), n(h, 1)); return {};
    case oMove: cur ? c->currentMove(n(h, 0), n(h, 1)) : c->move(n(h, 0), n(h, 1)); return {};
    // The container returns the detached node as an owning pointer and owned() passes that
    // ownership to the script. addItem is the way back into a tree.
    case oRemove: return owned(h, cur ? c->currentRemove(n(h, 0)) : c->remove(n(h, 0)));
    case oRemoveItem: return owned(h, cur ? c->currentRemoveItem(s(h, 0)) : c->removeItem(s(h, 0)));
    case oAddItem: {
        // The name is read before adopt() runs, so an exception while reading it would leave the
        // node still owned by the script.
        const QString item = s(h, 0);
        TGContainerPtr node = adopt(h, 1);
        // std::move is written in both arms, but only the arm chosen by cur runs, so the node is
        // moved once.
        return i(cur ? c->currentAddItem(item, std::move(node)) : c->addItem(item, std::move(node)));
    }
    case oBinSize: return i(cur ? c->currentGetBinaryObjectSize(s(h, 0)) : c->getBinaryObjectSize(s(h, 0)));
    case oBinSizeDef:
        return i(cur ? c->currentGetBinaryObjectSizeDefault(s(h, 0)) : c->getBinaryObjectSizeDefault(s(h, 0)));
    // The plain setters take the item name, the value and then createIfNoExist, and they return
    // the container's integer result. Index 2 means something else in the Default setters further
    // down.
    case oSetB: return i(cur ? c->currentSetBoolean(s(h, 0), b(h, 1), b(h, 2)) : c->setBoolean(s(h, 0), b(h, 1), b(h, 2)));
    case oSetI: return i(cur ? c->currentSetInteger(s(h, 0), n(h, 1), b(h, 2)) : c->setInteger(s(h, 0), n(h, 1), b(h, 2)));
    case oSetF: return i(cur ? c->currentSetFloat(s(h, 0), f(h, 1), b(h, 2)) : c->setFloat(s(h, 0), f(h, 1), b(h, 2)));
    case oSetS: return i(cur ? c->currentSetString(s(h, 0), s(h, 1), b(h, 2)) : c->setString(s(h, 0), s(h, 1), b(h, 2)));
    case oSetD:
        // The date travels as a double, read with f().
        return i(cur ? c->currentSetDateTime(s(h, 0), f(h, 1), b(h, 2)) : c->setDateTime(s(h, 0), f(h, 1), b(h, 2)));
    case oSetBin:
        // The only accepted form is a nil buffer with size 0, so setBinaryObject('x', nil, 4,
        // True) passes this check and then fails on the size.
        requireNoBuffer(h, 1);
        if (n(h, 2) != 0)
            throw EfsScriptError(_(QStringLiteral("Ukazatel na paměť nelze ze skriptu předat")), 0, 0);
        // createIfNoExist is argument 3 here, not 2 as in the other setters, because buffer and
        // size take two places.
        return i(cur ? c->currentSetBinaryObject(s(h, 0), nullptr, 0, b(h, 3))
                     : c->setBinaryObject(s(h, 0), nullptr, 0, b(h, 3)));
    case oSetBD:
        // In the Default setters argument 2 is the default value, of the same type as the value
        // before it. They have no createIfNoExist flag.
        return i(cur ? c->currentSetBooleanDefault(s(h, 0), b(h, 1), b(h, 2)) : c->setBooleanDefault(s(h, 0), b(h, 1), b(h, 2)));
    case oSetID:
        return i(cur ? c->currentSetIntegerDefault(s(h, 0), n(h, 1), n(h, 2)) : c->setIntegerDefault(s(h, 0), n(h, 1), n(h, 2)));
    case oSetFD:
        return i(cur ? c->currentSetFloatDefault(s(h, 0), f(h, 1), f(h, 2)) : c->setFloatDefault(s(h, 0), f(h, 1), f(h, 2)));
    case oSetSD:
        return i(cur ? c->currentSetStringDefault(s(h, 0), s(h, 1), s(h, 2)) : c->setStringDefault(s(h, 0), s(h, 1), s(h, 2)));
    case oSetDD:
        return i(cur ? c->currentSetDateTimeDefault(s(h, 0), f(h, 1), f(h, 2))
                     : c->setDateTimeDefault(s(h, 0), f(h, 1), f(h, 2)));
    case oSetBinD:
        // This form takes just the item, buffer and size; unlike its neighbours it has neither a
        // default value nor a flag.
        requireNoBuffer(h, 1);
        if (n(h, 2) != 0)
            throw EfsScriptError(_(QStringLiteral("Ukazatel na paměť nelze ze skriptu předat")), 0, 0);
        return i(cur ? c->currentSetBinaryObjectDefault(s(h, 0), nullptr, 0) : c->setBinaryObjectDefault(s(h, 0), nullptr, 0));
    case oGetB: return TfsVariant(cur ? c->currentGetBoolean(s(h, 0)) : c->getBoolean(s(h, 0)));
    case oGetI: return i(cur ? c->currentGetInteger(s(h, 0)) : c->getInteger(s(h, 0)));
    case oGetF: return TfsVariant(cur ? c->currentGetFloat(s(h, 0)) : c->getFloat(s(h, 0)));
    case oGetS: return TfsVariant(cur ? c->currentGetString(s(h, 0)) : c->getString(s(h, 0)));
    // Without dt() the script would get a plain floating-point number in place of a date.
    case oGetD: return dt(cur ? c->currentGetDateTime(s(h, 0)) : c->getDateTime(s(h, 0)));
    case oGetBin:
    case oGetBinD:
        // Both binary getters have the same arguments and the same limits, so they share the
        // checks and part only at the call below.
        requireNoBuffer(h, 1);
        if (n(h, 2) != 0)
            throw EfsScriptError(_(QStringLiteral("Ukazatel na paměť nelze ze skriptu předat")), 0, 0);
        if (it->op == oGetBin)
            cur ? c->currentGetBinaryObject(s(h, 0), nullptr, 0) : c->getBinaryObject(s(h, 0), nullptr, 0);
        else
            cur ? c->currentGetBinaryObjectDefault(s(h, 0), nullptr, 0) : c->getBinaryObjectDefault(s(h, 0), nullptr, 0);
        // These are procedures in the signatures, so the script receives an empty value.
        return {};
    // From here on argument 1 is the default, read with the helper that matches the getter's type.
    case oGetBD: return TfsVariant(cur ? c->currentGetBooleanDefault(s(h, 0), b(h, 1)) : c->getBooleanDefault(s(h, 0), b(h, 1)));
    case oGetID: return i(cur ? c->currentGetIntegerDefault(s(h, 0), n(h, 1)) : c->getIntegerDefault(s(h, 0), n(h, 1)));
    case oGetFD: return TfsVariant(cur ? c->currentGetFloatDefault(s(h, 0), f(h, 1)) : c->getFloatDefault(s(h, 0), f(h, 1)));
    case oGetSD: return TfsVariant(cur ? c->currentGetStringDefault(s(h, 0), s(h, 1)) : c->getStringDefault(s(h, 0), s(h, 1)));
    case oGetDD: return dt(cur ? c->currentGetDateTimeDefault(s(h, 0), f(h, 1)) : c->getDateTimeDefault(s(h, 0), f(h, 1)));
    // Reached only by an operation that is in table() but has no case in either switch. Such a
    // call would quietly give an empty value instead of an error, so a new operation must get its
    // case.
    default: break;
    }
    return {};
}

// Makes a new container for any of the published constructors, chosen by h.Name. The result has no
// parent and belongs to the script until addItem or currentAddItem takes it over.
TfsVariant construct(TfsMethodHelper& h)
{
    // Lowering the name lets any spelling match; CreateBinaryObject and createBinaryObject become
    // the same key and reach the same branch.
    const QString name = h.Name.toLower();
    TGContainerPtr node;
    if (name == QLatin1String("create"))
        node = CC::Create();
    else if (name == QLatin1String("createboolean"))
        node = CC::CreateBoolean(b(h, 0));
    else if (name == QLatin1String("createinteger"))
        node = CC::CreateInteger(n(h, 0));
    else if (name == QLatin1String("createfloat"))
        node = CC::CreateFloat(f(h, 0));
    else if (name == QLatin1String("createstring"))
        node = CC::CreateString(s(h, 0));
    else if (name == QLatin1String("createdatetime"))
        node = CC::CreateDateTime(f(h, 0));
    else if (name == QLatin1String("createbinaryobject")) {
        // No item name comes first here, so the buffer is argument 0 and the size argument 1, one
        // place earlier than in the setters and getters.
        requireNoBuffer(h, 0);
        if (n(h, 1) != 0)
            throw EfsScriptError(_(QStringLiteral("Ukazatel na paměť nelze ze skriptu předat")), 0, 0);
        node = CC::CreateBinaryObject(nullptr, 0);
    } else
        throw TAbstractClassRTTIRegistratorException(
            _(QStringLiteral("Metoda \"%1\" třídy \"%2\" nenalezena!")).arg(h.Name, ClassName));
    // The one exit for a successful construction: node is filled by whichever branch matched,
    // since an unknown name has already thrown.
    return owned(h, std::move(node));
}

// The names here must match the comparisons in construct(), ignoring case, and the parameter order
// must match the indexes it reads. A constructor added here without a branch there would be
// published but raise the "not found" error when called.
const char* const constructors[] = {
    "constructor Create",
    "constructor CreateBoolean(value: Boolean)",
    "constructor CreateInteger(value: Integer)",
    "constructor CreateFloat(value: Double)",
    "constructor CreateString(value: string)",
    "constructor CreateDateTime(value: TDateTime)",
    "constructor CreateBinaryObject(_buff: Pointer; _buffSize: Integer)",
    "constructor createBinaryObject(_stream: TStream)",
};

// In the order the type information lists them; of an overloaded name the
// first stays (the buffer form of the binary members).
const char* const methods[] = {
    "procedure saveToStream(stream: TStream)",
    "procedure loadFromStream(stream: TStream)",
    "procedure saveToFile(const fileName: string)",
    "procedure loadFromFile(const fileName: string)",
    "procedure Optimalization",
    "procedure Clear",
    "procedure copyTo(cc: TGConfigurationContainer; clearDestContainer: Boolean)",
    "function isEqual(cc: TGConfigurationContainer): Boolean",
    "function setContext(context: string; createIfNoExist: Boolean): TGConfigurationContainer",
    "function setUnSortedContext(context: string; createIfNoExist: Boolean): TGConfigurationContainer",
    "procedure currentClear",
    "function currentGetCountOfElements: Integer",
    "function currentGetNameOfElement(index: Integer): string",
    "function currentGetTypeOfElement(index: Integer): TGContainerElementType",
    "function currentIndexOf(const item: string): Integer",
    "function currentGetElement(index: Integer): TGConfigurationContainer",
    "function currentFindElement(const item: string): TGConfigurationContainer",
    "procedure currentDelete(index: Integer)",
    "procedure currentDeleteItem(const item: string)",
    "function currentRenameItem(const item, newName: string): Integer",
    "procedure currentExchange(Index1, Index2: Integer)",
    "procedure currentMove(Index1, Index2: Integer)",
    "function currentRemove(index: Integer): TGConfigurationContainer",
    "function currentRemoveItem(const item: string): TGConfigurationContainer",
    "function currentAddItem(const item: string; cc: TGConfigurationContainer): Integer",
    "procedure currentCopyTo(cc: TGConfigurationContainer; clearDestContainer: Boolean)",
    "function currentIsEqual(cc: TGConfigurationContainer): Boolean",
    "procedure currentLoadBinaryObjectValueFromStream(_stream: TStream)",
    "procedure currentSaveBinaryObjectValueToStream(_stream: TStream)",
    "function currentGetBinaryObjectSize(const item: string): Integer",
    "function currentGetBinaryObjectSizeDefault(const item: string): Integer",
    "function currentSetBoolean(const item: string; value: Boolean; createIfNoExist: Boolean): Integer",
    "function currentSetInteger(const item: string; value: Integer; createIfNoExist: Boolean): Integer",
    "function currentSetFloat(const item: string; value: Double; createIfNoExist: Boolean): Integer",
    "function currentSetString(const item: string; const value: string; createIfNoExist: Boolean): Integer",
    "function currentSetDateTime(const item: string; value: TDateTime; createIfNoExist: Boolean): Integer",
    "function currentSetBinaryObject(const item: string; _buff: Pointer; _buffSize: Integer; createIfNoExist: Boolean): Integer",
    "function currentSetBinaryObject(const item: string; _stream: TStream; createIfNoExist: Boolean): Integer",
    "function currentSetBooleanDefault(const item: string; value, defaultValue: Boolean): Integer",
    "function currentSetIntegerDefault(const item: string; value, defaultValue: Integer): Integer",
    "function currentSetFloatDefault(const item: string; value, defaultValue: Double): Integer",
    "function currentSetStringDefault(const item: string; const value, defaultValue: string): Integer",
    "function currentSetDateTimeDefault(const item: string; value, defaultValue: TDateTime): Integer",
    "function currentSetBinaryObjectDefault(const item: string; _buff: Pointer; _buffSize: Integer): Integer",
    "function currentGetBoolean(const item: string): Boolean",
    "function currentGetInteger(const item: string): Integer",
    "function currentGetFloat(const item: string): Double",
    "function currentGetString(const item: string): string",
    "function currentGetDateTime(const item: string): TDateTime",
    "procedure currentGetBinaryObject(const item: string; _buff: Pointer; _buffSize: Integer)",
    "function currentGetBooleanDefault(const item: string; defaultValue: Boolean): Boolean",
    "function currentGetIntegerDefault(const item: string; defaultValue: Integer): Integer",
    "function currentGetFloatDefault(const item: string; defaultValue: Double): Double",
    "function currentGetStringDefault(const item: string; const defaultValue: string): string",
    "function currentGetDateTimeDefault(const item: string; defaultValue: TDateTime): TDateTime",
    "procedure currentGetBinaryObjectDefault(const item: string; _buff: Pointer; _buffSize: Integer)",
    "function getCountOfElements: Integer",
    "function getNameOfElement(index: Integer): string",
    "function getTypeOfElement(index: Integer): TGContainerElementType",
    "function indexOf(const item: string): Integer",
    "function getElement(index: Integer): TGConfigurationContainer",
    "function findElement(const item: string): TGConfigurationContainer",
    "procedure Delete(index: Integer)",
    "procedure DeleteItem(const item: string)",
    "function renameItem(const item, newName: string): Integer",
    "procedure exchange(Index1, Index2: Integer)",
    "procedure move(Index1, Index2: Integer)",
    "function remove(index: Integer): TGConfigurationContainer",
    "function removeItem(const item: string): TGConfigurationContainer",
    "function addItem(const item: string; cc: TGConfigurationContainer): Integer",
    "function getBinaryObjectSize(const item: string): Integer",
    "function getBinaryObjectSizeDefault(const item: string): Integer",
    "function setBoolean(const item: string; value: Boolean; createIfNoExist: Boolean): Integer",
    "function setInteger(const item: string; value: Integer; createIfNoExist: Boolean): Integer",
    "function setFloat(const item: string; value: Double; createIfNoExist: Boolean): Integer",
    "function setString(const item: string; const value: string; createIfNoExist: Boolean): Integer",
    "function setDateTime(const item: string; value: TDateTime; createIfNoExist: Boolean): Integer",
    "function setBinaryObject(const item: string; _buff: Pointer; _buffSize: Integer; createIfNoExist: Boolean): Integer",
    "function setBinaryObject(const item: string; _stream: TStream; createIfNoExist: Boolean): Integer",
    "function setBooleanDefault(const item: string; value, defaultValue: Boolean): Integer",
    "function setIntegerDefault(const item: string; value, defaultValue: Integer): Integer",
    "function setFloatDefault(const item: string; value, defaultValue: Double): Integer",
    "function setStringDefault(const item: string; const value, defaultValue: string): Integer",
    "function setDateTimeDefault(const item: string; value, defaultValue: TDateTime): Integer",
    "function setBinaryObjectDefault(const item: string; _buff: Pointer; _buffSize: Integer): Integer",
    "function getBoolean(const item: string): Boolean",
    "function getInteger(const item: string): Integer",
    "function getFloat(const item: string): Double",
    "function getString(const item: string): string",
    "function getDateTime(const item: string): TDateTime",
    "procedure getBinaryObject(const item: string; _buff: Pointer; _buffSize: Integer)",
    "function getBooleanDefault(const item: string; defaultValue: Boolean): Boolean",
    "function getIntegerDefault(const item: string; defaultValue: Integer): Integer",
    "function getFloatDefault(const item: string; defaultValue: Double): Double",
    "function getStringDefault(const item: string; const defaultValue: string): string",
    "function getDateTimeDefault(const item: string; defaultValue: TDateTime): TDateTime",
    "procedure getBinaryObjectDefault(const item: string; _buff: Pointer; _buffSize: Integer)",
};

// Gives the element type as its integer value, the same form in which the elementType writer
// accepts it.
TfsVariant elementTypeValue(CC* c) { return TfsVariant(qint64(c->elementType())); }

} // namespace

// Publishes the container to one script: the enumeration, the class, its constructors and methods
// from the two lists, then the properties, and last the fallback for unknown names. Methods share
// the handler call(), while each property has small handlers of its own.
void registerConfigurationContainer(TfsScript& u)
{
    // Element types cross into the script as integers, so the names must stay in step with the C++
    // enumeration. The first and last names are also the bounds that the elementType writer
    // checks.
    u.AddEnum(QStringLiteral("TGContainerElementType"),
              QStringLiteral("ccContainer,ccBoolean,ccInteger,ccFloat,ccString,ccDateTime,ccBinaryObject"));
    TfsClassVariable& c = u.AddClass(ClassName, QStringLiteral("TObject"));
    // Gives the script a way to notice that a node is gone even when C++ deleted it. This matters
    // for handles made by child(), whose nodes the script does not delete itself.
    c.SetLiveness([](void* object) { return TfsLiveness(static_cast<CC*>(object)->LivenessToken.watch()); });
    // The same handler is registered for each signature; it tells them apart by h.Name at call
    // time.
    for (const char* sig : constructors)
        c.AddConstructor(QString::fromLatin1(sig), construct);
    for (const char* sig : methods)
        c.AddMethod(QString::fromLatin1(sig), call);

    // Captures nothing, so the property handlers can hold their own copy. They run after this
    // function has returned and must not refer to its locals.
    auto self = [](TfsMethodHelper& h) { return h.InstanceAs<CC>(); };
    // Capturing c by reference is fine here because this helper is used only during registration
    // and is not stored; the read and write handlers it passes on do not capture c.
    auto rw = [&c](const char* name, const char* type, TfsCallMethod read, TfsCallMethod write) {
        c.AddProperty(QString::fromLatin1(name), QString::fromLatin1(type), std::move(read), std::move(write));
    };
    // Registers a property with a reader and no writer.
    auto ro = [&c](const char* name, const char* type, TfsCallMethod read) {
        c.AddProperty(QString::fromLatin1(name), QString::fromLatin1(type), std::move(read));
    };
    rw("elementType", "TGContainerElementType", [self](TfsMethodHelper& h) { return elementTypeValue(self(h)); },
       [self](TfsMethodHelper& h) {
           // Kept in 64 bits until the range is checked. Narrowed first, as n() does, 4294967296
           // would turn into 0 and could pass for a valid type.
           const qint64 v = h.GetVParam(0).toInt();
           if (v < ccContainer || v > ccBinaryObject)
               throw EfsScriptError(_(QStringLiteral("Neplatný typ prvku %1")).arg(v), 0, 0);
           // The cast comes after the check, so the container only receives values from
           // ccContainer to ccBinaryObject.
           self(h)->setElementType(TGContainerElementType(v));
           // A writer has to return a variant like any other handler; the empty one stands for no
           // result.
           return TfsVariant();
       });
    rw("isUnSortedContainer", "Boolean", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->isUnSortedContainer()); },
       [self](TfsMethodHelper& h) {
           self(h)->SetisUnSortedContainer(h.GetVParam(0).toBool());
           return TfsVariant();
       });
    rw("asBoolean", "Boolean", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->asBoolean()); },
       [self](TfsMethodHelper& h) {
           self(h)->setAsBoolean(h.GetVParam(0).toBool());
           return TfsVariant();
       });
    // Reading widens the value to 64 bits for the variant; the writer below cuts it back to 32.
    rw("asInteger", "Integer", [self](TfsMethodHelper& h) { return TfsVariant(qint64(self(h)->asInteger())); },
       [self](TfsMethodHelper& h) {
           self(h)->setAsInteger(qint32(h.GetVParam(0).toInt()));
           return TfsVariant();
       });
    rw("asFloat", "Double", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->asFloat()); },
       [self](TfsMethodHelper& h) {
           self(h)->setAsFloat(h.GetVParam(0).toFloat());
           return TfsVariant();
       });
    rw("asString", "string", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->asString()); },
       [self](TfsMethodHelper& h) {
           self(h)->setAsString(h.GetVParam(0).toString());
           return TfsVariant();
       });
    // Reading marks the double as a date, while writing takes it back as a plain double, the same
    // pairing as dt() and f() in call().
    rw("asDateTime", "TDateTime", [self](TfsMethodHelper& h) { return TfsVariant::DateTime(self(h)->asDateTime()); },
       [self](TfsMethodHelper& h) {
           self(h)->setAsDateTime(h.GetVParam(0).toFloat());
           return TfsVariant();
       });
    ro("isContainer", "Boolean", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->isContainer()); });
    ro("isBoolean", "Boolean", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->isBoolean()); });
    ro("isInteger", "Boolean", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->isInteger()); });
    ro("isFloat", "Boolean", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->isFloat()); });
    ro("isString", "Boolean", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->isString()); });
    ro("isDateTime", "Boolean", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->isDateTime()); });
    ro("isBinaryObject", "Boolean", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->isBinaryObject()); });
    ro("binaryObjectSize", "Integer", [self](TfsMethodHelper& h) { return TfsVariant(qint64(self(h)->binaryObjectSize())); });
    // The two counts follow the split of the methods: this one calls the "current" member of the
    // container, the next one the plain member.
    ro("currentCount", "Integer", [self](TfsMethodHelper& h) { return TfsVariant(qint64(self(h)->currentCount())); });
    ro("count", "Integer", [self](TfsMethodHelper& h) { return TfsVariant(qint64(self(h)->count())); });

    // Registers a property that is read by an Integer index. Only a reader is passed, and it finds
    // the index in argument 0.
    auto idx = [&c](const char* name, const char* type, TfsCallMethod read) {
        c.AddIndexProperty(QString::fromLatin1(name), QStringLiteral("Integer"), QString::fromLatin1(type),
                           std::move(read), true);
    };
    // Like getElement, this returns a node that stays in its tree, so it goes through child() and
    // a null becomes nil.
    idx("currentItems", "TGConfigurationContainer",
        [self](TfsMethodHelper& h) { return child(h, self(h)->currentItems(n(h, 0))); });
    idx("currentNames", "string", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->currentNames(n(h, 0))); });
    // The cast gives the script the type as an integer, as reading elementType does.
    idx("currentTypes", "TGContainerElementType",
        [self](TfsMethodHelper& h) { return TfsVariant(qint64(self(h)->currentTypes(n(h, 0)))); });
    idx("items", "TGConfigurationContainer", [self](TfsMethodHelper& h) { return child(h, self(h)->items(n(h, 0))); });
    idx("names", "string", [self](TfsMethodHelper& h) { return TfsVariant(self(h)->names(n(h, 0))); });
    idx("types", "TGContainerElementType",
        [self](TfsMethodHelper& h) { return TfsVariant(qint64(self(h)->types(n(h, 0)))); });

    // Every path of this handler throws, so there is no return statement. The return type has to
    // be written out, because the lambda would otherwise be deduced to return void and would not
    // fit a handler that returns a variant.
    c.SetFallback([](TfsMethodHelper& h) -> TfsVariant {
        switch (h.Kind) {
        // Reads and writes share one message, which says that the property does not exist
        // whichever way it was used.
        case TfsMethodHelper::PropertyRead:
        case TfsMethodHelper::PropertyWrite:
            throw TAbstractClassRTTIRegistratorException(
                _(QStringLiteral("Vlastnost \"%1\" třídy \"%2\" nenalezena!")).arg(h.Name, ClassName));
        case TfsMethodHelper::IndexRead:
        case TfsMethodHelper::IndexWrite:
            throw TAbstractClassRTTIRegistratorException(
                _(QStringLiteral("Indexovaná vlastnost \"%1\" třídy \"%2\" nenalezena!")).arg(h.Name, ClassName));
        // Covers method calls and any other kind, with the same text that call() and construct()
        // use for a name they do not know.
        default:
            throw TAbstractClassRTTIRegistratorException(
                _(QStringLiteral("Metoda \"%1\" třídy \"%2\" nenalezena!")).arg(h.Name, ClassName));
        }
    });
}
