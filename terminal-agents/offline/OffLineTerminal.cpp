/*
 * Reads what an off-line terminal needs from the database and hands it to the terminal's driver,
 * with progress and failures going to an optional notifier. An operation asks the driver what it
 * supports, reads the query results, opens a communication, lets the senders pass the rows on,
 * writes the state row and ends the communication. The senders share one pattern: announce the row
 * count, send the rows with the last one flagged, close the block. The database connection, the
 * terminal's properties, the driver and the handle from its registration are shared by all of
 * this, so the constructor must have succeeded before anything else works.
 */
#include "terminal-agents/offline/OffLineTerminal.h"

#include "agents/framework/AgentStatusNotificator.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "foundation/Format.h"
#include "foundation/GDatutil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"
#include "terminals/DispenseTimeList.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/TerminalPropertiesInfoList.h"

#include <QDate>
#include <QDateTime>

namespace {

// Day columns are compared with a plain date, so the time of day is cut off before the value is
// bound to a query.
QDate dayOf(TDateTime value)
{
    return DateOf(value);
}

QDateTime momentOf(TDateTime value)
{
    return QDateTimeFromDateTime(value);
}

// A status notificator is optional for callers that only want the work done.
struct TShownStatus {
    TAgentStatusNotificator* sn;
    // Remembers that a status is really on display, so that hide() does not take down one this
    // object did not show.
    bool shown = false;
    void show(int type, const QString& caption)
    {
        if (sn) {
            sn->showStatus(type, false, caption);
            shown = true;
        }
    }
    // May be called repeatedly. A failed sending in generateSettings hides the status in the inner
    // handler and again in the outer one; the second call finds shown false and does nothing.
    void hide()
    {
        if (sn && shown)
            sn->hideStatus();
        shown = false;
    }
};

} // namespace

// The connection is held as a plain pointer and not freed here, so it must outlive the object. The
// properties are looked up first because the driver's name and the registration data come from
// them.
TOffLineTerminal::TOffLineTerminal(TADOConnection* _connection, const QString& _applicationID,
    const QString& _userName, const QString& _terminalID, TTerminalPropertiesInfoList* _termPropInfoList,
    const QString& _GLogDirName)
    : connection(_connection)
    , currentConnectionString(_connection ? _connection->ConnectionString() : QString())
    , applicationID(_applicationID)
    , userName(_userName)
    , termPropInfoList(_termPropInfoList)
    , GLogDirName(_GLogDirName)
{
    // A missing list and an unknown code both end as a null pointer and raise below. Past that
    // check the other methods use FTerminalProperties without testing it.
    FTerminalProperties = termPropInfoList ? termPropInfoList->findByID(_terminalID) : nullptr;
    if (!FTerminalProperties)
        throw TOffLineTerminalException(
            _("Terminál s kódem: ") + _terminalID + _(" v seznamu terminálů nenalezen."));
    DTimeList = std::make_unique<TDispenseTimeList>(connection);
    // The driver is chosen by the name in the terminal's properties. Registration gives the handle
    // that the later driver calls pass, so it has to come before them.
    driverInterface = std::make_unique<TTerminalDriverInterface>(FTerminalProperties->driverName);
    tHandle = driverInterface->registerTerminal(FTerminalProperties->terminalID,
        FTerminalProperties->kindOfTerminal, FTerminalProperties->generateDaysAhead,
        FTerminalProperties->parameters);
    // A folder name that is empty or holds nothing but spaces switches the logs of generated data
    // off; the senders test this flag before they add a line.
    WriteGLog = !GLogDirName.trimmed().isEmpty();
    GLogTimestamp = Now();
    createGeneratedDataLogs();
}

TOffLineTerminal::~TOffLineTerminal()
{
    // The handle is given back while the driver object still exists, since members are destroyed
    // after this body has run. A handle of -1 means there is no registration to undo.
    if (tHandle != -1 && driverInterface) {
        // A destructor must not let an exception out, as that would end the program, so a failed
        // unregistration is swallowed.
        try {
            driverInterface->unRegisterTerminal(tHandle);
        } catch (const Exception&) {
            // The library goes away with the object; nothing waits for it.
        }
        tHandle = -1;
    }
}

QString TOffLineTerminal::terminalCode() const
{
    return FTerminalProperties->terminalID;
}

QString TOffLineTerminal::progressText(const QString& text) const
{
    return Format(_("Terminál: %s"), { terminalCode() }) + QStringLiteral(" - ") + text;
}

void TOffLineTerminal::setMessage(TAgentStatusNotificator* sn, const QString& text) const
{
    if (sn)
        sn->setProgressMessage(progressText(text));
}

// Without a notifier the failure shows just in the operation's return value and in the state row.
// With one, the agent result becomes 1 and the log gets the operation's own text first, then the
// error's message.
void TOffLineTerminal::reportFailure(TAgentStatusNotificator* sn, const QString& text, const Exception& e)
{
    if (!sn)
        return;
    sn->setAgentResult(1);
    sn->addToLog(text);
    sn->addToLog(e.Message());
}

// ---- state row

void TOffLineTerminal::updateTerminalState(const QString& _terminalID, bool sending, bool failed)
{
    // The direction selects a pair of columns, the time of the last success and the count of
    // failures since then. Sending and reading therefore keep separate records in the same row.
    const QString timeColumn
        = sending ? QStringLiteral("CasPoslednihoNastaveni") : QStringLiteral("CasPoslednihoNacteni");
    const QString countColumn = sending ? QStringLiteral("NeuspesnychNastaveni") : QStringLiteral("NeuspesnychNacteni");
    // Reading the counter, creating the row and updating it form one transaction, so an error
    // part-way leaves no half-made state row behind.
    connection->BeginTrans();
    try {
        TADOQuery q;
        q.setConnection(connection);
        q.CursorLocation = clUseClient;
        q.LockType = ltReadOnly;
        // A column name cannot be a bound parameter, so it is put into the text. It comes from the
        // two constants above, while the terminal code stays a parameter.
        q.SQL().setText(QStringLiteral("SELECT %1 FROM StavTerminalu WHERE kodTerminalu = :kod").arg(countColumn));
        q.Parameters().ParamByName(QStringLiteral("kod")).Value = _terminalID;
        q.Open();
        const bool exists = !q.Eof();
        const TField& counter = q.FieldByName(countColumn);
        // A missing row and a NULL counter both count as 0, so the first failure stores 1. The
        // number is copied out before Close because counter refers to a field of the query.
        const int count = exists && !counter.IsNull() ? counter.AsInteger() : 0;
        q.Close();
        // The first record for a terminal creates its row; without it the UPDATE below would match
        // nothing and the state would be lost.
        if (!exists)
            connection->Execute(QStringLiteral("INSERT INTO StavTerminalu (kodTerminalu) VALUES (?)"), { _terminalID });
        // A failure raises the counter and leaves the time of the last success alone; a success
        // sets the time and clears the counter. With a stored 2, another failure gives 3 and a
        // success gives 0.
        if (failed)
            connection->Execute(
                QStringLiteral("UPDATE StavTerminalu SET %1 = ? WHERE kodTerminalu = ?").arg(countColumn),
                { count + 1, _terminalID });
        else
            connection->Execute(QStringLiteral("UPDATE StavTerminalu SET %1 = ?, %2 = 0 WHERE kodTerminalu = ?")
                                    .arg(timeColumn, countColumn),
                { connection->bindValue(momentOf(Now())), _terminalID });
        connection->CommitTrans();
    } catch (...) {
        // The rollback is tried just when the transaction is still open, so that it does not raise
        // an error of its own in place of the first one, which is passed on below.
        if (connection->InTransaction())
            connection->RollbackTrans();
        throw;
    }
}

// ---- queries

std::unique_ptr<TADOQuery> TOffLineTerminal::openQuery(const QString& sql, bool readOnly)
{
    // The query is returned with its text set but not yet opened: the caller binds the parameters
    // and then calls Open. The client-side static cursor matters because the senders need
    // RecordCount before they walk the rows.
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(connection);
    q->CursorLocation = clUseClient;
    q->CursorType = ctStatic;
    if (readOnly)
        q->LockType = ltReadOnly;
    q->SQL().setText(sql);
    return q;
}

// The grouping folds the mappings of one type into a single row. A type mapped for three menu
// numbers under one description is sent once, not three times.
std::unique_ptr<TADOQuery> TOffLineTerminal::openMenuTypeQuery()
{
    auto q = openQuery(QStringLiteral(
        "SELECT MJT.kodTypuVTerminalu, TDJ.popis FROM MapovaniJidlaVTerminalu MJT "
        "JOIN TypDennihoJidla TDJ ON TDJ.kod = MJT.TypDennihoJidla "
        "WHERE MJT.Terminal = :terminal "
        "GROUP BY MJT.kodTypuVTerminalu, TDJ.popis ORDER BY MJT.kodTypuVTerminalu"));
    q->Parameters().ParamByName(QStringLiteral("terminal")).Value = terminalCode();
    q->Open();
    return q;
}

// Covers today up to generateDaysAhead days on, both ends included, so a value of 7 spans eight
// dates. For ordering, the items are narrowed further to those that can be ordered at this moment.
std::unique_ptr<TADOQuery> TOffLineTerminal::openMenuQuery(bool forOrdering)
{
    QString sql = QStringLiteral(
        "SELECT PJ.*, MJT.kodTypuVTerminalu, MJT.kodVTerminalu, MJT.CisloTlacitkaVTerminalu "
        "FROM PolozkaJidelnicku PJ "
        "JOIN Jidelnicek J ON J.KodTypuRozdeleni = PJ.KodTypuRozdeleni AND J.Refekta = PJ.Refekta "
        "AND J.Den = PJ.Den "
        "JOIN MapovaniJidlaVTerminalu MJT ON MJT.TypDennihoJidla = PJ.TypDennihoJidla "
        "AND MJT.CisloNabidky = PJ.CisloNabidky "
        "WHERE MJT.Terminal = :terminal AND PJ.KodTypuRozdeleni = 8 AND PJ.Refekta = :canteen "
        "AND PJ.Den >= :firstDay AND PJ.Den <= :lastDay ");
    // A NULL limit leaves that side of the ordering period open. Both limits include the moment
    // itself, so an item whose period ends exactly now is still sent.
    if (forOrdering)
        sql += QStringLiteral(
            "AND (PJ.prijemObjednavek_Od IS NULL OR PJ.prijemObjednavek_Od <= :openFrom) "
            "AND (PJ.prijemObjednavek_Do IS NULL OR PJ.prijemObjednavek_Do >= :openTo) "
            "AND PJ.objednavkyNepovoleny = 0 ");
    // Needs a confirmed menu and portions left. Cancelled orders do not use up portions: a limit
    // of 50 with 50 live orders drops the item, one cancellation brings it back, and a NULL limit
    // means no limit.
    sql += QStringLiteral(
        "AND J.Potvrzeno = 1 "
        "AND (PJ.maxPocetPorci_A IS NULL OR PJ.maxPocetPorci_A > (SELECT COUNT(*) FROM ObjednaneJidlo OJ "
        "WHERE OJ.IDPolozkyJidelnicku = PJ.ID AND OJ.DatumCasZruseni IS NULL)) ");
    sql += forOrdering ? QStringLiteral("ORDER BY PJ.Den, MJT.kodVTerminalu")
                       : QStringLiteral("ORDER BY MJT.kodVTerminalu");
    auto q = openQuery(sql);
    const TDateTime today = Date();
    q->Parameters().ParamByName(QStringLiteral("terminal")).Value = terminalCode();
    q->Parameters().ParamByName(QStringLiteral("canteen")).Value = FTerminalProperties->canteenCode;
    q->Parameters().ParamByName(QStringLiteral("firstDay")).Value = dayOf(today);
    q->Parameters().ParamByName(QStringLiteral("lastDay")).Value
        = dayOf(today).addDays(FTerminalProperties->generateDaysAhead);
    // These two parameters exist in the text just for ordering, so they may be bound only under
    // the same condition. Both get one reading of the clock, which keeps the two tests on the same
    // moment.
    if (forOrdering) {
        const QDateTime now = momentOf(Now());
        q->Parameters().ParamByName(QStringLiteral("openFrom")).Value = now;
        q->Parameters().ParamByName(QStringLiteral("openTo")).Value = now;
    }
    q->Open();
    return q;
}

std::unique_ptr<TADOQuery> TOffLineTerminal::openDispenseTimeQuery()
{
    auto q = openQuery(
        QStringLiteral("SELECT * FROM CasovaPredvolbaVydeje WHERE Terminal = :terminal ORDER BY CasOd, CasDo"));
    q->Parameters().ParamByName(QStringLiteral("terminal")).Value = terminalCode();
    q->Open();
    return q;
}

// ---- senders

void TOffLineTerminal::sendMenuTypeDescriptions(TADOQuery* query, TAgentStatusNotificator* sn)
{
    // The count is announced before the first row and also marks the last one: of three rows, the
    // third is sent with n == count true. With no rows the opening and closing calls are still
    // made.
    const int count = query->RecordCount();
    driverInterface->beginOfMenuTypeDescriptionSending(tHandle, std::uint32_t(count));
    int n = 0;
    for (query->First(); !query->Eof(); query->Next()) {
        ++n;
        const QString description = query->FieldByName(QStringLiteral("popis")).AsString();
        if (sn)
            sn->step();
        setMessage(sn, _("Odesílání popisu typu jídla:") + QLatin1Char(' ') + description);
        driverInterface->sendMenuTypeDescriptionItem(tHandle,
            query->FieldByName(QStringLiteral("kodTypuVTerminalu")).AsInteger(), description, n == count);
    }
    driverInterface->endOfMenuTypeDescriptionSending(tHandle);
}

// The rows come from openMenuQuery and the communication must already be open. Prices are worked
// out here, row by row, so the database is still queried while the terminal is being served.
void TOffLineTerminal::sendMenu(TADOQuery* query, TAgentStatusNotificator* sn)
{
    const int count = query->RecordCount();
    driverInterface->beginOfMenuSending(tHandle, std::uint32_t(getPriceCategoryCount()), std::uint32_t(count));
    int n = 0;
    for (query->First(); !query->Eof(); query->Next()) {
        ++n;
        TDateTime day = query->FieldByName(QStringLiteral("den")).AsDateTime();
        const TField& deadlineField = query->FieldByName(QStringLiteral("prijemObjednavek_Do"));
        // An item without a deadline is sent with the value 0 and written to the log as that same
        // zero date.
        const TDateTime orderDeadline = deadlineField.IsNull() ? 0 : deadlineField.AsDateTime();
        const int index = query->FieldByName(QStringLiteral("CisloTlacitkaVTerminalu")).AsInteger();
        const int menuItem = query->FieldByName(QStringLiteral("kodVTerminalu")).AsInteger();
        const int menuType = query->FieldByName(QStringLiteral("kodTypuVTerminalu")).AsInteger();
        // The text meant for the terminal wins. The general description steps in just when it is
        // NULL; an empty text that is not NULL is sent as it is.
        const TField& terminalText = query->FieldByName(QStringLiteral("PopisNabidkyVTerminalu"));
        const QString mealText = terminalText.IsNull()
            ? query->FieldByName(QStringLiteral("PopisNabidky")).AsString()
            : terminalText.AsString();
        const QString typDennihoJidla = query->FieldByName(QStringLiteral("TypDennihoJidla")).AsString();
        const QString prices = getPricesForMenuItem(
            typDennihoJidla, day, query->FieldByName(QStringLiteral("CenaJidla_A")).AsFloat());
        // A menu type that uses the previous day's menu is sent under the following date. The
        // prices above are fetched before this shift, so an item of 31 May is priced for May
        // although the terminal gets it as 1 June.
        if (DTimeList->terminalMenuTypeUsesMenuFromPrevoiusDay(terminalCode(), menuType))
            day = day + 1;
        if (sn)
            sn->step();
        setMessage(sn, _("Odesílání položky jídelníčku:") + QLatin1Char(' ') + mealText);
        if (WriteGLog)
            GLog_Menu << DateToStr(day) + QLatin1Char(';') + typDennihoJidla + QLatin1Char(';')
                    + query->FieldByName(QStringLiteral("CisloNabidky")).AsString() + QLatin1Char(';')
                    + QString::number(menuType) + QLatin1Char(';') + QString::number(index) + QLatin1Char(';')
                    + QString::number(menuItem) + QLatin1Char(';')
                    + (deadlineField.IsNull() ? DateToStr(0) : DateToStr(CutTime(orderDeadline)))
                    + QLatin1Char(';') + mealText;
        // The driver takes button, item and type in this order, while the log line above has type,
        // button and item. All three are plain integers, so the compiler would not notice a swap.
        driverInterface->sendMenuItem(
            tHandle, day, orderDeadline, index, menuItem, menuType, mealText, prices, n == count);
    }
    driverInterface->endOfMenuSending(tHandle);
}

void TOffLineTerminal::sendDispenseTimes(TADOQuery* query, TAgentStatusNotificator* sn)
{
    const int count = query->RecordCount();
    // With no rows the whole block is skipped, including its opening and closing calls, unlike the
    // menu and menu type senders.
    if (count <= 0)
        return;
    driverInterface->beginOfDispenseTimesSending(tHandle, std::uint32_t(count));
    int n = 0;
    for (query->First(); !query->Eof(); query->Next()) {
        ++n;
        const TDateTime from = query->FieldByName(QStringLiteral("CasOd")).AsDateTime();
        const TDateTime to = query->FieldByName(QStringLiteral("CasDo")).AsDateTime();
        const int menuType = query->FieldByName(QStringLiteral("kodTypuVTerminalu")).AsInteger();
        const int sideDish1 = query->FieldByName(QStringLiteral("Priloha1")).AsInteger();
        const int sideDish2 = query->FieldByName(QStringLiteral("Priloha2")).AsInteger();
        if (sn)
            sn->step();
        setMessage(sn, _("Odesílání času výdeje:") + QLatin1Char(' ') + TimeToStr(from) + QStringLiteral(" - ")
                + TimeToStr(to));
        if (WriteGLog)
            GLog_DispenseTimes << TimeToStr(from) + QLatin1Char(';') + TimeToStr(to) + QLatin1Char(';')
                    + QString::number(menuType) + QLatin1Char(';') + QString::number(sideDish1) + QLatin1Char(';')
                    + QString::number(sideDish2);
        driverInterface->sendDispenseTime(tHandle, from, to, menuType, sideDish1, sideDish2, n == count);
    }
    driverInterface->endOfDispenseTimesSending(tHandle);
}

// Gives one price per valid category, joined by semicolons in the order of T_CisloKategorie;
// charges of 25 and 40 become 25;40. Position is the sole link between a price and its category,
// so the ordering of the query must stay.
QString TOffLineTerminal::getPricesForMenuItem(const QString& typDennihoJidla, TDateTime den, double cenaJidla)
{
    const QDate day = dayOf(den);
    // The accounting period is named by the first day of its month: a meal on 17 May is priced in
    // the period of 1 May.
    const TDateTime obdobi = EncodeDate(day.year(), day.month(), 1);
    auto q = openQuery(QStringLiteral(
        "SELECT VCK.CenovaKategorie FROM Rozdeleni R "
        "JOIN VlastnostCenoveKategorie VCK ON VCK.KodTypuRozdeleni = R.KodTypuRozdeleni "
        "AND VCK.CenovaKategorie = R.Kod "
        "WHERE R.KodTypuRozdeleni = 10 AND R.DatumVytvoreni <= :created "
        "AND (R.DatumZruseni IS NULL OR R.DatumZruseni >= :cancelled) "
        "AND VCK.PlatnostOd <= :validFrom AND (VCK.PlatnostDo IS NULL OR VCK.PlatnostDo >= :validTo) "
        "ORDER BY VCK.T_CisloKategorie"));
    // All four limits take the day of the meal, not today, so a category that starts next week
    // already counts for next week's menu.
    for (const char* name : { "created", "cancelled", "validFrom", "validTo" })
        q->Parameters().ParamByName(QLatin1String(name)).Value = day;
    q->Open();
    QStringList prices;
    for (; !q->Eof(); q->Next()) {
        // Fresh variables for each category keep one category's result out of the next. The
        // subsidy is demanded by the call but not sent.
        double charged = 0, subsidy = 0;
        TMgr_UctovaniStravy_PracovniPomer::VypocetCenyJidla_ProKategorii(connection,
            q->FieldByName(QStringLiteral("CenovaKategorie")).AsString(), obdobi, typDennihoJidla, cenaJidla,
            charged, subsidy);
        prices << FloatToStr(charged);
    }
    return prices.join(QLatin1Char(';'));
}

int TOffLineTerminal::getPriceCategoryCount()
{
    auto q = openQuery(QStringLiteral(
        "SELECT COUNT(*) AS Pocet FROM Rozdeleni WHERE KodTypuRozdeleni = 10 AND DatumVytvoreni <= :created "
        "AND (DatumZruseni IS NULL OR DatumZruseni >= :cancelled)"));
    const QDate today = dayOf(Date());
    q->Parameters().ParamByName(QStringLiteral("created")).Value = today;
    q->Parameters().ParamByName(QStringLiteral("cancelled")).Value = today;
    q->Open();
    // A COUNT without grouping returns one row even when nothing matches, so the field can be read
    // without testing for the end.
    return q->FieldByName(QStringLiteral("Pocet")).AsInteger();
}

// ---- operations

bool TOffLineTerminal::generateOrderTerminalSettings(TAgentStatusNotificator* sn, int& IDMediumCount)
{
    // Orders are read just for dispensing terminals, so this count stays 0 here and is dropped.
    int orderCount = 0;
    return generateSettings(sn, false, IDMediumCount, orderCount);
}

bool TOffLineTerminal::generateDispenseTerminalSettings(
    TAgentStatusNotificator* sn, int& IDMediumCount, int& orderCount)
{
    return generateSettings(sn, true, IDMediumCount, orderCount);
}

// Tasks 1 and 3 share one frame: everything is read before the terminal is
// spoken to, so the communication holds only the sending.
bool TOffLineTerminal::generateSettings(
    TAgentStatusNotificator* sn, bool dispensing, int& IDMediumCount, int& orderCount)
{
    TShownStatus status { sn };
    try {
        // Cleared first, so a failure before the counting leaves 0 with the caller and not the
        // numbers of an earlier run.
        IDMediumCount = 0;
        orderCount = 0;
        bool templateRequired = false;
        const bool usersSupported = driverInterface->userInformaitonsAreSupported(tHandle, templateRequired);
        const bool templatesSupported = driverInterface->templatesAreSupported(tHandle);
        int n = 0;
        std::unique_ptr<TADOQuery> menuTypes, menu, dispenseTimes, orders;
        const bool menuTypesSupported = driverInterface->menuTypeDescriptionSupported(tHandle);
        if (menuTypesSupported) {
            menuTypes = openMenuTypeQuery();
            n += menuTypes->RecordCount();
        }
        const bool menuSupported = driverInterface->menuSupported(tHandle);
        if (menuSupported) {
            // An ordering terminal gets the items open for ordering now; a dispensing terminal
            // also needs those whose ordering has closed, as they are still to be handed out.
            menu = openMenuQuery(!dispensing);
            n += menu->RecordCount();
        }
        bool dispenseTimesSupported = false;
        if (dispensing) {
            dispenseTimesSupported = driverInterface->dispenseTimesSupported(tHandle);
            if (dispenseTimesSupported) {
                dispenseTimes = openDispenseTimeQuery();
                n += dispenseTimes->RecordCount();
            }
        }
        TUserInfoList users, templates;
        if (usersSupported) {
            // Raises when the list is incomplete. As the communication is not yet open, the
            // terminal is left as it was.
            prepareUserList(sn, users, templateRequired);
            IDMediumCount = int(users.size());
            n += int(users.size());
        }
        if (templatesSupported) {
            prepareUserList(sn, templates, true);
            n += int(templates.size());
        }
        if (dispensing) {
            int orderRecordType = -1;
            if (driverInterface->ordersAreSupported(tHandle, orderRecordType)) {
                // Types 0 and 1 are read from the order table, and prepareOrders also notes the
                // pending exchange changes. Type 2 sends one record per person from the list
                // above, so it adds the persons to the progress a second time and orderCount stays
                // 0.
                if (orderRecordType == 0 || orderRecordType == 1) {
                    orders = prepareOrders(orderRecordType);
                    orderCount = orders ? orders->RecordCount() : 0;
                    n += orderCount;
                } else if (orderRecordType == 2) {
                    n += int(users.size());
                }
            }
        }
        // Building the person list drives the same progress display with its own maximum, so it is
        // set anew here. The two extra steps are the terminal setting and the clock: 2 types, 10
        // menu rows and 5 persons give 19.
        if (sn) {
            sn->setProgressCurr(0);
            sn->setProgressMax(n + 2);
        }
        setMessage(sn, _("Zahájení komunikace..."));
        status.show(3, Format(_("Generování nastavení terminálu: %s"), { terminalCode() }));
        // Stands before the inner try: if the opening itself fails, there is no communication to
        // end and the outer handler takes over directly.
        driverInterface->beginCommunication(tHandle, kReasonSending, currentConnectionString);
        try {
            if (sn)
                sn->step();
            setMessage(sn, _("Nastavení terminálu..."));
            driverInterface->sendTerminalSetting(tHandle, FTerminalProperties->terminalText);
            // The step is taken even when the clock is not to be set, because the maximum above
            // counts it in both cases.
            if (sn)
                sn->step();
            if (!FTerminalProperties->generateWithoutDateTime) {
                setMessage(sn, _("Nastavení data a času..."));
                driverInterface->sendCurrentDateTime(tHandle, Now());
            }
            if (menuTypesSupported)
                sendMenuTypeDescriptions(menuTypes.get(), sn);
            if (menuSupported)
                sendMenu(menu.get(), sn);
            if (dispenseTimesSupported)
                sendDispenseTimes(dispenseTimes.get(), sn);
            if (usersSupported)
                sendUsersInfo(0, users, sn);
            if (dispensing) {
                int orderRecordType = -1;
                // The driver is asked again, and the answer has to match the earlier one because
                // the rows were prepared for it. sendOrders accepts a null query and sends an
                // empty block.
                if (driverInterface->ordersAreSupported(tHandle, orderRecordType)) {
                    if (orderRecordType == 0 || orderRecordType == 1)
                        sendOrders(orders.get(), sn);
                    else if (orderRecordType == 2)
                        sendIDMediumOrders(users, sn);
                }
            }
            if (templatesSupported && !FTerminalProperties->notGenerateTemplates)
                sendUsersInfo(1, templates, sn);
            // Written while the communication is open, so an error here is handled like a failed
            // sending: the communication is ended and the error goes on to the outer handler.
            updateTerminalState(terminalCode(), true, false);
        } catch (...) {
            setMessage(sn, _("Ukončení komunikace..."));
            try {
                driverInterface->endCommunication(tHandle);
            } catch (const Exception&) {
                // The first failure is the one to report.
            }
            status.hide();
            throw;
        }
        setMessage(sn, _("Ukončení komunikace..."));
        // Outside the inner try, so that a failure of this call is not answered by ending the
        // communication a second time.
        driverInterface->endCommunication(tHandle);
        status.hide();
        // Comes after the communication has ended without error. Marking the exchange changes
        // earlier would lose them if the ending failed.
        generationSent();
        saveGeneratedDataLogs();
        return true;
    } catch (const Exception& e) {
        status.hide();
        try {
            updateTerminalState(terminalCode(), true, true);
        } catch (const Exception&) {
            // The state row is a trace only; the failure below is reported.
        }
        reportFailure(sn, Format(_("Chyba při generování nastavení terminálu: %s"), { terminalCode() }), e);
        return false;
    }
}

bool TOffLineTerminal::setCurrentDateTime(TAgentStatusNotificator* sn)
{
    TShownStatus status { sn };
    // True just while a communication is open that the handler would have to end. It is cleared
    // before endCommunication, so a failure of that call does not lead to a second one.
    bool begun = false;
    try {
        if (sn)
            sn->setProgressCurr(0);
        if (sn)
            sn->setProgressMessage(Format(_("Nastavení data a času terminálu: %s ..."), { terminalCode() }));
        status.show(1, QString());
        driverInterface->beginCommunication(tHandle, kReasonDateTime, currentConnectionString);
        begun = true;
        driverInterface->sendCurrentDateTime(tHandle, Now());
        begun = false;
        driverInterface->endCommunication(tHandle);
        status.hide();
        return true;
    } catch (const Exception& e) {
        if (begun) {
            try {
                driverInterface->endCommunication(tHandle);
            } catch (const Exception&) {
            }
        }
        status.hide();
        try {
            updateTerminalState(terminalCode(), true, true);
        } catch (const Exception&) {
        }
        reportFailure(sn, Format(_("Chyba při nastavení data a času terminálu: %s"), { terminalCode() }), e);
        return false;
    }
}

bool TOffLineTerminal::setOrderMenu(TAgentStatusNotificator* sn)
{
    TShownStatus status { sn };
    bool begun = false;
    try {
        // A terminal without a menu has nothing to do, which counts as success; no status is shown
        // and the state row is not touched.
        if (!driverInterface->menuSupported(tHandle))
            return true;
        auto menu = openMenuQuery(true);
        if (sn) {
            sn->setProgressCurr(0);
            // One step per menu row, which is what sendMenu reports, so the display ends full.
            sn->setProgressMax(menu->RecordCount());
        }
        setMessage(sn, _("Zahájení komunikace..."));
        status.show(3, Format(_("Nastavení objednávacího menu terminálu: %s"), { terminalCode() }));
        driverInterface->beginCommunication(tHandle, kReasonSending, currentConnectionString);
        begun = true;
        sendMenu(menu.get(), sn);
        updateTerminalState(terminalCode(), true, false);
        setMessage(sn, _("Ukončení komunikace..."));
        begun = false;
        driverInterface->endCommunication(tHandle);
        status.hide();
        return true;
    } catch (const Exception& e) {
        if (begun) {
            try {
                driverInterface->endCommunication(tHandle);
            } catch (const Exception&) {
            }
        }
        status.hide();
        try {
            updateTerminalState(terminalCode(), true, true);
        } catch (const Exception&) {
        }
        reportFailure(sn, Format(_("Chyba při nastavení menu terminálu: %s"), { terminalCode() }), e);
        return false;
    }
}
