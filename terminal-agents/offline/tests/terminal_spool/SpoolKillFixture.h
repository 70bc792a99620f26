#pragma once

// Agents killed (SIGKILL) in the middle of a dispense reading, each followed
// by a new run of the same task: every record stored exactly once, no spool
// and no spool variable left, the database whole. The kills are reached
// through the scripted driver's hold and the test's own write lock, never
// through timed waits.
#include "terminal-agents/offline/tests/terminal_agent/AgentFixture.h"

#include "agents/framework/AgentSpool.h"
#include "terminal-agents/offline/OffLineSpool.h"

#include <QSqlQuery>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace spoolkilltest {

using namespace agenttest;

inline constexpr int kRecords = 8;

// Blocks until done() holds, woken by changes in the folder.
inline void waitInFolder(const QString& folder, const std::function<bool()>& done)
{
    const int fd = ::inotify_init1(IN_CLOEXEC);
    ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
    char buffer[4096];
    while (!done())
        if (::read(fd, buffer, sizeof buffer) < 0 && errno != EINTR)
            break;
    ::close(fd);
}

class TSpoolKillFixture : public TAgentFixture {
public:

    QString spoolFolder() const { return m_dir->filePath(QStringLiteral("common/TerminalSpool")); }
    QString hold() const { return m_dir->filePath(QStringLiteral("hold")); }

    void writeRecords()
    {
        QFile f(emptyRecords());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (int i = 0; i < kRecords; ++i)
            f.write(QStringLiteral("$;T1;A1;1;1;1;20240304;20240304;11:%1:00;0;1\n").arg(i, 2, 10, QLatin1Char('0')).toUtf8());
    }
    int count(const QString& sql) const
    {
        QSqlQuery q(c->Database());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
    // Whether a spool's first record line is complete.
    bool firstRecordSpooled() const
    {
        for (const QString& name : QDir(spoolFolder()).entryList({ QStringLiteral("*.spool") }, QDir::Files)) {
            QFile f(QDir(spoolFolder()).filePath(name));
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains('\n'))
                return true;
        }
        return false;
    }
    // Starts task 2 on T1 and kills the agent once reached() holds.
    void killWhen(const QString& watched, const std::function<bool()>& reached)
    {
        TAgentExecutor e(QStringLiteral("Refekta_Agent_Terminal"),
            { QStringLiteral("2"), QStringLiteral("-terminals:T1"), QStringLiteral("-noLog") }, m_dir->path());
        e.launchAgent(true, false, 1);
        waitInFolder(watched, reached);
        e.killAgent(false);
        try {
            // The killed agent's pipe is gone: the farewell cannot be sent.
            e.closeAgentCommunication();
        } catch (const std::exception&) {
        }
        QCOMPARE(e.getAgentExitCode(true), 4);
    }
    void checkEveryRecordOnce()
    {
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE Terminal = 'T1'")), kRecords);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(DISTINCT DatumCasOperace) FROM PuvodniOdber WHERE Terminal = 'T1'")),
            kRecords);
        QCOMPARE(QDir(spoolFolder()).entryList({ QStringLiteral("*.spool") }, QDir::Files), QStringList());
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_VAR_CONTEXT WHERE GContext IN ('TerminalSpool', "
                                      "'TerminalSpoolLast')")),
            0);
        QSqlQuery q(c->Database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        QFile left(emptyRecords());
        QVERIFY(left.open(QIODevice::ReadOnly));
        QVERIFY(left.readAll().trimmed().isEmpty());
    }


    // The canteen fixture with the diner's medium A1, T1's lunch mapping
    // and the terminal's records.
    void prepare()
    {
        QVERIFY(setUp());
        QDir().mkpath(spoolFolder());
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", QStringLiteral("A1") }, { "ID", 11 }, { "OznaceniMedia", QStringLiteral("A1") },
                { "DatumPorizeni", QDate(2024, 1, 1) }, { "Blokovana", 0 } });
        m_f->insert(QStringLiteral("PrirazeniKarty"),
            { { "RC", kPrepaid.RC }, { "OsobniCislo", kPrepaid.OsobniCislo }, { "DatumNastupu", kPrepaid.DatumNastupu },
                { "KodKarty", QStringLiteral("A1") }, { "DatumPrideleni", QDateTime(QDate(2024, 1, 1), QTime(0, 0)) },
                { "Primarni", 1 } });
        m_f->insert(QStringLiteral("MapovaniJidlaVTerminalu"),
            { { "Terminal", QStringLiteral("T1") }, { "TypDennihoJidla", QStringLiteral("OB") }, { "CisloNabidky", 1 },
                { "kodTypuVTerminalu", 1 }, { "kodVTerminalu", 1 }, { "CisloTlacitkaVTerminalu", 1 } });
        writeRecords();
    }
};

} // namespace spoolkilltest
