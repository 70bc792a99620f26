/*
 * Locks the grid columns that show primary key values, so that a user cannot edit a key in the
 * grid. The grid leads through its data source to the dataset, and the structure definition tells
 * for each column's field whether it is primary in its table. A missing link on that path, or a
 * dataset that is neither a table nor a query, raises before a column is touched.
 */
#include "database/DBStructure.h"

#include "database/DBStructureSupport.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"

// The structure's service to grids, apart from the database core so that
// programs without windows link the core alone.

using DBStructureSupport::kBlank;
using DBStructureSupport::raiseIn;

void TDBStructure::makeReadOnlyForPrimaryKeyColumnsOfDBGrid(TDBGrid* DBGrid) const
{
    const QString method = QStringLiteral("makeReadOnlyForPrimaryKeyColumnsOfDBGrid");
    TDataSource* source = DBGrid->DataSource();
    if (!source)
        raiseIn(method, kBlank, QStringLiteral("Parametr: DBGrid nemá přiřazen žádný DataSource!"));
    TCustomADODataSet* dataSet = source->DataSet();
    if (!dataSet)
        raiseIn(method, kBlank, QStringLiteral("Parametr: DBGrid nemá přiřazen DataSet přes vlastnost DataSource!"));
    if (!dynamic_cast<TADOTable*>(dataSet) && !dynamic_cast<TADOQuery*>(dataSet))
        raiseIn(method, kBlank,
            QStringLiteral("Přiřazený dataSet přes vlastnost dataSource parameru DBGrid, musí být odkaz na instanci "
                           "třídy TADOTable nebo TADOQuery!"));
    auto isKey = [this](const TField* f) {
        QString tableName, fieldName;
        getTableAndFieldNameFromField(f, tableName, fieldName);
        return isFieldPrimary(tableName, fieldName);
    };
    TDBGridColumns& columns = DBGrid->Columns();
    // Columns are only switched to read-only here; one that was locked before stays locked even if
    // its field is no key.
    for (int i = 0; i < columns.Count(); ++i) {
        TColumn* column = columns[i];
        const TField* field = column->Field();
        if (!field)
            continue;
        if (field->FieldKind() == fkData) {
            if (isKey(field))
                column->setReadOnly(true);
        } else if (field->FieldKind() == fkLookup) {
            // One primary key field is enough to lock a look-up column: with KeyFields "A;B" and
            // only B primary, the second pass locks it.
            for (const QString& keyName : field->KeyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const TField* keyField = dataSet->FindField(keyName.trimmed());
                if (keyField && isKey(keyField)) {
                    column->setReadOnly(true);
                    break;
                }
            }
        }
    }
}
