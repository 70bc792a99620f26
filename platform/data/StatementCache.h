#pragma once

// Statements prepared once and run again with new values while they stay
// valid. On SQLite a statement lives as long as its connection; on Firebird
// only inside the transaction it was prepared in (Qt's driver binds a
// prepared statement to that transaction), so none is kept outside one and
// all are dropped when it ends. Every engine drops them on a rollback and a
// schema change. A connection keeps at most kStatementCacheLimit statements;
// other engines prepare each time.

#include <QString>
#include <QStringList>

#include <cstddef>

constexpr std::size_t kStatementCacheLimit = 64;

// Whom a statement taken from the cache goes back to: the thread's Qt
// connection and the life of its cache (0: the statement is not kept); and
// the names of its :name parameters in the order they are bound.
struct TStatementLease {
    QString sql;
    QString qtName;
    quint64 generation = 0;
    QStringList names;
};

namespace StatementCache {
// The statements of the Qt connection are finalised.
void Drop(const QString& qtName);
// Statements prepared through the data layer since the process began, kept
// or not: a test compares it before and after a piece of work.
qint64 Preparations();
void NotePrepared();
// Statements run through the data layer (transaction control included).
qint64 Statements();
void NoteStatement();
} // namespace StatementCache
