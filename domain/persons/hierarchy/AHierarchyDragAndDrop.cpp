/*
 * Asks the user whether to move only the current grid record or all selected ones to another tree
 * node, then runs the move through a callback supplied by the caller. The class wrapper creates
 * the form, hands it the callback, has it list the records and runs it modally. The moves happen
 * on OK while the dialog is still open, and it closes with mrOk only if no exception comes out of
 * them. Listing and moving both walk the grid's own dataset, so its cursor is shared state and its
 * controls are switched off during the walks.
 */
#include "domain/persons/hierarchy/AHierarchyDragAndDrop.h"

#include "foundation/Exceptions.h"
#include "foundation/ui/GMessags.h"
#include "frame/DBMover.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DialogService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString MoveErrorText = QStringLiteral("Došlo k chybě při přesouvání záznamu");

// The grid's dataset shows nothing of the walk; the controls come back
// however the walk ends.
struct ControlsOff {
    TCustomADODataSet* ds;
    // A null dataset is accepted and makes both ends do nothing. Guards nest here: the one in the
    // wrapper's ShowDragAndDropForm is still held while listSelectedRecords takes its own.
    explicit ControlsOff(TCustomADODataSet* d)
        : ds(d)
    {
        if (ds)
            ds->DisableControls();
    }
    ~ControlsOff()
    {
        if (ds)
            ds->EnableControls();
    }
    // A copy would call EnableControls a second time for a single DisableControls.
    ControlsOff(const ControlsOff&) = delete;
    ControlsOff& operator=(const ControlsOff&) = delete;
};

} // namespace

bool THierarchyDragAndDropFormClass::ShowDragAndDropForm(QWidget* owner, TCustomADODataSet* dataSet, TDBGrid* grid,
    THierarchyListItem* oldItem, THierarchyListItem* newItem,
    const THierarchyDragAndDropEvent& ProceedRecordEvent) const
{
    // Without a creation function the result is the same as a cancelled dialog.
    if (!create)
        return false;
    // Declared before the form, so the form is destroyed first and the controls come back last.
    ControlsOff off(dataSet);
    std::unique_ptr<THierarchyDragAndDropForm> form(create(owner, dataSet, grid, oldItem, newItem));
    // Has to be set before the dialog runs, because proceedRecord skips an empty callback silently
    // and OK would still end with mrOk.
    form->fProceedRecordEvent = ProceedRecordEvent;
    form->FormShowRecords();
    // True means the move was confirmed. In a move of several records, some may have failed and
    // been reported to the user already.
    return DialogService().execDialog(form.get(), mrCancel, form->windowTitle()) == mrOk;
}

bool THierarchyDragAndDropForm::ShowDragAndDropForm(QWidget* owner, TCustomADODataSet* dataSet, TDBGrid* grid,
    THierarchyListItem* oldItem, THierarchyListItem* newItem, const THierarchyDragAndDropEvent& ProceedRecordEvent)
{
    return THierarchyDragAndDropFormClass::of<THierarchyDragAndDropForm>().ShowDragAndDropForm(
        owner, dataSet, grid, oldItem, newItem, ProceedRecordEvent);
}

// Only builds the widgets. The memo stays empty and the checked choice is provisional until
// FormShowRecords runs.
THierarchyDragAndDropForm::THierarchyDragAndDropForm(
    QWidget* owner, TCustomADODataSet* dataSet, TDBGrid* grid, THierarchyListItem* oldItem, THierarchyListItem* newItem)
    : TAbstractForm(owner)
    , fDataSet(dataSet)
    , fGrid(grid)
    , fOldItem(oldItem)
    , fNewItem(newItem)
{
    setObjectName(QStringLiteral("HierarchyDragAndDropForm"));
    setWindowTitle(QStringLiteral("Přesun záznamů"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Zvolte akci, kterou chcete provést:"), this));
    RB_AllSelected = new QRadioButton(QStringLiteral("Přesunout všechny vybrané záznamy"), this);
    RB_AllSelected->setObjectName(QStringLiteral("RB_AllSelected"));
    RB_AllSelected->setChecked(true);
    layout->addWidget(RB_AllSelected);
    RB_CurrentOnly = new QRadioButton(QStringLiteral("Přesunout pouze aktuální záznam"), this);
    RB_CurrentOnly->setObjectName(QStringLiteral("RB_CurrentOnly"));
    layout->addWidget(RB_CurrentOnly);
    RecordsMemo = new QPlainTextEdit(this);
    RecordsMemo->setObjectName(QStringLiteral("RecordsMemo"));
    RecordsMemo->setReadOnly(true);
    RecordsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(RecordsMemo, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    buttons->addWidget(B_OK);
    B_Storno = new QPushButton(QStringLiteral("Storno"), this);
    B_Storno->setObjectName(QStringLiteral("B_Storno"));
    buttons->addWidget(B_Storno);
    buttons->addStretch();
    layout->addLayout(buttons);
    resize(520, 320);
    connect(B_OK, &QPushButton::clicked, this, [this] { B_OKClick(); });
    connect(B_Storno, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

THierarchyDragAndDropForm::~THierarchyDragAndDropForm() = default;

// A missing grid counts as no selection, which leaves only the single-record choice.
int THierarchyDragAndDropForm::selectedCount() const
{
    return fGrid ? fGrid->SelectedRows().Count() : 0;
}

void THierarchyDragAndDropForm::FormShowRecords()
{
    RecordsMemo->clear();
    fillRecordsMemo();
    // With 3 selected rows both choices are open and moving all is preset; with 1 or 0 only the
    // current record can be moved.
    if (selectedCount() > 1) {
        RB_AllSelected->setChecked(true);
        RB_AllSelected->setEnabled(true);
    } else {
        // Radio buttons under one parent are exclusive, so this also unchecks RB_AllSelected,
        // which B_OKClick reads.
        RB_CurrentOnly->setChecked(true);
        RB_AllSelected->setEnabled(false);
    }
}

QString THierarchyDragAndDropForm::recordDescription(TCustomADODataSet* dataSet)
{
    QString text = QStringLiteral("   ");
    if (!dataSet)
        return text;
    const TFields& fields = dataSet->Fields();
    // Stops after five fields to keep the line short: a record with 8 fields shows the first 5,
    // one with 2 shows both.
    for (int i = 0; i < fields.Count() && i < 5; ++i)
        text += fields[i]->DisplayLabel() + QLatin1Char(':') + fields[i]->Text() + QStringLiteral("    ");
    return text;
}

void THierarchyDragAndDropForm::listCurrentRecord()
{
    RecordsMemo->appendPlainText(QStringLiteral("Aktuální záznam:"));
    RecordsMemo->appendPlainText(recordDescription(fDataSet));
}

void THierarchyDragAndDropForm::listSelectedRecords()
{
    if (selectedCount() <= 1 || !fDataSet)
        return;
    RecordsMemo->appendPlainText(QStringLiteral("Vybrané záznamy:"));
    ControlsOff off(fDataSet);
    // The walk moves the cursor off the current record, which a later single move works on. Locals
    // are destroyed in reverse order: the mover goes first, then Back returns the cursor, and only
    // then do the controls come on.
    const TBookmark position = fDataSet->GetBookmark();
    struct Back {
        TCustomADODataSet* ds;
        const TBookmark& bm;
        ~Back()
        {
            // An exception leaving a destructor would terminate the program.
            try {
                if (ds->BookmarkValid(bm))
                    ds->GotoBookmark(bm);
            } catch (...) {
                // The records are listed; the cursor stays where the walk left it.
            }
        }
    } back { fDataSet, position };
    TDataSetMover mover(fDataSet, fGrid);
    mover.SetRecordIncluding(true);
    for (mover.MoveFirst(); !mover.Eof(); mover.MoveNext())
        RecordsMemo->appendPlainText(recordDescription(fDataSet));
}

void THierarchyDragAndDropForm::fillRecordsMemo()
{
    // The current record is described before the selection walk moves the cursor.
    listCurrentRecord();
    RecordsMemo->appendPlainText(QString());
    listSelectedRecords();
}

void THierarchyDragAndDropForm::proceedRecord(
    TCustomADODataSet* dataSet, THierarchyListItem* oldItem, THierarchyListItem* newItem)
{
    if (fProceedRecordEvent)
        fProceedRecordEvent(dataSet, oldItem, newItem);
}

// The two modes report failure differently: a single move throws, which keeps the dialog open,
// while a move of several records collects the errors, shows them and returns normally.
void THierarchyDragAndDropForm::proceed(bool allSelected)
{
    if (!allSelected) {
        try {
            proceedRecord(fDataSet, fOldItem, fNewItem);
        } catch (const std::exception& e) {
            // Adds the record's description to the message, so the user sees which record was
            // refused.
            throw Exception(
                MoveErrorText + QLatin1Char(' ') + recordDescription(fDataSet) + QStringLiteral("\r\n") + ExceptionMessage(e));
        }
        return;
    }
    QStringList errors;
    {
        // The inner block ends the walk and releases this guard before the error viewer opens.
        ControlsOff off(fDataSet);
        TDataSetMover mover(fDataSet, fGrid);
        mover.SetRecordIncluding(true);
        for (mover.MoveFirst(); !mover.Eof(); mover.MoveNext()) {
            // Caught inside the loop so that one failed record does not stop the rest. Each
            // failure adds two entries, so 2 failures out of 5 records give 4 entries and the
            // other 3 records are still processed.
            try {
                proceedRecord(fDataSet, fOldItem, fNewItem);
            } catch (const std::exception& e) {
                errors << MoveErrorText + QLatin1Char(' ') + recordDescription(fDataSet);
                errors << QStringLiteral("   ") + ExceptionMessage(e);
            }
        }
    }
    if (!errors.isEmpty())
        ShowStringListViewer(QStringLiteral("Při průběhu došlo k chybám!"), errors, true);
}

void THierarchyDragAndDropForm::B_OKClick()
{
    try {
        proceed(RB_AllSelected->isChecked());
    } catch (const std::exception& e) {
        // The dialog stays open, as after any refused confirmation.
        ShowExceptionMessage(e);
        return;
    }
    // Reached only when proceed returned without throwing.
    done(mrOk);
}
