/*
 * Creates static-cursor queries for the code lists and fills grid columns from field names. The
 * query comes back closed, and without a main data module it has no connection, so the caller must
 * supply one before opening it.
 */
#include "domain/persons/divisions/CodeListQuery.h"

#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrids.h"

std::unique_ptr<TADOQuery> CodeListQuery(const char* name, const QString& sql)
{
    auto q = std::make_unique<TADOQuery>(QString::fromLatin1(name));
    if (TAbstractDataModule* dm = MainDataModule())
        q->setConnection(dm->Connection.get());
    q->CursorType = ctStatic;
    q->SQL().setText(sql);
    return q;
}

void SetCodeListColumns(TDBGridColumns& columns, const char* const* fields, int count)
{
    columns.BeginUpdate();
    columns.Clear();
    for (int i = 0; i < count; ++i)
        columns.Add()->setFieldName(QString::fromLatin1(fields[i]));
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
}
