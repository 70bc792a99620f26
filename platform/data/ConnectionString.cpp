#include "platform/data/ConnectionString.h"

TConnectionString::TConnectionString(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n) {
        // key up to '='
        int eq = int(text.indexOf(QLatin1Char('='), i));
        int semi = int(text.indexOf(QLatin1Char(';'), i));
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            // an item without '=' carries no value; skip it
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text[i].isSpace())
            ++i;
        QString val;
        if (i < n && (text[i] == QLatin1Char('"') || text[i] == QLatin1Char('\''))) {
            const QChar q = text[i++];
            while (i < n) {
                if (text[i] == q) {
                    if (i + 1 < n && text[i + 1] == q) {
                        val += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                val += text[i++];
            }
            while (i < n && text[i] != QLatin1Char(';'))
                ++i;
        } else {
            int end = int(text.indexOf(QLatin1Char(';'), i));
            if (end < 0)
                end = n;
            val = text.mid(i, end - i).trimmed();
            i = end;
        }
        if (i < n && text[i] == QLatin1Char(';'))
            ++i;
        if (!key.isEmpty())
            setValue(key, val);
    }
}

QString TConnectionString::value(const QString& key) const
{
    for (const auto& it : m_items)
        if (it.first.compare(key, Qt::CaseInsensitive) == 0)
            return it.second;
    return {};
}

bool TConnectionString::contains(const QString& key) const
{
    for (const auto& it : m_items)
        if (it.first.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TConnectionString::setValue(const QString& key, const QString& value)
{
    for (auto& it : m_items)
        if (it.first.compare(key, Qt::CaseInsensitive) == 0) {
            it.second = value;
            return;
        }
    m_items.append({key, value});
}

QString TConnectionString::text() const
{
    QString out;
    for (const auto& it : m_items) {
        if (!out.isEmpty())
            out += QLatin1Char(';');
        QString v = it.second;
        if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\'')) ||
            v != v.trimmed()) {
            v.replace(QLatin1String("\""), QLatin1String("\"\""));
            v = QLatin1Char('"') + v + QLatin1Char('"');
        }
        out += it.first + QLatin1Char('=') + v;
    }
    return out;
}

TDBEngine TConnectionString::engine() const
{
    const QString p = value(QStringLiteral("Provider")).trimmed().toLower();
    if (p.isEmpty() || p.startsWith(QLatin1String("microsoft.jet.oledb")) ||
        p.startsWith(QLatin1String("microsoft.ace.oledb")) || p.startsWith(QLatin1String("sqlite")))
        return TDBEngine::SQLite;
    if (p.startsWith(QLatin1String("lcpi.ibprovider")) || p.startsWith(QLatin1String("ibprovider")) ||
        p.startsWith(QLatin1String("firebird")))
        return TDBEngine::Firebird;
    if (p.startsWith(QLatin1String("sqloledb")) || p.startsWith(QLatin1String("sqlncli")) ||
        p.startsWith(QLatin1String("msoledbsql")))
        return TDBEngine::MSSQL;
    if (p.startsWith(QLatin1String("oraoledb")) || p.startsWith(QLatin1String("msdaora")))
        return TDBEngine::Oracle;
    if (p.startsWith(QLatin1String("ase")) || p.startsWith(QLatin1String("sybase")))
        return TDBEngine::Sybase;
    return TDBEngine::ODBC;
}

QString QtDriverName(TDBEngine engine)
{
    switch (engine) {
    case TDBEngine::SQLite:
        return QStringLiteral("QSQLITE");
    case TDBEngine::Firebird:
        return QStringLiteral("QIBASE");
    default:
        return QStringLiteral("QODBC");
    }
}

QString EngineName(TDBEngine engine)
{
    switch (engine) {
    case TDBEngine::SQLite:
        return QStringLiteral("SQLite");
    case TDBEngine::Firebird:
        return QStringLiteral("Firebird");
    case TDBEngine::MSSQL:
        return QStringLiteral("MSSQL");
    case TDBEngine::Oracle:
        return QStringLiteral("Oracle");
    case TDBEngine::Sybase:
        return QStringLiteral("Sybase");
    case TDBEngine::ODBC:
        return QStringLiteral("ODBC");
    }
    return {};
}
