#pragma once

#include "foundation/ConfigurationContainer.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TCustomADODataSet;
class TDBGrid;

// Stores the report an editor works on (for a report of the manager, its
// storeToDatabase), so that an editor may keep intermediate states while it
// is open.
using TSaveReportHandler = std::function<void()>;

// What prints, previews and edits a report: designed reports (DR_),
// columnal reports built from a column definition (CR_) and OLAP tables.
// The base does no work of its own: editing answers true and changes
// nothing, printing and previewing do nothing. A generator lives for one
// call, made from its class, used on the thread that made it and freed by
// its caller on every path; what a derived generator raises passes through.
class TAbstractReportGenerator {
public:
    TAbstractReportGenerator() = default;
    explicit TAbstractReportGenerator(QWidget* AOwner);
    virtual ~TAbstractReportGenerator();
    TAbstractReportGenerator(const TAbstractReportGenerator&) = delete;
    TAbstractReportGenerator& operator=(const TAbstractReportGenerator&) = delete;

    QWidget* Owner() const { return m_owner; }

    // True: the definition was changed and accepted. Editors change
    // _reportCCF in place.
    virtual bool DR_EditReport(TCustomADODataSet* _mainDataSet, const QString& _reportName,
        const QString& _originalReportName, TGConfigurationContainer* _reportCCF, TDBGrid* _DBGrid,
        bool _includeOnlySelected, TGConfigurationContainer* _repVarCCF, bool _userCanModify,
        const TSaveReportHandler& _saveReportHandler);
    virtual void DR_PrintReport(TCustomADODataSet* _mainDataSet, const QString& _reportName,
        const QString& _originalReportName, TGConfigurationContainer* _reportCCF, TDBGrid* _DBGrid,
        bool _includeOnlySelected, TGConfigurationContainer* _repVarCCF, bool _showPrintDialog, int _printerIndex,
        int _copies);
    virtual void DR_PreviewReport(TCustomADODataSet* _mainDataSet, const QString& _reportName,
        const QString& _originalReportName, TGConfigurationContainer* _reportCCF, TDBGrid* _DBGrid,
        bool _includeOnlySelected, TGConfigurationContainer* _repVarCCF);
    virtual bool CR_EditReport(TCustomADODataSet* _mainDataSet, const QString& _reportName,
        const QString& _originalReportName, TGConfigurationContainer* _reportCCF, TDBGrid* _DBGrid,
        bool _includeOnlySelected, bool _checkDBRights, TGConfigurationContainer* _repVarCCF, bool _userCanModify,
        const TSaveReportHandler& _saveReportHandler);
    // _GroupFieldNames: the fields of the current grouping, comma-separated,
    // without descending marks.
    virtual void CR_PrintReport(TCustomADODataSet* _mainDataSet, const QString& _reportName,
        const QString& _originalReportName, TGConfigurationContainer* _reportCCF, TDBGrid* _DBGrid,
        bool _includeOnlySelected, bool _checkDBRights, TGConfigurationContainer* _repVarCCF,
        const QString& _GroupFieldNames, bool _OnlySums, bool _showPrintDialog, int _printerIndex, int _copies);
    // includeOnlySelected: only the grid's selected rows are printed.
    virtual void CR_PreviewReport(TCustomADODataSet* _mainDataSet, const QString& _reportName,
        const QString& _originalReportName, TGConfigurationContainer* _reportCCF, TDBGrid* _DBGrid,
        bool _includeOnlySelected, bool _checkDBRights, TGConfigurationContainer* _repVarCCF,
        const QString& _GroupFieldNames, bool _OnlySums);
    // True: the schema was changed. _ccf holds the calling window's settings
    // of the OLAP window.
    virtual bool OLAP_Edit(TGConfigurationContainer* _ccf, TCustomADODataSet* _mainDataSet, const QString& _reportName,
        const QString& _originalReportName, TGConfigurationContainer* _reportCCF, TGConfigurationContainer* _repVarCCF,
        bool _userCanEditSchema, const TSaveReportHandler& _saveReportHandler);

    // A columnal definition of every column of the grid (hidden ones too),
    // in column order, under the title; none without a grid. The caller
    // owns it. Tests of the lists override it.
    virtual TGContainerPtr CR_CreateReportCCFFromDBGrid(const QString& _reportTitle, TDBGrid* _sourceDBGrid);
    // Drops the column items whose field the dataset lacks or the user may
    // not read; every other element stays.
    void CR_AdjustReportAccordingRights(TGConfigurationContainer* _reportCcf, TCustomADODataSet* _sourceDataSet);

private:
    QWidget* m_owner = nullptr;
};

// The generator class a caller passes on, by name, with what makes one.
struct TReportGeneratorClass {
    QString ClassName;
    std::function<std::unique_ptr<TAbstractReportGenerator>(QWidget* AOwner)> create;
    explicit operator bool() const { return bool(create); }
};
using TAbstractReportGeneratorClass = TReportGeneratorClass;

// The class of the base generator itself: it prints nothing and answers
// every edit with success.
TReportGeneratorClass AbstractReportGeneratorClass();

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
