/*
 * Holds the do-nothing base of the report generators and the registry through which the frame
 * reaches its reporting services. Two base methods do real work and belong together: one turns a
 * grid into a columnal definition, the other strips from such a definition the columns the user
 * may not see, and both know a column by the same item type. The registered factory is the shared
 * state; CreateReporting asks it anew for each service object.
 */
#include "frame/ReportingInterface.h"

#include "frame/ADModule.h"
#include "frame/RegisteredFactory.h"

#include "database/DBSecurity.h"
#include "platform/data/DataSet.h"
#include "platform/ui/DBGrids.h"

namespace {

// A local static is built on the first call, so registering during static initialisation does not
// depend on the order in which translation units are initialised.
TRegisteredFactory<TReportingFactory>& registry()
{
    static TRegisteredFactory<TReportingFactory> r;
    return r;
}

} // namespace

TAbstractReportGenerator::TAbstractReportGenerator(QWidget* AOwner)
    : m_owner(AOwner)
{
}

TAbstractReportGenerator::~TAbstractReportGenerator() = default;

bool TAbstractReportGenerator::DR_EditReport(TCustomADODataSet*, const QString&, const QString&,
    TGConfigurationContainer*, TDBGrid*, bool, TGConfigurationContainer*, bool, const TSaveReportHandler&)
{
    return true;
}

void TAbstractReportGenerator::DR_PrintReport(TCustomADODataSet*, const QString&, const QString&,
    TGConfigurationContainer*, TDBGrid*, bool, TGConfigurationContainer*, bool, int, int)
{
}

void TAbstractReportGenerator::DR_PreviewReport(TCustomADODataSet*, const QString&, const QString&,
    TGConfigurationContainer*, TDBGrid*, bool, TGConfigurationContainer*)
{
}

bool TAbstractReportGenerator::CR_EditReport(TCustomADODataSet*, const QString&, const QString&,
    TGConfigurationContainer*, TDBGrid*, bool, bool, TGConfigurationContainer*, bool, const TSaveReportHandler&)
{
    return true;
}

void TAbstractReportGenerator::CR_PrintReport(TCustomADODataSet*, const QString&, const QString&,
    TGConfigurationContainer*, TDBGrid*, bool, bool, TGConfigurationContainer*, const QString&, bool, bool, int, int)
{
}

void TAbstractReportGenerator::CR_PreviewReport(TCustomADODataSet*, const QString&, const QString&,
    TGConfigurationContainer*, TDBGrid*, bool, bool, TGConfigurationContainer*, const QString&, bool)
{
}

bool TAbstractReportGenerator::OLAP_Edit(TGConfigurationContainer*, TCustomADODataSet*, const QString&, const QString&,
    TGConfigurationContainer*, TGConfigurationContainer*, bool, const TSaveReportHandler&)
{
    return true;
}

namespace {

const QString kTypeOfReportItem = QStringLiteral("TypeOfReportItem");

} // namespace

TGContainerPtr TAbstractReportGenerator::CR_CreateReportCCFFromDBGrid(
    const QString& _reportTitle, TDBGrid* _sourceDBGrid)
{
    if (!_sourceDBGrid)
        return nullptr;
    // The unique pointer frees the half-built definition when a step raises.
    TGContainerPtr result = TGConfigurationContainer::Create();
    result->SetisUnSortedContainer(true);
    const TDBGridColumns& columns = _sourceDBGrid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const TColumn* column = columns[i];
        // Items are keyed by field name, so a field shown in two columns yields one item, which
        // ends up with the width of the later column.
        TGConfigurationContainer* item = result->currentFindElement(column->FieldName());
        if (!item) {
            TGContainerPtr node = TGConfigurationContainer::Create();
            // The raw pointer is taken before the move, which leaves node empty; from then on the
            // item belongs to result.
            item = node.get();
            result->currentAddItem(column->FieldName(), std::move(node));
        }
        item->currentSetInteger(kTypeOfReportItem, 0, true);
        item->currentSetInteger(QStringLiteral("ColumnWidth"), column->Width(), true);
    }
    result->currentSetString(QStringLiteral("ReportTitle"), _reportTitle, true);
    return result;
}

void TAbstractReportGenerator::CR_AdjustReportAccordingRights(
    TGConfigurationContainer* _reportCcf, TCustomADODataSet* _sourceDataSet)
{
    if (!_reportCcf)
        return;
    TAbstractDataModule* dm = MainDataModule();
    const TSecurity* security = dm ? dm->security.get() : nullptr;
    // Runs from the end, so that a deletion leaves the indexes still to be visited unchanged.
    for (qint32 i = _reportCcf->currentCount() - 1; i >= 0; --i) {
        const TGConfigurationContainer* element = _reportCcf->currentItems(i);
        if (!element->isContainer())
            continue;
        const TGConfigurationContainer* type = element->currentFindElement(kTypeOfReportItem);
        if (!type || !type->isInteger() || type->asInteger() != 0)
            continue;
        // Without a dataset no field is found and every column item goes. Without a security
        // object no rights are tested and just the items with a missing field go.
        const TField* field = _sourceDataSet ? _sourceDataSet->FindField(_reportCcf->currentNames(i)) : nullptr;
        if (!field || (security && !security->getRightTFieldRead(field)))
            _reportCcf->currentDelete(i);
    }
}

TReportGeneratorClass AbstractReportGeneratorClass()
{
    return { QStringLiteral("TAbstractReportGenerator"),
        [](QWidget* AOwner) { return std::make_unique<TAbstractReportGenerator>(AOwner); } };
}

IReporting::~IReporting() = default;

void SetReportingFactory(TReportingFactory f)
{
    registry().set(std::move(f));
}

bool HasReporting()
{
    return registry().has();
}

std::unique_ptr<IReporting> CreateReporting()
{
    // Callers must test the result even after HasReporting answered true: the factory may have
    // been replaced by an empty one in between, or may return null itself.
    const TReportingFactory f = registry().get();
    return f ? f() : nullptr;
}
