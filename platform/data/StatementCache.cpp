/*
 * Keeps prepared statements for each Qt connection and lends them out. takeStatement removes a
 * kept statement from the cache, or parses and prepares a new one, and fills a lease;
 * giveBackStatement uses that lease to return it to the same cache. Drop empties a connection's
 * cache, and the generation number stops statements lent before that from coming back. The two
 * counters run apart from the cache.
 */
#include "platform/data/StatementCache.h"

#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/Parameters.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace {

// The names are kept with the query, so running it again needs no parsing.
struct TKept {
    std::unique_ptr<QSqlQuery> query;
    QStringList names;
};

struct TConnectionStatements {
    quint64 generation = 0;
    std::map<QString, TKept> byText;
};

// Guards the map and the generation numbers; the counters are atomic and do without it.
std::mutex g_mutex;
// Never destroyed: a connection left open at exit must not finalise its
// statements after the driver is gone.
auto& g_statements = *new std::map<QString, TConnectionStatements>;
quint64 g_generations = 0;
std::atomic<qint64> g_preparations { 0 };
std::atomic<qint64> g_statementsRun { 0 };

} // namespace

void StatementCache::Drop(const QString& qtName)
{
    // Declared outside the locked block, so the statements are destroyed after the mutex is free.
    TConnectionStatements dropped;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_statements.find(qtName);
        if (it == g_statements.end())
            return;
        dropped = std::move(it->second);
        g_statements.erase(it);
    }
}

qint64 StatementCache::Preparations()
{
    return g_preparations.load();
}

void StatementCache::NotePrepared()
{
    ++g_preparations;
}

qint64 StatementCache::Statements()
{
    return g_statementsRun.load();
}

void StatementCache::NoteStatement()
{
    ++g_statementsRun;
}

std::unique_ptr<QSqlQuery> TADOConnection::takeStatement(const QString& sql, TStatementLease& lease)
{
    QSqlDatabase db = Database();
    const ThreadConnection& tc = threadConnection();
    lease = TStatementLease();
    lease.sql = sql;
    StatementCache::NoteStatement();
    // Where nothing is kept, the lease stays at generation 0 and giveBackStatement lets the
    // statement go.
    const bool keep = m_engine == TDBEngine::SQLite || (m_engine == TDBEngine::Firebird && tc.level > 0);
    if (keep) {
        std::lock_guard lock(g_mutex);
        TConnectionStatements& mine = g_statements[tc.qtName];
        if (mine.generation == 0)
            mine.generation = ++g_generations;
        lease.qtName = tc.qtName;
        lease.generation = mine.generation;
        auto it = mine.byText.find(sql);
        if (it != mine.byText.end()) {
            // The entry leaves the cache while it is in use, so two users of the same text never
            // share a query; the second prepares its own.
            std::unique_ptr<QSqlQuery> q = std::move(it->second.query);
            lease.names = std::move(it->second.names);
            mine.byText.erase(it);
            return q;
        }
    }
    TParsedSQL parsed = ParseSQLParameters(sql);
    lease.names = std::move(parsed.names);
    auto q = std::make_unique<QSqlQuery>(db);
    q->setForwardOnly(true);
    StatementCache::NotePrepared();
    if (!q->prepare(parsed.sql))
        RaiseSqlError(m_engine, q->lastError(), sql);
    return q;
}

void TADOConnection::giveBackStatement(const QString& sql, const TStatementLease& lease, std::unique_ptr<QSqlQuery> q)
{
    if (!q || lease.generation == 0)
        return;
    // Reset, so that the statement holds no read and no lock until it runs again.
    q->finish();
    TKept replaced { std::move(q), lease.names };
    TConnectionStatements dropped;
    {
        std::lock_guard lock(g_mutex);
        auto it = g_statements.find(lease.qtName);
        // A Drop while the statement was out leaves either no cache or one with a new number, say
        // 4 against the lease's 3. The statement is then destroyed with the local variable.
        if (it != g_statements.end() && it->second.generation == lease.generation) {
            TConnectionStatements& mine = it->second;
            // A new text arriving at 64 kept statements empties the whole cache first. A text
            // already present adds nothing, so it does not.
            if (mine.byText.size() >= kStatementCacheLimit && !mine.byText.count(sql))
                dropped.byText.swap(mine.byText);
            // A second statement of the text, taken while the first was out,
            // takes its place.
            std::swap(mine.byText[sql], replaced);
        }
    }
}
