/*
 * Gives a medium to a person and takes it back by moving rows between two lists. The constructor
 * builds the left query and its active/ended switch; getLeftStaticFilter() turns the stored switch
 * into a condition, so a new choice must be stored before the filter is applied. The single and
 * the selected moves end in assign() or remove(), which ask for confirmation, read the key from
 * the current row of one list, hand it to TForm_PrirazeneIDMedium and refresh the data sets. Table
 * rights go through right(), for the buttons and again before an assignment.
 */
#include "terminals/ui/SF_Karta_Osoby.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBGrids.h"
#include "terminals/ui/F_PrirazeniKarty.h"
#include "terminals/ui/SB_PrirazeniKarty.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("PrirazeniKarty");
const QString kRadioGroupLeft = QStringLiteral("RadioGroupLeft_ItemIndex");

// Null when there is no main data module or it is not a TMainDataModule. Callers have to test for
// it; those below then ask for confirmation as if the setting were on.
const TRefektaApplicationSettings* settings()
{
    const auto* dm = dynamic_cast<TMainDataModule*>(MainDataModule());
    return dm ? dm->settings.get() : nullptr;
}

QString tableTitle()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm && dm->structure ? dm->structure->getTableTitle(kTable) : kTable;
}

// A NULL date becomes 0, so callers can pass the result on without testing the field first.
TDateTime fieldDate(const TField& f)
{
    return f.IsNull() ? 0 : f.AsDateTime();
}

// The caller picks the right by passing a TSecurity member function, so one helper serves insert
// and delete. Without a data module or security object there is nothing to ask and the answer is
// yes.
bool right(bool (TSecurity::*check)(const QString&) const)
{
    TAbstractDataModule* dm = MainDataModule();
    return !dm || !dm->security || (dm->security.get()->*check)(kTable);
}

} // namespace

TSForm_OsobyKIdMediu::TSForm_OsobyKIdMediu(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource)
    : TAbstractShiftForm(AOwner, _ccf, AMasterDataSource)
{
    P_Nevybrane->setText(_(QStringLiteral("Osoby bez ID média")));
    P_Vybrane->setText(_(QStringLiteral("Osoby s přiřazeným ID médiem")));
    // Moving everything is not offered: the overrides for it are empty. The actions are disabled
    // as well, because hiding a button does not stop its action from being triggered another way.
    B_MoveAllLeft->hide();
    B_MoveAllRight->hide();
    A_MoveAllLeft->setEnabled(false);
    A_MoveAllRight->setEnabled(false);

    RadioGroupLeftPanel = new QFrame(LeftPanel);
    RadioGroupLeftPanel->setObjectName(QStringLiteral("RadioGroupLeftPanel"));
    auto* row = new QHBoxLayout(RadioGroupLeftPanel);
    row->setContentsMargins(2, 2, 2, 2);
    RadioGroupLeft = new QButtonGroup(RadioGroupLeftPanel);
    RB_Aktivni = new QRadioButton(_(QStringLiteral("Aktivní")), RadioGroupLeftPanel);
    RB_Aktivni->setObjectName(QStringLiteral("RB_Aktivni"));
    RB_Neaktivni = new QRadioButton(_(QStringLiteral("Neaktivní")), RadioGroupLeftPanel);
    RB_Neaktivni->setObjectName(QStringLiteral("RB_Neaktivni"));
    RadioGroupLeft->addButton(RB_Aktivni, 0);
    RadioGroupLeft->addButton(RB_Neaktivni, 1);
    row->addWidget(RB_Aktivni);
    row->addWidget(RB_Neaktivni);
    row->addStretch(1);
    (RadioGroupLeftItemIndex() == 1 ? RB_Neaktivni : RB_Aktivni)->setChecked(true);
    if (auto* layout = qobject_cast<QVBoxLayout*>(LeftPanel->layout()))
        layout->insertWidget(1, RadioGroupLeftPanel);
    // idClicked reports the user's clicks, not setChecked(), so checking the initial button above
    // neither writes the configuration nor reapplies the filter.
    connect(RadioGroupLeft, &QButtonGroup::idClicked, this, [this] { RadioGroupLeftClick(); });

    // m_free owns the query; Q_OsobyBezKarty is a plain alias of it and must not be deleted.
    m_free = std::make_unique<TADOQuery>(QStringLiteral("Q_OsobyBezKarty"));
    Q_OsobyBezKarty = m_free.get();
    Q_OsobyBezKarty->LockType = ltReadOnly;
    if (TAbstractDataModule* dm = MainDataModule()) {
        Q_OsobyBezKarty->setConnection(dm->Connection.get());
        Q_OsobyBezKarty->SQL().setText(
            QStringLiteral("select PracovniPomer.RC, Osoba.Titul, Osoba.Jmeno, Osoba.Prijmeni, "
                           "PracovniPomer.OsobniCislo, PracovniPomer.DatumNastupu\n"
                           "from PracovniPomer left join Osoba on (Osoba.RC = PracovniPomer.RC)"));
        // The field objects are asked for while the query is still closed, so that the labels
        // below have something to be set on. A field that is not found is skipped by the loop.
        dm->createPersistentFields(*Q_OsobyBezKarty, false);
    }
    const struct {
        const char* field;
        const char* label;
    } labels[] = { { "OsobniCislo", "Os. číslo" }, { "DatumNastupu", "Nástup" } };
    for (const auto& l : labels)
        if (TField* f = Q_OsobyBezKarty->FindField(QString::fromLatin1(l.field)))
            f->setDisplayLabel(_(QString::fromUtf8(l.label)));
    LeftDataSource->setDataSet(Q_OsobyBezKarty);
}

TSForm_OsobyKIdMediu::~TSForm_OsobyKIdMediu()
{
    // Members are destroyed before the base class, so the query goes while the inherited
    // LeftDataSource still exists. It is closed first, while both are whole.
    if (Q_OsobyBezKarty)
        Q_OsobyBezKarty->Close();
}

void TSForm_OsobyKIdMediu::CreateCustom()
{
    TAbstractShiftForm::CreateCustom();
    // Comes after the base's own step, so that the rights have the last word on the move actions.
    adjustMoveActions();
}

// Reads the stored choice, not the buttons, so the constructor can use it to decide which button
// to check. No configuration or no stored value means 0.
int TSForm_OsobyKIdMediu::RadioGroupLeftItemIndex() const
{
    return ccf ? ccf->currentGetIntegerDefault(kRadioGroupLeft, 0) : 0;
}

// Null when there is no right browser or it is of another class, so callers must test the result.
TCSBI_PrirazeniKarty* TSForm_OsobyKIdMediu::assignments() const
{
    return qobject_cast<TCSBI_PrirazeniKarty*>(RightBrowser);
}

TShiftBrowserClass TSForm_OsobyKIdMediu::getRightBrowserClass()
{
    return TCSBI_PrirazeniKarty::shiftBrowserClass();
}

TBrowserFormClass TSForm_OsobyKIdMediu::getRightBrowserExtraData()
{
    // The name has to match the one registerTerminalClasses() registers the form under.
    return RegisteredBrowserFormClass(QStringLiteral("TForm_PrirazeneIDMedium"));
}

TAbstractNestedShiftBrowser* TSForm_OsobyKIdMediu::createLeftBrowser()
{
    TAbstractNestedShiftBrowser* browser = TAbstractShiftForm::createLeftBrowser();
    TDBGrid* grid = browser->DBGrid;
    grid->setReadOnly(true);
    // assign() reads only the current row, so one whole row is selected at a time. The mask clears
    // dgMultiSelect and leaves the other options as the base set them.
    grid->setOptions((grid->Options() | dgRowSelect | dgAlwaysShowSelection) & ~TDBGridOptions(dgMultiSelect));
    return browser;
}

void TSForm_OsobyKIdMediu::getLeftStaticFilter(QString& filter)
{
    TAbstractDataModule* dm = MainDataModule();
    if (!dm) {
        filter.clear();
        return;
    }
    // Every condition compares with this one day. With today 10 May, a medium returned on 10 May
    // is no longer held and its person is listed, while a return date of 11 May still hides them.
    // A relation ending on 10 May counts as active, one ending on 9 May as ended; one that starts
    // on 11 May and has no end date appears under neither choice.
    const QString D = dm->dateTimeToSQLConst(Date(), false);
    // Held today: an assignment not returned by today, whatever its start.
    filter = QStringLiteral("(not exists (select P.KodKarty from PrirazeniKarty P where (P.RC = PracovniPomer.RC) and "
                            "(P.OsobniCislo = PracovniPomer.OsobniCislo) and (P.DatumNastupu = "
                            "PracovniPomer.DatumNastupu) and ((P.DatumVraceni is null) or (P.DatumVraceni > %1))))")
                 .arg(D);
    if (RadioGroupLeftItemIndex() == 1)
        filter += QStringLiteral(" and (PracovniPomer.DatumUkonceni < %1)").arg(D);
    else
        filter += QStringLiteral(" and (PracovniPomer.DatumNastupu <= %1) and ((PracovniPomer.DatumUkonceni is null) "
                                 "or (PracovniPomer.DatumUkonceni >= %1))")
                      .arg(D);
}

void TSForm_OsobyKIdMediu::RadioGroupLeftClick()
{
    // Stored before the filter is applied, because getLeftStaticFilter() reads the index from the
    // configuration. checkedId() is -1 when no button is checked, which qMax() turns into 0.
    if (ccf)
        ccf->currentSetIntegerDefault(kRadioGroupLeft, qMax(0, RadioGroupLeft->checkedId()), 0);
    ApplyLeftStaticFilter();
}

void TSForm_OsobyKIdMediu::adjustMoveActions()
{
    const bool insert = right(&TSecurity::getRightTableInsert);
    const bool del = right(&TSecurity::getRightTableDelete);
    A_MoveRight->setEnabled(insert);
    B_MoveRight->setEnabled(insert);
    A_MoveLeft->setEnabled(del);
    B_MoveLeft->setEnabled(del);
}

void TSForm_OsobyKIdMediu::moveRecordLeft()
{
    remove();
}

void TSForm_OsobyKIdMediu::moveRecordRight()
{
    assign();
}

void TSForm_OsobyKIdMediu::MoveSelectedRecordsLeft()
{
    // remove() refreshes at its end, which an exception skips. The data sets are refreshed here
    // instead, and the error still goes on to the caller.
    try {
        remove();
    } catch (...) {
        RefreshDataSets();
        throw;
    }
}

void TSForm_OsobyKIdMediu::MoveSelectedRecordsRight()
{
    try {
        assign();
    } catch (...) {
        RefreshDataSets();
        throw;
    }
}

void TSForm_OsobyKIdMediu::assign()
{
    // A row still being edited on the right is posted first, so the tests below and the final
    // refresh come after it.
    if (RightBrowser)
        RightBrowser->postCurrentRecord();
    // The buttons are already disabled without this right; the test is repeated because the move
    // methods can also be called without them.
    if (!right(&TSecurity::getRightTableInsert))
        throw Exception(
            Format(_(QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!")), { tableTitle() }));
    TCSBI_PrirazeniKarty* held = assignments();
    // The assignment helper tests no rule: a medium held now goes to nobody else.
    if (held && held->JePrirazenaNejakaKarta())
        return;
    // The question is skipped only when the settings exist and switch it off. A refusal returns
    // before anything is assigned.
    const TRefektaApplicationSettings* s = settings();
    if ((!s || s->PotvrzovatPresunMeziSeznamy())
        && !QuestMsg(_(QStringLiteral("Přiřadit vybranému zaměstnanci ID médium?"))))
        return;
    TCustomADODataSet* free = LeftBrowser ? LeftBrowser->mainDataSet() : nullptr;
    const QString card = held ? held->masterKod() : QString();
    // With no row on the left nothing is assigned, but the refresh still runs. The assignment
    // starts today.
    if (free && free->Active() && !free->IsEmpty())
        TForm_PrirazeneIDMedium::AddID(free->FieldByName(QStringLiteral("RC")).AsString(),
            free->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
            fieldDate(free->FieldByName(QStringLiteral("DatumNastupu"))), card, Date());
    RefreshDataSets();
}

void TSForm_OsobyKIdMediu::remove()
{
    const TRefektaApplicationSettings* s = settings();
    if ((!s || s->PotvrzovatPresunMeziSeznamy())
        && !QuestMsg(_(QStringLiteral("Odebrat vybranému zaměstnanci ID médium?"))))
        return;
    TCustomADODataSet* rows = RightBrowser ? RightBrowser->mainDataSet() : nullptr;
    // The allocation date goes along with the relation and the medium, because one relation can
    // have held the same medium more than once and only the date tells those rows apart.
    if (rows && rows->Active() && !rows->IsEmpty())
        TForm_PrirazeneIDMedium::RemoveID(rows->FieldByName(QStringLiteral("RC")).AsString(),
            rows->FieldByName(QStringLiteral("OsobniCislo")).AsString(),
            fieldDate(rows->FieldByName(QStringLiteral("DatumNastupu"))),
            rows->FieldByName(QStringLiteral("KodKarty")).AsString(),
            fieldDate(rows->FieldByName(QStringLiteral("DatumPrideleni"))));
    RefreshDataSets();
}
