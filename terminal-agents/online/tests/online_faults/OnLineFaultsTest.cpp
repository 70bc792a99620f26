// The cases of the kill test programs: three terminals send their dispense
// events while the agent is killed with SIGKILL at held points of its write
// path and started again on the same port. A restarted agent remembers no
// packet IDs, so the terminals' repeats are handled again: only the duplicate
// test and the spool keep a dispense from being stored twice or lost.
#include "OnLineTerminalSimulator.h"
#include "terminal-agents/online/tests/OnLineTestSeed.h"

#include "database/DatabaseConnectionParameters.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/AgentExecutor.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

using namespace refektatest;
using namespace onlinetest;
using Sim = OnLineTerminalSimulator;

namespace {

// Three terminals with twenty events each give sixty diners, one for each event, so the rows of a
// diner show what became of one event.
constexpr int Terminals = 3;
constexpr int EventsPerTerminal = 20;
const QDate Day(2024, 3, 5);

// One dispense event and what it should leave behind: as many pick-ups as its count, and as many
// linked orders as the smaller of count and orders.
struct TKillEvent {
    TEmployment employment;
    QByteArray card;
    int count = 1;
    int orders = 0;
};

} // namespace

class OnLineFaultsTest : public QObject {
    Q_OBJECT

public:
    // The flag adds the agent's switch for threaded data writing and selects the points at which
    // it is held.
    explicit OnLineFaultsTest(bool threaded) : m_threaded(threaded) {}

private slots:
    void initTestCase();
    void killedMidRun();

private:
    std::unique_ptr<TAgentExecutor> launch(const QString& hold);
    bool m_threaded;
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    std::vector<TKillEvent> m_events;
    QTemporaryDir m_dir;
    QString m_fifo;
    // Chosen once and used for every start, so the terminals keep sending to the same place across
    // the restarts.
    std::uint16_t m_port = 0;
};

void OnLineFaultsTest::initTestCase()
{
    m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
    c = m_f->createOrSkip(__FILE__, __LINE__);
    if (!c)
        return;
    // One transaction around the whole seed, committed after the last diner.
    c->BeginTrans();
    for (int p = 1; p <= Terminals; ++p) {
        const QString code = QStringLiteral("K%1").arg(p);
        // Open from 0:00 to 23:59, because some of the events carry midnight as their time.
        seedDispensingPoint(*m_f, code, p, QTime(0, 0), QTime(23, 59));
    }
    const int item = m_f->itemAt(Day, QStringLiteral("OB"), 1);
    for (int i = 0; i < Terminals * EventsPerTerminal; ++i) {
        TKillEvent ev;
        // The running number makes the keys unique: event 7 gets 9401000007, personal number 6007
        // and card AE00000007.
        ev.employment = { QStringLiteral("94010%1").arg(i, 5, 10, QLatin1Char('0')),
                          QStringLiteral("6%1").arg(i, 3, 10, QLatin1Char('0')), QDate(2020, 1, 1) };
        ev.card = QByteArray::fromHex(QByteArray("AE000") + QByteArray::number(i).rightJustified(5, '0'));
        // Counts alternate between 1 and 2 while orders run through 0, 1 and 2, so six events in a
        // row cover every pairing. Event 3 takes two meals without an order, event 2 one meal with
        // two orders.
        ev.count = 1 + i % 2;
        ev.orders = i % 3; // some diners have fewer open orders than meals
        seedCardHolder(*m_f, ev.employment, QStringLiteral("%1").arg(i), ev.card, 9500 + i, QStringLiteral("K%1").arg(i));
        for (int o = 0; o < ev.orders; ++o)
            m_f->order(ev.employment, item);
        m_events.push_back(ev);
    }
    c->CommitTrans();
}

// Starts the agent with the given hold, or with none for an empty text. The settings travel in the
// environment, which the new process copies when it starts, so they must be set before the launch
// and the hold can be cleared right after it.
std::unique_ptr<TAgentExecutor> OnLineFaultsTest::launch(const QString& hold)
{
    QStringList arguments { QStringLiteral("-master"), QStringLiteral("-UDPPort:%1").arg(m_port),
                            QStringLiteral("-ThreadCount:3"), QStringLiteral("-NCUR") };
    if (m_threaded)
        arguments << QStringLiteral("-ThreadedDataWriting");
    qputenv("REFEKTA_COMMON_DATA", m_dir.path().toUtf8());
    // Seventeen digits carry a double over without loss, and each start sees the same noon.
    qputenv("REFEKTA_TEST_NOW", QByteArray::number(EncodeDateTime(Day, QTime(12, 0)), 'g', 17));
    qputenv("REFEKTA_TEST_HOLD", hold.toLatin1());
    qputenv("REFEKTA_TEST_HOLD_FIFO", m_fifo.toLocal8Bit());
    auto e = std::make_unique<TAgentExecutor>(QStringLiteral("Refekta_Agent_ZeltOnline"), arguments, m_dir.path());
    e->setStatusReadTimeout(60000);
    e->launchAgent(true, false, 1);
    qunsetenv("REFEKTA_TEST_HOLD");
    qunsetenv("REFEKTA_COMMON_DATA");
    return e;
}

// Lets the terminals send without a break while the agent is killed at one hold after another,
// then starts it once more to finish, stops it in the regular way and counts the rows in the
// database.
void OnLineFaultsTest::killedMidRun()
{
    if (!c)
        QSKIP("no database");
    QString copy;
    // The agents work on a copy of the seeded database, which is deleted at the end.
    const QString cs = m_f->database().detachedCopy(copy);
    {
        auto ccf = TGConfigurationContainer::Create();
        auto parameters =
            TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true), QString());
        parameters->setConnectionType(2);
        parameters->SetSQLConnectionString(cs);
        // Saved in the folder that launch() passes as the common data folder, where the agent
        // finds its database settings.
        ccf->saveToFile(m_dir.filePath(QStringLiteral("REFEKTA.CCF")));
    }
    const QString agent = m_dir.filePath(QStringLiteral("Refekta_Agent_ZeltOnline"));
    QVERIFY(QFile::copy(QStringLiteral(REFEKTA_ONLINE_AGENT), agent));
    QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_ONLINE_AGENT)));
    m_fifo = m_dir.filePath(QStringLiteral("hold.fifo"));
    QVERIFY(::mkfifo(m_fifo.toLocal8Bit().constData(), 0600) == 0);
    // The reading end has to be opened first: opening a FIFO for writing without blocking fails as
    // long as nobody reads it. Close-on-exec keeps both ends out of the agents.
    const int held = ::open(m_fifo.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A writer of our own keeps the FIFO from reporting a hang-up.
    const int keep = ::open(m_fifo.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(held >= 0 && keep >= 0);
    m_port = freePort();

    // The fixture may bring pick-ups of its own, so the final total is compared with this number
    // plus the expected ones.
    int before = 0;
    {
        TADOConnection check;
        check.setConnectionString(cs);
        check.Open();
        QSqlQuery q(check.Database());
        QVERIFY(q.exec(QStringLiteral("select count(*) from PuvodniOdber")) && q.next());
        before = q.value(0).toInt();
        check.Close();
    }

    // The holds, each at the j-th pass of its point; the agent is killed at
    // each and started again.
    const QStringList holds = m_threaded ? QStringList { QStringLiteral("spool:4"), QStringLiteral("obnova:1"),
                                                         QStringLiteral("duplicita:6"), QStringLiteral("spool:9") }
                                         : QStringList { QStringLiteral("duplicita:4"), QStringLiteral("zapsano:7"),
                                                         QStringLiteral("duplicita:9") };
    // Each terminal thread writes to its own list and the lists are read after the joins, so no
    // lock is needed.
    std::vector<QStringList> failures(Terminals);
    std::vector<std::thread> threads;
    bool started = false;
    for (const QString& hold : holds) {
        auto e = launch(hold);
        // The terminals start with the first agent only and run on through the kills, repeating
        // what was not answered.
        if (!started) {
            started = true;
            for (int p = 0; p < Terminals; ++p)
                threads.emplace_back([&, p] {
                    Sim t(p + 1);
                    if (!t.open() || !t.setAgent(QStringLiteral("127.0.0.1"), m_port)) {
                        failures[p] << QStringLiteral("no socket");
                        return;
                    }
                    t.setRetry(200, 300); // repeated every 200 ms, at most 60 s
                    for (int k = 0; k < EventsPerTerminal; ++k) {
                        const int i = p * EventsPerTerminal + k;
                        const TKillEvent& ev = m_events[i];
                        // some events fall at midnight
                        const Sim::Moment at = k % 5 == 0 ? Sim::Moment { 2024, 3, 5, 0, 0, 0 }
                                                          : Sim::Moment { 2024, 3, 5, 12, k, p };
                        // The terminal's number sits above the lower 16 bits, so no two events
                        // share an ID: the fifth event of the second terminal gets 0x00020005.
                        const std::uint32_t id = (std::uint32_t(p + 1) << 16) + std::uint32_t(k + 1);
                        const auto answer = t.exchange(Sim::dispense(2, ev.card, at, 1, 1, std::uint8_t(ev.count), id));
                        // An event counts as done only if the acknowledgement carries its own ID
                        // and matches to the byte; anything else is noted, and the thread goes on
                        // with the next one.
                        if (!answer)
                            failures[p] << QStringLiteral("event %1 unacknowledged").arg(i);
                        else if (*answer != Sim::frame(QByteArray::fromHex("06E0020000000000"), id))
                            failures[p] << QStringLiteral("event %1: %2").arg(i).arg(QString::fromLatin1(answer->toHex(' ')));
                    }
                });
        }
        // Told through the FIFO; a signal to the test does not end the wait.
        QDeadlineTimer deadline(30000);
        bool reached = false;
        // Waits up to 30 seconds for a hold. A poll interrupted by a signal is repeated with the
        // time left, any other error ends the wait.
        while (!reached && !deadline.hasExpired()) {
            pollfd w { held, POLLIN, 0 };
            const int r = ::poll(&w, 1, int(deadline.remainingTime()));
            reached = r == 1 && (w.revents & POLLIN);
            if (r < 0 && errno != EINTR)
                break;
        }
        char buffer[64];
        // Empties the FIFO, so that a byte from this hold is not taken for the next one. With the
        // writer still open the read ends with an error instead of blocking.
        while (::read(held, buffer, sizeof buffer) > 0) {
        }
        e->killAgent(false);
        // The killed agent's channel is broken: nothing more is read from it.
        try {
            e.reset();
        } catch (const std::exception&) {
        }
        if (!reached) {
            // the terminals give up once their attempts run out
            for (auto& th : threads)
                th.join();
            QFAIL(qPrintable(QStringLiteral("the hold %1 was not reached").arg(hold)));
        }
    }
    // The last start has no hold. It handles what the terminals still repeat, and the abort is
    // sent only once they are done.
    auto e = launch(QString());
    for (auto& th : threads)
        th.join();
    e->sendAbortRequest();
    do
        e->loadStatusFormAgent();
    while (e->status()->isRunning());
    e->closeAgentCommunication();
    const int exitCode = e->getAgentExitCode(true);
    ::close(held);
    ::close(keep);
    QStringList all;
    for (const QStringList& f : failures)
        all << f;
    QVERIFY2(all.isEmpty(), qPrintable(all.join(QLatin1Char('\n'))));
    // The last agent has to end by the abort request, with the exit code that belongs to it.
    QCOMPARE(exitCode, 2);

    TADOConnection check;
    check.setConnectionString(cs);
    check.Open();
    QSqlQuery q(check.Database());
    int expected = 0;
    for (const TKillEvent& ev : m_events) {
        expected += ev.count;
        // Fewer rows than the count mean a lost dispense, more mean that a repeat was stored
        // again.
        QVERIFY(q.exec(QStringLiteral("select count(*) from PuvodniOdber where RC = '%1'").arg(ev.employment.RC)) &&
                q.next());
        QVERIFY2(q.value(0).toInt() == ev.count, qPrintable(ev.employment.RC + QStringLiteral(": ") + q.value(0).toString()));
        // each order consumed by one pick-up at most, in PoradiVydani order
        QVERIFY(q.exec(QStringLiteral("select IDPuvodnihoOdberu from ObjednaneJidlo where RC = '%1' "
                                      "order by PoradiVydani, ID")
                           .arg(ev.employment.RC)));
        QList<QVariant> links;
        while (q.next())
            links << q.value(0);
        // With one meal and two orders the first order is linked and the second stays open. With
        // two meals and one order the second pick-up has no order.
        const int linked = std::min(ev.count, ev.orders);
        for (int o = 0; o < links.size(); ++o)
            QVERIFY2(links[o].isNull() == (o >= linked), qPrintable(ev.employment.RC));
        if (linked == 2)
            QVERIFY(links[0] != links[1]);
    }
    // no pick-up without its event
    QVERIFY(q.exec(QStringLiteral("select count(*) from PuvodniOdber")) && q.next());
    // The sixty events ask for 90 meals, thirty times one and thirty times two.
    QCOMPARE(q.value(0).toInt(), before + expected);
    QVERIFY(q.exec(QStringLiteral("pragma integrity_check")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
    check.Close();
    QFile::remove(copy);
    // Nothing may be left waiting in the spool. A folder that was never created lists as empty
    // too, so the check also holds without threaded writing.
    QCOMPARE(QDir(m_dir.filePath(QStringLiteral("OnlineSpool"))).entryList(QDir::Files), QStringList());
}

int RunOnLineFaults(int argc, char** argv, bool threaded)
{
    QApplication app(argc, argv);
    OnLineFaultsTest test(threaded);
    return QTest::qExec(&test, argc, argv);
}

#include "OnLineFaultsTest.moc"
