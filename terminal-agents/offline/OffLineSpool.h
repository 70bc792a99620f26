#pragma once

// What keeps a record an off-line terminal handed over from being lost or
// stored twice: each reading spools its records before anything else sees
// them, each record's rows commit together with the spool position, and a
// run replays the spools that no running agent holds before it reads.

#include <QString>
#include <QStringList>

#include <functional>

class TADOConnection;
class TMenuItemMappingList;
class TTerminalPropertiesInfoList;

// The sub-folder of the common data folder with the readings' spools.
inline const QString kTerminalSpoolFolder = QStringLiteral("TerminalSpool");
// The public context variables: the position of each spool (named by its
// file), and the last record of a replayed spool that its terminal may
// still hold (named by the terminal code).
inline const QString kTerminalSpoolContext = QStringLiteral("TerminalSpool");
inline const QString kTerminalSpoolLastContext = QStringLiteral("TerminalSpoolLast");

// The value kept for a record's text line: the line, or its SHA-256 in hex
// when it is longer than a context variable holds.
QString SpoolLineKey(const QString& line);
// Stores the spool's position (the number of the last record done with) on
// the connection, inside the caller's transaction.
void StoreSpoolPosition(TADOConnection* connection, const QString& applicationID, const QString& spoolName, qint64 number);

// Writes the records above the stored position of every spool no running
// agent holds, each in one transaction with its position, and removes the
// spools done with and their positions. A spool without its end line leaves
// its last record's key for the terminal's next reading. Lines for the log
// go to log; false when something failed (the spool stays then).
bool ReplayTerminalSpools(TADOConnection* connection, const QString& applicationID, const QString& connectionString,
    TMenuItemMappingList* menuItemMappingList, TTerminalPropertiesInfoList* termPropInfoList, QStringList& log,
    int& written);

// Tests only: called before each record is appended to a reading's spool,
// with the record's number; may raise to stand for a failed write.
using TSpoolAppendSeam = std::function<void(qint64 number)>;
void SetSpoolAppendSeam(TSpoolAppendSeam seam);
const TSpoolAppendSeam& SpoolAppendSeam();
