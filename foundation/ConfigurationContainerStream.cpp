// The stream form of settings trees: streams, files, BLOB fields, byte
// arrays and pictures.
#include "BlobField.h"
#include "ConfigurationContainer.h"
#include "ContainerStream.h"
#include "Format.h"
#include "Picture.h"
#include "SafeFile.h"
#include "platform/os/CodePage1250.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace {

// Deeper nesting only occurs in damaged data; it must not exhaust the stack.
constexpr int kMaxDepth = 1000;

// Shared by an unknown child type code, a root type code that differs from the node's type, and
// nesting beyond kMaxDepth, so the caller gets the same message for all three.
[[noreturn]] void formatError()
{
    throw TGContainerException(QString::fromUtf16(u"Chyba čtení - Na akt. pozici není požadovaný prvek. Data nejsou "
                                                  u"platného formátu, nebo jsou poškozena!"));
}

QString method(const char* name)
{
    return Format(QStringLiteral("Chyba v metodě %s !"), { QString::fromLatin1(name) });
}

// With operation "A.b" and detail "x" the message reads "Chyba v metodě A.b ! x". The noreturn
// mark lets callers use the tag or kind they have just tested without a further branch.
[[noreturn]] void pictureError(const char* operation, const QString& detail)
{
    throw TGContainerException(method(operation) + u' ' + detail);
}

// A null field is reported with the same message as a field of another type, so the code after
// this check can dereference it.
void checkBlobField(const IBlobField* field, const char* operation)
{
    if (!field || !field->IsBlob())
        throw TGContainerException(method(operation) + QStringLiteral(" parametr field není typu TBlobField!"));
}

struct PictureTag {
    const char* tag;
    TPictureKind kind;
};
// In the order in which a picture's kind is tested when storing.
constexpr PictureTag kPictureTags[] = { { "BMP", pkBitmap }, { "ICO", pkIcon }, { "EMF", pkMetafile },
    { "JPG", pkJpeg }, { "GIF", pkGif }, { "PNG", pkPng } };

} // namespace

// The node writes its type code and payload but not its own name; the parent writes each child's
// name in front of the child. The root's name is therefore not stored. A sorted container holding
// the integer a = 5 gives: 0, list mark, false, 1, "a", 2, 5, null mark.
void TGConfigurationContainer::writeData(TGContainerWriter& writer) const
{
    writer.writeInteger(typeOfElement);
    switch (typeOfElement) {
    case ccContainer:
        writer.writeValue(vaList);
        writer.writeBoolean(contens.unSorted);
        // The count goes ahead of the children because readPayload loops by it and expects the end
        // mark only after the last child. Changing this order breaks reading of stored data.
        writer.writeInteger(qint32(contens.content.size()));
        for (const auto& c : contens.content) {
            writer.writeText(c->m_name);
            c->writeData(writer);
        }
        writer.writeValue(vaNull);
        break;
    case ccBoolean:
        writer.writeBoolean(contens.booleanValue);
        break;
    case ccInteger:
        writer.writeInteger(contens.integerValue);
        break;
    case ccFloat:
        writer.writeNumber(contens.floatValue);
        break;
    case ccString:
        writer.writeText(contens.stringValue);
        break;
    case ccDateTime:
        writer.writeNumber(contens.dateTimeValue);
        break;
    case ccBinaryObject:
        // Raw bytes have no terminator, so the length must come first for the reader to know how
        // many to take.
        writer.writeInteger(qint32(contens.buff.size()));
        writer.writeRaw(contens.buff.constData(), contens.buff.size());
        break;
    }
}

// Mirrors the payload part of writeData, field by field. It fills the node in place and can fail
// halfway with some children already inserted, so callers run it on a temporary and hand the
// result to adopt.
void TGConfigurationContainer::readPayload(TGContainerReader& reader, int depth)
{
    switch (typeOfElement) {
    case ccContainer: {
        // The root has depth 0, so a container at depth 1000 is still read and one at 1001 is
        // refused. Values are not tested, since they do not recurse.
        if (depth > kMaxDepth)
            formatError();
        reader.readListBegin();
        // The flag has to be set before the first insertChild, because it decides whether children
        // are placed by name or by order of arrival.
        contens.unSorted = reader.readBoolean();
        const qint32 n = reader.readInteger();
        for (qint32 i = 0; i < n; ++i) {
            const QString name = reader.readText();
            // Only the low byte of the stored code counts: 0x103 is taken as 3, a float. After the
            // mask the code cannot be negative, so the upper bound is the one check needed before
            // the cast.
            const int code = reader.readInteger() & 0xFF;
            if (code > ccBinaryObject)
                formatError();
            // In a sorted container the child may land at an index other than i, so the returned
            // position is used to reach it.
            const qint32 at
                = insertChild(name, std::make_unique<TGConfigurationContainer>(TGContainerElementType(code)));
            child(at)->readPayload(reader, depth + 1);
        }
        reader.readListEnd();
        break;
    }
    case ccBoolean:
        contens.booleanValue = reader.readBoolean();
        break;
    case ccInteger:
        contens.integerValue = reader.readInteger();
        break;
    case ccFloat:
        contens.floatValue = reader.readNumber();
        break;
    case ccString:
        contens.stringValue = reader.readText();
        break;
    case ccDateTime:
        contens.dateTimeValue = reader.readNumber();
        break;
    case ccBinaryObject: {
        const qint32 n = reader.readInteger();
        // A zero or negative length gives an empty array and reads no further bytes.
        contens.buff = n > 0 ? reader.readRaw(n) : QByteArray();
        break;
    }
    }
}

// Both nodes must have the same type, since the type itself is not copied; readData and
// loadFromStream ensure this by building the temporary with typeOfElement.
void TGConfigurationContainer::adopt(TGConfigurationContainer& loaded)
{
    // Copying every value member avoids a second switch; those that do not fit the type are not
    // used.
    if (typeOfElement != ccContainer) {
        contens.booleanValue = loaded.contens.booleanValue;
        contens.integerValue = loaded.contens.integerValue;
        contens.floatValue = loaded.contens.floatValue;
        contens.stringValue = std::move(loaded.contens.stringValue);
        contens.dateTimeValue = loaded.contens.dateTimeValue;
        contens.buff = std::move(loaded.contens.buff);
        return;
    }
    // Must run before the old children are destroyed by the assignment below, otherwise current
    // contexts of this node or its ancestors could point into freed nodes.
    contextsLeaveChildren();
    contens.content = std::move(loaded.contens.content);
    loaded.contens.content.clear();
    // The children were inserted into the temporary, which dies when the caller returns, so their
    // parent links must be moved to this node.
    for (auto& c : contens.content)
        c->m_parent = this;
    contens.unSorted = loaded.contens.unSorted;
    contens.currentContext = this;
}

// Reading goes into a temporary, so an exception leaves this node untouched. The reader is not
// rewound here, unlike in loadFromStream.
void TGConfigurationContainer::readData(TGContainerReader& reader)
{
    TGConfigurationContainer loaded(typeOfElement);
    loaded.readPayload(reader, 0);
    adopt(loaded);
}

void TGConfigurationContainer::saveToStream(QIODevice* stream) const
{
    TGContainerWriter writer(stream);
    writeData(writer);
    writer.flush();
}

void TGConfigurationContainer::loadFromStream(QIODevice* stream)
{
    TGContainerReader reader(stream);
    TGConfigurationContainer loaded(typeOfElement);
    try {
        // The stored element must have the type this node already has; loading does not change a
        // node's type.
        if ((reader.readInteger() & 0xFF) != typeOfElement)
            formatError();
        loaded.readPayload(reader, 0);
    } catch (...) {
        reader.rewind();
        throw;
    }
    // Done before adopt, so that a failure here still leaves the node with its old content.
    reader.finish();
    adopt(loaded);
}

void TGConfigurationContainer::saveToFile(const QString& fileName) const
{
    try {
        ReplaceFile(fileName, [&](QIODevice& out) { saveToStream(&out); });
    } catch (Exception& e) {
        // The exception is caught by reference and rethrown with a plain throw, so it keeps its
        // own class and only its message gains the file name.
        e.prependContext(Format(
            QString::fromUtf16(u"Chyba při ukládání konfiguračního kontejneru do souboru: \"%s\" !"), { fileName }));
        throw;
    }
}

void TGConfigurationContainer::loadFromFile(const QString& fileName)
{
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EFOpenError(Format(QStringLiteral("Cannot open file \"%s\". %s"),
                { QFileInfo(fileName).absoluteFilePath(), file.errorString() }));
        loadFromStream(&file);
    } catch (Exception& e) {
        e.prependContext(Format(
            QString::fromUtf16(u"Chyba při načítání konfiguračního kontejneru ze souboru: \"%s\" !"), { fileName }));
        throw;
    }
}

void TGConfigurationContainer::saveToBytes(QByteArray& bytes) const
{
    // Writing goes to a local array, so the caller's bytes keep their old value if saving throws.
    // The buffer is closed before the array it points to is moved away.
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    saveToStream(&buffer);
    buffer.close();
    bytes = std::move(out);
}

QByteArray TGConfigurationContainer::saveToBytes() const
{
    QByteArray bytes;
    saveToBytes(bytes);
    return bytes;
}

void TGConfigurationContainer::loadFromBytes(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    loadFromStream(&buffer);
}

void TGConfigurationContainer::storeToBlobField(IBlobField* field) const
{
    checkBlobField(field, "storeToBlobField");
    field->setAsBytes(saveToBytes());
}

void TGConfigurationContainer::loadFromBlobField(IBlobField* field)
{
    checkBlobField(field, "loadFromBlobField");
    // The null test comes first, so a null field is treated like one with no bytes instead of
    // being parsed as an element.
    const QByteArray bytes = field->IsNull() ? QByteArray() : field->AsBytes();
    if (bytes.isEmpty()) {
        if (isContainer())
            currentClear();
        return;
    }
    loadFromBytes(bytes);
}

// Compares the parsed tree rather than raw bytes. The field check runs inside the try as well, so
// a null or non-BLOB field also yields false.
bool TGConfigurationContainer::currentIsEqualWithBLOB(IBlobField* field) const
{
    try {
        TGConfigurationContainer stored;
        stored.loadFromBlobField(field);
        return currentIsEqual(&stored);
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------- pictures

qint32 TGConfigurationContainer::currentSetPictureAsBinaryObject(
    const QString& item, const TPicture& picture, bool createIfNoExist)
{
    constexpr const char* op = "TGConfigurationContainer.currentSetPictureAsBinaryObject";
    requireContainer("currentSetPictureAsBinaryObject");
    QByteArray bytes;
    // An empty picture is stored as an empty element without a tag, which
    // currentGetBinaryObjectAsPicture turns back into a cleared picture.
    if (!picture.isEmpty()) {
        const char* tag = nullptr;
        for (const PictureTag& t : kPictureTags)
            if (t.kind == picture.kind())
                tag = t.tag;
        if (!tag)
            pictureError(op, QString::fromUtf16(u"Tento typ obrázku není podporován!"));
        QByteArray image;
        if (!picture.saveToData(image))
            pictureError(op, Format(QString::fromUtf16(u"Chyba při ukládání obrázku do prvku: \"%s\" !"), { item }));
        bytes = QByteArray(tag) + image;
    }
    // Reached only after the image has been encoded, so an unsupported kind or a failed save
    // neither changes nor creates the element.
    return currentSetBinaryObject(item, bytes, createIfNoExist);
}

void TGConfigurationContainer::currentGetBinaryObjectAsPicture(const QString& item, TPicture& picture) const
{
    constexpr const char* op = "TGConfigurationContainer.currentGetBinaryObjectAsPicture";
    requireContainer("currentGetBinaryObjectAsPicture");
    const QByteArray bytes = currentGetBinaryObject(item);
    if (bytes.isEmpty()) {
        picture.clear();
        return;
    }
    TPictureKind kind = pkNone;
    for (const PictureTag& t : kPictureTags)
        if (bytes.startsWith(t.tag))
            kind = t.kind;
    if (kind == pkNone)
        pictureError(op, Format(QString::fromUtf16(u"Prvek: \"%s\" neobsahuje obrázek!"), { item }));
    // Skips the three-letter tag: an element of 203 bytes starting with "PNG" passes the last 200
    // to the picture.
    if (!picture.loadFromData(kind, bytes.mid(3)))
        pictureError(op, Format(QString::fromUtf16(u"Chyba při načítání obrázku z prvku: \"%s\"!"), { item }));
}

void TGConfigurationContainer::currentGetPictureAsString(const QString& item, TPicture& picture) const
{
    constexpr const char* op = "TGConfigurationContainer.currentGetPictureAsString";
    requireContainer("currentGetPictureAsString");
    // The string holds image bytes as characters, so it is converted back to single bytes through
    // code page 1250 before the tag is looked at.
    const QByteArray bytes = ToCP1250(currentGetString(item));
    if (bytes.isEmpty()) {
        picture.clear();
        return;
    }
    TPictureKind kind = pkNone;
    // Text starting with "GIF" or "PNG" is not accepted in string elements and ends in the "no
    // picture" error below.
    for (const PictureTag& t : kPictureTags)
        if (t.kind != pkGif && t.kind != pkPng && bytes.startsWith(t.tag))
            kind = t.kind;
    if (kind == pkNone)
        pictureError(op, Format(QString::fromUtf16(u"Prvek: \"%s\" neobsahuje obrázek!"), { item }));
    if (!picture.loadFromData(kind, bytes.mid(3))) {
        picture.clear();
        pictureError(op, Format(QString::fromUtf16(u"Chyba při načítání obrázku z prvku: \"%s\"!"), { item }));
    }
}

qint32 TGConfigurationContainer::setPictureAsBinaryObject(
    const QString& item, const TPicture& picture, bool createIfNoExist)
{
    return ctx("setPictureAsBinaryObject")->currentSetPictureAsBinaryObject(item, picture, createIfNoExist);
}

void TGConfigurationContainer::getBinaryObjectAsPicture(const QString& item, TPicture& picture) const
{
    ctx("getBinaryObjectAsPicture")->currentGetBinaryObjectAsPicture(item, picture);
}

void TGConfigurationContainer::getPictureAsString(const QString& item, TPicture& picture) const
{
    ctx("getPictureAsString")->currentGetPictureAsString(item, picture);
}
