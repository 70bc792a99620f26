/*
 * Turns a terminal's parameter text into typed fields and supplies a ready-made default text. The
 * text is split into lines once, and each field then looks up its key in that shared list, passing
 * a default and, for numbers, a pair of limits. The parsing itself is done by the static helpers
 * of TAbstractTerminalAPI, so the key names and limits written here are what ties the text to the
 * fields.
 */
#include "drivers/zelt/ZeltTerminalParameters.h"

#include "drivers/common/AbstractTerminalAPI.h"

// presetEventType and relayMask are not read from the text, so they keep whatever value they had
// before the call.
void TTerminalParameters::loadParameters(const QString& parameters)
{
    using A = TAbstractTerminalAPI;
    const QStringList list = A::parameterLines(parameters);
    // Text values are trimmed, so spaces around an address or type code do not reach the field.
    // The three lambdas hold the line list by reference and must not outlive this call.
    auto text = [&](const char* key) { return A::parameterValue(QString::fromLatin1(key), list).trimmed(); };
    auto integer = [&](const char* key, int def, int min, int max) {
        return A::getIntegerParameter(QString::fromLatin1(key), list, def, min, max);
    };
    auto boolean = [&](const char* key, bool def) {
        return A::getBooleanParameter(QString::fromLatin1(key), list, def);
    };

    TypeCode = text("Type Code");
    IPAddress = text("IP address");
    UDPPort = integer("UDP port", 12346, 1, -1);
    CommTimeout = integer("Comm timeout", 5000, 1, -1);
    CommAttempts = integer("Comm attempts", 5, 1, -1);
    ACSLineIDFormat = boolean("ACS-Line id format", false);
    ShowCategoryOnDisplay = boolean("Show category on display", false);
    MultipleOrderOutput = boolean("Multiple order output", false);
    validOnlyLastOrderOfDay = boolean("Valid only last order of day", false);
    returnToFirstDay = boolean("Return to first day", false);
    UseOutputButton = boolean("Use output button", false);
    // The limits 0 to 25 fit a byte, so the narrowing cast cannot change a value within them. The
    // same holds for the other casts to 8 and 16 bits below; a limit raised past 255 or 65535
    // needs a wider field too.
    OutputSignalTime = std::uint8_t(integer("Output signal time", 0, 0, 25));
    LimitDailyDispenseCount = boolean("Limit daily dispense count", false);
    OnLine = boolean("Online", false);
    OnLine_ServerIP = text("Online server IP");
    OnLine_ServerUDPPort = integer("Online UDP port", 12348, 1, -1);
    OnLine_MaxCommAttempts = std::uint8_t(integer("Online max comm attempts", 3, 1, 250));
    OnLine_CommTimeout = std::uint16_t(integer("Online comm timeout", 200, 0, 65535));
    OnLine_TotalCommTimeOut = std::uint8_t(integer("Online total timeout", 9, 0, 255));
    OnLine_ConnectionAliveTestInerval = std::uint16_t(integer("Online connection alive test interval", 5, 1, 65535));
    OnLine_ReconnectInerval = std::uint16_t(integer("Online reconnect interval", 2, 1, 65535));
    language = std::uint8_t(integer("Language", 1, 0, 2));
    soundkey = boolean("Sounded keyboard", true);
    timeDisplayScan = std::uint8_t(integer("Scan display time", 20, 1, 130));
    dateTimeOfTimeChange = A::getDateTimeParameter(QStringLiteral("Date time of time change"), list, 0);
    timeChangeBackwards = boolean("Time change backwards", false);
    readersMask = std::uint32_t(integer("Readers mask", 0, -1, -1));
    rightsAccordingToOrders = boolean("Rights according to orders", false);
    requiredNumOfChangedInputs = integer("Required num of changed inputs", 50, 1, 255);
    retryCommWithReaderDelay = integer("Retry comm with reader delay", 10, 1, 255);
}

QString TTerminalParameters::defaultParameterText()
{
    // A value given here takes precedence over the default in loadParameters: this text yields 3
    // comm attempts, while a text without that key yields 5. Keys left out here, such as "Output
    // signal time", get their defaults on loading. Key spelling must match the lookups above.
    return QStringLiteral(
        "Type Code=OT\rIP address=\rUDP port=12346\rComm timeout=5000\rComm attempts=3\rOnline=False\r"
        "Online server IP=\rOnline UDP port=12348\rOnline max comm attempts=3\rOnline comm timeout=200\r"
        "Online total timeout=9\rOnline connection alive test interval=5\rOnline reconnect interval=2\r"
        "ACS-Line id format=False\rShow category on display=False\rMultiple order output=False\r"
        "Only output without order=False\rLanguage=1\rSounded keyboard=True\rScan display time=20\r"
        "Date time of time change=\rTime change backwards=False\rReaders mask=0\r"
        "Retry comm with reader delay=10\rRequired num of changed inputs=50");
}

QString TTerminalParameters::nameOfParamsEditorLibrary()
{
    // The editor of Zelt parameters, looked up in the editors' folder.
    return QStringLiteral("libZelt_PE_R.so");
}
