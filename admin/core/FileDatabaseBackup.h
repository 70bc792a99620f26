#pragma once

#include "foundation/Exceptions.h"

#include <QString>

// The steps of backing up and restoring a file database (SQLite), without
// any window: the client's backup dialogs and the database agent call them.
REFEKTA_DECLARE_EXCEPTION(EFileDatabaseBackup, Exception)

// A consistent copy of the live database in one step of SQLite's online
// backup API, on a connection of its own (rows still in the write-ahead log
// included), then compacted (VACUUM) and closed with no log file beside it.
// A failure raises and leaves no snapshot behind.
void SnapshotSQLiteDatabase(const QString& databaseFile, const QString& snapshotFile);
// Raises unless the file is an SQLite database that passes its integrity
// check and holds the structure table SYS_DDEF.
void CheckSQLiteDatabaseFile(const QString& file);
// Writes a checked file over the database through the backup API, in one
// write transaction of the target: refused while another program is
// connected to it; a failure leaves the database as it was.
void ReplaceSQLiteDatabase(const QString& checkedFile, const QString& databaseFile);
