/*
 * Checks and writes the periods in which a working relation belongs to divisions of one type.
 * VlozOsobuDoRozdeleni is the main path: in one transaction it ends the open memberships if asked,
 * tests the rules of the type and inserts the new row. The checks query over the same connection,
 * so they already see the ending that is not yet committed. KontrolaZmenyPlatnostiClenstvi serves
 * edits of an existing row, which has to be left out of its own check. Dates are whole days, and
 * an end of 0 means that the membership stays open.
 */
#include "domain/persons/divisions/U_RozdeleniUtils.h"

#include "database/DBPlatform.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/SQLStatement.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

const QString LogSource = QStringLiteral("RozdeleniUtils");
const QString CRLF = QStringLiteral("\r\n");

TAbstractDataModule& module()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->Connection)
        throw Exception(QStringLiteral("Není vytvořen datový modul aplikace."));
    return *dm;
}

// Memberships are whole days: the time of day never reaches the database.
TDateTime dayOf(TDateTime value)
{
    return std::floor(value);
}

// A type that reads as a number, blanks around it allowed, is bound as an integer; other text is
// bound as it stands.
QVariant typValue(const QString& typ)
{
    bool ok = false;
    const int code = typ.trimmed().toInt(&ok);
    return ok ? QVariant(code) : QVariant(typ);
}

QVariant dateValue(TDateTime value)
{
    return QVariant(QDateTimeFromDateTime(dayOf(value)));
}

QString textLiteral(const QString& s)
{
    return DB_VariantToSQLConst(std::nullopt, QVariant(s), false);
}

// Each value is added twice, once for binding and once as a literal for the log text. The names
// typ, rc, oc and dn have to match RelationWhere and the value list of the insert.
TStatement relationStatement(TAbstractDataModule& dm, const QString& sql, const QString& typ, const QString& RC,
    const QString& osobniCislo, TDateTime datumNastupu)
{
    TStatement s;
    s.sql = sql;
    const QVariant t = typValue(typ);
    s.add(QStringLiteral("typ"), t, t.typeId() == QMetaType::Int ? QString::number(t.toInt()) : textLiteral(typ));
    s.add(QStringLiteral("rc"), RC, textLiteral(RC));
    s.add(QStringLiteral("oc"), osobniCislo, textLiteral(osobniCislo));
    s.add(QStringLiteral("dn"), dateValue(datumNastupu), dm.dateToSQLConst(dayOf(datumNastupu), false));
    return s;
}

void openQuery(TADOQuery& q, const QString& sql, const std::vector<std::pair<QString, QVariant>>& values)
{
    q.setConnection(module().Connection.get());
    // The text is set before the loop because parameters are looked up by name, so each name in
    // values has to occur in the SQL.
    q.SQL().setText(sql);
    for (const auto& [name, value] : values) {
        TParameter& p = q.Parameters().ParamByName(name);
        p.Value = value;
        if (value.typeId() == QMetaType::QDateTime)
            p.DataType = ftDate;
    }
    q.Open();
}

TDateTime dayField(TADOQuery& q, const QString& name)
{
    TField& f = q.FieldByName(name);
    return f.IsNull() ? 0 : dayOf(f.AsDateTime());
}

const QString RelationWhere
    = QStringLiteral("KodTypuRozdeleni = :typ and RC = :rc and OsobniCislo = :oc and DatumNastupu = :dn");

// The error box and log row of a failed ending or insert.
QString failureText(const std::exception& e)
{
    return QStringLiteral("Chyba při vkládání osoby do rozdělení.") + QLatin1Char('\r') + QStringLiteral("Chyba ")
        + QString::fromUtf8(e.what());
}

// The same message as failureText, but translated for the user; the log keeps the fixed wording.
void showFailure(const std::exception& e)
{
    ErrorMsg(_(QStringLiteral("Chyba při vkládání osoby do rozdělení.")) + QLatin1Char('\r')
        + _(QStringLiteral("Chyba ")) + QString::fromUtf8(e.what()));
}

// The ending of step E without its own box: the caller decides when the
// failure is logged and shown.
void endOpenMemberships(TAbstractDataModule& dm, const TStatement& s)
{
    dm.Connection->Execute(s.sql, s.boundValues());
    dm.DBLogExecute(s.logText(), LogSource);
}

// Touches only rows without an end, but of whatever division within the type, so several open
// memberships would all end on the same day.
TStatement endStatement(TAbstractDataModule& dm, const QString& typ, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime konec)
{
    TStatement s = relationStatement(dm,
        QStringLiteral("update RozdeleniOsob set PlatnostDo = :konec where ") + RelationWhere
            + QStringLiteral(" and PlatnostDo is null"),
        typ, RC, osobniCislo, datumNastupu);
    s.add(QStringLiteral("konec"), dateValue(konec), dm.dateToSQLConst(dayOf(konec), false));
    return s;
}

} // namespace

TTypRozdeleniOmezeni Get_TypRozdeleni_OmezeniParams(const QString& typ)
{
    TWaitCursor hourglass;
    TADOQuery q;
    openQuery(q,
        QStringLiteral("select zakazatDuplicitu, zakazatMezery, ZakazatZmenuVUzavObdobi from TypRozdeleni "
                       "where kod = :typ"),
        { { QStringLiteral("typ"), typValue(typ) } });
    if (q.IsEmpty())
        throw Exception(QStringLiteral("Chyba v metodě Get_TypRozdeleni_OmezeniParams.") + CRLF
            + QStringLiteral("Nelze nalézt typ rozdělení ") + typ + QStringLiteral("."));
    q.First();
    // A rule applies only when its column holds exactly 1; null and other numbers leave it off.
    auto flag = [&q](const char* name) {
        TField& f = q.FieldByName(QString::fromLatin1(name));
        return !f.IsNull() && f.AsInteger() == 1;
    };
    TTypRozdeleniOmezeni r;
    r.zakazatDuplicitu = flag("zakazatDuplicitu");
    r.zakazatMezery = flag("zakazatMezery");
    r.zakazatZmenuVUzavObdobi = flag("ZakazatZmenuVUzavObdobi");
    return r;
}

// Ended memberships count too: the answer is true only when no row of this type is stored for the
// relation at all.
bool NemaZaznamTypuRozdeleni(const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu)
{
    TWaitCursor hourglass;
    TAbstractDataModule& dm = module();
    const TStatement s
        = relationStatement(dm, QStringLiteral("select count(*) from RozdeleniOsob where ") + RelationWhere, typ, RC,
            osobniCislo, datumNastupu);
    TADOQuery q;
    openQuery(q, s.sql, s.values);
    return q.Fields()[0]->AsInteger() == 0;
}

bool UkonciOtevreneRozdeleni(
    const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu, TDateTime konec)
{
    // Outside a transaction there is nothing to roll back.
    return UkonciOtevreneRozdeleniVTransakci(typ, RC, osobniCislo, datumNastupu, konec, {});
}

namespace {

// Division and start day single out the row, as the relation and the type are already in the
// condition. The text is appended at the end of sql, so this has to run before an order by is
// added.
void leaveOut(TStatement& s, QString& sql, TAbstractDataModule& dm, const std::optional<TVynechaneClenstvi>& vynechat)
{
    if (!vynechat)
        return;
    sql += QStringLiteral(" and not (Rozdeleni = :vr and PlatnostOd = :vod)");
    s.add(QStringLiteral("vr"), vynechat->rozdeleni, textLiteral(vynechat->rozdeleni));
    s.add(
        QStringLiteral("vod"), dateValue(vynechat->platnostOd), dm.dateToSQLConst(dayOf(vynechat->platnostOd), false));
}

} // namespace

// True means that no other membership shares a day with the new one, both end days included.
// Against 1.1. to 31.3., a start on 31.3. is refused and one on 1.4. passes. When the new end is
// open, another row conflicts if it is open too or ends on or after platnostOd, wherever it
// starts.
bool KontrolaDuplicity(const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu,
    TDateTime platnostOd, TDateTime platnostDo, const std::optional<TVynechaneClenstvi>& vynechat)
{
    TWaitCursor hourglass;
    TAbstractDataModule& dm = module();
    platnostOd = dayOf(platnostOd);
    platnostDo = dayOf(platnostDo);
    QString sql = QStringLiteral("select count(*) from RozdeleniOsob where ") + RelationWhere;
    if (platnostDo != 0)
        sql += QStringLiteral(" and platnostOd <= :do and (platnostDo >= :od or platnostDo is null)");
    else
        sql += QStringLiteral(" and (platnostDo is null or platnostDo >= :od)");
    TStatement s = relationStatement(dm, sql, typ, RC, osobniCislo, datumNastupu);
    leaveOut(s, s.sql, dm, vynechat);
    s.add(QStringLiteral("od"), dateValue(platnostOd), {});
    if (platnostDo != 0)
        s.add(QStringLiteral("do"), dateValue(platnostDo), {});
    TADOQuery q;
    openQuery(q, s.sql, s.values);
    return q.Fields()[0]->AsInteger() == 0;
}

// True when the new period joins a neighbour without a free day, or when there is no other row.
// Touching on one side is enough. After a membership of 1.1. to 31.3. a start on 1.4. fits, since
// latestEnd + 1 equals platnostOd, and a start on 1.5. does not. In front of one that starts on
// 1.4., an end on 31.3. fits through nextStart - 1.
bool KontrolaMezer(const QString& typ, const QString& RC, const QString& osobniCislo, TDateTime datumNastupu,
    TDateTime platnostOd, TDateTime platnostDo, const std::optional<TVynechaneClenstvi>& vynechat)
{
    TWaitCursor hourglass;
    TAbstractDataModule& dm = module();
    platnostOd = dayOf(platnostOd);
    platnostDo = dayOf(platnostDo);
    TStatement s = relationStatement(dm,
        QStringLiteral("select rozdeleni, platnostOd, platnostDo from RozdeleniOsob where ") + RelationWhere, typ, RC,
        osobniCislo, datumNastupu);
    leaveOut(s, s.sql, dm, vynechat);
    s.sql += QStringLiteral(" order by platnostOd");
    TADOQuery q;
    openQuery(q, s.sql, s.values);
    if (q.IsEmpty())
        return true;
    TDateTime latestEnd = 0;
    TDateTime nextStart = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const TDateTime od = dayField(q, QStringLiteral("platnostOd"));
        const TDateTime dO = dayField(q, QStringLiteral("platnostDo"));
        // An open-ended membership leaves no room after any other that is
        // open or still runs on its first day.
        if (platnostDo == 0 && (dO == 0 || dO >= platnostOd))
            return false;
        // An open row has no end to touch, so it is passed over here.
        if (od < platnostOd && dO != 0 && dO > latestEnd)
            latestEnd = dO;
        if (od > platnostDo && (nextStart == 0 || nextStart > od))
            nextStart = od;
    }
    // Dates are day numbers, so adding 1 also crosses the end of a month. With an open new end
    // platnostDo is 0, so for real dates only the first half can hold.
    return (latestEnd > 0 && latestEnd + 1 == platnostOd) || (nextStart > 0 && nextStart - 1 == platnostDo);
}

// Periods belong to the application and not to a person, so the arguments of the relation are
// ignored. True means that no closed period shares a day with the membership. If only May is
// closed, 15.5. to 20.6. is refused, while 1.6. to 20.6. passes.
bool KontrolaUzavrenehoObdobi(
    const QString&, const QString&, const QString&, TDateTime, TDateTime platnostOd, TDateTime platnostDo)
{
    TWaitCursor hourglass;
    TAbstractDataModule& dm = module();
    platnostOd = dayOf(platnostOd);
    platnostDo = dayOf(platnostDo);
    // Closed as the accounting reads it: any value but 0.
    QString sql = QStringLiteral("select count(*) from Obdobi where Aplikace = :app and Uzavreno <> 0 and ");
    // An open end reaches into all later periods, so a closed one refuses it not only when it
    // contains the start but also when it begins afterwards.
    if (platnostDo != 0)
        sql += QStringLiteral("pocatekObdobi <= :do and (konecObdobi >= :od or konecObdobi is null)");
    else
        sql += QStringLiteral("((pocatekObdobi <= :od and (konecObdobi >= :od or konecObdobi is null)) "
                              "or pocatekObdobi >= :od)");
    std::vector<std::pair<QString, QVariant>> values { { QStringLiteral("app"), dm.getApplicationID() },
        { QStringLiteral("od"), dateValue(platnostOd) } };
    // Bound only when the SQL has :do, since openQuery looks up each name it is given.
    if (platnostDo != 0)
        values.emplace_back(QStringLiteral("do"), dateValue(platnostDo));
    TADOQuery q;
    openQuery(q, sql, values);
    return q.Fields()[0]->AsInteger() == 0;
}

void KontrolaOmezeniTypuRozdeleni(const QString& typ, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime platnostOd, TDateTime platnostDo)
{
    // A rule that is switched off passes without running its query. All three are evaluated before
    // anything is raised, so the message names each broken rule at once.
    const TTypRozdeleniOmezeni o = Get_TypRozdeleni_OmezeniParams(typ);
    const bool duplicita
        = !o.zakazatDuplicitu || KontrolaDuplicity(typ, RC, osobniCislo, datumNastupu, platnostOd, platnostDo);
    const bool mezery = !o.zakazatMezery || KontrolaMezer(typ, RC, osobniCislo, datumNastupu, platnostOd, platnostDo);
    const bool obdobi = !o.zakazatZmenuVUzavObdobi
        || KontrolaUzavrenehoObdobi(typ, RC, osobniCislo, datumNastupu, platnostOd, platnostDo);
    QString failures;
    if (!duplicita)
        failures += _(QStringLiteral("Duplicita záznamů.")) + QLatin1Char(' ');
    if (!mezery)
        failures += _(QStringLiteral("Mezery v časové posloupnosti.")) + QLatin1Char(' ');
    if (!obdobi)
        failures += _(QStringLiteral("Změny v uzavřeném období."));
    if (!failures.isEmpty())
        throw Exception(
            _(QStringLiteral("Nejsou splněna pravidla nastavená pro daný typ rozdělení:")) + CRLF + failures);
}

// puvodni names the row as it is still stored. If 1.1. to 31.3. is extended to 30.4., the stored
// version would otherwise be reported as a duplicate of the new one.
void KontrolaZmenyPlatnostiClenstvi(const QString& typ, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, const TVynechaneClenstvi& puvodni, TDateTime platnostOd, TDateTime platnostDo)
{
    const TTypRozdeleniOmezeni o = Get_TypRozdeleni_OmezeniParams(typ);
    const bool duplicita
        = !o.zakazatDuplicitu || KontrolaDuplicity(typ, RC, osobniCislo, datumNastupu, platnostOd, platnostDo, puvodni);
    const bool mezery
        = !o.zakazatMezery || KontrolaMezer(typ, RC, osobniCislo, datumNastupu, platnostOd, platnostDo, puvodni);
    QString failures;
    if (!duplicita)
        failures += _(QStringLiteral("Duplicita záznamů.")) + QLatin1Char(' ');
    if (!mezery)
        failures += _(QStringLiteral("Mezery v časové posloupnosti.")) + QLatin1Char(' ');
    if (!failures.isEmpty())
        throw Exception(
            _(QStringLiteral("Nejsou splněna pravidla nastavená pro daný typ rozdělení:")) + CRLF + failures);
}

bool UkonciOtevreneRozdeleniVTransakci(const QString& typ, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime konec, const std::function<void()>& rollback)
{
    TWaitCursor hourglass;
    TAbstractDataModule& dm = module();
    const TStatement s = endStatement(dm, typ, RC, osobniCislo, datumNastupu, konec);
    try {
        // Having no open row to end is a success too, as the number of changed rows is not
        // examined.
        endOpenMemberships(dm, s);
        return true;
    } catch (const std::exception& e) {
        // The rollback comes first, so the log row is not written inside the transaction being
        // undone, and that transaction does not wait for the user to close the box.
        if (rollback)
            rollback();
        dm.DBLogExecuteError(s.logText(), failureText(e), LogSource);
        showFailure(e);
        return false;
    }
}

// Gives true only after the commit. A broken rule is added to errors, for one report after the
// whole move, while a database failure is logged and shown at once; both roll back and give false.
bool VlozOsobuDoRozdeleni(const QString& typ, const QString& rozdeleni, const QString& RC, const QString& osobniCislo,
    TDateTime datumNastupu, TDateTime platnostOd, TDateTime platnostDo, bool sKoncem, bool ukoncitOtevrene,
    bool prvniPodleDataNastupu, QStringList& errors)
{
    TWaitCursor hourglass;
    TAbstractDataModule& dm = module();
    TADOConnection& connection = *dm.Connection;
    platnostOd = dayOf(platnostOd);
    platnostDo = dayOf(platnostDo);

    // The ending belongs to the new membership: when the insert does not
    // happen, the working relation keeps its open membership.
    connection.BeginTrans();
    bool inTransaction = true;
    // Tries the rollback at most once, and swallows its failure so that the error which led here
    // is the one reported.
    auto rollback = [&] {
        if (inTransaction) {
            inTransaction = false;
            try {
                connection.RollbackTrans();
            } catch (...) {
            }
        }
    };

    if (ukoncitOtevrene) {
        // Has to precede the rule checks, which would otherwise meet the open membership as an
        // overlap. For a new start on 1.4. it ends on 31.3., which also leaves no gap.
        const TStatement s = endStatement(dm, typ, RC, osobniCislo, datumNastupu, platnostOd - 1);
        try {
            endOpenMemberships(dm, s);
        } catch (const std::exception& e) {
            rollback();
            dm.DBLogExecuteError(s.logText(), failureText(e), LogSource);
            showFailure(e);
            return false;
        }
    }

    try {
        KontrolaOmezeniTypuRozdeleni(typ, RC, osobniCislo, datumNastupu, platnostOd, platnostDo);
    } catch (const std::exception& e) {
        rollback();
        errors << QString(86, QLatin1Char('=')) + CRLF
                + Format(_(QStringLiteral("Pracovnímu poměru RČ: %s, OČ: %s, Datum nástupu: %s")),
                    { RC, osobniCislo, FormatDateTime(QStringLiteral("dd/mm/yyyy"), datumNastupu) })
                + CRLF + Format(_(QStringLiteral("nelze přiřadit rozdělení %s typu %s.")), { rozdeleni, typ }) + CRLF
                + _(QStringLiteral("Zkontrolujte zaměstnanci rozdělení v kartě a proveďte přidělení ručně.")) + CRLF
                + QString::fromUtf8(e.what()) + CRLF + CRLF;
        return false;
    }

    // Declared outside the try so that the handler can log its text; it is still blank if the
    // search for earlier rows fails.
    TStatement s;
    try {
        // With the option set, the first membership of the type starts on DatumNastupu. If that is
        // 1.3. and 1.5. was chosen, the row gets 1.3.; once a row of the type exists, even an
        // ended one, 1.5. stays.
        const TDateTime od = prvniPodleDataNastupu && NemaZaznamTypuRozdeleni(typ, RC, osobniCislo, datumNastupu)
            ? dayOf(datumNastupu)
            : platnostOd;
        QString columns = QStringLiteral("KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, DatumNastupu, PlatnostOd");
        QString marks = QStringLiteral(":typ, :rozdeleni, :rc, :oc, :dn, :od");
        // Without sKoncem the column is left out of the statement; with it, an end of 0 is bound
        // as null.
        if (sKoncem) {
            columns += QStringLiteral(", PlatnostDo");
            marks += QStringLiteral(", :do");
        }
        s = relationStatement(dm,
            QStringLiteral("insert into RozdeleniOsob (") + columns + QStringLiteral(") values (") + marks
                + QStringLiteral(")"),
            typ, RC, osobniCislo, datumNastupu);
        s.add(QStringLiteral("rozdeleni"), rozdeleni, textLiteral(rozdeleni));
        s.add(QStringLiteral("od"), dateValue(od), dm.dateToSQLConst(od, false));
        if (sKoncem)
            s.add(QStringLiteral("do"), platnostDo == 0 ? QVariant() : dateValue(platnostDo),
                dm.dateToSQLConst(platnostDo, true));
        connection.Execute(s.sql, s.boundValues());
        dm.DBLogExecute(s.logText(), LogSource);
        connection.CommitTrans();
        // Cleared only after the commit has returned, so a failing log entry or commit still rolls
        // back both the ending and the insert.
        inTransaction = false;
        return true;
    } catch (const std::exception& e) {
        rollback();
        dm.DBLogExecuteError(s.logText(), failureText(e), LogSource);
        showFailure(e);
        return false;
    }
}
