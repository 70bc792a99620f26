#pragma once

// Shared by the database tests: a fresh Firebird database made by the
// program's own creation routine, and the rule for an absent server.

#include "database/DBUtils.h"
#include "database/DatabaseCreator.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUuid>

#include <functional>
#include <memory>

namespace testdb {

// The connection text of a new database in FB_WORKDIR, or empty with the reason.
inline QString createFirebirdDatabase(const QString& prefix, QString& why)
{
    const QString host = qEnvironmentVariable("FB_HOST"), work = qEnvironmentVariable("FB_WORKDIR");
    if (host.isEmpty() || work.isEmpty()) {
        why = QStringLiteral("Firebird is not available (FB_HOST and FB_WORKDIR are not set)");
        return {};
    }
    const QString port = qEnvironmentVariable("FB_PORT");
    const QString location = host + (port.isEmpty() ? QString() : QLatin1Char('/') + port) + QLatin1Char(':')
                             + QDir(work).filePath(prefix + QUuid::createUuid().toString(QUuid::Id128)
                                                   + QStringLiteral(".fdb"));
    try {
        CreateFirebirdDatabase(location, qEnvironmentVariable("FB_USER"), qEnvironmentVariable("FB_PASSWORD"));
    } catch (const Exception& e) {
        why = QStringLiteral("cannot create a Firebird database: ") + e.Message();
        return {};
    }
    return QStringLiteral("Provider=LCPI.IBProvider.3;Location=%1;User ID=%2;Password=\"%3\"")
        .arg(location, qEnvironmentVariable("FB_USER"), qEnvironmentVariable("FB_PASSWORD"));
}

// The named system tables as the system defines them, and a SYS_DDEF row for
// each application (SYS_DDEF must be among the tables then).
inline void createSystemTables(TADOConnection& c, const QStringList& tables, const QStringList& applications = {})
{
    TGContainerPtr s = TGConfigurationContainer::Create();
    TDatabaseCreator::addSystemTablesDefinitions(s.get());
    TDatabaseCreator creator(&c, QStringLiteral("TEST"));
    for (const QString& t : tables) {
        bool hasKey = false;
        c.Execute(creator.SQL_analyseTableDefinition(t, s->currentFindElement(t), hasKey));
    }
    for (const QString& app : applications)
        c.Execute(QStringLiteral("insert into SYS_DDEF (applicationID) values (:a)"), {app});
}

// Outside CI an absent server skips the test row; with CI=true it fails it.
inline void skipOrFail(const QString& why, const char* file, int line)
{
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
        QTest::qFail(qPrintable(why), file, line);
    else
        QTest::qSkip(qPrintable(why), file, line);
}

// A SQLite database and, where the server is there, a Firebird one, for
// test rows that name their engine in the column "engine".
struct EngineConnections {
    std::unique_ptr<TADOConnection> sqlite, firebird;
    QString firebirdWhy;

    // prepare makes each database's tables.
    void open(const QString& sqlitePath, const QString& firebirdPrefix,
              const std::function<void(TADOConnection&)>& prepare)
    {
        sqlite = std::make_unique<TADOConnection>();
        sqlite->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + sqlitePath);
        sqlite->Open();
        prepare(*sqlite);
        const QString cs = createFirebirdDatabase(firebirdPrefix, firebirdWhy);
        if (cs.isEmpty())
            return;
        firebird = std::make_unique<TADOConnection>();
        firebird->setConnectionString(cs);
        firebird->Open();
        prepare(*firebird);
    }
    void close()
    {
        sqlite.reset();
        firebird.reset();
    }
    // Null (the row skipped or failed) when the engine is absent.
    TADOConnection* of(const QString& engine, const char* file, int line)
    {
        if (engine == QLatin1String("SQLite"))
            return sqlite.get();
        if (!firebird)
            skipOrFail(firebirdWhy, file, line);
        return firebird.get();
    }
    static QStringList names() { return {QStringLiteral("SQLite"), QStringLiteral("Firebird")}; }
    static void addRows()
    {
        QTest::addColumn<QString>("engine");
        for (const QString& engine : names())
            QTest::newRow(qPrintable(engine)) << engine;
    }
};

} // namespace testdb

// The connection of the row's engine; a row whose engine is absent ends here.
#define ROW_CONNECTION(engines, c)                                                                            \
    QFETCH(QString, engine);                                                                                  \
    TADOConnection* c = (engines).of(engine, __FILE__, __LINE__);                                             \
    if (!c)                                                                                                   \
    return
