#pragma once

#include "foundation/Exceptions.h"
#include "foundation/ThreadObjectList.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>

class TADOConnection;
class TAbstractThreadedLogWriter;
class TOnLineCanteenEventSender;
class TOnLineConnectionTesterLink;
class TOnLinePendingRecord;
class TOnLineRequest;
class TOnLineResponseQueue;
class TTerminalSettings;
class TTerminalSettingsList;
class TOnLineThreadedFileHistoryWriter;
class TOnLineThreadedHistoryWriter;

REFEKTA_DECLARE_EXCEPTION(TOnLineRequestException, Exception)

// Builds the answer to one terminal request on the handler's own database
// connection. A request that fails is never answered: the terminal repeats
// it, and the handler's connection is opened again.
//
// As a thread it takes the requests the manager queues to it, in order, on a
// connection of its own, and hands each back through the response queue.
class TOnLineRequestHandler : public TThreadObjectList {
    Q_OBJECT
public:
    static constexpr std::uint8_t CodeConnectionTest = 0xA3;
    static constexpr std::uint8_t CodeTerminalRequest = 0xE0;
    static constexpr std::uint8_t ProductDispensingTerminal = 4;

    // Without a thread: the caller hands requests to handleRequest.
    TOnLineRequestHandler(TOnLineConnectionTesterLink* dbConnectionTester, TAbstractThreadedLogWriter* logWriter,
                          TAbstractThreadedLogWriter* fileLogWriter, const TTerminalSettingsList* termSettingsList);
    TOnLineRequestHandler(bool CreateSuspended, const QString& connectionString,
                          TOnLineConnectionTesterLink* dbConnectionTester, TAbstractThreadedLogWriter* logWriter,
                          TAbstractThreadedLogWriter* fileLogWriter, TOnLineResponseQueue* responseQueue,
                          TOnLineThreadedHistoryWriter* dbHistoryWriter,
                          TOnLineThreadedFileHistoryWriter* fileHistoryWriter,
                          const TTerminalSettingsList* termSettingsList, TOnLineCanteenEventSender* notificationSender);
    ~TOnLineRequestHandler() override;

    // Blocks until the running thread has tried its connection; true when
    // the connection opened.
    bool waitConnected();

    // The manager's thread is the only caller; the handler owns the request.
    void addRequest(TOnLineRequest* request);
    void addRequest(const QString& peerIP, std::uint16_t peerPort, const QByteArray& packet);

    // Where dispenses go: the database writer (at once while its thread is
    // suspended, else queued), the data log and the canteen events.
    void setHistoryWriters(TOnLineThreadedHistoryWriter* dbHistoryWriter,
                           TOnLineThreadedFileHistoryWriter* fileHistoryWriter);
    void setNotificationSender(TOnLineCanteenEventSender* sender);
    // The data log line and the canteen event of a dispense now committed.
    void announceStored(const TOnLinePendingRecord& record);

    // Fills the request's responsePacket; true when it is to be sent.
    bool handleRequest(TADOConnection* connection, TOnLineRequest& request);
    bool answerConnectionTest(TOnLineRequest& request);
    bool handleTerminalRequest(TADOConnection* connection, TOnLineRequest& request);
    bool handleOtherEvent(TADOConnection* connection, TOnLineRequest& request);

    // Raise on failure; handleTerminalRequest turns that into no answer.
    bool answerCardQuery(TADOConnection* connection, TOnLineRequest& request);
    bool answerOrderQuery(TADOConnection* connection, TOnLineRequest& request);
    bool handleDispenseEvent(TADOConnection* connection, TOnLineRequest& request);

    // The event record of bytes 5 .. 18 of a terminal request.
    static void decodeEventRecord(const TTerminalSettings& settings, const QByteArray& packet,
                                  TOnLinePendingRecord& record);
    // Bytes 5 .. 9 as ten hexadecimal digits, or in the ACS-Line form.
    static QString getKeyID(const TTerminalSettings& settings, const QByteArray& packet);
    static QString toACSLineID(const QString& keyID);

protected:
    void Execute() override;

    // The terminal the request came from, or the failure that ends it.
    const TTerminalSettings& terminalByIP(const TOnLineRequest& request) const;
    // The common first steps of the card, order and dispense requests: a
    // listed Zelt dispensing terminal; its code goes into the record.
    const TTerminalSettings& dispensingTerminal(const TOnLineRequest& request, TOnLinePendingRecord& record) const;
    // The acknowledgement 08 06 E0 <sub-code>; bytes 4 .. 8 are the caller's.
    static void writeAcknowledgement(TOnLineRequest& request);
    // Stores a dispense whose holder and meal are known, and acknowledges it.
    virtual bool storeDispense(TADOConnection* connection, TOnLineRequest& request,
                               const TOnLinePendingRecord& record);
    void requestFailed(TADOConnection* connection, const TOnLineRequest& request, const QString& why);

    TOnLineConnectionTesterLink* dbConnectionTester;
    TAbstractThreadedLogWriter* dbLogWriter;
    TAbstractThreadedLogWriter* fileLogWriter;
    const TTerminalSettingsList* termSettingsList;
    TOnLineThreadedHistoryWriter* dbHistoryWriter = nullptr;
    TOnLineThreadedFileHistoryWriter* fileHistoryWriter = nullptr;
    TOnLineCanteenEventSender* notificationSender = nullptr;

private:
    QString connectionString;
    TOnLineResponseQueue* responseQueue = nullptr;
    bool m_threaded = false;
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    void setConnected(bool opened);
    std::mutex m_connectedMutex;
    std::condition_variable m_connectedWake;
    int m_connectedState = 0; // 0 not yet, 1 opened, -1 failed
};
