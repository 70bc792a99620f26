#pragma once

// The baseline of the report benchmarks: a QPdfWriter on A4 at 1200 dpi in
// memory with a QPainter in the engine's default font, drawing at engine
// units (1/96 inch) from the paper's corner.

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

namespace bench {

// Report benchmarks paint without a screen unless one is asked for.
inline void UseOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

class ReportBaseline {
public:
    ReportBaseline() : m_buf(&m_data), m_writer((m_buf.open(QIODevice::WriteOnly), &m_buf))
    {
        m_writer.setResolution(1200);
        m_writer.setPageSize(QPageSize(QPageSize::A4));
        m_writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        m_painter.begin(&m_writer);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPointSizeF(9.75);
        m_painter.setFont(font);
    }
    // The 10 mm margin of the engine's pages, in engine units.
    static constexpr double kMargin = 10 * 3.77953;
    void Text(double x, double y, const QString& text) { m_painter.drawText(QPointF(x * kScale, y * kScale), text); }
    void NewPage()
    {
        m_writer.newPage();
        ++m_pages;
    }
    int Finish()
    {
        m_painter.end();
        return m_pages;
    }

private:
    static constexpr double kScale = 1200 / 96.0;
    QByteArray m_data;
    QBuffer m_buf;
    QPdfWriter m_writer;
    QPainter m_painter;
    int m_pages = 1;
};

} // namespace bench
