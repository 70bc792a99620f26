/*
 * Completes a terminal's pick-up with what the database knows about it, answers whether it may be
 * dispensed, and converts it to and from a spool line. FindWorkingRelationship fills in the person
 * from the card, and RemapApplicationMenuItem fills in the application's meal from the terminal's
 * codes. ValidOrderExists binds the fields of both, CanDispenseWithoutOrder and getUserCredit
 * those of the person, so these must be filled first. Each look-up runs on the caller's
 * connection, which the record does not keep.
 */
#include "terminal-agents/online/OnLineHistoryPendingRecord.h"

#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/Parameters.h"
#include "terminal-agents/online/TerminalSettings.h"

#include <QStringList>
#include <QUrl>

#include <cmath>

namespace {

// The fuzz entry and the dispatch tests run the handlers without a database;
// the first look-up then fails like any database error.
TADOConnection* required(TADOConnection* connection)
{
    if (!connection)
        throw TOnLinePendingRecordException(QStringLiteral("Není otevřeno spojení k databázi!"));
    return connection;
}

// Puts the cause's message on a second line after a carriage return, so the caller sees both what
// was being done and why it failed.
[[noreturn]] void rethrowWith(const QString& text, const std::exception& cause)
{
    throw TOnLinePendingRecordException(text + QLatin1Char('\r') + ExceptionMessage(cause));
}

// Binds the date without its time, for columns that are compared by whole days.
QVariant dayValue(TDateTime value)
{
    return QVariant(DateOf(value));
}

QVariant momentValue(TDateTime value)
{
    return QVariant(QDateTimeFromDateTime(value));
}

void bind(TADOQuery& q, const char* name, const QVariant& value)
{
    q.Parameters().ParamByName(QString::fromLatin1(name)).Value = value;
}

// A working relationship is identified by three values together: RC, OsobniCislo and the entry
// date. The queries using this must name them :rc, :oc and :dn.
void bindRelation(TADOQuery& q, const TOnLinePendingRecord& r)
{
    bind(q, "rc", r.RC);
    bind(q, "oc", r.OsobniCislo);
    bind(q, "dn", dayValue(r.DatumNastupu));
}

} // namespace

TOnLinePendingRecord::TOnLinePendingRecord(bool _isOrderRec, const QString& _inTerminalID, const QString& _keyID,
                                           int _menuItem, int _menuType, int _menuCount, TDateTime _day,
                                           TDateTime _timeStamp, int _overrideSameMealType, bool _successful,
                                           const QString& _RC, const QString& _OsobniCislo, TDateTime _DatumNastupu,
                                           const QString& _Jmeno, const QString& _Prijmeni,
                                           const QString& _appMenuType, int _appMenuItem)
    : TPendingRecord(_isOrderRec, _inTerminalID, _keyID, _menuItem, _menuType, _menuCount, _day, _timeStamp,
                     _overrideSameMealType, _successful),
      RC(_RC), OsobniCislo(_OsobniCislo), DatumNastupu(_DatumNastupu), Jmeno(_Jmeno),
      Prijmeni(_Prijmeni), appMenuType(_appMenuType), appMenuItem(_appMenuItem)
{
}

// Time stamps are fractions of a day in floating point, so they are compared with a tolerance:
// half a millisecond apart is equal, two milliseconds apart is not. The other members have to
// match exactly.
bool TOnLinePendingRecord::Equal(const TOnLinePendingRecord& o) const
{
    return isOrderRec == o.isOrderRec && inTerminalID == o.inTerminalID && keyID == o.keyID &&
           menuItem == o.menuItem && menuType == o.menuType && menuCount == o.menuCount && day == o.day &&
           std::fabs(timeStamp - o.timeStamp) * MSecsPerDay < 1.0 &&
           overrideSameMealType == o.overrideSameMealType && successful == o.successful && RC == o.RC &&
           OsobniCislo == o.OsobniCislo && DatumNastupu == o.DatumNastupu && Jmeno == o.Jmeno &&
           Prijmeni == o.Prijmeni && appMenuType == o.appMenuType && appMenuItem == o.appMenuItem;
}

QString TOnLinePendingRecord::spoolText() const
{
    // Percent-encoding turns a tab into %09 and a line feed into %0A, so no name can break the
    // field or line structure. The result is plain ASCII, so Latin-1 loses nothing.
    const auto enc = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    // Eight fields joined by tabs, in the order that fromSpoolText reads them. The entry date is
    // written as a whole day number, so a time of day in it is not kept.
    return QStringList { getTextRecord(), enc(RC), enc(OsobniCislo), QString::number(std::floor(DatumNastupu), 'f', 0),
                         enc(Jmeno), enc(Prijmeni), enc(appMenuType), QString::number(appMenuItem) }
        .join(QLatin1Char('\t'));
}

TOnLinePendingRecord TOnLinePendingRecord::fromSpoolText(const QString& text)
{
    const QStringList f = text.split(QLatin1Char('\t'));
    bool dayOk = false, itemOk = false;
    // With a wrong number of fields nothing is converted and both flags stay false, so the one
    // check below catches a bad count as well as a bad number.
    const double entry = f.size() == 8 ? f[3].toDouble(&dayOk) : 0;
    const int item = f.size() == 8 ? f[7].toInt(&itemOk) : 0;
    if (!dayOk || !itemOk)
        throw TOnLinePendingRecordException(QStringLiteral("Chybný formát záznmu!") + QLatin1Char('\r') + text);
    const auto dec = [](const QString& v) { return QUrl::fromPercentEncoding(v.toLatin1()); };
    TOnLinePendingRecord r;
    // Assigns only the base part, parsed from the first field; the person and the application's
    // meal follow from the other seven.
    static_cast<TPendingRecord&>(r) = TPendingRecord(f[0]);
    r.RC = dec(f[1]);
    r.OsobniCislo = dec(f[2]);
    r.DatumNastupu = entry;
    r.Jmeno = dec(f[4]);
    r.Prijmeni = dec(f[5]);
    r.appMenuType = dec(f[6]);
    r.appMenuItem = item;
    return r;
}

bool TOnLinePendingRecord::FindWorkingRelationship(TADOConnection* connection, const TTerminalSettings& settings)
{
    return FindWorkingRelationship(connection, settings.FUseKeyID2);
}

// Finds who held the card at the time of the pick-up. False means that no unblocked, assigned card
// matches, and the person fields then keep their values; a database error is thrown instead.
bool TOnLinePendingRecord::FindWorkingRelationship(TADOConnection* connection, bool useKeyId2)
{
    try {
        // A record without a time stamp is judged by its day, which as a moment means midnight at
        // its start.
        const TDateTime moment = timeStamp != 0 ? timeStamp : day;
        // The column name goes into the SQL text because it cannot be bound. It is one of two
        // literals, while the card number itself is bound.
        const QString code = useKeyId2 ? QStringLiteral("k.Kod2") : QStringLiteral("k.Kod");
        TADOQuery q;
        q.setConnection(required(connection));
        // The card number is tried as read, in upper case and in lower case, so a reader sending
        // 1234abcd finds a stored 1234ABCD even where comparison is case-sensitive. If several
        // assignments match, the one that began first is used.
        q.SQL().Add(QStringLiteral(
            "select p.RC, p.OsobniCislo, p.DatumNastupu, o.Jmeno, o.Prijmeni "
            "from PrirazeniKarty p join Karta k on k.Kod = p.KodKarty join Osoba o on o.RC = p.RC "
            "where (k.Blokovana is null or k.Blokovana = 0) "
            "and (%1 = :asRead or %1 = :upper or %1 = :lower) "
            "and p.DatumPrideleni <= :moment and (p.DatumVraceni is null or p.DatumVraceni >= :day) "
            "order by p.DatumPrideleni")
                        .arg(code));
        bind(q, "asRead", keyID);
        bind(q, "upper", keyID.toUpper());
        bind(q, "lower", keyID.toLower());
        bind(q, "moment", momentValue(moment));
        // The return date is compared with the start of the day. For a pick-up at 12:00, a card
        // returned at 08:00 the same day still counts, while one assigned at 12:30 does not yet.
        bind(q, "day", momentValue(std::floor(moment)));
        q.Open();
        if (q.Eof())
            return false;
        RC = q.FieldByName(QStringLiteral("RC")).AsString();
        OsobniCislo = q.FieldByName(QStringLiteral("OsobniCislo")).AsString();
        DatumNastupu = q.FieldByName(QStringLiteral("DatumNastupu")).AsDateTime();
        Jmeno = q.FieldByName(QStringLiteral("Jmeno")).AsString();
        Prijmeni = q.FieldByName(QStringLiteral("Prijmeni")).AsString();
        return true;
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Chyba při hledání pracovního poměru podle identifikačního média!"), e);
    }
}

void TOnLinePendingRecord::RemapApplicationMenuItem(TADOConnection* connection)
{
    try {
        // Type -1 means that the terminal sent no menu type, so the time of the pick-up decides.
        // The result stays in the record and is used by the query below.
        if (menuType == -1)
            menuType = getTerminalMenuTypeByTime(connection, timeStamp);
        TADOQuery q;
        q.setConnection(required(connection));
        q.SQL().Add(QStringLiteral("select TypDennihoJidla, CisloNabidky from MapovaniJidlaVTerminalu "
                                   "where Terminal = :terminal and KodTypuVTerminalu = :type "
                                   "and KodVTerminalu = :item"));
        bind(q, "terminal", inTerminalID);
        bind(q, "type", menuType);
        bind(q, "item", menuItem);
        q.Open();
        // A missing mapping is an error, not a false result. The exception is caught below and
        // leaves with the terminal's number added in front.
        if (q.Eof())
            throw TOnLinePendingRecordException(
                QStringLiteral("Nenalezen záznam mapování jídla pro typ %1 a položku %2!").arg(menuType).arg(menuItem));
        appMenuType = q.FieldByName(QStringLiteral("TypDennihoJidla")).AsString();
        appMenuItem = q.FieldByName(QStringLiteral("CisloNabidky")).AsInteger();
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Cyba při hledání mapování jídla v terminálu %1!").arg(inTerminalID), e);
    }
}

int TOnLinePendingRecord::getTerminalMenuTypeByTime(TADOConnection* connection, TDateTime time)
{
    // Only the time of day counts, in whole milliseconds, both ends
    // included; no preset runs across midnight. In the order of the
    // terminal lists, so the first match is the same on every engine.
    const int at = TimeOf(time).msecsSinceStartOfDay();
    TADOQuery q;
    q.setConnection(required(connection));
    q.SQL().Add(QStringLiteral("select CasOd, CasDo, KodTypuVTerminalu from CasovaPredvolbaVydeje "
                               "where Terminal = :terminal order by CasOd, CasDo"));
    bind(q, "terminal", inTerminalID);
    q.Open();
    // With a preset from 10:30 to 13:00, a pick-up at exactly 13:00:00.000 matches and one a
    // millisecond later does not. Where two presets share a boundary, the one that starts earlier
    // wins.
    for (q.First(); !q.Eof(); q.Next()) {
        const int from = TimeOf(q.FieldByName(QStringLiteral("CasOd")).AsDateTime()).msecsSinceStartOfDay();
        const int to = TimeOf(q.FieldByName(QStringLiteral("CasDo")).AsDateTime()).msecsSinceStartOfDay();
        if (from <= at && at <= to)
            return q.FieldByName(QStringLiteral("KodTypuVTerminalu")).AsInteger();
    }
    // There is no default type: a time outside the presets ends in an exception, which
    // RemapApplicationMenuItem wraps with its own text.
    throw TOnLinePendingRecordException(QStringLiteral("Nenalezena čacová předvolba výdeje terminálu %1 pro čas %2!")
                                            .arg(inTerminalID, TimeToStr(time)));
}

// Tells whether the person has enough open orders for this meal, in this canteen and on this day.
bool TOnLinePendingRecord::ValidOrderExists(TADOConnection* connection, const TTerminalSettings& settings)
{
    try {
        TADOQuery q;
        q.setConnection(required(connection));
        // An order counts only while it is not cancelled, has no pick-up linked to it, has not
        // been dispensed and has StavVlozeniNaBurzu empty or 0.
        q.SQL().Add(QStringLiteral(
            "select count(*) as Pocet from ObjednaneJidlo o join PolozkaJidelnicku p on p.ID = o.IDPolozkyJidelnicku "
            "where o.RC = :rc and o.OsobniCislo = :oc and o.DatumNastupu = :dn "
            "and o.DatumCasZruseni is null and o.IDPuvodnihoOdberu is null and o.DatumCasVydani is null "
            "and (o.StavVlozeniNaBurzu is null or o.StavVlozeniNaBurzu = 0) "
            "and p.Refekta = :canteen and p.Den = :day and p.TypDennihoJidla = :type and p.CisloNabidky = :item"));
        bindRelation(q, *this);
        bind(q, "canteen", settings.FCanteenCode);
        bind(q, "day", dayValue(day));
        bind(q, "type", appMenuType);
        bind(q, "item", appMenuItem);
        q.Open();
        // The orders have to cover all portions: with menuCount 2, a single open order gives
        // false.
        return q.FieldByName(QStringLiteral("Pocet")).AsInteger() >= menuCount;
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Chyba při hledání planých objednávek!"), e);
    }
}

bool TOnLinePendingRecord::CanDispenseWithoutOrder(TADOConnection* connection, const TTerminalSettings&)
{
    try {
        TADOQuery q;
        q.setConnection(required(connection));
        // Both the person's assignment and the price category's property must be valid on the
        // record's day; an empty PlatnostDo means no end. If several pairs qualify, the first in
        // order of their start dates decides, even when a later one would allow the pick-up.
        q.SQL().Add(QStringLiteral(
            "select v.T_PovolitVydejBezObjedn from RozdeleniOsob r join VlastnostCenoveKategorie v "
            "on v.KodTypuRozdeleni = r.KodTypuRozdeleni and v.CenovaKategorie = r.Rozdeleni "
            "where r.RC = :rc and r.OsobniCislo = :oc and r.DatumNastupu = :dn and r.KodTypuRozdeleni = 10 "
            "and r.PlatnostOd <= :day1 and (r.PlatnostDo is null or r.PlatnostDo >= :day2) "
            "and v.PlatnostOd <= :day3 and (v.PlatnostDo is null or v.PlatnostDo >= :day4) "
            "order by r.PlatnostOd, v.PlatnostOd"));
        bindRelation(q, *this);
        // The four names carry the same day, one for each end of the two validity ranges.
        for (const char* name : {"day1", "day2", "day3", "day4"})
            bind(q, name, dayValue(day));
        q.Open();
        if (q.Eof())
            return false;
        const TField& f = q.FieldByName(QStringLiteral("T_PovolitVydejBezObjedn"));
        // An empty permission counts as a refusal, as does having no matching row at all.
        return !f.IsNull() && f.AsInteger() != 0;
    } catch (const std::exception& e) {
        rethrowWith(QStringLiteral("Chyba při hledání planých objednávek!"), e);
    }
}

// Returns the balance of the latest period on record for the person, or 0 when there is none.
// Unlike the other look-ups it adds no text of its own to a database error, which reaches the
// caller as thrown.
double TOnLinePendingRecord::getUserCredit(TADOConnection* connection)
{
    TADOQuery q;
    q.setConnection(required(connection));
    q.SQL().Add(QStringLiteral(
        "select castka_AktualniStav from UcetStravnikaZaObdobi "
        "where rc = :rc and osobniCislo = :oc and datumNastupu = :dn and obdobi = "
        "(select max(obdobi) from UcetStravnikaZaObdobi where rc = :rc2 and osobniCislo = :oc2 and datumNastupu = :dn2) "
        "order by rc, osobniCislo, datumNastupu"));
    bindRelation(q, *this);
    // The inner query looks for the latest period of the same person, so its three parameters
    // repeat the values bound above. If they differed, the period could come from someone else's
    // account.
    bind(q, "rc2", RC);
    bind(q, "oc2", OsobniCislo);
    bind(q, "dn2", dayValue(DatumNastupu));
    q.Open();
    if (q.Eof())
        return 0;
    return q.FieldByName(QStringLiteral("castka_AktualniStav")).AsFloat();
}
