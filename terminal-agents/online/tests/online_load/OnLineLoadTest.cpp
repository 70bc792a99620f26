// The cases of the load test programs. The on-line agent under load: twenty dispensing points, each on its own
// address and terminal row, run five diner cycles each (card query, order
// query, dispense) against one agent at once, in both writing modes. Nothing
// is timed: every request must be answered with its diner's bytes, every
// dispense stored once, and neither log may hold a handler or writer failure.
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
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace refektatest;
using namespace onlinetest;
using Sim = OnLineTerminalSimulator;

namespace {

// Also the number of loopback addresses, terminal rows and threads; with CyclesPerPoint it gives
// 100 diners, one for each cycle.
constexpr int Points = 20;
constexpr int CyclesPerPoint = 5;
const QDate Day(2024, 3, 5);

// One diner serves exactly one cycle. The same values seed the database and build the expected
// answers, so the two cannot drift apart.
struct TDiner {
    TEmployment employment;
    QByteArray card;
    int credit = 0;
    bool ordered = false;
};

// Four bytes, highest first: 100 gives 00 00 00 64. The unsigned cast keeps the shift free of sign
// bits.
QByteArray bigEndian(int value)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(std::uint32_t(value) >> (24 - 8 * i));
    return b;
}

// The answers as the terminal expects them, built from its own framing.
QByteArray cardAnswer(const TDiner& d, std::uint32_t id)
{
    return Sim::frame(QByteArray::fromHex("06E00100") + bigEndian(d.credit), id);
}
QByteArray orderAnswer(const TDiner& d, std::uint32_t id)
{
    // Only the first byte after the sub-code depends on the diner: 1 with an open order, 0
    // without; the other four stay zero.
    return Sim::frame(QByteArray::fromHex("06E00C") + QByteArray(1, char(d.ordered ? 1 : 0)) + QByteArray(4, '\0'),
                      id);
}
QByteArray dispenseAnswer(std::uint32_t id)
{
    return Sim::frame(QByteArray::fromHex("06E0020000000000"), id);
}

} // namespace

class OnLineLoadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void load_data();
    void load();

private:
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    // Index p * CyclesPerPoint + k belongs to point p and cycle k. Filled before the threads start
    // and only read by them.
    std::vector<TDiner> m_diners;
};

void OnLineLoadTest::initTestCase()
{
    m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
    c = m_f->createOrSkip(__FILE__, __LINE__);
    // c stays null here, and load() tests it before it touches the fixture.
    if (!c)
        return;
    // One transaction for all the rows: quicker to seed.
    c->BeginTrans();
    // Twenty dispensing points, as T1 of the fixture, on 127.0.0.1 .. 20.
    for (int p = 1; p <= Points; ++p) {
        const QString code = QStringLiteral("L%1").arg(p);
        seedDispensingPoint(*m_f, code, p, QTime(11, 0), QTime(13, 0));
    }
    const int item = m_f->itemAt(Day, QStringLiteral("OB"), 1);
    for (int i = 0; i < Points * CyclesPerPoint; ++i) {
        TDiner d;
        // The numbers are padded to a fixed width: diner 7 gets 9301000007 and 5007. The final
        // count looks up dispenses by the first one, so it must be unique.
        d.employment = { QStringLiteral("93010%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("5%1").arg(i, 3, 10, QLatin1Char('0')),
                         QDate(2020, 1, 1) };
        // Ten hex digits, five bytes: diner 7 gets AD 00 00 00 07.
        d.card = QByteArray::fromHex(QByteArray("AD000") + QByteArray::number(i).rightJustified(5, '0'));
        // Every diner has a different credit, so an answer meant for another diner fails the byte
        // comparison.
        d.credit = 100 + i;
        d.ordered = i % 3 != 0; // some diners have no open order
        seedCardHolder(*m_f, d.employment, QStringLiteral("%1").arg(i), d.card, 9000 + i, QStringLiteral("L%1").arg(i));
        m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
                    { { "rc", d.employment.RC }, { "osobniCislo", d.employment.OsobniCislo },
                      { "datumNastupu", d.employment.DatumNastupu }, { "obdobi", QDate(2024, 3, 1) },
                      { "zpusobUctovani", 1 }, { "castka_AktualniStav", double(d.credit) } });
        if (d.ordered)
            m_f->order(d.employment, item);
        m_diners.push_back(d);
    }
    c->CommitTrans();
}

void OnLineLoadTest::load_data()
{
    QTest::addColumn<bool>("threaded");
    // The row names are also the texts the two programs pass to RunOnLineLoad; a name changed here
    // must be changed there too.
    QTest::newRow("handlers write") << false;
    QTest::newRow("threaded data writing") << true;
}

void OnLineLoadTest::load()
{
    if (!c)
        QSKIP("no database");
    QFETCH(bool, threaded);
    QTemporaryDir dir;
    QString copy;
    // Each row works on its own copy, so dispenses stored by one writing mode cannot upset the
    // count of exactly one in the other.
    const QString cs = m_f->database().detachedCopy(copy);
    {
        auto ccf = TGConfigurationContainer::Create();
        auto parameters =
            TDatabaseConnectionParameters::Create(ccf->setContext(QStringLiteral("\\Database"), true), QString());
        parameters->setConnectionType(2);
        parameters->SetSQLConnectionString(cs);
        ccf->saveToFile(dir.filePath(QStringLiteral("REFEKTA.CCF")));
    }
    const QString agent = dir.filePath(QStringLiteral("Refekta_Agent_ZeltOnline"));
    QVERIFY(QFile::copy(QStringLiteral(REFEKTA_ONLINE_AGENT), agent));
    QFile::setPermissions(agent, QFile::permissions(QStringLiteral(REFEKTA_ONLINE_AGENT)));
    const QString dataLog = dir.filePath(QStringLiteral("data.log"));
    const std::uint16_t port = freePort();
    QStringList arguments { QStringLiteral("-master"), QStringLiteral("-UDPPort:%1").arg(port),
                            QStringLiteral("-LOGLevel:2"), QStringLiteral("-ThreadCount:4"),
                            QStringLiteral("-DataLog:%1").arg(dataLog), QStringLiteral("-NCUR") };
    if (threaded)
        arguments << QStringLiteral("-ThreadedDataWriting");
    qputenv("REFEKTA_COMMON_DATA", dir.path().toUtf8());
    // The test clock stands at noon, inside the 11:00 to 13:00 window of the seeded points.
    // Seventeen significant digits carry the double over without loss.
    qputenv("REFEKTA_TEST_NOW", QByteArray::number(EncodeDateTime(Day, QTime(12, 0)), 'g', 17));
    TAgentExecutor e(QStringLiteral("Refekta_Agent_ZeltOnline"), arguments, dir.path());
    e.setStatusReadTimeout(60000);
    e.launchAgent(true, false, 1);
    qunsetenv("REFEKTA_COMMON_DATA");
    // Requests may start only after the ready message. An agent that ends before it fails the test
    // with its own log instead of looping forever.
    for (;;) {
        e.loadStatusFormAgent();
        if (e.status()->progressMessage().startsWith(QStringLiteral("Zelt on-line aktivní.")))
            break;
        QVERIFY2(e.status()->isRunning(), qPrintable(e.status()->getLogText()));
    }

    // Each point on its own thread; the failures are gathered and compared
    // here.
    std::vector<QStringList> failures(Points);
    std::atomic<int> repeats { 0 };
    std::vector<std::thread> threads;
    for (int p = 0; p < Points; ++p)
        threads.emplace_back([&, p] {
            // Terminal number n sends from 127.0.0.n, which is how the agent tells the points
            // apart.
            Sim t(p + 1);
            if (!t.open() || !t.setAgent(QStringLiteral("127.0.0.1"), port)) {
                failures[p] << QStringLiteral("no socket");
                return;
            }
            t.setRetry(200, 100); // repeated every 200 ms, at most 20 s
            // The point fills the upper half of the ID and the request count the lower: point 1
            // uses 0x10001 to 0x1000F, so no ID occurs twice in the run.
            std::uint32_t id = std::uint32_t(p + 1) << 16;
            for (int k = 0; k < CyclesPerPoint; ++k) {
                const TDiner& d = m_diners[p * CyclesPerPoint + k];
                // Cycle as minute and point as second: every dispense carries its own time stamp.
                const Sim::Moment at { 2024, 3, 5, 12, k, p };
                // A failure is noted and the cycle goes on, so one run reports silence and wrong
                // bytes for all diners. A QtTest macro would only leave the lambda.
                const auto check = [&](const char* what, const QByteArray& request, const QByteArray& expected) {
                    const auto answer = t.exchange(request);
                    if (!answer)
                        failures[p] << QStringLiteral("%1 of diner %2 unanswered").arg(what).arg(p * CyclesPerPoint + k);
                    else if (*answer != expected)
                        failures[p] << QStringLiteral("%1 of diner %2: %3").arg(what).arg(p * CyclesPerPoint + k)
                                           .arg(QString::fromLatin1(answer->toHex(' ')));
                };
                ++id;
                check("card query", Sim::cardQuery(d.card, at, 1, 1, id), cardAnswer(d, id));
                ++id;
                check("order query", Sim::orderQuery(d.card, { Sim::Slot { 1, 1, 1 }, Sim::Slot {}, Sim::Slot {} }, id),
                      orderAnswer(d, id));
                ++id;
                // A repeat sends the same packet again, so the count at the end also shows that a
                // repeated dispense is stored once.
                check("dispense", Sim::dispense(2, d.card, at, 1, 1, 1, id), dispenseAnswer(id));
            }
            repeats += t.repeats();
        });
    // Joined before any check: a failing macro returns from load(), and destroying a thread still
    // joinable would end the program.
    for (auto& th : threads)
        th.join();

    // The agent is stopped and its exit code and log collected before the first comparison, so a
    // failed check leaves no agent running.
    e.sendAbortRequest();
    do
        e.loadStatusFormAgent();
    while (e.status()->isRunning());
    e.closeAgentCommunication();
    const int exitCode = e.getAgentExitCode(true);
    const QString log = e.status()->getLogText();
    QStringList all;
    for (const QStringList& f : failures)
        all << f;
    QVERIFY2(all.isEmpty(), qPrintable(all.join(QLatin1Char('\n'))));
    QCOMPARE(exitCode, 2);
    for (const char* failure : { "Chyba při obsluze on-line požadavků!", "On-line zapisovač dat terminálu ukončen chybou!",
                                 "Chyba při vkládání záznamu výdeje do databáze!", "nelze zpracovat" })
        QVERIFY2(!log.contains(QString::fromUtf8(failure)), qPrintable(log));
    QFile fileLog(dir.filePath(QStringLiteral("Refekta_Agent_ZeltOnline.LOG")));
    // The file log is looked at only if it can be opened; its absence is not a failure.
    if (fileLog.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLocal8Bit(fileLog.readAll());
        QVERIFY2(!text.contains(QStringLiteral("Chyba při obsluze on-line požadavků!")), qPrintable(text));
    }

    TADOConnection check;
    check.setConnectionString(cs);
    check.Open();
    QSqlQuery q(check.Database());
    // Diners without an order are counted too: their dispense must also leave one row.
    for (const TDiner& d : m_diners) {
        QVERIFY(q.exec(QStringLiteral("select count(*) from PuvodniOdber where RC = '%1'").arg(d.employment.RC)) && q.next());
        QVERIFY2(q.value(0).toInt() == 1, qPrintable(d.employment.RC));
    }
    check.Close();
    QFile::remove(copy);
    // With threaded writing no file may remain in the spool directory; a directory that does not
    // exist gives an empty list as well.
    if (threaded)
        QCOMPARE(QDir(dir.filePath(QStringLiteral("OnlineSpool"))).entryList(QDir::Files), QStringList());
    // Only reported: repeats are allowed under load and do not decide the result.
    qInfo("repeats: %d", repeats.load());
}

int RunOnLineLoad(int argc, char** argv, const char* row)
{
    QApplication app(argc, argv);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The added argument makes QtTest run just this data row, for example "load:handlers write",
    // so each program covers one writing mode.
    arguments << QStringLiteral("load:%1").arg(QString::fromLatin1(row));
    OnLineLoadTest test;
    return QTest::qExec(&test, arguments);
}

#include "OnLineLoadTest.moc"
