/*
 * Reads loosely typed dates and times by splitting the text into words, cutting or completing them
 * into parts, and joining these with the regional separator. StrToDate and StrToTime then do the
 * conversion and reject impossible values. Date parts are passed on as day, month, year, so the
 * regional format must use that order.
 */
#include "DateTimeEntry.h"

#include "foundation/Exceptions.h"
#include "foundation/RegionalSettings.h"

#include <QRegularExpression>

QStringList SplitTypedDateTimeWords(const QString& text)
{
    static const QRegularExpression delimiters(QStringLiteral("[ ,./:;]"));
    // Empty pieces are dropped, so "7. 3." gives just "7" and "3".
    return text.trimmed().split(delimiters, Qt::SkipEmptyParts);
}

TDateTime ReadTypedDateLeniently(const QString& text, bool& empty)
{
    const QStringList words = SplitTypedDateTimeWords(text);
    empty = words.isEmpty();
    if (empty)
        return 0;
    const QDate today = DateOf(Date());
    const QString year = QString::number(today.year());
    const QString month = QString::number(today.month());
    QStringList parts;
    if (words.size() == 1) {
        const QString& w = words.first();
        // The length decides the cut: "070325" becomes 07, 03, 25 and "07032025" becomes 07, 03,
        // 2025. Lengths 3, 5, 7 and above 8 are refused.
        switch (w.size()) {
        case 1:
        case 2: parts = {w, month, year}; break;
        case 4: parts = {w.mid(0, 2), w.mid(2, 2), year}; break;
        case 6: parts = {w.mid(0, 2), w.mid(2, 2), w.mid(4, 2)}; break;
        case 8: parts = {w.mid(0, 2), w.mid(2, 2), w.mid(4, 4)}; break;
        default:
            throw EConvertError(QStringLiteral("Hodnotu \"%1\" nelze převést na datum!").arg(text));
        }
    } else if (words.size() == 2) {
        parts = {words[0], words[1], year};
    } else {
        // Words after the third are ignored, such as a time typed after the date.
        parts = {words[0], words[1], words[2]};
    }
    return StrToDate(parts.join(FormatSettings().DateSeparator));
}

TDateTime ReadTypedTimeLeniently(const QString& text, bool& empty)
{
    const QStringList words = SplitTypedDateTimeWords(text);
    empty = words.isEmpty();
    if (empty)
        return 0;
    QStringList parts;
    if (words.size() == 1) {
        const QString& w = words.first();
        // "830" becomes 8 and 30, and "12304" becomes 12, 30 and 4.
        switch (w.size()) {
        case 1:
        case 2: parts = {w, QStringLiteral("00")}; break;
        case 3: parts = {w.mid(0, 1), w.mid(1, 2)}; break;
        case 4: parts = {w.mid(0, 2), w.mid(2, 2)}; break;
        case 5: parts = {w.mid(0, 2), w.mid(2, 2), w.mid(4, 1)}; break;
        case 6: parts = {w.mid(0, 2), w.mid(2, 2), w.mid(4, 2)}; break;
        default:
            throw EConvertError(QStringLiteral("Hodnotu \"%1\" nelze převést na čas!").arg(text));
        }
    } else if (words.size() == 2) {
        parts = {words[0], words[1].left(2)};
    } else {
        // "8:30:15.250" splits into four words and the last is dropped. Minutes and seconds keep
        // at most two characters.
        parts = {words[0], words[1].left(2), words[2].left(2)};
    }
    return StrToTime(parts.join(FormatSettings().TimeSeparator));
}

QString ShortTimeText(TDateTime value)
{
    return FormatDateTime(TimeOf(value).second() != 0 ? QStringLiteral("h:nn:ss") : QStringLiteral("h:nn"), value);
}
