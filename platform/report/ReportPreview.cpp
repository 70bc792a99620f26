/*
 * Shows one prepared page at a time as a white sheet inside a scroll area. The scroll area holds
 * the state (report, page, zoom, highlight), and Relayout copies it to the sheet, sizes the sheet
 * and asks for a repaint. A change of page or zoom mode runs ApplyMode first, because a fitted
 * zoom depends on the page's paper, and Relayout after it. Signals go out last, when the sheet
 * already has its new size.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/ReportExport.h"

#include <QPainter>
#include <QScrollBar>

namespace {

class PreviewSheet : public QWidget {
public:
    const TfrxReport* report = nullptr;
    int page = 0;
    double zoom = 1;
    QRectF highlight;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (report && page >= 0 && page < report->PreparedPageCount())
            FrxPaintPage(p, report->PreparedPages()[size_t(page)], zoom);
        if (!highlight.isEmpty()) {
            const QRectF r(highlight.left() * zoom, highlight.top() * zoom, highlight.width() * zoom,
                           highlight.height() * zoom);
            p.fillRect(r, QColor(255, 200, 0, 90));
            p.setPen(QPen(QColor(220, 120, 0), 2));
            p.drawRect(r);
        }
    }
};

// Space kept around the sheet when it is fitted to the window.
constexpr int kFitMargin = 8;

} // namespace

TfrxPreviewWidget::TfrxPreviewWidget(QWidget* parent) : QScrollArea(parent)
{
    setWidget(new PreviewSheet);
    setAlignment(Qt::AlignHCenter);
    setBackgroundRole(QPalette::Dark);
}

void TfrxPreviewWidget::SetReport(const TfrxReport* report)
{
    m_report = report;
    m_page = 0;
    m_highlight = {};
    m_highlightPage = -1;
    ApplyMode();
    Relayout();
}

void TfrxPreviewWidget::Refresh()
{
    m_highlight = {};
    m_highlightPage = -1;
    // The inner qMax keeps the upper bound at 0 when there are no pages, so the index never
    // becomes -1. With page 11 shown and only 5 pages left, the page becomes 4 and PageChanged is
    // emitted.
    const int page = qBound(0, m_page, qMax(0, PageCount() - 1));
    const bool moved = page != m_page;
    m_page = page;
    ApplyMode();
    Relayout();
    if (moved)
        Q_EMIT PageChanged(m_page);
}

int TfrxPreviewWidget::PageCount() const { return m_report ? m_report->PreparedPageCount() : 0; }

void TfrxPreviewWidget::SetPageIndex(int index)
{
    index = qBound(0, index, qMax(0, PageCount() - 1));
    if (index == m_page)
        return;
    m_page = index;
    ApplyMode();
    Relayout();
    Q_EMIT PageChanged(m_page);
}

void TfrxPreviewWidget::SetZoom(double zoom)
{
    m_mode = ZoomMode::Percent;
    m_zoom = qBound(0.1, zoom, 10.0);
    Relayout();
    Q_EMIT ZoomChanged(m_zoom);
}

void TfrxPreviewWidget::SetZoomMode(ZoomMode mode)
{
    m_mode = mode;
    ApplyMode();
    Relayout();
    Q_EMIT ZoomChanged(m_zoom);
}

void TfrxPreviewWidget::ShowPlace(int pageIndex, double top)
{
    SetPageIndex(pageIndex);
    // The zoom is read after SetPageIndex, which may change it in a fitted mode. At zoom 1.5 a
    // place 200 units down scrolls to 300 pixels.
    verticalScrollBar()->setValue(qRound(top * m_zoom));
}

void TfrxPreviewWidget::SetHighlight(int pageIndex, const QRectF& rect)
{
    m_highlight = rect;
    m_highlightPage = rect.isEmpty() ? -1 : pageIndex;
    if (!rect.isEmpty()) {
        SetPageIndex(pageIndex);
        ensureVisible(qRound(rect.center().x() * m_zoom), qRound(rect.center().y() * m_zoom),
                      qRound(rect.width() * m_zoom / 2) + 20, qRound(rect.height() * m_zoom / 2) + 20);
    }
    // SetPageIndex returns early for the page already shown, so this call is what paints a new
    // mark there or takes the old one away.
    Relayout();
}

void TfrxPreviewWidget::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (m_mode != ZoomMode::Percent) {
        const double before = m_zoom;
        ApplyMode();
        Relayout();
        if (!qFuzzyCompare(before, m_zoom))
            Q_EMIT ZoomChanged(m_zoom);
    }
}

QSizeF TfrxPreviewWidget::PaperUnits() const
{
    QSizeF mm(210, 297);
    if (m_report && m_page < m_report->PreparedPageCount()) {
        const TfrxPreparedPage& p = m_report->PreparedPages()[size_t(m_page)];
        mm = QSizeF(p.PaperWidthMm, p.PaperHeightMm);
    }
    return mm * frxUnitsPerMm;
}

void TfrxPreviewWidget::ApplyMode()
{
    if (m_mode == ZoomMode::Percent)
        return;
    const QSizeF paper = PaperUnits();
    const QSize view = maximumViewportSize();
    // The view is measured as if no scroll bars were shown, and the vertical bar's width is then
    // always taken off, so the zoom does not flip as the bar comes and goes. A view of 1000 pixels
    // with a bar of 16 leaves 968; paper 800 units wide gets zoom 1.21.
    double zoom = (view.width() - 2 * kFitMargin - verticalScrollBar()->sizeHint().width()) / paper.width();
    if (m_mode == ZoomMode::WholePage)
        zoom = std::min((view.width() - 2 * kFitMargin) / paper.width(),
                        (view.height() - 2 * kFitMargin) / paper.height());
    m_zoom = qBound(0.1, zoom, 10.0);
}

void TfrxPreviewWidget::Relayout()
{
    auto* sheet = static_cast<PreviewSheet*>(widget());
    sheet->report = m_report;
    sheet->page = m_page;
    sheet->zoom = m_zoom;
    // A highlight on another page is kept but not painted, and it shows again when its page does.
    sheet->highlight = m_highlightPage == m_page ? m_highlight : QRectF();
    const QSizeF paper = PaperUnits();
    sheet->resize(qRound(paper.width() * m_zoom), qRound(paper.height() * m_zoom));
    sheet->update();
}
