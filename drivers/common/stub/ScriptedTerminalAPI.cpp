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
//   Unsupported=a,b    the named capability queries answer false (the others
//                      true)
//   OrderRecordType=n  the record type ordersAreSupported answers (2)
//   TemplateRequired=0 userInformaitonsAreSupported asks for no templates
//   ThreadedWriting=b  the answer of the three begin-receiving calls (by
//                      default true for log messages, false for records)
//   Records=file       order ('#') and dispense ('$') records are delivered
//                      from the file's history text lines; a delivered line
//                      is removed from the file at the next receive call or
//                      at the end of receiving, as a terminal removes what
//                      was acknowledged
//   LogMessages=n      beginLOGMessagesReceiving reports n messages (1)
//   LogComment=text    the comment of each log message ("Komentář"); "*n"
//                      makes it n characters long
//   FailAt=a@n,b@m     the n-th call of a (counted from 1) fails
//   HoldAt=a@n:file    the n-th call of a first creates file.held, then
//                      waits until file exists
//   FailOnce=a:file    a fails while file does not exist, and creates it when
//                      it fails: across registrations, only the first call
//                      fails
//   RefuseExchange=n,m the n-th exchange record (counted from 1) is refused,
//                      every other one taken; without it deletions are
//                      refused
#include "drivers/common/DriverAPI.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTime>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Seventeen significant digits let a double be read back from the log exactly, so logged times can
// be compared without rounding.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Waits until the file exists, woken by the file system rather than by a
// clock.
void waitForFile(const QString& path)
{
    // The folder is watched, since the file itself may not exist yet. The watch is set before the
    // first existence check: a file that appears between the check and read() leaves an event
    // queued, so read() returns at once and the loop looks again.
    const QFileInfo info(path);
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0)
        throw TAbstractTerminalAPIException(QStringLiteral("Nelze sledovat složku"));
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    ::inotify_add_watch(fd, folder.constData(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    char buffer[4096];
    while (!QFileInfo::exists(path)) {
        if (::read(fd, buffer, sizeof buffer) < 0 && errno != EINTR)
            break;
    }
    ::close(fd);
}

// "a@n" items of a parameter value.
QHash<QString, QSet<int>> occurrences(const QString& value)
{
    // "sendOrder@2,sendOrder@5" gives sendOrder the set {2, 5}. An item without exactly one @ is
    // skipped, and a number that does not parse becomes 0, which matches no call because call()
    // counts from 1.
    QHash<QString, QSet<int>> result;
    for (const QString& item : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.trimmed().split(QLatin1Char('@'));
        if (parts.size() == 2)
            result[parts[0]].insert(parts[1].toInt());
    }
    return result;
}

TDateTime dayOf(const QString& text)
{
    return EncodeDateTime(QDate::fromString(text, QStringLiteral("yyyyMMdd")));
}

// A terminal whose behaviour is set by its registration parameters. Apart from the destructor,
// each override passes through call(), directly or by way of supported(), which logs the operation
// and may then hold it or make it throw. A few out values are written earlier, and so are set even
// when call() throws. The counters and remaining failures belong to one instance, so a new
// registration starts them afresh.
class TScriptedTerminalAPI : public TAbstractTerminalAPI {
public:
    using TAbstractTerminalAPI::TAbstractTerminalAPI;

    static const char* ClassName() { return "TScriptedTerminalAPI"; }
    static QString getDeafutParams() { return QStringLiteral("KeyPort=0\r\nCallLog=\r\n"); }
    static QString getNameOfParamsEditorLibrary() { return QStringLiteral("libStub_PE_R.so"); }

    // Writes to the log directly: call() may throw, and an exception leaving a destructor ends the
    // process. The line appears when the last reference to the instance goes, which can be later
    // than its removal from the list.
    ~TScriptedTerminalAPI() override { log("unRegisterTerminal", {}); }

    // Parses the script before the registration itself is reported through call(), so CallLog,
    // Fail, FailAt, HoldAt and FailOnce already apply to registerTerminal.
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
            // Fail=a,b*2 stores a as -1, failing without limit, and b as 2, the failures still to
            // come. A count of 0, or one that is not a number, causes no failure.
            const QStringList parts = item.trimmed().split(QLatin1Char('*'));
            m_fail.insert(parts[0], parts.size() > 1 ? parts[1].toInt() : -1);
        }
        for (const QString& item :
            parameterValue(QStringLiteral("Unsupported"), list).split(QLatin1Char(','), Qt::SkipEmptyParts))
            m_unsupported.insert(item.trimmed());
        m_orderRecordType = getIntegerParameter(QStringLiteral("OrderRecordType"), list, 2, -1, -1);
        m_templateRequired = getBooleanParameter(QStringLiteral("TemplateRequired"), list, true);
        // Three states are needed, because log messages and records have different defaults:
        // m_threaded stays at -1 unless the parameter is given, then becomes 1 or 0.
        const QString threaded = parameterValue(QStringLiteral("ThreadedWriting"), list);
        if (!threaded.isEmpty())
            m_threaded = getBooleanParameter(QStringLiteral("ThreadedWriting"), list, false) ? 1 : 0;
        m_records = parameterValue(QStringLiteral("Records"), list);
        m_logMessages = getIntegerParameter(QStringLiteral("LogMessages"), list, 1, 0, -1);
        m_logComment = parameterValue(QStringLiteral("LogComment"), list);
        // "*5" becomes "kkkkk"; a text that does not start with an asterisk is taken as it is.
        if (m_logComment.isEmpty())
            m_logComment = QStringLiteral("Komentář");
        else if (m_logComment.startsWith(QLatin1Char('*')))
            m_logComment = QString(m_logComment.mid(1).toInt(), QLatin1Char('k'));
        m_failAt = occurrences(parameterValue(QStringLiteral("FailAt"), list));
        for (const QString& item :
            parameterValue(QStringLiteral("HoldAt"), list).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Only the first colon separates, so the file's path may contain colons, but not
            // commas, which end an item. "sendOrder@3:/tmp/go" makes the third sendOrder wait for
            // /tmp/go. Items without a colon or without exactly one @ before it are left out.
            const int colon = item.indexOf(QLatin1Char(':'));
            const QStringList parts = item.left(colon).trimmed().split(QLatin1Char('@'));
            if (colon > 0 && parts.size() == 2)
                m_holdAt[parts[0]].insert(parts[1].toInt(), item.mid(colon + 1).trimmed());
        }
        const QString once = parameterValue(QStringLiteral("FailOnce"), list);
        if (once.contains(QLatin1Char(':'))) {
            m_failOnceCall = once.section(QLatin1Char(':'), 0, 0).trimmed();
            m_failOnceFile = once.section(QLatin1Char(':'), 1).trimmed();
        }
        const QString refuse = parameterValue(QStringLiteral("RefuseExchange"), list);
        // Remembered apart from the set, because giving the parameter changes the rule:
        // RefuseExchange=0 refuses nothing, as numbers start at 1, while leaving it out refuses
        // deletions.
        m_refuseGiven = !refuse.isEmpty();
        for (const QString& n : refuse.split(QLatin1Char(','), Qt::SkipEmptyParts))
            m_refuse.insert(n.trimmed().toInt());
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
        // A scripted hold or failure takes effect before the port is opened, and time spent held
        // does not count against the time-out.
        call("readCurrentKeyID", { QString::number(timeoutMS), flag(showSplash) });
        return receiveKey(timeoutMS);
    }
    void readCurrentTemplate(std::uint8_t* templateBuff, std::int32_t& templateSize) override
    {
        call("readCurrentTemplate", {});
        // The bytes run from 0 to 250 and start again, so byte 251 is 0 and byte 252 is 1. The
        // caller's buffer has to hold m_templateSize bytes.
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
        templateRequired = m_templateRequired;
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
        // The template is logged as its length and the sum of its bytes instead of its content:
        // bytes 1, 2 and 3 give 3 and 6. A null buffer gives the sum 0, while the size is logged
        // as passed.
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
        orderRecordType = m_orderRecordType;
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
        // call() has already counted this record, so the counter holds its number.
        // RefuseExchange=2 returns false for the second record and true for the first and third,
        // deletions included. The count is not reset between exchanges, so it runs on through the
        // whole registration.
        if (m_refuseGiven)
            return !m_refuse.contains(m_counts.value(QStringLiteral("sendExchangeOrder")));
        return !deleteOrder;
    }
    void endOfExchangeOrdersSending() override { call("endOfExchangeOrdersSending", {}); }

    bool LOGMessagesSupported() override { return supported("LOGMessagesSupported"); }
    int beginLOGMessagesReceiving(bool& threadedWriting) override
    {
        call("beginLOGMessagesReceiving", {});
        // -1 counts as true here and as false in the two record calls, which test for 1; that
        // gives each its own default.
        threadedWriting = m_threaded != 0;
        m_logDelivered = 0;
        return m_logMessages;
    }
    bool receiveLOGMessage(QString& inTerminalID, QString& description, QString& category, QString& comment) override
    {
        call("receiveLOGMessage", {});
        // Counted only after call() has returned, so a failed receive uses up no message and the
        // next one delivers it.
        ++m_logDelivered;
        inTerminalID = terminalID();
        description = m_logDelivered > 1 ? QStringLiteral("Popis %1").arg(m_logDelivered) : QStringLiteral("Popis");
        category = QStringLiteral("Kategorie");
        comment = m_logComment;
        return m_logDelivered >= m_logMessages;
    }
    void endLOGMessagesReceiving() override { call("endLOGMessagesReceiving", {}); }

    bool ordersReceivingSupported() override { return supported("ordersReceivingSupported"); }
    int beginOfOredrsReceiving(bool& threadedWriting) override
    {
        call("beginOfOredrsReceiving", {});
        threadedWriting = m_threaded == 1;
        // Without Records a single fixed record is announced. With it, the lines of this kind
        // still in the file are counted: three # and two $ lines give 3 here and 2 for dispenses.
        return m_records.isEmpty() ? 1 : int(pendingLines(QLatin1Char('#')).size());
    }
    bool receiveOfOrderRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem, std::int32_t& menuType,
        std::int32_t& menuCount, TDateTime& day, TDateTime& timestamp, std::int32_t& overrideSameMealType,
        bool& afterErrorCanContinue) override
    {
        afterErrorCanContinue = m_canContinue;
        if (!m_records.isEmpty()) {
            // Asking for the next record acknowledges the one before. This must come first:
            // pendingLines() would otherwise find the old line still in the file and deliver it
            // again.
            acknowledge();
            const QStringList lines = pendingLines(QLatin1Char('#'));
            if (lines.isEmpty()) {
                call("receiveOfOrderRecord", {});
                throw TAbstractTerminalAPIException(QStringLiteral("Žádný další záznam"));
            }
            // Remembered before call(), so a line whose receive fails there counts as delivered
            // too, and the next receive or the end removes it.
            m_delivered = lines.first();
            call("receiveOfOrderRecord", { m_delivered });
            // Field 0 is the kind mark. "#;T1;K5;7;2;1" gives terminal T1, key K5, menu item 7,
            // menu type 2 and count 1. value() returns an empty text for a field that is absent,
            // and toInt() makes that 0.
            const QStringList f = m_delivered.split(QLatin1Char(';'));
            inTerminalID = f.value(1);
            keyID = f.value(2);
            menuItem = f.value(3).toInt();
            menuType = f.value(4).toInt();
            menuCount = f.value(5).toInt();
            day = dayOf(f.value(6));
            timestamp = dayOf(f.value(7)) + EncodeDateTime(DateTimeBaseDate(), QTime::fromString(f.value(8), QStringLiteral("HH:mm:ss")));
            overrideSameMealType = f.value(9).toInt();
            return lines.size() == 1;
        }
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
    void endOfOrderReceiving() override
    {
        // Done before call(), so the last record leaves the file even when ending the receiving is
        // scripted to fail.
        acknowledge();
        call("endOfOrderReceiving", {});
    }

    bool dispenseReceivingSupported() override { return supported("dispenseReceivingSupported"); }
    int beginOfDispenseReceiving(bool& threadedWriting) override
    {
        call("beginOfDispenseReceiving", {});
        threadedWriting = m_threaded == 1;
        return m_records.isEmpty() ? 1 : int(pendingLines(QLatin1Char('$')).size());
    }
    bool receiveOfDispenseRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem, std::int32_t& menuType,
        std::int32_t& menuCount, TDateTime& day, TDateTime& timestamp, bool& successful,
        bool& afterErrorCanContinue) override
    {
        afterErrorCanContinue = m_canContinue;
        if (!m_records.isEmpty()) {
            // The same steps as for orders, on the $ lines. m_delivered is shared by both kinds,
            // so a dispense receive also acknowledges an order line that was delivered last and is
            // still waiting.
            acknowledge();
            const QStringList lines = pendingLines(QLatin1Char('$'));
            if (lines.isEmpty()) {
                call("receiveOfDispenseRecord", {});
                throw TAbstractTerminalAPIException(QStringLiteral("Žádný další záznam"));
            }
            m_delivered = lines.first();
            call("receiveOfDispenseRecord", { m_delivered });
            const QStringList f = m_delivered.split(QLatin1Char(';'));
            inTerminalID = f.value(1);
            keyID = f.value(2);
            menuItem = f.value(3).toInt();
            menuType = f.value(4).toInt();
            menuCount = f.value(5).toInt();
            day = dayOf(f.value(6));
            timestamp = dayOf(f.value(7)) + EncodeDateTime(DateTimeBaseDate(), QTime::fromString(f.value(8), QStringLiteral("HH:mm:ss")));
            // Field 9 is not read for a dispense. Only an exact "0" in field 10 means failure, so
            // a line that ends earlier counts as successful.
            successful = f.value(10) != QLatin1String("0");
            return lines.size() == 1;
        }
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
    void endOfDispenseReceiving() override
    {
        acknowledge();
        call("endOfDispenseReceiving", {});
    }

private:
    // The query is logged and counted under its own name like the other operations, so Fail and
    // HoldAt work on it too. Unsupported=menuSupported makes that one answer false.
    bool supported(const char* name)
    {
        call(name, {});
        return !m_unsupported.contains(QLatin1String(name));
    }

    QStringList fileLines() const
    {
        QFile file(m_records);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QStringList pendingLines(QChar kind) const
    {
        QStringList result;
        for (QString line : fileLines()) {
            line = line.trimmed();
            if (line.startsWith(kind))
                result << line;
        }
        return result;
    }

    // The record delivered last leaves the file: the host asked for more, or
    // ended the receiving.
    void acknowledge()
    {
        // Empty when nothing was delivered since the last acknowledgement, so a repeated call does
        // nothing.
        if (m_delivered.isEmpty())
            return;
        QStringList lines = fileLines();
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].trimmed() == m_delivered) {
                // Only the first match goes, so of two equal lines the second remains as a record
                // of its own. Lines of the other kind are written back with the rest.
                lines.removeAt(i);
                break;
            }
        m_delivered.clear();
        // Replaced whole, as a terminal's memory is: a host killed meanwhile
        // finds the records either before or after the change.
        QSaveFile file(m_records);
        if (file.open(QIODevice::WriteOnly)) {
            file.write((lines.join(QLatin1Char('\n')) + (lines.isEmpty() ? QString() : QStringLiteral("\n"))).toUtf8());
            file.commit();
        }
    }

    // The arguments come by value, since they are changed here. The backslash is replaced first:
    // done last, it would double the ones just put in, and a line feed would end up as \\n instead
    // of \n.
    void log(const char* name, QStringList arguments)
    {
        // One line per call: the line ends inside a text are written escaped.
        for (QString& a : arguments)
            a.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        if (!m_log.isEmpty()) {
            // Opened for appending and closed at each call, so the line is written out before the
            // operation goes on, and several instances can share one log.
            QFile file(m_log);
            if (file.open(QIODevice::Append | QIODevice::Text))
                file.write(
                    (QLatin1String(name) + QLatin1Char('(') + arguments.join(QLatin1Char('|')) + QStringLiteral(")\n"))
                        .toUtf8());
        }
    }

    // The step the operations have in common. The call is logged first, so held and failing ones
    // are in the log; then it is counted, held if HoldAt names this occurrence, and checked
    // against FailAt, FailOnce and Fail in that order. Because of the order, a call that FailAt or
    // FailOnce stops does not use up one of Fail's failures.
    void call(const char* name, const QStringList& arguments)
    {
        log(name, arguments);
        const QString key = QLatin1String(name);
        const int occurrence = ++m_counts[key];
        const auto hold = m_holdAt.constFind(key);
        if (hold != m_holdAt.constEnd() && hold->contains(occurrence)) {
            const QString file = hold->value(occurrence);
            // The .held file shows the outside that the call has arrived. It is made before the
            // wait, so a test can act in between and then create the file that releases the call.
            QFile held(file + QStringLiteral(".held"));
            if (held.open(QIODevice::WriteOnly))
                held.close();
            waitForFile(file);
        }
        if (m_failAt.value(key).contains(occurrence))
            throw TAbstractTerminalAPIException(QStringLiteral("%1 selhalo").arg(key));
        // The file is the memory here and outlives the instance: the first failure creates it, and
        // later registrations find it and pass. Without FailOnce the name is empty and equals no
        // operation.
        if (key == m_failOnceCall && !QFileInfo::exists(m_failOnceFile)) {
            QFile mark(m_failOnceFile);
            if (mark.open(QIODevice::WriteOnly))
                mark.close();
            throw TAbstractTerminalAPIException(QStringLiteral("%1 selhalo").arg(key));
        }
        auto it = m_fail.find(key);
        if (it == m_fail.end() || it.value() == 0)
            return;
        // b*2 goes from 2 to 1 and from 1 to 0, throwing both times, and the third call passes. A
        // value of -1 is left alone and fails each time.
        if (it.value() > 0)
            --it.value();
        throw TAbstractTerminalAPIException(QStringLiteral("%1 selhalo").arg(key));
    }

    // Waits for at most one datagram. A port of 0, a time-out, a failed receive and an empty
    // datagram give an empty key; failing to open the port throws.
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
        // Sent only after bind(): from then on the kernel queues an arriving datagram, so a key
        // sent in reply is kept even if poll() has not started yet.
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
    QSet<QString> m_unsupported;
    int m_orderRecordType = 2;
    bool m_templateRequired = true;
    int m_threaded = -1; // -1: the calls' own defaults
    QString m_records;
    // The trimmed line handed out last and not yet acknowledged; empty when there is none.
    QString m_delivered;
    int m_logMessages = 1;
    int m_logDelivered = 0;
    QString m_logComment;
    QHash<QString, QSet<int>> m_failAt;
    QHash<QString, QHash<int, QString>> m_holdAt;
    QString m_failOnceCall, m_failOnceFile;
    bool m_refuseGiven = false;
    QSet<int> m_refuse;
    // Calls so far for each operation of this instance; FailAt, HoldAt and RefuseExchange go by
    // these numbers.
    QHash<QString, int> m_counts;
};

// Runs when the library is loaded, as part of its static initialization, and so hands the class
// over before dlopen() returns. Nothing here reads the constant; it exists for the call that gives
// it its value.
[[maybe_unused]] const bool installed = DriverAPIInstall(TerminalAPIClassOf<TScriptedTerminalAPI>());

} // namespace
