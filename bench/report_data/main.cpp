// 100 persons with 50 payments each, read from SQLite through the data-access
// layer (a master query and a detail query per person) and rendered to PDF by
// the report engine; the baseline reads the same rows with plain QSqlQuery
// and draws the same strings to QPdfWriter in a QPainter loop.
#include "BenchUtil.h"
#include "ReportBaseline.h"

#include "platform/report/data/ReportDataComponents.h"
#include "platform/report/ReportExport.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kMasters = 100;
constexpr int kDetails = 50;
constexpr double kRowHeight = 20;

void AddMemo(TfrxBand* band, const QString& name, double left, double width, const QString& text)
{
    auto* m = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
    m->SetName(name);
    m->SetBounds(left, 0, width, kRowHeight);
    m->SetText(text);
}

// The query is named twice, as a component and through UserName. Both get the same text, by which
// the bands and the memo expressions then refer to it.
TfrxADOQuery* AddQuery(TfrxReport& report, const QString& name, const QString& sql)
{
    auto* q = static_cast<TfrxADOQuery*>(report.AddChild(CreateFrxComponent(QStringLiteral("TfrxADOQuery"))));
    q->SetName(name);
    q->SetProp(QStringLiteral("UserName"), name);
    q->SetSQL(sql);
    return q;
}

int EngineRun(TADOConnection& conn)
{
    TfrxReport report;
    // The two queries name no connection of their own, so the default has to be set for the report
    // before it is prepared.
    FrxSetDefaultDatabase(report, &conn);
    AddQuery(report, QStringLiteral("Osoby"), QStringLiteral("select id, jmeno from osoba order by id"));
    TfrxADOQuery* d = AddQuery(report, QStringLiteral("Platby"),
                               QStringLiteral("select popis, castka from platba where osoba = :id order by id"));
    // Ties the payments to the current person. The parameter carries the name of the id column
    // selected by the master query and gets only a type here, so its value has to come from the
    // master's current row.
    d->SetMaster(QStringLiteral("Osoby"));
    d->SetParameter(QStringLiteral("id"), QStringLiteral("ftInteger"), QString());
    TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
    TfrxBand* master = page->AddBand(TfrxBandKind::MasterData, QStringLiteral("MasterData1"));
    master->SetBounds(0, 0, 718, kRowHeight);
    master->SetDataSet(QStringLiteral("Osoby"));
    AddMemo(master, QStringLiteral("M1"), 0, 400, QStringLiteral("[Osoby.\"jmeno\"]"));
    TfrxBand* detail = page->AddBand(TfrxBandKind::DetailData, QStringLiteral("DetailData1"));
    // The detail band is placed at 30, below the master band, which takes up 0 to 20.
    detail->SetBounds(0, 30, 718, kRowHeight);
    detail->SetDataSet(QStringLiteral("Platby"));
    AddMemo(detail, QStringLiteral("D1"), 20, 60, QStringLiteral("[LINE#]."));
    AddMemo(detail, QStringLiteral("D2"), 90, 300, QStringLiteral("[Platby.\"popis\"]"));
    AddMemo(detail, QStringLiteral("D3"), 400, 120, QStringLiteral("[Platby.\"castka\"]"));
    report.PrepareReport();
    const QByteArray pdf = FrxExportToPDFData(report);
    return report.PreparedPageCount() + int(pdf.isEmpty() || !report.Errors().isEmpty());
}

// Runs the same two selects as the report, one over the persons and one over the payments for each
// person, so both sides read the same rows in the same order.
int BaselineRun(const QSqlDatabase& db)
{
    bench::ReportBaseline b;
    const double margin = bench::ReportBaseline::kMargin;
    // With one line for each person and one for each payment there are 5100 lines. At 52 to a page
    // they fill 98 pages and leave four lines on a 99th.
    const int perPage = 52;
    int onPage = 0;
    auto line = [&](double x, const QString& a, const QString& t = {}, const QString& c = {}) {
        // The page is changed only when another line is about to be drawn, so a full last page is
        // not followed by an empty one.
        if (onPage == perPage) {
            b.NewPage();
            onPage = 0;
        }
        const double y = margin + onPage * kRowHeight + 13;
        b.Text(margin + x, y, a);
        if (!t.isEmpty())
            b.Text(margin + 92, y, t);
        if (!c.isEmpty())
            b.Text(margin + 402, y, c);
        ++onPage;
    };
    QSqlQuery masters(db);
    masters.exec(QStringLiteral("select id, jmeno from osoba order by id"));
    // A second query object is needed, because the list of persons is still being read while the
    // payments are fetched.
    QSqlQuery details(db);
    // Prepared once and executed a hundred times with a new person bound each time.
    details.prepare(QStringLiteral("select popis, castka from platba where osoba = ? order by id"));
    while (masters.next()) {
        line(2, masters.value(1).toString());
        details.addBindValue(masters.value(0));
        details.exec();
        // The numbering of payments starts again at 1 for each person.
        int n = 0;
        // The amounts are written in their shortest form with a decimal comma, so 1.5 becomes 1,5
        // and 15.0 becomes 15.
        while (details.next())
            line(22, QStringLiteral("%1.").arg(++n), details.value(0).toString(),
                 QString::number(details.value(1).toDouble()).replace(QLatin1Char('.'), QLatin1Char(',')));
    }
    return b.Finish();
}

} // namespace

int main(int argc, char** argv)
{
    bench::UseOffscreenPlatform();
    QGuiApplication app(argc, argv);
    // Must run before EngineRun asks the factory for a TfrxADOQuery by its class name.
    registerReportDataClasses();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    TADOConnection conn;
    conn.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=%1").arg(file));
    conn.Open();
    conn.Execute(QStringLiteral("create table osoba(id integer primary key, jmeno varchar(40))"));
    conn.Execute(QStringLiteral("create table platba(id integer primary key, osoba integer, popis varchar(40), "
                                "castka double precision)"));
    // Every payment query selects by osoba. Without the index each of the hundred would scan all
    // 5000 payments, and that time would blur the comparison of the rendering.
    conn.Execute(QStringLiteral("create index platba_osoba on platba(osoba)"));
    // A single transaction covers the 5100 inserts and saves a commit for each.
    conn.BeginTrans();
    // Persons get their ids from the loop, while SQLite numbers the payments as they are inserted.
    // Ordering by id therefore returns the payments of a person from 1 to 50.
    for (int m = 1; m <= kMasters; ++m) {
        conn.Execute(QStringLiteral("insert into osoba values (?, ?)"), {m, QStringLiteral("Osoba číslo %1").arg(m)});
        for (int d = 1; d <= kDetails; ++d)
            conn.Execute(QStringLiteral("insert into platba(osoba, popis, castka) values (?, ?, ?)"),
                         {m, QStringLiteral("Platba %1 osoby %2").arg(d).arg(m), d * 1.5});
    }
    conn.CommitTrans();
    // The baseline reads through the same open connection as the report, so neither side has the
    // cost of opening the database in its time.
    const QSqlDatabase db = conn.Database();
    int enginePages = 0, basePages = 0;
    const double engine = bench::medianMs(5, [&] { enginePages = EngineRun(conn); });
    const double base = bench::medianMs(5, [&] { basePages = BaselineRun(db); });
    bench::report("report_data: 100 x 50 rows to PDF", engine, base);
    std::printf("engine   %d pages, %.1f pages/s\n", enginePages, enginePages / (engine / 1000.0));
    std::printf("baseline %d pages, %.1f pages/s\n", basePages, basePages / (base / 1000.0));
    // Any prepared page counts as success. The ratio is only printed and does not affect the exit
    // code.
    return enginePages > 0 ? 0 : 1;
}
