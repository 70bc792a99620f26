// The cases of the continuous reading of identification media at a terminal's reader:
// the scripted driver answers the keys sent to its UDP port, and tells a
// second port each time it listens. Each case waits for the dialog's passes
// (the worker's hand-overs), never for a clock.
#include "CardReadingFixture.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <semaphore>

using namespace cardreadingtest;

namespace {
// The two captions of the same toggle action. The cases read them off A_NacitatPostupne and
// B_NacitatPostupne to tell whether the reading runs: kStop while it does, kStart once it has been
// stopped.
const QString kStart = QStringLiteral("Načítat postupně");
const QString kStop = QStringLiteral("Přerušit načítání");

// The reader's two ports: the driver's key port, and ours for its "ready".
struct TKeyReader {
    QUdpSocket ready;
    quint16 keyPort = 0;

    bool open()
    {
        // Binding to port 0 makes the system choose a free port. The probe is closed again so that
        // the driver can bind that number itself, while the ready socket stays bound because this
        // side receives on it.
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::LocalHost, 0))
            return false;
        keyPort = probe.localPort();
        probe.close();
        return ready.bind(QHostAddress::LocalHost, 0);
    }
    // Needs open() first, as both port numbers come from it. The text in more is appended as it
    // is, so it has to bring its own leading line break, as the FailAt parameter of the read
    // failure case does.
    QString parameters(const QString& log, const QString& more = QString()) const
    {
        return QStringLiteral("KeyPort=%1\r\nReadyPort=%2\r\nCallLog=%3").arg(keyPort).arg(ready.localPort()).arg(log)
            + more;
    }
    // The driver listens for the next key.
    bool waitReady()
    {
        // The datagram may have arrived before the call, so the queue is looked at before waiting.
        // A wait of 8 seconds without one gives false instead of hanging the case.
        while (!ready.hasPendingDatagrams())
            if (!ready.waitForReadyRead(8000))
                return false;
        // Takes one datagram off the queue, so that one successful call stands for one time the
        // driver listened.
        ready.receiveDatagram();
        return true;
    }
    // UDP does not keep a datagram for a port that nobody has bound, so the cases send a key after
    // waitReady() has told them that the driver listens.
    void send(const QByteArray& key)
    {
        QUdpSocket s;
        s.writeDatagram(key, QHostAddress::LocalHost, keyPort);
    }
};
} // namespace

// The worker reads on its own thread and hands each code to the dialog. A case sends a key to the
// driver's port, passSeam counts the pass made from it, and the case goes on when the count is
// reached. The helpers at the end of the class hide this exchange.
class TestCardReadingContinuous : public QObject, TCardReadingFixture {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        setUp();
        // One test object runs all the cases and data rows, so the count of the previous one has
        // to be cleared.
        m_passes = 0;
        m_readerPtr = std::make_unique<TKeyReader>();
        QVERIFY(m_readerPtr->open());
        // The log lies in the temporary folder of p, so setUp() has to come before this line.
        m_log = p->dir.filePath(QStringLiteral("calls.log"));
    }
    void cleanup()
    {
        // The hook is static and would outlive the case that set it, along with references to
        // semaphores that were locals of that case. The dialog then goes before the sockets and
        // the data that its worker was started with.
        TNacitacKaret::beforeHandOverSeam = nullptr;
        m_dialog.reset();
        m_readerPtr.reset();
        tearDown();
    }

    void labelAdvances_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("afterNext");
        // The step keeps the width of the label: 0099 plus one is 0100, still four characters, and
        // the next card takes the label to 0101.
        QTest::newRow("a number with leading zeros") << "0099"
                                                     << "0100"
                                                     << "0101";
        // A label that is no number cannot be stepped, so both cards are stored under A7.
        QTest::newRow("not a number") << "A7"
                                      << "A7"
                                      << "A7";
    }
    void labelAdvances()
    {
        QFETCH(QString, label);
        QFETCH(QString, next);
        QFETCH(QString, afterNext);
        startReading(label);
        // The single bulk read is disabled for as long as the continuous one runs, and enabled
        // again after the stop.
        QVERIFY(!m_dialog->A_Nacist->isEnabled());
        QCOMPARE(m_dialog->A_NacitatPostupne->text(), kStop);
        QCOMPARE(m_dialog->B_NacitatPostupne->text(), kStop);
        QVERIFY(reader().waitReady());

        readKey("CARD01");
        QCOMPARE(m_dialog->ME_OznaceniMedia->text(), next);
        QCOMPARE(m_dialog->L_chyba->text(), QString());
        // the same card again: refused, the label stays
        readKey("CARD01");
        QCOMPARE(m_dialog->L_chyba->text(),
            QStringLiteral("Chyba při uložení ID média do databáze! ID médium s kódem "
                           "\"CARD01\" již v databázi je!"));
        QCOMPARE(m_dialog->ME_OznaceniMedia->text(), next);
        // a stored card clears the status line
        readKey("CARD02");
        QCOMPARE(m_dialog->L_chyba->text(), QString());
        QCOMPARE(m_dialog->ME_OznaceniMedia->text(), afterNext);
        const QStringList stored = cards();
        QCOMPARE(stored.size(), 2);
        // With the label A7 both rows have the same label, and ordering by label does not say
        // which comes first. Filtering by code makes the comparison independent of that.
        QCOMPARE(stored.filter(QStringLiteral("|CARD01|CARD01|0|2024-03-05")),
            QStringList { label + "|CARD01|CARD01|0|2024-03-05" });
        QCOMPARE(stored.filter(QStringLiteral("|CARD02|")), QStringList { next + "|CARD02|CARD02|0|2024-03-05" });

        // pressing the button again stops it (a key ends the worker's wait)
        stopReading("LATE");
        QVERIFY(m_dialog->A_Nacist->isEnabled());
        QCOMPARE(m_dialog->A_NacitatPostupne->text(), kStart);
        QCOMPARE(m_dialog->B_NacitatPostupne->text(), kStart);
        // The key that ended the wait was read after the stop had been asked for, so its code is
        // not stored.
        QCOMPARE(cards().filter(QStringLiteral("LATE")), QStringList());
        const QStringList calls = p->calls(m_log);
        // The worker is finished when stopReading() returns, so its closing calls are already in
        // the log.
        QCOMPARE(calls.mid(calls.size() - 2),
            (QStringList { QStringLiteral("endCommunication"), QStringLiteral("unRegisterTerminal") }));
        QCOMPARE(calls.count(QStringLiteral("unRegisterTerminal")), 1);
        // reason 16 and the main connection string, the driver's own wait of 5000 ms without a window
        QFile f(m_log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(text.contains(QStringLiteral("beginCommunication(16|") + p->c().ConnectionString() + ")"),
            qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("readCurrentKeyID(5000|false)")));
    }

    void labelAndDateTakenOnEachPass_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("status");
        QTest::newRow("empty date") << "0001"
                                    << ""
                                    << "Chybné datum pořízení!";
        QTest::newRow("bad date") << "0001"
                                  << "31/02/2024"
                                  << "Chybné datum pořízení!";
        QTest::newRow("empty label") << "  "
                                     << "05/03/2024"
                                     << "Chybné označení média!";
    }
    void labelAndDateTakenOnEachPass()
    {
        QFETCH(QString, label);
        QFETCH(QString, date);
        QFETCH(QString, status);
        const qint64 before = cardCount();
        // dialog() replaces an empty date by 5 March 2024. The row with the empty date therefore
        // passes the blank mask, which reaches the field as it is.
        startReading(label, date.isEmpty() ? QStringLiteral("  /  /    ") : date);
        QVERIFY(reader().waitReady());
        for (const char* key : { "K1", "K2" }) {
            // Cleared before each key, otherwise the text left by K1 would satisfy the comparison
            // for K2 even if the second pass wrote nothing.
            m_dialog->L_chyba->clear();
            readKey(key);
            QCOMPARE(m_dialog->L_chyba->text(), status);
        }
        QCOMPARE(cardCount(), before);
        stopReading("K3");
        QCOMPARE(cardCount(), before);
    }

    void aReadFailureEndsTheWorker()
    {
        // FailAt names the driver call and its turn: the first read delivers CARD01 and the second
        // one fails. That makes two passes, one for the card and one for the error text. readKey()
        // does not fit here, as it would wait for another ready datagram.
        startReading(QStringLiteral("0001"), QString(), QStringLiteral("\r\nFailAt=readCurrentKeyID@2"));
        QVERIFY(reader().waitReady());
        reader().send("CARD01");
        // the second read fails at once (the driver never listens again): its text in the status line
        QVERIFY(waitForPasses(2));
        QVERIFY2(m_dialog->L_chyba->text().startsWith(
                     QStringLiteral("Chyba při čtení čísla naposledy načteného ID média z terminálu!\r")),
            qPrintable(m_dialog->L_chyba->text()));
        QVERIFY(m_dialog->L_chyba->text().contains(QStringLiteral("readCurrentKeyID selhalo")));
        const QStringList calls = p->calls(m_log);
        QCOMPARE(calls.count(QStringLiteral("readCurrentKeyID")), 2);
        QCOMPARE(calls.mid(calls.size() - 2),
            (QStringList { QStringLiteral("endCommunication"), QStringLiteral("unRegisterTerminal") }));
        // still running for the operator until stopped
        QCOMPARE(m_dialog->A_NacitatPostupne->text(), kStop);
        // No key has to be sent with this stop, because the worker has ended by itself. The count
        // of reads stays at 2 afterwards.
        m_dialog->A_NacitatPostupne->trigger();
        QCOMPARE(m_dialog->A_NacitatPostupne->text(), kStart);
        QVERIFY(m_dialog->A_Nacist->isEnabled());
        QCOMPARE(p->calls(m_log).count(QStringLiteral("readCurrentKeyID")), 2);
        QCOMPARE(cards(), QStringList { QStringLiteral("0001|CARD01|CARD01|0|2024-03-05") });
    }

    void stopWhileAPassIsHeld()
    {
        // The hook runs on the worker's thread, after a code is read and before it is handed over.
        // It reports through reached and then blocks on release, which keeps the pass at a known
        // point while the stop begins.
        std::binary_semaphore reached(0), release(0);
        TNacitacKaret::beforeHandOverSeam = [&](const QString& code) {
            if (code != QStringLiteral("HELD"))
                return;
            reached.release();
            release.acquire();
        };
        startReading(QStringLiteral("0001"));
        QVERIFY(reader().waitReady());
        reader().send("HELD");
        QVERIFY(reached.try_acquire_for(std::chrono::seconds(8)));
        // the pass goes on only while the stop waits for the worker
        QTimer::singleShot(0, m_dialog.get(), [&] { release.release(); });
        m_dialog->A_NacitatPostupne->trigger();
        // The held pass still reaches the dialog and is counted, but it stores nothing since the
        // stop is already under way.
        QCOMPARE(m_passes, 1);
        QCOMPARE(m_dialog->A_NacitatPostupne->text(), kStart);
        QCOMPARE(cards(), QStringList());
        const QStringList calls = p->calls(m_log);
        QCOMPARE(calls.mid(calls.size() - 2),
            (QStringList { QStringLiteral("endCommunication"), QStringLiteral("unRegisterTerminal") }));
    }

    void destroyingTheDialogEndsTheWorker()
    {
        startReading(QStringLiteral("0001"));
        QVERIFY(reader().waitReady());
        // Queued before reset(), which does not return until the worker has made its closing
        // calls. The timer has no context object, so it does not hang on the dialog that is being
        // destroyed.
        QTimer::singleShot(0, [this] { reader().send("GONE"); });
        m_dialog.reset();
        const QStringList calls = p->calls(m_log);
        QCOMPARE(calls.mid(calls.size() - 2),
            (QStringList { QStringLiteral("endCommunication"), QStringLiteral("unRegisterTerminal") }));
        QCOMPARE(calls.count(QStringLiteral("unRegisterTerminal")), 1);
        QCOMPARE(cards(), QStringList());
    }

    void cancelStopsTheWorker()
    {
        startReading(QStringLiteral("0001"));
        QVERIFY(reader().waitReady());
        QTimer::singleShot(0, [this] { reader().send("LATE"); });
        m_dialog->A_Cancel->trigger();
        QVERIFY(!m_dialog->isVisible());
        // Cancelling closes the dialog and releases the worker, although the dialog object itself
        // still exists in m_dialog.
        QVERIFY(!m_dialog->nacitacKaret);
        QCOMPARE(p->calls(m_log).count(QStringLiteral("unRegisterTerminal")), 1);
        QCOMPARE(cards(), QStringList());
    }

private:
    // Writes terminal R1 with the current ports, fills the dialog and presses the button. An empty
    // date gives the default of dialog(). The hook is set before the button is pressed, so the
    // first pass is counted too.
    void startReading(const QString& label, const QString& date = QString(), const QString& more = QString())
    {
        p->terminal(QStringLiteral("R1"), 4, QStringLiteral("Scripted_R"), reader().parameters(m_log, more));
        m_dialog = dialog(QStringLiteral("R1"), label, date);
        m_dialog->passSeam = [this] {
            ++m_passes;
            // Without a waiting loop the pass is just counted. It is not lost, as waitForPasses()
            // compares the count before it starts a loop.
            if (m_wait)
                m_wait->quit();
        };
        m_dialog->A_NacitatPostupne->trigger();
        QVERIFY(m_dialog->nacitacKaret);
    }
    // The count is the total since init(), not a number of further passes. The limit of 8 seconds
    // starts anew with each turn of the loop.
    bool waitForPasses(int count)
    {
        while (m_passes < count) {
            QEventLoop loop;
            bool timedOut = false;
            // The loop is the timer's context, so a timer that has not fired goes with it and
            // cannot write to timedOut after the turn is over.
            QTimer::singleShot(8000, &loop, [&] {
                timedOut = true;
                loop.quit();
            });
            m_wait = &loop;
            loop.exec();
            m_wait = nullptr;
            if (timedOut)
                return false;
        }
        return true;
    }
    // A key read: the pass it makes is done, and the driver listens again.
    void readKey(const char* key)
    {
        // Taken before the key is sent, so that the pass it causes is counted as new. Waiting for
        // the ready datagram as well lets the caller send the next key at once.
        const int passes = m_passes;
        reader().send(key);
        QVERIFY(waitForPasses(passes + 1));
        QVERIFY(reader().waitReady());
    }
    // The button pressed while the driver waits; the key ends its wait.
    void stopReading(const char* key)
    {
        const QByteArray k(key);
        // Queued before the button is pressed, because trigger() returns after the worker has
        // ended and a key sent later could not end its wait.
        QTimer::singleShot(0, m_dialog.get(), [this, k] { reader().send(k); });
        m_dialog->A_NacitatPostupne->trigger();
        QVERIFY(!m_dialog->nacitacKaret);
    }

    std::unique_ptr<TKeyReader> m_readerPtr;
    TKeyReader& reader() { return *m_readerPtr; }
    QString m_log;
    std::unique_ptr<TNacteniKaretZTerminalu_Form> m_dialog;
    int m_passes = 0;
    // Points to a local loop of waitForPasses() while that loop runs, and is null otherwise.
    QEventLoop* m_wait = nullptr;
};

// The case names are added behind the command line arguments, and QTest::qExec then runs the named
// functions with their data rows. This lets two programs share one class and run different cases
// of it. The application object comes first because the cases create widgets.
int RunCardReadingContinuous(int argc, char** argv, const QStringList& cases)
{
    QApplication app(argc, argv);
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    arguments << cases;
    TestCardReadingContinuous test;
    return QTest::qExec(&test, arguments);
}

#include "CardReadingContinuousTest.moc"
