#pragma once

#include "platform/data/DataSet.h"

#include <QVector>

#include <memory>

class TDBGrid;

// Walks either every record of a dataset or only the rows selected in a
// grid over it, through one interface: reports and exports print all rows or
// the selected ones with it, shift forms move records with it.
//
// A walk is MoveFirst, then MoveNext until Eof (or MoveLast, then MovePrior
// until Bof). With only the selected rows, fewer than two selected rows mean
// the current record alone, and the rows are visited in the dataset's order
// whatever the order in which the user selected them.
class TDataSetMover {
public:
    TDataSetMover(TCustomADODataSet* ASourceDataSet, TDBGrid* ASourceDBGrid);
    static std::unique_ptr<TDataSetMover> CreateCustom(TCustomADODataSet* ASourceDataSet, TDBGrid* ASourceDBGrid)
    {
        return std::make_unique<TDataSetMover>(ASourceDataSet, ASourceDBGrid);
    }

    TCustomADODataSet* SourceDataset() const { return FSourceDataset; }
    TDBGrid* SourceDBGrid() const { return FSourceDBGrid; }
    // EOF and BOF: the C library claims the name EOF for a macro.
    bool Eof() const { return FEOF; }
    bool Bof() const { return FBOF; }
    bool OnlySelected() const { return FOnlySelected; }

    void SetRecordIncluding(bool IncludeOnlySelected) { FOnlySelected = IncludeOnlySelected; }
    // The whole dataset's count, for a server-side query a COUNT over its
    // SQL (-1 when that fails).
    int GetIncludedRecordCount();
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrior();

private:
    void checkGrid(bool walkStart) const;
    // The selected rows that still exist, in the dataset's order.
    QVector<TBookmark> orderedSelection() const;
    int indexOfCurrent(const QVector<TBookmark>& selection) const;
    void copyEndFlags();

    TCustomADODataSet* FSourceDataset = nullptr;
    TDBGrid* FSourceDBGrid = nullptr;
    bool FEOF = false;
    bool FBOF = false;
    bool FOnlySelected = false;
};
