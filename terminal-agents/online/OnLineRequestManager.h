#pragma once

#include "foundation/ThreadObjectList.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TAbstractThreadedLogWriter;
class TAgentSpool;
class TOnLineCanteenEventSender;
class TOnLineConnectionTesterLink;
class TOnLineRequestHandler;
class TOnLineResponseQueue;
class TOnLineThreadedFileHistoryWriter;
class TOnLineThreadedHistoryWriter;
class TTerminalSettingsList;

// Hands the received requests to the handler threads: the first handler with
// an empty queue in creation order, else the one with the shortest queue
// (the earlier one on a tie). It owns the history writers and the handlers.
class TOnLineRequestManager : public TThreadObjectList {
    Q_OBJECT
public:
    // Requests waiting in the manager and the handlers together; beyond it
    // a datagram is dropped, and the terminal repeats it.
    static constexpr int MaxWaitingRequests = 1000;

    TOnLineRequestManager(const QString& connectionString, bool threadedDataWriting,
                          TOnLineConnectionTesterLink* dbConnectionTester, TAbstractThreadedLogWriter* dbLogWriter,
                          TAbstractThreadedLogWriter* fileLogWriter, const QString& dataLogFile,
                          TOnLineResponseQueue* responseQueue, int threadCount,
                          const TTerminalSettingsList* termSettingsList,
                          TOnLineCanteenEventSender* notificationSender);
    ~TOnLineRequestManager() override;

    // False when the request was dropped for the bound.
    bool addRequest(const QString& peerIP, std::uint16_t peerPort, const QByteArray& packet);

    // The handler for the next request, by the queue lengths in creation
    // order; -1 without handlers.
    static int chooseHandler(const QList<int>& queueLengths);

    TOnLineThreadedHistoryWriter* dbHistoryWriter() const { return m_dbHistoryWriter.get(); }

protected:
    void Execute() override;

private:
    void createHandlers(int threadCount);
    void terminateHandlers();

    QString connectionString;
    TOnLineConnectionTesterLink* dbConnectionTester;
    TAbstractThreadedLogWriter* dbLogWriter;
    TAbstractThreadedLogWriter* fileLogWriter;
    TOnLineResponseQueue* responseQueue;
    const TTerminalSettingsList* termSettingsList;
    TOnLineCanteenEventSender* notificationSender;

    std::unique_ptr<TAgentSpool> m_spool;
    std::unique_ptr<TOnLineThreadedHistoryWriter> m_dbHistoryWriter;
    std::unique_ptr<TOnLineThreadedFileHistoryWriter> m_fileHistoryWriter;
    std::vector<std::unique_ptr<TOnLineRequestHandler>> handlerList;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
};
