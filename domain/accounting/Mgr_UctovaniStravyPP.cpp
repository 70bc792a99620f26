/*
 * Settles the meals of one employment for one month, and holds the queries around it: periods,
 * categories, balances, order limits, ordering and serving windows, menus, working days and a
 * debug log. Proved_Vyuctovani opens the transaction and calls settle, which imports claims, finds
 * the category, matches the charges in PohybNaUctu to orders and pick-ups, assigns the subsidies
 * anew and writes the account row. That order is needed, since subsidies build on the charges and
 * claims, and the account sums the movements. The movement writers share a queue and a counted-on
 * ID, both reset at each attempt. Many failures of single statements become text blocks instead of
 * ending the settlement.
 */
#include "Mgr_UctovaniStravyPP.h"

#include "database/DBLog.h"
#include "database/DBPlatform.h"
#include "database/DBStructureFile.h"
#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "domain/accounting/ListPohyby.h"
#include "domain/accounting/ReadQuery.h"
#include "domain/accounting/VlastnostCenoveKategorie.h"
#include "foundation/GDatutil.h"
#include "foundation/GNumbers.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/data/Parameters.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

const QString kAplikace = QStringLiteral("REFEKTA");
// The KodTypuRozdeleni that the menu, its items and the ordering rules carry together with a
// Refekta.
constexpr int kTypRefekty = 8;
constexpr int kTypCenoveKategorie = 10;

using TParams = std::initializer_list<std::pair<const char*, QVariant>>;

std::unique_ptr<TADOQuery> openQuery(TADOConnection* connection, const QString& sql, TParams params = {})
{
    return OpenReadOnlyQuery(connection, sql, params);
}

// The day as a literal of the connection's SQL dialect, with the time cut off, for pasting into a
// statement's text. Texts such as RC are not pasted but stay parameters.
QString day(TADOConnection* connection, TDateTime value)
{
    return DB_DateToSQLConst(*connection, false, CutTime(value));
}

QString moment(TADOConnection* connection, TDateTime value)
{
    return DB_DateTimeToSQLConst(*connection, false, value);
}

// The employment of the row alias, its entry day as a literal.
QString employment(TADOConnection* connection, const QString& alias, TDateTime datumNastupu)
{
    // An empty alias gives bare column names: "o" leads to (o.RC = :RC), an empty one to (RC =
    // :RC). The caller has to bind RC and OsobniCislo; the entry day already stands in the text.
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("(%1RC = :RC) and (%1OsobniCislo = :OsobniCislo) and (%1DatumNastupu = %2)")
        .arg(a, day(connection, datumNastupu));
}

// Valid on the day: starts on it or before, ends on it or later or never.
QString validOn(TADOConnection* connection, const QString& alias, TDateTime den)
{
    const QString d = day(connection, den);
    return QStringLiteral("(%1.PlatnostOd <= %2) and ((%1.PlatnostDo >= %2) or (%1.PlatnostDo is null))")
        .arg(alias, d);
}

// The value for null is the caller's choice: 0 suits counts and flags, while Get_PravidloDotace
// passes 22.
int intOf(const TField& f, int none = 0)
{
    return f.IsNull() ? none : f.AsInteger();
}

double floatOf(const TField& f)
{
    return f.IsNull() ? 0 : f.AsFloat();
}

// The time of day of a value, as a fraction of a day.
double timeOfDay(TDateTime value)
{
    // Noon gives 0.5, so the result can be added straight to a day value.
    return TimeOf(value).msecsSinceStartOfDay() / MSecsPerDay;
}

int weekday(TDateTime value)
{
    return DateOf(value).dayOfWeek(); // 1 Monday ... 7 Sunday
}

} // namespace

// ---------------------------------------------------------------- periods

bool JeUzavreneObdobi(TADOConnection* _connection, TDateTime _den)
{
    // A day that lies in no period counts as not closed. The last day of a period belongs to it.
    TWaitCursor wait;
    const QString d = day(_connection, _den);
    auto q = openQuery(_connection,
        QStringLiteral("select Uzavreno from Obdobi where (aplikace = :aplikace) and (pocatekObdobi <= %1) and "
                       "(konecObdobi >= %1)")
            .arg(d),
        { { "aplikace", kAplikace } });
    return !q->IsEmpty() && intOf(q->FieldByName(QStringLiteral("Uzavreno"))) != 0;
}

// True when a closed period shares at least one day with the interval, both ends included. With
// January closed, the interval from 31 January to 5 February gives true, the one from 1 February
// gives false.
bool JeUzavreneObdobiVIntervalu(TADOConnection* _connection, TDateTime _od, TDateTime _do)
{
    TWaitCursor wait;
    auto q = openQuery(_connection,
        QStringLiteral("select count(*) as Pocet from Obdobi where (aplikace = :aplikace) and (pocatekObdobi <= %1) "
                       "and (konecObdobi >= %2) and (Uzavreno <> 0)")
            .arg(day(_connection, _do), day(_connection, _od)),
        { { "aplikace", kAplikace } });
    return intOf(q->FieldByName(QStringLiteral("Pocet"))) > 0;
}

// The oldest open period that no closed one follows. With January closed, February open, March
// closed, April and May open, the result is April: February stays untouched because March after it
// is closed. 0 means that there is none.
TDateTime Get_PocatekPrvnihoOtevrenehoObdobi(TADOConnection* _connection)
{
    auto q = openQuery(_connection,
        QStringLiteral("select min(o.pocatekObdobi) as Pocatek from Obdobi o where (o.aplikace = :aplikace) and "
                       "(o.Uzavreno = 0) and not exists (select * from Obdobi z where (z.aplikace = o.aplikace) and "
                       "(z.Uzavreno <> 0) and (z.pocatekObdobi > o.pocatekObdobi))"),
        { { "aplikace", kAplikace } });
    const TField& f = q->FieldByName(QStringLiteral("Pocatek"));
    return f.IsNull() ? 0 : CutTime(f.AsDateTime());
}

// ---------------------------------------------------------------- category

void Get_RozdeleniOsobyKDatu(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime _den, TDateTime DatumNastupu, QString& cenovaKategorie)
{
    // Looks for a membership valid at some time between _den and the end of that month, not just
    // on _den. Asked for 1 March, a category that begins on 10 March is found. If the category
    // changes within the month, the one with the earliest start is taken for the whole of it.
    auto q = openQuery(_connection,
        QStringLiteral("select Rozdeleni from RozdeleniOsob where (RC = :RC) and (OsobniCislo = :OsobniCislo) and "
                       "(DatumNastupu = :DatumNastupu) and (KodTypuRozdeleni = %1) and (PlatnostOd <= :Konec) and "
                       "((PlatnostDo >= :Den) or (PlatnostDo is null)) order by PlatnostOd")
            .arg(kTypCenoveKategorie),
        { { "RC", RC }, { "OsobniCislo", OsobniCislo }, { "DatumNastupu", DateOf(CutTime(DatumNastupu)) },
            { "Konec", DateOf(LastDayOfMonth(_den)) }, { "Den", DateOf(CutTime(_den)) } });
    // An employment without a category gives an empty text, which the callers test for.
    cenovaKategorie = q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("Rozdeleni")).AsString();
}

int Get_PravidloDotace(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime _den)
{
    // Unlike Get_RozdeleniOsobyKDatu this asks for the very day: both the membership and the
    // category's properties must be valid on _den.
    auto q = openQuery(_connection,
        QStringLiteral("select v.PravidloDotace from VlastnostCenoveKategorie v, RozdeleniOsob r where "
                       "(v.KodTypuRozdeleni = r.KodTypuRozdeleni) and (v.CenovaKategorie = r.Rozdeleni) and "
                       "(r.KodTypuRozdeleni = %1) and %2 and %3 and %4 order by r.PlatnostOd, v.PlatnostOd")
            .arg(kTypCenoveKategorie)
            .arg(employment(_connection, QStringLiteral("r"), DatumNastupu), validOn(_connection, QStringLiteral("r"), _den),
                validOn(_connection, QStringLiteral("v"), _den)),
        { { "RC", RC }, { "OsobniCislo", OsobniCislo } });
    // A missing row and a null rule both give 22, a value for which PriradDotace has no case, so
    // no subsidy follows from it.
    return q->IsEmpty() ? 22 : intOf(q->FieldByName(QStringLiteral("PravidloDotace")), 22);
}

// The order of goods among the meal types for subsidies. A missing type "ZB" is an exception,
// while a null order counts as 0.
int Get_PoradiProDotaci_Zbozi(TADOConnection* _connection)
{
    auto q = openQuery(_connection, QStringLiteral("select poradiProDotaci from TypDennihoJidla where Kod = :kod"),
        { { "kod", QStringLiteral("ZB") } });
    if (q->IsEmpty())
        throw Exception(QStringLiteral("Nelze zjistit pořadí pro dotaci pro typ denního jídla zboží."));
    return intOf(q->FieldByName(QStringLiteral("poradiProDotaci")));
}

// ---------------------------------------------------------------- accounts

TDateTime Get_PosledniObdobiUctu(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu)
{
    // The newest period with an account row, or 0 for an employment that has none yet. The maximum
    // of no rows comes back as one row with null, so the field can be read without a test for an
    // empty result.
    auto q = openQuery(_connection,
        QStringLiteral("select max(obdobi) as Posledni from UcetStravnikaZaObdobi where %1")
            .arg(employment(_connection, {}, DatumNastupu)),
        { { "RC", RC }, { "OsobniCislo", OsobniCislo } });
    const TField& f = q->FieldByName(QStringLiteral("Posledni"));
    return f.IsNull() ? 0 : CutTime(f.AsDateTime());
}

double Get_AktualniStavUctu(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu)
{
    // The balance as the newest account row holds it. Orders and pick-ups made since that
    // settlement are not in it until the period is settled again.
    const TDateTime last = Get_PosledniObdobiUctu(_connection, RC, OsobniCislo, DatumNastupu);
    if (last == 0)
        return 0;
    auto q = openQuery(_connection,
        QStringLiteral("select castka_AktualniStav from UcetStravnikaZaObdobi where %1 and (obdobi = %2)")
            .arg(employment(_connection, {}, DatumNastupu), day(_connection, last)),
        { { "RC", RC }, { "OsobniCislo", OsobniCislo } });
    return q->IsEmpty() ? 0 : floatOf(q->FieldByName(QStringLiteral("castka_AktualniStav")));
}

void VratUcetStravnikaZaObdobi(TADOConnection* _connection, TDateTime obdobi, const QString& RC,
    const QString& OsobniCislo, TDateTime DatumNastupu, double& castkaStravne, double& castkaDotace,
    double& castkaHotovost, int& pocetNarokuNaDotace)
{
    // The results are set before the query, so a period without an account row gives zeros and not
    // the caller's old values.
    castkaStravne = castkaDotace = castkaHotovost = 0;
    pocetNarokuNaDotace = 0;
    auto q = openQuery(_connection,
        QStringLiteral("select castka_Celkem, castka_Dotace, castka_SumaOperaciHotove, pocet_NarokNaDotace from "
                       "UcetStravnikaZaObdobi where %1 and (obdobi = %2)")
            .arg(employment(_connection, {}, DatumNastupu), day(_connection, obdobi)),
        { { "RC", RC }, { "OsobniCislo", OsobniCislo } });
    if (q->IsEmpty())
        return;
    castkaStravne = floatOf(q->FieldByName(QStringLiteral("castka_Celkem")));
    castkaDotace = floatOf(q->FieldByName(QStringLiteral("castka_Dotace")));
    castkaHotovost = floatOf(q->FieldByName(QStringLiteral("castka_SumaOperaciHotove")));
    pocetNarokuNaDotace = intOf(q->FieldByName(QStringLiteral("pocet_NarokNaDotace")));
}

void VratPocetASumuPohybuNaUctu(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime datumOd, TDateTime datumDo, int typPohybu, int& pocet, double& soucet)
{
    // datumDo is included to its last moment: the upper bound is the start of the following day. A
    // typPohybu of 0 or less takes movements of every kind.
    pocet = 0;
    soucet = 0;
    // Every writer puts the whole signed amount into Castka; the quantity of a
    // subsidy per claimed day is its claim count, already inside the amount.
    QString sql = QStringLiteral("select count(*) as Pocet, sum(Castka) as Soucet from PohybNaUctu where "
                                 "(DatumCasPohybu >= %1) and (DatumCasPohybu < %2)")
                      .arg(day(_connection, datumOd), day(_connection, CutTime(datumDo) + 1));
    // Both RC and OsobniCislo are needed to narrow the sum to one employment. If one of them is
    // empty, the sum runs over all employments and DatumNastupu plays no part.
    const bool oneEmployment = !RC.isEmpty() && !OsobniCislo.isEmpty();
    if (oneEmployment)
        sql += QStringLiteral(" and ") + employment(_connection, {}, DatumNastupu);
    if (typPohybu > 0)
        sql += QStringLiteral(" and (TypPohybu = :TypPohybu)");
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(_connection);
    q->CursorType = ctOpenForwardOnly;
    q->LockType = ltReadOnly;
    q->SQL().setText(sql);
    // A parameter is in the text only if its condition was added, so its value may be set only
    // under the same test.
    if (oneEmployment) {
        q->Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
        q->Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = OsobniCislo;
    }
    if (typPohybu > 0)
        q->Parameters().ParamByName(QStringLiteral("TypPohybu")).Value = typPohybu;
    q->Open();
    if (q->IsEmpty())
        return;
    pocet = intOf(q->FieldByName(QStringLiteral("Pocet")));
    soucet = floatOf(q->FieldByName(QStringLiteral("Soucet")));
}

// ---------------------------------------------------------------- pick-ups

namespace {

// Runs the statement and writes its data-change log row.
void executeLogged(TADOConnection* connection, const QString& applicationID, const QString& userName,
    const QString& sql, const QVariantList& values)
{
    // The statement runs first: if it fails, the exception leaves before a log row is written for
    // a change that did not happen.
    connection->Execute(sql, values);
    WriteDBLogExecute(*connection, applicationID, userName, sql, QStringLiteral("Systém"));
}

} // namespace

void ArchivujPuvodniOdber(TADOConnection* _connection, int IDPuvodnihoOdberu, const QString& applicationID,
    const QString& userName)
{
    // The same list serves as the target columns and as the selected ones, which keeps the two in
    // the same order. A column added here has to exist in both tables.
    static const QString columns = QStringLiteral(
        "DatumCasOperace, RC, OsobniCislo, DatumNastupu, Terminal, Karta, VlozenoManualne, Uzivatel, KodZbozi, Cena, "
        "Mnozstvi, Popis, IDPolozkyJidelnicku, JeDotovano, Zpracovano, OdberBezObjednavky, CisloFaktury, Poznamka");
    const QString now = moment(_connection, Now());
    InsertWithNextSerialNumber(*_connection, QStringLiteral("ZrusenyPuvodniOdber"), QStringLiteral("ID"), {},
        [&](int id) {
            // The copy is made by the database from the row itself. If no pick-up has this ID, the
            // statement inserts nothing and raises no error of its own. The two ? stand for the
            // user and the pick-up's ID, in that order.
            const QString sql = QStringLiteral("INSERT INTO ZrusenyPuvodniOdber (ID, %1, DatumCasVlozeniZaznamu, "
                                               "vlozilUzivatel) SELECT %2, %1, %3, ? FROM PuvodniOdber WHERE ID = ?")
                                    .arg(columns)
                                    .arg(id)
                                    .arg(now);
            executeLogged(_connection, applicationID, userName, sql, { userName, IDPuvodnihoOdberu });
        });
}

void ZrusPuvodniOdber(TADOConnection* _connection, int IDPuvodnihoOdberu, const QString& applicationID,
    const QString& userName)
{
    // The archive copy, the release of the linked orders and the removal of the movements happen
    // together or not at all. Released orders lose their serving time and so count as not served
    // again. An error takes all three steps back and is passed on.
    _connection->BeginTrans();
    try {
        ArchivujPuvodniOdber(_connection, IDPuvodnihoOdberu, applicationID, userName);
        executeLogged(_connection, applicationID, userName,
            QStringLiteral("UPDATE ObjednaneJidlo SET IDPuvodnihoOdberu = NULL, DatumCasVydani = NULL WHERE "
                           "IDPuvodnihoOdberu = ?"),
            { IDPuvodnihoOdberu });
        executeLogged(_connection, applicationID, userName,
            QStringLiteral("DELETE FROM PohybNaUctu WHERE IDPuvodnihoOdberu = ?"), { IDPuvodnihoOdberu });
        _connection->CommitTrans();
    } catch (...) {
        _connection->RollbackTrans();
        throw;
    }
}

// ---------------------------------------------------------------- orders

int Get_PocetNevydanychObjednavek_DenTyp(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    bool jenNevydane, const QString& typDennihoJidla, TDateTime den, TDateTime DatumNastupu)
{
    // Counts orders that are not cancelled. Served ones are left out only with jenNevydane; the
    // limit checks pass false, so that a meal already eaten still uses up the day's limit.
    QString sql = QStringLiteral("select count(*) as Pocet from ObjednaneJidlo o, PolozkaJidelnicku p where "
                                 "(p.ID = o.IDPolozkyJidelnicku) and %1 and (p.Den = %2) and (o.DatumCasZruseni is null)")
                      .arg(employment(_connection, QStringLiteral("o"), DatumNastupu), day(_connection, den));
    if (jenNevydane)
        sql += QStringLiteral(" and (o.DatumCasVydani is null)");
    // Without a meal type the orders of the whole day are counted. The parameter :typ is bound
    // only on the path that adds its condition.
    if (typDennihoJidla.isEmpty())
        return intOf(openQuery(_connection, sql, { { "RC", RC }, { "OsobniCislo", OsobniCislo } })
                         ->FieldByName(QStringLiteral("Pocet")));
    sql += QStringLiteral(" and (p.TypDennihoJidla = :typ)");
    return intOf(openQuery(_connection, sql, { { "RC", RC }, { "OsobniCislo", OsobniCislo }, { "typ", typDennihoJidla } })
                     ->FieldByName(QStringLiteral("Pocet")));
}

int Get_PocetNevydanychObjednavekPolozky(TADOConnection* _connection, int IDPolozkyJidelnicku, const QString& RC,
    const QString& OsobniCislo, TDateTime DatumNastupu, bool jenNevydane)
{
    // With both RC and OsobniCislo empty, the orders of all diners for this menu item are counted.
    // As soon as one of them is given, the count is narrowed to the employment.
    QString sql = QStringLiteral("select count(*) as Pocet from ObjednaneJidlo where (IDPolozkyJidelnicku = :id) and "
                                 "(DatumCasZruseni is null)");
    if (jenNevydane)
        sql += QStringLiteral(" and (DatumCasVydani is null)");
    if (RC.isEmpty() && OsobniCislo.isEmpty())
        return intOf(openQuery(_connection, sql, { { "id", IDPolozkyJidelnicku } })->FieldByName(QStringLiteral("Pocet")));
    sql += QStringLiteral(" and ") + employment(_connection, {}, DatumNastupu);
    return intOf(openQuery(_connection, sql, { { "id", IDPolozkyJidelnicku }, { "RC", RC }, { "OsobniCislo", OsobniCislo } })
                     ->FieldByName(QStringLiteral("Pocet")));
}

// The highest PoradiVydani among the orders that are not cancelled for this Refekta, day and meal
// type; 0 when there is no such order.
int Get_MaxPoradiVydani_DenTyp(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    const QString& typDennihoJidla, const QString& refekta, TDateTime den, TDateTime DatumNastupu)
{
    auto q = openQuery(_connection,
        QStringLiteral("select max(o.PoradiVydani) as Poradi from ObjednaneJidlo o, PolozkaJidelnicku p where "
                       "(p.ID = o.IDPolozkyJidelnicku) and %1 and (o.DatumCasZruseni is null) and "
                       "(p.KodTypuRozdeleni = %2) and (p.Refekta = :refekta) and (p.Den = %3) and "
                       "(p.TypDennihoJidla = :typ)")
            .arg(employment(_connection, QStringLiteral("o"), DatumNastupu))
            .arg(kTypRefekty)
            .arg(day(_connection, den)),
        { { "RC", RC }, { "OsobniCislo", OsobniCislo }, { "refekta", refekta }, { "typ", typDennihoJidla } });
    return intOf(q->FieldByName(QStringLiteral("Poradi")));
}

int Get_MaxPoradiVydani_ProPolozku(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    int IDPolozkyJidelnicku, TDateTime DatumNastupu)
{
    // The item i only supplies the Refekta, day and meal type; the orders are those of every item
    // p that shares them. An order of another dish of the same meal therefore counts as well, as
    // in Get_MaxPoradiVydani_DenTyp.
    auto q = openQuery(_connection,
        QStringLiteral("select max(o.PoradiVydani) as Poradi from ObjednaneJidlo o, PolozkaJidelnicku p, "
                       "PolozkaJidelnicku i where (p.ID = o.IDPolozkyJidelnicku) and (i.ID = :id) and "
                       "(p.KodTypuRozdeleni = i.KodTypuRozdeleni) and (p.Refekta = i.Refekta) and (p.Den = i.Den) and "
                       "(p.TypDennihoJidla = i.TypDennihoJidla) and %1 and (o.DatumCasZruseni is null)")
            .arg(employment(_connection, QStringLiteral("o"), DatumNastupu)),
        { { "id", IDPolozkyJidelnicku }, { "RC", RC }, { "OsobniCislo", OsobniCislo } });
    return intOf(q->FieldByName(QStringLiteral("Poradi")));
}

// ---------------------------------------------------------------- limits

namespace {

// The employment's category membership and the category's property, both
// valid on the day.
QString categoryOn(TADOConnection* connection, TDateTime den, TDateTime datumNastupu)
{
    return QStringLiteral("(r.KodTypuRozdeleni = %1) and (v.KodTypuRozdeleni = r.KodTypuRozdeleni) and "
                          "(v.CenovaKategorie = r.Rozdeleni) and %2 and %3 and %4")
        .arg(kTypCenoveKategorie)
        .arg(employment(connection, QStringLiteral("r"), datumNastupu), validOn(connection, QStringLiteral("r"), den),
            validOn(connection, QStringLiteral("v"), den));
}

} // namespace

// Tells whether one more order of the type fits, so it has to be asked before the new order is
// stored. With a maximum of 2, one existing order gives 1 < 2 and true, two give false. No rule
// for the type, or no category on the day, means false; a rule without a limit means true.
bool KontrolaPoctuObjednavekTypu(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    const QString& typDennihoJidla, TDateTime den, TDateTime DatumNastupu)
{
    auto q = openQuery(_connection,
        QStringLiteral("select pr.Omezit_PocetObjDen, pr.MaxPocetObjNaDen from PravidlaCenoveKategorie pr, "
                       "VlastnostCenoveKategorie v, RozdeleniOsob r where %1 and (pr.KodTypuRozdeleni = "
                       "v.KodTypuRozdeleni) and (pr.CenovaKategorie = v.CenovaKategorie) and (pr.PlatnostOd = "
                       "v.PlatnostOd) and (pr.TypDennihoJidla = :typ) order by r.PlatnostOd")
            .arg(categoryOn(_connection, den, DatumNastupu)),
        { { "RC", RC }, { "OsobniCislo", OsobniCislo }, { "typ", typDennihoJidla } });
    if (q->IsEmpty())
        return false;
    if (intOf(q->FieldByName(QStringLiteral("Omezit_PocetObjDen"))) != 1)
        return true;
    const int most = intOf(q->FieldByName(QStringLiteral("MaxPocetObjNaDen")));
    return Get_PocetNevydanychObjednavek_DenTyp(_connection, RC, OsobniCislo, false, typDennihoJidla, den, DatumNastupu)
        < most;
}

// The same question for the whole day: the empty meal type makes the count run over all types,
// against the limit in the category's properties and not in a type's rule.
bool KontrolaPoctuObjednavekDen(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime den, TDateTime DatumNastupu)
{
    auto q = openQuery(_connection,
        QStringLiteral("select v.Omezit_PocetObjDenCelkem, v.MaxPocetObjNaDenCelkem from VlastnostCenoveKategorie v, "
                       "RozdeleniOsob r where %1 order by r.PlatnostOd")
            .arg(categoryOn(_connection, den, DatumNastupu)),
        { { "RC", RC }, { "OsobniCislo", OsobniCislo } });
    if (q->IsEmpty())
        return false;
    if (intOf(q->FieldByName(QStringLiteral("Omezit_PocetObjDenCelkem"))) != 1)
        return true;
    const int most = intOf(q->FieldByName(QStringLiteral("MaxPocetObjNaDenCelkem")));
    return Get_PocetNevydanychObjednavek_DenTyp(_connection, RC, OsobniCislo, false, QString(), den, DatumNastupu)
        < most;
}

// Asks for the type first and for the day second, so an order that breaks both limits is refused
// with the message of the type. When the order is allowed, message is left as it was. The data set
// has to stand on the menu item in question.
bool KontrolaObjednavani(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    QString& message, const TCustomADODataSet& polozkaJidelnicku, TDateTime DatumNastupu)
{
    const TDateTime den = polozkaJidelnicku.FieldByName(QStringLiteral("den")).AsDateTime();
    const QString typ = polozkaJidelnicku.FieldByName(QStringLiteral("typDennihoJidla")).AsString();
    if (!KontrolaPoctuObjednavekTypu(_connection, RC, OsobniCislo, typ, den, DatumNastupu)) {
        message = _(QStringLiteral("Strávník překročil povolený počet objednávek zvoleného typu denního jídla"));
        return false;
    }
    if (!KontrolaPoctuObjednavekDen(_connection, RC, OsobniCislo, den, DatumNastupu)) {
        message = _(QStringLiteral("Strávník překročil povolený počet objednávek na den"));
        return false;
    }
    return true;
}

bool KontrolaObjednavaniPolozky(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    QString& message, int IDPolozkyJidelnicku, TDateTime DatumNastupu)
{
    message.clear();
    auto q = openQuery(_connection, QStringLiteral("select * from PolozkaJidelnicku where ID = :id"),
        { { "id", IDPolozkyJidelnicku } });
    // An item that does not exist is an exception and not a refusal, so the caller can tell the
    // two apart.
    if (q->IsEmpty())
        throw Exception(_(QStringLiteral("Chyba při kontrole objednávání - zadaná položka jídelníčku nebyla nalezena!")));
    return KontrolaObjednavani(_connection, RC, OsobniCislo, message, *q, DatumNastupu);
}

// ---------------------------------------------------------------- windows

void Get_CasovyRozsahPrijmuObjednavek(TADOConnection* _connection, const QString& _refekta,
    const QString& _typDennihoJidla, TDateTime _datum, TDateTime& _prijemObjednavek_Od,
    TDateTime& _prijemObjednavek_Do)
{
    // 0 stands for a bound that is not set. It is what the caller gets for both when there is no
    // rule for this weekday, and for one of them when its number of days is null.
    _prijemObjednavek_Od = 0;
    _prijemObjednavek_Do = 0;
    auto q = openQuery(_connection,
        QStringLiteral("select * from ObjednavaciPravidlo where (KodTypuRozdeleni = %1) and (Refekta = :refekta) and "
                       "(TypDennihoJidla = :typ) and (DenVTydnu = %2)")
            .arg(kTypRefekty)
            .arg(weekday(_datum)),
        { { "refekta", _refekta }, { "typ", _typDennihoJidla } });
    if (q->IsEmpty())
        return;
    const TDateTime menuDay = CutTime(_datum);
    const bool menuDays = intOf(q->FieldByName(QStringLiteral("PocitatJenDnySJidelnickem"))) == 1;
    const bool workingDays = intOf(q->FieldByName(QStringLiteral("PocitatJenVsedniDny"))) == 1;
    // Counts days back from the menu day; days with a menu take precedence over working days if
    // both are marked. From a Wednesday, 3 working days back is the Friday before, while 3
    // calendar days back is the Sunday. 0 is the menu day itself, whatever is counted.
    auto back = [&](int count) {
        if (count == 0)
            return menuDay;
        if (menuDays)
            return OdectiDnySJidelnickem(_connection, _refekta, count, menuDay);
        if (workingDays)
            return OdectiPracovniDny(count, menuDay);
        return menuDay - count;
    };
    const TField& ahead = q->FieldByName(QStringLiteral("PocetDnuDopredu"));
    if (!ahead.IsNull()) {
        _prijemObjednavek_Od = back(ahead.AsInteger());
        // Without an opening time the window opens at the start of that day.
        const TField& opens = q->FieldByName(QStringLiteral("PrvniDenPovolitOd"));
        if (!opens.IsNull())
            _prijemObjednavek_Od += timeOfDay(opens.AsDateTime());
    }
    const TField& latest = q->FieldByName(QStringLiteral("PocetDnuNejpozdeji"));
    if (!latest.IsNull()) {
        const TField& closes = q->FieldByName(QStringLiteral("PosledniDenPovolitDo"));
        // Without a closing time the last day counts to 23:59:59.
        _prijemObjednavek_Do = back(latest.AsInteger())
            + (closes.IsNull() ? QTime(23, 59, 59).msecsSinceStartOfDay() / MSecsPerDay : timeOfDay(closes.AsDateTime()));
    }
}

void Get_CasovyRozsahVydeje(TADOConnection* _connection, int IDPolozkyJidelnicku, TDateTime& od, TDateTime& do_)
{
    od = 0;
    do_ = 0;
    // The way from the item to its serving times: the terminals of its Refekta, the types in the
    // terminal to which its meal type is mapped, and the time presets that serve such a type as
    // the main one or as one of the two Priloha columns.
    auto q = openQuery(_connection,
        QStringLiteral("select distinct p.Den, c.CasOd, c.CasDo from PolozkaJidelnicku p, Terminal t, "
                       "MapovaniJidlaVTerminalu m, CasovaPredvolbaVydeje c where (p.ID = :id) and "
                       "(t.KodTypuRozdeleni = p.KodTypuRozdeleni) and (t.KodRozdeleni = p.Refekta) and "
                       "(m.Terminal = t.Kod) and (m.TypDennihoJidla = p.TypDennihoJidla) and (c.Terminal = t.Kod) and "
                       "((c.KodTypuVTerminalu = m.KodTypuVTerminalu) or (c.Priloha1 = m.KodTypuVTerminalu) or "
                       "(c.Priloha2 = m.KodTypuVTerminalu)) order by c.CasOd"),
        { { "id", IDPolozkyJidelnicku } });
    bool any = false;
    double first = 0, last = 0;
    TDateTime menuDay = 0;
    for (; !q->Eof(); q->Next()) {
        // CasOd and CasDo are taken as times of day, and a date in them is ignored. The result
        // spans from the earliest start to the latest end: 06:00 to 09:00 and 11:00 to 14:00 give
        // 06:00 to 14:00, so a break in between does not show.
        const double from = timeOfDay(q->FieldByName(QStringLiteral("CasOd")).AsDateTime());
        const double to = timeOfDay(q->FieldByName(QStringLiteral("CasDo")).AsDateTime());
        menuDay = CutTime(q->FieldByName(QStringLiteral("Den")).AsDateTime());
        first = any ? std::min(first, from) : from;
        last = any ? std::max(last, to) : to;
        any = true;
    }
    // Without a preset both results stay 0.
    if (!any)
        return;
    od = menuDay + first;
    do_ = menuDay + last;
}

// ---------------------------------------------------------------- menus

bool ExistujeJidelnicek(TADOConnection* _connection, const QString& refekta, TDateTime den)
{
    auto q = openQuery(_connection,
        QStringLiteral("select count(*) as Pocet from Jidelnicek where (KodTypuRozdeleni = %1) and (Refekta = "
                       ":refekta) and (Den = %2)")
            .arg(kTypRefekty)
            .arg(day(_connection, den)),
        { { "refekta", refekta } });
    return intOf(q->FieldByName(QStringLiteral("Pocet"))) > 0;
}

bool VlozJidelnicek(TADOConnection* _connection, const QString& refekta, TDateTime den, bool potvrzeno,
    QString& chyba)
{
    // A failed insert comes back as false with the error's text in chyba. On success chyba is left
    // as it was, so the result has to be tested and not the text.
    try {
        _connection->Execute(QStringLiteral("INSERT INTO Jidelnicek (KodTypuRozdeleni, Refekta, Den, Potvrzeno) "
                                            "VALUES (%1, ?, %2, ?)")
                                 .arg(kTypRefekty)
                                 .arg(day(_connection, den)),
            { refekta, potvrzeno ? 1 : 0 });
    } catch (const Exception& e) {
        chyba = e.Message();
        return false;
    }
    return true;
}

int Get_MaxCisloNabidky(TADOConnection* _connection, const QString& refekta, const QString& typDennihoJidla,
    TDateTime den)
{
    auto q = openQuery(_connection,
        QStringLiteral("select max(CisloNabidky) as Cislo from PolozkaJidelnicku where (KodTypuRozdeleni = %1) and "
                       "(Refekta = :refekta) and (Den = %2) and (TypDennihoJidla = :typ)")
            .arg(kTypRefekty)
            .arg(day(_connection, den)),
        { { "refekta", refekta }, { "typ", typDennihoJidla } });
    // Returns the number for the next offer, not the highest one in use. Offers 1, 2 and 4 give 5,
    // so gaps are not filled again; a day without offers gives 1.
    return intOf(q->FieldByName(QStringLiteral("Cislo"))) + 1;
}

// ---------------------------------------------------------------- days

int Get_PocetSvatecnichDnu_VObdobi(TDateTime _datumOd, TDateTime _datumDo)
{
    // Counts Saturdays and Sundays, both ends included; public holidays are not looked up. An
    // interval whose end lies before its start gives 0.
    int n = 0;
    for (TDateTime d = CutTime(_datumOd); d <= CutTime(_datumDo); d += 1)
        if (weekday(d) >= 6)
            ++n;
    return n;
}

int Get_PocetPracovnichDnu_VObdobi(TDateTime _datumOd, TDateTime _datumDo)
{
    // The days of the interval with both ends, less the weekends. Monday to the Monday after is 7
    // + 1 = 8 days, less 2 gives 6.
    return int(CutTime(_datumDo) - CutTime(_datumOd)) + 1 - Get_PocetSvatecnichDnu_VObdobi(_datumOd, _datumDo);
}

TDateTime OdectiPracovniDny(int pocet, TDateTime datum)
{
    TDateTime d = CutTime(datum);
    // Each step goes back one day and is counted only if it lands on Monday to Friday. One working
    // day before a Monday is the Friday; from a Sunday it is the Friday too. With pocet 0 the day
    // itself comes back, even if it is a Saturday.
    for (int counted = 0; counted < pocet;) {
        d -= 1;
        if (weekday(d) <= 5)
            ++counted;
    }
    return d;
}

TDateTime OdectiDnySJidelnickem(TADOConnection* _connection, const QString& refekta, int pocet, TDateTime datum)
{
    TDateTime base = CutTime(datum);
    if (pocet <= 0)
        return base;
    auto q = openQuery(_connection,
        QStringLiteral("select Den from Jidelnicek where (KodTypuRozdeleni = %1) and (Refekta = :refekta) and (Den < "
                       "%2) order by Den desc")
            .arg(kTypRefekty)
            .arg(day(_connection, datum)),
        { { "refekta", refekta } });
    int found = 0;
    // Walks back over the menu days before datum, newest first, and stops at the wanted number or
    // at the end of the list.
    for (; !q->Eof() && found < pocet; q->Next()) {
        base = CutTime(q->FieldByName(QStringLiteral("Den")).AsDateTime());
        ++found;
    }
    // If there are too few menus, the rest is counted in calendar days from the oldest one found.
    // For 3 days before the 12th with menus on the 10th and the 8th, found is 2 and the result is
    // the 7th. Without a menu it is plain calendar days.
    return base - (pocet - found);
}

// ---------------------------------------------------------------- diagnostics

namespace {

// Guards the switch and the program path below. They are statics within functions, created at the
// first call, so they can be used whatever the order in which the program's other statics come up.
std::mutex& debugMutex()
{
    static std::mutex m;
    return m;
}

std::optional<bool>& debugSwitch()
{
    // Empty until the switch is asked for or set for the first time; that state tells
    // TouchscreenDebug to look at the command line.
    static std::optional<bool> on;
    return on;
}

QString& debugProgramPath()
{
    static QString path;
    return path;
}

bool canCreateIn(const QString& folder)
{
    // The permission is tested twice: by Qt's view of the folder and by access, which asks the
    // system for the process's real user. A folder that does not exist counts as not writable.
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() && ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

} // namespace

bool TouchscreenDebug()
{
    std::lock_guard lock(debugMutex());
    // The command line is read once and the answer remembered; a call of SetTouchscreenDebug,
    // before or after, overrides it. Both "-touchscreendebug" and "/TouchscreenDebug" are
    // recognised. If the first call comes before the application object exists, false is what is
    // remembered.
    if (!debugSwitch()) {
        bool on = false;
        if (QCoreApplication::instance())
            for (const QString& argument : QCoreApplication::arguments().mid(1))
                if (argument.size() > 1 && (argument[0] == QLatin1Char('-') || argument[0] == QLatin1Char('/'))
                    && argument.mid(1).compare(QLatin1String("touchscreendebug"), Qt::CaseInsensitive) == 0)
                    on = true;
        debugSwitch() = on;
    }
    return *debugSwitch();
}

void SetTouchscreenDebug(bool on)
{
    std::lock_guard lock(debugMutex());
    debugSwitch() = on;
}

void SetTouchscreenDebugProgramPath(const QString& path)
{
    std::lock_guard lock(debugMutex());
    debugProgramPath() = path;
}

QString TouchscreenDebugFileName()
{
    QString program;
    {
        // The lock is held just for the copy of the path, not for the file system calls that
        // follow.
        std::lock_guard lock(debugMutex());
        program = debugProgramPath();
    }
    if (program.isEmpty())
        program = OsProgramFilePath();
    const QString name = FileNamedAfterExecutable(QStringLiteral(".debug"), program);
    const QFileInfo info(name);
    // The file goes next to the program if its folder can be written to, or if the file is already
    // there and can be written itself. Otherwise the same file name is used in the user's data
    // folder.
    if (canCreateIn(info.absolutePath()) || (info.exists() && info.isWritable()))
        return name;
    // An installed program's folder (/usr/...) is not the user's to write.
    return QDir(OsUserDataFolder()).filePath(info.fileName());
}

void ZapisTouchscreenDebug(const QString& text)
{
    if (!TouchscreenDebug())
        return;
    // The card reader's thread writes here as well as the window thread.
    static std::mutex lock;
    // This has to be a mutex of its own: TouchscreenDebugFileName below takes debugMutex, and a
    // std::mutex must not be locked twice by the same thread. Holding it until the end keeps the
    // lines of two threads from mixing.
    std::lock_guard<std::mutex> guard(lock);
    const QString name = TouchscreenDebugFileName();
    // The user's data folder may not exist yet.
    QDir().mkpath(QFileInfo(name).absolutePath());
    const QByteArray line = (QDateTimeFromDateTime(Now()).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                + QLatin1Char(' ') + text + QLatin1Char('\n'))
                                .toUtf8();
    // O_APPEND puts each write at the current end of the file, also when another process writes to
    // it. The mode applies to a new file and lets the owner alone read and write.
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    // A file that cannot be opened loses the line without a word; the debug log must not disturb
    // the program.
    if (fd < 0)
        return;
    // A file left by an older build may be readable by others.
    (void)::fchmod(fd, 0600);
    const char* p = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped. An
        // error ends it and leaves the line cut off.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n <= 0)
            break;
        p += n;
        left -= n;
    }
    ::close(fd);
}

// ---------------------------------------------------------------- employment

int PocetPorciOdberu(const QVariant& mnozstvi)
{
    // A pick-up counts as at least one portion: null, 0 and negative quantities give 1. A quantity
    // of 3 gives 3, and ZauctujOdberyJidel turns that into three movements.
    if (mnozstvi.isNull() || !mnozstvi.isValid())
        return 1;
    const double portions = FltRoundToIncrement(mnozstvi.toDouble(), 0, 1);
    if (!(portions >= 1)) // also a quantity that is no number
        return 1;
    // The limit is tested before the cast, because converting a double beyond the range of int is
    // undefined.
    return portions >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(portions);
}

bool ZustatekPostacujeProObjednani(double zustatek, double cenaJidla, double minimalniZustatek)
{
    // Rounding to a hundredth removes the noise of binary fractions. With a balance of 0.30, a
    // price of 0.10 and a minimum of 0.20, the plain difference is a hair below 0.20 and would
    // refuse the order. A balance that ends up exactly at the minimum is enough.
    const double after = FltRoundToIncrement(zustatek - cenaJidla, 0, 0.01);
    return !FltIsNegative(after - minimalniZustatek);
}

// _obdobi has to be the first day of the month. The period has two ends for two kinds of columns:
// konecObdobi is the last day, for day columns compared with <=, and pocatekDalsihoObdobi is the
// first day after, for columns with a time compared with <.
TMgr_UctovaniStravy_PracovniPomer::TMgr_UctovaniStravy_PracovniPomer(TADOConnection* _connection,
    bool _importovatDotaceZKORVA, const QString& _casovaSlozkaProImportDotace, const QString& _rc,
    const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi)
    : connection(_connection)
    , importovatDotaceZKORVA(_importovatDotaceZKORVA)
    , casovaSlozkaProImportDotace(_casovaSlozkaProImportDotace)
    , rc(_rc)
    , osobniCislo(_osobniCislo)
    , datumNastupu(CutTime(_datumNastupu))
    , pocatekObdobi(CutTime(_obdobi))
    , konecObdobi(LastDayOfMonth(_obdobi))
    , pocatekDalsihoObdobi(IncMonth(CutTime(_obdobi), 1))
{
}

std::unique_ptr<TMgr_UctovaniStravy_PracovniPomer> TMgr_UctovaniStravy_PracovniPomer::Create(
    TADOConnection* _connection, bool _importovatDotaceZKORVA, const QString& _casovaSlozkaProImportDotace,
    const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi)
{
    return std::make_unique<TMgr_UctovaniStravy_PracovniPomer>(_connection, _importovatDotaceZKORVA,
        _casovaSlozkaProImportDotace, _rc, _osobniCislo, _datumNastupu, _obdobi);
}

TMgr_UctovaniStravy_PracovniPomer::~TMgr_UctovaniStravy_PracovniPomer() = default;

// Null properties stand for an employment without usable rules: the diner pays the full price and
// the subsidy is 0. Otherwise the category's own calculation decides.
void TMgr_UctovaniStravy_PracovniPomer::VypocetCenyJidla_ProVlastnostCenoveKategorie(
    const TVlastnostCenoveKategorie* _vlastnostCenoveKategorie, const QString& _typDennihoJidla, double _cenaJidlaPlna,
    double& cenaJidlaSeZapoctenimDotace, double& dotace)
{
    if (!_vlastnostCenoveKategorie) {
        cenaJidlaSeZapoctenimDotace = _cenaJidlaPlna;
        dotace = 0;
        return;
    }
    _vlastnostCenoveKategorie->VypocetCenyJidla(_typDennihoJidla, _cenaJidlaPlna, cenaJidlaSeZapoctenimDotace, dotace);
}

void TMgr_UctovaniStravy_PracovniPomer::VypocetCenyJidla_ProKategorii(TADOConnection* _connection,
    const QString& _cenovaKategorie, TDateTime _obdobi, const QString& _typDennihoJidla, double _cenaJidlaPlna,
    double& cenaJidlaSeZapoctenimDotace, double& dotace)
{
    // A category without properties for the period is treated like no category: the pointer stays
    // null and the full price results. Other errors of the loading pass through.
    std::unique_ptr<TVlastnostCenoveKategorie> properties;
    try {
        properties = TVlastnostCenoveKategorie::Load(_connection, _cenovaKategorie, _obdobi);
    } catch (const T_VlastnostCenoveKategorieNeexistuje_Exception&) {
    }
    VypocetCenyJidla_ProVlastnostCenoveKategorie(properties.get(), _typDennihoJidla, _cenaJidlaPlna,
        cenaJidlaSeZapoctenimDotace, dotace);
}

void TMgr_UctovaniStravy_PracovniPomer::VypocetCenyJidla_ProPracovniPomer(TADOConnection* _connection,
    const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi,
    const QString& _typDennihoJidla, double _cenaJidlaPlna, double& cenaJidlaSeZapoctenimDotace, double& dotace)
{
    // Finds the category first and prices by it. An employment without one takes the same path as
    // null properties, so the two results are set in every case that does not throw.
    QString category;
    Get_RozdeleniOsobyKDatu(_connection, _rc, _osobniCislo, _obdobi, _datumNastupu, category);
    if (category.isEmpty()) {
        VypocetCenyJidla_ProVlastnostCenoveKategorie(nullptr, _typDennihoJidla, _cenaJidlaPlna,
            cenaJidlaSeZapoctenimDotace, dotace);
        return;
    }
    VypocetCenyJidla_ProKategorii(_connection, category, _obdobi, _typDennihoJidla, _cenaJidlaPlna,
        cenaJidlaSeZapoctenimDotace, dotace);
}

std::unique_ptr<TVlastnostCenoveKategorie> TMgr_UctovaniStravy_PracovniPomer::NactiVlastnostiProPracovniPomer(
    TADOConnection* _connection, const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu,
    TDateTime _obdobi)
{
    // Null covers two cases, no category and a category without properties for the period. Callers
    // can pass it on to VypocetCenyJidla_ProVlastnostCenoveKategorie as it is.
    QString category;
    Get_RozdeleniOsobyKDatu(_connection, _rc, _osobniCislo, _obdobi, _datumNastupu, category);
    if (category.isEmpty())
        return nullptr;
    try {
        return TVlastnostCenoveKategorie::Load(_connection, category, _obdobi);
    } catch (const T_VlastnostCenoveKategorieNeexistuje_Exception&) {
        return nullptr;
    }
}

// Adds up the day from three sources that do not overlap: orders not cancelled, menu meals picked
// up without an order, and goods without an order. A pick-up on an order is left out, since the
// order already counts. PohybNaUctu is not read, so the figures do not depend on the period having
// been settled.
void TMgr_UctovaniStravy_PracovniPomer::Get_SaldoOdberu_ProDen(TDateTime _den, double& _cenaPlna,
    double& _cenaSeZapoctenimDotace, double& _dotace)
{
    _cenaPlna = _cenaSeZapoctenimDotace = _dotace = 0;
    const TDateTime month = FirstDayOfMonth(_den);
    // Every row of the day is priced for the same month: the category's
    // properties are read once.
    const auto properties = NactiVlastnostiProPracovniPomer(connection, rc, osobniCislo, datumNastupu, month);
    // One portion is priced and then multiplied, so a rule of the category applies to the portion
    // and not to the sum. If a meal of 50 comes out at price 30 and subsidy 20, three portions add
    // 150, 90 and 60.
    auto add = [&](const QString& type, double full, int times) {
        double price = 0, subsidy = 0;
        VypocetCenyJidla_ProVlastnostCenoveKategorie(properties.get(), type, full, price, subsidy);
        _cenaPlna += full * times;
        _cenaSeZapoctenimDotace += price * times;
        _dotace += subsidy * times;
    };
    const TParams key = { { "RC", rc }, { "OsobniCislo", osobniCislo } };
    const QString d = day(connection, _den);

    auto orders = openQuery(connection,
        QStringLiteral("select p.TypDennihoJidla, p.cenaJidla_A from ObjednaneJidlo o, PolozkaJidelnicku p where "
                       "(p.ID = o.IDPolozkyJidelnicku) and %1 and (p.Den = %2) and (o.DatumCasZruseni is null)")
            .arg(employment(connection, QStringLiteral("o"), datumNastupu), d),
        key);
    for (; !orders->Eof(); orders->Next())
        add(orders->FieldByName(QStringLiteral("TypDennihoJidla")).AsString(),
            floatOf(orders->FieldByName(QStringLiteral("cenaJidla_A"))), 1);

    auto meals = openQuery(connection,
        QStringLiteral("select p.TypDennihoJidla, p.cenaJidla_A, o.Mnozstvi from PuvodniOdber o, PolozkaJidelnicku p "
                       "where (p.ID = o.IDPolozkyJidelnicku) and %1 and (o.OdberBezObjednavky = 1) and (p.Den = %2) "
                       "and (o.KodZbozi is null)")
            .arg(employment(connection, QStringLiteral("o"), datumNastupu), d),
        key);
    for (; !meals->Eof(); meals->Next())
        add(meals->FieldByName(QStringLiteral("TypDennihoJidla")).AsString(),
            floatOf(meals->FieldByName(QStringLiteral("cenaJidla_A"))),
            PocetPorciOdberu(meals->FieldByName(QStringLiteral("Mnozstvi")).Value()));

    auto goods = openQuery(connection,
        QStringLiteral("select Cena, Mnozstvi, JeDotovano from PuvodniOdber where %1 and (OdberBezObjednavky = 1) and "
                       "(IDPolozkyJidelnicku is null) and (DatumCasOperace >= %2) and (DatumCasOperace < %3)")
            .arg(employment(connection, {}, datumNastupu), d, day(connection, CutTime(_den) + 1)),
        key);
    // For goods the amount is price times quantity, priced once as a whole, as a quantity may be a
    // fraction. Null counts as 1.
    for (; !goods->Eof(); goods->Next()) {
        const TField& quantity = goods->FieldByName(QStringLiteral("Mnozstvi"));
        const double full = floatOf(goods->FieldByName(QStringLiteral("Cena"))) * (quantity.IsNull() ? 1 : quantity.AsFloat());
        // Subsidised goods are priced under the meal type "ZB". Others add the same amount to the
        // full and to the reduced price and nothing to the subsidy.
        if (intOf(goods->FieldByName(QStringLiteral("JeDotovano"))) != 0) {
            add(QStringLiteral("ZB"), full, 1);
        } else {
            _cenaPlna += full;
            _cenaSeZapoctenimDotace += full;
        }
    }
}

namespace {

// The column's name goes into the statement as text, so it has to come from the code and not from
// input. A period without an account row gives 0, the same as a stored zero.
double accountValue(TADOConnection* connection, const QString& column, const QString& rc, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime obdobi)
{
    auto q = openQuery(connection,
        QStringLiteral("select %1 from UcetStravnikaZaObdobi where %2 and (obdobi = %3)")
            .arg(column, employment(connection, {}, datumNastupu), day(connection, obdobi)),
        { { "RC", rc }, { "OsobniCislo", osobniCislo } });
    return q->IsEmpty() ? 0 : floatOf(q->FieldByName(column));
}

} // namespace

double TMgr_UctovaniStravy_PracovniPomer::Get_Saldo_Uhradit()
{
    return accountValue(connection, QStringLiteral("castka_Uhradit"), rc, osobniCislo, datumNastupu, pocatekObdobi);
}

double TMgr_UctovaniStravy_PracovniPomer::Get_Saldo_AktualniStav()
{
    return accountValue(connection, QStringLiteral("castka_AktualniStav"), rc, osobniCislo, datumNastupu,
        pocatekObdobi);
}

double TMgr_UctovaniStravy_PracovniPomer::Get_MinimalniZustatek_ProPracovniPomer(TADOConnection* _connection,
    const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi,
    bool& _jekreditniuctovani)
{
    // Without a category, or without properties valid in the period, the account counts as prepaid
    // with a minimum of 0. The flag is therefore set before the first return and replaced only
    // when a row is found.
    _jekreditniuctovani = true;
    QString category;
    Get_RozdeleniOsobyKDatu(_connection, _rc, _osobniCislo, _obdobi, _datumNastupu, category);
    if (category.isEmpty())
        return 0;
    // Membership and properties need only touch the month from _obdobi on, as in
    // Get_RozdeleniOsobyKDatu. If several properties do, the one that starts first is used.
    const QString last = day(_connection, LastDayOfMonth(_obdobi));
    const QString first = day(_connection, _obdobi);
    auto q = openQuery(_connection,
        QStringLiteral("select v.ZpusobUctovani, v.MinimalniZustatek from VlastnostCenoveKategorie v, RozdeleniOsob r "
                       "where (r.KodTypuRozdeleni = %1) and (v.KodTypuRozdeleni = r.KodTypuRozdeleni) and "
                       "(v.CenovaKategorie = r.Rozdeleni) and (r.Rozdeleni = :kategorie) and %2 and "
                       "(r.PlatnostOd <= %3) and ((r.PlatnostDo >= %4) or (r.PlatnostDo is null)) and "
                       "(v.PlatnostOd <= %3) and ((v.PlatnostDo >= %4) or (v.PlatnostDo is null)) "
                       "order by v.PlatnostOd")
            .arg(kTypCenoveKategorie)
            .arg(employment(_connection, QStringLiteral("r"), _datumNastupu), last, first),
        { { "kategorie", category }, { "RC", _rc }, { "OsobniCislo", _osobniCislo } });
    if (q->IsEmpty())
        return 0;
    // 1 is the prepaid way of accounting; settle's account row uses the same value to decide
    // whether a balance is carried over.
    _jekreditniuctovani = intOf(q->FieldByName(QStringLiteral("ZpusobUctovani"))) == 1;
    return floatOf(q->FieldByName(QStringLiteral("MinimalniZustatek")));
}

bool TMgr_UctovaniStravy_PracovniPomer::JeKreditProObjednaniJidla(TADOConnection* _connection, const QString& _rc,
    const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi, const QString& _typDennihoJidla,
    double _cenaJidlaPlna, bool _pocitatDotovanouCenu)
{
    bool prepaid = true;
    const double minimum
        = Get_MinimalniZustatek_ProPracovniPomer(_connection, _rc, _osobniCislo, _datumNastupu, _obdobi, prepaid);
    // An account that is not prepaid has no balance to check, so the order is allowed whatever the
    // price.
    if (!prepaid)
        return true;
    double price = _cenaJidlaPlna;
    // With a balance of 100 and a minimum of 50, a meal of 60 leaves 40 and is refused. At a
    // subsidised price of 45 it leaves 55 and is allowed. The flag decides which of the two prices
    // is put to the test.
    if (_pocitatDotovanouCenu) {
        double subsidy = 0;
        VypocetCenyJidla_ProPracovniPomer(_connection, _rc, _osobniCislo, _datumNastupu, _obdobi, _typDennihoJidla,
            _cenaJidlaPlna, price, subsidy);
    }
    // This balance comes from the last account row written, so orders not yet settled do not lower
    // it here.
    const double balance = Get_AktualniStavUctu(_connection, _rc, _osobniCislo, _datumNastupu);
    return ZustatekPostacujeProObjednani(balance, price, minimum);
}

// ---------------------------------------------------------------- settlement

namespace {

const QString kDashes38 = QString(38, QLatin1Char('-'));
const QString kDashes39 = QString(39, QLatin1Char('-'));
const QString kDashes40 = QString(40, QLatin1Char('-'));

// One hook for the whole process. Proved_Vyuctovani calls it at its named points "waiting",
// "locked" and "retry"; while it is empty, nothing is called.
TMgr_UctovaniStravy_PracovniPomer::TSettlementSeam& settlementSeam()
{
    static TMgr_UctovaniStravy_PracovniPomer::TSettlementSeam seam;
    return seam;
}

// "dd/mm/yyyy" with the regional date separator.
QString dmy(TDateTime value)
{
    return FormatDateTime(QStringLiteral("dd/mm/yyyy"), value);
}

// The range of a period on a date-time column.
QString inPeriod(TADOConnection* connection, const QString& column, TDateTime from, TDateTime before)
{
    return QStringLiteral("(%1 >= %2) and (%1 < %3)").arg(column, day(connection, from), day(connection, before));
}

// The settled employment on the row alias, and the settled period on a
// date-time column, as parameters: one statement text serves every
// employment and every period.
QString who(const QString& alias = {})
{
    // Unlike employment(), the entry day is a parameter here too. Statements built with it have to
    // go through read or boundValues, which know the names and supply the values.
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    return QStringLiteral("(%1RC = :RC) and (%1OsobniCislo = :OsobniCislo) and (%1DatumNastupu = :DatumNastupu)").arg(a);
}

QString inThePeriod(const QString& column)
{
    return QStringLiteral("(%1 >= :PocatekObdobi) and (%1 < :PocatekDalsiho)").arg(column);
}

// A statement of the settlement as its error blocks show it: the dates
// written as the dialect's literals in place of their parameters.
QString shownSql(TADOConnection* connection, const QString& sql, TDateTime datumNastupu, TDateTime pocatekObdobi,
    TDateTime pocatekDalsihoObdobi)
{
    // For display only; the statement that runs keeps its parameters. RC and OsobniCislo stay as
    // names in the shown text.
    QString shown = sql;
    shown.replace(QLatin1String(":DatumNastupu"), day(connection, datumNastupu));
    shown.replace(QLatin1String(":PocatekObdobi"), day(connection, pocatekObdobi));
    shown.replace(QLatin1String(":PocatekDalsiho"), day(connection, pocatekDalsihoObdobi));
    return shown;
}

} // namespace

QVariant TMgr_UctovaniStravy_PracovniPomer::boundValue(const QString& name, const TParams& more) const
{
    // The caller's own names come first and are compared without regard to case, so they can also
    // replace one of the fixed names below.
    for (const auto& [n, v] : more)
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return v;
    // The position in this list is the case number in the switch, so a new name has to be added in
    // both places at the same position. These names are compared with regard to case.
    static const QStringList own { QStringLiteral("RC"), QStringLiteral("OsobniCislo"), QStringLiteral("DatumNastupu"),
        QStringLiteral("PocatekObdobi"), QStringLiteral("KonecObdobi"), QStringLiteral("PocatekDalsiho") };
    switch (own.indexOf(name)) {
    case 0:
        return rc;
    case 1:
        return osobniCislo;
    case 2:
        return DateOf(datumNastupu);
    case 3:
        return DateOf(pocatekObdobi);
    case 4:
        return DateOf(konecObdobi);
    case 5:
        return DateOf(pocatekDalsihoObdobi);
    default:
        // A misspelt name ends here, before the statement is sent.
        throw Exception(QStringLiteral("Parameter '%1' not found").arg(name));
    }
}

std::unique_ptr<TADOQuery> TMgr_UctovaniStravy_PracovniPomer::read(const QString& sql, TParams more) const
{
    // Takes the parameter names from the statement itself, so a caller writes the SQL and passes
    // only what is not known about the employment and the period. A name used several times is
    // bound once.
    TQueryParams params;
    for (const QString& name : ParseSQLParameters(sql).names)
        if (std::none_of(params.begin(), params.end(), [&](const auto& p) { return p.first == name; }))
            params.emplace_back(name, boundValue(name, more));
    return OpenReadOnlyQuery(connection, sql, params);
}

QVariantList TMgr_UctovaniStravy_PracovniPomer::boundValues(const QString& sql) const
{
    // The values for a statement that is executed: one for each name in the order of the text,
    // repetitions included. The DELETE in ZauctujOdbery needs five: RC, OsobniCislo, DatumNastupu,
    // PocatekObdobi and PocatekDalsiho.
    QVariantList values;
    for (const QString& name : ParseSQLParameters(sql).names)
        values << boundValue(name, {});
    return values;
}

void TMgr_UctovaniStravy_PracovniPomer::SetSettlementSeam(TSettlementSeam seam)
{
    settlementSeam() = std::move(seam);
}

// Runs one write so that its failure costs no more than itself: false with the text in error lets
// the caller add a block and go on. Exceptions that leave this method mean that the settlement as
// a whole cannot continue.
bool TMgr_UctovaniStravy_PracovniPomer::executeWrite(const QString& sql, const QVariantList& values, QString& error)
{
    // The statement may delete movements, so the counted-on number is forgotten and the next
    // insert reads the largest ID again.
    nextMovementID = 0;
    // A failed statement takes back only its own work: the settlement goes
    // on. Firebird undoes a failed statement by itself; elsewhere a savepoint
    // does it.
    if (connection->Engine() == TDBEngine::Firebird && connection->InTransaction()) {
        try {
            connection->Execute(sql, values);
        } catch (const Exception& e) {
            error = e.Message();
            return false;
        }
        return true;
    }
    connection->BeginTrans();
    try {
        connection->Execute(sql, values);
    } catch (const Exception& e) {
        connection->RollbackTrans();
        // If the engine has ended the whole transaction, the earlier work is gone. Going on would
        // store the rest of the settlement without it, so the error is passed on.
        if (connection->TransactionEndedByEngine())
            throw;
        error = e.Message();
        return false;
    } catch (...) {
        connection->RollbackTrans();
        throw;
    }
    connection->CommitTrans();
    return true;
}

void TMgr_UctovaniStravy_PracovniPomer::VlozPohybNaUctu(int _typPohybu, const QString& _popisPohybu,
    const QVariant& _IDObjednavky, const QVariant& _IDPuvodnihoOdberu, double _mnozstvi, double _castka,
    TDateTime _datumCasPohybu, QStringList& _errList)
{
    static const QString sql = QStringLiteral(
        "INSERT INTO PohybNaUctu (ID, DatumCasPohybu, TypPohybu, Castka, Mnozstvi, RC, OsobniCislo, DatumNastupu, "
        "PopisPohybu, IDObjednavky, IDPuvodnihoOdberu) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // While collectMovements is set, the movement is only queued and zapisSebranePohyby writes it
    // later, many in one statement. A caller that sets the flag therefore has to call that method
    // afterwards, or the movements are lost. Outside a transaction, or on another engine, the row
    // goes in at once.
    if (collectMovements && connection->InTransaction()
        && (connection->Engine() == TDBEngine::SQLite || connection->Engine() == TDBEngine::Firebird)) {
        collected.push_back({ _typPohybu, _popisPohybu, _IDObjednavky, _IDPuvodnihoOdberu, _mnozstvi, _castka,
            _datumCasPohybu });
        return;
    }
    // The three branches below differ in how they find the ID and share this insert. The text is
    // cut to 160 characters, and a link without a value is stored as null.
    auto insert = [&](int id) {
        connection->Execute(sql,
            { id, QDateTimeFromDateTime(_datumCasPohybu), _typPohybu, _castka, _mnozstvi, rc, osobniCislo,
                DateOf(datumNastupu), _popisPohybu.left(160), _IDObjednavky.isNull() ? QVariant() : _IDObjednavky,
                _IDPuvodnihoOdberu.isNull() ? QVariant() : _IDPuvodnihoOdberu });
    };
    try {
        if (connection->Engine() == TDBEngine::SQLite && connection->InTransaction()) {
            // SQLite's write transaction lets no other writer take a number:
            // the largest is read once and counted on from there.
            if (nextMovementID == 0)
                nextMovementID
                    = getNextRecordSerialNumber(*connection, QStringLiteral("PohybNaUctu"), QStringLiteral("ID"), {});
            // The number moves on only after the insert succeeded, so a failed row leaves its ID
            // for the next one.
            insert(nextMovementID);
            ++nextMovementID;
        } else if (connection->Engine() == TDBEngine::Firebird && connection->InTransaction()) {
            // Firebird undoes a failed insert by itself: the largest number is
            // read once, counted on, and read again past a number another
            // writer took meanwhile.
            constexpr int kAttempts = 10;
            for (int attempt = 1;; ++attempt) {
                if (nextMovementID == 0)
                    nextMovementID = getNextRecordSerialNumber(
                        *connection, QStringLiteral("PohybNaUctu"), QStringLiteral("ID"), {});
                try {
                    insert(nextMovementID);
                    ++nextMovementID;
                    break;
                } catch (const Exception& e) {
                    // Only a clash of the primary key is worth another try with a new number;
                    // other errors, and the tenth clash, go to the handler below.
                    if (attempt >= kAttempts || ErrorKindOf(e) != TDBErrorKind::PrimaryKeyViolation)
                        throw;
                    const int failed = nextMovementID;
                    // The other writer's row may not be visible to this transaction, so reading
                    // again can give the same number. If 501 clashed and the read says 501 once
                    // more, failed + 1 makes it 502; without that the loop would repeat the same
                    // clash.
                    nextMovementID = qMax(getNextRecordSerialNumber(*connection, QStringLiteral("PohybNaUctu"),
                                              QStringLiteral("ID"), {}),
                        failed + 1);
                }
            }
        } else {
            InsertWithNextSerialNumber(*connection, QStringLiteral("PohybNaUctu"), QStringLiteral("ID"), {}, insert);
        }
    } catch (const Exception& e) {
        // A single failed movement becomes a block and the settlement goes on without it, unless
        // the engine has ended the transaction.
        if (connection->TransactionEndedByEngine())
            throw;
        _errList << QString() << kDashes39 << _(QStringLiteral("Chyba při vkládání záznamu pohybu na účtu"))
                 << QStringLiteral("SQL text: ") + sql << QStringLiteral("Chyba: ") + e.Message() + QLatin1Char('.');
    }
}

void TMgr_UctovaniStravy_PracovniPomer::zapisSebranePohyby(QStringList& _errList)
{
    std::vector<TSebranyPohyb> rows;
    // The queue is taken over and collecting is switched off first. Otherwise VlozPohybNaUctu at
    // the end of this method would put the leftover rows back into the queue. A caller that wants
    // to go on collecting has to set the flag again.
    rows.swap(collected);
    collectMovements = false;
    const bool firebird = connection->Engine() == TDBEngine::Firebird;
    // Runs of 32, 16, ... rows in one statement each: a few statement texts
    // serve every employment. Once a run fails, the rest goes in row by row,
    // so that each failed row gets its own block as before.
    size_t done = 0;
    bool failed = false;
    // With 45 rows the runs are 32, 8 and 4, and the last row goes in alone. With 100 rows the run
    // of 32 is used three times and the remaining 4 take one run of 4.
    for (size_t run = 32; run > 1 && !failed; run /= 2) {
        while (!failed && rows.size() - done >= run) {
            if (nextMovementID == 0)
                nextMovementID
                    = getNextRecordSerialNumber(*connection, QStringLiteral("PohybNaUctu"), QStringLiteral("ID"), {});
            // Firebird has no list of rows after VALUES: a union of selects
            // of the columns' own types.
            QString sql = QStringLiteral("INSERT INTO PohybNaUctu (ID, DatumCasPohybu, TypPohybu, Castka, Mnozstvi, RC, "
                                         "OsobniCislo, DatumNastupu, PopisPohybu, IDObjednavky, IDPuvodnihoOdberu) ")
                + (firebird ? QString() : QStringLiteral("VALUES "));
            QVariantList values;
            for (size_t k = 0; k < run; ++k) {
                const TSebranyPohyb& m = rows[done + k];
                if (firebird)
                    sql += (k == 0 ? QString() : QStringLiteral(" UNION ALL "))
                        + QStringLiteral("SELECT CAST(? AS INTEGER), CAST(? AS TIMESTAMP), CAST(? AS SMALLINT), CAST(? AS "
                                         "DOUBLE PRECISION), CAST(? AS DOUBLE PRECISION), CAST(? AS VARCHAR(15)), CAST(? "
                                         "AS VARCHAR(15)), CAST(? AS DATE), CAST(? AS VARCHAR(160)), CAST(? AS INTEGER), "
                                         "CAST(? AS INTEGER) FROM RDB$DATABASE");
                else
                    sql += k == 0 ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                  : QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
                // The rows of a run get consecutive IDs, so their order by ID is the order in
                // which they were queued. The values follow the column list, eleven for each row.
                values << nextMovementID + int(k) << QDateTimeFromDateTime(m.datumCasPohybu) << m.typPohybu << m.castka
                       << m.mnozstvi << rc << osobniCislo << DateOf(datumNastupu) << m.popis.left(160)
                       << (m.IDObjednavky.isNull() ? QVariant() : m.IDObjednavky)
                       << (m.IDPuvodnihoOdberu.isNull() ? QVariant() : m.IDPuvodnihoOdberu);
            }
            try {
                connection->Execute(sql, values);
            } catch (const Exception&) {
                // Neither the counter nor done has moved, so the loop below starts with the first
                // row of the failed run and tries its rows one by one.
                failed = true;
                break;
            }
            nextMovementID += int(run);
            done += run;
        }
    }
    // Writes what no run covered: a single last row, or everything from a failed run on.
    for (; done < rows.size(); ++done) {
        const TSebranyPohyb& m = rows[done];
        VlozPohybNaUctu(m.typPohybu, m.popis, m.IDObjednavky, m.IDPuvodnihoOdberu, m.mnozstvi, m.castka,
            m.datumCasPohybu, _errList);
    }
}

// Compares the movements of one kind in the period with the sources that should have caused them,
// and deletes those that do not fit. For each source zustava ends up as the number of movements
// that are in place, from which doplnPohyby works out what is missing.
void TMgr_UctovaniStravy_PracovniPomer::SmazNeplatnePohyby(int _typPohybu, const QString& _linkColumn,
    bool _testMnozstvi, std::vector<TZdrojPohybu>& _zdroje, QStringList& _errList)
{
    QHash<int, TZdrojPohybu*> byId;
    // The index holds pointers into _zdroje, so the vector must not grow or move while this method
    // runs. Counting starts at 0 whatever the caller left there.
    for (TZdrojPohybu& z : _zdroje) {
        z.zustava = 0;
        byId.insert(z.ID, &z);
    }
    auto q = read(
        QStringLiteral("select ID, Castka, Mnozstvi, %1 as Vazba from PohybNaUctu where %2 and (TypPohybu = %3) and "
                       "%4 order by ID")
            .arg(_linkColumn, who())
            .arg(_typPohybu)
            .arg(inThePeriod(QStringLiteral("DatumCasPohybu"))));
    std::vector<std::pair<int, TZdrojPohybu*>> invalid;
    for (; !q->Eof(); q->Next()) {
        const TField& link = q->FieldByName(QStringLiteral("Vazba"));
        // A movement without a link, or with a link to a source that is no longer in the list,
        // such as a cancelled order, has no source and is deleted.
        TZdrojPohybu* z = link.IsNull() ? nullptr : byId.value(link.AsInteger(), nullptr);
        const TField& quantity = q->FieldByName(QStringLiteral("Mnozstvi"));
        // A movement stays while it is one of the source's movements as the
        // settlement writes them; a re-run keeps their IDs.
        const bool stays = z && z->zustava < z->pocet
            && FltEqual(floatOf(q->FieldByName(QStringLiteral("Castka"))), z->castka, 3)
            && (!_testMnozstvi || FltEqual(quantity.IsNull() ? 1 : quantity.AsFloat(), 1, 5));
        // A source of 3 portions at -50 with movements of -50, -50 and -45 keeps two and loses the
        // third, and one more is then added at -50. If there are four at -50, the one with the
        // highest ID goes, because the rows come in the order of their IDs.
        if (stays)
            ++z->zustava;
        else
            invalid.emplace_back(q->FieldByName(QStringLiteral("ID")).AsInteger(), z);
    }
    // Closes the reader before rows of the same table are deleted; this is why the invalid ones
    // were collected first.
    q.reset();
    const QString sql = QStringLiteral("DELETE FROM PohybNaUctu WHERE ID = ?");
    for (const auto& [id, source] : invalid) {
        QString error;
        if (executeWrite(sql, { id }, error))
            continue;
        _errList << QString() << kDashes40 << _(QStringLiteral("Chyba při mazání záznamu pohybu na účtu."))
                 << QStringLiteral("SQL text: ") + sql << QStringLiteral("Chyba: ") + error + QLatin1Char('.');
        // The movement is still there: it counts for its source, so that a
        // failed delete never makes a second charge.
        if (source)
            ++source->zustava;
    }
}

// Brings the movements of one kind into line with their sources: wrong ones go, missing ones are
// added, right ones stay untouched. A second run with unchanged orders and prices therefore writes
// nothing here. This has to be finished before PriradDotace builds its candidates from the
// movements.
void TMgr_UctovaniStravy_PracovniPomer::doplnPohyby(int _typPohybu, const QString& _linkColumn, bool _testMnozstvi,
    std::vector<TZdrojPohybu>& _zdroje, QStringList& _errList)
{
    SmazNeplatnePohyby(_typPohybu, _linkColumn, _testMnozstvi, _zdroje, _errList);
    // The same column that links the existing movements decides which of the two links the new
    // ones get; the other stays null.
    const bool order = _linkColumn.compare(QLatin1String("IDObjednavky"), Qt::CaseInsensitive) == 0;
    collectMovements = true;
    // A source with pocet 3 and zustava 1 gets two movements, each with quantity 1 and the amount
    // of a single portion.
    for (const TZdrojPohybu& z : _zdroje)
        for (int n = z.zustava; n < z.pocet; ++n)
            VlozPohybNaUctu(_typPohybu, z.popis, order ? QVariant(z.ID) : QVariant(), order ? QVariant() : QVariant(z.ID),
                1, z.castka, z.datumCasPohybu, _errList);
    zapisSebranePohyby(_errList);
}

void TMgr_UctovaniStravy_PracovniPomer::ZauctujObjednavky(QStringList& _errList)
{
    std::vector<TZdrojPohybu> sources;
    // An order that was cancelled is not among the sources, so its movement from an earlier run is
    // deleted by the comparison.
    auto q = read(
        QStringLiteral("select o.ID, p.Den, p.CenaJidla_A, p.PopisNabidky from ObjednaneJidlo o, PolozkaJidelnicku p "
                       "where (p.ID = o.IDPolozkyJidelnicku) and %1 and (o.DatumCasZruseni is null) and %2 order by o.ID")
            .arg(who(QStringLiteral("o")),
                inThePeriod(QStringLiteral("p.Den"))));
    for (; !q->Eof(); q->Next()) {
        TZdrojPohybu z;
        z.ID = q->FieldByName(QStringLiteral("ID")).AsInteger();
        // Charges are negative, as everywhere in PohybNaUctu. The price comes from the menu item
        // as it is now, so after a change of price the old movement no longer matches and is
        // replaced.
        z.castka = -floatOf(q->FieldByName(QStringLiteral("CenaJidla_A")));
        z.popis = q->FieldByName(QStringLiteral("PopisNabidky")).AsString();
        z.datumCasPohybu = CutTime(q->FieldByName(QStringLiteral("Den")).AsDateTime());
        sources.push_back(z);
    }
    q.reset();
    doplnPohyby(TP_ObjednaneJidlo, QStringLiteral("IDObjednavky"), false, sources, _errList);
}

// With _jenBezObjednavky, pick-ups on an order are left out, because ZauctujObjednavky has charged
// them already and they would be paid twice. Without it every menu meal picked up is charged.
void TMgr_UctovaniStravy_PracovniPomer::ZauctujOdberyJidel(bool _jenBezObjednavky, QStringList& _errList)
{
    std::vector<TZdrojPohybu> sources;
    auto q = read(
        QStringLiteral("select o.ID, o.Mnozstvi, o.Popis, o.DatumCasOperace, p.Den, p.CenaJidla_A from PuvodniOdber o, "
                       "PolozkaJidelnicku p where (p.ID = o.IDPolozkyJidelnicku) and %1 and %2%3 order by o.ID")
            .arg(who(QStringLiteral("o")),
                inThePeriod(QStringLiteral("p.Den")),
                _jenBezObjednavky ? QStringLiteral(" and (o.OdberBezObjednavky = 1)") : QString()));
    for (; !q->Eof(); q->Next()) {
        TZdrojPohybu z;
        z.ID = q->FieldByName(QStringLiteral("ID")).AsInteger();
        // Each portion becomes a movement of its own, so z.castka is the price of one portion and
        // the quantity is not multiplied in.
        z.pocet = PocetPorciOdberu(q->FieldByName(QStringLiteral("Mnozstvi")).Value());
        z.castka = -floatOf(q->FieldByName(QStringLiteral("CenaJidla_A")));
        z.popis = q->FieldByName(QStringLiteral("Popis")).AsString();
        // The movement belongs to the menu day, whenever the meal was served.
        const TDateTime menuDay = CutTime(q->FieldByName(QStringLiteral("Den")).AsDateTime());
        const TField& served = q->FieldByName(QStringLiteral("DatumCasOperace"));
        const TDateTime when = served.IsNull() ? menuDay : served.AsDateTime();
        // Keeps the time within the menu day. For a menu day of 31 January, a meal served on 1
        // February at 00:20 is entered on 31 January at 23:59, and one served on 30 January at 31
        // January 00:00. Otherwise the movement could fall into another period, where the
        // comparison of the next run would not find it.
        if (DateOf(when) > DateOf(menuDay))
            z.datumCasPohybu = menuDay + QTime(23, 59).msecsSinceStartOfDay() / MSecsPerDay;
        else if (DateOf(when) < DateOf(menuDay))
            z.datumCasPohybu = menuDay;
        else
            z.datumCasPohybu = when;
        sources.push_back(z);
    }
    q.reset();
    doplnPohyby(TP_OdebraneJidlo, QStringLiteral("IDPuvodnihoOdberu"), true, sources, _errList);
}

void TMgr_UctovaniStravy_PracovniPomer::ZauctujOdberyZbozi(QStringList& _errList)
{
    std::vector<TZdrojPohybu> sources;
    // Goods are the pick-ups without a menu item. They belong to the period by the time of the
    // operation, as there is no menu day.
    auto q = read(
        QStringLiteral("select ID, Cena, Mnozstvi, Popis, DatumCasOperace from PuvodniOdber where %1 and "
                       "(IDPolozkyJidelnicku is null) and %2 order by ID")
            .arg(who(),
                inThePeriod(QStringLiteral("DatumCasOperace"))));
    for (; !q->Eof(); q->Next()) {
        TZdrojPohybu z;
        z.ID = q->FieldByName(QStringLiteral("ID")).AsInteger();
        const TField& quantity = q->FieldByName(QStringLiteral("Mnozstvi"));
        // Goods make one movement for the whole amount, whatever the quantity: 0.4 at a price of
        // 25 gives -10. The movement's own quantity is 1, which the comparison expects.
        z.castka = -(floatOf(q->FieldByName(QStringLiteral("Cena"))) * (quantity.IsNull() ? 1 : quantity.AsFloat()));
        z.popis = q->FieldByName(QStringLiteral("Popis")).AsString();
        z.datumCasPohybu = q->FieldByName(QStringLiteral("DatumCasOperace")).AsDateTime();
        sources.push_back(z);
    }
    q.reset();
    doplnPohyby(TP_OdebraneZbozi, QStringLiteral("IDPuvodnihoOdberu"), true, sources, _errList);
}

// Charges by one of two methods. Either the orders are charged plus the pick-ups made without one,
// or only what was picked up. Goods are charged in both cases. Charging the pick-ups on an order
// in the first method as well would count the same meal twice.
void TMgr_UctovaniStravy_PracovniPomer::ZauctujOdbery(bool _uctovatJenOdebrane, QStringList& _errList)
{
    if (_uctovatJenOdebrane) {
        // Removes order movements that an earlier run may have written while the category still
        // charged orders.
        const QString sql = QStringLiteral("DELETE FROM PohybNaUctu WHERE %1 AND (TypPohybu = %2) AND %3")
                                .arg(who())
                                .arg(int(TP_ObjednaneJidlo))
                                .arg(inThePeriod(QStringLiteral("DatumCasPohybu")));
        QString error;
        if (!executeWrite(sql, boundValues(sql), error))
            _errList << QString() << kDashes39
                     << _(QStringLiteral("Chyba při mazání pohybů na účtu (zaúčtování objednávek)"))
                     << QStringLiteral("SQL text: ")
                    + shownSql(connection, sql, datumNastupu, pocatekObdobi, pocatekDalsihoObdobi)
                     << QStringLiteral("Chyba: ") + error;
    } else {
        ZauctujObjednavky(_errList);
    }
    ZauctujOdberyJidel(!_uctovatJenOdebrane, _errList);
    ZauctujOdberyZbozi(_errList);
}

// Runs one import in a transaction inside the settlement's own, so that either the whole import
// stays or none of it. The claims imported by an earlier call are not affected by a failure here.
void TMgr_UctovaniStravy_PracovniPomer::importujNaroky(const std::function<void()>& import, QStringList& _errList)
{
    // The import alone is taken back on an error: the settlement goes on
    // with the claims as they were.
    connection->BeginTrans();
    try {
        import();
        connection->CommitTrans();
    } catch (const std::exception& e) {
        // An error of the rollback is dropped, so that the one reported is the error that caused
        // it.
        try {
            connection->RollbackTrans();
        } catch (...) {
        }
        if (connection->TransactionEndedByEngine())
            throw;
        // Exception carries its own message as a QString; other standard exceptions give the text
        // of what().
        const auto* ex = dynamic_cast<const Exception*>(&e);
        _errList << QString() << _(QStringLiteral("Chyba při importu dotací z KORVA!"))
                 << QStringLiteral("RČ: %1  Os.č.: %2  Datum nástupu: %3").arg(rc, osobniCislo, DateToStr(datumNastupu))
                 << (ex ? ex->Message() : QString::fromLocal8Bit(e.what())) << kDashes38;
    }
}

void TMgr_UctovaniStravy_PracovniPomer::importDotaciZKORVA(QStringList& _errList)
{
    importujNaroky(
        [&] {
            const QString days = QStringLiteral("(%1 >= %2) and (%1 <= %3)");
            // The claims for each day by its whole day number. The value is cut and not rounded:
            // 1.9 gives 1. If a day has several rows, the one read last counts.
            QHash<qint64, int> results;
            {
                auto q = read(
                    QStringLiteral("select den, KalendarniDny from DenniVysledekVypoctu where %1 and "
                                   "(TypCasoveSlozkyMzdy = :typ) and %2")
                        .arg(who(),
                            days.arg(QStringLiteral("den"), QStringLiteral(":PocatekObdobi"),
                                QStringLiteral(":KonecObdobi"))), { { "typ", casovaSlozkaProImportDotace } });
                for (; !q->Eof(); q->Next())
                    results.insert(qint64(CutTime(q->FieldByName(QStringLiteral("den")).AsDateTime())),
                        int(std::trunc(floatOf(q->FieldByName(QStringLiteral("KalendarniDny"))))));
            }
            // Null is kept as an empty QVariant, apart from 0, because a missing number has to be
            // written even when the claim is 0.
            struct TRow {
                QVariant narok, upraveny;
                bool rucne = false;
            };
            QHash<qint64, TRow> rows;
            {
                auto q = read(
                    QStringLiteral("select Den, narok_PocetDotaci, narok_PocetDotaciUpraveny, pouzitUpravenyNarok from "
                                   "DenniDotace where %1 and %2")
                        .arg(who(),
                            days.arg(QStringLiteral("Den"), QStringLiteral(":PocatekObdobi"),
                                QStringLiteral(":KonecObdobi"))));
                for (; !q->Eof(); q->Next()) {
                    TRow r;
                    const TField& narok = q->FieldByName(QStringLiteral("narok_PocetDotaci"));
                    const TField& upraveny = q->FieldByName(QStringLiteral("narok_PocetDotaciUpraveny"));
                    r.narok = narok.IsNull() ? QVariant() : QVariant(narok.AsInteger());
                    r.upraveny = upraveny.IsNull() ? QVariant() : QVariant(upraveny.AsInteger());
                    r.rucne = intOf(q->FieldByName(QStringLiteral("pouzitUpravenyNarok"))) == 1;
                    rows.insert(qint64(CutTime(q->FieldByName(QStringLiteral("Den")).AsDateTime())), r);
                }
            }
            auto differs = [](const QVariant& v, int c) { return v.isNull() || v.toInt() != c; };
            // Goes through every day of the period and not just those with a result. A day without
            // one has 0 claims, so a claim that has disappeared from the results is set back to 0,
            // and each day has its row afterwards.
            for (TDateTime d = CutTime(pocatekObdobi); d <= CutTime(konecObdobi); d += 1) {
                const int claims = results.value(qint64(d), 0);
                // The key values in the order of the columns. In the insert they come first, in
                // the updates last, after the values of SET.
                const QVariantList where { rc, osobniCislo, DateOf(datumNastupu), DateOf(d) };
                const auto found = rows.constFind(qint64(d));
                if (found == rows.constEnd()) {
                    connection->Execute(QStringLiteral("INSERT INTO DenniDotace (RC, OsobniCislo, DatumNastupu, Den, "
                                                       "narok_PocetDotaci, narok_PocetDotaciUpraveny) VALUES (?, ?, ?, "
                                                       "?, ?, ?)"),
                        where + QVariantList { claims, claims });
                } else if (found->rucne) {
                    // The adjusted count stays as set by hand.
                    if (differs(found->narok, claims))
                        connection->Execute(QStringLiteral("UPDATE DenniDotace SET narok_PocetDotaci = ? WHERE (RC = ?) "
                                                           "AND (OsobniCislo = ?) AND (DatumNastupu = ?) AND (Den = ?)"),
                            QVariantList { claims } + where);
                } else if (differs(found->narok, claims) || differs(found->upraveny, claims)) {
                    // Reached for rows that are not set by hand; both counts follow the import.
                    // Rows that already hold the value are not written again.
                    connection->Execute(QStringLiteral("UPDATE DenniDotace SET narok_PocetDotaci = ?, "
                                                       "narok_PocetDotaciUpraveny = ? WHERE (RC = ?) AND (OsobniCislo = "
                                                       "?) AND (DatumNastupu = ?) AND (Den = ?)"),
                        QVariantList { claims, claims } + where);
                }
            }
        },
        _errList);
}

// The monthly counterpart of importDotaciZKORVA: one row for the period, with the imported count
// in Pocet_Puvodni and the valid one in Pocet. With 20 imported and 18 set by hand, Pocet_Puvodni
// becomes 20 and Pocet stays 18, which is the limit PriradDotace then reads.
void TMgr_UctovaniStravy_PracovniPomer::importMesicnichDotaciZKORVA(QStringList& _errList)
{
    importujNaroky(
        [&] {
            int puvodni = 0;
            {
                auto q = read(
                    QStringLiteral("select KalendarniDny from MesicniVysledekVypoctu where %1 and (TypCasoveSlozkyMzdy "
                                   "= :typ) and (Mesic = %2)")
                        .arg(who(), QStringLiteral(":PocatekObdobi")), { { "typ", casovaSlozkaProImportDotace } });
                // No result for the month counts as 0 claims; a fraction is cut off.
                if (!q->IsEmpty())
                    puvodni = int(std::trunc(floatOf(q->FieldByName(QStringLiteral("KalendarniDny")))));
            }
            bool exists = false, rucne = false;
            {
                auto q = read(
                    QStringLiteral("select PouzitUpravenyNarok from MesicniDotace where %1 and (obdobi = %2)")
                        .arg(who(), QStringLiteral(":PocatekObdobi")));
                exists = !q->IsEmpty();
                rucne = exists && intOf(q->FieldByName(QStringLiteral("PouzitUpravenyNarok"))) != 0;
            }
            const QVariantList where { rc, osobniCislo, DateOf(datumNastupu), DateOf(pocatekObdobi) };
            if (!exists)
                connection->Execute(QStringLiteral("INSERT INTO MesicniDotace (RC, OsobniCislo, DatumNastupu, obdobi, "
                                                   "PouzitUpravenyNarok, Pocet_Puvodni, Pocet) VALUES (?, ?, ?, ?, 0, "
                                                   "?, ?)"),
                    where + QVariantList { puvodni, puvodni });
            else if (rucne)
                connection->Execute(QStringLiteral("UPDATE MesicniDotace SET Pocet_Puvodni = ? WHERE (RC = ?) AND "
                                                   "(OsobniCislo = ?) AND (DatumNastupu = ?) AND (obdobi = ?)"),
                    QVariantList { puvodni } + where);
            else
                connection->Execute(QStringLiteral("UPDATE MesicniDotace SET Pocet_Puvodni = ?, Pocet = ? WHERE (RC = "
                                                   "?) AND (OsobniCislo = ?) AND (DatumNastupu = ?) AND (obdobi = ?)"),
                    QVariantList { puvodni, puvodni } + where);
        },
        _errList);
}

// Writes the subsidy movements of the period under the category's rule. Rules 1, 2 and 21 differ
// in the limit and share the walk over the meals; rule 3 gives subsidies to days and returns
// early. Other rules give none. The caller has to have deleted the old subsidies and written the
// charges, since the amounts are worked out from those.
void TMgr_UctovaniStravy_PracovniPomer::PriradDotace(const TVlastnostCenoveKategorie& _vlastnost,
    QStringList& _errList)
{
    const QString popis = _(QStringLiteral("Dotace stravy"));
    const QString claimDays = QStringLiteral("(Den >= %1) and (Den <= %2)")
                                  .arg(QStringLiteral(":PocatekObdobi"), QStringLiteral(":KonecObdobi"));
    // The claimed days of the period: day and adjusted count, in day order.
    auto claims = [&] {
        std::vector<std::pair<QDate, int>> list;
        auto q = read(
            QStringLiteral("select Den, narok_PocetDotaciUpraveny from DenniDotace where %1 and %2 order by Den")
                .arg(who(), claimDays));
        for (; !q->Eof(); q->Next())
            list.emplace_back(DateOf(q->FieldByName(QStringLiteral("Den")).AsDateTime()),
                intOf(q->FieldByName(QStringLiteral("narok_PocetDotaciUpraveny"))));
        return list;
    };
    // How many subsidies may count against the period. It stays 0 for a month without a claim row,
    // and with 0 the walk gives no subsidy at all.
    int limit = 0;
    std::vector<QDate> strictDays;
    bool strict = false;
    switch (_vlastnost.pravidloDotace) {
    case 1: {
        auto q = read(
            QStringLiteral("select Pocet from MesicniDotace where %1 and (obdobi = %2)")
                .arg(who(), QStringLiteral(":PocatekObdobi")));
        limit = q->IsEmpty() ? 0 : intOf(q->FieldByName(QStringLiteral("Pocet")));
        break;
    }
    case 2:
        strict = _vlastnost.denDotace_Striktne;
        // Two claims on the 3rd and one on the 5th give a limit of 3. With strict daily claims
        // strictDays also becomes 3rd, 3rd, 5th, one entry for each claim, so that a claim can be
        // used on its own day only.
        for (const auto& [d, count] : claims()) {
            limit += count;
            for (int n = 0; strict && n < count; ++n)
                strictDays.push_back(d);
        }
        break;
    case 21:
        // This rule reads no claims; the number merely has to be larger than the meals of a month.
        limit = 65535;
        break;
    case 3: {
        std::vector<TNarokovanyDen> days;
        // Days whose claim count was set to 0 or less get no subsidy movement.
        for (const auto& [d, count] : claims())
            if (count > 0)
                days.push_back({ d, count, 0 });
        if (_vlastnost.denDotace_Striktne && !days.empty()) {
            // The consumption of a day, needed only for the strict caps. Charges are negative and
            // are subtracted, so -50 and -30 on one day give 80. A day without charges gives 0.
            QHash<qint64, double> consumption;
            auto q = read(
                QStringLiteral("select DatumCasPohybu, Castka from PohybNaUctu where %1 and (TypPohybu in (1, 2, 3)) "
                               "and %2")
                    .arg(who(),
                        inThePeriod(QStringLiteral("DatumCasPohybu"))));
            for (; !q->Eof(); q->Next())
                consumption[qint64(CutTime(q->FieldByName(QStringLiteral("DatumCasPohybu")).AsDateTime()))]
                    -= floatOf(q->FieldByName(QStringLiteral("Castka")));
            for (TNarokovanyDen& d : days)
                d.spotreba = consumption.value(qint64(EncodeDate(d.den.year(), d.den.month(), d.den.day())), 0);
        }
        // The subsidies of days have no link to an order or a pick-up and are dated at the start
        // of their day.
        collectMovements = true;
        for (const TDotaceDne& s : DotaceZaNarokovaneDny(_vlastnost, days))
            VlozPohybNaUctu(TP_Dotace, popis, QVariant(), QVariant(), s.mnozstvi, s.castka,
                EncodeDate(s.den.year(), s.den.month(), s.den.day()), _errList);
        zapisSebranePohyby(_errList);
        return;
    }
    default:
        return;
    }
    // The list is read from the database, so the charges queued by doplnPohyby have to be written
    // by now; doplnPohyby does that before it returns.
    TListPohyby candidates;
    candidates.BuildList_PohybyNaUctu_ProDotaci_VsechnyOdbery(connection, rc, osobniCislo, datumNastupu,
        pocatekObdobi, konecObdobi);
    QStringList reported;
    // The candidates hold their links as text, empty for null; the movement needs a number or
    // null.
    auto link = [](const QString& id) { return id.isEmpty() ? QVariant() : QVariant(id.toInt()); };
    collectMovements = true;
    // The walk decides and the two callbacks write. A subsidy takes over the time and the links of
    // its meal, with quantity 1 and a positive amount.
    ProjdiJidlaProDotace(candidates, _vlastnost, limit, strict ? &strictDays : nullptr,
        [&](const TPohybNaUctu& c, double subsidy, bool) {
            VlozPohybNaUctu(TP_Dotace, popis, link(c.IDObjednavky), link(c.IDPuvodnihoOdberu), 1, subsidy,
                c.datumCasPohybu, _errList);
        },
        [&](const QString& group, const QString& type) {
            // A missing group is met at each meal of its rule, but is reported once for the
            // period.
            if (reported.contains(group))
                return;
            reported << group;
            // The blocks keep their order: the movements before it go in first.
            zapisSebranePohyby(_errList);
            // Writing the queue has switched collecting off; the rest of the walk goes on
            // queueing.
            collectMovements = true;
            _errList << QString()
                     << _(QStringLiteral("Dotační skupina %1, kterou pravidlo typu jídla %2 cenové kategorie %3 určuje "
                                         "pro omezení dotací, neexistuje. Jídla tohoto pravidla nedostala za období %4 "
                                         "dotaci."))
                            .arg(group, type, _vlastnost.cenovaKategorie, dmy(pocatekObdobi))
                     << QStringLiteral("RČ: ") + rc + QStringLiteral(". Os.č.: ") + osobniCislo
                    + QStringLiteral(". Datum nástupu: ") + dmy(datumNastupu) + QLatin1Char('.')
                     << kDashes38;
        });
    zapisSebranePohyby(_errList);
}

// Adds up the movements of the period as they now stand in the database and replaces the account
// row. It has to run last, after the charges and subsidies are written. _vlastnost may be null:
// then nothing is rounded, the claims are 0 and the account counts as prepaid.
double TMgr_UctovaniStravy_PracovniPomer::ZapisUcetZaObdobi(const TVlastnostCenoveKategorie* _vlastnost,
    QStringList& _errList)
{
    double celkem = 0, dotace = 0, vklady = 0, vybery = 0;
    int odebrano = 0, dotovano = 0;
    {
        auto q = read(
            QStringLiteral("select TypPohybu, Castka from PohybNaUctu where %1 and %2")
                .arg(who(),
                    inThePeriod(QStringLiteral("DatumCasPohybu"))));
        for (; !q->Eof(); q->Next()) {
            const int kind = intOf(q->FieldByName(QStringLiteral("TypPohybu")));
            const double amount = floatOf(q->FieldByName(QStringLiteral("Castka")));
            switch (kind) {
            case TP_Dotace:
                dotace += amount;
                ++dotovano;
                break;
            case TP_VkladHotovosti:
                vklady += amount;
                break;
            case TP_VyberHotovosti:
                vybery += amount;
                break;
            // A correction of cash has no column of its own: a positive one counts as a deposit, a
            // negative one as a withdrawal.
            case TP_OpravaHotovosti:
                (amount > 0 ? vklady : vybery) += amount;
                break;
            // Kinds not named above go into the total as well, but only the three kinds of
            // consumption count as meals or goods taken.
            default:
                celkem += amount;
                if (kind == TP_ObjednaneJidlo || kind == TP_OdebraneZbozi || kind == TP_OdebraneJidlo)
                    ++odebrano;
            }
        }
    }
    // Charges and withdrawals are negative, subsidies and deposits positive. With charges of -500,
    // subsidies of 200, deposits of 400 and withdrawals of -50, the amount is 500 - 200 - 400 + 50
    // = -50, so the diner is 50 in credit.
    const double unrounded = -celkem - dotace - vklady - vybery;
    double uhradit = unrounded;
    // Rounds only with an increment above 0 and a way of rounding other than 99; otherwise the
    // amount to pay is the unrounded one.
    if (_vlastnost && _vlastnost->castkaZaokrouhleni > 0 && _vlastnost->zpusobZaokrouhleni != 99)
        uhradit = FltRoundToIncrement(unrounded, _vlastnost->zpusobZaokrouhleni, _vlastnost->castkaZaokrouhleni);
    int naroky = 0;
    // The number of claims comes from the same source as the limit in PriradDotace: the month's
    // row for rule 1, the sum of the days for rules 2 and 3. The remaining rules have no claims
    // and store 0.
    if (_vlastnost && _vlastnost->pravidloDotace == 1) {
        auto q = read(
            QStringLiteral("select Pocet from MesicniDotace where %1 and (obdobi = %2)")
                .arg(who(), QStringLiteral(":PocatekObdobi")));
        naroky = q->IsEmpty() ? 0 : intOf(q->FieldByName(QStringLiteral("Pocet")));
    } else if (_vlastnost && (_vlastnost->pravidloDotace == 2 || _vlastnost->pravidloDotace == 3)) {
        auto q = read(
            QStringLiteral("select sum(narok_PocetDotaciUpraveny) as Pocet from DenniDotace where %1 and %2")
                .arg(who(),
                    inThePeriod(QStringLiteral("Den"))));
        naroky = intOf(q->FieldByName(QStringLiteral("Pocet")));
    }
    const int zpusob = _vlastnost ? _vlastnost->zpusobUctovani : 1;
    // A prepaid balance carries the amount before rounding: the rounding of
    // the amount to pay never takes money from the diner's account.
    double stav = zpusob == 1 ? -unrounded : -uhradit;
    // Carries the balance of the newest earlier account, which need not be the month before, and
    // only if that one was prepaid too. After a balance of 120, a month with 80 to pay leaves 40.
    // This is why periods have to be settled oldest first: a changed earlier month reaches the
    // later ones only when they are settled again.
    if (zpusob == 1) {
        auto q = read(
            QStringLiteral("select zpusobUctovani, castka_AktualniStav from UcetStravnikaZaObdobi where %1 and "
                           "(obdobi < %2) order by obdobi desc")
                .arg(who(), QStringLiteral(":PocatekObdobi")));
        if (!q->IsEmpty() && intOf(q->FieldByName(QStringLiteral("zpusobUctovani"))) == 1)
            stav += floatOf(q->FieldByName(QStringLiteral("castka_AktualniStav")));
    }
    const QString who = QStringLiteral("RC: ") + rc + QStringLiteral(". Os.č.: ") + osobniCislo + QLatin1Char('.');
    // The row is replaced by deleting and inserting, so a repeated settlement leaves one row for
    // the period.
    const QString deleteSql = QStringLiteral("DELETE FROM UcetStravnikaZaObdobi WHERE (rc = ?) AND (osobniCislo = ?) "
                                             "AND (datumNastupu = ?) AND (obdobi = ?)");
    QString error;
    if (!executeWrite(deleteSql, { rc, osobniCislo, DateOf(datumNastupu), DateOf(pocatekObdobi) }, error))
        _errList << QString() << kDashes40
                 << _(QStringLiteral("Chyba při mazání záznamu měsíčních výsledků účtování.")) << who
                 << QStringLiteral("SQL text: ") + deleteSql << QStringLiteral("Chyba: ") + error + QLatin1Char('.');
    const QString insertSql = QStringLiteral(
        "INSERT INTO UcetStravnikaZaObdobi (rc, osobniCislo, datumNastupu, obdobi, zpusobUctovani, castka_Celkem, "
        "castka_Dotace, castka_Uhradit, pocet_NarokNaDotace, pocet_Odebrano, pocet_Dotovano, pocet_Nedotovano, "
        "castka_VkladyHotove, castka_VyberyHotove, castka_SumaOperaciHotove, castka_AktualniStav) VALUES (?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The values follow the column list above, sixteen in all. The count without subsidy is the
    // difference of the two counters, and the cash total is the deposits plus the negative
    // withdrawals.
    if (!executeWrite(insertSql,
            { rc, osobniCislo, DateOf(datumNastupu), DateOf(pocatekObdobi), zpusob, celkem, dotace, uhradit, naroky,
                odebrano, dotovano, odebrano - dotovano, vklady, vybery, vklady + vybery, stav },
            error))
        _errList << QString() << kDashes40
                 << _(QStringLiteral("Chyba při vkládání záznamu měsíčních výsledků účtování.")) << who
                 << QStringLiteral("SQL text: ") + insertSql << QStringLiteral("Chyba: ") + error + QLatin1Char('.');
    // The sum of the charges, usually negative or 0; settle tests it to see whether anything was
    // charged.
    return celkem;
}

// The result of the query is not used. What matters is the lock on the row, which Firebird holds
// until the transaction ends and not just while the query is open.
void TMgr_UctovaniStravy_PracovniPomer::lockEmployment()
{
    // Firebird: a second settlement of the employment waits here for the
    // first, and meets an update conflict once that one has committed.
    read(
        QStringLiteral("select RC from PracovniPomer where %1 with lock").arg(who()));
}

// The steps of one settlement, run inside the transaction of Proved_Vyuctovani. Claims come first
// because both the subsidies and the account read them, then the category, the charges, the
// subsidies and the account row. Error blocks go to _errList, which the caller keeps back until
// the commit.
double TMgr_UctovaniStravy_PracovniPomer::settle(QStringList& _errList)
{
    if (importovatDotaceZKORVA) {
        importDotaciZKORVA(_errList);
        importMesicnichDotaciZKORVA(_errList);
    }
    QString category;
    if (sdilenaData) {
        auto key = [](const QString& r, const QString& o, TDateTime nastup) {
            return r + QChar(0x1f) + o + QChar(0x1f) + QString::number(qint64(CutTime(nastup)));
        };
        // The first employment of a period's run reads the categories of all employments in one
        // query. The flag is set after the last row, so a query that failed halfway is made again
        // by the next employment.
        if (!sdilenaData->kategorieNacteny) {
            // The first membership by its start, as the query of one employment orders them.
            auto q = OpenReadOnlyQuery(connection,
                QStringLiteral("select RC, OsobniCislo, DatumNastupu, Rozdeleni from RozdeleniOsob where "
                               "(KodTypuRozdeleni = %1) and (PlatnostOd <= :Konec) and ((PlatnostDo >= :Den) or "
                               "(PlatnostDo is null)) order by PlatnostOd")
                    .arg(kTypCenoveKategorie),
                { { "Konec", DateOf(konecObdobi) }, { "Den", DateOf(pocatekObdobi) } });
            for (; !q->Eof(); q->Next()) {
                const QString k = key(q->FieldByName(QStringLiteral("RC")).AsString(),
                    q->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
                    q->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime());
                // The rows come by their start, so keeping the first one gives the same choice as
                // Get_RozdeleniOsobyKDatu, which takes the first row too.
                if (!sdilenaData->kategorie.contains(k))
                    sdilenaData->kategorie.insert(k, q->FieldByName(QStringLiteral("Rozdeleni")).AsString());
            }
            sdilenaData->kategorieNacteny = true;
        }
        // An employment that is not in the table gives an empty text, the same as the query for a
        // single one.
        category = sdilenaData->kategorie.value(key(rc, osobniCislo, datumNastupu));
    } else {
        Get_RozdeleniOsobyKDatu(connection, rc, osobniCislo, pocatekObdobi, datumNastupu, category);
    }
    std::shared_ptr<const TVlastnostCenoveKategorie> properties;
    if (!category.isEmpty()) {
        try {
            // An entry that holds null means that the properties were looked for and do not exist.
            // Raising the same exception again gives each employment of that category its own
            // block without another query.
            if (sdilenaData && sdilenaData->vlastnosti.count(category)) {
                properties = sdilenaData->vlastnosti[category];
                if (!properties)
                    throw T_VlastnostCenoveKategorieNeexistuje_Exception(QString());
            } else {
                try {
                    properties = TVlastnostCenoveKategorie::Load(connection, category, pocatekObdobi);
                } catch (const T_VlastnostCenoveKategorieNeexistuje_Exception&) {
                    if (sdilenaData)
                        sdilenaData->vlastnosti[category] = nullptr;
                    throw;
                }
                if (sdilenaData)
                    sdilenaData->vlastnosti[category] = properties;
            }
        } catch (const T_VlastnostCenoveKategorieNeexistuje_Exception&) {
            // The settlement goes on without properties: the orders are charged at full price and
            // no subsidy is given.
            _errList << QString()
                     << _(QStringLiteral("Cenová kategorie ")) + category
                    + _(QStringLiteral(" nemá nastavena pravidla účtování pro období ")) + dmy(pocatekObdobi)
                    + QLatin1Char('.')
                     << kDashes38;
        }
    }
    // Without properties the orders are charged, not only what was picked up.
    ZauctujOdbery(properties && properties->uctovatJenOdebrane, _errList);
    // Subsidies are not compared like the charges but deleted and worked out anew, since a change
    // of one meal can shift the limit for those after it. They get new IDs with each run. The
    // deletion also runs without properties, so that subsidies of a former category do not stay.
    const QString sql = QStringLiteral("DELETE FROM PohybNaUctu WHERE %1 AND (TypPohybu = %2) AND %3")
                            .arg(who())
                            .arg(int(TP_Dotace))
                            .arg(inThePeriod(QStringLiteral("DatumCasPohybu")));
    QString error;
    if (!executeWrite(sql, boundValues(sql), error))
        _errList << QString() << kDashes39 << _(QStringLiteral("Chyba při mazání záznamů dotací v období"))
                 << QStringLiteral("SQL text: ")
                + shownSql(connection, sql, datumNastupu, pocatekObdobi, pocatekDalsihoObdobi)
                 << QStringLiteral("Chyba: ") + error + QLatin1Char('.');
    if (properties)
        PriradDotace(*properties, _errList);
    const double celkem = ZapisUcetZaObdobi(properties.get(), _errList);
    // A missing category is worth a block only if something was charged; an employment without
    // consumption stays quiet.
    if (category.isEmpty() && !FltIsZero(celkem))
        _errList << QString() << _(QStringLiteral("Pracovní poměr nemá přiřazenou cenovou kategorii."))
                 << QStringLiteral("RČ: ") + rc + QStringLiteral(". Os.č.: ") + osobniCislo
                + QStringLiteral(". Datum nástupu: ") + dmy(datumNastupu) + QLatin1Char('.')
                 << kDashes38;
    return celkem;
}

// Runs settle in a transaction of its own, or within the caller's if one is open, and returns the
// sum of the charges. On Firebird the whole work is repeated, up to five attempts, when another
// settlement changed the same data meanwhile.
double TMgr_UctovaniStravy_PracovniPomer::Proved_Vyuctovani(QStringList& _errList)
{
    const bool firebird = connection->Engine() == TDBEngine::Firebird;
    // Has to be asked before BeginTrans. Within a caller's transaction the rollback here would not
    // give a newer snapshot, so a repetition would meet the same conflict and the error is passed
    // on instead.
    const bool outermost = !connection->InTransaction();
    auto seam = [&](const char* point) {
        if (settlementSeam())
            settlementSeam()(*this, QString::fromLatin1(point));
    };
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        // SQLite's write transaction is the employment's lock.
        if (!firebird)
            seam("waiting");
        connection->BeginTrans();
        // Clears what an attempt that was rolled back has left: its queued movements would
        // otherwise be written a second time, and its counted-on ID may no longer be right.
        nextMovementID = 0;
        collectMovements = false;
        collected.clear();
        // Messages of this attempt. They reach the caller's list only after the commit, so an
        // attempt that was taken back leaves none behind and a repetition does not double them.
        QStringList blocks;
        try {
            // On Firebird the lock is taken inside the transaction, so "waiting" is announced
            // here; on the other engines it comes before BeginTrans. "locked" follows on both
            // ways.
            if (firebird) {
                seam("waiting");
                lockEmployment();
            }
            seam("locked");
            const double result = settle(blocks);
            connection->CommitTrans();
            _errList += blocks;
            return result;
        } catch (const Exception& e) {
            // A failure of the rollback is dropped, so that the caller gets the error that stopped
            // the settlement.
            try {
                connection->RollbackTrans();
            } catch (...) {
            }
            // A snapshot older than another settlement's commit: the work
            // starts again on what that one wrote.
            if (!(firebird && outermost && ErrorKindOf(e) == TDBErrorKind::RecordChanged && attempt < kAttempts))
                throw;
            seam("retry");
        } catch (...) {
            try {
                connection->RollbackTrans();
            } catch (...) {
            }
            throw;
        }
    }
}

double TMgr_UctovaniStravy_PracovniPomer::Vyuctovani_PracovniPomer_Obdobi(TADOConnection* _connection,
    bool _importovatDotaceZKORVA, const QString& _casovaSlozkaProImportDotace, const QString& _rc,
    const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi, QStringList& _errList,
    std::shared_ptr<TSdilenaData> _sdilenaData)
{
    // Any day of the month will do as _obdobi; the constructor needs the first one.
    TMgr_UctovaniStravy_PracovniPomer mgr(_connection, _importovatDotaceZKORVA, _casovaSlozkaProImportDotace, _rc,
        _osobniCislo, _datumNastupu, FirstDayOfMonth(_obdobi));
    // May be empty; then the settlement reads its category and properties itself.
    mgr.sdilenaData = std::move(_sdilenaData);
    return mgr.Proved_Vyuctovani(_errList);
}

// Settles one employment for each period from the first open one on, oldest first, and reports
// months that hold its activity but have no period row. The periods are separate transactions: if
// one throws, those before it stay settled.
double TMgr_UctovaniStravy_PracovniPomer::Vyuctovani_PracovniPomer(TADOConnection* _connection,
    bool _importovatDotaceZKORVA, const QString& _casovaSlozkaProImportDotace, const QString& _rc,
    const QString& _osobniCislo, TDateTime _datumNastupu, QStringList& _errList)
{
    TDateTime start = Get_PocatekPrvnihoOtevrenehoObdobi(_connection);
    if (start == 0)
        return 0;
    // Periods before the month of entry are passed over. With January as the first open period and
    // an entry on 15 March, the settlement begins with March.
    if (start < FirstDayOfMonth(_datumNastupu))
        start = FirstDayOfMonth(_datumNastupu);

    std::vector<std::pair<TDateTime, bool>> periods; // first day, closed
    {
        auto q = openQuery(_connection,
            QStringLiteral("select pocatekObdobi, Uzavreno from Obdobi where aplikace = :aplikace order by "
                           "pocatekObdobi"),
            { { "aplikace", kAplikace } });
        for (; !q->Eof(); q->Next())
            periods.emplace_back(CutTime(q->FieldByName(QStringLiteral("pocatekObdobi")).AsDateTime()),
                intOf(q->FieldByName(QStringLiteral("Uzavreno"))) != 0);
    }
    if (periods.empty())
        return 0;

    // Months without a period row were never charged: each one that holds
    // the employment's orders, pick-ups or movements is reported.
    TDateTime from = periods.front().first;
    for (const auto& [first, closed] : periods)
        if (closed)
            from = IncMonth(first, 1);
    const TDateTime to = IncMonth(periods.back().first, 1);
    if (from < to) {
        const bool firebird = _connection->Engine() == TDBEngine::Firebird;
        // The other two parts of the union give a date with a time. Firebird wants matching column
        // types there, so the menu day is cast to the same one.
        const QString den = firebird ? QStringLiteral("cast(p.Den as timestamp)") : QStringLiteral("p.Den");
        const QString who = employment(_connection, QStringLiteral("x"), _datumNastupu);
        auto q = openQuery(_connection,
            QStringLiteral("select %1 as Kdy from ObjednaneJidlo x, PolozkaJidelnicku p where (p.ID = "
                           "x.IDPolozkyJidelnicku) and %2 and (x.DatumCasZruseni is null) and %3 "
                           "union select x.DatumCasOperace as Kdy from PuvodniOdber x where %2 and %4 "
                           "union select x.DatumCasPohybu as Kdy from PohybNaUctu x where %2 and %5")
                .arg(den, who, inPeriod(_connection, QStringLiteral("p.Den"), from, to),
                    inPeriod(_connection, QStringLiteral("x.DatumCasOperace"), from, to),
                    inPeriod(_connection, QStringLiteral("x.DatumCasPohybu"), from, to)),
            { { "RC", _rc }, { "OsobniCislo", _osobniCislo } });
        std::vector<TDateTime> missing;
        // Takes each date to the first day of its month and keeps the months that no period begins
        // with, each of them once. They are sorted afterwards so that the blocks come in the order
        // of time.
        for (; !q->Eof(); q->Next()) {
            const TDateTime month = FirstDayOfMonth(q->FieldByName(QStringLiteral("Kdy")).AsDateTime());
            const bool known = std::any_of(periods.begin(), periods.end(),
                [&](const auto& p) { return p.first == month; });
            if (!known && std::find(missing.begin(), missing.end(), month) == missing.end())
                missing.push_back(month);
        }
        std::sort(missing.begin(), missing.end());
        for (TDateTime month : missing)
            _errList << QString()
                     << _(QStringLiteral("Pro měsíc od ")) + dmy(month)
                    + _(QStringLiteral(" neexistuje účetní období, jeho objednávky, odběry a pohyby na účtu nebyly "
                                       "vyúčtovány."))
                     << QStringLiteral("RČ: ") + _rc + QStringLiteral(". Os.č.: ") + _osobniCislo
                    + QStringLiteral(". Datum nástupu: ") + dmy(_datumNastupu) + QLatin1Char('.')
                     << kDashes38;
    }

    // Each round overwrites the result, so the caller gets the charges of the last period settled
    // and not a sum. The list is in ascending order, which the carried balance needs.
    double result = 0;
    for (const auto& [first, closed] : periods)
        if (first >= start)
            result = Vyuctovani_PracovniPomer_Obdobi(_connection, _importovatDotaceZKORVA, _casovaSlozkaProImportDotace,
                _rc, _osobniCislo, _datumNastupu, first, _errList);
    return result;
}
