/*
 * Drives the preview form without a user. Each test prepares a small report, opens the form on it,
 * and inspects it or triggers actions whose dialogs a scripted service answers. The longest test
 * saves the pages from one preview, loads the file into the preview of a shorter report, and
 * compares images, outline, exported text and printed text with the original. The others cover the
 * choice of toolbar buttons, unreadable files, a failing save and the tools menu. An answer has to
 * be queued before the action that asks for it.
 */
#include "ReportTestUtil.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportPreparedFile.h"
#include "platform/report/ui/ReportPreviewForm.h"
#include "platform/report/ui/ReportPrinters.h"
#include "platform/report/ui/ReportUI.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSettings>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using namespace reporttest;

namespace {

// Three pages "Strana 1" to "Strana 3", each with a filled shape, a line, a
// check box and a picture, and an outline entry.
void ThreePages(TfrxReport& report, const QString& picture)
{
    report.SetReportName(QStringLiteral("Zkušební sestava"));
    TfrxBand* band = report.AddPage(QStringLiteral("Page1"))->AddBand(TfrxBandKind::MasterData, QStringLiteral("D"));
    // At 1000 high, a second row no longer fits on the page, so the row count is also the page
    // count: 3 rows give 3 pages, and a test that sets 1 row gets 1.
    band->SetBounds(0, 0, 718, 1000);
    band->SetIntProp(QStringLiteral("RowCount"), 3);
    // The inner quotes belong to the value: it is an expression, and the quoted text evaluates to
    // plain Oddíl in the outline.
    band->SetProp(QStringLiteral("OutlineText"), QStringLiteral("'Oddíl'"));
    auto* memo = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
    memo->SetName(QStringLiteral("M1"));
    memo->SetBounds(0, 0, 300, 20);
    // With one row on a page the row number equals the page number, which gives each page its own
    // text to search and compare.
    memo->SetText(QStringLiteral("Strana [LINE#]"));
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
    // The picture is given by its path, to the PNG that initTestCase writes before the tests run.
    pic->SetFileLink(picture);
}

// Null when the form has no such action; callers that use the result directly must ask for one
// that is present.
QAction* Action(QDialog* d, const QString& name)
{
    return d->findChild<QAction*>(name);
}
TfrxPreviewForm* Form(QDialog* d)
{
    return qobject_cast<TfrxPreviewForm*>(d);
}

// Sets a fixed zoom first, since images from two previews match only at the same scale. The one
// sheet shows the current page, so each page is made current before it is grabbed. Afterwards the
// form stands on the first page, still at zoom 0.5.
QList<QImage> PageImages(TfrxPreviewForm* form)
{
    QList<QImage> out;
    TfrxPreviewWidget* p = form->Preview();
    p->SetZoom(0.5);
    for (int i = 0; i < p->PageCount(); ++i) {
        p->SetPageIndex(i);
        out << p->Sheet()->grab().toImage();
    }
    p->FirstPage();
    return out;
}

// Joins each top-level title with its stored page index, counted from 0: the entry for the second
// page reads "Oddíl@1". Nested entries are not visited.
QStringList OutlineOf(TfrxPreviewForm* form)
{
    QStringList out;
    QTreeWidget* t = form->OutlineTree();
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        out << t->topLevelItem(i)->text(0) + QLatin1Char('@') + t->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return out;
}

// The marker for an unreadable file differs from an empty list, so a missing file is not taken for
// a PDF without pages.
QStringList PdfFilePages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return { QStringLiteral("(no file)") };
    return PdfPages(f.readAll());
}

} // namespace

// The tests share one temporary directory, so each uses file names of its own.
class TestReportPreparedPreview : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::shared_ptr<TScriptedDialogService> m_service;
    QString m_picture;

    // Makes a new service at each call, so its recorded files and messages start empty. A test
    // that calls it twice counts only what happened since the second call.
    std::shared_ptr<TScriptedDialogService> Service()
    {
        m_service = std::make_shared<TScriptedDialogService>();
        SetDialogService(m_service);
        return m_service;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard locations to test directories, away from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        // The preview stores its zoom and size for the user; another test
        // program running at the same time must not see this one's.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        registerReportUIClasses();
        // The preview has its edit button only while an editor is registered, and saveAndLoad
        // looks that button up.
        FrxSetReportEditor([](TfrxReport&, QWidget*) { return true; });
        QImage image(64, 32, QImage::Format_ARGB32);
        // The left 32 of 64 columns become blue and the right half stays transparent, so the page
        // images also depend on the transparency surviving a save and load.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(0, 0, 32, 32, Qt::blue);
        p.end();
        m_picture = m_dir.filePath(QStringLiteral("obrazek.png"));
        image.save(m_picture);
        // An entry with an output file prints into a PDF, so no installed queue is needed and the
        // printed pages can be read back. The source uses m_dir each time it is called, so this
        // object must still exist then.
        FrxSetPrinterSource([this] {
            return QList<TfrxPrinterEntry> { TfrxPrinterEntry {
                QStringLiteral("Tiskárna"), m_dir.filePath(QStringLiteral("tiskarna.pdf")) } };
        });
    }
    // Takes the scripted service out, so answers left over from one test cannot reach the next.
    void cleanup() { SetDialogService(nullptr); }

    void toolbar_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // An empty value means that the property is not set at all, and then all three buttons are
        // expected.
        QTest::newRow("all") << "" << QStringList { "SaveB", "LoadB", "ToolsB" } << QStringList {};
        QTest::newRow("save only") << "[pbSave]" << QStringList { "SaveB" } << QStringList { "LoadB", "ToolsB" };
        QTest::newRow("load and tools") << "[pbLoad,pbTools]" << QStringList { "LoadB", "ToolsB" }
                                        << QStringList { "SaveB" };
        // A stored set counts as the whole choice: naming only another button removes these three.
        QTest::newRow("none of them") << "[pbPrint]" << QStringList {} << QStringList { "SaveB", "LoadB", "ToolsB" };
    }
    void toolbar()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        TfrxReport report;
        ThreePages(report, m_picture);
        if (!stored.isEmpty())
            report.SetProp(QStringLiteral("PreviewOptions.Buttons"), stored);
        QVERIFY(report.PrepareReport());
        TfrxPreviewForm form(report);
        for (const QString& n : present)
            QVERIFY2(form.ToolBar()->findChild<QAction*>(n) || form.findChild<QAction*>(n), qPrintable(n));
        // The search covers all descendants of the form, so absent means absent everywhere. The
        // tools menu's entries have other names, such as ToolSave, and do not count.
        for (const QString& n : absent)
            QVERIFY2(!form.findChild<QAction*>(n), qPrintable(n));
    }

    void saveAndLoad()
    {
        const QString file = m_dir.filePath(QStringLiteral("sestava.fp3x"));
        // Kept outside the block because the first report and its form are destroyed at its end.
        // What is compared later can then come only from the file.
        QList<QImage> shown;
        QStringList outline;
        {
            auto service = Service();
            TfrxReport report;
            ThreePages(report, m_picture);
            QVERIFY(report.PrepareReport());
            // Exported from the live report before saving, as the reference for the PDF made from
            // the loaded file.
            FrxExportToPDFFile(report, m_dir.filePath(QStringLiteral("original.pdf")));
            TfrxPreviewForm form(report);
            shown = PageImages(&form);
            outline = OutlineOf(&form);
            service->answerFile(file);
            Action(&form, QStringLiteral("SaveB"))->trigger();
            QCOMPARE(service->files.size(), 1);
            QCOMPARE(service->files[0].defaultExtension, QStringLiteral("fp3x"));
            QVERIFY(QFile::exists(file));
        }
        QCOMPARE(outline, (QStringList { "Oddíl@0", "Oddíl@1", "Oddíl@2" }));

        // Another report's preview shows the file in place of its pages.
        auto service = Service();
        TfrxReport other;
        ThreePages(other, m_picture);
        // One row makes one page, so the 3 pages seen after loading cannot be this report's own.
        static_cast<TfrxBand*>(other.FindObject(QStringLiteral("D")))->SetIntProp(QStringLiteral("RowCount"), 1);
        QVERIFY(other.PrepareReport());
        TfrxPreviewForm form(other);
        QCOMPARE(form.Preview()->PageCount(), 1);
        service->answerFile(file);
        Action(&form, QStringLiteral("LoadB"))->trigger();
        QVERIFY(form.ShowsLoadedFile());
        QCOMPARE(form.Preview()->PageCount(), 3);
        QCOMPARE(form.windowTitle(), QStringLiteral("Náhled sestavy - Zkušební sestava"));
        QCOMPARE(OutlineOf(&form), outline);
        // Compares pixels, so shape, line, check box and picture must all come back from the file
        // and not just the text.
        QCOMPARE(PageImages(&form), shown);
        // Page set-up and edit prepare again: off for a file.
        QVERIFY(!Action(&form, QStringLiteral("PageSetupB"))->isEnabled());
        QVERIFY(!Action(&form, QStringLiteral("EditB"))->isEnabled());
        QVERIFY(!Action(&form, QStringLiteral("ToolPageSetup"))->isEnabled());
        QVERIFY(Action(&form, QStringLiteral("PrintB"))->isEnabled());

        // Find marks the word on the third page.
        service->answerDialog([](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("FindEdit"))->setText(QStringLiteral("Strana 3"));
            return int(mrOk);
        });
        Action(&form, QStringLiteral("FindB"))->trigger();
        // Page indexes count from 0, so the third page is 2.
        QCOMPARE(form.Preview()->HighlightPage(), 2);
        QVERIFY(!form.Preview()->Highlight().isEmpty());

        // Exported and printed, the same pages.
        const QString pdf = m_dir.filePath(QStringLiteral("loaded.pdf"));
        service->answerFile(pdf);
        Action(&form, QStringLiteral("QuickExportB"))->trigger();
        QCOMPARE(PdfFilePages(pdf), PdfFilePages(m_dir.filePath(QStringLiteral("original.pdf"))));
        // Compared with literal texts as well, because two missing files would give the same
        // marker and pass the check before.
        QCOMPARE(PdfFilePages(pdf), (QStringList { "Strana 1", "Strana 2", "Strana 3" }));
        // Set on the report that the form shows now, not on the one it was opened with; without
        // the dialog, printing needs no scripted answer.
        form.Shown().PrintOptions.ShowDialog = false;
        form.PrintReport();
        QCOMPARE(PdfFilePages(m_dir.filePath(QStringLiteral("tiskarna.pdf"))), PdfFilePages(pdf));
        // Covers the whole sequence since loading: an error box at any step would have left a
        // message here.
        QVERIFY(service->messages.isEmpty());
    }

    void badFilesKeepThePages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // The text breaks off with the page and root elements still open.
        QTest::newRow("cut short") << QByteArray("<?xml version=\"1.0\"?><preparedreport version=\"1\"><page>")
                                   << "Soubor připravené sestavy je neúplný a nelze jej načíst!";
        QTest::newRow("higher version")
            << QByteArray("<?xml version=\"1.0\"?><preparedreport version=\"7\"/>")
            << "Soubor připravené sestavy má verzi formátu 7, tento program umí načíst nejvýše verzi 1!";
    }
    void badFilesKeepThePages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString file = m_dir.filePath(QStringLiteral("spatny.fp3x"));
        QFile f(file);
        // Both rows write to the same name, so the earlier bytes are dropped first; the file is
        // closed before the form reads it.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        auto service = Service();
        TfrxReport report;
        ThreePages(report, m_picture);
        QVERIFY(report.PrepareReport());
        TfrxPreviewForm form(report);
        service->answerFile(file);
        Action(&form, QStringLiteral("LoadB"))->trigger();
        QVERIFY(!form.ShowsLoadedFile());
        QCOMPARE(form.Preview()->PageCount(), 3);
        // Compares addresses: after a failed load the form must still show the very report it was
        // opened with, not an equal copy.
        QCOMPARE(&form.Shown(), &report);
        QCOMPARE(service->messages.size(), 1);
        QCOMPARE(service->messages[0].text, expected);
        QVERIFY(Action(&form, QStringLiteral("PageSetupB"))->isEnabled());
    }

    void saveThroughAFile()
    {
        // A regular file stands where the target path needs a directory, so
        // "obycejny/sestava.fp3x" cannot be created whatever rights the user has.
        const QString regular = m_dir.filePath(QStringLiteral("obycejny"));
        QFile f(regular);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        auto service = Service();
        TfrxReport report;
        ThreePages(report, m_picture);
        QVERIFY(report.PrepareReport());
        TfrxPreviewForm form(report);
        const QString target = regular + QStringLiteral("/sestava.fp3x");
        service->answerFile(target);
        Action(&form, QStringLiteral("SaveB"))->trigger();
        QCOMPARE(service->messages.size(), 1);
        // Only the start is compared; what follows the path is left open.
        QVERIFY2(service->messages[0].text.startsWith(
                     QStringLiteral("Připravenou sestavu nelze uložit do souboru \"") + target),
            qPrintable(service->messages[0].text));
        QVERIFY(!QFile::exists(target));
    }

    void toolsRunsWhatTheToolbarLeavesOff()
    {
        auto service = Service();
        TfrxReport report;
        ThreePages(report, m_picture);
        report.SetProp(QStringLiteral("PreviewOptions.Buttons"), QStringLiteral("[pbTools]"));
        QVERIFY(report.PrepareReport());
        TfrxPreviewForm form(report);
        // Proves that the button is gone, so the move to the last page below can come only from
        // the menu.
        QVERIFY(!form.findChild<QAction*>(QStringLiteral("LastB")));
        QVERIFY(form.ToolsMenu());
        QAction* last = form.ToolsMenu()->findChild<QAction*>(QStringLiteral("ToolLast"));
        QVERIFY(last);
        last->trigger();
        QCOMPARE(form.Preview()->PageIndex(), 2);
        // Saving, though its button is off the toolbar.
        const QString file = m_dir.filePath(QStringLiteral("nastroje.fp3x"));
        service->answerFile(file);
        form.ToolsMenu()->findChild<QAction*>(QStringLiteral("ToolSave"))->trigger();
        // Reads the file back through the loader, which shows that it holds all three pages and
        // not merely that it exists.
        QCOMPARE(FrxLoadPreparedReport(file).Pages.size(), size_t(3));
    }
};

QTEST_MAIN(TestReportPreparedPreview)
#include "tst_report_prepared_preview.moc"
