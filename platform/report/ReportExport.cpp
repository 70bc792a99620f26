/*
 * Paints a report's prepared pages onto a PDF held in memory, a printer or raster images. Object
 * coordinates are in 1/96 inch, and FrxPaintPage multiplies them by a scale that the caller
 * derives from its device's resolution. The PDF and printer paths set the first page's layout
 * before the painter begins and each later layout just before the new page starts. The functions
 * that write a PDF to a device or file build the whole document in memory first. Failures detected
 * here are raised as ERepError.
 */
#include "platform/report/ReportExport.h"
#include "platform/os/Translation.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>


namespace {

constexpr int kPdfResolution = 1200;

QPageLayout LayoutFor(const TfrxPreparedPage& page)
{
    const double w = page.PaperWidthMm, h = page.PaperHeightMm;
    const bool landscape = w > h;
    // The size is given in portrait form and the orientation turns it, so the shorter side goes
    // first: a 297 x 210 mm page becomes a 210 x 297 size with Landscape. A square page counts as
    // portrait. ExactMatch keeps an unusual size from being replaced by a nearby standard one.
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    // Zero margins put the painter's origin at the corner of the paper, which is where object
    // coordinates start.
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

QRectF Scaled(const QRectF& r, double s) { return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s); }

void PaintFrame(QPainter& p, const TfrxPreparedObject& o, double s)
{
    if (!o.FrameTyp)
        return;
    // The pen is at least half a device pixel wide, so a 0.1 unit frame at scale 1 is drawn with
    // 0.5. Square caps run half a pen width past each end, which closes the corner where two sides
    // meet.
    p.setPen(QPen(o.FrameColor, std::max(o.FrameWidth * s, 0.5), Qt::SolidLine, Qt::SquareCap));
    const QRectF r = Scaled(o.Rect, s);
    if (o.FrameTyp & ftLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (o.FrameTyp & ftRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (o.FrameTyp & ftTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (o.FrameTyp & ftBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

// Layers go from back to front: fill, text, underlines, frame. LinePositions are relative to the
// top left corner of Rect, and there must be at least as many of them as Lines.
void PaintMemo(QPainter& p, const TfrxPreparedObject& o, double s)
{
    const QRectF r = Scaled(o.Rect, s);
    if (o.Fill.isValid())
        p.fillRect(r, o.Fill);
    if (!o.Lines.isEmpty()) {
        // The font is not multiplied by s: a font sized in points gets its pixel size from the
        // paint device's resolution, so that resolution has to agree with s.
        p.setFont(o.Font);
        p.setPen(o.FontColor);
        for (int i = 0; i < o.Lines.size(); ++i) {
            const QPointF at = (o.Rect.topLeft() + o.LinePositions[i]) * s;
            p.drawText(at, o.Lines[i].Text);
        }
        if (o.Underlines) {
            p.setPen(QPen(o.FontColor, std::max(s, 0.5)));
            for (int i = 0; i < o.LinePositions.size(); ++i) {
                // The rule lies 0.6 of the descent below the baseline. With top 10, line position
                // 12 and descent 5 it is at 10 + 12 + 3 = 25 units, or 312.5 dots at s = 12.5. It
                // spans the whole width of the object, not just the text.
                const double y = (o.Rect.top() + o.LinePositions[i].y() + o.Descent * 0.6) * s;
                p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
            }
        }
    }
    PaintFrame(p, o, s);
}

void PaintCheck(QPainter& p, const TfrxPreparedObject& o, double s)
{
    const QRectF r = Scaled(o.Rect, s);
    if (o.Fill.isValid())
        p.fillRect(r, o.Fill);
    if (o.Checked) {
        p.setPen(QPen(o.CheckColor, std::max(1.5 * s, 0.5)));
        // The mark keeps a fifth of the box free on each side: in a 20 x 20 box it fills 4 to 16
        // both ways.
        const QRectF in = r.adjusted(r.width() * 0.2, r.height() * 0.2, -r.width() * 0.2, -r.height() * 0.2);
        if (o.Cross) {
            p.drawLine(in.topLeft(), in.bottomRight());
            p.drawLine(in.topRight(), in.bottomLeft());
        } else {
            // In that 20 x 20 box the tick runs from (4, 10) down to (10, 16) and up to (16, 4).
            const QPointF pts[] = {QPointF(in.left(), in.center().y()), QPointF(in.center().x(), in.bottom()),
                                   in.topRight()};
            p.drawPolyline(pts, 3);
        }
    }
    PaintFrame(p, o, s);
}

void PaintPicture(QPainter& p, const TfrxPreparedObject& o, double s)
{
    const QRectF r = Scaled(o.Rect, s);
    if (o.Fill.isValid())
        p.fillRect(r, o.Fill);
    // An empty image or a rectangle without area has nothing to scale, so just the fill and the
    // frame are painted.
    if (!o.Image.isNull() && r.width() > 0 && r.height() > 0) {
        QRectF target = r;
        if (o.KeepAspectRatio) {
            // The image is fitted inside the rectangle: 200 x 100 pixels in a 50 x 50 area become
            // 50 x 25, placed at the top unless Center moves them to the middle.
            QSizeF size = QSizeF(o.Image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            target = QRectF(r.topLeft(), size);
            if (o.Center)
                target.moveCenter(r.center());
        }
        p.drawImage(target, o.Image);
    }
    PaintFrame(p, o, s);
}

} // namespace

// Objects are painted in list order, so a later one covers an earlier one. The painter's state is
// saved and restored around the page, which lets the callers reuse one painter for all their
// pages.
void FrxPaintPage(QPainter& p, const TfrxPreparedPage& page, double s)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const TfrxPreparedObject& o : page.Objects) {
        switch (o.ObjectKind) {
        case TfrxPreparedObject::Kind::Memo:
            PaintMemo(p, o, s);
            break;
        case TfrxPreparedObject::Kind::Line:
            // Flat caps end the line exactly at its end points, unlike the square caps of frames.
            p.setPen(QPen(o.FrameColor, std::max(o.FrameWidth * s, 0.5), Qt::SolidLine, Qt::FlatCap));
            p.drawLine(QLineF(o.Line.p1() * s, o.Line.p2() * s));
            break;
        case TfrxPreparedObject::Kind::Shape: {
            const QRectF r = Scaled(o.Rect, s);
            p.setPen(QPen(o.FrameColor, std::max(o.FrameWidth * s, 0.5)));
            p.setBrush(o.Fill.isValid() ? QBrush(o.Fill) : QBrush(Qt::NoBrush));
            if (o.ShapeKind == TfrxShapeView::Shape::Ellipse)
                p.drawEllipse(r);
            else if (o.ShapeKind == TfrxShapeView::Shape::RoundRectangle)
                p.drawRoundedRect(r, 8 * s, 8 * s);
            else
                p.drawRect(r);
            // The brush is cleared so that this shape's fill does not carry over to the objects
            // painted after it.
            p.setBrush(Qt::NoBrush);
            break;
        }
        case TfrxPreparedObject::Kind::Picture:
            PaintPicture(p, o, s);
            break;
        case TfrxPreparedObject::Kind::CheckBox:
            PaintCheck(p, o, s);
            break;
        }
    }
    p.restore();
}

// Writes the chosen pages into a byte array and protects the result when a user password is given.
// The inner block matters: the painter has ended and the buffer is gone before the bytes are
// passed on.
QByteArray FrxExportToPDFData(const TfrxReport& report, const TfrxPDFExportOptions& options)
{
    QByteArray data;
    {
        QBuffer buf(&data);
        buf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buf);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Refekta"));
        writer.setTitle(options.Title.isEmpty() ? report.ReportName() : options.Title);
        const auto& pages = report.PreparedPages();
        std::vector<const TfrxPreparedPage*> chosen;
        if (options.Pages.isEmpty())
            for (const TfrxPreparedPage& p : pages)
                chosen.push_back(&p);
        // Indexes outside the report are skipped, and a repeated index writes its page again.
        for (int i : options.Pages)
            if (i >= 0 && i < int(pages.size()))
                chosen.push_back(&pages[size_t(i)]);
        // With no page chosen, the document still gets one blank page in the size of a default
        // TfrxPreparedPage.
        TfrxPreparedPage empty;
        writer.setPageLayout(LayoutFor(chosen.empty() ? empty : *chosen.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ERepError(_(QStringLiteral("Dokument PDF nelze založit")));
        // 1200 / 96 = 12.5 dots per engine unit.
        const double s = kPdfResolution / 96.0;
        for (size_t i = 0; i < chosen.size(); ++i) {
            if (i > 0) {
                // A layout set here applies from the next page, so it has to come before newPage.
                // The first page got its layout before begin.
                writer.setPageLayout(LayoutFor(*chosen[i]));
                writer.newPage();
            }
            FrxPaintPage(painter, *chosen[i], s);
        }
        painter.end();
    }
    if (!options.UserPassword.isEmpty())
        data = FrxProtectPDF(data, options);
    return data;
}

void FrxExportToPDF(const TfrxReport& report, QIODevice& out, const TfrxPDFExportOptions& options)
{
    const QByteArray data = FrxExportToPDFData(report, options);
    // A short write counts as a failure too, not just an error result.
    if (out.write(data) != data.size())
        throw ERepError(_(QStringLiteral("Dokument PDF nelze zapsat: %1")).arg(out.errorString()));
}

void FrxExportToPDFFile(const TfrxReport& report, const QString& fileName, const TfrxPDFExportOptions& options)
{
    const QByteArray data = FrxExportToPDFData(report, options);
    QSaveFile f(fileName);
    // QSaveFile writes to a temporary file and commit puts it in place. If an earlier step fails,
    // commit is not reached and an existing file stays as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw ERepError(_(QStringLiteral("Dokument PDF %1 nelze zapsat: %2")).arg(fileName, f.errorString()));
}

void FrxPrint(const TfrxReport& report, QPrinter& printer, int fromPage, int toPage)
{
    const int count = report.PreparedPageCount();
    // Turns 1-based bounds into 0-based ones: 3 to 5 gives indexes 2 to 4, and 0 to 0 in a report
    // of 10 pages gives 0 to 9. An end past the report is cut to its last page. A start beyond the
    // end leaves the list empty, and FrxPrintPages then prints nothing.
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? std::min(toPage, count) - 1 : count - 1;
    QList<int> pages;
    for (int i = first; i <= last; ++i)
        pages << i;
    FrxPrintPages(report, printer, pages);
}

void FrxPrintPages(const TfrxReport& report, QPrinter& printer, const QList<int>& pageIndexes)
{
    const auto& pages = report.PreparedPages();
    QList<int> valid;
    for (int i : pageIndexes)
        if (i >= 0 && i < int(pages.size()))
            valid << i;
    // Leaves before the painter begins, so an empty selection starts no print job.
    if (valid.isEmpty())
        return;
    // Full page mode moves the origin to the corner of the paper instead of the printable area, to
    // match the object coordinates.
    printer.setFullPage(true);
    printer.setPageLayout(LayoutFor(pages[size_t(valid.first())]));
    QPainter painter;
    if (!painter.begin(&printer))
        throw ERepError(_(QStringLiteral("Tisk na %1 nelze zahájit")).arg(printer.printerName()));
    const double s = printer.resolution() / 96.0;
    for (qsizetype n = 0; n < valid.size(); ++n) {
        const auto& page = pages[size_t(valid[n])];
        if (n > 0) {
            printer.setPageLayout(LayoutFor(page));
            printer.newPage();
        }
        FrxPaintPage(painter, page, s);
    }
    painter.end();
}

QImage FrxRenderPage(const TfrxReport& report, int pageIndex, double dpi)
{
    const auto& pages = report.PreparedPages();
    if (pageIndex < 0 || pageIndex >= int(pages.size()))
        throw ERepError(_(QStringLiteral("Sestava nemá stránku %1")).arg(pageIndex + 1));
    const TfrxPreparedPage& page = pages[size_t(pageIndex)];
    // Millimetres to inches to pixels: 210 x 297 mm at 150 dpi gives 1240 x 1754.
    const QSize size(qRound(page.PaperWidthMm / 25.4 * dpi), qRound(page.PaperHeightMm / 25.4 * dpi));
    QImage img(size, QImage::Format_RGB32);
    // The image has to know its resolution before painting, since fonts sized in points are
    // measured by it: 150 dpi is 5906 dots per metre.
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage has undefined contents, so the paper is painted first.
    img.fill(Qt::white);
    QPainter painter(&img);
    FrxPaintPage(painter, page, dpi / 96.0);
    painter.end();
    return img;
}

// Each page is rendered and committed on its own. If page 3 fails, the files of pages 1 and 2 are
// already in place and stay there.
QStringList FrxExportToImages(const TfrxReport& report, const QString& baseName, const char* format, double dpi)
{
    QStringList files;
    for (int i = 0; i < report.PreparedPageCount(); ++i) {
        const QString name = QStringLiteral("%1_%2.%3").arg(baseName).arg(i + 1).arg(QString::fromLatin1(format));
        QSaveFile f(name);
        if (!f.open(QIODevice::WriteOnly) || !FrxRenderPage(report, i, dpi).save(&f, format) || !f.commit())
            throw ERepError(_(QStringLiteral("Obrázek %1 nelze zapsat")).arg(name));
        files << name;
    }
    return files;
}
