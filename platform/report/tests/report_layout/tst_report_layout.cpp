/*
 * Runs whole reports from template or code to finished pages and compares what a reader would see.
 * A typical test loads or builds a report, adds a data set named MainDataSet, calls PrepareReport
 * and then reads the pages back as text through pdftotext, as pixels of a rendered image or as
 * prepared rectangles. The tests share one SQLite file and one open connection, both made in
 * initTestCase before the others run. The external programs pdftotext, pdfinfo and pdffonts and
 * the report-render tool must be there to be started.
 */
#include "ReportTestUtil.h"

#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportExport.h"
#include "platform/os/CodePage1250.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

using namespace reporttest;

namespace {

// castka of row i is i * 1.5, printed with the Czech decimal comma.
QString Amount(int i) { return i % 2 == 0 ? QString::number(i * 3 / 2) : QStringLiteral("%1,5").arg(i * 3 / 2); }

// Gives the expected text of rows from..to. A negative firstLine numbers each line by its row id;
// otherwise the numbers start at firstLine, so ListRows(49, 50, 1) gives "1. Osoba 49 73,5" and
// "2. Osoba 50 75".
QString ListRows(int from, int to, int firstLine = -1)
{
    QStringList rows;
    for (int i = from; i <= to; ++i)
        rows << QStringLiteral("%1. Osoba %2 %3").arg(firstLine < 0 ? i : firstLine + i - from).arg(i).arg(Amount(i));
    return rows.join(QLatin1Char('\n'));
}

QString Lines(std::initializer_list<QString> lines) { return QStringList(lines).join(QLatin1Char('\n')); }

// The cast is unchecked, so the name must belong to a memo of the loaded template.
TfrxMemoView* Memo(TfrxReport& r, const char* name) { return static_cast<TfrxMemoView*>(r.FindObject(QLatin1String(name))); }
// As with Memo, the caller vouches that the named object is a band.
TfrxBand* Band(TfrxReport& r, const char* name) { return static_cast<TfrxBand*>(r.FindObject(QLatin1String(name))); }

// Name of the connection opened in initTestCase; tests look it up by this name instead of passing
// the database around.
const QString kConn = QStringLiteral("fixture");

// A report with one master band over MainDataSet, 718 x 20 units.
TfrxBand* OneBandReport(TfrxReport& report)
{
    TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
    TfrxBand* band = page->AddBand(TfrxBandKind::MasterData, QStringLiteral("MasterData1"));
    band->SetBounds(0, 0, 718, 20);
    // The link is by name: a test adds a data set called MainDataSet, or removes this property and
    // sets RowCount to print the band without data.
    band->SetDataSet(QStringLiteral("MainDataSet"));
    return band;
}

// Makes a component by its class name and puts it at the top of the band. T must be the class that
// className stands for, because the cast does not check it; a caller that needs another top sets
// it afterwards.
template <class T>
T* AddView(TfrxBand* band, const char* className, const char* name, double left, double width, double height)
{
    auto* v = static_cast<T*>(band->AddChild(CreateFrxComponent(QLatin1String(className))));
    v->SetName(QLatin1String(name));
    v->SetBounds(left, 0, width, height);
    return v;
}

// A memo of 100 x 20 in Courier New that stretches with its stretched band.
TfrxMemoView* StretchedMonoMemo(TfrxBand* band)
{
    // The band has to stretch too, not only the memo; the tests that use this count on both
    // growing with the text. The fixed letter width of the font lets them work out line breaks by
    // hand.
    band->SetStretched(true);
    auto* memo = AddView<TfrxMemoView>(band, "TfrxMemoView", "M1", 0, 100, 20);
    memo->SetFontName(QStringLiteral("Courier New"));
    memo->SetStretchMode(TfrxStretchMode::ActualHeight);
    return memo;
}

// One flat colour, so a sampled pixel inside the picture has it however the picture is scaled.
QImage Png(const QColor& color)
{
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

} // namespace

// Each test builds its own TfrxReport, so changes to a loaded template, such as SetStartNewPage,
// do not reach the next test. Only the database file and its connection are shared, and the tests
// only read from them.
class TestReportLayout : public QObject {
    Q_OBJECT

private:
    // Holds the database file and deletes it together with the test object.
    QTemporaryDir m_dir;
    // Path of the fixture for those who need a connection of their own: the worker thread and the
    // command line tool.
    QString m_dbFile;

    // Loads the list template and feeds it from the given query. The report is handed the address
    // of main, so main has to live at least until the report has been prepared.
    void OpenList(TfrxReport& report, TfrxQueryDataSet& main, const QString& sql)
    {
        report.LoadFromFile(TemplatePath(QStringLiteral("list.fr3")));
        main.SetUserName(QStringLiteral("MainDataSet"));
        main.Open(QSqlDatabase::database(kConn), sql);
        report.AddDataSet(&main);
    }

    // A one-page report prepared with exactly these errors and this text.
    static void VerifyPrepared(TfrxReport& report, const QStringList& errors, const QString& text)
    {
        // PrepareReport returns true exactly when the error list is to be empty. With errors the
        // pages are still rendered and compared. A failed QCOMPARE leaves only this helper, so it
        // is the last call of the tests that use it.
        QCOMPARE(report.PrepareReport(), errors.isEmpty());
        QCOMPARE(report.Errors(), errors);
        QCOMPARE(RenderPages(report), QStringList{text});
    }

private Q_SLOTS:
    // Qt Test calls this slot by its name once, before the first test.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dbFile = m_dir.filePath(QStringLiteral("fixture.db"));
        // A hundred rows fill two pages of the list template and start a third.
        QSqlDatabase db = CreateDatabase(m_dbFile, kConn, 100);
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("create table platba(skupina text, jmeno text, castka real)")));
        // The rows lie together by skupina. groupSums reads them in insertion order, and a group
        // that came back later would print a second header and sum.
        QVERIFY(q.exec(QStringLiteral("insert into platba values ('A', 'Novák', 10.5), ('A', 'Svoboda', 20), "
                                      "('B', 'Dvořák', 5.25), ('C', 'Černý', 1), ('C', 'Procházka', 2), "
                                      "('C', 'Kučera', 3.5)")));
    }

    void overflowAndPageNumbers_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text");
        // 277 mm of 3.77953 units less the 20 of the footer leaves 1026.9:
        // title 40 and header 20 leave room for 48 rows of 20 on the first
        // page, the header alone for 50 on the next.
        QTest::newRow("first") << 0
                               << Lines({QStringLiteral("Seznam osob"), QStringLiteral("Číslo Jméno"), ListRows(1, 48),
                                         QStringLiteral("Strana 1 z 3")});
        QTest::newRow("second") << 1
                                << Lines({QStringLiteral("Číslo Jméno"), ListRows(49, 98), QStringLiteral("Strana 2 z 3")});
        // 48 and 50 rows on the pages before leave two for this one.
        QTest::newRow("last") << 2
                              << Lines({QStringLiteral("Číslo Jméno"), ListRows(99, 100), QStringLiteral("Strana 3 z 3")});
    }

    // Each data row prepares the whole report anew and looks at one page of it.
    void overflowAndPageNumbers()
    {
        QFETCH(int, page);
        QFETCH(QString, text);
        TfrxReport report;
        TfrxQueryDataSet main;
        OpenList(report, main, QStringLiteral("select * from osoba order by id"));
        QVERIFY2(report.PrepareReport(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        QCOMPARE(report.PreparedPageCount(), 3);
        const QStringList pages = RenderPages(report);
        // Checked before the index below, which would run past the end if a page were missing.
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[page], text);
    }

    // The two rows show both ways to treat a text of five lines that is too high for the rest of
    // the page.
    void stretchedBand_data()
    {
        QTest::addColumn<bool>("stretched");
        QTest::addColumn<QStringList>("pages");
        // The title leaves 46.9 units: enough for a row of 20, not for five lines.
        QTest::newRow("stretched") << true
                                   << QStringList{QStringLiteral("Poznámky"),
                                                  Lines({QStringLiteral("A řádek 1"), QStringLiteral("řádek 2"),
                                                         QStringLiteral("řádek 3"), QStringLiteral("řádek 4"),
                                                         QStringLiteral("řádek 5"), QStringLiteral("B jen jeden")})};
        // Without stretching, both bands keep their height of 20 and fit below the title, 40 of
        // 46.9 units, but only the first of the five lines is seen.
        QTest::newRow("fixed height cuts the text")
            << false
            << QStringList{Lines({QStringLiteral("Poznámky"), QStringLiteral("A řádek 1"), QStringLiteral("B jen jeden")})};
    }

    void stretchedBand()
    {
        QFETCH(bool, stretched);
        QFETCH(QStringList, pages);
        TfrxReport report;
        report.LoadFromFile(TemplatePath(QStringLiteral("stretch.fr3")));
        // Both settings are turned off, the one of the band and the one of its memo, so neither
        // grows with the text.
        if (!stretched) {
            Band(report, "MasterData1")->SetStretched(false);
            Memo(report, "Text")->SetStretchMode(TfrxStretchMode::DontStretch);
        }
        TfrxMemoryDataSet main(QStringLiteral("MainDataSet"), {QStringLiteral("kod"), QStringLiteral("poznamka")});
        // The line breaks are inside the field value, so one record asks for five lines of the
        // memo.
        main.AppendRow({QStringLiteral("A"), QStringLiteral("řádek 1\r\nřádek 2\r\nřádek 3\r\nřádek 4\r\nřádek 5")});
        main.AppendRow({QStringLiteral("B"), QStringLiteral("jen jeden")});
        report.AddDataSet(&main);
        QVERIFY(report.PrepareReport());
        QCOMPARE(RenderPages(report), pages);
    }

    // Group sums start again with each group while the total runs on: 10,5 + 20 = 30,5, then 5,25,
    // then 1 + 2 + 3,5 = 6,5, together 42,25 over 6 rows.
    void groupSums()
    {
        TfrxReport report;
        report.LoadFromFile(TemplatePath(QStringLiteral("groups.fr3")));
        TfrxQueryDataSet main(QStringLiteral("MainDataSet"));
        main.Open(QSqlDatabase::database(kConn), QStringLiteral("select * from platba order by rowid"));
        report.AddDataSet(&main);
        QVERIFY2(report.PrepareReport(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        QCOMPARE(RenderPages(report),
                 QStringList{Lines({QStringLiteral("Skupina A"), QStringLiteral("Novák 10,5"),
                                    QStringLiteral("Svoboda 20"), QStringLiteral("Součet za A: 30,5"),
                                    QStringLiteral("Skupina B"), QStringLiteral("Dvořák 5,25"),
                                    QStringLiteral("Součet za B: 5,25"), QStringLiteral("Skupina C"),
                                    QStringLiteral("Černý 1"), QStringLiteral("Procházka 2"), QStringLiteral("Kučera 3,5"),
                                    QStringLiteral("Součet za C: 6,5"), QStringLiteral("Celkem: 42,25 v 6 platbách")})});
    }

    // The query is part of the template here, so the test adds no data set and gives only the name
    // of a connection.
    void ownQuery_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("default connection set") << kConn << QStringLiteral("Osoba 1: 3\nOsoba 2: 6\nOsoba 3: 9")
                                                << QStringList{};
        // The name belongs to no open connection. The expected text is one empty string and not an
        // empty list: the failed query is reported, yet one blank page is still made.
        QTest::newRow("no connection") << QStringLiteral("nothing") << QString()
                                       << QStringList{QStringLiteral("Dotaz: není otevřeno spojení s databází")};
    }

    void ownQuery()
    {
        QFETCH(QString, connection);
        QFETCH(QString, text);
        QFETCH(QStringList, errors);
        TfrxReport report;
        report.LoadFromFile(TemplatePath(QStringLiteral("ownquery.fr3")));
        report.SetDefaultConnection(connection);
        VerifyPrepared(report, errors, text);
    }

    // Replaces the walk through the data set with callbacks. Record numbers count from 0, so 2, 5
    // and 7 are the rows with ids 3, 6 and 8. The line numbers 1 to 3 count printed records, not
    // positions in the query.
    void moverSkipsRows()
    {
        TfrxReport report;
        TfrxQueryDataSet main;
        OpenList(report, main, QStringLiteral("select * from osoba where id <= 10 order by id"));
        // The caller walks only the rows selected in its grid, in its order.
        const QList<int> selected{2, 5, 7};
        int pos = 0;
        // Past the last selected row the data set is put at RecordCount, one after its last
        // record, so no earlier record stays current.
        auto go = [&] { main.SetRecNo(pos < selected.size() ? selected[pos] : main.RecordCount()); };
        // The start is reset each time, because a walk may begin more than once and must then give
        // the same rows.
        main.OnFirst = [&] {
            pos = 0;
            go();
        };
        main.OnNext = [&] {
            ++pos;
            go();
        };
        // The end is judged by the selection. Record 7 is not the last of the ten, so the data
        // set's own end would come too late.
        main.OnCheckEOF = [&](bool& eof) { eof = pos >= selected.size(); };
        QVERIFY(report.PrepareReport());
        QCOMPARE(RenderPages(report),
                 QStringList{Lines({QStringLiteral("Seznam osob"), QStringLiteral("Číslo Jméno"),
                                    QStringLiteral("1. Osoba 3 4,5"), QStringLiteral("2. Osoba 6 9"),
                                    QStringLiteral("3. Osoba 8 12"), QStringLiteral("Strana 1 z 1")})});
    }

    // A component of an unknown class does not stop the loading. It is left out and named in the
    // errors, PrepareReport returns false, and the objects around it still print.
    void unknownObjectListed()
    {
        TfrxReport report;
        report.LoadFromFile(TemplatePath(QStringLiteral("unknown.fr3")));
        QVERIFY(!report.PrepareReport());
        QCOMPARE(report.Errors(),
                 QStringList{QStringLiteral("Neznámý objekt \"BarCode1\" třídy TfrxBarCodeView byl vynechán")});
        QCOMPARE(RenderPages(report), QStringList{QStringLiteral("Před kódem\nZa kódem")});
        // Preparing again lists it once.
        QVERIFY(!report.PrepareReport());
        QCOMPARE(report.Errors().size(), 1);
    }

    // The permission text is the wording of pdfinfo, so the flags are read by a program that had
    // no part in writing them.
    void passwordProtected_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("permissions");
        QTest::newRow("all allowed") << true << QStringLiteral("print:yes copy:yes change:yes addNotes:yes");
        // Only copying changes; the row also shows that the other three permissions stay allowed.
        QTest::newRow("no copy") << false << QStringLiteral("print:yes copy:no change:yes addNotes:yes");
    }

    // Opens the same PDF with no password, with a wrong one and with the right one, then asks
    // pdfinfo about its permissions and cipher.
    void passwordProtected()
    {
        QFETCH(bool, copy);
        QFETCH(QString, permissions);
        TfrxReport report;
        TfrxQueryDataSet main;
        OpenList(report, main, QStringLiteral("select * from osoba where id <= 2 order by id"));
        QVERIFY(report.PrepareReport());
        TfrxPDFExportOptions options;
        options.UserPassword = QStringLiteral("Heslo 123");
        options.CopyAllowed = copy;
        const QByteArray pdf = FrxExportToPDFData(report, options);
        // Starts as true so that the false below can only come from PdfPages. It is true again for
        // the second check only if PdfPages accepted the wrong password.
        bool ok = true;
        PdfPages(pdf, QString(), &ok);
        QVERIFY(!ok);
        PdfPages(pdf, QStringLiteral("špatné"), &ok);
        QVERIFY(!ok);
        const QStringList pages = PdfPages(pdf, QStringLiteral("Heslo 123"), &ok);
        QVERIFY(ok);
        // The text must come out with the right password in both rows, also in the one that
        // forbids copying.
        QCOMPARE(pages, QStringList{Lines({QStringLiteral("Seznam osob"), QStringLiteral("Číslo Jméno"), ListRows(1, 2),
                                           QStringLiteral("Strana 1 z 1")})});
        QTemporaryFile f;
        QVERIFY(f.open());
        f.write(pdf);
        // pdfinfo opens the file by its name, so nothing may wait in the buffer.
        f.flush();
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), QStringList{QStringLiteral("-upw"), QStringLiteral("Heslo 123"), f.fileName()});
        QVERIFY(info.waitForFinished());
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(out.contains(permissions), qPrintable(out));
        // The cipher is checked by name, so a fall back to a weaker one would fail here even if
        // the passwords worked.
        QVERIFY2(out.contains(QLatin1String("AES-256")), qPrintable(out));
    }

    // Default options must leave the PDF readable without a password.
    void unprotectedByDefault()
    {
        TfrxReport report;
        report.LoadFromFile(TemplatePath(QStringLiteral("unknown.fr3")));
        // The result is not checked: this template holds an unknown object, so it is false
        // although the pages are made.
        report.PrepareReport();
        // Starts as false, so the check passes only if PdfPages has set it.
        bool ok = false;
        PdfPages(FrxExportToPDFData(report), QString(), &ok);
        QVERIFY(ok);
    }

    // Takes the templates from the directory, so a new .fr3 file is tested without a change here.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("file");
        const QDir dir(QStringLiteral(REFEKTA_TEST_DATA "/templates"));
        for (const QString& f : dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(f)) << dir.filePath(f);
    }

    // Loading and saving must give back the same text, down to blanks and the order of attributes.
    // A template added to the directory has to be spelled the way SaveToData writes it, or this
    // fails although its meaning is kept.
    void roundTrip()
    {
        QFETCH(QString, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray stored = f.readAll();
        TfrxReport report;
        report.LoadFromData(stored);
        QCOMPARE(QString::fromUtf8(report.SaveToData()), QString::fromUtf8(stored));
    }

    // Two spellings of the same template must save alike, so the output depends on the content and
    // not on how the input was written.
    void roundTripKeepsMeaningOfOtherSpellings()
    {
        QFile f(TemplatePath(QStringLiteral("list.fr3")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray stored = f.readAll();
        QByteArray other = stored;
        // Both forms stand for the same quotation mark in XML.
        other.replace("&quot;", "&#34;");
        // Takes two blanks of indentation before each tag, so a tag indented by four keeps two.
        other.replace("  <", "<");
        TfrxReport a, b;
        a.LoadFromData(stored);
        b.LoadFromData(other);
        QCOMPARE(b.SaveToData(), a.SaveToData());
    }

    // Loads one template as UTF-8 and as code page 1250, where a letter such as ř is a single
    // byte.
    void codePage1250Template()
    {
        QFile f(TemplatePath(QStringLiteral("unknown.fr3")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray utf8 = f.readAll();
        TfrxReport a, b;
        a.LoadFromData(utf8);
        b.LoadFromData(ToCP1250(QString::fromUtf8(utf8)));
        // The text is checked by itself first: two reports that were garbled in the same way would
        // also save alike.
        QCOMPARE(Memo(b, "Titul")->Text(), QStringLiteral("Před kódem"));
        QCOMPARE(b.SaveToData(), a.SaveToData());
    }

    // Each input fails in another way: no XML at all, good XML with the wrong root, a wrong end
    // tag, and no bytes.
    void brokenTemplateKeepsPrevious_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::newRow("not xml") << QByteArray("Tohle není šablona");
        QTest::newRow("other root") << QByteArray("<TfrxDialogPage Name=\"x\"/>");
        // The end tag of the report comes while the page is still open, after a root and a page
        // that could already have been taken over.
        QTest::newRow("unclosed") << QByteArray("<TfrxReport><TfrxReportPage Name=\"P\"></TfrxReport>");
        QTest::newRow("empty") << QByteArray();
    }

    // A failed load must leave the report as it was, so LoadFromData may not touch the old content
    // until the new one is known to be good. Comparing the saved form before and after shows a
    // half done load.
    void brokenTemplateKeepsPrevious()
    {
        QFETCH(QByteArray, xml);
        TfrxReport report;
        report.LoadFromFile(TemplatePath(QStringLiteral("list.fr3")));
        const QByteArray before = report.SaveToData();
        QVERIFY_THROWS_EXCEPTION(ERepError, report.LoadFromData(xml));
        QCOMPARE(report.SaveToData(), before);
    }

    // Prepares and exports a report away from the main thread. Qt lets a database connection be
    // used only by the thread that made it, so the worker opens its own on the same file.
    void workerThread()
    {
        QByteArray pdf;
        QString failure;
        QThread* thread = QThread::create([&] {
            const QString name = QStringLiteral("worker");
            {
                // The inner block ends the life of db and of the data set before removeDatabase
                // below; Qt requires that nobody holds the connection any more at that point.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(m_dbFile);
                // An exception must not leave the function of a thread, so its message is carried
                // out in failure and checked by the main thread.
                try {
                    if (!db.open())
                        throw ERepError(QStringLiteral("cannot open"));
                    TfrxReport report;
                    report.LoadFromFile(TemplatePath(QStringLiteral("list.fr3")));
                    TfrxQueryDataSet main(QStringLiteral("MainDataSet"));
                    main.Open(db, QStringLiteral("select * from osoba order by id"));
                    report.AddDataSet(&main);
                    if (!report.PrepareReport())
                        failure = report.Errors().join(QLatin1Char('\n'));
                    pdf = FrxExportToPDFData(report);
                } catch (const Exception& e) {
                    failure = e.Message();
                }
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        thread->start();
        // Once wait has returned true the worker is done, and pdf and failure can be read without
        // a lock.
        QVERIFY(thread->wait(60000));
        delete thread;
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QStringList pages = PdfPages(pdf);
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[2], Lines({QStringLiteral("Číslo Jméno"), ListRows(99, 100), QStringLiteral("Strana 3 z 3")}));
    }

    // Printing goes through FrxPrint and QPrinter, not through the PDF export of the report. With
    // a PDF as the printer's output, the same text comparison works for both ways.
    void printerGetsTheSamePages()
    {
        TfrxReport report;
        TfrxQueryDataSet main;
        OpenList(report, main, QStringLiteral("select * from osoba order by id"));
        QVERIFY(report.PrepareReport());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("printed.pdf"));
        // High resolution gives the printer many more dots than the report has units, so positions
        // must be scaled and still give the same lines.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        FrxPrint(report, printer);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList pages = PdfPages(f.readAll());
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[1], Lines({QStringLiteral("Číslo Jméno"), ListRows(49, 98), QStringLiteral("Strana 2 z 3")}));
    }

    // Covers variables and drawn objects. The text is compared through the PDF, while shapes have
    // no text and are looked up as pixels of a rendered page.
    void variablesAndObjects()
    {
        TfrxReport report;
        report.LoadFromFile(TemplatePath(QStringLiteral("objects.fr3")));
        QVERIFY2(report.PrepareReport(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        QCOMPARE(RenderPages(report),
                 QStringList{QStringLiteral("Jméno: O'Neil, číslo: 1,5, dvojnásobek: 3\n3 a -7")});
        // A5 at 96 dpi; the margin is 10 mm = 37.8 pixels.
        const QImage img = FrxRenderPage(report, 0, 96);
        // 148 mm * 96 / 25.4 = 559.4 and 210 mm gives 793.7, each rounded to whole pixels.
        QCOMPARE(img.size(), QSize(559, 794));
        // A point inside the margin, where nothing may be drawn.
        QCOMPARE(QColor(img.pixel(5, 5)), QColor(Qt::white));
        QCOMPARE(QColor(img.pixel(162, 72)), QColor(Qt::red)); // inside the filled box
        // 108 less the margin of 37.8 is 70.2, within the rule. The test is for dark and not for
        // black, because smoothing may mix the edge with white.
        QVERIFY(qGray(img.pixel(100, 108)) < 128);             // the 2-unit rule at 70
        QVERIFY(qGray(img.pixel(247, 57)) < 128);              // the cross of the check box
        // The same column as the rule but 18 pixels higher, which must have stayed empty.
        QCOMPARE(QColor(img.pixel(100, 90)), QColor(Qt::white));
    }

    // The same memo is prepared with and without a hook.
    void expressionHook_data()
    {
        QTest::addColumn<bool>("hook");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("errors");
        // The field n becomes 5 and the sum over the only record is 5 * 2 + 2 = 12, so the hook
        // gets Fmt(5, 12).
        QTest::newRow("hook") << true << QStringLiteral("{Upper('Ann')}|{Fmt(5, 12)}") << QStringList{};
        // Both brackets fail and are reported under the name of the memo; only the bar between
        // them is printed. The errors show that the values were put in before the hook was missed.
        QTest::newRow("no hook") << false << QStringLiteral("|")
                                 << QStringList{QStringLiteral("M1: Výraz nelze vyhodnotit bez skriptu: Upper('Ann')"),
                                                QStringLiteral("M1: Výraz nelze vyhodnotit bez skriptu: Fmt(5, 12)")};
    }

    void expressionHook()
    {
        QFETCH(bool, hook);
        QFETCH(QString, text);
        QFETCH(QStringList, errors);
        TfrxReport report;
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        TfrxBand* band = page->AddBand(TfrxBandKind::MasterData, QStringLiteral("MasterData1"));
        band->SetBounds(0, 0, 718, 20);
        band->SetDataSet(QStringLiteral("MainDataSet"));
        auto* memo = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
        memo->SetName(QStringLiteral("M1"));
        memo->SetBounds(0, 0, 400, 20);
        // Fields stand here both with and without angle brackets; both spellings must be replaced.
        memo->SetText(QStringLiteral("[Upper(<MainDataSet.\"jmeno\">)]|[Fmt(MainDataSet.\"n\", "
                                     "SUM(<MainDataSet.\"n\"> * 2 + 2, MasterData1))]"));
        TfrxMemoryDataSet main(QStringLiteral("MainDataSet"), {QStringLiteral("jmeno"), QStringLiteral("n")});
        main.AppendRow({QStringLiteral("Ann"), 5});
        report.AddDataSet(&main);
        // The answer wraps the expression in braces, so the printed text shows exactly what the
        // hook was given.
        if (hook)
            report.SetExpressionHook(
                [](const QString& e, TfrxReport&) { return QVariant(QStringLiteral("{%1}").arg(e)); });
        VerifyPrepared(report, errors, text);
    }

    // Every record gets a page, yet there are 3 pages and not 4: the first record stays on the
    // page that already holds the title. The header repeats and the title does not.
    void newPagePerRecord()
    {
        TfrxReport report;
        TfrxQueryDataSet main;
        OpenList(report, main, QStringLiteral("select * from osoba where id <= 3 order by id"));
        Band(report, "MasterData1")->SetStartNewPage(true);
        QVERIFY(report.PrepareReport());
        const QStringList pages = RenderPages(report);
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[0], Lines({QStringLiteral("Seznam osob"), QStringLiteral("Číslo Jméno"), ListRows(1, 1),
                                  QStringLiteral("Strana 1 z 3")}));
        QCOMPARE(pages[2], Lines({QStringLiteral("Číslo Jméno"), ListRows(3, 3), QStringLiteral("Strana 3 z 3")}));
    }

    // The bodies stand below the class. The declarations must stay under private Q_SLOTS, for that
    // is where Qt Test finds tests and pairs each with the slot of the same name ending in _data.
    void displayFormat_data();
    void displayFormat();
    void alignToBand_data();
    void alignToBand();
    void memoMeasures();
    void dataSetRange_data();
    void dataSetRange();
    void wordWrap_data();
    void wordWrap();
    void fontsMapped_data();
    void fontsMapped();
    void pictures();
    void commandLineTool_data();
    void commandLineTool();

    // Rows fill the first column from top to bottom, then the second, before a new page starts.
    // pdftotext -layout puts neighbours side by side, so one line of text holds a row from each
    // column.
    void newspaperColumns()
    {
        TfrxReport report;
        TfrxQueryDataSet main;
        OpenList(report, main, QStringLiteral("select * from osoba order by id"));
        report.Pages().first()->SetColumns(2);
        // The memos were placed for the full width. They are drawn together so that a row fits
        // into half of it.
        Memo(report, "M2")->SetWidth(100);
        Memo(report, "M3")->SetLeft(200);
        QVERIFY(report.PrepareReport());
        const QStringList pages = RenderPages(report);
        QCOMPARE(pages.size(), 2);
        // 48 rows fit one column of the first page.
        QCOMPARE(pages[0].split(QLatin1Char('\n')).value(2), QStringLiteral("1. Osoba 1 1,5 49. Osoba 49 73,5"));
        QCOMPARE(pages[0].split(QLatin1Char('\n')).value(49), QStringLiteral("48. Osoba 48 72 96. Osoba 96 144"));
        // Two columns of 48 leave rows 97 to 100, which stay in the first column.
        QCOMPARE(pages[1], Lines({QStringLiteral("Číslo Jméno"), ListRows(97, 100), QStringLiteral("Strana 2 z 2")}));
    }
};


// The expected breaks are worked out from the letter width, so they hold only with a font of that
// width.
void TestReportLayout::wordWrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lines");
    // Liberation Mono at 13 px advances 7.8 units a letter: 12 letters fit
    // the 96 units inside a memo of 100.
    QTest::newRow("at blanks") << "aaaa bbbb cccc dddd eeee" << "aaaa bbbb\ncccc dddd\neeee";
    // A word of 17 letters has no blank to break at, so it is cut at the twelfth letter and five
    // go on.
    QTest::newRow("long word anywhere") << "abcdefghijklmnopq" << "abcdefghijkl\nmnopq";
    // The pair \r\n is one break, and a lone \r is a break as well.
    QTest::newRow("line breaks kept") << "ab\r\ncd\ref" << "ab\ncd\nef";
    // Six letters, a blank and five letters take 12 * 7.8 = 93.6 units. A thirteenth would need
    // 101.4, so this is the longest line that stays whole.
    QTest::newRow("exactly twelve") << "abcdef ghijk" << "abcdef ghijk";
}

// Gives the text through a data field and not in the memo itself, so the breaks are made after the
// value has been put in.
void TestReportLayout::wordWrap()
{
    QFETCH(QString, text);
    QFETCH(QString, lines);
    TfrxReport report;
    TfrxBand* band = OneBandReport(report);
    auto* memo = StretchedMonoMemo(band);
    memo->SetText(QStringLiteral("[MainDataSet.\"t\"]"));
    auto* after = AddView<TfrxMemoView>(band, "TfrxMemoView", "M2", 0, 100, 20);
    // Just under the first memo at its designed height of 20, so it would be printed over if it
    // did not move.
    after->SetTop(20);
    after->SetText(QStringLiteral("konec"));
    TfrxMemoryDataSet main(QStringLiteral("MainDataSet"), {QStringLiteral("t")});
    main.AppendRow({text});
    report.AddDataSet(&main);
    QVERIFY(report.PrepareReport());
    // The memo below moves down with the stretched one.
    QCOMPARE(RenderPages(report), QStringList{lines + QStringLiteral("\nkonec")});
}

// Each row names the font asked for and the one that must be in the PDF. The expected fonts have
// to be installed where the tests run.
void TestReportLayout::fontsMapped_data()
{
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("embedded");
    QTest::newRow("Arial") << "Arial" << 0 << "LiberationSans";
    // Bold has to pick the bold face of the font, not thicken the regular one.
    QTest::newRow("Arial bold") << "Arial" << int(fsBold) << "LiberationSans-Bold";
    QTest::newRow("Courier New") << "Courier New" << 0 << "LiberationMono";
    // The ending CE, a name for the Central European variant, must not keep the font from being
    // found.
    QTest::newRow("Times New Roman CE") << "Times New Roman CE" << 0 << "LiberationSerif";
    QTest::newRow("Tahoma") << "Tahoma" << 0 << "DejaVuSans";
}

// Reads the fonts out of the PDF with pdffonts, for the text alone would look the same with a
// wrong font.
void TestReportLayout::fontsMapped()
{
    QFETCH(QString, font);
    QFETCH(int, style);
    QFETCH(QString, embedded);
    TfrxReport report;
    TfrxBand* band = OneBandReport(report);
    // RowCount takes the place of the data set that OneBandReport names, so the band prints once
    // without data.
    band->SetProp(QStringLiteral("RowCount"), QStringLiteral("1"));
    band->RemoveProp(QStringLiteral("DataSetName"));
    auto* memo = AddView<TfrxMemoView>(band, "TfrxMemoView", "M1", 0, 300, 20);
    memo->SetFontName(font);
    memo->SetFontStyle(style);
    // Czech letters are part of the check: if the mapped font lacked one, a second font would be
    // embedded and the list would no longer match.
    memo->SetText(QStringLiteral("Žluťoučký kůň"));
    QVERIFY(report.PrepareReport());
    QTemporaryFile f;
    QVERIFY(f.open());
    f.write(FrxExportToPDFData(report));
    f.flush();
    QProcess p;
    p.start(QStringLiteral("pdffonts"), QStringList{f.fileName()});
    QVERIFY(p.waitForFinished());
    QStringList names;
    const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    // pdffonts prints two heading lines before the table; the font name is the first word of each
    // row after them.
    for (const QString& row : rows.mid(2))
        if (!row.trimmed().isEmpty())
            names << row.section(QLatin1Char(' '), 0, 0);
    QCOMPARE(names, QStringList{embedded});
}

// Three pictures stand side by side in one band, from a data field, from a file and from a file
// that does not exist. The missing one is reported and the two others are still drawn.
void TestReportLayout::pictures()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("modra.png"));
    QVERIFY(Png(Qt::blue).save(file));
    QByteArray green;
    QBuffer buf(&green);
    buf.open(QIODevice::WriteOnly);
    // The field takes the encoded bytes of an image file, not a QImage, so the format is named
    // here as there is no file name to tell it.
    Png(Qt::green).save(&buf, "PNG");
    TfrxReport report;
    TfrxBand* band = OneBandReport(report);
    band->SetHeight(50);
    AddView<TfrxPictureView>(band, "TfrxPictureView", "P1", 0, 50, 50)
        ->SetDataField(QStringLiteral("MainDataSet"), QStringLiteral("foto"));
    AddView<TfrxPictureView>(band, "TfrxPictureView", "P2", 100, 50, 50)->SetFileLink(file);
    AddView<TfrxPictureView>(band, "TfrxPictureView", "P3", 200, 50, 50)
        ->SetFileLink(dir.filePath(QStringLiteral("chybi.png")));
    TfrxMemoryDataSet main(QStringLiteral("MainDataSet"), {QStringLiteral("foto")});
    main.AppendRow({green});
    report.AddDataSet(&main);
    QVERIFY(!report.PrepareReport());
    // One error only, with the name of the picture and the path it looked for.
    QCOMPARE(report.Errors(),
             QStringList{QStringLiteral("P3: nelze načíst obrázek ") + dir.filePath(QStringLiteral("chybi.png"))});
    const QImage img = FrxRenderPage(report, 0, 96);
    // 62 is the margin of 37.8 plus 24.2, near the middle of a box of 50; the next two samples are
    // 100 units further each.
    QCOMPARE(QColor(img.pixel(62, 62)), QColor(Qt::green));
    QCOMPARE(QColor(img.pixel(162, 62)), QColor(Qt::blue));
    // A missing picture leaves its place white.
    QCOMPARE(QColor(img.pixel(262, 62)), QColor(Qt::white));
}

// The rows give only the arguments that differ; the database and the output file are added for
// each run.
void TestReportLayout::commandLineTool_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("text");
    const QString list = TemplatePath(QStringLiteral("list.fr3"));
    QTest::newRow("list") << QStringList{list, QStringLiteral("--sql"),
                                         QStringLiteral("select * from osoba where id <= 2 order by id")}
                          << 0
                          << Lines({QStringLiteral("Seznam osob"), QStringLiteral("Číslo Jméno"), ListRows(1, 2),
                                    QStringLiteral("Strana 1 z 1")});
    // The template brings its own query, so no --sql is given and the tool has to connect it to
    // the --sqlite file.
    QTest::newRow("own query") << QStringList{TemplatePath(QStringLiteral("ownquery.fr3"))} << 0
                               << QStringLiteral("Osoba 1: 3\nOsoba 2: 6\nOsoba 3: 9");
    // The table does not exist. A failing query must end in exit code 1 and not in an empty list.
    QTest::newRow("bad query") << QStringList{list, QStringLiteral("--sql"), QStringLiteral("select * from nic")} << 1
                               << QString();
    // The source of this test serves as a file that exists but is no template.
    QTest::newRow("not a template") << QStringList{QStringLiteral(REFEKTA_TEST_DATA "/tst_report_layout.cpp")} << 1
                                    << QString();
}

// Starts the built program as a user would, so arguments, exit code and output file are all part
// of the check.
void TestReportLayout::commandLineTool()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.pdf"));
    QProcess p;
    // The program is found relative to this test's own directory, so both must keep their places
    // in the build tree.
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/report-render"),
            args + QStringList{QStringLiteral("--sqlite"), m_dbFile, QStringLiteral("-o"), out});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), exitCode);
    QFile f(out);
    // The file must exist after success and must not after a failure, so a script never finds a
    // PDF from a failed run.
    QCOMPARE(f.exists(), exitCode == 0);
    if (exitCode == 0) {
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(PdfPages(f.readAll()), QStringList{text});
    }
}


// The memo starts at left 10, top 5, 100 wide and 20 high. An alignment changes only the sides it
// is about, so most of its first rectangle is seen again in the rows.
void TestReportLayout::alignToBand_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<QRectF>("rect"); // from the top left margin corner
    // A page header spans the printable 190 mm = 718.1107 units; it is 40 high.
    QTest::newRow("none") << int(TfrxAlign::None) << QRectF(10, 5, 100, 20);
    QTest::newRow("left") << int(TfrxAlign::Left) << QRectF(0, 5, 100, 20);
    // 718.1107 - 100 = 618.1107, and the top of 5 stays.
    QTest::newRow("right") << int(TfrxAlign::Right) << QRectF(618.1107, 5, 100, 20);
    // Half of the width left over, 618.1107 / 2.
    QTest::newRow("center") << int(TfrxAlign::Center) << QRectF(309.05535, 5, 100, 20);
    QTest::newRow("width") << int(TfrxAlign::Width) << QRectF(0, 5, 718.1107, 20);
    // 40 - 20 = 20 puts the lower edge on the bottom of the band; left and size stay.
    QTest::newRow("bottom") << int(TfrxAlign::Bottom) << QRectF(10, 20, 100, 20);
    // Both directions are filled and the former position counts for nothing.
    QTest::newRow("client") << int(TfrxAlign::Client) << QRectF(0, 0, 718.1107, 40);
}

// Reads the rectangle from the prepared page, which gives the exact position that a text
// comparison could not. A page header needs no data set, so the report is only a page, a band and
// a memo.
void TestReportLayout::alignToBand()
{
    QFETCH(int, align);
    QFETCH(QRectF, rect);
    TfrxReport report;
    TfrxBand* band = report.AddPage(QStringLiteral("Page1"))->AddBand(TfrxBandKind::PageHeader, QStringLiteral("H"));
    band->SetBounds(0, 0, 718, 40);
    auto* memo = AddView<TfrxMemoView>(band, "TfrxMemoView", "M1", 10, 100, 20);
    memo->SetTop(5);
    memo->SetAlign(TfrxAlign(align));
    QVERIFY(report.PrepareReport());
    QCOMPARE(report.PreparedPages().size(), size_t(1));
    // Prepared positions count from the corner of the paper. Taking off the margin of 10 mm,
    // 37.7953 units, makes them fit the table.
    const QRectF r = report.PreparedPages()[0].Objects.at(0).Rect.translated(-37.7953, -37.7953);
    // The values come from products of mm and units, so they are compared with a small tolerance.
    const auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
    QVERIFY2(near(r.left(), rect.left()) && near(r.top(), rect.top()) && near(r.width(), rect.width()) &&
                 near(r.height(), rect.height()),
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height())));
}

// Checks the sizes a memo reports for itself against the metrics of its font, and then against
// what the engine makes of it.
void TestReportLayout::memoMeasures()
{
    TfrxReport report;
    TfrxBand* band = OneBandReport(report);
    auto* memo = StretchedMonoMemo(band);
    // The longer of the two lines decides the width: 6 * 13 * 1229 / 2048 is 46.81, and 4 for the
    // gaps makes 50.81.
    memo->SetText(QStringLiteral("abc\r\nabcdef"));
    // Liberation Mono advances 1229/2048 of its 13-unit height a letter;
    // six letters and twice the gap of 2.
    QVERIFY2(std::abs(memo->CalcWidth() - (6 * 13 * 1229 / 2048.0 + 4)) < 0.01, qPrintable(QString::number(memo->CalcWidth())));
    // Breaks into three lines, as the first row of wordWrap shows. The text is set before each
    // call, since CalcHeight measures what the memo holds at that moment.
    memo->SetText(QStringLiteral("aaaa bbbb cccc dddd eeee"));
    const double three = memo->CalcHeight();
    memo->SetText(QStringLiteral("aaaa"));
    const double one = memo->CalcHeight();
    // Its line is ascent 1705 plus descent 615 of 2048 units of 13, plus the line spacing 2.
    const double line = 13 * (1705 + 615) / 2048.0 + 2;
    // A line is 16.73 units high, and the further 2 come once for the memo and not for each line:
    // 18.73 for one line, 52.18 for three.
    QVERIFY2(std::abs(one - (line + 2)) < 0.05, qPrintable(QString::number(one)));
    QVERIFY2(std::abs(three - (3 * line + 2)) < 0.05, qPrintable(QString::number(three)));
    // The engine stretches the memo to the same height.
    memo->SetText(QStringLiteral("aaaa bbbb cccc dddd eeee"));
    // The band is freed from its data set, because the engine is to print the fixed text once.
    band->SetProp(QStringLiteral("RowCount"), QStringLiteral("1"));
    band->RemoveProp(QStringLiteral("DataSetName"));
    QVERIFY(report.PrepareReport());
    QCOMPARE(report.PreparedPages()[0].Objects.at(0).Rect.height(), three);
}

// Record numbers count from 0, so recNo 2 is r3.
void TestReportLayout::dataSetRange_data()
{
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("all") << 2 << int(TfrxRangeBegin::First) << int(TfrxRangeEnd::Last) << 0 << "r1\nr2\nr3\nr4\nr5";
    QTest::newRow("current record") << 2 << int(TfrxRangeBegin::Current) << int(TfrxRangeEnd::Current) << 0 << "r3";
    QTest::newRow("current to last") << 2 << int(TfrxRangeBegin::Current) << int(TfrxRangeEnd::Last) << 0
                                     << "r3\nr4\nr5";
    // A range that begins at the first record does not look at recNo, which is 2 here.
    QTest::newRow("two from the first") << 2 << int(TfrxRangeBegin::First) << int(TfrxRangeEnd::Count) << 2 << "r1\nr2";
    // Five are asked for from r4 but only two are left, so the range ends with the data.
    QTest::newRow("count beyond the end") << 3 << int(TfrxRangeBegin::Current) << int(TfrxRangeEnd::Count) << 5
                                          << "r4\nr5";
}

// Prints five records through the given range, with a footer that shows which record is current
// when the band is done.
void TestReportLayout::dataSetRange()
{
    QFETCH(int, recNo);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(int, count);
    QFETCH(QString, text);
    TfrxReport report;
    TfrxBand* band = OneBandReport(report);
    AddView<TfrxMemoView>(band, "TfrxMemoView", "M1", 0, 100, 20)->SetText(QStringLiteral("[MainDataSet.\"n\"]"));
    // The footer prints over the last record of the range.
    TfrxBand* footer = report.Pages().first()->AddBand(TfrxBandKind::Footer, QStringLiteral("F"));
    footer->SetBounds(0, 30, 718, 20);
    AddView<TfrxMemoView>(footer, "TfrxMemoView", "M2", 0, 100, 20)->SetText(QStringLiteral("end [MainDataSet.\"n\"]"));
    TfrxMemoryDataSet main(QStringLiteral("MainDataSet"), {QStringLiteral("n")});
    for (int i = 1; i <= 5; ++i)
        main.AppendRow({QStringLiteral("r%1").arg(i)});
    // Sets the record that the Current bounds refer to.
    main.SetRecNo(recNo);
    main.SetRange(TfrxRangeBegin(begin), TfrxRangeEnd(end), count);
    report.AddDataSet(&main);
    QVERIFY(report.PrepareReport());
    // The footer must repeat the last line of the range: with only the current record it reads
    // "end r3", not "end r5".
    QCOMPARE(RenderPages(report), QStringList{text + QStringLiteral("\nend ") + text.split(QLatin1Char('\n')).last()});
}


// Values come in the types a database may give them, as text or number, and the kind of the format
// decides how they are read.
void TestReportLayout::displayFormat_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("number") << QVariant(1234.5) << "fkNumeric" << "%2.2n" << "Částka 1 234,50";
    // A text that can be read as a number is formatted like one.
    QTest::newRow("number from text") << QVariant(QStringLiteral("7")) << "fkNumeric" << "%0.1f" << "Částka 7,0";
    // A value that does not fit the kind is printed as it is and raises no error.
    QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << "fkNumeric" << "%2.2n" << "Částka abc";
    // This style of format is not applied; the number comes out as it would without any.
    QTest::newRow("picture format left alone") << QVariant(1234.5) << "fkNumeric" << "#,##0.00" << "Částka 1234,5";
    // The kind fkText switches the format off, although one is given.
    QTest::newRow("plain") << QVariant(1234.5) << "fkText" << "%2.2n" << "Částka 1234,5";
    QTest::newRow("date from SQLite text") << QVariant(QStringLiteral("2026-03-05 00:00:00")) << "fkDateTime"
                                           << "dd.mm.yyyy" << "Částka 05.03.2026";
    // The whole part counts days and the half is noon, hence 12:00. In the format mm is the month,
    // so minutes are written nn.
    QTest::newRow("date as number") << QVariant(46086.5) << "fkDateTime" << "d. m. yyyy hh:nn" << "Částka 5. 3. 2026 12:00";
    // The word for false stands first in the format and the word for true second, and the number 1
    // counts as true.
    QTest::newRow("true") << QVariant(1) << "fkBoolean" << "Ne,Ano" << "Částka Ano";
    QTest::newRow("false") << QVariant(false) << "fkBoolean" << "Ne,Ano" << "Částka Ne";
    // Null prints nothing, not zero. The blank after the word is lost in PdfPages, which trims
    // each line.
    QTest::newRow("null") << QVariant() << "fkNumeric" << "%2.2n" << "Částka";
}

// The field stands behind a fixed word, which shows that the format touches the value alone and
// not the text around it.
void TestReportLayout::displayFormat()
{
    QFETCH(QVariant, value);
    QFETCH(QString, kind);
    QFETCH(QString, format);
    QFETCH(QString, text);
    TfrxReport report;
    TfrxBand* band = OneBandReport(report);
    auto* memo = AddView<TfrxMemoView>(band, "TfrxMemoView", "M1", 0, 300, 20);
    memo->SetText(QStringLiteral("Částka [MainDataSet.\"v\"]"));
    memo->SetDisplayFormat(kind, format);
    TfrxMemoryDataSet main(QStringLiteral("MainDataSet"), {QStringLiteral("v")});
    main.AppendRow({value});
    report.AddDataSet(&main);
    QVERIFY(report.PrepareReport());
    QCOMPARE(RenderPages(report), QStringList{text});
}

// QTEST_MAIN makes the application object that the tests need for applicationDirPath and for
// drawing. The class with Q_OBJECT is in this source file, so its moc output is included after it.
QTEST_MAIN(TestReportLayout)
#include "tst_report_layout.moc"
