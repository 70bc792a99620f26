/*
 * Stores the order and dispense records collected from terminals in the database. addHistoryRecord
 * queues a copy, and Execute, on the writer's thread with its own connection, hands the records
 * from the front of the queue to writeHistoryRecord. From there writeRecord finds the terminal,
 * the holder of the card and the local menu type and offer, then lets TRecordWriter cancel, order
 * or dispense. Errors end up as text in errorList, so a record that cannot be stored does not stop
 * the ones behind it, while a failing step ends the thread's work.
 */
#include "terminals/ThreadedHistoryWriter.h"

#include "terminals/MenuItemMappingList.h"
#include "terminals/TerminalListSupport.h"
#include "terminals/TerminalPropertiesInfoList.h"

#include "database/DBUtils.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");
constexpr int kTypRefekty = 8;

THistoryWriterSeam& seam()
{
    static THistoryWriterSeam s;
    return s;
}

void at(const QString& point)
{
    if (seam())
        seam()(point);
}

// A queued copy of a record.
class TQueuedRecord : public TObject {
public:
    TQueuedRecord(const TPendingRecord& r, TThreadedHistoryWriter::TRecordStep s)
        : record(r)
        , step(std::move(s))
    {
    }
    TPendingRecord record;
    TThreadedHistoryWriter::TRecordStep step;
};

QVariant stamp(TDateTime value)
{
    return QDateTimeFromDateTime(value);
}

QVariant dayOf(TDateTime value)
{
    return DateOf(value);
}

// Milliseconds since 30 December 1899, for comparing stored times with the
// record's whatever rounding their doubles carry.
qint64 msOf(TDateTime value)
{
    // Rounding, not truncating, is what lets nearly equal doubles meet: 0.5 gives 43200000, and so
    // does a value a hair below it.
    return std::llround(value * MSecsPerDay);
}

// A failure again, its message put after the context; the class stays.
[[noreturn]] void rethrowWith(const QString& context)
{
    // Has to be called from inside a catch block, because the bare throw picks up the exception in
    // flight; without one the program would terminate.
    try {
        throw;
    } catch (Exception& e) {
        e.setMessage(context + e.Message());
        throw;
    } catch (const std::exception& e) {
        throw Exception(context + ExceptionMessage(e));
    }
}

// Runs a statement with its values bound in the order of the question marks; the two have to agree
// in number.
std::unique_ptr<TADOQuery> select(TADOConnection* c, const QString& sql, const QVariantList& values)
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(c);
    q->CursorType = ctOpenForwardOnly;
    q->LockType = ltReadOnly;
    q->CursorLocation = clUseClient;
    // The statements here hold no '?' but their marks: each becomes a named
    // parameter of the query.
    QString named;
    // "(RC = ?) AND (Den = ?)" becomes "(RC = :p0) AND (Den = :p1)", and the loop below binds by
    // the same numbers.
    int n = 0;
    for (const QChar ch : sql)
        if (ch == QLatin1Char('?'))
            named += QStringLiteral(":p%1").arg(n++);
        else
            named += ch;
    q->SQL().setText(named);
    for (int i = 0; i < values.size(); ++i)
        q->Parameters().ParamByName(QStringLiteral("p%1").arg(i)).Value = values.at(i);
    q->Open();
    return q;
}

// The three columns that identify a diner in the queries. key() returns them in the order RC,
// OsobniCislo, DatumNastupu, so statements that start their value list with it must have those
// three conditions first.
struct TRelation {
    QString rc, osobniCislo;
    TDateTime datumNastupu = 0;
    QVariantList key() const { return { rc, osobniCislo, QVariant(DateOf(datumNastupu)) }; }
};

// The writing of one record once its diner and meal are known.
class TRecordWriter {
public:
    TRecordWriter(TADOConnection* c, const TPendingRecord& rec, const TTerminalPropertiesInfo& terminal,
        const TRelation& who, const QString& menuType)
        : c(c)
        , rec(rec)
        , terminal(terminal)
        , who(who)
        , menuType(menuType)
    {
    }

    // Finds the stored menu item by canteen, day, type and offer number. No match raises, so the
    // callers can use the ID without a check.
    int menuItemOfCanteen(int offer)
    {
        auto q = select(c,
            QStringLiteral("SELECT ID FROM PolozkaJidelnicku WHERE (KodTypuRozdeleni = ?) AND (Refekta = ?) AND (Den = "
                           "?) AND (TypDennihoJidla = ?) AND (CisloNabidky = ?)"),
            { kTypRefekty, terminal.canteenCode, dayOf(rec.day), menuType, offer });
        if (q->Eof())
            throw Exception(Format(
                _(QStringLiteral("Nenalezena položka jídelníčku pro refektu: %s, den: %s, typ denního jídla: %s, "
                                 "číslo nabídky %d !")),
                { terminal.canteenCode, DateToStr(rec.day), menuType, offer }));
        return q->FieldByName(QStringLiteral("ID")).AsInteger();
    }

    // The newest not cancelled order of the diner of the type and day; 0
    // when none.
    TDateTime latestOrderTime()
    {
        QVariantList values = who.key();
        values << menuType << dayOf(rec.day);
        auto q = select(c,
            QStringLiteral("SELECT MAX(o.DatumCasObjednani) AS Posledni FROM ObjednaneJidlo o JOIN PolozkaJidelnicku p "
                           "ON p.ID = o.IDPolozkyJidelnicku WHERE (o.RC = ?) AND (o.OsobniCislo = ?) AND "
                           "(o.DatumNastupu = ?) AND (o.DatumCasZruseni IS NULL) AND (p.TypDennihoJidla = ?) AND "
                           "(p.Den = ?)"),
            values);
        // MAX without GROUP BY gives one row even when no order matches, with a null in it, so the
        // test is for null and not for Eof.
        const TField& f = q->FieldByName(QStringLiteral("Posledni"));
        return f.IsNull() ? 0 : f.AsDateTime();
    }

    // Cancels the diner's undispensed orders of the record's day (of the
    // type, when one is given).
    void cancelOrders(const QString& type)
    {
        QString sql = QStringLiteral(
            "SELECT o.ID FROM ObjednaneJidlo o JOIN PolozkaJidelnicku p ON p.ID = o.IDPolozkyJidelnicku WHERE (o.RC = "
            "?) AND (o.OsobniCislo = ?) AND (o.DatumNastupu = ?) AND (o.DatumCasZruseni IS NULL) AND (p.Den = ?)");
        QVariantList values = who.key();
        values << dayOf(rec.day);
        if (!type.isEmpty()) {
            sql += QStringLiteral(" AND (p.TypDennihoJidla = ?)");
            values << type;
        }
        try {
            // The IDs are collected first, so the select is finished before the rows it reads are
            // changed.
            std::vector<int> ids;
            for (auto q = select(c, sql, values); !q->Eof(); q->Next())
                ids.push_back(q->FieldByName(QStringLiteral("ID")).AsInteger());
            const TDateTime now = Now();
            for (int id : ids)
                ZrusNevydanouObjednavku(c, id, now);
        } catch (...) {
            rethrowWith(_(QStringLiteral("Chyba při nastavování objednávek za neplatné!")) + CR + CR + sql + CR + CR);
        }
    }

    void order(int offer)
    {
        // An older record is dropped without an error. With no stored order latestOrderTime gives
        // 0, which lets present-day records through.
        if (msOf(rec.timeStamp) < msOf(latestOrderTime()))
            return; // a newer order or cancellation is stored already
        // Looked up before anything is cancelled: an offer missing from the menu raises while the
        // diner's old orders are still untouched.
        const int item = menuItemOfCanteen(offer);
        // 1 replaces the diner's orders of the same meal type, 2 those of the whole day; other
        // values add to what is there.
        if (rec.overrideSameMealType == 1)
            cancelOrders(menuType);
        else if (rec.overrideSameMealType == 2)
            cancelOrders(QString());
        const QString sql
            = QStringLiteral("INSERT INTO ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, "
                             "DatumNastupu, PoradiVydani, DatumCasObjednani) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < rec.menuCount; ++i) {
            try {
                at(QStringLiteral("vlozeniObjednavky"));
                InsertWithNextSerialNumber(
                    *c, QStringLiteral("ObjednaneJidlo"), QStringLiteral("ID"), QString(), [&](int id) {
                        QVariantList values = who.key();
                        values << item;
                        // The self-join widens the search from this item to the items of the same
                        // canteen, day and meal type, so the rank runs on across different offers.
                        auto q = select(c,
                            QStringLiteral("SELECT MAX(o.PoradiVydani) AS Posledni FROM ObjednaneJidlo o JOIN "
                                           "PolozkaJidelnicku p ON p.ID = o.IDPolozkyJidelnicku JOIN PolozkaJidelnicku "
                                           "i ON (i.Refekta = p.Refekta) AND (i.Den = p.Den) AND (i.TypDennihoJidla = "
                                           "p.TypDennihoJidla) WHERE (o.RC = ?) AND (o.OsobniCislo = ?) AND "
                                           "(o.DatumNastupu = ?) AND (o.DatumCasZruseni IS NULL) AND (i.ID = ?)"),
                            values);
                        const TField& f = q->FieldByName(QStringLiteral("Posledni"));
                        // Read anew for each portion, so it counts the rows just inserted: with a
                        // highest rank of 2, three portions get 3, 4 and 5; with none they start
                        // at 1.
                        const int rank = (f.IsNull() ? 0 : f.AsInteger()) + 1;
                        c->Execute(sql,
                            { id, item, who.rc, who.osobniCislo, QVariant(DateOf(who.datumNastupu)), rank,
                                stamp(rec.timeStamp) });
                    });
            } catch (...) {
                rethrowWith(sql + CR + CR);
            }
        }
    }

    // Cancels by meal type and day, whatever item was ordered; one stored order newer than the
    // record makes it do nothing.
    void cancel()
    {
        if (msOf(rec.timeStamp) < msOf(latestOrderTime()))
            return;
        cancelOrders(menuType);
    }

    // The undispensed orders of the item, in their issue order.
    std::vector<int> openOrders(int item)
    {
        QVariantList values = who.key();
        values << item;
        std::vector<int> ids;
        for (auto q = select(c,
                 QStringLiteral("SELECT ID FROM ObjednaneJidlo WHERE (RC = ?) AND (OsobniCislo = ?) AND (DatumNastupu "
                                "= ?) AND (IDPolozkyJidelnicku = ?) AND (IDPuvodnihoOdberu IS NULL) AND "
                                "(DatumCasVydani IS NULL) AND (DatumCasZruseni IS NULL) ORDER BY PoradiVydani, ID"),
                 values);
             !q->Eof(); q->Next())
            ids.push_back(q->FieldByName(QStringLiteral("ID")).AsInteger());
        return ids;
    }

    // Recognises a record that was stored before by diner, exact time stamp, meal type and day.
    // The item is not compared.
    bool alreadyDispensed()
    {
        // 45000.0 has no fraction and counts as a bare date, so the check is skipped; 45000.5 is
        // noon and is looked up.
        if (msOf(rec.timeStamp - std::trunc(rec.timeStamp)) == 0)
            return false; // a time stamp without a time tells no two dispenses apart
        QVariantList values = who.key();
        values << stamp(rec.timeStamp) << menuType << dayOf(rec.day);
        auto q = select(c,
            QStringLiteral("SELECT COUNT(*) AS Pocet FROM PuvodniOdber o JOIN PolozkaJidelnicku p ON p.ID = "
                           "o.IDPolozkyJidelnicku WHERE (o.RC = ?) AND (o.OsobniCislo = ?) AND (o.DatumNastupu = ?) "
                           "AND (o.DatumCasOperace = ?) AND (p.TypDennihoJidla = ?) AND (p.Den = ?)"),
            values);
        return q->FieldByName(QStringLiteral("Pocet")).AsInteger() > 0;
    }

    void dispense(int item, std::vector<int> open)
    {
        // Checked once ahead of the loop: the portions share one time stamp, so inside it the
        // second portion would find the first and be dropped.
        if (alreadyDispensed())
            return;
        const QString sql = QStringLiteral(
            "INSERT INTO PuvodniOdber (ID, DatumCasOperace, RC, OsobniCislo, DatumNastupu, Terminal, Karta, "
            "VlozenoManualne, Mnozstvi, IDPolozkyJidelnicku, JeDotovano, Zpracovano, OdberBezObjednavky, "
            "DatumCasVlozeniZaznamu) VALUES (?, ?, ?, ?, ?, ?, ?, 0, 1, ?, 0, 0, ?, ?)");
        // Runs on across the portions, so an order taken or refused once is not tried again. With
        // open orders 11 and 12 and menuCount 3, the first pick-up takes 11, the second 12 and the
        // third stays without an order.
        std::size_t next = 0;
        for (int i = 0; i < rec.menuCount; ++i) {
            // Another writer may have dispensed a read order since: the
            // pick-up takes the next one, or stands without.
            const int pickUp = InsertWithNextSerialNumber(
                *c, QStringLiteral("PuvodniOdber"), QStringLiteral("ID"), QString(), [&](int id) {
                    // Stored as a pick-up without an order (the 1), since linking needs the ID of
                    // a row that exists; the flag is cleared below once an order is linked.
                    c->Execute(sql,
                        { id, stamp(rec.timeStamp), who.rc, who.osobniCislo, QVariant(DateOf(who.datumNastupu)),
                            rec.inTerminalID, rec.keyID, item, 1, stamp(Now()) });
                });
            bool linked = false;
            while (!linked && next < open.size())
                linked = VydejNevydanouObjednavku(c, open[next++], rec.timeStamp, pickUp);
            if (linked)
                c->Execute(QStringLiteral("UPDATE PuvodniOdber SET OdberBezObjednavky = 0 WHERE ID = ?"), { pickUp });
        }
    }

private:
    TADOConnection* c;
    const TPendingRecord& rec;
    const TTerminalPropertiesInfo& terminal;
    const TRelation& who;
    const QString& menuType;
};

} // namespace

void SetHistoryWriterSeam(THistoryWriterSeam s)
{
    seam() = std::move(s);
}

TThreadedHistoryWriter::TThreadedHistoryWriter(bool CreateSuspended, const QString& _connectionString,
    TMenuItemMappingList* _menuItMappingList, TTerminalPropertiesInfoList* _termPropInfoList)
    : TThreadObjectList(CreateSuspended)
    , m_createdSuspended(CreateSuspended)
    , connectionString(_connectionString)
    , menuItMappingList(_menuItMappingList)
    , termPropInfoList(_termPropInfoList)
{
    // Comes last, when the members Execute reads are set, since the thread may start running from
    // here.
    AfterConstruction();
}

TThreadedHistoryWriter::~TThreadedHistoryWriter()
{
    // Done here and not left to the base class: Execute uses members of this class, which are gone
    // once this destructor has ended.
    stopThread();
}

void TThreadedHistoryWriter::addHistoryRecord(const TPendingRecord& _rec, TRecordStep step)
{
    Add(new TQueuedRecord(_rec, std::move(step)));
}

void TThreadedHistoryWriter::Execute()
{
    // A writer made only to write at once ends without its connection. One
    // created running drains its queue even when its owner asked it to end
    // before the thread got going.
    if (Terminated() && m_createdSuspended)
        return;
    try {
        // Created inside Execute, so the connection belongs to the thread that uses it.
        TADOConnection connection;
        connection.setConnectionString(connectionString);
        connection.Open();
        // Being asked to end is not enough to leave: with two records queued both are still
        // written, and the loop stops at an empty queue.
        while (!Terminated() || Count() > 0) {
            if (Count() == 0) {
                // Woken by the next record or by the owner's request to end.
                Sleep(1000);
                continue;
            }
            // Stays queued until written, so an owner counting the queue
            // sees it.
            auto* queued = static_cast<TQueuedRecord*>(Items(0));
            if (queued->step) {
                // The record's rows and its step commit together; a failing
                // step ends the writer with the record still queued.
                connection.BeginTrans();
                try {
                    // writeHistoryRecord keeps record errors to itself, so the step runs and
                    // commits even when the record was put into errorList instead of the tables.
                    writeHistoryRecord(&connection, queued->record);
                    queued->step(&connection);
                } catch (...) {
                    connection.RollbackTrans();
                    throw;
                }
                connection.CommitTrans();
            } else {
                writeHistoryRecord(&connection, queued->record);
            }
            Delete(0);
        }
        connection.Close();
    } catch (const std::exception& e) {
        errorList << QString() << ExceptionMessage(e);
    }
}

// The boundary for record errors: standard exceptions end here as lines in errorList, so the
// caller learns of a failure from that list and not from an exception.
void TThreadedHistoryWriter::writeHistoryRecord(TADOConnection* _connection, const TPendingRecord& _rec)
{
    try {
        writeRecord(_connection, _rec);
    } catch (const std::exception& e) {
        QString text;
        // Making the text may fail as well; it then stays empty and the first error is still
        // reported.
        try {
            text = _rec.getTextRecord();
        } catch (const Exception&) {
        }
        errorList << QString() << ExceptionMessage(e)
                  << _(QStringLiteral("Textový záznam (<Typ>;<Terminál>;<ID>;<číslo nabídky>;<Typ nabídky>;<Počet>;"
                                      "<Den>;<Datum objednání/výdeje>;<Čas objednání/výdeje>;<Přepisovat stejný typ "
                                      "pro den>):"))
                  << text;
    }
}

void TThreadedHistoryWriter::writeRecord(TADOConnection* c, const TPendingRecord& rec)
{
    if (!rec.successful)
        throw Exception(_(QStringLiteral("Neúspěšný výdej!")));

    // Keeps the terminal of the previous record and searches the list again when the code differs.
    // A failed search leaves null here, so the next record searches afresh.
    if (!defaultTerminalProperties || defaultTerminalProperties->terminalID != rec.inTerminalID)
        defaultTerminalProperties = termPropInfoList->findByID(rec.inTerminalID);
    if (!defaultTerminalProperties)
        throw Exception(
            _(QStringLiteral("Chyba při hledání odpovídajíciho záznamu terminálu pro záznam objednávky/výdeje!")) + CRLF
            + Format(
                _(QStringLiteral("Terminál s kódem: \"%s\" v seznamu terminálů nenalezen!")), { rec.inTerminalID }));
    const TTerminalPropertiesInfo& terminal = *defaultTerminalProperties;

    // A record without a time stamp is judged by its day. The limit of 1e-8 days is 0.864 ms, so a
    // stamp of zero is met despite rounding.
    const TDateTime eventTime = std::fabs(rec.timeStamp) < 1e-8 ? rec.day : rec.timeStamp;
    TRelation who;
    if (!findWorkingRelationAccordingToKeyID(
            c, terminal, rec.keyID, eventTime, who.rc, who.osobniCislo, who.datumNastupu))
        throw Exception(
            Format(_(QStringLiteral("Nenalezena osoba k načtenému číslu karty/čipu: \"%s\" !")), { rec.keyID }) + CRLF
            + Format(
                _(QStringLiteral("V čase %s nebyla karta/čip nikomu přiřazena!")), { DateTimeToStr(rec.timeStamp) }));

    // An order for item -1 or for zero portions is a cancellation. A dispense with menuCount 0 is
    // not: it goes on and inserts no row.
    const bool cancellation = rec.isOrderRec && (rec.menuItem == -1 || rec.menuCount == 0);
    QString menuType;
    int offer = 0;
    // A cancellation goes by meal type, so no offer is mapped and offer stays 0, unread.
    if (cancellation)
        menuType = menuItMappingList->remapMenuType(rec.inTerminalID, rec.menuType);
    else if (rec.menuType == -1)
        offer = menuItMappingList->remapMenuItemByDispenseTime(rec.inTerminalID, rec.timeStamp, rec.menuItem, menuType);
    else
        offer = menuItMappingList->remapMenuItem(rec.inTerminalID, rec.menuType, rec.menuItem, menuType);

    TRecordWriter w(c, rec, terminal, who, menuType);
    if (cancellation) {
        try {
            ZmenObjednavkyOsoby(c, who.rc, who.osobniCislo, who.datumNastupu, [&] {
                w.cancel();
                return true;
            });
        } catch (...) {
            rethrowWith(_(QStringLiteral("Chyba při rušení objednávky v databázi!")) + CR);
        }
        return;
    }
    try {
        if (rec.isOrderRec) {
            ZmenObjednavkyOsoby(c, who.rc, who.osobniCislo, who.datumNastupu, [&] {
                w.order(offer);
                return true;
            });
        } else {
            // Read before the write begins, so that the orders another writer
            // dispenses meanwhile are met by the guarded dispense.
            const int item = w.menuItemOfCanteen(offer);
            std::vector<int> open = w.openOrders(item);
            at(QStringLiteral("otevreneObjednavky"));
            // No lock of the diner: every order it marks is claimed by the
            // guarded dispense, and pick-ups of two writers never meet.
            c->BeginTrans();
            try {
                w.dispense(item, open);
            } catch (...) {
                c->RollbackTrans();
                throw;
            }
            c->CommitTrans();
        }
    } catch (...) {
        rethrowWith(_(QStringLiteral("Chyba při vkládání záznamu objednávky do databáze!")) + CR);
    }
}

// Finds who held the card at the time of the event. On false the three outputs are left unchanged.
bool TThreadedHistoryWriter::findWorkingRelationAccordingToKeyID(TADOConnection* _connection,
    const TTerminalPropertiesInfo& _terminalProperties, const QString& keyID, TDateTime eventTimestamp, QString& rc,
    QString& osobniCislo, TDateTime& datumNastupu)
{
    // With useKeyID2 the number read is compared with Karta.Kod2 and leads to the assignment
    // through KodKarty; otherwise it is the KodKarty itself.
    const QString sql = _terminalProperties.useKeyID2
        ? QStringLiteral("SELECT p.RC, p.OsobniCislo, p.DatumNastupu FROM PrirazeniKarty p JOIN Karta k ON k.Kod = "
                         "p.KodKarty WHERE (k.Kod2 IN (?, ?, ?)) AND (p.DatumPrideleni <= ?) AND ((p.DatumVraceni IS "
                         "NULL) OR (p.DatumVraceni >= ?)) ORDER BY p.DatumPrideleni")
        : QStringLiteral("SELECT p.RC, p.OsobniCislo, p.DatumNastupu FROM PrirazeniKarty p WHERE (p.KodKarty IN (?, ?, "
                         "?)) AND (p.DatumPrideleni <= ?) AND ((p.DatumVraceni IS NULL) OR (p.DatumVraceni >= ?)) "
                         "ORDER BY p.DatumPrideleni");
    // Tries the code as read, in upper and in lower case: 0a1F is also looked up as 0A1F and 0a1f.
    // The return date is compared with midnight of the event's day, so a card returned on 10 May
    // still counts for a record of 10 May at noon.
    auto q = select(_connection, sql,
        { keyID, keyID.toUpper(), keyID.toLower(), stamp(eventTimestamp),
            QVariant(QDateTime(DateOf(eventTimestamp), QTime(0, 0))) });
    if (q->Eof())
        return false;
    // When several assignments match, the first row wins, which by the ORDER BY is the one made
    // earliest.
    rc = q->FieldByName(QStringLiteral("RC")).AsString();
    osobniCislo = q->FieldByName(QStringLiteral("OsobniCislo")).AsString();
    datumNastupu = q->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime();
    return true;
}
