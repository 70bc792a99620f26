/*
 * Gives one side list of a shift form its filter, its colours, a walker over its rows, and the
 * part of drop target for rows dragged from the opposite list. Drag events reach the event filter
 * on the grid's viewport, which asks DBGridDragOver whether to accept them. An accepted drop is
 * queued and ends in DBGridDragDrop, which calls the shift form; the moving is done there, not
 * here. The list finds its form through the owner kept from construction, because its widget
 * parent becomes one of the form's side panels.
 */
#include "AShiftBrws.h"

#include "foundation/ui/GSysUtilUI.h"
#include "frame/AShiftForm.h"
#include "frame/DbGrColS.h"
#include "platform/ui/DBGrids.h"

#include <QAction>
#include <QDropEvent>
#include <QMetaObject>

namespace {

// Climbs from the grid's parent to the nearest side list; a null grid, or one that stands in no
// such list, gives null.
TAbstractNestedShiftBrowser* browserOfGrid(QObject* grid)
{
    for (QObject* o = grid ? grid->parent() : nullptr; o; o = o->parent())
        if (auto* b = qobject_cast<TAbstractNestedShiftBrowser*>(o))
            return b;
    return nullptr;
}

} // namespace

TAbstractNestedShiftBrowser::TAbstractNestedShiftBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf,
    const QString& _IDParameter, void* _extraData, const TBrowserFormClass& _browserFormClass)
    : TShiftBrowserBase(AOwner, _ccf, _IDParameter, _extraData)
    , shiftBrowserFormClass(_browserFormClass)
    , m_owner(AOwner)
{
    setWindowTitle(QStringLiteral("Abstraktní vnořený přesouvací seznam"));
    DBGrid->setOptions(DBGrid->Options() | dgRowSelect | dgMultiSelect);
    // Qt delivers drag events only to a widget that accepts drops, and eventFilter listens on the
    // viewport.
    DBGrid->viewport()->setAcceptDrops(true);
}

void TAbstractNestedShiftBrowser::disableInsertAndDelete()
{
    A_NewRecord->setEnabled(false);
    A_NewRecordFromCopy->setEnabled(false);
    A_DeleteRecord->setEnabled(false);
}

void TAbstractNestedShiftBrowser::setStaticFilter(const QString& value)
{
    // Stored before the filters are applied, so that getStaticFilter already answers with the new
    // text.
    shiftBrowserStaticFilter = value;
    activateCurrentFilter();
}

std::unique_ptr<TDataSetMover> TAbstractNestedShiftBrowser::getDataSetMover(bool onlyselected)
{
    auto mover = TDataSetMover::CreateCustom(mainDataSet(), DBGrid);
    mover->SetRecordIncluding(onlyselected);
    return mover;
}

void TAbstractNestedShiftBrowser::SetTitleFontColor(TColor AColor)
{
    TDBGridColumns& columns = DBGrid->Columns();
    for (int i = 0; i < columns.Count(); ++i)
        columns.Items(i)->setTitleFontColor(AColor);
}

void TAbstractNestedShiftBrowser::SetBrowserColor(TColor col)
{
    // Read before setColor replaces it: the columns that still have this colour are found by it
    // afterwards.
    const TColor former = ResolveSysColor(DBGrid->Color());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(col));
    setPalette(pal);
    setAutoFillBackground(true);
    DBGrid->setColor(col);
    if (columnSettings)
        columnSettings->UpdateDefaultColumnColors(former);
}

// The owner is held by a QPointer, so a destroyed owner gives null just as one of another class
// does.
TAbstractShiftForm* TAbstractNestedShiftBrowser::shiftForm() const
{
    return qobject_cast<TAbstractShiftForm*>(m_owner.data());
}

bool TAbstractNestedShiftBrowser::DBGridDragOver(QObject* Sender, QObject* Source)
{
    Q_UNUSED(Sender);
    auto* grid = qobject_cast<TDBGrid*>(Source);
    if (!grid || grid == DBGrid)
        return false;
    TAbstractNestedShiftBrowser* from = browserOfGrid(grid);
    if (!from)
        return false;
    // Only the other side of this form: a drop moves that side's selected
    // rows, never the rows of a list the user did not drag from.
    TAbstractShiftForm* form = shiftForm();
    return form && from->shiftForm() == form
        && ((this == form->GetLeftBrowser() && from == form->GetRightBrowser())
            || (this == form->GetRightBrowser() && from == form->GetLeftBrowser()));
}

// Asks DBGridDragOver again because the call arrives queued: by then the source may be gone, and a
// null source is refused. A drop on the left list moves the right list's selected rows left, and
// the other way round.
void TAbstractNestedShiftBrowser::DBGridDragDrop(QObject* Sender, QObject* Source)
{
    TAbstractShiftForm* form = shiftForm();
    if (!form || !DBGridDragOver(Sender, Source))
        return;
    if (this == form->GetLeftBrowser())
        form->MoveSelectedRecordsLeft();
    else if (this == form->GetRightBrowser())
        form->MoveSelectedRecordsRight();
}

bool TAbstractNestedShiftBrowser::eventFilter(QObject* watched, QEvent* event)
{
    if (DBGrid && watched == DBGrid->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events. The
            // source is null for a drag from another application, which is refused.
            auto* e = static_cast<QDragMoveEvent*>(event);
            if (DBGridDragOver(DBGrid, e->source()))
                e->acceptProposedAction();
            else
                e->ignore();
            // The event ends here whether accepted or not, so the grid's own drag handling cannot
            // change the answer.
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            QObject* source = e->source();
            if (!DBGridDragOver(DBGrid, source)) {
                e->ignore();
                return true;
            }
            e->acceptProposedAction();
            // The move opens a progress window: it runs once the drag is over.
            QPointer<QObject> src(source);
            // With this list as the context object, Qt drops the queued call if the list is
            // destroyed first; the QPointer does the like for the source grid.
            QMetaObject::invokeMethod(
                this, [this, src] { DBGridDragDrop(DBGrid, src.data()); }, Qt::QueuedConnection);
            return true;
        }
        default:
            break;
        }
    }
    return TShiftBrowserBase::eventFilter(watched, event);
}
