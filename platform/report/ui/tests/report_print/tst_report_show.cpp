/*
 * Tests the report preview and the windows around it by scripting the user. ShowReport prepares
 * the report and hands the preview to the dialog service, which runs the next queued answer on it;
 * that answer triggers toolbar actions and checks the form while it exists. An action that opens
 * another dialog uses up the next answer before it returns, so answers are queued in the order in
 * which the dialogs open. Afterwards the tests read what the service recorded: dialog titles,
 * messages, file requests and shown windows. Stored settings, the report editor, the printer
 * source and the export filters are shared between tests.
 */
#include "PrintTestUtil.h"
#include "ReportTestUtil.h"

#include "platform/os/SettingsStore.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ui/ReportExportFilters.h"
#include "platform/report/ui/ReportPreviewForm.h"
#include "platform/report/ui/ReportPrinters.h"
#include "platform/report/ui/ReportUI.h"
#include "platform/report/ReportDataSet.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <QTreeWidget>

using namespace reporttest;
using namespace printtest;

namespace {

TfrxMemoView* AddMemo(TfrxBand* band, const QString& name, const QString& text)
{
    // The cast is unchecked and relies on the class name given to CreateFrxComponent.
    auto* m = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
    m->SetName(name);
    m->SetBounds(0, 0, 300, 20);
    m->SetText(text);
    return m;
}

// n rows of 20 units, "Řádek 1" ...: 52 on a portrait A4 page, 35 on a landscape one.
void RowsReport(TfrxReport& report, int n)
{
    TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
    TfrxBand* band = page->AddBand(TfrxBandKind::MasterData, QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 718, 20);
    // RowCount repeats the band without a data set; [LINE#] then numbers the rows.
    band->SetIntProp(QStringLiteral("RowCount"), n);
    AddMemo(band, QStringLiteral("M1"), QStringLiteral("Řádek [LINE#]"));
}

QSet<QString> ButtonsOf(QToolBar* bar)
{
    // Actions without the property are skipped, and several actions belonging to one button count
    // once because the names go into a set.
    QSet<QString> names;
    for (QAction* a : bar->actions())
        if (const QString b = a->property("previewButton").toString(); !b.isEmpty())
            names << b;
    return names;
}

// A dialog answer whose checks may fail the test; the dialog ends with OK.
TScriptedDialogService::DialogAnswer Checked(std::function<void(QDialog*)> checks)
{
    // The Qt Test macros leave the function with a plain return, so they need a lambda that
    // returns nothing. After a failed check this wrapper still answers OK, and the failure stays
    // recorded.
    return [checks = std::move(checks)](QDialog* d) {
        checks(d);
        return int(mrOk);
    };
}

// Gives null when the dialog has no action of that name.
QAction* Action(QDialog* d, const QString& name) { return d->findChild<QAction*>(name); }

TfrxPreviewForm* Form(QDialog* d) { return qobject_cast<TfrxPreviewForm*>(d); }

// Presses the progress window's Cancel as soon as the window shows.
class CancellingService : public TScriptedDialogService {
public:
    // The click is queued, so it is delivered when events are next processed and not inside this
    // call. Windows without a CancelB button are just recorded.
    void showDialog(QWidget* dialog) override
    {
        TScriptedDialogService::showDialog(dialog);
        titles << dialog->windowTitle();
        if (auto* b = dialog->findChild<QPushButton*>(QStringLiteral("CancelB")))
            QMetaObject::invokeMethod(b, &QPushButton::click, Qt::QueuedConnection);
    }
    // The windows are gone once preparing ends.
    QStringList titles;
};

} // namespace

// Each test installs its own dialog service and builds its own report; the settings are cleared
// before each test.
class TestReportShow : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The service of the current test, kept so that code outside the local variable's reach can
    // use it.
    std::shared_ptr<TScriptedDialogService> m_service;
    // Counts the calls of the report editor installed in initTestCase. It runs on across tests, so
    // compare it with a value taken beforehand.
    int m_edits = 0;

    // Creates a new service each time, so recorded lists and queued answers start out empty. Call
    // it before preparing or showing a report, since both can open windows through the service.
    std::shared_ptr<TScriptedDialogService> Service()
    {
        m_service = std::make_shared<TScriptedDialogService>();
        SetDialogService(m_service);
        return m_service;
    }

    // Empties the store in which the preview keeps its zoom and size. Without this, the starting
    // zoom of 1.0 checked in zoomKept would depend on the tests before it.
    static void ClearSettings()
    {
        auto store = OpenSettingsStore(FrxEngineSettingsStore());
        store->clear();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to come before settings are first opened, because it redirects the standard
        // locations to test ones.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // The preview stores its zoom and size for the user; another test
        // program running at the same time must not see this one's.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        registerReportUIClasses();
        // The designer's stand-in: renames the first memo.
        FrxSetReportEditor([this](TfrxReport& report, QWidget*) {
            ++m_edits;
            // Looks the memo up by name, so a report whose edit button is pressed must contain a
            // memo called M1.
            static_cast<TfrxMemoView*>(report.FindObject(QStringLiteral("M1")))->SetText(QStringLiteral("Upraveno"));
            return true;
        });
    }
    // Qt Test runs this before each test function and each data row.
    void init() { ClearSettings(); }
    void cleanup() { SetDialogService(nullptr); }

    void toolbarButtons_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("allowEdit");
        QTest::addColumn<QSet<QString>>("shown");
        const QSet<QString> all{"pbPrint", "pbLoad", "pbSave", "pbExport", "pbExportQuick", "pbZoom", "pbFind",
                                "pbOutline", "pbPageSetup", "pbTools", "pbEdit", "pbNavigator"};
        // An empty text means that the property is not set at all, so this row tests the default
        // buttons.
        QTest::newRow("every button") << "" << true << all;
        QSet<QString> noEdit = all;
        // Forbidding edits takes away this one button and leaves the rest of the default set.
        noEdit.remove("pbEdit");
        QTest::newRow("editing not allowed") << "" << false << noEdit;
        QTest::newRow("print and navigator") << "[pbPrint,pbNavigator]" << true << QSet<QString>{"pbPrint", "pbNavigator"};
        QTest::newRow("load, save and tools")
            << "[pbLoad,pbSave,pbTools]" << true << QSet<QString>{"pbLoad", "pbSave", "pbTools"};
        // The blank after the comma is deliberate: the set must be read with or without it.
        QTest::newRow("zoom and find") << "[pbZoom, pbFind]" << true << QSet<QString>{"pbZoom", "pbFind"};
    }

    void toolbarButtons()
    {
        QFETCH(QString, stored);
        QFETCH(bool, allowEdit);
        QFETCH(QSet<QString>, shown);
        auto service = Service();
        TfrxReport report;
        PagesReport(report, 2);
        if (!stored.isEmpty())
            report.SetProp(QStringLiteral("PreviewOptions.Buttons"), stored);
        report.SetPreviewAllowEdit(allowEdit);
        QSet<QString> got;
        service->answerDialog([&](QDialog* d) {
            // The buttons are copied out, since the form is at hand only while the answer runs and
            // this lambda cannot use QCOMPARE.
            got = ButtonsOf(Form(d)->ToolBar());
            return int(mrOk);
        });
        QVERIFY(report.ShowReport());
        QCOMPARE(service->dialogs, QStringList{"Náhled sestavy - Zkušební sestava"});
        QCOMPARE(got, shown);
    }

    void navigator()
    {
        auto service = Service();
        TfrxReport report;
        PagesReport(report, 5);
        service->answerDialog(Checked([&](QDialog* d) {
            TfrxPreviewWidget* p = Form(d)->Preview();
            auto* edit = d->findChild<QSpinBox*>(QStringLiteral("PageE"));
            auto* count = d->findChild<QLabel*>(QStringLiteral("PageCountL"));
            QCOMPARE(count->text(), QStringLiteral("z 5"));
            Action(d, "NextB")->trigger();
            Action(d, "NextB")->trigger();
            // PageIndex counts from 0 and the page box from 1: two steps from the first page give
            // index 2 and the number 3.
            QCOMPARE(p->PageIndex(), 2);
            QCOMPARE(edit->value(), 3);
            Action(d, "LastB")->trigger();
            QCOMPARE(p->PageIndex(), 4);
            Action(d, "NextB")->trigger(); // stays on the last page
            QCOMPARE(p->PageIndex(), 4);
            Action(d, "PriorB")->trigger();
            QCOMPARE(p->PageIndex(), 3);
            Action(d, "FirstB")->trigger();
            QCOMPARE(p->PageIndex(), 0);
            // The box drives the preview too: page number 4 leads to index 3.
            edit->setValue(4);
            QCOMPARE(p->PageIndex(), 3);
        }));
        QVERIFY(report.ShowReport());
        // Proves that the answer ran; had the preview not opened, its checks would have been
        // skipped in silence.
        QCOMPARE(service->pendingAnswers(), 0);
    }

    // Names on pages 1 to 5; "Novák" is on page 3 and, within "Nováková", on page 5.
    void find()
    {
        auto service = Service();
        // Declared before the report, which is given its address, so that it is destroyed after
        // the report.
        TfrxMemoryDataSet main(QStringLiteral("MainDataSet"), {QStringLiteral("jmeno")});
        for (const char* name : {"Svoboda", "Dvořák", "Jan Novák", "Černý", "Eva Nováková"})
            main.AppendRow({QString::fromUtf8(name)});
        TfrxReport report;
        report.AddDataSet(&main);
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        TfrxBand* band = page->AddBand(TfrxBandKind::MasterData, QStringLiteral("MasterData1"));
        band->SetBounds(0, 0, 718, 20);
        band->SetDataSet(QStringLiteral("MainDataSet"));
        // Puts each of the five rows on a page of its own, so a page index equals the row's index.
        band->SetStartNewPage(true);
        TfrxMemoView* m = AddMemo(band, QStringLiteral("M1"), QStringLiteral("Jméno: [MainDataSet.\"jmeno\"]"));
        m->SetLeft(100);
        service->answerDialog(Checked([&](QDialog* d) {
            TfrxPreviewWidget* p = Form(d)->Preview();
            // Opens the search prompt, which takes the text queued by answerText further down.
            Action(d, "FindB")->trigger();
            QCOMPARE(p->PageIndex(), 2);
            const QRectF hit = p->Highlight();
            const TfrxPreparedObject& o = report.PreparedPages()[2].Objects.front();
            QVERIFY(!hit.isEmpty());
            QCOMPARE(p->HighlightPage(), 2);
            // Marks "Novák" within "Jméno: Jan Novák", not the whole line.
            QVERIFY(o.Rect.contains(hit.center()));
            // The hit must start more than 20 units into the line, which rules out a mark that
            // begins at "Jméno:".
            QVERIFY(hit.left() > o.Rect.left() + o.LinePositions[0].x() + 20);
            // "Novák" is 5 of the 16 characters in "Jméno: Jan Novák", so its mark is well under
            // half the line's width.
            QVERIFY(hit.width() < o.Lines[0].Width / 2);
            Action(d, "FindNextB")->trigger();
            QCOMPARE(p->PageIndex(), 4);
            QCOMPARE(p->HighlightPage(), 4);
            // Finding nothing more must leave the page alone and raise the one message checked at
            // the end.
            Action(d, "FindNextB")->trigger(); // no more hits
            QCOMPARE(p->PageIndex(), 4);
        }));
        service->answerText(QStringLiteral("Novák"));
        QVERIFY(report.ShowReport());
        // Two searches for the next hit add no second "Hledat", so the prompt is asked once. This
        // report is given no name, and the preview title has none either.
        QCOMPARE(service->dialogs, (QStringList{"Náhled sestavy", "Hledat"}));
        QCOMPARE(service->messages.size(), 1);
        QCOMPARE(service->messages[0].text, QStringLiteral("Hledaný text \"Novák\" nebyl nalezen."));
    }

    // Page width fits the sheet into the window; the next preview opens at the zoom left.
    void zoomKept()
    {
        auto service = Service();
        TfrxReport report;
        PagesReport(report, 2);
        service->answerDialog(Checked([&](QDialog* d) {
            TfrxPreviewWidget* p = Form(d)->Preview();
            QCOMPARE(p->Zoom(), 1.0);
            d->resize(700, 800);
            // The window is really shown and the events are processed so that the layout gives the
            // viewport its true width before it is measured.
            d->show();
            Form(d)->SetZoomText(QStringLiteral("Šířka stránky"));
            QCoreApplication::processEvents();
            const int view = p->viewport()->width();
            const int sheet = p->Sheet()->width();
            // The sheet may be up to 40 pixels narrower than the view but not wider.
            QVERIFY2(sheet <= view && sheet >= view - 40, qPrintable(QStringLiteral("%1 %2").arg(sheet).arg(view)));
            // The window grows: the sheet follows.
            d->resize(900, 800);
            QCoreApplication::processEvents();
            // The window gained 200 pixels. A sheet more than 100 pixels wider shows that page
            // width stays in force and is not a zoom computed once.
            QVERIFY(p->Sheet()->width() > sheet + 100);
            d->findChild<QComboBox*>(QStringLiteral("ZoomCB"))->setEditText(QStringLiteral("150 %"));
            Form(d)->SetZoomText(QStringLiteral("150 %"));
            d->hide();
        }));
        QVERIFY(report.ShowReport());
        // Filled by the second preview and compared after it has closed.
        double zoom = 0;
        QSize size;
        service->answerDialog([&](QDialog* d) {
            zoom = Form(d)->Preview()->Zoom();
            size = d->size();
            return int(mrOk);
        });
        QVERIFY(report.ShowReport());
        // 150 % is a factor of 1.5, and the size is that of the last resize, not the first.
        QCOMPARE(zoom, 1.5);
        QCOMPARE(size, QSize(900, 800));
        QCOMPARE(service->pendingAnswers(), 0);
    }

    // Group A fills page 1 and part of page 2, where group B begins.
    void outline()
    {
        auto service = Service();
        TfrxMemoryDataSet main(QStringLiteral("MainDataSet"), {QStringLiteral("g"), QStringLiteral("n")});
        // Rows 1 to 55 are group A and 56 to 60 group B. With 52 strips of 20 units to a page, A's
        // header and 51 rows fill page 1, 4 rows go over to page 2, and B's header follows them.
        for (int i = 1; i <= 60; ++i)
            main.AppendRow({i <= 55 ? QStringLiteral("A") : QStringLiteral("B"), i});
        TfrxReport report;
        report.AddDataSet(&main);
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        TfrxBand* gh = page->AddBand(TfrxBandKind::GroupHeader, QStringLiteral("GroupHeader1"));
        gh->SetBounds(0, 0, 718, 20);
        // A new group starts when this value changes from one row to the next, so the rows must
        // arrive ordered by it.
        gh->SetCondition(QStringLiteral("MainDataSet.\"g\""));
        gh->SetProp(QStringLiteral("OutlineText"), QStringLiteral("<MainDataSet.\"g\">"));
        AddMemo(gh, QStringLiteral("G1"), QStringLiteral("Skupina [MainDataSet.\"g\"]"));
        TfrxBand* band = page->AddBand(TfrxBandKind::MasterData, QStringLiteral("MasterData1"));
        band->SetBounds(0, 30, 718, 20);
        band->SetDataSet(QStringLiteral("MainDataSet"));
        AddMemo(band, QStringLiteral("M1"), QStringLiteral("[MainDataSet.\"n\"]"));
        service->answerDialog(Checked([&](QDialog* d) {
            QTreeWidget* tree = Form(d)->OutlineTree();
            // isHidden tells whether the tree itself was hidden; isVisible would also be false
            // just because the window is not on the screen.
            QVERIFY(tree->isHidden());
            Action(d, "OutlineB")->trigger();
            QVERIFY(!tree->isHidden());
            QCOMPARE(tree->topLevelItemCount(), 2);
            QTreeWidgetItem* b = tree->topLevelItem(1);
            QCOMPARE(b->text(0), QStringLiteral("B"));
            // Emitting the signal stands in for a mouse click on the item.
            Q_EMIT tree->itemClicked(b, 0);
            QCOMPARE(Form(d)->Preview()->PageIndex(), 1);
            Q_EMIT tree->itemClicked(tree->topLevelItem(0), 0);
            QCOMPARE(Form(d)->Preview()->PageIndex(), 0);
        }));
        QVERIFY(report.ShowReport());
        QCOMPARE(service->pendingAnswers(), 0);
    }

    // 100 rows: two portrait pages, three landscape ones.
    void pageSetup()
    {
        auto service = Service();
        TfrxReport report;
        RowsReport(report, 100);
        int pages = 0;
        service->answerDialog(Checked([&](QDialog* d) {
            QCOMPARE(Form(d)->Preview()->PageCount(), 2);
            // Returns after the page setup dialog has been answered by the second queued answer
            // and the report has been prepared again, so the new page count can be read at once.
            Action(d, "PageSetupB")->trigger();
            pages = Form(d)->Preview()->PageCount();
            QCOMPARE(d->findChild<QLabel*>(QStringLiteral("PageCountL"))->text(), QStringLiteral("z 3"));
        }));
        service->answerDialog([](QDialog* d) {
            d->findChild<QRadioButton*>(QStringLiteral("LandscapeRB"))->setChecked(true);
            return int(mrOk);
        });
        QVERIFY(report.ShowReport());
        // At 52 rows a page 100 rows take 2 pages; at 35 they take 3.
        QCOMPARE(pages, 3);
        QVERIFY(report.Pages().first()->Landscape());
        // The long side of A4 is now the width.
        QCOMPARE(report.PreparedPages()[0].PaperWidthMm, 297.0);
        QCOMPARE(service->dialogs, (QStringList{"Náhled sestavy", "Vzhled stránky"}));
    }

    void edit()
    {
        auto service = Service();
        TfrxReport report;
        PagesReport(report, 1);
        // The counter is shared by the whole class, so the test checks the increase and not the
        // value.
        const int before = m_edits;
        QString text;
        service->answerDialog([&](QDialog* d) {
            Action(d, "EditB")->trigger();
            // Read while the preview is still open: the edit must already have led to newly
            // prepared pages. value(0) gives an empty line instead of failing when there are no
            // lines.
            text = report.PreparedPages()[0].Objects.front().Lines.value(0).Text;
            return int(mrOk);
        });
        QVERIFY(report.ShowReport());
        QCOMPARE(m_edits, before + 1);
        QCOMPARE(text, QStringLiteral("Upraveno"));
    }

    // A filter registered here is in the export menu and gets the prepared pages.
    void exportMenu()
    {
        auto filter = std::make_shared<TCountingExport>();
        // The filter stays registered after this test, and a second one of its kind would be
        // refused, so register it in one place.
        QVERIFY(FrxRegisterExportFilter(filter));
        filter->ShowDialog = false;
        filter->ShowProgress = false;
        filter->FileName = m_dir.filePath(QStringLiteral("menu.txt"));
        auto service = Service();
        const QString quick = m_dir.filePath(QStringLiteral("rychly.pdf"));
        service->answerDialog(Checked([&](QDialog* d) {
            QStringList names;
            QAction* test = nullptr;
            for (QAction* a : Form(d)->ExportMenu()->actions()) {
                names << a->text();
                if (a->text() == QStringLiteral("Zkušební export"))
                    test = a;
            }
            // The registered filter comes after the built-in ones. If it were missing, this check
            // would leave the lambda before the null pointer is used.
            QCOMPARE(names, (QStringList{"Dokument PDF", "Obrázky PNG", "Zkušební export"}));
            test->trigger();
            QCOMPARE(filter->pages, 3);
            QVERIFY(m_service->shown.size() == 1); // the progress window of preparing only
            // With ShowProgress the export shows its progress window.
            filter->ShowProgress = true;
            // Reset so that the 3 below must come from the second export and not from the first.
            filter->pages = -1;
            test->trigger();
            QCOMPARE(filter->pages, 3);
            QCOMPARE(m_service->shown.size(), 2);
            // Asks for a file name, which the queued answerFile supplies, and writes a PDF.
            Action(d, "QuickExportB")->trigger();
        }));
        service->answerFile(quick);
        QVERIFY(report().ShowReport());
        // One request for a file, from the quick export; the test filter had its name set
        // beforehand and asked for none.
        QCOMPARE(service->files.size(), 1);
        QCOMPARE(service->files[0].fileName, QStringLiteral("Zkušební sestava.pdf"));
        QCOMPARE(FilePages(quick), (QStringList{"Strana 1", "Strana 2", "Strana 3"}));
        QVERIFY(service->messages.isEmpty());
    }

    // The PDF dialog's pages, with the preview on page 2.
    void pdfPages_data()
    {
        // The choice is the object name of a radio button in the dialog.
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("all") << "AllRB" << QStringList{"Strana 1", "Strana 2", "Strana 3", "Strana 4"};
        QTest::newRow("current") << "CurrentRB" << QStringList{"Strana 2"};
        // The dialog gets the numbers "1,3-", which for 4 pages means 1, 3 and 4.
        QTest::newRow("numbers") << "NumbersRB" << QStringList{"Strana 1", "Strana 3", "Strana 4"};
    }

    void pdfPages()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, pages);
        auto service = Service();
        TfrxReport report;
        PagesReport(report, 4);
        // A file for each choice, so no row can pass on the output of another.
        const QString file = m_dir.filePath(QStringLiteral("strany-%1.pdf").arg(choice));
        service->answerDialog(Checked([&](QDialog* d) {
            // Moves the preview to page 2, which the current-page row expects in the file.
            Action(d, "NextB")->trigger();
            QAction* pdf = Form(d)->ExportMenu()->actions().value(0);
            QCOMPARE(pdf->text(), QStringLiteral("Dokument PDF"));
            pdf->trigger();
        }));
        service->answerDialog([&](QDialog* d) {
            // The numbers are entered in every row, so the rows for all pages and the current page
            // also show that they are ignored there.
            d->findChild<QLineEdit*>(QStringLiteral("PageNumbersEdit"))->setText(QStringLiteral("1,3-"));
            d->findChild<QRadioButton*>(choice)->setChecked(true);
            return int(mrOk);
        });
        service->answerFile(file);
        QVERIFY(report.ShowReport());
        QCOMPARE(FilePages(file), pages);
        // The same filter object serves later exports, so choices left in it would limit them.
        auto filter = std::dynamic_pointer_cast<TfrxPDFExport>(FrxFindExportFilter(QStringLiteral("Dokument PDF")));
        // The next export starts from every page again.
        QVERIFY(filter->PageNumbers.isEmpty());
        QVERIFY(!filter->CurrentPageOnly);
    }

    // Outside silent mode a failed preparation shows one error box; silent
    // mode and worker threads show none.
    void errorBox_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("worker");
        QTest::addColumn<int>("boxes");
        QTest::newRow("window thread") << false << false << 1;
        QTest::newRow("silent") << true << false << 0;
        QTest::newRow("worker thread") << false << true << 0;
    }

    void errorBox()
    {
        QFETCH(bool, silent);
        QFETCH(bool, worker);
        QFETCH(int, boxes);
        auto service = Service();
        TfrxReport report;
        TfrxMemoView* m = PagesReport(report, 2);
        // Contains two mistakes, a broken expression and an unknown variable, so that several
        // errors can be gathered in one message box.
        m->SetText(QStringLiteral("[1 + ] a [neznama_promenna]"));
        report.SetSilentMode(silent);
        // Starts as true so that the false checked below must come from PrepareReport.
        bool prepared = true;
        if (worker) {
            std::unique_ptr<QThread> t(QThread::create([&] { prepared = report.PrepareReport(); }));
            t->start();
            // Must come before the results are read: the thread writes to local variables through
            // references.
            t->wait();
        } else {
            prepared = report.PrepareReport();
        }
        QVERIFY(!prepared);
        QVERIFY(!report.Errors().isEmpty());
        QCOMPARE(service->messages.size(), boxes);
        if (boxes) {
            QCOMPARE(service->messages[0].type, TMsgDlgType::mtError);
            // One box carries the whole error list, one error to a line.
            QCOMPARE(service->messages[0].text, report.Errors().join(QLatin1Char('\n')));
        }
        // The progress window shows on the window thread only.
        QCOMPARE(service->shown.size(), worker ? 0 : 1);
        // A failed preparation shows no preview.
        QVERIFY(!report.ShowReport());
        // No answer is queued, so a preview that opened would show up in this list.
        QVERIFY(service->dialogs.isEmpty());
    }

    void workerThreadShowsNothing()
    {
        auto service = Service();
        TfrxReport report;
        PagesReport(report, 1);
        // They stay empty if nothing is thrown, and the comparisons below then fail.
        QString previewError, printError;
        std::unique_ptr<QThread> t(QThread::create([&] {
            // Each call has its own try block, so the first error does not skip the second call.
            // An exception that left the thread function would end the program.
            try {
                report.ShowReport();
            } catch (const ERepError& e) {
                previewError = e.Message();
            }
            try {
                report.Print();
            } catch (const ERepError& e) {
                printError = e.Message();
            }
        }));
        t->start();
        t->wait();
        QCOMPARE(previewError, QStringLiteral("Náhled sestavy lze zobrazit jen ve vlákně oken programu."));
        QCOMPARE(printError, QStringLiteral("Tiskový dialog lze zobrazit jen ve vlákně oken programu."));
        QVERIFY(service->dialogs.isEmpty());
        QVERIFY(service->shown.isEmpty());
    }

    void printOperation()
    {
        const QString file = m_dir.filePath(QStringLiteral("tiskarna.pdf"));
        FrxSetPrinterSource([file] { return QList<TfrxPrinterEntry>{{QStringLiteral("Tiskárna 1"), file}}; });
        // The returned pointer is not needed, but the service must be installed because preparing
        // shows a progress window.
        Service();
        TfrxReport report;
        PagesReport(report, 2);
        QVERIFY(report.PrepareReport());
        // Print() takes its settings from the report's own PrintOptions, so they are set before
        // the call.
        report.PrintOptions.ShowDialog = false;
        report.PrintOptions.Copies = 2;
        report.PrintOptions.Collate = false;
        QVERIFY(report.Print());
        QCOMPARE(FilePages(file), (QStringList{"Strana 1", "Strana 1", "Strana 2", "Strana 2"}));
        QCOMPARE(TfrxPrinters::Instance().LastUsed(), QStringLiteral("Tiskárna 1"));
    }

    // The print button prints the page the preview shows when the dialog asks for the current one.
    void printFromPreview()
    {
        const QString first = m_dir.filePath(QStringLiteral("prvni.pdf"));
        const QString second = m_dir.filePath(QStringLiteral("druha.pdf"));
        FrxSetPrinterSource([first, second] {
            return QList<TfrxPrinterEntry>{{QStringLiteral("Tiskárna 1"), first}, {QStringLiteral("Tiskárna 2"), second}};
        });
        auto service = Service();
        TfrxReport report;
        PagesReport(report, 4);
        service->answerDialog(Checked([&](QDialog* d) {
            Action(d, "NextB")->trigger();
            Action(d, "NextB")->trigger();
            // Opens the print dialog inside this answer; the next queued answer handles it.
            Action(d, "PrintB")->trigger();
        }));
        service->answerDialog([](QDialog* d) {
            d->findChild<QComboBox*>(QStringLiteral("PrinterCombo"))->setCurrentIndex(1);
            auto* current = d->findChild<QRadioButton*>(QStringLiteral("CurrentRB"));
            // The label must show the preview's page, number 3 after two steps. QVERIFY cannot be
            // used here, so a wrong label cancels the dialog and the checks after ShowReport fail.
            if (current->text() != QStringLiteral("Aktuální (3)"))
                return int(mrCancel);
            current->setChecked(true);
            return int(mrOk);
        });
        QVERIFY(report.ShowReport());
        QCOMPARE(service->dialogs, (QStringList{"Náhled sestavy - Zkušební sestava", "Tisk"}));
        QCOMPARE(FilePages(second), QStringList{"Strana 3"});
        QVERIFY(!QFile::exists(first));
        QCOMPARE(TfrxPrinters::Instance().PrinterIndex(), 1);
        // The printer chosen in the dialog is stored back in the report's options.
        QCOMPARE(report.PrintOptions.Printer, QStringLiteral("Tiskárna 2"));
    }

    void cancelProgress()
    {
        auto service = std::make_shared<CancellingService>();
        SetDialogService(service);
        TfrxReport report;
        // Many pages, so that the queued click on Cancel arrives while preparing is still under
        // way.
        TfrxMemoView* memo = PagesReport(report, 500);
        QVERIFY(!report.PrepareReport());
        QVERIFY(report.Terminated());
        // Cancelling is reported through Terminated and the result, not as an error, so no message
        // box appears either.
        QVERIFY(report.Errors().isEmpty());
        QVERIFY(report.PreparedPageCount() < 500);
        QVERIFY(service->messages.isEmpty());
        QCOMPARE(service->titles, QStringList{"Příprava sestavy"});
        // Not cancelled: every page; an earlier Cancel does not stay.
        static_cast<TfrxComponent*>(memo->Parent())->SetIntProp(QStringLiteral("RowCount"), 5);
        SetDialogService(Service());
        // Prepares the same report object again, so the mark left by the cancelled run must be
        // cleared; the 5 rows then give 5 pages.
        QVERIFY(report.PrepareReport());
        QVERIFY(!report.Terminated());
        QCOMPARE(report.PreparedPageCount(), 5);
    }

private:
    // Builds a new three-page report on each call and destroys the previous one, so a reference
    // obtained earlier is no longer valid.
    TfrxReport& report()
    {
        m_report = std::make_unique<TfrxReport>();
        PagesReport(*m_report, 3);
        return *m_report;
    }
    std::unique_ptr<TfrxReport> m_report;
};

// The test class is declared in this .cpp, so the moc output must be included here as well.
QTEST_MAIN(TestReportShow)
#include "tst_report_show.moc"
