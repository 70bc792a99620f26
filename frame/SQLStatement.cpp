/*
 * Handles a statement's :name markers in two ways: it builds readable text for the log, and a
 * value list in the order the markers occur. Both rest on the entries that add appends to two
 * parallel lists, where one index must mean the same parameter.
 */
#include "frame/SQLStatement.h"

#include <algorithm>

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

void TStatement::add(const QString& name, const QVariant& value, const QString& literal)
{
    values.emplace_back(name, value);
    literals.push_back(literal);
}

QString TStatement::logText() const
{
    // One pass over the text: a literal put in is never searched again, and
    // ":od" never eats into ":odX".
    QString text;
    text.reserve(sql.size());
    qsizetype i = 0;
    while (i < sql.size()) {
        if (sql[i] != QLatin1Char(':')) {
            text += sql[i++];
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && isNameChar(sql[end]))
            ++end;
        const QString name = sql.mid(i + 1, end - i - 1);
        auto found = std::find_if(values.begin(), values.end(), [&name](const auto& v) { return v.first == name; });
        // A bare colon or a name without an entry is copied as it stands, so 12:30 keeps its :30.
        if (name.isEmpty() || found == values.end()) {
            text += sql.mid(i, end - i);
        } else {
            text += literals[size_t(found - values.begin())];
        }
        i = end;
    }
    return text;
}

QVariantList TStatement::boundValues() const
{
    QVariantList list;
    std::vector<std::pair<qsizetype, QVariant>> found;
    for (const auto& [name, value] : values) {
        qsizetype at = 0;
        const QString mark = QLatin1Char(':') + name;
        while ((at = sql.indexOf(mark, at)) >= 0) {
            const qsizetype end = at + mark.size();
            // The character after the match must end the name, or :od would also match the start
            // of :odX.
            if (end >= sql.size() || !isNameChar(sql[end]))
                found.emplace_back(at, value);
            at = end;
        }
    }
    // Matches were gathered name by name. For "a=:b and c=:a" with a added first, the positions
    // are 11 and 2, and sorting puts b's value first.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& f : found)
        list << f.second;
    return list;
}
