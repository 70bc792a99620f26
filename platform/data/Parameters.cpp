/*
 * Turns statements with :name parameters into ones with positional '?' marks, and keeps a
 * parameter list in step with their names. One scan over the text copies quoted stretches and
 * comments as they are and gathers the names in the order of their marks. ParseSQL hands those
 * names to assignNames, which builds a new list and carries over the entries already present.
 * Look-ups by name ignore case; FindParam answers null for an unknown name, where ParamByName and
 * ParamValues raise.
 */
#include "platform/data/Parameters.h"

#include "platform/data/DataErrors.h"
#include "platform/os/Translation.h"

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}
} // namespace

TParsedSQL ParseSQLParameters(const QString& sql)
{
    TParsedSQL out;
    out.sql.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A doubled quote stays inside the text: in 'it''s :x' both quotes are stepped over, so :x
        // is not taken for a parameter. The first ']' ends a bracketed name. An unclosed quote
        // runs to the end of the statement, where qMin keeps j from passing n.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (close != QLatin1Char(']') && j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = qMin(j + 1, n);
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The newline is left for the next turn, which copies it like any other character.
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            j = j < 0 ? n : j;
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            out.sql += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char(':')) {
            // Both colons are consumed at once; otherwise the second one in "a::int" would start a
            // parameter named int.
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                out.sql += QLatin1String("::");
                i += 2;
                continue;
            }
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            // "a = :id OR b = :id" becomes "a = ? OR b = ?" with the names id, id. A colon without
            // a name falls through and is copied.
            if (j > i + 1) {
                out.names << sql.mid(i + 1, j - i - 1);
                out.sql += QLatin1Char('?');
                i = j;
                continue;
            }
        }
        out.sql += c;
        ++i;
    }
    return out;
}

TParameter* TParameters::FindParam(const QString& name)
{
    for (auto& p : m_items)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParameter* TParameters::FindParam(const QString& name) const
{
    return const_cast<TParameters*>(this)->FindParam(name);
}

TParameter& TParameters::ParamByName(const QString& name)
{
    if (TParameter* p = FindParam(name))
        return *p;
    throw EDatabaseError(_(QStringLiteral("Parametr '%1' nebyl nalezen")).arg(name));
}

QVariant TParameters::ParamValues(const QString& name) const
{
    return const_cast<TParameters*>(this)->ParamByName(name).Value;
}

TParameter& TParameters::AddParameter()
{
    m_items.emplace_back();
    // Growing a deque at its end leaves references to the other parameters valid.
    return m_items.back();
}

TParameter& TParameters::CreateParameter(const QString& name, TFieldType type, TParameterDirection direction,
                                         int size, const QVariant& value)
{
    TParameter& p = AddParameter();
    p.Name = name;
    p.DataType = type;
    p.Direction = direction;
    p.Size = size;
    p.Value = value;
    return p;
}

void TParameters::Delete(int index)
{
    m_items.erase(m_items.begin() + index);
}

void TParameters::assignNames(const QStringList& names)
{
    // The new list is built aside because FindParam must still search the old one. Pointers into
    // the old list end with the swap, even for parameters that are kept.
    std::deque<TParameter> next;
    for (const QString& name : names) {
        bool seen = false;
        // A name used twice gets one parameter: ID, id, Amount give two entries.
        for (const auto& p : next)
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
                seen = true;
        if (seen)
            continue;
        if (const TParameter* old = FindParam(name)) {
            next.push_back(*old);
        } else {
            TParameter p;
            p.Name = name;
            next.push_back(p);
        }
    }
    m_items.swap(next);
}

void TParameters::ParseSQL(const QString& sql)
{
    assignNames(ParseSQLParameters(sql).names);
}
