#pragma once

#include "foundation/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TADOConnection;
class TAbstractThreadedLogWriter;
class TOnLineCanteenEventSender;
class TOnLineConnectionTesterLink;
class TOnLinePendingRecord;
class TOnLineRequest;
class TTerminalSettings;
class TTerminalSettingsList;
class TOnLineThreadedFileHistoryWriter;
class TOnLineThreadedHistoryWriter;

REFEKTA_DECLARE_EXCEPTION(TOnLineRequestException, Exception)

// Builds the answer to one terminal request on the handler's own database
// connection. A request that fails is never answered: the terminal repeats
// it, and the handler's connection is opened again.
class TOnLineRequestHandler {
public:
    static constexpr std::uint8_t CodeConnectionTest = 0xA3;
    static constexpr std::uint8_t CodeTerminalRequest = 0xE0;
    static constexpr std::uint8_t ProductDispensingTerminal = 4;

    TOnLineRequestHandler(TOnLineConnectionTesterLink* dbConnectionTester, TAbstractThreadedLogWriter* logWriter,
                          TAbstractThreadedLogWriter* fileLogWriter, const TTerminalSettingsList* termSettingsList);
    virtual ~TOnLineRequestHandler();
    TOnLineRequestHandler(const TOnLineRequestHandler&) = delete;
    TOnLineRequestHandler& operator=(const TOnLineRequestHandler&) = delete;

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
};
