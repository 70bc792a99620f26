/*
 * Converts a rowset between three shapes: the XML that ADO uses for saved recordsets, a plain
 * table of columns and variant rows, and a dataset. Write and Read are the two directions of the
 * XML; typeForm and valueText describe types and values on the way out, readType and parseValue
 * undo them on the way in, so a change on one side needs its counterpart on the other. FromDataSet
 * fills a rowset from an open dataset, and TRowsetDataSet loads one into an in-memory SQLite table
 * and opens a query over it. A null travels as an invalid variant and as a missing attribute.
 * Unreadable input raises an exception and yields no partial rowset.
 */
#include "frame/RowsetXml.h"

#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <QDateTime>

#include <QHash>
#include <QLocale>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cctype>
#include <cmath>

namespace RowsetXml {

namespace {

// Read compares these URIs and never the prefixes, so a file may bind any prefix to them.
const QString NsSchema = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString NsDataType = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString NsRowset = QStringLiteral("urn:schemas-microsoft-com:rowset");
// Points to the schema inside the same document: it is "#" and the id that Write gives the Schema
// element, so the two must change together.
const QString NsRow = QStringLiteral("#RowsetSchema");

constexpr int LongLength = 2147483647;
// Half of LongLength, rounded down: the limit written for wide memos, where the narrow memos and
// the binary types get the full one.
constexpr int LongWideLength = 1073741823;

// How one field type is described in the schema.
struct TypeForm {
    const char* dtType;
    const char* dbType; // null: none written
    int maxLength; // 0: the column's size; -1: none written
    int precision; // 0: none; -1: the column's precision
    int scale; // 0: none; -1: the column's scale
    bool fixedLength;
    bool isLong;
};

// The one table of what can be written; a type it does not list returns false and leaves form as
// it was. Several types share a row and come back as one: ftExtended returns as ftFloat, ftFMTBcd
// as ftBCD and the whole BLOB group as ftBlob.
bool typeForm(TFieldType t, TypeForm& form)
{
    switch (t) {
    case ftString:
        form = { "string", "str", 0, 0, 0, false, false };
        return true;
    case ftFixedChar:
        form = { "string", "str", 0, 0, 0, true, false };
        return true;
    case ftWideString:
        form = { "string", nullptr, 0, 0, 0, false, false };
        return true;
    case ftFixedWideChar:
        form = { "string", nullptr, 0, 0, 0, true, false };
        return true;
    case ftMemo:
    case ftFmtMemo:
        form = { "string", "str", LongLength, 0, 0, false, true };
        return true;
    case ftWideMemo:
        form = { "string", nullptr, LongWideLength, 0, 0, false, true };
        return true;
    case ftShortint:
        form = { "i1", nullptr, 1, 3, 0, true, false };
        return true;
    case ftByte:
        form = { "ui1", nullptr, 1, 3, 0, true, false };
        return true;
    case ftSmallint:
        form = { "i2", nullptr, 2, 5, 0, true, false };
        return true;
    case ftWord:
        form = { "ui2", nullptr, 2, 5, 0, true, false };
        return true;
    case ftInteger:
    case ftAutoInc:
        // The same form for both types; what tells them apart in the file is the rs:autoincrement
        // attribute, which readType gets as autoInc.
        form = { "int", nullptr, 4, 10, 0, true, false };
        return true;
    case ftLongWord:
        form = { "ui4", nullptr, 4, 10, 0, true, false };
        return true;
    case ftLargeint:
        form = { "i8", nullptr, 8, 19, 0, true, false };
        return true;
    case ftBoolean:
        form = { "boolean", nullptr, 2, 0, 0, true, false };
        return true;
    case ftFloat:
    case ftExtended:
        form = { "float", nullptr, 8, 15, 0, true, false };
        return true;
    case ftSingle:
        form = { "r4", nullptr, 4, 7, 0, true, false };
        return true;
    case ftCurrency:
        form = { "number", "currency", 8, 19, 0, true, false };
        return true;
    case ftBCD:
    case ftFMTBcd:
        // The -1 values take precision and scale from the column: one with precision 12 and scale
        // 2 is written with maxLength 19, precision 12 and scale 2.
        form = { "number", "numeric", 19, -1, -1, true, false };
        return true;
    case ftDate:
        form = { "date", nullptr, 6, 0, 0, true, false };
        return true;
    case ftTime:
        form = { "time", nullptr, 6, 0, 0, true, false };
        return true;
    case ftDateTime:
        // Shares its dt:type with ftTimeStamp, so the dbtype is what lets readType separate the
        // two.
        form = { "dateTime", "variantdate", 16, 0, 0, true, false };
        return true;
    case ftTimeStamp:
        form = { "dateTime", "timestamp", 16, 23, 3, true, false };
        return true;
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
    case ftOraBlob:
    case ftParadoxOle:
    case ftDBaseOle:
        form = { "bin.hex", nullptr, LongLength, 0, 0, false, true };
        return true;
    case ftBytes:
        form = { "bin.hex", nullptr, 0, 0, 0, true, false };
        return true;
    case ftVarBytes:
        form = { "bin.hex", nullptr, 0, 0, 0, false, false };
        return true;
    case ftGuid:
        form = { "uuid", nullptr, 16, 0, 0, true, false };
        return true;
    default:
        return false;
    }
}

// Plain names are kept to ASCII, which every XML reader takes as a name;
// any other name goes into rs:name.
bool isValidXmlName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // Digits, "-" and "." are allowed after the first character alone, so "Cena_1" passes and
    // "1Cena" does not. A colon is refused everywhere, as it would be read as the end of a
    // namespace prefix.
    auto letter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || c == QLatin1Char('_');
    };
    if (!letter(name.at(0)))
        return false;
    for (QChar c : name)
        if (!(letter(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-')
                || c == QLatin1Char('.')))
            return false;
    // Names starting "xml" are reserved.
    return !name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive);
}

QString numberText(double v)
{
    // Gives the shortest digits that read back as the same double, without an exponent and with a
    // decimal point whatever the user's locale: 0.1 stays "0.1". parseValue reads them with the C
    // locale to match.
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

// The caller has already left out nulls; a null passed here would turn into "False", "0" or empty
// text and could no longer be told from a value.
QString valueText(const TRowsetColumn& column, const QVariant& v)
{
    switch (column.type) {
    case ftBoolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ftFloat:
    case ftExtended:
    case ftSingle:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return numberText(v.toDouble());
    case ftDate:
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    case ftTime: {
        const QTime t = v.toDateTime().time();
        // Milliseconds appear when there are some: "08:05:00", but "08:05:00.250". parseTime
        // accepts both forms.
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case ftDateTime:
    case ftTimeStamp: {
        const QDateTime d = v.toDateTime();
        return d.toString(
            d.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz") : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    default:
        break;
    }
    // A memo is text under a "string" type, which readers take as it stands.
    if (IsTextBlobType(column.type))
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    if (IsBlobType(column.type) || column.type == ftBytes || column.type == ftVarBytes)
        return QString::fromLatin1(v.toByteArray().toHex());
    if (IsIntegerType(column.type))
        return QString::number(v.toLongLong());
    return v.toString();
}

// Raises with the reader's position at the moment of the call, so it has to be called while the
// reader still stands on the offending token. It never returns, which is why callers go on without
// a return of their own.
[[noreturn]] void fail(const QXmlStreamReader& r, const QString& what)
{
    throw Exception(QStringLiteral("Soubor není ve formátu XML sady záznamů (řádek %1, sloupec %2): %3")
                        .arg(r.lineNumber())
                        .arg(r.columnNumber())
                        .arg(what));
}

// The way back from typeForm, with some further names that other writers use, such as "i4" and
// "r8". Letter case is ignored. An unknown name returns false, leaves t untouched and makes Read
// refuse the column.
bool readType(const QString& dtType, const QString& dbType, bool isLong, bool fixed, bool autoInc, TFieldType& t)
{
    const QString dt = dtType.toLower();
    const QString db = dbType.toLower();
    if (dt == QLatin1String("string")) {
        const bool narrow = db == QLatin1String("str");
        // Long is tested before fixed, so a column marked as both becomes a memo. Any dbtype other
        // than "str", or none, means wide text.
        t = isLong  ? (narrow ? ftMemo : ftWideMemo)
            : fixed ? (narrow ? ftFixedChar : ftFixedWideChar)
                    : (narrow ? ftString : ftWideString);
    } else if (dt == QLatin1String("i1")) {
        t = ftShortint;
    } else if (dt == QLatin1String("ui1")) {
        t = ftByte;
    } else if (dt == QLatin1String("i2")) {
        t = ftSmallint;
    } else if (dt == QLatin1String("ui2")) {
        t = ftWord;
    } else if (dt == QLatin1String("int") || dt == QLatin1String("i4")) {
        t = autoInc ? ftAutoInc : ftInteger;
    } else if (dt == QLatin1String("ui4")) {
        t = ftLongWord;
    } else if (dt == QLatin1String("i8") || dt == QLatin1String("ui8")) {
        t = ftLargeint;
    } else if (dt == QLatin1String("boolean")) {
        t = ftBoolean;
    } else if (dt == QLatin1String("float") || dt == QLatin1String("r8")) {
        t = ftFloat;
    } else if (dt == QLatin1String("r4")) {
        t = ftSingle;
    } else if (dt == QLatin1String("number")) {
        // Without the currency dbtype a number is a decimal, whatever else the dbtype says.
        t = db == QLatin1String("currency") ? ftCurrency : ftBCD;
    } else if (dt == QLatin1String("fixed.14.4")) {
        t = ftCurrency;
    } else if (dt == QLatin1String("date")) {
        t = ftDate;
    } else if (dt == QLatin1String("time") || dt == QLatin1String("time.tz")) {
        t = ftTime;
    } else if (dt == QLatin1String("datetime") || dt == QLatin1String("datetime.tz")) {
        t = db == QLatin1String("timestamp") ? ftTimeStamp : ftDateTime;
    } else if (dt == QLatin1String("bin.hex") || dt == QLatin1String("bin.base64")) {
        t = isLong ? ftBlob : fixed ? ftBytes : ftVarBytes;
    } else if (dt == QLatin1String("uuid")) {
        t = ftGuid;
    } else {
        return false;
    }
    return true;
}

// False means the text is no boolean, not that the value is false; v is then unchanged.
bool parseBool(const QString& s, bool& v)
{
    const QString l = s.trimmed().toLower();
    if (l == QLatin1String("true") || l == QLatin1String("1") || l == QLatin1String("-1")) {
        v = true;
        return true;
    }
    if (l == QLatin1String("false") || l == QLatin1String("0")) {
        v = false;
        return true;
    }
    return false;
}

// Takes exactly two digits for each part. After the seconds nothing but a fraction may follow, so
// a zone suffix such as "Z" is refused, as is a point without digits.
bool parseTime(const QString& s, QTime& t)
{
    // "HH:mm:ss" with an optional fraction of any length.
    if (s.size() < 8)
        return false;
    t = QTime::fromString(s.left(8), QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        return false;
    if (s.size() == 8)
        return true;
    if (s.at(8) != QLatin1Char('.') || s.size() == 9)
        return false;
    const QString fraction = s.mid(9);
    for (QChar c : fraction)
        if (!c.isDigit())
            return false;
    // Padding and cutting to three digits gives milliseconds: "5" becomes "500", and "1234567"
    // becomes "123". Cutting instead of rounding keeps the sum below a full second, so
    // "23:59:59.9999" does not wrap round to midnight.
    t = t.addMSecs(QString(fraction + QStringLiteral("00")).left(3).toInt());
    return true;
}

// Returns false on malformed text and leaves v alone. A time column takes a bare time and no date;
// the other types need a date, and a missing time means midnight.
bool parseDateTime(const QString& text, TFieldType type, QDateTime& v)
{
    const QString s = text.trimmed();
    if (type == ftTime) {
        QTime t;
        if (!parseTime(s, t))
            return false;
        // A bare time is placed on 30 December 1899, day zero of OLE dates, because the value has
        // to be a full date and time.
        v = QDateTime(QDate(1899, 12, 30), t);
        return true;
    }
    if (s.size() < 10)
        return false;
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return false;
    QTime t(0, 0);
    if (s.size() > 10) {
        // The separator may be the "T" that Write produces or a space.
        if (s.at(10) != QLatin1Char('T') && s.at(10) != QLatin1Char(' '))
            return false;
        if (!parseTime(s.mid(11), t))
            return false;
    }
    v = QDateTime(d, t);
    return true;
}

// Every character is checked first because QByteArray::fromHex skips what it does not know and
// would return shortened data. "4A6F" gives two bytes, "4A6" fails on its odd length, and empty
// text gives an empty array.
bool parseHex(const QString& s, QByteArray& v)
{
    if (s.size() % 2 != 0)
        return false;
    for (QChar c : s)
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 'x'))
            return false;
    v = QByteArray::fromHex(s.toLatin1());
    return true;
}

// Turns one attribute's text into a variant of the column's type, or raises with the position, the
// column and the first 40 characters of the text. An empty attribute is not a null: it fails for
// numbers, dates and booleans, and is empty text for a string column.
QVariant parseValue(const QXmlStreamReader& r, const TRowsetColumn& c, const QString& text)
{
    // Always raises; the declared QVariant result is there so that it can stand in the conditional
    // expressions below.
    auto bad = [&]() -> QVariant {
        fail(r, QStringLiteral("hodnota \"%1\" sloupce \"%2\" neodpovídá jeho typu").arg(text.left(40), c.name));
    };
    switch (c.type) {
    case ftBoolean: {
        bool v = false;
        return parseBool(text, v) ? QVariant(v) : bad();
    }
    case ftFloat:
    case ftExtended:
    case ftSingle:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        bool ok = false;
        const double v = QLocale::c().toDouble(text.trimmed(), &ok);
        // The finite test refuses "inf" and "nan", which the conversion itself may accept.
        return ok && std::isfinite(v) ? QVariant(v) : bad();
    }
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
        QDateTime v;
        return parseDateTime(text, c.type, v) ? QVariant(v) : bad();
    }
    default:
        break;
    }
    if ((IsBlobType(c.type) && !IsTextBlobType(c.type)) || c.type == ftBytes || c.type == ftVarBytes) {
        QByteArray v;
        return parseHex(text.trimmed(), v) ? QVariant(v) : bad();
    }
    if (IsIntegerType(c.type)) {
        bool ok = false;
        const qlonglong v = text.trimmed().toLongLong(&ok);
        return ok ? QVariant(v) : bad();
    }
    // Strings, memos and GUIDs are taken untrimmed, since spaces may belong to the value.
    return text;
}

} // namespace

// Asks the same table as Write, so FromDataSet can leave out in advance the columns on which Write
// would raise.
bool Supported(TFieldType type)
{
    TypeForm form {};
    return typeForm(type, form);
}

// Writes the schema first and then one empty element per row, its values as attributes. xmlNames
// runs parallel to rowset.columns and links the two parts. A column of an unsupported type raises,
// and nothing is returned.
QByteArray Write(const TRowset& rowset)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    // A negative indent makes the writer use tabs, one for each level.
    w.setAutoFormattingIndent(-1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("xml"));
    w.writeNamespace(NsSchema, QStringLiteral("s"));
    w.writeNamespace(NsDataType, QStringLiteral("dt"));
    // Declaring the namespaces on the root fixes their prefixes for the whole document. This one
    // must remain "rs", because "rs:rowbase" below is plain attribute text that the writer would
    // not adapt.
    w.writeNamespace(NsRowset, QStringLiteral("rs"));
    w.writeNamespace(NsRow, QStringLiteral("z"));
    w.writeStartElement(NsSchema, QStringLiteral("Schema"));
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    w.writeStartElement(NsSchema, QStringLiteral("ElementType"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    w.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    w.writeAttribute(NsRowset, QStringLiteral("updatable"), QStringLiteral("true"));
    // Names that are no XML names stand as "c" and the column's number, the
    // name itself in rs:name.
    QSet<QString> taken;
    for (const TRowsetColumn& c : rowset.columns)
        if (isValidXmlName(c.name))
            taken.insert(c.name);
    QStringList xmlNames;
    for (int i = 0; i < rowset.columns.size(); ++i) {
        const TRowsetColumn& c = rowset.columns[i];
        TypeForm form {};
        if (!typeForm(c.type, form))
            throw Exception(QStringLiteral("Sloupec \"%1\" má typ, který nelze uložit do XML souboru.").arg(c.name));
        const bool plain = isValidXmlName(c.name);
        QString xmlName = c.name;
        if (!plain) {
            xmlName = QStringLiteral("c%1").arg(i);
            while (taken.contains(xmlName))
                xmlName += QLatin1Char('_');
            taken.insert(xmlName);
        }
        xmlNames << xmlName;
        w.writeStartElement(NsSchema, QStringLiteral("AttributeType"));
        w.writeAttribute(QStringLiteral("name"), xmlNames.last());
        if (!plain)
            w.writeAttribute(NsRowset, QStringLiteral("name"), c.name);
        // Ordinals count from 1, while the made-up names use the index from 0: the column "c2" has
        // number 3.
        w.writeAttribute(NsRowset, QStringLiteral("number"), QString::number(i + 1));
        if (c.nullable)
            w.writeAttribute(NsRowset, QStringLiteral("nullable"), QStringLiteral("true"));
        if (c.autoIncrement)
            w.writeAttribute(NsRowset, QStringLiteral("autoincrement"), QStringLiteral("true"));
        w.writeAttribute(NsRowset, QStringLiteral("writeunknown"), QStringLiteral("true"));
        // The attributes written from here to the next element belong to datatype, so everything
        // meant for AttributeType has to be written above.
        w.writeEmptyElement(NsSchema, QStringLiteral("datatype"));
        w.writeAttribute(NsDataType, QStringLiteral("type"), QString::fromLatin1(form.dtType));
        if (form.dbType)
            w.writeAttribute(NsRowset, QStringLiteral("dbtype"), QString::fromLatin1(form.dbType));
        if (form.maxLength >= 0)
            w.writeAttribute(NsDataType, QStringLiteral("maxLength"),
                QString::number(form.maxLength == 0 ? c.size : form.maxLength));
        // Here 0 in the form means that no attribute is written. A decimal column has -1 and so
        // writes its scale even when that scale is 0.
        if (form.scale != 0)
            w.writeAttribute(NsRowset, QStringLiteral("scale"), QString::number(form.scale < 0 ? c.scale : form.scale));
        if (form.precision != 0)
            w.writeAttribute(NsRowset, QStringLiteral("precision"),
                QString::number(form.precision < 0 ? c.precision : form.precision));
        if (form.fixedLength)
            w.writeAttribute(NsRowset, QStringLiteral("fixedlength"), QStringLiteral("true"));
        // States the opposite of rs:nullable above; Read starts from nullable and lets maybenull
        // override it.
        if (!c.nullable)
            w.writeAttribute(NsRowset, QStringLiteral("maybenull"), QStringLiteral("false"));
        if (form.isLong)
            w.writeAttribute(NsRowset, QStringLiteral("long"), QStringLiteral("true"));
        w.writeEndElement(); // AttributeType
    }
    w.writeEmptyElement(NsSchema, QStringLiteral("extends"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    w.writeEndElement(); // ElementType
    w.writeEndElement(); // Schema
    w.writeStartElement(NsRowset, QStringLiteral("data"));
    for (const QVector<QVariant>& row : rowset.rows) {
        w.writeEmptyElement(NsRow, QStringLiteral("row"));
        for (int i = 0; i < rowset.columns.size(); ++i) {
            // A row shorter than the column list yields invalid variants for the rest, which count
            // as nulls and get no attribute.
            const QVariant& v = row.value(i);
            if (v.isValid() && !v.isNull())
                w.writeAttribute(xmlNames[i], valueText(rowset.columns[i], v));
        }
    }
    w.writeEndElement(); // data
    w.writeEndElement(); // xml
    w.writeEndDocument();
    // The writer leaves out characters that XML cannot hold.
    if (w.hasError())
        throw Exception(QStringLiteral("Data obsahují znaky, které nelze uložit do XML souboru."));
    return bytes;
}

// Reads in a single pass, finding its place by depth: xml is 1, Schema and rs:data 2, ElementType
// and rs:insert 3, AttributeType 4, datatype 5; a row stands at 3, or at 4 inside rs:insert.
// Elements that match no branch are passed over. The schema must precede the data, because row
// values are parsed by column type.
TRowset Read(const QByteArray& bytes)
{
    TRowset rowset;
    QXmlStreamReader r(bytes);
    QHash<QString, int> byXmlName;
    QSet<QString> names; // lower case: column names must differ in more than letter case
    bool schemaSeen = false, dataSeen = false, inData = false, inInsert = false;
    int depth = 0;
    // The column whose AttributeType is open, or -1.
    int open = -1;
    // What is known of the open column's type. The details may stand on AttributeType, on the
    // nested datatype or on both, so they are collected here and resolved at the closing tag.
    struct Pending {
        QString dtType, dbType;
        bool isLong = false, fixed = false, typed = false, autoInc = false;
    } pending;

    auto rsAttr = [&](const QXmlStreamAttributes& a, const QString& ns, const QString& name) {
        return a.value(ns, name).toString();
    };
    // An absent attribute gives def, but one that is present and unreadable raises instead of
    // falling back.
    auto boolAttr = [&](const QXmlStreamAttributes& a, const QString& ns, const QString& name, bool def) {
        if (!a.hasAttribute(ns, name))
            return def;
        bool v = def;
        if (!parseBool(a.value(ns, name).toString(), v))
            fail(r, QStringLiteral("atribut %1 má chybnou hodnotu").arg(name));
        return v;
    };
    auto intAttr = [&](const QXmlStreamAttributes& a, const QString& ns, const QString& name) {
        if (!a.hasAttribute(ns, name))
            return 0;
        bool ok = false;
        const int v = a.value(ns, name).toInt(&ok);
        if (!ok || v < 0)
            fail(r, QStringLiteral("atribut %1 má chybnou hodnotu").arg(name));
        return v;
    };
    // Called for AttributeType and again for its datatype. The second call changes just what it
    // states, so a fixedlength given on the outer element survives a datatype that does not
    // mention it.
    auto takeType = [&](const QXmlStreamAttributes& a) {
        if (a.hasAttribute(NsDataType, QStringLiteral("type"))) {
            pending.dtType = rsAttr(a, NsDataType, QStringLiteral("type"));
            pending.typed = true;
        }
        if (a.hasAttribute(NsRowset, QStringLiteral("dbtype")))
            pending.dbType = rsAttr(a, NsRowset, QStringLiteral("dbtype"));
        pending.isLong = boolAttr(a, NsRowset, QStringLiteral("long"), pending.isLong);
        pending.fixed = boolAttr(a, NsRowset, QStringLiteral("fixedlength"), pending.fixed);
        TRowsetColumn& c = rowset.columns[open];
        if (a.hasAttribute(NsDataType, QStringLiteral("maxLength")))
            c.size = intAttr(a, NsDataType, QStringLiteral("maxLength"));
        if (a.hasAttribute(NsRowset, QStringLiteral("precision")))
            c.precision = intAttr(a, NsRowset, QStringLiteral("precision"));
        if (a.hasAttribute(NsRowset, QStringLiteral("scale")))
            c.scale = intAttr(a, NsRowset, QStringLiteral("scale"));
        if (a.hasAttribute(NsRowset, QStringLiteral("maybenull")))
            c.nullable = boolAttr(a, NsRowset, QStringLiteral("maybenull"), c.nullable);
    };

    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView ns = r.namespaceUri();
            const QStringView name = r.name();
            const QXmlStreamAttributes a = r.attributes();
            if (depth == 1) {
                if (name != QLatin1String("xml") || !ns.isEmpty())
                    fail(r, QStringLiteral("chybí kořenový prvek xml"));
            } else if (depth == 2 && ns == NsSchema && name == QLatin1String("Schema")) {
                // A second schema, or one after the data, would change the columns under rows
                // already read.
                if (schemaSeen || dataSeen)
                    fail(r, QStringLiteral("schéma je uvedeno nesprávně"));
                schemaSeen = true;
            } else if (depth == 4 && ns == NsSchema && name == QLatin1String("AttributeType")) {
                TRowsetColumn c;
                const QString xmlName = a.value(QStringLiteral("name")).toString();
                c.name = a.hasAttribute(NsRowset, QStringLiteral("name")) ? rsAttr(a, NsRowset, QStringLiteral("name"))
                                                                          : xmlName;
                if (xmlName.isEmpty() || c.name.trimmed().isEmpty())
                    fail(r, QStringLiteral("sloupec bez jména"));
                // The XML name is compared exactly, since attributes are looked up by it; the
                // column name without regard to case, so "ID" and "Id" together are refused.
                if (byXmlName.contains(xmlName) || names.contains(c.name.toLower()))
                    fail(r, QStringLiteral("sloupec \"%1\" je uveden dvakrát").arg(c.name));
                c.nullable = boolAttr(a, NsRowset, QStringLiteral("nullable"), false);
                byXmlName.insert(xmlName, int(rowset.columns.size()));
                names.insert(c.name.toLower());
                rowset.columns.append(c);
                // Kept as an index, since a pointer into the vector could become invalid when it
                // grows.
                open = int(rowset.columns.size()) - 1;
                pending = Pending();
                pending.autoInc = boolAttr(a, NsRowset, QStringLiteral("autoincrement"), false);
                takeType(a);
            } else if (depth == 5 && open >= 0 && ns == NsSchema && name == QLatin1String("datatype")) {
                takeType(a);
            } else if (depth == 2 && ns == NsRowset && name == QLatin1String("data")) {
                if (!schemaSeen || dataSeen)
                    fail(r, QStringLiteral("data nejsou uvedena za schématem"));
                dataSeen = inData = true;
            } else if (inData && depth == 3 && ns == NsRowset && name == QLatin1String("insert")) {
                // Rows wrapped in rs:insert count like those directly under rs:data; rows inside
                // any other wrapper are skipped.
                inInsert = true;
            } else if (inData && ns == NsRow && name == QLatin1String("row")
                && (depth == 3 || (depth == 4 && inInsert))) {
                // Starts with invalid variants, so a column without an attribute in this row stays
                // null.
                QVector<QVariant> row(rowset.columns.size());
                for (const QXmlStreamAttribute& attribute : a) {
                    // Attributes with a namespace are not column values. One without a namespace
                    // must be known to the schema, or the read fails.
                    if (!attribute.namespaceUri().isEmpty())
                        continue;
                    const auto it = byXmlName.constFind(attribute.name().toString());
                    if (it == byXmlName.constEnd())
                        fail(r,
                            QStringLiteral("hodnota sloupce \"%1\", který schéma neuvádí")
                                .arg(attribute.name().toString().left(40)));
                    row[*it] = parseValue(r, rowset.columns[*it], attribute.value().toString());
                }
                rowset.rows.append(row);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // The depth is lowered only at the end of this branch, so a closing tag sees the same
            // number as its opening tag and 4 means that AttributeType is closing.
            if (depth == 4 && open >= 0) {
                TRowsetColumn& c = rowset.columns[open];
                if (!pending.typed)
                    fail(r, QStringLiteral("sloupec \"%1\" nemá datový typ").arg(c.name));
                if (!readType(pending.dtType, pending.dbType, pending.isLong, pending.fixed, pending.autoInc, c.type))
                    fail(r,
                        QStringLiteral("sloupec \"%1\" má nepodporovaný datový typ \"%2\"")
                            .arg(c.name, pending.dtType.left(40)));
                // Follows the resolved type rather than the attribute: rs:autoincrement on a
                // string column has no effect.
                c.autoIncrement = c.type == ftAutoInc;
                open = -1;
            }
            if (depth == 2)
                inData = false;
            if (depth == 3)
                inInsert = false;
            --depth;
        }
    }
    // A syntax error or a truncated document ends the loop above without raising, so it has to be
    // asked for here.
    if (r.hasError())
        fail(r, r.errorString());
    // Missing data is accepted and gives a rowset without rows.
    if (!schemaSeen)
        fail(r, QStringLiteral("chybí schéma sady záznamů"));
    return rowset;
}

// Copies the data fields of supported types that include accepts; an empty include accepts all of
// them, and an empty required adds no constraint. The loop moves the dataset's cursor and leaves
// it at the end.
TRowset FromDataSet(TCustomADODataSet& dataSet, const std::function<bool(const TField&)>& include,
    const std::function<bool(const TField&)>& required)
{
    TRowset rowset;
    QVector<TField*> fields;
    for (TField* f : dataSet.Fields()) {
        if (f->FieldKind() != fkData || !Supported(f->DataType()) || (include && !include(*f)))
            continue;
        TRowsetColumn c;
        c.name = f->FieldName();
        c.type = f->DataType();
        // For decimal fields Size holds the number of decimal places, not a length.
        if (c.type == ftBCD || c.type == ftFMTBcd) {
            c.precision = f->Precision;
            c.scale = f->Size;
        } else {
            c.size = f->Size;
        }
        const TFieldDef* def = dataSet.FieldDefs().Find(f->FieldName());
        // One source calling the column required is enough: the field, its definition (which may
        // not be found) or the caller.
        c.nullable = !(f->Required || (def && def->Required) || (required && required(*f)));
        c.autoIncrement = c.type == ftAutoInc;
        rowset.columns.append(c);
        fields.append(f);
    }
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        QVector<QVariant> row(fields.size());
        // The fields vector has the order of rowset.columns, so the same index serves both. Nulls
        // are left as invalid variants.
        for (int i = 0; i < fields.size(); ++i)
            if (!fields[i]->IsNull())
                row[i] = fields[i]->Value();
        rowset.rows.append(row);
    }
    return rowset;
}

// ---------------------------------------------------------------- the rowset as a dataset

namespace {

// Column type for the CREATE TABLE statement. Some types take a wider one that holds their whole
// range: ftByte, up to 255, becomes SMALLINT, and ftLongWord, up to 4294967295, becomes BIGINT.
QString declaredType(const TRowsetColumn& c)
{
    // A missing or zero size is raised to 1, so that the declaration never reads VARCHAR(0).
    const int size = std::max(c.size, 1);
    switch (c.type) {
    case ftString:
    case ftWideString:
        return QStringLiteral("VARCHAR(%1)").arg(size);
    case ftFixedChar:
    case ftFixedWideChar:
        return QStringLiteral("CHAR(%1)").arg(size);
    case ftMemo:
    case ftFmtMemo:
        return QStringLiteral("MEMO");
    case ftWideMemo:
        return QStringLiteral("NTEXT");
    case ftShortint:
        return QStringLiteral("TINYINT");
    case ftByte:
    case ftSmallint:
        return QStringLiteral("SMALLINT");
    case ftWord:
        return QStringLiteral("WORD");
    case ftInteger:
    case ftAutoInc:
        return QStringLiteral("INTEGER");
    case ftLongWord:
    case ftLargeint:
        return QStringLiteral("BIGINT");
    case ftBoolean:
        return QStringLiteral("BOOLEAN");
    case ftSingle:
        return QStringLiteral("SINGLE");
    case ftCurrency:
        return QStringLiteral("CURRENCY");
    case ftBCD:
    case ftFMTBcd:
        return QStringLiteral("DECIMAL(%1,%2)").arg(std::max(c.precision, 1)).arg(c.scale);
    case ftDate:
        return QStringLiteral("DATE");
    case ftTime:
        return QStringLiteral("TIME");
    case ftDateTime:
    case ftTimeStamp:
        return QStringLiteral("TIMESTAMP");
    case ftBytes:
        return QStringLiteral("BINARY(%1)").arg(size);
    case ftVarBytes:
        return QStringLiteral("VARBINARY(%1)").arg(size);
    case ftGuid:
        return QStringLiteral("GUID");
    case ftFloat:
    case ftExtended:
        return QStringLiteral("DOUBLE");
    default:
        return QStringLiteral("BLOB");
    }
}

// Column names come from the file and go into SQL text; doubling the inner quotes keeps each one a
// single identifier, so a"b becomes "a""b".
QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

// Builds the table, fills it and opens the query, in that order. The in-memory database exists as
// long as its connection is open, so the connection is kept as a member beside the query.
TRowsetDataSet::TRowsetDataSet(const TRowset& rowset)
    : m_connection(std::make_unique<TADOConnection>())
    , m_query(std::make_unique<TADOQuery>(QStringLiteral("Q_Rowset")))
{
    m_connection->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=:memory:"));
    m_connection->Open();
    QStringList columns, marks;
    for (const TRowsetColumn& c : rowset.columns) {
        columns << quoted(c.name) + QLatin1Char(' ') + declaredType(c);
        marks << QStringLiteral("?");
    }
    if (columns.isEmpty())
        throw Exception(QStringLiteral("Soubor neobsahuje žádný sloupec."));
    m_connection->Execute(QStringLiteral("CREATE TABLE ROWSET (%1)").arg(columns.join(QStringLiteral(", "))));
    // Names no columns, so the values must come in the order of the CREATE TABLE statement; both
    // follow rowset.columns.
    const QString insert = QStringLiteral("INSERT INTO ROWSET VALUES (%1)").arg(marks.join(QStringLiteral(", ")));
    // A single transaction around all the inserts spares SQLite a commit for every row.
    m_connection->BeginTrans();
    try {
        for (const QVector<QVariant>& row : rowset.rows) {
            QVariantList values;
            for (int i = 0; i < rowset.columns.size(); ++i)
                values << m_connection->bindValue(row.value(i), rowset.columns[i].type);
            m_connection->Execute(insert, values);
        }
        m_connection->CommitTrans();
    } catch (...) {
        // Ends the transaction before the exception goes on to the caller of the constructor.
        m_connection->RollbackTrans();
        throw;
    }
    m_query->setConnection(m_connection.get());
    m_query->SQL().setText(QStringLiteral("SELECT * FROM ROWSET"));
    m_query->Open();
}

TRowsetDataSet::~TRowsetDataSet()
{
    // The query works over the connection, so it has to go first.
    m_query.reset();
    m_connection.reset();
}

// The reference is valid as long as this object lives.
TCustomADODataSet& TRowsetDataSet::dataSet()
{
    return *m_query;
}

} // namespace RowsetXml
