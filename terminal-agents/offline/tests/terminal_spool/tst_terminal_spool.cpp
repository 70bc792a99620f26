// The readings' spools within one process: a finished reading leaves none, a
// spool a reading left is replayed once (complete lines only), a record the
// spool could not keep stays in the terminal, a spool another agent holds is
// left alone and a record the writer refused is not retried.
#include "terminal-agents/offline/tests/support/GenerationFixture.h"

#include "agents/framework/AgentSpool.h"
#include "database/DBPublicVariables.h"
#include "terminal-agents/offline/OffLineSpool.h"
#include "terminals/MenuItemMappingList.h"

using namespace refektatest;
using namespace offlinetest;

namespace {

// Drives dispense readings and spool replays in this process and checks that each record ends up
// in the database exactly once. Records travel from a text file, which plays the terminal's
// memory, through a spool file into PuvodniOdber. Two kinds of context variables back this up: one
// holds how far a spool has been stored, the other the last record a terminal may deliver again.
// The tests set up a state by a reading, a failing append or a handwritten spool, then call
// replay() and compare pick-ups, spools, variables and remaining records.
class TestTerminalSpool : public QObject, TGenerationFixture {
    Q_OBJECT

    std::unique_ptr<TMenuItemMappingList> m_mapping;

    QString recordsFile() const { return dir.filePath(QStringLiteral("records.txt")); }
    QString spoolFolder() const { return TAgentSpool::folderOf(kTerminalSpoolFolder); }

    void records(const QStringList& lines)
    {
        QFile f(recordsFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Every record ends with a newline, the last one too; an empty list gives an empty file.
        f.write((lines.join(QLatin1Char('\n')) + (lines.isEmpty() ? "" : "\n")).toUtf8());
    }
    QStringList recordsLeft() const
    {
        QFile f(recordsFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // A medium is usable only with both rows: the card itself and its assignment to the
    // employment, found by RC, OsobniCislo and DatumNastupu. Both start on 1 January 2024, before
    // the dispenses of 4 March.
    void card(const TEmployment& e, const QString& code, int id)
    {
        m_f->insert(QStringLiteral("Karta"),
            { { "Kod", code }, { "ID", id }, { "OznaceniMedia", code }, { "DatumPorizeni", QDate(2024, 1, 1) },
                { "Blokovana", 0 } });
        m_f->insert(QStringLiteral("PrirazeniKarty"),
            { { "RC", e.RC }, { "OsobniCislo", e.OsobniCislo }, { "DatumNastupu", e.DatumNastupu },
                { "KodKarty", code }, { "DatumPrideleni", QDateTime(QDate(2024, 1, 1), QTime(0, 0)) },
                { "Primarni", 1 } });
    }
    // Dispenses of the lunch at T1 by A1, a minute apart from minute `from`.
    static QStringList dispenses(int n, int from = 0, const QString& key = QStringLiteral("A1"))
    {
        QStringList lines;
        // Each record gets its own minute, which is what lets distinctPickUps() spot a doubled
        // one: dispenses(2, 3) gives 11:03 and 11:04. Minutes have two digits, so from + n must
        // not pass 60.
        for (int i = from; i < from + n; ++i)
            lines << QStringLiteral("$;T1;%1;1;1;1;20240304;20240304;11:%2:00;0;1").arg(key).arg(i, 2, 10, QLatin1Char('0'));
        return lines;
    }
    int count(const QString& sql) const
    {
        QSqlQuery q(c->Database());
        // A failing query gives -1, so it cannot pass for an expected count of 0.
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
    int pickUps() const { return count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE Terminal = 'T1'")); }
    // Pick-ups by their minute, to see none doubled.
    int distinctPickUps() const
    {
        return count(QStringLiteral("SELECT COUNT(DISTINCT DatumCasOperace) FROM PuvodniOdber WHERE Terminal = 'T1'"));
    }
    int variables(const QString& context) const
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM SYS_VAR_CONTEXT WHERE GContext = '%1'").arg(context));
    }
    QStringList spools() const { return QDir(spoolFolder()).entryList({ QStringLiteral("*.spool") }, QDir::Files); }
    bool readDispenses(int& total)
    {
        // The mapping is kept in a member because the job gets only a plain pointer to it; it has
        // to live until the reading is over.
        m_mapping = std::make_unique<TMenuItemMappingList>(c);
        auto j = job(QStringLiteral("T1"));
        return j->readDispenseRecordsFromTerminal(false, m_mapping.get(), total, m_sn.get());
    }
    // Builds both lists afresh from the database, as a new run would. Callers start written at -1,
    // so a 0 afterwards must come from the replay.
    bool replay(QStringList& log, int& written)
    {
        m_mapping = std::make_unique<TMenuItemMappingList>(c);
        m_list = std::make_unique<TTerminalPropertiesInfoList>(c);
        return ReplayTerminalSpools(
            c, QStringLiteral("REFEKTA"), c->ConnectionString(), m_mapping.get(), m_list.get(), log, written);
    }
    // A spool as a killed agent leaves it: lines as given, unsynced end.
    QString writeSpool(const QByteArray& bytes)
    {
        QDir().mkpath(spoolFolder());
        const QString name = QStringLiteral("20240304100000000-1-1.spool");
        QFile f(QDir(spoolFolder()).filePath(name));
        // QVERIFY leaves its function with a bare return, which a function returning a QString
        // does not allow; the lambda gives it a void one.
        [&] { QVERIFY(f.open(QIODevice::WriteOnly)); }();
        f.write(bytes);
        return name;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(setUp());
        QFile::remove(recordsFile());
        // A spool left by an earlier test would be replayed or counted in this one.
        QDir(spoolFolder()).removeRecursively();
        card(kPrepaid, QStringLiteral("A1"), 11);
        SetSpoolAppendSeam(nullptr);
    }
    void cleanup()
    {
        // A failed check leaves its test at once, before the test can take its own seam back, so
        // it is cleared here.
        SetSpoolAppendSeam(nullptr);
        // The mapping was built on the fixture's connection and goes before that is torn down.
        m_mapping.reset();
        tearDown();
    }

    void finishedReadingLeavesNothing_data()
    {
        QTest::addColumn<bool>("threaded");
        QTest::newRow("threaded writing") << true;
        QTest::newRow("direct writing") << false;
    }
    void finishedReadingLeavesNothing()
    {
        QFETCH(bool, threaded);
        records(dispenses(5));
        script(QStringLiteral("T1"),
            QStringLiteral("Records=%1\r\nThreadedWriting=%2").arg(recordsFile()).arg(threaded ? 1 : 0));
        int total = 0;
        QVERIFY2(readDispenses(total), qPrintable(m_sn->getLogText()));
        QCOMPARE(pickUps(), 5);
        QVERIFY(spools().isEmpty());
        QCOMPARE(variables(kTerminalSpoolContext), 0);
        QCOMPARE(variables(kTerminalSpoolLastContext), 0);
    }

    // A record the spool cannot keep is not acknowledged: the terminal keeps
    // it, the next run's replay stores nothing twice, the next reading the
    // rest.
    void appendFailureKeepsTheRecord_data()
    {
        QTest::addColumn<bool>("threaded");
        QTest::newRow("threaded writing") << true;
        QTest::newRow("direct writing") << false;
    }
    void appendFailureKeepsTheRecord()
    {
        QFETCH(bool, threaded);
        const QStringList all = dispenses(5);
        records(all);
        script(QStringLiteral("T1"),
            QStringLiteral("Records=%1\r\nThreadedWriting=%2").arg(recordsFile()).arg(threaded ? 1 : 0));
        // The seam is called with the record's number in the spool; throwing at 3 lets records 1
        // and 2 through and imitates a full disk.
        SetSpoolAppendSeam([](qint64 number) {
            if (number == 3)
                throw EWriteError(QStringLiteral("Disk je plný"));
        });
        int total = 0;
        QVERIFY(!readDispenses(total));
        // Ending the reading would tell the terminal that it is done, so a failed one must not get
        // that far.
        QVERIFY(!calls().contains(QStringLiteral("endOfDispenseReceiving()")));
        // Record 2 was acknowledged by the third request; 3 stays.
        QCOMPARE(recordsLeft(), all.mid(2));
        QCOMPARE(pickUps(), 2);
        QCOMPARE(spools().size(), 1);
        SetSpoolAppendSeam(nullptr);

        QStringList log;
        int written = -1;
        QVERIFY(replay(log, written));
        // Records 1 and 2 were stored before the append failed, so the replay finds nothing to
        // write and only clears the spool away.
        QCOMPARE(written, 0);
        QVERIFY(spools().isEmpty());
        QCOMPARE(variables(kTerminalSpoolContext), 0);
        // The last spooled record (2) is kept for a re-delivery that this
        // terminal will not make.
        QCOMPARE(variables(kTerminalSpoolLastContext), 1);
        total = 0;
        QVERIFY2(readDispenses(total), qPrintable(m_sn->getLogText()));
        // The terminal delivers 3, 4 and 5, which join the two already stored. Checking the
        // distinct minutes as well rules out a doubled record making up for a lost one.
        QCOMPARE(pickUps(), 5);
        QCOMPARE(distinctPickUps(), 5);
        QCOMPARE(variables(kTerminalSpoolLastContext), 0);
        QVERIFY(spools().isEmpty());
    }

    // What a kill leaves: records 1 to 3 spooled, 1 and 2 stored, a torn
    // fourth line; the terminal still holds 3 and 4.
    void replayAfterAKill()
    {
        const QStringList all = dispenses(5);
        // An ordinary reading stores records 1 and 2 first, so the database matches the progress
        // that is noted below.
        records(all.mid(0, 2));
        script(QStringLiteral("T1"), QStringLiteral("Records=%1").arg(recordsFile()));
        int total = 0;
        QVERIFY(readDispenses(total));
        QCOMPARE(pickUps(), 2);
        const QString name = writeSpool("+1\t" + all[0].toUtf8() + "\n+2\t" + all[1].toUtf8() + "\n+3\t"
            + all[2].toUtf8() + "\n+4\t" + all[3].left(10).toUtf8());
        // The variable is filed under the spool's name, and its value 2 says that the records up
        // to number 2 are stored. The replay therefore starts at 3.
        TDBPublicContextVariables::DBSetValue(c, QStringLiteral("REFEKTA"), kTerminalSpoolContext, name,
            QStringLiteral("2"), QString());
        QStringList log;
        int written = -1;
        QVERIFY(replay(log, written));
        QCOMPARE(written, 1);
        QCOMPARE(pickUps(), 3);
        QCOMPARE(log.size(), 1);
        // The torn fourth line is not stored, but the log has to name its spool and show the part
        // that was written.
        QVERIFY2(log[0].contains(name) && log[0].contains(all[3].left(10)), qPrintable(log.join(QLatin1Char('\n'))));
        QVERIFY(spools().isEmpty());
        QCOMPARE(variables(kTerminalSpoolContext), 0);
        // Record 3 was stored without the terminal learning of it, so its key is kept to recognise
        // the second delivery.
        QCOMPARE(TDBPublicContextVariables::DBGetValue(
                     c, QStringLiteral("REFEKTA"), kTerminalSpoolLastContext, QStringLiteral("T1")),
            SpoolLineKey(all[2]));
        // The terminal delivers 3 again, then 4 and 5.
        records(all.mid(2));
        total = 0;
        QVERIFY2(readDispenses(total), qPrintable(m_sn->getLogText()));
        QCOMPARE(pickUps(), 5);
        // The re-delivered record 3 is dropped by its key and only 4 and 5 are added: 3 + 2 = 5.
        QCOMPARE(distinctPickUps(), 5);
        QCOMPARE(variables(kTerminalSpoolLastContext), 0);
        QVERIFY(spools().isEmpty());
        QVERIFY(recordsLeft().isEmpty());
    }

    void spoolOfARunningAgentIsLeftAlone()
    {
        const QStringList all = dispenses(1);
        // While this object lives it holds its spool, and the replay respects that even within one
        // process.
        auto held = std::make_unique<TAgentSpool>(kTerminalSpoolFolder);
        held->append(all[0]);
        QStringList log;
        int written = -1;
        QVERIFY(replay(log, written));
        QCOMPARE(written, 0);
        QCOMPARE(pickUps(), 0);
        QCOMPARE(spools().size(), 1);
        // Once its agent is gone, the next run takes it.
        const QString path = held->fileName();
        // Destroying the object gives up the hold but keeps the file, since the spool was never
        // finished. The path is taken beforehand because the object is gone afterwards.
        held.reset();
        QVERIFY(QFile::exists(path));
        QVERIFY(replay(log, written));
        QCOMPARE(written, 1);
        QCOMPARE(pickUps(), 1);
        QVERIFY(spools().isEmpty());
    }

    void refusedRecordIsReportedOnce()
    {
        const QStringList lines = dispenses(1, 0, QStringLiteral("NOBODY")) + dispenses(1, 1);
        // The line with the single dot marks the spool as ended, unlike the spool in
        // replayAfterAKill().
        writeSpool("+1\t" + lines[0].toUtf8() + "\n+2\t" + lines[1].toUtf8() + "\n.\n");
        QStringList log;
        int written = -1;
        QVERIFY(!replay(log, written));
        // Written counts the records dealt with, including the refused one, so it is 2 while only
        // one pick-up is stored.
        QCOMPARE(written, 2);
        QCOMPARE(pickUps(), 1);
        QCOMPARE(log.filter(QStringLiteral("Nenalezena osoba")).size(), 1);
        // Ended: the terminal dropped its records, nothing is kept for it.
        QCOMPARE(variables(kTerminalSpoolLastContext), 0);
        QVERIFY(spools().isEmpty());
        log.clear();
        // The second replay finds no spool, so it succeeds and the refusal is not reported again.
        QVERIFY(replay(log, written));
        QVERIFY(log.isEmpty());
    }

    void longLinesAreKeptAsTheirDigest()
    {
        const QString line(150, QLatin1Char('x'));
        // SHA-256 gives 32 bytes, which are 64 hex digits however long the line is. Lines of up to
        // 100 characters stay as they are; a usual record here has 44.
        QCOMPARE(SpoolLineKey(line).size(), 64);
        QCOMPARE(SpoolLineKey(line), QString::fromLatin1(QCryptographicHash::hash(line.toUtf8(), QCryptographicHash::Sha256).toHex()));
        QCOMPARE(SpoolLineKey(QStringLiteral("short")), QStringLiteral("short"));
        QCOMPARE(SpoolLineKey(QString(100, QLatin1Char('y'))), QString(100, QLatin1Char('y')));
    }
};

} // namespace

QTEST_MAIN(TestTerminalSpool)
#include "tst_terminal_spool.moc"
