#pragma once

#include "drivers/zelt/ZeltRecords.h"
#include "drivers/zelt/ZeltTerminalParameters.h"
#include "drivers/zelt/ZeltUdpSocket.h"

#include "foundation/Exceptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

// A protocol fault of a Zelt terminal; the text is Czech, with the context of
// the failed command in front.
REFEKTA_DECLARE_EXCEPTION(ZeltException, Exception)

// One Zelt terminal over UDP: framing, numbering, checksums, the
// acknowledgement and refusal answers and the bounded retries of every
// exchange. One caller at a time.
class TZeltAPI {
public:
    explicit TZeltAPI(TTerminalParameters* params);
    ~TZeltAPI();
    TZeltAPI(const TZeltAPI&) = delete;
    TZeltAPI& operator=(const TZeltAPI&) = delete;

    void beginCommunication();
    void endCommunication();

    static QString kindOfProductAsTypeCode(int kind);
    void readFirmawareVersion();

    std::uint8_t FirmwareVersion() const { return FFirmwareVersion; }
    std::uint8_t KindOfProduct() const { return FKindOfProduct; }
    std::uint8_t PacketLength() const { return FPacketLength; }
    std::uint32_t PacketID() const { return FPacketID; }

    static QString nakCodeText(int code);
    static std::uint8_t reverseBits(std::uint8_t value);

    // The two exchanges every command is made of. `body` is the command code
    // followed by its data.
    // Sends until the terminal acknowledges.
    void sendCommand(const QByteArray& body);
    // Sends until an answer beginning with n = answerLength and the answer
    // code arrives (-1: any), and returns the whole answer packet.
    // `wrongAnswerText` is raised when attempts run out on answers of
    // another shape.
    QByteArray requestAnswer(const QByteArray& body, int answerLength, int answerCode,
                             const QString& wrongAnswerText = QString());

    // ---- set-up and diagnostic commands ----
    void watchDogReset(bool _resetSRAM);
    void getNetParameters(TTerminalNETParameters& rec);
    void setNetParameters(const TTerminalNETParameters& rec);
    void connectionTest();
    void getTerminalInfo(TTerminalInfoRec& rec);
    void setTerminalInfo(const TTerminalInfoRec& rec, bool _setDateTime);
    void writeOperation(std::uint8_t _operationID, std::uint8_t _language, const QString& _operationName, bool _last);
    void getFunctionsInfo(TTerminalFunctionsRec& rec);
    void getFunctionsInfo_RJ(TTerminalFunctionsRec_RJ& rec);
    void setFunctionsInfo(const TTerminalFunctionsRec& rec);
    void setFunctionsInfo_RJ(const TTerminalFunctionsRec_RJ& rec);
    void sendPartOfHexaCode(std::uint8_t _addrBank, std::uint16_t _addr, std::uint8_t _startProgramming,
                            const std::uint8_t* buffer, std::uint8_t _count);
    void writeOperationLockMask(std::uint8_t _operationID, std::uint32_t _lockMask);
    void writeReaderRelayMask(std::uint8_t _readerID, std::uint32_t _relayMask);
    void writeDefaultOperationTime(const QString& _defOperTimeList);
    void setConfigurationInfo(const TTerminalConfigurationRec& rec);
    void setConfigurationInfo_RJ(const TTerminalConfigurationRec_RJ& rec);
    void setConfigurationInfo_VT(const TTerminalConfigurationRec_VT& rec);
    void getConfigurationInfo(TTerminalConfigurationRec& rec);
    void getConfigurationInfo_RJ(TTerminalConfigurationRec_RJ& rec);
    void getConfigurationInfo_VT(TTerminalConfigurationRec_VT& rec);
    void getResetCounts(TTerminalResetCountRec& rec);
    void writeButtonRealyMask(std::uint8_t _button, std::uint32_t _relayMask);
    std::uint8_t getInternalRelayStatusMask();
    void getInternalRelayStatusArray(std::uint8_t (&status)[48]);
    void setRelayStatus(std::uint8_t _relayIndex, bool _close);
    void writeEventRelayClosure(std::uint8_t _event, std::uint8_t _relay, std::uint8_t _relayStatus, std::uint8_t _time);
    void sendReadersActivation(const QString& _code);
    QString getReadersCommInfo();
    void resetInfoValuses_VT();
    void getExternalDevicesInfo_VT(bool& scanner, bool& display1, bool& display2, std::uint8_t& display1Firmware,
                                   std::uint8_t& display2Firmware);
    void sendMemoryAllocation(std::uint8_t _tableofcards, std::uint8_t _tableNextTimeZones, std::uint8_t _events);
    void changeReaderNumber(std::uint8_t _newNumber, std::uint8_t& oldNumber, char& readerFirmware);
    void writeActiveReadersMask_and_retryCommDelay();
    void writeAllReadersRelayMask();
    void writeAllEventRelayClosure();
    static QString getExtDeviceStatusText(bool connected);
    QString testOfConnection();

    // order table size of dispensing terminals and controllers (0xC4)
    std::uint16_t readOrderCount_VT();
    std::uint16_t readOrderCount_RJ_VT();

    // ---- menus, orders, cards and records ----
    void WriteIthRowOfTable(int _rowNumber, const QString& _keyID, const QString& _jmenoPrijmeni, TDateTime _date,
                            double _saldo, std::uint32_t _relayAccessMask, bool _fullRelayAccess,
                            const QString& _accessPlanList);
    void WriteIthRowOfTable_RJ(int _rowNumber, const QString& _keyID, std::uint32_t _relayAccessMask,
                               std::uint32_t _relayFullAccessMask, const QString& _accessPlanList);
    void WriteIthRowOfTable_OT(int _rowNumber, const QString& _keyID, const QString& _jmenoPrijmeni, int _category,
                               int _maxOrderCount, TDateTime _date, double _credit, double _debet);
    void WriteIthRowOfTable_VT(int _rowNumber, const QString& _keyID, const QString& _jmenoPrijmeni, int _category,
                               int _maxOrderCount, TDateTime _date, double _credit, double _debet,
                               int _maxDailyDispenseCount);
    void writeAdditionalAccessPlans(int _rowNumber, const QString& _keyID, const QString& _accessPlanList);
    void writeMenuTypeDescription_OT(int _menuType, const QString& _description);
    void writeAccessPlan(int _index, TDateTime _timeFrom, TDateTime _timeTo, std::uint8_t _weekDayMask);
    void writeAccessPlan_RJ(int _index, TDateTime _timeFrom, TDateTime _timeTo, std::uint8_t _weekDayMask,
                            std::uint16_t _readerMask);
    void writeAccessPlansForRelay(int _relay, const QList<int>& _plans);
    void writeAccessPlansForRelay_RJ(int _relay, const QList<int>& _plans);
    void writeMenuItem_OT(TDateTime _day, TDateTime _orderMaxDateTime, int _index, int _menuItem, int _menuType,
                          const QString& _mealText, const QString& _prices);
    void writeMenuItem_VT(TDateTime _day, int _index, int _menuItem, int _menuType, const QString& _mealText,
                          const QString& _prices);
    void writeOrderCount_VT(int _count);
    void writeOrderCount_RJ_VT(int _count);
    void writeDispenseTime_VT(int _index, TDateTime _timeFrom, TDateTime _timeTo, int _menuType, int _sideDish1,
                              int _sideDish2);
    void writeDispenseTime_RJ_VT(int _index, TDateTime _timeFrom, TDateTime _timeTo, int _menuType, int _sideDish1,
                                 int _sideDish2);
    void writeOrder_VT(int _rowNumber, const QString& _keyID, int _index, int _menuItem, int _menuType,
                       int _menuCount, int _menuOrder, TDateTime _day);
    void writeOrder_RJ_VT(int _rowNumber, const QString& _keyID, int _menuItem, int _menuType, int _menuCount,
                          int _menuOrder, TDateTime _day);
    void resetMenuItemTable_OT();
    void resetMenuItemTable_VT();
    void disableOrder_VT(const QString& _keyID, int _index, int _menuItem, int _menuType, int _menuCount,
                         int _menuOrder, TDateTime _day);
    void disableOrder_RJ_VT(const QString& _keyID, int _menuItem, int _menuType, int _menuCount, int _menuOrder,
                            TDateTime _day);

    int beginHistoryReceiving();
    bool receiveOfHistoryRecord(QString& _keyID, int& _operationID, TDateTime& _timestamp,
                                bool& _afterErrorCanContinue);
    bool receiveOfHistoryRecord_RJ(QString& _keyID, int& _operationID, TDateTime& _timestamp, bool& _successful,
                                   bool& _afterErrorCanContinue);
    void endHistoryReceiving();
    int beginOrdersReceiving_OT();
    bool receiveOrderRecord_OT(QString& _keyID, int& _menuItem, int& _menuType, int& _menuCount, TDateTime& _day,
                               TDateTime& _timestamp, bool& _afterErrorCanContinue);
    void endOrdersReceiving_OT();
    int beginDispenseReceiving_VT();
    bool receiveDispeseRecord_VT(QString& _keyID, int& _menuItem, int& _menuType, int& _menuCount, TDateTime& _day,
                                 TDateTime& _timestamp, bool& _afterErrorCanContinue);
    void endDispenseReceiving_VT();
    int beginDispenseReceiving_RJ_VT();
    bool receiveDispeseRecord_RJ_VT(QString& _keyID, int& _menuItem, int& _menuType, int& _menuCount,
                                    TDateTime& _day, TDateTime& _timestamp, bool& _afterErrorCanContinue);
    void endDispenseReceiving_RJ_VT();

    // Encodings shared by the commands (and the fuzz entry of record decoding).
    // Ten hexadecimal digits as five bytes; a shorter or non-hexadecimal key
    // is refused.
    static QByteArray encodeKeyID(const QString& keyID);
    static QString decodeKeyID(const QByteArray& fiveBytes);
    // The packed time stamp of records: bytes 7 .. 10 and the year byte.
    static TDateTime decodeTimeStamp(const QByteArray& fourBytes, std::uint8_t yearByte);
    // Up to five prices in hundredths, as 16-bit values.
    static QByteArray encodePrices(const QString& prices);
    // Amount x 100 truncated toward zero after moving it away from zero by the
    // foundation's tolerance.
    static qint64 hundredths(double amount);

    // Bytes of the dispensing terminal's configuration record that its kind
    // and firmware exchange: 26, 27 or 31.
    int configurationSize_VT() const;
    // Four bits as the terminal's lock and relay code byte.
    static std::uint8_t relayGroupCode(unsigned fourBits);

protected:
    QByteArray newPacket() const;
    // A packet of the present form holding the body; raises when it does not fit.
    QByteArray newCommand(const QByteArray& body) const;
    static std::uint8_t packetChecksum(const QByteArray& bytes, int count);
    void finishPacket(QByteArray& packet);
    void sendPacket(QByteArray& packet);
    bool checkPacketChecksum(const QByteArray& packet, int attempt);
    bool checkPacketID(const QByteArray& packet, std::uint32_t identifier) const;
    bool receivePacket(QByteArray& packet, int attempt);
    bool receiveAck(int attempt);

    // One wait for a datagram from the terminal's address. Datagrams from
    // elsewhere get a fresh wait, counted in `freshWaits`; once that exceeds
    // the attempts the wait ends as if nothing had arrived.
    bool waitForDatagram(QByteArray& datagram, int& freshWaits);

    TTerminalParameters* params;

    // record receiving (menus, orders, cards and records)
    std::int32_t currCountOfRecord = 0;
    std::int32_t indexOfLastRecord = 0;
    QString lastReceived_keyID;
    TDateTime lastReceived_timestamp = 0;
    std::int32_t lastReceived_operationID = 0;

private:
    enum class RecordFamily { Orders, Dispenses, ControllerHistory };
    int beginRecordReceiving();
    // One order, dispense or controller history record: the packet, its key,
    // time stamp and the record's own bytes for the caller to decode.
    bool receiveRecord(RecordFamily family, QByteArray& record, bool& _afterErrorCanContinue,
                       const std::function<void(const QByteArray&)>& decode);
    void acknowledgeRecord(const QByteArray& record);
    // The record delivered last is acknowledged only once the caller asks
    // for the next one or ends the reading: by then the host has kept it, so
    // the terminal never drops a record the host has lost.
    void acknowledgePendingRecord();
    QByteArray pendingAcknowledgement;

    ZeltUdpSocket UDPClient;
    std::uint8_t FFirmwareVersion = 0;
    std::uint8_t FKindOfProduct = 0;
    std::uint8_t FPacketLength = 62;
    std::uint32_t FPacketID = 0;
};
