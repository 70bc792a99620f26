#include "PrintTestUtil.h"
#include "ReportTestUtil.h"

#include "platform/report/ui/ReportExportFilters.h"
#include "platform/report/ui/ReportPrintDialog.h"
#include "platform/report/ui/ReportPrinters.h"
#include "platform/ui/DialogService.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

using namespace reporttest;
using namespace printtest;


class TestReportPrint : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts from 0 while the printer names count from 1, so File(0) is the output of "Tiskárna
    // 1".
    QString File(int i) const { return m_dir.filePath(QStringLiteral("tiskarna%1.pdf").arg(i)); }

    void InstallPrinters(int count)
    {
        // The lambda runs after this method has returned, so it copies count; it needs this to
        // reach m_dir through File().
        FrxSetPrinterSource([this, count] {
            QList<TfrxPrinterEntry> list;
            for (int i = 0; i < count; ++i)
                list << TfrxPrinterEntry{QStringLiteral("Tiskárna %1").arg(i + 1), File(i)};
            return list;
        });
        // A file left by an earlier test or data row would distort the checks on which printers
        // were used.
        for (int i = 0; i < count; ++i)
            QFile::remove(File(i));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Qt Test runs this after each test function and each data row, so a scripted service and its
    // unused answers do not reach the next one.
    void cleanup() { SetDialogService(nullptr); }

    void pageList_data()
    {
        // The text counts pages from 1 and the expected list from 0: "2-3" gives indexes 1 and 2.
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("all") << "" << 3 << QList<int>{0, 1, 2};
        QTest::newRow("range") << "2-3" << 3 << QList<int>{1, 2};
        QTest::newRow("list and range") << "1,3,5-12" << 14 << QList<int>{0, 2, 4, 5, 6, 7, 8, 9, 10, 11};
        // The items name pages 3, 1, 1 and 2; the result is in report order and holds page 1 once.
        QTest::newRow("report order, once") << "3,1,1-2" << 5 << QList<int>{0, 1, 2};
        // Pages beyond the end are dropped without an error: of 2, 7, 8 and 9 in a three-page
        // report, index 1 remains.
        QTest::newRow("past the end") << "2,7-9" << 3 << QList<int>{1};
        QTest::newRow("open range") << "4-" << 6 << QList<int>{3, 4, 5};
        QTest::newRow("blanks") << " 1 , 2 - 3 " << 3 << QList<int>{0, 1, 2};
    }

    void pageList()
    {
        QFETCH(QString, numbers);
        QFETCH(int, count);
        QFETCH(QList<int>, pages);
        QCOMPARE(FrxPageList(numbers, count), pages);
    }

    void badPageList_data()
    {
        // The rows are applied to 10 pages, so "5-2" must fail for its order and not because the
        // pages are missing.
        QTest::addColumn<QString>("numbers");
        QTest::newRow("word") << "první";
        QTest::newRow("zero") << "0";
        QTest::newRow("backwards") << "5-2";
        QTest::newRow("empty item") << "1,,2";
    }

    void badPageList()
    {
        QFETCH(QString, numbers);
        QVERIFY_THROWS_EXCEPTION(ERepError, FrxPageList(numbers, 10));
    }

    void copies_data()
    {
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("copies");
        QTest::addColumn<bool>("collate");
        QTest::addColumn<QString>("numbers");
        QTest::addColumn<QStringList>("printed");
        // Collating repeats the whole set (1, 2, 1, 2); without it each page is repeated before
        // the next (1, 1, 2, 2).
        QTest::newRow("collated") << 2 << 2 << true << "" << QStringList{"Strana 1", "Strana 2", "Strana 1", "Strana 2"};
        QTest::newRow("uncollated") << 2 << 2 << false << "" << QStringList{"Strana 1", "Strana 1", "Strana 2", "Strana 2"};
        QTest::newRow("pages 2-3") << 4 << 1 << true << "2-3" << QStringList{"Strana 2", "Strana 3"};
    }

    void copies()
    {
        QFETCH(int, pageCount);
        QFETCH(int, copies);
        QFETCH(bool, collate);
        QFETCH(QString, numbers);
        QFETCH(QStringList, printed);
        InstallPrinters(3);
        TfrxReport report;
        PagesReport(report, pageCount);
        QVERIFY(report.PrepareReport());
        // No printer is named in the options, and the output is expected at the first of the
        // three.
        TfrxPrintOptions options;
        options.ShowDialog = false;
        options.Copies = copies;
        options.Collate = collate;
        options.PageNumbers = numbers;
        QVERIFY(FrxPrintReport(report, options));
        QCOMPARE(FilePages(File(0)), printed);
        QCOMPARE(TfrxPrinters::Instance().LastUsed(), QStringLiteral("Tiskárna 1"));
    }

    // The dialog, answered by the test, chooses the second printer and pages "2".
    void printDialog()
    {
        InstallPrinters(3);
        auto service = std::make_shared<TScriptedDialogService>();
        service->answerDialog([](QDialog* d) {
            // Index 1 is "Tiskárna 2", whose output is File(1).
            d->findChild<QComboBox*>(QStringLiteral("PrinterCombo"))->setCurrentIndex(1);
            d->findChild<QRadioButton*>(QStringLiteral("NumbersRB"))->setChecked(true);
            d->findChild<QLineEdit*>(QStringLiteral("PageNumbersEdit"))->setText(QStringLiteral("2"));
            d->findChild<QSpinBox*>(QStringLiteral("CopiesEdit"))->setValue(2);
            return int(mrOk);
        });
        SetDialogService(service);
        TfrxReport report;
        PagesReport(report, 3);
        QVERIFY(report.PrepareReport());
        TfrxPrintOptions options;
        // The options are passed in and changed: the printer and page numbers chosen in the dialog
        // are read from them below.
        QVERIFY(FrxPrintReport(report, options));
        QCOMPARE(service->dialogs.size(), 1);
        QCOMPARE(FilePages(File(1)), (QStringList{"Strana 2", "Strana 2"}));
        QVERIFY(!QFile::exists(File(0)));
        QCOMPARE(TfrxPrinters::Instance().PrinterIndex(), 1);
        QCOMPARE(Printer().PrinterIndex(), 1);
        QCOMPARE(TfrxPrinters::Instance().LastUsed(), QStringLiteral("Tiskárna 2"));
        QCOMPARE(options.Printer, QStringLiteral("Tiskárna 2"));
        QCOMPARE(options.PageNumbers, QStringLiteral("2"));

        // Cancelled: nothing printed.
        QFile::remove(File(1));
        // File(1) was deleted just before, so if it exists after this run, the cancelled print
        // wrote it.
        service->answerDialog([](QDialog*) { return int(mrCancel); });
        QVERIFY(!FrxPrintReport(report, options));
        QVERIFY(!QFile::exists(File(1)));
    }

    void printerIndex()
    {
        InstallPrinters(3);
        // The old entry shows that GetPrinters replaces the list's contents instead of appending
        // to them.
        QStringList names{QStringLiteral("stará")};
        GetPrinters(names);
        QCOMPARE(names, (QStringList{"Tiskárna 1", "Tiskárna 2", "Tiskárna 3"}));
        // Printer() and TfrxPrinters::Instance() must agree: an index set through one is read
        // through the other.
        Printer().setPrinterIndex(2);
        QCOMPARE(TfrxPrinters::Instance().PrinterIndex(), 2);
        Printer().setPrinterIndex(5); // outside the list: the current one stays
        QCOMPARE(Printer().PrinterIndex(), 2);
        Printer().setPrinterIndex(-1);
        QCOMPARE(Printer().PrinterIndex(), 2);
        TfrxReport report;
        PagesReport(report, 1);
        QVERIFY(report.PrepareReport());
        TfrxPrintOptions options;
        options.ShowDialog = false;
        // With no printer in the options the job goes to the current one, index 2, hence File(2)
        // below.
        QVERIFY(FrxPrintReport(report, options));
        QCOMPARE(FilePages(File(2)), QStringList{"Strana 1"});
    }

    void exportFilters()
    {
        auto filter = std::make_shared<TCountingExport>();
        QVERIFY(FrxRegisterExportFilter(filter));
        // A second object of the same class is refused, so the check for duplicates does not rest
        // on the pointer alone.
        QVERIFY(!FrxRegisterExportFilter(std::make_shared<TCountingExport>()));
        QStringList names;
        for (const auto& f : FrxExportFilters())
            names << f->Name();
        QCOMPARE(names, (QStringList{"Dokument PDF", "Obrázky PNG", "Zkušební export"}));
        auto service = std::make_shared<TScriptedDialogService>();
        SetDialogService(service);
        TfrxReport report;
        PagesReport(report, 3);
        QVERIFY(report.PrepareReport());
        filter->ShowDialog = false;
        filter->ShowProgress = false;
        filter->FileName = m_dir.filePath(QStringLiteral("x.txt"));
        QVERIFY(FrxRunExport(*filter, report));
        QCOMPARE(filter->pages, 3);
        // The service was installed before PrepareReport, so these empty lists cover the
        // preparation as well as the export.
        QVERIFY(service->dialogs.isEmpty());
        QVERIFY(service->files.isEmpty());
        QVERIFY(service->messages.isEmpty());
        QVERIFY(service->shown.isEmpty());
    }

    // The PDF filter's dialog takes a user password; the file opens only with it.
    void pdfExportWithPassword()
    {
        auto service = std::make_shared<TScriptedDialogService>();
        service->answerDialog([](QDialog* d) {
            auto* edit = d->findChild<QLineEdit*>(QStringLiteral("UserPasswordEdit"));
            // QVERIFY cannot be used in a lambda that returns int, so a missing or unmasked field
            // is reported by cancelling the dialog.
            if (!edit || edit->echoMode() != QLineEdit::Password)
                return int(mrCancel);
            edit->setText(QStringLiteral("tajne"));
            return int(mrOk);
        });
        const QString file = m_dir.filePath(QStringLiteral("chraneny.pdf"));
        service->answerFile(file);
        SetDialogService(service);
        TfrxReport report;
        PagesReport(report, 2);
        QVERIFY(report.PrepareReport());
        // The cast gives null both when no filter has this name and when it is of another class.
        auto pdf = std::dynamic_pointer_cast<TfrxPDFExport>(FrxFindExportFilter(QStringLiteral("Dokument PDF")));
        QVERIFY(pdf);
        QVERIFY(FrxRunExport(*pdf, report));
        QCOMPARE(service->files.size(), 1);
        QCOMPARE(service->files[0].fileName, QStringLiteral("Zkušební sestava.pdf"));
        // The filter object is registered for the whole program, so a password left in its options
        // would reach the next export.
        QVERIFY(pdf->Options.UserPassword.isEmpty()); // not remembered
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // Starts as true so that the false expected below has to come from PdfPages.
        bool ok = true;
        PdfPages(bytes, {}, &ok);
        QVERIFY(!ok);
        QCOMPARE(PdfPages(bytes, QStringLiteral("tajne"), &ok), (QStringList{"Strana 1", "Strana 2"}));
        QVERIFY(ok);
    }

    void noPrinter()
    {
        InstallPrinters(0);
        TfrxReport report;
        PagesReport(report, 1);
        QVERIFY(report.PrepareReport());
        TfrxPrintOptions options;
        options.ShowDialog = false;
        try {
            FrxPrintReport(report, options);
            // QFAIL returns from the test; without it a print that raised no error would go
            // unnoticed.
            QFAIL("printed without a printer");
        } catch (const ERepError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Není nainstalována žádná tiskárna, sestavu nelze vytisknout."));
        }
        // With an empty list the index is -1, even though an earlier test had selected a printer.
        QCOMPARE(TfrxPrinters::Instance().PrinterIndex(), -1);
        QVERIFY(Printer().Printers().isEmpty());
    }
};

QTEST_MAIN(TestReportPrint)
#include "tst_report_print.moc"
