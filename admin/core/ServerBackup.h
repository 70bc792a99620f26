#pragma once

#include <QString>

// Backups that a database server makes itself, without any window: the
// client's backup dialogs and the database agent call them.

// The gbak beside the program (in programFolder), else the Firebird tools'
// one on the PATH; empty when there is neither.
QString GbakProgram(const QString& programFolder);

// Runs gbak -b -t -v -Y <logFile> <location> <new file> with the user and
// the password only in its environment (ISC_USER, ISC_PASSWORD), /dev/null
// as its standard handles, and waits for it. The new file lies beside the
// destination and replaces it on exit 0, else it is removed, so a failed
// backup never leaves a half file under the destination's name. Returns
// gbak's exit code; a gbak that cannot be started (an empty gbak among
// them) raises "Create process error: " with the arguments.
int BackupFirebirdDatabase(const QString& gbak, const QString& location, const QString& user,
                           const QString& password, const QString& destination, const QString& logFile);

// The statement with which SQL Server backs a database up into a file of
// its machine, overwriting earlier backup sets: the name bracket-quoted
// ("]" doubled), the path a literal (apostrophes doubled).
QString SqlServerBackupStatement(const QString& database, const QString& path);
