#include "platform/data/ConnectionString.h"

#include "foundation/ConnectionStringText.h"

QString TConnectionString::value(const QString& key) const
{
    return ConnectionStringValue(m_text, key);
}

bool TConnectionString::contains(const QString& key) const
{
    return ConnectionStringHasKey(m_text, key);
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
