/*
 * Moves meal orders through an exchange held in columns of ObjednaneJidlo: offering stamps
 * DatumCasVlozeniNaBurzu, withdrawing clears it, and a take-over cancels the offered row and
 * inserts a new one that points back to it. Each operation first reads its candidate rows, then
 * writes through ZmenObjednavkyOsoby on the condition that the row is still as read; a row changed
 * in between is a miss and the loop goes on to the next. VyzvedniPolozkuZBurzy searches the
 * diner's own offers first and settled offers second. JePrimaBurza decides whether a new offer or
 * take-over is stored as state 3 or as state 1.
 */
#include "Burza.h"

#include "database/DBLog.h"
#include "database/DBPlatform.h"
#include "database/DBUtils.h"
#include "domain/accounting/Mgr_UctovaniStravyPP.h"
#include "domain/accounting/ReadQuery.h"
#include "domain/ordering/Mgr_Objednavani.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <QStringList>
#include <QVariant>

#include <cmath>
#include <utility>
#include <vector>

namespace {

const QString kApplicationID = QStringLiteral("REFEKTA");
const QString kSrcDescription = QStringLiteral("Burza");
const QString kTabulka = QStringLiteral("ObjednaneJidlo");
const QString kCRLF = QStringLiteral("\r\n");

// The static lives inside the function, so it is constructed on first use, even when SetBurzaSeam
// is called while globals of other units are still being initialised.
TBurzaSeam& seam()
{
    static TBurzaSeam s;
    return s;
}

void atSeam(const QString& point, int id)
{
    // An empty std::function tests false; calling it without this check would throw
    // std::bad_function_call.
    if (seam())
        seam()(point, id);
}

// NULL reads as 0, which for the state columns equals BURZA_ZADNY. The guarded updates use
// COALESCE(..., 0) to match, so a state read here as 0 still finds a row that holds NULL.
int intOf(const TCustomADODataSet& q, const QString& column)
{
    const TField& f = q.FieldByName(column);
    return f.IsNull() ? 0 : f.AsInteger();
}

// The literal goes into the SQL text through arg(), whereas strings such as RC are bound as
// parameters. Cutting the time lets a value that carries an hour still equal a stored plain date.
QString day(TADOConnection* connection, TDateTime value)
{
    return DB_DateToSQLConst(*connection, false, CutTime(value));
}

// A TDateTime counts days as a floating-point number. Rounding to whole milliseconds makes
// comparisons exact: 0.5 becomes 43200000.
qint64 msOf(TDateTime value)
{
    return std::llround(value * MSecsPerDay);
}

// The order row as the data-change log describes it.
QString popisObjednavky(TADOConnection* connection, int id)
{
    // Reads the row anew, so a call after an update describes the new state. A row that does not
    // exist gives an empty text.
    auto q = OpenReadOnlyQuery(
        connection, QStringLiteral("select * from ObjednaneJidlo where ID = :id"), { { "id", id } });
    QString text;
    if (!q->IsEmpty())
        GetRecordDescription(*q, 0, false, true, QString(), text);
    return text;
}

// Writes on the connection it is given, so a log row written inside a ZmenObjednavkyOsoby lambda
// belongs to the same transaction as the change it describes.
void zapisLog(TADOConnection* connection, const QString& uzivatel, const QString& eventType, const QString& comment)
{
    WriteDBLogRecord(*connection, kApplicationID, uzivatel, kTabulka, eventType, kSrcDescription, comment);
}

// Offers and own offers are written only while the row is still the
// undispensed, uncancelled order that was read; 0 rows or an update
// conflict is a miss.
const QString kNevydana
    = QStringLiteral("(DatumCasVydani IS NULL) AND (IDPuvodnihoOdberu IS NULL) AND (DatumCasZruseni IS NULL)");

// An own offer withdrawn in place, in the state read; the log row inside the
// same transaction. False on a miss.
bool stahniNabidku(TADOConnection* connection, int id, int stav, const QString& uzivatel, const QString& logText,
    bool logujChybu, const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu)
{
    try {
        return ZmenObjednavkyOsoby(connection, RC, OsobniCislo, DatumNastupu, [&] {
            // The WHERE repeats what was read, including the offer state: if the agent moves it
            // from 1 to 2 after the read, no row matches and the result is false, with no log row.
            // Both states go back to 0 so that VlozPolozkuDoBurzy can offer the order again; a 1
            // left in StavPrevzetiZBurzy would make it pass the row over.
            const int rows = ProvedStrezeneNaRadku(connection,
                QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVlozeniNaBurzu = NULL, StavVlozeniNaBurzu = 0, "
                               "StavPrevzetiZBurzy = 0 WHERE (ID = ?) AND %1 AND (DatumCasVlozeniNaBurzu IS NOT NULL) "
                               "AND (COALESCE(StavVlozeniNaBurzu, 0) = ?)")
                    .arg(kNevydana),
                { id, stav });
            if (rows == 1)
                zapisLog(
                    connection, uzivatel, QStringLiteral("UPDATE"), logText + kCRLF + popisObjednavky(connection, id));
            return rows == 1;
        });
    } catch (const std::exception& e) {
        // After the rollback, so that the row stays.
        if (logujChybu)
            zapisLog(connection, uzivatel, QStringLiteral("ERROR"),
                _(QStringLiteral("Při změně záznamu došlo k chybě!")) + kCRLF + ExceptionMessage(e));
        // Rethrown whether logged or not, so false means only a miss and a failure reaches the
        // caller as an exception.
        throw;
    }
}

[[noreturn]] void probihaKomunikace()
{
    throw Exception(_(QStringLiteral("Nelze vyzvednout jídlo z burzy.")) + kCRLF
        + _(QStringLiteral("Právě probíhá komunikace s terminálem.")) + kCRLF
        + _(QStringLiteral("Vyzkoušejte to za chvíli.")));
}

// The offer state of an order still offered, undispensed and not cancelled;
// -1 when it no longer is.
int stavNabidky(TADOConnection* connection, int id)
{
    auto q = OpenReadOnlyQuery(connection,
        QStringLiteral("select StavVlozeniNaBurzu from ObjednaneJidlo where (ID = :id) and (DatumCasVydani is null) "
                       "and (IDPuvodnihoOdberu is null) and (DatumCasZruseni is null) and "
                       "(DatumCasVlozeniNaBurzu is not null)"),
        { { "id", id } });
    // A NULL state in a row that is still offered gives 0, which stays distinct from the -1 for no
    // such row.
    return q->IsEmpty() ? -1 : intOf(*q, QStringLiteral("StavVlozeniNaBurzu"));
}

} // namespace

void SetBurzaSeam(TBurzaSeam s)
{
    seam() = std::move(s);
}

bool JePrimaBurza(TADOConnection* Connection, int IDPolozkyJidelnicku)
{
    TDateTime od = 0, do_ = 0;
    Get_CasovyRozsahVydeje(Connection, IDPolozkyJidelnicku, od, do_);
    // Both limits at 0 mean that there is no dispensing window, so there is no start to count back
    // from.
    if (od == 0 && do_ == 0)
        return false;
    auto q = OpenReadOnlyQuery(Connection,
        QStringLiteral("select t.KonecPrimeBurzy from TypDennihoJidla t, PolozkaJidelnicku p where "
                       "(t.Kod = p.TypDennihoJidla) and (p.ID = :id)"),
        { { "id", IDPolozkyJidelnicku } });
    if (q->IsEmpty())
        return false;
    // KonecPrimeBurzy counts back from the start of the window: with a start at 11:00 and 30
    // minutes the result is true until just before 10:30:00.000 and false from then on. NULL
    // counts as 0 minutes, so the direct exchange then lasts until the window opens. The 64-bit
    // type keeps the product from overflowing: 40000 minutes make 2400000000 ms, too much for 32
    // bits.
    const qint64 minutes = intOf(*q, QStringLiteral("KonecPrimeBurzy"));
    return msOf(Now()) < msOf(od) - minutes * 60000;
}

// Tries the candidates from the highest PoradiVydani down and returns after the first successful
// write, so one call offers one order. Leaving the loop means that nothing was offered, and one of
// the two exceptions follows.
void VlozPolozkuDoBurzy(TADOConnection* Connection, int IDPolozkyJidelnicku, const QString& RC, const QString& Uzivatel,
    TDateTime DatumNastupu, const QString& OsobniCislo)
{
    std::vector<std::pair<int, int>> orders; // ID, StavPrevzetiZBurzy
    {
        // The rows are copied out and the query is destroyed at the end of this block, so it is no
        // longer open on the table when the updates start.
        auto q = OpenReadOnlyQuery(Connection,
            QStringLiteral(
                "select ID, StavPrevzetiZBurzy from ObjednaneJidlo where (IDPolozkyJidelnicku = :id) and "
                "(RC = :RC) and (OsobniCislo = :OsobniCislo) and (DatumNastupu = %1) and "
                "(DatumCasZruseni is null) and (DatumCasVlozeniNaBurzu is null) and (DatumCasVydani is null) "
                "and (IDPuvodnihoOdberu is null) order by PoradiVydani desc, ID desc")
                .arg(day(Connection, DatumNastupu)),
            { { "id", IDPolozkyJidelnicku }, { "RC", RC }, { "OsobniCislo", OsobniCislo } });
        for (; !q->Eof(); q->Next())
            orders.emplace_back(intOf(*q, QStringLiteral("ID")), intOf(*q, QStringLiteral("StavPrevzetiZBurzy")));
    }
    bool nevyrizene = false;
    // Worked out once, because the candidates are all orders of the same menu item.
    const int stav = JePrimaBurza(Connection, IDPolozkyJidelnicku) ? BURZA_VYRIZENO : BURZA_NEAKTUALIZOVANO;
    for (const auto& [id, prevzeti] : orders) {
        // An order that itself came from the exchange cannot be offered before the terminals have
        // learnt of that take-over. It is only remembered here, since a lower-ranked order may
        // still be free to offer.
        if (prevzeti == BURZA_NEAKTUALIZOVANO || prevzeti == BURZA_AKTUALIZUJE_SE) {
            nevyrizene = true;
            continue;
        }
        if (prevzeti != BURZA_ZADNY && prevzeti != BURZA_VYRIZENO)
            continue;
        atSeam(QStringLiteral("read"), id);
        // The init-captures copy id and prevzeti because C++17 does not let a lambda capture
        // structured bindings directly.
        const bool vlozeno = ZmenObjednavkyOsoby(Connection, RC, OsobniCislo, DatumNastupu, [&, id = id, prevzeti = prevzeti] {
            // DatumCasVlozeniNaBurzu IS NULL lets only one of two simultaneous calls offer the
            // same row; the other gets 0 rows and moves on.
            const int rows = ProvedStrezeneNaRadku(Connection,
                QStringLiteral("UPDATE ObjednaneJidlo SET DatumCasVlozeniNaBurzu = ?, StavVlozeniNaBurzu = ? WHERE "
                               "(ID = ?) AND %1 AND (DatumCasVlozeniNaBurzu IS NULL) AND "
                               "(COALESCE(StavPrevzetiZBurzy, 0) = ?)")
                    .arg(kNevydana),
                { QDateTimeFromDateTime(Now()), stav, id, prevzeti });
            if (rows == 1)
                zapisLog(Connection, Uzivatel, QStringLiteral("UPDATE"),
                    _(QStringLiteral("Vložení do burzy:")) + kCRLF + popisObjednavky(Connection, id));
            return rows == 1;
        });
        if (vlozeno)
            return;
        // Missed: a take-over being sent to the terminals meanwhile counts as
        // one that was passed over; a dispensed or cancelled order is gone.
        auto q = OpenReadOnlyQuery(Connection,
            QStringLiteral(
                "select StavPrevzetiZBurzy from ObjednaneJidlo where (ID = :id) and (DatumCasVydani is null) "
                "and (IDPuvodnihoOdberu is null) and (DatumCasZruseni is null) and "
                "(DatumCasVlozeniNaBurzu is null)"),
            { { "id", id } });
        if (!q->IsEmpty()) {
            const int now = intOf(*q, QStringLiteral("StavPrevzetiZBurzy"));
            nevyrizene = nevyrizene || now == BURZA_NEAKTUALIZOVANO || now == BURZA_AKTUALIZUJE_SE;
        }
    }
    // Also reached with an empty list. Candidates in states 1 and 3, the second of them missed,
    // end in this message; no candidates at all end in the one below.
    if (nevyrizene)
        throw Exception(
            _(QStringLiteral("Objednávku nelze vložit do burzy, protože ještě nebyla aktualizována v terminálu!")));
    throw Exception(_(QStringLiteral("Není co vložit na burzu!")));
}

bool VyzvedniPolozkuZBurzy_Internal(TADOConnection* Connection, int IDPolozkyJidelnicku, const QString& RC,
    const QString& Uzivatel, bool vlastni, TDateTime DatumNastupu, const QString& OsobniCislo)
{
    std::vector<TNabidkaBurzy> offers;
    {
        const QString base = QStringLiteral(
            "select ID, IDPolozkyJidelnicku, StavVlozeniNaBurzu from ObjednaneJidlo where (IDPolozkyJidelnicku = "
            ":id) and (DatumCasZruseni is null) and (DatumCasVydani is null) and (IDPuvodnihoOdberu is null) and "
            "(DatumCasVlozeniNaBurzu is not null)");
        // Own offers are sorted by state, so one in state 1 is withdrawn before one in state 2 can
        // raise: states 1 and 2 give success, states 2 and 3 give the exception. The other branch
        // takes state 3 (BURZA_VYRIZENO) alone and has no filter on the diner.
        auto q = vlastni ? OpenReadOnlyQuery(Connection,
                     base
                         + QStringLiteral(" and (RC = :RC) and (OsobniCislo = :OsobniCislo) and (DatumNastupu = %1) "
                                          "order by StavVlozeniNaBurzu, ID")
                               .arg(day(Connection, DatumNastupu)),
                     { { "id", IDPolozkyJidelnicku }, { "RC", RC }, { "OsobniCislo", OsobniCislo } })
                         : OpenReadOnlyQuery(Connection,
                             base + QStringLiteral(" and (StavVlozeniNaBurzu = 3) order by DatumCasVlozeniNaBurzu, ID"),
                             { { "id", IDPolozkyJidelnicku } });
        for (; !q->Eof(); q->Next())
            offers.push_back({ intOf(*q, QStringLiteral("ID")), intOf(*q, QStringLiteral("IDPolozkyJidelnicku")),
                intOf(*q, QStringLiteral("StavVlozeniNaBurzu")) });
    }
    for (const TNabidkaBurzy& offer : offers) {
        atSeam(QStringLiteral("read"), offer.ID);
        switch (offer.StavVlozeniNaBurzu) {
        case BURZA_NEAKTUALIZOVANO:
            // In state 1 the terminals have not been told of the offer yet, so clearing it on the
            // row is enough and no new order is needed.
            if (stahniNabidku(Connection, offer.ID, offer.StavVlozeniNaBurzu, Uzivatel,
                    _(QStringLiteral("Převzetí z burzy (vlastní objednávka, ještě nebyla zneplatněna):")), true, RC,
                    OsobniCislo, DatumNastupu))
                return true;
            break;
        case BURZA_AKTUALIZUJE_SE:
            // Throws, so control does not run on into the next case.
            probihaKomunikace();
        case BURZA_VYRIZENO:
            // A settled own offer is withdrawn in place only while the exchange is still direct.
            // Later it goes through the same take-over as another diner's offer, which cancels the
            // row and creates a new order. A missed withdrawal does not fall back to the
            // take-over; it leaves the switch and moves to the next offer.
            if (vlastni && JePrimaBurza(Connection, offer.IDPolozkyJidelnicku)) {
                if (stahniNabidku(Connection, offer.ID, offer.StavVlozeniNaBurzu, Uzivatel,
                        _(QStringLiteral("Převzetí z burzy (vlastní objednávka, přímá burza):")), false, RC,
                        OsobniCislo, DatumNastupu))
                    return true;
            } else if (PrevedObjednavkuZBurzy(Connection, offer, RC, Uzivatel, DatumNastupu, OsobniCislo)) {
                return true;
            }
            break;
        default:
            // Reached by an offered row whose state is 0, NULL or above 3.
            throw Exception(
                QStringLiteral("Chyba ve funkci VyzvedniPolozkuZBurzy_Internal - neznamy stav vlozeni na burzu!"));
        }
        // Missed: an own offer the agent has begun sending is waited for;
        // anything else taken, dispensed or cancelled meanwhile is passed.
        if (vlastni && stavNabidky(Connection, offer.ID) == BURZA_AKTUALIZUJE_SE)
            probihaKomunikace();
    }
    return false;
}

void VyzvedniPolozkuZBurzy(TADOConnection* Connection, int IDPolozkyJidelnicku, const QString& RC,
    const QString& Uzivatel, TDateTime DatumNastupu, const QString& OsobniCislo)
{
    // An exception from this first pass ends the call, so the second pass runs only when no own
    // offer could be taken and none was being sent.
    if (VyzvedniPolozkuZBurzy_Internal(Connection, IDPolozkyJidelnicku, RC, Uzivatel, true, DatumNastupu, OsobniCislo))
        return;
    if (VyzvedniPolozkuZBurzy_Internal(Connection, IDPolozkyJidelnicku, RC, Uzivatel, false, DatumNastupu, OsobniCislo))
        return;
    throw Exception(_(QStringLiteral("Nelze vyzvednout jídlo z burzy!")));
}

bool PrevedObjednavkuZBurzy(TADOConnection* Connection, const TNabidkaBurzy& nabidka, const QString& RC,
    const QString& Uzivatel, TDateTime DatumNastupu, const QString& OsobniCislo)
{
    const QString insertSql = QStringLiteral(
        "INSERT INTO ObjednaneJidlo (ID, IDPolozkyJidelnicku, RC, OsobniCislo, DatumNastupu, PoradiVydani, "
        "DatumCasObjednani, Uzivatel, IDobjednavkyZBurzy, StavPrevzetiZBurzy) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Holds the column and value pairs in the order of the placeholders in insertSql; both the
    // insert and the log text are built from it. An entry moved here without moving its column
    // would store values in the wrong columns, and ID must stay first because it is filled in
    // through row[0].
    std::vector<std::pair<QString, QVariant>> row;
    // Evaluated when called, so the text shows the values the row holds at that moment, including
    // the last ID assigned.
    auto insertText = [&] {
        QStringList lines { insertSql };
        for (const auto& [name, value] : row)
            lines << name + QStringLiteral(":\t")
                    + (value.typeId() == QMetaType::QDateTime
                            ? value.toDateTime().toString(QStringLiteral("d.M.yyyy H:mm:ss"))
                            : value.typeId() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("d.M.yyyy"))
                                                                 : value.toString());
        return lines.join(QLatin1Char('\r'));
    };
    // True only around the insert. The catch block uses it to write the ERROR row, which quotes
    // the insert, only once row has been filled.
    bool inserting = false;
    // The taker's lock: a second take-over or order of the same diner at the
    // same moment would read the same highest rank.
    bool prevedeno = false;
    try {
        prevedeno = ZmenObjednavkyOsoby(Connection, RC, OsobniCislo, DatumNastupu, [&] {
            // Reset at the start, so that a repeated run of the lambda would not carry over true
            // from an earlier one.
            inserting = false;
            atSeam(QStringLiteral("write"), nabidka.ID);
            // The cancel comes first because it claims the offer: of two takers only one succeeds,
            // and the other leaves here before anything is logged or inserted.
            if (!ZrusNevydanouObjednavku(Connection, nabidka.ID, Now(), nabidka.StavVlozeniNaBurzu))
                return false;
            zapisLog(Connection, Uzivatel, QStringLiteral("UPDATE"),
                _(QStringLiteral("Převzetí z burzy (zrušení původní objednávky):")) + kCRLF
                    + popisObjednavky(Connection, nabidka.ID));
            // The new order goes behind the diner's existing ones: a highest rank of 2 gives it 3.
            // VlozPolozkuDoBurzy starts from the highest rank, so it would also be the first to be
            // offered again.
            const int poradi = Get_MaxPoradiVydani_ProPolozku(
                                   Connection, RC, OsobniCislo, nabidka.IDPolozkyJidelnicku, DatumNastupu)
                + 1;
            // Judged at the time of the take-over, not of the offer: an offer stored as 3 before
            // the limit and taken after it gives an order with state 1, which the terminals still
            // have to learn of.
            const int stav
                = JePrimaBurza(Connection, nabidka.IDPolozkyJidelnicku) ? BURZA_VYRIZENO : BURZA_NEAKTUALIZOVANO;
            const QDateTime ordered = QDateTimeFromDateTime(TMgr_Objednavani::CasServeru(*Connection));
            row = { { QStringLiteral("ID"), QVariant() },
                { QStringLiteral("IDPolozkyJidelnicku"), nabidka.IDPolozkyJidelnicku }, { QStringLiteral("RC"), RC },
                { QStringLiteral("OsobniCislo"), OsobniCislo },
                { QStringLiteral("DatumNastupu"), DateOf(CutTime(DatumNastupu)) },
                { QStringLiteral("PoradiVydani"), poradi }, { QStringLiteral("DatumCasObjednani"), ordered },
                { QStringLiteral("Uzivatel"), Uzivatel }, { QStringLiteral("IDobjednavkyZBurzy"), nabidka.ID },
                { QStringLiteral("StavPrevzetiZBurzy"), stav } };
            inserting = true;
            // The ID is known only inside the callback. The value list is built there too, so each
            // call inserts with the number it was given.
            InsertWithNextSerialNumber(*Connection, kTabulka, QStringLiteral("ID"), {}, [&](int id) {
                row[0].second = id;
                QVariantList values;
                for (const auto& [name, value] : row)
                    values << value;
                Connection->Execute(insertSql, values);
            });
            inserting = false;
            return true;
        });
    } catch (const std::exception& e) {
        // Written outside ZmenObjednavkyOsoby, as in stahniNabidku, so that undoing the change
        // does not remove the ERROR row as well.
        if (inserting)
            zapisLog(Connection, Uzivatel, QStringLiteral("ERROR"),
                ExceptionMessage(e) + kCRLF + kCRLF + _(QStringLiteral("Chyba při převzetí z burzy:")) + kCRLF + insertText());
        throw;
    }
    if (!prevedeno)
        return false;
    // Logged only after the change has succeeded; row[0] now holds the ID of the inserted order.
    zapisLog(Connection, Uzivatel, QStringLiteral("INSERT"),
        _(QStringLiteral("Převzetí z burzy (vložení nové objednávky):")) + kCRLF + insertText());
    return true;
}
