/*
 * Edits the members of the master's current access group with two lists: employments to choose
 * from on the left, memberships on the right. Moving a record right inserts a row into the
 * membership table, moving it left deletes one. A move is first cleared by canMoveRecords, which
 * checks rights, asks for confirmation and, for additions, opens the dialog for the validity
 * dates. That dialog hands the dates over through the user's settings, from which moveRecordRight
 * reads them. The filter controls keep their state in the form's own settings.
 */
#include "admin/SF_ClenovePristupoveSkupiny.h"

#include "client/mainDM.h"
#include "client/settings/RefektaSettings.h"
#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// Used for the rights checks, the title in messages and the unique table of the right query. The
// SQL texts spell the same name out, so a change has to be made in both.
const QString MembersTable = QStringLiteral("PrirazeniOsobDoPristSkup");
const QString KeyNeclenove = QStringLiteral("CheckBoxNeclenove_checked");
const QString KeyLeft = QStringLiteral("RGLeft_ItemIndex");
const QString KeyRight = QStringLiteral("RGRight_ItemIndex");
// These three belong to the validity dialog. The static platnostOd and platnostDo read the first
// two back, so dialog and readers must share the constants.
const QString KeyOd = QStringLiteral("DTP_PlatnostOd");
const QString KeyDo = QStringLiteral("DTP_PlatnostDo");
const QString KeyCheckDo = QStringLiteral("CB_PlatnostDo");

// Returns the new field so that the caller can go on setting its width, format or read-only flag
// in the same statement.
TField& addField(TADOQuery* q, const char* name, TFieldType type, const QString& label, int size = 0)
{
    TField& f = q->AddField(QString::fromLatin1(name), type, size);
    f.setDisplayLabel(label);
    return f;
}

QString todaySQL()
{
    // The day goes into the filter as a literal, so a filter holds the day on which it was built.
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->dateToSQLConst(Date(), false) : QString();
}

QString membersTitle()
{
    TAbstractDataModule* dm = MainDataModule();
    // Without a loaded structure the raw table name stands in for the title.
    return dm && dm->structure ? dm->structure->getTableTitle(MembersTable) : MembersTable;
}

// A day as the dataset layer binds it; NULL for 0.
QVariant dayValue(TDateTime value)
{
    // The null still carries the date type, so the parameter is bound as a date and not as an
    // untyped value.
    if (value == 0)
        return QVariant(QMetaType(QMetaType::QDateTime));
    // The whole part of a TDateTime is the day and the fraction the time: 45000.75 becomes 45000,
    // midnight of the same day.
    return QVariant(QDateTimeFromDateTime(std::floor(value)));
}

// Builds the condition for an employment that runs on the given day. The first day counts and the
// end date does not: on 10 May a start on 10 May is active, an end on 10 May is not, an end on 11
// May is. A null end date means the employment is still open. The validity dates of a membership
// play no part here.
QString activeEmployment(const QString& today)
{
    return QStringLiteral("(PracovniPomer.DatumNastupu <= ") + today
        + QStringLiteral(") and ((PracovniPomer.DatumUkonceni is null) or (PracovniPomer.DatumUkonceni > ") + today
        + QStringLiteral("))");
}

} // namespace

TSForm_ClenovePristupoveSkupiny::TSForm_ClenovePristupoveSkupiny(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource)
    : TAbstractShiftForm(AOwner, _ccf, AMasterDataSource)
{
    setWindowTitle(QStringLiteral("Členové přístupové skupiny"));
    TAbstractDataModule* dm = MainDataModule();
    TADOConnection* connection = dm ? dm->Connection.get() : nullptr;

    Q_PracovniPomery = createDataSet<TADOQuery>(QStringLiteral("Q_PracovniPomery"));
    Q_PracovniPomery->setConnection(connection);
    // The query has no condition of its own; the left static filter narrows it down. That filter
    // refers to PracovniPomer by its full name, so giving the table an alias here would break it.
    Q_PracovniPomery->SQL().setText(
        QStringLiteral("select PracovniPomer.RC, PracovniPomer.OsobniCislo, PracovniPomer.DatumNastupu, "
                       "Osoba.Prijmeni, Osoba.Jmeno, Osoba.Titul, PracovniPomer.DatumUkonceni\n"
                       "from PracovniPomer join Osoba on Osoba.RC = PracovniPomer.RC"));
    addField(Q_PracovniPomery, "Prijmeni", ftString, QStringLiteral("Příjmení"), 30).DisplayWidth = 20;
    addField(Q_PracovniPomery, "Jmeno", ftString, QStringLiteral("Jméno"), 30).DisplayWidth = 15;
    addField(Q_PracovniPomery, "Titul", ftString, QStringLiteral("Titul"), 20).DisplayWidth = 8;
    addField(Q_PracovniPomery, "RC", ftString, QStringLiteral("Rodné číslo"), 15).DisplayWidth = 11;
    addField(Q_PracovniPomery, "OsobniCislo", ftString, QStringLiteral("Osobní číslo"), 15).DisplayWidth = 10;
    addField(Q_PracovniPomery, "DatumNastupu", ftDateTime, QStringLiteral("Datum nástupu")).DisplayFormat
        = QStringLiteral("d.m.yyyy");
    addField(Q_PracovniPomery, "DatumUkonceni", ftDateTime, QStringLiteral("Datum ukončení")).DisplayFormat
        = QStringLiteral("d.m.yyyy");
    // The left list is only for choosing; no employment is changed from it.
    for (TField* f : Q_PracovniPomery->Fields())
        f->ReadOnly = true;
    LeftDataSource->setDataSet(Q_PracovniPomery);

    Q_Clenove = createDataSet<TADOQuery>(QStringLiteral("Q_Clenove"));
    Q_Clenove->setConnection(connection);
    // An employment is identified by RC, OsobniCislo and DatumNastupu together, so a person with
    // two employments appears with the one that was assigned. As these are inner joins, a
    // membership without a matching employment or person is not listed.
    Q_Clenove->SQL().setText(
        QStringLiteral("select Osoba.Prijmeni, Osoba.Jmeno, Osoba.Titul, PrirazeniOsobDoPristSkup.*, "
                       "PracovniPomer.DatumUkonceni\n"
                       "from PrirazeniOsobDoPristSkup\n"
                       "join PracovniPomer on PracovniPomer.RC = PrirazeniOsobDoPristSkup.RC and "
                       "PracovniPomer.OsobniCislo = PrirazeniOsobDoPristSkup.OsobniCislo and "
                       "PracovniPomer.DatumNastupu = PrirazeniOsobDoPristSkup.DatumNastupu\n"
                       "join Osoba on Osoba.RC = PrirazeniOsobDoPristSkup.RC\n"
                       "where PrirazeniOsobDoPristSkup.Kod = :Kod"));
    // Type and length are set by hand to match the Kod field below, a string of 30.
    TParameter& kod = Q_Clenove->Parameters().ParamByName(QStringLiteral("Kod"));
    kod.DataType = ftString;
    kod.Size = 30;
    addField(Q_Clenove, "Prijmeni", ftString, QStringLiteral("Příjmení"), 30).ReadOnly = true;
    addField(Q_Clenove, "Jmeno", ftString, QStringLiteral("Jméno"), 30).ReadOnly = true;
    // PlatnostOd and PlatnostDo are the two fields left writable; the other fields of this query
    // are read-only.
    addField(Q_Clenove, "PlatnostOd", ftDateTime, QStringLiteral("Platnost od")).DisplayFormat
        = QStringLiteral("d.m.yyyy");
    addField(Q_Clenove, "PlatnostDo", ftDateTime, QStringLiteral("Platnost do")).DisplayFormat
        = QStringLiteral("d.m.yyyy");
    addField(Q_Clenove, "Titul", ftString, QStringLiteral("Titul"), 20).ReadOnly = true;
    addField(Q_Clenove, "RC", ftString, QStringLiteral("Rodné číslo"), 15).ReadOnly = true;
    addField(Q_Clenove, "OsobniCislo", ftString, QStringLiteral("Osobní číslo"), 15).ReadOnly = true;
    TField& nastup = addField(Q_Clenove, "DatumNastupu", ftDateTime, QStringLiteral("Datum nástupu"));
    nastup.DisplayFormat = QStringLiteral("d.m.yyyy");
    nastup.ReadOnly = true;
    TField& konec = addField(Q_Clenove, "DatumUkonceni", ftDateTime, QStringLiteral("Datum ukončení"));
    konec.DisplayFormat = QStringLiteral("d.m.yyyy");
    konec.ReadOnly = true;
    // Hidden because it is the same in each row, but needed in the dataset: moveRecordLeft takes
    // the group's code from here.
    TField& skupina = addField(Q_Clenove, "Kod", ftString, QStringLiteral("Kod"), 30);
    skupina.Visible = false;
    skupina.ReadOnly = true;
    // Edits of the joined rows change the memberships only.
    Q_Clenove->AfterOpen += [](TCustomADODataSet& ds) { ds.setUniqueTable(MembersTable); };
    RightDataSource->setDataSet(Q_Clenove);

    P_Nevybrane->setText(QStringLiteral("Pracovní poměry pro výběr členů"));
    P_Vybrane->setText(QStringLiteral("Členové skupiny"));

    RG_Left = new QGroupBox(LeftPanel);
    RG_Left->setObjectName(QStringLiteral("RG_Left"));
    auto* left = new QHBoxLayout(RG_Left);
    left->setContentsMargins(4, 2, 4, 2);
    RB_VsichniLeft = new QRadioButton(QStringLiteral("Všichni"), RG_Left);
    RB_VsichniLeft->setObjectName(QStringLiteral("RB_VsichniLeft"));
    RB_AktivniLeft = new QRadioButton(QStringLiteral("Aktivní PP"), RG_Left);
    RB_AktivniLeft->setObjectName(QStringLiteral("RB_AktivniLeft"));
    CB_Neclenove = new QCheckBox(QStringLiteral("Nečlenové"), RG_Left);
    CB_Neclenove->setObjectName(QStringLiteral("CB_Neclenove"));
    left->addWidget(RB_VsichniLeft);
    left->addWidget(RB_AktivniLeft);
    left->addStretch(1);
    left->addWidget(CB_Neclenove);
    // Position 1 puts the filter box below the first item of the panel. The cast relies on the
    // panel having a vertical box layout.
    static_cast<QVBoxLayout*>(LeftPanel->layout())->insertWidget(1, RG_Left);

    RG_Right = new QGroupBox(RightPanel);
    RG_Right->setObjectName(QStringLiteral("RG_Right"));
    auto* right = new QHBoxLayout(RG_Right);
    right->setContentsMargins(4, 2, 4, 2);
    RB_VsichniRight = new QRadioButton(QStringLiteral("Všichni"), RG_Right);
    RB_VsichniRight->setObjectName(QStringLiteral("RB_VsichniRight"));
    RB_AktivniRight = new QRadioButton(QStringLiteral("Aktivní"), RG_Right);
    RB_AktivniRight->setObjectName(QStringLiteral("RB_AktivniRight"));
    RB_NeaktivniRight = new QRadioButton(QStringLiteral("Neaktivní"), RG_Right);
    RB_NeaktivniRight->setObjectName(QStringLiteral("RB_NeaktivniRight"));
    right->addWidget(RB_VsichniRight);
    right->addWidget(RB_AktivniRight);
    right->addWidget(RB_NeaktivniRight);
    right->addStretch(1);
    static_cast<QVBoxLayout*>(RightPanel->layout())->insertWidget(1, RG_Right);

    // The filter controls come back as they were left.
    CB_Neclenove->setChecked(ccf->currentGetBooleanDefault(KeyNeclenove, true));
    (ccf->currentGetIntegerDefault(KeyLeft, 0) == 1 ? RB_AktivniLeft : RB_VsichniLeft)->setChecked(true);
    // The numbers are those RGRight_ItemIndex returns and RGRightClick stores; an unknown value
    // falls back to showing all members.
    switch (ccf->currentGetIntegerDefault(KeyRight, 0)) {
    case 1:
        RB_AktivniRight->setChecked(true);
        break;
    case 2:
        RB_NeaktivniRight->setChecked(true);
        break;
    default:
        RB_VsichniRight->setChecked(true);
    }
    // The clicked signal comes from the user and not from setChecked, so restoring the controls
    // above neither saves settings nor applies filters.
    connect(CB_Neclenove, &QCheckBox::clicked, this, [this] { CB_NeclenoveClick(); });
    for (QRadioButton* b : { RB_VsichniLeft, RB_AktivniLeft })
        connect(b, &QRadioButton::clicked, this, [this] { RGLeftClick(); });
    for (QRadioButton* b : { RB_VsichniRight, RB_AktivniRight, RB_NeaktivniRight })
        connect(b, &QRadioButton::clicked, this, [this] { RGRightClick(); });
}

// The handler added in CreateCustom captures this form, so it must not stay on a master that
// outlives it. A negative index means that none was added.
TSForm_ClenovePristupoveSkupiny::~TSForm_ClenovePristupoveSkupiny()
{
    // The master's own handlers run alone again.
    if (MasterDataSource && m_masterChangeHandler >= 0)
        MasterDataSource->OnDataChange.remove(m_masterChangeHandler);
}

// Adapts the browsers and actions after the base has done its own setup, so that the options set
// here are the ones that stay.
void TSForm_ClenovePristupoveSkupiny::CreateCustom()
{
    TAbstractShiftForm::CreateCustom();
    LeftBrowser->DBGrid->setReadOnly(true);
    LeftBrowser->DBGrid->setOptions(LeftBrowser->DBGrid->Options() | dgRowSelect);
    RightBrowser->DBGrid->setReadOnly(false);
    // The right grid selects cells and not rows, because the validity dates are edited in place.
    RightBrowser->DBGrid->setOptions((RightBrowser->DBGrid->Options() & ~dgRowSelect) | dgEditing);
    if (RightBrowser->ToolBarNestedPanel)
        RightBrowser->ToolBarNestedPanel->setVisible(true);
    // Editing in the grid leaves a record pending, so the actions to post and to cancel it are
    // shown.
    RightBrowser->A_PostCurrentRecord->setVisible(true);
    RightBrowser->A_CancelCurrentRecord->setVisible(true);
    const TAbstractDataModule* dm = MainDataModule();
    const TSecurity* sec = dm ? dm->security.get() : nullptr;
    // A move to the left deletes membership rows and a move to the right inserts them, so each
    // direction depends on its own right. Without a security object both are allowed.
    // canMoveRecords checks the same rights again and explains a refusal.
    const bool canDelete = !sec || sec->getRightTableDelete(MembersTable);
    const bool canInsert = !sec || sec->getRightTableInsert(MembersTable);
    A_MoveLeft->setEnabled(canDelete);
    A_MoveAllLeft->setEnabled(canDelete);
    A_MoveRight->setEnabled(canInsert);
    A_MoveAllRight->setEnabled(canInsert);
    if (MasterDataSource)
        m_masterChangeHandler
            = MasterDataSource->OnDataChange.add([this](TDataSource&, TField* field) { MasterDataChange(field); });
}

// A null field means that the row as a whole changed, as when the master moves to another record.
// An edit of a single field passes that field and leaves the lists as they are.
void TSForm_ClenovePristupoveSkupiny::MasterDataChange(TField* field)
{
    // Another group: its code is a literal of the left filter.
    if (!field)
        RefreshDataSets();
}

void TSForm_ClenovePristupoveSkupiny::RefreshDataSets()
{
    // The group's code is a literal of the left filter, read again.
    ApplyLeftStaticFilter();
    // Runs after the filter has been set, so the refresh already works with the code of the
    // current group.
    TAbstractShiftForm::RefreshDataSets();
}

// Gives an empty string when there is no master, its dataset is closed or it has no row.
QString TSForm_ClenovePristupoveSkupiny::groupCode() const
{
    TCustomADODataSet* master = MasterDataSource ? MasterDataSource->DataSet() : nullptr;
    if (!master || !master->Active() || master->IsEmpty())
        return {};
    return master->FieldByName(QStringLiteral("Kod")).AsString();
}

int TSForm_ClenovePristupoveSkupiny::RGLeft_ItemIndex() const
{
    return RB_AktivniLeft->isChecked() ? 1 : 0;
}

// 0 is all, 1 active, 2 inactive. The numbers are stored in the settings and select the filter, so
// they have to keep their meaning.
int TSForm_ClenovePristupoveSkupiny::RGRight_ItemIndex() const
{
    return RB_AktivniRight->isChecked() ? 1 : RB_NeaktivniRight->isChecked() ? 2 : 0;
}

// Joins up to two conditions. With both controls on, the result is the "not exists" part, " and ",
// then the active employment part; with both off it stays empty and the list is not restricted.
void TSForm_ClenovePristupoveSkupiny::getLeftStaticFilter(QString& filter)
{
    filter.clear();
    const QString today = todaySQL();
    if (CB_Neclenove->isChecked()) {
        TAbstractDataModule* dm = MainDataModule();
        // The filter is plain text without parameters, so the code is first turned into an SQL
        // constant for this connection.
        const QString code = DB_VariantToSQLConst(dm ? dm->Connection.get() : nullptr, QVariant(groupCode()), false);
        // Looks for a membership of the same employment in this group by the three key columns.
        // Its validity dates are not examined, so an employment whose membership has already run
        // out still counts as a member and is left out of the list.
        filter = QStringLiteral("(not exists(select * from PrirazeniOsobDoPristSkup R where (R.Kod = ") + code
            + QStringLiteral(")  and (R.RC = PracovniPomer.RC) and (R.OsobniCislo = PracovniPomer.OsobniCislo) and "
                             "(R.DatumNastupu = PracovniPomer.DatumNastupu)))");
    }
    if (RGLeft_ItemIndex() == 1) {
        if (!filter.isEmpty())
            filter += QStringLiteral(" and ");
        filter += activeEmployment(today);
    }
}

// Active and inactive refer to the employment, not to the validity of the membership.
void TSForm_ClenovePristupoveSkupiny::getRightStaticFilter(QString& filter)
{
    filter.clear();
    switch (RGRight_ItemIndex()) {
    case 1:
        filter = QLatin1Char(' ') + activeEmployment(todaySQL());
        break;
    case 2:
        // Negating the whole condition covers both ends: employments that are over and those yet
        // to begin. On 10 May, one starting on 1 June is inactive.
        filter = QStringLiteral(" NOT (") + activeEmployment(todaySQL()) + QLatin1Char(')');
        break;
    default:
        break;
    }
}

void TSForm_ClenovePristupoveSkupiny::CB_NeclenoveClick()
{
    // The last argument is the default and must equal the one used when the constructor reads this
    // key, here true.
    ccf->currentSetBooleanDefault(KeyNeclenove, CB_Neclenove->isChecked(), true);
    ApplyLeftStaticFilter();
}

void TSForm_ClenovePristupoveSkupiny::RGLeftClick()
{
    ccf->currentSetIntegerDefault(KeyLeft, RGLeft_ItemIndex(), 0);
    ApplyLeftStaticFilter();
}

void TSForm_ClenovePristupoveSkupiny::RGRightClick()
{
    ccf->currentSetIntegerDefault(KeyRight, RGRight_ItemIndex(), 0);
    ApplyRightStaticFilter();
}

// Decides whether a move may start. A missing right raises an exception with the table's title,
// while a declined question or a cancelled date dialog returns false. The rights come first, so a
// user without them is not asked anything.
bool TSForm_ClenovePristupoveSkupiny::canMoveRecords(bool onlySelected, bool toLeft)
{
    const TAbstractDataModule* dm = MainDataModule();
    const TSecurity* sec = dm ? dm->security.get() : nullptr;
    if (toLeft && sec && !sec->getRightTableDelete(MembersTable))
        throw Exception(
            Format(QStringLiteral("Na rušení záznamů v tabulce: \"%s\" nemáte právo!"), { membersTitle() }));
    if (!toLeft && sec && !sec->getRightTableInsert(MembersTable))
        throw Exception(
            Format(QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!"), { membersTitle() }));
    const auto* main = dynamic_cast<const TMainDataModule*>(dm);
    // The question is skipped only if the settings are at hand and switch it off; when they cannot
    // be reached, it is asked.
    if (!main || !main->settings || main->settings->PotvrzovatPresunMeziSeznamy()) {
        const QString question = toLeft
            ? (onlySelected ? QStringLiteral("Zrušit označené pracovní poměry ze seznamu členů?")
                            : QStringLiteral("Zrušit všechny pracovní poměry ze seznamu členů?"))
            : (onlySelected ? QStringLiteral("Přidat označené pracovní poměry mezi členy?")
                            : QStringLiteral("Přidat všechny zobrazené pracovní poměry mezi členy?"));
        if (!QuestMsg(question, true))
            return false;
    }
    // Removal needs no dates and is settled here without the dialog. Adding opens it, and OK
    // stores the dates that moveRecordRight then reads for each record it inserts.
    return toLeft || TForm_ClenovePristupoveSkupiny_Datumy::Execute(this);
}

// Inserts one membership, for the current row of the left list, with the master's group code and
// the dates kept by the validity dialog. It does nothing if the list is closed or empty, and
// leaves moving on and refreshing to its caller.
void TSForm_ClenovePristupoveSkupiny::moveRecordRight()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !Q_PracovniPomery->Active() || Q_PracovniPomery->IsEmpty())
        return;
    // Dates are cut to whole days by dayValue. An end of 0 becomes NULL, a membership without an
    // end.
    const QVariantMap values {
        { QStringLiteral("Kod"), groupCode() },
        { QStringLiteral("RC"), Q_PracovniPomery->FieldByName(QStringLiteral("RC")).AsString() },
        { QStringLiteral("OsobniCislo"), Q_PracovniPomery->FieldByName(QStringLiteral("OsobniCislo")).AsString() },
        { QStringLiteral("DatumNastupu"),
            dayValue(Q_PracovniPomery->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()) },
        { QStringLiteral("PlatnostOd"), dayValue(TForm_ClenovePristupoveSkupiny_Datumy::platnostOd()) },
        { QStringLiteral("PlatnostDo"), dayValue(TForm_ClenovePristupoveSkupiny_Datumy::platnostDo()) },
    };
    try {
        dm->ExecuteSQL(QStringLiteral("insert into PrirazeniOsobDoPristSkup (Kod, RC, OsobniCislo, DatumNastupu, "
                                      "PlatnostOd, PlatnostDo) values (:Kod, :RC, :OsobniCislo, :DatumNastupu, "
                                      ":PlatnostOd, :PlatnostDo)"),
            values, SF_ClenovePristupoveSkupinyLogSource, true);
    } catch (const std::exception& e) {
        // The error is shown and goes no further, so the caller is not told that this record
        // failed.
        ErrorMsg(QStringLiteral("Chyba při vkládání pracovního poměru do přístupové skupiny.") + QLatin1Char('\r')
            + QStringLiteral("Chyba ") + ExceptionMessage(e));
    }
}

// Deletes one membership, the current row of the right list, taking its key from that row and not
// from the master.
void TSForm_ClenovePristupoveSkupiny::moveRecordLeft()
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !Q_Clenove->Active() || Q_Clenove->IsEmpty())
        return;
    // PlatnostOd is part of the key because one employment can be in the group for several
    // periods; only the period selected is removed. The dates are bound as whole days, the same
    // form in which moveRecordRight writes them.
    const QVariantMap values {
        { QStringLiteral("Kod"), Q_Clenove->FieldByName(QStringLiteral("Kod")).AsString() },
        { QStringLiteral("RC"), Q_Clenove->FieldByName(QStringLiteral("RC")).AsString() },
        { QStringLiteral("OsobniCislo"), Q_Clenove->FieldByName(QStringLiteral("OsobniCislo")).AsString() },
        { QStringLiteral("DatumNastupu"),
            dayValue(Q_Clenove->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()) },
        { QStringLiteral("PlatnostOd"), dayValue(Q_Clenove->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime()) },
    };
    try {
        dm->ExecuteSQL(QStringLiteral("delete from PrirazeniOsobDoPristSkup where (Kod = :Kod) and (RC = :RC) and "
                                      "(OsobniCislo = :OsobniCislo) and (DatumNastupu = :DatumNastupu) and "
                                      "(PlatnostOd = :PlatnostOd)"),
            values, SF_ClenovePristupoveSkupinyLogSource, true);
    } catch (const std::exception& e) {
        // As with inserting, a failure is reported here and does not reach the caller.
        ErrorMsg(QStringLiteral("Chyba při mazání člena přístupové skupiny.") + QLatin1Char('\r')
            + QStringLiteral("Chyba ") + ExceptionMessage(e));
    }
}

// ---------------------------------------------------------------- the validity dialog

TGConfigurationContainer* TForm_ClenovePristupoveSkupiny_Datumy::settingsContext()
{
    // The dialog and the two static readers all get their container here, which is how the dates
    // reach moveRecordRight. Null means that there are no user settings.
    TAbstractDataModule* dm = MainDataModule();
    if (!dm || !dm->security || !dm->security->userSettingCCF)
        return nullptr;
    return NeedChildContainer(dm->security->userSettingCCF, Context);
}

// Falls back to today when nothing is stored or there are no settings.
TDateTime TForm_ClenovePristupoveSkupiny_Datumy::platnostOd()
{
    const TGConfigurationContainer* c = settingsContext();
    return c ? c->currentGetDateTimeDefault(KeyOd, Date()) : Date();
}

// 0 stands for no end. The state of the check box need not be looked at, since B_OKClick stores 0
// when it is off.
TDateTime TForm_ClenovePristupoveSkupiny_Datumy::platnostDo()
{
    const TGConfigurationContainer* c = settingsContext();
    return c ? c->currentGetDateTimeDefault(KeyDo, 0) : 0;
}

bool TForm_ClenovePristupoveSkupiny_Datumy::Execute(QWidget* AOwner)
{
    std::unique_ptr<TForm_ClenovePristupoveSkupiny_Datumy> form(
        new TForm_ClenovePristupoveSkupiny_Datumy(AOwner, settingsContext()));
    // True only for OK; the form is destroyed on return, and the dates live on in the settings.
    return DialogService().execDialog(form.get(), mrCancel, form->windowTitle()) == mrOk;
}

TForm_ClenovePristupoveSkupiny_Datumy::TForm_ClenovePristupoveSkupiny_Datumy(
    QWidget* AOwner, TGConfigurationContainer* _ccf)
    : TAbstractStatusSavingForm(AOwner, _ccf, QString(), nullptr)
{
    setObjectName(QStringLiteral("Form_ClenovePristupoveSkupiny_Datumy"));
    setWindowTitle(QStringLiteral("Nastavení datumů pro přiřazení do skupiny"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Platnost od"), this), 0, 0);
    DTP_PlatnostOd = new TDateTimePicker(this);
    DTP_PlatnostOd->setObjectName(QStringLiteral("DTP_PlatnostOd"));
    grid->addWidget(DTP_PlatnostOd, 0, 1);
    CB_PlatnostDo = new QCheckBox(QStringLiteral("Platnost do"), this);
    CB_PlatnostDo->setObjectName(QStringLiteral("CB_PlatnostDo"));
    grid->addWidget(CB_PlatnostDo, 1, 0);
    DTP_PlatnostDo = new TDateTimePicker(this);
    DTP_PlatnostDo->setObjectName(QStringLiteral("DTP_PlatnostDo"));
    grid->addWidget(DTP_PlatnostDo, 1, 1);
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    buttons->addWidget(B_OK);
    B_Storno = new QPushButton(QStringLiteral("Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    buttons->addWidget(B_Storno);
    layout->addLayout(buttons);

    const TDateTime today = Date();
    const TGConfigurationContainer* c = ccf;
    const TDateTime od = c ? c->currentGetDateTimeDefault(KeyOd, today) : today;
    const TDateTime doDne = c ? c->currentGetDateTimeDefault(KeyDo, 0) : 0;
    DTP_PlatnostOd->setDate(DateOf(od == 0 ? today : od));
    // A stored 0 is no date to show, so the picker starts at today; the check box below decides
    // whether the date applies.
    DTP_PlatnostDo->setDate(DateOf(doDne == 0 ? today : doDne));
    // The check box has its own key, because the end date alone could not tell it apart from a
    // value never stored.
    CB_PlatnostDo->setChecked(c && c->currentGetBooleanDefault(KeyCheckDo, false));
    DTP_PlatnostDo->setEnabled(CB_PlatnostDo->isChecked());

    connect(CB_PlatnostDo, &QCheckBox::clicked, this, [this] { CB_PlatnostDoClick(); });
    // The dates are stored before the dialog closes, as the move that follows reads them as soon
    // as Execute returns.
    connect(B_OK, &QPushButton::clicked, this, [this] {
        B_OKClick();
        done(mrOk);
    });
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// The choice is remembered at the click, without waiting for OK. The stored end date changes only
// in B_OKClick.
void TForm_ClenovePristupoveSkupiny_Datumy::CB_PlatnostDoClick()
{
    DTP_PlatnostDo->setEnabled(CB_PlatnostDo->isChecked());
    if (ccf)
        ccf->currentSetBooleanDefault(KeyCheckDo, CB_PlatnostDo->isChecked(), false);
}

void TForm_ClenovePristupoveSkupiny_Datumy::B_OKClick()
{
    if (!ccf)
        return;
    ccf->currentSetDateTimeDefault(KeyOd, EncodeDateTime(DTP_PlatnostOd->date()), Date());
    // With the box off 0 is stored, which ends up as NULL in PlatnostDo; with it on and 31
    // December picked, that day is stored.
    ccf->currentSetDateTimeDefault(
        KeyDo, CB_PlatnostDo->isChecked() ? EncodeDateTime(DTP_PlatnostDo->date()) : TDateTime(0), 0);
}
