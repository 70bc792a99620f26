/*
 * Implements a tree of named, typed nodes, where a node is either a container with an ordered list
 * of children or a single value. A container owns its children and keeps a current context, which
 * is itself or a container below it. The methods with the current prefix work on the node itself;
 * their namesakes without it fetch the context through ctx and pass the call on. Lookups go
 * through find and locate, which compare collation keys, so a name and its key must change
 * together. Code that takes nodes out of the tree must first move back the contexts that point
 * into them.
 */
#include "ConfigurationContainer.h"

#include "Format.h"
#include "NameCollation.h"
#include "RegionalSettings.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {

// The patterns holding %s take one item name, filled in by failItem; the others are appended as
// they stand to a text that names the method.
const char16_t* const kNotContainer
    = u"Tato instance třídy: TGConfigurationContainer není kontejnerem, nebo nemá nastaven obsah!";
const char16_t* const kNoContext = u"Tato Instance třídy: TGConfigurationContainer nemá nastaven aktuální kontext!";
const char16_t* const kIsContainer = u"Tato instance třídy: TGConfigurationContainer není datovým prvkem, ale "
                                     u"kontejnerem.\r\n Tuto metodu nelze kontejnerem volat!";
const char16_t* const kNotBinary = u"Tato instance třídy: TGConfigurationContainer není datovým prvkem typu "
                                   u"BinaryObject.\r\nTuto metodu nelze volat instancí jiného typu!";
const char16_t* const kSetAbsent = u"Hodnotu prvku: \"%s\" nelze nastavit. V akt. kontextu takový prvek neexistuje!";
const char16_t* const kSetOtherType
    = u"Hodnotu prvku: \"%s\" nelze nastavit. Prvek tohoto jména v akt. kontextu je jiného typu!";
const char16_t* const kGetAbsent = u"Prvek: \"%s\" v daném kontextu neexistuje!";
const char16_t* const kGetOtherType = u"Hodnota prvku: \"%s\" v daném kontextu je jiného typu!";
const char16_t* const kGetNotBinary = u"Hodnota prvku: \"%s\" v daném kontextu není typu BinaryObject!";
const char16_t* const kBlockTooSmall = u"Velikost binárního objektu: \"%s\" v daném kontextu je menší než je "
                                       u"požadováno načíst bajtů do bufferu!";
const char16_t* const kAddExists
    = u"Prvek pod jménen: \"%s\" nelze přidat. Prvek tohoto jména v akt. kontextu již existuje!";
const char16_t* const kSortedOnly = u"Tato metoda nemůže být volána řazeným kontejnerem!";

QString text(const char16_t* s)
{
    return QString::fromUtf16(s);
}

QString methodPrefix(const char* operation)
{
    return Format(QStringLiteral("Chyba v metodě %s !"), { QString::fromLatin1(operation) });
}

// Being noreturn, this and the helpers built on it may end a switch case without a break: control
// cannot run on into the next case.
[[noreturn]] void fail(const QString& message)
{
    throw TGContainerException(message);
}

[[noreturn]] void failItem(const char16_t* pattern, const QString& item)
{
    fail(Format(text(pattern), { item }));
}

[[noreturn]] void failConversion(const char* kind, const char* target)
{
    fail(QStringLiteral("Chyba - Prvek typu %1 neleze vyjádřit %2 hodnotou!")
             .arg(QLatin1String(kind), QLatin1String(target)));
}

[[noreturn]] void failAssignment(const char* source, const char* kind)
{
    fail(QStringLiteral("Chyba pri přiřazení - Nelze přiřadit %1 hodnotu do prvku typu %2!")
             .arg(QLatin1String(source), QLatin1String(kind)));
}

// Float and date-time values are equal unless one is less or greater than the
// other, so that two NaNs count as equal.
bool sameFloat(double a, double b)
{
    // A plain == would make an item holding NaN differ from its own copy.
    return !(a < b) && !(a > b);
}

qint32 truncToInt(double v)
{
    // Cuts towards zero: 2.9 gives 2 and -2.9 gives -2. The range test is written in negated form
    // so that NaN, which fails every comparison, also takes the error path instead of reaching the
    // cast.
    const double t = std::trunc(v);
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return StrToInt(FloatToStr(v)); // raises the integer conversion error naming the value
    return qint32(t);
}

QByteArray readWholeStream(QIODevice* stream)
{
    // A null stream counts as empty content, not as an error.
    if (!stream)
        return {};
    // A sequential device has no size and cannot seek, so what it can deliver now is taken. Other
    // streams are read from their start, whatever their position was, and a short read raises.
    if (stream->isSequential())
        return stream->readAll();
    const qint64 size = stream->size();
    if (!stream->seek(0))
        throw EReadError(QStringLiteral("Stream read error"));
    QByteArray bytes = stream->read(size);
    if (bytes.size() != size)
        throw EReadError(QStringLiteral("Stream read error"));
    return bytes;
}

void writeToStream(QIODevice* stream, const QByteArray& bytes)
{
    if (!stream || bytes.isEmpty())
        return;
    // A partial write raises as well, so a normal return means that the device accepted all the
    // bytes.
    if (stream->write(bytes) != bytes.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}

QByteArray blockBytes(const void* buff, qint32 size)
{
    // A null pointer or a size of zero or less gives an empty block; otherwise the bytes are
    // copied and the caller's buffer is no longer needed.
    if (!buff || size <= 0)
        return {};
    return QByteArray(static_cast<const char*>(buff), size);
}

} // namespace

QStringList ContextPathNames(const QString& path)
{
    QStringList names;
    qsizetype start = 0;
    // Runs one step past the end so that the last name is taken without a separator behind it; the
    // size test comes first and keeps at() in range. Empty parts are dropped: "/a//b|" gives a and
    // b.
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path.at(i) == u'/' || path.at(i) == u'\\' || path.at(i) == u'|') {
            if (i > start)
                names.append(path.mid(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

// ---------------------------------------------------------------- construction

TGConfigurationContainer::TGConfigurationContainer()
{
    // A container starts with itself as the current context, so the methods that work on the
    // context are usable before any setContext.
    contens.currentContext = this;
}

TGConfigurationContainer::TGConfigurationContainer(TGContainerElementType type)
    : typeOfElement(type)
{
    // A value node gets no context, which makes ctx raise for it.
    contens.currentContext = type == ccContainer ? this : nullptr;
}

TGConfigurationContainer::~TGConfigurationContainer() = default;

TGContainerPtr TGConfigurationContainer::Create()
{
    // A node made by this or the other factories has no parent, name or key yet; insertChild sets
    // them when the node enters a container.
    return std::make_unique<TGConfigurationContainer>();
}

TGContainerPtr TGConfigurationContainer::CreateBoolean(bool value)
{
    auto n = std::make_unique<TGConfigurationContainer>(ccBoolean);
    n->contens.booleanValue = value;
    return n;
}

TGContainerPtr TGConfigurationContainer::CreateInteger(qint32 value)
{
    auto n = std::make_unique<TGConfigurationContainer>(ccInteger);
    n->contens.integerValue = value;
    return n;
}

TGContainerPtr TGConfigurationContainer::CreateFloat(double value)
{
    auto n = std::make_unique<TGConfigurationContainer>(ccFloat);
    n->contens.floatValue = value;
    return n;
}

TGContainerPtr TGConfigurationContainer::CreateString(const QString& value)
{
    auto n = std::make_unique<TGConfigurationContainer>(ccString);
    n->contens.stringValue = value;
    return n;
}

TGContainerPtr TGConfigurationContainer::CreateDateTime(TDateTime value)
{
    auto n = std::make_unique<TGConfigurationContainer>(ccDateTime);
    n->contens.dateTimeValue = value;
    return n;
}

TGContainerPtr TGConfigurationContainer::CreateBinaryObject(const void* _buff, qint32 _buffSize)
{
    auto n = std::make_unique<TGConfigurationContainer>(ccBinaryObject);
    n->contens.buff = blockBytes(_buff, _buffSize);
    return n;
}

TGContainerPtr TGConfigurationContainer::createBinaryObject(QIODevice* _stream)
{
    auto n = std::make_unique<TGConfigurationContainer>(ccBinaryObject);
    n->contens.buff = readWholeStream(_stream);
    return n;
}

TGContainerPtr TGConfigurationContainer::clone() const
{
    // The constructor makes the copy its own current context, so contexts set in the original are
    // not carried over. The copy's root has no parent and no name; whoever inserts it supplies
    // them.
    auto n = std::make_unique<TGConfigurationContainer>(typeOfElement);
    n->contens.unSorted = contens.unSorted;
    n->contens.booleanValue = contens.booleanValue;
    n->contens.integerValue = contens.integerValue;
    n->contens.floatValue = contens.floatValue;
    n->contens.stringValue = contens.stringValue;
    n->contens.dateTimeValue = contens.dateTimeValue;
    n->contens.buff = contens.buff;
    n->contens.content.reserve(contens.content.size());
    for (const auto& c : contens.content) {
        TGContainerPtr copy = c->clone();
        copy->m_parent = n.get();
        copy->m_name = c->m_name;
        // Copying the keys along with the order saves a new sort: the children of a sorted
        // container are appended in an order that is already right.
        copy->m_key = c->m_key;
        n->contens.content.push_back(std::move(copy));
    }
    return n;
}

// ---------------------------------------------------------------- checks

void TGConfigurationContainer::requireContainer(const char* operation) const
{
    // The operation name goes into the message, so a caller sees which public method was refused.
    if (typeOfElement != ccContainer)
        fail(methodPrefix(operation) + u'\r' + text(kNotContainer));
}

// The counterpart of requireContainer for the conversions. After it passes, the default branch of
// their switches can only mean a binary object or another value type that has no case of its own.
void TGConfigurationContainer::requireValue(const char* operation) const
{
    if (typeOfElement == ccContainer)
        fail(methodPrefix(operation) + u'\r' + text(kIsContainer));
}

// Finds the node on which the methods without the current prefix work. It is const yet returns a
// writable node, because getters and setters share it.
TGConfigurationContainer* TGConfigurationContainer::ctx(const char* operation) const
{
    if (typeOfElement != ccContainer || !contens.currentContext)
        fail(methodPrefix(operation) + u'\r' + text(kNoContext));
    return contens.currentContext;
}

// A bad index raises EListError, whereas an unknown name or a wrong type raises
// TGContainerException; a handler for one kind of trouble should not be expected to cover both.
void TGConfigurationContainer::checkIndex(qint32 index) const
{
    if (index < 0 || index >= qint32(contens.content.size()))
        throw EListError(Format(QStringLiteral("List index out of bounds (%d)"), { index }));
}

// ---------------------------------------------------------------- the child list

qint32 TGConfigurationContainer::locate(const QCollatorSortKey& key, bool& found) const
{
    // Gives the index of a match, or the place where the name belongs. An unsorted list is scanned
    // from the front, so the first match wins and a missing name belongs at the end.
    const qint32 n = qint32(contens.content.size());
    if (contens.unSorted) {
        for (qint32 i = 0; i < n; ++i) {
            if (child(i)->m_key->compare(key) == 0) {
                found = true;
                return i;
            }
        }
        found = false;
        return n;
    }
    // Finds the first child whose key is not less than the one sought. With a, c, e and the name
    // d: mid 1 is c, so lo becomes 2; mid 2 is e, so hi becomes 2. The result is 2, not found, and
    // d belongs before e.
    qint32 lo = 0, hi = n;
    while (lo < hi) {
        const qint32 mid = lo + (hi - lo) / 2;
        if (child(mid)->m_key->compare(key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo equals n when all the keys are smaller, so the bound has to be tested before the child is
    // read.
    found = lo < n && child(lo)->m_key->compare(key) == 0;
    return lo;
}

// Returns -1 for an absent name. The item is one plain name, not a path, and names match when
// their collation keys compare equal. An empty container is answered without building a key.
qint32 TGConfigurationContainer::find(const QString& item) const
{
    if (contens.content.empty())
        return -1;
    bool found = false;
    const qint32 i = locate(NameSortKey(item), found);
    return found ? i : -1;
}

// The single place where a node enters a list, apart from clone. A sorted container takes it at
// the position from locate, an unsorted one at the end; the index returned is where it landed.
qint32 TGConfigurationContainer::insertChild(const QString& name, TGContainerPtr node)
{
    QCollatorSortKey key = NameSortKey(name);
    qint32 at = qint32(contens.content.size());
    if (!contens.unSorted) {
        bool found = false;
        at = locate(key, found);
        // Checked in the sorted case alone. Callers adding to an unsorted container have to look
        // for the name themselves, as setValue and currentAddItem do.
        if (found)
            throw EListError(QStringLiteral("String list does not allow duplicates"));
    }
    // Parent, name and key are set together before the node is visible in the list, because later
    // lookups rely on the key and the context upkeep relies on the parent.
    node->m_parent = this;
    node->m_name = name;
    node->m_key = std::move(key);
    contens.content.insert(contens.content.begin() + at, std::move(node));
    return at;
}

// Walks up the parents from this node. A node counts as lying within itself.
bool TGConfigurationContainer::isWithin(const TGConfigurationContainer* subtreeRoot) const
{
    for (const TGConfigurationContainer* n = this; n; n = n->m_parent)
        if (n == subtreeRoot)
            return true;
    return false;
}

// Sends this container and its ancestors back to themselves wherever their context lies in the
// subtree. If root has a/b as its context and a is removed, root becomes its own context again.
// Contexts held inside the subtree stay as they are, since they leave together with it.
void TGConfigurationContainer::contextsLeaveSubtree(const TGConfigurationContainer* subtreeRoot)
{
    for (TGConfigurationContainer* a = this; a; a = a->m_parent) {
        TGConfigurationContainer* c = a->contens.currentContext;
        if (c != a && c && c->isWithin(subtreeRoot))
            a->contens.currentContext = a;
    }
}

void TGConfigurationContainer::contextsLeaveChildren()
{
    // Differs from contextsLeaveSubtree in sparing a context that is this very node: the node
    // survives the clearing, only what is below it goes.
    for (TGConfigurationContainer* a = this; a; a = a->m_parent) {
        TGConfigurationContainer* c = a->contens.currentContext;
        if (c != a && c && c != this && c->isWithin(this))
            a->contens.currentContext = a;
    }
}

// Unlinks the child and hands its ownership to the caller; dropping the result destroys the whole
// branch.
TGContainerPtr TGConfigurationContainer::detachChild(qint32 index)
{
    TGConfigurationContainer* c = child(index);
    // Has to run while the child is still linked, because isWithin finds its way through the
    // parent pointers. A value node cannot be a context and needs no such step.
    if (c->isContainer())
        contextsLeaveSubtree(c);
    TGContainerPtr node = std::move(contens.content[size_t(index)]);
    contens.content.erase(contens.content.begin() + index);
    // Without this the removed node would go on pointing at its old parent, and walks up the tree
    // from it would enter a tree it no longer belongs to.
    node->m_parent = nullptr;
    return node;
}

// Resolves one name of a path. An existing container is returned, a missing one is created or
// refused according to createIfNoExist, and a value under that name raises in either case.
TGConfigurationContainer* TGConfigurationContainer::childContainer(const QString& name, bool createIfNoExist)
{
    bool found = false;
    const QCollatorSortKey key = NameSortKey(name);
    const qint32 i = contens.content.empty() ? 0 : locate(key, found);
    if (!found) {
        if (!createIfNoExist)
            fail(methodPrefix("setContext") + QStringLiteral(" - ") + QStringLiteral("Zadaný kontext neexistuje"));
        const qint32 at = insertChild(name, Create());
        return child(at);
    }
    TGConfigurationContainer* c = child(i);
    if (!c->isContainer())
        fail(methodPrefix("setContext") + QStringLiteral(" - ")
            + text(u"Nelze vytvořit nový kontext, protože existuje již jiný prvek s tímto jménem!"));
    return c;
}

// ---------------------------------------------------------------- properties

void TGConfigurationContainer::resetValue()
{
    // Clears all the value fields, not just the one in use, so nothing from the former type
    // remains when setElementType changes it.
    contens.booleanValue = false;
    contens.integerValue = 0;
    contens.floatValue = 0.0;
    contens.stringValue = QString();
    contens.dateTimeValue = 0.0;
    contens.buff = QByteArray();
}

// Changing one value type to another throws the value away instead of converting it. Setting the
// type it already has keeps the value, and a container cannot become a value or the reverse.
void TGConfigurationContainer::setElementType(TGContainerElementType type)
{
    if (type == typeOfElement)
        return;
    if (typeOfElement == ccContainer)
        fail(text(u"Chyba při přetypování prvku - Kontejner nelze přetypovat na datový prvek!"));
    if (type == ccContainer)
        fail(text(u"Chyba při přetypování prvku - Datový prvek nelze přetypovat na kontejner!"));
    resetValue();
    typeOfElement = type;
}

void TGConfigurationContainer::SetisUnSortedContainer(bool value)
{
    if (typeOfElement != ccContainer)
        fail(text(
            u"Chyba při nastavení vlastnosti: IsUnSortedContainer, Datovému prvku nelze tuto vlastnost nastavit!"));
    if (value == contens.unSorted)
        return;
    if (value) {
        // Any order is allowed in an unsorted container, so the children stay where they are and
        // only the way of searching changes.
        contens.unSorted = true;
        return;
    }
    // A sorted container must not hold equal names: its stream could never be
    // read back. Check on a sorted order before changing anything.
    auto& list = contens.content;
    // Sorts indices and not the nodes, so that a duplicate found below leaves the list untouched.
    // Children c, a, b give the order 1, 2, 0.
    std::vector<size_t> order(list.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(
        order.begin(), order.end(), [&](size_t a, size_t b) { return list[a]->m_key->compare(*list[b]->m_key) < 0; });
    // After sorting, equal keys are neighbours, so comparing each one with its predecessor finds
    // every duplicate.
    for (size_t i = 1; i < order.size(); ++i)
        if (list[order[i - 1]]->m_key->compare(*list[order[i]]->m_key) == 0)
            throw EListError(QStringLiteral("String list does not allow duplicates"));
    std::vector<TGContainerPtr> sorted;
    sorted.reserve(list.size());
    for (size_t i : order)
        sorted.push_back(std::move(list[i]));
    // Only the owning pointers changed places; the nodes keep their addresses, so element pointers
    // and contexts remain valid. The flag follows last, when the order that binary search needs is
    // in place.
    list = std::move(sorted);
    contens.unSorted = false;
}

// Numbers are true when above zero, so -1 reads as false. A text is true only as the word true in
// any letter case; "1" or "yes" reads as false without an error.
bool TGConfigurationContainer::asBoolean() const
{
    requireValue("readAsBoolean");
    switch (typeOfElement) {
    case ccBoolean:
        return contens.booleanValue;
    case ccInteger:
        return contens.integerValue > 0;
    case ccFloat:
        return contens.floatValue > 0.0;
    case ccString:
        return contens.stringValue.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    case ccDateTime:
        failConversion("DateTime", "Boolean");
    default:
        failConversion("BinaryObject", "Boolean");
    }
}

// A float loses its fraction and raises when it does not fit in 32 bits. Texts go through
// StrToInt, and dates and binary objects are refused.
qint32 TGConfigurationContainer::asInteger() const
{
    requireValue("readAsInteger");
    switch (typeOfElement) {
    case ccBoolean:
        return contens.booleanValue ? 1 : 0;
    case ccInteger:
        return contens.integerValue;
    case ccFloat:
        return truncToInt(contens.floatValue);
    case ccString:
        return StrToInt(contens.stringValue);
    case ccDateTime:
        failConversion("DateTime", "Integer");
    default:
        failConversion("BinaryObject", "Integer");
    }
}

// A date-time gives its underlying number, which is the form setAsFloat takes back for such an
// item.
double TGConfigurationContainer::asFloat() const
{
    requireValue("readAsFloat");
    switch (typeOfElement) {
    case ccBoolean:
        return contens.booleanValue ? 1.0 : 0.0;
    case ccInteger:
        return contens.integerValue;
    case ccFloat:
        return contens.floatValue;
    case ccString:
        return StrToFloat(contens.stringValue);
    case ccDateTime:
        return contens.dateTimeValue;
    default:
        failConversion("BinaryObject", "Float");
    }
}

// Every value type but the binary object has a text form. Booleans use True and False, which the
// text comparison in asBoolean accepts.
QString TGConfigurationContainer::asString() const
{
    requireValue("readAsString");
    switch (typeOfElement) {
    case ccBoolean:
        return contens.booleanValue ? QStringLiteral("True") : QStringLiteral("False");
    case ccInteger:
        return IntToStr(contens.integerValue);
    case ccFloat:
        return FloatToStr(contens.floatValue);
    case ccString:
        return contens.stringValue;
    case ccDateTime:
        return DateTimeToStr(contens.dateTimeValue);
    default:
        failConversion("BinaryObject", "String");
    }
}

// A float passes for a date-time because both are held as the same kind of number; booleans and
// integers are refused instead of being widened.
TDateTime TGConfigurationContainer::asDateTime() const
{
    requireValue("readAsDateTime");
    switch (typeOfElement) {
    case ccBoolean:
        fail(text(u"Chyba - Prvek typu boolean nelze vyjádřit jako TDateTime!"));
    case ccInteger:
        fail(text(u"Chyba - Prvek typu integer nelze vyjádřit jako TDateTime!"));
    case ccFloat:
        return contens.floatValue;
    case ccString:
        return StrToDateTime(contens.stringValue);
    case ccDateTime:
        return contens.dateTimeValue;
    default:
        failConversion("BinaryObject", "DateTime");
    }
}

// Converts the value to the type the item already has, in contrast to setElementType; the item's
// type stays the same.
void TGConfigurationContainer::setAsBoolean(bool value)
{
    requireValue("writeAsBoolean");
    switch (typeOfElement) {
    case ccBoolean:
        contens.booleanValue = value;
        break;
    case ccInteger:
        contens.integerValue = value ? 1 : 0;
        break;
    case ccFloat:
        contens.floatValue = value ? 1.0 : 0.0;
        break;
    case ccString:
        contens.stringValue = value ? QStringLiteral("True") : QStringLiteral("False");
        break;
    case ccDateTime:
        failAssignment("Boolean", "DateTime");
    default:
        failAssignment("Boolean", "BinaryObject");
    }
}

void TGConfigurationContainer::setAsInteger(qint32 value)
{
    requireValue("writeAsInteger");
    switch (typeOfElement) {
    case ccBoolean:
        // Uses the same rule as asBoolean: zero and negative numbers become false.
        contens.booleanValue = value > 0;
        break;
    case ccInteger:
        contens.integerValue = value;
        break;
    case ccFloat:
        contens.floatValue = value;
        break;
    case ccString:
        contens.stringValue = IntToStr(value);
        break;
    case ccDateTime:
        failAssignment("Integer", "DateTime");
    default:
        failAssignment("Integer", "BinaryObject");
    }
}

void TGConfigurationContainer::setAsFloat(double value)
{
    requireValue("writeAsFloat");
    switch (typeOfElement) {
    case ccBoolean:
        contens.booleanValue = value > 0.0;
        break;
    case ccInteger:
        // The conversion comes before the assignment, so a number out of range raises and the old
        // integer remains.
        contens.integerValue = truncToInt(value);
        break;
    case ccFloat:
        contens.floatValue = value;
        break;
    case ccString:
        // Text gets the form with a fixed 2 as argument, while asString of a float item uses
        // FloatToStr; the two directions need not give the same text.
        contens.stringValue = FloatToStrFixed(value, 2);
        break;
    case ccDateTime:
        contens.dateTimeValue = value;
        break;
    default:
        failAssignment("Float", "BinaryObject");
    }
}

// Texts that the numeric and date-time items cannot convert are left to the conversion functions,
// and a boolean item turns every text other than true into false without an error.
void TGConfigurationContainer::setAsString(const QString& value)
{
    requireValue("writeAsString");
    switch (typeOfElement) {
    case ccBoolean:
        contens.booleanValue = value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
        break;
    case ccInteger:
        contens.integerValue = StrToInt(value);
        break;
    case ccFloat:
        contens.floatValue = StrToFloat(value);
        break;
    case ccString:
        contens.stringValue = value;
        break;
    case ccDateTime:
        contens.dateTimeValue = StrToDateTime(value);
        break;
    default:
        failAssignment("String", "BinaryObject");
    }
}

// The set of accepting types is that of asDateTime: float, text and date-time. Booleans and
// integers refuse.
void TGConfigurationContainer::setAsDateTime(TDateTime value)
{
    requireValue("writeAsDateTime");
    switch (typeOfElement) {
    case ccBoolean:
        failAssignment("DateTime", "Boolean");
    case ccInteger:
        failAssignment("DateTime", "Integer");
    case ccFloat:
        contens.floatValue = value;
        break;
    case ccString:
        contens.stringValue = DateTimeToStr(value);
        break;
    case ccDateTime:
        contens.dateTimeValue = value;
        break;
    default:
        failAssignment("DateTime", "BinaryObject");
    }
}

// Gives the size of this node's own block; currentGetBinaryObjectSize does it for a named child.
qint32 TGConfigurationContainer::binaryObjectSize() const
{
    if (typeOfElement != ccBinaryObject)
        fail(QStringLiteral("Chyba v metodě: readBinaryObjectSize\r\n") + text(kNotBinary));
    return qint32(contens.buff.size());
}

// ---------------------------------------------------------------- navigation

TGConfigurationContainer* TGConfigurationContainer::setContext(const QString& context, bool createIfNoExist)
{
    requireContainer("setContext");
    // A path without any name, such as "" or "/", leaves the chain with this node alone, so the
    // context returns to the node itself.
    const QStringList names = ContextPathNames(context);
    // Resolve first: a missing or taken name fails before any context moves.
    // Creation can only follow a name that was missing, and nothing can fail
    // below a container just created.
    std::vector<TGConfigurationContainer*> chain { this };
    chain.reserve(size_t(names.size()) + 1);
    for (const QString& name : names)
        chain.push_back(chain.back()->childContainer(name, createIfNoExist));
    TGConfigurationContainer* result = chain.back();
    // Every container on the way gets the final one as its context. After root->setContext("a/b"),
    // root, a and b all work on b, so a call made through a also reaches b. Ancestors of this node
    // keep their contexts.
    for (TGConfigurationContainer* c : chain)
        c->contens.currentContext = result;
    return result;
}

// Only the last container of the path becomes unsorted; those created on the way there keep their
// own setting. One that was sorted keeps its present order and takes later items at the end.
TGConfigurationContainer* TGConfigurationContainer::setUnSortedContext(const QString& context, bool createIfNoExist)
{
    TGConfigurationContainer* result = setContext(context, createIfNoExist);
    result->SetisUnSortedContainer(true);
    return result;
}

// ---------------------------------------------------------------- operations on the node

void TGConfigurationContainer::currentClear()
{
    requireContainer("currentClear");
    // Must come before the children are destroyed, or this node and its ancestors could keep
    // contexts that point to freed nodes.
    contextsLeaveChildren();
    contens.content.clear();
}

qint32 TGConfigurationContainer::currentGetCountOfElements() const
{
    requireContainer("currentGetCountOfElements");
    return qint32(contens.content.size());
}

QString TGConfigurationContainer::currentGetNameOfElement(qint32 index) const
{
    requireContainer("currentGetNameOfElement");
    checkIndex(index);
    return child(index)->m_name;
}

TGContainerElementType TGConfigurationContainer::currentGetTypeOfElement(qint32 index) const
{
    requireContainer("currentGetTypeOfElement");
    checkIndex(index);
    return child(index)->typeOfElement;
}

qint32 TGConfigurationContainer::currentIndexOf(const QString& item) const
{
    requireContainer("currentIndexOf");
    return find(item);
}

// The container keeps ownership. The pointer survives reordering, since nodes are held through
// pointers, but not the deletion of the element.
TGConfigurationContainer* TGConfigurationContainer::currentGetElement(qint32 index) const
{
    requireContainer("currentGetElement");
    checkIndex(index);
    return child(index);
}

// Absence is answered with nullptr and not with a raise. The element may be of any type, so the
// caller has to check that before using it as a container.
TGConfigurationContainer* TGConfigurationContainer::currentFindElement(const QString& item) const
{
    requireContainer("currentFindElement");
    const qint32 i = find(item);
    return i < 0 ? nullptr : child(i);
}

void TGConfigurationContainer::currentDelete(qint32 index)
{
    requireContainer("currentDelete");
    checkIndex(index);
    // The pointer returned is dropped on purpose: that destroys the element with everything below
    // it.
    detachChild(index);
}

// An absent name is no error, which lets the Default setters call it without looking first.
void TGConfigurationContainer::currentDeleteItem(const QString& item)
{
    requireContainer("currentDeleteItem");
    const qint32 i = find(item);
    if (i >= 0)
        detachChild(i);
}

// Returns the index after the rename, which in a sorted container may differ from the old one:
// with a, c, e, renaming a to d gives c, d, e and the index 1.
qint32 TGConfigurationContainer::currentRenameItem(const QString& item, const QString& newName)
{
    requireContainer("currentRenameItem");
    // Also matches the item itself, so a new name that equals the old one by collation key is
    // refused. This test comes first, so a taken new name is reported even when the item is
    // missing.
    if (find(newName) >= 0)
        fail(methodPrefix("currentRenameItem") + u'\r'
            + Format(text(u"Prvek: \"%s\" nelze přejmenovat na: \"%s\", v tomto kontextu již prvek s takovým "
                          u"jménem existuje!"),
                { item, newName }));
    const qint32 i = find(item);
    if (i < 0)
        fail(methodPrefix("currentRenameItem") + u'\r'
            + Format(text(u"Prvek: \"%s\" v tomto kontextu nenalezen!"), { item }));
    TGConfigurationContainer* c = child(i);
    if (contens.unSorted) {
        c->m_name = newName;
        // Lookups compare the key and not the name; a stale key would leave the item to be found
        // under its old name.
        c->m_key = NameSortKey(newName);
        return i;
    }
    // Taken out and put back at its new place; the node stays in the tree, so
    // no current context moves.
    TGContainerPtr node = std::move(contens.content[size_t(i)]);
    contens.content.erase(contens.content.begin() + i);
    // Cannot fail for a duplicate, as the new name was looked up above and the list has only lost
    // an element since.
    return insertChild(newName, std::move(node));
}

void TGConfigurationContainer::currentExchange(qint32 Index1, qint32 Index2)
{
    requireContainer("currentExchange");
    // Swapping children of a sorted container would break the key order on which the binary search
    // in locate depends.
    if (!contens.unSorted)
        fail(methodPrefix("currentExchange") + u' ' + text(kSortedOnly));
    checkIndex(Index1);
    checkIndex(Index2);
    std::swap(contens.content[size_t(Index1)], contens.content[size_t(Index2)]);
}

void TGConfigurationContainer::currentMove(qint32 Index1, qint32 Index2)
{
    requireContainer("currentMove");
    if (!contens.unSorted)
        fail(methodPrefix("currentMove") + u' ' + text(kSortedOnly));
    checkIndex(Index1);
    checkIndex(Index2);
    if (Index1 == Index2)
        return;
    // Moves one element and shifts those between by one place. In a, b, c, d, moving 0 to 2 gives
    // b, c, a, d, and moving 2 to 0 gives c, a, b, d.
    auto& list = contens.content;
    if (Index1 < Index2)
        std::rotate(list.begin() + Index1, list.begin() + Index1 + 1, list.begin() + Index2 + 1);
    else
        std::rotate(list.begin() + Index2, list.begin() + Index1, list.begin() + Index1 + 1);
}

// Unlike currentDelete the element survives: the caller owns it and may put it into another
// container with currentAddItem.
TGContainerPtr TGConfigurationContainer::currentRemove(qint32 index)
{
    requireContainer("currentRemove");
    checkIndex(index);
    return detachChild(index);
}

TGContainerPtr TGConfigurationContainer::currentRemoveItem(const QString& item)
{
    requireContainer("currentRemoveItem");
    const qint32 i = find(item);
    // Tells an absent item by an empty pointer, so the result must be checked before use.
    return i < 0 ? nullptr : detachChild(i);
}

// Takes ownership only on success: the checks run before the move, so after one of them raises the
// caller still holds the node.
qint32 TGConfigurationContainer::currentAddItem(const QString& item, TGContainerPtr&& cc)
{
    requireContainer("currentAddItem");
    if (find(item) >= 0)
        failItem(kAddExists, item);
    // A node that holds this container would end up owning itself.
    if (!cc || isWithin(cc.get()))
        fail(methodPrefix("currentAddItem") + QStringLiteral(" - ") + text(u"Prvek nelze přidat do sebe samého!"));
    return insertChild(item, std::move(cc));
}

// Merges the children into cc. Items are matched by name, values overwrite values of the same
// type, and items found only in cc stay unless clearing was asked for. A type clash raises
// part-way, leaving what was copied before it. The unsorted setting of the starting container
// itself is not passed on to cc.
void TGConfigurationContainer::copyInto(TGConfigurationContainer* cc, bool clearDestContainer) const
{
    if (clearDestContainer)
        cc->currentClear();
    for (const auto& c : contens.content) {
        const QString& name = c->m_name;
        switch (c->typeOfElement) {
        case ccContainer: {
            // The child's own name, never split as a path: a name may hold a
            // separator or be empty.
            cc->requireContainer("setContext");
            TGConfigurationContainer* dest = cc->childContainer(name, true);
            // Switched on only and not off: an unsorted destination stays so even when the source
            // is sorted. It is done before the children arrive, so they are appended in the order
            // of the source.
            if (c->contens.unSorted)
                dest->SetisUnSortedContainer(true);
            // Moves the contexts as setContext with this one name would. After the copy cc
            // therefore works on the last sub-container copied, not on itself.
            cc->contens.currentContext = dest;
            dest->contens.currentContext = dest;
            c->copyInto(dest, clearDestContainer);
            break;
        }
        case ccBoolean:
            // The setters are called with true, so a missing item is created, and one of another
            // type is refused and not replaced.
            cc->currentSetBoolean(name, c->contens.booleanValue, true);
            break;
        case ccInteger:
            cc->currentSetInteger(name, c->contens.integerValue, true);
            break;
        case ccFloat:
            cc->currentSetFloat(name, c->contens.floatValue, true);
            break;
        case ccString:
            cc->currentSetString(name, c->contens.stringValue, true);
            break;
        case ccDateTime:
            cc->currentSetDateTime(name, c->contens.dateTimeValue, true);
            break;
        case ccBinaryObject:
            cc->currentSetBinaryObject(name, c->contens.buff, true);
            break;
        }
    }
}

// Copies into cc itself and not into its current context. A null destination is ignored.
void TGConfigurationContainer::currentCopyTo(TGConfigurationContainer* cc, bool clearDestContainer) const
{
    requireContainer("currentCopyTo");
    if (!cc)
        return;
    if (cc->isWithin(this)) {
        // Copying into itself or into one of its own sub-containers would read
        // what it writes; copy from a snapshot instead.
        const TGContainerPtr snapshot = clone();
        // Without the snapshot, clearing a destination that is this node would empty the source
        // before it is read, and copying into a sub-container would come upon its own output.
        snapshot->copyInto(cc, clearDestContainer);
        return;
    }
    copyInto(cc, clearDestContainer);
}

// Compares strictly: types must match, so integer 1 differs from float 1.0. The names of the two
// starting nodes and their current contexts play no part.
bool TGConfigurationContainer::currentIsEqual(const TGConfigurationContainer* cc) const
{
    if (!cc || cc->typeOfElement != typeOfElement)
        return false;
    switch (typeOfElement) {
    case ccContainer: {
        // The sorting mode counts as content, so equal items in a sorted and an unsorted container
        // still make a difference.
        if (cc->contens.unSorted != contens.unSorted || cc->contens.content.size() != contens.content.size())
            return false;
        for (size_t i = 0; i < contens.content.size(); ++i) {
            const TGConfigurationContainer* a = contens.content[i].get();
            const TGConfigurationContainer* b = cc->contens.content[i].get();
            // Compares position by position and by exact spelling, not by collation key: the same
            // items in another order in two unsorted containers are unequal.
            if (a->m_name != b->m_name || !a->currentIsEqual(b))
                return false;
        }
        return true;
    }
    case ccBoolean:
        return contens.booleanValue == cc->contens.booleanValue;
    case ccInteger:
        return contens.integerValue == cc->contens.integerValue;
    case ccFloat:
        return sameFloat(contens.floatValue, cc->contens.floatValue);
    case ccString:
        return contens.stringValue == cc->contens.stringValue;
    case ccDateTime:
        return sameFloat(contens.dateTimeValue, cc->contens.dateTimeValue);
    case ccBinaryObject:
        return contens.buff == cc->contens.buff;
    }
    return false;
}

// ---------------------------------------------------------------- typed values

template <typename Assign>
qint32 TGConfigurationContainer::setValue(
    const QString& item, bool createIfNoExist, TGContainerElementType type, const Assign& assign)
{
    // The common path of the typed setters: it finds or creates the item and lets assign fill the
    // one field that belongs to the type. The result is the item's index.
    const qint32 i = find(item);
    if (i < 0) {
        if (!createIfNoExist)
            failItem(kSetAbsent, item);
        auto node = std::make_unique<TGConfigurationContainer>(type);
        // Filled before it is inserted, so the list does not hold a half-made item.
        assign(node->contens);
        return insertChild(item, std::move(node));
    }
    TGConfigurationContainer* c = child(i);
    // Setters do not convert or retype; to change an item's type the caller must delete it first
    // or use setElementType on the element.
    if (c->typeOfElement != type)
        failItem(kSetOtherType, item);
    assign(c->contens);
    return i;
}

// Separates two failures: an absent item gives null, but an item of another type raises. Hence the
// typed getters with a default fall back only when the name is missing.
const TGConfigurationContainer* TGConfigurationContainer::valueOrNull(
    const QString& item, TGContainerElementType type) const
{
    const qint32 i = find(item);
    if (i < 0)
        return nullptr;
    const TGConfigurationContainer* c = child(i);
    if (c->typeOfElement != type)
        failItem(type == ccBinaryObject ? kGetNotBinary : kGetOtherType, item);
    return c;
}

// The strict form for getters without a default: it turns the null for an absent item into a
// raise, so the result can be used without a test.
const TGConfigurationContainer* TGConfigurationContainer::valueOf(
    const QString& item, TGContainerElementType type) const
{
    const TGConfigurationContainer* c = valueOrNull(item, type);
    if (!c)
        failItem(kGetAbsent, item);
    return c;
}

const TGConfigurationContainer* TGConfigurationContainer::binaryOf(const QString& item) const
{
    return valueOf(item, ccBinaryObject);
}

// As in the other typed setters, the lambda captures by reference, which holds because setValue
// calls it before returning.
qint32 TGConfigurationContainer::currentSetBoolean(const QString& item, bool value, bool createIfNoExist)
{
    requireContainer("currentSetBoolean");
    return setValue(item, createIfNoExist, ccBoolean, [&](TGContainerValue& v) { v.booleanValue = value; });
}

qint32 TGConfigurationContainer::currentSetInteger(const QString& item, qint32 value, bool createIfNoExist)
{
    requireContainer("currentSetInteger");
    return setValue(item, createIfNoExist, ccInteger, [&](TGContainerValue& v) { v.integerValue = value; });
}

qint32 TGConfigurationContainer::currentSetFloat(const QString& item, double value, bool createIfNoExist)
{
    requireContainer("currentSetFloat");
    return setValue(item, createIfNoExist, ccFloat, [&](TGContainerValue& v) { v.floatValue = value; });
}

qint32 TGConfigurationContainer::currentSetString(const QString& item, const QString& value, bool createIfNoExist)
{
    requireContainer("currentSetString");
    return setValue(item, createIfNoExist, ccString, [&](TGContainerValue& v) { v.stringValue = value; });
}

qint32 TGConfigurationContainer::currentSetDateTime(const QString& item, TDateTime value, bool createIfNoExist)
{
    requireContainer("currentSetDateTime");
    return setValue(item, createIfNoExist, ccDateTime, [&](TGContainerValue& v) { v.dateTimeValue = value; });
}

qint32 TGConfigurationContainer::currentSetBinaryObject(
    const QString& item, const void* _buff, qint32 _buffSize, bool createIfNoExist)
{
    requireContainer("currentSetBinaryObject");
    // A null buffer or a size of zero or less stores an empty block here;
    // currentSetBinaryObjectDefault deletes the item in that case.
    const QByteArray bytes = blockBytes(_buff, _buffSize);
    return setValue(item, createIfNoExist, ccBinaryObject, [&](TGContainerValue& v) { v.buff = bytes; });
}

qint32 TGConfigurationContainer::currentSetBinaryObject(
    const QString& item, const QByteArray& value, bool createIfNoExist)
{
    requireContainer("currentSetBinaryObject");
    return setValue(item, createIfNoExist, ccBinaryObject, [&](TGContainerValue& v) { v.buff = value; });
}

qint32 TGConfigurationContainer::currentSetBinaryObject(const QString& item, QIODevice* _stream, bool createIfNoExist)
{
    requireContainer("currentSetBinaryObject");
    // The checks of the set come before the stream is touched.
    const qint32 i = find(item);
    // setValue makes the same two checks, but only after the content was read, when a refused set
    // would already have moved the stream.
    if (i < 0 && !createIfNoExist)
        failItem(kSetAbsent, item);
    if (i >= 0 && child(i)->typeOfElement != ccBinaryObject)
        failItem(kSetOtherType, item);
    const QByteArray bytes = readWholeStream(_stream);
    return setValue(item, createIfNoExist, ccBinaryObject, [&](TGContainerValue& v) { v.buff = bytes; });
}

// Reads strictly: the item must exist and be a boolean. For a converted value, fetch the element
// and use asBoolean; the same split applies to the getters below.
bool TGConfigurationContainer::currentGetBoolean(const QString& item) const
{
    requireContainer("currentGetBoolean");
    return valueOf(item, ccBoolean)->contens.booleanValue;
}

qint32 TGConfigurationContainer::currentGetInteger(const QString& item) const
{
    requireContainer("currentGetInteger");
    return valueOf(item, ccInteger)->contens.integerValue;
}

double TGConfigurationContainer::currentGetFloat(const QString& item) const
{
    requireContainer("currentGetFloat");
    return valueOf(item, ccFloat)->contens.floatValue;
}

QString TGConfigurationContainer::currentGetString(const QString& item) const
{
    requireContainer("currentGetString");
    return valueOf(item, ccString)->contens.stringValue;
}

TDateTime TGConfigurationContainer::currentGetDateTime(const QString& item) const
{
    requireContainer("currentGetDateTime");
    return valueOf(item, ccDateTime)->contens.dateTimeValue;
}

void TGConfigurationContainer::currentGetBinaryObject(const QString& item, void* _buff, qint32 _buffSize) const
{
    requireContainer("currentGetBinaryObject");
    // The item is looked up before the buffer is considered, so an absent or wrongly typed item
    // raises even when nothing would be copied.
    const QByteArray& bytes = binaryOf(item)->contens.buff;
    if (_buffSize <= 0 || !_buff)
        return;
    // The size is what the caller wants, not a maximum. From a block of 8 bytes a request for 4
    // copies the first 4, while a request for 10 raises and copies nothing.
    if (bytes.size() < _buffSize)
        failItem(kBlockTooSmall, item);
    std::memcpy(_buff, bytes.constData(), size_t(_buffSize));
}

QByteArray TGConfigurationContainer::currentGetBinaryObject(const QString& item) const
{
    requireContainer("currentGetBinaryObject");
    return binaryOf(item)->contens.buff;
}

void TGConfigurationContainer::currentGetBinaryObject(const QString& item, QIODevice* _stream) const
{
    requireContainer("currentGetBinaryObject");
    writeToStream(_stream, binaryOf(item)->contens.buff);
}

// Stores only what departs from the default. With a default of false, setting false deletes the
// item and returns -1, and setting true stores it and returns its index. The reader has to pass
// the same default, or the deleted item comes back as another value.
qint32 TGConfigurationContainer::currentSetBooleanDefault(const QString& item, bool value, bool defaultValue)
{
    requireContainer("currentSetBooleanDefault");
    if (value == defaultValue) {
        currentDeleteItem(item);
        return -1;
    }
    return currentSetBoolean(item, value, true);
}

qint32 TGConfigurationContainer::currentSetIntegerDefault(const QString& item, qint32 value, qint32 defaultValue)
{
    requireContainer("currentSetIntegerDefault");
    if (value == defaultValue) {
        // The delete does not look at the type, so an item of another type, even a container, goes
        // too. Storing a value other than the default would instead raise for such an item.
        currentDeleteItem(item);
        return -1;
    }
    return currentSetInteger(item, value, true);
}

qint32 TGConfigurationContainer::currentSetFloatDefault(const QString& item, double value, double defaultValue)
{
    requireContainer("currentSetFloatDefault");
    // Uses the same comparison as currentIsEqual, so a NaN value with a NaN default is recognised
    // as the default and not stored.
    if (sameFloat(value, defaultValue)) {
        currentDeleteItem(item);
        return -1;
    }
    return currentSetFloat(item, value, true);
}

qint32 TGConfigurationContainer::currentSetStringDefault(
    const QString& item, const QString& value, const QString& defaultValue)
{
    requireContainer("currentSetStringDefault");
    if (value == defaultValue) {
        currentDeleteItem(item);
        return -1;
    }
    return currentSetString(item, value, true);
}

qint32 TGConfigurationContainer::currentSetDateTimeDefault(const QString& item, TDateTime value, TDateTime defaultValue)
{
    requireContainer("currentSetDateTimeDefault");
    if (sameFloat(value, defaultValue)) {
        currentDeleteItem(item);
        return -1;
    }
    return currentSetDateTime(item, value, true);
}

qint32 TGConfigurationContainer::currentSetBinaryObjectDefault(const QString& item, const void* _buff, qint32 _buffSize)
{
    requireContainer("currentSetBinaryObjectDefault");
    // For binary data the default is the empty block, so there is no default argument and an empty
    // value means deletion.
    if (!_buff || _buffSize <= 0) {
        currentDeleteItem(item);
        return -1;
    }
    return currentSetBinaryObject(item, _buff, _buffSize, true);
}

qint32 TGConfigurationContainer::currentSetBinaryObjectDefault(const QString& item, const QByteArray& value)
{
    requireContainer("currentSetBinaryObjectDefault");
    if (value.isEmpty()) {
        currentDeleteItem(item);
        return -1;
    }
    return currentSetBinaryObject(item, value, true);
}

qint32 TGConfigurationContainer::currentSetBinaryObjectDefault(const QString& item, QIODevice* _stream)
{
    requireContainer("currentSetBinaryObjectDefault");
    // A null or empty stream becomes an empty array, and the overload for byte arrays then deletes
    // the item.
    return currentSetBinaryObjectDefault(item, readWholeStream(_stream));
}

// The default covers an absent item alone; one of another type raises through valueOrNull. The
// integer, float, string and date-time versions behave alike.
bool TGConfigurationContainer::currentGetBooleanDefault(const QString& item, bool defaultValue) const
{
    requireContainer("currentGetBooleanDefault");
    const TGConfigurationContainer* c = valueOrNull(item, ccBoolean);
    return c ? c->contens.booleanValue : defaultValue;
}

qint32 TGConfigurationContainer::currentGetIntegerDefault(const QString& item, qint32 defaultValue) const
{
    requireContainer("currentGetIntegerDefault");
    const TGConfigurationContainer* c = valueOrNull(item, ccInteger);
    return c ? c->contens.integerValue : defaultValue;
}

double TGConfigurationContainer::currentGetFloatDefault(const QString& item, double defaultValue) const
{
    requireContainer("currentGetFloatDefault");
    const TGConfigurationContainer* c = valueOrNull(item, ccFloat);
    return c ? c->contens.floatValue : defaultValue;
}

QString TGConfigurationContainer::currentGetStringDefault(const QString& item, const QString& defaultValue) const
{
    requireContainer("currentGetStringDefault");
    const TGConfigurationContainer* c = valueOrNull(item, ccString);
    return c ? c->contens.stringValue : defaultValue;
}

TDateTime TGConfigurationContainer::currentGetDateTimeDefault(const QString& item, TDateTime defaultValue) const
{
    requireContainer("currentGetDateTimeDefault");
    const TGConfigurationContainer* c = valueOrNull(item, ccDateTime);
    return c ? c->contens.dateTimeValue : defaultValue;
}

// More lenient than the typed getters: an absent item, another type, a block that is too small and
// a node that is no container are all passed over, and the buffer keeps what the caller put there.
// Fill it with the default beforehand.
void TGConfigurationContainer::currentGetBinaryObjectDefault(const QString& item, void* _buff, qint32 _buffSize) const
{
    try {
        requireContainer("currentGetBinaryObjectDefault");
        currentGetBinaryObject(item, _buff, _buffSize);
    } catch (const TGContainerException&) {
    }
}

QByteArray TGConfigurationContainer::currentGetBinaryObjectDefault(const QString& item) const
{
    try {
        requireContainer("currentGetBinaryObjectDefault");
        return currentGetBinaryObject(item);
    } catch (const TGContainerException&) {
        // An empty array can thus mean an absent item, one of another type or a stored empty
        // block; the caller cannot tell them apart.
        return {};
    }
}

void TGConfigurationContainer::currentGetBinaryObjectDefault(const QString& item, QIODevice* _stream) const
{
    QByteArray bytes;
    try {
        requireContainer("currentGetBinaryObjectDefault");
        // Only the fetch sits inside the try. On a container error nothing is written, so the
        // stream stays as it was.
        bytes = currentGetBinaryObject(item);
    } catch (const TGContainerException&) {
        return;
    }
    // Stream failures are not the container's and pass.
    writeToStream(_stream, bytes);
}

qint32 TGConfigurationContainer::currentGetBinaryObjectSize(const QString& item) const
{
    requireContainer("currentGetBinaryObjectSize");
    return qint32(binaryOf(item)->contens.buff.size());
}

// An absent item counts as size 0, but one of another type raises, in contrast to the binary
// getters with a default, which swallow that too.
qint32 TGConfigurationContainer::currentGetBinaryObjectSizeDefault(const QString& item) const
{
    requireContainer("currentGetBinaryObjectSizeDefault");
    const TGConfigurationContainer* c = valueOrNull(item, ccBinaryObject);
    return c ? qint32(c->contens.buff.size()) : 0;
}

// Works on this node as the value itself and takes no item name; currentSetBinaryObject is the
// form for a named child.
void TGConfigurationContainer::currentLoadBinaryObjectValueFromStream(QIODevice* _stream)
{
    if (typeOfElement != ccBinaryObject)
        fail(methodPrefix("currentLoadBinaryObjectValueFromStream") + u'\r' + text(kNotBinary));
    // The read finishes before the assignment, so a stream error leaves the old block in place.
    contens.buff = readWholeStream(_stream);
}

void TGConfigurationContainer::currentSaveBinaryObjectValueToStream(QIODevice* _stream) const
{
    if (typeOfElement != ccBinaryObject)
        fail(methodPrefix("currentSaveBinaryObjectValueToStream") + u'\r' + text(kNotBinary));
    writeToStream(_stream, contens.buff);
}

void TGConfigurationContainer::Optimalization()
{
    requireContainer("Optimalization");
    // Goes backwards because detachChild shifts the later elements down; the indices still to be
    // visited stay right.
    for (qint32 i = qint32(contens.content.size()) - 1; i >= 0; --i) {
        TGConfigurationContainer* c = child(i);
        if (!c->isContainer())
            continue;
        c->Optimalization();
        // Tested after the recursion, so a container that held only empty containers goes as well:
        // with a/b/c and no values, c goes first, then b, then a. The container the call started
        // on stays even when empty.
        if (c->contens.content.empty())
            detachChild(i);
    }
}

// ---------------------------------------------------------------- the same on the current context

void TGConfigurationContainer::Clear()
{
    // From here on the methods resolve the current context and forward to the namesake with the
    // current prefix. The name given to ctx appears in the message when this node is a value and
    // has no context.
    ctx("Clear")->currentClear();
}
qint32 TGConfigurationContainer::getCountOfElements() const
{
    return ctx("getCountOfElements")->currentGetCountOfElements();
}
QString TGConfigurationContainer::getNameOfElement(qint32 index) const
{
    return ctx("getNameOfElement")->currentGetNameOfElement(index);
}
TGContainerElementType TGConfigurationContainer::getTypeOfElement(qint32 index) const
{
    // The index counts within the current context, so one obtained earlier loses its meaning after
    // setContext moves on.
    return ctx("getTypeOfElement")->currentGetTypeOfElement(index);
}
qint32 TGConfigurationContainer::indexOf(const QString& item) const
{
    return ctx("indexOf")->currentIndexOf(item);
}
TGConfigurationContainer* TGConfigurationContainer::getElement(qint32 index) const
{
    return ctx("getElement")->currentGetElement(index);
}
TGConfigurationContainer* TGConfigurationContainer::findElement(const QString& item) const
{
    return ctx("findElement")->currentFindElement(item);
}
void TGConfigurationContainer::Delete(qint32 index)
{
    ctx("delete")->currentDelete(index);
}
void TGConfigurationContainer::DeleteItem(const QString& item)
{
    ctx("deleteItem")->currentDeleteItem(item);
}
qint32 TGConfigurationContainer::renameItem(const QString& item, const QString& newName)
{
    return ctx("renameItem")->currentRenameItem(item, newName);
}
void TGConfigurationContainer::exchange(qint32 Index1, qint32 Index2)
{
    ctx("exchange")->currentExchange(Index1, Index2);
}
void TGConfigurationContainer::move(qint32 Index1, qint32 Index2)
{
    ctx("move")->currentMove(Index1, Index2);
}
TGContainerPtr TGConfigurationContainer::remove(qint32 index)
{
    // Removes an element of the context; the context itself stays where it is, because it lies
    // above what is detached.
    return ctx("remove")->currentRemove(index);
}
TGContainerPtr TGConfigurationContainer::removeItem(const QString& item)
{
    return ctx("removeItem")->currentRemoveItem(item);
}
qint32 TGConfigurationContainer::addItem(const QString& item, TGContainerPtr&& cc)
{
    return ctx("addItem")->currentAddItem(item, std::move(cc));
}
void TGConfigurationContainer::copyTo(TGConfigurationContainer* cc, bool clearDestContainer) const
{
    // Only the source side follows the context. The destination is cc itself, whatever its own
    // current context may be.
    ctx("copyTo")->currentCopyTo(cc, clearDestContainer);
}
bool TGConfigurationContainer::isEqual(const TGConfigurationContainer* cc) const
{
    // Compares this node's context with cc itself; for the context of the other tree, pass the
    // node its setContext returned.
    return ctx("isEqual")->currentIsEqual(cc);
}

qint32 TGConfigurationContainer::setBoolean(const QString& item, bool value, bool createIfNoExist)
{
    // createIfNoExist governs the item alone; containers of the path have to be created by
    // setContext beforehand.
    return ctx("setBoolean")->currentSetBoolean(item, value, createIfNoExist);
}
qint32 TGConfigurationContainer::setInteger(const QString& item, qint32 value, bool createIfNoExist)
{
    return ctx("setInteger")->currentSetInteger(item, value, createIfNoExist);
}
qint32 TGConfigurationContainer::setFloat(const QString& item, double value, bool createIfNoExist)
{
    return ctx("setFloat")->currentSetFloat(item, value, createIfNoExist);
}
qint32 TGConfigurationContainer::setString(const QString& item, const QString& value, bool createIfNoExist)
{
    return ctx("setString")->currentSetString(item, value, createIfNoExist);
}
qint32 TGConfigurationContainer::setDateTime(const QString& item, TDateTime value, bool createIfNoExist)
{
    return ctx("setDateTime")->currentSetDateTime(item, value, createIfNoExist);
}
qint32 TGConfigurationContainer::setBinaryObject(
    const QString& item, const void* _buff, qint32 _buffSize, bool createIfNoExist)
{
    return ctx("setBinaryObject")->currentSetBinaryObject(item, _buff, _buffSize, createIfNoExist);
}
qint32 TGConfigurationContainer::setBinaryObject(const QString& item, const QByteArray& value, bool createIfNoExist)
{
    return ctx("setBinaryObject")->currentSetBinaryObject(item, value, createIfNoExist);
}
qint32 TGConfigurationContainer::setBinaryObject(const QString& item, QIODevice* _stream, bool createIfNoExist)
{
    return ctx("setBinaryObject")->currentSetBinaryObject(item, _stream, createIfNoExist);
}

bool TGConfigurationContainer::getBoolean(const QString& item) const
{
    return ctx("getBoolean")->currentGetBoolean(item);
}
qint32 TGConfigurationContainer::getInteger(const QString& item) const
{
    return ctx("getInteger")->currentGetInteger(item);
}
double TGConfigurationContainer::getFloat(const QString& item) const
{
    return ctx("getFloat")->currentGetFloat(item);
}
QString TGConfigurationContainer::getString(const QString& item) const
{
    return ctx("getString")->currentGetString(item);
}
TDateTime TGConfigurationContainer::getDateTime(const QString& item) const
{
    return ctx("getDateTime")->currentGetDateTime(item);
}
void TGConfigurationContainer::getBinaryObject(const QString& item, void* _buff, qint32 _buffSize) const
{
    ctx("getBinaryObject")->currentGetBinaryObject(item, _buff, _buffSize);
}
QByteArray TGConfigurationContainer::getBinaryObject(const QString& item) const
{
    return ctx("getBinaryObject")->currentGetBinaryObject(item);
}
void TGConfigurationContainer::getBinaryObject(const QString& item, QIODevice* _stream) const
{
    ctx("getBinaryObject")->currentGetBinaryObject(item, _stream);
}

qint32 TGConfigurationContainer::setBooleanDefault(const QString& item, bool value, bool defaultValue)
{
    // Returns -1 when the value equals the default and the item was therefore deleted, otherwise
    // the item's index in the context.
    return ctx("setBooleanDefault")->currentSetBooleanDefault(item, value, defaultValue);
}
qint32 TGConfigurationContainer::setIntegerDefault(const QString& item, qint32 value, qint32 defaultValue)
{
    return ctx("setIntegerDefault")->currentSetIntegerDefault(item, value, defaultValue);
}
qint32 TGConfigurationContainer::setFloatDefault(const QString& item, double value, double defaultValue)
{
    return ctx("setFloatDefault")->currentSetFloatDefault(item, value, defaultValue);
}
qint32 TGConfigurationContainer::setStringDefault(
    const QString& item, const QString& value, const QString& defaultValue)
{
    return ctx("setStringDefault")->currentSetStringDefault(item, value, defaultValue);
}
qint32 TGConfigurationContainer::setDateTimeDefault(const QString& item, TDateTime value, TDateTime defaultValue)
{
    return ctx("setDateTimeDefault")->currentSetDateTimeDefault(item, value, defaultValue);
}
qint32 TGConfigurationContainer::setBinaryObjectDefault(const QString& item, const void* _buff, qint32 _buffSize)
{
    return ctx("setBinaryObjectDefault")->currentSetBinaryObjectDefault(item, _buff, _buffSize);
}
qint32 TGConfigurationContainer::setBinaryObjectDefault(const QString& item, const QByteArray& value)
{
    return ctx("setBinaryObjectDefault")->currentSetBinaryObjectDefault(item, value);
}
qint32 TGConfigurationContainer::setBinaryObjectDefault(const QString& item, QIODevice* _stream)
{
    return ctx("setBinaryObjectDefault")->currentSetBinaryObjectDefault(item, _stream);
}

bool TGConfigurationContainer::getBooleanDefault(const QString& item, bool defaultValue) const
{
    // The default does not cover a call on a value node: ctx raises there, before the item is
    // looked for.
    return ctx("getBooleanDefault")->currentGetBooleanDefault(item, defaultValue);
}
qint32 TGConfigurationContainer::getIntegerDefault(const QString& item, qint32 defaultValue) const
{
    return ctx("getIntegerDefault")->currentGetIntegerDefault(item, defaultValue);
}
double TGConfigurationContainer::getFloatDefault(const QString& item, double defaultValue) const
{
    return ctx("getFloatDefault")->currentGetFloatDefault(item, defaultValue);
}
QString TGConfigurationContainer::getStringDefault(const QString& item, const QString& defaultValue) const
{
    return ctx("getStringDefault")->currentGetStringDefault(item, defaultValue);
}
TDateTime TGConfigurationContainer::getDateTimeDefault(const QString& item, TDateTime defaultValue) const
{
    return ctx("getDateTimeDefault")->currentGetDateTimeDefault(item, defaultValue);
}

void TGConfigurationContainer::getBinaryObjectDefault(const QString& item, void* _buff, qint32 _buffSize) const
{
    // The forwarded call handles its own container errors; this try is for ctx, which raises when
    // the node is a value.
    try {
        ctx("getBinaryObjectDefault")->currentGetBinaryObjectDefault(item, _buff, _buffSize);
    } catch (const TGContainerException&) {
    }
}

QByteArray TGConfigurationContainer::getBinaryObjectDefault(const QString& item) const
{
    try {
        return ctx("getBinaryObjectDefault")->currentGetBinaryObjectDefault(item);
    } catch (const TGContainerException&) {
        return {};
    }
}

void TGConfigurationContainer::getBinaryObjectDefault(const QString& item, QIODevice* _stream) const
{
    const TGConfigurationContainer* c = nullptr;
    try {
        // The context is fetched on its own so that the try does not enclose the writing, whose
        // stream errors have to reach the caller.
        c = ctx("getBinaryObjectDefault");
    } catch (const TGContainerException&) {
        return;
    }
    c->currentGetBinaryObjectDefault(item, _stream);
}

qint32 TGConfigurationContainer::getBinaryObjectSize(const QString& item) const
{
    return ctx("getBinaryObjectSize")->currentGetBinaryObjectSize(item);
}
qint32 TGConfigurationContainer::getBinaryObjectSizeDefault(const QString& item) const
{
    return ctx("getBinaryObjectSizeDefault")->currentGetBinaryObjectSizeDefault(item);
}

// Returns the child container of this name, creating it when needed, and unlike setContext moves
// no current context. The name is taken whole, so it may contain separators. The parent owns the
// result.
TGConfigurationContainer* NeedChildContainer(TGConfigurationContainer* parent, const QString& name)
{
    TGConfigurationContainer* c = parent->currentFindElement(name);
    if (c && c->isContainer())
        return c;
    // A value in the way is deleted and its content lost, where setContext would raise. It has to
    // go first because currentAddItem refuses a name already in use.
    if (c)
        parent->currentDeleteItem(name);
    parent->currentAddItem(name, TGConfigurationContainer::Create());
    // Ownership went to the parent in the line before, so the pointer is obtained by looking the
    // name up again.
    return parent->currentFindElement(name);
}
