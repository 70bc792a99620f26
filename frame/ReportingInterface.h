#pragma once

#include "foundation/ConfigurationContainer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TCustomADODataSet;
class TDBGrid;

// A report generator as lists and record forms hand it to the report calls:
// it previews a stored report definition over a dataset and makes the
// automatic definition of a grid's visible columns.
class TAbstractReportGenerator {
public:
    virtual ~TAbstractReportGenerator();
    // includeOnlySelected: only the grid's selected rows are printed.
    virtual void CR_PreviewReport(TCustomADODataSet* _mainDataSet, const QString& _reportName,
        const QString& _originalReportName, TGConfigurationContainer* _reportCCF, TDBGrid* _DBGrid,
        bool _includeOnlySelected, bool _checkDBRights, TGConfigurationContainer* _repVarCCF,
        const QString& _GroupFieldNames, bool _OnlySums)
        = 0;
    // A new definition of the grid's visible columns under the title; the
    // caller owns it.
    virtual TGContainerPtr CR_CreateReportCCFFromDBGrid(const QString& _reportTitle, TDBGrid* _sourceDBGrid) = 0;
};

// The generator class a caller passes on, by name, with what makes one.
struct TReportGeneratorClass {
    QString ClassName;
    std::function<std::unique_ptr<TAbstractReportGenerator>(QWidget* AOwner)> create;
    explicit operator bool() const { return bool(create); }
};

// The reporting services the frame calls; the reporting subsystem registers
// the implementation. While none is registered the lists and forms hide
// their report and export actions.
class IReporting {
public:
    virtual ~IReporting();

    // The generator lists and record forms pass ("TFastReportGenerator").
    virtual TReportGeneratorClass fastReportGenerator() = 0;

    // "Tiskové sestavy": the reports attached to the class name, listed and
    // edited, shown modally and freed before the call returns.
    virtual void showReportsBrowser(QWidget* AOwner, TGConfigurationContainer* _ccf, const QString& _browserClassName,
        TCustomADODataSet* _reportDataSet, TDBGrid* _reportDBGrid, const TReportGeneratorClass& _reportGeneratorClass,
        bool _onlyByDesigner, TGConfigurationContainer* _repVarCCF)
        = 0;
    // Appends the names of the reports attached to the class name.
    virtual void getReportsList(const QString& ABrowserClassName, QStringList& AStringList, bool _onlyByDesigner) = 0;
    // One attached report over the dataset: all its rows, or only the grid's
    // selected rows.
    virtual void previewReportByName(const QString& _browserClassName, const QString& _reportName,
        TCustomADODataSet* _reportDataSet, TDBGrid* _reportDBGrid, bool _includeOnlySelected,
        const TReportGeneratorClass& _reportGeneratorClass, TGConfigurationContainer* _repVarCCF, bool AllApplications)
        = 0;
    virtual void printReportByName(const QString& _browserClassName, const QString& _reportName,
        TCustomADODataSet* _reportDataSet, TDBGrid* _reportDBGrid, bool _includeOnlySelected,
        const TReportGeneratorClass& _reportGeneratorClass, TGConfigurationContainer* _repVarCCF, bool _showPrintDialog,
        int _printerIndex, int _copies, bool AllApplications)
        = 0;
    // "Seznam sestav pro export": the exports of a list, shown modally.
    virtual void showListExports(QWidget* AOwner, const QString& ABrowserClassName, TCustomADODataSet* AReportDataSet,
        TDBGrid* AReportDBGrid, bool _CheckDBRights)
        = 0;
};

using TReportingFactory = std::function<std::unique_ptr<IReporting>()>;
void SetReportingFactory(TReportingFactory factory);
bool HasReporting();
// Null when no implementation is registered.
std::unique_ptr<IReporting> CreateReporting();
