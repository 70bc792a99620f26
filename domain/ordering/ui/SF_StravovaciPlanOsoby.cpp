/*
 * Assigns shared meal plans to a working relation, and takes them away again, by writing rows of
 * StravovaciPlanOsoby directly. The left list is a read-only query over StravovaciPlan, and the
 * relation itself is the current row of the master data source. canMoveRecords answers whether a
 * move may go ahead; moveRecordRight inserts and moveRecordLeft deletes, and both check the right
 * once more for themselves. An insert also needs the canteen that RefektaStravnika finds. Neither
 * move reloads the lists itself.
 */
#include "domain/ordering/ui/SF_StravovaciPlanOsoby.h"

#include "client/mainDM.h"
#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "domain/ordering/ui/BI_StravovaciPlanOsoby.h"
#include "domain/ordering/ui/F_StravovaciPlan.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "frame/ADModule.h"
#include "frame/BoundSQL.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/os/Translation.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

#include <cmath>

namespace {

// Used for the rights and the title only; the INSERT and DELETE below spell the table name out
// themselves, so a rename has to reach them too.
const QString kTable = QStringLiteral("StravovaciPlanOsoby");

// Falls back to the raw table name when there is no module, no structure or no title, so a refusal
// message can still name the table.
QString tableTitle()
{
    TAbstractDataModule* dm = MainDataModule();
    if (dm && dm->structure) {
        const QString title = dm->structure->getTableTitle(kTable);
        if (!title.isEmpty())
            return title;
    }
    return kTable;
}

// Null when there is no main module or no security object. The callers take null as every right
// granted, so a new caller has to test for it as well. The module keeps ownership.
const TSecurity* security()
{
    TAbstractDataModule* dm = MainDataModule();
    return dm ? dm->security.get() : nullptr;
}

// Throws instead of returning a flag: moveRecordRight thus stops before any SQL, while
// canMoveRecords catches the exception and turns it into a shown refusal.
void checkInsertRight()
{
    if (const TSecurity* sec = security(); sec && !sec->getRightTableInsert(kTable))
        throw Exception(
            Format(_(QStringLiteral("Na vkládání nových záznamů do tabulky: \"%s\" nemáte právo!")), { tableTitle() }));
}

void checkDeleteRight()
{
    if (const TSecurity* sec = security(); sec && !sec->getRightTableDelete(kTable))
        throw Exception(
            Format(_(QStringLiteral("Na rušení záznamů v tabulce: \"%s\" nemáte právo!")), { tableTitle() }));
}

// Midnight of the current day, with floor cutting off any time of day: 45357.6 becomes 45357. The
// validity limits are compared with this value, so a time left in it would end a membership dated
// until today some hours too early.
QDateTime today()
{
    return QDateTimeFromDateTime(std::floor(Date()));
}

} // namespace

TSForm_StravovaciPlanOsoby::TSForm_StravovaciPlanOsoby(
    QWidget* AOwner, TGConfigurationContainer* _ccf, TDataSource* AMasterDataSource)
    : TAbstractShiftForm(AOwner, _ccf, AMasterDataSource)
{
    setWindowTitle(QStringLiteral("Stravovací plán osoby"));
    P_Nevybrane->setText(QStringLiteral("Dostupné plány"));
    P_Vybrane->setText(QStringLiteral("Přiřazené plány"));
    // The moves work on one current row, so moving everything is not offered. The actions are
    // disabled as well, because hiding a button does not disable its action.
    B_MoveAllLeft->hide();
    B_MoveAllRight->hide();
    A_MoveAllLeft->setEnabled(false);
    A_MoveAllRight->setEnabled(false);

    Q_Neprirazene = createDataSet<TADOQuery>(QStringLiteral("Q_Neprirazene"));
    if (TAbstractDataModule* dm = MainDataModule())
        Q_Neprirazene->setConnection(dm->Connection.get());
    Q_Neprirazene->LockType = ltReadOnly;
    // Plans with another value of Individualni never reach the left list and so cannot be assigned
    // from here.
    Q_Neprirazene->SQL().setText(QStringLiteral("SELECT * FROM StravovaciPlan WHERE Individualni = 0"));
    LeftDataSource->setDataSet(Q_Neprirazene);
}

TSForm_StravovaciPlanOsoby::~TSForm_StravovaciPlanOsoby() = default;

void TSForm_StravovaciPlanOsoby::CreateCustom()
{
    // The base goes first: the lines below use both browsers without a null check, so they have to
    // exist by then.
    TAbstractShiftForm::CreateCustom();
    LeftBrowser->DBGrid->setReadOnly(true);
    // Multiple selection is switched off because moveRecordRight reads just the current row of
    // Q_Neprirazene; further selected rows would be left out.
    LeftBrowser->DBGrid->setOptions((LeftBrowser->DBGrid->Options() | dgRowSelect) & ~(dgIndicator | dgMultiSelect));
    LeftBrowser->A_PostCurrentRecord->setVisible(false);
    LeftBrowser->A_CancelCurrentRecord->setVisible(false);
    RightBrowser->A_PostCurrentRecord->setVisible(true);
    RightBrowser->A_CancelCurrentRecord->setVisible(true);
    const TSecurity* sec = security();
    // Moving right adds a row and moving left deletes one, hence the two different rights. They
    // are read once here, and the moves check them again when they run.
    A_MoveRight->setEnabled(!sec || sec->getRightTableInsert(kTable));
    A_MoveLeft->setEnabled(!sec || sec->getRightTableDelete(kTable));
}

TShiftBrowserClass TSForm_StravovaciPlanOsoby::getRightBrowserClass()
{
    return TShiftBrowserClass::of<TStravovaciPlanOsobyBrowser>();
}

TBrowserFormClass TSForm_StravovaciPlanOsoby::getLeftBrowserExtraData()
{
    return TBrowserFormClass::of<TStravovaciPlanFormular>();
}

// The first argument is ignored, since a move takes one plan either way. The right is checked
// before the question, so a user without it is not asked to confirm. With no settings at hand
// there is no question and the move is allowed.
bool TSForm_StravovaciPlanOsoby::canMoveRecords(bool, bool toLeft)
{
    // A refused right is this move's answer, shown to the user: nothing
    // leaves the action's handler.
    try {
        toLeft ? checkDeleteRight() : checkInsertRight();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
        return false;
    }
    const TMainDataModule* main = MainDM();
    if (main && main->settings && main->settings->PotvrzovatPresunMeziSeznamy()) {
        if (toLeft)
            return QuestMsg(_(QStringLiteral("Opravdu chcete strávníkovi odebrat vybraný stravovací plán?")), false);
        return QuestMsg(_(QStringLiteral("Opravdu chcete strávníkovi přiřadit vybraný stravovací plán?")), true);
    }
    return true;
}

// Runs a fresh query at each call, for the master row's RC, OsobniCislo and DatumNastupu. Without
// a module or a current master row the answer is empty, which moveRecordRight reports as a missing
// canteen.
QString TSForm_StravovaciPlanOsoby::RefektaStravnika() const
{
    TAbstractDataModule* dm = MainDataModule();
    TCustomADODataSet* relation = MasterDataSource ? MasterDataSource->DataSet() : nullptr;
    if (!dm || !relation || !relation->Active() || relation->IsEmpty())
        return {};
    TADOQuery q(QStringLiteral("Q_RefektaStravnika"));
    q.setConnection(dm->Connection.get());
    q.LockType = ltReadOnly;
    // Both limits are inclusive and a NULL end means open: a membership from 1 to 6 March counts
    // on the 6th but not on the 7th. MIN gives one row even when nothing matches, so a missing
    // canteen arrives as a NULL in Refekta and not as an empty result.
    q.SQL().setText(QStringLiteral(
        "SELECT MIN(Rozdeleni) AS Refekta FROM RozdeleniOsob WHERE (KodTypuRozdeleni = 8) AND (RC = :RC) AND "
        "(OsobniCislo = :OsobniCislo) AND (DatumNastupu = :DatumNastupu) AND (PlatnostOd <= :Dnes) AND "
        "((PlatnostDo >= :Dnes2) OR (PlatnostDo IS NULL))"));
    TParameters& p = q.Parameters();
    p.ParamByName(QStringLiteral("RC")).Value = relation->FieldByName(QStringLiteral("RC")).AsString();
    p.ParamByName(QStringLiteral("OsobniCislo")).Value = relation->FieldByName(QStringLiteral("OsobniCislo")).AsString();
    p.ParamByName(QStringLiteral("DatumNastupu")).Value
        = QDateTimeFromDateTime(relation->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime());
    p.ParamByName(QStringLiteral("Dnes")).Value = today();
    p.ParamByName(QStringLiteral("Dnes2")).Value = today();
    q.Open();
    return q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("Refekta")).AsString();
}

// A refused right and a missing canteen leave as exceptions; only a failing INSERT is caught and
// shown here. With no relation or no plan to take, it returns silently.
void TSForm_StravovaciPlanOsoby::moveRecordRight()
{
    checkInsertRight();
    TMainDataModule* dm = MainDM();
    TCustomADODataSet* relation = MasterDataSource ? MasterDataSource->DataSet() : nullptr;
    if (!dm || !relation || !relation->Active() || relation->IsEmpty() || Q_Neprirazene->IsEmpty())
        return;
    const QString refekta = RefektaStravnika();
    if (refekta.isEmpty())
        throw Exception(_(QStringLiteral("Chyba! Strávník není přiřazen v žádné refektě!")));
    // The assignment starts today and, with PlatnostDo NULL in the statement, has no end. The
    // literal 8 there is the same KodTypuRozdeleni by which RefektaStravnika looked up the code,
    // so the two have to change together.
    const QVariantMap values {
        { QStringLiteral("RC"), relation->FieldByName(QStringLiteral("RC")).AsString() },
        { QStringLiteral("OsobniCislo"), relation->FieldByName(QStringLiteral("OsobniCislo")).AsString() },
        { QStringLiteral("DatumNastupu"),
            QDateTimeFromDateTime(relation->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()) },
        { QStringLiteral("PlatnostOd"), today() },
        { QStringLiteral("IdPlanu"), Q_Neprirazene->FieldByName(QStringLiteral("Id")).AsInteger() },
        { QStringLiteral("KodRefekty"), refekta },
    };
    try {
        ExecuteSQL(*dm,
            QStringLiteral("INSERT INTO StravovaciPlanOsoby (RC, OsobniCislo, DatumNastupu, PlatnostOd, PlatnostDo, "
                           "IdPlanu, KodTypuRozdeleni, KodRefekty) VALUES (:RC, :OsobniCislo, :DatumNastupu, "
                           ":PlatnostOd, NULL, :IdPlanu, 8, :KodRefekty)"),
            values, QStringLiteral("Přiřazen stravovací plán osobě"), true);
    } catch (const std::exception& e) {
        // The error ends here: the caller gets a normal return after a failed insert too.
        ErrorMsg(_(QStringLiteral("Chyba při přiřazení stravovacího plánu osobě!")) + QStringLiteral("\r\n")
            + QString::fromUtf8(e.what()));
    }
}

void TSForm_StravovaciPlanOsoby::moveRecordLeft()
{
    checkDeleteRight();
    TMainDataModule* dm = MainDM();
    TCustomADODataSet* assigned = RightBrowser ? RightBrowser->mainDataSet() : nullptr;
    if (!dm || !assigned || !assigned->Active() || assigned->IsEmpty())
        return;
    // The key comes from the assigned row, not from the master. PlatnostOd is needed because one
    // relation can hold plans with different first days; it is compared for equality, so it must
    // be passed on exactly as read.
    const QVariantMap values {
        { QStringLiteral("RC"), assigned->FieldByName(QStringLiteral("RC")).AsString() },
        { QStringLiteral("OsobniCislo"), assigned->FieldByName(QStringLiteral("OsobniCislo")).AsString() },
        { QStringLiteral("DatumNastupu"),
            QDateTimeFromDateTime(assigned->FieldByName(QStringLiteral("DatumNastupu")).AsDateTime()) },
        { QStringLiteral("PlatnostOd"),
            QDateTimeFromDateTime(assigned->FieldByName(QStringLiteral("PlatnostOd")).AsDateTime()) },
    };
    try {
        ExecuteSQL(*dm,
            QStringLiteral("DELETE FROM StravovaciPlanOsoby WHERE (RC = :RC) AND (OsobniCislo = :OsobniCislo) AND "
                           "(DatumNastupu = :DatumNastupu) AND (PlatnostOd = :PlatnostOd)"),
            values, QStringLiteral("Zrušeno přiřazení stravovacího plánu osobě"), true);
    } catch (const std::exception& e) {
        ErrorMsg(_(QStringLiteral("Chyba při rušení přiřazení plánu osobě!")) + QStringLiteral("\r\n")
            + QString::fromUtf8(e.what()));
    }
}
