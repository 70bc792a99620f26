// The cases of the on-line agent with a notification server (a fake one on 127.0.0.1):
// each stored dispense arrives once as a canteen event, a dispense that was
// not stored or only repeated sends none, and a server that never answers
// holds up no terminal.
#include "OnLineTerminalSimulator.h"
#include "terminal-agents/notification/tests/FakeNotificationServer.h"
#include "terminal-agents/online/tests/OnLineTestSeed.h"

#include "database/DatabaseConnectionParameters.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/ui/AgentExecutor.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace refektatest;
using namespace onlinetest;
using namespace notificationtest;
using Sim = OnLineTerminalSimulator;

namespace {
const QDate Day(2024, 3, 5);
const TEmployment kDiner { QStringLiteral("9201010001"), QStringLiteral("401"), QDate(2020, 1, 1) };
const QByteArray Card = QByteArray::fromHex("AC00000001");

// The answer expected to a request, built without Sim::frame() so that the comparison does not
// rest on the simulator's own framing. n = 8 puts the ID in bytes 9 .. 12 and the checksum in byte
// 13. For sub-code 2 and ID 0x01020304 the sum is 8 + 6 + 224 + 2 + 4 + 3 + 2 + 1 = 250.
QByteArray ackOf(std::uint8_t subCode, std::uint32_t id)
{
    // 08 06 E0 <sub-code> 00 00 00 00 00, the packet ID, the checksum
    QByteArray b = QByteArray::fromHex("0806E0");
    b.append(char(subCode));
    b.append(QByteArray(5, '\0'));
    for (int i = 0; i < 4; ++i)
        b.append(char((id >> (8 * i)) & 0xFF));
    // an 8-bit sum with end-around carry
    int sum = 0;
    // Runs over the 13 bytes appended so far, so the checksum and the zero padding must be added
    // after it.
    for (char c : b) {
        sum += quint8(c);
        if (sum > 255)
            sum -= 255;
    }
    b.append(char(sum));
    b.append(QByteArray(62 - b.size(), '\0'));
    return b;
}

// The event's keys other than the dates, which are checked as numbers.
QString eventKeys(const TGConfigurationContainer* msg)
{
    // Works on a clone because the caller still reads the three dates from msg afterwards.
    auto copy = msg->clone();
    for (const char* key : { "Day", "Timestamp", "DatumNastupu" })
        copy->currentDeleteItem(QString::fromLatin1(key));
    return dumpContainer(copy.get());
}
} // namespace

// Each case runs a real agent process on its own copy of the seeded database, with a simulated
// terminal on one side and a fake notification server on the other. It compares three things: the
// answers to the terminal, the calls the server counted and the rows in PuvodniOdber. A case calls
// start(), exchanges packets, then stop(), and counts the rows only after that.
class OnLineNotificationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void storedDispensesOnly_data();
    void storedDispensesOnly();
    void failedWriteSendsNothing();
    void silentServerHoldsUpNothing();

private:
    // What belongs to one agent run. Members are destroyed in reverse order, so the executor goes
    // before the temporary directory its agent was started from.
    struct TRun {
        QTemporaryDir dir;
        QString copy, cs;
        std::uint16_t port = 0;
        std::unique_ptr<TAgentExecutor> agent;
    };
    bool start(TRun& run, quint16 nsPort, bool threaded, const QString& sqlBefore = QString());
    int stop(TRun& run);
    int storedDispenses(const QString& cs);

    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
};

// Runs once, before the cases, and seeds what they share: terminal T1, one diner with a card and
// an order for Day. When createOrSkip gives null nothing is seeded, and each case skips itself.
void OnLineNotificationTest::initTestCase()
{
    m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
    c = m_f->createOrSkip(__FILE__, __LINE__);
    if (!c)
        return;
    // The last byte 5 must match the host byte in Sim t1(5), the address the cases send from.
    c->Execute(QStringLiteral("update Terminal set Parametry = ? where Kod = 'T1'"),
        { QStringLiteral("Type Code=VT\r\nIP address=127.0.0.5") });
    m_f->person(kDiner.RC, QStringLiteral("Malá"), QStringLiteral("Marie"));
    m_f->employment(kDiner);
    m_f->membership(kDiner, 8, QStringLiteral("J1"), kDiner.DatumNastupu);
    m_f->insert(QStringLiteral("Karta"),
        { { "Kod", QStringLiteral("AC00000001") }, { "ID", 801 }, { "OznaceniMedia", QStringLiteral("AC1") },
            { "Blokovana", 0 } });
    m_f->insert(QStringLiteral("PrirazeniKarty"),
        { { "RC", kDiner.RC }, { "OsobniCislo", kDiner.OsobniCislo }, { "DatumNastupu", kDiner.DatumNastupu },
            { "KodKarty", QStringLiteral("AC00000001") },
            { "DatumPrideleni", QDateTime(QDate(2020, 1, 1), QTime(0, 0)) } });
    m_f->order(kDiner, m_f->itemAt(Day, QStringLiteral("OB"), 1));
}

// Starts an agent on a fresh database copy and returns true once it reports itself active, false
// when sqlBefore fails or the agent ends first. The caller has to stop the agent and remove
// run.copy.
bool OnLineNotificationTest::start(TRun& run, quint16 nsPort, bool threaded, const QString& sqlBefore)
{
    run.cs = m_f->database().detachedCopy(run.copy);
    // Has to run before the launch, so that a trigger is in place for the first dispense.
    if (!sqlBefore.isEmpty()) {
        TADOConnection setup;
        setup.setConnectionString(run.cs);
        setup.Open();
        QSqlQuery q(setup.Database());
        if (!q.exec(sqlBefore))
            return false;
        setup.Close();
    }
    // The agent is started from a copy in the run's directory, beside the REFEKTA.CCF written
    // below, which names this run's database.
    const QString agent = run.dir.filePath(QStringLiteral("Refekta_Agent_ZeltOnline"));
    QFile::copy(QStringLiteral(REFEKTA_ONLINE_AGENT), agent);
    QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_ONLINE_AGENT)));
    auto ccf = TGConfigurationContainer::Create();
    auto parameters
        = TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true), QString());
    parameters->setConnectionType(2);
    parameters->SetSQLConnectionString(run.cs);
    ccf->saveToFile(run.dir.filePath(QStringLiteral("REFEKTA.CCF")));
    // The same number goes to the agent's command line and later to the simulator's setAgent().
    run.port = freePort();
    QStringList arguments { QStringLiteral("-master"), QStringLiteral("-UDPPort:%1").arg(run.port),
        QStringLiteral("-NSHost:127.0.0.1"), QStringLiteral("-NSPort:%1").arg(nsPort), QStringLiteral("-NCUR") };
    if (threaded)
        arguments << QStringLiteral("-ThreadedDataWriting");
    // Set before the launch so that the agent process inherits it. Seventeen significant digits
    // are enough to read back exactly the same double. It puts the agent at noon on Day, the date
    // of the order and of the dispenses.
    qputenv("REFEKTA_TEST_NOW", QByteArray::number(EncodeDateTime(Day, QTime(12, 0)), 'g', 17));
    qputenv("REFEKTA_COMMON_DATA", run.dir.path().toUtf8());
    run.agent = std::make_unique<TAgentExecutor>(QStringLiteral("Refekta_Agent_ZeltOnline"), arguments, run.dir.path());
    run.agent->setStatusReadTimeout(60000);
    run.agent->launchAgent(true, false, 1);
    qunsetenv("REFEKTA_COMMON_DATA");
    // A running agent with any other message is still starting, so its status is read again.
    // startsWith leaves the rest of the message open.
    for (;;) {
        run.agent->loadStatusFormAgent();
        if (run.agent->status()->progressMessage().startsWith(QStringLiteral("Zelt on-line aktivní.")))
            return true;
        if (!run.agent->status()->isRunning())
            return false;
    }
}

// Asks the agent to end, reads its status until it no longer runs, and only then closes the
// communication and takes the exit code.
int OnLineNotificationTest::stop(TRun& run)
{
    run.agent->sendAbortRequest();
    do
        run.agent->loadStatusFormAgent();
    while (run.agent->status()->isRunning());
    run.agent->closeAgentCommunication();
    return run.agent->getAgentExitCode(true);
}

int OnLineNotificationTest::storedDispenses(const QString& cs)
{
    TADOConnection check;
    check.setConnectionString(cs);
    check.Open();
    QSqlQuery q(check.Database());
    // -1 stands for a failed query, so that an error cannot pass for a table without rows.
    const int n = q.exec(QStringLiteral("select count(*) from PuvodniOdber where RC = '%1'").arg(kDiner.RC)) && q.next()
        ? q.value(0).toInt()
        : -1;
    check.Close();
    return n;
}

// Runs the case twice, without and with -ThreadedDataWriting; answers, events and rows must be the
// same both ways.
void OnLineNotificationTest::storedDispensesOnly_data()
{
    QTest::addColumn<bool>("threaded");
    QTest::newRow("handlers write") << false;
    QTest::newRow("threaded data writing") << true;
}

// Four exchanges must give four answers but only two rows and two events, since the second and
// third repeat the 12:01 dispense.
void OnLineNotificationTest::storedDispensesOnly()
{
    if (!c)
        QSKIP("no database");
    QFETCH(bool, threaded);
    FakeNotificationServer server;
    QVERIFY(server.listen());
    TRun run;
    QVERIFY(start(run, server.port(), threaded));
    Sim t1(5);
    QVERIFY(t1.open() && t1.setAgent(QStringLiteral("127.0.0.1"), run.port));
    t1.setRetry(2000, 3);
    // a dispense, its repeat with the same packet ID, and the same dispense
    // again under a new packet ID (a stored repeat), then a second meal
    const QByteArray dispense = Sim::dispense(2, Card, { 2024, 3, 5, 12, 1, 0 }, 1, 1, 1, 0x01020304);
    // A time-out becomes an empty array here, so a missing answer fails the comparison instead of
    // reading an empty optional.
    QCOMPARE(t1.exchange(dispense).value_or(QByteArray()), ackOf(2, 0x01020304));
    QCOMPARE(t1.exchange(dispense).value_or(QByteArray()), ackOf(2, 0x01020304));
    QCOMPARE(t1.exchange(Sim::dispense(2, Card, { 2024, 3, 5, 12, 1, 0 }, 1, 1, 1, 0x01020305)).value_or(QByteArray()),
        ackOf(2, 0x01020305));
    QCOMPARE(t1.exchange(Sim::dispense(2, Card, { 2024, 3, 5, 12, 3, 0 }, 1, 1, 1, 0x01020306)).value_or(QByteArray()),
        ackOf(2, 0x01020306));
    QVERIFY(server.waitForCalls(2));
    QCOMPARE(stop(run), 2);
    // Counted again after the agent has ended: waitForCalls(2) would not show a surplus third call
    // that came later.
    QCOMPARE(server.callCount(), 2);
    QCOMPARE(storedDispenses(run.cs), 2);
    QFile::remove(run.copy);

    for (int i = 0; i < 2; ++i) {
        QCOMPARE(server.function(i), QStringLiteral("sendMessage"));
        TGContainerPtr params = server.paramsCopy(i);
        const TGConfigurationContainer* msg = ChildContainer(params.get(), QStringLiteral("_msg"));
        QVERIFY(msg);
        // the holder, the terminal's meal and the application's meal; a
        // successful dispense without override carries neither of those keys
        QCOMPARE(eventKeys(msg),
            QStringLiteral("AppMenuItem=1,AppMenuType=OB,Jmeno=Marie,KeyID=AC00000001,MenuCount=1,"
                           "MenuItem=1,MenuType=1,OsobniCislo=401,Prijmeni=Malá,RC=9201010001,"
                           "TerminalID=T1,_MessageType=CANTEEN_EVENT,_SenderType=ZELT_ON_LINE"));
        QCOMPARE(msg->currentGetDateTime(QStringLiteral("Day")), EncodeDate(2024, 3, 5));
        QCOMPARE(msg->currentGetDateTime(QStringLiteral("DatumNastupu")), EncodeDate(2020, 1, 1));
        // The calls must come in the order of the dispenses: call 0 carries 12:01 and call 1
        // carries 12:03.
        QCOMPARE(msg->currentGetDateTime(QStringLiteral("Timestamp")), EncodeDateTime(Day, QTime(12, i == 0 ? 1 : 3)));
    }
}

// The trigger rejects rows of 12:02 only. The dispense of that minute must stay without answer,
// event and row, while the one of 12:04 gets all three from the same agent.
void OnLineNotificationTest::failedWriteSendsNothing()
{
    if (!c)
        QSKIP("no database");
    FakeNotificationServer server;
    QVERIFY(server.listen());
    TRun run;
    QVERIFY(start(run, server.port(), false,
        QStringLiteral("create trigger refuse_dispense before insert on PuvodniOdber "
                       "when NEW.DatumCasOperace like '2024-03-05 12:02%' "
                       "begin select raise(abort, 'refused'); end")));
    Sim t1(5);
    QVERIFY(t1.open() && t1.setAgent(QStringLiteral("127.0.0.1"), run.port));
    // No answer is expected, so one attempt of 1 s is enough; the longer setting comes back for
    // the dispense that must succeed.
    t1.setRetry(1000, 1);
    QVERIFY(!t1.exchange(Sim::dispense(2, Card, { 2024, 3, 5, 12, 2, 0 }, 1, 1, 1, 0x0A000001)));
    t1.setRetry(2000, 3);
    QCOMPARE(t1.exchange(Sim::dispense(2, Card, { 2024, 3, 5, 12, 4, 0 }, 1, 1, 1, 0x0A000002)).value_or(QByteArray()),
        ackOf(2, 0x0A000002));
    QVERIFY(server.waitForCalls(1));
    QCOMPARE(stop(run), 2);
    QCOMPARE(server.callCount(), 1);
    TGContainerPtr params = server.paramsCopy(0);
    // The count alone would not tell which dispense was reported; the time shows it was the stored
    // one.
    QCOMPARE(ChildContainer(params.get(), QStringLiteral("_msg"))->currentGetDateTime(QStringLiteral("Timestamp")),
        EncodeDateTime(Day, QTime(12, 4)));
    QCOMPARE(storedDispenses(run.cs), 1);
    QFile::remove(run.copy);
}

// The server takes calls but never answers. Three dispenses must still be acknowledged and stored,
// and the agent must stop in time.
void OnLineNotificationTest::silentServerHoldsUpNothing()
{
    if (!c)
        QSKIP("no database");
    FakeNotificationServer server;
    QVERIFY(server.listen());
    server.setScript([](const FakeCall&) { return FakeReply::silent(); });
    server.setAnswerExit(false);
    TRun run;
    QVERIFY(start(run, server.port(), false));
    Sim t1(5);
    QVERIFY(t1.open() && t1.setAgent(QStringLiteral("127.0.0.1"), run.port));
    t1.setRetry(2000, 3);
    for (int minute = 1; minute <= 3; ++minute) {
        const std::uint32_t id = 0x0B000000u + std::uint32_t(minute);
        QCOMPARE(t1.exchange(Sim::dispense(2, Card, { 2024, 3, 5, 12, minute, 0 }, 1, 1, 1, id)).value_or(QByteArray()),
            ackOf(2, id));
    }
    // One call is enough: it shows that a notification has reached the server and stays unanswered
    // when the stop begins.
    QVERIFY(server.waitForCalls(1));
    QElapsedTimer t;
    t.start();
    QCOMPARE(stop(run), 2);
    // the sender's wait for its answer (15 s) does not hold up the stop
    QVERIFY2(t.elapsed() < 8000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(storedDispenses(run.cs), 3);
    QFile::remove(run.copy);
}

// Lets another program run chosen cases: the names are appended to its own arguments, where QtTest
// takes them as the functions to run. With no names in either, all cases run. initTestCase() runs
// in any event, and the result is 0 when nothing failed.
int RunOnLineNotificationCases(int argc, char** argv, const QStringList& cases)
{
    QApplication app(argc, argv);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    arguments << cases;
    OnLineNotificationTest test;
    return QTest::qExec(&test, arguments);
}
#include "OnLineNotificationTest.moc"
