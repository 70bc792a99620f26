#pragma once

#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

// A one-line label of a bar that never asks for the width of its text: a
// long text (a company's name, a hint) is cut with an ellipsis instead of
// widening the window that holds the bar. text() keeps the whole text.
class TElidedLabel : public QLabel {
public:
    explicit TElidedLabel(const QString& text, QWidget* parent = nullptr)
        : QLabel(text, parent)
    {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QStyleOption option;
        option.initFrom(this);
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        style()->drawItemText(&p, area, int(alignment()), option.palette, isEnabled(), shown, foregroundRole());
    }
};
