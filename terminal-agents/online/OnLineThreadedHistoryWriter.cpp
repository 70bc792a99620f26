/*
 * Stores dispenses, orders and cancellations from the terminals in the database.
 * writeHistoryRecord is the common entry: it finds the terminal's settings and branches to the
 * dispense, cancel or order method, each of which changes the diner's data inside one
 * ZmenObjednavkyOsoby call. Handlers can call it directly with their own connection, or queue
 * records for Execute, which writes them one by one over a connection it opens itself. Spooled
 * records are ticked off after the write, and replaySpools feeds those left over through the same
 * entry.
 */
#include "terminal-agents/online/OnLineThreadedHistoryWriter.h"

#include "agents/framework/AgentSpool.h"
#include "database/DBUtils.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ThreadedLogWriter.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/Parameters.h"
#include "terminal-agents/online/OnLineConnections.h"
#include "terminal-agents/online/OnLineConnectionTesterLink.h"
#include "terminal-agents/online/OnLineHistoryPendingRecord.h"
#include "terminal-agents/online/TerminalSettingsList.h"

#include <QList>

#include <cmath>
#include <mutex>

namespace {

// Guards g_seam, which may be replaced while writers on other threads pass a seam point.
std::mutex g_seamMutex;
TOnLineHistoryWriterSeam g_seam;

void seam(const char* point)
{
    TOnLineHistoryWriterSeam s;
    {
        // The hook is copied under the lock and called outside it, so it may block or install
        // another hook without a deadlock.
        std::lock_guard lock(g_seamMutex);
        s = g_seam;
    }
    if (s)
        s(QString::fromLatin1(point));
}

// Turns a null connection into an exception with a readable text before a query is built on it.
TADOConnection* required(TADOConnection* connection)
{
    if (!connection)
        throw TOnLineHistoryWriterException(QStringLiteral("Není otevřeno spojení k databázi!"));
    return connection;
}

// Each level puts its own text in front of the cause, so the final message reads from the
// outermost step to the original error. Being noreturn, it lets a function with a result end in a
// catch block that has no return.
[[noreturn]] void rethrowWith(const QString& text, const std::exception& cause)
{
    throw TOnLineHistoryWriterException(text + QLatin1Char('\r') + ExceptionMessage(cause));
}

void bind(TADOQuery& q, const char* name, const QVariant& value)
{
    q.Parameters().ParamByName(QString::fromLatin1(name)).Value = value;
}

// Drops the time of day, for comparison with columns that hold a day. Use momentValue where the
// time matters.
QVariant dayValue(TDateTime value)
{
    return QVariant(DateOf(value));
}

QVariant momentValue(TDateTime value)
{
    return QVariant(QDateTimeFromDateTime(value));
}

// RC, OsobniCislo and DatumNastupu together identify the employment a record belongs to. The SQL
// of the query must name all three parameters, :rc, :oc and :dn.
void bindHolder(TADOQuery& q, const TOnLinePendingRecord& r)
{
    bind(q, "rc", r.RC);
    bind(q, "oc", r.OsobniCislo);
    bind(q, "dn", dayValue(r.DatumNastupu));
}

} // namespace

void OnLineHistoryWriterSeamPoint(const char* point)
{
    seam(point);
}

// An empty function switches the hook off. A call that has already copied the former hook may
// still run it after this returns.
void SetOnLineHistoryWriterSeam(TOnLineHistoryWriterSeam s)
{
    std::lock_guard lock(g_seamMutex);
    g_seam = std::move(s);
}

TOnLineThreadedHistoryWriter::TOnLineThreadedHistoryWriter(bool CreateSuspended, const QString& _connectionString,
                                                           TOnLineConnectionTesterLink* _dbConnectionTester,
                                                           TAbstractThreadedLogWriter* _logWriter,
                                                           const TTerminalSettingsList* _termSettingsList)
    : TThreadObjectList(CreateSuspended), connectionString(_connectionString), dbConnectionTester(_dbConnectionTester),
      logWriter(_logWriter), termSettingsList(_termSettingsList)
{
    AfterConstruction();
}

TOnLineThreadedHistoryWriter::~TOnLineThreadedHistoryWriter()
{
    // A writer that was never started is used only through
    // writeHistoryRecord: nothing is queued to it.
    if (Suspended() && Count() == 0) {
        Terminate();
        return;
    }
    stopThread();
}

// The queue owns the copy, and Execute deletes it. The record's spoolNumber has to be set before
// the call, since it is the copy's number that Execute later ticks off.
void TOnLineThreadedHistoryWriter::addHistoryRecord(const TOnLinePendingRecord& record)
{
    Add(new TOnLinePendingRecord(record));
}

// Names the fields of the line from getTextRecord; writeHistoryRecord puts it above that line in
// its error text.
QString TOnLineThreadedHistoryWriter::recordLegend()
{
    return QStringLiteral("Textový záznam (<Typ>;<Terminál>;<ID>;<číslo nabídky>;<Typ nabídky>;<Počet>;<Den>;"
                          "<Datum objednání/výdeje>;<Čas objednání/výdeje>;<Přepisovat stejný typ pro den>):");
}

// Works on the caller's thread and connection. False means a dispense that was already stored;
// true means a new dispense, or an order or cancellation that was dealt with, even if it was too
// old to change anything. Everything else leaves as an exception carrying the record's text line.
bool TOnLineThreadedHistoryWriter::writeHistoryRecord(TADOConnection* connection, const TOnLinePendingRecord& record)
{
    try {
        if (!record.successful)
            throw TOnLineHistoryWriterException(QStringLiteral("Neúspěšný výdej!"));
        // Looked up per call: handlers write at the same moment.
        const TTerminalSettings* settings =
            termSettingsList ? termSettingsList->findByID(record.inTerminalID) : nullptr;
        if (!settings)
            throw TOnLineHistoryWriterException(
                QStringLiteral("Chyba při hledání odpovídajíciho záznamu terminálu pro záznam objednávky/výdeje!\r\n"
                               "Terminál s kódem: \"%1\" v seznamu terminálů nenalezen!")
                    .arg(record.inTerminalID));
        if (!record.isOrderRec)
            return writeDispenseRecord(connection, *settings, record);
        // A cancellation arrives as an order without an item or without a count. Item 3 with count
        // 0 cancels, while item 3 with count 2 places two orders.
        if (record.menuItem == -1 || record.menuCount == 0)
            writeCancelRecord(connection, record);
        else
            writeOrderRecord(connection, *settings, record);
        return true;
    } catch (const std::exception& e) {
        QString line;
        // Formatting the record can fail as well; the line then stays empty and the first error is
        // still the one reported.
        try {
            line = record.getTextRecord();
        } catch (const std::exception&) {
        }
        rethrowWith(recordLegend() + QStringLiteral("\r\n") + line, e);
    }
}

// The menu item is not compared: the same diner, day, meal type and moment make a repeat. A
// dispense of three meals leaves three rows with one moment, hence the test for more than zero.
bool TOnLineThreadedHistoryWriter::dispenseExists(TADOConnection* connection, const TOnLinePendingRecord& record)
{
    // Also at midnight: a repeated event of 00:00:00 is a repeat as well.
    TADOQuery q;
    q.setConnection(required(connection));
    q.SQL().Add(QStringLiteral(
        "select count(*) as Pocet from PuvodniOdber o join PolozkaJidelnicku p on p.ID = o.IDPolozkyJidelnicku "
        "where o.RC = :rc and o.OsobniCislo = :oc and o.DatumNastupu = :dn and p.Den = :day "
        "and p.TypDennihoJidla = :type and o.DatumCasOperace = :moment"));
    bindHolder(q, record);
    bind(q, "day", dayValue(record.day));
    bind(q, "type", record.appMenuType);
    bind(q, "moment", momentValue(record.timeStamp));
    q.Open();
    return q.FieldByName(QStringLiteral("Pocet")).AsInteger() > 0;
}

// Finds the menu item a terminal's item number stands for in its canteen, on that day and for that
// meal type. If several rows match, the lowest ID is used. None raises an exception, which also
// stops the change the caller is in the middle of.
int TOnLineThreadedHistoryWriter::findMenuItemID(TADOConnection* connection, const QString& canteenCode,
                                                 TDateTime day, int menuItem, const QString& menuType)
{
    TADOQuery q;
    q.setConnection(required(connection));
    q.SQL().Add(QStringLiteral("select ID from PolozkaJidelnicku where KodTypuRozdeleni = 8 and Refekta = :canteen "
                               "and Den = :day and TypDennihoJidla = :type and CisloNabidky = :item order by ID"));
    bind(q, "canteen", canteenCode);
    bind(q, "day", dayValue(day));
    bind(q, "type", menuType);
    bind(q, "item", menuItem);
    q.Open();
    if (q.Eof())
        throw TOnLineHistoryWriterException(
            QStringLiteral("Nenalezena položka jídelníčku pro refektu: %1, den: %2, typ denního jídla: %3, číslo "
                           "nabídky %4 !")
                .arg(canteenCode, DateToStr(day), menuType)
                .arg(menuItem));
    return q.FieldByName(QStringLiteral("ID")).AsInteger();
}

// Finds who held a card at the moment of the event. On false the three output parameters are left
// as they were. If several assignments match, the one with the earliest DatumPrideleni is used.
bool TOnLineThreadedHistoryWriter::findWorkingRelationAccordingToKeyID(TADOConnection* connection,
                                                                       const TTerminalSettings& settings,
                                                                       const QString& keyID, TDateTime eventTimestamp,
                                                                       QString& rc, QString& osobniCislo,
                                                                       TDateTime& datumNastupu)
{
    TADOQuery q;
    q.setConnection(required(connection));
    // The terminal's setting decides which card code is compared. The column name is one of these
    // two literals, and arg() puts it in all three places of %1; the key itself is bound as a
    // parameter.
    const QString code = settings.FUseKeyID2 ? QStringLiteral("k.Kod2") : QStringLiteral("p.KodKarty");
    q.SQL().Add(QStringLiteral("select p.RC, p.OsobniCislo, p.DatumNastupu from PrirazeniKarty p "
                               "join Karta k on k.Kod = p.KodKarty "
                               "where (%1 = :asRead or %1 = :upper or %1 = :lower) "
                               "and p.DatumPrideleni <= :moment and (p.DatumVraceni is null or p.DatumVraceni >= :day) "
                               "order by p.DatumPrideleni")
                    .arg(code));
    bind(q, "asRead", keyID);
    // The key is tried as read, in upper and in lower case: 04aF also matches 04AF and 04af.
    bind(q, "upper", keyID.toUpper());
    bind(q, "lower", keyID.toLower());
    bind(q, "moment", momentValue(eventTimestamp));
    // The return is compared with the start of the event's day, not its moment. A card returned at
    // 9:00 therefore still matches an event at 12:00 that day, because 9:00 is not before 0:00.
    bind(q, "day", momentValue(std::floor(eventTimestamp)));
    q.Open();
    if (q.Eof())
        return false;
    rc = q.FieldByName(QStringLiteral("RC")).AsString();
    osobniCislo = q.FieldByName(QStringLiteral("OsobniCislo")).AsString();
    datumNastupu = q.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime();
    return true;
}

// Adds one PuvodniOdber row per meal and links each to an open order while there are any. Returns
// true if rows were written and false if the dispense was there before, so the caller can tell a
// repeat from a new event.
bool TOnLineThreadedHistoryWriter::writeDispenseRecord(TADOConnection* connection, const TTerminalSettings& settings,
                                                       const TOnLinePendingRecord& record)
{
    try {
        TADOConnection* c = required(connection);
        bool stored = false;
        // One transaction under the employment's lock: the duplicate test,
        // the pick-ups and the orders they consume commit together or not at
        // all, and a second writer of the same diner waits for the first.
        ZmenObjednavkyOsoby(c, record.RC, record.OsobniCislo, record.DatumNastupu, [&] {
            // Set again inside the callback, so the result would belong to the last run if the
            // callback ran more than once.
            stored = false;
            // Leaving here keeps stored at false, so a repeat adds no rows and Execute does not
            // call afterStored for it.
            if (dispenseExists(c, record))
                return true;
            seam("duplicita");
            const int itemID = findMenuItemID(c, settings.FCanteenCode, record.day, record.appMenuItem,
                                              record.appMenuType);
            // Orders for this item that are neither dispensed nor cancelled, in serving order. The
            // IDs are collected first, and the block ends the query before the rows are changed.
            QList<int> open;
            {
                TADOQuery q;
                q.setConnection(c);
                q.SQL().Add(QStringLiteral(
                    "select ID from ObjednaneJidlo where RC = :rc and OsobniCislo = :oc and DatumNastupu = :dn "
                    "and IDPolozkyJidelnicku = :item and IDPuvodnihoOdberu is null and DatumCasVydani is null "
                    "and DatumCasZruseni is null order by PoradiVydani, ID"));
                bindHolder(q, record);
                bind(q, "item", itemID);
                q.Open();
                for (q.First(); !q.Eof(); q.Next())
                    open.append(q.FieldByName(QStringLiteral("ID")).AsInteger());
            }
            seam("objednavky");
            // Runs on across the meals and never goes back, so an order is tried at most once.
            // With orders 11 and 12 open and three meals, the first meal takes 11, the second 12,
            // and the third is stored as a pick-up without an order.
            int next = 0;
            for (int meal = 0; meal < record.menuCount; ++meal) {
                const bool orderLeft = next < open.size();
                // The pick-up row has to exist before the order is linked, because its ID goes
                // into the order. OdberBezObjednavky is written by expectation: 0 if an order is
                // still left to try.
                const int pickUp = InsertWithNextSerialNumber(
                    *c, QStringLiteral("PuvodniOdber"), QStringLiteral("ID"), QString(), [&](int id) {
                        c->Execute(QStringLiteral(
                                       "insert into PuvodniOdber (ID, DatumCasOperace, RC, OsobniCislo, DatumNastupu, "
                                       "Terminal, Karta, VlozenoManualne, Mnozstvi, IDPolozkyJidelnicku, JeDotovano, "
                                       "Zpracovano, OdberBezObjednavky, DatumCasVlozeniZaznamu) "
                                       "values (?, ?, ?, ?, ?, ?, ?, 0, 1, ?, 0, 0, ?, ?)"),
                                   { id, momentValue(record.timeStamp), record.RC, record.OsobniCislo,
                                     dayValue(record.DatumNastupu), settings.FTerminalID, record.keyID, itemID,
                                     orderLeft ? 0 : 1, momentValue(Now()) });
                    });
                // An order another writer took meanwhile is passed by.
                bool linked = false;
                // Goes on until an order accepts the pick-up or the list ends. If 11 was taken by
                // someone else, the call returns false and 12 is tried for the same meal.
                while (!linked && next < open.size())
                    linked = VydejNevydanouObjednavku(c, open[next++], record.timeStamp, pickUp);
                // The row was written as covered by an order, but none could be linked, so the
                // flag is corrected. With 11 as the sole open order and already taken, the meal
                // ends up as a pick-up without an order.
                if (orderLeft && !linked)
                    c->Execute(QStringLiteral("update PuvodniOdber set OdberBezObjednavky = 1 where ID = ?"),
                               { pickUp });
            }
            stored = true;
            return true;
        });
        return stored;
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Chyba při vkládání záznamu výdeje do databáze!"), e);
    }
}

// Time of the newest order not cancelled for that day and meal type, or 0 if there is none. With
// 0, a record with an ordinary time stamp is never taken for an outdated one.
TDateTime TOnLineThreadedHistoryWriter::getLastOrderTime(TADOConnection* connection,
                                                         const TOnLinePendingRecord& record, TDateTime day,
                                                         const QString& menuType)
{
    TADOQuery q;
    q.setConnection(required(connection));
    q.SQL().Add(QStringLiteral(
        "select max(o.DatumCasObjednani) as Posledni from ObjednaneJidlo o join PolozkaJidelnicku p "
        "on p.ID = o.IDPolozkyJidelnicku where o.RC = :rc and o.OsobniCislo = :oc and o.DatumNastupu = :dn "
        "and o.DatumCasZruseni is null and p.Den = :day and p.TypDennihoJidla = :type"));
    bindHolder(q, record);
    bind(q, "day", dayValue(day));
    bind(q, "type", menuType);
    q.Open();
    // An aggregate without grouping returns one row even if nothing matched, so the field is
    // tested for null and not the query for its end.
    const TField& f = q.FieldByName(QStringLiteral("Posledni"));
    return f.IsNull() ? 0 : f.AsDateTime();
}

// Cancels the diner's orders for a day, for one meal type or, with an empty menuType, for all
// types. It opens no transaction itself: both callers run it inside their ZmenObjednavkyOsoby
// callback.
void TOnLineThreadedHistoryWriter::cancelOrders(TADOConnection* connection, const TOnLinePendingRecord& record,
                                                TDateTime day, const QString& menuType)
{
    QString sql = QStringLiteral(
        "select o.ID from ObjednaneJidlo o join PolozkaJidelnicku p on p.ID = o.IDPolozkyJidelnicku "
        "where o.RC = :rc and o.OsobniCislo = :oc and o.DatumNastupu = :dn and o.DatumCasZruseni is null "
        "and p.Den = :day");
    if (!menuType.isEmpty())
        sql += QStringLiteral(" and p.TypDennihoJidla = :type");
    try {
        TADOQuery q;
        q.setConnection(required(connection));
        q.SQL().Add(sql);
        bindHolder(q, record);
        bind(q, "day", dayValue(day));
        // The parameter exists only if the condition was added above, so both tests must stay the
        // same.
        if (!menuType.isEmpty())
            bind(q, "type", menuType);
        q.Open();
        QList<int> ids;
        for (q.First(); !q.Eof(); q.Next())
            ids.append(q.FieldByName(QStringLiteral("ID")).AsInteger());
        // All IDs are read and the query is closed before the first order is changed. The orders
        // then share one cancellation time.
        q.Close();
        // Only orders nobody dispensed meanwhile are cancelled.
        const TDateTime now = Now();
        for (int id : ids)
            ZrusNevydanouObjednavku(connection, id, now);
    } catch (const std::exception& e) {
        throw TOnLineHistoryWriterException(QStringLiteral("Chyba při nastavování objednávek za neplatné!\r\n\r\n") +
                                            sql + QStringLiteral("\r\n") + ExceptionMessage(e));
    }
}

void TOnLineThreadedHistoryWriter::writeCancelRecord(TADOConnection* connection, const TOnLinePendingRecord& record)
{
    try {
        ZmenObjednavkyOsoby(required(connection), record.RC, record.OsobniCislo, record.DatumNastupu, [&] {
            // Records can arrive late, and a newer order must win. With an order of 10:05 stored,
            // a cancellation of 10:00 changes nothing, while one of 10:05 goes through, as the
            // comparison is strict.
            if (record.timeStamp < getLastOrderTime(connection, record, record.day, record.appMenuType))
                return true;
            cancelOrders(connection, record, record.day, record.appMenuType);
            return true;
        });
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Chyba při rušení objednávky v databázi!"), e);
    }
}

// Stores menuCount separate orders for one item, after cancelling earlier ones as the record asks.
// The cancellations and the new orders share one callback, so they belong to the same change.
void TOnLineThreadedHistoryWriter::writeOrderRecord(TADOConnection* connection, const TTerminalSettings& settings,
                                                    const TOnLinePendingRecord& record)
{
    try {
        TADOConnection* c = required(connection);
        ZmenObjednavkyOsoby(c, record.RC, record.OsobniCislo, record.DatumNastupu, [&] {
            // An order older than the newest one stored for the day and type is passed over
            // without an error, as in writeCancelRecord.
            if (record.timeStamp < getLastOrderTime(c, record, record.day, record.appMenuType))
                return true;
            // Looked up before the cancellation, so an unknown item raises its exception while the
            // existing orders are still untouched.
            const int itemID =
                findMenuItemID(c, settings.FCanteenCode, record.day, record.appMenuItem, record.appMenuType);
            // 1 replaces the orders of the same meal type, 2 those of the whole day; with other
            // values the new orders are added to the existing ones. Orders already dispensed stay
            // in either case.
            if (record.overrideSameMealType == 1)
                cancelOrders(c, record, record.day, record.appMenuType);
            else if (record.overrideSameMealType == 2)
                cancelOrders(c, record, record.day, QString());
            // The highest rank is read again in each pass, because the previous pass has just
            // raised it. With ranks 1 and 2 present, two meals get 3 and 4; with no valid order
            // left they get 1 and 2.
            for (int i = 0; i < record.menuCount; ++i) {
                TADOQuery q;
                q.setConnection(c);
                q.SQL().Add(QStringLiteral(
                    "select max(o.PoradiVydani) as Posledni from ObjednaneJidlo o join PolozkaJidelnicku p "
                    "on p.ID = o.IDPolozkyJidelnicku where o.RC = :rc and o.OsobniCislo = :oc "
                    "and o.DatumNastupu = :dn and o.DatumCasZruseni is null and p.Den = :day "
                    "and p.TypDennihoJidla = :type"));
                bindHolder(q, record);
                bind(q, "day", dayValue(record.day));
                bind(q, "type", record.appMenuType);
                q.Open();
                const TField& last = q.FieldByName(QStringLiteral("Posledni"));
                const int rank = last.IsNull() ? 1 : last.AsInteger() + 1;
                // The field belongs to the query, so the rank is worked out before the close.
                q.Close();
                const QString insert = QStringLiteral(
                    "insert into ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, DatumNastupu, PoradiVydani, "
                    "DatumCasObjednani) values (?, ?, ?, ?, ?, ?, ?)");
                try {
                    InsertWithNextSerialNumber(*c, QStringLiteral("ObjednaneJidlo"), QStringLiteral("ID"), QString(),
                                               [&](int id) {
                                                   c->Execute(insert, { id, itemID, record.RC, record.OsobniCislo,
                                                                        dayValue(record.DatumNastupu), rank,
                                                                        momentValue(record.timeStamp) });
                                               });
                } catch (const std::exception& e) {
                    // Adds the statement to the message; the outer catch then puts its own text in
                    // front.
                    throw TOnLineHistoryWriterException(insert + QStringLiteral("\r\r") + ExceptionMessage(e));
                }
            }
            return true;
        });
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Chyba při vkládání záznamu objednávky do databáze!"), e);
    }
}

// Writes the records left in spools over the caller's connection. The callback's result decides
// about a record: true finishes it, false keeps it. A dispense that was stored but not ticked off
// is recognised by dispenseExists, so replaying it adds no second pick-up.
int TOnLineThreadedHistoryWriter::replaySpools(TADOConnection* connection)
{
    return TAgentSpool::replay(spoolFolderName(), [&](const QString& text) {
        try {
            seam("obnova");
            writeHistoryRecord(connection, TOnLinePendingRecord::fromSpoolText(text));
            return true;
        } catch (const std::exception& e) {
            if (logWriter)
                logWriter->addLogRecord(QStringLiteral("On-line zapisovač dat terminálu ukončen chybou!"),
                                        ExceptionMessage(e));
            // A database that cannot be reached keeps the spool.
            try {
                // Reopening tells the two kinds of failure apart. If it works, the database is
                // reachable and the record itself was refused, so keeping it would only repeat the
                // error at the next replay.
                reopenOnLineConnection(*required(connection));
            } catch (const std::exception&) {
                return false;
            }
            return true;
        }
    });
}

// Blocks until Execute has tried to connect, and returns whether that worked. The writer must have
// been resumed, or nothing ever sets the state. 0 stands for not tried yet, 1 for open and -1 for
// failed.
bool TOnLineThreadedHistoryWriter::waitConnected()
{
    std::unique_lock lock(m_connectedMutex);
    m_connectedWake.wait(lock, [this] { return m_connectedState != 0; });
    return m_connectedState > 0;
}

void TOnLineThreadedHistoryWriter::setConnected(bool opened)
{
    {
        // Set under the mutex so that a waiter cannot miss the change between its test and its
        // sleep.
        std::lock_guard lock(m_connectedMutex);
        m_connectedState = opened ? 1 : -1;
    }
    m_connectedWake.notify_all();
}

void TOnLineThreadedHistoryWriter::Execute()
{
    std::unique_ptr<TADOConnection> connection;
    try {
        connection = openOnLineConnection(connectionString);
    } catch (const std::exception& e) {
        if (logWriter)
            logWriter->addLogRecord(QStringLiteral("On-line zapisovač dat terminálu ukončen chybou!"),
                                    ExceptionMessage(e));
        // A failure during shutdown is logged but not reported to the tester.
        if (!Terminated() && dbConnectionTester)
            dbConnectionTester->setConnectionFailure(ExceptionMessage(e));
        // Waiters are released after a failure too; without this the manager's constructor would
        // hang when the database is down.
        setConnected(false);
        return;
    }
    setConnected(true);
    // anyWritten keeps the first record from being compared with this default one, which stands
    // for nothing written.
    TOnLinePendingRecord lastWritten;
    bool anyWritten = false;
    // The whole queue is written before the thread ends: each record was
    // acknowledged to its terminal already.
    for (;;) {
        TObject* first = nullptr;
        // The record is only looked at here and stays in the list while it is written, so Count()
        // still includes it. The lock covers just the look, and addHistoryRecord is not held up by
        // the database.
        readLock();
        if (!list.isEmpty())
            first = list.first();
        readUnlock();
        if (!first) {
            // Tested only with an empty queue; a termination request alone does not stop the
            // writing.
            if (Terminated())
                break;
            Sleep(5);
            continue;
        }
        auto* record = static_cast<TOnLinePendingRecord*>(first);
        bool finished = true;
        // A record equal to the last one written is skipped, but finished stays true, so its spool
        // entry is ticked off below.
        if (!(anyWritten && record->Equal(lastWritten))) {
            try {
                // afterStored is called only on true, which keeps a repeated dispense out of the
                // data log and the canteen events.
                if (writeHistoryRecord(connection.get(), *record) && afterStored)
                    afterStored(*record);
                lastWritten = *record;
                anyWritten = true;
            } catch (const std::exception& e) {
                if (logWriter)
                    logWriter->addLogRecord(QStringLiteral("On-line zapisovač dat terminálu ukončen chybou!"),
                                            ExceptionMessage(e));
                // With the database lost the record stays in the spool for
                // the next start; refused for its data, it is dropped.
                finished = !dbConnectionTester || dbConnectionTester->reconnectTest(connection.get());
            }
        }
        // Ticked off after the write, so a stop between the two leaves the record in the spool
        // instead of losing it. A negative number marks a record that was not spooled.
        if (finished && m_spool && record->spoolNumber >= 0)
            m_spool->done(record->spoolNumber);
        // The record leaves the queue whatever the outcome, so one that cannot be written does not
        // block those behind it. If it was not finished, its spool entry is what remains of it.
        Extract(first);
        delete record;
    }
    connection->Close();
}
