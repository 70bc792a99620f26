// What off-line terminals hand over: their log messages, orders and
// dispenses, read into the database.
#include "terminal-agents/offline/OffLineTerminal.h"

#include "agents/framework/AgentSpool.h"
#include "agents/framework/AgentStatusNotificator.h"
#include "agents/framework/ThreadedDBLogWriter.h"
#include "database/DBPublicVariables.h"
#include "database/DBUtils.h"
#include "foundation/Format.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/Translation.h"
#include "terminal-agents/offline/OffLineSpool.h"
#include "terminal-agents/offline/ThreadedFileHistoryWriter.h"
#include "terminals/DispenseTimeList.h"
#include "terminals/HistoryPendingRecord.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/TerminalPropertiesInfoList.h"
#include "terminals/ThreadedHistoryWriter.h"

#include <QDeadlineTimer>
#include <QFileInfo>

namespace {

// The texts of one kind of reading.
struct TReadingTexts {
    // The texts are UTF-8 bytes; the reading code turns each into a QString with fromUtf8 before
    // translating and showing it.
    const char* counting;
    const char* starting;
    const char* storing;
    const char* errors;
    // Unlike the other four this one is a format: its single %s takes the terminal code, so a
    // changed or translated text must keep it.
    const char* failure;
};

// The initialisers fill TReadingTexts by position, so a field added or moved there needs the same
// change in both tables.
const TReadingTexts kOrderTexts { "Zjišťování počtu záznamů objednávek...", "Start zapisovače objednávek...",
    "Vkládání záznamů objednávek do databáze...", "Chyby při vkládání záznamů objednávek do databáze:",
    "Chyba při načítání objednávek z terminálu: %s" };
const TReadingTexts kDispenseTexts { "Zjišťování počtu záznamů výdejů...", "Start zapisovače výdejů...",
    "Vkládání záznamů výdejů do databáze...", "Chyby při vkládání záznamů výdejů do databáze:",
    "Chyba při načítání záznamů výdejů z terminálu: %s" };

} // namespace

bool TOffLineTerminal::readOrdersFromTerminal(bool beforeGenerating, TMenuItemMappingList* menuItemMappingList,
    int& totalRecordCount, TAgentStatusNotificator* sn)
{
    return readRecordsFromTerminal(true, beforeGenerating, menuItemMappingList, totalRecordCount, sn);
}

bool TOffLineTerminal::readDispenseRecordsFromTerminal(bool beforeGenerating,
    TMenuItemMappingList* menuItemMappingList, int& totalRecordCount, TAgentStatusNotificator* sn)
{
    return readRecordsFromTerminal(false, beforeGenerating, menuItemMappingList, totalRecordCount, sn);
}

// Returns false when a record failed or was left unstored, and also when an Exception ended the
// reading, which is reported here and not passed on. totalRecordCount is added to and never reset,
// so the caller sets its starting value and can sum several readings.
bool TOffLineTerminal::readRecordsFromTerminal(bool orders, bool beforeGenerating,
    TMenuItemMappingList* menuItemMappingList, int& totalRecordCount, TAgentStatusNotificator* sn)
{
    const TReadingTexts& texts = orders ? kOrderTexts : kDispenseTexts;
    const int reason = beforeGenerating ? kReasonReadingBeforeGenerating : kReasonReading;
    bool result = true;
    // These flags tell the handler at the end how far the reading got, so that it undoes only what
    // was really started.
    bool shown = false, begun = false, receiving = false;
    // A record the spool could not keep must stay in the terminal: the
    // receiving is then not ended, which would let the terminal drop it.
    bool spoolFailed = false;
    std::unique_ptr<TThreadedFileHistoryWriter> fileWriter;
    std::unique_ptr<TAgentSpool> spool;
    QString spoolName;
    // Records the writer left unstored stay for the next run's replay.
    bool spoolKept = false;
    auto endReceiving = [&] {
        if (orders)
            driverInterface->endOfOrderReceiving(tHandle);
        else
            driverInterface->endOfDispenseReceiving(tHandle);
    };
    try {
        // A terminal without support for this kind of record skips the whole block, still gets its
        // state updated and counts as success.
        const bool supported = orders ? driverInterface->ordersReceivingSupported(tHandle)
                                      : driverInterface->dispenseReceivingSupported(tHandle);
        if (supported) {
            if (sn) {
                sn->setProgressCurr(0);
                setMessage(sn, _("Otevírání LOG souboru..."));
                sn->showStatus(3, false, Format(_("Načítání dat z terminálu: %s"), { terminalCode() }));
                shown = true;
            }
            if (FTerminalProperties->writeToLOG)
                fileWriter = std::make_unique<TThreadedFileHistoryWriter>(false, FTerminalProperties->LOGFile);
            // The spool is opened before any talk with the terminal, so a failure here leaves no
            // communication to close.
            spool = std::make_unique<TAgentSpool>(kTerminalSpoolFolder);
            spoolName = QFileInfo(spool->fileName()).fileName();
            // The last record of a spool a killed agent left, which this
            // terminal may deliver again first.
            QString kept = TDBPublicContextVariables::DBGetValueDefault(
                connection, applicationID, kTerminalSpoolLastContext, terminalCode(), QString());
            // Kept apart from the text in kept: that is cleared at the first record, while the
            // database variable may have to outlive it.
            bool keptPending = !kept.isEmpty();
            // Deletes the stored key at most once. The flag falls only after the delete succeeded,
            // so a delete that throws leaves it set.
            auto dropKept = [&] {
                if (keptPending)
                    TDBPublicContextVariables::DBDeleteVariable(
                        connection, applicationID, kTerminalSpoolLastContext, terminalCode());
                keptPending = false;
            };
            setMessage(sn, _(QString::fromUtf8(texts.counting)));
            driverInterface->beginCommunication(tHandle, reason, currentConnectionString);
            // Set only after the call returned; a beginCommunication that throws is not answered
            // with endCommunication.
            begun = true;
            bool threadedWriting = false;
            // The driver decides through threadedWriting whether records go to the writer's own
            // thread or are stored here, one by one.
            const int count = orders ? driverInterface->beginOfOredrsReceiving(tHandle, threadedWriting)
                                     : driverInterface->beginOfDispenseReceiving(tHandle, threadedWriting);
            receiving = true;
            // The count only guards this block and scales the progress bar; the loop runs until
            // the driver reports the last record. With a count of 0 nothing is requested and the
            // receiving is ended at once.
            if (count != 0) {
                setMessage(sn, _(QString::fromUtf8(texts.starting)));
                // One record object serves the whole loop, so a field the driver does not fill
                // keeps its value from the previous pass.
                TPendingRecord record;
                record.isOrderRec = orders;
                auto writer = std::make_unique<TThreadedHistoryWriter>(
                    !threadedWriting, currentConnectionString, menuItemMappingList, termPropInfoList);
                setMessage(sn, _("Načítání záznamů z terminálů..."));
                if (sn)
                    sn->setProgressMax(count);
                bool last = false;
                int received = 0;
                do {
                    // Counts attempts, before the outcome is known. If the first request fails and
                    // the second succeeds, this has grown by 2 while received is 1.
                    ++totalRecordCount;
                    // Cleared on each pass so that a request that throws does not end the loop
                    // with an old value. If the failure comes after the record was received, the
                    // value just returned stands and can still end the loop.
                    last = false;
                    // Starts as false, so an error ends the whole reading unless the driver has
                    // said that the next record can still be requested.
                    bool canContinue = false;
                    try {
                        if (orders)
                            last = driverInterface->receiveOfOrderRecord(tHandle, record.inTerminalID, record.keyID,
                                record.menuItem, record.menuType, record.menuCount, record.day, record.timeStamp,
                                record.overrideSameMealType, canContinue);
                        else {
                            // The day is corrected before the text line is built, so the spool,
                            // the history file and the database all get the same record.
                            last = driverInterface->receiveOfDispenseRecord(tHandle, record.inTerminalID,
                                record.keyID, record.menuItem, record.menuType, record.menuCount, record.day,
                                record.timeStamp, record.successful, canContinue);
                            // The counterpart of the day sent one later.
                            if (DTimeList->terminalMenuTypeUsesMenuFromPrevoiusDay(terminalCode(), record.menuType))
                                record.day = record.day - 1;
                        }
                        ++received;
                        // The second request told the terminal that it may
                        // drop the first record.
                        if (received == 2)
                            dropKept();
                        const QString line = record.getTextRecord();
                        // A match skips spool, file and database alike. The stored key is not
                        // deleted yet: until a second record arrives or the receiving ends, the
                        // terminal could deliver this one again, and a run broken off now must
                        // still find the key. A first record that differs proves the key is out of
                        // date, so it is dropped at once.
                        if (received == 1 && !kept.isEmpty() && SpoolLineKey(line) == kept) {
                            kept.clear(); // delivered again: stored before
                        } else {
                            kept.clear();
                            if (received == 1)
                                dropKept();
                            qint64 number = 0;
                            try {
                                // The hook runs inside this try, so an exception it throws is
                                // handled just like a failed append.
                                if (const TSpoolAppendSeam& seam = SpoolAppendSeam())
                                    seam(totalRecordCount);
                                // The append comes before the file and the database, so a record
                                // that fails to be stored there is already in the spool. The
                                // number returned is the position saved along with the record.
                                number = spool->append(line);
                            } catch (...) {
                                spoolFailed = true;
                                throw;
                            }
                            if (fileWriter)
                                fileWriter->writeHistoryRecord(record);
                            const QString app = applicationID;
                            // Everything is captured by value because in threaded mode this runs
                            // later, when the loop has moved on to other records. It uses the
                            // connection it is given, not the terminal's own.
                            auto position = [app, spoolName, number](TADOConnection* c) {
                                StoreSpoolPosition(c, app, spoolName, number);
                            };
                            if (threadedWriting) {
                                writer->addHistoryRecord(record, position);
                            } else {
                                // Record and position are committed together. If saving position 8
                                // fails, record 8 is rolled back too and the stored position stays
                                // as it was; apart, a replay could repeat or skip a record.
                                connection->BeginTrans();
                                try {
                                    writer->writeHistoryRecord(connection, record);
                                    position(connection);
                                } catch (...) {
                                    connection->RollbackTrans();
                                    throw;
                                }
                                connection->CommitTrans();
                            }
                        }
                    } catch (const Exception& e) {
                        // Stays false even if all later records succeed, so the caller learns that
                        // at least one failed.
                        result = false;
                        // Rethrowing leaves the loop for the outer handler, which closes the
                        // communication and reports the error.
                        if (!canContinue)
                            throw;
                        if (sn) {
                            sn->setAgentResult(1);
                            sn->addToLog(QString());
                            sn->addToLog(e.Message());
                        }
                    }
                    if (sn)
                        sn->step();
                } while (!last);
                // Asks the thread to finish, not to stop at once: it still works off its queue,
                // which the waiting below relies on.
                writer->Terminate();
                if (threadedWriting) {
                    if (writer->Count() > 0) {
                        setMessage(sn, _(QString::fromUtf8(texts.storing)));
                        // A snapshot to measure progress against: with 40 queued and 25 left, the
                        // bar shows 15. The wait of 100 ms sets the pace of the updates, and its
                        // true result ends the loop when the thread has finished with records
                        // still queued.
                        const int queued = writer->Count();
                        if (sn) {
                            sn->setProgressCurr(0);
                            sn->setProgressMax(queued);
                        }
                        // The writer's thread ends once its queue is empty,
                        // or early when its connection fails.
                        while (writer->Count() > 0 && !writer->wait(QDeadlineTimer(100)))
                            if (sn)
                                sn->setProgressCurr(queued - writer->Count());
                    }
                    // The count and the error list are read only after this, when the thread can
                    // no longer change them.
                    writer->WaitFor();
                }
                // Copied out because the writer is freed before the value is used for the last
                // time. Without threading nothing is queued, so it is 0.
                const int unwritten = threadedWriting ? writer->Count() : 0;
                if (!writer->errorList.isEmpty() || unwritten > 0) {
                    result = false;
                    if (sn) {
                        sn->setAgentResult(1);
                        sn->addToLog(_(QString::fromUtf8(texts.errors)));
                        sn->addToLog(QString(81, QLatin1Char('-')));
                        sn->addStringsToLog(writer->errorList);
                        if (unwritten > 0)
                            sn->addToLog(Format(_("Zapisovač záznamů skončil před uložením všech záznamů; neuloženo "
                                                  "zůstalo záznamů: %d"),
                                { unwritten }));
                    }
                }
                writer.reset();
                if (unwritten > 0)
                    spoolKept = true;
            }
            setMessage(sn, _("Ukončení komunikace..."));
            // Cleared before the call, so that if endReceiving throws, the handler does not call
            // it a second time. The same holds for begun below.
            receiving = false;
            endReceiving();
            spool->end();
            dropKept();
            // The spool and its stored position go together. When records were left in the queue
            // both stay, as the replay needs the position to know where to go on.
            if (!spoolKept) {
                spool->discard();
                TDBPublicContextVariables::DBDeleteVariable(connection, applicationID, kTerminalSpoolContext, spoolName);
            }
            spool.reset();
            begun = false;
            driverInterface->endCommunication(tHandle);
            fileWriter.reset();
            // shown is set only where sn is not null, so no further check is needed.
            if (shown)
                sn->hideStatus();
            // Keeps the handler from hiding the status again if the state update below throws.
            shown = false;
        }
        // Reached also when single records failed and result is false; only the handler passes
        // true as the last argument.
        updateTerminalState(terminalCode(), false, false);
        return result;
    } catch (const Exception& e) {
        // Each closing step has its own try, so a failure in one neither stops the next nor hides
        // the error that is reported at the end.
        if (receiving && !spoolFailed) {
            try {
                endReceiving();
                if (spool)
                    spool->end();
            } catch (const Exception&) {
            }
        }
        if (begun) {
            try {
                driverInterface->endCommunication(tHandle);
            } catch (const Exception&) {
            }
        }
        // What the spool holds is stored or goes to the next run's replay.
        spool.reset();
        fileWriter.reset();
        if (shown)
            sn->hideStatus();
        try {
            updateTerminalState(terminalCode(), false, true);
        } catch (const Exception&) {
        }
        reportFailure(sn, Format(_(QString::fromUtf8(texts.failure)), { terminalCode() }), e);
        return false;
    }
}

// Simpler than the reading of records: there is no spool, and the first message that fails ends
// the reading. A terminal that does not support messages returns true untouched.
bool TOffLineTerminal::readLogMessagesFromTerminal(bool beforeGenerating, TAgentStatusNotificator* sn)
{
    const int reason = beforeGenerating ? kReasonReadingBeforeGenerating : kReasonReading;
    bool shown = false, begun = false, receiving = false;
    try {
        if (!driverInterface->LOGMessagesSupported(tHandle))
            return true;
        if (sn) {
            sn->setProgressCurr(0);
            setMessage(sn, _("Zjišťování počtu LOG hlášení..."));
            sn->showStatus(3, false, _("Načítání LOG hlášení z terminálu:"));
            shown = true;
        }
        driverInterface->beginCommunication(tHandle, reason, currentConnectionString);
        begun = true;
        bool threadedWriting = false;
        const int count = driverInterface->beginLOGMessagesReceiving(tHandle, threadedWriting);
        receiving = true;
        if (count != 0) {
            if (sn)
                sn->setProgressMax(count);
            setMessage(sn, _("Nastartování zapisovače LOG hlášení..."));
            // Created in both modes, but given messages only when threadedWriting is set;
            // otherwise the loop writes through the terminal's connection.
            auto logWriter = std::make_unique<TThreadedDBLogWriter>(
                !threadedWriting, currentConnectionString, applicationID, userName);
            setMessage(sn, _("Načítání LOG hlášení z terminálů..."));
            bool last = false;
            do {
                // Declared inside the loop so that each message starts with empty texts and
                // inherits nothing from the one before.
                QString inTerminalID, description, category, comment;
                // The last message arrives together with the true result, so it is stored before
                // the loop ends.
                last = driverInterface->receiveLOGMessage(tHandle, inTerminalID, description, category, comment);
                // The terminal's comment is the row's description, and its
                // description the row's comment.
                if (threadedWriting)
                    logWriter->addLogRecord(comment, category, description);
                else
                    DB_AddRecordToLog(*connection, applicationID, userName, comment, category, description);
                if (sn)
                    sn->step();
            } while (!last);
            // The bar gets a new range here but does not move, since freeing the writer blocks
            // until it is done.
            if (threadedWriting && logWriter->Count() > 0) {
                setMessage(sn, _("Vkládání hlášení terminálu do LOG tabulky v databázi..."));
                if (sn) {
                    sn->setProgressCurr(0);
                    sn->setProgressMax(logWriter->Count());
                }
            }
            // Freeing the writer writes what is queued.
            logWriter.reset();
        }
        setMessage(sn, _("Ukončení komunikace..."));
        // As with records, each flag falls before its closing call, so the handler never repeats a
        // call that threw.
        receiving = false;
        driverInterface->endLOGMessagesReceiving(tHandle);
        begun = false;
        driverInterface->endCommunication(tHandle);
        if (shown)
            sn->hideStatus();
        return true;
    } catch (const Exception& e) {
        // Closes in the reverse order of opening: first the receiving, then the communication. The
        // writer is already gone by now, freed when the exception left its block.
        if (receiving) {
            try {
                driverInterface->endLOGMessagesReceiving(tHandle);
            } catch (const Exception&) {
            }
        }
        if (begun) {
            try {
                driverInterface->endCommunication(tHandle);
            } catch (const Exception&) {
            }
        }
        if (shown)
            sn->hideStatus();
        reportFailure(sn, Format(_("Chyba při načítání LOG hlášení z terminálu: %s"), { terminalCode() }), e);
        return false;
    }
}
