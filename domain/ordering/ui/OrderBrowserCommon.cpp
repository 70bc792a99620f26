/*
 * Gives the order lists their field setup, grid columns, period bounds and condition texts. The
 * field and column helpers skip names the dataset does not have, so one set of definitions can
 * serve datasets with different fields. The period and access helpers ask the main data module at
 * each call and fall back to 0, an empty text or no action when it is missing.
 */
#include "domain/ordering/ui/OrderBrowserCommon.h"

#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "database/DBSQLUtils.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/DBGrids.h"

namespace orderbrowsers {

void SetFieldDefinitions(TCustomADODataSet* ds, std::initializer_list<TFieldDefinition> definitions)
{
    for (const TFieldDefinition& d : definitions)
        if (TField* f = ds->FindField(QString::fromLatin1(d.field))) {
            f->setDisplayLabel(QString::fromUtf8(d.caption));
            f->ReadOnly = d.readOnly;
            // A definition without a format keeps the one the field already has.
            if (d.format)
                f->DisplayFormat = QString::fromLatin1(d.format);
        }
}

void SetGridColumns(TDBGrid* grid, TCustomADODataSet* ds, std::initializer_list<const char*> fields)
{
    TDBGridColumns& columns = grid->Columns();
    columns.BeginUpdate();
    columns.Clear();
    for (const char* name : fields)
        if (TField* f = ds->FindField(QString::fromLatin1(name)))
            columns.Add()->setFieldName(f->FieldName());
    // Marks the columns as explicitly chosen, as opposed to a default set derived from the
    // dataset's fields.
    columns.setState(TDBGridColumns::csCustomized);
    columns.EndUpdate();
}

QString KeyText(const TDBLookupComboBox* lookup)
{
    const QVariant v = lookup->KeyValue();
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

TDateTime PeriodFirstDay()
{
    TMainDataModule* dm = MainDM();
    return dm && dm->period ? dm->period->firstDay() : 0;
}

TDateTime PeriodLastDay()
{
    TMainDataModule* dm = MainDM();
    return dm && dm->period ? dm->period->lastDay() : 0;
}

QString AccessGroupCondition(const QString& table)
{
    TMainDataModule* dm = MainDM();
    return dm ? dm->FiltrPodlePravaNaPristupoveSkupiny(table, false) : QString();
}

QString JoinConditions(const QStringList& parts)
{
    QStringList nonEmpty;
    // Parts that are empty or only spaces are dropped before joining: "a = 1", " " and "b = 2"
    // leave two parts. Callers can therefore pass the result of AccessGroupCondition unchecked,
    // although it is empty without a data module.
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            nonEmpty << p;
    return ConcatenateWherePartsOfSQL(nonEmpty);
}

void SetPeriodParameters(TGConfigurationContainer* parameters)
{
    TMainDataModule* dm = MainDM();
    if (!parameters || !dm || !dm->period)
        return;
    parameters->currentSetDateTimeDefault(QStringLiteral("CURRENT_PERIOD_FIRST_DAY"), dm->period->firstDay(), -1);
    parameters->currentSetDateTimeDefault(QStringLiteral("CURRENT_PERIOD_LAST_DAY"), dm->period->lastDay(), -1);
}

} // namespace orderbrowsers
