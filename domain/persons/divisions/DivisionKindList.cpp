/*
 * Prepares the query, grid columns and new-row values for lists of one division kind. KindQuery
 * hides the persistent fields first and then reveals and adjusts the requested ones, so a field
 * left out of the list stays available to code but not to the viewer.
 */
#include "domain/persons/divisions/DivisionKindList.h"

#include "foundation/DateTimeValue.h"
#include "frame/ADModule.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

namespace divisionlist {

std::unique_ptr<TADOQuery> KindQuery(const QString& name, const QString& sql, std::initializer_list<TShownField> fields)
{
    auto q = std::make_unique<TADOQuery>(name);
    q->CursorType = ctStatic;
    q->SQL().Add(sql);
    TAbstractDataModule* dm = MainDataModule();
    // Without a connection the fields cannot be created, so the query goes back with its SQL text
    // alone.
    if (!dm || !dm->Connection)
        return q;
    q->setConnection(dm->Connection.get());
    dm->createPersistentFields(*q, false);
    // The other columns of the division rows are carried, not shown.
    for (TField* f : q->Fields())
        f->Visible = false;
    for (const TShownField& shown : fields) {
        TField* f = q->FindField(QString::fromLatin1(shown.name));
        // A requested name that the query does not have is skipped without an error.
        if (!f)
            continue;
        f->Visible = true;
        // Tests whether a value was given, not the value itself: an explicit false makes the field
        // optional, while an unset one leaves the flag as created.
        if (shown.required)
            f->Required = *shown.required;
        if (!shown.label.isEmpty())
            f->setDisplayLabel(shown.label);
        if (shown.size > 0)
            f->Size = shown.size;
        if (shown.date)
            f->DisplayFormat = QStringLiteral("d/m/yyyy");
    }
    return q;
}

void SetKindGridColumns(TDBGrid* grid)
{
    TDBGridColumns& columns = grid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    for (const char* name : { "Kod", "Popis", "DatumVytvoreni", "DatumZruseni" })
        columns.Add()->setFieldName(QString::fromLatin1(name));
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
}

void InitNewKindRow(TCustomADODataSet* ds, int kind)
{
    ds->FieldByName(QStringLiteral("KodTypuRozdeleni")).setValue(kind);
    ds->FieldByName(QStringLiteral("DatumVytvoreni")).setAsDateTime(Date());
}

} // namespace divisionlist
