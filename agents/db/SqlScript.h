#pragma once

// SQL script files of the database agent: their bytes as text, the date
// macros and the cutting into statements. Outside input: no step may read
// past the text or lose a character of a statement.

#include "database/DBPlatform.h"
#include "foundation/DateTimeValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A leading byte-order mark selects UTF-8 or UTF-16 (little or big endian),
// otherwise the bytes are code page 1250.
QString DecodeScriptFile(const QByteArray& bytes);
// The text's lines, ended by CR LF, LF or CR.
QStringList ScriptLines(const QString& text);
// ":PocatekMinulehoMesice", ":KonecMinulehoMesice",
// ":PocatekAktualnihoMesice" and ":KonecAktualnihoMesice", in any letter
// case and every occurrence, become the engine's date literal of that day
// counted from today.
QString ReplaceDateMacros(const QString& line, TConnectedDatabaseType db, TDateTime today);
// The statements of a script: a ";" ends one unless it stands inside a
// quoted literal or name or a comment, which are skipped whole (an unclosed
// one runs to the end); the ";" is dropped. A part that holds only blanks and
// comments is no statement; the others stay untrimmed. The rest after the
// last ";" is one.
QStringList SplitSqlStatements(const QString& text);
// Each "<format>" section of the value becomes now in that date-time format;
// a section left open drops the rest.
QString ExpandDateTimeSections(const QString& value, TDateTime now);
