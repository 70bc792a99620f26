/*
 * Keeps one process-wide exporter factory and makes exporters through it, raising an exception
 * when there is none.
 */
#include "reporting/ReportExporter.h"

#include "reporting/ReportStore.h"

namespace {

TReportExporterFactory& factorySlot()
{
    // Created on first use, so registration may happen during static initialisation.
    static TReportExporterFactory f;
    return f;
}

} // namespace

TReportExporter::~TReportExporter() = default;

void SetReportExporterFactory(TReportExporterFactory factory)
{
    factorySlot() = std::move(factory);
}

std::unique_ptr<TReportExporter> CreateReportExporter(
    TCustomADODataSet* dataSet, bool checkDBRights, bool onlySelected, TDBGrid* grid)
{
    std::unique_ptr<TReportExporter> e;
    if (factorySlot())
        e = factorySlot()(dataSet, checkDBRights, onlySelected, grid);
    // A factory that returns null ends here too.
    if (!e)
        throw TReportManagerException(QStringLiteral("Export dat není v tomto programu k dispozici!"));
    return e;
}
