/*
 * Cuts a connection string into items in one pass that the lookups and the masking share. Lookups
 * walk the parsed list and stop at the first match, while masking uses the recorded offsets to
 * copy the original text around the values it drops. Composing goes the other way and quotes
 * values so that the parser reads them back whole. The quoting and the parser depend on the same
 * quote rules, so a change to one needs the same change in the other.
 */
#include "ConnectionStringText.h"

namespace {

bool sameKey(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QChar x = a.at(i), y = b.at(i);
        // Folding stops at ASCII: pwd equals PWD, but characters from 128 up must match exactly.
        if (x.unicode() < 128)
            x = x.toUpper();
        if (y.unicode() < 128)
            y = y.toUpper();
        if (x != y)
            return false;
    }
    return true;
}

bool isPasswordKey(const QString& key)
{
    return key.contains(QLatin1String("password"), Qt::CaseInsensitive)
           || sameKey(key, u"PWD");
}

// Reads a quoted value starting at text[from] (the quote); returns the index
// after the closing quote, or -1 when the quote is never closed.
qsizetype readQuoted(const QString& text, qsizetype from, QString& value)
{
    const QChar quote = text.at(from);
    QString out;
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        if (text.at(i) != quote) {
            out += text.at(i);
            continue;
        }
        // A doubled quote adds one quote and skips both, so "a""b" reads as a"b; a lone one ends
        // the value.
        if (i + 1 < text.size() && text.at(i + 1) == quote) {
            out += quote;
            ++i;
            continue;
        }
        value = out;
        return i + 1;
    }
    return -1;
}

} // namespace

QList<TConnectionStringItem> ParseConnectionString(const QString& text)
{
    QList<TConnectionStringItem> items;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    // The pass at pos == n handles the empty tail after a final ';'. As end is at most n, pos =
    // end + 1 then leaves the loop.
    while (pos <= n) {
        TConnectionStringItem item;
        item.start = pos;
        qsizetype i = pos;
        while (i < n && text.at(i) != QLatin1Char('=') && text.at(i) != QLatin1Char(';'))
            ++i;
        item.key = text.mid(pos, i - pos);
        if (i < n && text.at(i) == QLatin1Char('=')) {
            item.hasValue = true;
            item.valueStart = i + 1;
            qsizetype end = -1;
            bool quoted = false;
            if (i + 1 < n && (text.at(i + 1) == QLatin1Char('"') || text.at(i + 1) == QLatin1Char('\''))) {
                QString value;
                const qsizetype after = readQuoted(text, i + 1, value);
                // An unclosed quote falls through to the unquoted branch, where the value keeps
                // its opening quote and stops at the next ';'.
                if (after >= 0) {
                    // Whatever stands between the closing quote and the ';' is not part of the value.
                    quoted = true;
                    end = text.indexOf(QLatin1Char(';'), after);
                    item.value = value;
                }
            }
            if (!quoted) {
                end = text.indexOf(QLatin1Char(';'), i + 1);
                item.value = text.mid(i + 1, (end < 0 ? n : end) - (i + 1));
            }
            item.end = end < 0 ? n : end;
        } else {
            item.valueStart = i;
            item.end = i;
        }
        // An empty item is kept when a ';' follows it and dropped at the end of the text:
        // "a=1;;b=2" gives three items, "a=1;" just one.
        if (item.end > item.start || item.end < n)
            items.append(item);
        pos = item.end + 1;
    }
    return items;
}

QString ConnectionStringValue(const QString& text, const QString& key)
{
    for (const TConnectionStringItem& item : ParseConnectionString(text))
        if (item.hasValue && sameKey(item.key, key))
            return item.value;
    return {};
}

// Tells a key with an empty value from an absent one, which ConnectionStringValue cannot.
bool ConnectionStringHasKey(const QString& text, const QString& key)
{
    for (const TConnectionStringItem& item : ParseConnectionString(text))
        if (item.hasValue && sameKey(item.key, key))
            return true;
    return false;
}

QString QuoteConnectionStringValue(const QString& value)
{
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('='))
                       && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\''))
                       && (value.isEmpty() || (!value.front().isSpace() && !value.back().isSpace()));
    if (plain)
        return value;
    // Whichever quote the value lacks needs no doubling: a"b becomes 'a"b'. With both kinds
    // present, the double quotes are doubled.
    if (!value.contains(QLatin1Char('"')))
        return QLatin1Char('"') + value + QLatin1Char('"');
    if (!value.contains(QLatin1Char('\'')))
        return QLatin1Char('\'') + value + QLatin1Char('\'');
    QString doubled = value;
    doubled.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString ComposeConnectionString(const QList<QPair<QString, QString>>& items)
{
    QString out;
    for (const auto& [key, value] : items) {
        // Each item adds at least its '=', so an empty out means the first item.
        if (!out.isEmpty())
            out += QLatin1Char(';');
        out += key + QLatin1Char('=') + QuoteConnectionStringValue(value);
    }
    return out;
}

QString MaskConnectionStringPasswords(const QString& text, const QString& replacement)
{
    QString out;
    qsizetype copied = 0;
    for (const TConnectionStringItem& item : ParseConnectionString(text)) {
        if (!item.hasValue || !isPasswordKey(item.key))
            continue;
        // Copies up to and including the '='. Resuming at item.end keeps the ';' and also drops
        // stray text after a closing quote: "PWD=x;A=1" becomes "PWD=;A=1".
        out += QStringView(text).mid(copied, item.valueStart - copied);
        out += replacement;
        copied = item.end;
    }
    out += QStringView(text).mid(copied);
    return out;
}
