// The off-line terminal job's generations (tasks 1 and 3) and its order
// menu (task 5) against the scripted driver, on the canteen fixture: the call
// log and the terminal's state row, written by hand.
#include "terminal-agents/offline/tests/support/GenerationFixture.h"

using namespace refektatest;
using namespace offlinetest;

namespace {

// Each test runs a job against the scripted driver and compares the lines from calls(), one per
// driver call, with the expected ones; callsOf() narrows them to one call name. The fixture's
// clock stands at 2024-03-04 10:00 unless a test moves m_now.
class TestOffLineGeneration : public QObject, TGenerationFixture {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and each data row, so every row starts from a
    // new setUp(). If this check fails, the test function itself is not run.
    void init() { QVERIFY(setUp()); }
    void cleanup() { tearDown(); }

    // The driver supports everything here, so the complete order is pinned: settings, time, menu
    // types, menu and two rounds of user information, all before endCommunication().
    void orderTerminalWithEverything()
    {
        // Starts at -1 so that the 0 checked below proves that the job wrote the count.
        int media = -1;
        {
            // The block destroys the job before the log is read, because the expected list ends
            // with unRegisterTerminal(). settingsWithoutDateAndTime() keeps its job alive and sees
            // no such call.
            auto j = job(QStringLiteral("O1"));
            QVERIFY(j->generateOrderTerminalSettings(m_sn.get(), media));
        }
        QCOMPARE(media, 0);
        QStringList log = calls();
        // Only the start of this entry is compared, not what follows CallLog=. It is then removed
        // so that the rest can be matched line by line.
        QVERIFY2(log.value(0).startsWith(QStringLiteral("registerTerminal(O1|0|0|CallLog=")), qPrintable(log.value(0)));
        log.removeFirst();
        // Begin calls announce what follows: beginOfMenuSending(2|3) stands for two price
        // categories and three items. Each item starts with its day as a TDateTime number, 45355
        // being 2024-03-04, and carries one price per category, as in 40;35. The closing flag is
        // true only on the last item sent.
        compareCalls(log,
            { QStringLiteral("userInformaitonsAreSupported()"), QStringLiteral("templatesAreSupported()"),
                QStringLiteral("menuTypeDescriptionSupported()"), QStringLiteral("menuSupported()"), communication(2),
                QStringLiteral("sendTerminalSetting(Objednávky)"), QStringLiteral("sendCurrentDateTime(%1)").arg(now()),
                QStringLiteral("beginOfMenuTypeDescriptionSending(2)"),
                QStringLiteral("sendMenuTypeDescriptionItem(1|Oběd|false)"),
                QStringLiteral("sendMenuTypeDescriptionItem(2|Polévka|true)"),
                QStringLiteral("endOfMenuTypeDescriptionSending()"), QStringLiteral("beginOfMenuSending(2|3)"),
                QStringLiteral("sendMenuItem(45355|0|1|1|1|OB 1 2024-03-04|40;35|false)"),
                QStringLiteral("sendMenuItem(45355|0|2|2|1|OB 2 2024-03-04|40;45|false)"),
                QStringLiteral("sendMenuItem(45355|0|3|5|2|PO 1 2024-03-04|12;10|true)"),
                QStringLiteral("endOfMenuSending()"), QStringLiteral("beginOfUserInfoSending(0|0)"),
                QStringLiteral("endOfUserInfoSending()"), QStringLiteral("beginOfUserInfoSending(1|0)"),
                QStringLiteral("endOfUserInfoSending()"), QStringLiteral("endCommunication()"),
                QStringLiteral("unRegisterTerminal()") });
        QCOMPARE(stateRow(QStringLiteral("O1")), QStringLiteral("O1;2024-03-04 10:00:00;0;null;null"));
        QCOMPARE(m_sn->agentResult(), 0);
    }

    // All four support questions are still asked in the same order, but a no drops the matching
    // blocks: only settings and time are sent, and the state row comes out the same as with full
    // support.
    void orderTerminalSupportingNothing()
    {
        script(QStringLiteral("O1"),
            QStringLiteral("Unsupported=menuTypeDescriptionSupported,menuSupported,userInformaitonsAreSupported,"
                           "templatesAreSupported"));
        int media = -1;
        QVERIFY(job(QStringLiteral("O1"))->generateOrderTerminalSettings(m_sn.get(), media));
        QStringList log = calls();
        log.removeFirst();
        compareCalls(log,
            { QStringLiteral("userInformaitonsAreSupported()"), QStringLiteral("templatesAreSupported()"),
                QStringLiteral("menuTypeDescriptionSupported()"), QStringLiteral("menuSupported()"), communication(2),
                QStringLiteral("sendTerminalSetting(Objednávky)"), QStringLiteral("sendCurrentDateTime(%1)").arg(now()),
                QStringLiteral("endCommunication()"), QStringLiteral("unRegisterTerminal()") });
        QCOMPARE(stateRow(QStringLiteral("O1")), QStringLiteral("O1;2024-03-04 10:00:00;0;null;null"));
    }

    // The flag in the terminal's row keeps the time out of the generated settings only;
    // setCurrentDateTime() on the same job must still send it.
    void settingsWithoutDateAndTime()
    {
        script(QStringLiteral("O1"),
            QStringLiteral("Unsupported=menuTypeDescriptionSupported,menuSupported,userInformaitonsAreSupported,"
                           "templatesAreSupported"));
        c->Execute(QStringLiteral("UPDATE Terminal SET GenerovatNastaveniBezCasu = 1 WHERE Kod = 'O1'"));
        auto j = job(QStringLiteral("O1"));
        int media = -1;
        QVERIFY(j->generateOrderTerminalSettings(m_sn.get(), media));
        QVERIFY(callsOf(calls(), QStringLiteral("sendCurrentDateTime")).isEmpty());
        // Clears the log so that the next comparison sees the second operation alone. The same job
        // goes on, so no new registration appears.
        QFile::remove(logFile());
        QVERIFY(j->setCurrentDateTime(m_sn.get()));
        compareCalls(calls(),
            { communication(32), QStringLiteral("sendCurrentDateTime(%1)").arg(now()),
                QStringLiteral("endCommunication()") });
    }

    // Which items of the week's first day reach the terminal.
    void menuItems_data()
    {
        // The change column names the branch that menuItems() runs. A name without a branch there
        // would leave the fixture unchanged, so both sides have to match.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("items");
        // Only the soup moves, from day 45355 to 45356; its text and prices stay.
        QTest::newRow("served from the previous day")
            << QStringLiteral("preset")
            << QStringList { QStringLiteral("sendMenuItem(45355|0|1|1|1|OB 1 2024-03-04|40;35|false)"),
                   QStringLiteral("sendMenuItem(45355|0|2|2|1|OB 2 2024-03-04|40;45|false)"),
                   QStringLiteral("sendMenuItem(45356|0|3|5|2|PO 1 2024-03-04|12;10|true)") };
        // The second field is the ordering deadline: noon on day 45355 gives 45355.5. Noon lies
        // after the fixture's 10:00, so the item is still offered.
        QTest::newRow("terminal text and deadline")
            << QStringLiteral("texts")
            << QStringList { QStringLiteral("sendMenuItem(45355|0|1|1|1|Řízek|40;35|false)"),
                   QStringLiteral("sendMenuItem(45355|45355.5|2|2|1|OB 2 2024-03-04|40;45|false)"),
                   QStringLiteral("sendMenuItem(45355|0|3|5|2|PO 1 2024-03-04|12;10|true)") };
        // The limit is 1 and one order exists, so the first lunch is full and drops out.
        QTest::newRow("portions used up")
            << QStringLiteral("portions")
            << QStringList { QStringLiteral("sendMenuItem(45355|0|2|2|1|OB 2 2024-03-04|40;45|false)"),
                   QStringLiteral("sendMenuItem(45355|0|3|5|2|PO 1 2024-03-04|12;10|true)") };
        // Same limit and order, but a cancelled order does not use up the portion.
        QTest::newRow("one portion cancelled")
            << QStringLiteral("cancelled")
            << QStringList { QStringLiteral("sendMenuItem(45355|0|1|1|1|OB 1 2024-03-04|40;35|false)"),
                   QStringLiteral("sendMenuItem(45355|0|2|2|1|OB 2 2024-03-04|40;45|false)"),
                   QStringLiteral("sendMenuItem(45355|0|3|5|2|PO 1 2024-03-04|12;10|true)") };
        // A deadline of 9:00 is past at 10:00 and orders for the soup are not permitted, which
        // leaves one item. As the last one sent, it now carries the true flag.
        QTest::newRow("ordering closed")
            << QStringLiteral("closed")
            << QStringList { QStringLiteral("sendMenuItem(45355|0|1|1|1|OB 1 2024-03-04|40;35|true)") };
        // The items are still sent, with an empty price field, and the menu is announced as 0|3.
        QTest::newRow("no valid price category")
            << QStringLiteral("no categories")
            << QStringList { QStringLiteral("sendMenuItem(45355|0|1|1|1|OB 1 2024-03-04||false)"),
                   QStringLiteral("sendMenuItem(45355|0|2|2|1|OB 2 2024-03-04||false)"),
                   QStringLiteral("sendMenuItem(45355|0|3|5|2|PO 1 2024-03-04||true)") };
        // Even with no items the begin call is expected, as 2|0.
        QTest::newRow("unconfirmed menu") << QStringLiteral("unconfirmed") << QStringList {};
    }
    void menuItems()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, items);
        const int lunch = m_f->itemAt(kToday, QStringLiteral("OB"), 1);
        const int second = m_f->itemAt(kToday, QStringLiteral("OB"), 2);
        const int soup = m_f->itemAt(kToday, QStringLiteral("PO"), 1);
        int categories = 2;
        if (change == QLatin1String("preset")) {
            preset(QStringLiteral("O1"), QTime(6, 0), QTime(8, 0), 2, {}, {}, 1);
        } else if (change == QLatin1String("texts")) {
            c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET popisNabidkyVTerminalu = 'Řízek' WHERE ID = ?"),
                { lunch });
            c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ? WHERE ID = ?"),
                { c->bindValue(QDateTime(kToday, QTime(12, 0))), second });
        } else if (change == QLatin1String("portions") || change == QLatin1String("cancelled")) {
            c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET maxPocetPorci_A = 1 WHERE ID = ?"), { lunch });
            // A null value stands for an order that was not cancelled.
            const QVariant cancelled = change == QLatin1String("cancelled")
                ? QVariant(QDateTime(QDate(2024, 3, 1), QTime(9, 0)))
                : QVariant();
            m_f->order(kPrepaid, lunch, cancelled);
        } else if (change == QLatin1String("closed")) {
            c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET prijemObjednavek_Do = ? WHERE ID = ?"),
                { c->bindValue(QDateTime(kToday, QTime(9, 0))), second });
            c->Execute(QStringLiteral("UPDATE PolozkaJidelnicku SET objednavkyNepovoleny = 1 WHERE ID = ?"), { soup });
        } else if (change == QLatin1String("no categories")) {
            c->Execute(QStringLiteral("UPDATE Rozdeleni SET DatumZruseni = ? WHERE KodTypuRozdeleni = 10"),
                { QDate(2024, 3, 1) });
            categories = 0;
        } else if (change == QLatin1String("unconfirmed")) {
            c->Execute(QStringLiteral("UPDATE Jidelnicek SET Potvrzeno = 0 WHERE Den = ?"), { c->bindValue(kToday) });
        }
        int media = -1;
        QVERIFY(job(QStringLiteral("O1"))->generateOrderTerminalSettings(m_sn.get(), media));
        // The announced item count comes from the same list as the items compared next, so both
        // have to agree.
        QCOMPARE(callsOf(calls(), QStringLiteral("beginOfMenuSending")),
            QStringList { QStringLiteral("beginOfMenuSending(%1|%2)").arg(categories).arg(items.size()) });
        compareCalls(callsOf(calls(), QStringLiteral("sendMenuItem")), items);

        // The order menu of task 5 offers the same items.
        QFile::remove(logFile());
        QVERIFY(job(QStringLiteral("O1"))->setOrderMenu(m_sn.get()));
        compareCalls(callsOf(calls(), QStringLiteral("sendMenuItem")), items);
    }

    void emptyMenuStillFramesTheSending()
    {
        // Moves the clock to 20 March, where the expected menu has no items.
        m_now = EncodeDateTime(QDate(2024, 3, 20), QTime(10, 0));
        int media = -1;
        QVERIFY(job(QStringLiteral("O1"))->generateOrderTerminalSettings(m_sn.get(), media));
        const QStringList log = calls();
        // indexOf() gives -1 when the call is absent, and the registration comes first in the log,
        // so a valid hit lies above 0.
        const int begin = log.indexOf(QStringLiteral("beginOfMenuSending(2|0)"));
        QVERIFY2(begin > 0, qPrintable(log.join(QLatin1Char('\n'))));
        QCOMPARE(log.value(begin + 1), QStringLiteral("endOfMenuSending()"));
    }

    // A dispensing terminal is asked two more questions, about dispense times and orders, and gets
    // only the first lunch of the day's three items. Orders go out between the two rounds of user
    // information, after ordersAreSupported() is asked again.
    void dispensingTerminalWithEverything()
    {
        script(QStringLiteral("T1"));
        int media = -1, orders = -1;
        QVERIFY(job(QStringLiteral("T1"))->generateDispenseTerminalSettings(m_sn.get(), media, orders));
        QCOMPARE(media, 0);
        QCOMPARE(orders, 0);
        QStringList log = calls();
        QVERIFY2(log.value(0).startsWith(QStringLiteral("registerTerminal(T1|1|0|CallLog=")), qPrintable(log.value(0)));
        log.removeFirst();
        // Dispense times are fractions of a day: 0.458333333333333 is 11/24, so 11:00, and
        // 0.541666666666667 is 13/24, so 13:00.
        compareCalls(log,
            { QStringLiteral("userInformaitonsAreSupported()"), QStringLiteral("templatesAreSupported()"),
                QStringLiteral("menuTypeDescriptionSupported()"), QStringLiteral("menuSupported()"),
                QStringLiteral("dispenseTimesSupported()"), QStringLiteral("ordersAreSupported()"), communication(2),
                QStringLiteral("sendTerminalSetting()"), QStringLiteral("sendCurrentDateTime(%1)").arg(now()),
                QStringLiteral("beginOfMenuTypeDescriptionSending(1)"),
                QStringLiteral("sendMenuTypeDescriptionItem(1|Oběd|true)"),
                QStringLiteral("endOfMenuTypeDescriptionSending()"), QStringLiteral("beginOfMenuSending(2|1)"),
                QStringLiteral("sendMenuItem(45355|0|1|1|1|OB 1 2024-03-04|40;35|true)"),
                QStringLiteral("endOfMenuSending()"), QStringLiteral("beginOfDispenseTimesSending(1)"),
                QStringLiteral("sendDispenseTime(0.458333333333333|0.541666666666667|1|0|0|true)"),
                QStringLiteral("endOfDispenseTimesSending()"), QStringLiteral("beginOfUserInfoSending(0|0)"),
                QStringLiteral("endOfUserInfoSending()"), QStringLiteral("ordersAreSupported()"),
                QStringLiteral("beginOfOrdersSending(0)"), QStringLiteral("endOfOrdersSending()"),
                QStringLiteral("beginOfUserInfoSending(1|0)"), QStringLiteral("endOfUserInfoSending()"),
                QStringLiteral("endCommunication()"), QStringLiteral("unRegisterTerminal()") });
        QCOMPARE(stateRow(QStringLiteral("T1")), QStringLiteral("T1;2024-03-04 10:00:00;0;null;null"));
    }

};

} // namespace

// Builds a main() around QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestOffLineGeneration)
#include "tst_offline_generation.moc"
