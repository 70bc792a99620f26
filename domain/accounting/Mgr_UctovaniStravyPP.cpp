#include "Mgr_UctovaniStravyPP.h"

#include "database/DBLog.h"
#include "database/DBPlatform.h"
#include "database/DBStructureFile.h"
#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "domain/accounting/VlastnostCenoveKategorie.h"
#include "foundation/GDatutil.h"
#include "foundation/GNumbers.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/Translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

const QString kAplikace = QStringLiteral("REFEKTA");
constexpr int kTypRefekty = 8;
constexpr int kTypCenoveKategorie = 10;

using TParams = std::initializer_list<std::pair<const char*, QVariant>>;

// A read-only query of the statement, its :name parameters bound, opened.
std::unique_ptr<TADOQuery> openQuery(TADOConnection* connection, const QString& sql, TParams params = {})
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(connection);
    q->CursorType = ctOpenForwardOnly;
    q->LockType = ltReadOnly;
    q->CursorLocation = clUseClient;
    q->SQL().setText(sql);
    for (const auto& [name, value] : params)
        q->Parameters().ParamByName(QString::fromLatin1(name)).Value = value;
    q->Open();
    return q;
}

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
    TWaitCursor wait;
    const QString d = day(_connection, _den);
    auto q = openQuery(_connection,
        QStringLiteral("select Uzavreno from Obdobi where (aplikace = :aplikace) and (pocatekObdobi <= %1) and "
                       "(konecObdobi >= %1)")
            .arg(d),
        { { "aplikace", kAplikace } });
    return !q->IsEmpty() && intOf(q->FieldByName(QStringLiteral("Uzavreno"))) != 0;
}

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
    auto q = openQuery(_connection,
        QStringLiteral("select Rozdeleni from RozdeleniOsob where %1 and (KodTypuRozdeleni = %2) and (PlatnostOd <= "
                       "%3) and ((PlatnostDo >= %4) or (PlatnostDo is null)) order by PlatnostOd")
            .arg(employment(_connection, {}, DatumNastupu))
            .arg(kTypCenoveKategorie)
            .arg(day(_connection, LastDayOfMonth(_den)), day(_connection, _den)),
        { { "RC", RC }, { "OsobniCislo", OsobniCislo } });
    cenovaKategorie = q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("Rozdeleni")).AsString();
}

int Get_PravidloDotace(TADOConnection* _connection, const QString& RC, const QString& OsobniCislo,
    TDateTime DatumNastupu, TDateTime _den)
{
    auto q = openQuery(_connection,
        QStringLiteral("select v.PravidloDotace from VlastnostCenoveKategorie v, RozdeleniOsob r where "
                       "(v.KodTypuRozdeleni = r.KodTypuRozdeleni) and (v.CenovaKategorie = r.Rozdeleni) and "
                       "(r.KodTypuRozdeleni = %1) and %2 and %3 and %4 order by r.PlatnostOd, v.PlatnostOd")
            .arg(kTypCenoveKategorie)
            .arg(employment(_connection, QStringLiteral("r"), DatumNastupu), validOn(_connection, QStringLiteral("r"), _den),
                validOn(_connection, QStringLiteral("v"), _den)),
        { { "RC", RC }, { "OsobniCislo", OsobniCislo } });
    return q->IsEmpty() ? 22 : intOf(q->FieldByName(QStringLiteral("PravidloDotace")), 22);
}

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
    pocet = 0;
    soucet = 0;
    // Every writer puts the whole signed amount into Castka; the quantity of a
    // subsidy per claimed day is its claim count, already inside the amount.
    QString sql = QStringLiteral("select count(*) as Pocet, sum(Castka) as Soucet from PohybNaUctu where "
                                 "(DatumCasPohybu >= %1) and (DatumCasPohybu < %2)")
                      .arg(day(_connection, datumOd), day(_connection, CutTime(datumDo) + 1));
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
    connection->Execute(sql, values);
    WriteDBLogExecute(*connection, applicationID, userName, sql, QStringLiteral("Systém"));
}

} // namespace

void ArchivujPuvodniOdber(TADOConnection* _connection, int IDPuvodnihoOdberu, const QString& applicationID,
    const QString& userName)
{
    static const QString columns = QStringLiteral(
        "DatumCasOperace, RC, OsobniCislo, DatumNastupu, Terminal, Karta, VlozenoManualne, Uzivatel, KodZbozi, Cena, "
        "Mnozstvi, Popis, IDPolozkyJidelnicku, JeDotovano, Zpracovano, OdberBezObjednavky, CisloFaktury, Poznamka");
    const QString now = moment(_connection, Now());
    InsertWithNextSerialNumber(*_connection, QStringLiteral("ZrusenyPuvodniOdber"), QStringLiteral("ID"), {},
        [&](int id) {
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
    QString sql = QStringLiteral("select count(*) as Pocet from ObjednaneJidlo o, PolozkaJidelnicku p where "
                                 "(p.ID = o.IDPolozkyJidelnicku) and %1 and (p.Den = %2) and (o.DatumCasZruseni is null)")
                      .arg(employment(_connection, QStringLiteral("o"), DatumNastupu), day(_connection, den));
    if (jenNevydane)
        sql += QStringLiteral(" and (o.DatumCasVydani is null)");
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
    if (q->IsEmpty())
        throw Exception(_(QStringLiteral("Chyba při kontrole objednávání - zadaná položka jídelníčku nebyla nalezena!")));
    return KontrolaObjednavani(_connection, RC, OsobniCislo, message, *q, DatumNastupu);
}

// ---------------------------------------------------------------- windows

void Get_CasovyRozsahPrijmuObjednavek(TADOConnection* _connection, const QString& _refekta,
    const QString& _typDennihoJidla, TDateTime _datum, TDateTime& _prijemObjednavek_Od,
    TDateTime& _prijemObjednavek_Do)
{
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
        const TField& opens = q->FieldByName(QStringLiteral("PrvniDenPovolitOd"));
        if (!opens.IsNull())
            _prijemObjednavek_Od += timeOfDay(opens.AsDateTime());
    }
    const TField& latest = q->FieldByName(QStringLiteral("PocetDnuNejpozdeji"));
    if (!latest.IsNull()) {
        const TField& closes = q->FieldByName(QStringLiteral("PosledniDenPovolitDo"));
        _prijemObjednavek_Do = back(latest.AsInteger())
            + (closes.IsNull() ? QTime(23, 59, 59).msecsSinceStartOfDay() / MSecsPerDay : timeOfDay(closes.AsDateTime()));
    }
}

void Get_CasovyRozsahVydeje(TADOConnection* _connection, int IDPolozkyJidelnicku, TDateTime& od, TDateTime& do_)
{
    od = 0;
    do_ = 0;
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
        const double from = timeOfDay(q->FieldByName(QStringLiteral("CasOd")).AsDateTime());
        const double to = timeOfDay(q->FieldByName(QStringLiteral("CasDo")).AsDateTime());
        menuDay = CutTime(q->FieldByName(QStringLiteral("Den")).AsDateTime());
        first = any ? std::min(first, from) : from;
        last = any ? std::max(last, to) : to;
        any = true;
    }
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
    return intOf(q->FieldByName(QStringLiteral("Cislo"))) + 1;
}

// ---------------------------------------------------------------- days

int Get_PocetSvatecnichDnu_VObdobi(TDateTime _datumOd, TDateTime _datumDo)
{
    int n = 0;
    for (TDateTime d = CutTime(_datumOd); d <= CutTime(_datumDo); d += 1)
        if (weekday(d) >= 6)
            ++n;
    return n;
}

int Get_PocetPracovnichDnu_VObdobi(TDateTime _datumOd, TDateTime _datumDo)
{
    return int(CutTime(_datumDo) - CutTime(_datumOd)) + 1 - Get_PocetSvatecnichDnu_VObdobi(_datumOd, _datumDo);
}

TDateTime OdectiPracovniDny(int pocet, TDateTime datum)
{
    TDateTime d = CutTime(datum);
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
    for (; !q->Eof() && found < pocet; q->Next()) {
        base = CutTime(q->FieldByName(QStringLiteral("Den")).AsDateTime());
        ++found;
    }
    return base - (pocet - found);
}

// ---------------------------------------------------------------- diagnostics

namespace {

std::mutex& debugMutex()
{
    static std::mutex m;
    return m;
}

std::optional<bool>& debugSwitch()
{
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
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() && ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

} // namespace

bool TouchscreenDebug()
{
    std::lock_guard lock(debugMutex());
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
        std::lock_guard lock(debugMutex());
        program = debugProgramPath();
    }
    if (program.isEmpty())
        program = OsProgramFilePath();
    const QString name = FileNamedAfterExecutable(QStringLiteral(".debug"), program);
    const QFileInfo info(name);
    if (canCreateIn(info.absolutePath()) || (info.exists() && info.isWritable()))
        return name;
    // An installed program's folder (/usr/...) is not the user's to write.
    return QDir(OsUserDataFolder()).filePath(info.fileName());
}

void ZapisTouchscreenDebug(const QString& text)
{
    if (!TouchscreenDebug())
        return;
    const QString name = TouchscreenDebugFileName();
    QDir().mkpath(QFileInfo(name).absolutePath());
    const QByteArray line = (QDateTimeFromDateTime(Now()).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                + QLatin1Char(' ') + text + QLatin1Char('\n'))
                                .toUtf8();
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // A file left by an older build may be readable by others.
    (void)::fchmod(fd, 0600);
    const char* p = line.constData();
    qsizetype left = line.size();
    while (left > 0) {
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
    if (mnozstvi.isNull() || !mnozstvi.isValid())
        return 1;
    const double portions = FltRoundToIncrement(mnozstvi.toDouble(), 0, 1);
    return portions < 1 ? 1 : int(portions);
}

bool ZustatekPostacujeProObjednani(double zustatek, double cenaJidla, double minimalniZustatek)
{
    const double after = FltRoundToIncrement(zustatek - cenaJidla, 0, 0.01);
    return !FltIsNegative(after - minimalniZustatek);
}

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

void TMgr_UctovaniStravy_PracovniPomer::Get_SaldoOdberu_ProDen(TDateTime _den, double& _cenaPlna,
    double& _cenaSeZapoctenimDotace, double& _dotace)
{
    _cenaPlna = _cenaSeZapoctenimDotace = _dotace = 0;
    const TDateTime month = FirstDayOfMonth(_den);
    // Every row of the day is priced for the same month: the category's
    // properties are read once.
    const auto properties = NactiVlastnostiProPracovniPomer(connection, rc, osobniCislo, datumNastupu, month);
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
    for (; !goods->Eof(); goods->Next()) {
        const TField& quantity = goods->FieldByName(QStringLiteral("Mnozstvi"));
        const double full = floatOf(goods->FieldByName(QStringLiteral("Cena"))) * (quantity.IsNull() ? 1 : quantity.AsFloat());
        if (intOf(goods->FieldByName(QStringLiteral("JeDotovano"))) != 0) {
            add(QStringLiteral("ZB"), full, 1);
        } else {
            _cenaPlna += full;
            _cenaSeZapoctenimDotace += full;
        }
    }
}

namespace {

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
    _jekreditniuctovani = true;
    QString category;
    Get_RozdeleniOsobyKDatu(_connection, _rc, _osobniCislo, _obdobi, _datumNastupu, category);
    if (category.isEmpty())
        return 0;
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
    if (!prepaid)
        return true;
    double price = _cenaJidlaPlna;
    if (_pocitatDotovanouCenu) {
        double subsidy = 0;
        VypocetCenyJidla_ProPracovniPomer(_connection, _rc, _osobniCislo, _datumNastupu, _obdobi, _typDennihoJidla,
            _cenaJidlaPlna, price, subsidy);
    }
    const double balance = Get_AktualniStavUctu(_connection, _rc, _osobniCislo, _datumNastupu);
    return ZustatekPostacujeProObjednani(balance, price, minimum);
}
