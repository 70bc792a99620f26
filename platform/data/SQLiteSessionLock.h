#pragma once

#include <QString>

// SQLite keeps no list of sessions. Every program that connects to a SQLite
// file holds a shared lock on a file beside it ("<database>-sessions") for as
// long as it is connected, so that a program can tell whether another one
// uses the database.
//
// The lock is a POSIX record lock (fcntl), on one descriptor per process and
// file: closing any descriptor of a file drops every lock the process holds
// on it, so the descriptor is shared by all connections of the process and
// closed with the last of them. Record locks belong to processes, so the
// program's own connections never count as other sessions.
namespace SQLiteSessionLock {

// The lock file of a database file; empty for an in-memory database.
QString lockFileName(const QString& databaseFile);
// Takes (or counts once more) the process's shared lock. Raises
// EDatabaseError when the lock file cannot be opened or locked.
void acquire(const QString& databaseFile);
// Drops one count; the last closes the descriptor.
void release(const QString& databaseFile);
// True when another process holds the lock: an exclusive lock is tried and
// the process's lock goes back to shared at once. Raises EDatabaseError when
// the lock file cannot be opened.
bool otherProcessConnected(const QString& databaseFile);

} // namespace SQLiteSessionLock
