/*
 * Tests the Skalda driver against a simulated terminal, by two routes. Most of the contract is
 * driven through the exports of the built library, where a failure is a FALSE result plus
 * lastError(); the text and byte commands are called on the driver class itself, where a failure
 * is an exception that ErrorOf() turns into text. A typical test scripts the simulator, registers
 * or creates a driver with the simulator's port, begins a communication, sends commands and then
 * compares the commands the simulator received.
 */
#include "SkaldaSimulator.h"

#include "drivers/common/harness/DriverHarness.h"
#include "drivers/skalda/SkaldaTerminalAPI.h"

#include <QTcpServer>
#include <QTest>

#include <csignal>
#include <vector>

using namespace DriverABI;

namespace {

// The pointer is into the string's own buffer and valid only while that string lives. A temporary
// passed in a call lasts until the call returns, so W(QString()) as an argument is fine, but the
// result must not be stored.
const char16_t* W(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// What the driver puts before the terminal's answer when the connection test succeeds; a failed
// test reports the answer without it.
const QString Success = QStringLiteral("Test spojení proběhl v pořádku.\r\n\r\nParametry terminálu:\r\n"
                                       "--------------------------------\r\n");

// Bytes of a PNG signature and header chunk: CR LF and a lone LF inside must
// come through untouched.
const QByteArray Png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489")
    + QByteArray("\n.\r\n", 4);

// The extra text comes last, so a single added parameter needs no line end of its own.
QString Params(quint16 port, const QString& extra = {})
{
    return QStringLiteral("IP address=127.0.0.1\r\nPort=%1\r\n").arg(port) + extra;
}

// Gives "ClassName: message" for a driver exception and an empty string when nothing was thrown,
// so one comparison checks both the class and the text. Exceptions not derived from Exception pass
// through.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return QString::fromLatin1(e.ClassName()) + QStringLiteral(": ") + e.Message();
    }
    return {};
}

// Creates the driver inside the test program, without the loaded library, so that its C++ methods
// and Params() can be called and its exceptions seen with their class.
std::shared_ptr<TSkaldaTerminalAPI> Driver(const QString& params)
{
    return std::static_pointer_cast<TSkaldaTerminalAPI>(
        TAbstractTerminalAPI::Create<TSkaldaTerminalAPI>(QStringLiteral("T1"), ktOrderTerminal, 1, params));
}

// The temporary server is destroyed on return, which leaves a port number that was just free and
// has no listener, so a connection to it is refused.
quint16 FreePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace

class tst_SkaldaDriver : public QObject {
    Q_OBJECT

private:
    DriverHarness lib;
    QString path;

    // Returns a positive handle, or -1 with the reason in error. The handle must be given back
    // with unRegisterTerminal.
    int Register(const QString& params, QString* error = nullptr)
    {
        return lib.registerTerminal_(QStringLiteral("T1"), ktOrderTerminal, 1, params, error);
    }
    // Returns the message text only when the call's result is the expected one; otherwise a marker
    // text that no test expects, so the caller's comparison fails visibly. The buffer has one unit
    // more than the capacity for the terminating zero and starts zeroed, so a call that writes no
    // message reads back as an empty string.
    QString Test(int handle, bool expected)
    {
        std::vector<char16_t> msg(MessageCapacity + 1, u'\0');
        const LongBool ok = lib.testOfConnection(handle, msg.data());
        return ok == (expected ? LB_TRUE : LB_FALSE) ? QString::fromUtf16(msg.data())
                                                     : QStringLiteral("<unexpected result>");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A write to a closed peer must fail the call, never raise SIGPIPE.
        std::signal(SIGPIPE, SIG_DFL);
        // The environment variable lets a build with another layout name the library; without it
        // the path is taken relative to the test program. A failed load here stops the whole run,
        // since the slots for the exports need the library.
        path = qEnvironmentVariable(
            "SKALDA_R_LIBRARY", QCoreApplication::applicationDirPath() + "/../bin/drivers/libSkalda_R.so");
        QVERIFY2(lib.load(path), qPrintable(lib.error()));
    }

    void exportsExactlyTheContract()
    {
        // Both lists must be equal, so a symbol exported by accident fails the test just as a
        // missing one does. The expected names are sorted here to match the order of the symbol
        // list.
        const QStringList names = DriverHarness::definedSymbols(path);
        QStringList expected = DriverHarness::exportNames();
        expected.sort();
        QCOMPARE(names, expected);
    }

    void defaultParams()
    {
        // Compares the whole text, so the order of the parameters and the CR LF after the last one
        // count as well. There is no IP address in it: a terminal registered with defaults alone
        // cannot be connected.
        QCOMPARE(lib.defaultParams(),
            QStringLiteral("Type Code=OT\r\nPort=18000\r\nAutomatic logout=30\r\n"
                           "Default screen=0\r\nProvest vyuctovani=-1\r\n"));
    }

    void registration_data()
    {
        // The rows sit on both sides of the limits: 3 and 65535 are accepted, 4, -1, 0 and 65536
        // refused. The two sentences of the message are parted by a lone CR, and a parameter
        // without an upper limit leaves that place in the range blank, as in "(1 - )".
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("error");
        const QString range = QStringLiteral("Hodnota parametru terminálu je mimo povolený rozsah ");
        QTest::newRow("default screen 4") << "Default screen=4"
                                          << "Chybně zadán parametr: \"Default screen\"!\r" + range + "(0 - 3) !";
        QTest::newRow("default screen -1") << "Default screen=-1"
                                           << "Chybně zadán parametr: \"Default screen\"!\r" + range + "(0 - 3) !";
        QTest::newRow("default screen 3") << "Default screen=3"
                                          << "";
        QTest::newRow("port 0") << "Port=0"
                                << "Chybně zadán parametr: \"Port\"!\r" + range + "(1 - 65535) !";
        QTest::newRow("port 65536") << "Port=65536"
                                    << "Chybně zadán parametr: \"Port\"!\r" + range + "(1 - 65535) !";
        QTest::newRow("port 65535") << "Port=65535"
                                    << "";
        QTest::newRow("read timeout 0") << "Read timeout=0"
                                        << "Chybně zadán parametr: \"Read timeout\"!\r" + range + "(1 - ) !";
    }
    void registration()
    {
        QFETCH(QString, params);
        QFETCH(QString, error);
        QString message;
        const int handle = Register(params, &message);
        // An empty error column means the parameters must be accepted.
        if (error.isEmpty()) {
            QVERIFY(handle > 0);
            QCOMPARE(lib.unRegisterTerminal(handle), LB_TRUE);
        } else {
            QCOMPARE(handle, -1);
            QCOMPARE(message, error);
        }
    }

    void parametersRead()
    {
        // The blank first line is skipped and the blanks around values are trimmed. Port and
        // Default screen are not given, so they must come out as 18000 and 0.
        const auto d = Driver(QStringLiteral(" \r\nType Code= ONLINE \r\nIP address= 10.1.2.3 \r\nAutomatic "
                                             "logout=99\r\nProvest vyuctovani=0\r\n"));
        QCOMPARE(d->Params().TypeCode, QStringLiteral("ONLINE"));
        QCOMPARE(d->Params().IPAddress, QStringLiteral("10.1.2.3"));
        QCOMPARE(d->Params().Port, 18000);
        QCOMPARE(d->Params().DefaultScreen, 0);
        // not the driver's business
        QCOMPARE(d->Params().AutomaticLogout, 30);
        // The text says 0 and the value still has to be true: like the logout time above, it keeps
        // its default whatever the parameter text holds.
        QCOMPARE(d->Params().ProvestVyuctovani, true);
        QCOMPARE(TSkaldaTerminalAPI::getNameOfParamsEditorLibrary(), QStringLiteral("libSkalda_PE_R.so"));
    }

    void connectionTest_data()
    {
        QTest::addColumn<QList<QByteArray>>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        // The closing dot is part of the text the user gets, and every line ends in CR LF,
        // whatever the answer holds.
        QTest::newRow("OK") << QList<QByteArray> { "OK", "." } << true << Success + "OK\r\n.\r\n";
        QTest::newRow("settings") << QList<QByteArray> { "Terminal=R 12", "Obrazovka=Refekta", "." } << true
                                  << Success + "Terminal=R 12\r\nObrazovka=Refekta\r\n.\r\n";
        QTest::newRow("ERR") << QList<QByteArray> { "ERR", "Databáze nedostupná", "." } << false
                             << "ERR\r\nDatabáze nedostupná\r\n.\r\n";
        // An ERR line counts wherever it stands in the answer, not only as the first line.
        QTest::newRow("ERR after text") << QList<QByteArray> { "OK", "ERR", "." } << false << "OK\r\nERR\r\n.\r\n";
        // Lines are compared exactly: ". " does not end the answer and "ERR " is not an error, so
        // both come back as plain text with their blanks kept.
        QTest::newRow("dot with blank is no end")
            << QList<QByteArray> { ". ", "ERR ", "." } << true << Success + ". \r\nERR \r\n.\r\n";
    }
    void connectionTest()
    {
        QFETCH(QList<QByteArray>, answer);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        SkaldaSimulator sim;
        sim.setAnswer(QStringLiteral("ConnectionTest"), answer);
        const int h = Register(Params(sim.port()));
        QVERIFY(h > 0);
        QCOMPARE(lib.beginCommunication(h, 1, W(QString())), LB_TRUE);
        if (ok) {
            QCOMPARE(Test(h, true), text);
        } else {
            // On failure the message buffer stays empty and the terminal's answer is found in
            // lastError() instead.
            QCOMPARE(Test(h, false), QString());
            QCOMPARE(lib.lastError(h), text);
        }
        QCOMPARE(lib.endCommunication(h), LB_TRUE);
        // Exactly one command in the log shows that registering, beginning and ending a
        // communication send nothing by themselves.
        QCOMPARE(sim.received(), QStringList { QStringLiteral("ConnectionTest") });
        lib.unRegisterTerminal(h);
    }

    void writeDataToDB_data()
    {
        QTest::addColumn<QList<QByteArray>>("answer");
        QTest::addColumn<QString>("error");
        QTest::newRow("ERR") << QList<QByteArray> { "ERR", "Zápis selhal", "." } << "ERR\r\nZápis selhal\r\n.\r\n";
        // Only ERR in capitals is an error, so this answer counts as success.
        QTest::newRow("err in lower case") << QList<QByteArray> { "err", "." } << "";
        QTest::newRow("OK") << QList<QByteArray> { "OK", "." } << "";
    }
    void writeDataToDB()
    {
        QFETCH(QList<QByteArray>, answer);
        QFETCH(QString, error);
        SkaldaSimulator sim;
        sim.setAnswer(QStringLiteral("WriteDataToDB"), answer);
        const int h = Register(Params(sim.port()));
        LongBool supported = 0;
        QCOMPARE(lib.ordersReceivingSupported(h, &supported), LB_TRUE);
        QCOMPARE(supported, LB_TRUE);
        QCOMPARE(lib.menuSupported(h, &supported), LB_TRUE);
        QCOMPARE(supported, LB_FALSE);
        QCOMPARE(lib.beginCommunication(h, 2, W(QString())), LB_TRUE);
        QCOMPARE(lib.sendCurrentDateTime(h, 46000.5), LB_TRUE);
        // Both outputs start with values the call must change, 7 to 0 and TRUE to FALSE, so the
        // checks below cannot pass if the driver leaves them untouched.
        Integer count = 7;
        LongBool threaded = LB_TRUE;
        const LongBool ok = lib.beginOfOredrsReceiving(h, &count, &threaded);
        if (error.isEmpty()) {
            QCOMPARE(ok, LB_TRUE);
            QCOMPARE(count, 0);
            QCOMPARE(threaded, LB_FALSE);
            std::vector<char16_t> id(ShortTextCapacity + 1, u'\0'), key(ShortTextCapacity + 1, u'\0');
            Integer item = 0, type = 0, menuCount = 0, override_ = 0;
            TDateTime day = 0, stamp = 0;
            LongBool canContinue = 0, last = 0;
            // No order record passes through the driver: the count is 0 and the very first call
            // already reports the end.
            QCOMPARE(lib.receiveOfOrderRecord(h, id.data(), key.data(), &item, &type, &menuCount, &day, &stamp,
                         &override_, &canContinue, &last),
                LB_TRUE);
            QCOMPARE(last, LB_TRUE);
            QCOMPARE(lib.endOfOrderReceiving(h), LB_TRUE);
        } else {
            QCOMPARE(ok, LB_FALSE);
            QCOMPARE(lib.lastError(h), error);
        }
        lib.endCommunication(h);
        // the date and time were not sent
        QCOMPARE(sim.received(), QStringList { QStringLiteral("WriteDataToDB") });
        lib.unRegisterTerminal(h);
    }

    void terminalSetting()
    {
        SkaldaSimulator sim;
        sim.setAnswer(QStringLiteral("ReadSettingsFromDB"), { "OK", "." });
        const int h = Register(Params(sim.port()));
        QCOMPARE(lib.beginCommunication(h, 3, W(QString())), LB_TRUE);
        // The setting's name is not sent: the log below holds the same bare command for this call
        // and for the one with an empty name.
        QCOMPARE(lib.sendTerminalSetting(h, W(QStringLiteral("ignored"))), LB_TRUE);
        // The connection stays open here; the simulator looks up the answer for each command, so
        // the second call gets the error.
        sim.setAnswer(QStringLiteral("ReadSettingsFromDB"), { "ERR", "." });
        QCOMPARE(lib.sendTerminalSetting(h, W(QString())), LB_FALSE);
        QCOMPARE(lib.lastError(h), QStringLiteral("ERR\r\n.\r\n"));
        QCOMPARE(lib.endCommunication(h), LB_TRUE);
        // without an open connection nothing happens
        QCOMPARE(lib.endCommunication(h), LB_TRUE);
        QCOMPARE(sim.received(), (QStringList { "ReadSettingsFromDB", "ReadSettingsFromDB" }));
        // a new connection for every communication
        QCOMPARE(lib.beginCommunication(h, 3, W(QString())), LB_TRUE);
        // Beginning again without ending first must succeed and open a fresh connection: one from
        // above and two here make the three expected below.
        QCOMPARE(lib.beginCommunication(h, 3, W(QString())), LB_TRUE);
        lib.endCommunication(h);
        // The driver's connect can finish before the simulator's thread has accepted and counted
        // the connection, so the count is polled rather than read once.
        QTRY_COMPARE(sim.connections(), 3);
        lib.unRegisterTerminal(h);
    }

    void connectFails()
    {
        const quint16 port = FreePort();
        const int h = Register(Params(port));
        QCOMPARE(lib.beginCommunication(h, 1, W(QString())), LB_FALSE);
        // Only the start of the message is compared, because the reason after the dash comes from
        // the system and may differ between machines.
        QVERIFY2(lib.lastError(h).startsWith(QStringLiteral("Nelze se připojit k terminálu 127.0.0.1:%1 - ").arg(port)),
            qPrintable(lib.lastError(h)));
        // a command without a connection fails cleanly
        std::vector<char16_t> msg(MessageCapacity + 1, u'\0');
        QCOMPARE(lib.testOfConnection(h, msg.data()), LB_FALSE);
        QCOMPARE(lib.lastError(h), QStringLiteral("Spojení s terminálem není otevřeno!"));
        lib.unRegisterTerminal(h);

        // A missing address does not prevent registration; it is reported when a communication
        // begins.
        const int noAddress = Register(QStringLiteral("Port=1234"));
        QCOMPARE(lib.beginCommunication(noAddress, 1, W(QString())), LB_FALSE);
        QCOMPARE(lib.lastError(noAddress), QStringLiteral("Není zadána IP adresa terminálu!"));
        lib.unRegisterTerminal(noAddress);
    }

    // The whole answer, ERR or not; UTF-8 both ways.
    void sendCommand()
    {
        SkaldaSimulator sim;
        // The simulator decodes the command from UTF-8 before looking it up, so this answer is
        // found only if the driver sent the accented letter in UTF-8. The answer's own accents
        // check the way back.
        sim.setAnswer(QStringLiteral("SetTerminal R Jídelna 12"), { "ERR", "Kód \"Jídelna 12\" neexistuje", "." });
        sim.setAnswer(QStringLiteral("Help"), { "ConnectionTest", "Screenshot", "." });
        const auto d = Driver(Params(sim.port()));
        d->beginCommunication(8, QString());
        QCOMPARE(d->sendCommand(QStringLiteral("SetTerminal R Jídelna 12")),
            QStringLiteral("ERR\r\nKód \"Jídelna 12\" neexistuje\r\n.\r\n"));
        QCOMPARE(d->sendCommand(QStringLiteral("Help")), QStringLiteral("ConnectionTest\r\nScreenshot\r\n.\r\n"));
        // Not in the script, so the simulator's ERR answer for unknown commands comes back. The
        // call returns that text rather than throwing, and the connection goes on being used.
        QCOMPARE(d->sendCommand(QStringLiteral("Nic")), QStringLiteral("ERR\r\nNeznámý příkaz: Nic\r\n.\r\n"));
        d->endCommunication();
        // the connection text goes to the terminal's own address, unchanged
        const QString connection
            = QStringLiteral("SetConnection Provider=SQLOLEDB.1;Password=tajné;User ID=sa;Data Source=srv");
        sim.setAnswer(connection, { "OK", "." });
        d->beginCommunication(8, QString());
        QCOMPARE(d->sendCommand(connection), QStringLiteral("OK\r\n.\r\n"));
        d->endCommunication();
        QCOMPARE(sim.received(), (QStringList { "SetTerminal R Jídelna 12", "Help", "Nic", connection }));
    }

    void lineBreakInCommand_data()
    {
        QTest::addColumn<QString>("command");
        // Sent as it is, this would reach the terminal as two commands with two answers, and later
        // commands on the connection would read the answer of an earlier one.
        QTest::newRow("LF") << "ConnectionTest\nExitAndReload";
        QTest::newRow("CR") << "ConnectionTest\rExitAndReload";
        QTest::newRow("CR LF at end") << "ConnectionTest\r\n";
    }
    void lineBreakInCommand()
    {
        QFETCH(QString, command);
        SkaldaSimulator sim;
        sim.setAnswer(QStringLiteral("ConnectionTest"), { "OK", "." });
        const auto d = Driver(Params(sim.port()));
        d->beginCommunication(8, QString());
        // The refusal has the driver's own exception class, not the connection's, because nothing
        // has gone wrong on the wire.
        QCOMPARE(ErrorOf([&] { d->sendCommand(command); }),
            QStringLiteral("TSkaldaTerminalAPIException: Příkaz pro terminál nesmí obsahovat znaky CR ani LF!"));
        QCOMPARE(ErrorOf([&] { d->sendCommandBinary(command); }),
            QStringLiteral("TSkaldaTerminalAPIException: Příkaz pro terminál nesmí obsahovat znaky CR ani LF!"));
        // the connection is still good for a proper command
        QCOMPARE(d->sendCommand(QStringLiteral("ConnectionTest")), QStringLiteral("OK\r\n.\r\n"));
        d->endCommunication();
        // The refused commands left no trace, not even their first part: the check comes before
        // any byte is sent.
        QCOMPARE(sim.received(), QStringList { QStringLiteral("ConnectionTest") });
    }

    void screenshot_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("png header") << Png;
        // 3 MiB and the 37 bytes of the header sample make 3145765 bytes, which is below the
        // default limit of 8388608.
        QTest::newRow("3 MB") << Png + QByteArray(3 * 1024 * 1024, '\x5a');
        // A peer that closes without sending a byte gives an empty buffer, not an error; a byte
        // answer has no other end mark than the close.
        QTest::newRow("nothing") << QByteArray();
    }
    void screenshot()
    {
        QFETCH(QByteArray, bytes);
        SkaldaSimulator sim;
        sim.setBinary(QStringLiteral("Screenshot"), bytes);
        const auto d = Driver(Params(sim.port()));
        d->beginCommunication(8, QString());
        const std::unique_ptr<QBuffer> picture = d->sendCommandBinary(QStringLiteral("Screenshot"));
        QCOMPARE(picture->data(), bytes);
        // The buffer is left positioned at its end, so a caller that wants to read the picture
        // from it must seek back to the start first.
        QCOMPARE(picture->pos(), qint64(bytes.size()));
        // the peer has closed: nothing more goes over this connection
        QCOMPARE(ErrorOf([&] { d->sendCommand(QStringLiteral("ConnectionTest")); }),
            QStringLiteral("ESkaldaConnectionError: Spojení s terminálem není otevřeno!"));
        d->endCommunication();
        QCOMPARE(sim.received(), QStringList { QStringLiteral("Screenshot") });
    }

    void misbehavingPeer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("binary");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("error");
        // The shortened read timeout keeps the silent rows quick; the default is 30 seconds.
        QTest::newRow("silent, text") << int(SkaldaSimulator::Silent) << false << "Read timeout=300"
                                      << "Terminál neodpověděl v časovém limitu 300 ms!";
        QTest::newRow("silent, bytes") << int(SkaldaSimulator::Silent) << true << "Read timeout=300"
                                       << "Terminál neodpověděl v časovém limitu 300 ms!";
        // Each line is short and complete, so only the limit on the whole answer can stop the
        // reading. At 18 bytes a line it is passed after some 5556 lines.
        QTest::newRow("endless lines") << int(SkaldaSimulator::EndlessLines) << false << "Text answer limit=100000"
                                       << "Odpověď terminálu je delší než 100000 bajtů!";
        QTest::newRow("endless lines, default limit") << int(SkaldaSimulator::EndlessLines) << false << ""
                                                      << "Odpověď terminálu je delší než 1048576 bajtů!";
        // The first chunk of 4096 bytes without a line end is already over the limit of 1000.
        QTest::newRow("endless line") << int(SkaldaSimulator::EndlessLine) << false << "Answer line limit=1000"
                                      << "Řádek odpovědi terminálu je delší než 1000 bajtů!";
        // The data keeps coming, so the size limit has to end this. With chunks of 4096 bytes the
        // thirteenth brings the total to 53248, past 50000.
        QTest::newRow("endless bytes") << int(SkaldaSimulator::EndlessLine) << true << "Binary answer limit=50000"
                                       << "Binární odpověď terminálu je delší než 50000 bajtů!";
        QTest::newRow("endless bytes, default limit") << int(SkaldaSimulator::EndlessLine) << true << ""
                                                      << "Binární odpověď terminálu je delší než 8388608 bajtů!";
        // One line arrives and the peer closes. For a text answer a close before the dot is an
        // error, whereas for a byte answer it is the normal end.
        QTest::newRow("closed before the dot") << int(SkaldaSimulator::HalfAnswer) << false << ""
                                               << "Terminál ukončil spojení před koncem odpovědi!";
    }
    void misbehavingPeer()
    {
        QFETCH(int, mode);
        QFETCH(bool, binary);
        QFETCH(QString, extra);
        QFETCH(QString, error);
        SkaldaSimulator sim;
        // Must be set before the driver connects, because the simulator fixes the mode of a
        // connection when it accepts it.
        sim.setMode(SkaldaSimulator::Mode(mode));
        const auto d = Driver(Params(sim.port(), extra));
        d->beginCommunication(8, QString());
        QCOMPARE(ErrorOf([&] {
            if (binary)
                d->sendCommandBinary(QStringLiteral("Screenshot"));
            else
                d->sendCommand(QStringLiteral("ConnectionTest"));
        }),
            "ESkaldaConnectionError: " + error);
        // the half-read connection is dropped, not reused
        QCOMPARE(ErrorOf([&] { d->sendCommand(QStringLiteral("ConnectionTest")); }),
            QStringLiteral("ESkaldaConnectionError: Spojení s terminálem není otevřeno!"));
        d->endCommunication();
    }

    // Through the exports, a silent peer gives FALSE and the message.
    void timeoutThroughExports()
    {
        SkaldaSimulator sim;
        sim.setMode(SkaldaSimulator::Silent);
        const int h = Register(Params(sim.port(), QStringLiteral("Read timeout=200\r\n")));
        QCOMPARE(lib.beginCommunication(h, 1, W(QString())), LB_TRUE);
        Integer count = 0;
        LongBool threaded = 0;
        QCOMPARE(lib.beginOfOredrsReceiving(h, &count, &threaded), LB_FALSE);
        // Through the exports the message comes without the exception's class name, which
        // ErrorOf() adds in the tests on the class itself.
        QCOMPARE(lib.lastError(h), QStringLiteral("Terminál neodpověděl v časovém limitu 200 ms!"));
        // Ending the communication still succeeds after the exchange has failed.
        QCOMPARE(lib.endCommunication(h), LB_TRUE);
        lib.unRegisterTerminal(h);
    }

    // Writing to a peer that has gone fails the call; SIGPIPE is not raised
    // (its default action would end this test).
    void writeToClosedPeer()
    {
        SkaldaSimulator sim;
        sim.setMode(SkaldaSimulator::CloseAtOnce);
        TSkaldaTcpClient client;
        client.Connect(QStringLiteral("127.0.0.1"), sim.port(), 2000);
        // Waits until the simulator has accepted the connection, which it then closes straight
        // away.
        QTRY_COMPARE(sim.connections(), 1);
        QString error;
        // The first writes may still succeed, since the system takes the bytes before it learns
        // that the peer is gone. Hence up to 50 tries of 64 KiB with a pause of 10 ms between
        // them, stopping at the first error.
        for (int i = 0; i < 50 && error.isEmpty(); ++i) {
            error = ErrorOf([&] { client.Write(QByteArray(65536, 'a'), 2000); });
            QTest::qWait(10);
        }
        QVERIFY2(error.startsWith(QStringLiteral("ESkaldaConnectionError: Chyba při odesílání příkazu do terminálu: ")),
            qPrintable(error));
    }
};

// Runs the slots under a QCoreApplication, without a display; the library path and the waits that
// process events depend on that object.
QTEST_GUILESS_MAIN(tst_SkaldaDriver)
#include "tst_skalda_driver.moc"
