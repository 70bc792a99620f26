// The threaded history writer draining 10 000 queued terminal records
// (dispenses with open orders, orders of one and two portions,
// cancellations) for 2 000 diners, against a plain loop that issues the same
// statements through the same data layer, a transaction per record, on a
// copy of the same data, in the same run. SQLite always; Firebird too when
// the environment names a server.
#include "BenchUtil.h"

#include "terminals/HistoryPendingRecord.h"
#include "terminals/MenuItemMappingList.h"
#include "terminals/TerminalPropertiesInfoList.h"
#include "terminals/ThreadedHistoryWriter.h"

#include "domain/testing/CanteenFixture.h"
#include "foundation/ClockSeam.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QApplication>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace refektatest;

namespace {

constexpr int kDiners = 2000;
// Must stay five times kDiners, the number of records that records() makes per diner, because the
// records per second are computed from it.
constexpr int kRecords = 10000;
const QDate kDay(2024, 3, 5);

// The RC of diner i, 9000000007 for 7. Like keyOf, it depends on the number alone, so the seeded
// rows and the queued records match without a list.
QString rcOf(int i)
{
    return QStringLiteral("9%1").arg(i, 9, 10, QLatin1Char('0'));
}
QString keyOf(int i)
{
    return QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0'));
}
TDateTime at(int h, int mi, int s)
{
    return EncodeDateTime(kDay, QTime(h, mi, s));
}

// 2 000 diners with a card each and an open order of OB 1 for the day.
void prepare(TADOConnection& c)
{
    const QDate entry(2020, 1, 1);
    c.BeginTrans();
    // Finds the seeded menu item OB 1 of the day in J1, which all the open orders below refer to.
    const int item = [&] {
        QSqlQuery q(c.Database());
        q.prepare(QStringLiteral("SELECT ID FROM PolozkaJidelnicku WHERE Den = ? AND TypDennihoJidla = 'OB' AND "
                                 "CisloNabidky = 1 AND Refekta = 'J1'"));
        q.addBindValue(c.bindValue(kDay));
        q.exec();
        q.next();
        return q.value(0).toInt();
    }();
    // The fixture's terminal maps only OB 1; the records also order OB 2
    // and dispense PO 1.
    for (const QVariantList& m :
        { QVariantList { QStringLiteral("OB"), 2, 1, 2, 2 }, QVariantList { QStringLiteral("PO"), 1, 2, 1, 3 } })
        c.Execute(
            QStringLiteral("INSERT INTO MapovaniJidlaVTerminalu (Terminal, TypDennihoJidla, CisloNabidky, "
                           "kodTypuVTerminalu, kodVTerminalu, CisloTlacitkaVTerminalu) VALUES ('T1', ?, ?, ?, ?, ?)"),
            m);
    for (int i = 0; i < kDiners; ++i) {
        const QString rc = rcOf(i);
        c.Execute(QStringLiteral("INSERT INTO Osoba (RC, Jmeno, Prijmeni) VALUES (?, 'Jan', ?)"),
            { rc, QStringLiteral("Strávník %1").arg(i) });
        c.Execute(QStringLiteral("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, ID) VALUES (?, ?, ?, ?)"),
            { rc, QString::number(i), entry, 1000 + i });
        c.Execute(QStringLiteral("INSERT INTO Karta (Kod, Kod2, ID, OznaceniMedia) VALUES (?, ?, ?, ?)"),
            { keyOf(i), keyOf(i), i + 1, keyOf(i) });
        c.Execute(QStringLiteral("INSERT INTO PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni, "
                                 "Primarni) VALUES (?, ?, ?, ?, ?, 1)"),
            { rc, QString::number(i), entry, keyOf(i), QDateTime(entry, QTime(0, 0)) });
        // The order IDs are exactly 1 to 2000. The reset before each run relies on this: it
        // deletes the orders with an ID above kDiners and reopens the rest.
        c.Execute(QStringLiteral("INSERT INTO ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, DatumNastupu, "
                                 "PoradiVydani, DatumCasObjednani) VALUES (?, ?, ?, ?, ?, 1, ?)"),
            { i + 1, item, rc, QString::number(i), entry, QDateTime(QDate(2024, 3, 1), QTime(9, 0)) });
    }
    c.CommitTrans();
}

// Per diner five records: the dispense of the open order, an order of one
// and one of two portions of OB 2 for the next day, the cancellation of
// that day's OB, and a dispense of PO 1 without an order.
std::vector<TPendingRecord> records()
{
    std::vector<TPendingRecord> out;
    out.reserve(kRecords);
    for (int i = 0; i < kDiners; ++i) {
        const QString key = keyOf(i);
        const TDateTime day = EncodeDateTime(kDay), next = EncodeDateTime(kDay.addDays(1));
        // Spreads the diners over the hour, one second apart: diner 125 gets minute 2 and second
        // 5, so its first dispense is at 11:02:05. The last diner is at minute 33, so no time is
        // used twice within one kind of record.
        const int s = i % 60, m = i / 60 % 60;
        out.emplace_back(false, QStringLiteral("T1"), key, 1, 1, 1, day, at(11, m, s), 0, true);
        out.emplace_back(true, QStringLiteral("T1"), key, 2, 1, 1, next, at(8, m, s), 0, true);
        out.emplace_back(true, QStringLiteral("T1"), key, 2, 1, 2, next, at(8, m, s), 0, true);
        // A count of 0 makes this a cancellation. It has to follow the two orders, because it
        // takes back the three portions they have just added.
        out.emplace_back(true, QStringLiteral("T1"), key, -1, 1, 0, next, at(9, m, s), 0, true);
        // The second of the two numbers after the key is the menu type; 2 stands for PO here, as
        // in the mapping that prepare() adds.
        out.emplace_back(false, QStringLiteral("T1"), key, 1, 2, 1, day, at(12, m, s), 0, true);
    }
    return out;
}

// Runs a query with ? placeholders through TADOQuery, which takes named parameters. The question
// marks are renamed from left to right, so RC = ? AND Den = ? becomes RC = :p0 AND Den = :p1, and
// the values are set in the same order. The text must not contain a question mark for another
// purpose. The returned query is open and belongs to the caller.
std::unique_ptr<TADOQuery> select(TADOConnection& c, const QString& sql, const QVariantList& values)
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(&c);
    q->CursorType = ctOpenForwardOnly;
    q->LockType = ltReadOnly;
    q->CursorLocation = clUseClient;
    QString named;
    int n = 0;
    for (const QChar ch : sql)
        named += ch == QLatin1Char('?') ? QStringLiteral(":p%1").arg(n++) : QString(ch);
    q->SQL().setText(named);
    for (int i = 0; i < values.size(); ++i)
        q->Parameters().ParamByName(QStringLiteral("p%1").arg(i)).Value = values.at(i);
    q->Open();
    return q;
}

// Reads the first column of the first row as a number. No row and NULL both give 0, so MAX(ID) + 1
// gives 1 for an empty table.
int intOf(TADOConnection& c, const QString& sql, const QVariantList& values)
{
    auto q = select(c, sql, values);
    return q->Eof() || q->Fields().Fields(0)->IsNull() ? 0 : q->Fields().Fields(0)->AsInteger();
}

// The statements the writer issues for these records, in a plain loop.
void baseline(TADOConnection& c, const std::vector<TPendingRecord>& recs)
{
    const QString ob = QStringLiteral("OB"), po = QStringLiteral("PO");
    for (const TPendingRecord& r : recs) {
        // Finds whose card it was at the time of the record. The key is tried as it is, in upper
        // and in lower case. The return date is compared with the start of the day, so a card
        // handed back later that day still counts.
        auto who = select(c,
            QStringLiteral("SELECT p.RC, p.OsobniCislo, p.DatumNastupu FROM PrirazeniKarty p WHERE (p.KodKarty IN (?, "
                           "?, ?)) AND (p.DatumPrideleni <= ?) AND ((p.DatumVraceni IS NULL) OR (p.DatumVraceni >= ?)) "
                           "ORDER BY p.DatumPrideleni"),
            { r.keyID, r.keyID.toUpper(), r.keyID.toLower(), QDateTimeFromDateTime(r.timeStamp),
                QDateTime(DateOf(r.timeStamp), QTime(0, 0)) });
        // These three values identify the diner. The statements that take them as key + further
        // values must therefore name RC, OsobniCislo and DatumNastupu first, in this order.
        const QVariantList key { who->FieldByName(QStringLiteral("RC")).AsString(),
            who->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
            QVariant(DateOf(who->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime())) };
        // Takes the place of the mapping table for the records made by records(): there, all
        // orders are for OB 2, and dispenses are OB 1 for menu type 1 and PO 1 otherwise. A new
        // kind of record needs a change here too.
        const QString type = r.isOrderRec || r.menuType == 1 ? ob : po;
        const int offer = r.isOrderRec ? 2 : 1;
        const int item = intOf(c,
            QStringLiteral(
                "SELECT ID FROM PolozkaJidelnicku WHERE (KodTypuRozdeleni = 8) AND (Refekta = ?) AND (Den = ?) "
                "AND (TypDennihoJidla = ?) AND (CisloNabidky = ?)"),
            { QStringLiteral("J1"), DateOf(r.day), type, offer });
        // The open orders for the dispensed item, the one due first in front. The OB 1 dispense
        // finds the seeded order; for PO 1 the list stays empty, since nobody has ordered it.
        std::vector<int> open;
        if (!r.isOrderRec)
            for (auto q = select(c,
                     QStringLiteral(
                         "SELECT ID FROM ObjednaneJidlo WHERE (RC = ?) AND (OsobniCislo = ?) AND "
                         "(DatumNastupu = ?) AND (IDPolozkyJidelnicku = ?) AND (IDPuvodnihoOdberu IS NULL) "
                         "AND (DatumCasVydani IS NULL) AND (DatumCasZruseni IS NULL) ORDER BY PoradiVydani, ID"),
                     key + QVariantList { item });
                 !q->Eof(); q->Next())
                open.push_back(q->FieldByName(QStringLiteral("ID")).AsInteger());
        // A transaction per record is part of the comparison; one around the whole loop would save
        // the baseline nearly all of its commits.
        c.BeginTrans();
        if (r.isOrderRec) {
            (void)select(c,
                QStringLiteral(
                    "SELECT MAX(o.DatumCasObjednani) FROM ObjednaneJidlo o JOIN PolozkaJidelnicku p ON p.ID = "
                    "o.IDPolozkyJidelnicku WHERE (o.RC = ?) AND (o.OsobniCislo = ?) AND (o.DatumNastupu = ?) "
                    "AND (o.DatumCasZruseni IS NULL) AND (p.TypDennihoJidla = ?) AND (p.Den = ?)"),
                key + QVariantList { type, DateOf(r.day) });
            // The cancellation covers all uncancelled orders of the type on that day, whatever
            // their offer. The UPDATE repeats the conditions, so an order that has been issued or
            // cancelled already stays as it is.
            if (r.menuCount == 0) {
                for (auto q = select(c,
                         QStringLiteral("SELECT o.ID FROM ObjednaneJidlo o JOIN PolozkaJidelnicku p ON p.ID = "
                                        "o.IDPolozkyJidelnicku WHERE (o.RC = ?) AND (o.OsobniCislo = ?) AND "
                                        "(o.DatumNastupu = ?) AND (o.DatumCasZruseni IS NULL) AND (p.Den = ?) AND "
                                        "(p.TypDennihoJidla = ?)"),
                         key + QVariantList { DateOf(r.day), type });
                     !q->Eof(); q->Next())
                    c.Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasZruseni = ? WHERE ID = ? AND "
                                             "DatumCasVydani IS NULL AND IDPuvodnihoOdberu IS NULL AND DatumCasZruseni "
                                             "IS NULL"),
                        { QDateTimeFromDateTime(Now()), q->FieldByName(QStringLiteral("ID")).AsInteger() });
            } else {
                // Each portion becomes a row of its own. The ID and the rank are read anew every
                // time, because the row inserted before has raised both. The first record's
                // portion gets rank 1, the two of the next record get 2 and 3.
                for (int n = 0; n < r.menuCount; ++n) {
                    const int id = intOf(c, QStringLiteral("SELECT MAX(ID) FROM ObjednaneJidlo"), {}) + 1;
                    const int rank
                        = intOf(c,
                              QStringLiteral("SELECT MAX(o.PoradiVydani) FROM ObjednaneJidlo o JOIN "
                                             "PolozkaJidelnicku p ON p.ID = o.IDPolozkyJidelnicku WHERE (o.RC "
                                             "= ?) AND (o.OsobniCislo = ?) AND (o.DatumNastupu = ?) AND "
                                             "(o.DatumCasZruseni IS NULL) AND (p.ID = ?)"),
                              key + QVariantList { item })
                        + 1;
                    c.Execute(
                        QStringLiteral("INSERT INTO ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, "
                                       "DatumNastupu, PoradiVydani, DatumCasObjednani) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        QVariantList { id, item } + key + QVariantList { rank, QDateTimeFromDateTime(r.timeStamp) });
                }
            }
        } else {
            // Looks for a pick-up already stored for the same diner, time and meal. The count is
            // not used; the query is here because its time belongs to the comparison.
            intOf(c,
                QStringLiteral(
                    "SELECT COUNT(*) FROM PuvodniOdber o JOIN PolozkaJidelnicku p ON p.ID = "
                    "o.IDPolozkyJidelnicku WHERE (o.RC = ?) AND (o.OsobniCislo = ?) AND (o.DatumNastupu = ?) "
                    "AND (o.DatumCasOperace = ?) AND (p.TypDennihoJidla = ?) AND (p.Den = ?)"),
                key + QVariantList { QDateTimeFromDateTime(r.timeStamp), type, DateOf(r.day) });
            const int id = intOf(c, QStringLiteral("SELECT MAX(ID) FROM PuvodniOdber"), {}) + 1;
            // OdberBezObjednavky becomes 1 when no open order was found, so it is 0 for the OB
            // dispenses and 1 for the PO ones.
            c.Execute(
                QStringLiteral("INSERT INTO PuvodniOdber (ID, DatumCasOperace, RC, OsobniCislo, DatumNastupu, "
                               "Terminal, Karta, VlozenoManualne, Mnozstvi, IDPolozkyJidelnicku, JeDotovano, "
                               "Zpracovano, OdberBezObjednavky, DatumCasVlozeniZaznamu) VALUES (?, ?, ?, ?, ?, ?, "
                               "?, 0, 1, ?, 0, 0, ?, ?)"),
                QVariantList { id, QDateTimeFromDateTime(r.timeStamp) } + key
                    + QVariantList {
                        r.inTerminalID, r.keyID, item, open.empty() ? 1 : 0, QDateTimeFromDateTime(Now()) });
            // Only the first open order is closed, and it is linked to the pick-up just inserted,
            // which therefore has to exist first. A record stands for one portion here.
            if (!open.empty())
                c.Execute(
                    QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVydani = ?, IDPuvodnihoOdberu = ? WHERE ID = "
                                   "? AND DatumCasVydani IS NULL AND IDPuvodnihoOdberu IS NULL AND "
                                   "DatumCasZruseni IS NULL"),
                    { QDateTimeFromDateTime(r.timeStamp), id, open.front() });
        }
        c.CommitTrans();
    }
}

// Counts the rows of a table. The name goes into the text because a placeholder cannot stand for a
// table; -1 means that the query gave no row.
qint64 rows(TADOConnection& c, const char* table)
{
    QSqlQuery q(c.Database());
    q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    return q.next() ? q.value(0).toLongLong() : -1;
}

void run(Engine engine)
{
    // One prepared database; each run works on a fresh copy of it.
    const std::vector<TPendingRecord> recs = records();
    // Index 0 describes what the loop left behind and index 1 what the writer did, each time
    // overwritten, so the last run of each side is compared.
    QString lastCounts[2];
    // The canteen seed and the diners; every run starts again from them.
    TCanteenFixture seedFixture(engine);
    TADOConnection* seeded = seedFixture.createOrSkip(__FILE__, __LINE__);
    if (!seeded) {
        std::printf("%s: no server here, skipped\n", qPrintable(engineName(engine)));
        return;
    }
    prepare(*seeded);
    // The runs open the seeded database itself through this text, each with a connection of its
    // own. What makes their starting points equal is the reset at the top of work().
    const QString copyText = seedFixture.database().connectionString();
    // Resets the rows, runs one side and returns its time in milliseconds. The reset keeps the
    // seeded orders 1 to 2000 and reopens them. The loop then adds two pick-ups and three orders
    // per diner, 4000 and 6000 in all.
    auto work = [&](bool candidate) {
        TADOConnection c;
        c.setConnectionString(copyText);
        c.Open();
        // The same rows for every run: what the previous run wrote goes.
        c.Execute(QStringLiteral("DELETE FROM PuvodniOdber"));
        c.Execute(QStringLiteral("DELETE FROM ObjednaneJidlo WHERE ID > ?"), { kDiners });
        c.Execute(QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVydani = NULL, IDPuvodnihoOdberu = NULL, "
                                 "DatumCasZruseni = NULL"));
        // The timer starts after the reset. For the writer it includes loading the two lists,
        // queueing the records and ending the thread.
        QElapsedTimer t;
        t.start();
        if (candidate) {
            TMenuItemMappingList mapping(&c);
            TTerminalPropertiesInfoList terminals(&c);
            // The writer gets pointers to the two lists, so they are declared before it and
            // outlive it. It gets the connection text and not the connection c, which stays with
            // this thread.
            auto writer = std::make_unique<TThreadedHistoryWriter>(false, copyText, &mapping, &terminals);
            for (const TPendingRecord& r : recs)
                writer->addHistoryRecord(r);
            // Terminate comes only after the last record has been queued, and WaitFor returns when
            // the thread has ended, so the time runs until the writer has finished. Records left
            // in the queue would show up in the row counts compared below.
            writer->Terminate();
            writer->WaitFor();
            // A refused record means less work done, so the time would be worthless; the first
            // four messages are printed and the program ends with code 1.
            if (!writer->errorList.isEmpty()) {
                std::printf("FAILED: the writer refused records:%s\n",
                    qPrintable(writer->errorList.mid(0, 4).join(QLatin1Char('\n'))));
                std::exit(1);
            }
            writer.reset();
        } else {
            baseline(c, recs);
        }
        const double ms = double(t.nsecsElapsed()) / 1e6;
        lastCounts[candidate ? 1 : 0]
            = QStringLiteral("%1 pick-ups, %2 orders").arg(rows(c, "PuvodniOdber")).arg(rows(c, "ObjednaneJidlo"));
        return ms;
    };
    std::vector<double> cand, base;
    // The loop and the writer take turns, so that slow spells of the machine are shared between
    // them. Of five sorted times, index 2 is the median.
    for (int i = 0; i < 5; ++i) {
        base.push_back(work(false));
        cand.push_back(work(true));
    }
    std::sort(cand.begin(), cand.end());
    std::sort(base.begin(), base.end());
    const double c = cand[2], b = base[2];
    std::printf("%s: %s (writer), %s (loop)\n", qPrintable(engineName(engine)), qPrintable(lastCounts[1]),
        qPrintable(lastCounts[0]));
    // A writer that refused records would look fast: both must write the same rows.
    if (lastCounts[0] != lastCounts[1]) {
        std::printf("FAILED: the writer and the loop wrote different rows\n");
        std::exit(1);
    }
    bench::report(qPrintable(engineName(engine) + QStringLiteral(" 10 000 records")), c, b);
    // The medians are in milliseconds, so they are divided by 1000 first: 2000 ms for the 10 000
    // records are 5000 records/s.
    std::printf("%s: writer %.0f records/s, loop %.0f records/s\n", qPrintable(engineName(engine)),
        kRecords / (c / 1000), kRecords / (b / 1000));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Now() stands still at 9:30 of the day, so the times the loop stores for cancellations and
    // for the entry of pick-ups are the same in each run.
    SetClockForTests([] { return EncodeDateTime(kDay, QTime(9, 30)); });
    run(Engine::SQLite);
    run(Engine::Firebird);
    // The ratio is only printed here and does not affect the exit code; refused records or
    // differing row counts have already ended the program with 1 inside run().
    return 0;
}
