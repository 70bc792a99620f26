/*
 * Starts the settlement of meals at three widths: the periods from the first open one on, one
 * period for the employments it concerns, or a single employment. Vyuctovani_Vse reports months
 * that lack a period row and then runs Vyuctovani_Obdobi period by period, oldest first, as later
 * balances build on earlier ones. Vyuctovani_Obdobi reads the employments, filters them through
 * sets read once for the period, and hands each one left to TMgr_UctovaniStravy_PracovniPomer.
 * sdilenaData belongs to one period's run and is dropped when that run ends. Failures of one
 * employment become text blocks in the caller's list; an abort or a lost connection ends the run.
 */
#include "domain/accounting/Mgr_UctovaniStravy.h"

#include "client/core/GlobalSettingsReader.h"
#include "database/DBPlatform.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ReadQuery.h"
#include "domain/accounting/VlastnostCenoveKategorie.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GDatutil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <algorithm>
#include <vector>

namespace {

const QString kAplikace = QStringLiteral("REFEKTA");
// The KodTypuRozdeleni under which RozdeleniOsob holds the price category of an employment.
constexpr int kTypCenoveKategorie = 10;

QString day(TADOConnection* connection, TDateTime value)
{
    return DB_DateToSQLConst(*connection, false, CutTime(value));
}

// A half-open range: from belongs to it, before does not. With 1 January and 1 February, a
// movement of 31 January 23:59 falls into January, and one of 1 February 00:00 does not.
QString inRange(TADOConnection* connection, const QString& column, TDateTime from, TDateTime before)
{
    return QStringLiteral("(%1 >= %2) and (%1 < %3)").arg(column, day(connection, from), day(connection, before));
}

// The first column of the first row as a number; no row and a null both give 0, so callers can
// compare the result without a further test.
int countOf(TADOConnection* connection, const QString& sql, const TQueryParams& params)
{
    auto q = OpenReadOnlyQuery(connection, sql, params);
    if (q->Eof())
        return 0;
    const TField& f = *q->Fields()[0];
    return f.IsNull() ? 0 : f.AsInteger();
}

// The first days of the application's periods, oldest first, with their state.
struct TObdobi {
    TDateTime pocatek;
    bool uzavreno;
};
std::vector<TObdobi> periodsOf(TADOConnection* connection)
{
    std::vector<TObdobi> periods;
    auto q = OpenReadOnlyQuery(connection,
        QStringLiteral("select pocatekObdobi, Uzavreno from Obdobi where aplikace = :aplikace order by pocatekObdobi"),
        { { "aplikace", kAplikace } });
    for (; !q->Eof(); q->Next()) {
        const TField& closed = q->FieldByName(QStringLiteral("Uzavreno"));
        // A null Uzavreno counts as open.
        periods.push_back({ CutTime(q->FieldByName(QStringLiteral("pocatekObdobi")).AsDateTime()),
            !closed.IsNull() && closed.AsInteger() != 0 });
    }
    return periods;
}

} // namespace

TMgr_UctovaniStravy::TMgr_UctovaniStravy(TADOConnection* _connection)
    : connection(_connection)
    , gsReader(std::make_unique<TGlobalSettingsReader>(_connection, kAplikace))
{
}

std::unique_ptr<TMgr_UctovaniStravy> TMgr_UctovaniStravy::Create(TADOConnection* _connection)
{
    return std::make_unique<TMgr_UctovaniStravy>(_connection);
}

TMgr_UctovaniStravy::~TMgr_UctovaniStravy() = default;

// The value that the claim imports compare with TypCasoveSlozkyMzdy; it is handed to each
// settlement started from here.
QString TMgr_UctovaniStravy::casovaSlozkaProImportDotace() const
{
    return gsReader->getString(2);
}

bool TMgr_UctovaniStravy::importovatDotaceZKORVA() const
{
    return gsReader->getBoolean(9);
}

void TMgr_UctovaniStravy::Vyuctovani_Vse(QStringList& _errList)
{
    const TDateTime start = Get_PocatekPrvnihoOtevrenehoObdobi(connection);
    // 0 means that no open period follows the last closed one. The check for months without a
    // period row is then skipped as well.
    if (start == 0)
        return;
    KontrolaMesicuBezObdobi(_errList);
    // The days are collected before the first settlement, so that this query is closed when the
    // settlements open their own transactions on the same connection. The query needs no test of
    // Uzavreno: a closed period after start would have kept start from being chosen.
    std::vector<TDateTime> toSettle;
    {
        auto q = OpenReadOnlyQuery(connection,
            QStringLiteral("select pocatekObdobi from Obdobi where (aplikace = :aplikace) and (pocatekObdobi >= %1) "
                           "order by pocatekObdobi")
                .arg(day(connection, start)),
            { { "aplikace", kAplikace } });
        for (; !q->Eof(); q->Next())
            toSettle.push_back(CutTime(q->FieldByName(QStringLiteral("pocatekObdobi")).AsDateTime()));
    }
    for (TDateTime obdobi : toSettle)
        Vyuctovani_Obdobi(obdobi, _errList);
}

void TMgr_UctovaniStravy::Vyuctovani_Obdobi(TDateTime _obdobi, QStringList& _errList)
{
    struct TPP {
        QString rc, osobniCislo;
        TDateTime nastup, ukonceni;
    };
    std::vector<TPP> employments;
    {
        auto q = OpenReadOnlyQuery(connection,
            QStringLiteral(
                "select RC, OsobniCislo, DatumNastupu, DatumUkonceni from PracovniPomer order by OsobniCislo"));
        for (; !q->Eof(); q->Next()) {
            const TField& end = q->FieldByName(QStringLiteral("DatumUkonceni"));
            // A missing end date becomes 0, which LzeUctovatPP reads as an employment without an
            // end.
            employments.push_back({ q->FieldByName(QStringLiteral("RC")).AsString(),
                q->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
                CutTime(q->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()),
                end.IsNull() ? TDateTime(0) : CutTime(end.AsDateTime()) });
        }
    }
    // _obdobi has to be the first day of a month: the filter takes the month that begins on
    // exactly this day, while the settlement goes back to the first day of the month by itself.
    const TDateTime obdobi = CutTime(_obdobi);
    const TUctovanePracovniPomery concerned(connection, obdobi);
    sdilenaData = std::make_shared<TMgr_UctovaniStravy_PracovniPomer::TSdilenaData>();
    // Drops the shared data on every way out, exceptions included. The categories in it are keyed
    // by employment without the period, so data left over would give a later settlement the
    // categories of the wrong month.
    struct TClear {
        std::shared_ptr<TMgr_UctovaniStravy_PracovniPomer::TSdilenaData>& data;
        ~TClear() { data.reset(); }
    } clear { sdilenaData };
    for (const TPP& pp : employments) {
        if (!concerned.LzeUctovatPP(pp.rc, pp.osobniCislo, pp.nastup, pp.ukonceni))
            continue;
        // EAbort has to be caught ahead of Exception, or an abort would end up as one more error
        // block. A lost connection is passed on too, since the employments that follow could not
        // be settled either.
        try {
            Vyuctovani_PracovniPomer_Obdobi(pp.rc, pp.osobniCislo, pp.nastup, obdobi, _errList);
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            // The settlement took back its own transaction: the employment
            // stays as it was.
            if (ErrorKindOf(e) == TDBErrorKind::ConnectionLost)
                throw;
            _errList << QString() << _(QStringLiteral("Vyúčtování pracovního poměru se nezdařilo, zůstal beze změny."))
                     << QStringLiteral("RČ: ") + pp.rc + QStringLiteral(". Os.č.: ") + pp.osobniCislo
                    + QStringLiteral(". Datum nástupu: ") + FormatDateTime(QStringLiteral("dd/mm/yyyy"), pp.nastup)
                    + QLatin1Char('.')
                     << QStringLiteral("Chyba: ") + e.Message() + QLatin1Char('.') << QString(38, QLatin1Char('-'));
        }
    }
}

// Runs over several periods and therefore passes no shared data, which holds for one period only.
double TMgr_UctovaniStravy::Vyuctovani_PracovniPomer(
    const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu, QStringList& _errList)
{
    return TMgr_UctovaniStravy_PracovniPomer::Vyuctovani_PracovniPomer(connection, importovatDotaceZKORVA(),
        casovaSlozkaProImportDotace(), _rc, _osobniCislo, _datumNastupu, _errList);
}

// Outside a run of Vyuctovani_Obdobi sdilenaData is empty, and the settlement reads the category
// and its properties itself.
double TMgr_UctovaniStravy::Vyuctovani_PracovniPomer_Obdobi(
    const QString& _rc, const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime _obdobi, QStringList& _errList)
{
    return TMgr_UctovaniStravy_PracovniPomer::Vyuctovani_PracovniPomer_Obdobi(connection, importovatDotaceZKORVA(),
        casovaSlozkaProImportDotace(), _rc, _osobniCislo, _datumNastupu, _obdobi, _errList, sdilenaData);
}

void TMgr_UctovaniStravy::KontrolaMesicuBezObdobi(QStringList& _errList)
{
    const std::vector<TObdobi> periods = periodsOf(connection);
    if (periods.empty())
        return;
    // The periods come in ascending order, so the last closed one decides where the check begins.
    // With January and February closed and April open, from is 1 March and to is 1 May: March has
    // no row and is looked into, April is skipped.
    TDateTime from = periods.front().pocatek;
    for (const TObdobi& p : periods)
        if (p.uzavreno)
            from = IncMonth(p.pocatek, 1);
    const TDateTime to = IncMonth(periods.back().pocatek, 1);
    for (TDateTime month = FirstDayOfMonth(from); month < to; month = IncMonth(month, 1)) {
        if (std::any_of(periods.begin(), periods.end(), [&](const TObdobi& p) { return p.pocatek == month; }))
            continue;
        // Cancelled orders are left out of the count, so a month that holds nothing but
        // cancellations gives no block.
        const TDateTime next = IncMonth(month, 1);
        // The union leaves each employment once.
        const int employments = countOf(connection,
            QStringLiteral("select count(*) from (select x.RC, x.OsobniCislo, x.DatumNastupu from ObjednaneJidlo x, "
                           "PolozkaJidelnicku p where (p.ID = x.IDPolozkyJidelnicku) and (x.DatumCasZruseni is null) "
                           "and %1 union select RC, OsobniCislo, DatumNastupu from PuvodniOdber where %2 union select "
                           "RC, OsobniCislo, DatumNastupu from PohybNaUctu where %3) t")
                .arg(inRange(connection, QStringLiteral("p.Den"), month, next),
                    inRange(connection, QStringLiteral("DatumCasOperace"), month, next),
                    inRange(connection, QStringLiteral("DatumCasPohybu"), month, next)),
            {});
        if (employments == 0)
            continue;
        _errList << QString()
                 << Format(_(QStringLiteral("Pro měsíc od %s neexistuje účetní období, objednávky, odběry a pohyby na "
                                            "účtu v něm nebyly vyúčtovány.")),
                        { FormatDateTime(QStringLiteral("dd/mm/yyyy"), month) })
                 << Format(_(QStringLiteral("Počet dotčených pracovních poměrů: %d.")), { employments })
                 << QString(38, QLatin1Char('-'));
    }
}

namespace {

// The separator keeps the parts apart: without it "1" with "23" and "12" with "3" would give the
// same key. The entry day goes in as a whole number with its time cut off, so a time of day in one
// of the sources does not break the match.
QString employmentKey(const QString& rc, const QString& osobniCislo, TDateTime datumNastupu)
{
    return rc + QChar(0x1f) + osobniCislo + QChar(0x1f) + QString::number(qint64(CutTime(datumNastupu)));
}

// Adds to the set without clearing it, so that several statements can fill the same one. The
// statement has to name both :Od and :Do.
void collectEmployments(TADOConnection* connection, const QString& sql, TDateTime start, TDateTime next,
    QSet<QString>& into)
{
    auto q = OpenReadOnlyQuery(connection, sql, { { "Od", DateOf(start) }, { "Do", DateOf(next) } });
    for (; !q->Eof(); q->Next())
        into.insert(employmentKey(q->FieldByName(QStringLiteral("RC")).AsString(),
            q->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
            q->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()));
}

} // namespace

TMgr_UctovaniStravy::TUctovanePracovniPomery::TUctovanePracovniPomery(TADOConnection* _connection, TDateTime _obdobi)
    : start(CutTime(_obdobi))
    , next(IncMonth(CutTime(_obdobi), 1))
{
    // A membership counts when it touches the period at all: one that ends on 1 February still
    // concerns February, as PlatnostDo is its last valid day.
    collectEmployments(_connection,
        QStringLiteral("select distinct r.RC, r.OsobniCislo, r.DatumNastupu from RozdeleniOsob r where "
                       "(r.KodTypuRozdeleni = %1) and (r.PlatnostOd < :Do) and ((r.PlatnostDo is null) or "
                       "(r.PlatnostDo >= :Od))")
            .arg(kTypCenoveKategorie),
        start, next, sKategorii);
    collectEmployments(_connection,
        QStringLiteral("select distinct x.RC, x.OsobniCislo, x.DatumNastupu from PohybNaUctu x where "
                       "(x.DatumCasPohybu >= :Od) and (x.DatumCasPohybu < :Do)"),
        start, next, sAktivitou);
    collectEmployments(_connection,
        QStringLiteral("select distinct x.RC, x.OsobniCislo, x.DatumNastupu from PuvodniOdber x where "
                       "(x.DatumCasOperace >= :Od) and (x.DatumCasOperace < :Do)"),
        start, next, sAktivitou);
    // Cancelled orders are not left out here, unlike in KontrolaMesicuBezObdobi: an employment
    // with nothing else in the period is still settled and gets its account row.
    collectEmployments(_connection,
        QStringLiteral("select distinct x.RC, x.OsobniCislo, x.DatumNastupu from ObjednaneJidlo x, "
                       "PolozkaJidelnicku p where (p.ID = x.IDPolozkyJidelnicku) and (p.Den >= :Od) and (p.Den < :Do)"),
        start, next, sAktivitou);
}

// A category counts only while the employment itself overlaps the period; activity counts
// regardless. An employment that ended on 31 January with an open-ended category is settled for
// February only if it has a movement, pick-up or order there.
bool TMgr_UctovaniStravy::TUctovanePracovniPomery::LzeUctovatPP(
    const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu, TDateTime DatumUkonceni) const
{
    const QString key = employmentKey(RC, OsobniCislo, DatumNastupu);
    const bool overlaps = CutTime(DatumNastupu) < next && (DatumUkonceni == 0 || CutTime(DatumUkonceni) >= start);
    return (overlaps && sKategorii.contains(key)) || sAktivitou.contains(key);
}

// The rule of TUctovanePracovniPomery for one employment: up to four counts, stopping at the first
// hit. A change to one of the two has to be made in the other as well. The shared condition uses
// the alias x, so each statement must give that alias to the table that holds the employment.
bool TMgr_UctovaniStravy::LzeUctovatPP(TADOConnection* _connection, TDateTime _obdobi, const QString& RC,
    const QString& OsobniCislo, TDateTime DatumNastupu, TDateTime DatumUkonceni)
{
    const TDateTime start = CutTime(_obdobi);
    const TDateTime next = IncMonth(start, 1);
    const TQueryParams who = { { QStringLiteral("RC"), RC }, { QStringLiteral("OsobniCislo"), OsobniCislo },
        { QStringLiteral("DatumNastupu"), DateOf(CutTime(DatumNastupu)) }, { QStringLiteral("Od"), DateOf(start) },
        { QStringLiteral("Do"), DateOf(next) } };
    const QString employment
        = QStringLiteral("(x.RC = :RC) and (x.OsobniCislo = :OsobniCislo) and (x.DatumNastupu = :DatumNastupu)");
    const bool overlaps = CutTime(DatumNastupu) < next && (DatumUkonceni == 0 || CutTime(DatumUkonceni) >= start);
    if (overlaps
        && countOf(_connection,
               QStringLiteral("select count(*) from RozdeleniOsob x where %1 and (x.KodTypuRozdeleni = %2) and "
                              "(x.PlatnostOd < :Do) and ((x.PlatnostDo is null) or (x.PlatnostDo >= :Od))")
                   .arg(employment)
                   .arg(kTypCenoveKategorie),
               who)
            > 0)
        return true;
    if (countOf(_connection,
            QStringLiteral("select count(*) from PohybNaUctu x where %1 and (x.DatumCasPohybu >= :Od) and "
                           "(x.DatumCasPohybu < :Do)")
                .arg(employment),
            who)
        > 0)
        return true;
    if (countOf(_connection,
            QStringLiteral("select count(*) from PuvodniOdber x where %1 and (x.DatumCasOperace >= :Od) and "
                           "(x.DatumCasOperace < :Do)")
                .arg(employment),
            who)
        > 0)
        return true;
    return countOf(_connection,
               QStringLiteral("select count(*) from ObjednaneJidlo x, PolozkaJidelnicku p where (p.ID = "
                              "x.IDPolozkyJidelnicku) and %1 and (p.Den >= :Od) and (p.Den < :Do)")
                   .arg(employment),
               who)
        > 0;
}

void TMgr_UctovaniStravy::ZobrazitCeny(const TVlastnostCenoveKategorie* _vlastnostCenoveKategorie,
    const QString& _typDennihoJidla, bool& plnacena, bool& dotovanacena)
{
    if (!_vlastnostCenoveKategorie) {
        plnacena = true;
        dotovanacena = false;
        return;
    }
    _vlastnostCenoveKategorie->ZobrazitCeny(_typDennihoJidla, plnacena, dotovanacena);
}

double TMgr_UctovaniStravy::Vyuctuj_PracovniPomer(TADOConnection* _connection, const QString& _rc,
    const QString& _osobniCislo, TDateTime _datumNastupu, QStringList& _errList)
{
    auto mgr = Create(_connection);
    return mgr->Vyuctovani_PracovniPomer(_rc, _osobniCislo, _datumNastupu, _errList);
}

double TMgr_UctovaniStravy::Vyuctuj_PracovniPomer_Den(TADOConnection* _connection, const QString& _rc,
    const QString& _osobniCislo, TDateTime _datumNastupu, TDateTime datum, QStringList& _errList)
{
    auto mgr = Create(_connection);
    return mgr->Vyuctovani_PracovniPomer_Obdobi(_rc, _osobniCislo, _datumNastupu, FirstDayOfMonth(datum), _errList);
}
