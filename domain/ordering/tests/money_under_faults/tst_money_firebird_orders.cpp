// One diner's orders changed from two terminals at the same moment on
// Firebird: both changes have begun their transactions before either goes
// on (held by the seam), and the second follows the first instead of
// acting on the count it read before the first committed.

#include "domain/ordering/Burza.h"
#include "domain/ordering/Mgr_Objednavani.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QSqlQuery>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace refektatest;

namespace {

// Holds the first two changes that begin until both have begun.
class TBothBegun {
public:
    // Each arrival is counted under the lock. The first raises m_arrived to 1 and sleeps, the
    // second raises it to 2, wakes the first and finds its own condition already met, so both
    // leave together. The third and later arrivals return at once, so a change that passes the
    // point again is not held a second time.
    void arrive()
    {
        std::unique_lock lock(m_mutex);
        if (++m_arrived > 2)
            return;
        m_cv.notify_all();
        // The condition is tested before sleeping and after each wake-up, so neither a
        // notification sent before the wait nor a spurious wake-up lets one thread through alone.
        m_cv.wait(lock, [this] { return m_arrived >= 2; });
    }
    // Counts every arrival, also those that were not held, which is why the tests ask for at least
    // 2 and not for exactly 2.
    int arrived()
    {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_arrived = 0;
};

// Holds each of the first two threads at the first of the points it meets.
class TFirstPointOfEach {
public:
    explicit TFirstPointOfEach(TBothBegun& gate)
        : m_gate(gate)
    {
    }
    // The insert reports false for a thread already in the set, so a thread meets the gate at most
    // once however many points it passes.
    void arrive()
    {
        {
            // This lock covers only the set and is released before the gate. Kept during the
            // gate's wait, it would stop the second thread here and neither would ever go on.
            std::lock_guard lock(m_mutex);
            if (!m_seen.insert(std::this_thread::get_id()).second)
                return;
        }
        m_gate.arrive();
    }

private:
    // Only a reference: the gate has to outlive this object and any seam that calls it.
    TBothBegun& m_gate;
    std::mutex m_mutex;
    std::set<std::thread::id> m_seen;
};

// A terminal that asks nothing: the changes here come after the questions.
class TSilentMgr : public TMgr_Objednavani {
public:
    using TMgr_Objednavani::TMgr_Objednavani;
    bool Question(const QString&, bool) override { return false; }
    int ShowMessage(const QString&, const QString&, const QString&, const QString&) override { return 0; }
};

} // namespace

// The cases share one database and keep apart by day: each data row and the take-over case work on
// an item of another date, so orders left by one do not change the counts and ranks of the next.
class TestMoneyFirebirdOrders : public QObject {
    Q_OBJECT

    std::unique_ptr<TCanteenFixture> m_f;
    // Belongs to the fixture. It stays null when there is no database to test on, and each case
    // then returns at once.
    TADOConnection* c = nullptr;

    // A statement that fails or returns no row gives -1, so that it cannot pass for a count of 0.
    qint64 count(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(c->Database());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(c->bindValue(v));
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    // Lists the ranks of the item's orders that are not cancelled, ascending and joined by commas,
    // for one diner or, with an empty rc, for all of them. Two orders sharing a rank would show as
    // "1,1" where "1,2" is expected, which a plain count would miss.
    QString ranks(int item, const QString& rc = QString())
    {
        QSqlQuery q(c->Database());
        q.prepare(QStringLiteral("SELECT PoradiVydani FROM ObjednaneJidlo WHERE IDPolozkyJidelnicku = ? AND "
                                 "DatumCasZruseni IS NULL%1 ORDER BY PoradiVydani")
                      .arg(rc.isEmpty() ? QString() : QStringLiteral(" AND RC = '%1'").arg(rc)));
        q.addBindValue(item);
        QStringList out;
        if (q.exec())
            while (q.next())
                out << q.value(0).toString();
        return out.join(QLatin1Char(','));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::Firebird);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        // Both clocks stand at the same moment, so the result does not depend on the day the test
        // runs.
        const TDateTime now = EncodeDateTime(QDate(2024, 3, 5), QTime(9, 0));
        TMgr_Objednavani::SetServerClock([now](TADOConnection&) { return now; });
        SetClockForTests([now] { return now; });
    }
    // The clocks and the seam are set through static functions and not on an object, so they are
    // taken back here. The borrowed pointer is cleared before the fixture that owns the connection
    // goes.
    void cleanupTestCase()
    {
        TMgr_Objednavani::SetServerClock({});
        TMgr_Objednavani::SetZmenaSeam({});
        SetClockForTests({});
        c = nullptr;
        m_f.reset();
    }

    // The wanted number is the total each terminal asks for, not a difference. With "both +1 from
    // 1" both terminals saw 1 and ask for 2, so the item must end with 2 orders and not 3. With
    // "both -1 from 2" one order must remain, not none.
    void twoTerminals_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<QString>("ranksAfter");
        QTest::newRow("both set 1 from 0") << QDate(2024, 3, 4) << 0 << 1 << QStringLiteral("1");
        QTest::newRow("both +1 from 1") << QDate(2024, 3, 6) << 1 << 2 << QStringLiteral("1,2");
        QTest::newRow("both -1 from 2") << QDate(2024, 3, 7) << 2 << 1 << QStringLiteral("1");
    }
    void twoTerminals()
    {
        if (!c)
            return;
        QFETCH(QDate, day);
        QFETCH(int, before);
        QFETCH(int, wanted);
        QFETCH(QString, ranksAfter);
        const int item = m_f->itemAt(day, QStringLiteral("OB"), 1);
        QVERIFY(item > 0);
        for (int i = 0; i < before; ++i)
            m_f->order(kPrepaid, item);
        TBothBegun gate;
        // Called on the terminals' own threads. Other points of the change pass freely; only this
        // one leads to the gate.
        TMgr_Objednavani::SetZmenaSeam([&](const QString& point) {
            if (point == QLatin1String("zacatek"))
                gate.arrive();
        });
        const QString cs = m_f->database().connectionString();
        QString errors[2];
        // Each thread opens its own connection, because Qt allows a SQL connection to be used only
        // in the thread that created it. Exceptions are kept as text, since one that left the
        // thread function would end the program. Each thread writes only its own slot, and the
        // slots are read after the joins.
        auto terminal = [&](int n) {
            try {
                TADOConnection own;
                own.setConnectionString(cs);
                own.Open();
                TSilentMgr m(&own, true, true, QStringLiteral("Objednávání"), QStringLiteral("REFEKTA"),
                    QStringLiteral("terminal%1").arg(n));
                m.setRefekta(QStringLiteral("J1"));
                m.setAktualniDen(EncodeDateTime(day));
                m.VyberOsobu(kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid));
                m.NactiTypyJidel();
                m.RefreshData(true);
                // The item is looked up in what this manager has just loaded, so the refresh has
                // to come before this call.
                m.ZmenaPoctuObjednanychJidel(m.VratPolozkuJidelnicku(item), wanted);
            } catch (const Exception& e) {
                errors[n] = e.Message();
            }
        };
        std::thread a(terminal, 0), b(terminal, 1);
        a.join();
        b.join();
        // The seam holds a reference to the local gate, so it is cleared once both threads are
        // done and before the gate is destroyed.
        TMgr_Objednavani::SetZmenaSeam({});
        QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + QLatin1Char('|') + errors[1]));
        // Shows that the two changes really met. Had the point never been reached, they could have
        // run one after the other and still given the right count.
        QVERIFY(gate.arrived() >= 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE IDPolozkyJidelnicku = ? AND "
                                      "DatumCasZruseni IS NULL"),
                     { item }),
            wanted);
        QCOMPARE(ranks(item), ranksAfter);
    }

    // One diner takes over two offers of one item from two terminals at
    // the same moment: the second take-over follows the first and its new
    // order gets the next rank, not the same one.
    void twoTakeOvers()
    {
        if (!c)
            return;
        const int item = m_f->itemAt(QDate(2024, 3, 8), QStringLiteral("OB"), 1);
        QVERIFY(item > 0);
        // Each thread gets an offer of its own, so the two do not compete for an offer but for the
        // taker's next rank on the item.
        const int offers[2] = { m_f->order(kBilled, item), m_f->order(kBilled, item) };
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVlozeniNaBurzu = ?, StavVlozeniNaBurzu = 3 "
                                  "WHERE IDPolozkyJidelnicku = ?"),
            { QDateTime(QDate(2024, 3, 5), QTime(8, 0)), item });
        TBothBegun gate;
        // One take-over can pass more than one of the points below. Without this filter a single
        // thread could fill both places at the gate and leave the other one free to run alone.
        TFirstPointOfEach first(gate);
        // Before the lock where the change takes one; the exchange's own
        // point inside its transaction where it takes none.
        TMgr_Objednavani::SetZmenaSeam([&](const QString&) { first.arrive(); });
        SetBurzaSeam([&](const QString& point, int) {
            if (point == QLatin1String("write"))
                first.arrive();
        });
        const QString cs = m_f->database().connectionString();
        QString errors[2];
        bool taken[2] = { false, false };
        auto terminal = [&](int n) {
            try {
                TADOConnection own;
                own.setConnectionString(cs);
                own.Open();
                // The result is kept apart from the error: a take-over that returns false without
                // throwing would otherwise go unnoticed.
                taken[n] = PrevedObjednavkuZBurzy(&own, { offers[n], item, BURZA_VYRIZENO }, kPrepaid.RC,
                    QStringLiteral("terminal%1").arg(n), entryOf(kPrepaid), kPrepaid.OsobniCislo);
            } catch (const Exception& e) {
                errors[n] = e.Message();
            }
        };
        std::thread a(terminal, 0), b(terminal, 1);
        a.join();
        b.join();
        TMgr_Objednavani::SetZmenaSeam({});
        SetBurzaSeam({});
        QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + QLatin1Char('|') + errors[1]));
        QVERIFY(gate.arrived() >= 2);
        QVERIFY(taken[0] && taken[1]);
        // Both original orders must be cancelled, so the offering diner has no rank left, while
        // the taker holds two orders with different ranks.
        QCOMPARE(ranks(item, kBilled.RC), QString());
        QCOMPARE(ranks(item, kPrepaid.RC), QStringLiteral("1,2"));
    }
};

QTEST_GUILESS_MAIN(TestMoneyFirebirdOrders)

#include "tst_money_firebird_orders.moc"
