#include "platform/report/ReportPreview.h"

#include "platform/report/ReportExport.h"

#include <QPainter>

namespace {

class PreviewSheet : public QWidget {
public:
    const TfrxReport* report = nullptr;
    int page = 0;
    double zoom = 1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (report && page >= 0 && page < report->PreparedPageCount())
            FrxPaintPage(p, report->PreparedPages()[size_t(page)], zoom);
    }
};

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
    Relayout();
}

int TfrxPreviewWidget::PageCount() const { return m_report ? m_report->PreparedPageCount() : 0; }

void TfrxPreviewWidget::SetPageIndex(int index)
{
    index = qBound(0, index, qMax(0, PageCount() - 1));
    if (index == m_page)
        return;
    m_page = index;
    Relayout();
    Q_EMIT PageChanged(m_page);
}

void TfrxPreviewWidget::SetZoom(double zoom)
{
    m_zoom = qBound(0.1, zoom, 10.0);
    Relayout();
}

void TfrxPreviewWidget::Relayout()
{
    auto* sheet = static_cast<PreviewSheet*>(widget());
    sheet->report = m_report;
    sheet->page = m_page;
    sheet->zoom = m_zoom;
    QSizeF mm(210, 297);
    if (m_report && m_page < m_report->PreparedPageCount()) {
        const TfrxPreparedPage& p = m_report->PreparedPages()[size_t(m_page)];
        mm = QSizeF(p.PaperWidthMm, p.PaperHeightMm);
    }
    sheet->resize(qRound(mm.width() * frxUnitsPerMm * m_zoom), qRound(mm.height() * frxUnitsPerMm * m_zoom));
    sheet->update();
}
