/*
 * Turns an ADO connection text into the choice of a database engine and a Qt driver. Text that
 * points to a data link file is replaced by the connection string read from that file; the
 * Provider value then selects the engine, and the engine selects the driver. engine() follows no
 * file reference itself, so such text has to go through ResolveDataLink first.
 */
#include "platform/data/ConnectionString.h"

#include "foundation/ConnectionStringText.h"
#include "foundation/Format.h"
#include "platform/data/DataErrors.h"
#include "platform/os/CodePage1250.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

const QString kDataLinkPrefix = QStringLiteral("FILE NAME=");

} // namespace

bool IsDataLinkReference(const QString& text)
{
    return text.trimmed().startsWith(kDataLinkPrefix, Qt::CaseInsensitive);
}

QString DataLinkConnectionString(const QByteArray& bytes)
{
    QString text;
    // A byte order mark selects the decoding and is cut off, so it can't hide the start of the
    // first line; bytes without a mark are read as code page 1250.
    if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else
        text = FromCP1250(bytes);
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    for (const QString& line : text.split(breaks)) {
        const QString t = line.trimmed();
        // Of "[oledb]", "; note" and "Provider=X;Data Source=Y", the third line is returned;
        // whatever follows it is ignored.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.compare(QLatin1String("[oledb]"), Qt::CaseInsensitive) == 0)
            continue;
        return t;
    }
    return {};
}

QString ResolveDataLink(const QString& text)
{
    // Ordinary connection text comes back unchanged, so callers need not test it first.
    if (!IsDataLinkReference(text))
        return text;
    const QString t = text.trimmed();
    // Everything after the prefix is the path, even a semicolon: " file name=C:\a.udl " gives
    // "C:\a.udl".
    const QString path = t.mid(kDataLinkPrefix.size()).trimmed();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EDatabaseError(Format(QStringLiteral("Soubor \"%s\" nelze číst: %s"), { path, file.errorString() }));
    const QString cs = DataLinkConnectionString(file.readAll());
    if (cs.isEmpty())
        throw EDatabaseError(Format(QStringLiteral("Soubor \"%s\" neobsahuje řetězec připojení."), { path }));
    return cs;
}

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
    // The prefixes below must be lower case to match. Comparing only the start accepts version
    // suffixes: "Microsoft.Jet.OLEDB.4.0" selects SQLite, as does an empty provider.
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
    // An unrecognised provider is no error here; "MSDASQL", for instance, ends up as ODBC.
    return TDBEngine::ODBC;
}

QString QtDriverName(TDBEngine engine)
{
    switch (engine) {
    case TDBEngine::SQLite:
        return QStringLiteral("QSQLITE");
    case TDBEngine::Firebird:
        return QStringLiteral("QIBASE");
    // MSSQL, Oracle and Sybase share the ODBC driver, as would an engine added later without its
    // own case.
    default:
        return QStringLiteral("QODBC");
    }
}

QString EngineName(TDBEngine engine)
{
    // Without a default, compilers can warn about an engine that has no name yet.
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
