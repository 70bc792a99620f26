// A driver for the hosts' tests, on the frame. Its parameters:
//   KeyPort=n          readCurrentKeyID waits up to its time-out for one UDP
//                      datagram on 127.0.0.1:n and answers its text
//   ReadyPort=n        once that port is open, "ready" goes to 127.0.0.1:n, so
//                      that a sender knows when to send
//   CallLog=file       one line per call: the operation and its arguments
//   Fail=a,b*2         the named operations fail: always, or their first n calls
//   FailRegister=1     registration fails
//   TemplateSize=n     readCurrentTemplate gives n bytes (byte i is i % 251)
//   CanContinue=1      a failing receive sets afterErrorCanContinue
#include "drivers/common/DriverAPI.h"

#include <QFile>
#include <QHash>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString number(double value)
{
    return QString::number(value, 'g', 17);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

class TScriptedTerminalAPI : public TAbstractTerminalAPI {
public:
    using TAbstractTerminalAPI::TAbstractTerminalAPI;

    static const char* ClassName() { return "TScriptedTerminalAPI"; }
    static QString getDeafutParams() { return QStringLiteral("KeyPort=0\r\nCallLog=\r\n"); }
    static QString getNameOfParamsEditorLibrary() { return QStringLiteral("libStub_PE_R.so"); }

    ~TScriptedTerminalAPI() override { log("unRegisterTerminal", {}); }

    void loadParameters(const QString& parameters) override
    {
        const QStringList list = parameterLines(parameters);
        m_keyPort = getIntegerParameter(QStringLiteral("KeyPort"), list, 0, 0, 65535);
        m_readyPort = getIntegerParameter(QStringLiteral("ReadyPort"), list, 0, 0, 65535);
        m_log = parameterValue(QStringLiteral("CallLog"), list);
        m_templateSize = getIntegerParameter(QStringLiteral("TemplateSize"), list, 0, 0, 4096);
        m_canContinue = getBooleanParameter(QStringLiteral("CanContinue"), list, false);
        for (const QString& item :
            parameterValue(QStringLiteral("Fail"), list).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList parts = item.trimmed().split(QLatin1Char('*'));
            m_fail.insert(parts[0], parts.size() > 1 ? parts[1].toInt() : -1);
        }
        call("registerTerminal",
            { terminalID(), QString::number(int(kind())), QString::number(generateDaysAhead()), parameters });
        if (getBooleanParameter(QStringLiteral("FailRegister"), list, false))
            throw TAbstractTerminalAPIException(QStringLiteral("Registrace terminálu odmítnuta"));
    }

    void beginCommunication(int reason, const QString& connectionString) override
    {
        call("beginCommunication", { QString::number(reason), connectionString });
    }
    void endCommunication() override { call("endCommunication", {}); }
    QString testOfConnection() override
    {
        call("testOfConnection", {});
        return QStringLiteral("Spojení v pořádku");
    }
    QString readCurrentKeyID(int timeoutMS, bool showSplash) override
    {
        call("readCurrentKeyID", { QString::number(timeoutMS), flag(showSplash) });
        return receiveKey(timeoutMS);
    }
    void readCurrentTemplate(std::uint8_t* templateBuff, std::int32_t& templateSize) override
    {
        call("readCurrentTemplate", {});
        for (int i = 0; i < m_templateSize; ++i)
            templateBuff[i] = std::uint8_t(i % 251);
        templateSize = m_templateSize;
    }
    void sendCurrentDateTime(TDateTime dateTime) override { call("sendCurrentDateTime", { number(dateTime) }); }
    void sendTerminalSetting(const QString& name) override { call("sendTerminalSetting", { name }); }

    bool menuTypeDescriptionSupported() override { return supported("menuTypeDescriptionSupported"); }
    void beginOfMenuTypeDescriptionSending(std::uint32_t count) override
    {
        call("beginOfMenuTypeDescriptionSending", { QString::number(count) });
    }
    void sendMenuTypeDescriptionItem(int menuType, const char16_t* description, bool last) override
    {
        call("sendMenuTypeDescriptionItem", { QString::number(menuType), FromWide(description), flag(last) });
    }
    void endOfMenuTypeDescriptionSending() override { call("endOfMenuTypeDescriptionSending", {}); }

    bool menuSupported() override { return supported("menuSupported"); }
    void beginOfMenuSending(std::uint32_t categoryCount, std::uint32_t count) override
    {
        call("beginOfMenuSending", { QString::number(categoryCount), QString::number(count) });
    }
    void sendMenuItem(TDateTime day, TDateTime orderMaxDateTime, int index, int menuItem, int menuType,
        const QString& mealText, const QString& prices, bool last) override
    {
        call("sendMenuItem",
            { number(day), number(orderMaxDateTime), QString::number(index), QString::number(menuItem),
                QString::number(menuType), mealText, prices, flag(last) });
    }
    void endOfMenuSending() override { call("endOfMenuSending", {}); }

    bool dispenseTimesSupported() override { return supported("dispenseTimesSupported"); }
    void beginOfDispenseTimesSending(std::uint32_t count) override
    {
        call("beginOfDispenseTimesSending", { QString::number(count) });
    }
    void sendDispenseTime(
        TDateTime timeFrom, TDateTime timeTo, int menuType, int sideDish1, int sideDish2, bool last) override
    {
        call("sendDispenseTime",
            { number(timeFrom), number(timeTo), QString::number(menuType), QString::number(sideDish1),
                QString::number(sideDish2), flag(last) });
    }
    void endOfDispenseTimesSending() override { call("endOfDispenseTimesSending", {}); }

    bool userInformaitonsAreSupported(bool& templateRequired) override
    {
        templateRequired = true;
        return supported("userInformaitonsAreSupported");
    }
    bool templatesAreSupported() override { return supported("templatesAreSupported"); }
    void beginOfUserInfoSending(int infoType, std::uint32_t count) override
    {
        call("beginOfUserInfoSending", { QString::number(infoType), QString::number(count) });
    }
    void sendUserInfo(const QString& keyID, const QString& personalNumber, const QString& firstName,
        const QString& lastName, int category, int defaultOrderCount, int maxOrderCount, int maxDailyDispenseCount,
        bool allowedNegativeCredit, bool allowedDelete, bool allowedWithoutOrder, bool allowedChangeOrderCount,
        double credit, double negativeCreditLimit, const std::uint8_t* templateBuff, int templateSize,
        bool last) override
    {
        int sum = 0;
        for (int i = 0; templateBuff && i < templateSize; ++i)
            sum += templateBuff[i];
        call("sendUserInfo",
            { keyID, personalNumber, firstName, lastName, QString::number(category), QString::number(defaultOrderCount),
                QString::number(maxOrderCount), QString::number(maxDailyDispenseCount), flag(allowedNegativeCredit),
                flag(allowedDelete), flag(allowedWithoutOrder), flag(allowedChangeOrderCount), number(credit),
                number(negativeCreditLimit), QString::number(templateSize), QString::number(sum), flag(last) });
    }
    void endOfUserInfoSending() override { call("endOfUserInfoSending", {}); }

    bool ordersAreSupported(std::int32_t& orderRecordType) override
    {
        orderRecordType = 2;
        return supported("ordersAreSupported");
    }
    void beginOfOrdersSending(std::uint32_t count) override
    {
        call("beginOfOrdersSending", { QString::number(count) });
    }
    void sendOrder(const QString& keyID, const QString& personalNumber, int index, int menuItem, int menuType,
        int menuCount, int menuOrder, TDateTime day, bool last) override
    {
        call("sendOrder",
            { keyID, personalNumber, QString::number(index), QString::number(menuItem), QString::number(menuType),
                QString::number(menuCount), QString::number(menuOrder), number(day), flag(last) });
    }
    void endOfOrdersSending() override { call("endOfOrdersSending", {}); }

    bool exchangeOrdersAreSupported() override { return supported("exchangeOrdersAreSupported"); }
    void beginOfExchangeOrdersSending(std::uint32_t count) override
    {
        call("beginOfExchangeOrdersSending", { QString::number(count) });
    }
    bool sendExchangeOrder(const QString& keyID, const QString& personalNumber, int index, int menuItem, int menuType,
        int menuCount, int menuOrder, TDateTime day, bool deleteOrder, bool last) override
    {
        call("sendExchangeOrder",
            { keyID, personalNumber, QString::number(index), QString::number(menuItem), QString::number(menuType),
                QString::number(menuCount), QString::number(menuOrder), number(day), flag(deleteOrder), flag(last) });
        return !deleteOrder;
    }
    void endOfExchangeOrdersSending() override { call("endOfExchangeOrdersSending", {}); }

    bool LOGMessagesSupported() override { return supported("LOGMessagesSupported"); }
    int beginLOGMessagesReceiving(bool& threadedWriting) override
    {
        call("beginLOGMessagesReceiving", {});
        threadedWriting = true;
        return 1;
    }
    bool receiveLOGMessage(QString& inTerminalID, QString& description, QString& category, QString& comment) override
    {
        call("receiveLOGMessage", {});
        inTerminalID = terminalID();
        description = QStringLiteral("Popis");
        category = QStringLiteral("Kategorie");
        comment = QStringLiteral("Komentář");
        return true;
    }
    void endLOGMessagesReceiving() override { call("endLOGMessagesReceiving", {}); }

    bool ordersReceivingSupported() override { return supported("ordersReceivingSupported"); }
    int beginOfOredrsReceiving(bool& threadedWriting) override
    {
        call("beginOfOredrsReceiving", {});
        threadedWriting = false;
        return 1;
    }
    bool receiveOfOrderRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem, std::int32_t& menuType,
        std::int32_t& menuCount, TDateTime& day, TDateTime& timestamp, std::int32_t& overrideSameMealType,
        bool& afterErrorCanContinue) override
    {
        afterErrorCanContinue = m_canContinue;
        call("receiveOfOrderRecord", {});
        inTerminalID = terminalID();
        keyID = QStringLiteral("K1");
        menuItem = 7;
        menuType = 2;
        menuCount = 1;
        day = 45366;
        timestamp = 45366.5;
        overrideSameMealType = 1;
        return true;
    }
    void endOfOrderReceiving() override { call("endOfOrderReceiving", {}); }

    bool dispenseReceivingSupported() override { return supported("dispenseReceivingSupported"); }
    int beginOfDispenseReceiving(bool& threadedWriting) override
    {
        call("beginOfDispenseReceiving", {});
        threadedWriting = false;
        return 1;
    }
    bool receiveOfDispenseRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem, std::int32_t& menuType,
        std::int32_t& menuCount, TDateTime& day, TDateTime& timestamp, bool& successful,
        bool& afterErrorCanContinue) override
    {
        afterErrorCanContinue = m_canContinue;
        call("receiveOfDispenseRecord", {});
        inTerminalID = terminalID();
        keyID = QStringLiteral("K2");
        menuItem = 8;
        menuType = 3;
        menuCount = 1;
        day = 45366;
        timestamp = 45366.25;
        successful = true;
        return true;
    }
    void endOfDispenseReceiving() override { call("endOfDispenseReceiving", {}); }

private:
    bool supported(const char* name)
    {
        call(name, {});
        return true;
    }

    void log(const char* name, QStringList arguments)
    {
        // One line per call: the line ends inside a text are written escaped.
        for (QString& a : arguments)
            a.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        if (!m_log.isEmpty()) {
            QFile file(m_log);
            if (file.open(QIODevice::Append | QIODevice::Text))
                file.write(
                    (QLatin1String(name) + QLatin1Char('(') + arguments.join(QLatin1Char('|')) + QStringLiteral(")\n"))
                        .toUtf8());
        }
    }

    void call(const char* name, const QStringList& arguments)
    {
        log(name, arguments);
        const QString key = QLatin1String(name);
        auto it = m_fail.find(key);
        if (it == m_fail.end() || it.value() == 0)
            return;
        if (it.value() > 0)
            --it.value();
        throw TAbstractTerminalAPIException(QStringLiteral("%1 selhalo").arg(key));
    }

    QString receiveKey(int timeoutMS)
    {
        if (m_keyPort <= 0)
            return QString();
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0)
            throw TAbstractTerminalAPIException(QStringLiteral("Nelze otevřít soket"));
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(m_keyPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            throw TAbstractTerminalAPIException(QStringLiteral("Port %1 nelze otevřít").arg(m_keyPort));
        }
        if (m_readyPort > 0) {
            sockaddr_in ready = address;
            ready.sin_port = htons(quint16(m_readyPort));
            ::sendto(fd, "ready", 5, 0, reinterpret_cast<sockaddr*>(&ready), sizeof ready);
        }
        pollfd p { fd, POLLIN, 0 };
        QString key;
        if (::poll(&p, 1, timeoutMS) > 0) {
            char buffer[1024];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                key = QString::fromUtf8(buffer, n);
        }
        ::close(fd);
        return key;
    }

    int m_keyPort = 0;
    int m_readyPort = 0;
    QString m_log;
    int m_templateSize = 0;
    bool m_canContinue = false;
    QHash<QString, int> m_fail;
};

[[maybe_unused]] const bool installed = DriverAPIInstall(TerminalAPIClassOf<TScriptedTerminalAPI>());

} // namespace
