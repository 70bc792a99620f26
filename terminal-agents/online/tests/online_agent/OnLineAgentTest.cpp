// The cases of the on-line agent's test programs.

#include "OnLineAgentTest.h"
#include "OnLineTerminalSimulator.h"

#include "database/DatabaseConnectionParameters.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/AgentExecutor.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/OsEnvironment.h"
#include "terminal-agents/online/OnLineRepeatFilter.h"
#include "terminal-agents/online/OnLineRequestManager.h"
#include "terminal-agents/online/ZeltOnlineAgentApp.h"
#include "terminal-agents/online/tests/OnLineTestSeed.h"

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

using namespace refektatest;
using namespace onlinetest;
using Sim = OnLineTerminalSimulator;
using TDecision = TOnLineRepeatFilter::TDecision;

namespace {

// Tests the on-line agent at two levels. The repeat filter, the choice of handler and the help
// text are called directly in the test process, while the start failures, the terminal exchange
// and the loss of the database run the agent as a process of its own. A process case prepares a
// folder, launches the agent there and calls finish(), which waits for the agent to end and then
// collects its exit code, final message and log. The canteen database is built by fixture() on
// first demand and shared through m_f and c. RunOnLineAgentCases picks which cases a program runs.
const QString kAgent = QStringLiteral("Refekta_Agent_ZeltOnline");
// Must stay the date that launch() fixes as the agent's clock, 5 March 2024: the order query
// carries no date, so the agent looks for orders of its own today.
const QDate Day(2024, 3, 5);
const TEmployment kDiner { QStringLiteral("9201010001"), QStringLiteral("401"), QDate(2020, 1, 1) };
// The same card as the text AC00000001 that fixture() stores in Karta and PrirazeniKarty; change
// them together.
const QByteArray Card = QByteArray::fromHex("AC00000001");

// Builds an expected answer from spaced hex digits. Answers are compared whole, so the text gives
// just the leading bytes and zeros fill the rest up to 62: nine bytes written out get 53 zeros.
QByteArray hex(const char* text)
{
    QByteArray b = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    b.append(QByteArray(62 - b.size(), '\0'));
    return b;
}

// Tells whether a UDP port can be bound on all local addresses. The bind fails while another
// socket holds the port, and closing the probing socket gives the port back at once.
bool portFree(std::uint16_t port)
{
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    const bool ok = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}


} // namespace


// Left empty so that the cases without a database run even where none can be created; those that
// need it call fixture() themselves.
void OnLineAgentTest::initTestCase() {}

// Returns whether the canteen database is there, filling it on the first call. Callers skip their
// case on false.
bool OnLineAgentTest::fixture()
{
    // m_f is set even when creation failed, so a second call does not try again; c then tells how
    // the first attempt ended.
    if (m_f)
        return c != nullptr;
    m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
    c = m_f->createOrSkip(__FILE__, __LINE__);
    if (!c)
        return false;
    // The addresses ending in 5 and 6 belong with the numbers 5 and 6 that endToEnd gives its
    // simulated terminals.
    c->Execute(QStringLiteral("update Terminal set Parametry = ? where Kod = 'T1'"),
               { QStringLiteral("Type Code=VT\r\nIP address=127.0.0.5") });
    c->Execute(QStringLiteral("update Terminal set Parametry = ? where Kod = 'T2'"),
               { QStringLiteral("Type Code=VT\r\nIP address=127.0.0.6") });
    m_f->person(kDiner.RC, QStringLiteral("Malá"), QStringLiteral("Marie"));
    m_f->employment(kDiner);
    m_f->membership(kDiner, 8, QStringLiteral("J1"), kDiner.DatumNastupu);
    m_f->insert(QStringLiteral("Karta"), { { "Kod", QStringLiteral("AC00000001") }, { "ID", 801 },
                                           { "OznaceniMedia", QStringLiteral("AC1") }, { "Blokovana", 0 } });
    // The card is tied to the diner by all three employment fields, and assigned from 2020, well
    // before Day.
    m_f->insert(QStringLiteral("PrirazeniKarty"),
                { { "RC", kDiner.RC }, { "OsobniCislo", kDiner.OsobniCislo }, { "DatumNastupu", kDiner.DatumNastupu },
                  { "KodKarty", QStringLiteral("AC00000001") },
                  { "DatumPrideleni", QDateTime(QDate(2020, 1, 1), QTime(0, 0)) } });
    // The period is the month of Day. The balance has a fraction on purpose: the card query must
    // answer 1234 (04 D2), so rounding up to 1235 would show.
    m_f->insert(QStringLiteral("UcetStravnikaZaObdobi"),
                { { "rc", kDiner.RC }, { "osobniCislo", kDiner.OsobniCislo }, { "datumNastupu", kDiner.DatumNastupu },
                  { "obdobi", QDate(2024, 3, 1) }, { "zpusobUctovani", 1 }, { "castka_AktualniStav", 1234.99 } });
    // The single order that the order query finds open and the dispense then uses up, which is why
    // endToEnd asks before it dispenses.
    m_f->order(kDiner, m_f->itemAt(Day, QStringLiteral("OB"), 1));
    return true;
}

void OnLineAgentTest::repeatRule_data()
{
    // Each step: "<sender> <id>" received, "a <sender> <id>" answered, "f <sender> <id>" failed; expected the
    // decisions of the received ones: H handle, I ignore, R resend.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("decisions");
    QTest::newRow("first with ID 0") << QStringList { "A 0" } << "H";
    QTest::newRow("repeat in hand") << QStringList { "A 5", "A 5" } << "HI";
    QTest::newRow("repeat answered") << QStringList { "A 5", "a A 5", "A 5", "A 5" } << "HRR";
    // A failure forgets the packet, so the next repeat is handled afresh; the one after that finds
    // it in hand again and is ignored.
    QTest::newRow("repeat failed") << QStringList { "A 5", "f A 5", "A 5", "A 5" } << "HHI";
    // IDs count per sender: the answer to A's 5 leaves B's 5 in hand, so B's repeat is ignored,
    // not answered with A's bytes.
    QTest::newRow("two senders, one ID") << QStringList { "A 5", "B 5", "a A 5", "B 5" } << "HHI";
    // Just the latest ID of a sender is remembered. Once 6 has come, 5 counts as new, although it
    // was answered before.
    QTest::newRow("a new ID") << QStringList { "A 5", "a A 5", "A 6", "A 5" } << "HHH";
    // The answer to 5 arrives when 6 is already the current packet. It must not mark 6 as
    // answered, so the repeat of 6 is still ignored.
    QTest::newRow("late outcome of an older ID") << QStringList { "A 5", "A 6", "a A 5", "A 6" } << "HHI";
}

void OnLineAgentTest::repeatRule()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, decisions);
    TOnLineRepeatFilter f;
    QString got;
    for (const QString& step : steps) {
        // A received packet gives two words, sender and ID; an outcome gives three, with the
        // sender in w[1] and the ID in w[2].
        const QStringList w = step.split(' ');
        if (w[0] == "a") {
            // The ID is part of the stored answer, so that a resend can be checked to bring back
            // the bytes of that very packet.
            f.answered(w[1], w[2].toUInt(), QByteArray("answer ") + w[2].toLatin1());
        } else if (w[0] == "f") {
            f.failed(w[1], w[2].toUInt());
        } else {
            QByteArray answer;
            const TDecision d = f.received(w[0], w[1].toUInt(), answer);
            got += d == TDecision::Handle ? "H" : d == TDecision::Ignore ? "I" : "R";
            if (d == TDecision::Resend)
                QCOMPARE(answer, QByteArray("answer ") + w[1].toLatin1());
        }
    }
    QCOMPARE(got, decisions);
}

// The expected value is an index into the list of lengths: the smallest length wins, the lower
// index on a tie, and an empty list gives -1.
void OnLineAgentTest::handlerChoice_data()
{
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<int>("chosen");
    QTest::newRow("all empty") << QList<int> { 0, 0, 0 } << 0;
    QTest::newRow("first empty one") << QList<int> { 2, 0, 0 } << 1;
    QTest::newRow("shortest") << QList<int> { 3, 1, 2 } << 1;
    QTest::newRow("tie goes to the earlier") << QList<int> { 2, 1, 1 } << 1;
    QTest::newRow("empty after busy") << QList<int> { 1, 1, 0 } << 2;
    QTest::newRow("none") << QList<int> {} << -1;
}

void OnLineAgentTest::handlerChoice()
{
    QFETCH(QList<int>, lengths);
    QFETCH(int, chosen);
    QCOMPARE(TOnLineRequestManager::chooseHandler(lengths), chosen);
}

void OnLineAgentTest::helpText()
{
    TZeltOnlineAgentApplication agent(QStringLiteral("REFEKTA"), QStringLiteral("REFEKTA.CCF"),
                                      { QStringLiteral("/opt/refekta/Refekta_Agent_ZeltOnline") });
    const QString text = agent.getHelpText();
    // Compared character by character, line ends and spelling included, so any change to the
    // agent's wording has to be made here too. The version is asked for at run time because the
    // agent object lives in this process.
    const QString golden =
        "Agent pro on-line komunikaci s Zelt terminály. ver. " + GetOwnFileVersion() + "\r\n\r\n"
        "Refekta_Agent_ZeltOnline.exe [-UDPPort:<UDP port>] [-LOGLevel:<Log level>] [-ThreadCount:<Počet vláken>] "
        "[-DataLog:<Datový LOG Soubor>] [-ThreadedDataWriting] [... ostatní volby]\r\n\r\n"
        "-UDPPort:<UDP port>\t- Určuje UDP port na kterém bude naslouchat on-line server.\r\n\r\n"
        "-LOGLevel:<Log level>\t- Určuje úroveň logování údálostí. 0 - nic se neloguje, 1 - logují se důležité "
        "události (implicitní), 2 - loguje se vše\r\n\r\n"
        "-ThreadCount:<Počet vláken>\t- Určuje počet vláken serveru které obsluhují požadavky terminálů (implicitně "
        "3).\r\n\r\n"
        "-DataLog:<Datový LOG Soubor>\t- Určuje cestu k Datovému log soboru.\r\n\r\n"
        "-NSHost:<Hostitel notification serveru>\t- Určuje hostitele (IP adresu) notification serveru.\r\n"
        "-NSPort:<TCP port notification serveru>\t- Určuje TCP port na kterém naslouchá notification server "
        "(implicitně 15700).\r\n"
        "-ThreadedDataWriting\t- Určuje že zapisování dat do databáze bude probíhat spožděně v samostatném "
        "vlákně!.\r\n\r\n"
        "Ostatní volby:\r\n\r\n";
    // Only the agent's own part is compared in full; of the general options that follow, just the
    // closing line is checked.
    QVERIFY2(text.startsWith(golden), qPrintable(text));
    QVERIFY(text.endsWith(QStringLiteral("- Zobrazí okno s popisem parametrů.")));
}

void OnLineAgentTest::startFailures_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("logged");
    QTest::newRow("no UDP port") << "" << "Není zadán UDP port!";
    QTest::newRow("UDP port not a number") << "-UDPPort:x" << "Není zadán UDP port!";
    // "busy" is a marker for startFailures(), not an option of the agent. The end of the message
    // is the system's text for a port already bound.
    QTest::newRow("port in use") << "busy" << "Chyba při otevření UDP portu: Address already in use";
    QTest::newRow("no handler") << "-ThreadCount:0" << "Počet vláken obsluhy požadavků musí být alespoň 1!";
    QTest::newRow("data log folder missing") << "-DataLog:/nonexistent/folder/data.log"
                                             << "Chyba při otevření/vytvoření datového logu: \"/nonexistent/folder/data.log\" !";
}

void OnLineAgentTest::startFailures()
{
    QFETCH(QString, option);
    QFETCH(QString, logged);
    // The first refusals come before any connection.
    const bool connects = option == "busy" || option.startsWith("-DataLog");
    if (connects && !fixture())
        QSKIP("no database");
    QTemporaryDir dir;
    // The early refusals get a connection string to a file that this test does not create, so they
    // need no database.
    const QString folder = agentFolder(dir, connects ? m_f->database().connectionString()
                                                     : QStringLiteral("Provider=SQLite;Data Source=%1")
                                                           .arg(dir.filePath(QStringLiteral("none.sqlite"))));
    // Stays -1 unless the port is to be kept occupied; otherwise it is the socket holding it.
    int held = -1;
    QStringList arguments { QStringLiteral("-master") };
    if (option == "busy")
        arguments << QStringLiteral("-UDPPort:%1").arg(freePort(&held));
    else if (!option.isEmpty())
        arguments << option;
    // These two rows need a usable port as well, or the agent would stop at the missing port and
    // log that message instead.
    if (option.startsWith("-ThreadCount") || option.startsWith("-DataLog"))
        arguments << QStringLiteral("-UDPPort:%1").arg(freePort());
    auto e = launch(folder, arguments);
    const TOnLineAgentRun r = finish(*e);
    // Released only after the agent has ended; closed earlier, the port could be free by the time
    // the agent tries to open it.
    if (held >= 0)
        ::close(held);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.log.contains(logged), qPrintable(r.log));
}

void OnLineAgentTest::endToEnd_data()
{
    QTest::addColumn<bool>("threaded");
    QTest::newRow("handlers write") << false;
    QTest::newRow("threaded data writing") << true;
}

void OnLineAgentTest::endToEnd()
{
    if (!fixture())
        QSKIP("no database");
    QFETCH(bool, threaded);
    QTemporaryDir dir;
    QString copy;
    // The agent writes to a copy, so the dispense of one row leaves the order open in the fixture
    // for the next row.
    const QString cs = m_f->database().detachedCopy(copy);
    const QString folder = agentFolder(dir, cs);
    const std::uint16_t port = freePort();
    QStringList arguments { QStringLiteral("-master"), QStringLiteral("-UDPPort:%1").arg(port),
                            QStringLiteral("-LOGLevel:2") };
    if (threaded)
        arguments << QStringLiteral("-ThreadedDataWriting");
    // Set just around the launch: the agent inherits it, and later cases do not. It brings the
    // spool folder looked at below into the temporary directory.
    qputenv("REFEKTA_COMMON_DATA", dir.path().toUtf8());
    auto e = launch(folder, arguments);
    qunsetenv("REFEKTA_COMMON_DATA");
    // UDP keeps nothing for a port not yet opened, so no packet may be sent before the agent
    // reports that it serves.
    QVERIFY(waitUntilServing(*e));

    Sim t1(5), t2(6);
    QVERIFY(t1.open() && t2.open());
    QVERIFY(t1.setAgent(QStringLiteral("127.0.0.1"), port) && t2.setAgent(QStringLiteral("127.0.0.1"), port));
    t1.setRetry(2000, 3);
    t2.setRetry(2000, 3);
    // the echo, from either terminal, and one packet ID for both
    QCOMPARE(t1.exchange(Sim::connectionTest(QByteArray::fromHex("55"), 7)).value_or(QByteArray()),
             hex("03 A3 55 02 07 00 00 00 05"));
    QCOMPARE(t2.exchange(Sim::connectionTest(QByteArray::fromHex("55"), 7)).value_or(QByteArray()),
             hex("03 A3 55 02 07 00 00 00 05"));
    // a first packet with ID 0 is answered
    QCOMPARE(t2.exchange(Sim::connectionTest(QByteArray::fromHex("66"), 0)).value_or(QByteArray()),
             hex("03 A3 66 0C 00 00 00 00 19"));
    // the card query: 1234.99 -> 00 00 04 D2, no dispense without an order
    QCOMPARE(t1.exchange(Sim::cardQuery(Card, { 2024, 3, 5, 12, 0, 0 }, 1, 1, 0x12345678)).value_or(QByteArray()),
             hex("08 06 E0 01 00 00 00 04 D2 78 56 34 12 DB"));
    // the order query (the agent's today): one OB 1 open
    QCOMPARE(t1.exchange(Sim::orderQuery(Card, { Sim::Slot { 1, 1, 1 }, Sim::Slot {}, Sim::Slot {} }, 0x12345679))
                 .value_or(QByteArray()),
             hex("08 06 E0 0C 01 00 00 00 00 79 56 34 12 12"));
    // the dispense, and its repeat answered with the same bytes unhandled
    const QByteArray dispense = Sim::dispense(2, Card, { 2024, 3, 5, 12, 1, 0 }, 1, 1, 1, 0x01020304);
    // The packet ID 0x01020304 comes back lowest byte first, as 04 03 02 01.
    const QByteArray ack = hex("08 06 E0 02 00 00 00 00 00 04 03 02 01 FA");
    QCOMPARE(t1.exchange(dispense).value_or(QByteArray()), ack);
    QCOMPARE(t1.exchange(dispense).value_or(QByteArray()), ack);
    // a damaged packet gets nothing; its clean repeat is answered
    t1.setRetry(300, 1);
    // Silence is the expected result here, hence the short wait and single try set above. The
    // clean packet further down has the same ID 9, so its answer also shows that the damaged ones
    // were not remembered as received.
    QVERIFY(!t1.exchange(Sim::corruptChecksum(Sim::connectionTest("A", 9))));
    QVERIFY(!t1.exchange(Sim::withDataLength(Sim::connectionTest("A", 9), 57)));
    // Passes when the short datagram cannot be sent at all, or when nothing comes back within the
    // wait.
    QVERIFY(!t1.send(QByteArray(53, '\0')) || !t1.receive(300));
    t1.setRetry(2000, 3);
    QVERIFY(t1.exchange(Sim::connectionTest("A", 9)));

    // A requested stop ends with exit code 2, unlike the 1 of a failed start or a lost database.
    e->sendAbortRequest();
    const TOnLineAgentRun r = finish(*e);
    QCOMPARE(r.exitCode, 2);
    QCOMPARE(r.finalMessage, QStringLiteral("Zelt on-line neaktivní."));
    QVERIFY(portFree(port));

    // The copy is read after the agent has ended, so rows left to the writer thread must be stored
    // by then too.
    TADOConnection check;
    check.setConnectionString(cs);
    check.Open();
    QSqlQuery q(check.Database());
    QVERIFY(q.exec(QStringLiteral("select count(*) from PuvodniOdber where RC = '%1'").arg(kDiner.RC)) && q.next());
    // One row, although the dispense was sent twice: the repeat got its answer without being
    // stored again.
    QCOMPARE(q.value(0).toInt(), 1);
    check.Close();
    QFile::remove(copy);
    // After an orderly stop no spooled file may remain. A folder that does not exist gives an
    // empty list as well.
    if (threaded)
        QCOMPARE(QDir(dir.filePath(QStringLiteral("OnlineSpool"))).entryList(QDir::Files), QStringList());
}

void OnLineAgentTest::lostDatabase()
{
    if (!fixture())
        QSKIP("no database");
    QTemporaryDir dir;
    QString copy;
    const QString cs = m_f->database().detachedCopy(copy);
    const QString folder = agentFolder(dir, cs);
    // Makes the agent test its connection every second, so that the case need not wait for the
    // usual interval.
    qputenv("REFEKTA_TEST_TESTER_INTERVAL", "1");
    auto e = launch(folder, { QStringLiteral("-master"), QStringLiteral("-UDPPort:%1").arg(freePort()) });
    qunsetenv("REFEKTA_TEST_TESTER_INTERVAL");
    QVERIFY(waitUntilServing(*e));
    // On Linux a file already open stays usable after a rename, so the loss shows only when the
    // database is looked up by its path again. Doing this after the agent serves keeps it apart
    // from a failed start.
    QVERIFY(QFile::rename(copy, copy + QStringLiteral(".moved")));
    // No abort is sent: the agent has to end by itself, or this call does not return.
    const TOnLineAgentRun r = finish(*e);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.finalMessage, QStringLiteral("Zelt on-line neaktivní. Chyba spojení k databázi."));
    QVERIFY2(r.log.contains(QStringLiteral("neexistuje")), qPrintable(r.log));
    QFile::remove(copy + QStringLiteral(".moved"));
}


// Runs the given cases on one test object, so they share the fixture. The names are added after
// the program's own arguments; a case named on the command line therefore runs in addition to
// them.
int RunOnLineAgentCases(int argc, char** argv, const QStringList& cases)
{
    QApplication app(argc, argv);
    QStringList arguments;
    // Read after QApplication is made, which has by then taken its own options, such as -platform,
    // out of argc and argv; the test runner would not know them.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    arguments << cases;
    OnLineAgentTest test;
    return QTest::qExec(&test, arguments);
}
