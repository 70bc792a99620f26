/*
 * Turns a prepared report into a versioned XML document and back, in memory or through a file.
 * Writing walks the pages with their objects and then the outline. Reading is one forward pass by
 * TReader over a single stream reader whose position its methods share: a method that reads an
 * element starts on the start tag and leaves the reader on the end tag. Missing attributes mostly
 * take defaults, while unknown elements, values out of range and counts over the limits raise
 * EFrxPreparedFileError, so the caller gets a whole report or an exception. An element added to
 * the writer is refused until the reader knows it; an added attribute is silently ignored.
 */
#include "platform/report/ReportPreparedFile.h"

#include "foundation/Format.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// The reader's bounds: generous for any real report, small enough that a
// hostile file cannot exhaust the memory.
constexpr int kMaxPages = 20000;
constexpr int kMaxObjectsPerPage = 200000;
// Counts the text children of one object, whatever its kind.
constexpr int kMaxLinesPerMemo = 100000;
constexpr int kMaxOutlineItems = 200000;
constexpr qint64 kMaxFileSize = 512ll * 1024 * 1024;
// Limits the PNG as stored; the side and pixel limits below bound the decoded image, which can be
// far larger than its compressed form.
constexpr qint64 kMaxPictureBytes = 64ll * 1024 * 1024;
constexpr int kMaxPictureSide = 16384;
// Tighter than the side limit alone: a picture 16384 wide may be at most 2048 high.
constexpr qint64 kMaxPicturePixels = 32ll * 1024 * 1024;
// Applies to every number read through dbl, so to sizes, line heights and paper dimensions as well
// as to positions, and to negative values by their magnitude.
constexpr double kMaxCoordinate = 1e7;

const QString kRoot = QStringLiteral("preparedreport");

// 17 significant digits are enough for any double to read back as exactly the same value, so
// saving and loading again does not shift the layout.
QString num(double v)
{
    return QString::number(v, 'g', 17);
}

// Keeps the alpha channel, e.g. half-transparent red becomes #80ff0000. An invalid colour is a
// value of its own and is written as "none", which colourAttr turns back into an invalid QColor
// rather than into its fallback.
QString colour(const QColor& c)
{
    return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("none");
}

QString flag(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

// The element names of the objects. readObject compares with the same words, so a new kind has to
// be added in both places.
const char* kindName(TfrxPreparedObject::Kind k)
{
    switch (k) {
    case TfrxPreparedObject::Kind::Memo:
        return "memo";
    case TfrxPreparedObject::Kind::Line:
        return "line";
    case TfrxPreparedObject::Kind::Shape:
        return "shape";
    case TfrxPreparedObject::Kind::Picture:
        return "picture";
    case TfrxPreparedObject::Kind::CheckBox:
        return "checkbox";
    }
    return "memo";
}

// Being noreturn lets the readers end in a failing branch without a dummy return value.
[[noreturn]] void damaged(const QString& why)
{
    throw EFrxPreparedFileError(
        Format(QStringLiteral("Soubor připravené sestavy je poškozený a nelze jej načíst (%s)!"), { why }));
}

[[noreturn]] void tooLarge(const QString& what)
{
    throw EFrxPreparedFileError(Format(
        QStringLiteral("Soubor připravené sestavy překračuje povolený rozsah (%s) a nelze jej načíst!"), { what }));
}

void writeObject(QXmlStreamWriter& w, const TfrxPreparedObject& o)
{
    w.writeStartElement(QString::fromLatin1(kindName(o.ObjectKind)));
    w.writeAttribute(QStringLiteral("x"), num(o.Rect.x()));
    w.writeAttribute(QStringLiteral("y"), num(o.Rect.y()));
    w.writeAttribute(QStringLiteral("w"), num(o.Rect.width()));
    w.writeAttribute(QStringLiteral("h"), num(o.Rect.height()));
    w.writeAttribute(QStringLiteral("fill"), colour(o.Fill));
    w.writeAttribute(QStringLiteral("frame"), QString::number(o.FrameTyp));
    w.writeAttribute(QStringLiteral("framewidth"), num(o.FrameWidth));
    w.writeAttribute(QStringLiteral("framecolor"), colour(o.FrameColor));
    // Every value goes with every kind: the painter reads what it needs.
    // A default font (no family) has no text form that reads back.
    if (!o.Font.family().isEmpty())
        w.writeAttribute(QStringLiteral("font"), o.Font.toString());
    // What the font's text form leaves out but the painting depends on.
    w.writeAttribute(QStringLiteral("hinting"), QString::number(int(o.Font.hintingPreference())));
    w.writeAttribute(QStringLiteral("kerning"), flag(o.Font.kerning()));
    w.writeAttribute(QStringLiteral("fontcolor"), colour(o.FontColor));
    w.writeAttribute(QStringLiteral("lineheight"), num(o.LineHeight));
    w.writeAttribute(QStringLiteral("descent"), num(o.Descent));
    w.writeAttribute(QStringLiteral("underlines"), flag(o.Underlines));
    w.writeAttribute(QStringLiteral("x1"), num(o.Line.x1()));
    w.writeAttribute(QStringLiteral("y1"), num(o.Line.y1()));
    w.writeAttribute(QStringLiteral("x2"), num(o.Line.x2()));
    w.writeAttribute(QStringLiteral("y2"), num(o.Line.y2()));
    w.writeAttribute(QStringLiteral("shape"), QString::number(int(o.ShapeKind)));
    w.writeAttribute(QStringLiteral("keepaspect"), flag(o.KeepAspectRatio));
    w.writeAttribute(QStringLiteral("center"), flag(o.Center));
    w.writeAttribute(QStringLiteral("checked"), flag(o.Checked));
    w.writeAttribute(QStringLiteral("cross"), flag(o.Cross));
    w.writeAttribute(QStringLiteral("checkcolor"), colour(o.CheckColor));
    // Each line carries its own position. A line without an entry in LinePositions is written at
    // 0,0, so after reading both lists have the same length.
    for (int i = 0; i < o.Lines.size(); ++i) {
        w.writeStartElement(QStringLiteral("text"));
        const QPointF at = i < o.LinePositions.size() ? o.LinePositions[i] : QPointF();
        w.writeAttribute(QStringLiteral("x"), num(at.x()));
        w.writeAttribute(QStringLiteral("y"), num(at.y()));
        w.writeAttribute(QStringLiteral("width"), num(o.Lines[i].Width));
        w.writeCharacters(o.Lines[i].Text);
        w.writeEndElement();
    }
    // A null image writes no element at all, and the reader then leaves Image null. Others are
    // stored as PNG, which loses no pixels, in base64 because XML text cannot hold raw bytes.
    if (!o.Image.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        o.Image.save(&buffer, "PNG");
        w.writeTextElement(QStringLiteral("png"), QString::fromLatin1(png.toBase64()));
    }
    w.writeEndElement();
}

// ---------------------------------------------------------------- reading

class TReader {
public:
    explicit TReader(const QByteArray& bytes)
        : r(bytes)
    {
    }

    // Works once per reader, as it consumes the stream. Pages and outline items are accepted in
    // any order, which is why the page numbers of the outline are checked only after everything
    // has been read.
    TfrxPreparedReport read()
    {
        TfrxPreparedReport out;
        if (!nextElement() || r.name() != kRoot)
            fail(QStringLiteral("chybí kořenový prvek"));
        bool okVersion = false;
        // A missing attribute fails the conversion too, so a file without a version is refused.
        // Versions from 1 up to the current one pass, a newer one gets its own message instead of
        // being called damaged.
        const int version = r.attributes().value(QStringLiteral("version")).toInt(&okVersion);
        if (!okVersion || version < 1)
            fail(QStringLiteral("chybí verze formátu"));
        if (version > FrxPreparedFileVersion)
            throw EFrxPreparedFileError(Format(QStringLiteral("Soubor připravené sestavy má verzi formátu %d, tento "
                                                              "program umí načíst nejvýše verzi %d!"),
                { version, FrxPreparedFileVersion }));
        out.Name = r.attributes().value(QStringLiteral("name")).toString();
        while (nextChild()) {
            if (r.name() == QLatin1String("page")) {
                // Checked before the page is read: page 20000 still passes, the next one is
                // refused without being parsed.
                if (int(out.Pages.size()) >= kMaxPages)
                    tooLarge(QStringLiteral("počet stránek"));
                out.Pages.push_back(readPage());
            } else if (r.name() == QLatin1String("outline")) {
                if (out.Outline.size() >= kMaxOutlineItems)
                    tooLarge(QStringLiteral("počet položek osnovy"));
                TfrxOutlineItem item;
                item.Text = r.attributes().value(QStringLiteral("text")).toString();
                // A first bound only; whether the page exists is not known yet. A missing
                // attribute means page 0.
                item.PageIndex = intAttr(QStringLiteral("page"), 0, kMaxPages - 1);
                item.Top = dbl(QStringLiteral("top"));
                item.Level = intAttr(QStringLiteral("level"), 0, 1000);
                skipRest();
                out.Outline.append(item);
            } else {
                fail(Format(QStringLiteral("neznámý prvek %s"), { r.name().toString() }));
            }
        }
        // Nothing may follow the root.
        while (!r.atEnd()) {
            // Reading on to the end also brings out errors behind the root element, which
            // checkError then raises. Blanks and comments are allowed there.
            r.readNext();
            if (r.isStartElement() || (r.isCharacters() && !r.isWhitespace()))
                fail(QStringLiteral("data za koncem sestavy"));
        }
        checkError();
        for (const TfrxOutlineItem& item : out.Outline)
            if (item.PageIndex >= int(out.Pages.size()))
                fail(QStringLiteral("osnova odkazuje na neexistující stránku"));
        return out;
    }

private:
    [[noreturn]] void fail(const QString& why) { damaged(why); }

    // The stream reader does not throw, it only remembers its error, so this has to follow the
    // reading calls. A document that breaks off is reported as incomplete, any other error as
    // damage with the parser's own text.
    void checkError()
    {
        if (!r.hasError())
            return;
        if (r.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            throw EFrxPreparedFileError(QStringLiteral("Soubor připravené sestavy je neúplný a nelze jej načíst!"));
        fail(r.errorString());
    }

    // The next start element at the top; false at the end.
    bool nextElement()
    {
        // Passes over the XML declaration and comments in front of the root. An empty input ends
        // in checkError as an incomplete document.
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement())
                return true;
        }
        checkError();
        return false;
    }

    // The next child element of the current element; false at its end.
    bool nextChild()
    {
        // Correct only when the previous child has been read up to its end tag; otherwise that
        // child's end would be taken for the end of the parent and the remaining siblings would be
        // misread.
        for (;;) {
            r.readNext();
            // Comes before the atEnd test, because atEnd is true after an error as well and the
            // real reason would be lost.
            checkError();
            if (r.atEnd())
                throw EFrxPreparedFileError(QStringLiteral("Soubor připravené sestavy je neúplný a nelze jej načíst!"));
            if (r.isStartElement())
                return true;
            if (r.isEndElement())
                return false;
            // The indentation the writer puts between elements arrives here as blank text and is
            // skipped.
            if (r.isCharacters() && !r.isWhitespace())
                fail(QStringLiteral("nečekaný text"));
        }
    }

    // For elements that hold attributes only: moves to the end tag, as nextChild of the parent
    // requires, and refuses any child on the way.
    void skipRest()
    {
        if (nextChild())
            fail(Format(QStringLiteral("nečekaný prvek %s"), { r.name().toString() }));
    }

    double dbl(const QString& name, double fallback = 0)
    {
        const QStringView v = r.attributes().value(name);
        if (v.isNull())
            return fallback;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) > kMaxCoordinate)
            fail(Format(QStringLiteral("chybná hodnota %s"), { name }));
        return d;
    }

    // There is no separate fallback: a missing attribute gives the low bound, so low must also be
    // a sensible default. Both bounds are inclusive.
    int intAttr(const QString& name, int low, int high)
    {
        const QStringView v = r.attributes().value(name);
        if (v.isNull())
            return low;
        bool ok = false;
        const int i = v.toInt(&ok);
        if (!ok || i < low || i > high)
            fail(Format(QStringLiteral("chybná hodnota %s"), { name }));
        return i;
    }

    // Only the two forms written by flag are accepted; "true" or an empty text is not quietly read
    // as false.
    bool boolAttr(const QString& name, bool fallback)
    {
        const QStringView v = r.attributes().value(name);
        if (v.isNull())
            return fallback;
        if (v == QLatin1String("1"))
            return true;
        if (v == QLatin1String("0"))
            return false;
        fail(Format(QStringLiteral("chybná hodnota %s"), { name }));
    }

    // A missing attribute and "none" differ: the first gives the fallback, the second an invalid
    // colour. A missing framecolor is thus black, while framecolor "none" stays without a colour.
    QColor colourAttr(const QString& name, const QColor& fallback)
    {
        const QStringView v = r.attributes().value(name);
        if (v.isNull())
            return fallback;
        if (v == QLatin1String("none"))
            return QColor();
        const QColor c = QColor::fromString(v);
        if (!c.isValid())
            fail(Format(QStringLiteral("chybná barva %s"), { name }));
        return c;
    }

    TfrxPreparedPage readPage()
    {
        TfrxPreparedPage page;
        // A page without dimensions is A4 upright. Zero and negative sizes pass dbl, so they are
        // refused separately below.
        page.PaperWidthMm = dbl(QStringLiteral("width"), 210);
        page.PaperHeightMm = dbl(QStringLiteral("height"), 297);
        if (page.PaperWidthMm <= 0 || page.PaperHeightMm <= 0)
            fail(QStringLiteral("chybný rozměr papíru"));
        while (nextChild()) {
            if (int(page.Objects.size()) >= kMaxObjectsPerPage)
                tooLarge(QStringLiteral("počet objektů stránky"));
            page.Objects.push_back(readObject());
        }
        return page;
    }

    TfrxPreparedObject readObject()
    {
        TfrxPreparedObject o;
        // A view into the stream reader's own data, valid only until the reader moves on; it must
        // not be used once the children are being read.
        const QStringView kind = r.name();
        if (kind == QLatin1String("memo"))
            o.ObjectKind = TfrxPreparedObject::Kind::Memo;
        else if (kind == QLatin1String("line"))
            o.ObjectKind = TfrxPreparedObject::Kind::Line;
        else if (kind == QLatin1String("shape"))
            o.ObjectKind = TfrxPreparedObject::Kind::Shape;
        else if (kind == QLatin1String("picture"))
            o.ObjectKind = TfrxPreparedObject::Kind::Picture;
        else if (kind == QLatin1String("checkbox"))
            o.ObjectKind = TfrxPreparedObject::Kind::CheckBox;
        else
            fail(Format(QStringLiteral("neznámý objekt %s"), { kind.toString() }));
        o.Rect = QRectF(
            dbl(QStringLiteral("x")), dbl(QStringLiteral("y")), dbl(QStringLiteral("w")), dbl(QStringLiteral("h")));
        o.Fill = colourAttr(QStringLiteral("fill"), QColor());
        o.FrameTyp = intAttr(QStringLiteral("frame"), 0, 0xFFFF);
        o.FrameWidth = dbl(QStringLiteral("framewidth"), 1);
        o.FrameColor = colourAttr(QStringLiteral("framecolor"), Qt::black);
        // A missing font is not an error: the writer leaves it out for a font without a family,
        // and the object then keeps its default font.
        const QString font = r.attributes().value(QStringLiteral("font")).toString();
        if (!font.isEmpty()) {
            // Only a font that is written again as it was read.
            QFont again;
            if (font.size() > 1000 || !o.Font.fromString(font) || o.Font.family().isEmpty()
                || !again.fromString(o.Font.toString()))
                fail(QStringLiteral("chybné písmo"));
        }
        // The range 0 to 3 covers the values of QFont::HintingPreference, so the cast cannot
        // produce an unknown one.
        o.Font.setHintingPreference(QFont::HintingPreference(intAttr(QStringLiteral("hinting"), 0, 3)));
        o.Font.setKerning(boolAttr(QStringLiteral("kerning"), true));
        o.FontColor = colourAttr(QStringLiteral("fontcolor"), Qt::black);
        o.LineHeight = dbl(QStringLiteral("lineheight"));
        o.Descent = dbl(QStringLiteral("descent"));
        o.Underlines = boolAttr(QStringLiteral("underlines"), false);
        o.Line = QLineF(
            dbl(QStringLiteral("x1")), dbl(QStringLiteral("y1")), dbl(QStringLiteral("x2")), dbl(QStringLiteral("y2")));
        // The upper bound goes with the cast: a shape numbered above 2 could be written but would
        // be refused here until the bound is raised.
        o.ShapeKind = TfrxShapeView::Shape(intAttr(QStringLiteral("shape"), 0, 2));
        o.KeepAspectRatio = boolAttr(QStringLiteral("keepaspect"), true);
        o.Center = boolAttr(QStringLiteral("center"), false);
        o.Checked = boolAttr(QStringLiteral("checked"), false);
        o.Cross = boolAttr(QStringLiteral("cross"), true);
        o.CheckColor = colourAttr(QStringLiteral("checkcolor"), Qt::black);
        // Allows one picture per object; a second png element falls through to the branch for
        // unexpected elements.
        bool picture = false;
        while (nextChild()) {
            if (r.name() == QLatin1String("text")) {
                if (o.Lines.size() >= kMaxLinesPerMemo)
                    tooLarge(QStringLiteral("počet řádků textu"));
                // The attributes have to be taken before readElementText, which moves the reader
                // from the start tag to the end tag and so loses them.
                const QPointF at(dbl(QStringLiteral("x")), dbl(QStringLiteral("y")));
                TfrxTextLine line;
                line.Width = dbl(QStringLiteral("width"));
                line.Text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                // A nested element inside the text only sets the reader's error, so without this
                // check a cut text would be stored.
                checkError();
                // Appended in pairs, so that index i means the same line in both lists.
                o.Lines.append(line);
                o.LinePositions.append(at);
            } else if (r.name() == QLatin1String("png") && !picture) {
                picture = true;
                const QString text = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
                checkError();
                // The longest base64 text of a picture within the limit: 67108864 bytes take
                // 22369622 groups of four characters, 89478488 in all, which is what this formula
                // gives. The test runs before the decoded copy is made.
                if (qint64(text.size()) > kMaxPictureBytes / 3 * 4 + 4)
                    tooLarge(QStringLiteral("velikost obrázku"));
                o.Image = readPicture(QByteArray::fromBase64(text.toLatin1()));
            } else {
                fail(Format(QStringLiteral("nečekaný prvek %s"), { r.name().toString() }));
            }
        }
        return o;
    }

    // A PNG whose size is checked before it is decoded.
    QImage readPicture(const QByteArray& png)
    {
        QBuffer buffer;
        buffer.setData(png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "PNG");
        reader.setDecideFormatFromContent(false);
        // Asks for the size from the header, without decoding the pixels. Files that give no size
        // are refused, as the limits below could not be applied to them.
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty())
            fail(QStringLiteral("chybný obrázek"));
        if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide
            || qint64(size.width()) * size.height() > kMaxPicturePixels)
            tooLarge(QStringLiteral("rozměr obrázku"));
        // Can still fail after a good header, for instance when the pixel data is cut short or
        // corrupt.
        QImage image = reader.read();
        if (image.isNull())
            fail(QStringLiteral("chybný obrázek"));
        return image;
    }

    QXmlStreamReader r;
};

} // namespace

QString FrxPreparedFileExtension()
{
    return QStringLiteral("fp3x");
}

// The pattern repeats the extension of FrxPreparedFileExtension; the two have to change together.
QString FrxPreparedFileFilter()
{
    return QStringLiteral("Připravená sestava (*.fp3x)");
}

// The values are matched by position, so the order name, pages, outline must follow that of the
// TfrxPreparedReport fields.
TfrxPreparedReport FrxPreparedReportOf(const TfrxReport& report)
{
    return { report.ReportName(), report.PreparedPages(), report.Outline() };
}

QByteArray FrxWritePreparedReport(const TfrxPreparedReport& prepared)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // The line breaks and indents go between elements only, not into the text lines, so they do
    // not change what is read back.
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(kRoot);
    // Must be raised when the format changes in a way older programs cannot read; they then refuse
    // the file by its version.
    w.writeAttribute(QStringLiteral("version"), QString::number(FrxPreparedFileVersion));
    w.writeAttribute(QStringLiteral("name"), prepared.Name);
    for (const TfrxPreparedPage& page : prepared.Pages) {
        w.writeStartElement(QStringLiteral("page"));
        w.writeAttribute(QStringLiteral("width"), num(page.PaperWidthMm));
        w.writeAttribute(QStringLiteral("height"), num(page.PaperHeightMm));
        for (const TfrxPreparedObject& o : page.Objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    for (const TfrxOutlineItem& item : prepared.Outline) {
        w.writeStartElement(QStringLiteral("outline"));
        w.writeAttribute(QStringLiteral("text"), item.Text);
        w.writeAttribute(QStringLiteral("page"), QString::number(item.PageIndex));
        w.writeAttribute(QStringLiteral("top"), num(item.Top));
        w.writeAttribute(QStringLiteral("level"), QString::number(item.Level));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

TfrxPreparedReport FrxReadPreparedReport(const QByteArray& bytes)
{
    // Repeats the limit of FrxLoadPreparedReport for callers that hand over bytes of their own.
    if (qint64(bytes.size()) > kMaxFileSize)
        tooLarge(QStringLiteral("velikost souboru"));
    return TReader(bytes).read();
}

// The document is built in full before the file is opened. QSaveFile writes to a temporary file
// and replaces the target only in commit, so when opening, writing or committing fails, an
// existing file keeps its old content.
void FrxSavePreparedReport(const TfrxPreparedReport& prepared, const QString& fileName)
{
    const QByteArray bytes = FrxWritePreparedReport(prepared);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFrxPreparedFileError(Format(QStringLiteral("Připravenou sestavu nelze uložit do souboru \"%s\" (%s)!"),
            { fileName, file.errorString() }));
}

TfrxPreparedReport FrxLoadPreparedReport(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFrxPreparedFileError(Format(
            QStringLiteral("Soubor připravené sestavy \"%s\" nelze otevřít (%s)!"), { fileName, file.errorString() }));
    // Tested before readAll, so that an oversized file is not loaded into memory first.
    if (file.size() > kMaxFileSize)
        tooLarge(QStringLiteral("velikost souboru"));
    return FrxReadPreparedReport(file.readAll());
}
