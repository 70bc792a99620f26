/*
 * Turns terminal datagrams into answer packets, reading the holder, meal, orders and credit from
 * the database. In threaded use addRequest queues a request, Execute takes the oldest,
 * handleRequest picks the branch by code and sub-code, and the request then goes to the response
 * queue with its outcome. Failures inside a terminal request are raised as exceptions and turned
 * into "no answer" in one place, handleTerminalRequest. The queue wake-up is guarded by
 * m_wakeMutex, and the result of opening the connection by a separate mutex, so a waiting starter
 * does not hold up the queue.
 */
#include "terminal-agents/online/OnLineRequestHandler.h"

#include "agents/framework/AgentSpool.h"
#include "drivers/zelt/ZeltAPI.h"
#include "drivers/zelt/ZeltTerminalAPI.h"
#include "foundation/DateTimeValue.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/data/ADOConnection.h"
#include "terminal-agents/online/OnLineCanteenEventSender.h"
#include "terminal-agents/online/OnLineConnectionTesterLink.h"
#include "terminal-agents/online/OnLineHistoryPendingRecord.h"
#include "terminal-agents/online/OnLineConnections.h"
#include "terminal-agents/online/OnLineRequest.h"
#include "terminal-agents/online/OnLineResposeQueue.h"
#include "terminal-agents/online/OnLineThreadedFileHistoryWriter.h"
#include "terminal-agents/online/OnLineThreadedHistoryWriter.h"
#include "terminal-agents/online/TerminalSettingsList.h"
#include "terminal-agents/online/ZeltOnlineUtils.h"

#include <cmath>
#include <limits>

namespace {

// False for a missing writer, so callers need no null check of their own. The comparison is
// strict: level 1 needs a writer set to 2 or more.
bool above(const TAbstractThreadedLogWriter* writer, int level)
{
    return writer && writer->logLevel() > level;
}

QString peerText(const TOnLineRequest& request)
{
    return request.peerIP + QLatin1Char(':') + QString::number(request.peerPort);
}

} // namespace

// Leaves m_threaded false, so the destructor does not try to stop a thread, and leaves the history
// writers null: setHistoryWriters must be called before a dispense can be stored.
TOnLineRequestHandler::TOnLineRequestHandler(TOnLineConnectionTesterLink* _dbConnectionTester,
                                             TAbstractThreadedLogWriter* logWriter,
                                             TAbstractThreadedLogWriter* _fileLogWriter,
                                             const TTerminalSettingsList* _termSettingsList)
    : TThreadObjectList(true), dbConnectionTester(_dbConnectionTester), dbLogWriter(logWriter),
      fileLogWriter(_fileLogWriter), termSettingsList(_termSettingsList)
{
}

TOnLineRequestHandler::TOnLineRequestHandler(bool CreateSuspended, const QString& _connectionString,
                                             TOnLineConnectionTesterLink* _dbConnectionTester,
                                             TAbstractThreadedLogWriter* logWriter,
                                             TAbstractThreadedLogWriter* _fileLogWriter,
                                             TOnLineResponseQueue* _responseQueue,
                                             TOnLineThreadedHistoryWriter* _dbHistoryWriter,
                                             TOnLineThreadedFileHistoryWriter* _fileHistoryWriter,
                                             const TTerminalSettingsList* _termSettingsList,
                                             TOnLineCanteenEventSender* _notificationSender)
    : TThreadObjectList(CreateSuspended), dbConnectionTester(_dbConnectionTester), dbLogWriter(logWriter),
      fileLogWriter(_fileLogWriter), termSettingsList(_termSettingsList), dbHistoryWriter(_dbHistoryWriter),
      fileHistoryWriter(_fileHistoryWriter), notificationSender(_notificationSender),
      connectionString(_connectionString), responseQueue(_responseQueue), m_threaded(true)
{
    AfterConstruction();
}

TOnLineRequestHandler::~TOnLineRequestHandler()
{
    if (m_threaded) {
        {
            // Terminating under the mutex keeps the flag from changing between the waiting
            // thread's check and its sleep, where the notification would be missed. The lock is
            // released before stopThread, because Execute needs it to wake and see the flag.
            std::lock_guard lock(m_wakeMutex);
            Terminate();
        }
        m_wake.notify_all();
        stopThread();
    }
}

void TOnLineRequestHandler::addRequest(TOnLineRequest* request)
{
    {
        // Same rule as for termination: the list grows under m_wakeMutex, so the handler cannot
        // test an empty list and then sleep through this request's notification.
        std::lock_guard lock(m_wakeMutex);
        Add(request);
    }
    m_wake.notify_one();
}

void TOnLineRequestHandler::addRequest(const QString& peerIP, std::uint16_t peerPort, const QByteArray& packet)
{
    addRequest(new TOnLineRequest(peerIP, peerPort, packet));
}

bool TOnLineRequestHandler::waitConnected()
{
    std::unique_lock lock(m_connectedMutex);
    // The state is tested before sleeping, so a result set before this call is not missed. It
    // keeps its value afterwards, and later calls return at once.
    m_connectedWake.wait(lock, [this] { return m_connectedState != 0; });
    return m_connectedState > 0;
}

void TOnLineRequestHandler::setConnected(bool opened)
{
    {
        std::lock_guard lock(m_connectedMutex);
        m_connectedState = opened ? 1 : -1;
    }
    m_connectedWake.notify_all();
}

void TOnLineRequestHandler::Execute()
{
    // These failures are logged whatever the writers' log level, unlike the per-request messages
    // that go through above().
    const auto failed = [this](const QString& why) {
        const QString text = QStringLiteral("Chyba při obsluze on-line požadavků!");
        if (dbLogWriter)
            dbLogWriter->addLogRecord(text, why);
        if (fileLogWriter)
            fileLogWriter->addLogRecord(text, why);
    };
    std::unique_ptr<TADOConnection> connection;
    try {
        connection = openOnLineConnection(connectionString);
    } catch (const std::exception& e) {
        failed(ExceptionMessage(e));
        // A handler without its connection answers nothing: the agent stops.
        if (dbConnectionTester)
            dbConnectionTester->setConnectionFailure(ExceptionMessage(e));
        // Needed on the failure path too: without it a caller in waitConnected would block
        // forever.
        setConnected(false);
        return;
    }
    setConnected(true);
    try {
        for (;;) {
            TObject* first = nullptr;
            {
                std::unique_lock lock(m_wakeMutex);
                // The predicate covers spurious wake-ups and requests queued while the previous
                // one was being handled. After 100 ms without work the wait returns anyway and the
                // loop starts again.
                m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return Terminated() || Count() > 0; });
                // Termination is checked before the list, so requests still queued are not handled
                // once it is set.
                if (Terminated())
                    break;
                readLock();
                // The request is only looked at here and stays in the list while it is handled, so
                // Count() still includes it. Both locks are released before the database work,
                // which lets addRequest continue meanwhile.
                if (!list.isEmpty())
                    first = list.first();
                readUnlock();
            }
            if (!first)
                continue;
            auto* request = static_cast<TOnLineRequest*>(first);
            request->answered = handleRequest(connection.get(), *request);
            // Taken out of the list before it is handed on, so that the list and the response
            // queue do not both own it. Unanswered requests are pushed as well, because the
            // receiver needs their outcome; without a queue the request ends here.
            Extract(first);
            if (responseQueue)
                responseQueue->pushResponse(request);
            else
                delete request;
        }
    } catch (const std::exception& e) {
        failed(ExceptionMessage(e));
    }
    connection->Close();
}

bool TOnLineRequestHandler::handleRequest(TADOConnection* connection, TOnLineRequest& request)
{
    // Byte 1 is the request code. A terminal request counts as known only with the dispensing
    // terminal's product number; with another number it is logged as unknown and gets no answer,
    // like an unknown code.
    const std::uint8_t code = request.requestByte(1);
    bool answer = false;
    if (code == CodeConnectionTest) {
        answer = answerConnectionTest(request);
    } else if (code == CodeTerminalRequest && request.kindOfProduct == ProductDispensingTerminal) {
        answer = handleTerminalRequest(connection, request);
    } else {
        const QString text = QStringLiteral("Přijat neznámý požadavek 0x%1 z %2:%3 !")
                                 .arg(QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0')),
                                      request.peerIP, QString::number(request.peerPort));
        if (above(dbLogWriter, 1))
            dbLogWriter->addLogRecord(text, QString());
        if (above(fileLogWriter, 1))
            fileLogWriter->addLogRecord(text, QString());
    }
    // Done last and in one place, after the branch has cleared and filled the packet: clearing it
    // later would wipe the ID and the checksum.
    if (answer)
        setPacketIDAndChecksum(request.responsePacket, request.packetID);
    return answer;
}

bool TOnLineRequestHandler::answerConnectionTest(TOnLineRequest& request)
{
    // Byte 0 is the number of bytes to echo, taken from the datagram itself, so it has to be
    // checked against the packet size before the copy loop uses it as an index.
    const int n = request.requestByte(0);
    // The echo carries one byte more than the request: the ID and the checksum
    // after it must still fit the packet, which a full request (n = 56) leaves
    // no room for. Such a test goes unanswered, and the terminal asks again.
    if (n + 1 + 5 >= OnLinePacketSize)
        return false;
    clearPacket(request.responsePacket);
    // With n = 3 the answer starts with 4, bytes 1 to 3 are copied, and byte 4 receives request
    // byte 8; request bytes 4 to 7 are skipped.
    request.responsePacket[0] = char(n + 1);
    for (int i = 1; i <= n; ++i)
        request.responsePacket[i] = char(request.requestByte(i));
    request.responsePacket[n + 1] = char(request.requestByte(n + 5));
    return true;
}

bool TOnLineRequestHandler::handleTerminalRequest(TADOConnection* connection, TOnLineRequest& request)
{
    try {
        // Byte 4 is the sub-code. Four of them are stored as dispenses in the same way; whatever
        // is not listed, unknown numbers included, goes to handleOtherEvent.
        switch (request.requestByte(4)) {
        case 1:
            return answerCardQuery(connection, request);
        case 12:
            return answerOrderQuery(connection, request);
        case 2:
        case 9:
        case 10:
        case 11:
            return handleDispenseEvent(connection, request);
        default:
            return handleOtherEvent(connection, request);
        }
    } catch (const std::exception& e) {
        requestFailed(connection, request, ExceptionMessage(e));
        return false;
    }
}

// Runs for each exception of a terminal request, also for those without a database cause such as
// an unlisted terminal or an unknown card. The connection is therefore tested after those as well.
void TOnLineRequestHandler::requestFailed(TADOConnection* connection, const TOnLineRequest& request,
                                          const QString& why)
{
    const QString text = QStringLiteral("Chyba při zpracováni dat přijatého paketu z %1 !").arg(peerText(request));
    if (above(dbLogWriter, 0))
        dbLogWriter->addLogRecord(text, why);
    if (above(fileLogWriter, 0))
        fileLogWriter->addLogRecord(text, why);
    if (dbConnectionTester)
        dbConnectionTester->reconnectTest(connection);
}

// Returns the entry findByIP points to, not a copy, so the settings list must outlive the handling
// of the request.
const TTerminalSettings& TOnLineRequestHandler::terminalByIP(const TOnLineRequest& request) const
{
    const TTerminalSettings* settings = termSettingsList ? termSettingsList->findByIP(request.peerIP) : nullptr;
    if (!settings)
        throw TOnLineRequestException(
            QStringLiteral("Nenalezen záznam terminálu s IP adresou: %1 !").arg(request.peerIP));
    return *settings;
}

const TTerminalSettings& TOnLineRequestHandler::dispensingTerminal(const TOnLineRequest& request,
                                                                   TOnLinePendingRecord& record) const
{
    const TTerminalSettings& settings = terminalByIP(request);
    // Driver and type must both match, letter case aside. The check comes before the record is
    // touched, so a terminal configured as something else fails before its card is looked up.
    if (settings.FDriverName.compare(QLatin1String("Zelt_R"), Qt::CaseInsensitive) != 0 ||
        settings.FTypeCode.compare(QLatin1String("VT"), Qt::CaseInsensitive) != 0)
        throw TOnLineRequestException(
            QStringLiteral("Terminál s kódem %1 a IP adresou: %2 nemá v parametrech nastaven správný typ terminálu!")
                .arg(settings.FTerminalID, request.peerIP));
    record.inTerminalID = settings.FTerminalID;
    return settings;
}

void TOnLineRequestHandler::writeAcknowledgement(TOnLineRequest& request)
{
    // Clears the whole answer first, so callers must write their own bytes from 4 on after this
    // call, not before it.
    clearPacket(request.responsePacket);
    request.responsePacket[0] = char(8);
    request.responsePacket[1] = char(6);
    request.responsePacket[2] = char(CodeTerminalRequest);
    request.responsePacket[3] = char(request.requestByte(4));
}

bool TOnLineRequestHandler::handleOtherEvent(TADOConnection*, TOnLineRequest& request)
{
    // A listed address is enough here; driver and type are not checked as they are for dispenses
    // and queries.
    const TTerminalSettings& settings = terminalByIP(request);
    writeAcknowledgement(request);
    const int subCode = request.requestByte(4);
    const QString peerIP = request.peerIP;
    const QString port = QString::number(request.peerPort);
    QString text;
    switch (subCode) {
    case 3:
        text = QStringLiteral("Obnoveno spojení s terminálem %1:%2.").arg(peerIP, port);
        break;
    case 4:
        text = QStringLiteral("Přerušeno spojení s terminálem %1:%2.").arg(peerIP, port);
        break;
    case 5:
        text = QStringLiteral("Reset (Power fail) terminálu: %1:%2").arg(peerIP, port);
        break;
    case 6:
        text = QStringLiteral("Reset (Watch dog) terminálu: %1:%2").arg(peerIP, port);
        break;
    case 7:
        text = QStringLiteral("Reset (Crystal fail) terminálu: %1:%2").arg(peerIP, port);
        break;
    case 8:
        text = QStringLiteral("Reset (Externí) terminálu: %1:%2").arg(peerIP, port);
        break;
    // An unknown sub-code is logged and still acknowledged.
    default:
        text = QStringLiteral("Neznámý typ požadavku (č. %1) terminálu %2:%3")
                   .arg(QString::number(subCode), peerIP, port);
        break;
    }
    TOnLinePendingRecord record;
    // Decoded just for the time shown in the log. The acknowledgement is already built at this
    // point, but a date or time that does not decode still raises, and the request then goes
    // unanswered.
    decodeEventRecord(settings, request.requestPacket, record);
    const QString comment = QStringLiteral("Datum a čas na terminálu: %1").arg(DateTimeToStr(record.timeStamp));
    if (above(dbLogWriter, 1))
        dbLogWriter->addLogRecord(text, comment);
    if (above(fileLogWriter, 1))
        fileLogWriter->addLogRecord(text, comment);
    return true;
}

namespace {

// The balance truncated toward zero to 32 bits; beyond the range the nearest
// 32-bit value (a plain cast of such a value is undefined).
std::int32_t creditOf(double balance)
{
    const double t = std::trunc(balance);
    // Comparisons with NaN are false, so without this test it would pass both range checks and
    // reach the cast. Examples: -12.9 gives -12, and 3000000000.0 gives 2147483647.
    if (std::isnan(t))
        return 0;
    if (t <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (t >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(t);
}

} // namespace

// Tells the terminal whether the card may take the meal without an order, and the holder's credit.
// A card without a holder is no failure here: it is answered with 0 and a credit of 0, whereas a
// dispense with such a card raises.
bool TOnLineRequestHandler::answerCardQuery(TADOConnection* connection, TOnLineRequest& request)
{
    TOnLinePendingRecord record;
    const TTerminalSettings& settings = dispensingTerminal(request, record);
    decodeEventRecord(settings, request.requestPacket, record);
    record.isOrderRec = false;
    bool withoutOrder = false;
    std::int32_t credit = 0;
    // The card's moment is the terminal's own time.
    if (record.FindWorkingRelationship(connection, settings)) {
        // The holder must be found first, since the price category and the balance are the
        // holder's, and the meal is mapped before the permission is asked.
        record.RemapApplicationMenuItem(connection);
        withoutOrder = record.CanDispenseWithoutOrder(connection, settings);
        credit = creditOf(record.getUserCredit(connection));
    }
    writeAcknowledgement(request);
    request.responsePacket[4] = char(withoutOrder ? 1 : 0);
    // Sent with the highest byte first. The unsigned copy keeps a negative credit's two's
    // complement bits: 300 is sent as 00 00 01 2C, and -1 as FF FF FF FF.
    const auto bits = std::uint32_t(credit);
    request.responsePacket[5] = char((bits >> 24) & 0xFF);
    request.responsePacket[6] = char((bits >> 16) & 0xFF);
    request.responsePacket[7] = char((bits >> 8) & 0xFF);
    request.responsePacket[8] = char(bits & 0xFF);
    return true;
}

// Answers for up to three meals whether the holder has a valid order, one flag byte each in bytes
// 4 to 6. An unknown card gets three zeros.
bool TOnLineRequestHandler::answerOrderQuery(TADOConnection* connection, TOnLineRequest& request)
{
    TOnLinePendingRecord record;
    const TTerminalSettings& settings = dispensingTerminal(request, record);
    // The fields are set one by one instead of through decodeEventRecord, because this request
    // carries meals in the bytes where an event has its date and time.
    record.keyID = getKeyID(settings, request.requestPacket);
    record.successful = true;
    record.overrideSameMealType = 0;
    record.isOrderRec = false;
    // The query carries no time: the agent's own clock decides the day.
    record.timeStamp = Now();
    record.day = Date();
    bool flags[3] = { false, false, false };
    if (record.FindWorkingRelationship(connection, settings)) {
        for (int slot = 0; slot < 3; ++slot) {
            // Slots start at bytes 10, 14 and 18, each with type, item and count; the fourth byte
            // of a slot is not read. One record serves all three, so the holder is looked up once
            // and just the meal changes.
            const int at = 10 + 4 * slot;
            record.menuType = request.requestByte(at);
            record.menuItem = request.requestByte(at + 1);
            record.menuCount = request.requestByte(at + 2);
            // A count of 0 marks an unused slot: its flag stays false and no look-up is made.
            if (record.menuCount > 0) {
                record.RemapApplicationMenuItem(connection);
                flags[slot] = record.ValidOrderExists(connection, settings);
            }
        }
    }
    writeAcknowledgement(request);
    for (int slot = 0; slot < 3; ++slot)
        request.responsePacket[4 + slot] = char(flags[slot] ? 1 : 0);
    return true;
}

bool TOnLineRequestHandler::handleDispenseEvent(TADOConnection* connection, TOnLineRequest& request)
{
    TOnLinePendingRecord record;
    const TTerminalSettings& settings = dispensingTerminal(request, record);
    decodeEventRecord(settings, request.requestPacket, record);
    record.isOrderRec = false;
    // Raising here leaves the dispense unacknowledged, so the terminal keeps it and sends it
    // again.
    if (!record.FindWorkingRelationship(connection, settings))
        throw TOnLineRequestException(QStringLiteral("Neznámá karta %1!").arg(record.keyID));
    record.RemapApplicationMenuItem(connection);
    return storeDispense(connection, request, record);
}

// Saves the dispense by one of two routes and acknowledges it last. An exception from the database
// or the spool therefore leaves the request unanswered instead of confirming a dispense that was
// not saved.
bool TOnLineRequestHandler::storeDispense(TADOConnection* connection, TOnLineRequest& request,
                                          const TOnLinePendingRecord& record)
{
    if (!dbHistoryWriter)
        throw TOnLineRequestException(QStringLiteral("Není vytvořen zapisovač dat terminálu!"));
    // A suspended writer thread would not empty its queue, so the record is written at once on
    // this handler's connection. A false result means a repeat stored earlier; it is still
    // acknowledged, which ends the repeating.
    if (dbHistoryWriter->Suspended()) {
        // Written before the acknowledgement; announced only once committed,
        // and not again for a repeat that was stored before.
        if (dbHistoryWriter->writeHistoryRecord(connection, record))
            announceStored(record);
        OnLineHistoryWriterSeamPoint("zapsano");
    } else {
        // On the disk before the terminal is told it may drop the record.
        TOnLinePendingRecord queued(record);
        if (TAgentSpool* spool = dbHistoryWriter->spool())
            queued.spoolNumber = spool->append(record.spoolText());
        OnLineHistoryWriterSeamPoint("spool");
        dbHistoryWriter->addHistoryRecord(queued);
    }
    writeAcknowledgement(request);
    return true;
}

// Either target may be missing and is then skipped without affecting the other.
void TOnLineRequestHandler::announceStored(const TOnLinePendingRecord& record)
{
    if (fileHistoryWriter)
        fileHistoryWriter->addHistoryRecord(record);
    if (notificationSender)
        notificationSender->sendCanteenEvent(record);
}

// The pointers are plain and storeDispense reads them without a lock, so they should be set before
// requests are handled. The handler does not delete them.
void TOnLineRequestHandler::setHistoryWriters(TOnLineThreadedHistoryWriter* _dbHistoryWriter,
                                              TOnLineThreadedFileHistoryWriter* _fileHistoryWriter)
{
    dbHistoryWriter = _dbHistoryWriter;
    fileHistoryWriter = _fileHistoryWriter;
}

void TOnLineRequestHandler::setNotificationSender(TOnLineCanteenEventSender* sender)
{
    notificationSender = sender;
}

// Bytes 10 to 15 are day, month, hour, minute, second and the year after 2000: 5, 3, 12, 30, 0, 24
// is 5 March 2024, 12:30:00. A failed conversion is raised again as a request exception that keeps
// the original message.
void TOnLineRequestHandler::decodeEventRecord(const TTerminalSettings& settings, const QByteArray& packet,
                                              TOnLinePendingRecord& record)
{
    // Bytes beyond the end read as 0, and the unsigned step keeps values above 127 from turning
    // negative.
    const auto b = [&packet](int i) { return i < packet.size() ? int(std::uint8_t(packet[i])) : 0; };
    record.inTerminalID = settings.FTerminalID;
    record.keyID = getKeyID(settings, packet);
    record.menuItem = b(17);
    record.menuType = b(16);
    record.menuCount = b(18);
    try {
        const TDateTime day = EncodeDate(2000 + b(15), b(11), b(10));
        // QTime does not throw on an hour of 25 but yields an invalid time, so the check is made
        // explicitly. Day and time stamp are assigned after both parts have passed, so a bad time
        // does not leave the day set alone.
        if (!QTime::isValid(b(12), b(13), b(14), 0))
            throw EConvertError(QStringLiteral("Chybný argument pro převod času"));
        record.day = day;
        record.timeStamp = EncodeDateTime(DateOf(day), QTime(b(12), b(13), b(14), 0));
    } catch (const std::exception& e) {
        throw TOnLineRequestException(QStringLiteral("Chyba při dekódování přijatého datového záznamu!\r") +
                                      ExceptionMessage(e));
    }
    record.successful = true;
    record.overrideSameMealType = 0;
}

// Card queries, order queries and events all take the ID from here, so one card on one terminal
// gives the same text in each. The form is chosen by the terminal's own setting.
QString TOnLineRequestHandler::getKeyID(const TTerminalSettings& settings, const QByteArray& packet)
{
    const QString keyID = TZeltAPI::decodeKeyID(packet.mid(5, 5));
    return settings.FUseACSLineIDFormat ? toACSLineID(keyID) : keyID;
}

QString TOnLineRequestHandler::toACSLineID(const QString& keyID)
{
    return TZeltTerminalAPI::keyIDFromACSLine(keyID);
}
