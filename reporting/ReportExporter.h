#pragma once

#include "foundation/ConfigurationContainer.h"

#include <QString>

#include <functional>
#include <memory>

class TCustomADODataSet;
class TDBGrid;

// What an EXPORT report hands its data to: an exporter over one dataset,
// made for one call. The export definitions fill it in; while none is
// registered an export report cannot be printed or edited.
class TReportExporter {
public:
    virtual ~TReportExporter();
    // Writes the dataset in the format of the definition: 0 spreadsheet,
    // 1 word processor, 2 text, 3 DBF.
    virtual void exportData(int typeOfExport, TGConfigurationContainer* exportCCF) = 0;
    // The definition dialog; true when the definition was changed and
    // accepted (it is changed in place).
    virtual bool editDefinition(const QString& title, TGConfigurationContainer* exportCCF, bool userCanModify) = 0;
};

// An exporter over the dataset: the rights of the fields checked or not,
// all records or only the grid's selected ones, a grid or none.
using TReportExporterFactory = std::function<std::unique_ptr<TReportExporter>(
    TCustomADODataSet* dataSet, bool checkDBRights, bool onlySelected, TDBGrid* grid)>;
void SetReportExporterFactory(TReportExporterFactory factory);
// Raises when no exporter is registered.
std::unique_ptr<TReportExporter> CreateReportExporter(
    TCustomADODataSet* dataSet, bool checkDBRights, bool onlySelected, TDBGrid* grid);

// The element of an export definition that picks the format.
inline const QString TypeOfExportItem = QStringLiteral("TypeOfExport");
