// The readings of off-line terminals: log messages into the application
// log, order and dispense records into orders and pick-ups and into the
// terminal's record file, with the scripted driver delivering records from
// its file.
#include "terminal-agents/offline/tests/support/GenerationFixture.h"

#include "platform/os/CodePage1250.h"
#include "terminals/MenuItemMappingList.h"

using namespace refektatest;
using namespace offlinetest;

namespace {

// Each test writes a record file, gives the terminal the scripted driver with that file in its
// parameters, runs one reading of a job and then checks three traces: the driver's call log, the
// database rows and the lines gathered by m_sn. init() and cleanup() run around every data row, so
// no row sees the orders, pick-ups or state rows of another. The mapping list is a member because
// the job is handed only a raw pointer to it.
class TestOffLineReading : public QObject, TGenerationFixture {
    Q_OBJECT

    std::unique_ptr<TMenuItemMappingList> m_mapping;

    QString recordsFile() const { return dir.filePath(QStringLiteral("records.txt")); }

    // Replaces the whole file in UTF-8 and ends the last line too; an empty list leaves a file
    // that exists but holds nothing. A failing QVERIFY here leaves only this helper, so the
    // calling test still runs on.
    void records(const QStringList& lines)
    {
        QFile f(recordsFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((lines.join(QLatin1Char('\n')) + (lines.isEmpty() ? "" : "\n")).toUtf8());
    }
    // Makes an unblocked card and assigns it to the employment as its primary one. Both dates lie
    // before the fixed today of 4 March 2024, so the card is already held when the records are
    // read. The three key fields of the employment tie the assignment to the person, the code ties
    // it to the card.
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
    // n dispenses of the lunch at T1 by A1, a minute apart.
    static QStringList dispenses(int n, const QString& key = QStringLiteral("A1"))
    {
        QStringList lines;
        // The index becomes the minute, padded to two digits: i = 3 gives 11:03:00. The times
        // therefore stay valid and distinct for n up to 60.
        for (int i = 0; i < n; ++i)
            lines << QStringLiteral("$;T1;%1;1;1;1;20240304;20240304;11:%2:00;0;1").arg(key).arg(i, 2, 10, QLatin1Char('0'));
        return lines;
    }
    // A statement that fails gives -1, so a broken query cannot pass for a count of zero.
    int count(const QString& sql) const
    {
        QSqlQuery q(c->Database());
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
    // The count of records is added to total, not assigned. The job lives only inside this call,
    // so whatever its destruction does has already happened when the caller reads the call log.
    bool readDispenses(int& total)
    {
        m_mapping = std::make_unique<TMenuItemMappingList>(c);
        auto j = job(QStringLiteral("T1"));
        return j->readDispenseRecordsFromTerminal(false, m_mapping.get(), total, m_sn.get());
    }

private Q_SLOTS:
    void init()
    {
        // When the fixture cannot be made, init() ends here and Qt Test does not run the test
        // function, which would otherwise use a null connection.
        QVERIFY(setUp());
        // The temporary folder belongs to the test object and is shared by all tests in it, so
        // records left unread by one test would be delivered in the next.
        QFile::remove(recordsFile());
        card(kPrepaid, QStringLiteral("A1"), 11);
        card(kBilled, QStringLiteral("B1"), 21);
    }
    void cleanup()
    {
        // The list was made with the fixture's connection, so it goes before tearDown() drops the
        // fixture.
        m_mapping.reset();
        tearDown();
    }

    // A driver that does not support orders is not an error: the reading returns true, opens no
    // communication and leaves total alone.
    void readingNotSupported()
    {
        script(QStringLiteral("O1"), QStringLiteral("Unsupported=ordersReceivingSupported"));
        m_mapping = std::make_unique<TMenuItemMappingList>(c);
        int total = 0;
        QVERIFY(job(QStringLiteral("O1"))->readOrdersFromTerminal(false, m_mapping.get(), total, m_sn.get()));
        QStringList log = calls();
        log.removeFirst();
        QCOMPARE(log, (QStringList { QStringLiteral("ordersReceivingSupported()"), QStringLiteral("unRegisterTerminal()") }));
        // The reading is still stamped with the fixed clock and no failures. The two settings
        // columns stay null because nothing was sent to the terminal.
        QCOMPARE(stateRow(QStringLiteral("O1")), QStringLiteral("O1;null;null;2024-03-04 10:00:00;0"));
        QCOMPARE(total, 0);
    }

    // An empty terminal still goes through a complete session: receiving is begun and ended inside
    // one communication, with no receive call between, and the state row records a successful
    // reading.
    void noRecords()
    {
        records({});
        script(QStringLiteral("T1"), QStringLiteral("Records=%1").arg(recordsFile()));
        int total = 0;
        QVERIFY(readDispenses(total));
        QStringList log = calls();
        log.removeFirst();
        compareCalls(log,
            { QStringLiteral("dispenseReceivingSupported()"), communication(1), QStringLiteral("beginOfDispenseReceiving()"),
                QStringLiteral("endOfDispenseReceiving()"), QStringLiteral("endCommunication()"),
                QStringLiteral("unRegisterTerminal()") });
        QCOMPARE(total, 0);
        QCOMPARE(stateRow(QStringLiteral("T1")), QStringLiteral("T1;null;null;2024-03-04 10:00:00;0"));
    }

    // Both ways of writing must give the same rows, count and emptied file.
    void tenRecords_data()
    {
        QTest::addColumn<bool>("threaded");
        QTest::newRow("threaded writing") << true;
        QTest::newRow("direct writing") << false;
    }
    void tenRecords()
    {
        QFETCH(bool, threaded);
        records(dispenses(10));
        script(QStringLiteral("T1"), QStringLiteral("Records=%1\r\nThreadedWriting=%2").arg(recordsFile()).arg(threaded ? 1 : 0));
        // Starting from 5 shows that the reading adds to the caller's sum: 5 + 10 = 15. A reading
        // that assigned the count would give 10.
        int total = 5;
        QVERIFY2(readDispenses(total), qPrintable(m_sn->getLogText()));
        QCOMPARE(total, 15);
        // The records carry only the card code A1, so finding the pick-ups under the prepaid
        // person's RC shows that the card was resolved through its assignment.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE RC = '%1' AND Terminal = 'T1'").arg(kPrepaid.RC)), 10);
        // Ten calls for ten records: the end of the records is not found by an eleventh receive.
        QCOMPARE(callsOf(calls(), QStringLiteral("receiveOfDispenseRecord")).size(), 10);
        QFile left(recordsFile());
        QVERIFY(left.open(QIODevice::ReadOnly));
        // Records that were read must be gone from the driver's file, or the next reading would
        // deliver them again.
        QVERIFY(left.readAll().trimmed().isEmpty());
        QCOMPARE(m_sn->agentResult(), 0);
    }

    // A record that cannot be stored makes the reading return false and the agent result 1, but
    // does not stop the others: the valid one is still written. The state row counts the reading
    // as successful, since the exchange with the terminal itself went well.
    void writerErrorsAfterTheDashLine()
    {
        // No card with the second key is made by init(). Both records carry 11:00:00 and differ in
        // the key alone.
        records(dispenses(1) + dispenses(1, QStringLiteral("NOBODY")));
        script(QStringLiteral("T1"), QStringLiteral("Records=%1\r\nThreadedWriting=1").arg(recordsFile()));
        int total = 0;
        QVERIFY(!readDispenses(total));
        QStringList lines;
        m_sn->getLog(lines);
        QCOMPARE(lines.value(0), QStringLiteral("Chyby při vkládání záznamů výdejů do databáze:"));
        // The heading is followed by 81 dashes and an empty line, so the first writer error stands
        // at index 3.
        QCOMPARE(lines.value(1), QString(81, QLatin1Char('-')));
        QCOMPARE(lines.value(2), QString());
        QVERIFY2(lines.value(3).contains(QLatin1String("NOBODY")), qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(m_sn->agentResult(), 1);
        QCOMPARE(stateRow(QStringLiteral("T1")), QStringLiteral("T1;null;null;2024-03-04 10:00:00;0"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE Terminal = 'T1'")), 1);
    }

    void failedReceive_data()
    {
        QTest::addColumn<bool>("canContinue");
        QTest::newRow("cannot continue") << false;
        QTest::newRow("can continue") << true;
    }
    // The second of three receive calls fails. Either way the reading returns false; CanContinue
    // decides whether the remaining records are still taken and how the terminal's state is kept.
    void failedReceive()
    {
        QFETCH(bool, canContinue);
        records(dispenses(3));
        script(QStringLiteral("T1"), QStringLiteral("Records=%1\r\nFailAt=receiveOfDispenseRecord@2\r\nCanContinue=%2")
                                         .arg(recordsFile())
                                         .arg(canContinue ? 1 : 0));
        int total = 0;
        QVERIFY(!readDispenses(total));
        const QStringList log = calls();
        // Counted from the end of the log because the number of receive calls differs between the
        // rows. Receiving and communication are both closed even when the reading was broken off.
        QCOMPARE(log.value(log.size() - 3), QStringLiteral("endOfDispenseReceiving()"));
        QCOMPARE(log.value(log.size() - 2), QStringLiteral("endCommunication()"));
        // Continuing loses only the failed record, 3 - 1 = 2 pick-ups; stopping keeps the one
        // received before the failure.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE Terminal = 'T1'")), canContinue ? 2 : 1);
        // Only the broken-off reading raises the failure count to 1 and leaves the time of last
        // reading null. The continued one is stamped as read, with no failures.
        QCOMPARE(stateRow(QStringLiteral("T1")),
            canContinue ? QStringLiteral("T1;null;null;2024-03-04 10:00:00;0") : QStringLiteral("T1;null;null;null;1"));
        QStringList lines;
        m_sn->getLog(lines);
        if (canContinue) {
            QCOMPARE(lines.value(0), QString());
            // The driver's own message follows a lone carriage return and stays in the same log
            // entry.
            QCOMPARE(lines.value(1),
                QStringLiteral("Chyba při příjmu záznamu výdeje z terminálu!\rreceiveOfDispenseRecord selhalo"));
        } else {
            QCOMPARE(lines.value(0), QStringLiteral("Chyba při načítání záznamů výdejů z terminálu: T1"));
        }
    }

    // The record file gets each record as received, a dispense of a menu
    // type served from the previous day's menu with the day before.
    void recordFile()
    {
        // The flag is set on every preset of T1, so it holds whichever of them covers the time of
        // the record.
        c->Execute(QStringLiteral("UPDATE CasovaPredvolbaVydeje SET JidelnicekZPredchozihoDne = 1 WHERE Terminal = 'T1'"));
        const QString file = dir.filePath(QStringLiteral("T1.log"));
        QFile::remove(file);
        c->Execute(QStringLiteral("UPDATE Terminal SET ZapisovatDoLOGSouboru = 1, LOGSoubor = ? WHERE Kod = 'T1'"), { file });
        records({ QStringLiteral("$;T1;A1;1;1;1;20240305;20240305;11:30:00;0;1") });
        script(QStringLiteral("T1"), QStringLiteral("Records=%1").arg(recordsFile()));
        int total = 0;
        QVERIFY2(readDispenses(total), qPrintable(m_sn->getLogText()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The record came with 20240305 in both date fields. The first, the day of the menu, is
        // moved to 20240304; the second, the day of the dispense, stays. Lines end with CR LF
        // here, though the driver's file uses LF.
        QCOMPARE(f.readAll(), QByteArrayLiteral("$;T1;A1;1;1;1;20240304;20240305;11:30:00;0;1\r\n"));
        // The pick-up must hang on the menu item of the same shifted day, so file and database
        // agree.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber p JOIN PolozkaJidelnicku i ON i.ID = "
                                      "p.IDPolozkyJidelnicku WHERE p.Terminal = 'T1' AND i.Den = '2024-03-04 00:00:00'")),
            1);
    }

    // The counterpart of recordFile(): O1 has a preset with the previous-day flag, yet the order
    // is written with 20240305, just as it came.
    void orderKeepsItsDay()
    {
        preset(QStringLiteral("O1"), QTime(6, 0), QTime(8, 0), 1, {}, {}, 1);
        const QString file = dir.filePath(QStringLiteral("O1.log"));
        QFile::remove(file);
        c->Execute(QStringLiteral("UPDATE Terminal SET ZapisovatDoLOGSouboru = 1, LOGSoubor = ? WHERE Kod = 'O1'"), { file });
        records({ QStringLiteral("#;O1;Čížek;1;1;1;20240305;20240304;09:30:00;0;1") });
        script(QStringLiteral("O1"), QStringLiteral("Records=%1").arg(recordsFile()));
        m_mapping = std::make_unique<TMenuItemMappingList>(c);
        int total = 0;
        // The result is not checked, as init() makes no card for this key; the record is counted
        // and written to the file all the same.
        job(QStringLiteral("O1"))->readOrdersFromTerminal(true, m_mapping.get(), total, m_sn.get());
        QCOMPARE(total, 1);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The letters outside ASCII show the encoding: the driver's file is UTF-8, the record file
        // is code page 1250.
        QCOMPARE(f.readAll(), ToCP1250(QStringLiteral("#;O1;Čížek;1;1;1;20240305;20240304;09:30:00;0;1\r\n")));
        // Passing true as the first argument opens the communication with reason 5, where
        // noRecords() passes false and gets reason 1.
        QVERIFY(callsOf(calls(), QStringLiteral("beginCommunication")).value(0).startsWith(QStringLiteral("beginCommunication(5|")));
    }

    // The record file is opened before the terminal is contacted. When that fails there is no
    // beginCommunication at all, so no record is taken from the terminal without being written
    // down.
    void recordFileInAMissingFolder()
    {
        c->Execute(QStringLiteral("UPDATE Terminal SET ZapisovatDoLOGSouboru = 1, LOGSoubor = ? WHERE Kod = 'T1'"),
            { dir.filePath(QStringLiteral("missing/T1.log")) });
        records(dispenses(1));
        script(QStringLiteral("T1"), QStringLiteral("Records=%1").arg(recordsFile()));
        int total = 0;
        QVERIFY(!readDispenses(total));
        QVERIFY(callsOf(calls(), QStringLiteral("beginCommunication")).isEmpty());
        QStringList lines;
        m_sn->getLog(lines);
        QVERIFY2(lines.value(1).startsWith(QStringLiteral("Chyba při otevření/vytvoření Log souboru:")), qPrintable(lines.value(1)));
    }

    void logMessages_data()
    {
        QTest::addColumn<bool>("threaded");
        QTest::newRow("threaded writing") << true;
        QTest::newRow("at once") << false;
    }
    // One message of the driver must become exactly one SYS_LOG row, whether written by a thread
    // or at once. The row must be there when the reading returns, since the query follows
    // directly.
    void logMessages()
    {
        QFETCH(bool, threaded);
        script(QStringLiteral("T1"), QStringLiteral("LogComment=*300\r\nThreadedWriting=%1").arg(threaded ? 1 : 0));
        QVERIFY(job(QStringLiteral("T1"))->readLogMessagesFromTerminal(true, m_sn.get()));
        QSqlQuery q(c->Database());
        QVERIFY(q.exec(QStringLiteral("SELECT GDecription, GCategory, GComment FROM SYS_LOG WHERE GCategory = 'Kategorie'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString(120, QLatin1Char('k')));
        QCOMPARE(q.value(2).toString(), QStringLiteral("Popis"));
        QVERIFY(!q.next());
        // Reading messages leaves no state row, unlike reading orders or dispenses, even when
        // those bring no records.
        QCOMPARE(stateRow(QStringLiteral("T1")), QStringLiteral("none"));
        QVERIFY(callsOf(calls(), QStringLiteral("beginCommunication")).value(0).startsWith(QStringLiteral("beginCommunication(5|")));
    }

    // As with orders, a missing capability gives success, with only the query and the
    // unregistration after the first call.
    void logMessagesNotSupported()
    {
        script(QStringLiteral("T1"), QStringLiteral("Unsupported=LOGMessagesSupported"));
        QVERIFY(job(QStringLiteral("T1"))->readLogMessagesFromTerminal(false, m_sn.get()));
        QStringList log = calls();
        log.removeFirst();
        QCOMPARE(log, (QStringList { QStringLiteral("LOGMessagesSupported()"), QStringLiteral("unRegisterTerminal()") }));
    }
};

} // namespace

// No window system is needed, but the application object is: setUp() asks it for the folder of the
// drivers. The moc output is included below because the Q_OBJECT class is declared in this source
// file.
QTEST_GUILESS_MAIN(TestOffLineReading)
#include "tst_offline_reading.moc"
