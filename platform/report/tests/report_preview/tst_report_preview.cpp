/*
 * Prepares a small report in memory and checks how the preview widget draws it and turns its
 * pages. The rows give the zoom, the expected sheet size and a point inside a red box, and
 * pagesAndZoom runs once for each row.
 */
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"

#include <QSignalSpy>
#include <QTest>

class TestReportPreview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesAndZoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSize>("sheet");
        QTest::addColumn<QPoint>("inBox");
        // A4 is 793.7 x 1122.5 units; the box is 50 x 50 at 10 mm + 100 units.
        QTest::newRow("100 %") << 1.0 << QSize(794, 1123) << QPoint(162, 62);
        // Half of 793.7 x 1122.5 is 396.85 x 561.25, which rounds to 397 x 561.
        QTest::newRow("50 %") << 0.5 << QSize(397, 561) << QPoint(81, 31);
    }

    void pagesAndZoom()
    {
        QFETCH(double, zoom);
        QFETCH(QSize, sheet);
        QFETCH(QPoint, inBox);
        TfrxReport report;
        TfrxBand* band = report.AddPage(QStringLiteral("Page1"))->AddBand(TfrxBandKind::MasterData, QStringLiteral("D"));
        // At 1000 units high, two rows cannot share a sheet of 1122.5, so three rows give three
        // pages.
        band->SetBounds(0, 0, 718, 1000);
        band->SetProp(QStringLiteral("RowCount"), QStringLiteral("3"));
        auto* box = static_cast<TfrxShapeView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxShapeView"))));
        box->SetBounds(100, 0, 50, 50);
        box->SetFillColor(Qt::red);
        QVERIFY(report.PrepareReport());
        QCOMPARE(report.PreparedPageCount(), 3);

        TfrxPreviewWidget preview;
        QSignalSpy changed(&preview, &TfrxPreviewWidget::PageChanged);
        preview.SetReport(&report);
        preview.SetZoom(zoom);
        QCOMPARE(preview.Sheet()->size(), sheet);
        const QImage img = preview.Sheet()->grab().toImage();
        QCOMPARE(QColor(img.pixel(inBox)), QColor(Qt::red));
        // A corner pixel outside the box must still be paper.
        QCOMPARE(QColor(img.pixel(2, 2)), QColor(Qt::white));
        preview.LastPage();
        QCOMPARE(preview.PageIndex(), 2);
        preview.NextPage(); // stays on the last page
        QCOMPARE(preview.PageIndex(), 2);
        preview.FirstPage();
        // LastPage and FirstPage make the two signals. The spy was set before SetReport and
        // SetZoom, so neither of those may emit one here.
        QCOMPARE(changed.count(), 2);
    }
};

QTEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
