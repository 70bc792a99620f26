/*
 * Checks report scripting end to end: small reports are built in memory, given a script and event
 * procedures, prepared, and compared with the text, objects or errors that come out. Most cases go
 * through ListReport, whose three rows make every expected page easy to work out by hand. The
 * script environment is process-wide and is filled once in initTestCase, so later cases rely on
 * the helper functions published there. The expected texts show both what a handler changed and
 * when it ran, since a wrong order moves or drops a line. Cases that install a dialog service or
 * register an object withdraw it before their first assertion, because a failed assertion leaves
 * the function at once.
 */
#include "ReportTestUtil.h"

#include "foundation/Picture.h"
#include "platform/data/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportExport.h"
#include "platform/report/data/ReportDataComponents.h"
#include "platform/report/script/ReportScript.h"
#include "platform/script/forms/fsFormsRTTI.h"
#include "platform/script/fsScript.h"
#include "platform/script/fsWellKnownObjects.h"
#include "platform/ui/DialogService.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace reporttest;

namespace {

// Builds the expected text of one page, each printed line separated by a newline; Lines({
// "Seznam", "1" }) gives "Seznam\n1".
QString Lines(std::initializer_list<QString> lines)
{
    return QStringList(lines).join(QLatin1Char('\n'));
}

// The name matters as much as the position: scripts, On() and FindObject all reach the band by it.
TfrxBand* AddBand(TfrxReportPage* page, TfrxBandKind kind, const QString& name, double top, double height = 20)
{
    TfrxBand* b = page->AddBand(kind, name);
    b->SetBounds(0, top, 718, height);
    return b;
}

// The text is stored as given, brackets included; expressions in it are worked out during
// preparation. The memo sits at the top of its band, 200 wide and 20 high, until the caller
// changes it.
TfrxMemoView* AddMemo(TfrxBand* band, const QString& name, double left, const QString& text)
{
    auto* m = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
    m->SetName(name);
    m->SetBounds(left, 0, 200, 20);
    m->SetText(text);
    return m;
}

// A list of n(1..3): a title T with memo TM, a data band MasterData1 with
// memos M1 ("[MainDataSet."n"]") and M2, a child band Child1 with memo C1
// attached to nothing.
struct ListReport {
    // The constructor hands the report the address of Data, so a ListReport has to stay where it
    // was built; threads() therefore keeps its instances behind pointers.
    TfrxReport Report;
    // The data set answers to two names: MainDataSet in field references such as <MainDataSet."n">
    // and in Report.GetDataSet, and the component name set in the constructor, frxDBdataSet, as an
    // identifier in the script.
    TfrxMemoryDataSet Data { QStringLiteral("MainDataSet"), { QStringLiteral("n") } };
    TfrxBand* Title = nullptr;
    TfrxBand* Band = nullptr;
    TfrxBand* Child = nullptr;

    // An empty titleText falls back to "Seznam", so a test cannot ask for a blank title this way.
    // An empty m2Text means M2 is not created at all, and a script that names M2 needs a text for
    // it.
    explicit ListReport(const QString& script, const QString& titleText = {}, const QString& m2Text = {})
    {
        TfrxReportPage* page = Report.AddPage(QStringLiteral("Page1"));
        Title = AddBand(page, TfrxBandKind::ReportTitle, QStringLiteral("T"), 0);
        AddMemo(Title, QStringLiteral("TM"), 0, titleText.isEmpty() ? QStringLiteral("Seznam") : titleText);
        Band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 40);
        Band->SetDataSet(QStringLiteral("MainDataSet"));
        AddMemo(Band, QStringLiteral("M1"), 0, QStringLiteral("[MainDataSet.\"n\"]"));
        if (!m2Text.isEmpty())
            AddMemo(Band, QStringLiteral("M2"), 250, m2Text);
        // Its text "Dodatek" is expected only in cases whose script calls Engine.ShowBand(Child1),
        // so its presence and place on the page tell when that call ran.
        Child = AddBand(page, TfrxBandKind::Child, QStringLiteral("Child1"), 80);
        AddMemo(Child, QStringLiteral("C1"), 0, QStringLiteral("Dodatek"));
        Report.SetProp(QStringLiteral("ScriptText.Text"), script);
        Data.SetName(QStringLiteral("frxDBdataSet"));
        for (int i = 1; i <= 3; ++i)
            Data.AppendRow({ i });
        Report.AddDataSet(&Data);
    }

    // The report itself is addressed by the word "Report", everything else by its component name.
    // An unknown object is recorded as a test failure, but the check returns only from this
    // helper, so the calling test runs on.
    void On(const QString& object, const QString& event, const QString& procedure)
    {
        TfrxComponent* c = object == QLatin1String("Report") ? &Report : Report.FindObject(object);
        QVERIFY2(c, qPrintable(object));
        c->SetProp(event, procedure);
    }
};

// A failed preparation is logged and the pages are rendered all the same, so the caller sees the
// failure as a mismatch in its page comparison, with the reason in the test log.
QStringList Prepared(TfrxReport& report)
{
    if (!report.PrepareReport())
        qWarning("%s", qPrintable(report.Errors().join(QLatin1Char('\n'))));
    return RenderPages(report);
}

// The report that the script procedure TestCancel terminates. It has to be set before preparing
// any report whose script calls TestCancel, since the pointer is used without a check.
TfrxReport* g_stopped = nullptr;

// What a memo holding text prints in a one-row data band over T, or the
// preparation's first error.
QString PrintedOrError(const QString& text)
{
    TfrxReport report;
    TfrxMemoryDataSet data { QStringLiteral("T"),
        { QStringLiteral("castka"), QStringLiteral("cena"), QStringLiteral("pocet"), QStringLiteral("prazdne"),
            QStringLiteral("datum"), QStringLiteral("jmeno"), QStringLiteral("nula") } };
    // The values are picked for evaluation edge cases: 0.1 has no exact binary form, 7 is an
    // integer, prazdne is a null that still has the type double, the name contains a quote
    // character, and nula serves as a divisor.
    data.AppendRow({ 0.1, 12.35, 7, QVariant(QMetaType(QMetaType::Double)), QDate(2024, 3, 1),
        QStringLiteral("O'Brien"), 0 });
    report.AddDataSet(&data);
    TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
    TfrxBand* band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 0);
    band->SetDataSet(QStringLiteral("T"));
    // Widened from the helper's 200 to 700 so that long results have room.
    AddMemo(band, QStringLiteral("M1"), 0, text)->SetBounds(0, 0, 700, 20);
    // The script does nothing itself, which leaves the memo's expression as the only thing that
    // can fail or print.
    report.SetProp(QStringLiteral("ScriptText.Text"), QStringLiteral("begin\nend."));
    // The "error: " prefix is what the caller uses to tell a failure from printed text; only the
    // first error is kept.
    if (!report.PrepareReport())
        return QStringLiteral("error: ") + report.Errors().value(0);
    const QStringList pages = RenderPages(report);
    return pages.value(0);
}

} // namespace

// Test slots with a matching _data slot run once per row of it; the others run once. The temporary
// directory holds the SQLite file of the query test and is removed with the object.
class TestReportScripting : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Runs once before the other slots. What it adds to the global unit stays for the whole
    // process, and it is all in place before threads() prepares reports in parallel.
    void initTestCase()
    {
        registerReportDataClasses();
        // Has to come before the FindClass call below, whose result is used straight away to add a
        // method to a published report class.
        FrxInstallReportScript();
        fsRegisterFormClasses(fsGlobalUnit());
        // What the preview's Cancel does while a handler runs.
        fsGlobalUnit().AddMethod(QStringLiteral("procedure TestCancel"), [](TfsMethodHelper&) {
            g_stopped->SetTerminated(true);
            return TfsVariant();
        });
        // A function module of the program, in the global unit.
        // Hands its argument back as the script computed it: an expression
        // wrapped in it is evaluated by the script alone.
        fsGlobalUnit().AddMethod(QStringLiteral("function TestSame(X: Variant): Variant"),
            [](TfsMethodHelper& h) { return h.GetVParam(0); });
        // Takes its argument as an integer, so TestTriple(2) is 6; the "function of the global
        // unit" row calls it both from the script and from a memo.
        fsGlobalUnit().AddMethod(QStringLiteral("function TestTriple(X: Integer): Integer"),
            [](TfsMethodHelper& h) { return TfsVariant(h.GetVParam(0).toInt() * 3); });
        // A member a program adds to the report's data sources.
        fsGlobalUnit()
            .FindClass(QStringLiteral("TfrxDBDataset"))
            ->AddMethod(QStringLiteral("function FieldCount: Integer"), [](TfsMethodHelper& h) {
                return TfsVariant(qint64(h.InstanceAs<TfrxDataSet>()->FieldNames().size()));
            });
        // Returns -1 when there is no query, which keeps that case apart from an opened query with
        // no rows, which gives 0.
        fsGlobalUnit().AddMethod(
            QStringLiteral("function TestRowCount(Q: TfrxADOQuery): Integer"), [](TfsMethodHelper& h) {
                TADOQuery* q = FrxScriptQuery(h, 0);
                return TfsVariant(qint64(q ? q->RecordCount() : -1));
            });
        QVERIFY(m_dir.isValid());
    }


    // The engine evaluates simple expressions itself; wherever it does, it
    // must print what the script would.
    void ownEvaluationAgreesWithTheScript_data()
    {
        // The cases mix numbers, text, dates, nulls and booleans with each operator, because
        // conversions between types are where two evaluators are likeliest to differ.
        QTest::addColumn<QString>("expression");
        const char* const rows[] = {
            "<T.\"castka\"> * 3",
            "<T.\"castka\"> + <T.\"cena\">",
            "<T.\"cena\"> * <T.\"pocet\">",
            "<T.\"pocet\"> / 2",
            "<T.\"pocet\"> * 2 - 1",
            "-<T.\"pocet\">",
            "7 / 2",
            "1.5 * 3",
            "10 / 4 * 2",
            "(<T.\"pocet\"> + 1) * <T.\"castka\">",
            "<T.\"prazdne\">",
            "<T.\"prazdne\"> + 1",
            "<T.\"prazdne\"> * <T.\"cena\">",
            "<T.\"datum\">",
            "<T.\"datum\"> + 1",
            "<T.\"datum\"> - 1.5",
            "<T.\"jmeno\">",
            "'Pan ' + <T.\"jmeno\">",
            "'It''s ' + 'ok'",
            "<T.\"jmeno\"> + <T.\"pocet\">",
            "<T.\"pocet\"> + <T.\"jmeno\">",
            "'n=' + <T.\"pocet\">",
            "<T.\"pocet\"> + '5'",
            "<T.\"jmeno\"> * 2",
            "<T.\"jmeno\"> - 1",
            "'2' * <T.\"pocet\">",
            "-'5'",
            "-<T.\"jmeno\">",
            "'a' - 'b'",
            "<T.\"jmeno\"> + <T.\"prazdne\">",
            "'5' + 1",
            "1 + '5'",
            "'2' * 3",
            "True",
            "True + 1",
            "Null",
            "12345678901 * 1000",
            "0.1 + 0.2",
            "1 / 3",
            "<T.\"cena\"> / <T.\"nula\">",
        };
        // The expression doubles as the row's name, so a failing case shows its expression in the
        // log.
        for (const char* row : rows)
            QTest::newRow(row) << QString::fromUtf8(row);
    }

    // Prints the same expression twice, once wrapped and once bare. "7 / 2" becomes "[TestSame(7 /
    // 2)]", which the script has to compute, and "[7 / 2]", which the engine may compute itself;
    // the two texts must match exactly. No expected value is written down, as the script's answer
    // is the reference.
    void ownEvaluationAgreesWithTheScript()
    {
        QFETCH(QString, expression);
        const QString byScript = PrintedOrError(QStringLiteral("[TestSame(%1)]").arg(expression));
        const QString byEngine = PrintedOrError(QStringLiteral("[%1]").arg(expression));
        // Failures are compared by their presence only: the texts name
        // different evaluators.
        if (byScript.startsWith(QLatin1String("error: ")) || byEngine.startsWith(QLatin1String("error: ")))
            QCOMPARE(byEngine.startsWith(QLatin1String("error: ")), byScript.startsWith(QLatin1String("error: ")));
        else
            QCOMPARE(byEngine, byScript);
    }

    void handlers_data()
    {
        QTest::addColumn<QString>("script");
        // A flat list read in threes, so a row may attach several events; an empty list attaches
        // none.
        QTest::addColumn<QStringList>("events"); // object, event, procedure
        QTest::addColumn<QString>("m2");
        QTest::addColumn<QString>("printed");
        // The handler assigns Visible for every row, not just for row 2. That is what brings M2
        // back on row 3 after it was hidden.
        QTest::newRow("memo hidden by a field")
            << "procedure M2Before(Sender: TfrxComponent);\nbegin\n  M2.Visible := <MainDataSet.\"n\"> <> 2;\nend;\n"
               "begin\nend."
            << QStringList { "M2", "OnBeforePrint", "M2Before" } << "x" << Lines({ "Seznam", "1 x", "2", "3 x" });
        // Hiding the band from its own OnBeforePrint drops the whole row 2, yet the event still
        // runs for row 3 and shows the band again.
        QTest::newRow("band hidden by a field")
            << "procedure BandBefore(Sender: TfrxComponent);\nbegin\n  MasterData1.Visible := "
               "<MainDataSet.\"n\"> <> 2;\nend;\nbegin\nend."
            << QStringList { "MasterData1", "OnBeforePrint", "BandBefore" } << "" << Lines({ "Seznam", "1", "3" });
        QTest::newRow("field read in the script")
            << "procedure M1Before(Sender: TfrxComponent);\nbegin\n  M1.Text := 'n=' + "
               "IntToStr(<MainDataSet.\"n\"> * 10);\nend;\nbegin\nend."
            << QStringList { "M1", "OnBeforePrint", "M1Before" } << "" << Lines({ "Seznam", "n=10", "n=20", "n=30" });
        // Line# counts the data rows 1 to 3 while Page# stays 1, as everything fits on one page.
        QTest::newRow("line and page numbers in the script")
            << "procedure M1Before(Sender: TfrxComponent);\nbegin\n  M1.Text := IntToStr(<Line#>) + '/' + "
               "IntToStr(<Page#>);\nend;\nbegin\nend."
            << QStringList { "M1", "OnBeforePrint", "M1Before" } << "" << Lines({ "Seznam", "1/1", "2/1", "3/1" });
        // The child band is shown as soon as the title has printed, so "Dodatek" stands between
        // the title and the first data row.
        QTest::newRow("child band shown by the engine")
            << "procedure TitleAfter(Sender: TfrxComponent);\nbegin\n  Engine.ShowBand(Child1);\nend;\nbegin\nend."
            << QStringList { "T", "OnAfterPrint", "TitleAfter" } << "" << Lines({ "Seznam", "Dodatek", "1", "2", "3" });
        // Set receives an expression: the tripled quotes make the value 'Jan' with its quotes,
        // which evaluates to Jan. Report.Variables takes the 7 as a plain value.
        QTest::newRow("Set and Report.Variables")
            << "begin\n  Set('Jmeno', '''Jan''');\n  Report.Variables['Pocet'] := 7;\nend." << QStringList {}
            << "[Jmeno] [Pocet]" << Lines({ "Seznam", "1 Jan 7", "2 Jan 7", "3 Jan 7" });
        QTest::newRow("memo calls a function of the script")
            << "function Twice(X: Integer): Integer;\nbegin\n  Result := X * 2;\nend;\nbegin\nend." << QStringList {}
            << "[Twice(<MainDataSet.\"n\">)]" << Lines({ "Seznam", "1 2", "2 4", "3 6" });
        // Reading M1.Text from another memo gives the template text with its brackets, not the
        // number M1 prints on that row.
        QTest::newRow("memo prints another memo's text")
            << "begin\nend." << QStringList {} << "[M1.Text]"
            << Lines({ "Seznam", "1 [MainDataSet.\"n\"]", "2 [MainDataSet.\"n\"]", "3 [MainDataSet.\"n\"]" });
        // K is computed in the main block, so it is 6 on each row, while the memo's own call
        // follows the field: 3, 6, 9.
        QTest::newRow("function of the global unit")
            << "var K: Integer;\nbegin\n  K := TestTriple(2);\nend." << QStringList {}
            << "[TestTriple(<MainDataSet.\"n\">)];[K]" << Lines({ "Seznam", "1 3;6", "2 6;6", "3 9;6" });
        // With OnManualBuild the script decides what the page holds: the title still prints, but
        // no data row appears, only the two bands shown by hand.
        QTest::newRow("page built by the script")
            << "procedure Build(Sender: TfrxComponent);\nbegin\n  Engine.ShowBand(Child1);\n  "
               "Engine.ShowBand(Child1);\n"
               "end;\nbegin\nend."
            << QStringList { "Page1", "OnManualBuild", "Build" } << "" << Lines({ "Seznam", "Dodatek", "Dodatek" });
        // The text changes only if Frame.Typ reads back as 15, so the printed word proves both the
        // write and the read through the nested object.
        QTest::newRow("nested property")
            << "procedure M1Before(Sender: TfrxComponent);\nbegin\n  M1.Frame.Typ := 15;\n  if M1.Frame.Typ = 15 "
               "then M1.Text := 'ramecek';\nend;\nbegin\nend."
            << QStringList { "M1", "OnBeforePrint", "M1Before" } << ""
            << Lines({ "Seznam", "ramecek", "ramecek", "ramecek" });
    }

    // Attaches the row's events in complete triples; a leftover of one or two strings would be
    // ignored by the loop condition. The expected list has a single entry, so a second page would
    // fail the case too.
    void handlers()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, events);
        QFETCH(QString, m2);
        QFETCH(QString, printed);
        ListReport r(script, {}, m2);
        for (int i = 0; i + 2 < events.size(); i += 3)
            r.On(events[i], events[i + 1], events[i + 2]);
        QCOMPARE(Prepared(r.Report), QStringList { printed });
        QVERIFY(r.Report.Errors().isEmpty());
    }

    // Follows a colour set in OnAfterData from the prepared objects to the rendered image, then
    // checks that the template kept none of it.
    void afterDataRecolours()
    {
        ListReport r(QStringLiteral("procedure Colour(Sender: TfrxComponent);\nbegin\n  if <MainDataSet.\"n\"> = 2 "
                                    "then M1.Color := clRed else M1.Color := clNone;\nend;\nbegin\nend."));
        r.On(QStringLiteral("M1"), QStringLiteral("OnAfterData"), QStringLiteral("Colour"));
        QVERIFY2(r.Report.PrepareReport(), qPrintable(r.Report.Errors().join(QLatin1Char('\n'))));
        QList<QColor> fills;
        // Picks out the three M1 cells by their text: one line of one character matches "1", "2"
        // and "3" but not "Seznam".
        for (const TfrxPreparedObject& o : r.Report.PreparedPages().at(0).Objects)
            if (o.Lines.size() == 1 && o.Lines[0].Text.size() == 1)
                fills << o.Fill;
        // clNone arrives as an invalid QColor, meaning no fill, so only the middle row carries a
        // colour.
        QCOMPARE(fills, (QList<QColor> { QColor(), QColor(Qt::red), QColor() }));
        // The page image shows the red cell: a band of red 20 units high (20 pixels at 96 dpi).
        const QImage image = FrxRenderPage(r.Report, 0, 96);
        int redRows = 0;
        // Walks down a single pixel column a tenth of the way across, which has to cross M1; the
        // count of red pixels is then the height of the filled cell.
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(image.width() / 10, y) == QColor(Qt::red))
                ++redRows;
        QVERIFY2(redRows >= 18 && redRows <= 21, qPrintable(QString::number(redRows)));
        // The script assigned Color on the template's own object, so the property must be gone
        // again once the preparation has ended.
        TfrxMemoView* m1 = static_cast<TfrxMemoView*>(r.Report.FindObject(QStringLiteral("M1")));
        QVERIFY(!m1->HasProp(QStringLiteral("Color")));
    }

    // Each stage appends one letter to a script variable. MSBBBE means the main block first, then
    // OnStartReport, one OnBeforePrint per row, and OnStopReport last.
    void eventOrder()
    {
        ListReport r(QStringLiteral("var Log: String;\n"
                                    "procedure Start(Sender: TfrxComponent); begin Log := Log + 'S'; end;\n"
                                    "procedure Band(Sender: TfrxComponent); begin Log := Log + 'B'; end;\n"
                                    "procedure Stop(Sender: TfrxComponent); begin Log := Log + 'E'; end;\n"
                                    "begin\n  Log := Log + 'M';\nend."));
        r.On(QStringLiteral("Report"), QStringLiteral("OnStartReport"), QStringLiteral("Start"));
        r.On(QStringLiteral("MasterData1"), QStringLiteral("OnBeforePrint"), QStringLiteral("Band"));
        r.On(QStringLiteral("Report"), QStringLiteral("OnStopReport"), QStringLiteral("Stop"));
        QVERIFY(r.Report.PrepareReport());
        // Script variables can still be read here because the script lives on until the report is
        // prepared again.
        QCOMPARE(FrxReportScript(r.Report)->GetVariable(QStringLiteral("Log")).toString(), QStringLiteral("MSBBBE"));
    }

    // The title prints before any row, so its total can only come from an earlier pass. The first
    // pass adds 1 + 2 + 3 = 6, the variable survives into the final pass, and the FinalPass test
    // keeps the rows from being added a second time.
    void doublePassTotal()
    {
        ListReport r(QStringLiteral("var Total: Integer;\n"
                                    "procedure Band(Sender: TfrxComponent);\nbegin\n  if not Engine.FinalPass then "
                                    "Total := Total + <MainDataSet.\"n\">;\nend;\nbegin\nend."),
            QStringLiteral("Celkem [Total]"));
        r.Report.SetBoolProp(QStringLiteral("EngineOptions.DoublePass"), true);
        r.On(QStringLiteral("MasterData1"), QStringLiteral("OnBeforePrint"), QStringLiteral("Band"));
        QCOMPARE(Prepared(r.Report), QStringList { Lines({ "Celkem 6", "1", "2", "3" }) });
    }

    void failures_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("error"); // a pattern
        QTest::newRow("compile error") << "var X: Integer;\nbegin\n  X := ;\nend."
                                       << ""
                                       << "^Chyba ve skriptu sestavy: .+ na 3:\\d+$";
        QTest::newRow("division by zero in a handler")
            << "var Z: Integer;\nprocedure Band(Sender: TfrxComponent);\nbegin\n  Z := 1 div Z;\nend;\nbegin\nend."
            << "Band"
            << "^Chyba ve skriptu sestavy: .+ na 4:\\d+$";
        // There is no script position to report here, so the message names the object that holds
        // the event and the procedure it asked for.
        QTest::newRow("event names a missing procedure") << "begin\nend."
                                                         << "Missing"
                                                         << "^MasterData1: ve skriptu sestavy chybí procedura Missing$";
    }

    // Expects exactly one error even though the band has three rows, so a failure must end the
    // preparation instead of being repeated for each row.
    void failures()
    {
        QFETCH(QString, script);
        QFETCH(QString, procedure);
        QFETCH(QString, error);
        ListReport r(script);
        if (!procedure.isEmpty())
            r.On(QStringLiteral("MasterData1"), QStringLiteral("OnBeforePrint"), procedure);
        QVERIFY(!r.Report.PrepareReport());
        QCOMPARE(r.Report.Errors().size(), 1);
        QVERIFY2(
            QRegularExpression(error).match(r.Report.Errors().at(0)).hasMatch(), qPrintable(r.Report.Errors().at(0)));
    }

    // The main block walks the data set to its end before the engine prints from it, and all three
    // rows must still appear. The title collects "123" from the loop, 3 from RecordCount and 1
    // from FieldCount, the method added in initTestCase.
    void dataSetsInScript()
    {
        ListReport r(QStringLiteral("var S, G: String; C: Integer;\nbegin\n"
                                    "  frxDBdataSet.First;\n"
                                    "  while not frxDBdataSet.Eof do begin\n"
                                    "    S := S + IntToStr(frxDBdataSet.Value['n']);\n"
                                    "    frxDBdataSet.Next;\n"
                                    "  end;\n"
                                    "  G := IntToStr(Report.GetDataSet('MainDataSet').RecordCount);\n"
                                    "  C := frxDBdataSet.FieldCount;\n"
                                    "end."),
            QStringLiteral("[S] [G] [C]"));
        QCOMPARE(Prepared(r.Report), QStringList { Lines({ "123 3 1", "1", "2", "3" }) });
    }

    void ownQueryAndConnection()
    {
        // Declared before the report, so it is destroyed after it; the report borrows this
        // connection twice below.
        TADOConnection conn;
        conn.setConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=%1").arg(m_dir.filePath(QStringLiteral("q.db"))));
        conn.Open();
        conn.Execute(QStringLiteral("create table osoba(id integer primary key, jmeno varchar(40))"));
        conn.Execute(QStringLiteral("insert into osoba values (1, 'Novák'), (2, 'Svoboda')"));
        ListReport r(QStringLiteral("var N: Integer; J: String; Q: TADOQuery;\nbegin\n"
                                    "  N := TestRowCount(ADOQuery1);\n"
                                    "  Q := TADOQuery.Create(nil);\n"
                                    "  Q.Connection := connection;\n"
                                    "  Q.SQL.Text := 'select jmeno from osoba where id = 2';\n"
                                    "  Q.Open;\n"
                                    "  J := Q.FieldByName('jmeno').AsString;\n"
                                    "  Q.Free;\n"
                                    "end."),
            QStringLiteral("[N] [J]"));
        // The template's own query, left closed here: TestRowCount gets its rows through
        // FrxScriptQuery, which opens it. The script knows it by its component name ADOQuery1, not
        // by its UserName.
        auto* q = static_cast<TfrxADOQuery*>(r.Report.AddChild(CreateFrxComponent(QStringLiteral("TfrxADOQuery"))));
        q->SetName(QStringLiteral("ADOQuery1"));
        q->SetProp(QStringLiteral("UserName"), QStringLiteral("Osoby"));
        q->SetSQL(QStringLiteral("select jmeno from osoba"));
        // The two calls serve different queries. The default database is what ADOQuery1 opens on,
        // giving N = 2; the lent connection is the script's `connection`, used by the TADOQuery it
        // creates itself, giving J = Svoboda.
        FrxSetDefaultDatabase(r.Report, &conn);
        FrxLendConnection(r.Report, &conn);
        QCOMPARE(Prepared(r.Report), QStringList { Lines({ "2 Svoboda", "1", "2", "3" }) });
        // An empty lender takes the loan back while the connection still exists.
        FrxSetScriptLender(r.Report, {});
    }

    void wellKnownLogo_data()
    {
        QTest::addColumn<bool>("forged");
        QTest::newRow("logo") << false;
        QTest::newRow("forged number") << true;
    }

    // A registered object travels to the script as a number in a report variable, and the cast
    // TPicture(...) turns it back into the object. A number that was not handed out must end the
    // preparation with an error instead of being used as an object.
    void wellKnownLogo()
    {
        QFETCH(bool, forged);
        TPicture logo;
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::blue);
        logo.setImage(image, pkBitmap);
        const qint64 handle
            = TfsWellKnownObjects::Register(QStringLiteral("COMPANY_LOGO_POINTER"), &logo, QStringLiteral("TPicture"));
        ListReport r(
            QStringLiteral("procedure TitleBefore(Sender: TfrxComponent);\nbegin\n"
                           "  Picture1.Picture.Assign(TPicture(<I_COMPANY_LOGO_POINTER>));\nend;\nbegin\nend."));
        auto* pic = static_cast<TfrxView*>(r.Title->AddChild(CreateFrxComponent(QStringLiteral("TfrxPictureView"))));
        pic->SetName(QStringLiteral("Picture1"));
        pic->SetBounds(300, 0, 40, 20);
        r.On(QStringLiteral("T"), QStringLiteral("OnBeforePrint"), QStringLiteral("TitleBefore"));
        // The number is passed as text. The forged row adds 7 to it, so it no longer matches the
        // registration.
        r.Report.SetVariable(QStringLiteral("I_COMPANY_LOGO_POINTER"), QString::number(forged ? handle + 7 : handle));
        const bool ok = r.Report.PrepareReport();
        // Withdrawn before any assertion, since a failed one returns at once and would leave the
        // registry pointing at a local picture.
        TfsWellKnownObjects::Unregister(QStringLiteral("COMPANY_LOGO_POINTER"));
        if (forged) {
            QVERIFY(!ok);
            QCOMPARE(r.Report.Errors().size(), 1);
            QVERIFY2(r.Report.Errors().at(0).contains(QStringLiteral("Neplatný odkaz na objekt")),
                qPrintable(r.Report.Errors().at(0)));
            return;
        }
        QVERIFY2(ok, qPrintable(r.Report.Errors().join(QLatin1Char('\n'))));
        // Size and colour are both compared, which shows that the registered bitmap itself reached
        // the prepared page.
        bool drawn = false;
        for (const TfrxPreparedObject& o : r.Report.PreparedPages().at(0).Objects)
            if (o.ObjectKind == TfrxPreparedObject::Kind::Picture)
                drawn = o.Image.size() == QSize(40, 20) && o.Image.pixelColor(5, 5) == QColor(Qt::blue);
        QVERIFY(drawn);
        // Nothing of it stays with the template.
        QVERIFY(static_cast<TfrxPictureView*>(pic)->ScriptImage.isNull());
    }

    // Within one preparation the changes add up, from "a!" to "a!!!", as each row reads the text
    // the previous one left. The second preparation must start from "a" again, and the saved
    // template must be byte for byte the same despite the changed text and height.
    void preparedTwiceAlike()
    {
        ListReport r(QStringLiteral("procedure M1Before(Sender: TfrxComponent);\nbegin\n  M1.Text := M1.Text + '!';\n"
                                    "  MasterData1.Height := 30;\nend;\nbegin\nend."));
        r.Report.FindObject(QStringLiteral("M1"))->SetProp(QStringLiteral("Text"), QStringLiteral("a"));
        r.On(QStringLiteral("M1"), QStringLiteral("OnBeforePrint"), QStringLiteral("M1Before"));
        // Taken after the event is attached but before the first preparation, so any difference
        // later comes from preparing.
        const QByteArray saved = r.Report.SaveToData();
        const QStringList first = Prepared(r.Report);
        QCOMPARE(first, QStringList { Lines({ "Seznam", "a!", "a!!", "a!!!" }) });
        QCOMPARE(Prepared(r.Report), first);
        QCOMPARE(r.Report.SaveToData(), saved);
    }

    void messageOnGuiThread()
    {
        auto dialogs = std::make_shared<TScriptedDialogService>();
        // The answer is set up before the preparation, because ShowMessage asks for it while the
        // script's main block is running.
        dialogs->answerMessage(mrOk);
        SetDialogService(dialogs);
        ListReport r(QStringLiteral("begin\n  ShowMessage('Ahoj');\nend."));
        const bool ok = r.Report.PrepareReport();
        // Reset before the checks, so that a failed one does not leave the scripted service to
        // later tests.
        SetDialogService(nullptr);
        QVERIFY(ok);
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].text, QStringLiteral("Ahoj"));
    }

    void windowsOffGuiThread_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("message") << "begin\n  ShowMessage('Ahoj');\nend.";
        // The form is only created, not shown; that alone must be refused away from the main
        // thread.
        QTest::newRow("form") << "var F: TForm;\nbegin\n  F := TForm.Create(nil);\n  F.Free;\nend.";
    }

    // Prepares the report on a worker thread with the widget dialog service installed. Both
    // scripts must fail with the same single message, without a window being opened.
    void windowsOffGuiThread()
    {
        QFETCH(QString, script);
        SetDialogService(std::make_shared<TWidgetDialogService>());
        ListReport r(script);
        // Starts as true so that the check below passes only if the worker really ran and reported
        // a failure.
        bool ok = true;
        std::unique_ptr<QThread> worker(QThread::create([&] { ok = r.Report.PrepareReport(); }));
        worker->start();
        // The worker writes to locals of this function by reference, so it has to finish before
        // they are read or go out of scope.
        worker->wait();
        SetDialogService(nullptr);
        QVERIFY(!ok);
        QCOMPARE(r.Report.Errors(),
            QStringList { QStringLiteral("Okno nelze otevřít mimo hlavní vlákno programu: sestavy a skripty "
                                         "zpracovávané na pozadí nesmějí zobrazovat zprávy, dialogy ani formuláře.") });
    }

    // The handler loops without end and can stop only because TestCancel marks the report as
    // terminated on its first call. Were that flag ignored while a handler runs, this test would
    // hang, not fail.
    void cancelStopsHandler()
    {
        ListReport r(QStringLiteral("procedure Band(Sender: TfrxComponent);\nbegin\n  while True do TestCancel;\nend;\n"
                                    "begin\nend."));
        r.On(QStringLiteral("MasterData1"), QStringLiteral("OnBeforePrint"), QStringLiteral("Band"));
        g_stopped = &r.Report;
        QVERIFY(!r.Report.PrepareReport());
        QVERIFY(r.Report.Terminated());
    }

    // Prepares four reports at once, each with its own value in an equally named script variable,
    // to show that running scripts do not share variables. Thread 3 must print "3;30" and nothing
    // from its neighbours.
    void threads()
    {
        constexpr int kThreads = 4;
        std::vector<std::unique_ptr<ListReport>> reports;
        // Sized up front: each thread writes only its own element, and the vector must not be
        // reallocated meanwhile.
        std::vector<QStringList> pages(kThreads);
        for (int t = 0; t < kThreads; ++t)
            reports.push_back(std::make_unique<ListReport>(
                QStringLiteral("var Mine: Integer;\nbegin\n  Mine := %1;\n  Set('Vlakno', Mine);\nend.").arg(t),
                QStringLiteral("[Vlakno];[Mine * 10]")));
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back(QThread::create([&, t] {
                // Each successful round overwrites the last, so the comparison sees the pages of
                // the latest one; if none succeeds, the list stays empty and the comparison fails.
                for (int round = 0; round < 5; ++round)
                    if (reports[size_t(t)]->Report.PrepareReport())
                        pages[size_t(t)] = RenderPages(reports[size_t(t)]->Report);
            }));
        // All threads are started before any is waited for; joining them one by one here would run
        // the reports in turn.
        for (auto& th : threads)
            th->start();
        for (auto& th : threads)
            th->wait();
        // Compared on the main thread once every worker has finished, so no locking is needed to
        // read the results.
        for (int t = 0; t < kThreads; ++t)
            QCOMPARE(
                pages[size_t(t)], QStringList { Lines({ QStringLiteral("%1;%2").arg(t).arg(t * 10), "1", "2", "3" }) });
    }
};

// Supplies main() with the Qt application object and makes this the GUI thread, which the dialog
// tests depend on. The moc include follows because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestReportScripting)
#include "tst_report_scripting.moc"
