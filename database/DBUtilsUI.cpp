/*
 * Fills, refreshes and rewires the lists behind data-aware combo boxes and finds grid columns by
 * field name. Combo items are read through a query that is opened and closed around the reading,
 * and the distinct-values variant merely builds such a query and hands it over. Look-up lists are
 * either reopened in place through ReopenDataSet or replaced by a private copy whose lifetime is
 * tied to the combo.
 */
#include "database/DBUtils.h"

#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

#include <QWidget>

#include <memory>

// The helpers of data-aware controls, apart from the database core so that
// programs without windows link the core alone.

int IndexOfGridColumn(const TDBGrid& grid, const QString& fieldName)
{
    const TDBGridColumns& columns = grid.Columns();
    for (int i = 0; i < columns.Count(); ++i)
        if (columns[i]->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void FillComboItemsFromQuery(TDBComboBox& combo, TADOQuery& query, const QString& fieldName)
{
    // Values are gathered here first and reach the combo only after the whole read succeeded, so a
    // failure leaves the old items in place.
    QStringList items;
    query.Open();
    try {
        // The lookup sits inside the try so that an unknown field name also closes the query. The
        // one reference serves all rows, since the field gives the value of the current row.
        const TField& f = query.FieldByName(fieldName);
        for (query.First(); !query.Eof(); query.Next())
            if (!f.IsNull() && !f.AsString().isEmpty())
                items.append(f.AsString());
    } catch (...) {
        query.Close();
        throw;
    }
    query.Close();
    combo.setItems(items);
}

void FillComboWithDistinctValues(TDBComboBox& combo, TADOConnection& connection, const QString& tableName,
                                 const QString& fieldName)
{
    TADOQuery q;
    q.setConnection(&connection);
    // For a field city of table client the text reads SELECT DISTINCT city FROM client ORDER BY
    // city. The names go in as written, without quoting.
    q.SQL().Add(QStringLiteral("SELECT DISTINCT ") + fieldName);
    q.SQL().Add(QStringLiteral("FROM ") + tableName);
    q.SQL().Add(QStringLiteral("ORDER BY ") + fieldName);
    FillComboItemsFromQuery(combo, q, fieldName);
}

void ReopenLookupComboLists(QWidget* control)
{
    if (!control)
        return;
    TWaitCursor wait;
    // The search covers descendants at any depth but not the control itself. A dataset shared by
    // two combos is reopened once for each.
    for (TDBLookupComboBox* combo : control->findChildren<TDBLookupComboBox*>()) {
        TDataSource* list = combo->ListSource();
        if (list && list->DataSet() && combo->Field())
            ReopenDataSet(*list->DataSet(), false, false);
    }
}

namespace {

// Frees a combo's own list with the combo, whose list link has let go of
// the source by then; the source goes before its query.
class TOwnedListHolder : public QObject {
public:
    TOwnedListHolder(QObject* owner, std::unique_ptr<TADOQuery> query, std::unique_ptr<TDataSource> source)
        : QObject(owner), m_query(std::move(query)), m_source(std::move(source))
    {
    }

private:
    // Members are destroyed in reverse order of declaration, so the query must stay declared
    // before the source that points to it.
    std::unique_ptr<TADOQuery> m_query;
    std::unique_ptr<TDataSource> m_source;
};

} // namespace

void CloneLookupListSource(TDBLookupComboBox& combo)
{
    TDataSource* oldSource = combo.ListSource();
    auto* query = oldSource ? dynamic_cast<TADOQuery*>(oldSource->DataSet()) : nullptr;
    if (!query)
        return;
    auto clone = std::make_unique<TADOQuery>(query->Name);
    clone->setConnection(query->Connection());
    clone->CursorLocation = query->CursorLocation;
    clone->CursorType = query->CursorType;
    clone->LockType = query->LockType;
    clone->CommandTimeout = query->CommandTimeout;
    clone->MaxRecords = query->MaxRecords;
    clone->setParamCheck(query->ParamCheck());
    clone->SQL().setText(query->SQL().Text());
    // Setting the SQL text above must come first, as the clone's parameters are matched by name
    // with the original's. One without a counterpart keeps its initial state.
    for (int i = 0; i < clone->Parameters().Count(); ++i) {
        TParameter& p = clone->Parameters()[i];
        if (const TParameter* src = query->Parameters().FindParam(p.Name))
            p = *src;
    }
    clone->setDataSource(query->DataSource());
    clone->Sort = query->Sort;
    clone->IndexFieldNames = query->IndexFieldNames;
    clone->setFilter(query->Filter());
    clone->setFiltered(query->Filtered());
    // Opened only when the original is open, and only after parameters, sort and filter have been
    // set.
    if (query->Active())
        clone->Open();
    auto source = std::make_unique<TDataSource>(clone.get());
    source->Enabled = oldSource->Enabled;
    source->AutoEdit = oldSource->AutoEdit;
    TDataSource* newSource = source.get();
    // The combo is the holder's QObject parent and deletes it, so the plain new needs no matching
    // delete. The raw source pointer was taken earlier because the move empties the unique_ptr.
    new TOwnedListHolder(&combo, std::move(clone), std::move(source));
    combo.setListSource(newSource);
}
