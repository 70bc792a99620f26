#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class TADOConnection;
class TProgressObject;

// Writes the records of a terminal's data log (lines of history records, as
// the terminal agent keeps them) into orders and pick-ups on the
// connection, behind a cancellable progress window. Lines that are empty or
// begin with neither "#" nor "$" are skipped. The error lines go to
// `errors`: an empty list after the call means success. Records written
// before a failure or a cancellation stay written, each one whole.
//
// A file whose name and content were imported before (on any computer:
// the database keeps what was imported) is imported again only when the
// user confirms it.
void ImportTerminalLogFile(TADOConnection* connection, const QString& fileName, QStringList& errors);

// The variable of the application's public BLOB variables that lists the
// imported files, one "name<TAB>SHA-256" line each.
extern const QString kImportedTerminalLogsVariable;

// Tests only: called before the progress steps for each line (numbered
// from 1), so that a test can press Storno where it wants.
using TTerminalLogImportSeam = std::function<void(int lineNumber, TProgressObject& progress)>;
void SetTerminalLogImportSeam(TTerminalLogImportSeam seam);
