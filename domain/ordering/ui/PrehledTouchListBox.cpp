/*
 * Fills a touch list with one person's meal orders or account movements for one month. Each loader
 * clears the list, records the view and the key it was called with, sets up the columns, runs a
 * query and adds one row per record. The recorded view and key let NastavObdobi repeat the same
 * load for another month. Both loaders share prepare and bindRelationAndMonth, called in that
 * order because the parameters belong to the SQL text.
 */
#include "domain/ordering/ui/PrehledTouchListBox.h"

#include "foundation/FormatFloat.h"
#include "foundation/GDatutil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"

namespace {

constexpr TColor kBandColor = RGBColor(205, 216, 228);

// The loaders read the rows once from first to last and change nothing, so a forward-only,
// read-only cursor is enough.
void prepare(TADOQuery& q, TADOConnection* connection, const QString& sql)
{
    q.setConnection(connection);
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
    q.SQL().setText(sql);
}

// The month is a half-open range: 1 March gives Od = 1 March and Do = 1 April, and since the SQL
// tests >= Od and < Do, a movement on 31 March at 23:59 still counts. The start is not moved to
// the first of the month, so 15 March would cover 15 March to 14 April.
void bindRelationAndMonth(
    TADOQuery& q, const QString& rc, const QString& osobniCislo, TDateTime datumNastupu, TDateTime obdobi)
{
    TParameters& p = q.Parameters();
    p.ParamByName(QStringLiteral("RC")).Value = rc;
    p.ParamByName(QStringLiteral("OsobniCislo")).Value = osobniCislo;
    const struct {
        const char* name;
        TDateTime value;
    } dates[] = { { "DatumNastupu", datumNastupu }, { "Od", obdobi }, { "Do", IncMonth(obdobi, 1) } };
    for (const auto& d : dates) {
        TParameter& param = p.ParamByName(QString::fromLatin1(d.name));
        // The parameters are typed as plain dates, and DateOf drops any time of day, so that both
        // bounds fall on midnight.
        param.DataType = ftDate;
        param.Value = DateOf(d.value);
    }
}

} // namespace

TPrehledTouchListBox::TPrehledTouchListBox(QWidget* AOwner, TADOConnection* _connection)
    : TTouchListBox(AOwner)
    , connection(_connection)
{
    HeaderVisible = true;
    HeaderColor = kBandColor;
    FooterColor = kBandColor;
    // With no view chosen yet, NastavObdobi has nothing to reload and does nothing.
    obsah = prehled_NIC;
}

TPrehledTouchListBox::~TPrehledTouchListBox() = default;

void TPrehledTouchListBox::addColumn(const QString& caption, int ratio, TTouchAlignment align)
{
    auto* column = new TTouchListColumn;
    column->Caption = caption;
    column->WidthRatio = ratio;
    column->Align = align;
    Columns().Add(column);
}

// When a load comes from NastavObdobi, the text arguments are references to these same members.
// They must therefore not be emptied before this copy.
void TPrehledTouchListBox::keep(
    const QString& _RC, const QString& _OsobniCislo, TDateTime _DatumNastupu, TDateTime _Obdobi)
{
    RC = _RC;
    OsobniCislo = _OsobniCislo;
    DatumNastupu = _DatumNastupu;
    Obdobi = _Obdobi;
}

void TPrehledTouchListBox::NactiObjednavky(
    const QString& _RC, const QString& _OsobniCislo, TDateTime _DatumNastupu, TDateTime _Obdobi)
{
    Clear();
    obsah = prehled_OBJEDNAVKY;
    keep(_RC, _OsobniCislo, _DatumNastupu, _Obdobi);
    FooterVisible = false;
    addColumn(_(QStringLiteral("Datum")), 2);
    addColumn(QString(), 1);
    addColumn(QString(), 1);
    addColumn(_(QStringLiteral("Popis")), 4);
    addColumn(_(QStringLiteral("Objednáno")), 2);
    addColumn(_(QStringLiteral("Vydáno")), 2);
    FitColumns();
    TADOQuery q;
    // Orders with a cancellation time are left out. Sorting is by day only, so the sequence of
    // several orders within one day is up to the database.
    prepare(q, connection,
        QStringLiteral(
            "select ObjednaneJidlo.DatumCasObjednani, ObjednaneJidlo.DatumCasVydani, PolozkaJidelnicku.Den, "
            "PolozkaJidelnicku.TypDennihoJidla, PolozkaJidelnicku.CisloNabidky, PolozkaJidelnicku.PopisNabidky "
            "from ObjednaneJidlo join PolozkaJidelnicku on PolozkaJidelnicku.ID = "
            "ObjednaneJidlo.IDPolozkyJidelnicku where ObjednaneJidlo.RC = :RC and ObjednaneJidlo.OsobniCislo = "
            ":OsobniCislo and ObjednaneJidlo.DatumNastupu = :DatumNastupu and ObjednaneJidlo.DatumCasZruseni "
            "is null and PolozkaJidelnicku.Den >= :Od and PolozkaJidelnicku.Den < :Do order by "
            "PolozkaJidelnicku.Den"));
    bindRelationAndMonth(q, RC, OsobniCislo, DatumNastupu, Obdobi);
    q.Open();
    BeginUpdate();
    for (; !q.Eof(); q.Next()) {
        // AddItem sets the text of column 0; the SetText numbers below are column positions and
        // must follow the order of the addColumn calls. The two columns without a caption hold the
        // meal type and the offer number.
        TTouchListItem* item
            = AddItem(FormatDateTime(QStringLiteral("d.m.yyyy"), q.FieldByName(QStringLiteral("Den")).AsDateTime()), 0);
        item->SetText(1, q.FieldByName(QStringLiteral("TypDennihoJidla")).AsString());
        item->SetText(2, q.FieldByName(QStringLiteral("CisloNabidky")).AsString());
        item->SetText(3, q.FieldByName(QStringLiteral("PopisNabidky")).AsString());
        const TField& ordered = q.FieldByName(QStringLiteral("DatumCasObjednani"));
        // In this format "m" after the day is the month, while "mm" directly after "hh" means
        // minutes.
        item->SetText(
            4, ordered.IsNull() ? QString() : FormatDateTime(QStringLiteral("d.m.yyyy hh:mm"), ordered.AsDateTime()));
        // Just the presence of an issue time matters here; the time itself is not shown.
        item->SetText(5,
            q.FieldByName(QStringLiteral("DatumCasVydani")).IsNull() ? _(QStringLiteral("Ne"))
                                                                     : _(QStringLiteral("Ano")));
    }
    EndUpdate();
    // An empty month has no row 0 to select.
    if (Items().Count() > 0)
        SetSelectedItemIndex(0);
}

void TPrehledTouchListBox::NactiPohybyNaUctu(
    const QString& _RC, const QString& _OsobniCislo, TDateTime _DatumNastupu, TDateTime _Obdobi)
{
    Clear();
    obsah = prehled_POHYBYNAUCTU;
    keep(_RC, _OsobniCislo, _DatumNastupu, _Obdobi);
    // One list object serves both views, so each loader sets the footer explicitly: on here for
    // the total, off for the orders.
    FooterVisible = true;
    addColumn(_(QStringLiteral("Datum")), 2);
    addColumn(_(QStringLiteral("Částka")), 2, taRightJustify);
    addColumn(_(QStringLiteral("Typ pohybu")), 3);
    addColumn(_(QStringLiteral("Popis")), 6);
    FitColumns();
    TADOQuery q;
    prepare(q, connection,
        QStringLiteral(
            "select PohybNaUctu.DatumCasPohybu, PohybNaUctu.Castka, PohybNaUctu.PopisPohybu, TypPohybu.Popis "
            "from PohybNaUctu join TypPohybu on PohybNaUctu.TypPohybu = TypPohybu.Kod where PohybNaUctu.RC = "
            ":RC and PohybNaUctu.OsobniCislo = :OsobniCislo and PohybNaUctu.DatumNastupu = :DatumNastupu and "
            "PohybNaUctu.DatumCasPohybu >= :Od and PohybNaUctu.DatumCasPohybu < :Do order by "
            "PohybNaUctu.DatumCasPohybu"));
    bindRelationAndMonth(q, RC, OsobniCislo, DatumNastupu, Obdobi);
    q.Open();
    double sum = 0;
    BeginUpdate();
    for (; !q.Eof(); q.Next()) {
        TTouchListItem* item = AddItem(FormatDateTime(QStringLiteral("d.m.yyyy hh:mm"),
                                           q.FieldByName(QStringLiteral("DatumCasPohybu")).AsDateTime()),
            0);
        const double castka = q.FieldByName(QStringLiteral("Castka")).AsFloat();
        sum += castka;
        item->SetText(1, FormatFloat(QStringLiteral(",#0.00"), castka));
        item->SetText(2, q.FieldByName(QStringLiteral("Popis")).AsString());
        item->SetText(3, q.FieldByName(QStringLiteral("PopisPohybu")).AsString());
    }
    // Amounts keep their sign in the total: 100 and -35.5 give 64.50, and a month without
    // movements gives 0.00. Index 1 is the amount column added above, and the text is set before
    // EndUpdate so that it appears together with the rows.
    Columns()[1]->FooterText = FormatFloat(QStringLiteral(",#0.00"), sum);
    EndUpdate();
    if (Items().Count() > 0)
        SetSelectedItemIndex(0);
}

void TPrehledTouchListBox::NastavObdobi(TDateTime _Obdobi)
{
    // The loaders store the new period themselves through keep, so a later call starts from the
    // month shown last.
    switch (obsah) {
    case prehled_OBJEDNAVKY:
        NactiObjednavky(RC, OsobniCislo, DatumNastupu, _Obdobi);
        break;
    case prehled_POHYBYNAUCTU:
        NactiPohybyNaUctu(RC, OsobniCislo, DatumNastupu, _Obdobi);
        break;
    default:
        break;
    }
}
