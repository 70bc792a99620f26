#pragma once

// On-screen preview of a prepared report: one page at a time on a scrolled
// white sheet, at a zoom where 1 means one screen pixel per engine unit.

#include <QRectF>
#include <QScrollArea>

class TfrxReport;

class TfrxPreviewWidget : public QScrollArea {
    Q_OBJECT
public:
    // Percent keeps the zoom as set; the others follow the window's size.
    enum class ZoomMode { Percent, PageWidth, WholePage };

    explicit TfrxPreviewWidget(QWidget* parent = nullptr);

    // The report is borrowed and must stay prepared while it is shown.
    void SetReport(const TfrxReport* report);
    // The report was prepared again: the page stays where it can.
    void Refresh();
    int PageCount() const;
    int PageIndex() const { return m_page; }
    void SetPageIndex(int index);
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    ZoomMode Mode() const { return m_mode; }
    void SetZoomMode(ZoomMode mode);
    void FirstPage() { SetPageIndex(0); }
    void PriorPage() { SetPageIndex(m_page - 1); }
    void NextPage() { SetPageIndex(m_page + 1); }
    void LastPage() { SetPageIndex(PageCount() - 1); }
    // Shows the page with the place (engine units from the paper's top) in view.
    void ShowPlace(int pageIndex, double top);
    // A found text, marked on its page (empty: none).
    void SetHighlight(int pageIndex, const QRectF& rect);
    QRectF Highlight() const { return m_highlight; }
    int HighlightPage() const { return m_highlightPage; }
    // The sheet as painted, for callers that export what is on screen.
    QWidget* Sheet() const { return widget(); }

Q_SIGNALS:
    void PageChanged(int index);
    void ZoomChanged(double zoom);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Relayout();
    void ApplyMode();
    QSizeF PaperUnits() const;

    const TfrxReport* m_report = nullptr;
    int m_page = 0;
    double m_zoom = 1;
    ZoomMode m_mode = ZoomMode::Percent;
    QRectF m_highlight;
    int m_highlightPage = -1;
};
