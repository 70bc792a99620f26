/*
 * Runs the UDP server that answers the Zelt terminals. execute checks the options, connects to the
 * database, loads the terminals, stores what earlier agents left in their spools and then enters
 * runServer. There one loop owns the socket: it checks each datagram, asks the repeat filter what
 * to do and gives new requests to the manager's handler threads. Their answers come back through
 * the response queue, whose push wakes the loop, and the loop sends them. It ends on a stop
 * request or a lost database.
 */
#include "terminal-agents/online/ZeltOnlineAgentApp.h"

#include "agents/framework/AgentStatusNotificator.h"
#include "agents/framework/ThreadedDBLogWriter.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/os/Translation.h"
#include "platform/data/ADOConnection.h"
#include "terminal-agents/notification/OnLineNotificationSender.h"
#include "terminal-agents/online/OnLineCanteenEventSender.h"
#include "terminal-agents/online/OnLineDatabaseConnectionTester.h"
#include "terminal-agents/online/OnLineRepeatFilter.h"
#include "terminal-agents/online/OnLineRequest.h"
#include "terminal-agents/online/OnLineRequestManager.h"
#include "terminal-agents/online/OnLineResposeQueue.h"
#include "terminal-agents/online/OnLineThreadedHistoryWriter.h"
#include "terminal-agents/online/TerminalSettingsList.h"
#include "terminal-agents/online/ZeltOnlineUtils.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// In seconds; 0 leaves runServer at its own 120.
std::atomic<int> g_testInterval{0};

const QString kCRLF = QStringLiteral("\r\n");

// The comparison is strict: level 1 passes above(writer, 0) but not above(writer, 1). A null
// writer counts as logging nothing.
bool above(const TAbstractThreadedLogWriter* writer, int level)
{
    return writer && writer->logLevel() > level;
}

// The one IPv4 socket of the main loop on every local address, and the
// descriptor the handlers wake the loop through.
class TUdpServer {
public:
    explicit TUdpServer(int port)
    {
        // Non-blocking, because on Linux poll can report a datagram that the kernel then drops for
        // a bad checksum; a blocking recvfrom would then stop the whole loop.
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_socket < 0)
            fail();
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(std::uint16_t(port));
        if (port < 0 || port > 65535 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            fail();
        // The counter adds up wake-ups until it is read, so several pushes between two rounds of
        // the loop cost one return of poll.
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wake < 0)
            fail();
    }
    ~TUdpServer()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        if (m_wake >= 0)
            ::close(m_wake);
    }
    // Runs on the handler threads. The result of write can be ignored: a full counter refuses it,
    // but then the descriptor is readable and poll returns at once anyway.
    void wake() const
    {
        const std::uint64_t one = 1;
        (void)!::write(m_wake, &one, sizeof one);
    }
    // Waits up to the time for a datagram or a wake-up; size 0 for none.
    int receive(int timeoutMs, QByteArray& datagram, QString& ip, std::uint16_t& port)
    {
        pollfd p[2] = { { m_socket, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
        // A timeout and an interrupted poll both count as nothing received; the caller simply
        // comes round again.
        if (::poll(p, 2, timeoutMs) <= 0)
            return 0;
        // The counter has to be read even when a datagram waits too, or poll would find it
        // readable in each later round and the loop would spin without waiting.
        if (p[1].revents & POLLIN) {
            std::uint64_t count = 0;
            (void)!::read(m_wake, &count, sizeof count);
        }
        if (!(p[0].revents & POLLIN))
            return 0;
        // UDP discards what does not fit, so a longer datagram arrives cut to 2048 bytes and its
        // rest does not show up as another one.
        char buffer[2048];
        sockaddr_in from {};
        socklen_t len = sizeof from;
        const ssize_t got = ::recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // An empty datagram, which UDP permits, is treated like none at all.
        if (got <= 0)
            return 0;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        ip = QString::fromLatin1(text);
        port = ntohs(from.sin_port);
        datagram = QByteArray(buffer, qsizetype(got));
        return int(got);
    }
    // Sends without checking the result, as UDP promises no delivery. When a terminal repeats its
    // packet, the filter's Resend decision sends the stored answer through here again.
    void send(const QByteArray& packet, const QString& ip, std::uint16_t port) const
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        // Text that is no IPv4 address sends nothing and raises nothing.
        if (::inet_pton(AF_INET, ip.toLatin1().constData(), &to.sin_addr) != 1)
            return;
        to.sin_port = htons(port);
        (void)::sendto(m_socket, packet.constData(), std::size_t(packet.size()), 0, reinterpret_cast<sockaddr*>(&to),
                       sizeof to);
    }

private:
    [[noreturn]] static void fail()
    {
        throw Exception(_(QStringLiteral("Chyba při otevření UDP portu: %1")).arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    int m_socket = -1;
    int m_wake = -1;
};

} // namespace

void TZeltOnlineAgentApplication::SetTestIntervalForTests(int seconds)
{
    // Has to be called before runServer starts, which reads the value once for its tester; numbers
    // below 1 keep the usual interval.
    g_testInterval = seconds;
}

TZeltOnlineAgentApplication::TZeltOnlineAgentApplication(const QString& _applicationID, const QString& _CCFFileName,
                                                         const QStringList& arguments)
    : TAbstractAgentApplication(_applicationID, _CCFFileName, arguments)
{
    m_fileLOGWriter = std::make_unique<TThreadedFileLogWriter>(false, agentName(), LOGLevel(), DefaultLogFileName());
}

TZeltOnlineAgentApplication::~TZeltOnlineAgentApplication() = default;

// The value is trimmed first, so " 5 " gives 5, while an empty value or one like "5x" gives the
// default instead of an error.
int TZeltOnlineAgentApplication::integerOption(const char* name, int defaultValue) const
{
    bool ok = false;
    const int value = getCommandLineParameter(QString::fromLatin1(name)).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

int TZeltOnlineAgentApplication::UDPPort() const
{
    // The default of -1 marks a port that was not given or is no number; execute refuses to start
    // with it.
    return integerOption("UDPPort:", -1);
}

int TZeltOnlineAgentApplication::LOGLevel() const
{
    // With the default of 1, execute and runServer write their errors to the file log, but the
    // start, stop and packet messages need level 2.
    return integerOption("LOGLevel:", 1);
}

int TZeltOnlineAgentApplication::threadCount() const
{
    return integerOption("ThreadCount:", 3);
}

QString TZeltOnlineAgentApplication::dataLog() const
{
    return getCommandLineParameter(QStringLiteral("DataLog:"));
}

QString TZeltOnlineAgentApplication::NSHost() const
{
    return getCommandLineParameter(QStringLiteral("NSHost:"));
}

int TZeltOnlineAgentApplication::NSPort() const
{
    return integerOption("NSPort:", 15700);
}

bool TZeltOnlineAgentApplication::ThreadedDataWriting() const
{
    return hasSwitch(QStringLiteral("ThreadedDataWriting"));
}

std::unique_ptr<TAbstractThreadedLogWriter> TZeltOnlineAgentApplication::createLogWriter()
{
    // Made suspended; execute resumes it once the first database connection has been created.
    return std::make_unique<TThreadedDBLogWriter>(true, agentName(), LOGLevel(), databaseConnectionString(),
                                                  applicationID(), userName());
}

QString TZeltOnlineAgentApplication::getHelpText() const
{
    // The defaults named in this text (level 1, 3 threads, port 15700) repeat those in LOGLevel,
    // threadCount and NSPort, so a change there has to be made here too.
    const QString empty = QStringLiteral("\r\n\r\n");
    return _(QStringLiteral("Agent pro on-line komunikaci s Zelt terminály.")) + QStringLiteral(" ver. ") +
           GetOwnFileVersion() + empty + agentName() + QStringLiteral(".exe [-UDPPort:") +
           QStringLiteral("<UDP port>") + QStringLiteral("] [-LOGLevel:") + QStringLiteral("<Log level>") +
           QStringLiteral("] [-ThreadCount:") + _(QStringLiteral("<Počet vláken>")) + QStringLiteral("] [-DataLog:") +
           _(QStringLiteral("<Datový LOG Soubor>")) + QStringLiteral("] [-ThreadedDataWriting] [... ") +
           _(QStringLiteral("ostatní volby")) + QStringLiteral("]") + empty + QStringLiteral("-UDPPort:") +
           QStringLiteral("<UDP port>") + QStringLiteral("\t") +
           _(QStringLiteral("- Určuje UDP port na kterém bude naslouchat on-line server.")) + empty +
           QStringLiteral("-LOGLevel:") + QStringLiteral("<Log level>") + QStringLiteral("\t") +
           QStringLiteral("- Určuje úroveň logování údálostí. 0 - nic se neloguje, 1 - logují se důležité události "
                          "(implicitní), 2 - loguje se vše") +
           empty + QStringLiteral("-ThreadCount:") + _(QStringLiteral("<Počet vláken>")) + QStringLiteral("\t") +
           _(QStringLiteral("- Určuje počet vláken serveru které obsluhují požadavky terminálů (implicitně 3).")) + empty +
           QStringLiteral("-DataLog:") + _(QStringLiteral("<Datový LOG Soubor>")) + QStringLiteral("\t") +
           _(QStringLiteral("- Určuje cestu k Datovému log soboru.")) + empty + QStringLiteral("-NSHost:") +
           QStringLiteral("<Hostitel notification serveru>") + QStringLiteral("\t") +
           _(QStringLiteral("- Určuje hostitele (IP adresu) notification serveru.")) + kCRLF + QStringLiteral("-NSPort:") +
           QStringLiteral("<TCP port notification serveru>") + QStringLiteral("\t") +
           _(QStringLiteral("- Určuje TCP port na kterém naslouchá notification server (implicitně 15700).")) + kCRLF +
           QStringLiteral("-ThreadedDataWriting") + QStringLiteral("\t") +
           _(QStringLiteral("- Určuje že zapisování dat do databáze bude probíhat spožděně v samostatném vlákně!.")) +
           empty + _(QStringLiteral("Ostatní volby:")) + empty + TAbstractAgentApplication::getHelpText();
}

void TZeltOnlineAgentApplication::execute()
{
    TAgentStatusNotificator& n = statusNotificator();
    // Hides the status on every way out, but only if it was shown. It is declared before the try
    // block, so it still exists while the catch block reports an error, and the status goes away
    // after that.
    struct THideStatus {
        TAgentStatusNotificator& n;
        bool shown = false;
        ~THideStatus()
        {
            if (shown)
                n.hideStatus();
        }
    } hide { n };
    try {
        // The options are checked before the status is shown and the database is touched, so a
        // wrong call ends with just the message and result 1.
        if (UDPPort() == -1)
            throw Exception(_(QStringLiteral("Není zadán UDP port!")));
        // Without a handler no request would ever be answered.
        if (threadCount() < 1)
            throw Exception(_(QStringLiteral("Počet vláken obsluhy požadavků musí být alespoň 1!")));
        n.showStatus(1, true, QString());
        hide.shown = true;
        n.setProgressMessage(_(QStringLiteral("Připojování k databázi.")));
        std::unique_ptr<TADOConnection> connection = createAgentConnection();
        if (dbLogWriter())
            static_cast<TThreadObjectList*>(dbLogWriter())->Resume();
        n.setProgressMessage(QStringLiteral("Aktivace Zelt on-line serveru..."));
        TTerminalSettingsList terminals(connection.get());
        {
            // What an agent killed earlier acknowledged but did not store.
            TOnLineThreadedHistoryWriter writer(true, databaseConnectionString(), nullptr, dbLogWriter(), &terminals);
            // The writer is made suspended and not resumed, since the records are written on the
            // connection passed in. This is done before the server starts, so old dispenses are
            // stored before new requests arrive, and it needs the terminals loaded above.
            writer.replaySpools(connection.get());
        }
        // This connection has done its work: the tester and the request manager get the connection
        // string instead.
        connection->Close();
        runServer(terminals);
    } catch (const std::exception& e) {
        // Errors of the start and those that runServer throws at its end meet here. They are not
        // passed on; the agent result 1 and the logs report them.
        const QString text = ExceptionMessage(e);
        n.addToLog(kCRLF + text);
        n.setAgentResult(1);
        if (above(m_fileLOGWriter.get(), 0))
            m_fileLOGWriter->addLogRecord(text, QString());
    }
}

void TZeltOnlineAgentApplication::runServer(TTerminalSettingsList& terminalSettingsList)
{
    TAgentStatusNotificator& n = statusNotificator();
    TAbstractThreadedLogWriter* dbLog = dbLogWriter();
    TThreadedFileLogWriter* fileLog = m_fileLOGWriter.get();
    const int port = UDPPort();
    const int level = LOGLevel();
    const auto logBoth = [&](const QString& text, const QString& comment) {
        if (above(dbLog, 1))
            dbLog->addLogRecord(text, comment);
        if (above(fileLog, 1))
            fileLog->addLogRecord(text, comment);
    };
    const int interval = g_testInterval.load() > 0 ? g_testInterval.load() : 120;
    // Created outside the try block, because the code after it still asks for connectionOK and
    // errorMessage, also when the server failed to start.
    auto tester = std::make_unique<TOnLineDatabaseConnectionTester>(databaseConnectionString(), dbLog, interval);
    QString failure;
    try {
        TOnLineResponseQueue responseQueue;
        TUdpServer server(port);
        // Set before the manager exists, so no handler can push an answer without waking the loop.
        // Locals are destroyed in reverse order, so the manager goes before the server that this
        // lambda refers to.
        responseQueue.onPush = [&server] { server.wake(); };
        // Outlives the handlers, which queue to it.
        std::unique_ptr<TOnLineNotificationSender> notificationSender;
        // Without NSHost the sender stays null, and the manager below then gets a null event
        // sender as well.
        if (!NSHost().isEmpty())
            notificationSender = std::make_unique<TOnLineNotificationSender>(
                dbLog, fileLog, NSHost(), NSPort(), 15000, QStringLiteral("ZELT_ON_LINE"));
        TOnLineNotificationEventSender canteenEvents(notificationSender.get());
        TOnLineRequestManager manager(databaseConnectionString(), ThreadedDataWriting(), tester.get(), dbLog, fileLog,
                                      dataLog(), &responseQueue, threadCount(), &terminalSettingsList,
                                      notificationSender ? &canteenEvents : nullptr);
        const QString active = _(QStringLiteral("Zelt on-line aktivní.")) + QStringLiteral(" (UDP port: ") +
                               QString::number(port) + QStringLiteral(")");
        n.setProgressMessage(active);
        logBoth(active, QString());
        TOnLineRepeatFilter repeats;
        qint64 received = 0;
        // Checked once per round: a stop request or the tester's finding of a lost database ends
        // the loop normally, without an exception.
        while (!n.abortRequest() && tester->connectionOK()) {
            if (n.step())
                break;
            QByteArray datagram;
            QString ip;
            std::uint16_t peerPort = 0;
            // Waits 10 ms at most, so an idle loop soon notices a stop request, while a pushed
            // answer ends the wait early.
            const int size = server.receive(10, datagram, ip, peerPort);
            const QString sender = ip + QLatin1Char(':') + QString::number(peerPort);
            if (size == OnLinePacketSize) {
                ++received;
                // The cast matters where char is signed: a length byte of 0xFF would read as -1
                // and pass the limit below, but as unsigned it is 255.
                const int dataLength = std::uint8_t(datagram[0]);
                // A damaged datagram does not count as the sender's latest:
                // its clean repeat is handled.
                if (dataLength > OnLineMaxDataLength) {
                    logBoth(_(QStringLiteral("Přijat paket s chybnou délkou dat (%1) z %2 !")).arg(dataLength).arg(sender),
                            _(QStringLiteral("Velikost přijatého paketu: %1.")).arg(size));
                } else if (!isPacketValid(datagram)) {
                    logBoth(_(QStringLiteral("Přijat paket s chybným kontrolním součtem z %1 !")).arg(sender), QString());
                } else {
                    QByteArray answer;
                    // The filter knows a request by sender and packet ID. Each Handle has to be
                    // followed by one call of answered or failed for that pair: failed at once if
                    // the manager refuses it, otherwise one of the two when its response is popped
                    // below.
                    switch (repeats.received(sender, getPacketID(datagram), answer)) {
                    case TOnLineRepeatFilter::TDecision::Resend:
                        server.send(answer, ip, peerPort);
                        break;
                    case TOnLineRepeatFilter::TDecision::Ignore:
                        break;
                    case TOnLineRepeatFilter::TDecision::Handle:
                        if (!manager.addRequest(ip, peerPort, datagram)) {
                            // A refused request never reaches the response queue, so the filter
                            // has to be told here that no answer will come.
                            repeats.failed(sender, getPacketID(datagram));
                            logBoth(_(QStringLiteral(
                                        "Přijat paket z %1 nelze zpracovat: příliš mnoho čekajících požadavků!"))
                                        .arg(sender),
                                    QString());
                        } else if (level > 1) {
                            // Byte 1 is shown as two hexadecimal digits: 10 becomes "0A". This
                            // line appears only from level 2, and only for requests the manager
                            // took.
                            n.setProgressMessage(active + QStringLiteral(" ") + _(QStringLiteral("Přijat pořadavek: 0x")) +
                                                 QString::number(std::uint8_t(datagram[1]), 16)
                                                     .toUpper()
                                                     .rightJustified(2, QLatin1Char('0')) +
                                                 QStringLiteral(" z ") + sender + QStringLiteral(" ") +
                                                 _(QStringLiteral("Celkem přijato paketů: ")) + QString::number(received));
                        }
                        break;
                    }
                }
            } else if (size != 0) {
                // Size 0 means that nothing came in this round, so only a real datagram of another
                // length is logged.
                logBoth(_(QStringLiteral("Přijat paket chybné velikosti z %1 !")).arg(sender),
                        _(QStringLiteral("Velikost přijatého paketu: %1.")).arg(size));
            }
            // Takes out everything queued, since one wake-up may stand for several answers. The
            // wake-up counter was read before this, in receive, so an answer pushed after the last
            // pop wakes the next round and is not left waiting.
            while (TOnLineRequest* done = responseQueue.popResponse()) {
                // Has to be built just like sender above, "ip:port", or the filter would not find
                // the request it let through.
                const QString to = done->peerIP + QLatin1Char(':') + QString::number(done->peerPort);
                if (done->answered) {
                    server.send(done->responsePacket, done->peerIP, done->peerPort);
                    // The answer is kept for the filter, which can hand it out again when the
                    // terminal repeats the packet.
                    repeats.answered(to, done->packetID, done->responsePacket);
                } else {
                    repeats.failed(to, done->packetID);
                }
                // popResponse hands the request over, so it is deleted here once its packet and
                // addresses are no longer needed.
                delete done;
            }
        }
        tester->Terminate();
    } catch (const std::exception& e) {
        // Kept for the end instead of being passed on now, so that the final messages are set and
        // the tester is destroyed first; the throw below then takes the text to the catch block of
        // execute.
        failure = ExceptionMessage(e);
    }
    QString message = _(QStringLiteral("Zelt on-line neaktivní."));
    n.setProgressMessage(message);
    // A lost database ends the loop without an exception, so the agent result has to be set here.
    // The error goes to the file log from level 1 on.
    if (!tester->connectionOK()) {
        n.setAgentResult(1);
        n.addToLog(tester->errorMessage());
        message += QStringLiteral(" ") + _(QStringLiteral("Chyba spojení k databázi."));
        n.setProgressMessage(message);
        if (above(fileLog, 0))
            fileLog->addLogRecord(tester->errorMessage(), message);
    }
    n.setFinalMessage(message);
    if (above(dbLog, 1))
        dbLog->addLogRecord(message, QString());
    // Comes after the last use of errorMessage and before the throw, so the tester is gone on both
    // ways out.
    tester.reset();
    if (!failure.isEmpty())
        throw Exception(failure);
}

int RunZeltOnlineAgent(int argc, char** argv, const std::function<void(TZeltOnlineAgentApplication&)>& prepare)
{
    return RunAgentProgram(argc, argv, _(QStringLiteral("Zelt on-line agent")),
                           [&](const QString& applicationID, const QString& ccfFileName) {
                               auto agent = std::make_unique<TZeltOnlineAgentApplication>(applicationID, ccfFileName);
                               // The callback is optional. It gets the finished agent before
                               // RunAgentProgram does, so it can still change settings ahead of
                               // the run.
                               if (prepare)
                                   prepare(*agent);
                               return agent;
                           });
}
