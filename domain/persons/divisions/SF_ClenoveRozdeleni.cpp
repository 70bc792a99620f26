/*
 * Lets the user move people between a left list of employment relations and a right list of the
 * members of the division current in the master data source. The constructor builds both queries,
 * their fields and the filter controls, and restores the controls from the configuration;
 * CreateCustom then sets up the grids and rights and starts listening to the master. A click on a
 * control stores its state and reapplies the filter of its side, which getLeftStaticFilter or
 * getRightStaticFilter builds from the controls as they stand. Moving a record inserts or deletes
 * a membership, with a confirmation before and a report of collected errors after.
 */
#include "domain/persons/divisions/SF_ClenoveRozdeleni.h"

#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "domain/persons/divisions/F_RozdeleniDatumy.h"
#include "domain/persons/divisions/U_ClenstviRozdeleni.h"
#include "domain/persons/divisions/U_RozdeleniUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The stored numbers are the indexes returned by RGLeft_ItemIndex and RGRight_ItemIndex, so
// renumbering the choices would change the meaning of settings already saved. The defaults (0,
// true, 0) are given both when reading and when writing and must stay the same in both places.
const QString KeyLeft = QStringLiteral("RGLeft_ItemIndex");
const QString KeyNeclenove = QStringLiteral("CheckBoxNeclenove_checked");
const QString KeyRight = QStringLiteral("RGRight_ItemIndex");

// Returns the field itself so that the caller can go on to set its width, format or read-only
// state in the same statement. The name must match a column of the query; size stays 0 for dates
// and numbers.
TField& addField(TADOQuery* q, const char* name, TFieldType type, const QString& label, int size = 0)
{
    TField& f = q->AddField(QString::fromLatin1(name), type, size);
    f.setDisplayLabel(label);
    return f;
}

// The date is taken anew for each filter, so a form left open past midnight works with the new day
// once a filter is next built.
QString todaySQL()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->dateToSQLConst(Date(), false) : QString();
}

} // namespace

TSForm_ClenoveRozdeleni::TSForm_ClenoveRozdeleni(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource)
    : TAbstractShiftForm(AOwner, _ccf, AMasterDataSource)
{
    setWindowTitle(_(QStringLiteral("Členové rozdělení")));
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* connection = dm ? dm->Connection.get() : nullptr;

    Q_Neclenove = createDataSet<TADOQuery>(QStringLiteral("Q_Neclenove"));
    Q_Neclenove->setConnection(connection);
    // One row per employment relation, not per person: somebody with two relations is listed twice
    // and each can be moved by itself. There is no where clause because getLeftStaticFilter
    // supplies the conditions; it refers to PracovniPomer by its table name, so giving the table
    // an alias here would break it.
    Q_Neclenove->SQL().setText(
        QStringLiteral("select Osoba.RC, Osoba.Prijmeni, Osoba.Jmeno, PracovniPomer.OsobniCislo, "
                       "PracovniPomer.DatumNastupu, PracovniPomer.DatumUkonceni, PracovniPomer.Zamestnanec\n"
                       "from PracovniPomer join Osoba on Osoba.RC = PracovniPomer.RC"));
    addField(Q_Neclenove, "Prijmeni", ftString, _(QStringLiteral("Příjmení")), 30).DisplayWidth = 30;
    addField(Q_Neclenove, "Jmeno", ftString, _(QStringLiteral("Jméno")), 30).DisplayWidth = 30;
    addField(Q_Neclenove, "OsobniCislo", ftString, _(QStringLiteral("Os. č.")), 15).DisplayWidth = 15;
    addField(Q_Neclenove, "DatumNastupu", ftDateTime, _(QStringLiteral("Nástup"))).DisplayFormat
        = QStringLiteral("d.m.yyyy");
    addField(Q_Neclenove, "RC", ftString, _(QStringLiteral("Rodné číslo")), 15).DisplayWidth = 15;
    addField(Q_Neclenove, "DatumUkonceni", ftDateTime, _(QStringLiteral("Výstup"))).DisplayFormat
        = QStringLiteral("d.m.yyyy");
    addField(Q_Neclenove, "Zamestnanec", ftSmallint, _(QStringLiteral("Zaměstnanec")));
    // Has to follow the last addField for this query, as a field added later would stay editable.
    for (TField* f : Q_Neclenove->Fields())
        f->ReadOnly = true;
    LeftDataSource->setDataSet(Q_Neclenove);

    Q_Clenove = createDataSet<TADOQuery>(QStringLiteral("Q_Clenove"));
    Q_Clenove->setConnection(connection);
    // PracovniPomer adds no column to the result. It is joined because the conditions of
    // getRightStaticFilter test its dates.
    Q_Clenove->SQL().setText(
        QStringLiteral("select Osoba.Prijmeni, Osoba.Jmeno, Osoba.Titul, RozdeleniOsob.*\n"
                       "from RozdeleniOsob\n"
                       "join Osoba on Osoba.RC = RozdeleniOsob.RC\n"
                       "join PracovniPomer on PracovniPomer.RC = RozdeleniOsob.RC and PracovniPomer.OsobniCislo = "
                       "RozdeleniOsob.OsobniCislo and PracovniPomer.DatumNastupu = RozdeleniOsob.DatumNastupu\n"
                       "where RozdeleniOsob.KodTypuRozdeleni = :KodTypuRozdeleni and RozdeleniOsob.Rozdeleni = :Kod"));
    // Both parameters are named after fields of the master record, KodTypuRozdeleni and Kod, which
    // moveRecordLeft reads too.
    Q_Clenove->Parameters().ParamByName(QStringLiteral("KodTypuRozdeleni")).DataType = ftSmallint;
    TParameter& kod = Q_Clenove->Parameters().ParamByName(QStringLiteral("Kod"));
    kod.DataType = ftString;
    kod.Size = 30;
    addField(Q_Clenove, "Prijmeni", ftString, _(QStringLiteral("Příjmení")), 30).ReadOnly = true;
    addField(Q_Clenove, "Jmeno", ftString, _(QStringLiteral("Jméno")), 30).ReadOnly = true;
    // The two validity dates are the columns a user may edit here; the other fields added to this
    // query are read-only, because they come from Osoba or tell which membership the row is.
    NastavPolePlatnosti(
        Q_Clenove->AddField(QStringLiteral("PlatnostOd"), ftDateTime), _(QStringLiteral("Platnost od")));
    TField& platnostDo = Q_Clenove->AddField(QStringLiteral("PlatnostDo"), ftDateTime);
    NastavPolePlatnosti(platnostDo, _(QStringLiteral("Platnost do")));
    // Text typed as the end date goes through the shared helper instead of the field's own
    // conversion; the start date has no such handler.
    platnostDo.OnSetText = [](TField& f, const QString& text) { NastavPlatnostDoText(f, text); };
    addField(Q_Clenove, "OsobniCislo", ftString, _(QStringLiteral("Osobní číslo")), 15).ReadOnly = true;
    addField(Q_Clenove, "Titul", ftString, QStringLiteral("Titul"), 20).ReadOnly = true;
    addField(Q_Clenove, "RC", ftString, _(QStringLiteral("Rodné číslo")), 15).ReadOnly = true;
    addField(Q_Clenove, "DatumNastupu", ftDateTime, _(QStringLiteral("Datum nástupu"))).ReadOnly = true;
    // Type and division are the same in each row, since the query selects by both, so showing them
    // would tell the user nothing.
    TField& typ = addField(Q_Clenove, "KodTypuRozdeleni", ftSmallint, QStringLiteral("KodTypuRozdeleni"));
    typ.Visible = false;
    typ.ReadOnly = true;
    TField& rozdeleni = addField(Q_Clenove, "Rozdeleni", ftString, QStringLiteral("Rozdeleni"), 30);
    rozdeleni.Visible = false;
    rozdeleni.ReadOnly = true;
    // Edits of the joined rows change the memberships only.
    Q_Clenove->AfterOpen += [](TCustomADODataSet& ds) { ds.setUniqueTable(RozdeleniOsobTable); };
    // Checks an edited membership before it is written. The handler's number is kept for the
    // destructor.
    m_beforePostHandler = Q_Clenove->BeforePost.add([](TCustomADODataSet& ds) { KontrolaUpravyClenstvi(ds); });
    RightDataSource->setDataSet(Q_Clenove);

    P_Nevybrane->setText(_(QStringLiteral("Osoby pro výběr členů")));
    P_Vybrane->setText(_(QStringLiteral("Členové")));
    A_MoveRight->setToolTip(_(QStringLiteral("Přidá vybrané osoby mezi členy skupiny")));
    A_MoveAllRight->setToolTip(_(QStringLiteral("Přidá všechny zobrazené osoby mezi členy skupiny")));
    A_MoveLeft->setToolTip(_(QStringLiteral("Zruší vybraným osobám členství ve skupině")));
    A_MoveAllLeft->setToolTip(_(QStringLiteral("Zruší všem zobrazeným osobám členství ve skupině")));

    RGLeft = new QGroupBox(LeftPanel);
    RGLeft->setObjectName(QStringLiteral("RGLeft"));
    auto* left = new QHBoxLayout(RGLeft);
    left->setContentsMargins(4, 2, 4, 2);
    RB_LeftVsichni = new QRadioButton(_(QStringLiteral("Všichni")), RGLeft);
    RB_LeftVsichni->setObjectName(QStringLiteral("RB_LeftVsichni"));
    RB_LeftAktivniPP = new QRadioButton(_(QStringLiteral("Aktivní PP")), RGLeft);
    RB_LeftAktivniPP->setObjectName(QStringLiteral("RB_LeftAktivniPP"));
    CheckBoxNeclenove = new QCheckBox(_(QStringLiteral("Nepřiřazení")), RGLeft);
    CheckBoxNeclenove->setObjectName(QStringLiteral("CheckBoxNeclenove"));
    CheckBoxNeclenove->setToolTip(
        _(QStringLiteral("Vybere pouze osoby, které nejsou zařazené do žádného rozdělení aktuálního typu.")));
    left->addWidget(RB_LeftVsichni);
    left->addWidget(RB_LeftAktivniPP);
    left->addStretch(1);
    left->addWidget(CheckBoxNeclenove);
    // Index 1 puts the box right after the first item of the panel. The cast is not checked at run
    // time, so the panel's layout has to be a QVBoxLayout.
    static_cast<QVBoxLayout*>(LeftPanel->layout())->insertWidget(1, RGLeft);

    RGRight = new QGroupBox(RightPanel);
    RGRight->setObjectName(QStringLiteral("RGRight"));
    auto* right = new QHBoxLayout(RGRight);
    right->setContentsMargins(4, 2, 4, 2);
    RB_RightVsichni = new QRadioButton(_(QStringLiteral("Všichni")), RGRight);
    RB_RightVsichni->setObjectName(QStringLiteral("RB_RightVsichni"));
    RB_RightAktivni = new QRadioButton(_(QStringLiteral("Aktivní")), RGRight);
    RB_RightAktivni->setObjectName(QStringLiteral("RB_RightAktivni"));
    RB_RightNeaktivni = new QRadioButton(_(QStringLiteral("Neaktivní")), RGRight);
    RB_RightNeaktivni->setObjectName(QStringLiteral("RB_RightNeaktivni"));
    right->addWidget(RB_RightVsichni);
    right->addWidget(RB_RightAktivni);
    right->addWidget(RB_RightNeaktivni);
    right->addStretch(1);
    static_cast<QVBoxLayout*>(RightPanel->layout())->insertWidget(1, RGRight);

    (ccf->currentGetIntegerDefault(KeyLeft, 0) == 1 ? RB_LeftAktivniPP : RB_LeftVsichni)->setChecked(true);
    CheckBoxNeclenove->setChecked(ccf->currentGetBooleanDefault(KeyNeclenove, true));
    // Any stored value other than 1 or 2 falls back to showing all members; on the left, likewise,
    // anything but 1 means all.
    switch (ccf->currentGetIntegerDefault(KeyRight, 0)) {
    case 1:
        RB_RightAktivni->setChecked(true);
        break;
    case 2:
        RB_RightNeaktivni->setChecked(true);
        break;
    default:
        RB_RightVsichni->setChecked(true);
    }
    // The signal is clicked, not toggled: setChecked does not emit it, so restoring the settings
    // above neither writes them back nor applies a filter. With toggled, one change of choice
    // would also run the handler twice, for the button switched off and for the one switched on.
    for (QRadioButton* b : { RB_LeftVsichni, RB_LeftAktivniPP })
        connect(b, &QRadioButton::clicked, this, [this] { RGLeftClick(); });
    connect(CheckBoxNeclenove, &QCheckBox::clicked, this, [this] { CheckBoxNeclenoveClick(); });
    for (QRadioButton* b : { RB_RightVsichni, RB_RightAktivni, RB_RightNeaktivni })
        connect(b, &QRadioButton::clicked, this, [this] { RGRightClick(); });
}

TSForm_ClenoveRozdeleni::~TSForm_ClenoveRozdeleni()
{
    // The handler captures this, while the data source is handed in from outside and may outlive
    // the form; left registered, it would be called on a destroyed object. A negative number means
    // that nothing was registered.
    if (MasterDataSource && m_masterChangeHandler >= 0)
        MasterDataSource->OnDataChange.remove(m_masterChangeHandler);
    if (m_beforePostHandler >= 0)
        Q_Clenove->BeforePost.remove(m_beforePostHandler);
}

void TSForm_ClenoveRozdeleni::CreateCustom()
{
    // The base goes first so that the settings below have the last word over its own.
    TAbstractShiftForm::CreateCustom();
    LeftBrowser->DBGrid->setReadOnly(true);
    LeftBrowser->DBGrid->setOptions(LeftBrowser->DBGrid->Options() | dgRowSelect);
    RightBrowser->DBGrid->setReadOnly(false);
    // Row selection is switched off on this side so that a single cell, such as a validity date,
    // can be entered and edited. The left grid is a pick list and selects whole rows.
    RightBrowser->DBGrid->setOptions((RightBrowser->DBGrid->Options() & ~dgRowSelect) | dgAlwaysShowSelection);
    if (RightBrowser->ToolBarNestedPanel)
        RightBrowser->ToolBarNestedPanel->setVisible(true);
    RightBrowser->A_PostCurrentRecord->setVisible(true);
    RightBrowser->A_CancelCurrentRecord->setVisible(true);
    const TAbstractDataModule* dm = MainDataModule();
    const TSecurity* sec = dm ? dm->security.get() : nullptr;
    // Without a security object both rights count as granted. Moving left deletes rows of the
    // membership table and moving right inserts them, hence the pairing of rights and actions
    // below.
    const bool canDelete = !sec || sec->getRightTableDelete(RozdeleniOsobTable);
    const bool canInsert = !sec || sec->getRightTableInsert(RozdeleniOsobTable);
    A_MoveLeft->setEnabled(canDelete);
    A_MoveAllLeft->setEnabled(canDelete);
    A_MoveRight->setEnabled(canInsert);
    A_MoveAllRight->setEnabled(canInsert);
    if (MasterDataSource)
        m_masterChangeHandler
            = MasterDataSource->OnDataChange.add([this](TDataSource&, TField* field) { MasterDataChange(field); });
}

void TSForm_ClenoveRozdeleni::MasterDataChange(TField* field)
{
    // The division's code is a literal of the left filter: a new record
    // needs a new filter, an edited field does not.
    if (!field)
        ApplyLeftStaticFilter();
}

int TSForm_ClenoveRozdeleni::RGLeft_ItemIndex() const
{
    return RB_LeftAktivniPP->isChecked() ? 1 : 0;
}

// 0 is all, 1 active, 2 inactive; the switches in the constructor and in getRightStaticFilter rely
// on these numbers.
int TSForm_ClenoveRozdeleni::RGRight_ItemIndex() const
{
    return RB_RightAktivni->isChecked() ? 1 : RB_RightNeaktivni->isChecked() ? 2 : 0;
}

// Builds the condition that leaves out relations with a membership valid today. With the check box
// ticked, a membership in any division of the current type hides the relation; unticked, only one
// in the current division does.
void TSForm_ClenoveRozdeleni::getLeftStaticFilter(QString& filter)
{
    filter.clear();
    TCustomADODataSet* master = MasterDataSource ? MasterDataSource->DataSet() : nullptr;
    // Without a current division there is nothing to add people to, so the condition is never true
    // and the list stays empty.
    if (!master || !master->Active() || master->IsEmpty()) {
        filter = QStringLiteral("(1 = 0)");
        return;
    }
    const QString today = todaySQL();
    // The three compared columns together identify the employment relation, so a membership held
    // under one relation does not hide another relation of the same person.
    QString members = QStringLiteral("not exists (select * from RozdeleniOsob RO where RO.RC = PracovniPomer.RC and "
                                     "RO.OsobniCislo = PracovniPomer.OsobniCislo and RO.DatumNastupu = "
                                     "PracovniPomer.DatumNastupu and RO.KodTypuRozdeleni = ")
        + QString::number(master->FieldByName(QStringLiteral("KodTypuRozdeleni")).AsInteger());
    if (!CheckBoxNeclenove->isChecked())
        members += QStringLiteral(" and RO.Rozdeleni = ")
            + DB_VariantToSQLConst(
                std::nullopt, QVariant(master->FieldByName(QStringLiteral("Kod")).AsString()), false);
    // The end date itself no longer counts as valid: a membership from 1 January to 31 March hides
    // the relation up to 30 March, and on 31 March it is offered again. A membership that starts
    // in the future does not hide it either.
    members += QStringLiteral(" and RO.PlatnostOd <= ") + today
        + QStringLiteral(" and (RO.PlatnostDo is null or RO.PlatnostDo > ") + today + QStringLiteral("))");
    filter = QLatin1Char('(') + members + QLatin1Char(')');
    // Adds a test of the employment itself: it must have begun, and an empty end date counts as
    // still running.
    if (RGLeft_ItemIndex() == 1)
        filter += QStringLiteral(" and (PracovniPomer.DatumNastupu <= ") + today
            + QStringLiteral(" and (PracovniPomer.DatumUkonceni is null or PracovniPomer.DatumUkonceni >= ") + today
            + QStringLiteral("))");
}

void TSForm_ClenoveRozdeleni::getRightStaticFilter(QString& filter)
{
    filter.clear();
    const QString today = todaySQL();
    // Tests the dates of the employment, not of the membership, so a member whose PlatnostDo has
    // passed is still listed as active while employed. A relation begun in 2020 without an end is
    // active; one ended in 2022, or one yet to begin, is not.
    const QString active = QStringLiteral("(PracovniPomer.DatumNastupu <= ") + today
        + QStringLiteral(" and (PracovniPomer.DatumUkonceni is null or PracovniPomer.DatumUkonceni > ") + today
        + QStringLiteral("))");
    switch (RGRight_ItemIndex()) {
    case 1:
        filter = active;
        break;
    case 2:
        // Works because the active condition is enclosed in its own brackets; without them the
        // negation would cover just the first comparison.
        filter = QStringLiteral("not ") + active;
        break;
    default:
        break;
    }
}

void TSForm_ClenoveRozdeleni::RGLeftClick()
{
    // The filter reads the buttons and not the configuration, so storing the choice serves the
    // next opening of the form.
    ccf->currentSetIntegerDefault(KeyLeft, RGLeft_ItemIndex(), 0);
    ApplyLeftStaticFilter();
}

void TSForm_ClenoveRozdeleni::CheckBoxNeclenoveClick()
{
    ccf->currentSetBooleanDefault(KeyNeclenove, CheckBoxNeclenove->isChecked(), true);
    ApplyLeftStaticFilter();
}

void TSForm_ClenoveRozdeleni::RGRightClick()
{
    ccf->currentSetIntegerDefault(KeyRight, RGRight_ItemIndex(), 0);
    ApplyRightStaticFilter();
}

// Inserts a membership for the current left row in the current division. Problems are gathered in
// ErrorList, which afterMoveRecords shows once at the end. A master data set must be present, as
// it is used without a check.
void TSForm_ClenoveRozdeleni::moveRecordRight()
{
    VlozClenstviDleVoleb(*MasterDataSource->DataSet(), *Q_Neclenove, ErrorList);
}

void TSForm_ClenoveRozdeleni::moveRecordLeft()
{
    TCustomADODataSet* master = MasterDataSource->DataSet();
    const QString typ = master->FieldByName(QStringLiteral("KodTypuRozdeleni")).AsString();
    const QString kod = master->FieldByName(QStringLiteral("Kod")).AsString();
    // An exception is reported here at once and goes no further, so the caller does not learn that
    // this record failed.
    try {
        // The start date is part of the identification because one relation can belong to the same
        // division in several periods; only the period of the current row is meant.
        SmazClenstvi(typ, kod, Q_Clenove->FieldByName(QStringLiteral("RC")).AsString(),
            Q_Clenove->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
            Q_Clenove->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime(),
            Q_Clenove->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime(), getDBLogSrcDescription());
        // The deletion was given plain values and not the data set, so the current row can still
        // be read for the log. Number 42 in division A1 of type 3 gives "(o.č.: 42)" after the
        // name and "A1 (Typ: 3)".
        const QString person = Q_Clenove->FieldByName(QStringLiteral("Jmeno")).AsString() + QLatin1Char(' ')
            + Q_Clenove->FieldByName(QStringLiteral("Prijmeni")).AsString() + QStringLiteral(" (o.č.: ")
            + Q_Clenove->FieldByName(QStringLiteral("OsobniCislo")).AsString() + QLatin1Char(')');
        const QString division = kod + QStringLiteral(" (Typ: ") + typ + QLatin1Char(')');
        MainDataModule()->addRecordToLog(
            Format(_(QStringLiteral("Zrušeno členství osoby: %s, v rozdělení: %s")), { person, division }),
            KategorieSkupinyRozdeleni, QString());
    } catch (const std::exception& e) {
        ErrorMsg(
            _(QStringLiteral("Chyba při mazání člena rozdělení.")) + QLatin1Char('\r') + QString::fromUtf8(e.what()));
    }
}

bool TSForm_ClenoveRozdeleni::canMoveRecords(bool onlySelected, bool toLeft)
{
    // The questions go by position: add selected, add all, remove selected, remove all. Keep that
    // order when changing the texts.
    return PovolitPresunClenstvi(this, onlySelected, toLeft,
        { _(QStringLiteral("Přidat označené osoby mezi členy?")),
            _(QStringLiteral("Přidat všechny zobrazené osoby mezi členy?")),
            _(QStringLiteral("Zrušit označené osoby ze seznamu členů?")),
            _(QStringLiteral("Zrušit všechny osoby ze seznamu členů?")) },
        ErrorList);
}

// Runs the same for both directions and for selected or all records, so the arguments are left
// unnamed.
void TSForm_ClenoveRozdeleni::afterMoveRecords(bool, bool)
{
    ZobrazChybyPresunuClenstvi(ErrorList);
}
