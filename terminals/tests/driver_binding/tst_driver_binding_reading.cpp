// The main data module's one-shot read of a card code through the installed
// binding and a real driver library.
#include "domain/persons/divisions/tests/canteens/CanteensFixture.h"

#include "terminals/TerminalDriverInterface.h"

#include "KeySender.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The zeroed sin_port makes bind ask for port 0, so the kernel picks an unused UDP port on
// loopback and getsockname reads it back. The socket is closed before returning, so the number is
// not held but left for the next binder.
quint16 freePort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

class TestDriverBindingReading : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Reduces each logged call to its name and first argument: the pattern stops at '|' or ')', so
    // a line starting beginCommunication(16 gives "beginCommunication 16", and trimmed() drops the
    // blank left by a call without arguments. A log that cannot be opened gives an empty list.
    QStringList calls() const
    {
        QFile f(dir.filePath(QStringLiteral("calls.log")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList names;
        const QRegularExpression call(QStringLiteral("^(\\w+)\\(([^|)]*)"));
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch m = call.match(line);
            names << (m.captured(1) + QLatin1Char(' ') + m.captured(2)).trimmed();
        }
        return names;
    }

private Q_SLOTS:
    void init()
    {
        // The folder lives as long as the test object, so a log left by the previous data row has
        // to go before this one is read.
        QFile::remove(dir.filePath(QStringLiteral("calls.log")));
        TTerminalDriverInterface::setDriverFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/drivers"));
        InstallTerminalDriverBinding();
    }
    void cleanup()
    {
        // The factory and the driver folder are not tied to any object of the test, so what init()
        // installed is taken back here.
        SetTerminalDriverBindingFactory(nullptr);
        TTerminalDriverInterface::setDriverFolder(QString());
    }

    void readingTheMedium_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("key sent") << false;
        QTest::newRow("read fails") << true;
    }
    void readingTheMedium()
    {
        QFETCH(bool, fails);
        canteentest::Fixture f;
        QVERIFY(f.open());
        const quint16 port = freePort();
        // Constructed before the parameters are composed, because ReadyPort comes from it.
        KeySender sender(port, QByteArrayLiteral("K-0042"));
        QString params = QStringLiteral("CallLog=%1\r\nKeyPort=%2\r\nReadyPort=%3")
                             .arg(dir.filePath(QStringLiteral("calls.log")))
                             .arg(port)
                             .arg(sender.readyPort());
        if (fails)
            params += QStringLiteral("\r\nFail=readCurrentKeyID");
        f.insert(QStringLiteral("Terminal"),
            { "Kod", "Popis", "Driver", "KodUrceni", "Parametry", "generovatMaxDnuDopredu" },
            { "T1", "Čtečka", "Scripted_R", 1, params, 5 });
        f.module->settings->setkodTerminaluProNacitaniKoduIDMedia(QStringLiteral("T1"));
        if (!fails)
            sender.start();
        if (fails) {
            // Stays empty when nothing is thrown, so a read that succeeds in the failing row is
            // caught by the comparison.
            QString text;
            try {
                f.module->readCurrentIDMedium(200, false);
            } catch (const Exception& e) {
                text = e.Message();
            }
            QCOMPARE(text,
                QStringLiteral("Chyba při čtení čísla naposledy načteného ID média z terminálu!\r"
                               "readCurrentKeyID selhalo"));
        } else {
            QCOMPARE(f.module->readCurrentIDMedium(10000, true), QStringLiteral("K-0042"));
        }
        sender.wait();
        const QString read = fails ? QStringLiteral("readCurrentKeyID 200") : QStringLiteral("readCurrentKeyID 10000");
        // Both rows expect the same five calls: after a failed read the communication is still
        // ended and the terminal unregistered. The 200 or 10000 shows the first argument of
        // readCurrentIDMedium reaching the driver.
        QCOMPARE(calls(),
            (QStringList {
                "registerTerminal T1", "beginCommunication 16", read, "endCommunication", "unRegisterTerminal" }));
    }
};

} // namespace

QTEST_MAIN(TestDriverBindingReading)
#include "tst_driver_binding_reading.moc"
