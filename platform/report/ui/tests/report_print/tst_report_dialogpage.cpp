/*
 * Tests dialog pages from the filled-in window to the printed rows. Build makes a report whose
 * edit control feeds a query parameter; preparing it opens the dialog, a scripted service plays
 * the user, and the query selects people from a small SQLite table by what the edit holds. The
 * tests check the printed text, how often script handlers ran, cancelling, and preparing on a
 * worker thread. The data components, the windows and the script must be registered before a
 * report is built, and the service installed before it is prepared.
 */
#include "ReportTestUtil.h"

#include "platform/data/ADOConnection.h"
#include "platform/report/Report.h"
#include "platform/report/data/ReportDataComponents.h"
#include "platform/report/script/ReportScript.h"
#include "platform/report/ui/ReportUI.h"
#include "platform/script/fsScript.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace reporttest;

namespace {

// Values are given as text, numbers too ("Left", "8"), so a control can be described without its
// own class; a property not listed keeps its default.
TfrxComponent* AddControl(TfrxComponent* parent, const QString& cls, const QString& name,
    std::initializer_list<std::pair<QString, QString>> props)
{
    TfrxComponent* c = parent->AddChild(CreateFrxComponent(cls));
    c->SetName(name);
    for (const auto& [k, v] : props)
        c->SetProp(k, v);
    return c;
}

// Builds the expected text of one page: its memos from top to bottom, one to a line.
QString Lines(std::initializer_list<QString> lines)
{
    return QStringList(lines).join(QLatin1Char('\n'));
}

} // namespace

// A dialog page asks for a group; the report's own query selects its people.
class TestReportDialogPage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The reports keep a pointer to this connection, so it must outlive them. Being declared after
    // m_dir it is destroyed first, which lets go of the database file before the directory is
    // removed.
    TADOConnection m_conn;

    void Build(TfrxReport& report)
    {
        TfrxComponent* page = report.AddChild(CreateFrxComponent(QStringLiteral("TfrxDialogPage")));
        page->SetName(QStringLiteral("DialogPage1"));
        page->SetProp(QStringLiteral("Caption"), QStringLiteral("Výběr skupiny"));
        AddControl(page, QStringLiteral("TfrxLabelControl"), QStringLiteral("Label1"),
            { { "Caption", "Skupina:" }, { "Left", "8" }, { "Top", "8" } });
        // OnChange holds the name of a procedure in the report's script, as do OnClick and
        // OnActivate below.
        AddControl(page, QStringLiteral("TfrxEditControl"), QStringLiteral("Edit1"),
            { { "Text", "A" }, { "Left", "80" }, { "Top", "8" }, { "OnChange", "EditChange" } });
        AddControl(page, QStringLiteral("TfrxButtonControl"), QStringLiteral("FillB"),
            { { "Caption", "Skupina B" }, { "Top", "40" }, { "OnClick", "FillClick" } });
        // ModalResult makes a button close the dialog with that number: 1 lets preparing go on, 2
        // ends it without pages. FillB has none, so the dialog stays open after its click and OK
        // can follow.
        AddControl(page, QStringLiteral("TfrxButtonControl"), QStringLiteral("OkB"),
            { { "Caption", "OK" }, { "Top", "80" }, { "ModalResult", "1" } });
        AddControl(page, QStringLiteral("TfrxButtonControl"), QStringLiteral("CancelB"),
            { { "Caption", "Storno" }, { "Top", "80" }, { "Left", "100" }, { "ModalResult", "2" } });
        page->SetProp(QStringLiteral("OnActivate"), QStringLiteral("PageActivate"));
        // The main block is empty, so the procedures run only as handlers. The counters are global
        // variables, which lets a test read them by name after preparing.
        report.SetProp(QStringLiteral("ScriptText.Text"),
            QStringLiteral("var Activated, Changes: Integer;\n"
                           "procedure PageActivate(Sender: TfrxComponent); begin Activated := Activated + 1; end;\n"
                           "procedure EditChange(Sender: TfrxComponent); begin Changes := Changes + 1; end;\n"
                           "procedure FillClick(Sender: TfrxComponent);\n"
                                      "var E: TfrxEditControl;\n"
                                      "begin\n  E := Edit1;\n  E.Text := 'B';\nend;\n"
                           "begin\nend."));
        auto* q = static_cast<TfrxADOQuery*>(report.AddChild(CreateFrxComponent(QStringLiteral("TfrxADOQuery"))));
        q->SetName(QStringLiteral("ADOQuery1"));
        q->SetProp(QStringLiteral("UserName"), QStringLiteral("Osoby"));
        q->SetSQL(QStringLiteral("select jmeno from osoba where skupina = :skupina order by id"));
        // The last argument is an expression, not a value. It must be evaluated after the dialog
        // closes, or the query would select by the edit's default.
        q->SetParameter(QStringLiteral("skupina"), QStringLiteral("ftString"), QStringLiteral("Edit1.Text"));
        TfrxReportPage* rp = report.AddPage(QStringLiteral("Page1"));
        TfrxBand* title = rp->AddBand(TfrxBandKind::ReportTitle, QStringLiteral("T"));
        title->SetBounds(0, 0, 718, 20);
        auto* tm = static_cast<TfrxMemoView*>(title->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
        tm->SetName(QStringLiteral("TM"));
        tm->SetBounds(0, 0, 300, 20);
        // Prints what the expression reads, so a failure shows whether the typed value or the
        // query's selection went wrong.
        tm->SetText(QStringLiteral("Skupina [Edit1.Text]"));
        TfrxBand* band = rp->AddBand(TfrxBandKind::MasterData, QStringLiteral("MasterData1"));
        band->SetBounds(0, 40, 718, 20);
        // Bands and memos refer to the query by its UserName, Osoby, not by its component name.
        band->SetDataSet(QStringLiteral("Osoby"));
        auto* m = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
        m->SetName(QStringLiteral("M1"));
        m->SetBounds(0, 0, 300, 20);
        m->SetText(QStringLiteral("[Osoby.\"jmeno\"]"));
        // The query names no connection of its own and uses this default one.
        FrxSetDefaultDatabase(report, &m_conn);
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerReportDataClasses();
        registerReportUIClasses();
        FrxInstallReportScript();
        QVERIFY(m_dir.isValid());
        m_conn.setConnectionString(
            QStringLiteral("Provider=SQLite;Data Source=%1").arg(m_dir.filePath(QStringLiteral("d.db"))));
        m_conn.Open();
        m_conn.Execute(
            QStringLiteral("create table osoba(id integer primary key, jmeno varchar(40), skupina varchar(5))"));
        // The groups are interleaved: A is ids 1 and 4, B is 2 and 3. Sorted by id, A prints Novák
        // then Černý, and B prints Svoboda then Dvořák.
        m_conn.Execute(QStringLiteral("insert into osoba values (1, 'Novák', 'A'), (2, 'Svoboda', 'B'), "
                                      "(3, 'Dvořák', 'B'), (4, 'Černý', 'A')"));
    }

    void cleanup() { SetDialogService(nullptr); }

    void typedTextSelectsRows_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QString>("printed");
        // An empty "typed" leaves the edit as the template has it, with A. In the last row the
        // script, not the user, puts B there.
        QTest::newRow("typed B") << "B" << false << Lines({ "Skupina B", "Svoboda", "Dvořák" });
        QTest::newRow("default A") << "" << false << Lines({ "Skupina A", "Novák", "Černý" });
        QTest::newRow("button handler fills B") << "" << true << Lines({ "Skupina B", "Svoboda", "Dvořák" });
    }

    void typedTextSelectsRows()
    {
        QFETCH(QString, typed);
        QFETCH(bool, fill);
        QFETCH(QString, printed);
        auto service = std::make_shared<TScriptedDialogService>();
        SetDialogService(service);
        QString caption;
        // Runs inside PrepareReport, while the locals it refers to are still alive. A click is
        // handled before click() returns, so the handler's B is in place when OK is pressed and
        // the result is set when it is read.
        service->answerDialog([&](QDialog* d) {
            caption = d->windowTitle();
            if (!typed.isEmpty())
                d->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(typed);
            if (fill)
                d->findChild<QPushButton*>(QStringLiteral("FillB"))->click();
            d->findChild<QPushButton*>(QStringLiteral("OkB"))->click();
            return d->result();
        });
        TfrxReport report;
        Build(report);
        // Taken before preparing, so that the comparison at the end shows whether the dialog's
        // values leaked into the template.
        const QByteArray saved = report.SaveToData();
        QVERIFY2(report.PrepareReport(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        QCOMPARE(caption, QStringLiteral("Výběr skupiny"));
        // One string for one page: both the title and the selected rows must match, in order.
        QCOMPARE(RenderPages(report), QStringList { printed });
        TfsScript* script = FrxReportScript(report);
        // The handler adds 1 for each run, so this also fails if the page is activated twice.
        QCOMPARE(script->GetVariable(QStringLiteral("Activated")).toInt(), 1);
        // Only what the user changed counts, not what a handler put into the edit.
        QCOMPARE(script->GetVariable(QStringLiteral("Changes")).toInt(), typed.isEmpty() ? 0 : 1);
        // What was typed does not stay in the template.
        QCOMPARE(report.SaveToData(), saved);
    }

    void cancelGivesNoPages()
    {
        auto service = std::make_shared<TScriptedDialogService>();
        SetDialogService(service);
        service->answerDialog([](QDialog* d) {
            d->findChild<QPushButton*>(QStringLiteral("CancelB"))->click();
            return d->result();
        });
        TfrxReport report;
        Build(report);
        // Cancelling gives false like a failure does; only the empty error list tells the two
        // apart, and no error box appears.
        QVERIFY(!report.PrepareReport());
        QVERIFY(report.Errors().isEmpty());
        QCOMPARE(report.PreparedPageCount(), 0);
        QVERIFY(service->messages.isEmpty());
    }

    void workerThreadFails()
    {
        auto service = std::make_shared<TScriptedDialogService>();
        SetDialogService(service);
        TfrxReport report;
        Build(report);
        // Starts as true, so the check below passes only if the worker really stored a false.
        bool ok = true;
        std::unique_ptr<QThread> t(QThread::create([&] { ok = report.PrepareReport(); }));
        t->start();
        // The worker uses the report and ok by reference, so both are read only after it has
        // ended.
        t->wait();
        QVERIFY(!ok);
        // The exception thrown for the dialog page ends up as the report's one error, headed by
        // the page's name. It is found only here, because the error box is also left out away from
        // the windows' thread.
        QCOMPARE(report.Errors(),
            QStringList { QStringLiteral("DialogPage1: dialogovou stránku sestavy nelze zobrazit "
                                         "mimo vlákno oken programu (sestava se připravuje na pozadí)") });
        QVERIFY(service->dialogs.isEmpty());
        QVERIFY(service->messages.isEmpty());
    }
};

QTEST_MAIN(TestReportDialogPage)
#include "tst_report_dialogpage.moc"
