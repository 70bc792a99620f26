/*
 * Runs the cancelling of one order through a table of cases and checks the questions asked, the
 * cancellation time in the database and whether the order is still listed. cancel_data() gives the
 * day, the answers and the expected outcome; cancel() writes the order, opens the form, queues the
 * answers and triggers the action. The answers must be queued first, because the questions come up
 * during the action. The fixture's fixed clock, 6 March at 9:30, decides what counts as future,
 * today or lapsed.
 */
#include "terminals/ui/tests/manual_order_change/OrderChangeFixture.h"

using namespace ordertest;

class TestManualOrderCancel : public OrdersTest {
    Q_OBJECT

private Q_SLOTS:
    void cancel_data()
    {
        // Names and types must match the QFETCH lines in cancel(), which look the columns up by
        // name.
        QTest::addColumn<QDate>("day");
        QTest::addColumn<bool>("wholePeriod");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("cancelled");
        // Answers: Y yes, N no; the questions as asked, each with its default.
        QTest::newRow("future, yes") << QDate(2024, 3, 7) << false << QStringList { "Y" }
                                     << QStringList { kAsk + "|Y" } << true;
        QTest::newRow("future, no") << QDate(2024, 3, 7) << false << QStringList { "N" }
                                    << QStringList { kAsk + "|Y" } << false;
        QTest::newRow("today, yes twice") << kThisDay << false << QStringList { "Y", "Y" }
                                          << QStringList { kAsk + "|Y", kTodayAsk + "|N" } << true;
        // Both questions must be answered with yes; a no to the second leaves the order as it was.
        QTest::newRow("today, then no") << kThisDay << false << QStringList { "Y", "N" }
                                        << QStringList { kAsk + "|Y", kTodayAsk + "|N" } << false;
        QTest::newRow("lapsed") << QDate(2024, 3, 5) << false << QStringList { "Y", "Y" }
                                << QStringList { kAsk + "|Y", kLapsed + "|N" } << true;
        // A closed period is refused with a message before anything is asked, so no answer is
        // queued. Its default is neither yes nor no, hence the "O".
        QTest::newRow("closed January") << QDate(2024, 1, 15) << false << QStringList {} << QStringList { kClosed + "|O" }
                                        << false;
        QTest::newRow("period box, today") << kThisDay << true << QStringList { "Y", "Y" }
                                           << QStringList { kAsk + "|Y", kTodayAsk + "|N" } << true;
        // The form opens on 8 March and reaches the order of the 4th through the period box, yet
        // the order's own day decides that it has lapsed.
        QTest::newRow("period box, lapsed") << QDate(2024, 3, 4) << true << QStringList { "Y", "N" }
                                            << QStringList { kAsk + "|Y", kLapsed + "|N" } << false;
    }
    void cancel()
    {
        QFETCH(QDate, day);
        QFETCH(bool, wholePeriod);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, asked);
        QFETCH(bool, cancelled);
        Orders& p = *m_p;
        const int item = day.month() == 1 ? p.january : p.item(day);
        const int order = p.canteen->order(kPrepaid, item);
        // The period box lists the order from another date field.
        auto f = p.form(wholePeriod ? QDate(2024, 3, 8) : day, &kPrepaid);
        if (wholePeriod)
            f->CB_VsechnyObjednavkyZObdobi->setChecked(true);
        if (day.month() == 1) {
            // January lies outside the current period: the date field's day.
            f->DTP_Date->setDate(day);
        }
        Orders::select(*f, order);
        for (const QString& a : answers)
            p.dialogs->answerMessage(a == QLatin1String("Y") ? mrYes : mrNo);
        f->A_ZrusitObjednavku->trigger();
        QStringList seen;
        for (const TMessageRequest& m : p.dialogs->messages)
            seen << m.text + QLatin1Char('|')
                    + (m.defaultResult == mrYes ? QStringLiteral("Y") : m.defaultResult == mrNo ? QStringLiteral("N") : QStringLiteral("O"));
        QCOMPARE(seen, asked);
        // A cancelled order carries the fixture's time, "2024-03-06 09:30"; an untouched one gives
        // an empty string.
        QCOMPARE(p.cancelledAt(order), cancelled ? kNow.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString());
        // Reloaded: a cancelled order is gone from the list.
        QCOMPARE(p.listed(*f).contains(QString::number(order)), !cancelled);
    }
};

QTEST_MAIN(TestManualOrderCancel)
#include "tst_manual_order_cancel.moc"
