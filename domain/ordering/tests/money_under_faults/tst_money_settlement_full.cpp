// A month's settlement on SQLite that meets a full database in its middle:
// the month stays exactly as it was or is exactly settled, the error named is
// the full database itself, and the connection settles the month afterwards.

#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/testing/CanteenFixture.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QSqlQuery>
#include <QtTest>

using namespace refektatest;

namespace {

// With 5 days and 4 kinds of meal this makes 5 * 4 * 4 = 80 orders to settle in each database.
constexpr int kOrdersPerItem = 4;
const QDate kMarch(2024, 3, 1);

} // namespace

// The first step settles the month without a limit and keeps the result as text. Each data row
// then builds the same month in a new database, limits its growth and compares with that text.
class TestMoneySettlementFull : public QObject {
    Q_OBJECT

    qint64 scalar(TADOConnection* c, const QString& sql)
    {
        QSqlQuery q(c->Database());
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    }
    // The month of kPrepaid as rows of text: its movements and its account.
    QString month(TADOConnection* c)
    {
        // The rows are sorted by their content, so the order in which movements were written does
        // not matter. The text does contain order IDs, so two databases compare equal only if
        // their orders were created in the same sequence, as orders() does. The movements' own IDs
        // are left out.
        QStringList rows;
        QSqlQuery q(c->Database());
        q.prepare(QStringLiteral("SELECT TypPohybu, Castka, Mnozstvi, IDObjednavky, IDPuvodnihoOdberu FROM PohybNaUctu "
                                 "WHERE RC = ? ORDER BY IDObjednavky, TypPohybu, Castka, Mnozstvi"));
        q.addBindValue(kPrepaid.RC);
        if (q.exec())
            while (q.next())
                rows << QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString());
        QSqlQuery a(c->Database());
        a.prepare(QStringLiteral("SELECT castka_Celkem FROM UcetStravnikaZaObdobi WHERE rc = ?"));
        a.addBindValue(kPrepaid.RC);
        if (a.exec())
            while (a.next())
                rows << QStringLiteral("ucet %1").arg(a.value(0).toString());
        return rows.join(QLatin1Char('\n'));
    }
    // A settlement can report trouble by throwing or by filling the list of errors. Both end up in
    // the returned text, and an empty text means that neither happened.
    QString settle(TADOConnection* c)
    {
        QStringList errors;
        try {
            TMgr_UctovaniStravy_PracovniPomer::Vyuctovani_PracovniPomer_Obdobi(c, false, QStringLiteral("994"),
                kPrepaid.RC, kPrepaid.OsobniCislo, entryOf(kPrepaid), EncodeDateTime(kMarch), errors);
        } catch (const Exception& e) {
            return e.Message();
        }
        return errors.join(QLatin1Char('\n'));
    }
    void orders(TCanteenFixture& f)
    {
        f.connection()->BeginTrans();
        const std::pair<const char*, int> kinds[] = { { "PO", 1 }, { "OB", 1 }, { "OB", 2 }, { "VE", 1 } };
        for (int day = 4; day <= 8; ++day)
            for (const auto& [type, offer] : kinds) {
                const int item = f.itemAt(QDate(2024, 3, day), QString::fromLatin1(type), offer);
                QVERIFY(item > 0);
                for (int i = 0; i < kOrdersPerItem; ++i)
                    f.order(kPrepaid, item);
            }
        f.connection()->CommitTrans();
    }
    // Written once by initTestCase and only compared with afterwards.
    QString m_settled;

private Q_SLOTS:
    // What the month is when settled with room enough.
    void initTestCase()
    {
        TCanteenFixture f(Engine::SQLite);
        TADOConnection* c = f.createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
        orders(f);
        QCOMPARE(settle(c), QString());
        m_settled = month(c);
        // The 20 is 5 days times 4 kinds, so at least 80 line breaks are needed, that is 81 rows:
        // for example one movement for each order and the account. This keeps an empty or nearly
        // empty month from serving as the model.
        QVERIFY(m_settled.count(QLatin1Char('\n')) >= 20 * kOrdersPerItem);
    }
    void fullInTheMiddle_data()
    {
        QTest::addColumn<int>("freePages");
        for (int pages : { 1, 2, 3 })
            QTest::addRow("%d pages", pages) << pages;
    }
    void fullInTheMiddle()
    {
        QFETCH(int, freePages);
        const QString& settled = m_settled;
        TCanteenFixture f(Engine::SQLite);
        TADOConnection* c = f.createOrSkip(__FILE__, __LINE__);
        QVERIFY(c);
        orders(f);
        const QString before = month(c);
        // No free pages left to fill: the settlement has to grow the file.
        c->Execute(QStringLiteral("VACUUM"));
        // Read after the VACUUM, which can change the number of pages. With 100 pages and 2 free
        // ones the limit becomes 102, and the write that needs page 103 fails as on a full disk.
        const qint64 pages = scalar(c, QStringLiteral("PRAGMA page_count"));
        QVERIFY(pages > 0);
        c->Execute(QStringLiteral("PRAGMA max_page_count=%1").arg(pages + freePages));
        const QString error = settle(c);
        // The failed settlement must have closed each transaction level it opened, or the later
        // calls would run inside a leftover one.
        QCOMPARE(c->TransactionLevel(), 0);
        QVERIFY2(error.contains(QStringLiteral("database or disk is full")), qPrintable(error));
        // Neither a statement refused after the transaction had ended nor a failed commit may
        // stand in the message, as they are only consequences of the full database.
        QVERIFY2(!error.contains(QStringLiteral("ukončila transakci")) && !error.contains(QStringLiteral("commit")),
            qPrintable(error));
        const QString after = month(c);
        // A month settled in part equals neither text, so it fails here whichever movements are
        // lacking.
        QVERIFY2(after == before || after == settled, qPrintable(after));

        c->Execute(QStringLiteral("PRAGMA max_page_count=1000000"));
        // The same connection is used again on purpose. If the first attempt had already settled
        // the month, this second run must leave it unchanged.
        QCOMPARE(settle(c), QString());
        QCOMPARE(month(c), settled);
    }
};

QTEST_GUILESS_MAIN(TestMoneySettlementFull)

#include "tst_money_settlement_full.moc"
