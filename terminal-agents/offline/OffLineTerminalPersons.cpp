// The persons, the orders and the exchange changes that a terminal is sent.
#include "terminal-agents/offline/OffLineTerminal.h"

#include "agents/framework/AgentStatusNotificator.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/os/Translation.h"
#include "terminals/DispenseTimeList.h"
#include "terminals/TerminalDriverInterface.h"
#include "terminals/TerminalPropertiesInfoList.h"

#include <QDate>
#include <QHash>
#include <QThread>

#include <algorithm>

namespace {

// The binding's buffer for a template.
constexpr int kTemplateCapacity = 4096;

// Serves the log of persons; the driver gets the same permissions as plain bool values.
QString flagText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// The category's whole numbers are read as their text: a value the column
// cannot hold as a number (SQLite keeps what it is given) is an error of the
// row, never a silent 0.
int integerOf(const TField& field)
{
    // Blank text gives 0 and " 12 " gives 12. An error from the conversion stops the building of
    // the whole list, because getListOfUsersInfoForTerminal has one handler around all its rows.
    const QString text = field.AsString().trimmed();
    return text.isEmpty() ? 0 : StrToInt(text);
}

// Joins the three parts that identify an employment into one text, for instance R1|12|2024-03-01.
// The separator keeps 1 with 23 apart from 12 with 3, and the date drops any time of day. Balances
// and persons find each other through this key, so both sides must build it here.
QString employmentKey(const QString& rc, const QString& osobniCislo, TDateTime datumNastupu)
{
    return rc + QLatin1Char('|') + osobniCislo + QLatin1Char('|') + DateOf(datumNastupu).toString(Qt::ISODate);
}

// The card conditions shared by the order and the exchange queries, on the
// menu day.
const char* const kOrderTables = "FROM ObjednaneJidlo OJ "
                                 "JOIN PolozkaJidelnicku PJ ON PJ.ID = OJ.IDPolozkyJidelnicku "
                                 "JOIN MapovaniJidlaVTerminalu MJT ON MJT.TypDennihoJidla = PJ.TypDennihoJidla "
                                 "AND MJT.CisloNabidky = PJ.CisloNabidky "
                                 "JOIN PrirazeniKarty PK ON PK.RC = OJ.RC AND PK.OsobniCislo = OJ.OsobniCislo "
                                 "AND PK.DatumNastupu = OJ.DatumNastupu "
                                 "JOIN Karta KA ON KA.Kod = PK.KodKarty "
                                 "WHERE MJT.Terminal = :terminal AND PJ.KodTypuRozdeleni = 8 "
                                 "AND PJ.Refekta = :canteen AND PJ.Den >= :firstDay AND PJ.Den <= :lastDay "
                                 "AND OJ.DatumCasZruseni IS NULL "
                                 "AND PK.DatumPrideleni <= PJ.Den AND (PK.DatumVraceni IS NULL OR PK.DatumVraceni >= PJ.Den) "
                                 "AND KA.DatumPorizeni <= PJ.Den AND (KA.DatumVyrazeni IS NULL OR KA.DatumVyrazeni >= PJ.Den) "
                                 "AND (KA.Blokovana IS NULL OR KA.Blokovana <> 1) ";

// Used as the select list and, for grouped orders, as the GROUP BY list, so a column added here
// also changes what is counted together. Callers append further columns beginning with a comma, so
// the text must not end with one.
const char* const kOrderColumns = "OJ.RC, OJ.OsobniCislo, OJ.DatumNastupu, PJ.Den, MJT.kodTypuVTerminalu, "
                                  "MJT.kodVTerminalu, MJT.CisloTlacitkaVTerminalu, KA.Kod, KA.Kod2, KA.ID";

} // namespace

// ---- the person list

bool TOffLineTerminal::getListOfUsersInfoForTerminal(
    TAgentStatusNotificator* sn, TUserInfoList& list, bool withTemplates)
{
    // Becomes true just where a notifier is present, so the later hideStatus calls need no null
    // test of their own.
    bool shown = false;
    try {
        if (sn) {
            sn->setProgressCurr(0);
            setMessage(sn, _("Sestavení a otevírání dotazu se seznamem osob s přístupem k terminálu..."));
            sn->showStatus(3, false, Format(_("Sestavování seznamu osob pro terminál: %s"), { terminalCode() }));
            shown = true;
        }
        // The category numbers are cast to text so that integerOf sees what is really stored and
        // can tell a blank from something that is not a number.
        QString sql = QStringLiteral(
            "SELECT PP.RC, PP.OsobniCislo, PP.DatumNastupu, O.Prijmeni, O.Jmeno, PP.Zamestnanec, PK.KodKarty, "
            "KA.Kod2 AS KodKarty2, KA.ID AS IDKarty, VCK.ZpusobUctovani, VCK.MinimalniZustatek, "
            "CAST(VCK.T_CisloKategorie AS VARCHAR(20)) AS T_CisloKategorie, "
            "CAST(VCK.T_maxPocetPorci AS VARCHAR(20)) AS T_maxPocetPorci, "
            "CAST(VCK.MaxPocetVydejuVTerminalu AS VARCHAR(20)) AS MaxPocetVydejuVTerminalu, "
            "CAST(VCK.T_PovolitVydejBezObjedn AS VARCHAR(20)) AS T_PovolitVydejBezObjedn, "
            "CAST(VCK.T_PovolitRuseniObjednavek AS VARCHAR(20)) AS T_PovolitRuseniObjednavek, "
            "CAST(VCK.T_PovolitZmenuPoctuObjedn AS VARCHAR(20)) AS T_PovolitZmenuPoctuObjedn");
        // The template column is selected just on request. The loop below reads it under the same
        // flag, so the two conditions must change together.
        if (withTemplates)
            sql += QStringLiteral(", KA.sablona");
        // RozdeleniOsob is joined twice for each employment: R ties it to the terminal's canteen,
        // CK to the price category whose properties VCK supplies. An employment that lacks either
        // one, or a card, drops out of the list.
        sql += QStringLiteral(
            " FROM PracovniPomer PP "
            "JOIN Osoba O ON O.RC = PP.RC "
            "JOIN RozdeleniOsob R ON R.RC = PP.RC AND R.OsobniCislo = PP.OsobniCislo "
            "AND R.DatumNastupu = PP.DatumNastupu "
            "JOIN RozdeleniOsob CK ON CK.RC = PP.RC AND CK.OsobniCislo = PP.OsobniCislo "
            "AND CK.DatumNastupu = PP.DatumNastupu "
            "JOIN VlastnostCenoveKategorie VCK ON VCK.KodTypuRozdeleni = CK.KodTypuRozdeleni "
            "AND VCK.CenovaKategorie = CK.Rozdeleni "
            "JOIN PrirazeniKarty PK ON PK.RC = PP.RC AND PK.OsobniCislo = PP.OsobniCislo "
            "AND PK.DatumNastupu = PP.DatumNastupu "
            "JOIN Karta KA ON KA.Kod = PK.KodKarty "
            "WHERE R.KodTypuRozdeleni = 8 AND R.Rozdeleni = :canteen AND CK.KodTypuRozdeleni = 10 ");
        // Without this setting a person gets one record for each valid card, so two cards make two
        // records that differ in their keys.
        if (FTerminalProperties->useOnlyPrimaryKeyID)
            sql += QStringLiteral("AND PK.Primarni = 1 ");
        // A NULL end date means still valid, and both ends of each period include the day itself.
        // The ordering brings rows of the same employment and card together, which the duplicate
        // test in the loop relies on.
        sql += QStringLiteral(
            "AND PP.DatumNastupu <= :d1 AND (PP.DatumUkonceni IS NULL OR PP.DatumUkonceni >= :d2) "
            "AND R.PlatnostOd <= :d3 AND (R.PlatnostDo IS NULL OR R.PlatnostDo >= :d4) "
            "AND CK.PlatnostOd <= :d5 AND (CK.PlatnostDo IS NULL OR CK.PlatnostDo >= :d6) "
            "AND VCK.PlatnostOd <= :d7 AND (VCK.PlatnostDo IS NULL OR VCK.PlatnostDo >= :d8) "
            "AND PK.DatumPrideleni <= :t1 AND (PK.DatumVraceni IS NULL OR PK.DatumVraceni >= :t2) "
            "AND KA.DatumPorizeni <= :d9 AND (KA.DatumVyrazeni IS NULL OR KA.DatumVyrazeni >= :d10) "
            "AND (KA.Blokovana = 0 OR KA.Blokovana IS NULL) "
            "ORDER BY PP.RC, PP.OsobniCislo, PP.DatumNastupu, PK.KodKarty");
        auto persons = openQuery(sql);
        const QDate today = DateOf(Date());
        persons->Parameters().ParamByName(QStringLiteral("canteen")).Value = FTerminalProperties->canteenCode;
        // Each use of today has its own numbered parameter, d1 to d10. A further date condition in
        // the text needs this limit raised too, or its parameter stays unbound.
        for (int i = 1; i <= 10; ++i)
            persons->Parameters().ParamByName(QStringLiteral("d%1").arg(i)).Value = today;
        persons->Parameters().ParamByName(QStringLiteral("t1")).Value = today;
        persons->Parameters().ParamByName(QStringLiteral("t2")).Value = today;
        persons->Open();

        // Takes the newest period that does not lie after today, separately for each employment.
        // With periods of 1 March, 1 April and 1 June and today 10 May, the balance of 1 April is
        // used.
        auto accounts = openQuery(QStringLiteral(
            "SELECT U.rc, U.osobniCislo, U.datumNastupu, U.castka_AktualniStav FROM UcetStravnikaZaObdobi U "
            "WHERE U.obdobi = (SELECT MAX(U2.obdobi) FROM UcetStravnikaZaObdobi U2 WHERE U2.rc = U.rc "
            "AND U2.osobniCislo = U.osobniCislo AND U2.datumNastupu = U.datumNastupu AND U2.obdobi <= :today) "
            "ORDER BY U.rc, U.osobniCislo, U.datumNastupu"));
        accounts->Parameters().ParamByName(QStringLiteral("today")).Value = today;
        accounts->Open();
        // Reading the balances once into a table saves a query per person. Should a key come
        // twice, the later row replaces the earlier one.
        QHash<QString, double> balances;
        for (; !accounts->Eof(); accounts->Next())
            balances.insert(employmentKey(accounts->FieldByName(QStringLiteral("rc")).AsString(),
                                accounts->FieldByName(QStringLiteral("osobniCislo")).AsString(),
                                accounts->FieldByName(QStringLiteral("datumNastupu")).AsDateTime()),
                accounts->FieldByName(QStringLiteral("castka_AktualniStav")).AsFloat());

        if (persons->RecordCount() > 0) {
            if (sn)
                sn->setProgressMax(persons->RecordCount());
            // Points at the record added last. The list owns its records through pointers, so its
            // growth moves the pointers and not the record, and this address stays good.
            TUserInfo* last = nullptr;
            for (persons->First(); !persons->Eof(); persons->Next()) {
                // Gives other threads a turn between persons, since this loop can be long.
                QThread::yieldCurrentThread();
                if (sn)
                    sn->step();
                const QString key = persons->FieldByName(QStringLiteral("KodKarty")).AsString();
                const QString rc = persons->FieldByName(QStringLiteral("RC")).AsString();
                const QString osobniCislo = persons->FieldByName(QStringLiteral("OsobniCislo")).AsString();
                const TDateTime datumNastupu = persons->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime();
                // Overlapping validity periods can return the same card and employment more than
                // once; the first row is kept. Comparing with just the previous record is enough
                // because the query sorts by exactly these four values. The progress step comes
                // before this test, so skipped rows count as well.
                if (last && last->keyID == key && last->birthNumber == rc && last->privateNumber == osobniCislo
                    && last->initialDate == datumNastupu)
                    continue;
                auto info = std::make_unique<TUserInfo>();
                info->keyID = key;
                info->keyID2 = persons->FieldByName(QStringLiteral("KodKarty2")).AsString();
                info->IDKarty = persons->FieldByName(QStringLiteral("IDKarty")).AsInteger();
                info->birthNumber = rc;
                info->privateNumber = osobniCislo;
                info->initialDate = datumNastupu;
                info->lastName = persons->FieldByName(QStringLiteral("Prijmeni")).AsString();
                info->firstName = persons->FieldByName(QStringLiteral("Jmeno")).AsString();
                const int zamestnanec = persons->FieldByName(QStringLiteral("Zamestnanec")).AsInteger();
                // Both 1 and 2 set the flag; any other number clears it.
                info->zamestnanec = zamestnanec == 1 || zamestnanec == 2;
                info->category = integerOf(persons->FieldByName(QStringLiteral("T_CisloKategorie")));
                info->defaultOrderCount = 1;
                info->maxOrderCount = integerOf(persons->FieldByName(QStringLiteral("T_maxPocetPorci")));
                info->maxDailyDispenseCount
                    = integerOf(persons->FieldByName(QStringLiteral("MaxPocetVydejuVTerminalu")));
                const int method = persons->FieldByName(QStringLiteral("ZpusobUctovani")).AsInteger();
                const double minimum = persons->FieldByName(QStringLiteral("MinimalniZustatek")).AsFloat();
                // Accounting method 0 allows a negative credit whatever the minimum is. Method 0
                // with a minimum of 0 gives true and, below, the fixed limit of 5000; method 1
                // with a minimum of 0 gives false and a limit of 0.
                info->allowedNegativeCredit = minimum < 0 || method == 0;
                // The three permissions are stored as numbers: above zero means allowed, while a
                // blank, 0 or a negative number means not allowed.
                info->allowedDelete = integerOf(persons->FieldByName(QStringLiteral("T_PovolitRuseniObjednavek"))) > 0;
                info->allowedWithoutOrder = integerOf(persons->FieldByName(QStringLiteral("T_PovolitVydejBezObjedn"))) > 0;
                info->allowedChangeOrderCount
                    = integerOf(persons->FieldByName(QStringLiteral("T_PovolitZmenuPoctuObjedn"))) > 0;
                // An employment with no account row up to today has no entry in the table and is
                // sent with a credit of 0.
                info->credit = balances.value(employmentKey(rc, osobniCislo, datumNastupu), 0.0);
                info->negativeCreditLimit = method == 0 ? 5000.0 : minimum;
                if (withTemplates) {
                    info->loadTemplateFromFiled(persons->FieldByName(QStringLiteral("sablona")));
                    // A template of exactly 4096 bytes still passes, one of 4097 is dropped. The
                    // size goes into the log text before the template is cleared, as it could not
                    // be told afterwards. The agent result becomes 1, but the list carries on and
                    // still counts as complete.
                    if (info->templateSize() > kTemplateCapacity) {
                        // The binding would refuse the whole person; the
                        // terminal gets the person without the template.
                        if (sn) {
                            sn->setAgentResult(1);
                            sn->addToLog(Format(_("Biometrická šablona osoby %s %s (ID média %s) má %d B, terminál "
                                                  "přijme nejvýše %d B: osoba je odeslána bez šablony."),
                                { info->firstName, info->lastName, info->keyID, info->templateSize(),
                                    kTemplateCapacity }));
                        }
                        // Both the stream and the bytes have to go: the driver is handed the
                        // stream, so clearing the bytes alone would not withdraw the template.
                        info->templateStream.reset();
                        info->templateBytes.clear();
                    }
                }
                setMessage(sn, _("Osoba:") + QLatin1Char(' ') + info->firstName + QLatin1Char(' ') + info->lastName);
                // The address is taken before the move, because info is empty once the list has
                // taken the record over.
                last = info.get();
                list.push_back(std::move(info));
            }
        }
        persons->Close();
        accounts->Close();
        const bool byKey2 = FTerminalProperties->useKeyID2;
        // Puts the list in the order of the key the terminal will receive, the same choice that
        // sendUsersInfo makes. The sort is stable, so records with equal keys keep the person
        // order of the query.
        std::stable_sort(list.begin(), list.end(), [byKey2](const auto& a, const auto& b) {
            return byKey2 ? a->keyID2 < b->keyID2 : a->keyID < b->keyID;
        });
        if (shown)
            sn->hideStatus();
        return true;
    } catch (const Exception& e) {
        if (shown)
            sn->hideStatus();
        // The caller learns just true or false, so the text is kept for prepareUserList to raise
        // again. Records made before the failure stay in the list, not yet sorted by key.
        m_userListError = e.Message();
        reportFailure(sn, Format(_("Chyba při načítání seznamu seznamu osob pro terminál: %s"), { terminalCode() }), e);
        return false;
    }
}

// Turns the false of the list building into an exception, which makes generateSettings stop before
// it opens the communication.
void TOffLineTerminal::prepareUserList(TAgentStatusNotificator* sn, TUserInfoList& list, bool withTemplates)
{
    // A list that broke off part-way would leave diners out of the terminal
    // until the next generation: it is not sent, and the terminal keeps the
    // complete list it has.
    if (!getListOfUsersInfoForTerminal(sn, list, withTemplates))
        throw TOffLineTerminalException(m_userListError);
}

// Serves both person lists of generateSettings: infoType 0 for the persons, 1 for the list read
// with templates. An empty list still makes the opening and closing calls, with a count of 0.
void TOffLineTerminal::sendUsersInfo(int infoType, const TUserInfoList& list, TAgentStatusNotificator* sn)
{
    driverInterface->beginOfUserInfoSending(tHandle, infoType, std::uint32_t(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TUserInfo& u = *list[i];
        if (sn)
            sn->step();
        setMessage(sn, _("Odesílání informací o uživateli:") + QLatin1Char(' ') + u.firstName + QLatin1Char(' ')
                + u.lastName);
        // The same setting decides the sort in getListOfUsersInfoForTerminal, so the keys arrive
        // at the terminal in ascending order.
        const QString key = FTerminalProperties->useKeyID2 ? u.keyID2 : u.keyID;
        // The fields follow the order of the driver call below, except that the template appears
        // just as its size.
        if (WriteGLog)
            GLog_Users << QStringList { key, QString::number(u.IDKarty), u.firstName, u.lastName,
                QString::number(u.category), QString::number(u.defaultOrderCount),
                QString::number(u.maxOrderCount), QString::number(u.maxDailyDispenseCount),
                flagText(u.allowedNegativeCredit), flagText(u.allowedDelete), flagText(u.allowedWithoutOrder),
                flagText(u.allowedChangeOrderCount), FloatToStr(u.credit), FloatToStr(u.negativeCreditLimit),
                QString::number(u.templateSize()) }
                    .join(QLatin1Char(';'));
        // The driver borrows the template stream, which stays owned by the list. The last argument
        // marks the final person: in a list of three it is true at i = 2.
        driverInterface->sendUserInfo(tHandle, key, QString::number(u.IDKarty), u.firstName, u.lastName, u.category,
            u.defaultOrderCount, u.maxOrderCount, u.maxDailyDispenseCount, u.allowedNegativeCredit, u.allowedDelete,
            u.allowedWithoutOrder, u.allowedChangeOrderCount, u.credit, u.negativeCreditLimit,
            u.templateStream.get(), i + 1 == list.size());
    }
    driverInterface->endOfUserInfoSending(tHandle);
}

// ---- orders

void TOffLineTerminal::bindOrderConditions(TADOQuery* q)
{
    // Fills the four parameters of kOrderTables, so a query built on that text has to pass through
    // here before it is opened. The last day is included: with 0 days ahead just today's orders
    // match.
    const QDate today = DateOf(Date());
    q->Parameters().ParamByName(QStringLiteral("terminal")).Value = terminalCode();
    q->Parameters().ParamByName(QStringLiteral("canteen")).Value = FTerminalProperties->canteenCode;
    q->Parameters().ParamByName(QStringLiteral("firstDay")).Value = today;
    q->Parameters().ParamByName(QStringLiteral("lastDay")).Value
        = today.addDays(FTerminalProperties->generateDaysAhead);
}

// Type 0 gives a row per order, type 1 adds up equal orders. Two orders for the same item on one
// card are two rows with Pocet 1 in the first case and one row with Pocet 2 in the second.
std::unique_ptr<TADOQuery> TOffLineTerminal::prepareOrders(int orderRecordType)
{
    // The states are noted before the orders are read. In the reverse order, a change made between
    // the two queries would be noted and later marked delivered although the order rows did not
    // contain it; this way it waits for the next sending.
    noteExchangeOrderStates();
    // Both variants supply Pocet and Poradi, so the result has the same columns for either type.
    // Orders with a put state other than NULL or 0 are left out of what the terminal gets.
    QString sql = QStringLiteral("SELECT ") + QLatin1String(kOrderColumns)
        + (orderRecordType == 1 ? QStringLiteral(", COUNT(*) AS Pocet, 0 AS Poradi ")
                                : QStringLiteral(", 1 AS Pocet, OJ.PoradiVydani AS Poradi "))
        + QLatin1String(kOrderTables)
        + QStringLiteral("AND (OJ.StavVlozeniNaBurzu IS NULL OR OJ.StavVlozeniNaBurzu = 0) ");
    if (FTerminalProperties->useOnlyPrimaryKeyID)
        sql += QStringLiteral("AND PK.Primarni = 1 ");
    // The count needs the remaining selected columns grouped, and using the shared list keeps
    // SELECT and GROUP BY in step. Poradi is a constant here and needs no grouping.
    if (orderRecordType == 1)
        sql += QStringLiteral("GROUP BY ") + QLatin1String(kOrderColumns) + QLatin1Char(' ');
    // Keeps a person's rows for the same day and menu type next to each other, which the running
    // number in sendOrders depends on.
    sql += QStringLiteral("ORDER BY OJ.RC, OJ.OsobniCislo, OJ.DatumNastupu, PJ.Den, MJT.kodTypuVTerminalu");
    // Allowed just for type 0: the grouped query has no single PoradiVydani to sort by.
    if (orderRecordType == 0)
        sql += QStringLiteral(", OJ.PoradiVydani");
    auto q = openQuery(sql);
    bindOrderConditions(q.get());
    q->Open();
    return q;
}

// The pending exchange changes of the canteen that a full generation hands
// the terminal; they are marked delivered only once it has them.
void TOffLineTerminal::noteExchangeOrderStates()
{
    // Notes left by an earlier generation that failed before marking them must not be carried into
    // this one.
    m_pendingExchange.clear();
    auto q = openQuery(QStringLiteral(
        "SELECT OJ.ID, OJ.StavVlozeniNaBurzu, OJ.StavPrevzetiZBurzy FROM ObjednaneJidlo OJ "
        "JOIN PolozkaJidelnicku PJ ON PJ.ID = OJ.IDPolozkyJidelnicku "
        "WHERE OJ.DatumCasZruseni IS NULL AND PJ.KodTypuRozdeleni = 8 AND PJ.Refekta = :canteen "
        "AND PJ.Den >= :today AND (OJ.StavVlozeniNaBurzu IN (1, 2) OR OJ.StavPrevzetiZBurzy IN (1, 2))"));
    q->Parameters().ParamByName(QStringLiteral("canteen")).Value = FTerminalProperties->canteenCode;
    q->Parameters().ParamByName(QStringLiteral("today")).Value = DateOf(Date());
    q->Open();
    for (; !q->Eof(); q->Next()) {
        TPendingExchange p;
        p.id = q->FieldByName(QStringLiteral("ID")).AsInteger();
        const TField& put = q->FieldByName(QStringLiteral("StavVlozeniNaBurzu"));
        const TField& taken = q->FieldByName(QStringLiteral("StavPrevzetiZBurzy"));
        // NULL is kept as 0, a value that resetExchangeOrderStates passes over. An order may have
        // both states pending, and one entry then holds the two.
        p.putState = put.IsNull() ? 0 : put.AsInteger();
        p.takenState = taken.IsNull() ? 0 : taken.AsInteger();
        m_pendingExchange.push_back(p);
    }
}

void TOffLineTerminal::resetExchangeOrderStates()
{
    // Nothing is noted when the orders were not read by prepareOrders, as with an ordering
    // terminal or record type 2, so no transaction is opened for those.
    if (m_pendingExchange.empty())
        return;
    // The marks are set together or not at all; after an error all the noted changes remain
    // pending in the table.
    connection->BeginTrans();
    try {
        for (const TPendingExchange& p : m_pendingExchange) {
            // Only where the state is still the one sent: a change made since
            // waits for the next sending.
            if (p.putState == 1 || p.putState == 2)
                connection->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET StavVlozeniNaBurzu = 3 WHERE ID = ? "
                                                   "AND StavVlozeniNaBurzu = ?"),
                    { p.id, p.putState });
            // Tested apart from the put state, since one order can need both marks. If 1 was noted
            // and the row has since become 2, the condition on the old state matches nothing and
            // the 2 stays pending.
            if (p.takenState == 1 || p.takenState == 2)
                connection->Execute(QStringLiteral("UPDATE ObjednaneJidlo SET StavPrevzetiZBurzy = 3 WHERE ID = ? "
                                                   "AND StavPrevzetiZBurzy = ?"),
                    { p.id, p.takenState });
        }
        connection->CommitTrans();
    } catch (...) {
        if (connection->InTransaction())
            connection->RollbackTrans();
        throw;
    }
    // Reached just after the commit; when an update fails, the error leaves the method before this
    // line.
    m_pendingExchange.clear();
}

// Called by generateSettings once the communication has ended without error; an exception from
// here makes the generation fail.
void TOffLineTerminal::generationSent()
{
    resetExchangeOrderStates();
}

void TOffLineTerminal::sendOrders(TADOQuery* query, TAgentStatusNotificator* sn)
{
    // A null query counts as no orders. The block is still opened and closed, with a count of 0.
    const int count = query ? query->RecordCount() : 0;
    driverInterface->beginOfOrdersSending(tHandle, std::uint32_t(count));
    if (count > 0) {
        QString previousKey;
        TDateTime previousDay = 0;
        int previousType = 0;
        // Running number of a row among those with the same card, day and menu type. Two such rows
        // get 1 and 2, and a change in any of the three starts again at 1. It is counted here, not
        // taken from the Poradi column.
        int number = 0;
        int n = 0;
        for (query->First(); !query->Eof(); query->Next()) {
            ++n;
            const QString key = FTerminalProperties->useKeyID2 ? query->FieldByName(QStringLiteral("Kod2")).AsString()
                                                               : query->FieldByName(QStringLiteral("Kod")).AsString();
            const QString cardID = query->FieldByName(QStringLiteral("ID")).AsString();
            const int index = query->FieldByName(QStringLiteral("CisloTlacitkaVTerminalu")).AsInteger();
            const int menuItem = query->FieldByName(QStringLiteral("kodVTerminalu")).AsInteger();
            const int menuType = query->FieldByName(QStringLiteral("kodTypuVTerminalu")).AsInteger();
            const int menuCount = query->FieldByName(QStringLiteral("Pocet")).AsInteger();
            TDateTime day = query->FieldByName(QStringLiteral("Den")).AsDateTime();
            // The first row gets 1 because its day differs from the initial 0. The comparison uses
            // the menu day as read, so previousDay has to be stored before the shift below. Stored
            // after it, a row of the 5th would be compared with the 6th and the number would start
            // again each time.
            number = (key != previousKey || day != previousDay || menuType != previousType) ? 1 : number + 1;
            previousKey = key;
            previousDay = day;
            previousType = menuType;
            // The same shift as in sendMenu, so that an order carries the date under which the
            // terminal got its menu item.
            if (DTimeList->terminalMenuTypeUsesMenuFromPrevoiusDay(terminalCode(), menuType))
                day = day + 1;
            if (sn)
                sn->step();
            setMessage(sn, _("Odesílání objednávky:") + QLatin1Char(' ') + key + QStringLiteral(" - ") + DateToStr(day)
                    + QStringLiteral(" - ") + QString::number(menuType) + QLatin1Char(',') + QString::number(menuItem));
            if (WriteGLog)
                GLog_Orders << QStringList { key, cardID, DateToStr(day), QString::number(index),
                    QString::number(menuType), QString::number(menuItem), QString::number(menuCount),
                    QString::number(number) }
                                   .join(QLatin1Char(';'));
            // Button, item, type, count and running number are all integers in a row, and the log
            // line above lists type before item, so the order here needs care when changed.
            driverInterface->sendOrder(
                tHandle, key, cardID, index, menuItem, menuType, menuCount, number, day, n == count);
        }
    }
    driverInterface->endOfOrdersSending(tHandle);
}

// For record type 2 the terminal gets one record per listed person. The meal fields and both
// counts are -1, so a record tells just the card and today's date. The persons were counted once
// more in the progress maximum, which the steps here use up.
void TOffLineTerminal::sendIDMediumOrders(const TUserInfoList& list, TAgentStatusNotificator* sn)
{
    driverInterface->beginOfOrdersSending(tHandle, std::uint32_t(list.size()));
    // Read once, so that all records carry the same day even when the sending runs past midnight.
    const TDateTime today = Date();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TUserInfo& u = *list[i];
        const QString key = FTerminalProperties->useKeyID2 ? u.keyID2 : u.keyID;
        if (sn)
            sn->step();
        setMessage(sn, _("Odesílání objednávky:") + QLatin1Char(' ') + key + QStringLiteral(" - ") + DateToStr(today)
                + QStringLiteral(" - ") + QStringLiteral("-1") + QLatin1Char(',') + QStringLiteral("-1"));
        driverInterface->sendOrder(
            tHandle, key, QString::number(u.IDKarty), -1, -1, -1, -1, -1, today, i + 1 == list.size());
    }
    driverInterface->endOfOrdersSending(tHandle);
}

// ---- exchange orders

bool TOffLineTerminal::updateExchangeOrders(TAgentStatusNotificator* sn)
{
    // These two flags tell the handler what there is to undo: a status on display and an open
    // communication.
    bool shown = false;
    bool begun = false;
    try {
        // A terminal without this function is no failure; the method returns before a query is
        // built or the state row is touched.
        if (!driverInterface->exchangeOrdersAreSupported(tHandle))
            return true;
        // The order's own ID needs an alias because the shared columns already contain the card's
        // ID under that name. It is what the marking of delivered changes goes by.
        QString sql = QStringLiteral("SELECT ") + QLatin1String(kOrderColumns)
            + QStringLiteral(", 1 AS Pocet, OJ.ID AS IDObjednavky, OJ.PoradiVydani AS Poradi, OJ.StavVlozeniNaBurzu, "
                             "OJ.StavPrevzetiZBurzy ")
            + QLatin1String(kOrderTables)
            + QStringLiteral("AND (OJ.StavVlozeniNaBurzu IN (1, 2) OR OJ.StavPrevzetiZBurzy IN (1, 2)) ");
        if (FTerminalProperties->useOnlyPrimaryKeyID)
            sql += QStringLiteral("AND PK.Primarni = 1 ");
        sql += QStringLiteral(
            "ORDER BY OJ.RC, OJ.OsobniCislo, OJ.DatumNastupu, PJ.Den, MJT.kodTypuVTerminalu, OJ.PoradiVydani");
        auto q = openQuery(sql);
        bindOrderConditions(q.get());
        q->Open();
        // With no pending change the terminal is not contacted at all, and its state row keeps the
        // time of the last real sending.
        if (q->RecordCount() <= 0)
            return true;
        if (sn) {
            sn->setProgressCurr(0);
            sn->setProgressMax(q->RecordCount());
            setMessage(sn, _("Zahájení komunikace..."));
            sn->showStatus(3, false, Format(_("Aktualizace objednávek burzy v terminálu: %s"), { terminalCode() }));
            shown = true;
        }
        driverInterface->beginCommunication(tHandle, kReasonSending, currentConnectionString);
        // Set after the opening has succeeded, so a failed opening is not followed by an attempt
        // to end it.
        begun = true;
        sendExchangeOrders(q.get(), sn);
        updateTerminalState(terminalCode(), true, false);
        setMessage(sn, _("Ukončení komunikace..."));
        // Cleared before the call, so that an error raised by the ending itself does not make the
        // handler end the communication again.
        begun = false;
        driverInterface->endCommunication(tHandle);
        if (shown)
            sn->hideStatus();
        return true;
    } catch (const Exception& e) {
        // The communication is ended before the failure is recorded and reported. An error from
        // the ending is swallowed, so that the log shows the one that came first.
        if (begun) {
            try {
                driverInterface->endCommunication(tHandle);
            } catch (const Exception&) {
            }
        }
        if (shown)
            sn->hideStatus();
        try {
            updateTerminalState(terminalCode(), true, true);
        } catch (const Exception&) {
        }
        reportFailure(sn, Format(_("Chyba při akrualizaci objednávek burzy v terminálu: %s"), { terminalCode() }), e);
        return false;
    }
}

// Unlike a full generation, which marks the changes in one go at the end, this marks each change
// as soon as the driver has accepted it.
void TOffLineTerminal::sendExchangeOrders(TADOQuery* query, TAgentStatusNotificator* sn)
{
    const int count = query->RecordCount();
    driverInterface->beginOfExchangeOrdersSending(tHandle, std::uint32_t(count));
    int n = 0;
    for (query->First(); !query->Eof(); query->Next()) {
        ++n;
        const QString key = FTerminalProperties->useKeyID2 ? query->FieldByName(QStringLiteral("Kod2")).AsString()
                                                           : query->FieldByName(QStringLiteral("Kod")).AsString();
        const QString cardID = query->FieldByName(QStringLiteral("ID")).AsString();
        const int index = query->FieldByName(QStringLiteral("CisloTlacitkaVTerminalu")).AsInteger();
        const int menuItem = query->FieldByName(QStringLiteral("kodVTerminalu")).AsInteger();
        const int menuType = query->FieldByName(QStringLiteral("kodTypuVTerminalu")).AsInteger();
        // The order's number is taken from the stored PoradiVydani. It cannot be counted here as
        // in sendOrders, because the query returns just the changed orders and not all the orders
        // of the day.
        const int order = query->FieldByName(QStringLiteral("Poradi")).AsInteger();
        TDateTime day = query->FieldByName(QStringLiteral("Den")).AsDateTime();
        if (DTimeList->terminalMenuTypeUsesMenuFromPrevoiusDay(terminalCode(), menuType))
            day = day + 1;
        const int orderID = query->FieldByName(QStringLiteral("IDObjednavky")).AsInteger();
        const TField& put = query->FieldByName(QStringLiteral("StavVlozeniNaBurzu"));
        const int putState = put.IsNull() ? 0 : put.AsInteger();
        // Put state 1 or 2 means the order has to leave the terminal. The query lets in just rows
        // with a pending state, so any other row is here for its taken state and is added: put 1
        // deletes, put NULL with taken 2 adds.
        const bool deleteOrder = putState == 1 || putState == 2;
        if (sn)
            sn->step();
        setMessage(sn, _("Odesílání objednávky:") + QLatin1Char(' ') + key + QStringLiteral(" - ") + DateToStr(day)
                + QStringLiteral(" - ") + QString::number(menuType) + QLatin1Char(',') + QString::number(menuItem));
        const bool taken = driverInterface->sendExchangeOrder(
            tHandle, key, cardID, index, menuItem, menuType, 1, order, day, deleteOrder, n == count);
        // Marks the change as delivered at once. This path opens no transaction around the rows,
        // so changes accepted before a later error keep their mark and are not sent again. A
        // refused one stays pending and is selected at the next run.
        if (taken) {
            connection->Execute(deleteOrder
                    ? QStringLiteral("UPDATE ObjednaneJidlo SET StavVlozeniNaBurzu = 3 WHERE ID = ?")
                    : QStringLiteral("UPDATE ObjednaneJidlo SET StavPrevzetiZBurzy = 3 WHERE ID = ?"),
                { orderID });
            if (sn)
                sn->addToLog(deleteOrder ? Format(_("   objednávka %d byla smazána z terminálu"), { orderID })
                                         : Format(_("   objednávka %d byla doplněna do terminálu"), { orderID }));
        } else if (sn) {
            sn->addToLog(deleteOrder ? Format(_("   nelze smazat objednávku %d z terminálu!"), { orderID })
                                     : Format(_("   nelze doplnit objednávku %d do terminálu!"), { orderID }));
        }
    }
    driverInterface->endOfExchangeOrdersSending(tHandle);
}
