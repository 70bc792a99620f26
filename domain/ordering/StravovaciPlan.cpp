/*
 * Turns the meal plans assigned to an employment into orders. VygenerujObjednavkyOsoby opens the
 * transaction, clips the asked range for each assignment and runs a new TStravovaciPlan on what is
 * left. VygenerujObjednavky then opens three queries, the plan's items, the diner's open orders
 * and the menu, and walks the items day by day. The methods it calls share those cursors and the
 * run's fields, so they work only after it has filled them.
 */
#include "domain/ordering/StravovaciPlan.h"

#include "database/DBUtils.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/ordering/Mgr_Objednavani.h"
#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

namespace {

// The order query and the menu query must filter on the same value; otherwise orders already made
// would be compared with a different set of menu items.
const QString kCanteenType = QStringLiteral("8");
std::function<void(int)> g_insertSeam;

// Qt counts Monday as 1, so Thursday 4 January 2024 moves by 1 - 4 = -3 days to 1 January.
QDate mondayOf(const QDate& day)
{
    return day.addDays(1 - day.dayOfWeek());
}

std::unique_ptr<TADOQuery> makeQuery(TADOConnection* connection, const QString& sql)
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(connection);
    q->LockType = ltReadOnly;
    q->SQL().setText(sql);
    return q;
}

// Binds a day as its midnight, so that a time of day in the argument cannot shift a comparison
// with a day column.
QVariant dayValue(TDateTime d)
{
    return QDateTime(DateOf(d), QTime(0, 0));
}

} // namespace

// Finds where `from` lies in the cycle, steps from there to the item's day and then goes on by
// whole cycles. A range whose end precedes its start gives an empty list.
QList<QDate> StravovaciPlanDnyPolozky(
    int typ, int perioda, const QDate& platnostOd, const QDate& from, const QDate& to, int indexDne)
{
    int length = 0;
    QDate anchor;
    switch (typ) {
    case 0:
        length = 14;
        anchor = mondayOf(QDate(from.year(), 1, 4));
        break;
    case 1:
    case 2:
        // A plan without a positive period has no cycle to walk.
        if (perioda <= 0)
            throw Exception(QStringLiteral(
                "Chyba v metodě TStravovaciPlan.GenerujObjednavkyProPolozku! Plán nemá zadanou platnou periodu!"));
        length = typ == 1 ? perioda * 7 : perioda;
        anchor = typ == 1 ? mondayOf(platnostOd) : platnostOd;
        break;
    default:
        throw Exception(QStringLiteral("Chyba v metodě TStravovaciPlan.GenerujObjednavkyProPolozku! Neznámý typ plánu!"));
    }
    QList<QDate> days;
    // An item left behind when the cycle shrank is no day of it.
    if (indexDne < 1 || indexDne > length || !from.isValid() || !to.isValid())
        return days;
    // The 0-based position of `from` in its cycle. The remainder is negative when `from` precedes
    // the anchor: for kind 0 and 1 January 2023 the anchor is 2 January, so -1 becomes 13, the
    // cycle's last day.
    qint64 d = anchor.daysTo(from) % length;
    if (d < 0)
        d += length;
    // The first candidate may lie before `from` and is then passed over. With kind 2, a period of
    // 5, an anchor of 1 March and a start on 10 March, d is 4; index 2 gives 7 March, which is
    // skipped, then 12 March.
    for (QDate p = from.addDays(indexDne - 1 - d); p <= to; p = p.addDays(length))
        if (p >= from)
            days << p;
    return days;
}

TStravovaciPlan::TStravovaciPlan(TADOConnection* AConnection, TCustomADODataSet& Q_Plan)
    : fConnection(AConnection)
{
    Load(Q_Plan);
}

TStravovaciPlan::~TStravovaciPlan() = default;

void TStravovaciPlan::SetInsertSeamForTests(std::function<void(int)> seam)
{
    g_insertSeam = std::move(seam);
}

// Reads the current row without moving the cursor, so the caller can go on looping over Q_Plan. An
// end of validity of 0 stands for none given.
void TStravovaciPlan::Load(TCustomADODataSet& Q_Plan)
{
    if (!Q_Plan.Active() || Q_Plan.IsEmpty())
        throw Exception(QStringLiteral("Chyba při načítání stravovacího plánu! Zadaný plán neexistuje!"));
    fId = Q_Plan.FieldByName(QStringLiteral("Id")).AsInteger();
    fTyp = Q_Plan.FieldByName(QStringLiteral("Typ")).AsInteger();
    TField& perioda = Q_Plan.FieldByName(QStringLiteral("Perioda"));
    fPeriodaZadana = !perioda.IsNull();
    fPerioda = perioda.IsNull() ? 0 : perioda.AsInteger();
    fPlatnostOd = Q_Plan.FieldByName(QStringLiteral("PlatnostOd")).AsDateTime();
    TField& platnostDo = Q_Plan.FieldByName(QStringLiteral("PlatnostDo"));
    fPlatnostDo = platnostDo.IsNull() ? 0 : platnostDo.AsDateTime();
    fKodRefekty = Q_Plan.FieldByName(QStringLiteral("KodRefekty")).AsString();
}

// Built on first use and then reused. Its current row is the item being generated:
// GenerujObjednavky moves it, and the methods below read it, so they must not move it.
TADOQuery& TStravovaciPlan::Q_Polozky()
{
    if (!m_polozky)
        m_polozky = makeQuery(fConnection,
            QStringLiteral("SELECT * FROM PolozkaStravovacihoPlanu WHERE IdPlanu = :IdPlanu ORDER BY IndexDne"));
    return *m_polozky;
}

// Cancelled orders are left out, so a meal the diner has cancelled does not stop the plan from
// ordering that type again.
TADOQuery& TStravovaciPlan::Q_Objednavky()
{
    if (!m_objednavky)
        m_objednavky = makeQuery(fConnection,
            QStringLiteral("SELECT DISTINCT p.Den, p.KodTypuRozdeleni, p.Refekta, p.TypDennihoJidla FROM "
                           "ObjednaneJidlo o JOIN PolozkaJidelnicku p ON (o.IDPolozkyJidelnicku = p.Id) WHERE o.RC = "
                           ":RC AND o.OsobniCislo = :OsobniCislo AND o.DatumNastupu = :DatumNastupu AND "
                           "o.DatumCasZruseni IS NULL AND p.Den >= :Od AND p.Den <= :Do AND p.KodTypuRozdeleni = "
                           "%1 AND p.Refekta = :Refekta ORDER BY p.Den")
                .arg(kCanteenType));
    return *m_objednavky;
}

// Items closed to ordering are filtered out here, so for the plan they look the same as items
// missing from the menu.
TADOQuery& TStravovaciPlan::Q_PolozkyJidelnicku()
{
    if (!m_polozkyJidelnicku)
        m_polozkyJidelnicku = makeQuery(fConnection,
            QStringLiteral("SELECT Id, Den, TypDennihoJidla, CisloNabidky FROM PolozkaJidelnicku WHERE "
                           "ObjednavkyNepovoleny = 0 AND Den >= :Od AND Den <= :Do AND KodTypuRozdeleni = %1 AND "
                           "Refekta = :Refekta ORDER BY Den")
                .arg(kCanteenType));
    return *m_polozkyJidelnicku;
}

// Opens no transaction and sets neither the order time nor the user: the caller fills
// fDatumCasObjednani and fUzivatel first. Each query is closed before its parameters change,
// because it may still be open from an earlier run of the same object.
void TStravovaciPlan::VygenerujObjednavky(
    const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu, TDateTime datumod, TDateTime datumdo)
{
    fRC = RC;
    fOsobniCislo = OsobniCislo;
    fDatumNastupu = DatumNastupu;
    fOd = EncodeDateTime(DateOf(datumod));
    fDo = EncodeDateTime(DateOf(datumdo));
    TADOQuery& polozky = Q_Polozky();
    polozky.Close();
    polozky.Parameters().ParamByName(QStringLiteral("IdPlanu")).Value = fId;
    polozky.Open();
    TADOQuery& objednavky = Q_Objednavky();
    objednavky.Close();
    objednavky.Parameters().ParamByName(QStringLiteral("RC")).Value = fRC;
    objednavky.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = fOsobniCislo;
    objednavky.Parameters().ParamByName(QStringLiteral("DatumNastupu")).Value = dayValue(fDatumNastupu);
    objednavky.Parameters().ParamByName(QStringLiteral("Od")).Value = dayValue(fOd);
    objednavky.Parameters().ParamByName(QStringLiteral("Do")).Value = dayValue(fDo);
    objednavky.Parameters().ParamByName(QStringLiteral("Refekta")).Value = fKodRefekty;
    objednavky.Open();
    TADOQuery& menu = Q_PolozkyJidelnicku();
    menu.Close();
    menu.Parameters().ParamByName(QStringLiteral("Od")).Value = dayValue(fOd);
    menu.Parameters().ParamByName(QStringLiteral("Do")).Value = dayValue(fDo);
    menu.Parameters().ParamByName(QStringLiteral("Refekta")).Value = fKodRefekty;
    menu.Open();
    GenerujObjednavky();
}

void TStravovaciPlan::GenerujObjednavky()
{
    TADOQuery& polozky = Q_Polozky();
    for (polozky.First(); !polozky.Eof(); polozky.Next())
        GenerujObjednavkyProPolozku();
}

void TStravovaciPlan::GenerujObjednavkyProPolozku()
{
    const int index = Q_Polozky().FieldByName(QStringLiteral("IndexDne")).AsInteger();
    const int perioda = (fTyp == 1 || fTyp == 2) && !fPeriodaZadana ? 0 : fPerioda;
    // The cycle is anchored on the assignment's own first day, not on the clipped fOd, so asking
    // for a later range does not shift which item falls on which day.
    for (const QDate& day : StravovaciPlanDnyPolozky(fTyp, perioda, DateOf(fPlatnostOd), DateOf(fOd), DateOf(fDo), index))
        VlozObjednavkuNaDen(EncodeDateTime(day));
}

// Scans the opened menu from its start and leaves the cursor on the match. Day, type and offer
// number must all agree; if several items do, the first is taken.
int TStravovaciPlan::NajdiPolozkuJidelnicku(TDateTime datum, const QString& TypJidla, int CisloNabidky)
{
    TADOQuery& menu = Q_PolozkyJidelnicku();
    const QDate day = DateOf(datum);
    for (menu.First(); !menu.Eof(); menu.Next())
        if (DateOf(menu.FieldByName(QStringLiteral("Den")).AsDateTime()) == day
            && menu.FieldByName(QStringLiteral("TypDennihoJidla")).AsString() == TypJidla
            && menu.FieldByName(QStringLiteral("CisloNabidky")).AsInteger() == CisloNabidky)
            return menu.FieldByName(QStringLiteral("Id")).AsInteger();
    return 0;
}

// Orders the current plan item for one day, or does nothing when the menu lacks it or the diner
// already has an open order of that type.
void TStravovaciPlan::VlozObjednavkuNaDen(TDateTime p)
{
    TADOQuery& polozky = Q_Polozky();
    const QString typ = polozky.FieldByName(QStringLiteral("TypDennihoJidla")).AsString();
    const int item = NajdiPolozkuJidelnicku(p, typ, polozky.FieldByName(QStringLiteral("CisloNabidky")).AsInteger());
    if (item == 0)
        return;
    TADOQuery& objednavky = Q_Objednavky();
    const QDate day = DateOf(p);
    // The offer number is not compared: an open order for offer 2 of a type also keeps the plan
    // from ordering offer 1 of it that day.
    for (objednavky.First(); !objednavky.Eof(); objednavky.Next())
        if (DateOf(objednavky.FieldByName(QStringLiteral("Den")).AsDateTime()) == day
            && objednavky.FieldByName(QStringLiteral("TypDennihoJidla")).AsString() == typ)
            return;
    // Null when the plan is run without VygenerujObjednavkyOsoby; then nothing is counted and the
    // seam stays silent. Counting before the insert makes the first order number 1.
    if (fPocetVlozenych) {
        ++*fPocetVlozenych;
        if (g_insertSeam)
            g_insertSeam(*fPocetVlozenych);
    }
    // The next rank of the day's open orders of the type, read in the
    // employment's transaction.
    const int rank = Get_MaxPoradiVydani_DenTyp(fConnection, fRC, fOsobniCislo, typ, fKodRefekty, p, fDatumNastupu) + 1;
    InsertWithNextSerialNumber(*fConnection, QStringLiteral("ObjednaneJidlo"), QStringLiteral("ID"), {}, [&](int id) {
        fConnection->Execute(QStringLiteral("INSERT INTO ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, "
                                            "DatumNastupu, PoradiVydani, DatumCasObjednani, Uzivatel) VALUES (?, ?, ?, "
                                            "?, ?, ?, ?, ?)"),
            { id, item, fRC, fOsobniCislo, DateOf(fDatumNastupu), rank, QDateTimeFromDateTime(fDatumCasObjednani),
                fUzivatel });
    });
}

// The inner join to PracovniPomer means that an unknown employment yields no rows and the run
// commits without orders. An exception in one plan undoes the orders of the plans before it too.
void TStravovaciPlan::VygenerujObjednavkyOsoby(TADOConnection* Connection, const QString& RC,
    const QString& OsobniCislo, TDateTime DatumNastupu, TDateTime datumod, TDateTime datumdo, const QString& uzivatel)
{
    TWaitCursor hourglass;
    const TDateTime od = EncodeDateTime(DateOf(datumod));
    const TDateTime do_ = EncodeDateTime(DateOf(datumdo));
    const int level = Connection->BeginTrans();
    try {
        auto q = makeQuery(Connection,
            QStringLiteral("SELECT StravovaciPlanOsoby.PlatnostOd, StravovaciPlanOsoby.PlatnostDo, "
                           "StravovaciPlanOsoby.KodRefekty, PracovniPomer.DatumUkonceni, StravovaciPlan.* FROM "
                           "StravovaciPlanOsoby JOIN StravovaciPlan ON (StravovaciPlanOsoby.IdPlanu = StravovaciPlan.Id) "
                           "JOIN PracovniPomer ON (PracovniPomer.RC = StravovaciPlanOsoby.RC AND "
                           "PracovniPomer.OsobniCislo = StravovaciPlanOsoby.OsobniCislo AND PracovniPomer.DatumNastupu "
                           "= StravovaciPlanOsoby.DatumNastupu) WHERE StravovaciPlanOsoby.RC = :RC AND "
                           "StravovaciPlanOsoby.OsobniCislo = :OsobniCislo AND StravovaciPlanOsoby.DatumNastupu = "
                           ":DatumNastupu AND StravovaciPlanOsoby.PlatnostOd <= :Do AND "
                           "(StravovaciPlanOsoby.PlatnostDo >= :Od OR StravovaciPlanOsoby.PlatnostDo IS NULL) ORDER BY "
                           "StravovaciPlanOsoby.PlatnostOd"));
        q->Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
        q->Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = OsobniCislo;
        q->Parameters().ParamByName(QStringLiteral("DatumNastupu")).Value = dayValue(DatumNastupu);
        q->Parameters().ParamByName(QStringLiteral("Od")).Value = dayValue(od);
        q->Parameters().ParamByName(QStringLiteral("Do")).Value = dayValue(do_);
        q->Open();
        // One time for all the employment's orders.
        const TDateTime ordered = TMgr_Objednavani::CasServeru(*Connection);
        // Declared outside the loop and passed by address, so that the numbering runs on across
        // the employment's plans.
        int inserted = 0;
        for (; !q->Eof(); q->Next()) {
            // Clips the asked days to the assignment and to the employment. Asked for 1 to 31
            // March, with a plan valid from 10 March without an end and an employment ending on 20
            // March, the plan runs for 10 to 20 March.
            TDateTime from = std::max(od, EncodeDateTime(DateOf(q->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime())));
            TDateTime to = do_;
            if (TField& f = q->FieldByName(QStringLiteral("PlatnostDo")); !f.IsNull())
                to = std::min(to, EncodeDateTime(DateOf(f.AsDateTime())));
            from = std::max(from, EncodeDateTime(DateOf(DatumNastupu)));
            if (TField& f = q->FieldByName(QStringLiteral("DatumUkonceni")); !f.IsNull())
                to = std::min(to, EncodeDateTime(DateOf(f.AsDateTime())));
            if (from > to)
                continue;
            // A new object for each assignment opens its order query after the earlier plans'
            // inserts. Where two plans of one canteen overlap, the one valid from the earlier day
            // therefore orders first, and the later one finds that type taken.
            TStravovaciPlan plan(Connection, *q);
            plan.fDatumCasObjednani = ordered;
            plan.fUzivatel = uzivatel;
            plan.fPocetVlozenych = &inserted;
            plan.VygenerujObjednavky(RC, OsobniCislo, DatumNastupu, from, to);
        }
        Connection->CommitTrans();
    } catch (...) {
        // Rolls back only while the level opened here is still open, so that a caller's outer
        // transaction is not undone in its place.
        if (Connection->TransactionLevel() >= level)
            Connection->RollbackTrans();
        throw;
    }
}
