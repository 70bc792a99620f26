// The database agent backing up a Firebird database with the real gbak: a
// blank-padded destination, restored again with the same rows.

#include "DBAgentRunner.h"

#include "platform/os/ChildProcess.h"

#include <QDirIterator>

// Runs the agent's backup task against a live Firebird server and proves the result by restoring
// it, since a non-empty file alone would not show that it is usable. The slot fills a table,
// starts the agent through run(), restores the backup with gbak into a second database and queries
// that one. Setup and teardown run around each slot, so a slot starts with its own agent
// environment.
class TestDBAgentGbak : public TDBAgentTest {
    Q_OBJECT

    QStringList leftovers(const QString& folder)
    {
        return QDir(folder).entryList({ QStringLiteral("*.part") }, QDir::Files);
    }

private Q_SLOTS:
    // Skipped (failed with CI=true) without the server.
    void init() { setUp(Engine::Firebird); }
    void cleanup() { tearDown(); }

    void realGbakWithPaddedDestination()
    {
        c->Execute(QStringLiteral("CREATE TABLE zaloha_t (n INTEGER)"));
        for (int i = 0; i < 5; ++i)
            c->Execute(QStringLiteral("INSERT INTO zaloha_t VALUES (?)"), { i });
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("zaloha.fbk"));
        // The two blanks on each side sit inside the quotes, so they reach the agent as part of
        // the value. The checks below look at the unpadded path, so they pass only if the agent
        // drops them.
        const TAgentRun r
            = run({ QStringLiteral("1"), QStringLiteral("-destination:\"  ") + target + QStringLiteral("  \"") });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        QVERIFY(QFileInfo(target).size() > 0);
        QCOMPARE(leftovers(out.path()), QStringList {});

        // The process id keeps parallel runs apart; gbak -c refuses to create a database over an
        // existing file.
        const QString restored = qEnvironmentVariable("FB_WORKDIR") + QStringLiteral("/restored_%1.fdb")
                                                                         .arg(QCoreApplication::applicationPid());
        const QString location = qEnvironmentVariable("FB_HOST") + QLatin1Char('/') + qEnvironmentVariable("FB_PORT")
            + QLatin1Char(':') + restored;
        TChildProcess gbak;
        QString error;
        // The credentials travel in gbak's environment, not among its arguments.
        QVERIFY2(gbak.startDetached(GbakProgram(QString()), { QStringLiteral("-c"), target, location },
                     { QStringLiteral("ISC_USER=") + qEnvironmentVariable("FB_USER"),
                         QStringLiteral("ISC_PASSWORD=") + qEnvironmentVariable("FB_PASSWORD") },
                     error),
            qPrintable(error));
        QCOMPARE(gbak.exitCode(true), 0);
        TADOConnection back;
        back.setConnectionString(QStringLiteral("Provider=LCPI.IBProvider.3;Location=%1;User ID=%2;Password=\"%3\"")
                                     .arg(location, qEnvironmentVariable("FB_USER"), qEnvironmentVariable("FB_PASSWORD")));
        back.Open();
        QSqlQuery q(back.Database());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*), SUM(n) FROM zaloha_t")) && q.next());
        // Five rows with n = 0 to 4, so the sum is 0+1+2+3+4 = 10; the sum catches changed values
        // that the count would miss.
        QCOMPARE(q.value(0).toInt(), 5);
        QCOMPARE(q.value(1).toInt(), 10);
        // The query lets go of its result before the connection under it closes.
        q.finish();
        back.Close();
        QFile::remove(restored);
    }

};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDBAgentGbak test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_agent_gbak.moc"
