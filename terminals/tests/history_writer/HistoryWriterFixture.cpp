/*
 * Seeds a canteen database with media, their assignments, meal mappings and one more terminal,
 * then wraps a history writer so that tests can push records through it and read the tables back
 * as text or counts. create() has to come first: it sets the connection the other helpers use and
 * ends by loading the lists and the writer. Single records go through write() on the caller's
 * thread. checkTwoWriters() instead starts two writers of its own over the fixture's lists, queues
 * records to both and checks the totals they leave in the tables.
 */
#include "HistoryWriterFixture.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QTest>

namespace historywriter {

TDateTime at(int d, int h, int mi, int s)
{
    return EncodeDateTime(QDate(2024, 3, d), QTime(h, mi, s));
}

// The leading true marks an order and the trailing true a successful one. The meal's day is passed
// as midnight of that day, apart from the moment of ordering in stamp.
TPendingRecord orderRec(const QString& key, int item, int type, int count, int day, TDateTime stamp, int override)
{
    return TPendingRecord(true, QStringLiteral("T1"), key, item, type, count, at(day), stamp, override, true);
}

// The override is fixed at 0 here; ok = false makes a record that the writer refuses with an
// error.
TPendingRecord dispenseRec(const QString& key, int item, int type, int count, int day, TDateTime stamp, bool ok)
{
    return TPendingRecord(false, QStringLiteral("T1"), key, item, type, count, at(day), stamp, 0, ok);
}

TADOConnection* THistoryWriterFixture::create(const char* file, int line)
{
    c = f.createOrSkip(file, line);
    if (!c)
        return nullptr;
    // An empty returned is stored as NULL, a medium still held. ABC123 alone has a differing
    // second code, which lets a test tell which of the two codes a terminal looks up.
    const struct {
        const char* kod;
        const char* kod2;
        const TEmployment* who;
        QVariant returned;
    } media[] = {
        { "ABC123", "XYZ789", &kPrepaid, {} },
        { "DEF456", "DEF456", &kBilled, {} },
        { "ret01", "ret01", &kSecondNew, QDateTime(QDate(2024, 3, 10), QTime(14, 0)) },
    };
    int id = 1;
    for (const auto& m : media) {
        f.insert(QStringLiteral("Karta"),
            { { "Kod", QString::fromLatin1(m.kod) }, { "Kod2", QString::fromLatin1(m.kod2) }, { "ID", id++ },
                { "OznaceniMedia", QString::fromLatin1(m.kod) } });
        f.insert(QStringLiteral("PrirazeniKarty"),
            { { "RC", m.who->RC }, { "OsobniCislo", m.who->OsobniCislo }, { "DatumNastupu", m.who->DatumNastupu },
                { "KodKarty", QString::fromLatin1(m.kod) },
                { "DatumPrideleni", QDateTime(QDate(2024, 1, 1), QTime(0, 0)) }, { "DatumVraceni", m.returned },
                { "Primarni", 1 } });
    }
    for (const char* t : { "T1", "T2" }) {
        const QString code = QString::fromLatin1(t);
        const struct {
            const char* type;
            int offer, terminalType, terminalItem;
        } mapped[] = { { "OB", 2, 1, 2 }, { "PO", 1, 2, 1 }, { "VE", 1, 3, 1 } };
        for (const auto& m : mapped)
            f.insert(QStringLiteral("MapovaniJidlaVTerminalu"),
                { { "Terminal", code }, { "TypDennihoJidla", QString::fromLatin1(m.type) }, { "CisloNabidky", m.offer },
                    { "kodTypuVTerminalu", m.terminalType }, { "kodVTerminalu", m.terminalItem },
                    { "CisloTlacitkaVTerminalu", 1 } });
    }
    c->Execute(QStringLiteral("UPDATE Terminal SET PouzitKodKarty2 = 1 WHERE Kod = 'T2'"));
    f.insert(QStringLiteral("Terminal"),
        { { "Kod", QStringLiteral("TK") }, { "Popis", QStringLiteral("Docházka") },
            { "Driver", QStringLiteral("Zelt_R") }, { "KodUrceni", 1 }, { "PouzitKodKarty2", 0 },
            { "ZapisovatDoLOGSouboru", 0 }, { "GenerovatNastaveniBezCasu", 0 },
            { "KodRozdeleni", QStringLiteral("J1") } });
    // Loaded after all the inserts and the update of T2, so that the lists are built over the
    // finished tables.
    loadLists();
    return c;
}

void THistoryWriterFixture::loadLists()
{
    // The writer was given raw pointers to both lists, so it is destroyed before they are
    // replaced.
    writer.reset();
    mapping = std::make_unique<TMenuItemMappingList>(c);
    terminals = std::make_unique<TTerminalPropertiesInfoList>(c);
    writer = std::make_unique<TThreadedHistoryWriter>(
        true, f.database().connectionString(), mapping.get(), terminals.get());
}

// Gives -1 when the statement fails or returns no row, so broken SQL cannot pass for an expected
// 0. It also serves to read a single number such as MIN(ID).
qint64 THistoryWriterFixture::count(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(c->Database());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(c->bindValue(v));
    return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
}

// One string per row with cells joined by '|' and NULL shown as "-", for example
// "OB|2|1|2024-03-05 10:05:07|-|-|-". A failed statement becomes a single "error: " row, so the
// comparison in the test shows the reason.
QStringList THistoryWriterFixture::rows(const QString& sql, const QVariantList& values)
{
    QSqlQuery q(c->Database());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(c->bindValue(v));
    QStringList out;
    if (!q.exec())
        return { QStringLiteral("error: ") + q.lastError().text() };
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.value(i).isNull() ? QStringLiteral("-") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList THistoryWriterFixture::write(const TPendingRecord& rec)
{
    writer->errorList.clear();
    writer->writeHistoryRecord(c, rec);
    return writer->errorList;
}

void checkTwoWriters(THistoryWriterFixture& h, int records, int pickUps, int orders, int linked)
{
    const int item = h.item(5, "OB", 1);
    for (int i = 0; i < 60; ++i) {
        h.f.order(kPrepaid, item);
        h.f.order(kBilled, item);
    }
    QStringList errors;
    {
        auto first = std::make_unique<TThreadedHistoryWriter>(
            false, h.f.database().connectionString(), h.mapping.get(), h.terminals.get());
        auto second = std::make_unique<TThreadedHistoryWriter>(
            false, h.f.database().connectionString(), h.mapping.get(), h.terminals.get());
        for (int i = 0; i < records; ++i) {
            const QString key = i % 2 ? QStringLiteral("ABC123") : QStringLiteral("DEF456");
            for (auto* w : { first.get(), second.get() }) {
                // Spaces the dispenses one second apart across both writers: i = 0 gives 11:00:00
                // and 11:00:01, i = 1 gives 11:00:02 and 11:00:03. Equal moments for one diner and
                // meal would be taken as duplicates. Four records per writer make six pick-ups and
                // two orders of two portions, four new order rows.
                const int s = i * 2 + (w == first.get() ? 0 : 1);
                // Orders of one moment: none of them is older than another.
                if (i % 4 == 3)
                    w->addHistoryRecord(orderRec(key, 2, 1, 2, 6, at(5, 8)));
                else
                    w->addHistoryRecord(dispenseRec(key, 1, 1, 1, 5, at(5, 11) + s / 86400.0));
            }
        }
        for (auto* w : { first.get(), second.get() }) {
            // Terminate follows straight after the queueing, yet the counts below expect every
            // record, so a writer has to empty its queue before it ends. Its errorList is read
            // after WaitFor, when the thread no longer adds to it.
            w->Terminate();
            w->WaitFor();
            errors << w->errorList;
        }
    }
    QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber")), pickUps);
    QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE IDPolozkyJidelnicku = ?"),
                 { h.item(6, "OB", 2) }),
        orders);
    QCOMPARE(
        h.count(QStringLiteral("SELECT COUNT(*) FROM ObjednaneJidlo WHERE IDPuvodnihoOdberu IS NOT NULL")), linked);
    // COUNT(DISTINCT) skips NULL, so equality with the count above means that no pick-up is linked
    // to two orders.
    QCOMPARE(h.count(QStringLiteral("SELECT COUNT(DISTINCT IDPuvodnihoOdberu) FROM ObjednaneJidlo")), linked);
    QCOMPARE(h.count(QStringLiteral("SELECT COUNT(*) FROM PuvodniOdber WHERE OdberBezObjednavky = 0")), linked);
    // Issue ranks of each diner's new orders stay a sequence.
    QCOMPARE(h.count(QStringLiteral("SELECT COUNT(DISTINCT RC || '-' || PoradiVydani) FROM ObjednaneJidlo WHERE "
                                    "IDPolozkyJidelnicku = ?"),
                 { h.item(6, "OB", 2) }),
        orders);
    QCOMPARE(errors, QStringList());
}

} // namespace historywriter
