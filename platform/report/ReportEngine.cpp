#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportExpression.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>

#include <algorithm>
#include <memory>

namespace {

constexpr double kEps = 1e-6;

struct Aggregate {
    TfrxAggregateCall Call;
    const TfrxBand* Owner = nullptr;
    const TfrxBand* Data = nullptr;
    qint64 IntSum = 0;
    double FloatSum = 0;
    qint64 Count = 0;
    bool AllInt = true;
    void Reset()
    {
        IntSum = 0;
        FloatSum = 0;
        Count = 0;
        AllInt = true;
    }
};

struct Block {
    TfrxBand* Master = nullptr;
    std::vector<TfrxBand*> GroupHeaders; // outermost first
    std::vector<TfrxBand*> GroupFooters; // GroupFooters[j] closes GroupHeaders[j]; may be null
    TfrxBand* Header = nullptr;
    TfrxBand* Footer = nullptr;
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
    std::vector<Block> Blocks;
};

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

bool Overlaps(double l1, double r1, double l2, double r2) { return l1 < r2 - kEps && l2 < r1 - kEps; }

} // namespace

class TfrxPreparer : public TfrxExpressionContext {
public:
    explicit TfrxPreparer(TfrxReport& report) : m_rep(report) {}

    void Run()
    {
        m_rep.m_errors.clear();
        m_rep.m_prepared.clear();
        m_start = QDateTime::currentDateTime();
        ReportUnknown(m_rep);
        OpenOwnQueries(m_rep);
        bool needTotal = m_rep.BoolProp(QStringLiteral("EngineOptions.DoublePass"));
        for (TfrxReportPage* page : m_rep.Pages()) {
            PageLayout layout = BuildLayout(page);
            needTotal = needTotal || UsesTotalPages(*page);
            m_layouts.push_back(std::move(layout));
        }
        const int passes = needTotal ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass) {
            m_pages.clear();
            m_pageNo = 0;
            for (Aggregate& a : m_aggs)
                a.Reset();
            for (PageLayout& layout : m_layouts)
                RunPage(layout);
            m_totalPages = int(m_pages.size());
        }
        m_rep.m_prepared = std::move(m_pages);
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
        const QString n = name.toUpper();
        if (n == QLatin1String("PAGE#") || n == QLatin1String("PAGE")) {
            value = m_pageNo;
            return true;
        }
        if (n == QLatin1String("TOTALPAGES#") || n == QLatin1String("TOTALPAGES")) {
            value = m_totalPages;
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
            const QString expr = item->Prop(QStringLiteral("Value"));
            value = expr.trimmed().isEmpty() ? QVariant(QString()) : FrxEvaluate(expr, *this);
            return true;
        }
        return false;
    }

    bool AggregateValue(const QString& key, QVariant& value) override
    {
        const Aggregate* found = nullptr;
        for (const Aggregate& a : m_aggs)
            if (a.Call.Key == key && (a.Owner == m_band || !found))
                found = &a;
        if (!found)
            return false;
        if (found->Call.Function == QLatin1String("COUNT"))
            value = found->Count;
        else if (found->AllInt)
            value = found->IntSum;
        else
            value = found->FloatSum + double(found->IntSum);
        return true;
    }

    QVariant Hook(const QString& expression) override
    {
        if (!m_rep.m_hook)
            throw ERepError(QStringLiteral("Expression needs the script engine: %1").arg(expression));
        return m_rep.m_hook(expression, m_rep);
    }

private:
    void Error(const QString& message)
    {
        if (!m_errorSet.contains(message)) {
            m_errorSet.insert(message);
            m_rep.m_errors << message;
        }
    }

    void ReportUnknown(const TfrxComponent& c)
    {
        for (int i = 0; i < c.ChildCount(); ++i) {
            const TfrxComponent* child = c.Child(i);
            if (!child->Known())
                Error(QStringLiteral("Unknown object \"%1\" of class %2 skipped").arg(child->Name(), child->ClassName()));
            else
                ReportUnknown(*child);
        }
    }

    void OpenOwnQueries(const TfrxComponent& c)
    {
        for (int i = 0; i < c.ChildCount(); ++i) {
            TfrxComponent* child = c.Child(i);
            if (!child->Known())
                continue;
            if (auto* q = dynamic_cast<TfrxADOQuery*>(child)) {
                auto ds = std::make_unique<TfrxQueryDataSet>(q->UserName());
                try {
                    const QString conn = m_rep.m_connectionName.isEmpty()
                                             ? QString::fromLatin1(QSqlDatabase::defaultConnection)
                                             : m_rep.m_connectionName;
                    ds->Open(QSqlDatabase::database(conn, false), q->SQL());
                } catch (const Exception& e) {
                    Error(e.Message());
                }
                m_ownQueries.push_back(std::move(ds));
            } else {
                OpenOwnQueries(*child);
            }
        }
    }

    TfrxDataSet* FindDataSet(const QString& name) const
    {
        for (const auto& q : m_ownQueries)
            if (q->UserName().compare(name, Qt::CaseInsensitive) == 0)
                return q.get();
        return m_rep.FindDataSet(name);
    }

    static bool UsesTotalPages(const TfrxComponent& c)
    {
        for (int i = 0; i < c.ChildCount(); ++i) {
            const TfrxComponent* child = c.Child(i);
            if (auto* m = dynamic_cast<const TfrxMemoView*>(child))
                if (m->Text().contains(QLatin1String("TOTALPAGES"), Qt::CaseInsensitive))
                    return true;
            if (UsesTotalPages(*child))
                return true;
        }
        return false;
    }

    PageLayout BuildLayout(TfrxReportPage* page)
    {
        PageLayout l;
        l.Page = page;
        for (int i = 0; i < page->ChildCount(); ++i)
            if (auto* b = dynamic_cast<TfrxBand*>(page->Child(i)))
                l.Bands.push_back(b);
        std::stable_sort(l.Bands.begin(), l.Bands.end(),
                         [](const TfrxBand* a, const TfrxBand* b) { return a->Top() < b->Top(); });
        std::vector<TfrxBand*> pendingGroups;
        TfrxBand* pendingHeader = nullptr;
        size_t footerIndex = 0;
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
            case TfrxBandKind::GroupHeader:
                pendingGroups.push_back(b);
                break;
            case TfrxBandKind::Header:
                pendingHeader = b;
                break;
            case TfrxBandKind::MasterData: {
                Block block;
                block.Master = b;
                block.GroupHeaders = pendingGroups;
                block.GroupFooters.assign(pendingGroups.size(), nullptr);
                block.Header = pendingHeader;
                pendingGroups.clear();
                pendingHeader = nullptr;
                footerIndex = 0;
                l.Blocks.push_back(std::move(block));
                break;
            }
            case TfrxBandKind::GroupFooter:
                if (!l.Blocks.empty() && footerIndex < l.Blocks.back().GroupHeaders.size()) {
                    Block& block = l.Blocks.back();
                    block.GroupFooters[block.GroupHeaders.size() - 1 - footerIndex] = b;
                    ++footerIndex;
                } else {
                    Error(QStringLiteral("%1: group footer without a group header").arg(b->Name()));
                }
                break;
            case TfrxBandKind::Footer:
                if (!l.Blocks.empty() && !l.Blocks.back().Footer)
                    l.Blocks.back().Footer = b;
                break;
            }
        }
        for (TfrxBand* g : pendingGroups)
            Error(QStringLiteral("%1: group header without master data").arg(g->Name()));
        // Aggregates of every text of the page.
        for (TfrxBand* b : l.Bands)
            for (int i = 0; i < b->ChildCount(); ++i)
                if (auto* m = dynamic_cast<TfrxMemoView*>(b->Child(i)))
                    for (const QString& e : FrxTextExpressions(m->Text()))
                        for (const TfrxAggregateCall& call : FrxFindAggregates(e))
                            RegisterAggregate(l, b, call);
        return l;
    }

    void RegisterAggregate(const PageLayout& l, const TfrxBand* owner, const TfrxAggregateCall& call)
    {
        for (const Aggregate& a : m_aggs)
            if (a.Owner == owner && a.Call.Key == call.Key)
                return;
        const TfrxBand* data = nullptr;
        for (const TfrxBand* b : l.Bands)
            if (b->Kind() == TfrxBandKind::MasterData && b->Name().compare(call.BandName, Qt::CaseInsensitive) == 0)
                data = b;
        if (!data) {
            Error(QStringLiteral("%1: %2 names no data band").arg(owner->Name(), call.Key));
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
        if (!owner)
            return;
        for (Aggregate& a : m_aggs)
            if (a.Owner == owner)
                a.Reset();
    }

    void Accumulate(const TfrxBand* master)
    {
        for (Aggregate& a : m_aggs) {
            if (a.Data != master)
                continue;
            if (a.Call.Function == QLatin1String("COUNT")) {
                ++a.Count;
                continue;
            }
            try {
                const QVariant v = FrxEvaluate(a.Call.Expression, *this);
                if (v.isNull() || !v.isValid())
                    continue;
                ++a.Count;
                if (a.AllInt && FrxIsInteger(v))
                    a.IntSum += v.toLongLong();
                else {
                    a.AllInt = false;
                    a.FloatSum += FrxToNumber(v);
                }
            } catch (const Exception& e) {
                Error(QStringLiteral("%1: %2").arg(a.Owner->Name(), e.Message()));
            }
        }
    }

    // --- pages

    void RunPage(PageLayout& l)
    {
        m_layout = &l;
        const TfrxReportPage* p = l.Page;
        m_marginL = p->LeftMargin() * frxUnitsPerMm;
        m_marginT = p->TopMargin() * frxUnitsPerMm;
        m_printW = (p->PaperWidth() - p->LeftMargin() - p->RightMargin()) * frxUnitsPerMm;
        m_printH = (p->PaperHeight() - p->TopMargin() - p->BottomMargin()) * frxUnitsPerMm;
        m_columns = qBound(1, p->Columns(), 100);
        m_colWidth = p->ColumnWidth() > 0 ? p->ColumnWidth() * frxUnitsPerMm : m_printW / m_columns;
        NewPage(true);
        for (Block& b : l.Blocks)
            RunBlock(b);
        if (l.Summary)
            PrintBand(l.Summary, false);
        EndPage(true);
    }

    void NewPage(bool firstOfPage)
    {
        TfrxPreparedPage page;
        page.PaperWidthMm = m_layout->Page->PaperWidth();
        page.PaperHeightMm = m_layout->Page->PaperHeight();
        m_pages.push_back(std::move(page));
        ++m_pageNo;
        m_curY = 0;
        m_column = 0;
        ResetAggregates(m_layout->PageFooter);
        m_footerTop = m_printH;
        if (m_layout->PageFooter)
            m_footerTop -= m_layout->PageFooter->Height();
        if (m_layout->ColumnFooter)
            m_footerTop -= m_layout->ColumnFooter->Height();
        const bool title = firstOfPage && m_layout->Title;
        const bool titleFirst = m_layout->Page->TitleBeforeHeader();
        if (title && titleFirst)
            PrintBand(m_layout->Title, false, false);
        if (m_layout->PageHeader && (m_pageNo > 1 || m_layout->PageHeader->PrintOnFirstPage()))
            PrintBand(m_layout->PageHeader, false, false);
        if (title && !titleFirst)
            PrintBand(m_layout->Title, false, false);
        m_columnStartY = m_curY;
        if (m_layout->ColumnHeader)
            PrintBand(m_layout->ColumnHeader, true, false);
        m_atColumnTop = !title;
    }

    void EndPage(bool last)
    {
        if (m_layout->ColumnFooter)
            PrintBand(m_layout->ColumnFooter, true, false);
        TfrxBand* f = m_layout->PageFooter;
        if (f && f->Visible() && (!last || f->PrintOnLastPage())) {
            m_band = f;
            MeasuredBand mb = Measure(f);
            Place(mb, m_marginL, m_marginT + m_printH - mb.Height);
        }
    }

    void NewColumnOrPage()
    {
        if (m_column + 1 < m_columns) {
            if (m_layout->ColumnFooter)
                PrintBand(m_layout->ColumnFooter, true, false);
            ++m_column;
            m_curY = m_columnStartY;
            if (m_layout->ColumnHeader)
                PrintBand(m_layout->ColumnHeader, true, false);
            m_atColumnTop = true;
            return;
        }
        EndPage(false);
        NewPage(false);
    }

    void NewPageNow()
    {
        EndPage(false);
        NewPage(false);
    }

    void PrintBand(TfrxBand* band, bool inColumn, bool body = true)
    {
        if (!band->Visible())
            return;
        m_band = band;
        MeasuredBand mb = Measure(band);
        if (body && !m_atColumnTop && m_curY + mb.Height > m_footerTop + kEps) {
            NewColumnOrPage();
            m_band = band;
            mb = Measure(band); // page numbers may have changed
        }
        const double x = m_marginL + (inColumn ? m_column * m_colWidth : 0);
        Place(mb, x, m_marginT + m_curY);
        m_curY += mb.Height;
        if (body)
            m_atColumnTop = false;
    }

    void Place(MeasuredBand& mb, double x, double y)
    {
        auto& objects = m_pages.back().Objects;
        for (TfrxPreparedObject& o : mb.Objects) {
            o.Rect.translate(x, y);
            o.Line.translate(x, y);
            objects.push_back(std::move(o));
        }
    }

    void RunBlock(Block& b)
    {
        TfrxBand* master = b.Master;
        TfrxDataSet* ds = nullptr;
        const QString dsName = master->DataSetName();
        if (!dsName.isEmpty()) {
            ds = FindDataSet(dsName);
            if (!ds) {
                Error(QStringLiteral("%1: unknown data set %2").arg(master->Name(), dsName));
                return;
            }
        }
        const int rowCount = master->RowCount();
        int row = 0;
        auto eof = [&] { return ds ? ds->Eof() : row >= rowCount; };
        auto next = [&] {
            if (ds)
                ds->Next();
            ++row;
        };
        if (ds)
            ds->First();
        m_line = 0;
        if (eof())
            return;
        ResetAggregates(b.Header);
        ResetAggregates(b.Footer);
        if (b.Header)
            PrintBand(b.Header, true);
        const size_t k = b.GroupHeaders.size();
        std::vector<QString> groupValues(k);
        bool first = true;
        int guard = 0;
        while (!eof()) {
            if (++guard > 10000000) {
                Error(QStringLiteral("%1: the data set never reaches its end").arg(master->Name()));
                break;
            }
            size_t changed = k;
            std::vector<QString> values(k);
            for (size_t j = 0; j < k; ++j) {
                m_band = b.GroupHeaders[j];
                try {
                    values[j] = FrxValueToLiteral(FrxEvaluate(b.GroupHeaders[j]->Condition(), *this));
                } catch (const Exception& e) {
                    Error(QStringLiteral("%1: %2").arg(b.GroupHeaders[j]->Name(), e.Message()));
                }
                if (changed == k && (first || values[j] != groupValues[j]))
                    changed = j;
            }
            if (!first && changed < k) {
                // The closing footers print over the group's last record.
                if (ds)
                    ds->Prior();
                for (size_t j = k; j-- > changed;)
                    if (b.GroupFooters[j])
                        PrintBand(b.GroupFooters[j], true);
                if (ds)
                    ds->Next();
            }
            for (size_t j = changed; j < k; ++j) {
                groupValues[j] = values[j];
                ResetAggregates(b.GroupFooters[j]);
                if (!first && b.GroupHeaders[j]->StartNewPage())
                    NewPageNow();
                PrintBand(b.GroupHeaders[j], true);
            }
            ++m_line;
            Accumulate(master);
            if (!first && master->StartNewPage())
                NewPageNow();
            PrintBand(master, true);
            first = false;
            next();
        }
        for (size_t j = k; j-- > 0;)
            if (b.GroupFooters[j])
                PrintBand(b.GroupFooters[j], true);
        if (b.Footer)
            PrintBand(b.Footer, true);
    }

    // --- objects

    QString Expand(const TfrxComponent& owner, const QString& text,
                   const std::function<QString(const QVariant&)>& format = {})
    {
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
            if (kind == QLatin1String("fkNumeric") && fmt.contains(QLatin1Char('%')))
                return Format(fmt, {FrxToNumber(v)});
            if (kind == QLatin1String("fkDateTime")) {
                double dt = 0;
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
            Error(QStringLiteral("%1: unknown field %2.\"%3\"").arg(v.Name(), v.DataSetName(), v.DataField()));
        return value;
    }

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
            if (!v || !v->Known() || !v->Visible())
                continue;
            Item it;
            it.View = v;
            TfrxPreparedObject& o = it.Obj;
            o.Rect = QRectF(v->Left(), v->Top(), v->Width(), v->Height());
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
                if (s.Grow <= kEps)
                    continue;
                for (Item& o : items)
                    if (&o != &s && o.DesignTop >= s.DesignBottom - kEps &&
                        Overlaps(s.Obj.Rect.left(), s.Obj.Rect.right(), o.Obj.Rect.left(), o.Obj.Rect.right()))
                        o.Shift = std::max(o.Shift, s.Grow);
            }
        double height = band->Height();
        for (Item& it : items) {
            it.Obj.Rect.translate(0, it.Shift);
            if (band->Stretched())
                height = std::max(height, it.Obj.Rect.bottom());
        }
        MeasuredBand mb;
        mb.Height = height;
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
        const TfrxMemoMeasure mm = FrxMeasureMemo(m, text, o.Rect.width(), m.WordWrap() && !m.AutoWidth());
        o.Font = mm.Font;
        it.Text = mm.Text;
        o.LineHeight = mm.LineHeight;
        if (m.AutoWidth())
            o.Rect.setWidth(mm.Width);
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
            o.LinePositions.append(QPointF(x, top + it.Text.Ascent));
        }
    }

    void LoadPicture(const TfrxPictureView& p, TfrxPreparedObject& o)
    {
        o.ObjectKind = TfrxPreparedObject::Kind::Picture;
        o.KeepAspectRatio = p.KeepAspectRatio();
        o.Center = p.Center();
        if (!p.DataField().isEmpty()) {
            const QVariant v = DataValue(p);
            if (!v.isNull() && !o.Image.loadFromData(v.toByteArray()))
                Error(QStringLiteral("%1: the field holds no picture").arg(p.Name()));
            return;
        }
        const QString path = Expand(p, p.FileLink()).trimmed();
        if (path.isEmpty())
            return;
        if (!o.Image.load(path))
            Error(QStringLiteral("%1: cannot read the picture %2").arg(p.Name(), path));
    }

    TfrxReport& m_rep;
    QSet<QString> m_errorSet;
    std::vector<std::unique_ptr<TfrxQueryDataSet>> m_ownQueries;
    std::vector<Aggregate> m_aggs;
    std::vector<PageLayout> m_layouts;
    std::vector<TfrxPreparedPage> m_pages;
    PageLayout* m_layout = nullptr;
    const TfrxBand* m_band = nullptr;
    QDateTime m_start;
    int m_pageNo = 0;
    int m_totalPages = 0;
    int m_line = 0;
    double m_marginL = 0, m_marginT = 0, m_printW = 0, m_printH = 0;
    int m_columns = 1;
    double m_colWidth = 0;
    double m_curY = 0, m_columnStartY = 0, m_footerTop = 0;
    int m_column = 0;
    bool m_atColumnTop = true;
};

bool TfrxReport::PrepareReport()
{
    TfrxPreparer preparer(*this);
    preparer.Run();
    return m_errors.isEmpty();
}
