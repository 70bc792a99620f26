/*
 * Checks that memo expressions in a report can be worked out by the script engine, and what
 * remains when one fails. Each test builds a small report in memory, installs a hook that passes
 * expression text to fsEvaluate, prepares the report and compares the text of the rendered pages.
 * The hook has to be in place before PrepareReport, which is where the expressions are evaluated.
 */
#include "ReportTestUtil.h"

#include "platform/report/Report.h"
#include "platform/report/ReportDataSet.h"
#include "platform/script/fsExpression.h"

#include <QDate>
#include <QTest>

using namespace reporttest;

// Expressions beyond the engine's own go through its hook to the script
// engine's expression mode, as the report generators wire it.
class TestReportScript : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hookToScriptEngine_data()
    {
        // Qt Test runs hookToScriptEngine once per row added here. The expected texts follow from
        // the one record that test appends: 1.5 > 2 is false, for example, so the condition row
        // prints its third argument.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("printed");
        QTest::newRow("function of a field") << "[AnsiUpperCase(<MainDataSet.\"jmeno\">)]" << "NOVÁK";
        QTest::newRow("condition") << "[IIF(<MainDataSet.\"castka\"> > 2, 'více', 'méně')]" << "méně";
        QTest::newRow("format of a sum")
            << "[FormatFloat('0.00', SUM(<MainDataSet.\"castka\">, MasterData1))]" << "1,50";
        QTest::newRow("currency") << "[NumberToCurrencyStr(<MainDataSet.\"castka\">)]" << "1,50 Kč";
        QTest::newRow("quoted text value") << "[QuotedStr(<MainDataSet.\"prezdivka\">)]" << "'O''Neil'";
        // The pattern has no time part, so adding <TIME> must not change the printed date.
        QTest::newRow("date and time") << "[FORMATDATETIME('dd/mm/yyyy', <DATE>+<TIME>)]"
                                       << QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        QTest::newRow("variable") << "[Trim(S_Name)]" << "Jan";
    }

    void hookToScriptEngine()
    {
        QFETCH(QString, text);
        QFETCH(QString, printed);
        TfrxReport report;
        TfrxBand* band = report.AddPage(QStringLiteral("Page1"))->AddBand(TfrxBandKind::MasterData,
                                                                         QStringLiteral("MasterData1"));
        band->SetBounds(0, 0, 718, 20);
        band->SetDataSet(QStringLiteral("MainDataSet"));
        auto* memo = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
        memo->SetName(QStringLiteral("M1"));
        memo->SetBounds(0, 0, 400, 20);
        memo->SetText(text);
        // The inner quotes make the value a string expression, so Trim gets the text with its
        // spaces and leaves Jan.
        report.SetVariable(QStringLiteral("S_Name"), QStringLiteral("'  Jan '"));
        TfrxMemoryDataSet main(QStringLiteral("MainDataSet"),
                               {QStringLiteral("jmeno"), QStringLiteral("castka"), QStringLiteral("prezdivka")});
        main.AppendRow({QStringLiteral("Novák"), 1.5, QStringLiteral("O'Neil")});
        // The band refers to its data set by name, so the names must match. The report gets a
        // pointer to a local, which must outlive the preparation.
        report.AddDataSet(&main);
        report.SetExpressionHook([](const QString& e, TfrxReport&) { return fsEvaluate(e); });
        QVERIFY2(report.PrepareReport(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        QCOMPARE(RenderPages(report), QStringList{printed});
    }

    void scriptErrorListed()
    {
        TfrxReport report;
        TfrxBand* band = report.AddPage(QStringLiteral("Page1"))->AddBand(TfrxBandKind::ReportTitle,
                                                                         QStringLiteral("T"));
        band->SetBounds(0, 0, 718, 20);
        auto* memo = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
        memo->SetName(QStringLiteral("M1"));
        memo->SetBounds(0, 0, 400, 20);
        memo->SetText(QStringLiteral("a[NoSuchFunction(1)]b"));
        report.SetExpressionHook([](const QString& e, TfrxReport&) { return fsEvaluate(e); });
        // A failed expression makes PrepareReport return false yet still leaves a page: the
        // bracketed part prints nothing, so only a and b remain.
        QVERIFY(!report.PrepareReport());
        QCOMPARE(report.Errors().size(), 1);
        QVERIFY2(report.Errors()[0].startsWith(QLatin1String("M1: ")), qPrintable(report.Errors()[0]));
        QCOMPARE(RenderPages(report), QStringList{QStringLiteral("ab")});
    }
};

QTEST_MAIN(TestReportScript)
#include "tst_report_script.moc"
