#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/LivenessToken.h"

#include <QByteArray>
#include <QCollatorSortKey>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class IBlobField;
class TGContainerReader;
class TGContainerWriter;
class TPicture;

// The codes are written into streams; never renumber them.
enum TGContainerElementType : int {
    ccContainer = 0,
    ccBoolean = 1,
    ccInteger = 2,
    ccFloat = 3,
    ccString = 4,
    ccDateTime = 5,
    ccBinaryObject = 6,
};

// Failures of the container itself. Errors of the child list (EListError) and
// of text conversions (EConvertError) keep their own classes, so that callers
// that swallow only container failures let those pass.
REFEKTA_DECLARE_EXCEPTION(TGContainerException, Exception)

// The names of a context path: the pieces between '/', '\' and '|', empty
// pieces dropped, nothing trimmed.
QStringList ContextPathNames(const QString& path);

class TGConfigurationContainer;
using TGContainerPtr = std::unique_ptr<TGConfigurationContainer>;

// Value part of a node; only the members that fit the node's type are used.
struct TGContainerValue {
    std::vector<TGContainerPtr> content;
    TGConfigurationContainer* currentContext = nullptr;
    bool unSorted = false;
    bool booleanValue = false;
    qint32 integerValue = 0;
    double floatValue = 0.0;
    QString stringValue;
    TDateTime dateTimeValue = 0.0;
    QByteArray buff;
};

// One node of a settings tree: either a container of named children or a
// single typed value. A container owns its children. Names compare as
// NameCollation does (case ignored, accents significant); a sorted container
// keeps its children in that order and refuses equal names, an unsorted one
// keeps the order of insertion.
//
// Every container has a current context (itself or one of its descendant
// containers) moved by setContext; the operations whose names begin with
// "current" act on the node itself, the plain ones on its current context.
// When a child subtree is freed or detached, every container whose current
// context lay inside it falls back to itself.
class TGConfigurationContainer {
public:
    // An empty sorted container.
    TGConfigurationContainer();
    explicit TGConfigurationContainer(TGContainerElementType type);
    ~TGConfigurationContainer();
    TGConfigurationContainer(const TGConfigurationContainer&) = delete;
    TGConfigurationContainer& operator=(const TGConfigurationContainer&) = delete;

    static TGContainerPtr Create();
    static TGContainerPtr CreateBoolean(bool value);
    static TGContainerPtr CreateInteger(qint32 value);
    static TGContainerPtr CreateFloat(double value);
    static TGContainerPtr CreateString(const QString& value);
    static TGContainerPtr CreateDateTime(TDateTime value);
    static TGContainerPtr CreateBinaryObject(const void* _buff, qint32 _buffSize);
    // The whole content of the stream from position 0.
    static TGContainerPtr createBinaryObject(QIODevice* _stream);

    // ---- properties of the node
    TGContainerElementType elementType() const { return typeOfElement; }
    // Between value types the value is reset to the new type's zero value.
    void setElementType(TGContainerElementType type);
    bool isContainer() const { return typeOfElement == ccContainer; }
    bool isBoolean() const { return typeOfElement == ccBoolean; }
    bool isInteger() const { return typeOfElement == ccInteger; }
    bool isFloat() const { return typeOfElement == ccFloat; }
    bool isString() const { return typeOfElement == ccString; }
    bool isDateTime() const { return typeOfElement == ccDateTime; }
    bool isBinaryObject() const { return typeOfElement == ccBinaryObject; }
    bool isUnSortedContainer() const { return isContainer() && contens.unSorted; }
    // Sorting an unsorted container refuses names that compare equal.
    void SetisUnSortedContainer(bool value);

    bool asBoolean() const;
    qint32 asInteger() const;
    double asFloat() const;
    QString asString() const;
    TDateTime asDateTime() const;
    void setAsBoolean(bool value);
    void setAsInteger(qint32 value);
    void setAsFloat(double value);
    void setAsString(const QString& value);
    void setAsDateTime(TDateTime value);

    qint32 binaryObjectSize() const;

    qint32 currentCount() const { return currentGetCountOfElements(); }
    qint32 count() const { return getCountOfElements(); }
    TGConfigurationContainer* currentItems(qint32 index) const { return currentGetElement(index); }
    QString currentNames(qint32 index) const { return currentGetNameOfElement(index); }
    TGContainerElementType currentTypes(qint32 index) const { return currentGetTypeOfElement(index); }
    TGConfigurationContainer* items(qint32 index) const { return getElement(index); }
    QString names(qint32 index) const { return getNameOfElement(index); }
    TGContainerElementType types(qint32 index) const { return getTypeOfElement(index); }

    // The container this node is a child of; null for a root or a detached node.
    TGConfigurationContainer* parentContainer() const { return m_parent; }
    TGConfigurationContainer* currentContext() const { return contens.currentContext; }

    // ---- navigation
    TGConfigurationContainer* setContext(const QString& context, bool createIfNoExist);
    TGConfigurationContainer* setUnSortedContext(const QString& context, bool createIfNoExist);

    // ---- the operations on the node itself
    void currentClear();
    qint32 currentGetCountOfElements() const;
    QString currentGetNameOfElement(qint32 index) const;
    TGContainerElementType currentGetTypeOfElement(qint32 index) const;
    qint32 currentIndexOf(const QString& item) const;
    TGConfigurationContainer* currentGetElement(qint32 index) const;
    TGConfigurationContainer* currentFindElement(const QString& item) const;
    void currentDelete(qint32 index);
    void currentDeleteItem(const QString& item);
    qint32 currentRenameItem(const QString& item, const QString& newName);
    void currentExchange(qint32 Index1, qint32 Index2);
    void currentMove(qint32 Index1, qint32 Index2);
    TGContainerPtr currentRemove(qint32 index);
    TGContainerPtr currentRemoveItem(const QString& item);
    // Takes ownership only on success; on failure cc stays with the caller.
    qint32 currentAddItem(const QString& item, TGContainerPtr&& cc);
    void currentCopyTo(TGConfigurationContainer* cc, bool clearDestContainer) const;
    bool currentIsEqual(const TGConfigurationContainer* cc) const;

    qint32 currentSetBoolean(const QString& item, bool value, bool createIfNoExist);
    qint32 currentSetInteger(const QString& item, qint32 value, bool createIfNoExist);
    qint32 currentSetFloat(const QString& item, double value, bool createIfNoExist);
    qint32 currentSetString(const QString& item, const QString& value, bool createIfNoExist);
    qint32 currentSetDateTime(const QString& item, TDateTime value, bool createIfNoExist);
    qint32 currentSetBinaryObject(const QString& item, const void* _buff, qint32 _buffSize, bool createIfNoExist);
    qint32 currentSetBinaryObject(const QString& item, const QByteArray& value, bool createIfNoExist);
    qint32 currentSetBinaryObject(const QString& item, QIODevice* _stream, bool createIfNoExist);

    bool currentGetBoolean(const QString& item) const;
    qint32 currentGetInteger(const QString& item) const;
    double currentGetFloat(const QString& item) const;
    QString currentGetString(const QString& item) const;
    TDateTime currentGetDateTime(const QString& item) const;
    void currentGetBinaryObject(const QString& item, void* _buff, qint32 _buffSize) const;
    QByteArray currentGetBinaryObject(const QString& item) const;
    void currentGetBinaryObject(const QString& item, QIODevice* _stream) const;

    qint32 currentSetBooleanDefault(const QString& item, bool value, bool defaultValue);
    qint32 currentSetIntegerDefault(const QString& item, qint32 value, qint32 defaultValue);
    qint32 currentSetFloatDefault(const QString& item, double value, double defaultValue);
    qint32 currentSetStringDefault(const QString& item, const QString& value, const QString& defaultValue);
    qint32 currentSetDateTimeDefault(const QString& item, TDateTime value, TDateTime defaultValue);
    qint32 currentSetBinaryObjectDefault(const QString& item, const void* _buff, qint32 _buffSize);
    qint32 currentSetBinaryObjectDefault(const QString& item, const QByteArray& value);
    qint32 currentSetBinaryObjectDefault(const QString& item, QIODevice* _stream);

    bool currentGetBooleanDefault(const QString& item, bool defaultValue) const;
    qint32 currentGetIntegerDefault(const QString& item, qint32 defaultValue) const;
    double currentGetFloatDefault(const QString& item, double defaultValue) const;
    QString currentGetStringDefault(const QString& item, const QString& defaultValue) const;
    TDateTime currentGetDateTimeDefault(const QString& item, TDateTime defaultValue) const;
    void currentGetBinaryObjectDefault(const QString& item, void* _buff, qint32 _buffSize) const;
    QByteArray currentGetBinaryObjectDefault(const QString& item) const;
    void currentGetBinaryObjectDefault(const QString& item, QIODevice* _stream) const;

    qint32 currentGetBinaryObjectSize(const QString& item) const;
    qint32 currentGetBinaryObjectSizeDefault(const QString& item) const;

    // ---- the same operations on the current context
    void Clear();
    qint32 getCountOfElements() const;
    QString getNameOfElement(qint32 index) const;
    TGContainerElementType getTypeOfElement(qint32 index) const;
    qint32 indexOf(const QString& item) const;
    TGConfigurationContainer* getElement(qint32 index) const;
    TGConfigurationContainer* findElement(const QString& item) const;
    void Delete(qint32 index);
    void DeleteItem(const QString& item);
    qint32 renameItem(const QString& item, const QString& newName);
    void exchange(qint32 Index1, qint32 Index2);
    void move(qint32 Index1, qint32 Index2);
    TGContainerPtr remove(qint32 index);
    TGContainerPtr removeItem(const QString& item);
    qint32 addItem(const QString& item, TGContainerPtr&& cc);
    void copyTo(TGConfigurationContainer* cc, bool clearDestContainer) const;
    bool isEqual(const TGConfigurationContainer* cc) const;

    qint32 setBoolean(const QString& item, bool value, bool createIfNoExist);
    qint32 setInteger(const QString& item, qint32 value, bool createIfNoExist);
    qint32 setFloat(const QString& item, double value, bool createIfNoExist);
    qint32 setString(const QString& item, const QString& value, bool createIfNoExist);
    qint32 setDateTime(const QString& item, TDateTime value, bool createIfNoExist);
    qint32 setBinaryObject(const QString& item, const void* _buff, qint32 _buffSize, bool createIfNoExist);
    qint32 setBinaryObject(const QString& item, const QByteArray& value, bool createIfNoExist);
    qint32 setBinaryObject(const QString& item, QIODevice* _stream, bool createIfNoExist);

    bool getBoolean(const QString& item) const;
    qint32 getInteger(const QString& item) const;
    double getFloat(const QString& item) const;
    QString getString(const QString& item) const;
    TDateTime getDateTime(const QString& item) const;
    void getBinaryObject(const QString& item, void* _buff, qint32 _buffSize) const;
    QByteArray getBinaryObject(const QString& item) const;
    void getBinaryObject(const QString& item, QIODevice* _stream) const;

    qint32 setBooleanDefault(const QString& item, bool value, bool defaultValue);
    qint32 setIntegerDefault(const QString& item, qint32 value, qint32 defaultValue);
    qint32 setFloatDefault(const QString& item, double value, double defaultValue);
    qint32 setStringDefault(const QString& item, const QString& value, const QString& defaultValue);
    qint32 setDateTimeDefault(const QString& item, TDateTime value, TDateTime defaultValue);
    qint32 setBinaryObjectDefault(const QString& item, const void* _buff, qint32 _buffSize);
    qint32 setBinaryObjectDefault(const QString& item, const QByteArray& value);
    qint32 setBinaryObjectDefault(const QString& item, QIODevice* _stream);

    bool getBooleanDefault(const QString& item, bool defaultValue) const;
    qint32 getIntegerDefault(const QString& item, qint32 defaultValue) const;
    double getFloatDefault(const QString& item, double defaultValue) const;
    QString getStringDefault(const QString& item, const QString& defaultValue) const;
    TDateTime getDateTimeDefault(const QString& item, TDateTime defaultValue) const;
    void getBinaryObjectDefault(const QString& item, void* _buff, qint32 _buffSize) const;
    QByteArray getBinaryObjectDefault(const QString& item) const;
    void getBinaryObjectDefault(const QString& item, QIODevice* _stream) const;

    qint32 getBinaryObjectSize(const QString& item) const;
    qint32 getBinaryObjectSizeDefault(const QString& item) const;

    // ---- a binary element itself
    void currentLoadBinaryObjectValueFromStream(QIODevice* _stream);
    void currentSaveBinaryObjectValueToStream(QIODevice* _stream) const;

    // Removes empty sub-containers, deepest first; the node itself stays.
    void Optimalization();

    // A deep copy of the node (type, value, children, sortedness); the copy's
    // current contexts are on the copied nodes themselves.
    TGContainerPtr clone() const;

    // ---- the stream form
    // The node as an element: type code and payload, children recursively.
    void writeData(TGContainerWriter& writer) const;
    // The payload of the node's own type (the type code has been read). On a
    // failure the node is left as it was.
    void readData(TGContainerReader& reader);
    // Writes at the stream's current position.
    void saveToStream(QIODevice* stream) const;
    // Replaces the node's content by the element at the stream's current
    // position and leaves the stream just after it. A failed load leaves the
    // node (children, sortedness, current contexts) and the stream's position
    // as they were.
    void loadFromStream(QIODevice* stream);
    // The file is replaced as a whole (temporary file renamed into place), so
    // a failure never leaves it half written.
    void saveToFile(const QString& fileName) const;
    void loadFromFile(const QString& fileName);
    void storeToBlobField(IBlobField* field) const;
    // A null or empty field leaves the node cleared.
    void loadFromBlobField(IBlobField* field);
    // False on any failure, so callers rewrite a BLOB whose content is unclear.
    bool currentIsEqualWithBLOB(IBlobField* field) const;
    void saveToBytes(QByteArray& bytes) const;
    QByteArray saveToBytes() const;
    void loadFromBytes(const QByteArray& bytes);

    // ---- pictures in binary elements: a three-letter tag ("BMP", "ICO",
    // "EMF", "JPG", "GIF", "PNG") and the image file; older data keeps them in
    // string elements
    qint32 currentSetPictureAsBinaryObject(const QString& item, const TPicture& picture, bool createIfNoExist);
    qint32 setPictureAsBinaryObject(const QString& item, const TPicture& picture, bool createIfNoExist);
    void currentGetBinaryObjectAsPicture(const QString& item, TPicture& picture) const;
    void getBinaryObjectAsPicture(const QString& item, TPicture& picture) const;
    void currentGetPictureAsString(const QString& item, TPicture& picture) const;
    void getPictureAsString(const QString& item, TPicture& picture) const;

    TLivenessToken LivenessToken;

private:
    TGConfigurationContainer* ctx(const char* operation) const;
    void requireContainer(const char* operation) const;
    void requireValue(const char* operation) const;

    // Index of the first child whose key equals key, or (sorted containers)
    // where such a child would be inserted; found tells which.
    qint32 locate(const QCollatorSortKey& key, bool& found) const;
    qint32 find(const QString& item) const;
    TGConfigurationContainer* child(qint32 index) const { return contens.content[size_t(index)].get(); }
    void checkIndex(qint32 index) const;
    qint32 insertChild(const QString& name, TGContainerPtr node);
    TGContainerPtr detachChild(qint32 index);
    // The child container of that exact name, created when asked; the
    // failures are those of setContext.
    TGConfigurationContainer* childContainer(const QString& name, bool createIfNoExist);
    bool isWithin(const TGConfigurationContainer* subtreeRoot) const;
    void contextsLeaveSubtree(const TGConfigurationContainer* subtreeRoot);
    void contextsLeaveChildren();
    void copyInto(TGConfigurationContainer* cc, bool clearDestContainer) const;

    template <typename Assign>
    qint32 setValue(const QString& item, bool createIfNoExist, TGContainerElementType type, const Assign& assign);
    const TGConfigurationContainer* valueOf(const QString& item, TGContainerElementType type) const;
    const TGConfigurationContainer* valueOrNull(const QString& item, TGContainerElementType type) const;
    const TGConfigurationContainer* binaryOf(const QString& item) const;
    void resetValue();
    void readPayload(TGContainerReader& reader, int depth);
    // Takes over the content of a node of the same type read from a stream.
    void adopt(TGConfigurationContainer& loaded);

    TGContainerElementType typeOfElement = ccContainer;
    TGContainerValue contens;
    TGConfigurationContainer* m_parent = nullptr;
    // Own name and its collation key, cached so that a lookup computes one
    // key and compares bytes.
    QString m_name;
    std::optional<QCollatorSortKey> m_key;
};

// The child container of that name, null when the parent is none or no
// container, or the child is absent or a value.
inline const TGConfigurationContainer* ChildContainer(const TGConfigurationContainer* parent, const QString& name)
{
    if (!parent || !parent->isContainer())
        return nullptr;
    const TGConfigurationContainer* c = parent->currentFindElement(name);
    return c && c->isContainer() ? c : nullptr;
}

// The child container of that name, made when absent (a value of that name
// is replaced). The parent's current context does not move.
TGConfigurationContainer* NeedChildContainer(TGConfigurationContainer* parent, const QString& name);
