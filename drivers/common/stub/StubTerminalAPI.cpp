// A driver with no terminal behind it. Its parameters decide what it does, so
// that hosts and the library frame can be tried on every path:
//   FailConstructor=1   registration fails with a message of TextLength chars
//   TextLength=n        length of every text it hands out (keys, ids, LOG texts)
//   Records=n           records reported by each receive group
//   FailAtRecord=n      the n-th receive call sets afterErrorCanContinue, then fails
//   Supported=0         every capability query answers FALSE
//   Port=n              an integer parameter with a lower bound of 1
//   ValidFrom=d         a date parameter
// The editor's file name comes from STUB_PARAMS_EDITOR when it is set.
#include "drivers/common/DriverAPI.h"

#include <cstdlib>

namespace {

// Each character depends on its position, so a cut or shifted text can be told from a whole one.
// Length 12 with 'K' gives "K12345678901", since index 10 wraps to 0; length 0 gives an empty
// text.
QString sampleText(int length, QChar first)
{
    QString text(length, QLatin1Char('0'));
    for (int i = 0; i < length; ++i)
        text[i] = i == 0 ? first : QChar(u'0' + i % 10);
    return text;
}

// All receive groups share one counter, m_received, so starting any group restarts the count for
// the others too.
class TStubTerminalAPI : public TAbstractTerminalAPI {
public:
    using TAbstractTerminalAPI::TAbstractTerminalAPI;

    static const char* ClassName() { return "TStubTerminalAPI"; }
    // The values repeat the fallbacks used in loadParameters, so this text and an empty parameter
    // text set up the same driver. Change both together.
    static QString getDeafutParams() { return QStringLiteral("Port=18000\r\nTextLength=10\r\nRecords=3\r\n"); }
    static QString getNameOfParamsEditorLibrary()
    {
        // The variable is read on every call, so a host can switch editors without loading the
        // library again.
        const char* name = std::getenv("STUB_PARAMS_EDITOR");
        return name ? QString::fromLocal8Bit(name) : QStringLiteral("libStub_PE_R.so");
    }

    void loadParameters(const QString& parameters) override
    {
        const QStringList list = parameterLines(parameters);
        // The upper bound of -1 means no upper limit: the range error for Port=0 prints "(1 - )"
        // with nothing after the dash.
        m_port = getIntegerParameter(QStringLiteral("Port"), list, 18000, 1, -1);
        m_textLength = getIntegerParameter(QStringLiteral("TextLength"), list, 10, 0, 100000);
        m_records = getIntegerParameter(QStringLiteral("Records"), list, 3, 0, -1);
        // The fallback 0 turns the failure off, because next() compares only after raising the
        // counter to at least 1.
        m_failAt = getIntegerParameter(QStringLiteral("FailAtRecord"), list, 0, 0, -1);
        m_supported = getBooleanParameter(QStringLiteral("Supported"), list, true);
        m_validFrom = getDateTimeParameter(QStringLiteral("ValidFrom"), list, 0);
        // This check comes last because the message length needs m_textLength, and a bad value in
        // an earlier parameter is then reported first.
        if (getBooleanParameter(QStringLiteral("FailConstructor"), list, false))
            throw TAbstractTerminalAPIException(sampleText(m_textLength, u'E'));
    }

    QString readCurrentKeyID(int, bool) override { return sampleText(m_textLength, u'K'); }

    bool LOGMessagesSupported() override { return m_supported; }
    int beginLOGMessagesReceiving(bool& threadedWriting) override { return beginReceive(threadedWriting); }
    bool receiveLOGMessage(QString& inTerminalID, QString& description, QString& category, QString& comment) override
    {
        bool canContinue = false;
        // May throw, so it runs before any output is assigned and a failed call leaves all four
        // texts untouched. This group has no continue flag to pass on, so the local one is
        // dropped.
        next(canContinue);
        inTerminalID = sampleText(m_textLength, u'T');
        description = sampleText(m_textLength, u'D');
        category = sampleText(m_textLength, u'C');
        comment = sampleText(m_textLength, u'M');
        // True marks the last record. With Records=3 the calls return false, false, true; with
        // Records=0 the first call already returns true.
        return m_received >= m_records;
    }

    bool ordersReceivingSupported() override { return m_supported; }
    int beginOfOredrsReceiving(bool& threadedWriting) override { return beginReceive(threadedWriting); }
    bool receiveOfOrderRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem, std::int32_t& menuType,
                              std::int32_t& menuCount, TDateTime& day, TDateTime& timestamp,
                              std::int32_t& overrideSameMealType, bool& afterErrorCanContinue) override
    {
        next(afterErrorCanContinue);
        inTerminalID = terminalID();
        keyID = sampleText(m_textLength, u'K');
        // The record's number within the group, counted from 1, which lets a caller see whether a
        // record was skipped.
        menuItem = m_received;
        menuType = 1;
        menuCount = 1;
        day = m_validFrom;
        timestamp = m_validFrom;
        overrideSameMealType = 0;
        return m_received >= m_records;
    }

    bool dispenseReceivingSupported() override { return m_supported; }
    int beginOfDispenseReceiving(bool& threadedWriting) override { return beginReceive(threadedWriting); }
    bool receiveOfDispenseRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem,
                                 std::int32_t& menuType, std::int32_t& menuCount, TDateTime& day,
                                 TDateTime& timestamp, bool& successful, bool& afterErrorCanContinue) override
    {
        next(afterErrorCanContinue);
        inTerminalID = terminalID();
        keyID = sampleText(m_textLength, u'K');
        menuItem = m_received;
        menuType = 2;
        menuCount = 1;
        day = m_validFrom;
        timestamp = m_validFrom;
        successful = true;
        return m_received >= m_records;
    }

    bool menuSupported() override { return m_supported; }
    bool dispenseTimesSupported() override { return m_supported; }
    bool menuTypeDescriptionSupported() override { return m_supported; }
    bool userInformaitonsAreSupported(bool& templateRequired) override
    {
        templateRequired = false;
        return m_supported;
    }
    bool ordersAreSupported(std::int32_t& orderRecordType) override
    {
        // When orders are unsupported the output is left as the caller set it.
        if (m_supported)
            orderRecordType = 1;
        return m_supported;
    }
    bool exchangeOrdersAreSupported() override { return m_supported; }
    bool sendExchangeOrder(const QString& keyID, const QString&, int, int, int, int, int, TDateTime, bool,
                           bool) override
    {
        return !keyID.isEmpty();
    }

private:
    // Must be called before the first record of a group; without the reset, counting would go on
    // from the previous group and the last-record test would come out early.
    int beginReceive(bool& threadedWriting)
    {
        m_received = 0;
        threadedWriting = true;
        return m_records;
    }

    // Counts first and then compares, so a failing record is used up. With FailAtRecord=2 the
    // calls give record 1, an exception, then record 3. The flag is written only on failure, and
    // before the throw, so that it reaches the caller through the reference.
    void next(bool& afterErrorCanContinue)
    {
        ++m_received;
        if (m_received == m_failAt) {
            afterErrorCanContinue = true;
            throw TAbstractTerminalAPIException(QStringLiteral("Záznam %1 nelze přečíst!").arg(m_received));
        }
    }

    int m_port = 0;
    int m_textLength = 10;
    int m_records = 0;
    int m_failAt = 0;
    bool m_supported = true;
    TDateTime m_validFrom = 0;
    int m_received = 0;
};

// The initializer runs while the library is being loaded, which hands the class to the frame
// before any export can be called. Nothing reads the variable itself.
[[maybe_unused]] const bool installed = DriverAPIInstall(TerminalAPIClassOf<TStubTerminalAPI>());

} // namespace
