// The orders a dispensing terminal is sent in its generation, the exchange
// changes marked delivered by it, and task 6's exchange orders.
#include "PersonsFixture.h"

#include <QThread>

using namespace refektatest;
using namespace offlinetest;

namespace {

// Covers what happens to orders on the way to the terminal: the form of their records, the
// exchange states in the database and the separate exchange update. QObject has to be the first
// base for moc; the fixture is inherited privately and serves only the test methods.
class TestOffLineOrders : public QObject, TPersonsFixture {
    Q_OBJECT

    int m_lunch = 0;

    void stateOf(int order, QVariant& put, QVariant& taken) const
    {
        put = value(QStringLiteral("SELECT StavVlozeniNaBurzu FROM ObjednaneJidlo WHERE ID = ?"), { order });
        taken = value(QStringLiteral("SELECT StavPrevzetiZBurzy FROM ObjednaneJidlo WHERE ID = ?"), { order });
    }
    // Joins the put state of the first order with the taken state of the second, the two columns
    // pendingExchange() sets. Freshly prepared orders therefore read "1 2", and a NULL would show
    // as 0.
    QString states(int a, int b) const
    {
        QVariant p1, t1, p2, t2;
        stateOf(a, p1, t1);
        stateOf(b, p2, t2);
        return QStringLiteral("%1 %2").arg(p1.toInt()).arg(t2.toInt());
    }

    // One order put on the exchange (state 1) and one taken over from it
    // (state 2), both pending.
    std::pair<int, int> pendingExchange()
    {
        // The two orders belong to different diners, so the records sent for them differ by card:
        // A1 for the one put on the exchange, B1 for the one taken over.
        const int put = m_f->order(kPrepaid, m_lunch);
        const int taken = m_f->order(kBilled, m_lunch);
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET StavVlozeniNaBurzu = 1 WHERE ID = ?"), { put });
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET StavPrevzetiZBurzy = 2 WHERE ID = ?"), { taken });
        return { put, taken };
    }

private Q_SLOTS:
    void init()
    {
        // A failed QVERIFY in init() makes Qt Test skip the test function, so no test runs on a
        // half-prepared database.
        QVERIFY(setUp());
        m_lunch = m_f->itemAt(kToday, QStringLiteral("OB"), 1);
        card(kPrepaid, QStringLiteral("A1"), 11);
        card(kBilled, QStringLiteral("B1"), 21);
    }
    void cleanup() { tearDown(); }

    void orderRecordTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("previousDay");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("logged");
        // Type 0 sends one record per order. The sixth field is the number of portions, the
        // seventh the running number, here 1 to 3, then comes the day, 45355 for 4 March 2024, and
        // a flag that is true on the last record only.
        QTest::newRow("type 0") << 0 << false
                                << QStringList { QStringLiteral("A1|11|1|1|1|1|1|45355|false"),
                                       QStringLiteral("A1|11|1|1|1|1|2|45355|false"),
                                       QStringLiteral("A1|11|1|1|1|1|3|45355|true") }
                                << QStringList { QStringLiteral("A1;11;4.3.2024;1;1;1;1;1"),
                                       QStringLiteral("A1;11;4.3.2024;1;1;1;1;2"), QStringLiteral("A1;11;4.3.2024;1;1;1;1;3") };
        // Type 1 merges the three equal orders into one record, so the portions become 3 and the
        // running number stays 1.
        QTest::newRow("type 1") << 1 << false << QStringList { QStringLiteral("A1|11|1|1|1|3|1|45355|true") }
                                << QStringList { QStringLiteral("A1;11;4.3.2024;1;1;1;3;1") };
        // Type 2 sends one record per card with -1 in place of the order's details, even for B1,
        // which has no order. None of these reach the order log.
        QTest::newRow("type 2") << 2 << false
                                << QStringList { QStringLiteral("A1|11|-1|-1|-1|-1|-1|45355|false"),
                                       QStringLiteral("B1|21|-1|-1|-1|-1|-1|45355|true") }
                                << QStringList {};
        // With the menu taken from the previous day, orders for 4 March are served on the 5th, so
        // both the sent day number and the logged date move forward by one.
        QTest::newRow("served from the previous day")
            << 1 << true << QStringList { QStringLiteral("A1|11|1|1|1|3|1|45356|true") }
            << QStringList { QStringLiteral("A1;11;5.3.2024;1;1;1;3;1") };
    }
    void orderRecordTypes()
    {
        QFETCH(int, type);
        QFETCH(bool, previousDay);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, logged);
        dispensing(QStringLiteral("OrderRecordType=%1").arg(type));
        // The log directory must be set before the generation, which writes the order log checked
        // at the end.
        m_glogDir = dir.path();
        if (previousDay)
            c->Execute(QStringLiteral("UPDATE CasovaPredvolbaVydeje SET JidelnicekZPredchozihoDne = 1 WHERE Terminal = 'T1'"));
        for (int i = 0; i < 3; ++i)
            m_f->order(kPrepaid, m_lunch);
        // A cancelled order is not sent.
        m_f->order(kPrepaid, m_f->itemAt(kToday, QStringLiteral("OB"), 1), QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
        // Starting at -1 shows that the generation really sets the count, which matters for type
        // 2, where the expected value is 0.
        int media = -1, count = -1;
        QVERIFY(generate(media, count));
        QCOMPARE(orders(), sent);
        // The count follows the order records sent, not the portions: three orders give 3 for type
        // 0 but 1 for type 1, and the -1 records of type 2 are not counted.
        QCOMPARE(count, type == 2 ? 0 : (type == 0 ? 3 : 1));
        QFile log(dir.filePath(QStringLiteral("T1_ORDERS_20240304_1000.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QStringList lines = FromCP1250(log.readAll()).split(QStringLiteral("\r\n"));
        // The file ends in CR LF, so splitting leaves an empty last element. The first line is
        // skipped in the comparison below.
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.mid(1), logged);
    }

    // A generation that reached the terminal marks the exchange changes it
    // carried as delivered; one that failed on the way leaves them pending.
    void exchangeStatesOfAGeneration_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<bool>("logsFail");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("states");
        // State 3 means delivered, for the order put on the exchange as well as for the one taken
        // from it.
        QTest::newRow("sent") << QString() << false << true << QStringLiteral("3 3");
        // The orders have been read by the time the persons are sent, but the terminal has not
        // received them, so both states must stay as they were.
        QTest::newRow("failed after the order query") << QStringLiteral("Fail=sendUserInfo") << false << false
                                                      << QStringLiteral("1 2");
        // The terminal already has its data when the logs are written. The generation reports
        // failure, yet the changes must count as delivered or they would be sent again.
        QTest::newRow("failed in the logs only") << QString() << true << false << QStringLiteral("3 3");
    }
    void exchangeStatesOfAGeneration()
    {
        QFETCH(QString, parameters);
        QFETCH(bool, logsFail);
        QFETCH(bool, result);
        dispensing(QStringLiteral("OrderRecordType=0\r\n") + parameters);
        if (logsFail)
            m_glogDir = dir.filePath(QStringLiteral("missing"));
        // The directory named above is never created, which is what makes writing the logs fail.
        const auto [put, taken] = pendingExchange();
        QCOMPARE(generate(), result);
        QTEST(states(put, taken), "states");
    }

    void changeDuringTheSendingStaysPending()
    {
        const QString go = dir.filePath(QStringLiteral("go"));
        QFile::remove(go);
        // A marker left by an earlier run would end the wait at once, before the generation had
        // reached the held call.
        QFile::remove(go + QStringLiteral(".held"));
        // The driver stops at the given sendOrder call, announces it with a file ending in ".held"
        // and goes on once the file "go" exists.
        dispensing(QStringLiteral("OrderRecordType=0\r\nHoldAt=sendOrder@1:%1").arg(go));
        const auto [put, taken] = pendingExchange();
        bool result = false;
        // The generation needs its own thread because it blocks inside the driver while this one
        // changes the database. The result is captured by reference and read only after wait().
        std::unique_ptr<QThread> generation(QThread::create([&] { result = generate(); }));
        generation->start();
        waitForFile(go + QStringLiteral(".held"));
        auto other = m_f->database().openAnother();
        // The change falls between the reading of the orders and the marking of them as delivered:
        // the taken order moves from state 2, which the generation read, to state 1.
        other->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET StavPrevzetiZBurzy = 1 WHERE ID = ?"), { taken });
        QFile release(go);
        QVERIFY(release.open(QIODevice::WriteOnly));
        release.close();
        generation->wait();
        QVERIFY2(result, qPrintable(m_sn->getLogText()));
        // The untouched order is marked delivered, while the changed one keeps its new 1. Marking
        // every order that was read would give "3 3" and lose the later change.
        QCOMPARE(states(put, taken), QStringLiteral("3 1"));
    }

    void exchangeOrders_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("states");
        QTest::newRow("both taken") << false << QStringLiteral("3 3");
        // A refused deletion leaves that order pending for another attempt and does not hold back
        // the order that follows it.
        QTest::newRow("deletion refused") << true << QStringLiteral("1 3");
    }
    void exchangeOrders()
    {
        QFETCH(bool, refused);
        dispensing(refused ? QStringLiteral("RefuseExchange=1") : QStringLiteral("RefuseExchange=0"));
        const auto [put, taken] = pendingExchange();
        // The update succeeds in both rows: a refusal by the terminal is reported in the log only
        // and leaves the agent's result at 0.
        QVERIFY(job(QStringLiteral("T1"))->updateExchangeOrders(m_sn.get()));
        QTEST(states(put, taken), "states");
        QStringList lines;
        m_sn->getLog(lines);
        const QString deleted = !refused
            ? QStringLiteral("   objednávka %1 byla smazána z terminálu").arg(put)
            : QStringLiteral("   nelze smazat objednávku %1 z terminálu!").arg(put);
        QCOMPARE(lines, (QStringList { deleted, QStringLiteral("   objednávka %1 byla doplněna do terminálu").arg(taken) }));
        // Of the two closing flags the first marks a deletion and the second the last record. The
        // order put on the exchange is removed from A1's list and the one taken over is added to
        // B1's.
        compareCalls(callsOf(calls(), QStringLiteral("sendExchangeOrder")),
            { QStringLiteral("sendExchangeOrder(A1|11|1|1|1|1|1|45355|true|false)"),
                QStringLiteral("sendExchangeOrder(B1|21|1|1|1|1|1|45355|false|true)") });
        QCOMPARE(stateRow(QStringLiteral("T1")), QStringLiteral("T1;2024-03-04 10:00:00;0;null;null"));
        QCOMPARE(m_sn->agentResult(), 0);
    }

    void noPendingExchange()
    {
        // The plain order below shows that only exchange states count; an ordinary order must not
        // cause an exchange update.
        dispensing();
        m_f->order(kPrepaid, m_lunch);
        QVERIFY(job(QStringLiteral("T1"))->updateExchangeOrders(m_sn.get()));
        QStringList log = calls();
        // The first recorded call is left out of the comparison; what remains shows that no
        // communication was opened and no order sent.
        log.removeFirst();
        QCOMPARE(log, (QStringList { QStringLiteral("exchangeOrdersAreSupported()"), QStringLiteral("unRegisterTerminal()") }));
        // With nothing to deliver the run does not even create a state row for the terminal.
        QCOMPARE(stateRow(QStringLiteral("T1")), QStringLiteral("none"));
    }
};

} // namespace

QTEST_GUILESS_MAIN(TestOffLineOrders)
#include "tst_offline_orders.moc"
