// The off-line terminal job's date and time (task 4), its state row, its
// failures and what a dispensing terminal is sent of the menu and the
// dispense times, against the scripted driver on the canteen fixture.
#include "terminal-agents/offline/tests/support/GenerationFixture.h"

using namespace refektatest;
using namespace offlinetest;

namespace {

// Runs terminal jobs against a driver whose answers and failures are set per terminal by script(),
// then checks what the job left behind in three places. These are the driver calls it made, the
// terminal's row as stateRow() gives it, and the result and log text held by m_sn. Directives for
// a terminal are scripted ahead of the job they are meant to affect. A job made as a temporary is
// destroyed before calls() is read, so its log also holds the unregistering; a job kept in a
// variable has not unregistered by then.
class TestOffLineState : public QObject, TGenerationFixture {
    Q_OBJECT

private Q_SLOTS:
    // A failed check in init() makes Qt Test skip the case, so no test body runs on a half-built
    // fixture.
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    void dateAndTime_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("success") << false;
        QTest::newRow("failure") << true;
    }
    void dateAndTime()
    {
        QFETCH(bool, fails);
        script(QStringLiteral("O1"), fails ? QStringLiteral("Fail=sendCurrentDateTime") : QString());
        QCOMPARE(job(QStringLiteral("O1"))->setCurrentDateTime(m_sn.get()), !fails);
        QStringList log = calls();
        // The first logged call is dropped unexamined; the comparison covers the calls from the
        // communication's start onwards.
        log.removeFirst();
        // Both rows expect the same calls: a failed sendCurrentDateTime must still be followed by
        // the end of communication and the unregistering, or the terminal would stay occupied.
        compareCalls(log,
            { communication(32), QStringLiteral("sendCurrentDateTime(%1)").arg(now()),
                QStringLiteral("endCommunication()"), QStringLiteral("unRegisterTerminal()") });
        // The row reads as terminal code, time of the last success, failures since then, and two
        // fields that stay null here. Setting the clock successfully makes no row, while a failure
        // makes one with no success time and a count of 1.
        QCOMPARE(stateRow(QStringLiteral("O1")),
            fails ? QStringLiteral("O1;null;1;null;null") : QStringLiteral("none"));
        QCOMPARE(m_sn->agentResult(), fails ? 1 : 0);
        if (fails)
            QCOMPARE(m_sn->getLogText().split(QStringLiteral("\r\n")).value(0),
                QStringLiteral("Chyba při nastavení data a času terminálu: O1"));
    }

    void orderMenuWithoutMenuSupport()
    {
        script(QStringLiteral("O1"), QStringLiteral("Unsupported=menuSupported"));
        // A terminal without a menu counts as done: the job returns true after the capability
        // question alone, with no communication begun and no state row made.
        QVERIFY(job(QStringLiteral("O1"))->setOrderMenu(m_sn.get()));
        QStringList log = calls();
        log.removeFirst();
        QCOMPARE(log, (QStringList { QStringLiteral("menuSupported()"), QStringLiteral("unRegisterTerminal()") }));
        QCOMPARE(stateRow(QStringLiteral("O1")), QStringLiteral("none"));
    }

    // A first success makes the row; failures count up and the next success
    // sets them back.
    void stateRowCounts()
    {
        QVERIFY(job(QStringLiteral("O1"))->setOrderMenu(m_sn.get()));
        QCOMPARE(stateRow(QStringLiteral("O1")), QStringLiteral("O1;2024-03-04 10:00:00;0;null;null"));
        // The suffix *2 fails the first two beginCommunication calls and lets the third through,
        // so one job object meets two failures and then a success.
        script(QStringLiteral("O1"), QStringLiteral("Fail=beginCommunication*2"));
        auto j = job(QStringLiteral("O1"));
        // The clock moves on an hour so that the rows tell the two successes apart: 10:00 must
        // survive both failures, and 11:00 may appear only after the third attempt.
        m_now = EncodeDateTime(kToday, QTime(11, 0));
        QVERIFY(!j->setOrderMenu(m_sn.get()));
        QVERIFY(!j->setOrderMenu(m_sn.get()));
        QCOMPARE(stateRow(QStringLiteral("O1")), QStringLiteral("O1;2024-03-04 10:00:00;2;null;null"));
        QVERIFY(j->setOrderMenu(m_sn.get()));
        QCOMPARE(stateRow(QStringLiteral("O1")), QStringLiteral("O1;2024-03-04 11:00:00;0;null;null"));
        // The log is joined with \r\n, so the first piece is the message of the first failed
        // attempt.
        QCOMPARE(m_sn->getLogText().split(QStringLiteral("\r\n")).value(0),
            QStringLiteral("Chyba při nastavení menu terminálu: O1"));
    }

    void jobThatCannotBeCreated_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("text");
        // Only the start of the message is compared, up to the opening quote, so the text that
        // follows it is left open.
        QTest::newRow("no driver library") << QStringLiteral("O1") << QStringLiteral("Chyba při načtení driveru terminálu: '");
        QTest::newRow("unknown terminal") << QStringLiteral("X9")
                                          << QStringLiteral("Terminál s kódem: X9 v seznamu terminálů nenalezen.");
    }
    void jobThatCannotBeCreated()
    {
        QFETCH(QString, terminal);
        QFETCH(QString, text);
        // Only O1 gets the missing driver. The X9 row fails earlier, at the lookup of the
        // terminal.
        c->Execute(QStringLiteral("UPDATE Terminal SET Driver = 'Missing_R' WHERE Kod = 'O1'"));
        // The exception comes from creating the job itself, so no setting is ever attempted and
        // the state table must stay empty.
        const QString message = failureOf([&] { job(terminal); });
        QVERIFY2(message.startsWith(text), qPrintable(message));
        QSqlQuery q(c->Database());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM StavTerminalu")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    void failureInsideTheSending()
    {
        // The suffix @3 fails the third sendMenuItem only. The failing call is logged as well,
        // which is why three calls are expected below.
        script(QStringLiteral("O1"), QStringLiteral("FailAt=sendMenuItem@3"));
        int media = -1;
        // The job is held in a variable to keep it registered while the log is read; with a
        // temporary the last call would be the unregistering and not endCommunication().
        auto j = job(QStringLiteral("O1"));
        QVERIFY(!j->generateOrderTerminalSettings(m_sn.get(), media));
        const QStringList log = calls();
        QCOMPARE(log.last(), QStringLiteral("endCommunication()"));
        QCOMPARE(callsOf(log, QStringLiteral("sendMenuItem")).size(), 3);
        QVERIFY(callsOf(log, QStringLiteral("endOfMenuSending")).isEmpty());
        QCOMPARE(m_sn->statusType(), 0);
        QCOMPARE(m_sn->agentResult(), 1);
        QStringList lines;
        m_sn->getLog(lines);
        // The second entry joins the job's own text and the driver's message with a lone \r, so it
        // remains one log entry.
        QCOMPARE(lines,
            (QStringList { QStringLiteral("Chyba při generování nastavení terminálu: O1"),
                QStringLiteral("Chyba při posílání položky menu: 5 - 'PO 1 2024-03-04' do terminálu!\r"
                               "sendMenuItem selhalo") }));
        QCOMPARE(stateRow(QStringLiteral("O1")), QStringLiteral("O1;null;1;null;null"));
    }

    // A dispensing terminal is sent what may still be served, orderable or
    // not, but never an unconfirmed menu.
    void dispensingMenu_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("unconfirmed") << false;
    }
    void dispensingMenu()
    {
        QFETCH(bool, confirmed);
        script(QStringLiteral("T1"));
        // The last three numbers reach the driver in reverse order: 2, 5, 3 for the PO item below
        // is sent as 3|5|2, and 1, 2, 2 here as 2|2|1.
        mapping(QStringLiteral("T1"), QStringLiteral("OB"), 2, 1, 2, 2);
        mapping(QStringLiteral("T1"), QStringLiteral("PO"), 1, 2, 5, 3);
        // The order deadline of 9:00 has passed at the fixture's 10:00, yet the item is still
        // sent. Its deadline travels as 45355.375, the day number plus 9/24; items without a
        // deadline send 0.
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ? WHERE ID = ?"),
            { c->bindValue(QDateTime(kToday, QTime(9, 0))), m_f->itemAt(kToday, QStringLiteral("OB"), 2) });
        // Forbidding orders does not drop the item either; it only turns the last sent field to
        // true.
        c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET objednavkyNepovoleny = 1 WHERE ID = ?"),
            { m_f->itemAt(kToday, QStringLiteral("PO"), 1) });
        if (!confirmed)
            c->Execute(QStringLiteral("UPDATE Jidelnicek SET Potvrzeno = 0 WHERE Den = ?"), { c->bindValue(kToday) });
        int media = -1, orders = -1;
        QVERIFY(job(QStringLiteral("T1"))->generateDispenseTerminalSettings(m_sn.get(), media, orders));
        const QStringList expected = confirmed
            ? QStringList { QStringLiteral("sendMenuItem(45355|0|1|1|1|OB 1 2024-03-04|40;35|false)"),
                  QStringLiteral("sendMenuItem(45355|45355.375|2|2|1|OB 2 2024-03-04|40;45|false)"),
                  QStringLiteral("sendMenuItem(45355|0|3|5|2|PO 1 2024-03-04|12;10|true)") }
            : QStringList {};
        compareCalls(callsOf(calls(), QStringLiteral("sendMenuItem")), expected);
    }

    void dispenseTimes_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QStringList>("group");
        QTest::newRow("three presets")
            << QStringLiteral("T1")
            << QStringList { QStringLiteral("beginOfDispenseTimesSending(3)"),
                   QStringLiteral("sendDispenseTime(0.25|0.375|3|4|5|false)"),
                   QStringLiteral("sendDispenseTime(0.458333333333333|0.541666666666667|1|0|0|false)"),
                   QStringLiteral("sendDispenseTime(0.583333333333333|0.625|2|0|0|true)"),
                   QStringLiteral("endOfDispenseTimesSending()") };
        QTest::newRow("no presets") << QStringLiteral("T2") << QStringList {};
    }
    void dispenseTimes()
    {
        QFETCH(QString, terminal);
        QFETCH(QStringList, group);
        // The later preset is inserted first to show that sending goes by start time. Times are
        // fractions of a day, so 6:00 to 9:00 becomes 0.25 to 0.375, and attachments left out are
        // sent as 0. The 11:00 to 13:00 preset is not added here.
        preset(QStringLiteral("T1"), QTime(14, 0), QTime(15, 0), 2);
        preset(QStringLiteral("T1"), QTime(6, 0), QTime(9, 0), 3, 4, 5);
        // With its presets gone, T2 must get no group at all, not even a begin call announcing
        // zero times.
        c->Execute(QStringLiteral("DELETE FROM CasovaPredvolbaVydeje WHERE Terminal = 'T2'"));
        script(terminal);
        int media = -1, orders = -1;
        QVERIFY(job(terminal)->generateDispenseTerminalSettings(m_sn.get(), media, orders));
        QStringList sent;
        for (const QString& line : calls())
            if (line.contains(QLatin1String("DispenseTime")) && !line.startsWith(QLatin1String("dispenseTimesSupported")))
                sent << line;
        compareCalls(sent, group);
    }
};

} // namespace

// The tests need no window system, so a core application is enough. The moc file is included below
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestOffLineState)
#include "tst_offline_state.moc"
