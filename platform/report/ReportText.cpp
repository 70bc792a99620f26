/*
 * Measures text and breaks it into lines on a device with ten times the engine's resolution, then
 * divides the results back to engine units. A memo's font name, size and style become a QFont,
 * FrxMeasureText splits and measures the lines, and FrxMeasureMemo adds the gaps and line spacing
 * that CalcHeight and CalcWidth report. The device and the font metrics are kept per thread, so
 * measuring takes no lock.
 */
#include "platform/report/ReportText.h"

#include "platform/report/ReportComponents.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>

#include <memory>

namespace {

// Ten device pixels per engine unit keep hinting and rounding out of the
// measurements.
constexpr double kRefScale = 10.0;

QPaintDevice* ReferenceDevice()
{
    // QPaintDevice objects are not shared between threads.
    thread_local std::unique_ptr<QImage> device = [] {
        auto img = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
        // 96 * 10 / 0.0254 rounds to 37795 dots per metre, or 960 dpi. A 10 point font is then
        // about 133.3 device pixels high, which is 13.33 engine units.
        const int dpm = qRound(96.0 * kRefScale / 0.0254);
        img->setDotsPerMeterX(dpm);
        img->setDotsPerMeterY(dpm);
        return img;
    }();
    return device.get();
}

struct Metrics {
    std::unique_ptr<QFontMetricsF> fm;
    double ascent = 0, descent = 0;
};

Metrics& MetricsFor(const QFont& font)
{
    // The hash holds pointers because Metrics cannot be copied, and because the reference returned
    // must stay valid when later insertions move the entries. Entries live until the thread ends.
    thread_local QHash<QString, std::shared_ptr<Metrics>> cache;
    const QString key = font.key();
    auto it = cache.find(key);
    if (it == cache.end()) {
        auto m = std::make_shared<Metrics>();
        m->fm = std::make_unique<QFontMetricsF>(font, ReferenceDevice());
        m->ascent = m->fm->ascent() / kRefScale;
        m->descent = m->fm->descent() / kRefScale;
        it = cache.insert(key, m);
    }
    return *it.value();
}

} // namespace

QString FrxMapFontFamily(const QString& name)
{
    QString n = name.trimmed();
    // The suffix goes before the lookup because the table holds bare names: "Arial CE" becomes
    // "Arial" and then "Liberation Sans". A name not in the table is returned without the suffix
    // too.
    if (n.endsWith(QLatin1String(" CE"), Qt::CaseInsensitive))
        n.chop(3);
    static const struct {
        const char* from;
        const char* to;
    } map[] = {
        {"Arial", "Liberation Sans"},           {"Helvetica", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},   {"Microsoft Sans Serif", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},     {"Courier", "Liberation Mono"},
        {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
        {"Tahoma", "DejaVu Sans"},              {"Verdana", "DejaVu Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
    };
    for (const auto& m : map)
        if (n.compare(QLatin1String(m.from), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(m.to);
    return n.isEmpty() ? QStringLiteral("Liberation Sans") : n;
}

QFont FrxMakeFont(const QString& name, double sizePt, int style)
{
    QFont f(FrxMapFontFamily(name));
    f.setPointSizeF(sizePt > 0 ? sizePt : 10);
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
    // Hinting would fit glyph widths to one device's pixels, and widths measured on the reference
    // device would not hold elsewhere.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

TfrxTextMeasure FrxMeasureText(const QString& text, const QFont& font, double width, bool wordWrap)
{
    Metrics& m = MetricsFor(font);
    TfrxTextMeasure r;
    r.Ascent = m.ascent;
    r.Descent = m.descent;
    r.FontHeight = m.ascent + m.descent;
    QString t = text;
    // The pair must be replaced first; otherwise "a\r\nb" would become two breaks with an empty
    // line between them.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Empty parts are kept, so "a\n" gives two lines and an empty text gives one empty line.
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    const double limit = width * kRefScale;
    for (const QString& para : paragraphs) {
        const double w = m.fm->horizontalAdvance(para);
        // A paragraph that fits is stored whole, and its width includes trailing spaces, unlike
        // the wrapped lines below. A width of 120 units is compared as 1200 device pixels.
        if (!wordWrap || width <= 0 || w <= limit) {
            r.Lines.append({para, w / kRefScale});
            continue;
        }
        QTextLayout layout(para, font, ReferenceDevice());
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width must be set before textStart and textLength are read, since it decides how
            // much text the line takes. The next createLine goes on from there.
            line.setLineWidth(limit);
            QString part = para.mid(line.textStart(), line.textLength());
            // Spaces at a wrap point would widen the line, so they are cut and the rest is
            // measured again.
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            r.Lines.append({part, m.fm->horizontalAdvance(part) / kRefScale});
        }
        layout.endLayout();
    }
    for (const auto& l : r.Lines)
        r.MaxWidth = qMax(r.MaxWidth, l.Width);
    return r;
}

TfrxMemoMeasure FrxMeasureMemo(const TfrxMemoView& memo, const QString& text, double width, bool wordWrap)
{
    TfrxMemoMeasure m;
    m.Font = FrxMakeFont(memo.FontName(), memo.FontSizePt(), memo.FontStyle());
    // Text wraps between the two side gaps. If the gaps use up the width, the value is zero or
    // less and only line breaks split the text.
    m.Text = FrxMeasureText(text, m.Font, width - 2 * memo.GapX(), wordWrap);
    // An empty text measures as one empty line; without this an empty memo would be one line high
    // instead of just its two vertical gaps.
    if (text.isEmpty())
        m.Text.Lines.clear();
    m.LineHeight = m.Text.FontHeight + memo.LineSpacing();
    // Three lines of height 15 with a vertical gap of 1 give 3 * 15 + 2 = 47.
    m.Height = double(m.Text.Lines.size()) * m.LineHeight + 2 * memo.GapY();
    m.Width = m.Text.MaxWidth + 2 * memo.GapX();
    return m;
}

double TfrxMemoView::CalcHeight() const { return FrxMeasureMemo(*this, Text(), Width(), WordWrap()).Height; }

double TfrxMemoView::CalcWidth() const { return FrxMeasureMemo(*this, Text(), 0, false).Width; }
