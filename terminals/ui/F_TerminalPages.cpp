/*
 * Supplies the three nested lists of the terminal form, together with the record forms for meal
 * mappings and dispense times. The two editable lists share a base class that builds their query,
 * refuses new rows when the terminal's kind does not allow them, asks before the first edit after
 * each showing and copies the terminal's code into new rows. The list of persons is read-only and
 * comes from two parts that must fit together: a fixed join, and a static filter for one chosen
 * day. That day is kept in the user configuration and read back when the list is created.
 */
#include "terminals/ui/F_TerminalPages.h"

#include "foundation/Exceptions.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"
#include "terminals/ui/B_Terminal.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace {

// Configuration keys of the person list, read in its constructor and written by the two change
// handlers. Renaming one loses the users' stored choice.
const QString kToday = QStringLiteral("CheckBoxAktualniDen_checked");
const QString kDay = QStringLiteral("DateTimePickerDen_dateTime");

// Replaces the columns with the named fields in the given order. The work is bracketed by
// BeginUpdate and EndUpdate, so the grid does not redraw for each column.
void setColumns(TDBGrid* grid, std::initializer_list<const char*> fields)
{
    TDBGridColumns& columns = grid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    for (const char* name : fields)
        columns.Add()->setFieldName(QString::fromLatin1(name));
    // Marks the columns as set by hand, so that the grid keeps this choice instead of deriving one
    // column per field.
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
}

void label(TCustomADODataSet& q, const char* field, const char* text)
{
    // A field can be absent, for instance when the query was built without a connection and got no
    // persistent fields. It is then skipped.
    if (TField* f = q.FindField(QString::fromLatin1(field)))
        f->setDisplayLabel(_(QString::fromUtf8(text)));
}

// Rows of a record form: a label and a data control in each.
struct TFormRows {
    // The layout must already be installed on its panel, because add takes the parent of the new
    // widgets from it.
    QGridLayout* grid;
    TDataSource* source;
    // The next free row. After the last add, callers use it to append a control of their own and
    // then the stretching row.
    int row = 0;

    template <class T> T* add(const char* name, const char* field, const QString& caption)
    {
        auto* control = new T(grid->parentWidget());
        control->setObjectName(QString::fromLatin1(name));
        control->setDataSource(source);
        control->setDataField(QString::fromLatin1(field));
        auto* l = new QLabel(caption, grid->parentWidget());
        l->setBuddy(control);
        grid->addWidget(l, row, 0);
        grid->addWidget(control, row++, 1);
        return control;
    }
};

// Only the time of day of a preset counts: it is stored on day 0.
void keepTimeOfDay(TField& f)
{
    // An empty time stays empty; reading it as a number would turn it into midnight.
    if (f.IsNull())
        return;
    const TDateTime value = f.AsDateTime();
    // The whole part of a TDateTime counts days and the fraction is the time: 45000.75 is 18:00 on
    // some day, and taking away 45000 leaves 0.75, which is 18:00 on day 0.
    const TDateTime time = value - std::floor(value);
    // A value already on day 0 is not written again, so the field is not marked as changed for
    // nothing.
    if (time != value)
        f.setAsDateTime(time);
}

} // namespace

// ---------------------------------------------------------------- detail lists

TTerminalDetailBrowser::TTerminalDetailBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QString& _IDParameter, void* _extraData, QString question)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
    , m_question(std::move(question))
{
}

TTerminalDetailBrowser::~TTerminalDetailBrowser() = default;

// Builds the query for one detail table on the first call and returns the same object afterwards,
// so the event handlers are attached once. The browser owns it and the caller gets a borrowed
// pointer.
TADOQuery* TTerminalDetailBrowser::detailQuery(const QString& table)
{
    if (m_ownedQuery)
        return m_ownedQuery.get();
    auto q = std::make_unique<TADOQuery>(QStringLiteral("ADOQuery"));
    q->CursorType = ctStatic;
    // A table name cannot be an SQL parameter, so it is placed into the text; both callers pass a
    // literal. The rows are limited to one terminal through :Kod, which is not given a value here.
    q->SQL().setText(QStringLiteral("select * from %1 where Terminal = :Kod").arg(table));
    q->setUniqueTable(table);
    // Without a connection the query is still returned, but has no persistent fields. Callers
    // therefore look fields up with FindField or test the connection before they add to them.
    if (TAbstractDataModule* dm = MainDataModule(); dm && dm->Connection) {
        q->setConnection(dm->Connection.get());
        dm->createPersistentFields(*q, false);
    }
    // Catches inserts that reach the data set directly, such as from the grid. The newRecord
    // methods make the same check earlier.
    q->BeforeInsert.add([this](TCustomADODataSet&) { checkInsert(); });
    q->BeforeEdit.add([this](TCustomADODataSet&) { beforeEdit(); });
    // Stored only when complete: if a step above throws, m_ownedQuery stays empty and the next
    // call starts afresh.
    m_ownedQuery = std::move(q);
    return m_ownedQuery.get();
}

void TTerminalDetailBrowser::FormShow()
{
    // Showing the list again makes the warning due once more.
    m_asked = false;
    TAbstractNestedBrowser::FormShow();
}

void TTerminalDetailBrowser::checkInsert()
{
    // Throws unless a terminal row is present and its kind is accepted. The tests run from left to
    // right, so KodUrceni is read only from an open master that has a row.
    TCustomADODataSet* master = masterDataSet();
    if (!master || !master->Active() || master->IsEmpty()
        || !IsRefektaTerminalKind(master->FieldByName(QStringLiteral("KodUrceni")).Value()))
        throw Exception(_(QStringLiteral("Nelze vkládat záznamy pro vybraný terminál. Není určen pro refektu!")));
}

void TTerminalDetailBrowser::beforeEdit()
{
    if (m_asked)
        return;
    // Set before the question is put, so it is asked once per showing whatever the answer. A
    // refusal throws EAbort, which cancels the edit without an error message.
    m_asked = true;
    if (!QuestMsg(_(m_question), false))
        throw EAbort();
}

void TTerminalDetailBrowser::newRecord()
{
    // Checked before the base class starts the new record, so the user gets the message at once
    // and not after a form has opened.
    checkInsert();
    TAbstractNestedBrowser::newRecord();
}

void TTerminalDetailBrowser::newRecordFromCopy()
{
    checkInsert();
    TAbstractNestedBrowser::newRecordFromCopy();
}

void TTerminalDetailBrowser::onNewRecordAction()
{
    TAbstractNestedBrowser::onNewRecordAction();
    // Links the new row to the terminal. The query selects by this column, so a row without it
    // would not belong to the list it was entered in.
    if (TCustomADODataSet* master = masterDataSet(); master && master->Active() && !master->IsEmpty())
        mainDataSet()->FieldByName(QStringLiteral("Terminal")).setValue(master->FieldByName(QStringLiteral("Kod")).Value());
}

// ---------------------------------------------------------------- meal mapping

TMealTypeLookupList::~TMealTypeLookupList() = default;

TNCSB_MapovaniJidlaVTerminalu::TNCSB_MapovaniJidlaVTerminalu(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TTerminalDetailBrowser(AOwner, _ccf, _IDParameter, _extraData,
          QStringLiteral("Pozor! Pokud provádíte změnu mapování, je vhodné nejdříve vyčíst z terminálu data! Přejete si "
                         "pokračovat?"))
{
    setWindowTitle(_(QStringLiteral("Mapování jídla v terminálu")));
}

TNCSB_MapovaniJidlaVTerminalu::~TNCSB_MapovaniJidlaVTerminalu() = default;

TCustomADODataSet* TNCSB_MapovaniJidlaVTerminalu::getBrowserDataSet()
{
    // Tested before detailQuery is called, because the steps below must run once per query: a
    // second pass would add the look-up field again.
    if (m_ownedQuery)
        return m_ownedQuery.get();
    TADOQuery* q = detailQuery(QStringLiteral("MapovaniJidlaVTerminalu"));
    m_typy = std::make_unique<TADOQuery>(QStringLiteral("Q_TypDennihoJidla"));
    m_typy->CursorLocation = clUseClient;
    m_typy->LockType = ltReadOnly;
    m_typy->SQL().setText(QStringLiteral("select kod, popis from TypDennihoJidla order by popis"));
    // The look-up field is added only with a connection, after detailQuery has created the stored
    // fields. It has no column in the table: for a row whose TypDennihoJidla is 2 it shows the
    // popis of the list row with kod 2.
    if (q->Connection()) {
        m_typy->setConnection(q->Connection());
        TField& look = q->AddField(QStringLiteral("PopisTypuDennihoJidla"), ftString, 80, fkLookup);
        look.setDisplayLabel(_(QStringLiteral("Typ denního jídla")));
        look.KeyFields = QStringLiteral("TypDennihoJidla");
        look.LookupDataSet = m_typy.get();
        look.LookupKeyFields = QStringLiteral("kod");
        look.LookupResultField = QStringLiteral("popis");
        // Opened before the query is handed out, so the descriptions can be found as soon as its
        // rows are read.
        m_typy->Open();
    }
    label(*q, "CisloNabidky", "Číslo nabídky");
    label(*q, "kodTypuVTerminalu", "Kód typu v terminálu");
    label(*q, "kodVTerminalu", "Kód v terminálu");
    label(*q, "CisloTlacitkaVTerminalu", "Číslo tlačítka v terminálu");
    return q;
}

TBrowserFormClass TNCSB_MapovaniJidlaVTerminalu::getBrowserFormClass()
{
    return TBrowserFormClass::of<TBRF_MapovaniJidlaVTerminalu>();
}

void TNCSB_MapovaniJidlaVTerminalu::createDBGridColumns()
{
    // The first column is the look-up field made in getBrowserDataSet, so the grid shows the meal
    // type's description in place of its code.
    setColumns(DBGrid,
        { "PopisTypuDennihoJidla", "CisloNabidky", "kodTypuVTerminalu", "kodVTerminalu", "CisloTlacitkaVTerminalu" });
    TTerminalDetailBrowser::createDBGridColumns();
}

TBRF_MapovaniJidlaVTerminalu::TBRF_MapovaniJidlaVTerminalu(
    QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(_(QStringLiteral("Mapování jídla v terminálu")));
    // The form has a list of its own, separate from the one behind the browser's look-up field,
    // because it opens and closes it with each showing.
    Q_TypDennihoJidla = createDataSet<TADOQuery>(QStringLiteral("Q_TypDennihoJidla"));
    Q_TypDennihoJidla->CursorLocation = clUseClient;
    Q_TypDennihoJidla->LockType = ltReadOnly;
    Q_TypDennihoJidla->SQL().setText(QStringLiteral("select kod, popis from TypDennihoJidla order by popis"));
    if (TAbstractDataModule* dm = MainDataModule())
        Q_TypDennihoJidla->setConnection(dm->Connection.get());
    m_typySource = std::make_unique<TDataSource>(Q_TypDennihoJidla);

    // The layout is created on DataPanel within the initialiser, which gives add its parent
    // widget.
    TFormRows rows { new QGridLayout(DataPanel), DataSource };
    DBLCB_TypDennihoJidla = rows.add<TDBLookupComboBox>(
        "DBLCB_TypDennihoJidla", "TypDennihoJidla", _(QStringLiteral("Typ denního jídla")));
    DBLCB_TypDennihoJidla->setListSource(m_typySource.get());
    DBLCB_TypDennihoJidla->setKeyField(QStringLiteral("kod"));
    DBLCB_TypDennihoJidla->setListField(QStringLiteral("popis"));
    DBE_CisloNabidky
        = rows.add<TDBEdit>("DBE_CisloNabidky", "CisloNabidky", _(QStringLiteral("Číslo nabídky jídelníčku")));
    DBE_kodVTerminalu = rows.add<TDBEdit>("DBE_kodVTerminalu", "kodVTerminalu", _(QStringLiteral("Kód v terminálu")));
    DBE_kodTypuVTerminalu
        = rows.add<TDBEdit>("DBE_kodTypuVTerminalu", "kodTypuVTerminalu", _(QStringLiteral("Kód typu v terminálu")));
    DBE_CisloTlacitkaVTerminalu = rows.add<TDBEdit>(
        "DBE_CisloTlacitkaVTerminalu", "CisloTlacitkaVTerminalu", _(QStringLiteral("Číslo tlačítka v terminálu")));
    rows.grid->setRowStretch(rows.row, 1);
}

TBRF_MapovaniJidlaVTerminalu::~TBRF_MapovaniJidlaVTerminalu()
{
    // The source is a member and is destroyed before the combo box, a child widget that the base
    // destructor deletes. The link is cut here while both still exist.
    DBLCB_TypDennihoJidla->setListSource(nullptr);
}

void TBRF_MapovaniJidlaVTerminalu::FormShow()
{
    // The list is open before the base class shows the record, so the stored code can appear as
    // its description right away.
    if (Q_TypDennihoJidla->Connection() && !Q_TypDennihoJidla->Active())
        Q_TypDennihoJidla->Open();
    TAbstractBrowserForm::FormShow();
}

void TBRF_MapovaniJidlaVTerminalu::FormHide()
{
    TAbstractBrowserForm::FormHide();
    // Closed after the base class has finished hiding. The next FormShow runs the query again and
    // so picks up meal types changed in between.
    Q_TypDennihoJidla->Close();
}

// ---------------------------------------------------------------- dispense time presets

TNCSB_CasovaPredvolbaVydeje::TNCSB_CasovaPredvolbaVydeje(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TTerminalDetailBrowser(AOwner, _ccf, _IDParameter, _extraData,
          QStringLiteral("Pozor! Pokud provádíte změnu časů výdeje, je vhodné nejdříve vyčíst z terminálu data! Přejete "
                         "si pokračovat?"))
{
    setWindowTitle(_(QStringLiteral("Časová předvolba výdeje")));
}

TNCSB_CasovaPredvolbaVydeje::~TNCSB_CasovaPredvolbaVydeje() = default;

TCustomADODataSet* TNCSB_CasovaPredvolbaVydeje::getBrowserDataSet()
{
    if (m_ownedQuery)
        return m_ownedQuery.get();
    TADOQuery* q = detailQuery(QStringLiteral("CasovaPredvolbaVydeje"));
    // Shows hours and minutes only, nn being the minutes: a stored 0.3125 appears as 7:30. The
    // fields are looked up with FindField because they do not exist without a connection.
    for (const char* time : { "CasOd", "CasDo" })
        if (TField* f = q->FindField(QString::fromLatin1(time)))
            f->DisplayFormat = QStringLiteral("h:nn");
    label(*q, "CasOd", "Čas od");
    label(*q, "CasDo", "Čas do");
    label(*q, "kodTypuVTerminalu", "Typ jídla v terminálu");
    label(*q, "Priloha1", "1. Příloha");
    label(*q, "Priloha2", "2. Příloha");
    label(*q, "JidelnicekZPredchozihoDne", "Jídelníček z předchozího dne");
    return q;
}

TBrowserFormClass TNCSB_CasovaPredvolbaVydeje::getBrowserFormClass()
{
    return TBrowserFormClass::of<TBRF_CasovaPredvolbaVydeje>();
}

void TNCSB_CasovaPredvolbaVydeje::createDBGridColumns()
{
    setColumns(DBGrid, { "CasOd", "CasDo", "kodTypuVTerminalu", "Priloha1", "Priloha2", "JidelnicekZPredchozihoDne" });
    TTerminalDetailBrowser::createDBGridColumns();
}

void TNCSB_CasovaPredvolbaVydeje::beforePostAction()
{
    TCustomADODataSet* ds = mainDataSet();
    // Both ends of the interval are reduced before the base class continues with the post, so no
    // date typed along with a time reaches the table and stored times can be compared directly.
    for (const char* time : { "CasOd", "CasDo" })
        keepTimeOfDay(ds->FieldByName(QString::fromLatin1(time)));
    TTerminalDetailBrowser::beforePostAction();
}

TBRF_CasovaPredvolbaVydeje::TBRF_CasovaPredvolbaVydeje(QWidget* AOwner, TGConfigurationContainer* _ccf, void* _extraData)
    : TAbstractBrowserForm(AOwner, _ccf, _extraData)
{
    setWindowTitle(_(QStringLiteral("Časová předvolba výdeje")));
    TFormRows rows { new QGridLayout(DataPanel), DataSource };
    DBE_CasOd = rows.add<TDBEdit>("DBE_CasOd", "CasOd", _(QStringLiteral("Čas od")));
    DBE_CasDo = rows.add<TDBEdit>("DBE_CasDo", "CasDo", _(QStringLiteral("Čas do")));
    DBE_kodTypuVTerminalu
        = rows.add<TDBEdit>("DBE_kodTypuVTerminalu", "kodTypuVTerminalu", _(QStringLiteral("Typ jídla v terminálu")));
    DBE_Priloha1 = rows.add<TDBEdit>("DBE_Priloha1", "Priloha1", _(QStringLiteral("1. Příloha")));
    DBE_Priloha2 = rows.add<TDBEdit>("DBE_Priloha2", "Priloha2", _(QStringLiteral("2. Příloha")));
    DBChB_JidelnicekZPredchozihoDne = new TDBCheckBox(DataPanel);
    DBChB_JidelnicekZPredchozihoDne->setObjectName(QStringLiteral("DBChB_JidelnicekZPredchozihoDne"));
    DBChB_JidelnicekZPredchozihoDne->setText(_(QStringLiteral("Jídelníček z předchozího dne")));
    DBChB_JidelnicekZPredchozihoDne->setDataSource(DataSource);
    DBChB_JidelnicekZPredchozihoDne->setDataField(QStringLiteral("JidelnicekZPredchozihoDne"));
    DBChB_JidelnicekZPredchozihoDne->setValueChecked(QStringLiteral("1"));
    DBChB_JidelnicekZPredchozihoDne->setValueUnchecked(QStringLiteral("0"));
    // The box carries its own caption, so it goes straight into the control column without a
    // label. The five edits used rows 0 to 4; this one takes row 5 and leaves row 6 to stretch.
    rows.grid->addWidget(DBChB_JidelnicekZPredchozihoDne, rows.row++, 1);
    rows.grid->setRowStretch(rows.row, 1);
}

TBRF_CasovaPredvolbaVydeje::~TBRF_CasovaPredvolbaVydeje() = default;

// ---------------------------------------------------------------- persons in the terminal

TCSBI_ZamestnanciVTerminalu::TCSBI_ZamestnanciVTerminalu(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TAbstractNestedBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(_(QStringLiteral("Osoby v terminálu")));
    DBGrid->setReadOnly(true);
    auto* row = new QHBoxLayout(PanelFastFilter);
    row->setContentsMargins(4, 2, 4, 2);
    CheckBoxAktualniDen = new QCheckBox(_(QStringLiteral("&Aktuální den")), PanelFastFilter);
    CheckBoxAktualniDen->setObjectName(QStringLiteral("CheckBoxAktualniDen"));
    DateTimePickerDen = new TDateTimePicker(PanelFastFilter);
    DateTimePickerDen->setObjectName(QStringLiteral("DateTimePickerDen"));
    L_KeDni = new QLabel(_(QStringLiteral("&Ke dni")), PanelFastFilter);
    L_KeDni->setBuddy(DateTimePickerDen);
    row->addWidget(CheckBoxAktualniDen);
    row->addWidget(L_KeDni);
    row->addWidget(DateTimePickerDen);
    row->addStretch(1);
    PanelFastFilter->setVisible(true);

    m_restoring = true;
    // The current day is the default, both without a configuration and when nothing has been
    // stored yet.
    const bool today = !ccf || ccf->currentGetBooleanDefault(kToday, true);
    CheckBoxAktualniDen->setChecked(today);
    // The stored day is restored even when the current day is in force, so unticking the box
    // brings back the last chosen date. The time part is cut off because only whole days are
    // compared.
    DateTimePickerDen->setDate(DateOf(ccf ? ccf->currentGetDateTimeDefault(kDay, Now()) : Now()));
    DateTimePickerDen->setEnabled(!today);
    m_restoring = false;
    // Connected only after the controls have their starting values, so restoring them neither
    // writes to the configuration nor refreshes a list that is still being built.
    connect(CheckBoxAktualniDen, &QCheckBox::clicked, this, [this] { CheckBoxAktualniDenClick(); });
    connect(DateTimePickerDen, &TDateTimePicker::dateChanged, this, [this] { DateTimePickerDenChange(); });
}

TCSBI_ZamestnanciVTerminalu::~TCSBI_ZamestnanciVTerminalu() = default;

TCustomADODataSet* TCSBI_ZamestnanciVTerminalu::getBrowserDataSet()
{
    if (m_ownedQuery)
        return m_ownedQuery.get();
    auto q = std::make_unique<TADOQuery>(QStringLiteral("ADOQuery"));
    q->CursorType = ctStatic;
    q->LockType = ltReadOnly;
    // Lists persons assigned to the division in :KodRozdeleni who hold a medium that is not
    // blocked; a null Blokovana counts as not blocked. A person with two media gives two rows,
    // since KodKarty is selected. The distinct removes repeats caused by several matching division
    // rows, whose own columns are not selected. No dates are tested here: getStaticFilter adds
    // them and relies on the aliases RO, PP, PK and K.
    q->SQL().setText(QStringLiteral(
        "select distinct PP.RC, PP.OsobniCislo, PP.DatumNastupu, O.Prijmeni, O.Jmeno, O.Titul, PP.Zamestnanec, "
        "PK.KodKarty from PracovniPomer PP "
        "join Osoba O on O.RC = PP.RC "
        "join RozdeleniOsob RO on RO.RC = PP.RC and RO.OsobniCislo = PP.OsobniCislo and RO.DatumNastupu = "
        "PP.DatumNastupu and RO.KodTypuRozdeleni = 8 and RO.Rozdeleni = :KodRozdeleni "
        "join PrirazeniKarty PK on PK.RC = PP.RC and PK.OsobniCislo = PP.OsobniCislo and PK.DatumNastupu = "
        "PP.DatumNastupu "
        "join Karta K on K.Kod = PK.KodKarty and (K.Blokovana = 0 or K.Blokovana is null)"));
    // Without a connection the query is still returned, unconnected, so the browser has a data set
    // in either case.
    if (TAbstractDataModule* dm = MainDataModule(); dm && dm->Connection)
        q->setConnection(dm->Connection.get());
    m_ownedQuery = std::move(q);
    return m_ownedQuery.get();
}

void TCSBI_ZamestnanciVTerminalu::createDBGridColumns()
{
    setColumns(
        DBGrid, { "OsobniCislo", "Prijmeni", "Jmeno", "Titul", "KodKarty", "RC", "DatumNastupu", "Zamestnanec" });
    TAbstractNestedBrowser::createDBGridColumns();
}

TDateTime TCSBI_ZamestnanciVTerminalu::filterDay() const
{
    // Today's date is taken at each call, so a list left open past midnight uses the new day at
    // its next refresh.
    return CheckBoxAktualniDen->isChecked() ? Date() : EncodeDateTime(DateTimePickerDen->date());
}

// Builds the date conditions for the chosen day, or an empty filter if there is no data module to
// format the date. The assignment to the division, the employment, the holding of the medium and
// the medium itself must all be valid on that day.
QString TCSBI_ZamestnanciVTerminalu::getStaticFilter()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm)
        return {};
    // One constant serves the whole condition, because arg replaces each %1 in the text.
    const QString D = dm->dateTimeToSQLConst(EncodeDateTime(DateOf(filterDay())), false);
    // Both ends count as valid and a null end means still running: for 10 March a period ending on
    // 10 March passes and one ending on 9 March does not. A null start date fails its comparison,
    // which leaves the row out.
    return QStringLiteral("(RO.PlatnostOd <= %1) and ((RO.PlatnostDo is null) or (RO.PlatnostDo >= %1)) and "
                          "(PP.DatumNastupu <= %1) and ((PP.DatumUkonceni is null) or (PP.DatumUkonceni >= %1)) and "
                          "(PK.DatumPrideleni <= %1) and ((PK.DatumVraceni is null) or (PK.DatumVraceni >= %1)) and "
                          "(K.DatumPorizeni <= %1) and ((K.DatumVyrazeni is null) or "
                          "(K.DatumVyrazeni >= %1))")
        .arg(D);
}

void TCSBI_ZamestnanciVTerminalu::CheckBoxAktualniDenClick()
{
    const bool today = CheckBoxAktualniDen->isChecked();
    // The picker has no effect while the current day is in force, so it is disabled, as in the
    // constructor.
    DateTimePickerDen->setEnabled(!today);
    if (ccf)
        ccf->currentSetBooleanDefault(kToday, today, true);
    // The choice is stored even for a user who may not read the table; only the refresh, which
    // would query it, is left out.
    if (userCanReadTable)
        activateCurrentFilter();
}

void TCSBI_ZamestnanciVTerminalu::DateTimePickerDenChange()
{
    if (m_restoring)
        return;
    if (ccf)
        ccf->currentSetDateTimeDefault(kDay, EncodeDateTime(DateTimePickerDen->date()), 0);
    // Applies the filter again, which asks getStaticFilter for the conditions of the newly chosen
    // day.
    if (userCanReadTable)
        activateCurrentFilter();
}
