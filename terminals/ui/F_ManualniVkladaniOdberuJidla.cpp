/*
 * Enters meal pick-ups by hand, one PuvodniOdber row for each portion, and marks the person's open
 * orders for the same menu item as served. Day, canteen and meal type decide which menu items are
 * offered, so a change in any of them reloads the item lists. ProvedVlozeni checks the choices,
 * reads the open orders into m_otevrene and then calls VlozOdber once per portion in a single
 * transaction. m_dalsi walks through that list across the portions, so each one goes on where the
 * last stopped.
 */
#include "terminals/ui/F_ManualniVkladaniOdberuJidla.h"

#include "database/DBPlatform.h"
#include "database/DBUtils.h"
#include "domain/accounting/ReadQuery.h"
#include "domain/ordering/ZruseniObjednavky.h"
#include "foundation/Exceptions.h"
#include "foundation/GDatutil.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/BoundSQL.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The local static is returned by reference, so SetManualniOdberSeam replaces the very object that
// ProvedVlozeni calls.
TManualniOdberSeam& seam()
{
    static TManualniOdberSeam s;
    return s;
}

TADOConnection* connection()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->Connection.get() : nullptr;
}

// An empty string counts as no choice, as do invalid and null; a key of 0 reads as "0" and is
// accepted.
bool hasKey(const TDBLookupControl* c)
{
    return c->KeyValue().isValid() && !c->KeyValue().isNull() && !c->KeyValue().toString().isEmpty();
}

} // namespace

// Installs a callback that ProvedVlozeni runs with "nacteno" between reading the open orders and
// starting the transaction. An empty one is skipped. It is shared by all instances of the form.
void SetManualniOdberSeam(TManualniOdberSeam s)
{
    seam() = std::move(s);
}

TForm_ManualniVkladaniOdberuJidla::TForm_ManualniVkladaniOdberuJidla(QWidget* AOwner, TDateTime ADatum,
    const QString& ARC, const QString& AOsobniCislo, TDateTime ADatumNastupu, const QString& ATypDennihoJidla)
    : TManualniOperaceForm(AOwner, ARC, AOsobniCislo, ADatumNastupu)
    , fDatum(ADatum)
    , fTypDennihoJidla(ATypDennihoJidla)
{
    setWindowTitle(_(QStringLiteral("Manuální vložení odběru jídla")));
    HeaderPanel->setText(windowTitle());
    HelpContext = 15600;

    // The four list queries share these read-only, client-side settings; their SQL comes
    // separately, as three of the texts depend on the chosen day.
    auto query = [this](const char* name) {
        auto* q = createDataSet<TADOQuery>(QString::fromLatin1(name));
        q->CursorLocation = clUseClient;
        q->CursorType = ctStatic;
        q->LockType = ltReadOnly;
        q->setConnection(connection());
        return q;
    };
    QL_Refekta = query("QL_Refekta");
    QL_TypDennihoJidla = query("QL_TypDennihoJidla");
    QL_TypDennihoJidla->SQL().setText(QStringLiteral("SELECT Kod, Popis FROM TypDennihoJidla ORDER BY Popis"));
    QL_PolozkaJidelnicku = query("QL_PolozkaJidelnicku");
    QL_PolozkaJidelnicku_CisloNabidky = query("QL_PolozkaJidelnicku_CisloNabidky");
    m_refekta = std::make_unique<TDataSource>(QL_Refekta);
    m_typ = std::make_unique<TDataSource>(QL_TypDennihoJidla);
    m_polozka = std::make_unique<TDataSource>(QL_PolozkaJidelnicku);
    m_polozkaCislo = std::make_unique<TDataSource>(QL_PolozkaJidelnicku_CisloNabidky);

    // shown is the zero-based position in list of the field to display: in
    // "cisloNabidky;popisNabidky" 1 shows the name and 0 the number.
    auto combo = [this](const char* name, TDataSource* source, const QString& key, const QString& list, int shown) {
        auto* c = new TDBLookupComboBox(ClientPanel);
        c->setObjectName(QString::fromLatin1(name));
        c->setListSource(source);
        c->setKeyField(key);
        c->setListField(list);
        c->setListFieldIndex(shown);
        return c;
    };
    DTP_Date = new TDateTimePicker(ClientPanel);
    DTP_Date->setObjectName(QStringLiteral("DTP_Date"));
    DBLCB_Refekta = combo("DBLCB_Refekta", m_refekta.get(), QStringLiteral("kod"), QStringLiteral("popis;kod"), 0);
    DBLCB_TypDennihoJidla
        = combo("DBLCB_TypDennihoJidla", m_typ.get(), QStringLiteral("kod"), QStringLiteral("popis;kod"), 0);
    // Two boxes for one choice, both keyed by ID: this one lists the items by name, the next by
    // number. The two click handlers copy the key across to keep them equal.
    DBLCB_PolozkaJidelnicku = combo("DBLCB_PolozkaJidelnicku", m_polozka.get(), QStringLiteral("ID"),
        QStringLiteral("cisloNabidky;popisNabidky"), 1);
    DBLCB_PolozkaJidelnicku_CisloNabidky = combo("DBLCB_PolozkaJidelnicku_CisloNabidky", m_polozkaCislo.get(),
        QStringLiteral("ID"), QStringLiteral("cisloNabidky;popisNabidky"), 0);
    E_Poznamka = new QLineEdit(ClientPanel);
    E_Poznamka->setObjectName(QStringLiteral("E_Poznamka"));
    E_Poznamka->setMaxLength(120);
    SE_Pocet = new QSpinBox(ClientPanel);
    SE_Pocet->setObjectName(QStringLiteral("SE_Pocet"));
    // The lower bound of 1 ensures that the loop in ProvedVlozeni inserts at least one portion.
    SE_Pocet->setRange(1, 99);
    SE_Pocet->setValue(1);

    auto* layout = new QVBoxLayout(ClientPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* form = new QFormLayout;
    form->addRow(_(QStringLiteral("Datum")), DTP_Date);
    form->addRow(_(QStringLiteral("Refekta")), DBLCB_Refekta);
    form->addRow(_(QStringLiteral("Typ denního jídla")), DBLCB_TypDennihoJidla);
    auto* item = new QHBoxLayout;
    item->addWidget(DBLCB_PolozkaJidelnicku_CisloNabidky, 1);
    item->addWidget(DBLCB_PolozkaJidelnicku, 4);
    form->addRow(_(QStringLiteral("Položka jídelníčku")), item);
    form->addRow(_(QStringLiteral("Poznámka")), E_Poznamka);
    form->addRow(_(QStringLiteral("Počet")), SE_Pocet);
    layout->addLayout(form);
    layout->addStretch(1);

    // Both write the same entry; the last argument, true for F12 and false for F11, tells whether
    // the form is to close.
    A_Vlozit = addOperationAction("A_Vlozit", _(QStringLiteral("&Vložit")), QString(), QKeySequence(Qt::Key_F12), true);
    A_VlozitBezUzavreni = addOperationAction("A_VlozitBezUzavreni", _(QStringLiteral("Vložit &bez uzavření")),
        QString(), QKeySequence(Qt::Key_F11), false);
    addActionButtons(layout, { A_Vlozit, A_VlozitBezUzavreni, A_Cancel });

    // Wraps a handler for use as a slot. It does nothing while FormShow is setting the day, ends
    // silently on EAbort and shows other exceptions, since none may escape into Qt's signal
    // delivery.
    auto guarded = [this](void (TForm_ManualniVkladaniOdberuJidla::*handler)()) {
        return [this, handler] {
            if (m_loading)
                return;
            try {
                (this->*handler)();
            } catch (const EAbort&) {
            } catch (const std::exception& e) {
                ShowExceptionMessage(e);
            }
        };
    };
    connect(DTP_Date, &QDateTimeEdit::dateChanged, this, guarded(&TForm_ManualniVkladaniOdberuJidla::DTP_DateClick));
    connect(DBLCB_Refekta, &TDBLookupControl::Click, this,
        guarded(&TForm_ManualniVkladaniOdberuJidla::DBLCB_RefektaClick));
    connect(DBLCB_TypDennihoJidla, &TDBLookupControl::Click, this,
        guarded(&TForm_ManualniVkladaniOdberuJidla::DBLCB_TypDennihoJidlaClick));
    connect(DBLCB_PolozkaJidelnicku, &TDBLookupControl::Click, this,
        guarded(&TForm_ManualniVkladaniOdberuJidla::DBLCB_PolozkaJidelnickuClick));
    connect(DBLCB_PolozkaJidelnicku_CisloNabidky, &TDBLookupControl::Click, this,
        guarded(&TForm_ManualniVkladaniOdberuJidla::DBLCB_PolozkaJidelnicku_CisloNabidkyClick));
}

// The data sources are members and go before the boxes, which the base class deletes later as
// child widgets, so the boxes must let go of them here.
TForm_ManualniVkladaniOdberuJidla::~TForm_ManualniVkladaniOdberuJidla()
{
    for (TDBLookupComboBox* c :
        { DBLCB_Refekta, DBLCB_TypDennihoJidla, DBLCB_PolozkaJidelnicku, DBLCB_PolozkaJidelnicku_CisloNabidky })
        c->setListSource(nullptr);
}

// Opens the form without a proposed day, person or meal type; FormShow then falls back on its
// defaults.
int TForm_ManualniVkladaniOdberuJidla::Execute(QWidget* AOwner)
{
    return Execute(AOwner, 0, QString(), QString(), 0, QString());
}

int TForm_ManualniVkladaniOdberuJidla::Execute(QWidget* AOwner, TDateTime Datum, const QString& RC,
    const QString& OsobniCislo, TDateTime DatumNastupu, const QString& typDennihoJidla)
{
    TForm_ManualniVkladaniOdberuJidla form(AOwner, Datum, RC, OsobniCislo, DatumNastupu, typDennihoJidla);
    return DialogService().execDialog(&form, mrCancel, form.windowTitle());
}

// The picker's day without a time of day, used for the queries, the period check and ZmenaDne
// alike.
TDateTime TForm_ManualniVkladaniOdberuJidla::den() const
{
    return EncodeDateTime(DTP_Date->date());
}

// Reloads the canteens valid on the chosen day and keeps the current choice if it is still among
// them. Without a connection the list stays closed and the choice is left alone.
void TForm_ManualniVkladaniOdberuJidla::otevriRefekty()
{
    const QVariant chosen = DBLCB_Refekta->KeyValue();
    TADOConnection* c = connection();
    if (QL_Refekta->Active())
        QL_Refekta->Close();
    if (!c)
        return;
    // The day of abolition itself still counts: a canteen with DatumZruseni of 10 May is offered
    // for 10 May and gone for 11 May.
    QL_Refekta->SQL().setText(QStringLiteral("SELECT Kod, Popis FROM Rozdeleni WHERE (KodTypuRozdeleni = 8) AND "
                                             "((DatumZruseni IS NULL) OR (DatumZruseni >= %1)) ORDER BY Popis")
            .arg(DB_DateToSQLConst(*c, false, den())));
    QL_Refekta->Open();
    // A canteen abolished before the new day is no longer a choice.
    if (chosen.isValid() && !chosen.isNull() && !QL_Refekta->Locate(QStringLiteral("Kod"), chosen))
        DBLCB_Refekta->setKeyValue(QVariant());
    else
        DBLCB_Refekta->setKeyValue(chosen);
}

void TForm_ManualniVkladaniOdberuJidla::FormShow()
{
    TManualniOperaceForm::FormShow();
    TWaitCursor hourglass;
    // Setting the day would otherwise run DTP_DateClick, which loads menu items before a canteen
    // and a meal type are chosen.
    m_loading = true;
    DTP_Date->setDate(DateOf(VychoziDen(fDatum)));
    m_loading = false;
    ZmenaDne(den());
    // Without the right to edit this field the proposed day is fixed.
    DTP_Date->setEnabled(PravoEditovatPole(QStringLiteral("PuvodniOdber"), QStringLiteral("DatumCasOperace")));
    // Needs the day set above, as it filters by it.
    otevriRefekty();
    QL_TypDennihoJidla->Open();
    if (!QL_Refekta->IsEmpty()) {
        QL_Refekta->First();
        DBLCB_Refekta->setKeyValue(QL_Refekta->FieldByName(QStringLiteral("Kod")).Value());
    }
    if (!QL_TypDennihoJidla->IsEmpty()) {
        QL_TypDennihoJidla->First();
        DBLCB_TypDennihoJidla->setKeyValue(QL_TypDennihoJidla->FieldByName(QStringLiteral("Kod")).Value());
    }
    // A meal type given by the caller takes precedence over the first one in the list.
    if (!fTypDennihoJidla.isEmpty())
        DBLCB_TypDennihoJidla->setKeyValue(fTypDennihoJidla);
    // Left to the end because it filters by the day, canteen and meal type that are settled just
    // above.
    NactiPolozkyJidelnicku();
}

void TForm_ManualniVkladaniOdberuJidla::FormHide()
{
    // The lists are rolled up first, since they display rows of the queries closed below.
    for (TDBLookupComboBox* c :
        { DBLCB_Refekta, DBLCB_TypDennihoJidla, DBLCB_PolozkaJidelnicku, DBLCB_PolozkaJidelnicku_CisloNabidky })
        if (c->ListVisible())
            c->CloseUp(false);
    for (TADOQuery* q : { QL_Refekta, QL_TypDennihoJidla, QL_PolozkaJidelnicku, QL_PolozkaJidelnicku_CisloNabidky })
        q->Close();
    TManualniOperaceForm::FormHide();
}

// Loads the menu items for the chosen day, canteen and meal type into both lists and clears the
// selected item. It has to run after each change of these three, or the form could book an item
// that belongs to another day or canteen.
void TForm_ManualniVkladaniOdberuJidla::NactiPolozkyJidelnicku()
{
    TWaitCursor hourglass;
    for (TADOQuery* q : { QL_PolozkaJidelnicku, QL_PolozkaJidelnicku_CisloNabidky })
        if (q->Active())
            q->Close();
    TADOConnection* c = connection();
    if (c) {
        // The EXISTS part lets through only items whose menu, for the same canteen, day and
        // KodTypuRozdeleni, has Potvrzeno other than 0. A menu not confirmed leaves both lists
        // empty.
        const QString sql
            = QStringLiteral("SELECT p.ID, p.PopisNabidky, p.CisloNabidky FROM PolozkaJidelnicku p WHERE (p.Den = %1) "
                             "AND (p.Refekta = :refekta) AND (p.TypDennihoJidla = :typ) AND EXISTS (SELECT j.Den FROM "
                             "Jidelnicek j WHERE (j.KodTypuRozdeleni = p.KodTypuRozdeleni) AND (j.Refekta = "
                             "p.Refekta) AND (j.Den = p.Den) AND (j.Potvrzeno <> 0))")
                  .arg(DB_DateToSQLConst(*c, false, den()));
        const std::pair<TADOQuery*, const char*> queries[]
            = { { QL_PolozkaJidelnicku, " ORDER BY p.PopisNabidky" },
                  { QL_PolozkaJidelnicku_CisloNabidky, " ORDER BY p.CisloNabidky" } };
        // The same rows are read twice and differ only in order, so an ID found in one list is in
        // the other too, unless the data changed between the reads.
        for (const auto& [q, order] : queries) {
            q->SQL().setText(sql + QString::fromLatin1(order));
            q->Parameters().ParamByName(QStringLiteral("refekta")).Value = DBLCB_Refekta->KeyValue().toString();
            q->Parameters().ParamByName(QStringLiteral("typ")).Value = DBLCB_TypDennihoJidla->KeyValue().toString();
            q->Open();
        }
    }
    // The old key may not be in the new lists. With it cleared, hasKey stops the entry until an
    // item is picked again.
    DBLCB_PolozkaJidelnicku->setKeyValue(QVariant());
    DBLCB_PolozkaJidelnicku_CisloNabidky->setKeyValue(QVariant());
}

void TForm_ManualniVkladaniOdberuJidla::DTP_DateClick()
{
    TWaitCursor hourglass;
    // The canteens come first, because this may clear the chosen one and the item query filters by
    // that key.
    otevriRefekty();
    NactiPolozkyJidelnicku();
    ZmenaDne(den());
}

void TForm_ManualniVkladaniOdberuJidla::DBLCB_RefektaClick()
{
    NactiPolozkyJidelnicku();
}

void TForm_ManualniVkladaniOdberuJidla::DBLCB_TypDennihoJidlaClick()
{
    NactiPolozkyJidelnicku();
}

void TForm_ManualniVkladaniOdberuJidla::DBLCB_PolozkaJidelnickuClick()
{
    // The key is the ID in both boxes, so copying it selects the same item in the other.
    DBLCB_PolozkaJidelnicku_CisloNabidky->setKeyValue(DBLCB_PolozkaJidelnicku->KeyValue());
}

void TForm_ManualniVkladaniOdberuJidla::DBLCB_PolozkaJidelnicku_CisloNabidkyClick()
{
    DBLCB_PolozkaJidelnicku->setKeyValue(DBLCB_PolozkaJidelnicku_CisloNabidky->KeyValue());
}

// Checks period, person, canteen, meal type and item before any write; a missing choice gets the
// focus and ends the operation with an exception.
void TForm_ManualniVkladaniOdberuJidla::ProvedVlozeni()
{
    ZkontrolujObdobi(den(), _(QStringLiteral("Na den %s nelze vložit odběr stravy, období %s je uzavřené!")));
    QString RC, OsobniCislo;
    TDateTime DatumNastupu = 0;
    if (!zvolenyZamestnanec(RC, OsobniCislo, DatumNastupu)) {
        DBLCB_Osoba->setFocus();
        throw Exception(_(QStringLiteral("Není zadána osoba!")));
    }
    if (!hasKey(DBLCB_Refekta)) {
        DBLCB_Refekta->setFocus();
        throw Exception(_(QStringLiteral("Není zadána refekta!")));
    }
    if (!hasKey(DBLCB_TypDennihoJidla)) {
        DBLCB_TypDennihoJidla->setFocus();
        throw Exception(_(QStringLiteral("Není zadán typ denního jídla!")));
    }
    if (!hasKey(DBLCB_PolozkaJidelnicku)) {
        DBLCB_PolozkaJidelnicku->setFocus();
        throw Exception(_(QStringLiteral("Není zadána položka jídelníčku!")));
    }
    // Read anew for each entry, so orders served by the previous one are no longer in the list.
    NactiOtevreneObjednavky();
    if (seam())
        seam()(QStringLiteral("nacteno"));
    // Every portion of the entry or none: an operator who enters the count
    // again after a failure must not book the first portions twice.
    TADOConnection* c = connection();
    c->BeginTrans();
    try {
        // One row per portion: with a count of 3 and open orders 11 and 14, the first two portions
        // serve these orders and the third is stored as a pick-up without an order.
        for (int i = 0; i < SE_Pocet->value(); ++i)
            VlozOdber();
        c->CommitTrans();
    } catch (...) {
        // An error in the rollback is dropped so that the throw below passes on the original one.
        try {
            c->RollbackTrans();
        } catch (...) {
        }
        throw;
    }
    InfoMsg(_(QStringLiteral("Záznam odberu jídla úspěšně vložen do databáze.")));
}

// Fills m_otevrene with the person's orders for the chosen item that have no pick-up, issue time
// or cancellation yet, in the order of PoradiVydani. VlozOdber serves them in this sequence.
void TForm_ManualniVkladaniOdberuJidla::NactiOtevreneObjednavky()
{
    // Read before the entry's write transaction, which on SQLite would shut
    // out the other writers: the guarded mark finds what they took since.
    m_otevrene.clear();
    // Goes with the cleared list: an index left from the last entry would skip orders in the new
    // one.
    m_dalsi = 0;
    TADOConnection* c = connection();
    QString RC, OsobniCislo;
    TDateTime DatumNastupu = 0;
    zvolenyZamestnanec(RC, OsobniCislo, DatumNastupu);
    // DatumNastupu is compared as a bare date, with its time cut off, and is part of the key
    // because it tells apart a person's separate employments.
    auto q = OpenReadOnlyQuery(c,
        QStringLiteral("SELECT ID FROM ObjednaneJidlo WHERE (IDPolozkyJidelnicku = :polozka) AND (RC = :RC) AND "
                       "(OsobniCislo = :OsobniCislo) AND (DatumNastupu = %1) AND (IDPuvodnihoOdberu IS NULL) AND "
                       "(DatumCasVydani IS NULL) AND (DatumCasZruseni IS NULL) ORDER BY PoradiVydani")
            .arg(DB_DateToSQLConst(*c, false, CutTime(DatumNastupu))),
        { { "polozka", DBLCB_PolozkaJidelnicku->KeyValue().toInt() }, { "RC", RC }, { "OsobniCislo", OsobniCislo } });
    for (; !q->Eof(); q->Next())
        m_otevrene.push_back(q->FieldByName(QStringLiteral("ID")).AsInteger());
}

// Inserts one portion and serves one open order with it if it can. It opens no transaction of its
// own and relies on the one ProvedVlozeni holds, so that a failed portion also takes back those
// before it.
void TForm_ManualniVkladaniOdberuJidla::VlozOdber()
{
    TWaitCursor hourglass;
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* c = dm->Connection.get();
    // Taken once, so the served order and the pick-up row carry the same time.
    const TDateTime ted = Now();
    QString RC, OsobniCislo;
    TDateTime DatumNastupu = 0;
    zvolenyZamestnanec(RC, OsobniCislo, DatumNastupu);
    const int polozka = DBLCB_PolozkaJidelnicku->KeyValue().toInt();
    // Where this portion begins in m_otevrene. A repeated attempt has to return here, or it would
    // pass over orders whose marks were rolled back.
    const std::size_t zacatek = m_dalsi;

    const QString sql = QStringLiteral(
        "INSERT INTO PuvodniOdber (ID, DatumCasOperace, RC, OsobniCislo, DatumNastupu, Terminal, Karta, "
        "VlozenoManualne, Mnozstvi, IDPolozkyJidelnicku, JeDotovano, Zpracovano, OdberBezObjednavky, "
        "DatumCasVlozeniZaznamu, Popis, Poznamka, Uzivatel) VALUES (:ID, :DatumCasOperace, :RC, :OsobniCislo, "
        ":DatumNastupu, :Terminal, :Karta, :VlozenoManualne, :Mnozstvi, :IDPolozkyJidelnicku, :JeDotovano, "
        ":Zpracovano, :OdberBezObjednavky, :DatumCasVlozeniZaznamu, :Popis, :Poznamka, :Uzivatel)");
    const QString poznamka = E_Poznamka->text();
    // The order is marked with the new ID before the row is inserted, because OdberBezObjednavky
    // depends on whether an order was found.
    InsertWithNextSerialNumber(*c, QStringLiteral("PuvodniOdber"), QStringLiteral("ID"), QString(), [&](int id) {
        // An order that another writer served since the read passes to the
        // next; the pick-up stands without an order when none is left.
        // A repeated attempt (its key taken) has had its marks rolled back.
        m_dalsi = zacatek;
        bool obslouzena = false;
        // The index moves on even when an order could not be served, so the loop ends. With orders
        // 11, 14 and 20, where 14 was served elsewhere meanwhile, the first portion takes 11, the
        // second fails on 14 and takes 20, and a third finds none left.
        while (!obslouzena && m_dalsi < m_otevrene.size())
            obslouzena = VydejNevydanouObjednavku(c, m_otevrene[m_dalsi++], ted, id);
        // DatumCasOperace is the chosen day at midnight, while DatumCasVlozeniZaznamu is the
        // actual time of entry. Terminal and Karta stay NULL and VlozenoManualne is 1, since the
        // row comes from this form. Mnozstvi is 1 because the count is spread over separate rows.
        // Popis takes the first 80 characters of the item's name, and an empty note is stored as
        // NULL.
        const QVariantMap values {
            { QStringLiteral("ID"), id },
            { QStringLiteral("DatumCasOperace"), QDateTime(DTP_Date->date(), QTime(0, 0)) },
            { QStringLiteral("RC"), RC },
            { QStringLiteral("OsobniCislo"), OsobniCislo },
            { QStringLiteral("DatumNastupu"), DateOf(DatumNastupu) },
            { QStringLiteral("Terminal"), QVariant() },
            { QStringLiteral("Karta"), QVariant() },
            { QStringLiteral("VlozenoManualne"), 1 },
            { QStringLiteral("Mnozstvi"), 1 },
            { QStringLiteral("IDPolozkyJidelnicku"), polozka },
            { QStringLiteral("JeDotovano"), 0 },
            { QStringLiteral("Zpracovano"), 0 },
            { QStringLiteral("OdberBezObjednavky"), obslouzena ? 0 : 1 },
            { QStringLiteral("DatumCasVlozeniZaznamu"), QDateTimeFromDateTime(ted) },
            { QStringLiteral("Popis"), DBLCB_PolozkaJidelnicku->Text().left(80) },
            { QStringLiteral("Poznamka"), poznamka.isEmpty() ? QVariant() : QVariant(poznamka) },
            { QStringLiteral("Uzivatel"), dm->userName() },
        };
        // An exception from here leaves the order marked only inside the open transaction, so the
        // rollback in ProvedVlozeni undoes the mark as well.
        ExecuteSQL(*dm, sql, values, getDBLogSrcDescription(), true);
    });
}
