/*
 * Turns a report's design and its data into prepared pages with positioned objects, page numbers
 * and an outline. TfrxPreparer sorts the bands of a page into a tree of data nodes, then walks the
 * records: RunData, RunRows and PrintRecord recurse over details and groups, while PrintBand
 * measures a band and places it at m_curY, breaking the page when it does not fit. Output that
 * must move is undone with a Mark and printed again. A second pass runs when page totals are
 * wanted. The end holds the shared window and script slots and the calls that start a preparation.
 */
#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportExpression.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "platform/os/Translation.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// Heights and edges are sums of doubles, so a band that fits exactly may come out a hair too tall.
// Comparisons allow this slack to keep rounding from forcing a page break.
constexpr double kEps = 1e-6;
// Child bands chained to each other, and subreports inside subreports.
constexpr int kMaxChildChain = 32;
constexpr int kMaxSubreportDepth = 8;
// Advance stops a data band after this many moves, so a data set that does not report its end
// cannot hold the preparation for good.
constexpr int kMaxRows = 10000000;

// Booleans count as numbers, but text made of digits does not; LessThan then falls back to
// comparing text.
bool IsNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Numbers compare as numbers, dates as dates, anything else as text.
bool LessThan(const QVariant& a, const QVariant& b)
{
    if (IsNumber(a) && IsNumber(b))
        return a.toDouble() < b.toDouble();
    if ((a.typeId() == QMetaType::QDateTime || a.typeId() == QMetaType::QDate) &&
        (b.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDate))
        return a.toDateTime() < b.toDateTime();
    // Text order also decides mixed pairs: the number 10 against the string "9" compares "10" with
    // "9", and 10 comes first.
    return a.toString() < b.toString();
}

// One accumulator for one aggregate call in one band. Owner is the band whose text shows the
// result and whose printing decides when it is reset; Data is the band whose records Accumulate
// feeds in. The same call in a group footer and in a report footer therefore has two accumulators,
// each with its own reset.
struct Aggregate {
    TfrxAggregateCall Call;
    const TfrxBand* Owner = nullptr;
    const TfrxBand* Data = nullptr;
    // Whole numbers are summed here until the first other value arrives; from then on everything
    // goes to FloatSum. The two parts are only joined in Value.
    qint64 IntSum = 0;
    double FloatSum = 0;
    qint64 Count = 0;
    bool AllInt = true;
    QVariant Min, Max;
    // Running totals keep their value, except when a new pass begins.
    void Reset(bool force)
    {
        if (!force && (Call.Flags & frxAggRunningTotal))
            return;
        IntSum = 0;
        FloatSum = 0;
        Count = 0;
        AllInt = true;
        Min = Max = QVariant();
    }
    void Add(const QVariant& v)
    {
        ++Count;
        // MIN and MAX keep both ends and skip the sums, so their values may also be dates or text,
        // which could not be added up.
        if (Call.Function == QLatin1String("MIN") || Call.Function == QLatin1String("MAX")) {
            if (!Min.isValid() || LessThan(v, Min))
                Min = v;
            if (!Max.isValid() || LessThan(Max, v))
                Max = v;
            return;
        }
        // For 2, 3, 1.5 and 4, IntSum stops at 5 and FloatSum takes 1.5 and then 4, because AllInt
        // stays false. Value returns 5 + 5.5 = 10.5.
        if (AllInt && FrxIsInteger(v))
            IntSum += v.toLongLong();
        else {
            AllInt = false;
            FloatSum += FrxToNumber(v);
        }
    }
    QVariant Value() const
    {
        if (Call.Function == QLatin1String("COUNT"))
            return Count;
        if (Call.Function == QLatin1String("MIN"))
            return Min;
        if (Call.Function == QLatin1String("MAX"))
            return Max;
        const double sum = FloatSum + double(IntSum);
        // Null values do not reach Add, so they are missing from the divisor too: 4, null and 8
        // average to 6. With no values the result is 0 rather than a division by zero.
        if (Call.Function == QLatin1String("AVG"))
            return Count > 0 ? QVariant(sum / double(Count)) : QVariant(0);
        return AllInt ? QVariant(IntSum) : QVariant(sum);
    }
};

// A data band with what belongs to it: its header and footer, the groups
// over its records and the data bands of the next level below it.
struct DataNode {
    TfrxBand* Band = nullptr;
    std::vector<TfrxBand*> GroupHeaders; // outermost first
    std::vector<TfrxBand*> GroupFooters; // GroupFooters[j] closes GroupHeaders[j]; may be null
    // Footers close groups from the innermost outwards, so this count also tells which slot the
    // next footer takes; BuildLayout advances it.
    size_t FootersFilled = 0;
    TfrxBand* Header = nullptr;
    TfrxBand* Footer = nullptr;
    std::vector<DataNode*> Details;
};

struct PageLayout {
    TfrxReportPage* Page = nullptr;
    std::vector<TfrxBand*> Bands;
    TfrxBand* Title = nullptr;
    TfrxBand* Summary = nullptr;
    TfrxBand* PageHeader = nullptr;
    TfrxBand* PageFooter = nullptr;
    TfrxBand* ColumnHeader = nullptr;
    TfrxBand* ColumnFooter = nullptr;
    TfrxBand* Overlay = nullptr;
    // Nodes owns the data nodes, while Roots and the Details lists hold plain pointers to them.
    // Allocating each node on its own keeps those pointers valid when the layout is moved into
    // m_layouts.
    std::vector<std::unique_ptr<DataNode>> Nodes;
    std::vector<DataNode*> Roots;
    // Printed only in the place of a subreport object.
    bool IsSubreport = false;
};

// A band laid out but not yet on a page. Object positions are relative to the band's top left
// corner until Place moves them onto the sheet.
struct MeasuredBand {
    std::vector<TfrxPreparedObject> Objects;
    double Height = 0;
};

// The first band of a kind is the one printed.
void SetOnce(TfrxBand*& slot, TfrxBand* band)
{
    if (!slot)
        slot = band;
}

// Ranges that merely touch do not overlap: 0 to 100 and 100 to 200 give false, so an object does
// not push down its neighbour in the next column of the design.
bool Overlaps(double l1, double r1, double l2, double r2) { return l1 < r2 - kEps && l2 < r1 - kEps; }

// The records of one data band: a data set, or a number of rows for a band
// without one. Row counts the moves since First; as with database cursors,
// the cursor stays on the last record when Next reaches the end.
struct Walker {
    TfrxDataSet* Ds = nullptr;
    int RowCount = 0;
    int Row = 0;
    bool Stopped = false;
    bool Eof() const { return Stopped || (Ds ? Ds->Eof() : Row >= RowCount); }
    void First()
    {
        Row = 0;
        if (Ds)
            Ds->First();
    }
    void Next()
    {
        ++Row;
        if (Ds)
            Ds->Next();
    }
    void Goto(int row)
    {
        if (row == Row)
            return;
        // Moving one record forward or back is the usual case, between the last record of a group
        // and the first of the next, and avoids reading the data set from its start again.
        if (row == Row + 1 && !Eof()) {
            Next();
            return;
        }
        // Not usable at the end, where Row has moved on but the cursor has not: after three
        // records Row is 3 while the cursor is still on row 2, so Prior would land on row 1.
        if (row == Row - 1 && !Eof() && Ds) {
            --Row;
            Ds->Prior();
            return;
        }
        // Stopped makes Eof true, which would end the walk below at once, so it is put aside while
        // the rows are stepped through from the first.
        const bool stopped = Stopped;
        Stopped = false;
        First();
        while (Row < row && !Eof())
            Next();
        Stopped = stopped && Eof();
    }
};

} // namespace

class TfrxPreparer : public TfrxExpressionContext, public TfrxEngine {
public:
    TfrxPreparer(TfrxReport& report, TfrxReportUI* ui, TfrxScriptHost* script)
        : m_rep(report), m_ui(ui), m_script(script)
    {
    }

    // --- what scripts steer

    TfrxReport& Report() override { return m_rep; }
    TfrxExpressionContext& Context() override { return *this; }
    TfrxDataSet* FindDataSet(const QString& name) const override
    {
        // The report's own queries are looked up first, so one of them hides a data set of the
        // same name that the report would find otherwise.
        for (TfrxDataSet* ds : m_ownSets)
            if (ds->IsNamed(name))
                return ds;
        return m_rep.FindDataSet(name);
    }
    double CurY() const override { return m_curY; }
    void SetCurY(double y) override { m_curY = y; }
    // Counts from the start of the current numbering run: with runs starting at pages 1 and 4,
    // sheet 5 is page 5 - 4 + 1 = 2.
    int PageNo() const override { return m_pageNo - m_segStarts.back() + 1; }
    int TotalPages() const override { return m_totalPages; }
    // Passes count from 0, so a single pass is already the final one. Scripts can use this to do
    // work once although the bands print twice.
    bool FinalPass() const override { return m_pass + 1 >= m_passes; }
    bool DoublePass() const override { return m_passes > 1; }
    double FreeSpace() const override { return std::max(0.0, m_footerTop - m_curY); }
    void ShowBand(TfrxBand* band) override
    {
        // m_layout is set when the first page starts to run. Calls made by a script before that
        // have no page to print on and do nothing.
        if (band && m_layout)
            PrintBand(band, true);
    }
    void NewPage() override
    {
        if (m_layout)
            NewPageNow();
    }
    void NewColumn() override
    {
        if (m_layout)
            NewColumnOrPage();
    }
    void StopReport() override { m_stopReport = true; }

    bool ScriptValue(const QString& expression, QVariant& value) override
    {
        if (!m_script)
            return false;
        value = m_script->Evaluate(expression);
        // Recorded only after the script has evaluated the expression without raising, so a failed
        // attempt does not make PrefersScript answer true for it.
        m_scriptExpressions.insert(expression);
        return true;
    }
    bool PrefersScript(const QString& expression) const override
    {
        return m_script && m_scriptExpressions.contains(expression);
    }

    // The steps depend on each other: the script starts before dialog pages and queries so that it
    // can change them, the layouts must all exist before subreports and aggregates are resolved
    // across pages, and only then do the passes run.
    void Run()
    {
        m_rep.m_errors.clear();
        m_rep.m_prepared.clear();
        m_rep.m_outline.clear();
        // Taken once, so that DATE and TIME read the same on all pages and in both passes.
        m_start = QDateTime::currentDateTime();
        ReportUnknown(m_rep);
        CollectComponents(m_rep);
        // This first value is what DoublePass tells the script while it starts. The texts are
        // searched for page totals later, after the script and the dialogs have had the chance to
        // change them.
        bool needTotal = m_rep.BoolProp(QStringLiteral("EngineOptions.DoublePass"));
        m_passes = needTotal ? 2 : 1;
        // Ends the script on the early returns below as well as on the normal way out.
        struct Finish {
            TfrxScriptHost* script;
            ~Finish()
            {
                if (script)
                    script->Finish();
            }
        } finish{m_script};
        if (m_script && !Guarded([&] { m_script->Start(*this); }))
            return;
        if (!RunDialogPages())
            return;
        OpenOwnQueries();
        for (TfrxReportPage* page : m_rep.Pages()) {
            m_layouts.push_back(BuildLayout(page));
            needTotal = needTotal || UsesTotalPages(*page);
        }
        // Must precede the passes: it sets IsSubreport, which keeps a page shown by a subreport
        // from also being printed on its own.
        CheckSubreports();
        for (PageLayout& l : m_layouts)
            RegisterAggregates(l);
        const int passes = needTotal ? 2 : 1;
        m_passes = passes;
        // Each pass builds all pages anew and discards those of the pass before. What survives
        // from the first pass is the page counts, and running totals are forced back to zero so
        // that they are not counted twice.
        for (int pass = 0; pass < passes && !Stopped(); ++pass) {
            m_pass = pass;
            m_pages.clear();
            m_outline.clear();
            m_pageNo = 0;
            m_segStarts.assign(1, 1);
            m_pendingReset = false;
            m_footersPrintedOn = -1;
            for (Aggregate& a : m_aggs)
                a.Reset(true);
            for (PageLayout& layout : m_layouts)
                if (!layout.IsSubreport && !Stopped())
                    RunPage(layout);
            m_totalPages = int(m_pages.size());
            m_segCounts.clear();
            // A run ends where the next one starts, and the last one at the final page. With
            // starts 1 and 4 and six pages, the counts are 4 - 1 = 3 and 7 - 4 = 3.
            for (size_t i = 0; i < m_segStarts.size(); ++i)
                m_segCounts.push_back((i + 1 < m_segStarts.size() ? m_segStarts[i + 1] : m_pageNo + 1) - m_segStarts[i]);
        }
        // A script that ended the report itself through StopReport still gets its closing call;
        // one that failed or was terminated does not.
        if (m_script && !m_failed && !m_rep.m_terminated)
            Guarded([&] { m_script->Stop(); });
        // Pages finished before a stop or failure are handed over too, so a report may hold pages
        // although its preparation did not succeed.
        m_rep.m_prepared = std::move(m_pages);
        m_rep.m_outline = std::move(m_outline);
    }

    bool FieldValue(const QString& dataSet, const QString& field, QVariant& value) override
    {
        TfrxDataSet* ds = FindDataSet(dataSet);
        if (!ds || !ds->HasField(field))
            return false;
        value = ds->Value(field);
        return true;
    }

    bool NamedValue(const QString& name, QVariant& value) override
    {
        // The script's variables come first, then the built-in names, then the report's own
        // variables. A report variable called Date is therefore hidden by the built-in one.
        if (m_script && m_script->Variable(name, value))
            return true;
        const QString n = name.toUpper();
        if (n == QLatin1String("PAGE#") || n == QLatin1String("PAGE")) {
            value = m_pageNo - m_segStarts.back() + 1;
            return true;
        }
        if (n == QLatin1String("TOTALPAGES#") || n == QLatin1String("TOTALPAGES")) {
            // The counts come from the previous pass. During the first pass there are none yet and
            // the value is 0, which is why a text with page totals forces a second pass.
            const size_t seg = m_segStarts.size() - 1;
            value = seg < m_segCounts.size() ? m_segCounts[seg] : m_totalPages;
            return true;
        }
        if (n == QLatin1String("LINE#") || n == QLatin1String("LINE")) {
            value = m_line;
            return true;
        }
        if (n == QLatin1String("DATE")) {
            value = m_start.date();
            return true;
        }
        if (n == QLatin1String("TIME")) {
            value = m_start.time();
            return true;
        }
        const TfrxComponent* vars = m_rep.ChildOfClass(QStringLiteral("Variables"));
        for (int i = 0; vars && i < vars->ChildCount(); ++i) {
            const TfrxComponent* item = vars->Child(i);
            if (item->Prop(QStringLiteral("Name")).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // A variable holds an expression that is evaluated on each reading, so its result
            // follows the current record. An empty one yields an empty string instead of an
            // evaluation error.
            const QString expr = item->Prop(QStringLiteral("Value"));
            value = expr.trimmed().isEmpty() ? QVariant(QString()) : FrxEvaluate(expr, *this);
            return true;
        }
        return false;
    }

    bool AggregateValue(const QString& key, QVariant& value) override
    {
        const Aggregate* found = nullptr;
        // The first match is taken, but one owned by the band being printed replaces it. Code that
        // evaluates a band's texts must therefore set m_band first, or a footer could show the
        // total of another band with the same call.
        for (const Aggregate& a : m_aggs)
            if (a.Call.Key == key && (a.Owner == m_band || !found))
                found = &a;
        if (!found)
            return false;
        value = found->Value();
        return true;
    }

    QVariant Hook(const QString& expression) override
    {
        if (!m_rep.m_hook)
            throw ERepError(_(QStringLiteral("Výraz nelze vyhodnotit bez skriptu: %1")).arg(expression));
        return m_rep.m_hook(expression, m_rep);
    }

private:
    // A script's failure ends the preparation.
    bool Guarded(const std::function<void()>& f)
    {
        try {
            f();
            return true;
        } catch (const Exception& e) {
            Error(e.Message());
        } catch (const std::exception& e) {
            Error(QString::fromLocal8Bit(e.what()));
        }
        m_failed = true;
        return false;
    }

    // Dialog pages in their order, before the own queries open (their
    // parameters may read the controls). Cancel ends the preparation.
    bool RunDialogPages()
    {
        for (int i = 0; i < m_rep.ChildCount(); ++i) {
            TfrxComponent* page = m_rep.Child(i);
            if (page->ClassName() != QLatin1String("TfrxDialogPage"))
                continue;
            if (!m_ui) {
                Error(_(QStringLiteral("%1: dialogovou stránku nelze zobrazit, program nemá okna sestav")).arg(page->Name()));
                m_failed = true;
                return false;
            }
            // Only the result 1 goes on. Anything else counts as cancelled, which ends the run
            // without adding an error.
            int result = 0;
            if (!Guarded([&] { result = m_ui->ShowDialogPage(m_rep, *page); }))
                return false;
            if (result != 1) {
                m_cancelled = true;
                return false;
            }
        }
        return true;
    }

public:
    bool Cancelled() const { return m_cancelled; }

private:
    // Runs the object's handler of the event, if it has one.
    bool Fire(TfrxComponent& c, const QString& event)
    {
        // After a failure no more handlers run and false is returned, so callers can stop. Having
        // no script or no handler counts as success.
        if (!m_script || m_failed)
            return !m_failed;
        const QString procedure = c.Prop(event).trimmed();
        if (procedure.isEmpty())
            return true;
        return Guarded([&] { m_script->Event(c, procedure); });
    }

    void FireObjects(TfrxBand* band, const QString& event)
    {
        if (!m_script)
            return;
        for (int i = 0; i < band->ChildCount() && !m_failed; ++i)
            if (auto* v = dynamic_cast<TfrxView*>(band->Child(i)))
                Fire(*v, event);
    }

    void Error(const QString& message)
    {
        // Set during a trial measure whose texts are evaluated again before printing; the later
        // measure reports what is still wrong.
        if (m_quiet > 0)
            return;
        // A message is listed once, so a bad expression in a band printed for thousands of records
        // gives a single line.
        if (!m_errorSet.contains(message)) {
            m_errorSet.insert(message);
            m_rep.m_errors << message;
        }
    }

    void ReportUnknown(const TfrxComponent& c)
    {
        for (int i = 0; i < c.ChildCount(); ++i) {
            const TfrxComponent* child = c.Child(i);
            // An unknown object is reported once and its children are not looked at, since they
            // are left out along with it.
            if (!child->Known())
                Error(_(QStringLiteral("Neznámý objekt \"%1\" třídy %2 byl vynechán")).arg(child->Name(), child->ClassName()));
            else
                ReportUnknown(*child);
        }
    }

    // --- data sets

    void CollectComponents(const TfrxComponent& c)
    {
        for (int i = 0; i < c.ChildCount(); ++i) {
            TfrxComponent* child = c.Child(i);
            if (!child->Known())
                continue;
            // The map leads from the data set back to its component, which OpenWalker needs to
            // reopen a query that follows a master.
            if (auto* q = dynamic_cast<TfrxDataSetComponent*>(child)) {
                m_components.push_back(q);
                m_ownSets.push_back(q->DataSet());
                m_componentOf.insert(q->DataSet(), q);
            } else {
                CollectComponents(*child);
            }
        }
    }

    // Queries that follow a master open for each of its records instead.
    void OpenOwnQueries()
    {
        for (TfrxDataSetComponent* q : m_components)
            if (q->Master().trimmed().isEmpty())
                OpenComponent(q);
    }

    // A failure to open is listed and the other queries still open, so one run can report several
    // problems. The parameters are evaluated in this context and can read variables and fields of
    // the current record.
    bool OpenComponent(TfrxDataSetComponent* q)
    {
        try {
            q->OpenDataSet(m_rep, [this](const QString& e) { return FrxEvaluate(e, *this); });
            return true;
        } catch (const Exception& e) {
            Error(e.Message());
        } catch (const std::exception& e) {
            Error(QStringLiteral("%1: %2").arg(q->Name(), QString::fromLocal8Bit(e.what())));
        }
        return false;
    }

    static bool UsesTotalPages(const TfrxComponent& c)
    {
        for (int i = 0; i < c.ChildCount(); ++i) {
            const TfrxComponent* child = c.Child(i);
            // A plain search of the text finds the name with or without # at its end. The same
            // word outside an expression also causes a second pass, which costs time but does not
            // change the result.
            if (auto* m = dynamic_cast<const TfrxMemoView*>(child))
                if (m->Text().contains(QLatin1String("TOTALPAGES"), Qt::CaseInsensitive))
                    return true;
            if (UsesTotalPages(*child))
                return true;
        }
        return false;
    }

    // --- layout

    PageLayout BuildLayout(TfrxReportPage* page)
    {
        PageLayout l;
        l.Page = page;
        for (int i = 0; i < page->ChildCount(); ++i)
            if (auto* b = dynamic_cast<TfrxBand*>(page->Child(i)))
                l.Bands.push_back(b);
        // The order of the bands on the design page defines the structure built below, not the
        // order in which they are stored. The stable sort keeps the stored order for bands at the
        // same height.
        std::stable_sort(l.Bands.begin(), l.Bands.end(),
                         [](const TfrxBand* a, const TfrxBand* b) { return a->Top() < b->Top(); });
        std::vector<TfrxBand*> pendingGroups;
        TfrxBand* pendingHeader = nullptr;
        // The data band last seen on levels 1 to 3; index 0 is not used. Later details, group
        // footers and footers attach to these.
        DataNode* open[4] = {};
        for (TfrxBand* b : l.Bands) {
            switch (b->Kind()) {
            case TfrxBandKind::ReportTitle:
                SetOnce(l.Title, b);
                break;
            case TfrxBandKind::ReportSummary:
                SetOnce(l.Summary, b);
                break;
            case TfrxBandKind::PageHeader:
                SetOnce(l.PageHeader, b);
                break;
            case TfrxBandKind::PageFooter:
                SetOnce(l.PageFooter, b);
                break;
            case TfrxBandKind::ColumnHeader:
                SetOnce(l.ColumnHeader, b);
                break;
            case TfrxBandKind::ColumnFooter:
                SetOnce(l.ColumnFooter, b);
                break;
            case TfrxBandKind::Overlay:
                SetOnce(l.Overlay, b);
                break;
            case TfrxBandKind::Child: // printed after the band that names it
                break;
            case TfrxBandKind::GroupHeader:
                pendingGroups.push_back(b);
                break;
            case TfrxBandKind::Header:
                pendingHeader = b;
                break;
            case TfrxBandKind::MasterData:
            case TfrxBandKind::DetailData:
            case TfrxBandKind::SubdetailData: {
                const int level = b->DataLevel();
                auto node = std::make_unique<DataNode>();
                node->Band = b;
                // Group headers and the header seen since the last data band belong to this one,
                // and the lists are emptied so that the next data band does not take them again.
                node->GroupHeaders = pendingGroups;
                node->GroupFooters.assign(pendingGroups.size(), nullptr);
                node->Header = pendingHeader;
                pendingGroups.clear();
                pendingHeader = nullptr;
                if (level == 1) {
                    l.Roots.push_back(node.get());
                } else if (open[level - 1]) {
                    open[level - 1]->Details.push_back(node.get());
                } else {
                    // The node is dropped here together with the group headers and the header it
                    // had taken, so none of them print.
                    Error(_(QStringLiteral("%1: datový pás detailu bez nadřízeného datového pásu")).arg(b->Name()));
                    break;
                }
                // A new band closes the levels below it. In the order master, detail, master,
                // detail, the last detail belongs to the second master because open[2] was
                // cleared.
                open[level] = node.get();
                for (int i = level + 1; i < 4; ++i)
                    open[i] = nullptr;
                l.Nodes.push_back(std::move(node));
                break;
            }
            case TfrxBandKind::GroupFooter: {
                bool placed = false;
                // The deepest open data band that still has an unclosed group takes the footer.
                for (int level = 3; level >= 1 && !placed; --level) {
                    DataNode* n = open[level];
                    if (!n || n->FootersFilled >= n->GroupHeaders.size())
                        continue;
                    // With two group headers the first footer gets index 2 - 1 - 0 = 1, the inner
                    // group, and the second gets index 0, the outer one.
                    n->GroupFooters[n->GroupHeaders.size() - 1 - n->FootersFilled++] = b;
                    for (int i = level + 1; i < 4; ++i)
                        open[i] = nullptr;
                    placed = true;
                }
                if (!placed)
                    Error(_(QStringLiteral("%1: patička skupiny bez hlavičky skupiny")).arg(b->Name()));
                break;
            }
            case TfrxBandKind::Footer:
                // As with group footers, the deepest open data band without a footer takes it.
                // Deeper levels close, so a detail band further down needs a new parent on the
                // level above.
                for (int level = 3; level >= 1; --level) {
                    DataNode* n = open[level];
                    if (!n || n->Footer)
                        continue;
                    n->Footer = b;
                    for (int i = level + 1; i < 4; ++i)
                        open[i] = nullptr;
                    break;
                }
                break;
            }
        }
        for (TfrxBand* g : pendingGroups)
            Error(_(QStringLiteral("%1: hlavička skupiny bez datového pásu")).arg(g->Name()));
        return l;
    }

    PageLayout* LayoutOfPage(const QString& name)
    {
        for (PageLayout& l : m_layouts)
            if (l.Page->Name().compare(name, Qt::CaseInsensitive) == 0)
                return &l;
        return nullptr;
    }

    static void ForEachSubreport(const PageLayout& l, const std::function<void(TfrxSubreport*)>& f)
    {
        for (TfrxBand* b : l.Bands)
            for (int i = 0; i < b->ChildCount(); ++i)
                if (auto* s = dynamic_cast<TfrxSubreport*>(b->Child(i)))
                    f(s);
    }

    // Follows subreports from page to page to see whether target can be reached from here.
    bool Reaches(PageLayout* from, PageLayout* target, int depth)
    {
        if (from == target)
            return true;
        // A way without repeated pages cannot be longer than the number of pages. The limit ends a
        // search caught in a loop that does not pass through target.
        if (depth > int(m_layouts.size()))
            return false;
        bool found = false;
        ForEachSubreport(*from, [&](TfrxSubreport* s) {
            PageLayout* next = LayoutOfPage(s->PageName());
            if (!found && next && Reaches(next, target, depth + 1))
                found = true;
        });
        return found;
    }

    // A subreport that shows its own page, directly or through others, is
    // refused: it would print without end.
    void CheckSubreports()
    {
        // If page A shows B and B shows A, both subreports are refused, because the search from
        // either target leads back to the page it started on.
        for (PageLayout& l : m_layouts)
            ForEachSubreport(l, [&](TfrxSubreport* s) {
                PageLayout* target = LayoutOfPage(s->PageName());
                if (!target) {
                    Error(_(QStringLiteral("%1: podsestava odkazuje na neznámou stránku %2")).arg(s->Name(), s->PageName()));
                    m_refused.insert(s);
                } else if (Reaches(target, &l, 0)) {
                    Error(_(QStringLiteral("%1: podsestava zobrazuje svou vlastní stránku")).arg(s->Name()));
                    m_refused.insert(s);
                }
            });
        // A separate loop, since refused subreports must be known first: a page reached only
        // through refused ones stays an ordinary page and still prints by itself.
        for (PageLayout& l : m_layouts)
            ForEachSubreport(l, [&](TfrxSubreport* s) {
                if (!m_refused.contains(s))
                    if (PageLayout* target = LayoutOfPage(s->PageName()))
                        target->IsSubreport = true;
            });
    }

    const TfrxBand* FindDataBand(const QString& name) const
    {
        for (const PageLayout& l : m_layouts)
            for (const TfrxBand* b : l.Bands)
                if (b->DataLevel() > 0 && b->Name().compare(name, Qt::CaseInsensitive) == 0)
                    return b;
        return nullptr;
    }

    // Aggregates of every text of the page's bands.
    void RegisterAggregates(const PageLayout& l)
    {
        for (TfrxBand* b : l.Bands)
            for (int i = 0; i < b->ChildCount(); ++i)
                if (auto* m = dynamic_cast<TfrxMemoView*>(b->Child(i)))
                    for (const QString& e : FrxTextExpressions(m->Text()))
                        for (const TfrxAggregateCall& call : FrxFindAggregates(e))
                            RegisterAggregate(b, call);
    }

    void RegisterAggregate(const TfrxBand* owner, const TfrxAggregateCall& call)
    {
        // Registered even if the call turns out to name no data band. PrintOne uses the set to
        // decide which record bands must be measured a second time.
        m_aggBands.insert(owner);
        // The same call written twice in one band shares one accumulator, which would otherwise be
        // fed twice under the same key.
        for (const Aggregate& a : m_aggs)
            if (a.Owner == owner && a.Call.Key == call.Key)
                return;
        const TfrxBand* data = FindDataBand(call.BandName);
        if (!data) {
            Error(_(QStringLiteral("%1: %2 neodkazuje na datový pás")).arg(owner->Name(), call.Key));
            return;
        }
        Aggregate a;
        a.Call = call;
        a.Owner = owner;
        a.Data = data;
        m_aggs.push_back(a);
    }

    void ResetAggregates(const TfrxBand* owner)
    {
        // Headers and footers are optional, so callers may pass null for a band that the design
        // does not have.
        if (!owner)
            return;
        for (Aggregate& a : m_aggs)
            if (a.Owner == owner)
                a.Reset(false);
    }

    // One record of a data band; an invisible band's records count only for
    // the aggregates that ask for them. Null values count for none.
    void Accumulate(const TfrxBand* band, bool visible)
    {
        for (Aggregate& a : m_aggs) {
            if (a.Data != band || (!visible && !(a.Call.Flags & frxAggInvisibleBands)))
                continue;
            // Counts records, not values: the expression is not evaluated, so a null in it does
            // not matter.
            if (a.Call.Function == QLatin1String("COUNT")) {
                ++a.Count;
                continue;
            }
            try {
                // Read from the record under the cursor, so this must run before the walker moves
                // on.
                const QVariant v = FrxEvaluate(a.Call.Expression, *this);
                if (!v.isNull() && v.isValid())
                    a.Add(v);
            } catch (const Exception& e) {
                Error(QStringLiteral("%1: %2").arg(a.Owner->Name(), e.Message()));
            }
        }
    }

    // --- pages

    struct Mark {
        // A position in the output to return to. It holds sizes rather than copies of pages,
        // because printing only appends, but the accumulators are copied in full. Data set cursors
        // and script variables are not part of it; code that prints again has to put the cursor
        // back itself.
        size_t Pages = 0;
        size_t Objects = 0;
        double CurY = 0;
        int PageNo = 0;
        int Column = 0;
        bool AtTop = false;
        bool PendingReset = false;
        std::vector<Aggregate> Aggs;
        qsizetype Outline = 0;
        std::vector<int> SegStarts;
        int Records = 0;
    };

    struct RowState {
        std::vector<QString> Values; // the group conditions' values of the running groups
        int LastPrinted = -1;        // row of the last record printed
        int Line = 0;
        bool Started = false; // a group header or record has printed
        // Where the last record began, for a footer kept with it.
        std::optional<Mark> LastMark;
        int LastLine = 0;
    };

    Mark MakeMark() const
    {
        Mark m;
        m.Pages = m_pages.size();
        m.Objects = m_pages.empty() ? 0 : m_pages.back().Objects.size();
        m.CurY = m_curY;
        m.PageNo = m_pageNo;
        m.Column = m_column;
        m.AtTop = m_atColumnTop;
        m.PendingReset = m_pendingReset;
        m.Aggs = m_aggs;
        m.Outline = m_outline.size();
        m.SegStarts = m_segStarts;
        m.Records = m_records;
        return m;
    }

    // Takes back everything printed since the mark. Restoring the accumulators matters as much as
    // removing the objects: the records taken back are counted again when they are printed again.
    void Rollback(const Mark& m)
    {
        m_pages.resize(m.Pages);
        if (!m_pages.empty()) {
            auto& objects = m_pages.back().Objects;
            objects.erase(objects.begin() + qsizetype(m.Objects), objects.end());
        }
        m_curY = m.CurY;
        m_pageNo = m.PageNo;
        m_column = m.Column;
        m_atColumnTop = m.AtTop;
        m_pendingReset = m.PendingReset;
        m_aggs = m.Aggs;
        m_outline.resize(m.Outline);
        m_segStarts = m.SegStarts;
        m_records = m.Records;
    }

    // Prints what body prints on one page (or column): when it does not fit
    // the rest of this one, it is taken back and printed again on the next.
    // Inside another kept part only the outermost counts.
    void Keep(const std::function<void()>& body)
    {
        // At the top of a column the part already has all the room it can get, so moving it would
        // gain nothing.
        if (m_atColumnTop || m_keepDepth > 0) {
            body();
            return;
        }
        const Mark mark = MakeMark();
        // The depth makes kept parts inside body print directly. It is back to 0 for the second
        // run, where an inner part may then move on its own if the whole is longer than a page.
        ++m_keepDepth;
        body();
        --m_keepDepth;
        // An unchanged page and column mean that everything fitted. Otherwise body runs a second
        // time, so it must set up its own starting state, and the script handlers inside it run
        // twice.
        if (m_pages.size() == mark.Pages && m_column == mark.Column)
            return;
        Rollback(mark);
        m_orphan.reset();
        NewColumnOrPage();
        body();
    }

    void RunPage(PageLayout& l)
    {
        m_layout = &l;
        // Runs before the measurements are read, so the handler can still change the page's
        // margins or columns.
        if (!Fire(*l.Page, QStringLiteral("OnBeforePrint")))
            return;
        const TfrxReportPage* p = l.Page;
        m_marginL = p->LeftMargin() * frxUnitsPerMm;
        m_marginT = p->TopMargin() * frxUnitsPerMm;
        m_printW = (p->PaperWidth() - p->LeftMargin() - p->RightMargin()) * frxUnitsPerMm;
        m_printH = (p->PaperHeight() - p->TopMargin() - p->BottomMargin()) * frxUnitsPerMm;
        m_columns = qBound(1, p->Columns(), 100);
        // Without a set width the columns share the printable width: 210 mm paper with margins of
        // 10 mm and two columns gives 190 / 2 = 95 mm each.
        m_colWidth = p->ColumnWidth() > 0 ? p->ColumnWidth() * frxUnitsPerMm : m_printW / m_columns;
        // Taken before the numbering restart is requested, so that an empty page that is rolled
        // back also withdraws its request.
        const Mark start = MakeMark();
        if (p->ResetPageNumbers() && !m_pages.empty())
            m_pendingReset = true;
        // Continuing on the last sheet needs the same paper size and room for the title and column
        // header; otherwise the page starts on a sheet of its own.
        if (p->PrintOnPreviousPage() && !m_pages.empty() &&
            std::abs(m_pages.back().PaperWidthMm - p->PaperWidth()) < kEps &&
            std::abs(m_pages.back().PaperHeightMm - p->PaperHeight()) < kEps && TitleFitsBelow())
            ContinuePage();
        else
            NewPage(true);
        // The handler replaces the automatic run over the data and prints through ShowBand,
        // NewPage and NewColumn. The summary and the end of the page follow in both cases.
        const QString manual = p->Prop(QStringLiteral("OnManualBuild")).trimmed();
        if (m_script && !manual.isEmpty())
            Guarded([&] { m_script->Event(*l.Page, manual); });
        else
            RunRoots(l);
        if (l.Summary)
            PrintBand(l.Summary, false);
        EndPage(true);
        // The title and headers alone do not make a page worth keeping. m_records is only compared
        // with the mark, so it need not start from 0.
        if (!p->PrintIfEmpty() && m_records == start.Records)
            Rollback(start);
    }

    void RunRoots(PageLayout& l)
    {
        for (DataNode* n : l.Roots)
            RunData(*n);
    }

    void NewPage(bool firstOfPage)
    {
        TfrxPreparedPage page;
        page.PaperWidthMm = m_layout->Page->PaperWidth();
        page.PaperHeightMm = m_layout->Page->PaperHeight();
        m_pages.push_back(std::move(page));
        ++m_pageNo;
        if (m_ui)
            m_ui->PageStarted(m_rep, int(m_pages.size()));
        // Done before any band prints, so that the page header already shows page 1 of the new
        // run.
        if (m_pendingReset) {
            m_segStarts.push_back(m_pageNo);
            m_pendingReset = false;
        }
        m_curY = 0;
        m_column = 0;
        // Totals in the page footer start anew here. PrintOne counts a record only after a
        // possible page break, so it goes into the total of the page it stands on.
        ResetAggregates(m_layout->PageFooter);
        // Space for the footers is reserved by their designed heights, before anything is placed.
        // Bands may fill the sheet down to m_footerTop.
        m_footerTop = m_printH;
        if (m_layout->PageFooter)
            m_footerTop -= m_layout->PageFooter->Height();
        if (m_layout->ColumnFooter)
            m_footerTop -= m_layout->ColumnFooter->Height();
        const bool title = firstOfPage && m_layout->Title;
        const bool titleFirst = m_layout->Page->TitleBeforeHeader();
        if (title && titleFirst)
            PrintBand(m_layout->Title, false, false);
        // m_pageNo counts sheets over the whole report and ignores restarts, so the setting
        // concerns the report's first sheet and not the first sheet of each design page.
        if (m_layout->PageHeader && (m_pageNo > 1 || m_layout->PageHeader->PrintOnFirstPage()))
            PrintBand(m_layout->PageHeader, false, false);
        if (title && !titleFirst)
            PrintBand(m_layout->Title, false, false);
        // Further columns of this sheet start here, below the page header and title.
        m_columnStartY = m_curY;
        if (m_layout->ColumnHeader)
            PrintBand(m_layout->ColumnHeader, true, false);
        Reprint();
        // Below a title the first band may still move to a fresh page. Below mere headers it may
        // not: the next page would have the same headers and no more room, and the breaks would go
        // on without end.
        m_atColumnTop = !title;
    }

    // The page's title and column header fit the rest of the last sheet.
    bool TitleFitsBelow() const
    {
        double need = 0;
        if (m_layout->Title && m_layout->Title->Visible())
            need += m_layout->Title->Height();
        if (m_layout->ColumnHeader && m_layout->ColumnHeader->Visible())
            need += m_layout->ColumnHeader->Height();
        // m_footerTop is still the limit set when that sheet was started, since only NewPage
        // changes it.
        return m_curY + need <= m_footerTop + kEps;
    }

    // The page starts below what is already on the last sheet. That sheet
    // keeps the page header, footer and overlay it has.
    void ContinuePage()
    {
        // Tells EndPage that this sheet already had its footer and overlay, so they are not
        // printed over each other.
        m_footersPrintedOn = int(m_pages.size()) - 1;
        m_column = 0;
        if (m_layout->Title)
            PrintBand(m_layout->Title, false, false);
        m_columnStartY = m_curY;
        if (m_layout->ColumnHeader)
            PrintBand(m_layout->ColumnHeader, true, false);
        m_atColumnTop = false;
    }

    // Headers that repeat on each new page while their data or group prints.
    void Reprint()
    {
        // A copy, because a header with a subreport runs data bands, and these add to and shorten
        // m_reprint while the loop is going.
        const std::vector<TfrxBand*> bands = m_reprint;
        for (TfrxBand* b : bands)
            PrintBand(b, true, false);
    }

    void EndPage(bool last)
    {
        // Stands at the current position, right below the last band, and belongs to the column, so
        // it prints even on a sheet whose page footer is already there.
        if (m_layout->ColumnFooter)
            PrintBand(m_layout->ColumnFooter, true, false);
        if (m_footersPrintedOn == int(m_pages.size()) - 1)
            return;
        // The page footer is placed from the bottom of the printable area upwards, whatever m_curY
        // is. It goes straight through Measure and Place, so it does not move m_curY; m_band is
        // set by hand for its aggregates.
        TfrxBand* f = m_layout->PageFooter;
        if (f && f->Visible() && (!last || f->PrintOnLastPage())) {
            m_band = f;
            MeasuredBand mb = Measure(f);
            Place(mb, m_marginL, m_marginT + m_printH - mb.Height);
        }
        if (TfrxBand* o = m_layout->Overlay; o && o->Visible()) {
            m_band = o;
            MeasuredBand mb = Measure(o);
            Place(mb, m_marginL, m_marginT);
        }
    }

    void NewColumnOrPage()
    {
        // The next column is on the same sheet, so page numbers and the totals of the page footer
        // go on.
        if (m_column + 1 < m_columns) {
            if (m_layout->ColumnFooter)
                PrintBand(m_layout->ColumnFooter, true, false);
            ++m_column;
            m_curY = m_columnStartY;
            if (m_layout->ColumnHeader)
                PrintBand(m_layout->ColumnHeader, true, false);
            Reprint();
            m_atColumnTop = true;
            return;
        }
        EndPage(false);
        NewPage(false);
    }

    void NewPageNow()
    {
        // The break is wanted here, so a header waiting for its first record stays on the old page
        // instead of being pulled along.
        m_orphan.reset();
        EndPage(false);
        NewPage(false);
    }

    // A band that does not fit: a header kept with what follows it goes to
    // the next page along with it.
    void BreakForBand()
    {
        if (m_orphan) {
            // Copied out before the reset, which destroys the mark and the list.
            const Mark mark = m_orphan->first;
            const std::vector<TfrxBand*> bands = m_orphan->second;
            m_orphan.reset();
            // If a page or column break came after the header, taking it back would also remove
            // what was printed since; then only an ordinary break follows.
            if (mark.Pages == m_pages.size() && mark.Column == m_column) {
                Rollback(mark);
                NewColumnOrPage();
                // NewColumnOrPage has already printed the headers in m_reprint, so those are
                // skipped and do not appear twice.
                for (TfrxBand* b : bands)
                    if (std::find(m_reprint.begin(), m_reprint.end(), b) == m_reprint.end())
                        PrintOne(b, true, true, false);
                return;
            }
        }
        NewColumnOrPage();
    }

    TfrxBand* ChildOf(const TfrxBand* band)
    {
        const QString name = band->ChildName();
        if (name.isEmpty())
            return nullptr;
        auto* child = dynamic_cast<TfrxBand*>(m_rep.FindObject(name));
        return child && child->Kind() == TfrxBandKind::Child ? child : nullptr;
    }

    // record: the band prints a record of its data, which the aggregates over
    // it count once the page it prints on is known.
    void PrintBand(TfrxBand* band, bool inColumn, bool body = true, bool record = false, int depth = 0)
    {
        // The handlers run before visibility is checked and before the texts are evaluated, so a
        // script can hide the band or change its objects for this one printing.
        if (m_script) {
            if (Stopped() || !Fire(*band, QStringLiteral("OnBeforePrint")))
                return;
            FireObjects(band, QStringLiteral("OnBeforePrint"));
            FireObjects(band, QStringLiteral("OnAfterData"));
            if (m_failed)
                return;
        }
        // The depth limit ends chains in which child bands name each other in a circle.
        TfrxBand* child = depth < kMaxChildChain ? ChildOf(band) : nullptr;
        if (!band->Visible()) {
            // A hidden record is still offered to the aggregates, which decide by their flags
            // whether it counts. The child is printed without the record mark, so the record is
            // not counted again.
            if (record)
                Accumulate(band, false);
            if (child && band->PrintChildIfInvisible())
                PrintBand(child, inColumn, body, false, depth + 1);
            return;
        }
        // Band and child move to the next page together. Bands printed with body false are left
        // out of this, since they are part of setting up a page or column and must not cause a
        // break themselves.
        if (child && band->KeepChild() && body) {
            Keep([&] {
                PrintOne(band, inColumn, body, record);
                PrintBand(child, inColumn, body, false, depth + 1);
            });
            return;
        }
        PrintOne(band, inColumn, body, record);
        if (child)
            PrintBand(child, inColumn, body, false, depth + 1);
    }

    void AfterPrint(TfrxBand* band)
    {
        if (!m_script)
            return;
        FireObjects(band, QStringLiteral("OnAfterPrint"));
        Fire(*band, QStringLiteral("OnAfterPrint"));
    }

    void PrintOne(TfrxBand* band, bool inColumn, bool body, bool record)
    {
        // Evaluating the texts below looks up aggregates by this band, so it has to be set before
        // Measure. It is set again after a page break, which prints other bands in between.
        m_band = band;
        // A record's band that shows aggregates over its own records is
        // measured again once they count it: the first measure only decides
        // the page and reports nothing.
        const bool remeasure = record && m_aggBands.contains(band);
        m_quiet += remeasure;
        MeasuredBand mb = Measure(band);
        m_quiet -= remeasure;
        if (m_script && !band->Prop(QStringLiteral("OnAfterCalcHeight")).trimmed().isEmpty()) {
            // The handler sees the height the band will take and may change it.
            const double designed = band->Height();
            band->SetHeight(mb.Height);
            if (!Fire(*band, QStringLiteral("OnAfterCalcHeight")))
                return;
            // A handler that set a new height gets a fresh layout, since alignment and stretching
            // depend on the height. The designed height then comes back, so the change does not
            // carry over to the next record.
            if (std::abs(band->Height() - mb.Height) > kEps)
                mb = Measure(band);
            band->SetHeight(designed);
        }
        const bool split = body && band->AllowSplit();
        // With 100 units left a band of 120 moves on, unless it is the first in its column: there
        // it prints and runs over, as another page would offer no more room.
        if (body && !split && !m_atColumnTop && m_curY + mb.Height > m_footerTop + kEps) {
            BreakForBand();
            m_band = band;
            m_quiet += remeasure;
            mb = Measure(band); // page numbers may have changed
            m_quiet -= remeasure;
        }
        // Counting comes after the break, since NewPage resets the page footer's totals and would
        // wipe this record out. The measure after it lets the band show totals that include its
        // own record.
        if (record) {
            Accumulate(band, true);
            if (remeasure)
                mb = Measure(band);
        }
        // Taken after a possible break, so the outline points to the sheet and height at which the
        // band really starts.
        const size_t pageBefore = m_pages.size();
        const double y0 = m_curY;
        if (split)
            PlaceSplit(mb, inColumn);
        else {
            Place(mb, X(inColumn), m_marginT + m_curY);
            m_curY += mb.Height;
        }
        if (!band->OutlineText().isEmpty()) {
            const QVariant v = Eval(*band, band->OutlineText());
            m_outline.append({FrxValueToText(v), int(pageBefore) - 1, m_marginT + y0, m_outlineLevel});
        }
        // A printed body band means that a header before it is no longer alone, so nothing needs
        // to be pulled along any more. Repeated headers are not body bands and leave both values
        // as they are.
        if (body) {
            m_atColumnTop = false;
            m_orphan.reset();
        }
        // A band that was split over pages has no single top on the current sheet; -1 makes its
        // subreports start below its end.
        PrintSubreports(band, pageBefore == m_pages.size() ? y0 : -1);
        AfterPrint(band);
    }

    double X(bool inColumn) const { return m_marginL + m_xOffset + (inColumn ? m_column * m_colWidth : 0); }

    // Moves the objects out of mb, so afterwards only its height may be used. Text line positions
    // are relative to the object's rectangle and need no shift.
    void Place(MeasuredBand& mb, double x, double y)
    {
        auto& objects = m_pages.back().Objects;
        for (TfrxPreparedObject& o : mb.Objects) {
            o.Rect.translate(x, y);
            o.Line.translate(x, y);
            objects.push_back(std::move(o));
        }
    }

    // Where a band may be cut at most at limit: above the first text line
    // that would cross it, above other objects that would.
    static double SplitPoint(const MeasuredBand& mb, double limit)
    {
        double cut = limit;
        for (const TfrxPreparedObject& o : mb.Objects) {
            if (o.Rect.top() >= limit - kEps || o.Rect.bottom() <= limit + kEps)
                continue;
            if (o.ObjectKind != TfrxPreparedObject::Kind::Memo) {
                // An object that starts at the band's top cannot be moved down by cutting above
                // it, so it does not limit the cut and SplitOff leaves it whole in the upper part.
                if (o.Rect.top() > kEps)
                    cut = std::min(cut, o.Rect.top());
                continue;
            }
            // Take a limit of 50, a memo at 10 with baselines at 12, 24, 36 and 48, and a descent
            // of 3. The lines end at 25, 37, 49 and 61, so the cut is at 49. If no line fits, the
            // cut is at the memo's top.
            double fit = o.Rect.top();
            for (const QPointF& p : o.LinePositions) {
                const double bottom = o.Rect.top() + p.y() + o.Descent;
                if (bottom > limit + kEps)
                    break;
                fit = bottom;
            }
            cut = std::min(cut, fit);
        }
        return cut;
    }

    // Cuts the band at cut: mb keeps what lies above, the result holds the
    // rest, moved up to start at 0.
    static MeasuredBand SplitOff(MeasuredBand& mb, double cut)
    {
        MeasuredBand rest;
        rest.Height = mb.Height - cut;
        mb.Height = cut;
        std::vector<TfrxPreparedObject> keep;
        for (TfrxPreparedObject& o : mb.Objects) {
            if (o.Rect.bottom() <= cut + kEps) {
                keep.push_back(std::move(o));
                continue;
            }
            if (o.Rect.top() >= cut - kEps || o.ObjectKind != TfrxPreparedObject::Kind::Memo) {
                if (o.Rect.top() >= cut - kEps) {
                    o.Rect.translate(0, -cut);
                    o.Line.translate(0, -cut);
                    rest.Objects.push_back(std::move(o));
                } else {
                    keep.push_back(std::move(o));
                }
                continue;
            }
            // Both parts keep the memo's fill, frame and font, so the text looks like one box
            // continued on the next page. Only the lines are divided.
            TfrxPreparedObject lower = o;
            const double inside = cut - o.Rect.top();
            lower.Lines.clear();
            lower.LinePositions.clear();
            TfrxPreparedObject upper = std::move(o);
            QList<TfrxTextLine> lines = std::move(upper.Lines);
            QList<QPointF> positions = std::move(upper.LinePositions);
            upper.Lines.clear();
            upper.LinePositions.clear();
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (positions[i].y() + upper.Descent <= inside + kEps) {
                    upper.Lines.append(lines[i]);
                    upper.LinePositions.append(positions[i]);
                } else {
                    // With the cut at 49 and the memo's top at 10, inside is 39. The baseline at
                    // 48 moves to 9 in the lower part, which starts at the top of the
                    // continuation.
                    lower.Lines.append(lines[i]);
                    lower.LinePositions.append(positions[i] - QPointF(0, inside));
                }
            }
            upper.Rect.setHeight(inside);
            lower.Rect = QRectF(lower.Rect.left(), 0, lower.Rect.width(), lower.Rect.bottom() - cut);
            keep.push_back(std::move(upper));
            rest.Objects.push_back(std::move(lower));
        }
        mb.Objects = std::move(keep);
        return rest;
    }

    // A band that may split fills the rest of each page and continues on the
    // next, cut between text lines.
    void PlaceSplit(MeasuredBand& mb, bool inColumn)
    {
        // Each round prints one piece or moves to a new page. The texts were evaluated once,
        // before the first cut, so a page number inside the band is that of its first piece.
        for (int guard = 0; guard < 10000 && !Stopped(); ++guard) {
            const double avail = m_footerTop - m_curY;
            if (mb.Height <= avail + kEps)
                break;
            const double cut = SplitPoint(mb, avail);
            // Nothing can be cut off above the limit, for example because the first text line is
            // taller than the room left. The whole band moves on and the cut is tried again there.
            if (cut <= kEps) {
                if (m_atColumnTop)
                    break; // nothing fits even a whole page: printed as it is
                BreakForBand();
                continue;
            }
            MeasuredBand rest = SplitOff(mb, cut);
            Place(mb, X(inColumn), m_marginT + m_curY);
            m_curY += cut;
            // A piece has been printed, so a waiting header has its company, and BreakForBand
            // below must not take it back together with this piece.
            m_atColumnTop = false;
            m_orphan.reset();
            BreakForBand();
            mb = std::move(rest);
        }
        Place(mb, X(inColumn), m_marginT + m_curY);
        m_curY += mb.Height;
    }

    // Subreports print their page's data where they stand in the band.
    void PrintSubreports(TfrxBand* band, double bandTop)
    {
        for (int i = 0; i < band->ChildCount(); ++i) {
            auto* s = dynamic_cast<TfrxSubreport*>(band->Child(i));
            // The depth limit also bounds subreports nested without a circle, which
            // CheckSubreports does not refuse.
            if (!s || !s->Known() || !s->Visible() || m_refused.contains(s) || m_subDepth >= kMaxSubreportDepth)
                continue;
            PageLayout* sub = LayoutOfPage(s->PageName());
            if (!sub)
                continue;
            const double bandEnd = m_curY;
            const size_t pages = m_pages.size();
            // Subreports side by side each start from the band's top. In a band from 100 to 120
            // with two of them at offset 5, both start at 105.
            if (bandTop >= 0)
                m_curY = bandTop + s->Top();
            const double xShift = s->Left();
            m_xOffset += xShift;
            ++m_subDepth;
            // Only the data bands of the other page run. m_layout stays that of the outer page,
            // whose headers and footers are used when the subreport breaks the page.
            RunRoots(*sub);
            --m_subDepth;
            m_xOffset -= xShift;
            // The next band goes below the longest one: if the first subreport ends at 160 and the
            // second at 130, m_curY stays 160.
            if (m_pages.size() == pages)
                m_curY = std::max(m_curY, bandEnd);
        }
    }

    bool OpenWalker(DataNode& n, Walker& w)
    {
        const QString dsName = n.Band->DataSetName();
        if (dsName.isEmpty()) {
            w.RowCount = n.Band->RowCount();
            return true;
        }
        TfrxDataSet* ds = FindDataSet(dsName);
        if (!ds) {
            Error(_(QStringLiteral("%1: neznámý zdroj dat %2")).arg(n.Band->Name(), dsName));
            return false;
        }
        // A query that follows its master reads the rows of the master's record.
        if (TfrxDataSetComponent* q = m_componentOf.value(ds); q && !q->Master().trimmed().isEmpty())
            if (!OpenComponent(q))
                return false;
        w.Ds = ds;
        return true;
    }

    bool Passes(DataNode& n)
    {
        const QString filter = n.Band->Filter();
        if (filter.trimmed().isEmpty())
            return true;
        m_band = n.Band;
        return FrxIsTrue(Eval(*n.Band, filter));
    }

    void SkipFiltered(DataNode& n, Walker& w)
    {
        // Advance is told not to skip, as it would call back here and recurse once for each record
        // filtered out.
        while (!w.Eof() && !Passes(n))
            Advance(n, w, false);
    }

    void Advance(DataNode& n, Walker& w, bool skip = true)
    {
        if (w.Row >= kMaxRows) {
            Error(_(QStringLiteral("%1: zdroj dat nedojde na konec")).arg(n.Band->Name()));
            w.Stopped = true;
            return;
        }
        w.Next();
        if (skip)
            SkipFiltered(n, w);
    }

    // Opens the details and moves their cursors to find a row that passes the filter. This does no
    // harm before the record prints, because RunData opens them and goes to the first row again.
    bool HasDetailRows(DataNode& n)
    {
        for (DataNode* d : n.Details) {
            Walker w;
            if (!OpenWalker(*d, w))
                continue;
            w.First();
            SkipFiltered(*d, w);
            if (!w.Eof())
                return true;
        }
        return false;
    }

    // Runs f with the data set on the given row, then puts it back.
    void OverRecord(Walker& w, int row, const std::function<void()>& f)
    {
        if (row < 0)
            return;
        if (w.Eof() && !w.Stopped && row == w.Row - 1) {
            f(); // the cursor stays on the last record at the end
            return;
        }
        const int saved = w.Row;
        w.Goto(row);
        f();
        w.Goto(saved);
    }

    QString GroupValue(TfrxBand* gh)
    {
        m_band = gh;
        try {
            // Values are compared as literals, so all types can be tested for equality the same
            // way. A condition that fails gives an empty string, and consecutive failing records
            // stay in one group.
            return FrxValueToLiteral(FrxEvaluate(gh->Condition(), *this));
        } catch (const Exception& e) {
            Error(QStringLiteral("%1: %2").arg(gh->Name(), e.Message()));
        }
        return {};
    }

    bool GroupChanged(DataNode& n, const RowState& st, size_t levels)
    {
        // Only the outer levels given by the caller are compared: a level has to end when a group
        // around it changes, even if its own value is the same.
        for (size_t i = 0; i < levels; ++i)
            if (GroupValue(n.GroupHeaders[i]) != st.Values[i])
                return true;
        return false;
    }

    void RunData(DataNode& n)
    {
        Walker w;
        if (!OpenWalker(n, w))
            return;
        // A data set that opens on its first step (a query whose opening
        // failed before) may raise here; that is the band's error, not the
        // end of the preparation.
        try {
            w.First();
        } catch (const Exception& e) {
            Error(e.Message());
            return;
        }
        SkipFiltered(n, w);
        if (w.Eof())
            return;
        // Details number their own lines; the master's number must be back for the bands that
        // print after them.
        const int savedLine = m_line;
        // The totals of a detail's header and footer start again for each master record, as
        // RunData is called once for each.
        ResetAggregates(n.Header);
        ResetAggregates(n.Footer);
        const size_t reprintMark = m_reprint.size();
        RowState st;
        st.Values.resize(n.GroupHeaders.size());
        if (n.Header) {
            // Taken before the header prints, since BreakForBand returns to this point to take the
            // header back.
            const Mark mark = MakeMark();
            m_line = 0;
            PrintBand(n.Header, true);
            // Added only after it has printed, so that a page break caused by the header itself
            // does not print it twice.
            if (n.Header->ReprintOnNewPage())
                m_reprint.push_back(n.Header);
            // Set after PrintBand, which clears m_orphan as it does for any body band. At the top
            // of a column moving the header would gain nothing.
            if (n.Header->KeepHeader() && !mark.AtTop)
                m_orphan.emplace(mark, std::vector<TfrxBand*>{n.Header});
        }
        ++m_outlineLevel;
        RunRows(n, w, 0, st);
        --m_outlineLevel;
        // Cutting back to the old length drops this band's header, so it no longer repeats on
        // later pages.
        m_reprint.resize(reprintMark);
        if (n.Footer && !n.Band->FooterAfterEach())
            OverRecord(w, st.LastPrinted, [&] { PrintFooter(n, st); });
        m_line = savedLine;
    }

    // A footer kept with the last record: when it does not fit, that record
    // goes to the next page with it (the data set stands on the record).
    void PrintFooter(DataNode& n, RowState& st)
    {
        const Mark before = MakeMark();
        m_line = st.Line;
        PrintBand(n.Footer, true);
        if (!n.Footer->KeepFooter() || !st.LastMark || st.LastMark->AtTop)
            return;
        const Mark& last = *st.LastMark;
        // Nothing to do if the footer fitted, or if the record began on an earlier page or column
        // than the one the footer started from.
        if ((m_pages.size() == before.Pages && m_column == before.Column) || last.Pages != before.Pages ||
            last.Column != before.Column)
            return;
        // If record 5 stands last on page 2 and the footer went to page 3, both are taken back and
        // printed on page 3. The mark also takes the record out of the totals, and PrintRecord
        // counts it again.
        Rollback(last);
        m_orphan.reset();
        NewColumnOrPage();
        st.Line = st.LastLine;
        st.LastMark.reset();
        PrintRecord(n, st);
        m_line = st.Line;
        PrintBand(n.Footer, true);
    }

    // Prints records while no group above level j changes; level j starts
    // its groups (k: single records).
    void RunRows(DataNode& n, Walker& w, size_t j, RowState& st)
    {
        const size_t k = n.GroupHeaders.size();
        while (!w.Eof() && !Stopped()) {
            // With groups by customer and month, a new month ends level 2 only, and level 1 prints
            // the month's footer and opens the next one. A new customer ends levels 2 and 1, so
            // the inner footer prints before the outer.
            if (j > 0 && GroupChanged(n, st, j))
                return;
            if (j == k) {
                std::optional<Mark> mark;
                const int line = st.Line;
                if (n.Footer && n.Footer->KeepFooter())
                    mark = MakeMark();
                if (PrintRecord(n, st)) {
                    // Records left out for lack of details do not count as printed, so footers
                    // return to the last record that is really on paper.
                    st.LastPrinted = w.Row;
                    st.LastMark = std::move(mark);
                    st.LastLine = line;
                }
                Advance(n, w);
                continue;
            }
            TfrxBand* gh = n.GroupHeaders[j];
            const int startRow = w.Row;
            const RowState before = st;
            // Keep may run this twice, so it first puts the cursor and the row state back to where
            // the group began. On the first run this changes nothing.
            auto body = [&, j] {
                w.Goto(startRow);
                st = before;
                st.Values[j] = GroupValue(gh);
                ResetAggregates(gh);
                ResetAggregates(n.GroupFooters[j]);
                // The first group does not force a new page, as it would leave a page with only
                // the header above it.
                const bool later = st.Started;
                // The restart must be requested before the page break, so that the new page is
                // already number 1. Without a break here it waits for the next page that starts.
                if (later && gh->ResetPageNumbers())
                    m_pendingReset = true;
                if (later && gh->StartNewPage())
                    NewPageNow();
                const size_t reprintMark = m_reprint.size();
                PrintBand(gh, true);
                st.Started = true;
                if (gh->ReprintOnNewPage())
                    m_reprint.push_back(gh);
                ++m_outlineLevel;
                RunRows(n, w, j + 1, st);
                --m_outlineLevel;
                // Done before the footer prints, so a page break caused by the footer does not
                // repeat the header of a group that has ended.
                m_reprint.resize(reprintMark);
                if (TfrxBand* gf = n.GroupFooters[j])
                    OverRecord(w, st.LastPrinted, [&] {
                        m_line = st.Line;
                        PrintBand(gf, true);
                    });
            };
            if (gh->KeepTogether())
                Keep(body);
            else
                body();
        }
    }

    // False when the record is left out (no details to print under it).
    bool PrintRecord(DataNode& n, RowState& st)
    {
        TfrxBand* band = n.Band;
        // Leaving the record out here also keeps it from being counted or given a line number.
        if (!n.Details.empty() && !band->PrintIfDetailEmpty() && !HasDetailRows(n))
            return false;
        const int lineBefore = st.Line;
        auto body = [&] {
            st.Line = lineBefore + 1;
            m_line = st.Line;
            PrintBand(band, true, true, true);
            ++m_records;
            ++m_outlineLevel;
            for (DataNode* d : n.Details)
                RunData(*d);
            --m_outlineLevel;
            // The details have changed m_line, and a footer after each record shows the record's
            // own number.
            m_line = st.Line;
            if (n.Footer && band->FooterAfterEach())
                PrintBand(n.Footer, true);
        };
        // Stays outside body, so that a repeated body does not add another page. The first record
        // prints where the header left off.
        if (lineBefore > 0 && band->StartNewPage())
            NewPageNow();
        st.Started = true;
        if (band->KeepTogether())
            Keep(body);
        else
            body();
        return true;
    }

    // --- objects

    QString Expand(const TfrxComponent& owner, const QString& text,
                   const std::function<QString(const QVariant&)>& format = {})
    {
        // A failing expression is listed with the name of its object and does not end the
        // preparation.
        return FrxExpandText(
            text, *this, [&](const Exception& e) { Error(QStringLiteral("%1: %2").arg(owner.Name(), e.Message())); },
            format);
    }

    // Values that do not suit the display format are written as they are.
    static QString FormatValue(const TfrxMemoView& m, const QVariant& v)
    {
        const QString kind = m.DisplayFormatKind(), fmt = m.DisplayFormatStr();
        if (fmt.isEmpty() || !v.isValid() || v.isNull())
            return FrxValueToText(v);
        try {
            // Only a format with a % in it is applied to a number; otherwise the value falls
            // through to its plain text.
            if (kind == QLatin1String("fkNumeric") && fmt.contains(QLatin1Char('%')))
                return Format(fmt, {FrxToNumber(v)});
            if (kind == QLatin1String("fkDateTime")) {
                double dt = 0;
                // Some data sources deliver dates as text. Two notations are tried, and text that
                // is neither is printed unchanged.
                if (v.typeId() == QMetaType::QString) {
                    QDateTime parsed = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                    if (!parsed.isValid())
                        parsed = QDateTime::fromString(v.toString(), Qt::ISODate);
                    if (!parsed.isValid())
                        return FrxValueToText(v);
                    dt = DateTimeFromQDateTime(parsed);
                } else {
                    dt = FrxToNumber(v);
                }
                return FormatDateTime(fmt, dt);
            }
            if (kind == QLatin1String("fkBoolean")) {
                // The first text stands for false, the second for true: with "No,Yes" a true value
                // prints Yes. Any other number of parts is not used.
                const QStringList texts = fmt.split(QLatin1Char(','));
                if (texts.size() == 2)
                    return texts[FrxIsTrue(v) ? 1 : 0];
            }
        } catch (const Exception&) {
        }
        return FrxValueToText(v);
    }

    QVariant Eval(const TfrxComponent& owner, const QString& expr)
    {
        try {
            return FrxEvaluate(expr, *this);
        } catch (const Exception& e) {
            Error(QStringLiteral("%1: %2").arg(owner.Name(), e.Message()));
            return {};
        }
    }

    QVariant DataValue(const TfrxView& v)
    {
        QVariant value;
        if (!FieldValue(v.DataSetName(), v.DataField(), value))
            Error(_(QStringLiteral("%1: neznámé pole %2.\"%3\"")).arg(v.Name(), v.DataSetName(), v.DataField()));
        return value;
    }

    // Working state of one object during Measure. The designed top and bottom are kept apart from
    // the rectangle, because what lies below what is judged by the design, not by heights that
    // have already grown.
    struct Item {
        TfrxView* View = nullptr;
        TfrxPreparedObject Obj;
        double DesignTop = 0, DesignBottom = 0, Grow = 0, Shift = 0;
        TfrxTextMeasure Text;
        const TfrxMemoView* Memo = nullptr;
    };

    MeasuredBand Measure(TfrxBand* band)
    {
        std::vector<Item> items;
        items.reserve(size_t(band->ChildCount()));
        bool anyGrow = false;
        for (int i = 0; i < band->ChildCount(); ++i) {
            auto* v = dynamic_cast<TfrxView*>(band->Child(i));
            // Hidden objects are left out before the layout, so they neither stretch the band nor
            // push others down.
            if (!v || !v->Known() || !v->Visible())
                continue;
            Item it;
            it.View = v;
            TfrxPreparedObject& o = it.Obj;
            o.Rect = QRectF(v->Left(), v->Top(), v->Width(), v->Height());
            // Alignment comes first, as it may change the width in which a memo's text is wrapped.
            AlignToBand(v->Align(), band, o.Rect);
            it.DesignTop = o.Rect.top();
            it.DesignBottom = o.Rect.bottom();
            o.Fill = v->FillColor();
            o.FrameTyp = v->FrameTyp();
            o.FrameWidth = v->FrameWidth();
            o.FrameColor = v->FrameColor();
            if (auto* m = dynamic_cast<TfrxMemoView*>(v)) {
                MeasureMemo(*m, it);
            } else if (dynamic_cast<TfrxLineView*>(v)) {
                o.ObjectKind = TfrxPreparedObject::Kind::Line;
            } else if (auto* s = dynamic_cast<TfrxShapeView*>(v)) {
                o.ObjectKind = TfrxPreparedObject::Kind::Shape;
                o.ShapeKind = s->ShapeKind();
            } else if (auto* p = dynamic_cast<TfrxPictureView*>(v)) {
                LoadPicture(*p, o);
            } else if (auto* c = dynamic_cast<TfrxCheckBoxView*>(v)) {
                o.ObjectKind = TfrxPreparedObject::Kind::CheckBox;
                o.Cross = c->CrossStyle();
                o.CheckColor = c->CheckColor();
                // An expression wins over a data field, and a field over the fixed state.
                if (!c->Expression().trimmed().isEmpty())
                    o.Checked = FrxIsTrue(Eval(*c, c->Expression()));
                else if (!c->DataField().isEmpty())
                    o.Checked = FrxIsTrue(DataValue(*c));
                else
                    o.Checked = c->Checked();
            } else {
                continue;
            }
            if (std::abs(it.Grow) > kEps)
                anyGrow = true;
            items.push_back(std::move(it));
        }
        // Objects below a stretched one move down with it.
        if (anyGrow)
            for (Item& s : items) {
                // Growth can be negative when a memo shrinks to its text, but the objects below do
                // not move up. An object takes the largest push: below two neighbours grown by 10
                // and 30 it moves by 30.
                if (s.Grow <= kEps)
                    continue;
                for (Item& o : items)
                    if (&o != &s && o.DesignTop >= s.DesignBottom - kEps &&
                        Overlaps(s.Obj.Rect.left(), s.Obj.Rect.right(), o.Obj.Rect.left(), o.Obj.Rect.right()))
                        o.Shift = std::max(o.Shift, s.Grow);
            }
        // The designed height is the least the band takes. Only a stretched band grows to the
        // lowest edge: 20 units designed with an object ending at 35 become 35.
        double height = band->Height();
        for (Item& it : items) {
            it.Obj.Rect.translate(0, it.Shift);
            if (band->Stretched())
                height = std::max(height, it.Obj.Rect.bottom());
        }
        MeasuredBand mb;
        mb.Height = height;
        // A second loop, because objects that fill the band's height and texts aligned to the
        // middle or bottom need the final height.
        for (Item& it : items) {
            TfrxPreparedObject& o = it.Obj;
            if (it.View->StretchMode() == TfrxStretchMode::MaxHeight)
                o.Rect.setHeight(std::max(0.0, height - o.Rect.top()));
            if (o.ObjectKind == TfrxPreparedObject::Kind::Line) {
                const QRectF& r = o.Rect;
                // A line of no width is vertical, of no height horizontal.
                o.Line = QLineF(r.topLeft(), r.bottomRight());
            }
            if (it.Memo)
                PlaceLines(*it.Memo, it);
            mb.Objects.push_back(std::move(o));
        }
        return mb;
    }

    // Bands span the printable width, or a column's width.
    double BandWidth(const TfrxBand* band) const
    {
        switch (band->Kind()) {
        case TfrxBandKind::ReportTitle:
        case TfrxBandKind::ReportSummary:
        case TfrxBandKind::PageHeader:
        case TfrxBandKind::PageFooter:
            return m_printW;
        default:
            return m_colWidth;
        }
    }

    void AlignToBand(TfrxAlign align, const TfrxBand* band, QRectF& r) const
    {
        // The designed height is used, as the grown one is not known yet. In a band 700 wide, an
        // object of 100 goes to 600 when aligned right and to 300 when centred.
        const double w = BandWidth(band), h = band->Height();
        switch (align) {
        case TfrxAlign::None:
            break;
        case TfrxAlign::Left:
            r.moveLeft(0);
            break;
        case TfrxAlign::Right:
            r.moveLeft(w - r.width());
            break;
        case TfrxAlign::Center:
            r.moveLeft((w - r.width()) / 2);
            break;
        case TfrxAlign::Width:
            r.setLeft(0);
            r.setWidth(w);
            break;
        case TfrxAlign::Bottom:
            r.moveTop(h - r.height());
            break;
        case TfrxAlign::Client:
            r = QRectF(0, 0, w, h);
            break;
        }
    }

    void MeasureMemo(const TfrxMemoView& m, Item& it)
    {
        TfrxPreparedObject& o = it.Obj;
        o.ObjectKind = TfrxPreparedObject::Kind::Memo;
        it.Memo = &m;
        QString text = m.Text();
        // A data field replaces the memo's own text with an expression for that field, which is
        // then expanded like any other if the memo allows expressions.
        if (!m.DataField().isEmpty())
            text = QStringLiteral("[%1.\"%2\"]").arg(m.DataSetName(), m.DataField());
        if (m.AllowExpressions()) {
            if (m.DisplayFormatKind() == QLatin1String("fkText"))
                text = Expand(m, text);
            else
                text = Expand(m, text, [&m](const QVariant& v) { return FormatValue(m, v); });
        }
        o.FontColor = m.FontColor();
        o.Underlines = m.Underlines();
        // A memo that adjusts its width takes the width from its text, so there is no given width
        // to wrap at.
        const TfrxMemoMeasure mm = FrxMeasureMemo(m, text, o.Rect.width(), m.WordWrap() && !m.AutoWidth());
        o.Font = mm.Font;
        it.Text = mm.Text;
        o.LineHeight = mm.LineHeight;
        if (m.AutoWidth())
            o.Rect.setWidth(mm.Width);
        // Must follow the text measure. Grow is the difference to the designed height, from which
        // Measure shifts the objects below.
        if (m.StretchMode() == TfrxStretchMode::ActualHeight) {
            it.Grow = mm.Height - o.Rect.height();
            o.Rect.setHeight(mm.Height);
        }
    }

    void PlaceLines(const TfrxMemoView& m, Item& it)
    {
        TfrxPreparedObject& o = it.Obj;
        const double gapX = m.GapX(), gapY = m.GapY();
        const double h = o.Rect.height(), w = o.Rect.width();
        const double textH = double(it.Text.Lines.size()) * o.LineHeight;
        o.Descent = it.Text.Descent;
        double y = gapY;
        // With a height of 40, a gap of 1 and two lines of 12, the centred text starts at 1 + (40
        // - 2 - 24) / 2 = 8 and bottom aligned text at 15. Text that is too tall starts at the
        // upper gap.
        if (m.VAlign() == TfrxVAlign::Center)
            y += std::max(0.0, (h - 2 * gapY - textH) / 2);
        else if (m.VAlign() == TfrxVAlign::Bottom)
            y += std::max(0.0, h - 2 * gapY - textH);
        for (int i = 0; i < it.Text.Lines.size(); ++i) {
            const double top = y + i * o.LineHeight;
            // Lines that do not fit an unstretched memo are cut off, as on screen.
            if (i > 0 && top + it.Text.FontHeight > h + 0.5)
                break;
            const TfrxTextLine& line = it.Text.Lines[i];
            double x = gapX;
            if (m.HAlign() == TfrxHAlign::Right)
                x = w - gapX - line.Width;
            else if (m.HAlign() == TfrxHAlign::Center)
                x = (w - line.Width) / 2;
            o.Lines.append(line);
            // The position is that of the baseline, relative to the memo's rectangle; SplitPoint
            // and SplitOff add the descent to get the line's lower edge.
            o.LinePositions.append(QPointF(x, top + it.Text.Ascent));
        }
    }

    void LoadPicture(const TfrxPictureView& p, TfrxPreparedObject& o)
    {
        o.ObjectKind = TfrxPreparedObject::Kind::Picture;
        o.KeepAspectRatio = p.KeepAspectRatio();
        o.Center = p.Center();
        // An image set by the script wins over the data field, and the field over a file. A null
        // field leaves the picture empty without an error, while data that cannot be read as an
        // image is reported.
        if (!p.ScriptImage.isNull()) {
            o.Image = p.ScriptImage;
            return;
        }
        if (!p.DataField().isEmpty()) {
            const QVariant v = DataValue(p);
            if (!v.isNull() && !o.Image.loadFromData(v.toByteArray()))
                Error(_(QStringLiteral("%1: pole neobsahuje obrázek")).arg(p.Name()));
            return;
        }
        const QString path = Expand(p, p.FileLink()).trimmed();
        if (path.isEmpty())
            return;
        if (!o.Image.load(path))
            Error(_(QStringLiteral("%1: nelze načíst obrázek %2")).arg(p.Name(), path));
    }

    // Asked in the loops over pages and records. The termination flag is atomic because it can be
    // set from another thread while the preparation runs.
    bool Stopped() const { return m_failed || m_stopReport || m_rep.m_terminated.load(std::memory_order_relaxed); }

    TfrxReport& m_rep;
    TfrxReportUI* m_ui = nullptr;
    TfrxScriptHost* m_script = nullptr;
    bool m_failed = false;     // a script failed
    bool m_stopReport = false; // the script's Engine.StopReport
    bool m_cancelled = false;  // a dialog page was cancelled
    QSet<QString> m_scriptExpressions; // evaluated by the script once, so always
    int m_pass = 0, m_passes = 1;
    QSet<QString> m_errorSet;
    std::vector<TfrxDataSetComponent*> m_components;
    std::vector<TfrxDataSet*> m_ownSets; // their data sets, in the same order
    QHash<const TfrxDataSet*, TfrxDataSetComponent*> m_componentOf;
    // Filled once before the passes, afterwards only reset, fed or restored from a mark.
    std::vector<Aggregate> m_aggs;
    QSet<const TfrxBand*> m_aggBands; // bands whose texts hold aggregates
    std::vector<PageLayout> m_layouts;
    QSet<const TfrxSubreport*> m_refused;
    std::vector<TfrxPreparedPage> m_pages;
    QList<TfrxOutlineItem> m_outline;
    PageLayout* m_layout = nullptr;
    // The band whose texts are being evaluated; AggregateValue uses it to choose between equal
    // calls in different bands.
    const TfrxBand* m_band = nullptr;
    QDateTime m_start;
    int m_pageNo = 0;
    int m_totalPages = 0;
    // Page numbering restarts: the first page number of each run of pages,
    // and the page counts of the runs of the previous pass.
    std::vector<int> m_segStarts{1};
    std::vector<int> m_segCounts;
    // Asks the next new sheet to start a new numbering run; NewPage fulfils and clears it.
    bool m_pendingReset = false;
    int m_line = 0;
    int m_records = 0;
    int m_outlineLevel = 0;
    int m_keepDepth = 0;
    int m_quiet = 0;
    int m_subDepth = 0;
    // The sheet (0-based) whose page footer and overlay an earlier page printed.
    int m_footersPrintedOn = -1;
    // Used as a stack: RunData and RunRows push a header after printing it and cut the list back
    // to its former length when the data or group ends. NewPage and NewColumnOrPage print it from
    // the outermost in.
    std::vector<TfrxBand*> m_reprint;
    // A header kept with what follows it, and where it began.
    std::optional<std::pair<Mark, std::vector<TfrxBand*>>> m_orphan;
    double m_marginL = 0, m_marginT = 0, m_printW = 0, m_printH = 0, m_xOffset = 0;
    int m_columns = 1;
    double m_colWidth = 0;
    // All three are measured from the top margin, not from the edge of the paper; m_marginT is
    // added when a band is placed.
    double m_curY = 0, m_columnStartY = 0, m_footerTop = 0;
    int m_column = 0;
    // True while the column holds nothing but its headers. Then a band prints even if it is too
    // tall, which is what ends the search for a page where it would fit.
    bool m_atColumnTop = true;
};

namespace {

// A static inside a function is built on first use, so the lock is ready even for code that
// registers windows while the program is still starting.
std::mutex& UIMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<TfrxReportUI>& UISlot()
{
    static std::shared_ptr<TfrxReportUI> ui;
    return ui;
}

// One table serves both directions, reading names and writing them, and its order is the order in
// which names are written.
const std::pair<TfrxPreviewButton, const char*> kButtonNames[] = {
    {pbPrint, "pbPrint"},         {pbLoad, "pbLoad"},         {pbSave, "pbSave"},
    {pbExport, "pbExport"},       {pbZoom, "pbZoom"},         {pbFind, "pbFind"},
    {pbOutline, "pbOutline"},     {pbPageSetup, "pbPageSetup"}, {pbTools, "pbTools"},
    {pbEdit, "pbEdit"},           {pbNavigator, "pbNavigator"}, {pbExportQuick, "pbExportQuick"},
};

// For calls that make no sense without windows. Preparing a report does not come through here and
// works without them.
TfrxReportUI& RequireUI()
{
    TfrxReportUI* ui = FrxReportUI();
    if (!ui)
        throw ERepError(_(QStringLiteral("Program nemá okna sestav, sestavu nelze zobrazit ani vytisknout.")));
    return *ui;
}

} // namespace

TfrxReportUI::~TfrxReportUI() = default;

int TfrxReportUI::ShowDialogPage(TfrxReport&, TfrxComponent& page)
{
    // The default for windows that offer no dialog pages. RunDialogPages catches this and turns it
    // into an error of the report.
    throw ERepError(_(QStringLiteral("%1: dialogovou stránku nelze zobrazit, program nemá okna sestav")).arg(page.Name()));
}

TfrxScriptHost::~TfrxScriptHost() = default;

namespace {

std::mutex& ScriptFactoryMutex()
{
    static std::mutex m;
    return m;
}

TfrxScriptHostFactory& ScriptFactorySlot()
{
    static TfrxScriptHostFactory f;
    return f;
}

} // namespace

void FrxSetScriptHostFactory(TfrxScriptHostFactory factory)
{
    std::lock_guard lock(ScriptFactoryMutex());
    ScriptFactorySlot() = std::move(factory);
}

// May be called while a preparation runs. The flag stops the loops of the preparer, but a script
// busy in its own code does not look at it and has to be told separately. The lock keeps
// PrepareReport from replacing the script host in the meantime.
void TfrxReport::SetTerminated(bool v)
{
    m_terminated.store(v);
    if (v) {
        std::lock_guard lock(m_scriptLock);
        if (m_script)
            m_script->Terminate();
    }
}

void FrxSetReportUI(std::shared_ptr<TfrxReportUI> ui)
{
    std::lock_guard lock(UIMutex());
    UISlot() = std::move(ui);
}

// The lock covers reading the slot only, and the plain pointer does not keep the object alive. The
// windows must therefore not be replaced while a report still uses them.
TfrxReportUI* FrxReportUI()
{
    std::lock_guard lock(UIMutex());
    return UISlot().get();
}

QString FrxPreviewButtonName(TfrxPreviewButton button)
{
    for (const auto& [b, name] : kButtonNames)
        if (b == button)
            return QString::fromLatin1(name);
    return {};
}

// Reads text such as "[pbPrint,pbZoom]". Brackets, spaces and letter case do not matter, unknown
// names are skipped, and "[]" gives no buttons.
TfrxPreviewButtons FrxPreviewButtonsFromText(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('[')))
        t.remove(0, 1);
    if (t.endsWith(QLatin1Char(']')))
        t.chop(1);
    TfrxPreviewButtons buttons = 0;
    for (const QString& item : t.split(QLatin1Char(','), Qt::SkipEmptyParts))
        for (const auto& [b, name] : kButtonNames)
            if (item.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                buttons |= b;
    return buttons;
}

QString FrxPreviewButtonsToText(TfrxPreviewButtons buttons)
{
    QStringList names;
    for (const auto& [b, name] : kButtonNames)
        if (buttons & b)
            names << QString::fromLatin1(name);
    return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
}

TfrxPreviewButtons TfrxReport::PreviewButtons() const
{
    // A missing property means all buttons, which differs from a stored "[]", meaning none.
    const QString key = QStringLiteral("PreviewOptions.Buttons");
    return HasProp(key) ? FrxPreviewButtonsFromText(Prop(key)) : frxAllPreviewButtons;
}

void TfrxReport::SetPreviewButtons(TfrxPreviewButtons buttons)
{
    SetProp(QStringLiteral("PreviewOptions.Buttons"), FrxPreviewButtonsToText(buttons));
}

// True means that the preparation ran to its end without errors. With errors the result is false,
// although finished pages may be there; a cancelled or terminated run returns false without
// showing errors.
bool TfrxReport::PrepareReport()
{
    m_terminated = false;
    bool cancelled = false;
    TfrxReportUI* ui = FrxReportUI();
    {
        // The block ends before the errors are shown, so the windows of the preparation are closed
        // by then. The destructor also closes them when something raises.
        struct Windows {
            TfrxReportUI* ui;
            TfrxReport& report;
            ~Windows()
            {
                if (ui)
                    ui->EndPrepare(report);
            }
        } windows{ui, *this};
        if (ui)
            ui->BeginPrepare(*this);
        // Copied under the lock and called outside it, so that building a script host does not
        // block other threads or lock up if it sets the factory itself.
        TfrxScriptHostFactory factory;
        {
            std::lock_guard lock(ScriptFactoryMutex());
            factory = ScriptFactorySlot();
        }
        std::unique_ptr<TfrxScriptHost> script = factory ? factory(*this) : nullptr;
        {
            std::lock_guard lock(m_scriptLock);
            // Under the lock shared with SetTerminated, which may be using the previous host. The
            // new one stays here after the preparation, until the next call replaces it.
            m_script = std::move(script);
        }
        TfrxPreparer preparer(*this, ui, m_script.get());
        preparer.Run();
        cancelled = preparer.Cancelled();
    }
    if (m_terminated || cancelled)
        return false;
    if (m_errors.isEmpty())
        return true;
    // Silent reports keep their messages in m_errors for the caller.
    if (ui && !SilentMode())
        ui->ShowErrors(*this);
    return false;
}

bool TfrxReport::ShowReport()
{
    // A report with any error is not shown, even if some pages were prepared.
    if (!PrepareReport())
        return false;
    ShowPreparedReport();
    return true;
}

void TfrxReport::ShowPreparedReport() { RequireUI().ShowPreparedReport(*this); }

// Prints what is already prepared or whatever the windows decide to do; without registered windows
// it raises an error instead of returning false.
bool TfrxReport::Print() { return RequireUI().Print(*this); }
