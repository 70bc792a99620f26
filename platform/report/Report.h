#pragma once

// The report: its template (pages, bands, objects, variables, own queries),
// the data sources it prints, the preparation of its pages and the prepared
// pages themselves. Preparation never touches widgets, so a report may be
// prepared and rendered on any thread (one report per thread at a time).

#include "platform/report/ReportComponents.h"
#include "platform/report/ReportText.h"

#include <QByteArray>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TfrxBand;
class TfrxDataSet;
class TfrxExpressionContext;
class TfrxReport;

// Evaluates what the engine cannot: receives the expression with the
// engine's references already replaced by literals; throws on failure.
using TfrxExpressionHook = std::function<QVariant(const QString& expression, TfrxReport& report)>;

struct TfrxPreparedObject {
    enum class Kind { Memo, Line, Shape, Picture, CheckBox };
    Kind ObjectKind = Kind::Memo;
    QRectF Rect; // engine units from the paper's top left corner
    QColor Fill; // invalid: transparent
    int FrameTyp = 0;
    double FrameWidth = 1;
    QColor FrameColor = Qt::black;
    // Memo
    QFont Font;
    QColor FontColor = Qt::black;
    QList<TfrxTextLine> Lines;
    QList<QPointF> LinePositions; // baseline start of each line, relative to Rect
    double LineHeight = 0;
    double Descent = 0;
    bool Underlines = false;
    // Line
    QLineF Line;
    // Shape
    TfrxShapeView::Shape ShapeKind = TfrxShapeView::Shape::Rectangle;
    // Picture
    QImage Image;
    bool KeepAspectRatio = true;
    bool Center = false;
    // Check box
    bool Checked = false;
    bool Cross = true;
    QColor CheckColor = Qt::black;
};

// The database the template's own queries run on. Each report has its own,
// set by its owner: reports are prepared on several threads at once.
class TfrxDatabase {
public:
    virtual ~TfrxDatabase() = default;
};

// Where a band with an outline text printed, for the preview's outline.
struct TfrxOutlineItem {
    QString Text;
    int PageIndex = 0; // 0-based
    double Top = 0;    // engine units from the paper's top
    int Level = 0;     // 0 outermost
};

struct TfrxPreparedPage {
    double PaperWidthMm = 210;
    double PaperHeightMm = 297;
    std::vector<TfrxPreparedObject> Objects;
};

// The buttons of the preview window (PreviewOptions.Buttons).
enum TfrxPreviewButton : unsigned {
    pbPrint = 1u << 0,
    pbLoad = 1u << 1,
    pbSave = 1u << 2,
    pbExport = 1u << 3,
    pbZoom = 1u << 4,
    pbFind = 1u << 5,
    pbOutline = 1u << 6,
    pbPageSetup = 1u << 7,
    pbTools = 1u << 8,
    pbEdit = 1u << 9,
    pbNavigator = 1u << 10,
    pbExportQuick = 1u << 11,
};
using TfrxPreviewButtons = unsigned;
constexpr TfrxPreviewButtons frxAllPreviewButtons = (1u << 12) - 1;
// "pbPrint" for pbPrint; empty for anything else.
QString FrxPreviewButtonName(TfrxPreviewButton button);
// The stored set "[pbPrint,pbZoom]" and back; unknown names are left out.
TfrxPreviewButtons FrxPreviewButtonsFromText(const QString& text);
QString FrxPreviewButtonsToText(TfrxPreviewButtons buttons);

// What Print does: ShowDialog shows the engine's print dialog first;
// PageNumbers such as "1,3,5-12" (empty: every page); Printer by name
// (empty: the engine list's current one).
struct TfrxPrintOptions {
    bool ShowDialog = true;
    int Copies = 1;
    bool Collate = true;
    QString PageNumbers;
    QString Printer;
};

// What a windowed program adds to preparing and showing reports: the
// progress window, the error box, the preview and printing. The report
// windows library installs it at start-up; without it reports are prepared
// without any window, and ShowPreparedReport and Print fail.
class TfrxReportUI {
public:
    virtual ~TfrxReportUI();
    virtual void BeginPrepare(TfrxReport& report) = 0;
    // A page began; pageCount pages exist so far (the current one included).
    virtual void PageStarted(TfrxReport& report, int pageCount) = 0;
    virtual void EndPrepare(TfrxReport& report) = 0;
    // The error list of a failed preparation, outside silent mode.
    virtual void ShowErrors(TfrxReport& report) = 0;
    virtual void ShowPreparedReport(TfrxReport& report) = 0;
    virtual bool Print(TfrxReport& report) = 0;
    // Shows a dialog page (TfrxDialogPage) modally; its controls' values go
    // into their stored properties. The modal result: mrOk (1) goes on.
    // Raises ERepError where no window may be shown.
    virtual int ShowDialogPage(TfrxReport& report, TfrxComponent& page);
};
void FrxSetReportUI(std::shared_ptr<TfrxReportUI> ui);
TfrxReportUI* FrxReportUI();

// What a report's script steers while the report is prepared.
class TfrxEngine {
public:
    virtual ~TfrxEngine() = default;
    virtual TfrxReport& Report() = 0;
    // Fields, variables, system values and aggregates at the current record.
    virtual TfrxExpressionContext& Context() = 0;
    virtual TfrxDataSet* FindDataSet(const QString& name) const = 0;
    // Engine units from the top of the printable area.
    virtual double CurY() const = 0;
    virtual void SetCurY(double y) = 0;
    virtual int PageNo() const = 0;
    virtual int TotalPages() const = 0;
    virtual bool FinalPass() const = 0;
    virtual bool DoublePass() const = 0;
    // What is left above the page footer.
    virtual double FreeSpace() const = 0;
    virtual void ShowBand(TfrxBand* band) = 0;
    virtual void NewPage() = 0;
    virtual void NewColumn() = 0;
    // Ends the preparation; the pages so far stand as the report.
    virtual void StopReport() = 0;
};

// A report's script during one preparation. Each call raises an Exception
// whose message goes into the error list and ends the preparation.
class TfrxScriptHost {
public:
    virtual ~TfrxScriptHost();
    // Compiles the script, runs its main block, then OnStartReport.
    virtual void Start(TfrxEngine& engine) = 0;
    // Calls the named procedure with the object as Sender.
    virtual void Event(TfrxComponent& sender, const QString& procedure) = 0;
    // An expression beyond the engine's own, in the script's scope.
    virtual QVariant Evaluate(const QString& expression) = 0;
    // A variable the script set (Set, Report.Variables[]).
    virtual bool Variable(const QString& name, QVariant& value) = 0;
    // OnStopReport; only after a preparation that did not fail.
    virtual void Stop() = 0;
    // Always last: what handlers changed in the template is put back.
    virtual void Finish() = 0;
    // Safe from any thread: a running handler stops at its next statement.
    virtual void Terminate() = 0;
};
// The script library installs the factory at start-up; without one the
// engine runs no script.
using TfrxScriptHostFactory = std::function<std::unique_ptr<TfrxScriptHost>(TfrxReport& report)>;
void FrxSetScriptHostFactory(TfrxScriptHostFactory factory);

class TfrxReport : public TfrxComponent {
public:
    TfrxReport();
    ~TfrxReport() override;

    // Template. A failed load raises ERepError and leaves the report as it was.
    void LoadFromData(const QByteArray& xml);
    void LoadFromFile(const QString& fileName);
    QByteArray SaveToData() const;
    void SaveToFile(const QString& fileName) const;
    // An empty report with no pages.
    void Clear();

    TfrxReportPage* AddPage(const QString& name);
    // prefix + the first number that no object of the report is named by.
    QString MakeUniqueName(const QString& prefix) const;
    QList<TfrxReportPage*> Pages() const;

    QString ReportName() const { return Prop(QStringLiteral("ReportOptions.Name")); }
    void SetReportName(const QString& name) { SetProp(QStringLiteral("ReportOptions.Name"), name); }
    double CreateDate() const { return FloatProp(QStringLiteral("ReportOptions.CreateDate")); }
    void SetCreateDate(double dt) { SetFloatProp(QStringLiteral("ReportOptions.CreateDate"), dt); }
    double LastChange() const { return FloatProp(QStringLiteral("ReportOptions.LastChange")); }
    void SetLastChange(double dt) { SetFloatProp(QStringLiteral("ReportOptions.LastChange"), dt); }
    QString ScriptText() const { return Prop(QStringLiteral("ScriptText.Text")); }

    // Variables: each value is an expression ('text' for a text). A category
    // is a variable whose name begins with a blank and whose value is empty;
    // the variables set after it belong to it. Setting an existing name
    // replaces its value in its place.
    void SetVariable(const QString& name, const QString& valueExpression);
    void AddCategory(const QString& name) { SetVariable(name, QString()); }
    bool HasVariable(const QString& name) const;
    QString Variable(const QString& name) const;
    QStringList VariableNames() const;
    void ClearVariables();

    // Data sources, not owned; found by user name or component name without
    // regard to case.
    void AddDataSet(TfrxDataSet* dataSet);
    void RemoveDataSet(TfrxDataSet* dataSet);
    void ClearDataSets() { m_dataSets.clear(); }
    TfrxDataSet* FindDataSet(const QString& userName) const;
    // A data set of the template's own objects or, failing that, one added.
    TfrxDataSet* FindAnyDataSet(const QString& name) const;
    // Qt Sql connection name on which the template's own queries run.
    void SetDefaultConnection(const QString& connectionName) { m_connectionName = connectionName; }
    const QString& DefaultConnection() const { return m_connectionName; }
    // The default database of the data-access components; shared, so that
    // several reports may use one.
    void SetDefaultDatabase(std::shared_ptr<TfrxDatabase> db) { m_database = std::move(db); }
    TfrxDatabase* DefaultDatabase() const { return m_database.get(); }

    void SetExpressionHook(TfrxExpressionHook hook) { m_hook = std::move(hook); }
    const TfrxExpressionHook& ExpressionHook() const { return m_hook; }

    // Lays out every page; errors are collected, not raised. True when none
    // and not terminated. Outside silent mode a windowed program shows the
    // error list in one box.
    bool PrepareReport();
    // Prepares (an earlier prepared report is cleared), then shows the modal
    // preview; false when preparing failed and nothing was shown.
    bool ShowReport();
    void ShowPreparedReport();
    // Prints the prepared pages by PrintOptions; false when the print dialog
    // was cancelled.
    bool Print();
    TfrxPrintOptions PrintOptions;

    // Off: a failed preparation shows its errors; on, they are only collected.
    bool SilentMode() const { return BoolProp(QStringLiteral("EngineOptions.SilentMode")); }
    void SetSilentMode(bool v) { SetBoolProp(QStringLiteral("EngineOptions.SilentMode"), v); }
    // Set while preparing (the progress window's Cancel) to stop it; the
    // pages prepared so far are kept and PrepareReport answers false.
    bool Terminated() const { return m_terminated.load(); }
    void SetTerminated(bool v);
    // The script of the last preparation, kept until the next one.
    TfrxScriptHost* ScriptHost() const { return m_script.get(); }
    TfrxPreviewButtons PreviewButtons() const;
    void SetPreviewButtons(TfrxPreviewButtons buttons);
    bool PreviewAllowEdit() const { return BoolProp(QStringLiteral("PreviewOptions.AllowEdit"), true); }
    void SetPreviewAllowEdit(bool v) { SetBoolProp(QStringLiteral("PreviewOptions.AllowEdit"), v); }
    // 1 is 100 %.
    double PreviewZoom() const { return FloatProp(QStringLiteral("PreviewOptions.Zoom"), 1); }
    const QStringList& Errors() const { return m_errors; }
    const std::vector<TfrxPreparedPage>& PreparedPages() const { return m_prepared; }
    int PreparedPageCount() const { return int(m_prepared.size()); }
    const QList<TfrxOutlineItem>& Outline() const { return m_outline; }
    // Pages prepared elsewhere (a prepared-report file) in place of the
    // prepared ones; the template stays as it is.
    void SetPreparedPages(std::vector<TfrxPreparedPage> pages, QList<TfrxOutlineItem> outline)
    {
        m_prepared = std::move(pages);
        m_outline = std::move(outline);
    }

private:
    friend class TfrxPreparer;
    TfrxComponent* VariablesNode(bool create);

    std::vector<TfrxDataSet*> m_dataSets;
    QString m_connectionName;
    std::shared_ptr<TfrxDatabase> m_database;
    QList<TfrxOutlineItem> m_outline;
    TfrxExpressionHook m_hook;
    QStringList m_errors;
    std::vector<TfrxPreparedPage> m_prepared;
    std::atomic<bool> m_terminated{false};
    std::unique_ptr<TfrxScriptHost> m_script;
    mutable std::mutex m_scriptLock; // a Cancel from another thread reaches the running script
};
