// The history writer on Firebird: a dispense meeting another writer that
// dispensed the order it read, and the values as the engine stores them.

#include "HistoryWriterFixture.h"

#include "foundation/ClockSeam.h"

#include <QApplication>
#include <QtTest>

using namespace historywriter;

class TestHistoryWriterFirebird : public QObject {
    Q_OBJECT

    std::unique_ptr<THistoryWriterFixture> h;
    TADOConnection* c = nullptr;

private Q_SLOTS:
    void init()
    {
        SetClockForTests([] { return at(5, 9, 30); });
        h = std::make_unique<THistoryWriterFixture>(Engine::Firebird);
        c = h->create(__FILE__, __LINE__);
    }
    void cleanup()
    {
        SetHistoryWriterSeam(nullptr);
        SetClockForTests(nullptr);
        c = nullptr;
        h.reset();
    }

    // A second connection dispenses the first order while the writer holds
    // after reading them: the pick-up takes the next.
    void dispenseMeetsAnotherWriter()
    {
        const int item = h->item(5, "OB", 1);
        const int first = h->f.order(kPrepaid, item);
        const int second = h->f.order(kPrepaid, item);
        auto other = h->f.database().openAnother();
        SetHistoryWriterSeam([&](const QString& point) {
            if (point == QLatin1String("otevreneObjednavky"))
                other->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVydani = ? WHERE ID = ?"),
                    { QDateTime(QDate(2024, 3, 5), QTime(11, 59)), first });
        });
        QCOMPARE(h->write(dispenseRec(QStringLiteral("ABC123"), 1, 1, 1, 5, at(5, 12))), QStringList());
        QCOMPARE(
            h->count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE ID = ? AND IDPuvodnihoOdberu IS NULL"),
                { first }),
            1);
        QCOMPARE(
            h->count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE ID = ? AND IDPuvodnihoOdberu = (SELECT "
                                    "MAX(ID) FROM PuvodniOdber)"),
                { second }),
            1);
    }

    // An order of two portions and its dispense, with the values as the
    // engine stores them.
    void orderAndDispense()
    {
        QCOMPARE(h->write(orderRec(QStringLiteral("abc123"), 2, 1, 2, 5, at(5, 10, 5, 7))), QStringList());
        QCOMPARE(h->write(dispenseRec(QStringLiteral("ABC123"), 2, 1, 3, 5, at(5, 12, 0, 5))), QStringList());
        QCOMPARE(h->count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE DatumCasObjednani = ? AND "
                                         "DatumCasVydani = ? AND IDPuvodnihoOdberu IS NOT NULL"),
                     { QDateTime(QDate(2024, 3, 5), QTime(10, 5, 7)), QDateTime(QDate(2024, 3, 5), QTime(12, 0, 5)) }),
            2);
        QCOMPARE(h->count(QStringLiteral("SELECT SUM(OdberBezObjednavky) FROM PuvodniOdber WHERE Mnozstvi = 1 AND "
                                         "Uzivatel IS NULL AND DatumCasOperace = ?"),
                     { QDateTime(QDate(2024, 3, 5), QTime(12, 0, 5)) }),
            1);
        // The same dispense again is a duplicate.
        QCOMPARE(h->write(dispenseRec(QStringLiteral("ABC123"), 2, 1, 3, 5, at(5, 12, 0, 5))), QStringList());
        QCOMPARE(h->count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber")), 3);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHistoryWriterFirebird test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_writer_firebird.moc"
