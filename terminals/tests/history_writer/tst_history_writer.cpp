// Terminal records written at once into orders and pick-ups on the canteen
// fixture: orders, cancellations and dispenses, the medium of a record,
// refusals and their error blocks, each record whole or not at all, and the
// guarded dispense on its own.

#include "HistoryWriterFixture.h"

#include "domain/ordering/ZruseniObjednavky.h"
#include "foundation/ClockSeam.h"
#include "foundation/Exceptions.h"

#include <QApplication>
#include <QtTest>

using namespace historywriter;

namespace {

// The third line of every error block the writer leaves, explaining the fields of the text record
// that follows it.
const QString kLegend = QStringLiteral(
    "Textový záznam (<Typ>;<Terminál>;<ID>;<číslo nabídky>;<Typ nabídky>;<Počet>;<Den>;<Datum objednání/výdeje>;"
    "<Čas objednání/výdeje>;<Přepisovat stejný typ pro den>):");

const QString kOrdersOf = QStringLiteral(
    "SELECT p.TypDennihoJidla, p.CisloNabidky, o.PoradiVydani, o.DatumCasObjednani, o.DatumCasZruseni, "
    "o.DatumCasVydani, o.IDPuvodnihoOdberu FROM ObjednaneJidlo o JOIN PolozkaJidelnicku p ON p.ID = "
    "o.IDPolozkyJidelnicku WHERE o.RC = ? ORDER BY o.ID");

} // namespace

// Each test starts from a fresh SQLite fixture with the clock fixed at 5 March 2024 09:30, writes
// records on its own thread and compares the rows they leave. Times taken from a record therefore
// differ visibly from times taken from the clock.
class TestHistoryWriter : public QObject {
    Q_OBJECT

    std::unique_ptr<THistoryWriterFixture> h;
    // Borrowed from the fixture in h, so it is cleared before h is reset.
    TADOConnection* c = nullptr;

    QStringList ordersOf(const TEmployment& e) { return h->rows(kOrdersOf, { e.RC }); }
    QStringList pickUps()
    {
        return h->rows(
            QStringLiteral("SELECT RC, DatumCasOperace, Terminal, Karta, VlozenoManualne, Uzivatel, Mnozstvi, "
                           "IDPolozkyJidelnicku, JeDotovano, Zpracovano, OdberBezObjednavky FROM "
                           "PuvodniOdber ORDER BY ID"));
    }
    // The four entries of one failure joined by newlines: an empty line, the message, the legend
    // and the record as text. The message may itself contain line breaks.
    QString block(const QString& message, const TPendingRecord& rec)
    {
        return QStringList { QString(), message, kLegend, rec.getTextRecord() }.join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void init()
    {
        SetClockForTests([] { return at(5, 9, 30); });
        h = std::make_unique<THistoryWriterFixture>(Engine::SQLite);
        c = h->create(__FILE__, __LINE__);
    }
    void cleanup()
    {
        // The seams set by tests capture their local variables by reference, so none may stay
        // installed once the test function has returned. This runs after a failed test too.
        SetHistoryWriterSeam(nullptr);
        SetClockForTests(nullptr);
        c = nullptr;
        h.reset();
    }

    void orderOfTwoPortions()
    {
        // Item 2 of type 1 on T1 maps to OB 2. A count of 2 becomes two order rows with ranks 1
        // and 2, both stamped with the record's own time and not with the clock.
        QCOMPARE(h->write(orderRec(QStringLiteral("ABC123"), 2, 1, 2, 6, at(5, 10, 5, 7))), QStringList());
        QCOMPARE(ordersOf(kPrepaid),
            (QStringList { "OB|2|1|2024-03-05 10:05:07|-|-|-", "OB|2|2|2024-03-05 10:05:07|-|-|-" }));
    }

    // A record older than the newest stored order of its type and day was
    // overtaken and is dropped; one as new is written (a log imported again).
    void olderRecordsAreIgnored()
    {
        QCOMPARE(h->write(orderRec(QStringLiteral("ABC123"), 1, 1, 1, 6, at(5, 10))), QStringList());
        // One second older than the stored 10:00:00, so it is dropped without an error line. The
        // next record, with item -1 and count 0, is dropped in the same way.
        QCOMPARE(h->write(orderRec(QStringLiteral("ABC123"), 2, 1, 1, 6, at(5, 9, 59, 59))), QStringList());
        QCOMPARE(h->write(orderRec(QStringLiteral("ABC123"), -1, 1, 0, 6, at(5, 9, 59))), QStringList());
        QCOMPARE(ordersOf(kPrepaid), (QStringList { "OB|1|1|2024-03-05 10:00:00|-|-|-" }));
        QCOMPARE(h->write(orderRec(QStringLiteral("ABC123"), 1, 1, 1, 6, at(5, 10))), QStringList());
        QCOMPARE(ordersOf(kPrepaid),
            (QStringList { "OB|1|1|2024-03-05 10:00:00|-|-|-", "OB|1|2|2024-03-05 10:00:00|-|-|-" }));
        // A cancellation as new as the orders cancels them (count 0 too).
        QCOMPARE(h->write(orderRec(QStringLiteral("ABC123"), 1, 1, 0, 6, at(5, 10))), QStringList());
        // The cancelled rows stay in the table. Their cancellation time is the clock's 09:30,
        // although the record itself is stamped 10:00.
        QCOMPARE(ordersOf(kPrepaid),
            (QStringList { "OB|1|1|2024-03-05 10:00:00|2024-03-05 09:30:00|-|-",
                "OB|1|2|2024-03-05 10:00:00|2024-03-05 09:30:00|-|-" }));
    }

    // The expected rows are the seeded OB and PO of the 6th, the OB of the 7th and last the newly
    // written order. With 1 or 2 the old OB is cancelled and the new one starts again at rank 1.
    void overrides_data()
    {
        QTest::addColumn<int>("override");
        QTest::addColumn<QStringList>("orders");
        const QString cancelled = QStringLiteral("2024-03-05 09:30:00");
        QTest::newRow("1: that type") << 1
                                      << QStringList { "OB|1|1|2024-03-01 09:00:00|" + cancelled + "|-|-",
                                             "PO|1|1|2024-03-01 09:00:00|-|-|-", "OB|1|1|2024-03-01 09:00:00|-|-|-",
                                             "OB|1|1|2024-03-05 11:00:00|-|-|-" };
        QTest::newRow("2: the whole day")
            << 2
            << QStringList { "OB|1|1|2024-03-01 09:00:00|" + cancelled + "|-|-",
                   "PO|1|1|2024-03-01 09:00:00|" + cancelled + "|-|-", "OB|1|1|2024-03-01 09:00:00|-|-|-",
                   "OB|1|1|2024-03-05 11:00:00|-|-|-" };
        // The old OB stays open here, so the new order of the same meal gets rank 2.
        QTest::newRow("3: none") << 3
                                 << QStringList { "OB|1|1|2024-03-01 09:00:00|-|-|-",
                                        "PO|1|1|2024-03-01 09:00:00|-|-|-", "OB|1|1|2024-03-01 09:00:00|-|-|-",
                                        "OB|1|2|2024-03-05 11:00:00|-|-|-" };
    }
    void overrides()
    {
        QFETCH(int, override);
        QFETCH(QStringList, orders);
        // Seeded orders are stamped 1 March 09:00, older than the record's 5 March 11:00, so the
        // record is not dropped as overtaken.
        h->f.order(kPrepaid, h->item(6, "OB", 1));
        h->f.order(kPrepaid, h->item(6, "PO", 1));
        // Another day stays as it is.
        h->f.order(kPrepaid, h->item(7, "OB", 1));
        c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET ID = 100 WHERE IDPolozkyJidelnicku = ?"),
            { h->item(7, "OB", 1) });
        QCOMPARE(h->write(orderRec(QStringLiteral("ABC123"), 1, 1, 1, 6, at(5, 11), override)), QStringList());
        QCOMPARE(ordersOf(kPrepaid), orders);
    }

    // A count of 3 makes three pick-ups of quantity 1. The single open order covers the first of
    // them, and the other two are marked as taken without an order.
    void dispenseOfThreeWithOneOrder()
    {
        const int order = h->f.order(kPrepaid, h->item(5, "OB", 1));
        QCOMPARE(h->write(dispenseRec(QStringLiteral("abc123"), 1, 1, 3, 5, at(5, 12, 0, 5))), QStringList());
        const QString item = QString::number(h->item(5, "OB", 1));
        const QString row = kPrepaid.RC + "|2024-03-05 12:00:05|T1|abc123|0|-|1|" + item + "|0|0|";
        // The last cell is OdberBezObjednavky: 0 for the pick-up that found the order, 1 for the
        // rest. The card code is kept as it was read, in lower case, although the medium is stored
        // as ABC123.
        QCOMPARE(pickUps(), (QStringList { row + "0", row + "1", row + "1" }));
        const int first = int(h->count(QStringLiteral("SELECT MIN(ID) FROM PuvodniOdber")));
        // The order takes the record's time as its dispense time and points to the lowest pick-up
        // ID, that of the first portion.
        QCOMPARE(h->rows(QStringLiteral("SELECT DatumCasVydani, IDPuvodnihoOdberu FROM ObjednaneJidlo WHERE ID = ?"),
                     { order }),
            (QStringList { QStringLiteral("2024-03-05 12:00:05|%1").arg(first) }));
        // The insertion time comes from the clock, not from the record's 12:00:05.
        QCOMPARE(h->count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE DatumCasVlozeniZaznamu = "
                                         "'2024-03-05 09:30:00'")),
            3);
    }

    // A repeated dispense is dropped silently when its stamp has a time of day. A stamp of plain
    // midnight counts as having none and cannot prove a repeat, so both records are written.
    void sameDispenseTwice_data()
    {
        QTest::addColumn<TDateTime>("stamp");
        QTest::addColumn<int>("pickUps");
        QTest::newRow("with a time") << at(5, 12, 1) << 1;
        QTest::newRow("without a time") << at(5) << 2;
    }
    void sameDispenseTwice()
    {
        QFETCH(TDateTime, stamp);
        QFETCH(int, pickUps);
        const TPendingRecord rec = dispenseRec(QStringLiteral("ABC123"), 1, 1, 1, 5, stamp);
        QCOMPARE(h->write(rec), QStringList());
        QCOMPARE(h->write(rec), QStringList());
        QCOMPARE(h->count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber")), pickUps);
        // Another meal of the same moment is no duplicate.
        QCOMPARE(h->write(dispenseRec(QStringLiteral("ABC123"), 1, 2, 1, 5, stamp)), QStringList());
        QCOMPARE(h->count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber")), pickUps + 1);
    }

    // With type -1 the meal type is looked up from the time of the dispense. 12:10 falls into T1's
    // preset of 11:00-13:00 for type 1, so item 2 becomes OB 2; 15:00 lies in no preset of T1 and
    // the record is refused.
    void dispenseWithoutMenuType()
    {
        QCOMPARE(h->write(dispenseRec(QStringLiteral("ABC123"), 2, -1, 1, 5, at(5, 12, 10))), QStringList());
        QCOMPARE(h->rows(QStringLiteral("SELECT IDPolozkyJidelnicku FROM PuvodniOdber")),
            QStringList { QString::number(h->item(5, "OB", 2)) });
        const TPendingRecord late = dispenseRec(QStringLiteral("ABC123"), 2, -1, 1, 5, at(5, 15, 0));
        QCOMPARE(h->write(late).join(QLatin1Char('\n')),
            block(QStringLiteral("Chyba při zpětném mapování času výdeje na typ denního jídla na terminálu!\r\n"
                                 "Nenalezena položka mapování!\r\nČas výdeje na terminálu: 15:00:00 !"),
                late));
    }

    // A failure leaves exactly its four lines, and nothing of the record.
    void refusals_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("day");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused dispense") << "T1"
                                          << "ABC123" << 5 << false << "Neúspěšný výdej!";
        // TK exists in the Terminal table, but the loaded list leaves it out, so its record fails
        // like one from an unknown terminal.
        QTest::newRow("kind 1 terminal")
            << "TK"
            << "ABC123" << 5 << true
            << "Chyba při hledání odpovídajíciho záznamu terminálu pro záznam objednávky/výdeje!\r\n"
               "Terminál s kódem: \"TK\" v seznamu terminálů nenalezen!";
        QTest::newRow("unknown medium") << "T1"
                                        << "NIKDO" << 5 << true
                                        << "Nenalezena osoba k načtenému číslu karty/čipu: \"NIKDO\" !\r\n"
                                           "V čase 5.3.2024 12:00:00 nebyla karta/čip nikomu přiřazena!";
        QTest::newRow("no menu on the day")
            << "T1"
            << "ABC123" << 9 << true
            << "Chyba při vkládání záznamu objednávky do databáze!\rNenalezena položka jídelníčku pro refektu: J1, "
               "den: 9.3.2024, typ denního jídla: OB, číslo nabídky 1 !";
    }
    void refusals()
    {
        QFETCH(QString, terminal);
        QFETCH(QString, key);
        QFETCH(int, day);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        TPendingRecord rec = dispenseRec(key, 1, 1, 1, day, at(5, 12), ok);
        // dispenseRec always builds a record of T1, so the terminal is replaced afterwards.
        rec.inTerminalID = terminal;
        QCOMPARE(h->write(rec), (QStringList { QString(), message, kLegend, rec.getTextRecord() }));
        QCOMPARE(h->count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber")), 0);
    }

    // An empty rc means that no diner may be found. The lookup ignores case on both sides, uses
    // the one code its terminal is set to, and compares the event with the period of the
    // assignment.
    void media_data()
    {
        QTest::addColumn<QString>("terminal");
        QTest::addColumn<QString>("key");
        QTest::addColumn<TDateTime>("when");
        QTest::addColumn<QString>("rc");
        QTest::newRow("as stored") << "T1"
                                   << "ABC123" << at(5, 12) << kPrepaid.RC;
        QTest::newRow("read in lower case") << "T1"
                                            << "abc123" << at(5, 12) << kPrepaid.RC;
        QTest::newRow("stored in lower case, read in upper") << "T1"
                                                             << "RET01" << at(5, 12) << kSecondNew.RC;
        QTest::newRow("mixed case read") << "T1"
                                         << "aBc123" << at(5, 12) << kPrepaid.RC;
        QTest::newRow("another diner's medium") << "T1"
                                                << "DEF456" << at(5, 12) << kBilled.RC;
        QTest::newRow("second code") << "T2"
                                     << "xyz789" << at(5, 12) << kPrepaid.RC;
        QTest::newRow("first code with the second in use") << "T2"
                                                           << "ABC123" << at(5, 12) << "";
        // The medium was returned at 14:00 and the event is at 18:00 the same day, yet the diner
        // is still found: the return counts by whole days, and the assignment ends with the 10th.
        QTest::newRow("returned on the 10th, event the 10th") << "T1"
                                                              << "ret01" << at(10, 18) << kSecondNew.RC;
        QTest::newRow("returned on the 10th, event the 11th") << "T1"
                                                              << "ret01" << at(11, 8) << "";
        QTest::newRow("before the assignment") << "T1"
                                               << "ABC123" << EncodeDateTime(QDate(2023, 12, 31)) << "";
    }
    void media()
    {
        QFETCH(QString, terminal);
        QFETCH(QString, key);
        QFETCH(TDateTime, when);
        QFETCH(QString, rc);
        QString gotRc, number;
        TDateTime entry = 0;
        const bool found = TThreadedHistoryWriter::findWorkingRelationAccordingToKeyID(
            c, *h->terminals->findByID(terminal), key, when, gotRc, number, entry);
        // gotRc is used after a successful lookup alone; a null and an empty QString compare
        // equal, so a miss matches the "" of the data rows.
        QCOMPARE(found ? gotRc : QString(), rc);
    }

    // An override order whose second row fails leaves the orders it was to
    // replace, and none of its own.
    void failedOrderWritesNothing()
    {
        h->f.order(kPrepaid, h->item(6, "OB", 1));
        const QStringList before = ordersOf(kPrepaid);
        int inserts = 0;
        // The seam is called once for each order row at this point, so the exception strikes at
        // the second portion, when the first has already gone through. The unchanged rows
        // afterwards show that the cancellation of the old order and the first insert were both
        // undone.
        SetHistoryWriterSeam([&](const QString& point) {
            if (point == QLatin1String("vlozeniObjednavky") && ++inserts == 2)
                throw Exception(QStringLiteral("disk plný"));
        });
        const TPendingRecord rec = orderRec(QStringLiteral("ABC123"), 2, 1, 2, 6, at(5, 11), 1);
        const QStringList errors = h->write(rec);
        QCOMPARE(errors.size(), 4);
        // Just the two ends of the message are fixed: the failing INSERT statement at the start
        // and the text of the exception at the end.
        QVERIFY2(errors[1].startsWith(QStringLiteral("Chyba při vkládání záznamu objednávky do databáze!\rINSERT INTO "
                                                     "ObjednaneJidlo")),
            qPrintable(errors[1]));
        QVERIFY(errors[1].endsWith(QStringLiteral("\r\rdisk plný")));
        QCOMPARE(ordersOf(kPrepaid), before);
    }

    // An override of the whole day keeps a lunch that was dispensed.
    void overrideKeepsDispensed()
    {
        // The last argument is the time of dispense, so this PO order is already dispensed when
        // the record with override 2 arrives.
        h->f.order(kPrepaid, h->item(6, "PO", 1), {}, QDateTime(QDate(2024, 3, 6), QTime(11, 30)));
        QCOMPARE(h->write(orderRec(QStringLiteral("ABC123"), 1, 1, 1, 6, at(6, 12), 2)), QStringList());
        QCOMPARE(ordersOf(kPrepaid),
            (QStringList { "PO|1|1|2024-03-01 09:00:00|-|2024-03-06 11:30:00|-", "OB|1|1|2024-03-06 12:00:00|-|-|-" }));
    }

    // The orders read by a dispense may be dispensed by another writer
    // before it writes: it takes the next one, or stands without.
    void dispenseMeetsAnotherWriter_data()
    {
        // One cell per order in the sequence of their IDs, where "1" stands for the ID of the new
        // pick-up. "-|1" means that the first order has no link and the second belongs to this
        // dispense.
        QTest::addColumn<int>("taken");
        QTest::addColumn<QString>("linked");
        QTest::newRow("first taken") << 1 << "-|1";
        QTest::newRow("both taken") << 2 << "-|-";
    }
    void dispenseMeetsAnotherWriter()
    {
        QFETCH(int, taken);
        QFETCH(QString, linked);
        const int item = h->item(5, "OB", 1);
        const int first = h->f.order(kPrepaid, item);
        const int second = h->f.order(kPrepaid, item);
        auto other = h->f.database().openAnother();
        // Fires after the writer has read the open orders and before it dispenses one, which
        // places the second connection's update exactly in that gap. The update sets the dispense
        // time but no pick-up, so the orders it takes show "-" in the link column.
        SetHistoryWriterSeam([&](const QString& point) {
            if (point != QLatin1String("otevreneObjednavky"))
                return;
            for (int id : { first, second }) {
                if (id == second && taken < 2)
                    break;
                other->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVydani = ? WHERE ID = ?"),
                    { QDateTime(QDate(2024, 3, 5), QTime(11, 59)), id });
            }
        });
        QCOMPARE(h->write(dispenseRec(QStringLiteral("ABC123"), 1, 1, 1, 5, at(5, 12))), QStringList());
        const QString pickUp = QString::number(h->count(QStringLiteral("SELECT MAX(ID) FROM PuvodniOdber")));
        // Puts the real pick-up ID in place of the "1" in the pattern before comparing.
        QCOMPARE(
            h->rows(QStringLiteral("SELECT IDPuvodnihoOdberu FROM ObjednaneJidlo ORDER BY ID")).join(QLatin1Char('|')),
            QString(linked).replace(QLatin1Char('1'), pickUp));
        // A single pick-up exists here, so count() reads its flag: 0 when the second order was
        // still open, 1 when both were gone.
        QCOMPARE(h->count(QStringLiteral("SELECT OdberBezObjednavky FROM PuvodniOdber")), taken == 2 ? 1 : 0);
    }

    // The state column is a SET fragment applied to an open order before the call, with %1
    // replaced by the pick-up ID. An order already dispensed, linked or cancelled is refused; one
    // offered on the exchange is refused when notOffered is true.
    void guardedDispense_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("notOffered");
        QTest::addColumn<bool>("done");
        QTest::newRow("open") << "" << false << true;
        QTest::newRow("dispensed") << "DatumCasVydani = '2024-03-05 11:00:00'" << false << false;
        QTest::newRow("linked") << "IDPuvodnihoOdberu = %1" << false << false;
        QTest::newRow("cancelled") << "DatumCasZruseni = '2024-03-04 11:00:00'" << false << false;
        QTest::newRow("offered") << "DatumCasVlozeniNaBurzu = '2024-03-04 11:00:00', StavVlozeniNaBurzu = 3" << false
                                 << true;
        QTest::newRow("offered, not on the exchange")
            << "DatumCasVlozeniNaBurzu = '2024-03-04 11:00:00', StavVlozeniNaBurzu = 3" << true << false;
    }
    void guardedDispense()
    {
        QFETCH(QString, state);
        QFETCH(bool, notOffered);
        QFETCH(bool, done);
        const int order = h->f.order(kPrepaid, h->item(5, "OB", 1));
        // Made before the state is applied, because the "linked" row needs its ID as well as the
        // call itself.
        const int pickUp = h->f.pickUp(kPrepaid, QDateTime(QDate(2024, 3, 5), QTime(12, 0)), h->item(5, "OB", 1));
        if (!state.isEmpty()) {
            c->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET %1 WHERE ID = ?")
                           .arg(QString(state).replace(QStringLiteral("%1"), QString::number(pickUp))),
                { order });
        }
        const QStringList before = h->rows(
            QStringLiteral("SELECT DatumCasVydani, IDPuvodnihoOdberu FROM ObjednaneJidlo WHERE ID = ?"), { order });
        // The return value tells whether this call dispensed the order. On false the dispense time
        // and the link have to be exactly what they were before.
        QCOMPARE(VydejNevydanouObjednavku(c, order, at(5, 12), pickUp, notOffered), done);
        const QStringList after = h->rows(
            QStringLiteral("SELECT DatumCasVydani, IDPuvodnihoOdberu FROM ObjednaneJidlo WHERE ID = ?"), { order });
        if (done)
            QCOMPARE(after, QStringList { QStringLiteral("2024-03-05 12:00:00|%1").arg(pickUp) });
        else
            QCOMPARE(after, before);
    }
};

// The application object exists before the test object and outlives it. qExec returns the number
// of failed tests, so the exit code is 0 when none failed.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestHistoryWriter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_writer.moc"
