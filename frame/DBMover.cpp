/*
 * Moves a dataset's cursor either through the whole dataset or along the rows selected in a grid.
 * In the first mode a move is passed to the dataset and its end flags are copied. In the second,
 * orderedSelection supplies the rows, the cursor jumps by bookmark and the end flags are set here.
 * The selection is read again at each move and no index is kept, so the dataset's current record
 * is the position of the walk.
 */
#include "DBMover.h"

#include "database/DBUtils.h"
#include "foundation/Exceptions.h"
#include "platform/ui/DBGrids.h"

#include <algorithm>
#include <utility>

namespace {

const QString kNoGrid = QStringLiteral("Ve třídě TDataSetMover není přiřazen DBGrid");

} // namespace

TDataSetMover::TDataSetMover(TCustomADODataSet* ASourceDataSet, TDBGrid* ASourceDBGrid)
    : FSourceDataset(ASourceDataSet)
    , FSourceDBGrid(ASourceDBGrid)
{
}

// Needed before any use of the selection, since orderedSelection dereferences the grid. MoveFirst
// passes true to get the longer message.
void TDataSetMover::checkGrid(bool walkStart) const
{
    if (FSourceDBGrid)
        return;
    if (walkStart)
        throw Exception(kNoGrid + QStringLiteral("\rNelze proto procházet pouze vybranými záznamy!"));
    throw Exception(kNoGrid);
}

QVector<TBookmark> TDataSetMover::orderedSelection() const
{
    TBookmarkList& rows = FSourceDBGrid->SelectedRows();
    QVector<std::pair<int, TBookmark>> found;
    found.reserve(rows.Count());
    // An inactive dataset gives an empty selection, and a bookmark without a positive record
    // number is left out.
    if (FSourceDataset && FSourceDataset->Active())
        for (int i = 0; i < rows.Count(); ++i)
            if (const int recNo = FSourceDataset->BookmarkRecNo(rows[i]); recNo > 0)
                found.append({ recNo, rows[i] });
    // Rows selected as records 7, 2, 5 come out as 2, 5, 7.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QVector<TBookmark> out;
    out.reserve(found.size());
    for (const auto& f : std::as_const(found))
        out.append(f.second);
    return out;
}

int TDataSetMover::indexOfCurrent(const QVector<TBookmark>& selection) const
{
    const TBookmark current = FSourceDataset->GetBookmark();
    for (int i = 0; i < selection.size(); ++i)
        if (TBookmarkList::Same(selection[i], current))
            return i;
    return -1;
}

void TDataSetMover::copyEndFlags()
{
    FEOF = FSourceDataset->Eof();
    FBOF = FSourceDataset->Bof();
}

int TDataSetMover::GetIncludedRecordCount()
{
    if (FOnlySelected) {
        checkGrid(false);
        const int selected = int(orderedSelection().size());
        return selected >= 2 ? selected : 1;
    }
    // A server-side cursor may not know its record count, so it is asked for by a separate query.
    if (auto* q = dynamic_cast<TADOQuery*>(FSourceDataset); q && q->CursorLocation == clUseServer)
        return getRecordCountFromQuery(*q);
    return FSourceDataset->RecordCount();
}

void TDataSetMover::MoveFirst()
{
    if (!FOnlySelected) {
        FSourceDataset->First();
        copyEndFlags();
        return;
    }
    checkGrid(true);
    FEOF = false;
    const QVector<TBookmark> selection = orderedSelection();
    // With nothing selected the cursor stays where it is, and the walk is over at once only if
    // there is no record at all.
    if (selection.isEmpty())
        FEOF = !FSourceDataset->Active() || FSourceDataset->IsEmpty();
    else
        FSourceDataset->GotoBookmark(selection.first());
    FBOF = true;
}

void TDataSetMover::MoveLast()
{
    if (!FOnlySelected) {
        FSourceDataset->Last();
        copyEndFlags();
        return;
    }
    checkGrid(false);
    FBOF = false;
    const QVector<TBookmark> selection = orderedSelection();
    if (selection.isEmpty())
        FBOF = !FSourceDataset->Active() || FSourceDataset->IsEmpty();
    else
        FSourceDataset->GotoBookmark(selection.last());
    FEOF = true;
}

void TDataSetMover::MoveNext()
{
    if (!FOnlySelected) {
        FSourceDataset->Next();
        copyEndFlags();
        return;
    }
    checkGrid(false);
    FBOF = false;
    // Once the end is reached, further calls leave the cursor alone until another move clears the
    // flag.
    if (FEOF)
        return;
    const QVector<TBookmark> selection = orderedSelection();
    if (selection.size() < 2) {
        FEOF = true;
        return;
    }
    // A current record outside the selection continues with the first row.
    const int i = indexOfCurrent(selection);
    // With three rows, index 0 moves to row 1, index 2 ends the walk, and -1 leads to row 0.
    if (i < selection.size() - 1)
        FSourceDataset->GotoBookmark(selection[i + 1]);
    else
        FEOF = true;
}

void TDataSetMover::MovePrior()
{
    if (!FOnlySelected) {
        FSourceDataset->Prior();
        copyEndFlags();
        return;
    }
    checkGrid(false);
    FEOF = false;
    if (FBOF)
        return;
    const QVector<TBookmark> selection = orderedSelection();
    // Fewer than two rows, a current record outside the selection and the first row all give 0 or
    // less, and so end the walk backwards.
    const int i = selection.size() < 2 ? -1 : indexOfCurrent(selection);
    if (i <= 0)
        FBOF = true;
    else
        FSourceDataset->GotoBookmark(selection[i - 1]);
}
