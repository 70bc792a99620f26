// The database agent backing up a Firebird database through stand-ins for
// gbak beside the agent: what it hands the tool, and how a failure ends.

#include "DBAgentRunner.h"

#include "platform/os/ChildProcess.h"

#include <QDirIterator>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestDBAgentFirebird : public TDBAgentTest {
    Q_OBJECT

    void fakeGbak(const QByteArray& body)
    {
        const QString path = m_dir->filePath(QStringLiteral("gbak"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList leftovers(const QString& folder)
    {
        return QDir(folder).entryList({ QStringLiteral("*.part") }, QDir::Files);
    }

private Q_SLOTS:
    // Skipped (failed with CI=true) without the server.
    void init() { setUp(Engine::Firebird); }
    void cleanup() { tearDown(); }

    // The user and the password only in the tool's environment.
    void fakeGbakSeesNoPassword()
    {
        fakeGbak("for a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
                 "env > \"$(dirname \"$0\")/env\"\n: > \"$7\"\nexit 0\n");
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("z.fbk"));
        const TAgentRun r = run({ QStringLiteral("1"), QStringLiteral("-destination:") + target });
        QVERIFY2(r.exitCode == 0, qPrintable(r.log));
        const QString password = qEnvironmentVariable("FB_PASSWORD");
        const QStringList args = QString::fromUtf8(readAll(m_dir->filePath(QStringLiteral("args")))).split('\n');
        QCOMPARE(args.mid(0, 4), (QStringList { "-b", "-t", "-v", "-Y" }));
        QVERIFY(args.value(4).endsWith(QStringLiteral("_backup.log")));
        // In a folder of the run's own inside the temporary folder.
        const QFileInfo log(args.value(4));
        QVERIFY2(log.absolutePath().startsWith(m_tmp->path() + QLatin1Char('/')), qPrintable(args.value(4)));
        QVERIFY(!args.contains(password));
        QVERIFY(!readAll(m_dir->filePath(QStringLiteral("args"))).contains(password.toUtf8()));
        const QByteArray env = readAll(m_dir->filePath(QStringLiteral("env")));
        QVERIFY(env.contains("ISC_USER=" + qgetenv("FB_USER") + '\n'));
        QVERIFY(env.contains("ISC_PASSWORD=" + password.toUtf8() + '\n'));
        QVERIFY(QFileInfo::exists(target));
    }

    // Half a file and exit code 1: gbak's log in the agent's, the earlier
    // backup kept byte for byte, nothing left beside it.
    void failingGbakKeepsTheEarlierBackup()
    {
        fakeGbak("printf 'gbak: ERROR: disk full\\n' > \"$5\"\nprintf 'half' > \"$7\"\nexit 1\n");
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("z.fbk"));
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier backup");
        }
        const TAgentRun r = run({ QStringLiteral("1"), QStringLiteral("-destination:") + target });
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.finalMessage, QStringLiteral("Chyba při zálohování databáze!."));
        QVERIFY2(r.log.contains(QStringLiteral("gbak: ERROR: disk full")), qPrintable(r.log));
        QVERIFY2(r.log.contains(QStringLiteral("\r\nChyba při zálohování!")), qPrintable(r.log));
        QVERIFY2(r.log.contains(QStringLiteral("Chyba při zálohování SQL databáze \"")), qPrintable(r.log));
        QCOMPARE(readAll(target), QByteArray("earlier backup"));
        QCOMPARE(leftovers(out.path()), QStringList {});
        QCOMPARE(QDir(m_tmp->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList {});
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDBAgentFirebird test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_agent_firebird.moc"
