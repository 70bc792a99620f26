// The exchange of orders on the canteen fixture: offering, taking back and
// taking over, the direct exchange's window, the states and texts, the
// re-checked writes that meet a dispense or another taker, and two takers of
// one offer also on Firebird.

#include "domain/ordering/Burza.h"
#include "domain/ordering/Mgr_Objednavani.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

using namespace refektatest;

namespace {

// The menu day of every item here. The clocks start on this day too, so the time of day decides
// whether the direct exchange is still open.
const QDate kDay(2024, 3, 6);

TDateTime at(const QDate& d, int h, int mi, int s = 0)
{
    return EncodeDateTime(d, QTime(h, mi, s));
}

const QString kNothingToTake = QStringLiteral("Nelze vyzvednout jídlo z burzy!");
const QString kNothingToOffer = QStringLiteral("Není co vložit na burzu!");

} // namespace

// Carries the state and the steps that the SQLite and Firebird classes share. It has no test slots
// itself: the derived classes create the fixture, set c from it and call setClocks before a case
// and resetClocks after it.
class TExchangeTest : public QObject {
protected:
    std::unique_ptr<TCanteenFixture> m_f;
    TADOConnection* c = nullptr;
    // The two clocks are separate so that a case can tell which one stamped a column: offers and
    // cancellations carry the client's time, the moment of a new order the server's.
    TDateTime m_client = 0;
    TDateTime m_server = 0;

    void setClocks()
    {
        m_client = at(kDay, 9, 0);
        m_server = at(QDate(2024, 3, 6), 9, 0, 30);
        // The clocks read the members at each call, so a case moves the time just by assigning
        // m_client or m_server.
        SetClockForTests([this] { return m_client; });
        TMgr_Objednavani::SetServerClock([this](TADOConnection&) { return m_server; });
    }
    // The installed functions refer to this object and to locals of the cases. Clearing them here
    // also covers a case that stopped at a failed check before clearing its own seam.
    void resetClocks()
    {
        SetBurzaSeam({});
        SetClockForTests({});
        TMgr_Objednavani::SetServerClock({});
    }
    // Returns -1 when the statement fails or has no row, which no expected count equals.
    qint64 count(const QString& sql, const QVariantList& values = {})
    {
        QSqlQuery q(c->Database());
        q.prepare(sql);
        for (const QVariant& v : values)
            q.addBindValue(c->bindValue(v));
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    // The order's exchange columns and the rest that an exchange changes, as
    // "offered at|offer state|take-over state|from offer|rank|cancelled|dispensed".
    QString orderRow(int id)
    {
        QSqlQuery q(c->Database());
        q.prepare(QStringLiteral("SELECT DatumCasVlozeniNaBurzu, StavVlozeniNaBurzu, StavPrevzetiZBurzy, "
                                 "IDobjednavkyZBurzy, PoradiVydani, DatumCasZruseni, DatumCasVydani FROM "
                                 "ObjednaneJidlo WHERE ID = ?"));
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            return QStringLiteral("none");
        QStringList values;
        // A null becomes an empty field while 0 stays "0", so a state that was reset differs from
        // one never set. Times are cut to 16 characters, that is to the minute. An untouched order
        // of rank 1 reads "||||1||", and the same order offered directly at nine reads "2024-03-06
        // 09:00|3|||1||".
        for (int i = 0; i < 7; ++i) {
            const QVariant v = q.value(i);
            if (v.isNull())
                values << QString();
            else if (i == 0 || i >= 5)
                values << c->bindValue(v).toString().left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
            else
                values << QString::number(v.toInt());
        }
        return values.join(QLatin1Char('|'));
    }
    int item(const char* type, int offer = 1) { return m_f->itemAt(kDay, QString::fromLatin1(type), offer); }
    // An offer of the order, written as the exchange would have.
    void offered(int order, const QDateTime& when, int state)
    {
        // Writes only the two offer columns and bypasses the exchange, so a case can set up times
        // and states of its choice without log rows from an offering.
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVlozeniNaBurzu = ?, StavVlozeniNaBurzu = ? WHERE "
                                  "ID = ?"),
            { when, state, order });
    }
    qint64 logRows(const QString& event, const QString& commentPart)
    {
        // The comment is matched by a part of it, so a case can check the heading and the listed
        // values separately.
        return count(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG WHERE GEventType = ? AND GTableName = "
                                    "'ObjednaneJidlo' AND GSrcDescription = 'Burza' AND applicationID = 'REFEKTA' "
                                    "AND GComment LIKE ?"),
            { event, QLatin1Char('%') + commentPart + QLatin1Char('%') });
    }
    qint64 orders() { return count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo")); }
    // The taker's order that replaced the offer; 0 when none.
    int takerOf(int offer)
    {
        // MAX over no rows still returns one row with a null, and that converts to 0.
        return int(count(QStringLiteral("SELECT MAX(ID) FROM ObjednaneJidlo WHERE IDobjednavkyZBurzy = ?"), { offer }));
    }
    void take(TADOConnection* connection, const TEmployment& e, int itemId)
    {
        VyzvedniPolozkuZBurzy(connection, itemId, e.RC, QStringLiteral("novak"), entryOf(e), e.OsobniCislo);
    }
    void offer(const TEmployment& e, int itemId)
    {
        VlozPolozkuDoBurzy(c, itemId, e.RC, QStringLiteral("novak"), entryOf(e), e.OsobniCislo);
    }

    void twoTakers(TADOConnection* other, bool insideTheSecondsTransaction);
};

// One SQLite database serves all cases. They stay independent because cleanup empties the orders
// and the log, so totals such as orders() count only what the running case created.
class TestOrderExchange : public TExchangeTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::SQLite);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
    }
    void init()
    {
        setClocks();
        // OB is dispensed from 11:00 (T1 and T2 alike), its direct exchange
        // closes 30 minutes before.
        c->Execute(QStringLiteral("UPDATE CasovaPredvolbaVydeje SET CasOd = ? WHERE Terminal = 'T2'"),
            { QDateTime(QDate(1899, 12, 30), QTime(11, 0)) });
        c->Execute(QStringLiteral("UPDATE TypDennihoJidla SET KonecPrimeBurzy = 30"));
    }
    void cleanup()
    {
        resetClocks();
        // Only one case creates this trigger. It is dropped here so that a failed check in that
        // case cannot make later take-overs fail.
        c->Execute(QStringLiteral("DROP TRIGGER IF EXISTS Failing"));
        for (const char* table : { "SYS_DB_LOG", "ObjednaneJidlo" })
            c->Execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        c->Execute(QStringLiteral("UPDATE CasovaPredvolbaVydeje SET CasOd = ? WHERE Terminal = 'T2'"),
            { QDateTime(QDate(1899, 12, 30), QTime(10, 30)) });
        c->Execute(QStringLiteral("UPDATE TypDennihoJidla SET KonecPrimeBurzy = 15"));
    }
    void cleanupTestCase()
    {
        c = nullptr;
        m_f.reset();
    }

    // Dispensing from 11:00 less 30 minutes closes the direct exchange at 10:30. That moment
    // itself is already outside: 10:29:59 is direct and 10:30 is not. Without a preset for the
    // meal type there is no direct exchange at all, however early it is.
    void directExchange_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("direct");
        QTest::newRow("10:29, a minute before it closes") << QTime(10, 29) << "OB" << true;
        QTest::newRow("10:29:59") << QTime(10, 29, 59) << "OB" << true;
        QTest::newRow("10:30, closed") << QTime(10, 30) << "OB" << false;
        QTest::newRow("no preset covers PO") << QTime(6, 0) << "PO" << false;
    }
    void directExchange()
    {
        QFETCH(QTime, now);
        QFETCH(QString, type);
        QFETCH(bool, direct);
        const int itemId = item(type.toLatin1().constData());
        const int order = m_f->order(kPrepaid, itemId);
        m_client = EncodeDateTime(kDay, now);
        QCOMPARE(JePrimaBurza(c, itemId), direct);
        offer(kPrepaid, itemId);
        const QString when = QDateTime(kDay, now).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // An offer made while the direct exchange is open gets state 3 at once, a later one state
        // 1. The remaining columns must stay as they were.
        QCOMPARE(orderRow(order), QStringLiteral("%1|%2|||1||").arg(when).arg(direct ? 3 : 1));
        QCOMPARE(logRows(QStringLiteral("UPDATE"), QStringLiteral("Vložení do burzy:\r\n")), 1);
        // The tab before and the carriage return after the number make the match exact: order 1 is
        // not found in a row about order 12.
        QCOMPARE(logRows(QStringLiteral("UPDATE"), QStringLiteral("ID:\t%1\r").arg(order)), 1);
    }

    void offeringWalk()
    {
        const int ob1 = item("OB");
        // The highest rank goes first; one being taken over and not yet sent
        // to the terminals is passed over.
        const int first = m_f->order(kPrepaid, ob1);
        const int second = m_f->order(kPrepaid, ob1);
        // Gives the order of rank 2 a take-over that is still under way, so the walk has to step
        // down to rank 1.
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET StavPrevzetiZBurzy = 1 WHERE ID = ?"), { second });
        offer(kPrepaid, ob1);
        QCOMPARE(orderRow(first), QStringLiteral("2024-03-06 09:00|3|||1||"));
        QCOMPARE(orderRow(second), QStringLiteral("||1||2||"));
        // Nothing left but the one not yet sent: its text.
        QCOMPARE(failureOf([&] { offer(kPrepaid, ob1); }),
            QStringLiteral("Objednávku nelze vložit do burzy, protože ještě nebyla aktualizována v terminálu!"));
        // With the take-over in state 3 the same order can be offered, and the offer leaves that
        // state in place.
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET StavPrevzetiZBurzy = 3 WHERE ID = ?"), { second });
        offer(kPrepaid, ob1);
        QCOMPARE(orderRow(second), QStringLiteral("2024-03-06 09:00|3|3||2||"));
        QCOMPARE(failureOf([&] { offer(kPrepaid, ob1); }), kNothingToOffer);
        // Dispensed, cancelled or someone else's orders are not offered.
        m_f->order(kPrepaid, item("VE"), QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
        m_f->order(kPrepaid, item("VE"), {}, QDateTime(kDay, QTime(11, 0)));
        m_f->order(kBilled, item("VE"));
        QCOMPARE(failureOf([&] { offer(kPrepaid, item("VE")); }), kNothingToOffer);
    }

    // At 12:00 the direct exchange has been closed since 10:30, yet an own offer in state 1 can
    // still be taken back. One in state 3 is taken back this way only while the direct exchange is
    // open, hence 10:00. The log text tells the two ways apart.
    void takingBackAnOwnOffer_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("log");
        QTest::newRow("state 1") << 1 << QTime(12, 0)
                                 << "Převzetí z burzy (vlastní objednávka, ještě nebyla zneplatněna):\r\n";
        QTest::newRow("state 3, direct exchange open")
            << 3 << QTime(10, 0) << "Převzetí z burzy (vlastní objednávka, přímá burza):\r\n";
    }
    void takingBackAnOwnOffer()
    {
        QFETCH(int, state);
        QFETCH(QTime, now);
        QFETCH(QString, log);
        const int ob1 = item("OB");
        const int order = m_f->order(kPrepaid, ob1);
        offered(order, QDateTime(QDate(2024, 3, 5), QTime(16, 0)), state);
        // Set to a value other than 0 so that its reset by the taking back becomes visible.
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET StavPrevzetiZBurzy = 3 WHERE ID = ?"), { order });
        // Another diner's older offer waits: the own one comes first.
        const int foreign = m_f->order(kBilled, ob1);
        offered(foreign, QDateTime(QDate(2024, 3, 5), QTime(8, 0)), 3);
        m_client = EncodeDateTime(kDay, now);
        take(c, kPrepaid, ob1);
        // The order itself returns: the offer time is cleared, both states are 0, and the rank is
        // kept. Nothing is cancelled and no order is added, so the total stays at the own and the
        // foreign one.
        QCOMPARE(orderRow(order), QStringLiteral("|0|0||1||"));
        QCOMPARE(orders(), 2);
        QCOMPARE(logRows(QStringLiteral("UPDATE"), log), 1);
        // Taking again: now the foreign offer.
        take(c, kPrepaid, ob1);
        // Field 5, counted from 0, is the time of cancellation: a foreign offer is cancelled and
        // replaced by a new order instead of being handed over.
        QVERIFY(!orderRow(foreign).section(QLatin1Char('|'), 5, 5).isEmpty());
        QVERIFY(takerOf(foreign) > 0);
        // Nothing left.
        QCOMPARE(failureOf([&] { take(c, kPrepaid, ob1); }), kNothingToTake);
    }

    // The state here is the take-over state of the new order: 3 while the direct exchange is open,
    // 1 once it has closed.
    void takingOver_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<int>("state");
        QTest::newRow("direct exchange") << QTime(10, 0) << 3;
        QTest::newRow("after it closed") << QTime(10, 45) << 1;
    }
    void takingOver()
    {
        QFETCH(QTime, now);
        QFETCH(int, state);
        const int ob1 = item("OB");
        // The taker has an order of OB 2 (rank 1) and a cancelled one that
        // day; orders of another type do not count.
        m_f->order(kPrepaid, item("OB", 2));
        m_f->order(kPrepaid, item("OB", 2), QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
        m_f->order(kPrepaid, item("VE"));
        m_f->order(kPrepaid, item("VE"));
        m_f->order(kPrepaid, item("VE"));
        // Two offers of another diner: the newer has the lower ID. An offer in
        // state 1 is not another person's to take.
        const int newer = m_f->order(kBilled, ob1);
        const int older = m_f->order(kBilled, ob1);
        const int pending = m_f->order(kBilled, ob1);
        offered(newer, QDateTime(QDate(2024, 3, 5), QTime(15, 0)), 3);
        offered(older, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), 3);
        offered(pending, QDateTime(QDate(2024, 3, 5), QTime(8, 0)), 1);
        m_client = EncodeDateTime(kDay, now);
        m_server = at(kDay, 9, 59, 58);
        // Read before the take-over, as it foretells the ID that the new order will get.
        const int before = m_f->nextId(QStringLiteral("ObjednaneJidlo"), QStringLiteral("ID"));
        take(c, kPrepaid, ob1);
        const QString cancelledAt = QDateTime(kDay, now).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        // The replaced order keeps its offer columns and its rank and only gains the cancellation,
        // stamped by the client's clock.
        QCOMPARE(orderRow(older), QStringLiteral("2024-03-05 09:00|3|||2|%1|").arg(cancelledAt));
        QCOMPARE(orderRow(newer), QStringLiteral("2024-03-05 15:00|3|||1||"));
        QCOMPARE(takerOf(older), before);
        // Rank 2 follows from the one live OB order the taker already has. Counting the cancelled
        // order or the three VE orders as well would give a higher rank.
        QCOMPARE(orderRow(before), QStringLiteral("||%1|%2|2||").arg(state).arg(older));
        // The moment of ordering is compared to the second with the server's 9:59:58, which
        // differs from the client's time in both rows.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE ID = ? AND RC = ? AND OsobniCislo = ? "
                                      "AND DatumNastupu = ? AND IDPolozkyJidelnicku = ? AND Uzivatel = 'novak' AND "
                                      "DatumCasObjednani = ?"),
                     { before, kPrepaid.RC, kPrepaid.OsobniCislo, kPrepaid.DatumNastupu, ob1,
                         QDateTime(kDay, QTime(9, 59, 58)) }),
            1);
        QCOMPARE(
            logRows(QStringLiteral("UPDATE"), QStringLiteral("Převzetí z burzy (zrušení původní objednávky):\r\n")), 1);
        QCOMPARE(
            logRows(QStringLiteral("INSERT"), QStringLiteral("Převzetí z burzy (vložení nové objednávky):\r\n")), 1);
        // The next take gets the newer offer and the next rank.
        take(c, kPrepaid, ob1);
        QCOMPARE(orderRow(takerOf(newer)).section(QLatin1Char('|'), 4, 4), QStringLiteral("3"));
        QCOMPARE(failureOf([&] { take(c, kPrepaid, ob1); }), kNothingToTake);
        // Even with no other offer left the one in state 1 stays untouched. Its rank 3 is simply
        // that of the third order this diner placed on the item.
        QCOMPARE(orderRow(pending), QStringLiteral("2024-03-05 08:00|1|||3||"));
    }

    // At 10:30 the direct exchange is closed, so an own offer in state 3 is no longer just taken
    // back. It is replaced like a foreign one: the old order is cancelled and a new one in
    // take-over state 1 points to it. The new rank is 1 again, because the cancelled order does
    // not count.
    void ownSettledOfferAfterTheDirectExchange()
    {
        const int ob1 = item("OB");
        const int own = m_f->order(kPrepaid, ob1);
        offered(own, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), 3);
        m_client = at(kDay, 10, 30);
        take(c, kPrepaid, ob1);
        QCOMPARE(orderRow(own), QStringLiteral("2024-03-05 09:00|3|||1|2024-03-06 10:30|"));
        const int again = takerOf(own);
        QVERIFY(again > 0);
        QCOMPARE(orderRow(again), QStringLiteral("||1|%1|1||").arg(own));
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE ID = ? AND RC = ? AND OsobniCislo = ?"),
                { again, kPrepaid.RC, kPrepaid.OsobniCislo }),
            1);
    }

    // An own offer in one of these states stops the take-over with an error instead of being
    // skipped. State 2 has a text of its own that asks the diner to try again; 0 and 7 are
    // reported as unknown. In each case the order stays as it was and no new one appears.
    void ownOfferThatCannotBeTaken_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("error");
        QTest::newRow("state 2") << 2
                                 << "Nelze vyzvednout jídlo z burzy.\r\nPrávě probíhá komunikace s "
                                    "terminálem.\r\nVyzkoušejte to za chvíli.";
        QTest::newRow("state 7") << 7
                                 << "Chyba ve funkci VyzvedniPolozkuZBurzy_Internal - neznamy stav vlozeni na burzu!";
        QTest::newRow("state 0 while offered") << 0
                                               << "Chyba ve funkci VyzvedniPolozkuZBurzy_Internal - neznamy stav "
                                                  "vlozeni na burzu!";
    }
    void ownOfferThatCannotBeTaken()
    {
        QFETCH(int, state);
        QFETCH(QString, error);
        const int ob1 = item("OB");
        const int own = m_f->order(kPrepaid, ob1);
        offered(own, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), state);
        QCOMPARE(failureOf([&] { take(c, kPrepaid, ob1); }), error);
        QCOMPARE(orderRow(own), QStringLiteral("2024-03-05 09:00|%1|||1||").arg(state));
        QCOMPARE(orders(), 1);
    }

    void offerDispensedBeforeTheTakeOver()
    {
        const int ob1 = item("OB");
        const int offer = m_f->order(kBilled, ob1);
        offered(offer, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), 3);
        int seen = 0;
        // The seam fires between reading the offer and writing to it, and the dispense is slipped
        // in there. The write checks the row again, finds it dispensed and takes nothing.
        SetBurzaSeam([&](const QString& point, int id) {
            if (point != QLatin1String("read"))
                return;
            ++seen;
            QCOMPARE(id, offer);
            c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVydani = ? WHERE ID = ?"),
                { QDateTime(kDay, QTime(11, 1)), id });
        });
        QCOMPARE(failureOf([&] { take(c, kPrepaid, ob1); }), kNothingToTake);
        // The offer was read once only: after the miss the next search no longer finds it.
        QCOMPARE(seen, 1);
        QCOMPARE(orderRow(offer), QStringLiteral("2024-03-05 09:00|3|||1||2024-03-06 11:01"));
        QCOMPARE(orders(), 1);
    }

    void orderDispensedBeforeTheOffer_data()
    {
        QTest::addColumn<bool>("second");
        QTest::newRow("the only order") << false;
        QTest::newRow("a second order") << true;
    }
    void orderDispensedBeforeTheOffer()
    {
        QFETCH(bool, second);
        const int ob1 = item("OB");
        // Placed first, so it gets rank 1 and the order to be dispensed gets rank 2, which the
        // walk tries first. The seam reacts to that order alone, so the walk can still offer the
        // other one after its miss.
        const int other = second ? m_f->order(kPrepaid, ob1) : 0;
        const int served = m_f->order(kPrepaid, ob1);
        SetBurzaSeam([&](const QString& point, int id) {
            if (point == QLatin1String("read") && id == served)
                c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVydani = ? WHERE ID = ?"),
                    { QDateTime(kDay, QTime(11, 1)), id });
        });
        const QString failure = failureOf([&] { offer(kPrepaid, ob1); });
        QCOMPARE(orderRow(served), QStringLiteral("||||%1||2024-03-06 11:01").arg(second ? 2 : 1));
        if (second) {
            // failureOf returns "none" when nothing was thrown: losing one order to the dispense
            // is no error as long as another can be offered.
            QCOMPARE(failure, QStringLiteral("none"));
            QCOMPARE(orderRow(other), QStringLiteral("2024-03-06 09:00|3|||1||"));
        } else {
            QCOMPARE(failure, kNothingToOffer);
        }
    }

    void twoTakersOfOneOffer()
    {
        // A second connection to the same database plays the other taker, as both takers on one
        // connection would share a transaction.
        const auto other = m_f->database().openAnother();
        twoTakers(other.get(), false);
    }

    void failedInsert()
    {
        const int ob1 = item("OB");
        const int offer = m_f->order(kBilled, ob1);
        offered(offer, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), 3);
        // The condition limits the failure to orders that come from the exchange. ABORT undoes
        // only the failing statement, so the cancellation written before it stays in the
        // transaction until the exchange itself rolls back.
        c->Execute(QStringLiteral("CREATE TRIGGER Failing BEFORE INSERT ON ObjednaneJidlo WHEN NEW.IDobjednavkyZBurzy "
                                  "IS NOT NULL BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
        const int level = c->TransactionLevel();
        QVERIFY(failureOf([&] { take(c, kPrepaid, ob1); }).contains(QStringLiteral("injected failure")));
        QCOMPARE(c->TransactionLevel(), level);
        QCOMPARE(orderRow(offer), QStringLiteral("2024-03-05 09:00|3|||1||"));
        QCOMPARE(orders(), 1);
        // The error's log row must be there although the work was rolled back, so it has to be
        // written outside the undone part.
        QCOMPARE(logRows(QStringLiteral("ERROR"), QStringLiteral("injected failure")), 1);
        QCOMPARE(logRows(QStringLiteral("ERROR"),
                     QStringLiteral("Chyba při převzetí z burzy:\r\nINSERT INTO "
                                    "ObjednaneJidlo")),
            1);
        // The cancel's log row went with the rollback.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SYS_DB_LOG WHERE GEventType <> 'ERROR'")), 0);
    }

    // Inside a caller's transaction the exchange must neither commit nor end that level. Two
    // orders are visible until the rollback, which then removes the new order and the cancellation
    // of the offer together.
    void callerRollsBack()
    {
        const int ob1 = item("OB");
        const int offer = m_f->order(kBilled, ob1);
        offered(offer, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), 3);
        const int level = c->TransactionLevel();
        c->BeginTrans();
        take(c, kPrepaid, ob1);
        QCOMPARE(c->TransactionLevel(), level + 1); // the caller's, left open
        QCOMPARE(orders(), 2);
        c->RollbackTrans();
        QCOMPARE(orders(), 1);
        QCOMPARE(orderRow(offer), QStringLiteral("2024-03-05 09:00|3|||1||"));
    }
};

// Each case gets a database of its own, so nothing needs to be emptied afterwards. When c stays
// null the case returns without running.
class TestOrderExchangeFirebird : public TExchangeTest {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<TCanteenFixture>(Engine::Firebird);
        c = m_f->createOrSkip(__FILE__, __LINE__);
        setClocks();
    }
    void cleanup()
    {
        resetClocks();
        c = nullptr;
        m_f.reset();
    }
    void twoTakersOfOneOffer()
    {
        if (!c)
            return;
        const auto other = m_f->database().openAnother();
        twoTakers(other.get(), true);
    }
};

// Both takers read the only offer before either writes. On SQLite the first
// taker is held after its read while the second takes the offer; on Firebird
// the second is held inside its transaction while the first takes the offer
// and commits, so that the second's cancel meets a row changed after its
// snapshot began: an update conflict, counted as a miss.
void TExchangeTest::twoTakers(TADOConnection* other, bool insideTheSecondsTransaction)
{
    const int ob1 = item("OB");
    const int offer = m_f->order(kBilled, ob1);
    offered(offer, QDateTime(QDate(2024, 3, 5), QTime(9, 0)), 3);
    m_client = at(kDay, 10, 45);
    // The held taker starts first and reads the offer, but the other one, named first here,
    // finishes first and must win.
    TADOConnection* held = insideTheSecondsTransaction ? other : c;
    TADOConnection* first = insideTheSecondsTransaction ? c : other;
    const TEmployment& heldTaker = insideTheSecondsTransaction ? kSecondOld : kPrepaid;
    const TEmployment& firstTaker = insideTheSecondsTransaction ? kPrepaid : kSecondOld;
    const QString point = insideTheSecondsTransaction ? QStringLiteral("write") : QStringLiteral("read");
    bool inside = false, ran = false;
    QString firstFailure;
    SetBurzaSeam([&](const QString& p, int id) {
        // The nested take-over passes the same point with the same offer. Without the inside flag
        // the seam would call itself again and again.
        if (inside || p != point || id != offer)
            return;
        inside = true;
        ran = true;
        // The whole rival take-over runs inside the held one's call on the same thread, so the
        // interleaving is the same in every run and needs no waiting.
        firstFailure = failureOf([&] { take(first, firstTaker, ob1); });
        inside = false;
    });
    const QString heldFailure = failureOf([&] { take(held, heldTaker, ob1); });
    SetBurzaSeam({});
    // Without this check the case could pass through a seam that never fired, with no rivalry at
    // all.
    QVERIFY(ran);
    QCOMPARE(firstFailure, QStringLiteral("none"));
    QCOMPARE(heldFailure, kNothingToTake);
    // One offer may lead to one new order only, and it must belong to the taker who finished
    // first. Together with the single cancellation and the total of two orders this shows that the
    // loser left nothing behind.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE IDobjednavkyZBurzy = ?"), { offer }), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE IDobjednavkyZBurzy = ? AND RC = ? AND "
                                  "OsobniCislo = ?"),
                 { offer, firstTaker.RC, firstTaker.OsobniCislo }),
        1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE DatumCasZruseni IS NOT NULL")), 1);
    QCOMPARE(orders(), 2);
    // The loser's connection must be back outside any transaction even though its write was
    // refused.
    QCOMPARE(held->TransactionLevel(), 0);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestOrderExchange sqlite;
    TestOrderExchangeFirebird firebird;
    // The bitwise operator runs both test objects even when one of them fails, and makes the exit
    // code nonzero if either did. A logical or would skip the second after a failure in the first.
    return QTest::qExec(&sqlite, argc, argv) | QTest::qExec(&firebird, argc, argv);
}

#include "tst_order_exchange.moc"
