/*
 * Converts field values between what a column or program supplies and one fixed value type per
 * field kind, then reads them back as text, numbers, dates, booleans or bytes. Reads ask the
 * dataset for the current value through Value() and convert the result. The typed setters end in
 * setValue, which normalises, checks range and length, and only then hands the value to the
 * dataset. Text and DisplayText add formats and event handlers on top of the plain text, while
 * BLOB streams collect bytes and pass them to the field on closing. Type names, type groups and
 * lookups of fields and definitions by name complete it.
 */
#include "platform/data/Fields.h"

#include "foundation/FormatFloat.h"
#include "foundation/GNumbers.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/DataSet.h"
#include "foundation/SQLiteDateText.h"
#include "platform/os/Translation.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace {

// Indexed by the numeric value of TFieldType, so the names must stand in exactly the order of the
// enum. A kind appended there needs its name appended here, otherwise FieldTypeName answers
// "ftUnknown" for it.
const char* const kTypeNames[] = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency", "ftBCD",
    "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic",
    "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString",
    "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
    "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar", "ftWideMemo",
    "ftOraTimeStamp", "ftOraInterval", "ftLongWord", "ftShortint", "ftByte", "ftExtended", "ftConnection",
    "ftParams", "ftStream", "ftTimeStampOffset", "ftObject", "ftSingle"};

// A value that the dataset reads as a date-time.
bool toDateTime(const QVariant& v, TDateTime& out)
{
    // Callers must look at the result before using out, because a failed conversion may already
    // have written to it. Numbers are taken as day counts, the whole part being the day and the
    // fraction the time.
    switch (v.typeId()) {
    // An invalid date or time is no day at all, not day 0.
    case QMetaType::QDateTime:
        if (!v.toDateTime().isValid())
            return false;
        out = DateTimeFromQDateTime(v.toDateTime());
        return true;
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return false;
        out = EncodeDateTime(v.toDate());
        return true;
    case QMetaType::QTime:
        if (!v.toTime().isValid())
            return false;
        // A time without a date becomes the elapsed fraction of a day, so 06:00 is 0.25.
        out = v.toTime().msecsSinceStartOfDay() / MSecsPerDay;
        return true;
    case QMetaType::QString:
        // The SQLite form is tried before the regional one, so stored text reads the same under
        // any regional settings. Bytes, below, are tried in the SQLite form only.
        return SQLiteDateTimeFromString(v.toString(), out) || TryStrToDateTime(v.toString(), out);
    case QMetaType::QByteArray:
        return SQLiteDateTimeFromString(QString::fromUtf8(v.toByteArray()), out);
    default: {
        bool ok = false;
        out = v.toDouble(&ok);
        return ok;
    }
    }
}

// The values an integer field can hold; false for the 64-bit kind, which
// holds every one.
bool integerRange(TFieldType t, qint64& low, qint64& high)
{
    // When the answer is false, low and high stay unset. Kinds that are not integers also end in
    // the default branch, so setValue can ask about a field of any type.
    switch (t) {
    case ftSmallint: low = -32768; high = 32767; return true;
    case ftShortint: low = -128; high = 127; return true;
    case ftByte: low = 0; high = 255; return true;
    case ftWord: low = 0; high = 65535; return true;
    case ftLongWord: low = 0; high = 4294967295LL; return true;
    case ftInteger:
    case ftAutoInc:
        low = std::numeric_limits<int>::min();
        high = std::numeric_limits<int>::max();
        return true;
    default:
        return false;
    }
}

// A number decides by its value, so "0" and "0.0" are false and "-1" is true. Other text decides
// by its first letter only, in either case; "False", "ne" and blank text are false.
bool textIsTrue(const QString& s)
{
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok)
        return d != 0;
    const QChar c = t[0].toUpper();
    return c == QLatin1Char('T') || c == QLatin1Char('Y') || c == QLatin1Char('A'); // true, yes, ano
}

} // namespace

// An enum value read from elsewhere may lie outside the table, hence the check of both bounds
// before indexing.
QString FieldTypeName(TFieldType type)
{
    const int i = int(type);
    if (i < 0 || i >= int(std::size(kTypeNames)))
        return QStringLiteral("ftUnknown");
    return QString::fromLatin1(kTypeNames[i]);
}

// Ignores case and leaves type untouched when the name is unknown, so a caller can preset a
// default.
bool FieldTypeFromName(const QString& name, TFieldType& type)
{
    for (int i = 0; i < int(std::size(kTypeNames)); ++i)
        if (name.compare(QLatin1String(kTypeNames[i]), Qt::CaseInsensitive) == 0) {
            type = TFieldType(i);
            return true;
        }
    return false;
}

// GUIDs count as strings here and are therefore normalised as text; setValue exempts them from its
// length check.
bool IsStringType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftFixedWideChar || t == ftGuid;
}
bool IsIntegerType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint ||
           t == ftLongWord || t == ftShortint || t == ftByte;
}
bool IsFloatType(TFieldType t)
{
    return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd || t == ftExtended || t == ftSingle;
}
bool IsDateTimeType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp || t == ftOraTimeStamp ||
           t == ftTimeStampOffset;
}
// Includes the memo kinds, so code that treats text and binary differently has to ask
// IsTextBlobType as well. ftBytes and ftVarBytes are not BLOBs here, which is why the conversions
// name them separately.
bool IsBlobType(TFieldType t)
{
    return t == ftBlob || t == ftMemo || t == ftGraphic || t == ftFmtMemo || t == ftParadoxOle || t == ftDBaseOle ||
           t == ftTypedBinary || t == ftOraBlob || t == ftOraClob || t == ftWideMemo;
}
bool IsTextBlobType(TFieldType t)
{
    return t == ftMemo || t == ftFmtMemo || t == ftOraClob || t == ftWideMemo;
}

// ---------------------------------------------------------------- TFieldDefs

const TFieldDef* TFieldDefs::Find(const QString& name) const
{
    const int i = IndexOf(name);
    // The pointer leads into the list itself and must not be kept across a change of the
    // definitions.
    return i < 0 ? nullptr : &m_items[size_t(i)];
}

int TFieldDefs::IndexOf(const QString& name) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// ---------------------------------------------------------------- TField

TField::TField(TCustomADODataSet* dataSet, const QString& fieldName, TFieldType type, int size, TFieldKind kind)
    : Size(size), m_dataSet(dataSet), m_fieldName(fieldName), m_dataType(type), m_kind(kind)
{
}

TField::~TField() = default;

int TField::Index() const
{
    return m_dataSet ? m_dataSet->Fields().IndexOf(this) : -1;
}

// Gives each kind one representation: QString for text and memos, int or qlonglong for integers,
// double, bool, QDateTime, or QByteArray for binary data. An invalid result means either that the
// input was null or that it did not convert; setValue tells the two apart by looking at its own
// input again.
QVariant TField::normalise(const QVariant& raw) const
{
    if (raw.isNull() || !raw.isValid())
        return QVariant();
    const TFieldType t = m_dataType;
    if (IsStringType(t)) {
        QString s = raw.typeId() == QMetaType::QByteArray ? QString::fromUtf8(raw.toByteArray()) : raw.toString();
        if (t == ftFixedChar || t == ftFixedWideChar) {
            // Fixed-width columns come back padded on some engines; the value
            // is the same on every engine only without the padding.
            qsizetype end = s.size();
            while (end > 0 && s[end - 1] == QLatin1Char(' '))
                --end;
            s.truncate(end);
        }
        return s;
    }
    if (IsIntegerType(t)) {
        bool ok = false;
        qint64 v = 0;
        if (raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::Float) {
            // Rounds halves away from zero, so 2.5 becomes 3. The limit lies just under the
            // largest 64-bit value, because casting a double outside the range of qint64 is
            // undefined.
            const double d = std::round(raw.toDouble());
            ok = std::isfinite(d) && std::fabs(d) < 9.2e18;
            if (ok)
                v = qint64(d);
        } else if (raw.typeId() == QMetaType::QString) {
            v = raw.toString().trimmed().toLongLong(&ok);
        } else if (raw.typeId() == QMetaType::ULongLong) {
            // Past the largest signed value it would come back negative.
            ok = raw.toULongLong() <= quint64(std::numeric_limits<qint64>::max());
            v = qint64(raw.toULongLong());
        } else {
            v = raw.toLongLong(&ok);
        }
        if (!ok)
            return QVariant();
        // A value beyond 32 bits stays whole: it is refused when written
        // (setValue), never wrapped.
        if (t == ftLargeint || t == ftLongWord || v < std::numeric_limits<int>::min()
            || v > std::numeric_limits<int>::max())
            return QVariant(qlonglong(v));
        // Small kinds are not narrowed further: 40000 for a ftSmallint field passes through here
        // as an int and is refused by the range check in setValue. ftLargeint and ftLongWord give
        // a 64-bit value even for small numbers, so their type does not vary from row to row.
        return QVariant(int(v));
    }
    if (IsFloatType(t)) {
        bool ok = false;
        // Text is first read with a decimal point, whatever the regional settings, so "1.5" means
        // the same everywhere.
        double v = raw.typeId() == QMetaType::QString ? raw.toString().trimmed().toDouble(&ok) : raw.toDouble(&ok);
        // Text that people typed has the regional decimal separator.
        if (!ok && raw.typeId() == QMetaType::QString)
            ok = TryStrToFloat(raw.toString().trimmed(), v);
        // Infinity and NaN become null here, which setValue then reports as a failed conversion.
        return ok && std::isfinite(v) ? QVariant(v) : QVariant();
    }
    if (t == ftBoolean) {
        if (raw.typeId() == QMetaType::QString)
            return textIsTrue(raw.toString());
        return raw.toDouble() != 0; // any non-zero value is true
    }
    if (IsDateTimeType(t)) {
        // Numbers, text, dates and times all come out as a QDateTime, the form that the reading
        // methods expect of a date-time field.
        TDateTime dt;
        if (!toDateTime(raw, dt))
            return QVariant();
        return QDateTimeFromDateTime(dt);
    }
    if (IsTextBlobType(t))
        return raw.typeId() == QMetaType::QByteArray ? QString::fromUtf8(raw.toByteArray()) : raw.toString();
    // The memo kinds have returned above, so only binary kinds get here. Text passed straight to
    // setValue is stored as UTF-8; setAsString instead arrives with bytes it has already made.
    if (IsBlobType(t) || t == ftBytes || t == ftVarBytes) {
        if (raw.typeId() == QMetaType::QString)
            return raw.toString().toUtf8();
        return raw.toByteArray();
    }
    // Kinds without a rule of their own, such as ftVariant, keep the value as it came.
    return raw;
}

// Needs a dataset: unlike Index(), it does not test for one.
QVariant TField::Value() const
{
    return m_dataSet->fieldValue(*this);
}

// The order of the steps matters: normalise first, so that the checks see the final type, then
// range and length, then rounding, then the store. Raises EConvertError for a value that does not
// convert and EDatabaseError for one that does not fit.
void TField::setValue(const QVariant& value)
{
    // Blank text given to a field that cannot convert it, such as an integer, counts as null and
    // is not refused. "12a" for the same field raises the error below.
    QVariant v = value.isNull() ? QVariant() : normalise(value);
    // A value that does not convert is refused, never stored as empty.
    if (v.isNull() && value.isValid() && !value.isNull()
        && !(value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty()))
        throw EConvertError(_(QStringLiteral("'%1' není platná hodnota pole '%2'"))
                                .arg(value.toString(), DisplayName()));
    // Filled only when integerRange answers true, which the condition tests before it compares.
    // For ftSmallint, 40000 fails against 32767; for ftInteger, 3000000000 was kept in 64 bits by
    // normalise and so is caught here with its real value in the message.
    qint64 low, high;
    if (!v.isNull() && integerRange(m_dataType, low, high)
        && (v.toLongLong() < low || v.toLongLong() > high))
        throw EDatabaseError(_(QStringLiteral("%1 není platná hodnota pole '%2'. Povolený rozsah je %3 až %4"))
                                 .arg(v.toLongLong())
                                 .arg(DisplayName())
                                 .arg(low)
                                 .arg(high));
    // SQLite would keep a text longer than its declared column, which a server
    // then refuses; every engine refuses it here alike, before anything is cut.
    if (!v.isNull() && m_kind == fkData && Size > 0 && IsStringType(m_dataType) && m_dataType != ftGuid) {
        // size() counts UTF-16 units and toUcs4() whole characters. Ten characters with one
        // outside the basic plane make 11 units but still fit a Size of 10. The count of units can
        // never be the smaller one, so the costlier conversion runs only when it exceeds Size.
        const QString text = v.toString();
        if (text.size() > Size && text.toUcs4().size() > Size)
            throw EDatabaseError(_(QStringLiteral("Hodnota pole \"%1\" je příliš dlouhá: %2 znaků, nejvýše %3."))
                                     .arg(DisplayName())
                                     .arg(text.toUcs4().size())
                                     .arg(Size));
    }
    // A scaled decimal keeps what its column stores, on every engine alike.
    if (!v.isNull() && m_dataType == ftBCD && Precision > 0)
        v = FltRound(v.toDouble(), Size);
    // Reached only when no check has thrown, so a refused value leaves the dataset's row as it
    // was. For ftBCD, Size has just served as the number of decimals, not as a length.
    m_dataSet->setFieldValue(*this, v);
}

bool TField::IsNull() const
{
    return Value().isNull();
}

QVariant TField::OldValue() const
{
    return m_dataSet->oldFieldValue(*this);
}

// The text before any handler or number format is applied, and the base for AsString, Text and
// DisplayText. Null gives an empty string, so only IsNull tells a null from an empty text.
QString TField::plainText() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QString();
    const TFieldType t = m_dataType;
    if (IsIntegerType(t))
        return QString::number(v.toLongLong());
    if (IsFloatType(t))
        return FloatToStr(v.toDouble());
    if (t == ftBoolean) {
        // DisplayValues holds the words for true and false in that order, as in "Ano;Ne". Unless
        // it splits into exactly two parts it is ignored.
        const QStringList parts = DisplayValues.split(QLatin1Char(';'));
        if (parts.size() == 2)
            return v.toBool() ? parts[0] : parts[1];
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (IsDateTimeType(t)) {
        const TDateTime dt = DateTimeFromQDateTime(v.toDateTime());
        if (t == ftDate)
            return DateToStr(dt);
        if (t == ftTime)
            return TimeToStr(dt);
        return DateTimeToStr(dt);
    }
    // One character per byte, so no byte is lost; setAsString turns such text back into the same
    // bytes for BLOB fields.
    if (IsBlobType(t) && !IsTextBlobType(t))
        return QString::fromLatin1(v.toByteArray());
    return v.toString();
}

// Ignores OnGetText and the formats, so programs get the same text however the field is shown.
QString TField::AsString() const
{
    return plainText();
}

// Text kinds take the value as it stands, empty text included. For the others blank text clears
// the field, and the rest is parsed according to the kind before it reaches setValue.
void TField::setAsString(const QString& value)
{
    const TFieldType t = m_dataType;
    if (IsStringType(t) || IsTextBlobType(t) || t == ftVariant || t == ftUnknown) {
        setValue(value);
        return;
    }
    if (value.trimmed().isEmpty()) {
        Clear();
        return;
    }
    if (IsIntegerType(t)) {
        setValue(StrToInt64(value.trimmed()));
    } else if (IsFloatType(t)) {
        setValue(StrToFloat(value));
    } else if (t == ftBoolean) {
        // The field's own words are compared first, so with "Otevřeno;Zavřeno" the text "otevřeno"
        // is true although textIsTrue would answer false for it.
        const QStringList parts = DisplayValues.split(QLatin1Char(';'));
        if (parts.size() == 2 && value.compare(parts[0], Qt::CaseInsensitive) == 0)
            setValue(true);
        else if (parts.size() == 2 && value.compare(parts[1], Qt::CaseInsensitive) == 0)
            setValue(false);
        else
            setValue(textIsTrue(value));
    } else if (IsDateTimeType(t)) {
        TDateTime dt;
        // Text in the SQLite form is accepted whatever the regional settings; the regional parsers
        // run only when it does not match.
        if (!SQLiteDateTimeFromString(value, dt)) {
            if (t == ftTime)
                dt = StrToTime(value);
            else if (t == ftDate)
                dt = StrToDate(value);
            else
                dt = StrToDateTime(value);
        }
        // Goes through setAsDateTime so that a ftDate field drops the time and a ftTime field
        // drops the day.
        setAsDateTime(dt);
    } else if (IsBlobType(t) || t == ftBytes || t == ftVarBytes) {
        setValue(value.toLatin1());
    } else {
        setValue(value);
    }
}

// Holds 32 bits only; values of ftLargeint or ftLongWord fields that may be larger have to be read
// through AsLargeInt.
int TField::AsInteger() const
{
    return int(AsLargeInt());
}

void TField::setAsInteger(int value)
{
    setAsLargeInt(value);
}

// Null and blank text read as 0, so a caller to whom the difference matters must ask IsNull first.
qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.isEmpty() ? 0 : StrToInt64(s);
    }
    // The cast drops the fraction, so 2.9 reads as 2, while writing 2.9 to an integer field stores
    // 3.
    if (v.typeId() == QMetaType::Double)
        return qint64(v.toDouble());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    // A date-time reads as its whole day number without the time.
    if (v.typeId() == QMetaType::QDateTime)
        return qint64(DateTimeFromQDateTime(v.toDateTime()));
    return v.toLongLong();
}

// For a date-time field the number is a day count, matching what AsLargeInt reads. Narrower
// integer fields are still checked for range, because the value passes through setValue.
void TField::setAsLargeInt(qint64 value)
{
    if (IsDateTimeType(m_dataType))
        setAsDateTime(double(value));
    else if (IsStringType(m_dataType))
        setValue(QString::number(value));
    else
        setValue(QVariant(qlonglong(value)));
}

// Null and blank text read as 0; a date-time gives its day number with the time as the fraction.
double TField::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.isEmpty() ? 0 : StrToFloat(s);
    }
    if (v.typeId() == QMetaType::QDateTime)
        return DateTimeFromQDateTime(v.toDateTime());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v.toDouble();
}

void TField::setAsFloat(double value)
{
    // A string field receives the text of FloatToStr, the form that AsFloat parses back with
    // StrToFloat.
    if (IsDateTimeType(m_dataType))
        setAsDateTime(value);
    else if (IsStringType(m_dataType))
        setValue(FloatToStr(value));
    else
        setValue(value);
}

// Null reads as 0, which is also a valid day number, so IsNull has to be asked where the two must
// differ. A numeric field is read as a day count.
TDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    TDateTime dt = 0;
    if (v.typeId() == QMetaType::QString) {
        if (!SQLiteDateTimeFromString(v.toString(), dt))
            dt = StrToDateTime(v.toString());
        return dt;
    }
    if (!toDateTime(v, dt))
        throw EConvertError(_(QStringLiteral("'%1' není platný datum a čas")).arg(v.toString()));
    return dt;
}

void TField::setAsDateTime(TDateTime value)
{
    // 45000.75 is stored as 45000 in a ftDate field and as 0.75 in a ftTime field. fabs serves
    // values below zero, where the remainder is negative: -1.25 gives 0.25.
    if (m_dataType == ftDate)
        value = std::trunc(value);
    else if (m_dataType == ftTime)
        value = std::fabs(value - std::trunc(value));
    // A string field keeps the regional text and a float field the day number itself, which
    // AsDateTime reads back in both cases.
    if (IsStringType(m_dataType))
        setValue(DateTimeToStr(value));
    else if (IsFloatType(m_dataType))
        setValue(value);
    else
        setValue(QDateTimeFromDateTime(value));
}

// Null reads as false, and any non-zero number as true. Text follows textIsTrue, so a string field
// written by setAsBoolean reads back correctly.
bool TField::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString)
        return textIsTrue(v.toString());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return v.toDouble() != 0;
}

void TField::setAsBoolean(bool value)
{
    if (m_dataType == ftBoolean)
        setValue(value);
    else if (IsStringType(m_dataType))
        setValue(value ? QStringLiteral("True") : QStringLiteral("False"));
    else
        setValue(value ? 1 : 0);
}

// Null and empty content both give an empty array. Text comes out as UTF-8, which setAsBytes
// decodes again for text and memo fields.
QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    if (v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

void TField::setAsBytes(const QByteArray& value)
{
    if (IsTextBlobType(m_dataType) || IsStringType(m_dataType))
        setValue(QString::fromUtf8(value));
    else
        setValue(value);
}

// The text for editing, hence the false passed to OnGetText. The handler starts from the plain
// text and may replace it; when one is assigned, EditFormat is not applied.
QString TField::Text() const
{
    if (OnGetText) {
        QString text = plainText();
        OnGetText(const_cast<TField&>(*this), text, false);
        return text;
    }
    if (!EditFormat.isEmpty() && IsFloatType(m_dataType) && !IsNull())
        return formatNumber(AsFloat(), EditFormat);
    return plainText();
}

// The text for showing, with true passed to OnGetText. The order of the tests sets the precedence:
// handler, BLOB marker, null, DisplayFormat, currency, plain text.
QString TField::DisplayText() const
{
    if (OnGetText) {
        QString text = plainText();
        OnGetText(const_cast<TField&>(*this), text, true);
        return text;
    }
    if (IsBlobType(m_dataType)) {
        // Shows a marker in place of the content: "(MEMO)" when there is a value and "(memo)" when
        // it is null, and likewise for the other kinds.
        QString kind = m_dataType == ftGraphic ? QStringLiteral("GRAPHIC")
                       : IsTextBlobType(m_dataType) ? QStringLiteral("MEMO")
                                                    : QStringLiteral("BLOB");
        return QLatin1Char('(') + (IsNull() ? kind.toLower() : kind) + QLatin1Char(')');
    }
    if (IsNull())
        return QString();
    if (!DisplayFormat.isEmpty()) {
        if (IsDateTimeType(m_dataType))
            return FormatDateTime(DisplayFormat, AsDateTime());
        if (IsFloatType(m_dataType) || IsIntegerType(m_dataType))
            return formatNumber(AsFloat(), DisplayFormat);
    }
    // Reached only without a DisplayFormat, which takes precedence over the currency form.
    if (m_dataType == ftCurrency)
        return CurrToStrF(AsFloat());
    return plainText();
}

// An assigned OnSetText replaces the conversion entirely, so the handler has to store the value
// itself.
void TField::setText(const QString& text)
{
    if (OnSetText)
        OnSetText(*this, text);
    else
        setAsString(text);
}

// The numeric picture: sections "positive;negative;zero", '0' a digit always
// shown, '#' a digit shown when significant, ',' thousands, '.' the decimal
// point; other characters (quoted or not) are copied.
QString TField::formatNumber(double v, const QString& format) const
{
    // One picture formatter for fields, scripts and reports.
    return FormatFloat(format, v);
}

// ---------------------------------------------------------------- BLOB streams

namespace {

// Collects what is written and hands it to the field when closed.
class TBlobStream : public QBuffer {
public:
    TBlobStream(TField& field, TBlobStreamMode mode) : m_field(field), m_mode(mode)
    {
        // Read and read-write streams start from the field's current bytes; a write stream starts
        // empty.
        if (mode != bmWrite)
            m_data = field.AsBytes();
        setBuffer(&m_data);
        QBuffer::open(mode == bmRead ? QIODevice::ReadOnly
                                     : (mode == bmWrite ? QIODevice::WriteOnly | QIODevice::Truncate
                                                        : QIODevice::ReadWrite));
        // A write stream counts as changed from the start, so closing it without writing anything
        // stores empty content in place of the old. A read-write stream stores only after a write.
        m_dirty = mode == bmWrite;
    }
    // Destroying the stream stores its content too. The call must stand here, because once this
    // destructor has finished, the base class no longer reaches this close() and the buffer is
    // gone.
    ~TBlobStream() override { close(); }
    void close() override
    {
        if (isOpen() && m_mode != bmRead && m_dirty) {
            // Cleared before the value is stored, so that the destructor, which calls close()
            // again, does not store it a second time, even when setAsBytes threw.
            m_dirty = false;
            m_field.setAsBytes(m_data);
        }
        QBuffer::close();
    }

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        m_dirty = true;
        return QBuffer::writeData(data, len);
    }

private:
    // Held by reference and written to on closing, so the stream must be closed before the field
    // is destroyed.
    TField& m_field;
    TBlobStreamMode m_mode;
    QByteArray m_data;
    bool m_dirty = false;
};

} // namespace

// The caller owns the stream. What it writes is not visible in the field until the stream is
// closed or destroyed.
std::unique_ptr<QIODevice> TField::CreateBlobStream(TBlobStreamMode mode)
{
    return std::make_unique<TBlobStream>(*this, mode);
}

// Reads from the stream's current position to its end, so a stream just written to has to be
// rewound first.
void TField::LoadFromStream(QIODevice& stream)
{
    setAsBytes(stream.readAll());
}

void TField::SaveToStream(QIODevice& stream) const
{
    const QByteArray data = AsBytes();
    // A partial write counts as a failure too, so a truncated value does not go unnoticed.
    if (stream.write(data) != data.size())
        throw EDatabaseError(_(QStringLiteral("Hodnotu pole '%1' nelze zapsat")).arg(m_fieldName));
}

void TField::LoadFromFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EDatabaseError(_(QStringLiteral("Soubor \"%1\" nelze otevřít")).arg(fileName));
    // Memo and string fields decode the file as UTF-8; binary fields take its bytes unchanged.
    setAsBytes(f.readAll());
}

void TField::SaveToFile(const QString& fileName) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit. If SaveToStream
    // throws, the commit is never reached and an existing file keeps its old content.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw EDatabaseError(_(QStringLiteral("Soubor \"%1\" nelze vytvořit")).arg(fileName));
    SaveToStream(f);
    if (!f.commit())
        throw EDatabaseError(_(QStringLiteral("Soubor \"%1\" nelze vytvořit")).arg(fileName));
}

// ---------------------------------------------------------------- TFields

TField* TFields::FindField(const QString& name) const
{
    // Names are compared without case, and the first match wins when two fields share a name.
    for (TField* f : m_items)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

// For names that must exist: raises EDatabaseError where FindField would return null.
TField& TFields::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return *f;
    throw EDatabaseError(_(QStringLiteral("Pole '%1' nebylo nalezeno")).arg(name));
}

// Compares addresses, not names, so a different field with the same name is not found.
int TFields::IndexOf(const TField* field) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == field)
            return int(i);
    return -1;
}
