#pragma once

#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The parsed parameter text of one Zelt terminal. The constructor values
// differ from the defaults of absent keys in places (type code, scan time):
// a parsed object always holds the key defaults.
class TTerminalParameters {
public:
    QString TypeCode = QStringLiteral("OT");
    QString IPAddress;
    std::int32_t UDPPort = 12346;
    std::int32_t CommTimeout = 5000;
    std::int32_t CommAttempts = 5;
    bool ACSLineIDFormat = false;
    bool ShowCategoryOnDisplay = false;
    bool MultipleOrderOutput = false;
    bool validOnlyLastOrderOfDay = false;
    bool returnToFirstDay = false;
    bool UseOutputButton = false;
    std::uint8_t OutputSignalTime = 0;
    bool LimitDailyDispenseCount = false;
    bool OnLine = false;
    QString OnLine_ServerIP;
    std::int32_t OnLine_ServerUDPPort = 12348;
    std::uint8_t OnLine_MaxCommAttempts = 3;
    std::uint16_t OnLine_CommTimeout = 200;
    std::uint8_t OnLine_TotalCommTimeOut = 9;
    std::uint16_t OnLine_ConnectionAliveTestInerval = 5;
    std::uint16_t OnLine_ReconnectInerval = 2;
    std::uint8_t language = 1;
    bool soundkey = true;
    std::uint8_t presetEventType = 2;
    std::uint8_t timeDisplayScan = 3;
    TDateTime dateTimeOfTimeChange = 0;
    bool timeChangeBackwards = false;
    std::uint32_t readersMask = 0;
    std::uint32_t relayMask = 0xFFFFFFFFu;
    bool rightsAccordingToOrders = false;
    std::int32_t requiredNumOfChangedInputs = 50;
    std::int32_t retryCommWithReaderDelay = 10;

    // Reads every key in a fixed order; the first refused value raises
    // TAbstractTerminalAPIException and leaves the later fields untouched.
    void loadParameters(const QString& parameters);

    static QString defaultParameterText();
    static QString nameOfParamsEditorLibrary();
};
