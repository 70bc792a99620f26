/*
 * Imports a terminal's text log into the history, line by line, on the caller's connection. The
 * file is read and decoded whole, its fingerprint is looked up in a list kept in a public database
 * variable, and the user is asked before a known file is imported again. Lines starting with # or
 * $ are parsed into one reused record and written through a history writer; other lines are passed
 * over. Bad lines, and a failure or cancellation of the whole run, end as text in the caller's
 * error list.
 */
#include "terminals/ui/TerminalUtils.h"

#include "terminals/HistoryPendingRecord.h"
#include "terminals/MenuItemMappingList.h"
#include "terminals/TerminalPropertiesInfoList.h"
#include "terminals/ThreadedHistoryWriter.h"

#include "database/DBPublicVariables.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "frame/ImportTextFrm.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <memory>

const QString kImportedTerminalLogsVariable = QStringLiteral("ImportovaneLOGyTerminalu");

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kApplicationID = QStringLiteral("REFEKTA");

// One seam for the whole program, created on first use. It is returned by reference so that the
// setter replaces the very object the import tests and calls.
TTerminalLogImportSeam& seam()
{
    static TTerminalLogImportSeam s;
    return s;
}

[[noreturn]] void cancelled()
{
    throw Exception(_(QStringLiteral("Import přerušen uživatelem!")));
}

QByteArray readFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The outer message names the file; the inner exception keeps the system's reason.
        Exception e(Format(_(QStringLiteral("Chyba při načtení souboru: \"%s\" !")), { fileName }));
        e.setInner(EFOpenError(file.errorString()));
        throw e;
    }
    QByteArray bytes = file.readAll();
    // readAll() returns what it got without reporting a failure, so the error state is checked
    // before a partly read file can be fingerprinted and imported as if it were whole.
    if (file.error() != QFileDevice::NoError) {
        Exception e(Format(_(QStringLiteral("Chyba při načtení souboru: \"%s\" !")), { fileName }));
        e.setInner(EReadError(file.errorString()));
        throw e;
    }
    return bytes;
}

// "name\tSHA-256" of the file, as the list of imported files keeps it.
QString fingerprint(const QString& fileName, const QByteArray& bytes)
{
    // The folder is left out: the same log copied to another folder matches, a renamed copy does
    // not.
    return QFileInfo(fileName).fileName() + QLatin1Char('\t')
        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QStringList importedFiles(TADOConnection* connection)
{
    // Until the first import the variable does not exist.
    TADOQuery q;
    q.setConnection(connection);
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
    q.SQL().setText(
        QStringLiteral("SELECT COUNT(*) AS Pocet FROM SYS_BVAR WHERE applicationID = :app AND Name = :name"));
    q.Parameters().ParamByName(QStringLiteral("app")).Value = kApplicationID;
    q.Parameters().ParamByName(QStringLiteral("name")).Value = kImportedTerminalLogsVariable;
    q.Open();
    if (q.FieldByName(QStringLiteral("Pocet")).AsInteger() == 0)
        return {};
    TDBPublicBlobVariables variables(connection, kApplicationID);
    return variables.loadString(kImportedTerminalLogsVariable).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Reads the list afresh and stores it whole, joined by the separator importedFiles() splits on. A
// file imported again after confirmation is already listed and is not added twice.
void rememberImport(TADOConnection* connection, const QString& print)
{
    QStringList known = importedFiles(connection);
    if (known.contains(print))
        return;
    known << print;
    TDBPublicBlobVariables::DBStoreString(connection, kApplicationID, kImportedTerminalLogsVariable,
        known.join(QLatin1Char('\n')), QStringLiteral("Importované LOGy terminálů"));
}

} // namespace

// Replaces the hook the import calls before each line; an empty one switches it off.
void SetTerminalLogImportSeam(TTerminalLogImportSeam s)
{
    seam() = std::move(s);
}

void ImportTerminalLogFile(TADOConnection* connection, const QString& fileName, QStringList& errors)
{
    std::unique_ptr<TProgressObject> progress(
        TProgressObject::CreateProgressBar(QStringLiteral("Import"), true, true, false));
    // Declared outside the try so that the catch can still reach the writer's errors. The writer
    // is given plain pointers to the two lists, so it is declared last and destroyed first.
    std::unique_ptr<TMenuItemMappingList> mapping;
    std::unique_ptr<TTerminalPropertiesInfoList> terminals;
    std::unique_ptr<TThreadedHistoryWriter> writer;
    try {
        progress->Show();
        const QByteArray bytes = readFile(fileName);
        // Splitting leaves an empty piece after a final line break: "#a\r\n$b\r\n" gives "#a\r",
        // "$b\r" and "", which the steps below turn into two lines. A text that decodes to nothing
        // ends with no lines and is neither imported nor recorded.
        QStringList lines = TImportTextForm::DecodeImportFile(bytes).split(QLatin1Char('\n'));
        for (QString& line : lines)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast(); // the end of the last line
        if (!lines.isEmpty()) {
            progress->SetDetailLabelCaption(QStringLiteral("Import"));
            progress->SetMaxValue(int(lines.size()));
            // Asked before anything is written; the run is recorded whatever
            // comes of it, so that a second computer asks too.
            const QString print = fingerprint(fileName, bytes);
            if (importedFiles(connection).contains(print)
                && !QuestMsg(Format(_(QStringLiteral("Soubor \"%s\" se stejným obsahem už byl importován. Opravdu si "
                                                     "přejete importovat ho znovu?")),
                                 { QFileInfo(fileName).fileName() }),
                    false))
                cancelled();
            rememberImport(connection, print);
            mapping = std::make_unique<TMenuItemMappingList>(connection);
            terminals = std::make_unique<TTerminalPropertiesInfoList>(connection);
            // Used only to write at once: its thread never writes.
            writer = std::make_unique<TThreadedHistoryWriter>(
                true, connection->ConnectionString(), mapping.get(), terminals.get());
            TPendingRecord record;
            for (int i = 0; i < lines.size(); ++i) {
                // Counts every line from 1, including those passed over, so the number in an error
                // matches the line in the file.
                const int number = i + 1;
                // Runs before Step(), so what the hook does to the progress can take effect on
                // this same line.
                if (seam())
                    seam()(number, *progress);
                // Lines written before a cancellation are not undone here.
                if (progress->Step())
                    cancelled();
                const QString& line = lines.at(i);
                if (line.isEmpty() || (line.at(0) != QLatin1Char('#') && line.at(0) != QLatin1Char('$')))
                    continue;
                // A line that cannot be parsed costs only itself: its error is noted and the loop
                // goes on without writing the record.
                try {
                    record.setTextRecord(line);
                } catch (const Exception& e) {
                    writer->errorList << CRLF + Format(_(QStringLiteral("Chyba pči importu řádku č. %d !")), { number })
                            + CRLF + e.Message();
                    continue;
                }
                writer->writeHistoryRecord(connection, record);
            }
            errors << writer->errorList;
            // Emptied once handed over, so the catch below could not add the same errors a second
            // time.
            writer->errorList.clear();
        }
    } catch (const std::exception& e) {
        // What the lines before the failure could not write comes first.
        if (writer)
            errors << writer->errorList;
        // The failure is not rethrown, so the caller learns of it only from the list and the
        // clean-up below runs in either case.
        errors << CRLF + ExceptionMessage(e);
    }
    // The writer goes while the two lists it points to still exist.
    writer.reset();
    progress->Hide();
}
