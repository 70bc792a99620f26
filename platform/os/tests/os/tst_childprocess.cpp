/*
 * Runs small system programs through TChildProcess and reads their output with TPipeReadDevice,
 * checking pipes, arguments, exit codes, killing and failures. Each test starts its own child, so
 * the tests do not depend on their order. The programs are called by absolute path and have to
 * exist on the machine.
 */
#include "platform/os/ChildProcess.h"

#include <QtTest>

#include <fcntl.h>

class TestChildProcess : public QObject {
    Q_OBJECT
private slots:
    void pipesCarryBytesBothWays()
    {
        TChildProcess p;
        QString error;
        QVERIFY2(p.start(QStringLiteral("/bin/cat"), {}, true, error), qPrintable(error));
        int err = 0;
        // The literal is split because "\x02ab" would be read as a single hex escape; four bytes
        // are sent.
        QVERIFY(p.writeBytes("\x01\x02" "ab", 4, err));
        TPipeReadDevice in(p.readHandle(), 2000);
        QCOMPARE(in.read(2), QByteArray("\x01\x02"));
        QCOMPARE(in.read(2), QByteArray("ab"));
        // the parent's ends are close-on-exec
        QVERIFY(fcntl(p.writeHandle(), F_GETFD) & FD_CLOEXEC);
        QVERIFY(fcntl(p.readHandle(), F_GETFD) & FD_CLOEXEC);
        // cat ends only when its input is closed, so waiting for the exit code before this would
        // block.
        QVERIFY(p.closePipes(err));
        QCOMPARE(p.exitCode(true), 0);
    }

    void argumentsArriveWhole()
    {
        TChildProcess p;
        QString error;
        const QString value = QStringLiteral("-user:Jan \"Novák\" -master");
        // printf repeats its format for each further argument, so the '|' shows where each one
        // ended: the value with its space and quotes must come back as one.
        QVERIFY(p.start(QStringLiteral("/usr/bin/printf"), {QStringLiteral("%s|"), value, QStringLiteral("b")}, true,
                        error));
        TPipeReadDevice in(p.readHandle(), 2000);
        QByteArray all;
        while (true) {
            const QByteArray chunk = in.read(64);
            // An empty read means the end or a time-out; atEndOfPipe below tells which.
            if (chunk.isEmpty())
                break;
            all += chunk;
        }
        QVERIFY(in.atEndOfPipe());
        QCOMPARE(QString::fromLocal8Bit(all), value + QStringLiteral("|b|"));
    }

    void exitCodes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("code");
        QTest::newRow("success") << "exit 0" << 0;
        QTest::newRow("error") << "exit 1" << 1;
        QTest::newRow("aborted") << "exit 2" << 2;
    }
    void exitCodes()
    {
        QFETCH(QString, script);
        QFETCH(int, code);
        TChildProcess p;
        QString error;
        QVERIFY(p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, false, error));
        QCOMPARE(p.exitCode(true), code);
        // Asking again without waiting must still give the code of the finished child.
        QCOMPARE(p.exitCode(false), code);
    }

    void runningAndKilled()
    {
        TChildProcess p;
        QString error;
        QVERIFY(p.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, true, error));
        QCOMPARE(p.exitCode(false), TChildProcess::StillActive);
        QVERIFY(p.kill(error));
        QCOMPARE(p.exitCode(false), TChildProcess::KilledExitCode);
        QVERIFY(!p.kill(error)); // already gone
    }

    void missingProgram()
    {
        TChildProcess p;
        QString error;
        QVERIFY(!p.start(QStringLiteral("/nonexistent/agent"), {}, true, error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!p.isStarted());
        // A child that never started also reports 0, so only start or isStarted tells it from a
        // success.
        QCOMPARE(p.exitCode(false), 0);
    }

    void writeToDeadChildFails()
    {
        TChildProcess p;
        QString error;
        QVERIFY(p.start(QStringLiteral("/bin/true"), {}, true, error));
        // Waiting first makes sure that the pipe has lost its reader, so the write cannot succeed
        // by being early.
        QCOMPARE(p.exitCode(true), 0);
        int err = 0;
        QVERIFY(!p.writeBytes("\x01", 1, err)); // no SIGPIPE death
        QCOMPARE(err, EPIPE);
    }

    void readTimesOut()
    {
        TChildProcess p;
        QString error;
        QVERIFY(p.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, true, error));
        TPipeReadDevice in(p.readHandle(), 50);
        QVERIFY(in.read(1).isEmpty());
        QVERIFY(in.timedOut());
        QVERIFY(p.kill(error));
    }
};

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
