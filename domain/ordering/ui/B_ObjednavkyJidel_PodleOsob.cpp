/*
 * Turns the inherited list of employments into a starting point for ordering meals. The
 * constructor reworks the grid's menu, and CreateCustom enables the edit action so that a
 * double-click gets through. Both ways lead to editRecord, which hands the key of the current row
 * (rc, osobniCislo, datumNastupu) to a modal ordering form. FormShow releases the script manager
 * that the ordering forms share.
 */
#include "domain/ordering/ui/B_ObjednavkyJidel_PodleOsob.h"

#include "client/mainDM.h"
#include "domain/ordering/ui/F_Objednavani.h"
#include "domain/ordering/ui/MealsCommon.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>

TCSB_ObjednavkyJidel_PodleOsob::TCSB_ObjednavkyJidel_PodleOsob(
    QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _IDParameter, void* _extraData)
    : TPrehledPracovnichPomeruBrowser(AOwner, _ccf, _IDParameter, _extraData)
{
    setWindowTitle(listCaption());
    HelpContext = 16400;
    L_Informace = new QLabel(
        QStringLiteral("Zobrazení formuláře pro objednání jídel provedete dvojklikem na dané osobě"), this);
    L_Informace->setObjectName(QStringLiteral("L_Informace"));
    L_Informace->setMargin(4);
    // Inserting at the grid's own index pushes the grid down, so the hint stands directly above
    // it. With another kind of layout the label stays a child of the browser without a place in
    // it.
    if (auto* box = qobject_cast<QBoxLayout*>(DBGrid->parentWidget()->layout()))
        box->insertWidget(box->indexOf(DBGrid), L_Informace);
    // The grid's menu orders only.
    for (QAction* a : { A_NewRecord, A_NewRecordFromCopy, A_EditRecord, A_DeleteRecord })
        PopupMenuDBGrid->removeAction(a);
    A_ObjednatJidlo = new QAction(QStringLiteral("Objednat jídlo..."), this);
    A_ObjednatJidlo->setObjectName(QStringLiteral("A_ObjednatJidlo"));
    connect(A_ObjednatJidlo, &QAction::triggered, this, [this] { mealsui::RunGuarded([this] { editRecord(); }); });
    // On an empty menu value(0) yields null, and insertAction then appends instead of inserting.
    PopupMenuDBGrid->insertAction(PopupMenuDBGrid->actions().value(0), A_ObjednatJidlo);
}

TCSB_ObjednavkyJidel_PodleOsob::~TCSB_ObjednavkyJidel_PodleOsob() = default;

QString TCSB_ObjednavkyJidel_PodleOsob::listCaption() const
{
    return QStringLiteral("Individuální objednávky osob");
}

void TCSB_ObjednavkyJidel_PodleOsob::CreateCustom()
{
    TPrehledPracovnichPomeruBrowser::CreateCustom();
    setWindowTitle(listCaption());
    // The double-click goes through the edit action, which orders here.
    A_EditRecord->setEnabled(true);
}

void TCSB_ObjednavkyJidel_PodleOsob::editRecord()
{
    TCustomADODataSet* ds = mainDataSet();
    TMainDataModule* dm = MainDM();
    // The double-click can arrive with no current row, and without one there is no employment to
    // order for.
    if (!ds || !ds->Active() || ds->IsEmpty() || !dm)
        return;
    // Without settings both values fall back to 0.
    const int inactivity = dm->settings ? dm->settings->inactivityTime_TouchScreen() : 0;
    const int rows = dm->settings ? dm->settings->typVyskyRadku_TouchScreen() : 0;
    std::unique_ptr<TObjednavaniForm> form = TObjednavaniForm::CreateCustom(this, dm->Connection.get(), ccf,
        ds->FieldByName(QStringLiteral("rc")).AsString(), ds->FieldByName(QStringLiteral("osobniCislo")).AsString(),
        ds->FieldByName(QStringLiteral("datumNastupu")).AsDateTime(), inactivity, rows, false);
    // Modal: the form lives until the dialog ends and is destroyed on return.
    DialogService().execDialog(form.get(), mrCancel, form->windowTitle());
}

void TCSB_ObjednavkyJidel_PodleOsob::FormShow()
{
    TPrehledPracovnichPomeruBrowser::FormShow();
    // The next ordering form registers the script events afresh.
    TObjednavaniForm::FreeScriptManager();
}
