#pragma once

// On-screen preview of a prepared report: one page at a time on a scrolled
// white sheet, at a zoom where 1 means one screen pixel per engine unit.

#include <QScrollArea>

class TfrxReport;

class TfrxPreviewWidget : public QScrollArea {
    Q_OBJECT
public:
    explicit TfrxPreviewWidget(QWidget* parent = nullptr);

    // The report is borrowed and must stay prepared while it is shown.
    void SetReport(const TfrxReport* report);
    int PageCount() const;
    int PageIndex() const { return m_page; }
    void SetPageIndex(int index);
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    void FirstPage() { SetPageIndex(0); }
    void PriorPage() { SetPageIndex(m_page - 1); }
    void NextPage() { SetPageIndex(m_page + 1); }
    void LastPage() { SetPageIndex(PageCount() - 1); }
    // The sheet as painted, for callers that export what is on screen.
    QWidget* Sheet() const { return widget(); }

Q_SIGNALS:
    void PageChanged(int index);

private:
    void Relayout();

    const TfrxReport* m_report = nullptr;
    int m_page = 0;
    double m_zoom = 1;
};
