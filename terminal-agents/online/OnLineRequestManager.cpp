/*
 * Starts the on-line terminal workers and spreads incoming requests over them. addRequest queues a
 * packet in this object's own list and wakes Execute, which empties that list and gives each
 * request to the handler picked by chooseHandler. The handlers share one database history writer
 * and, when a data log name is given, one file writer. With threaded writing the database writer
 * runs as its own thread, backed by a spool; without it the writer stays suspended. Start-up goes
 * from the writers to the handlers to the dispatch loop, and shutdown stops the dispatcher first
 * and the writers last.
 */
#include "terminal-agents/online/OnLineRequestManager.h"

#include "agents/framework/AgentSpool.h"
#include "foundation/Exceptions.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/os/Translation.h"
#include "terminal-agents/online/OnLineCanteenEventSender.h"
#include "terminal-agents/online/OnLineHistoryPendingRecord.h"
#include "terminal-agents/online/OnLineRequest.h"
#include "terminal-agents/online/OnLineRequestHandler.h"
#include "terminal-agents/online/OnLineThreadedFileHistoryWriter.h"
#include "terminal-agents/online/OnLineThreadedHistoryWriter.h"

TOnLineRequestManager::TOnLineRequestManager(const QString& _connectionString, bool threadedDataWriting,
                                             TOnLineConnectionTesterLink* _dbConnectionTester,
                                             TAbstractThreadedLogWriter* _dbLogWriter,
                                             TAbstractThreadedLogWriter* _fileLogWriter, const QString& dataLogFile,
                                             TOnLineResponseQueue* _responseQueue, int threadCount,
                                             const TTerminalSettingsList* _termSettingsList,
                                             TOnLineCanteenEventSender* _notificationSender)
    : TThreadObjectList(true), connectionString(_connectionString), dbConnectionTester(_dbConnectionTester),
      dbLogWriter(_dbLogWriter), fileLogWriter(_fileLogWriter), responseQueue(_responseQueue),
      termSettingsList(_termSettingsList), notificationSender(_notificationSender)
{
    if (!dataLogFile.isEmpty()) {
        try {
            m_fileHistoryWriter = std::make_unique<TOnLineThreadedFileHistoryWriter>(false, dataLogFile, dbLogWriter);
        } catch (const std::exception& e) {
            throw Exception(_(QStringLiteral("Chyba při otevření/vytvoření datového logu: \"%1\" !\r")).arg(dataLogFile) +
                            ExceptionMessage(e));
        }
    }
    // Created suspended, the writer is used by the handlers at once; running,
    // it takes the records that the handlers spooled and queued.
    m_dbHistoryWriter = std::make_unique<TOnLineThreadedHistoryWriter>(
        true, connectionString, dbConnectionTester, dbLogWriter, termSettingsList);
    // Spool and callback are set before Resume, because the writer's thread reads both without a
    // lock.
    if (threadedDataWriting) {
        m_spool = std::make_unique<TAgentSpool>(TOnLineThreadedHistoryWriter::spoolFolderName());
        m_dbHistoryWriter->setSpool(m_spool.get());
        TOnLineThreadedFileHistoryWriter* dataLog = m_fileHistoryWriter.get();
        TOnLineCanteenEventSender* sender = notificationSender;
        // Runs on the writer's thread and holds plain pointers, so the data log and the sender
        // must outlive the database writer. Either may be null.
        m_dbHistoryWriter->afterStored = [dataLog, sender](const TOnLinePendingRecord& record) {
            if (dataLog)
                dataLog->addHistoryRecord(record);
            if (sender)
                sender->sendCanteenEvent(record);
        };
        m_dbHistoryWriter->Resume();
    }
    // The handlers get plain pointers to both writers, so they are created after them and
    // destroyed before them.
    createHandlers(threadCount);
    // The agent is ready once every thread holds its connection.
    if (threadedDataWriting)
        m_dbHistoryWriter->waitConnected();
    // The writer is waited for only when threaded: a suspended one never runs Execute, and its
    // waitConnected would not return.
    for (const auto& handler : handlerList)
        handler->waitConnected();
    Resume();
}

TOnLineRequestManager::~TOnLineRequestManager()
{
    {
        // The flag changes under the mutex that Execute holds while testing it, so the change
        // cannot fall between that test and the start of the wait.
        std::lock_guard lock(m_wakeMutex);
        Terminate();
    }
    m_wake.notify_all();
    stopThread();
    // All handlers are told to end before the first is destroyed, so they can finish side by side.
    terminateHandlers();
    handlerList.clear();
    // The database writer goes before the data log and the spool, since it uses both while it
    // empties its queue.
    m_dbHistoryWriter.reset(); // writes its queue first
    m_fileHistoryWriter.reset();
    m_spool.reset();
}

void TOnLineRequestManager::createHandlers(int threadCount)
{
    for (int i = 0; i < threadCount; ++i)
        handlerList.push_back(std::make_unique<TOnLineRequestHandler>(
            false, connectionString, dbConnectionTester, dbLogWriter, fileLogWriter, responseQueue,
            m_dbHistoryWriter.get(), m_fileHistoryWriter.get(), termSettingsList, notificationSender));
}

void TOnLineRequestManager::terminateHandlers()
{
    for (auto& h : handlerList)
        h->Terminate();
}

// For lengths 2, 1, 1 it returns 1, as the comparison is strict and the later 1 does not replace
// the earlier. For 3, 0, 0 the first zero ends the search, again at 1.
int TOnLineRequestManager::chooseHandler(const QList<int>& queueLengths)
{
    int best = -1;
    for (int i = 0; i < queueLengths.size(); ++i) {
        if (queueLengths[i] == 0)
            return i;
        if (best < 0 || queueLengths[i] < queueLengths[best])
            best = i;
    }
    return best;
}

bool TOnLineRequestManager::addRequest(const QString& peerIP, std::uint16_t peerPort, const QByteArray& packet)
{
    // The sum is a momentary figure, as no lock spans the lists. With 990 requests here and 10 at
    // the handlers the next one is refused.
    int waiting = Count();
    for (const auto& h : handlerList)
        waiting += h->Count();
    if (waiting >= MaxWaitingRequests)
        return false;
    {
        // Adding under the mutex keeps the wake-up from being lost between Execute's look at
        // Count() and its sleep.
        std::lock_guard lock(m_wakeMutex);
        Add(new TOnLineRequest(peerIP, peerPort, packet));
    }
    m_wake.notify_one();
    return true;
}

void TOnLineRequestManager::Execute()
{
    try {
        for (;;) {
            {
                std::unique_lock lock(m_wakeMutex);
                m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return Terminated() || Count() > 0; });
                if (Terminated())
                    break;
            }
            // The batch is taken after the mutex is released, so addRequest is not held up while
            // requests are handed out. After a timeout the batch is normally empty.
            for (TObject* o : ExtractAll()) {
                // Lengths are read anew for each request, so the ones just handed out count in the
                // next choice.
                QList<int> lengths;
                for (const auto& h : handlerList)
                    lengths.append(h->Count());
                const int chosen = chooseHandler(lengths);
                if (chosen < 0) {
                    delete o;
                    throw Exception(_(QStringLiteral("Není vytvořeno žádné vlákno obsluhy požadavků!")));
                }
                handlerList[std::size_t(chosen)]->addRequest(static_cast<TOnLineRequest*>(o));
            }
        }
    } catch (const std::exception& e) {
        if (dbLogWriter)
            dbLogWriter->addLogRecord(
                _(QStringLiteral("Chyba v metodě %1 on-line požadatků!")).arg(QStringLiteral("TOnLineRequestManager.Execute")),
                ExceptionMessage(e));
    }
}
