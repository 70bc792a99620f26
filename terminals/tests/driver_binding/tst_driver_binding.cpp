/*
 * Exercises TTerminalDriverInterface against shared libraries that it loads by name from a
 * configurable folder. The tests use real drivers, most of them talking to a simulator or a port,
 * scripted libraries steered by the settings text given to registerTerminal, and small libraries
 * that are refused or hand back what they received. A full session constructs the interface,
 * registers a terminal, begins communication, works, ends communication and unregisters, in that
 * order. The driver folder is static state shared by the interface objects, so it is set back to
 * the test libraries before each test.
 */
#include "foundation/DateTimeValue.h"
#include "terminals/TerminalDriverInterface.h"

#include "SkaldaSimulator.h"
#include "ZeltSimulator.h"
#include "KeySender.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Separates the interface's own sentence from the reason below it in the expected exception texts.
// It is a lone CR, while the settings and driver texts may hold CRLF.
const QString CR = QStringLiteral("\r");

QString testDrivers()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/drivers");
}

// The environment variable wins whenever it is set, even to an empty value; otherwise the folder
// is found relative to the test executable.
QString realDrivers()
{
    return qEnvironmentVariable("REFEKTA_REAL_DRIVERS", QCoreApplication::applicationDirPath() + "/../bin/drivers");
}

// Whether the process maps a file of that name (the loader keeps it).
bool mapped(const QString& fileName)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    // This is a plain substring search over the whole map, so callers pass the full file name with
    // its lib prefix and .so suffix. When the map cannot be opened the answer is false, the same
    // as for a library that is not loaded.
    return QString::fromLocal8Bit(maps.readAll()).contains(fileName);
}

// Binding to port 0 makes the system pick an unused port. The socket closes on return, which
// leaves the number free for the driver to bind; nothing reserves it in between.
quint16 freeUdpPort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

// Works like freeUdpPort, but for TCP. As the server closes on return, the number also serves as a
// port where nobody listens, which skaldaNothingListens needs.
quint16 freeTcpPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// Turns the outcome of a call into a text that can be compared. The marker returned when nothing
// was thrown holds no CR and matches no expected message, so a missing exception fails the
// comparison. Exceptions of other types pass through to the caller.
QString raised(const std::function<void()>& work)
{
    try {
        work();
    } catch (const TTerminalDriverInterfaceException& e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

class TestDriverBinding : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    QString logFile() const { return dir.filePath(QStringLiteral("calls.log")); }
    // One entry for each line the scripted library has logged so far. The line end after the last
    // call gives no extra entry, and a log that does not exist yet gives an empty list, so sizes
    // can be compared directly.
    QStringList calls() const
    {
        QFile f(logFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Builds the settings for Scripted_R: the log path comes first, on a line of its own, and
    // extra follows as further lines. Several extra settings must therefore be joined with CRLF by
    // the caller.
    QString scripted(const QString& extra = {}) const
    {
        return QStringLiteral("CallLog=") + logFile() + QStringLiteral("\r\n") + extra;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row. The old log has to go
    // because the tests count its lines, and the folder has to be set again because the tests of
    // real drivers change it.
    void init()
    {
        QFile::remove(logFile());
        TTerminalDriverInterface::setDriverFolder(testDrivers());
    }
    // Runs once after the last test and clears the folder, which would otherwise outlive this
    // object as static state.
    void cleanupTestCase() { TTerminalDriverInterface::setDriverFolder(QString()); }

    // Only the value 3 is expected to mean an order terminal here. Zero and a negative value are
    // not errors but give a dispense terminal, just as 1 does.
    void kindFromDBValue_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("kind");
        QTest::newRow("3 orders") << 3 << int(ktOrderTerminal);
        QTest::newRow("1 dispenses") << 1 << int(ktDispenseTerminal);
        QTest::newRow("0 dispenses") << 0 << int(ktDispenseTerminal);
        QTest::newRow("-3 dispenses") << -3 << int(ktDispenseTerminal);
    }
    void kindFromDBValue()
    {
        QFETCH(int, value);
        QFETCH(int, kind);
        QCOMPARE(int(TTerminalDriverInterface::getKindOfTerminalFromDBValue(value)), kind);
    }

    void realDriversBind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Zelt") << "Zelt_R";
        QTest::newRow("Skalda") << "Skalda_R";
    }
    // Loads a delivered driver, checks the interface version and confirms through the process map
    // that the library really is in memory. This is also the positive case for mapped(), on whose
    // false answer the refusal tests rely.
    void realDriversBind()
    {
        QFETCH(QString, name);
        TTerminalDriverInterface::setDriverFolder(realDrivers());
        TTerminalDriverInterface driver(name);
        QCOMPARE(driver.terminalInterfaceVersion(), 8);
        QVERIFY(mapped(QStringLiteral("lib") + name + QStringLiteral(".so")));
        // Neither delivered driver reads a key: the frame refuses it.
        const int h = driver.registerTerminal(
            QStringLiteral("T1"), ktDispenseTerminal, 1, QStringLiteral("IP address=127.0.0.1\r\nPort=18000\r\n"));
        QCOMPARE(raised([&] { driver.readCurrentKeyID(h, 10, false); }),
            QStringLiteral("Chyba při čtení čísla naposledy načteného ID média z terminálu!") + CR
                + QStringLiteral("Funkce čtení čísla naposleny načteného ID média není terminálem podporována!"));
        driver.unRegisterTerminal(h);
    }

    // Runs a whole dispense download against a simulated terminal holding two records. The calls
    // are nested: receiving begins inside the communication and ends before it, and the terminal
    // is unregistered last.
    void zeltDispenseSession()
    {
        TTerminalDriverInterface::setDriverFolder(realDrivers());
        TTerminalDriverInterface driver(QStringLiteral("Zelt_R"));
        ZeltSimulator sim;
        QVERIFY(sim.start());
        sim.useStatefulTerminal();
        sim.setProduct(4, 12);
        // The two records differ in a single byte, 0C against 0D, and the rows expected at the end
        // differ only in the item, 12 against 13.
        sim.withState([](ZeltSimulator::State& s) {
            s.records.push_back(QByteArray::fromHex("A8001234ABCD07955DBC6B0C0200"));
            s.records.push_back(QByteArray::fromHex("A8001234ABCD07955DBC6B0D0200"));
            return 0;
        });
        // These settings are separated by a lone CR, whereas other tests use CRLF. The port is the
        // simulator's own, so it is known only at run time.
        const int h = driver.registerTerminal(QStringLiteral("T1"), ktDispenseTerminal, 0,
            QStringLiteral("Type Code=VT\rIP address=127.0.0.1\rUDP port=%1\rComm timeout=400\rComm attempts=3\r"
                           "ACS-Line id format=1")
                .arg(sim.port()));
        driver.beginCommunication(h, 1, QString());
        QVERIFY(driver.dispenseReceivingSupported(h));
        // Starts as true so that the false checked below must have been written by the call. The 2
        // returned beside it equals the number of records queued above.
        bool threaded = true;
        QCOMPARE(driver.beginOfDispenseReceiving(h, threaded), 2);
        QVERIFY(!threaded);
        QStringList records;
        bool last = false;
        // The driver reports the last record through its return value. The limit of five stops the
        // loop if that never happens; the comparison of the lists then fails instead of the test
        // hanging.
        while (!last && records.size() < 5) {
            QString id, key;
            int item = 0, type = 0, count = 0;
            double day = 0, stamp = 0;
            bool successful = false, canContinue = false;
            last = driver.receiveOfDispenseRecord(h, id, key, item, type, count, day, stamp, successful, canContinue);
            records << QStringLiteral("%1 %2 %3 %4").arg(id, key).arg(item).arg(successful);
        }
        driver.endOfDispenseReceiving(h);
        driver.endCommunication(h);
        driver.unRegisterTerminal(h);
        // Compared only after the session is closed, because a failing QCOMPARE returns from the
        // function at once and would skip the calls that end it.
        QCOMPARE(records, (QStringList { "T1 1234ABCD00000000 12 1", "T1 1234ABCD00000000 13 1" }));
    }

    // The default settings are asked for without registering a terminal, so they come from the
    // library alone. The comparison is exact, including the order of the lines and the CRLF after
    // the last one.
    void skaldaDefaultParams()
    {
        TTerminalDriverInterface::setDriverFolder(realDrivers());
        TTerminalDriverInterface driver(QStringLiteral("Skalda_R"));
        QCOMPARE(driver.getDeafutParams(),
            QStringLiteral("Type Code=OT\r\nPort=18000\r\nAutomatic logout=30\r\n"
                           "Default screen=0\r\nProvest vyuctovani=-1\r\n"));
    }

    // Sends the same request twice in one communication, with the simulator first answering OK and
    // then ERR. The second answer must become an exception and must not prevent the orderly end of
    // the session.
    void skaldaConnectionTest()
    {
        TTerminalDriverInterface::setDriverFolder(realDrivers());
        TTerminalDriverInterface driver(QStringLiteral("Skalda_R"));
        SkaldaSimulator sim;
        const QString params = QStringLiteral("IP address=127.0.0.1\r\nPort=%1\r\n").arg(sim.port());
        const int h = driver.registerTerminal(QStringLiteral("T1"), ktOrderTerminal, 1, params);
        driver.beginCommunication(h, 8, QString());
        sim.setAnswer(QStringLiteral("ConnectionTest"), { "OK", "." });
        QVERIFY(driver.testOfConnection(h).startsWith(QStringLiteral("Test spojení proběhl v pořádku.")));
        sim.setAnswer(QStringLiteral("ConnectionTest"), { "ERR", "Databáze nedostupná", "." });
        // The reason below the interface's sentence is the terminal's whole answer, with the ERR
        // line and the closing dot kept and CRLF after each line.
        QCOMPARE(raised([&] { driver.testOfConnection(h); }),
            QStringLiteral("Chyba při testu spojení s terminálem!") + CR
                + QStringLiteral("ERR\r\nDatabáze nedostupná\r\n.\r\n"));
        driver.endCommunication(h);
        driver.unRegisterTerminal(h);
    }

    void skaldaNothingListens()
    {
        TTerminalDriverInterface::setDriverFolder(realDrivers());
        TTerminalDriverInterface driver(QStringLiteral("Skalda_R"));
        const quint16 port = freeTcpPort();
        const int h = driver.registerTerminal(
            QStringLiteral("T1"), ktOrderTerminal, 1, QStringLiteral("IP address=127.0.0.1\r\nPort=%1\r\n").arg(port));
        // The connection is refused because the port was released just before. Only the beginning
        // of the text is checked, as what follows the dash is the reason for the failure.
        // Communication never began, so the terminal is merely unregistered, without
        // endCommunication.
        const QString text = raised([&] { driver.beginCommunication(h, 8, QString()); });
        QVERIFY2(text.startsWith(QStringLiteral("Chyba při zahájení komunikace s terminálem!") + CR
                     + QStringLiteral("Nelze se připojit k terminálu 127.0.0.1:%1 - ").arg(port)),
            qPrintable(text));
        driver.unRegisterTerminal(h);
    }

    // Libraries that load but do not fit: one reports interface version 7 where 8 is expected, and
    // two lack an export. The expected texts contain the full path, so the rows are built from the
    // test folder at run time.
    void refusals_data()
    {
        const QString folder = testDrivers();
        auto path = [&](const char* name) { return folder + QStringLiteral("/lib") + QLatin1String(name) + ".so"; };
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::newRow("version 7") << "Version7_R"
                                   << QStringLiteral("Chyba při načtení driveru terminálu: '") + path("Version7_R")
                + "'!" + CR + "Chybná verze rozhraní driveru. Verze rozhraní driveru je: 7" + CR
                + "Očekávaná je verze rozhraní driveru je: 8" + CR
                + "Je potřeba nainstalovat odpovídající verzi driveru!"
                                   << "libVersion7_R.so";
        // The path stands in double quotes in this message, but in single quotes in the one for a
        // missing terminalInterfaceVersion, which also adds a hint to install a newer driver.
        QTest::newRow("no sendOrder") << "Without_sendOrder_R"
                                      << QStringLiteral("Chyba při mapování funkce: sendOrder, z driveru: \"")
                + path("Without_sendOrder_R") + "\"!"
                                      << "libWithout_sendOrder_R.so";
        QTest::newRow("no version") << "Without_terminalInterfaceVersion_R"
                                    << QStringLiteral(
                                           "Chyba při mapování funkce: terminalInterfaceVersion, z driveru: '")
                + path("Without_terminalInterfaceVersion_R") + "'!" + CR
                + "Je potřeba nainstalovat novější verzi driveru!"
                                    << "libWithout_terminalInterfaceVersion_R.so";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, file);
        QCOMPARE(raised([&] { TTerminalDriverInterface driver(name); }), text);
        // The constructor threw, so no destructor of the interface runs; the library must have
        // been unloaded on the way out, or it would still be mapped here.
        QVERIFY(!mapped(file));
    }

    // Names that must not lead to a library: three with path characters or leading dots, an empty
    // one, and a plain name for which there is no file.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "../drivers/Stub_R";
        QTest::newRow("dots") << "..Stub_R";
        QTest::newRow("backslash") << "x\\Stub_R";
        QTest::newRow("empty") << "";
        QTest::newRow("missing") << "Missing_R";
    }
    void refusedNames()
    {
        QFETCH(QString, name);
        const QString text = raised([&] { TTerminalDriverInterface driver(name); });
        QVERIFY2(text.startsWith(QStringLiteral("Chyba při načtení driveru terminálu: '")), qPrintable(text));
        QVERIFY(text.contains(CR));
        // The first three names end in Stub_R, a library that exists, since threads() binds it.
        // Were such a name resolved to that file and kept loaded, it would show up here.
        QVERIFY(!mapped(QStringLiteral("libStub_R.so")));
    }

    // One row for each export to be made to fail: its name, the first line of the expected message
    // and a call that reaches it. The name must match the library's export exactly, odd spellings
    // included, because failingExports uses it both as the Fail setting and in the expected
    // reason.
    void failingExports_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::function<void(TTerminalDriverInterface&, int)>>("call");
        using F = std::function<void(TTerminalDriverInterface&, int)>;
        // Taking the callback as F turns each lambda into the exact type of the "call" column; a
        // bare lambda would have a type of its own, which the column does not hold. The name given
        // as a C string is stored as a QString.
        auto row = [](const char* name, const QString& text, F f) { QTest::newRow(name) << name << text << f; };
        row("beginCommunication", "Chyba při zahájení komunikace s terminálem!",
            [](auto& d, int h) { d.beginCommunication(h, 1, QString()); });
        row("endCommunication", "Chyba při ukončení komunikace s terminálem!",
            [](auto& d, int h) { d.endCommunication(h); });
        row("testOfConnection", "Chyba při testu spojení s terminálem!", [](auto& d, int h) { d.testOfConnection(h); });
        row("readCurrentKeyID", "Chyba při čtení čísla naposledy načteného ID média z terminálu!",
            [](auto& d, int h) { d.readCurrentKeyID(h, 1, false); });
        // No stream is given, as the row expects the driver's error and so no template to write.
        row("readCurrentTemplate", "Chyba při čtení aktuální šablony z terminálu!",
            [](auto& d, int h) { d.readCurrentTemplate(h, nullptr); });
        row("sendCurrentDateTime", "Chyba při posílání data a času terminálu!",
            [](auto& d, int h) { d.sendCurrentDateTime(h, 1.0); });
        row("sendTerminalSetting", "Chyba při posílání nastavení do terminálu!",
            [](auto& d, int h) { d.sendTerminalSetting(h, "x"); });
        row("menuTypeDescriptionSupported", "Chyba při zjišťování podpory popisů typu jídla terminálem!",
            [](auto& d, int h) { d.menuTypeDescriptionSupported(h); });
        row("beginOfMenuTypeDescriptionSending", "Chyba při zahájení posílání popisů typu jídla do terminálu!",
            [](auto& d, int h) { d.beginOfMenuTypeDescriptionSending(h, 1); });
        // The expected text takes its number and description from the arguments, here 3 and
        // 'Oběd', so the two must be changed together.
        row("sendMenuTypeDescriptionItem", "Chyba při posílání popisu typu jídla: 3 - 'Oběd' do terminálu!",
            [](auto& d, int h) { d.sendMenuTypeDescriptionItem(h, 3, "Oběd", true); });
        row("endOfMenuTypeDescriptionSending", "Chyba při ukončení posílání popisů typu jídla do terminálu!",
            [](auto& d, int h) { d.endOfMenuTypeDescriptionSending(h); });
        row("menuSupported", "Chyba při zjišťování podpory menu terminálem!",
            [](auto& d, int h) { d.menuSupported(h); });
        row("beginOfMenuSending", "Chyba při zahájení posílání menu do terminálu!",
            [](auto& d, int h) { d.beginOfMenuSending(h, 1, 1); });
        // The 12 in the message is the fifth argument. The smaller numbers around it differ from
        // it, so a message built from the wrong argument would not match.
        row("sendMenuItem", "Chyba při posílání položky menu: 12 - 'Guláš' do terminálu!",
            [](auto& d, int h) { d.sendMenuItem(h, 1, 1, 0, 12, 1, "Guláš", "", true); });
        row("endOfMenuSending", "Chyba při ukončení posílání menu do terminálu!",
            [](auto& d, int h) { d.endOfMenuSending(h); });
        row("dispenseTimesSupported", "Chyba při zjišťování podpory nastavení časů výdeje!",
            [](auto& d, int h) { d.dispenseTimesSupported(h); });
        row("beginOfDispenseTimesSending", "Chyba při zahájení posílání nastavení časů výdeje do terminálu!",
            [](auto& d, int h) { d.beginOfDispenseTimesSending(h, 1); });
        row("sendDispenseTime", "Chyba při posílání času výdeje do terminálu!",
            [](auto& d, int h) { d.sendDispenseTime(h, 0.4, 0.5, 1, 0, 0, true); });
        row("endOfDispenseTimesSending", "Chyba při ukončení posílání nastavení časů výdeje do terminálu!",
            [](auto& d, int h) { d.endOfDispenseTimesSending(h); });
        row("userInformaitonsAreSupported", "Chyba při zjišťování podpory seznamu uživatelů terminálem!",
            [](auto& d, int h) {
                bool t = false;
                d.userInformaitonsAreSupported(h, t);
            });
        row("templatesAreSupported", "Chyba při zjišťování podpory biometrických šablon uživatelů terminálem!",
            [](auto& d, int h) { d.templatesAreSupported(h); });
        row("beginOfUserInfoSending", "Chyba při zahájení posílání uživatelů do terminálu!",
            [](auto& d, int h) { d.beginOfUserInfoSending(h, 0, 1); });
        // The message joins the first name and the surname with a space, 'Jan Novák'; the key and
        // the personal number do not appear in it.
        row("sendUserInfo", "Chyba při posílání záznamu uživatele: 'Jan Novák' do terminálu!", [](auto& d, int h) {
            d.sendUserInfo(h, "K", "1", "Jan", "Novák", 0, 1, 1, 1, false, false, false, false, 0, 0, nullptr, true);
        });
        row("endOfUserInfoSending", "Chyba při ukončení posílání údájů o uživatelích do terminálu!",
            [](auto& d, int h) { d.endOfUserInfoSending(h); });
        row("ordersAreSupported", "Chyba při zjišťování podpory příjmu objednávek uživatelů terminálem!",
            [](auto& d, int h) {
                int t = 0;
                d.ordersAreSupported(h, t);
            });
        row("beginOfOrdersSending", "Chyba při zahájení posílání objednávek uživatelů do terminálu!",
            [](auto& d, int h) { d.beginOfOrdersSending(h, 1); });
        row("sendOrder", "Chyba při posílání záznamu objednávky uživatele do terminálu!",
            [](auto& d, int h) { d.sendOrder(h, "K", "1", 0, 1, 1, 1, 1, 1, true); });
        row("endOfOrdersSending", "Chyba při ukončení posílání objednávek uživatelů do terminálu!",
            [](auto& d, int h) { d.endOfOrdersSending(h); });
        row("exchangeOrdersAreSupported", "Chyba při zjišťování podpory update objednávek burzy terminálem!",
            [](auto& d, int h) { d.exchangeOrdersAreSupported(h); });
        row("beginOfExchangeOrdersSending", "Chyba při zahájení update objednávek burzy v terminálu!",
            [](auto& d, int h) { d.beginOfExchangeOrdersSending(h, 1); });
        row("sendExchangeOrder", "Chyba při update záznamu objednávky burzy v terminálu!",
            [](auto& d, int h) { d.sendExchangeOrder(h, "K", "1", 0, 1, 1, 1, 1, 1, false, true); });
        row("endOfExchangeOrdersSending", "Chyba při ukončení update objednávek burzy v terminálu!",
            [](auto& d, int h) { d.endOfExchangeOrdersSending(h); });
        row("LOGMessagesSupported", "Chyba při zjišťování podpory načítání LOG záznamů z terminálu!",
            [](auto& d, int h) { d.LOGMessagesSupported(h); });
        row("beginLOGMessagesReceiving", "Chyba při zahájení příjmání LOG hlášení z terminálu!", [](auto& d, int h) {
            bool t = false;
            d.beginLOGMessagesReceiving(h, t);
        });
        row("receiveLOGMessage", "Chyba při příjmu LOG hlášení z terminálu!", [](auto& d, int h) {
            QString a, b, c, e;
            d.receiveLOGMessage(h, a, b, c, e);
        });
        row("endLOGMessagesReceiving", "Chyba ukončení příjmání LOG hlášení z terminálu!",
            [](auto& d, int h) { d.endLOGMessagesReceiving(h); });
        row("ordersReceivingSupported", "Chyba při zjišťování podpory vyčítání objednávek z terminálu!",
            [](auto& d, int h) { d.ordersReceivingSupported(h); });
        row("beginOfOredrsReceiving", "Chyba při zahájení příjmu objednávek uživatelů z terminálu!",
            [](auto& d, int h) {
                bool t = false;
                d.beginOfOredrsReceiving(h, t);
            });
        row("receiveOfOrderRecord", "Chyba při příjmu záznamu objednávky uživatele z terminálu!", [](auto& d, int h) {
            QString a, b;
            int m = 0, t = 0, c = 0, o = 0;
            double x = 0, y = 0;
            bool k = false;
            d.receiveOfOrderRecord(h, a, b, m, t, c, x, y, o, k);
        });
        row("endOfOrderReceiving", "Chyba ukončení příjmání objednávek uživatele z terminálu!",
            [](auto& d, int h) { d.endOfOrderReceiving(h); });
        row("dispenseReceivingSupported", "Chyba při zjišťování podpory vyčítání výdejů z terminálu!",
            [](auto& d, int h) { d.dispenseReceivingSupported(h); });
        row("beginOfDispenseReceiving", "Chyba při zahájení příjmu výdejů z terminálu!", [](auto& d, int h) {
            bool t = false;
            d.beginOfDispenseReceiving(h, t);
        });
        row("receiveOfDispenseRecord", "Chyba při příjmu záznamu výdeje z terminálu!", [](auto& d, int h) {
            QString a, b;
            int m = 0, t = 0, c = 0;
            double x = 0, y = 0;
            bool s = false, k = false;
            d.receiveOfDispenseRecord(h, a, b, m, t, c, x, y, s, k);
        });
        row("endOfDispenseReceiving", "Chyba ukončení příjmání výdejů z terminálu!",
            [](auto& d, int h) { d.endOfDispenseReceiving(h); });
    }
    void failingExports()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(std::function<void(TTerminalDriverInterface&, int)>, call);
        TTerminalDriverInterface driver(QStringLiteral("Scripted_R"));
        // Registration itself has to succeed, so the Fail setting names just the export under
        // test. For the row menuSupported the settings end with Fail=menuSupported, and the
        // expected reason is "menuSupported selhalo".
        const int h = driver.registerTerminal("T1", ktDispenseTerminal, 1, scripted("Fail=" + name));
        QCOMPARE(raised([&] { call(driver, h); }), text + CR + name + QStringLiteral(" selhalo"));
        driver.unRegisterTerminal(h);
    }

    // A refused registration gives no handle, so there is nothing to unregister; the interface
    // object only goes out of scope.
    void failingRegistration()
    {
        TTerminalDriverInterface driver(QStringLiteral("Scripted_R"));
        QCOMPARE(raised([&] { driver.registerTerminal("T1", ktDispenseTerminal, 1, scripted("FailRegister=1")); }),
            QStringLiteral("Chyba při registeraci terminálu: 'T1' v driveru!") + CR
                + QStringLiteral("Registrace terminálu odmítnuta"));
    }

    // Checks through the library's own log what values arrive there: the terminal kind, a date as
    // a day number, text with diacritics and a Boolean.
    void goldenValues()
    {
        TTerminalDriverInterface driver(QStringLiteral("Scripted_R"));
        const int h = driver.registerTerminal("T1", ktOrderTerminal, 5, scripted());
        driver.sendCurrentDateTime(h, EncodeDateTime(QDate(2024, 3, 15), QTime(12, 31)));
        driver.sendMenuTypeDescriptionItem(h, 2, QStringLiteral("ěš"), true);
        // Unregistering the handle -1 must not reach the library: the log holds just the
        // registration and the two sends. The real handle below adds the fourth line.
        driver.unRegisterTerminal(-1);
        const QStringList log = calls();
        QCOMPARE(log.size(), 3);
        QVERIFY(log[0].startsWith(QStringLiteral("registerTerminal(T1|0|5|")));
        // The time 12:31 is 751 minutes, and 751 / 1440 = 0.5215277..., which follows the whole
        // days 45366. Only the leading digits are compared, so the number of decimals the library
        // prints does not matter.
        QVERIFY2(log[1].startsWith(QStringLiteral("sendCurrentDateTime(45366.5215277")), qPrintable(log[1]));
        QCOMPARE(log[2], QStringLiteral("sendMenuTypeDescriptionItem(2|ěš|true)"));
        driver.unRegisterTerminal(h);
        QCOMPARE(calls().size(), 4);
    }

    // The values as they cross the boundary, seen by a library that hands
    // its raw arguments back.
    void rawABIValues()
    {
        // This library works with handle 0 without a registration. It describes its last call in
        // the text of getLastErrorMsg, so each call has to be followed by its check before the
        // next one overwrites the text.
        TTerminalDriverInterface driver(QStringLiteral("TrueOne_R"));
        driver.sendCurrentDateTime(0, EncodeDateTime(QDate(2024, 3, 15), QTime(12, 31)));
        const QString date = driver.getLastErrorMsg(0);
        QVERIFY2(date.startsWith(QStringLiteral("sendCurrentDateTime(45366.5215277")), qPrintable(date));
        // The prefix "sendCurrentDateTime(" is 20 characters long and the closing bracket is one
        // more, hence mid(20, size - 21) leaves the bare number. QCOMPARE allows doubles a tiny
        // relative difference.
        QCOMPARE(date.mid(20, date.size() - 21).toDouble(), 45366.0 + (12 * 60 + 31) / 1440.0);
        driver.sendMenuTypeDescriptionItem(0, 2, QStringLiteral("ěš"), true);
        // The Boolean true crosses the boundary as -1, not as 1; false is 0, as the next call
        // shows.
        QCOMPARE(driver.getLastErrorMsg(0), QStringLiteral("sendMenuTypeDescriptionItem(2|ěš|-1)"));
        // A null QString has to arrive as an empty text, so nothing stands between the two bars.
        driver.sendMenuTypeDescriptionItem(0, 3, QString(), false);
        QCOMPARE(driver.getLastErrorMsg(0), QStringLiteral("sendMenuTypeDescriptionItem(3||0)"));
        // Of 3000 characters only the first 2048 are handed over, and the caller's text comes back
        // cut to that length.
        QString text(3000, QLatin1Char('p'));
        QVERIFY(driver.editParams(text));
        QCOMPARE(driver.getLastErrorMsg(0), QStringLiteral("editParams(2048)"));
        QCOMPARE(text, QString(2048, QLatin1Char('p')));
    }

    // The edited settings return through the same QString. A text over the limit comes back with
    // 2048 characters, while a short one has room for the line the library appends.
    void editParamsCut()
    {
        TTerminalDriverInterface driver(QStringLiteral("Scripted_R"));
        QString text(3000, QLatin1Char('x'));
        QVERIFY(driver.editParams(text));
        QCOMPARE(text.size(), 2048);
        QString shortText = QStringLiteral("A=1");
        QVERIFY(driver.editParams(shortText));
        QCOMPARE(shortText, QStringLiteral("A=1\r\nEdited=1"));
    }

    // Covers a read that waits for a key and one that runs out of time. The driver listens on
    // KeyPort and reports to ReadyPort; the sender answers that report, so the key cannot be sent
    // before somebody listens.
    void readKey()
    {
        TTerminalDriverInterface driver(QStringLiteral("Scripted_R"));
        const quint16 port = freeUdpPort();
        // Must exist before the registration, because its ready port goes into the settings. The
        // thread itself is started only afterwards, just before the blocking read.
        KeySender sender(port, QByteArrayLiteral("0012345678"));
        const int h = driver.registerTerminal("T1", ktDispenseTerminal, 1,
            scripted(QStringLiteral("KeyPort=%1\r\nReadyPort=%2").arg(port).arg(sender.readyPort())));
        sender.start();
        // The key is text, so its leading zeros must survive. The time-out of 10000 ms is an upper
        // bound for a slow machine; the read returns as soon as the key comes.
        QCOMPARE(driver.readCurrentKeyID(h, 10000, true), QStringLiteral("0012345678"));
        sender.wait();
        // Nobody sends now: the time-out gives the empty text.
        QCOMPARE(driver.readCurrentKeyID(h, 20, false), QString());
        driver.unRegisterTerminal(h);
    }

    // The opposite direction to rawABIValues: here the library returns its Booleans to the
    // interface, and a true that is not -1 must still be read as true.
    void trueAsOne()
    {
        TTerminalDriverInterface driver(QStringLiteral("TrueOne_R"));
        // Any non-zero Boolean counts as true.
        driver.beginCommunication(0, 16, QString());
        QVERIFY(driver.menuSupported(0));
        // A key of 256 characters must come back whole, neither cut nor run on past its end.
        QCOMPARE(driver.readCurrentKeyID(0, 1, false), QString(256, QLatin1Char('7')));
    }

    // Both receiving calls must pass canContinue on to the caller even when they throw, so that
    // the caller can decide whether to ask for the next record after a failed one.
    void canContinueKept_data()
    {
        QTest::addColumn<bool>("orders");
        QTest::newRow("orders") << true;
        QTest::newRow("dispenses") << false;
    }
    void canContinueKept()
    {
        QFETCH(bool, orders);
        TTerminalDriverInterface driver(QStringLiteral("Scripted_R"));
        // Fail takes a comma-separated list, so one registration serves both rows.
        const int h = driver.registerTerminal("T1", ktDispenseTerminal, 1,
            scripted(QStringLiteral("CanContinue=1\r\nFail=receiveOfOrderRecord,receiveOfDispenseRecord")));
        QString a, b;
        int m = 0, t = 0, c = 0, o = 0;
        double x = 0, y = 0;
        bool s = false, canContinue = false;
        // The search for CR proves that an exception with a reason was raised, since the marker
        // for no exception contains none. The flag starts as false, so the true checked afterwards
        // was stored before the throw.
        if (orders)
            QVERIFY(raised([&] { driver.receiveOfOrderRecord(h, a, b, m, t, c, x, y, o, canContinue); }).contains(CR));
        else
            QVERIFY(
                raised([&] { driver.receiveOfDispenseRecord(h, a, b, m, t, c, x, y, s, canContinue); }).contains(CR));
        QVERIFY(canContinue);
        driver.unRegisterTerminal(h);
    }

    // Reads a template into a stream and checks both the returned size and the bytes written. A
    // size of zero is a valid answer: the call returns 0 without an exception and the stream stays
    // empty.
    void templates()
    {
        TTerminalDriverInterface driver(QStringLiteral("Scripted_R"));
        const int h = driver.registerTerminal("T1", ktDispenseTerminal, 1, scripted("TemplateSize=100"));
        QByteArray bytes;
        QBuffer stream(&bytes);
        stream.open(QIODevice::WriteOnly);
        QCOMPARE(driver.readCurrentTemplate(h, &stream), 100);
        QCOMPARE(bytes.size(), 100);
        // The last byte is checked by its value, 99 at index 99, which shows that the content was
        // copied to its end and not only the size reported.
        QCOMPARE(quint8(bytes[99]), quint8(99));
        driver.unRegisterTerminal(h);

        const int empty = driver.registerTerminal("T2", ktDispenseTerminal, 1, scripted("TemplateSize=0"));
        QByteArray none;
        QBuffer noStream(&none);
        noStream.open(QIODevice::WriteOnly);
        QCOMPARE(driver.readCurrentTemplate(empty, &noStream), 0);
        QVERIFY(none.isEmpty());
        driver.unRegisterTerminal(empty);
    }

    // A size the buffer cannot hold is the driver's fault: nothing is written.
    void templateSizeOutOfRange_data()
    {
        // The limit lies between 4097, which is still accepted, and 4098, which is refused. A
        // negative size is refused too.
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("refused");
        QTest::newRow("-1") << -1 << true;
        QTest::newRow("4097") << 4097 << false;
        QTest::newRow("4098") << 4098 << true;
        QTest::newRow("5000") << 5000 << true;
    }
    void templateSizeOutOfRange()
    {
        QFETCH(int, size);
        QFETCH(bool, refused);
        TTerminalDriverInterface driver(QStringLiteral("TrueOne_R"));
        QByteArray bytes;
        QBuffer stream(&bytes);
        stream.open(QIODevice::WriteOnly);
        if (refused) {
            // The first argument is normally the terminal's handle. This library reports that same
            // number as the template size, so the row's size is passed in place of a handle and no
            // registration is needed.
            const QString text = raised([&] { driver.readCurrentTemplate(size, &stream); });
            QVERIFY2(text.startsWith(QStringLiteral("Chyba při čtení aktuální šablony z terminálu!") + CR
                         + QStringLiteral("Driver ohlásil velikost šablony %1 B").arg(size)),
                qPrintable(text));
            QVERIFY(bytes.isEmpty());
        } else {
            QCOMPARE(driver.readCurrentTemplate(size, &stream), size);
            QCOMPARE(bytes.size(), size);
        }
    }

    // Sends a template that fits and then one that does not. The second must be refused by the
    // interface before the library is called.
    void sendTemplate()
    {
        TTerminalDriverInterface driver(QStringLiteral("Scripted_R"));
        const int h = driver.registerTerminal("T1", ktDispenseTerminal, 1, scripted());
        QByteArray bytes(100, '\x02');
        QBuffer stream(&bytes);
        stream.open(QIODevice::ReadOnly);
        // The position is moved to the middle on purpose: the whole template has to be sent, not
        // just the 50 bytes behind it.
        stream.seek(50);
        driver.sendUserInfo(h, "K", "1", "Jan", "Novák", 0, 1, 1, 1, false, false, false, false, 0, 0, &stream, true);
        // The log must show the length 100 and then 200, which equals the sum of 100 bytes of
        // value 2.
        QVERIFY2(calls().last().contains(QStringLiteral("|100|200|true)")), qPrintable(calls().last()));
        QByteArray big(5000, '\x01');
        QBuffer bigStream(&big);
        bigStream.open(QIODevice::ReadOnly);
        const int before = int(calls().size());
        const QString text = raised([&] {
            driver.sendUserInfo(
                h, "K", "1", "Jan", "Novák", 0, 1, 1, 1, false, false, false, false, 0, 0, &bigStream, true);
        });
        QVERIFY2(
            text.startsWith(QStringLiteral("Chyba při posílání záznamu uživatele: 'Jan Novák' do terminálu!") + CR),
            qPrintable(text));
        // An unchanged number of log lines proves that the oversized template never reached the
        // library.
        QCOMPARE(int(calls().size()), before);
        driver.unRegisterTerminal(h);
    }

    // Two threads construct and destroy the interface 200 times each while a third keeps its own
    // instance of the same library and reads from it. Binding and releasing in one thread must not
    // disturb a library in use in another.
    void threads()
    {
        std::atomic<bool> failed { false };
        auto bindFree = [&] {
            for (int i = 0; i < 200; ++i) {
                // Exceptions are caught inside the thread, because one that leaves a std::thread
                // function ends the whole process. Failures are gathered in the atomic flag and
                // checked on the main thread after the joins, as QVERIFY would only return from
                // the lambda.
                try {
                    TTerminalDriverInterface driver(QStringLiteral("Stub_R"));
                } catch (...) {
                    failed = true;
                }
            }
        };
        std::thread a(bindFree), b(bindFree);
        std::thread reader([&] {
            try {
                TTerminalDriverInterface driver(QStringLiteral("Stub_R"));
                const int h = driver.registerTerminal("T1", ktDispenseTerminal, 1, QStringLiteral("TextLength=5"));
                for (int i = 0; i < 200; ++i)
                    if (driver.readCurrentKeyID(h, 1, false) != QStringLiteral("K1234"))
                        failed = true;
                driver.unRegisterTerminal(h);
            } catch (...) {
                failed = true;
            }
        });
        a.join();
        b.join();
        reader.join();
        QVERIFY(!failed);
    }
};

} // namespace

// Supplies a main with a QCoreApplication and no GUI, so no display is needed; the folder helpers
// depend on that object for applicationDirPath. The moc file is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestDriverBinding)
#include "tst_driver_binding.moc"
