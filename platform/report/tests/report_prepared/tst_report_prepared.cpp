/*
 * Checks that a prepared report survives being saved and loaded, and that unreadable input and
 * failed saves end in the right error message. The round trip builds a three-page report, saves
 * it, loads it and compares the two object by object, as painted images and as text taken from
 * exported PDFs. The failure tests pass bytes straight to the reader, or an impossible path to the
 * writer, and compare the start of the exception text. Files go to one temporary directory that
 * the tests share.
 */
#include "platform/report/Report.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreparedFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Three pages, each with a title memo, a filled shape, a line, a check box
// and a picture; the band's outline entry on each.
void buildReport(TfrxReport& report, const QString& picture)
{
    report.SetReportName(QStringLiteral("Přehled výdejů"));
    TfrxBand* band = report.AddPage(QStringLiteral("Page1"))->AddBand(TfrxBandKind::MasterData, QStringLiteral("D"));
    band->SetBounds(0, 0, 718, 1000);
    // At a height of 1000 only one row of the band fits on a page, so three rows give the three
    // pages that roundTrip counts.
    band->SetProp(QStringLiteral("RowCount"), QStringLiteral("3"));
    // The value is an expression, hence the inner quotes; the outline entry itself reads Oddíl
    // without them.
    band->SetProp(QStringLiteral("OutlineText"), QStringLiteral("'Oddíl'"));
    auto* memo = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
    memo->SetBounds(0, 0, 400, 40);
    memo->SetText(QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy\nna druhém řádku"));
    auto* box = static_cast<TfrxShapeView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxShapeView"))));
    box->SetBounds(100, 60, 50, 50);
    box->SetFillColor(Qt::red);
    auto* line = static_cast<TfrxView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxLineView"))));
    line->SetBounds(0, 120, 300, 0);
    auto* check
        = static_cast<TfrxCheckBoxView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxCheckBoxView"))));
    check->SetBounds(200, 60, 20, 20);
    check->SetChecked(true);
    auto* pic = static_cast<TfrxPictureView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxPictureView"))));
    pic->SetBounds(300, 60, 64, 32);
    pic->SetFileLink(picture);
}

// Half of the picture is opaque blue and half is green with alpha 128, so a loss of transparency
// on the way through the file would show in the comparison.
QString writePicture(const QTemporaryDir& dir)
{
    QImage image(64, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(0, 0, 32, 32, Qt::blue);
    p.fillRect(32, 0, 32, 32, QColor(0, 128, 0, 128));
    // Painting has to be finished before the image is saved.
    p.end();
    const QString path = dir.filePath(QStringLiteral("obrazek.png"));
    image.save(path);
    return path;
}

// Paints at two pixels per millimetre, so a page 210 mm wide becomes 420 pixels wide. The white
// fill is needed because a new QImage starts with undefined pixels, which would make equal pages
// compare as different.
QImage pageImage(const TfrxPreparedPage& page)
{
    QImage image(int(page.PaperWidthMm * 2), int(page.PaperHeightMm * 2), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    FrxPaintPage(p, page, 0.5);
    return image;
}

// Exports the report and reads the text back with the external pdftotext tool, where the last
// argument "-" sends the result to standard output. If the tool cannot be started, the result is
// an empty string rather than an error, so callers must check for expected content. The name keeps
// the PDFs of two reports apart in the same directory.
QString pdfText(const TfrxReport& report, const QTemporaryDir& dir, const QString& name)
{
    const QString pdf = dir.filePath(name + QStringLiteral(".pdf"));
    FrxExportToPDFFile(report, pdf);
    QProcess run;
    run.start(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    run.waitForFinished(5000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

// Runs the call and returns the message of the exception it throws. When nothing is thrown the
// result is "none", which matches no expected message, so a missing failure also fails the test.
QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("none");
}

} // namespace

// The directory lives as long as the test object and is shared by the test functions, so each file
// name used in it must be distinct.
class TestReportPrepared : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void roundTrip()
    {
        TfrxReport report;
        buildReport(report, writePicture(dir));
        QVERIFY2(report.PrepareReport(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        QCOMPARE(report.PreparedPageCount(), 3);
        QCOMPARE(report.Outline().size(), 3);
        const QString file = dir.filePath(QStringLiteral("prehled.fp3x"));
        FrxSavePreparedReport(FrxPreparedReportOf(report), file);
        // The test's files seed the fuzz target.
        if (const QByteArray seeds = qgetenv("REFEKTA_PREPARED_SEEDS"); !seeds.isEmpty())
            QFile::copy(file, QString::fromLocal8Bit(seeds) + QStringLiteral("/prehled.fp3x"));

        const TfrxPreparedReport loaded = FrxLoadPreparedReport(file);
        QCOMPARE(loaded.Name, report.ReportName());
        // A failed QCOMPARE leaves the test function, so checking the sizes first keeps the
        // indexing below within range.
        QCOMPARE(int(loaded.Pages.size()), 3);
        for (int i = 0; i < 3; ++i) {
            const TfrxPreparedPage& a = report.PreparedPages()[size_t(i)];
            const TfrxPreparedPage& b = loaded.Pages[size_t(i)];
            QCOMPARE(b.PaperWidthMm, a.PaperWidthMm);
            QCOMPARE(b.PaperHeightMm, a.PaperHeightMm);
            QCOMPARE(b.Objects.size(), a.Objects.size());
            for (size_t j = 0; j < a.Objects.size(); ++j) {
                const TfrxPreparedObject& x = a.Objects[j];
                const TfrxPreparedObject& y = b.Objects[j];
                QCOMPARE(int(y.ObjectKind), int(x.ObjectKind));
                QCOMPARE(y.Rect, x.Rect);
                QCOMPARE(y.Fill, x.Fill);
                QCOMPARE(y.FrameTyp, x.FrameTyp);
                QCOMPARE(y.Font.toString(), x.Font.toString());
                QCOMPARE(y.LinePositions, x.LinePositions);
                QCOMPARE(y.Lines.size(), x.Lines.size());
                for (int k = 0; k < x.Lines.size(); ++k)
                    QCOMPARE(y.Lines[k].Text, x.Lines[k].Text);
                QCOMPARE(y.Line, x.Line);
                // QImage treats images of different pixel formats as unequal, and a decoded PNG
                // may come back in another format than the original, so both sides are converted
                // first. Objects without a picture compare as two null images.
                QCOMPARE(
                    y.Image.convertToFormat(QImage::Format_ARGB32), x.Image.convertToFormat(QImage::Format_ARGB32));
                QCOMPARE(y.Checked, x.Checked);
            }
            // Painting both pages also catches differences in properties that the list above does
            // not compare.
            QCOMPARE(pageImage(b), pageImage(a));
        }
        QCOMPARE(loaded.Outline.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(loaded.Outline[i].Text, QStringLiteral("Oddíl"));
            QCOMPARE(loaded.Outline[i].PageIndex, report.Outline()[i].PageIndex);
            QCOMPARE(loaded.Outline[i].Top, report.Outline()[i].Top);
        }

        // Shown without its template, the same text reaches the PDF.
        TfrxReport shown;
        shown.SetPreparedPages(loaded.Pages, loaded.Outline);
        const QString original = pdfText(report, dir, QStringLiteral("original"));
        // Without this check two empty results, as when pdftotext is not installed, would compare
        // as equal below.
        QVERIFY(original.contains(QStringLiteral("Žluťoučký kůň")));
        QCOMPARE(pdfText(shown, dir, QStringLiteral("loaded")), original);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // A valid opening that several rows extend, so that only the part added after it is wrong.
        const QByteArray head = "<?xml version=\"1.0\"?><preparedreport version=\"1\" name=\"x\">";
        const QString damaged = QStringLiteral("Soubor připravené sestavy je poškozený a nelze jej načíst");
        QTest::newRow("cut short") << head + "<page width=\"210\" height=\"297\"><memo x=\"1\""
                                   << "Soubor připravené sestavy je neúplný a nelze jej načíst!";
        QTest::newRow("higher version") << QByteArray("<?xml version=\"1.0\"?><preparedreport version=\"2\"/>")
                                        << "Soubor připravené sestavy má verzi formátu 2, tento program umí načíst "
                                           "nejvýše verzi 1!";
        QTest::newRow("not a prepared report") << QByteArray("<?xml version=\"1.0\"?><report/>") << damaged;
        QTest::newRow("no version") << QByteArray("<?xml version=\"1.0\"?><preparedreport/>") << damaged;
        QTest::newRow("empty") << QByteArray() << "Soubor připravené sestavy je neúplný a nelze jej načíst!";
        QTest::newRow("unknown object") << head + "<page><gradient/></page></preparedreport>" << damaged;
        QTest::newRow("bad number") << head + "<page width=\"abc\"/></preparedreport>" << damaged;
        QTest::newRow("huge coordinate") << head + "<page><shape x=\"1e300\"/></page></preparedreport>" << damaged;
        // Page indexes count from zero: with a single page only 0 is valid, and 1 is already past
        // the end.
        QTest::newRow("outline past the pages")
            << head + "<page/><outline text=\"a\" page=\"1\"/></preparedreport>" << damaged;
        // AAAA is valid base64 for three zero bytes, so the failure comes from the picture data
        // and not from its encoding.
        QTest::newRow("picture not PNG") << head + "<page><picture><png>AAAA</png></picture></page></preparedreport>"
                                         << damaged;
        QTest::newRow("trailing data") << head + "</preparedreport><page/>" << damaged;
    }
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString failure = failureOf([&] { FrxReadPreparedReport(bytes); });
        QVERIFY2(failure.startsWith(expected), qPrintable(failure));
    }

    void hugePicture()
    {
        // A picture declaring a huge size is refused before it is decoded.
        QImage small(1, 1, QImage::Format_RGB32);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "PNG");
        // IHDR width and height follow the 8-byte signature, the length and the type.
        png[16] = 0x00, png[17] = 0x01, png[18] = 0x00, png[19] = 0x00;
        png[20] = 0x00, png[21] = 0x01, png[22] = 0x00, png[23] = 0x00;
        // The chunk's CRC over its type and data, so that the header reads.
        quint32 crc = 0xFFFFFFFFu;
        // Bytes 12 to 28 are the 4-byte chunk type and the 13 bytes of header data. The
        // subtraction gives a mask of all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int i = 12; i < 29; ++i) {
            crc ^= quint8(png[i]);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        crc ^= 0xFFFFFFFFu;
        // The checksum is stored with its highest byte first, right after the header data at
        // offset 29.
        for (int i = 0; i < 4; ++i)
            png[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
        const QByteArray file = "<?xml version=\"1.0\"?><preparedreport version=\"1\"><page><picture><png>"
            + png.toBase64() + "</png></picture></page></preparedreport>";
        const QString failure = failureOf([&] { FrxReadPreparedReport(file); });
        QVERIFY2(failure.startsWith(QStringLiteral("Soubor připravené sestavy překračuje povolený rozsah")),
            qPrintable(failure));
    }

    void saveFailure()
    {
        const QString regular = dir.filePath(QStringLiteral("soubor"));
        QFile f(regular);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // A path below a regular file cannot be created by any user, so the save fails even when
        // the tests run with full privileges.
        const QString target = regular + QStringLiteral("/sestava.fp3x");
        const QString failure = failureOf([&] { FrxSavePreparedReport({}, target); });
        QVERIFY2(failure.startsWith(QStringLiteral("Připravenou sestavu nelze uložit do souboru \"") + target),
            qPrintable(failure));
        QVERIFY(!QFile::exists(target));
        // No partly written or temporary file bearing the target's name may be left in the
        // directory either.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("sestava")), QStringList());

        // An existing file stays whole when a save is replaced: the new
        // content arrives in one piece.
        const QString kept = dir.filePath(QStringLiteral("kept.fp3x"));
        TfrxPreparedReport one;
        one.Name = QStringLiteral("jedna");
        one.Pages.resize(1);
        FrxSavePreparedReport(one, kept);
        QCOMPARE(FrxLoadPreparedReport(kept).Name, QStringLiteral("jedna"));
        // Only the name differs between the two saves, so the loaded name tells which content the
        // file holds.
        one.Name = QStringLiteral("dvě");
        FrxSavePreparedReport(one, kept);
        QCOMPARE(FrxLoadPreparedReport(kept).Name, QStringLiteral("dvě"));
    }
};

QTEST_MAIN(TestReportPrepared)
#include "tst_report_prepared.moc"
