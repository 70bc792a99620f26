/*
 * Turns a terminal event into one line of text and back. encodeTextRecord writes the fields in a
 * fixed order, and setTextRecord cuts such a line at the ';' and reads the pieces by position, so
 * the two must change together. The helpers are tied in the same way: the zero-padded widths that
 * appendNumber and appendDate write are what part, dateOfField and timeOfField count on.
 */
#include "terminals/HistoryPendingRecord.h"

#include "foundation/Exceptions.h"
#include "foundation/RegionalSettings.h"
#include "platform/os/Translation.h"

#include <QStringView>

#include <charconv>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QChar Separator = QLatin1Char(';');

// The sign goes before the padding and width counts digits alone: with width 2, 7 gives "07" and
// -5 gives "-05". Callers pass int values, so the 24 characters are enough and the result code can
// be ignored.
void appendNumber(QString& out, qint64 value, int width = 0)
{
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
    (void)ec;
    if (value < 0)
        out += QLatin1Char('-');
    for (qsizetype n = end - buffer; n < width; ++n)
        out += QLatin1Char('0');
    out += QLatin1StringView(buffer, end);
}

void appendDate(QString& out, const QDate& date)
{
    appendNumber(out, date.year(), 4);
    appendNumber(out, date.month(), 2);
    appendNumber(out, date.day(), 2);
}

void decode(TDateTime value, QDate& date, QTime& time)
{
    if (!DecodeDateTime(value, date, time))
        throw EConvertError(QStringLiteral("Chybný argument pro převod datumu"));
}

[[noreturn]] void badFormat()
{
    throw Exception(_(QStringLiteral("Chybný formát záznmu!")));
}

// The integer of a field as StrToInt reads it; plain decimal digits are read
// here without making a text of them.
int toInt(QStringView text)
{
    const qsizetype sign = !text.isEmpty() && text.front() == QLatin1Char('-') ? 1 : 0;
    const qsizetype digits = text.size() - sign;
    // Nine digits reach at most 999999999, which fits an int; longer texts go to StrToInt. A
    // foreign character may enter value once before the loop stops, but value is then dropped.
    if (digits >= 1 && digits <= 9) {
        int value = 0;
        bool plain = true;
        for (qsizetype i = sign; i < text.size() && plain; ++i) {
            const char16_t ch = text[i].unicode();
            plain = ch >= u'0' && ch <= u'9';
            value = value * 10 + (ch - u'0');
        }
        if (plain)
            return sign ? -value : value;
    }
    return StrToInt(text.toString());
}

// Characters from..from+count-1 (1-based) of the text as an integer, as a
// fixed-width field of the record is read.
int part(QStringView text, int from, int count)
{
    // A field too short for the wanted part hands an empty text to StrToInt instead of reaching
    // past its end.
    return toInt(from - 1 < text.size() ? text.mid(from - 1, count) : QStringView());
}

TDateTime dateOfField(QStringView text)
{
    return EncodeDate(part(text, 1, 4), part(text, 5, 2), part(text, 7, 2));
}

QTime timeOfField(QStringView text)
{
    // The characters at positions 3 and 6 are skipped unread, so "12:30:45" and "12.30.45" give
    // the same time.
    const int hour = part(text, 1, 2);
    const int minute = part(text, 4, 2);
    const int second = part(text, 7, 2);
    // QTime does not raise on an hour of 25 but merely becomes invalid, so the ranges are checked
    // first.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw EConvertError(_(QStringLiteral("Chybný argument pro převod času")));
    return QTime(hour, minute, second);
}

} // namespace

TPendingRecord::TPendingRecord(bool _isOrderRec, const QString& _inTerminalID, const QString& _keyID, int _menuItem,
    int _menuType, int _menuCount, TDateTime _day, TDateTime _timeStamp, int _overrideSameMealType, bool _successful)
    : isOrderRec(_isOrderRec)
    , inTerminalID(_inTerminalID)
    , keyID(_keyID)
    , menuItem(_menuItem)
    , menuType(_menuType)
    , menuCount(_menuCount)
    , day(_day)
    , timeStamp(_timeStamp)
    , overrideSameMealType(_overrideSameMealType)
    , successful(_successful)
{
}

TPendingRecord::TPendingRecord(const QString& _textRecord)
{
    setTextRecord(_textRecord);
}

QString TPendingRecord::encodeTextRecord(bool _isOrderRec, const QString& _inTerminalID, const QString& _keyID,
    int _menuItem, int _menuType, int _menuCount, TDateTime _day, TDateTime _timeStamp, int _overrideSameMealType,
    bool _successful)
{
    QDate day, stampDate;
    QTime dayTime, stampTime;
    decode(_day, day, dayTime);
    decode(_timeStamp, stampDate, stampTime);
    QString line;
    // The fixed parts take 36 characters (ten separators, three fields of eight, two flags), which
    // leaves 12 for the four free numbers; a longer line simply makes the string grow.
    line.reserve(48 + _inTerminalID.size() + _keyID.size());
    line += _isOrderRec ? QLatin1Char('#') : QLatin1Char('$');
    line += Separator;
    // The terminal and the key are written as they stand. They must be non-empty and hold no ';',
    // or setTextRecord cannot put the line back into the same fields.
    line += _inTerminalID;
    line += Separator;
    line += _keyID;
    line += Separator;
    appendNumber(line, _menuItem);
    line += Separator;
    appendNumber(line, _menuType);
    line += Separator;
    appendNumber(line, _menuCount);
    line += Separator;
    appendDate(line, day);
    line += Separator;
    appendDate(line, stampDate);
    line += Separator;
    appendNumber(line, stampTime.hour(), 2);
    line += QLatin1Char(':');
    appendNumber(line, stampTime.minute(), 2);
    line += QLatin1Char(':');
    appendNumber(line, stampTime.second(), 2);
    line += Separator;
    appendNumber(line, _overrideSameMealType);
    line += Separator;
    line += _successful ? QLatin1Char('1') : QLatin1Char('0');
    return line;
}

QString TPendingRecord::getTextRecord() const
{
    return encodeTextRecord(isOrderRec, inTerminalID, keyID, menuItem, menuType, menuCount, day, timeStamp,
        overrideSameMealType, successful);
}

void TPendingRecord::setTextRecord(const QString& _textRecord)
{
    if (_textRecord.isEmpty())
        return;
    try {
        // Decoding fills a separate record that replaces this one only after the last field has
        // been read, so an exception halfway changes nothing.
        TPendingRecord decoded;
        const QChar kind = _textRecord.at(0);
        if (kind == QLatin1Char('#'))
            decoded.isOrderRec = true;
        else if (kind == QLatin1Char('$'))
            decoded.isOrderRec = false;
        else
            badFormat();

        // The first eleven fields; a line may end with a ';', but an empty
        // field anywhere else would shift the fields after it into the wrong
        // places.
        QStringView pieces[11];
        const QStringView text(_textRecord);
        qsizetype count = 0;
        qsizetype start = 0;
        // For "#;T1;K7;2;-1;1;20240305;20240304;12:30:45" the loop stops with nine pieces, and the
        // last two stay empty views. Text after the eleventh field is not looked at.
        while (count < 11) {
            qsizetype end = text.indexOf(Separator, start);
            const bool last = end < 0;
            if (last)
                end = text.size();
            const QStringView piece = text.sliced(start, end - start);
            if (piece.isEmpty()) {
                // Only the rest after a final ';' may be empty.
                if (!last)
                    badFormat();
                break;
            }
            pieces[count++] = piece;
            if (last)
                break;
            start = end + 1;
        }

        decoded.inTerminalID = pieces[1].toString();
        decoded.keyID = pieces[2].toString();
        decoded.menuItem = toInt(pieces[3]);
        decoded.menuType = toInt(pieces[4]);
        decoded.menuCount = toInt(pieces[5]);
        decoded.day = dateOfField(pieces[6]);
        decoded.timeStamp = EncodeDateTime(DateOf(dateOfField(pieces[7])), timeOfField(pieces[8]));
        int overrideCode = 0;
        // A missing or unreadable override code counts as 0 and does not refuse the line.
        decoded.overrideSameMealType = TryStrToInt(pieces[9].toString(), overrideCode) ? overrideCode : 0;
        // Only "0" means refused, so a missing flag counts as success.
        decoded.successful = pieces[10] != u"0";
        *this = decoded;
    } catch (Exception& e) {
        // The same exception object is thrown on, so callers still see its type; just the message
        // grows.
        e.setMessage(_(QStringLiteral("Chyba při dekódování textového záznamu objednávky/výdeje!")) + CRLF + _textRecord
            + CRLF + CRLF + e.Message());
        throw;
    }
}
