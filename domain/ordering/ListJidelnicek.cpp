/*
 * Loads meal types, the confirmed menu of one day and a calendar of days into lists of objects.
 * The Zobrazit flags of the type list narrow the menu query, so the types are loaded, and their
 * flags set, before NactiJidelnicek uses them. NactiDnyJidelnicku creates the calendar days and
 * remembers their period; NactiInfoOObjednavkach relies on both and must run after it. The loaders
 * read NULL as zero, false or empty text.
 */
#include "ListJidelnicek.h"

#include "database/DBPlatform.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <QStringList>

namespace {

// Limits each query on Jidelnicek or PolozkaJidelnicku to one KodTypuRozdeleni; without it, rows
// with other values for the same Refekta and day would be mixed in.
constexpr int kTypRefekty = 8;
// The type left out by NactiTypyJidel. It therefore has no position in the list, and orders of it
// do not show in the calendar.
const QString kZbozi = QStringLiteral("ZB");

// Has to run before Open(), because ADO does not accept changes of cursor or lock type on an open
// recordset.
void prepare(TADOQuery& q, TADOConnection* connection)
{
    q.setConnection(connection);
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
    q.CursorLocation = clUseClient;
}

int intOf(const TCustomADODataSet& q, const QString& column)
{
    const TField& f = q.FieldByName(column);
    return f.IsNull() ? 0 : f.AsInteger();
}

double floatOf(const TCustomADODataSet& q, const QString& column)
{
    const TField& f = q.FieldByName(column);
    return f.IsNull() ? 0 : f.AsFloat();
}

QString textOf(const TCustomADODataSet& q, const QString& column)
{
    const TField& f = q.FieldByName(column);
    return f.IsNull() ? QString() : f.AsString();
}

// NULL becomes 0, so a limit such as prijemObjednavek_Od holds 0 when it is not set.
TDateTime dateOf(const TCustomADODataSet& q, const QString& column)
{
    const TField& f = q.FieldByName(column);
    return f.IsNull() ? 0 : f.AsDateTime();
}

QString day(TADOConnection* connection, TDateTime value)
{
    return DB_DateToSQLConst(*connection, false, CutTime(value));
}

} // namespace

// ---------------------------------------------------------------- meal types

void TListTypyJidel::NactiTypyJidel(TADOConnection* Connection)
{
    // The list takes its items over as unique_ptr, so pointers obtained earlier from Items() or
    // NajdiTypJidla must not be used after a reload.
    Clear();
    TADOQuery q;
    prepare(q, Connection);
    q.SQL().setText(QStringLiteral("select Kod, Popis, Poradi, ObjednavkyNepovoleny, ImplicNabizetProObjednani, "
                                   "BarvaPozadi, BarvaFont from TypDennihoJidla where Kod <> :zbozi order by Poradi"));
    q.Parameters().ParamByName(QStringLiteral("zbozi")).Value = kZbozi;
    q.Open();
    for (; !q.Eof(); q.Next()) {
        auto t = std::make_unique<TInfoTypJidla>();
        t->Kod = textOf(q, QStringLiteral("Kod"));
        t->Popis = textOf(q, QStringLiteral("Popis"));
        t->Poradi = intOf(q, QStringLiteral("Poradi"));
        // Only the value 1 sets the flag; NULL and other numbers give false.
        t->ImplicitneZobrazit = intOf(q, QStringLiteral("ImplicNabizetProObjednani")) == 1;
        t->ObjednavkyNepovoleny = intOf(q, QStringLiteral("ObjednavkyNepovoleny")) == 1;
        t->BarvaPozadi = intOf(q, QStringLiteral("BarvaPozadi"));
        t->BarvaFont = intOf(q, QStringLiteral("BarvaFont"));
        // Starts from the default of the type. NactiJidelnicek looks at Zobrazit alone, and a
        // reload puts changed flags back to the default.
        t->Zobrazit = t->ImplicitneZobrazit;
        Add(std::move(t));
    }
}

// The position is zero-based in the order of Poradi, and the code must match exactly, including
// case. NactiInfoOObjednavkach stores this position plus one.
int TListTypyJidel::IndexOf(const QString& kod) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Kod == kod)
            return i;
    return -1;
}

// Gives nullptr for an unknown code; the object found stays owned by the list.
TInfoTypJidla* TListTypyJidel::NajdiTypJidla(const QString& kod) const
{
    const int i = IndexOf(kod);
    return i < 0 ? nullptr : Items(i);
}

// ---------------------------------------------------------------- menu

void TListJidelnicek::NactiJidelnicek(TADOConnection* Connection, TDateTime Datum, const QString& Refekta,
    const TListTypyJidel* TypyJidel)
{
    TWaitCursor wait;
    Clear();
    // The codes come from rows, yet each is bound: a code holding a quote
    // stays a code.
    QStringList shown;
    QString filter;
    // No list means no filter, so items of all types are loaded. With two types shown the filter
    // reads " and ((PJ.TypDennihoJidla = :typ0) or (PJ.TypDennihoJidla = :typ1))".
    if (TypyJidel) {
        QStringList conditions;
        for (int i = 0; i < TypyJidel->Count(); ++i)
            if (TypyJidel->Items(i)->Zobrazit) {
                // Numbered by shown.size() rather than i, so the names have no gaps when a type is
                // hidden and agree with the loop that binds them below.
                conditions << QStringLiteral("(PJ.TypDennihoJidla = :typ%1)").arg(shown.size());
                shown << TypyJidel->Items(i)->Kod;
            }
        // A list with nothing shown must give an empty menu. Without 1 = 0 the text would become "
        // and ()", which is not valid SQL.
        filter = conditions.isEmpty() ? QStringLiteral(" and (1 = 0)")
                                      : QStringLiteral(" and (") + conditions.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    TADOQuery q;
    prepare(q, Connection);
    // Joins the menu header so that only items of a confirmed day (Potvrzeno = 1) appear. The
    // aliases keep the colours of the type apart from any columns of the same name in PJ.*.
    q.SQL().setText(QStringLiteral("select PJ.*, J.Potvrzeno, T.BarvaPozadi as TypBarvaPozadi, T.BarvaFont as "
                                   "TypBarvaFont, T.KonecBurzy, T.KonecPrimeBurzy from PolozkaJidelnicku PJ, "
                                   "Jidelnicek J, TypDennihoJidla T where (PJ.TypDennihoJidla = T.Kod) and "
                                   "(PJ.KodTypuRozdeleni = %1) and (PJ.Refekta = :refekta) and (PJ.Den = %2) and "
                                   "(J.KodTypuRozdeleni = PJ.KodTypuRozdeleni) and (J.Refekta = PJ.Refekta) and "
                                   "(J.Den = PJ.Den) and (J.Potvrzeno = 1)%3 order by T.Poradi, PJ.CisloNabidky")
                        .arg(kTypRefekty)
                        .arg(day(Connection, Datum), filter));
    q.Parameters().ParamByName(QStringLiteral("refekta")).Value = Refekta;
    for (qsizetype i = 0; i < shown.size(); ++i)
        q.Parameters().ParamByName(QStringLiteral("typ%1").arg(i)).Value = shown[i];
    q.Open();
    for (; !q.Eof(); q.Next()) {
        auto p = std::make_unique<TInfoJidelnicku>();
        p->ID = intOf(q, QStringLiteral("ID"));
        p->den = dateOf(q, QStringLiteral("Den"));
        p->typDennihoJidla = textOf(q, QStringLiteral("TypDennihoJidla"));
        p->cisloNabidky = intOf(q, QStringLiteral("CisloNabidky"));
        p->popisNabidky = textOf(q, QStringLiteral("PopisNabidky"));
        p->popisNabidky_Jazyk2 = textOf(q, QStringLiteral("popisNabidky_Jazyk2"));
        // Items start out visible, so right after loading PocetZobrazenychPolozek equals Count().
        p->zobrazit = true;
        p->maxPocetPorci_A = intOf(q, QStringLiteral("maxPocetPorci_A"));
        p->maxPocetPorci_B = intOf(q, QStringLiteral("maxPocetPorci_B"));
        p->maxPocetPorci_C = intOf(q, QStringLiteral("maxPocetPorci_C"));
        p->maxPocetPorci_D = intOf(q, QStringLiteral("maxPocetPorci_D"));
        p->maxPocetPorci_E = intOf(q, QStringLiteral("maxPocetPorci_E"));
        p->prijemObjednavek_Od = dateOf(q, QStringLiteral("prijemObjednavek_Od"));
        p->prijemObjednavek_Do = dateOf(q, QStringLiteral("prijemObjednavek_Do"));
        p->objednavkyNepovoleny = intOf(q, QStringLiteral("objednavkyNepovoleny")) == 1;
        p->omezit_MaxPocetObjOsoby = intOf(q, QStringLiteral("omezit_MaxPocetObjOsoby")) == 1;
        p->maxPocetObjOsoby = intOf(q, QStringLiteral("maxPocetObjOsoby"));
        p->cenaJidla_A = floatOf(q, QStringLiteral("cenaJidla_A"));
        p->cenaJidla_B = floatOf(q, QStringLiteral("cenaJidla_B"));
        p->cenaJidla_C = floatOf(q, QStringLiteral("cenaJidla_C"));
        p->cenaJidla_D = floatOf(q, QStringLiteral("cenaJidla_D"));
        p->cenaJidla_E = floatOf(q, QStringLiteral("cenaJidla_E"));
        p->barvaPozadi = intOf(q, QStringLiteral("TypBarvaPozadi"));
        p->barvaFont = intOf(q, QStringLiteral("TypBarvaFont"));
        p->konecBurzy = intOf(q, QStringLiteral("KonecBurzy"));
        p->konecPrimeBurzy = intOf(q, QStringLiteral("KonecPrimeBurzy"));
        Add(std::move(p));
    }
}

// Searches the loaded day only; an ID from another day or of a hidden type gives nullptr.
TInfoJidelnicku* TListJidelnicek::NajdiPolozkuJidelnicku(qint32 ID) const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->ID == ID)
            return Items(i);
    return nullptr;
}

int TListJidelnicek::PocetZobrazenychPolozek() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->zobrazit)
            ++n;
    return n;
}

// ---------------------------------------------------------------- calendar

TDenJidelnicku* TListDenJidelnicku::NajdiDen(TDateTime datum) const
{
    // Compares floating-point dates for equality. This works because whole days are exact in a
    // double; a date with a time part does not match a calendar of whole days.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->datum == datum)
            return Items(i);
    return nullptr;
}

void TListDenJidelnicku::VytvorKalendar(TDateTime obdobiod, TDateTime obdobido)
{
    Clear();
    // Both ends are included: 45000 to 45002 gives three days, and an end before the start gives
    // none. Each day keeps the time part of obdobiod, so the start should be a whole date for
    // NajdiDen to match.
    for (TDateTime d = obdobiod; d <= obdobido; d += 1) {
        auto day = std::make_unique<TDenJidelnicku>();
        day->datum = d;
        Add(std::move(day));
    }
}

void TListDenJidelnicku::NactiDnyJidelnicku(TADOConnection* Connection, TDateTime obdobiod, TDateTime obdobido,
    const QString& Refekta)
{
    // The same period and Refekta keep the loaded days as they are, including their objednavky;
    // the database is not read again.
    if (obdobiod == fObdobiOd && obdobido == fObdobiDo && Refekta == fNactenaRefekta)
        return;
    VytvorKalendar(obdobiod, obdobido);
    // The remembered key is cleared before the query and set again only after the last row. If
    // reading fails halfway, the next call does not take the partly filled calendar for a loaded
    // one.
    fObdobiOd = -1;
    fObdobiDo = -1;
    fNactenaRefekta.clear();
    TADOQuery q;
    prepare(q, Connection);
    q.SQL().setText(QStringLiteral("select Den, Potvrzeno from Jidelnicek where (Den >= %1) and (Den <= %2) and "
                                   "(KodTypuRozdeleni = %3) and (Refekta = :refekta) order by Den")
                        .arg(day(Connection, obdobiod), day(Connection, obdobido))
                        .arg(kTypRefekty));
    q.Parameters().ParamByName(QStringLiteral("refekta")).Value = Refekta;
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TDenJidelnicku* d = NajdiDen(dateOf(q, QStringLiteral("Den")));
        // The query is limited to the period, so this happens only when a stored Den does not
        // equal one of the calendar days exactly, for example because of a time part.
        if (!d)
            throw Exception(QStringLiteral("Chyba v metodě TListDenJidelnicku.NactiDnyJidelnicku - položka neexistuje!"));
        // 2 marks a confirmed menu and 1 one that exists but is not confirmed; a day without a row
        // keeps its initial value.
        d->jidelnicek = intOf(q, QStringLiteral("Potvrzeno")) != 0 ? 2 : 1;
    }
    fObdobiOd = obdobiod;
    fObdobiDo = obdobido;
    fNactenaRefekta = Refekta;
}

void TListDenJidelnicku::NactiInfoOObjednavkach(TADOConnection* Connection, const QString& Refekta,
    const QString& RC, const QString& OsobniCislo, TDateTime DatumNastupu)
{
    // The days themselves stay and only their order texts are emptied, so the method can be called
    // again for another diner.
    for (int i = 0; i < Count(); ++i)
        Items(i)->objednavky.clear();
    // A list of its own, so the positions do not depend on any list the caller holds.
    TListTypyJidel types;
    types.NactiTypyJidel(Connection);
    TADOQuery q;
    prepare(q, Connection);
    // Grouping gives one row per day and meal type, so two orders of the same type on one day
    // produce one entry. The period comes from fObdobiOd and fObdobiDo, which NactiDnyJidelnicku
    // sets.
    q.SQL().setText(QStringLiteral("select PJ.Den, PJ.TypDennihoJidla, T.Poradi, T.BarvaPozadi, T.BarvaFont from "
                                   "ObjednaneJidlo O, PolozkaJidelnicku PJ, TypDennihoJidla T where "
                                   "(O.IDPolozkyJidelnicku = PJ.ID) and (PJ.TypDennihoJidla = T.Kod) and "
                                   "(PJ.KodTypuRozdeleni = %1) and (PJ.Refekta = :refekta) and (PJ.Den >= %2) and "
                                   "(PJ.Den <= %3) and (O.RC = :RC) and (O.OsobniCislo = :OsobniCislo) and "
                                   "(O.DatumNastupu = %4) and (O.DatumCasZruseni is null) group by PJ.Den, "
                                   "PJ.TypDennihoJidla, T.Poradi, T.BarvaPozadi, T.BarvaFont order by PJ.Den, T.Poradi")
                        .arg(kTypRefekty)
                        .arg(day(Connection, fObdobiOd), day(Connection, fObdobiDo), day(Connection, DatumNastupu)));
    q.Parameters().ParamByName(QStringLiteral("refekta")).Value = Refekta;
    q.Parameters().ParamByName(QStringLiteral("RC")).Value = RC;
    q.Parameters().ParamByName(QStringLiteral("OsobniCislo")).Value = OsobniCislo;
    q.Open();
    for (; !q.Eof(); q.Next()) {
        TDenJidelnicku* d = NajdiDen(dateOf(q, QStringLiteral("Den")));
        const int m = types.IndexOf(textOf(q, QStringLiteral("TypDennihoJidla")));
        // Orders of a type missing from the list, such as kZbozi, are passed over.
        if (!d || m < 0)
            continue;
        if (!d->objednavky.isEmpty())
            d->objednavky += QLatin1Char('|');
        // Appends position, background and font colour, with entries parted by a bar: the first
        // and third types on one day could give "1;255;0|3;128;0".
        d->objednavky += QStringLiteral("%1;%2;%3")
                             .arg(m + 1)
                             .arg(intOf(q, QStringLiteral("BarvaPozadi")))
                             .arg(intOf(q, QStringLiteral("BarvaFont")));
    }
}
