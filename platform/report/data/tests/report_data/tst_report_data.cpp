/*
 * Builds small reports in code, prepares them and compares the text of the printed pages with what
 * the page arithmetic gives. A test adds pages, bands and memos through the helpers and binds
 * bands to data sets by name; after PrepareReport, RenderPages yields one string per page. Records
 * come from rows in memory, from a live query of the caller, or from query components inside the
 * report that run on its default database. The SQLite fixture is filled once in initTestCase and
 * afterwards only read, so the tests using it do not depend on their order. Broken templates are
 * checked by their exact error lists.
 */
#include "ReportTestUtil.h"

#include "platform/report/data/ReportDataComponents.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportExpression.h"
#include "platform/script/fsExpression.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace reporttest;

namespace {

QString Lines(std::initializer_list<QString> lines) { return QStringList(lines).join(QLatin1Char('\n')); }

QString SqliteText(const QString& file) { return QStringLiteral("Provider=SQLite;Data Source=%1").arg(file); }

// The top is the band's place in the template, not on paper: the gaps of 10 that the tests leave
// between bands use up no room when printed. In filterAndOverlay the data band stands at 30, yet
// 52 rows of 20 go on a page of 1046.9 units. Callers never delete the returned pointer; they use
// it to set further properties.
TfrxBand* AddBand(TfrxReportPage* page, TfrxBandKind kind, const QString& name, double top, double height)
{
    TfrxBand* b = page->AddBand(kind, name);
    b->SetBounds(0, top, 718, height);
    return b;
}

// The component is created by class name and then cast without a check at run time, so the name
// and the cast type must change together. The top is 0 within the band, wherever the band itself
// stands.
TfrxMemoView* AddMemo(TfrxBand* band, const QString& name, double left, double width, const QString& text,
                      double height = 20)
{
    auto* m = static_cast<TfrxMemoView*>(band->AddChild(CreateFrxComponent(QStringLiteral("TfrxMemoView"))));
    m->SetName(name);
    m->SetBounds(left, 0, width, height);
    m->SetText(text);
    return m;
}

// A query has two names. Other components refer to the user name: a query added as ADOQuery1 with
// the user name Osoba is bound with SetDataSet("Osoba") and read as [Osoba."jmeno"].
TfrxADOQuery* AddQuery(TfrxReport& report, const QString& name, const QString& userName, const QString& sql)
{
    auto* q = static_cast<TfrxADOQuery*>(report.AddChild(CreateFrxComponent(QStringLiteral("TfrxADOQuery"))));
    q->SetName(name);
    q->SetProp(QStringLiteral("UserName"), userName);
    q->SetSQL(sql);
    return q;
}

void Exec(TADOConnection& c, const QString& sql) { c.Execute(sql); }

// osoba(id, rc, jmeno, narozen, castka, skupina) and platba(id, osoba, popis, castka).
void Fill(TADOConnection& c)
{
    Exec(c, QStringLiteral("create table osoba(id integer primary key, rc varchar(20), jmeno varchar(40), "
                           "narozen date, castka double precision, skupina varchar(5))"));
    // Several tests rest on these rows. Person 3 has a null date, so mainDataSetLive expects the
    // bare name, and has no rows in platba, so masterDetail can leave the person out. The doubled
    // quote is how SQL writes one quote inside a string: the stored rc is O'Neil, which
    // ownQueryParameter looks up.
    Exec(c, QStringLiteral("insert into osoba values (1, 'RC1', 'Novák', '2026-12-14 00:00:00', 10, 'A'), "
                           "(2, 'O''Neil', 'Svoboda', '2000-01-31 00:00:00', 20, 'A'), "
                           "(3, 'RC3', 'Dvořák', null, 5, 'B'), (4, 'RC4', 'Černý', '1990-05-01 00:00:00', null, 'B')"));
    Exec(c, QStringLiteral("create table platba(id integer primary key, osoba integer, popis varchar(40), "
                           "castka double precision)"));
    // Sums expected elsewhere come from here: person 1 has 50 + 70.5 = 120.5, person 2 has 50,
    // person 4 has 20. Changing a row means changing the texts in masterDetail and perhaps in
    // fullTemplate.
    Exec(c, QStringLiteral("insert into platba values (1, 1, 'oběd', 50), (2, 1, 'večeře', 70.5), "
                           "(3, 2, 'oběd', 50), (4, 4, 'snídaně', 20)"));
}

QStringList Prepared(TfrxReport& report)
{
    // A failed preparation is only logged, and the pages are rendered all the same. A test that
    // must exclude errors therefore has to check report.Errors() itself after the call.
    if (!report.PrepareReport())
        qWarning("%s", qPrintable(report.Errors().join(QLatin1Char('\n'))));
    return RenderPages(report);
}

// n rows of one field "n": 1..n.
void Numbers(TfrxMemoryDataSet& ds, int n)
{
    // The field list is set before the rows, since a row carries bare values that are matched to
    // the fields by position.
    ds.SetFields({QStringLiteral("n")});
    for (int i = 1; i <= n; ++i)
        ds.AppendRow({i});
}

} // namespace

// Qt Test runs the private slots one after another. A slot with a partner ending in _data runs
// once for each row the partner adds, and QFETCH reads the columns by name, so names and types
// must agree in both.
class TestReportData : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by the tests as the default database or the query's connection. It is declared after
    // m_dir, so it is destroyed first and the file is no longer in use when the directory is
    // removed.
    TADOConnection m_conn;

private Q_SLOTS:
    void initTestCase()
    {
        // The data classes are registered before any test creates a component by its class name.
        registerReportDataClasses();
        QVERIFY(m_dir.isValid());
        // The path is built only after m_dir has proved valid. Qt Test skips the test functions if
        // initTestCase fails, so they can count on an open, filled fixture.
        m_conn.setConnectionString(SqliteText(m_dir.filePath(QStringLiteral("fixture.db"))));
        m_conn.Open();
        Fill(m_conn);
    }

    void mainDataSetLive_data()
    {
        QTest::addColumn<QString>("bandDataSet");
        // A newly made TfrxDBDataset, with no name set on it, must be found under either of these
        // names. The test uses the same name for the band and inside the memo's expressions.
        QTest::newRow("user name") << "MainDataSet";
        QTest::newRow("component name") << "frxDBdataSet";
    }

    void mainDataSetLive()
    {
        QFETCH(QString, bandDataSet);
        TADOQuery q;
        q.setConnection(&m_conn);
        q.SQL().setText(QStringLiteral("select id, jmeno, narozen from osoba order by id"));
        q.Open();
        int scrolls = 0;
        // The handler is attached after Open, so the count starts with the moves made from here
        // on.
        q.AfterScroll += [&](TCustomADODataSet&) { ++scrolls; };
        TDataSource source(&q);
        TfrxDBDataset main;
        // The query, source and data set live on the stack and are passed on by address. Each is
        // declared before the object that uses it, so the report goes first and none is left with
        // a dangling pointer.
        main.setDataSource(&source);
        QCOMPARE(main.FieldNames(), (QStringList{"id", "jmeno", "narozen"}));
        TfrxReport report;
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        TfrxBand* band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 0, 20);
        band->SetDataSet(bandDataSet);
        AddMemo(band, QStringLiteral("M1"), 0, 300,
                QStringLiteral("[%1.\"jmeno\"] [<%1.\"narozen\">]").arg(bandDataSet));
        report.AddDataSet(&main);
        // A date at midnight prints without a time and without leading zeros: 2000-01-31 gives
        // 31.1.2000. The null date of the third person gives nothing, and the space before it does
        // not show in the page text.
        QCOMPARE(Prepared(report), QStringList{Lines({"Novák 14.12.2026", "Svoboda 31.1.2000", "Dvořák",
                                                       "Černý 1.5.1990"})});
        QVERIFY(report.Errors().isEmpty());
        // Printing walks the caller's own query, not a copy: at least one scroll is seen for each
        // of the 4 records. Afterwards the query must still be open with its record count
        // unchanged.
        QVERIFY(q.Active());
        QCOMPARE(q.RecordCount(), 4);
        QVERIFY(scrolls >= 4);

        // The caller may end the walk early.
        main.OnCheckEOF = [&](bool& eof) { eof = eof || q.RecNo() > 2; };
        // The handler keeps a true end of data and adds its own: records 1 and 2 pass, and at
        // record 3 RecNo() > 2 sets eof before that record prints. This second run also shows that
        // one report can be prepared again over the same open query.
        QCOMPARE(Prepared(report), QStringList{Lines({"Novák 14.12.2026", "Svoboda 31.1.2000"})});
        QVERIFY(q.Active());
    }

    void ownQueryParameter_data()
    {
        QTest::addColumn<QString>("rc");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "RC1" << "Novák";
        QTest::newRow("apostrophe") << "O'Neil" << "Svoboda";
        // Spliced into the SQL text, this value would make the condition true for each row and
        // print four names. Passed as a parameter value it is compared as a whole with rc, matches
        // no person, and the empty text stands for a page with the title alone.
        QTest::newRow("no person") << "x' or '1'='1" << "";
    }

    void ownQueryParameter()
    {
        QFETCH(QString, rc);
        QFETCH(QString, text);
        TfrxReport report;
        FrxSetDefaultDatabase(report, &m_conn);
        // The variable holds an expression, not a plain value, so the text has to be quoted as a
        // string literal. FrxQuoteString must also cope with the apostrophe in O'Neil, or the
        // expression would end too early.
        report.SetVariable(QStringLiteral("S_RC"), FrxQuoteString(rc));
        TfrxADOQuery* q = AddQuery(report, QStringLiteral("ADOQuery1"), QStringLiteral("Osoba"),
                                   QStringLiteral("select jmeno from osoba where rc = :RC"));
        // The parameter's value is itself an expression: <S_RC> is worked out from the report
        // variable, and the result goes to :RC in the query.
        q->SetParameter(QStringLiteral("RC"), QStringLiteral("ftString"), QStringLiteral("<S_RC>"));
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        TfrxBand* title = AddBand(page, TfrxBandKind::ReportTitle, QStringLiteral("T"), 0, 20);
        // The title depends on no record, so the page still has text when the query returns no
        // rows.
        AddMemo(title, QStringLiteral("T1"), 0, 300, QStringLiteral("Osoba:"));
        TfrxBand* band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 30, 20);
        band->SetDataSet(QStringLiteral("Osoba"));
        AddMemo(band, QStringLiteral("M1"), 0, 300, QStringLiteral("[Osoba.\"jmeno\"]"));
        QVERIFY2(report.PrepareReport(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        QCOMPARE(RenderPages(report), QStringList{text.isEmpty() ? QStringLiteral("Osoba:") : "Osoba:\n" + text});
    }

    void masterDetail_data()
    {
        QTest::addColumn<bool>("printIfDetailEmpty");
        QTest::addColumn<QString>("text");
        // Expected block for one person: name, detail header, numbered payments and the sum, with
        // a decimal comma (70.5 prints as 70,5). The numbering and the sum start afresh for each
        // person.
        const QString novak = Lines({"Novák", "Platby:", "1. oběd 50", "2. večeře 70,5", "Celkem 120,5"});
        const QString svoboda = Lines({"Svoboda", "Platby:", "1. oběd 50", "Celkem 50"});
        const QString cerny = Lines({"Černý", "Platby:", "1. snídaně 20", "Celkem 20"});
        QTest::newRow("empty left out") << false << Lines({novak, svoboda, cerny});
        // With the option on, the person without payments gets a name line but neither the
        // detail's header nor its footer, since those print only around detail rows.
        QTest::newRow("empty printed") << true << Lines({novak, svoboda, "Dvořák", cerny});
    }

    void masterDetail()
    {
        QFETCH(bool, printIfDetailEmpty);
        QFETCH(QString, text);
        TfrxReport report;
        FrxSetDefaultDatabase(report, &m_conn);
        AddQuery(report, QStringLiteral("ADOQuery1"), QStringLiteral("Osoby"),
                 QStringLiteral("select id, jmeno from osoba order by id"));
        TfrxADOQuery* d = AddQuery(report, QStringLiteral("ADOQuery2"), QStringLiteral("Platby"),
                                   QStringLiteral("select popis, castka from platba where osoba = :id order by id"));
        d->SetMaster(QStringLiteral("Osoby"));
        // The empty expression leaves the value to the master: :id takes the field id of the
        // current Osoby record. The query therefore gives other rows for each person, and
        // SetMaster and the matching name are both needed.
        d->SetParameter(QStringLiteral("id"), QStringLiteral("ftInteger"), QString());
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        TfrxBand* master = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 0, 20);
        master->SetDataSet(QStringLiteral("Osoby"));
        master->SetBoolProp(QStringLiteral("PrintIfDetailEmpty"), printIfDetailEmpty);
        AddMemo(master, QStringLiteral("M1"), 0, 300, QStringLiteral("[Osoby.\"jmeno\"]"));
        // The header stands between master and detail in the template and so belongs to the
        // detail: it prints once per person who has payments, above the first of them.
        AddMemo(AddBand(page, TfrxBandKind::Header, QStringLiteral("Header1"), 30, 20), QStringLiteral("H1"), 20,
                300, QStringLiteral("Platby:"));
        TfrxBand* detail = AddBand(page, TfrxBandKind::DetailData, QStringLiteral("DetailData1"), 60, 20);
        detail->SetDataSet(QStringLiteral("Platby"));
        AddMemo(detail, QStringLiteral("D1"), 20, 300, QStringLiteral("[LINE#]. [Platby.\"popis\"] [Platby.\"castka\"]"));
        // The second argument names the band whose printed rows are summed. The footer closes one
        // person's rows, so Novák gets 50 + 70.5 = 120.5 and Svoboda starts again from 0.
        AddMemo(AddBand(page, TfrxBandKind::Footer, QStringLiteral("Footer1"), 90, 20), QStringLiteral("F1"), 20, 300,
                QStringLiteral("Celkem [SUM(<Platby.\"castka\">,DetailData1)]"));
        QVERIFY2(report.PrepareReport(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        QCOMPARE(RenderPages(report), QStringList{text});
    }

    void childBand_data()
    {
        QTest::addColumn<bool>("keepChild");
        QTest::addColumn<QStringList>("pages");
        // After title and parent 1020 units are used and 26.9 remain, less than the child's 40.
        // Kept together, the two need 60 where 46.9 are left below the title, so the parent moves
        // along with the child.
        QTest::newRow("child alone on the next page") << false << QStringList{"Titul\nRodič", "Dítě"};
        QTest::newRow("kept with its parent") << true << QStringList{"Titul", "Rodič\nDítě"};
    }

    // 1046.9 units of page: the title of 1000 and the parent of 20 fit, the child of 40 does not.
    void childBand()
    {
        QFETCH(bool, keepChild);
        QFETCH(QStringList, pages);
        TfrxReport report;
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        AddMemo(AddBand(page, TfrxBandKind::ReportTitle, QStringLiteral("T"), 0, 1000), QStringLiteral("T1"), 0, 300,
                QStringLiteral("Titul"));
        TfrxBand* parent = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 1010, 20);
        // Without a data set the band takes its number of rows from RowCount; one row is enough
        // here.
        parent->SetIntProp(QStringLiteral("RowCount"), 1);
        // The link goes by name. The child prints after its parent's row and has no data of its
        // own.
        parent->SetChildName(QStringLiteral("Child1"));
        parent->SetBoolProp(QStringLiteral("KeepChild"), keepChild);
        AddMemo(parent, QStringLiteral("P1"), 0, 300, QStringLiteral("Rodič"));
        AddMemo(AddBand(page, TfrxBandKind::Child, QStringLiteral("Child1"), 1040, 40), QStringLiteral("C1"), 0, 300,
                QStringLiteral("Dítě"));
        QCOMPARE(Prepared(report), pages);
    }

    // A header of 20 and a record of 20 below a title of 1010 (1046.9 units
    // of page); a record of 20 and a footer of 40 below a title of 1000.
    void keptHeaderAndFooter_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("pages");
        // 1046.9 - 1010 leaves 36.9: the header of 20 fits and 16.9 remain, too little for the
        // record. With KeepHeader the pair needs 40, more than 36.9, so both start page 2.
        QTest::newRow("header alone") << "" << QStringList{"Titul\nHlavička", "Řádek\nPatička"};
        QTest::newRow("header kept") << "KeepHeader" << QStringList{"Titul", "Hlavička\nŘádek\nPatička"};
        QTest::newRow("footer alone") << "footer" << QStringList{"Titul\nHlavička\nŘádek", "Patička"};
        // Title, header and record take 980 + 20 + 20 = 1020 and leave 26.9, less than the
        // footer's 40. KeepFooter pulls the last record over to the footer; the header stays
        // behind, because KeepHeader is off in this row.
        QTest::newRow("footer kept") << "KeepFooter" << QStringList{"Titul\nHlavička", "Řádek\nPatička"};
    }

    void keptHeaderAndFooter()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, pages);
        // "footer" is no property name. It selects the shorter title while leaving both options
        // off, which gives the footer rows their own counterpart without the option.
        const bool footerCase = option == QLatin1String("footer") || option == QLatin1String("KeepFooter");
        TfrxReport report;
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        // In the footer case the title's 980 and the header's 20 together fill the 1000 units
        // above the record. Changing either height shifts the page breaks expected in the data
        // rows.
        AddMemo(AddBand(page, TfrxBandKind::ReportTitle, QStringLiteral("T"), 0, footerCase ? 980 : 1010),
                QStringLiteral("T1"), 0, 300, QStringLiteral("Titul"));
        TfrxBand* header = AddBand(page, TfrxBandKind::Header, QStringLiteral("Header1"), 1020, 20);
        AddMemo(header, QStringLiteral("H1"), 0, 300, QStringLiteral("Hlavička"));
        TfrxBand* band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 1050, 20);
        band->SetIntProp(QStringLiteral("RowCount"), 1);
        AddMemo(band, QStringLiteral("M1"), 0, 300, QStringLiteral("Řádek"));
        TfrxBand* footer = AddBand(page, TfrxBandKind::Footer, QStringLiteral("Footer1"), 1080, 40);
        AddMemo(footer, QStringLiteral("F1"), 0, 300, QStringLiteral("Patička"));
        header->SetBoolProp(QStringLiteral("KeepHeader"), option == QLatin1String("KeepHeader"));
        footer->SetBoolProp(QStringLiteral("KeepFooter"), option == QLatin1String("KeepFooter"));
        QCOMPARE(Prepared(report), pages);
    }

    void filterAndOverlay()
    {
        TfrxMemoryDataSet main(QStringLiteral("MainDataSet"));
        Numbers(main, 120);
        TfrxReport report;
        report.AddDataSet(&main);
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        // The overlay lies over the page and takes no room from the rows; its memo starts at 500,
        // to the right of the row texts, which end at 200.
        TfrxBand* overlay = AddBand(page, TfrxBandKind::Overlay, QStringLiteral("Overlay1"), 0, 20);
        AddMemo(overlay, QStringLiteral("O1"), 500, 200, QStringLiteral("DŮVĚRNÉ"));
        TfrxBand* band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 30, 20);
        band->SetDataSet(QStringLiteral("MainDataSet"));
        // The filter is evaluated for each record, and a record for which it is false prints
        // nothing and takes no height: n = 1 gives 1 mod 2 = 1 and prints, n = 2 gives 0 and is
        // passed over.
        band->SetFilter(QStringLiteral("<MainDataSet.\"n\"> mod 2 = 1"));
        AddMemo(band, QStringLiteral("M1"), 0, 200, QStringLiteral("Řádek [MainDataSet.\"n\"]"));
        // Expressions are handed to fsEvaluate as text. The hook has to be in place before the
        // report is prepared, because the filter is worked out during preparation.
        report.SetExpressionHook([](const QString& e, TfrxReport&) { return fsEvaluate(e); });
        const QStringList pages = Prepared(report);
        QVERIFY2(report.Errors().isEmpty(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        // 60 odd rows of 20 on pages of 1046.9 units: 52 and 8.
        QCOMPARE(pages.size(), 2);
        for (const QString& p : pages)
            QVERIFY2(p.contains(QStringLiteral("DŮVĚRNÉ")), qPrintable(p));
        const QString all = pages.join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("Řádek 119")));
        // The line break is part of the search text: without it "Řádek 2" would also be found in
        // "Řádek 21", which does print.
        QVERIFY(!all.contains(QStringLiteral("Řádek 2\n")));
        // 120 records hold 60 odd numbers, so the count shows that no row was lost or doubled at
        // the page break.
        QCOMPARE(all.count(QStringLiteral("Řádek")), 60);
    }

    void allowSplit()
    {
        QStringList lines;
        for (int i = 1; i <= 150; ++i)
            lines << QStringLiteral("Řádek %1").arg(i);
        TfrxReport report;
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        TfrxBand* band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 0, 20);
        band->SetIntProp(QStringLiteral("RowCount"), 1);
        // The band can grow only because both it and its memo are set to stretch: the memo takes
        // the height of its 150 lines and the band follows. The 20 units given here are just the
        // starting height.
        band->SetStretched(true);
        band->SetBoolProp(QStringLiteral("AllowSplit"), true);
        TfrxMemoView* m = AddMemo(band, QStringLiteral("M1"), 0, 300, lines.join(QLatin1String("\r\n")));
        m->SetStretchMode(TfrxStretchMode::ActualHeight);
        const QStringList pages = Prepared(report);
        // The test asks for at least three pages rather than an exact number, since the lines per
        // page depend on the text height.
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        // Joining the pages again must give the source lines in order. A line dropped, repeated or
        // cut in two at a break would show here, wherever the break falls.
        QCOMPARE(pages.join(QLatin1Char('\n')), lines.join(QLatin1Char('\n')));
    }

    void bandMovesWhole()
    {
        TfrxReport report;
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        AddMemo(AddBand(page, TfrxBandKind::ReportTitle, QStringLiteral("T"), 0, 1000), QStringLiteral("T1"), 0, 300,
                QStringLiteral("Titul"));
        TfrxBand* band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 1010, 20);
        band->SetIntProp(QStringLiteral("RowCount"), 1);
        // AllowSplit is not set here, unlike in allowSplit. The design height of 20 would fit into
        // the 46.9 units left below the title, but the four stretched lines do not, so the fit
        // must be judged by the grown height and the band moves in one piece.
        band->SetStretched(true);
        TfrxMemoView* m = AddMemo(band, QStringLiteral("M1"), 0, 300, QStringLiteral("a\r\nb\r\nc\r\nd"));
        m->SetStretchMode(TfrxStretchMode::ActualHeight);
        QCOMPARE(Prepared(report), (QStringList{"Titul", "a\nb\nc\nd"}));
    }

    // Groups A (60 rows, two pages) and B (10 rows).
    void groupPaging_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("pages");
        // a1 takes the rows of group A that fit on page 1, a2 the other 11, and b the rows of
        // group B. The number n runs on across the groups, so B begins at 61.
        QStringList a1, a2, b;
        // Page header 20, page footer 20: 1006.9 units leave 49 rows of 20 after the group header.
        for (int i = 1; i <= 60; ++i)
            (i <= 49 ? a1 : a2) << QStringLiteral("A-%1").arg(i);
        for (int i = 61; i <= 70; ++i)
            b << QStringLiteral("B-%1").arg(i);
        const QString footerA = QStringLiteral("Konec A");
        // On page 2 the 11 rows, both group footers, the header of B and its 10 rows make 24 bands
        // of 20, or 480 units, so the rest fits with ease. Page 1 already states the total of 2,
        // which is known only once the last page has been made.
        QTest::newRow("plain") << "" << QStringList{
            Lines({"Sestava", "Skupina A", a1.join('\n'), "Strana 1 z 2"}),
            Lines({"Sestava", a2.join('\n'), footerA, "Skupina B", b.join('\n'), "Konec B", "Strana 2 z 2"}),
        };
        // The header of A appears again above A's remaining rows, and the one for B once, as B
        // does not cross a page.
        QTest::newRow("reprinted header") << "ReprintOnNewPage" << QStringList{
            Lines({"Sestava", "Skupina A", a1.join('\n'), "Strana 1 z 2"}),
            Lines({"Sestava", "Skupina A", a2.join('\n'), footerA, "Skupina B", b.join('\n'), "Konec B", "Strana 2 z 2"}),
        };
        // PAGE# and TOTALPAGES# both count within the group: A has pages 1 and 2 of 2, and B
        // starts again as 1 of 1.
        QTest::newRow("new page numbers per group") << "ResetPageNumbers" << QStringList{
            Lines({"Sestava", "Skupina A", a1.join('\n'), "Strana 1 z 2"}),
            Lines({"Sestava", a2.join('\n'), footerA, "Strana 2 z 2"}),
            Lines({"Sestava", "Skupina B", b.join('\n'), "Konec B", "Strana 1 z 1"}),
        };
    }

    void groupPaging()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, pages);
        TfrxMemoryDataSet main(QStringLiteral("MainDataSet"), {QStringLiteral("g"), QStringLiteral("n")});
        for (int i = 1; i <= 70; ++i)
            main.AppendRow({i <= 60 ? QStringLiteral("A") : QStringLiteral("B"), i});
        TfrxReport report;
        report.AddDataSet(&main);
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        AddMemo(AddBand(page, TfrxBandKind::PageHeader, QStringLiteral("PH"), 0, 20), QStringLiteral("PH1"), 0, 300,
                QStringLiteral("Sestava"));
        TfrxBand* gh = AddBand(page, TfrxBandKind::GroupHeader, QStringLiteral("GroupHeader1"), 30, 20);
        // A new group starts when the value of this expression differs from the previous record's.
        // Records of one group must therefore stand next to each other, as the rows appended above
        // do.
        gh->SetCondition(QStringLiteral("MainDataSet.\"g\""));
        AddMemo(gh, QStringLiteral("G1"), 0, 300, QStringLiteral("Skupina [MainDataSet.\"g\"]"));
        // Numbering can restart only at the top of a page. Group B would otherwise begin in the
        // middle of page 2, which already has its number, so this option also makes each group
        // start a new page.
        if (option == QLatin1String("ResetPageNumbers")) {
            gh->SetBoolProp(QStringLiteral("ResetPageNumbers"), true);
            gh->SetStartNewPage(true);
        } else if (!option.isEmpty()) {
            // In the other rows the option text is the property name itself, and an empty text
            // leaves the header at its defaults.
            gh->SetBoolProp(option, true);
        }
        TfrxBand* band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 60, 20);
        band->SetDataSet(QStringLiteral("MainDataSet"));
        AddMemo(band, QStringLiteral("M1"), 0, 300, QStringLiteral("[MainDataSet.\"g\"]-[MainDataSet.\"n\"]"));
        // The footer must show the group that has just ended: after record 60 it reads "Konec A",
        // although it is record 61, of group B, that reveals the end.
        AddMemo(AddBand(page, TfrxBandKind::GroupFooter, QStringLiteral("GroupFooter1"), 90, 20), QStringLiteral("GF1"),
                0, 300, QStringLiteral("Konec [MainDataSet.\"g\"]"));
        AddMemo(AddBand(page, TfrxBandKind::PageFooter, QStringLiteral("PF"), 120, 20), QStringLiteral("PF1"), 0, 300,
                QStringLiteral("Strana [PAGE#] z [TOTALPAGES#]"));
        const QStringList got = Prepared(report);
        QVERIFY2(report.Errors().isEmpty(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        QCOMPARE(got, pages);
    }

    // Group B (3 rows) does not fit below group A: kept together it starts page 2.
    void groupKeptTogether_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QStringList>("pages");
        QStringList a;
        for (int i = 1; i <= 47; ++i)
            a << QStringLiteral("A-%1").arg(i);
        // Group A takes 20 + 47 * 20 = 960 units and leaves 86.9. The header of B and three of its
        // rows need 80 and fit; the fourth row goes over to page 2.
        QTest::newRow("split") << false
                               << QStringList{Lines({"Skupina A", a.join('\n'), "Skupina B", "B-48", "B-49", "B-50"}),
                                              "B-51"};
        // Group B has four rows and needs 20 + 4 * 20 = 100 units, more than the 86.9 left, so it
        // moves as a whole, its header included.
        QTest::newRow("kept") << true
                              << QStringList{Lines({"Skupina A", a.join('\n')}),
                                             Lines({"Skupina B", "B-48", "B-49", "B-50", "B-51"})};
    }

    void groupKeptTogether()
    {
        QFETCH(bool, keep);
        QFETCH(QStringList, pages);
        TfrxMemoryDataSet main(QStringLiteral("MainDataSet"), {QStringLiteral("g"), QStringLiteral("n")});
        for (int i = 1; i <= 51; ++i)
            main.AppendRow({i <= 47 ? QStringLiteral("A") : QStringLiteral("B"), i});
        TfrxReport report;
        report.AddDataSet(&main);
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        TfrxBand* gh = AddBand(page, TfrxBandKind::GroupHeader, QStringLiteral("GroupHeader1"), 0, 20);
        gh->SetCondition(QStringLiteral("MainDataSet.\"g\""));
        // The option holds for group A as well, but A fits on the first page and stays where it
        // is.
        gh->SetBoolProp(QStringLiteral("KeepTogether"), keep);
        AddMemo(gh, QStringLiteral("G1"), 0, 300, QStringLiteral("Skupina [MainDataSet.\"g\"]"));
        TfrxBand* band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 30, 20);
        band->SetDataSet(QStringLiteral("MainDataSet"));
        AddMemo(band, QStringLiteral("M1"), 0, 300, QStringLiteral("[MainDataSet.\"g\"]-[MainDataSet.\"n\"]"));
        QCOMPARE(Prepared(report), pages);
    }

    // Page1: header, 10 rows, footer; Page2: title and 50 rows, its own page
    // header. On the previous page, 39 rows fit below Page1's rows and above
    // its footer (1046.9 - 20 - 20 - 200 - 20 units).
    void printOnPreviousPage_data()
    {
        QTest::addColumn<bool>("onPrevious");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<int>("rows1");
        QTest::addColumn<QStringList>("pages");
        QStringList a, b1, b2, b;
        for (int i = 1; i <= 10; ++i)
            a << QStringLiteral("A-%1").arg(i);
        for (int i = 1; i <= 50; ++i)
            (i <= 39 ? b1 : b2) << QStringLiteral("B-%1").arg(i);
        // On a sheet of its own the second page holds title, page header and 50 rows, 20 + 20 +
        // 1000 = 1040 of 1046.9 units, so the rows are not divided.
        b = b1 + b2;
        const QString first = Lines({"Sestava", a.join('\n')});
        // On a new sheet the title comes above the page header. Page2 has no page footer, so its
        // sheets show no page number, yet they count in the total printed on the first.
        QTest::newRow("new sheet") << false << false << 10
                                   << QStringList{Lines({first, "Strana 1 z 2"}),
                                                  Lines({"Druhá část", "Pokračování", b.join('\n')})};
        // The shared sheet keeps Page1's header and footer. Page2's own page header is left out
        // there and first appears on the next sheet, above the remaining 11 rows.
        QTest::newRow("previous page") << true << false << 10
                                       << QStringList{Lines({first, "Druhá část", b1.join('\n'), "Strana 1 z 2"}),
                                                      Lines({"Pokračování", b2.join('\n')})};
        // Landscape A4 holds 33 rows below the title and the page header.
        QTest::newRow("other paper") << true << true << 10
                                     << QStringList{Lines({first, "Strana 1 z 3"}),
                                                    Lines({"Druhá část", "Pokračování", b.mid(0, 33).join('\n')}),
                                                    Lines({"Pokračování", b.mid(33).join('\n')})};
        // 50 rows of the first page leave 6.9 units above its footer: no room for the title.
        QStringList full;
        for (int i = 1; i <= 50; ++i)
            full << QStringLiteral("A-%1").arg(i);
        // 20 + 50 * 20 + 20 = 1040 units are taken by Page1. As the title does not fit in the
        // rest, Page2 starts a new sheet just as if the option were off.
        QTest::newRow("no room for the title") << true << false << 50
                                               << QStringList{Lines({"Sestava", full.join('\n'), "Strana 1 z 2"}),
                                                              Lines({"Druhá část", "Pokračování", b.join('\n')})};
    }

    void printOnPreviousPage()
    {
        QFETCH(bool, onPrevious);
        QFETCH(bool, landscape);
        QFETCH(int, rows1);
        QFETCH(QStringList, pages);
        TfrxReport report;
        TfrxReportPage* page1 = report.AddPage(QStringLiteral("Page1"));
        AddMemo(AddBand(page1, TfrxBandKind::PageHeader, QStringLiteral("PH"), 0, 20), QStringLiteral("PH1"), 0, 300,
                QStringLiteral("Sestava"));
        TfrxBand* data1 = AddBand(page1, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 30, 20);
        data1->SetIntProp(QStringLiteral("RowCount"), rows1);
        // LINE# numbers the rows of one band and runs on over page breaks, so the expected texts
        // can tell which rows landed on which sheet.
        AddMemo(data1, QStringLiteral("M1"), 0, 300, QStringLiteral("A-[LINE#]"));
        AddMemo(AddBand(page1, TfrxBandKind::PageFooter, QStringLiteral("PF"), 60, 20), QStringLiteral("PF1"), 0, 300,
                QStringLiteral("Strana [PAGE#] z [TOTALPAGES#]"));
        TfrxReportPage* page2 = report.AddPage(QStringLiteral("Page2"));
        page2->SetBoolProp(QStringLiteral("PrintOnPreviousPage"), onPrevious);
        // Paper of another shape cannot share the previous sheet, so in this case
        // PrintOnPreviousPage has no effect although it is set.
        if (landscape)
            page2->SetLandscape(true);
        AddMemo(AddBand(page2, TfrxBandKind::ReportTitle, QStringLiteral("T2"), 0, 20), QStringLiteral("T21"), 0, 300,
                QStringLiteral("Druhá část"));
        AddMemo(AddBand(page2, TfrxBandKind::PageHeader, QStringLiteral("PH2"), 30, 20), QStringLiteral("PH21"), 0,
                300, QStringLiteral("Pokračování"));
        TfrxBand* rows2 = AddBand(page2, TfrxBandKind::MasterData, QStringLiteral("MasterData2"), 60, 20);
        rows2->SetIntProp(QStringLiteral("RowCount"), 50);
        AddMemo(rows2, QStringLiteral("M2"), 0, 300, QStringLiteral("B-[LINE#]"));
        QCOMPARE(Prepared(report), pages);
        QVERIFY2(report.Errors().isEmpty(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        // The page texts are compared first, and a mismatch there ends the test. Each expected
        // list has at least two pages, so index 1 exists when this line is reached.
        QCOMPARE(report.PreparedPages()[1].PaperWidthMm, landscape ? 297.0 : 210.0);
    }

    // castka per group: A 10, Null, 4; B 5. Rows of 450 units: two on the first page.
    void aggregates()
    {
        TfrxMemoryDataSet main(QStringLiteral("MainDataSet"), {QStringLiteral("g"), QStringLiteral("castka")});
        main.AppendRow({QStringLiteral("A"), 10});
        // The empty value counts as a row but not as a number: for group A the average is 14 / 2 =
        // 7, the minimum is 4 and not 0, while COUNT gives 3.
        main.AppendRow({QStringLiteral("A"), QVariant()});
        main.AppendRow({QStringLiteral("A"), 4});
        main.AppendRow({QStringLiteral("B"), 5});
        TfrxReport report;
        report.AddDataSet(&main);
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        TfrxBand* gh = AddBand(page, TfrxBandKind::GroupHeader, QStringLiteral("GroupHeader1"), 0, 20);
        gh->SetCondition(QStringLiteral("MainDataSet.\"g\""));
        // With the group header, two rows take 20 + 900 = 920 units, so the third row of group A
        // falls on page 2. That makes the page sums differ from the group sums.
        TfrxBand* band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 30, 450);
        band->SetDataSet(QStringLiteral("MainDataSet"));
        AddMemo(band, QStringLiteral("M1"), 0, 300, QStringLiteral("[MainDataSet.\"g\"]: [MainDataSet.\"castka\"]"));
        const QString c = QStringLiteral("<MainDataSet.\"castka\">");
        // One field yields results of different scope. The plain sum starts again with each group,
        // 14 for A and 5 for B; with the third argument 2 it carries on, 14 and then 14 + 5 = 19.
        AddMemo(AddBand(page, TfrxBandKind::GroupFooter, QStringLiteral("GroupFooter1"), 500, 20), QStringLiteral("GF1"),
                0, 700,
                QStringLiteral("SUM [SUM(%1,MasterData1)] AVG [AVG(%1,MasterData1)] MIN [MIN(%1,MasterData1)] "
                               "MAX [MAX(%1,MasterData1)] COUNT [COUNT(MasterData1)] běžný [SUM(%1,MasterData1,2)]")
                    .arg(c));
        // The same SUM placed in the page footer covers the rows printed on that page: 10 on the
        // first, 4 + 5 = 9 on the second. In the report summary it covers the whole run, 19.
        AddMemo(AddBand(page, TfrxBandKind::PageFooter, QStringLiteral("PF"), 530, 20), QStringLiteral("PF1"), 0, 300,
                QStringLiteral("Na stránce [SUM(%1,MasterData1)]").arg(c));
        AddMemo(AddBand(page, TfrxBandKind::ReportSummary, QStringLiteral("RS"), 560, 20), QStringLiteral("RS1"), 0, 300,
                QStringLiteral("Celkem [SUM(%1,MasterData1)]").arg(c));
        QCOMPARE(Prepared(report),
                 (QStringList{Lines({"A: 10", "A:", "Na stránce 10"}),
                              Lines({"A: 4", "SUM 14 AVG 7 MIN 4 MAX 10 COUNT 3 běžný 14", "B: 5",
                                     "SUM 5 AVG 5 MIN 5 MAX 5 COUNT 1 běžný 19", "Celkem 19", "Na stránce 9"})}));
        QVERIFY(report.Errors().isEmpty());
    }

    // The template's own database names another file; its query runs on the
    // default database and the other file never comes to be.
    void templateDatabaseNotConnected()
    {
        const QString other = m_dir.filePath(QStringLiteral("jina.db"));
        TfrxReport report;
        FrxSetDefaultDatabase(report, &m_conn);
        auto* db = report.AddChild(CreateFrxComponent(QStringLiteral("TfrxADODatabase")));
        db->SetName(QStringLiteral("ADODatabase1"));
        db->SetProp(QStringLiteral("DatabaseName"), SqliteText(other));
        // Even when the template asks for an open connection, the report must not open this
        // database. The default database is the one that queries use.
        db->SetProp(QStringLiteral("Connected"), QStringLiteral("True"));
        TfrxADOQuery* q = AddQuery(report, QStringLiteral("ADOQuery1"), QStringLiteral("Q"),
                                   QStringLiteral("select jmeno from osoba where id = 3"));
        // The query names the template's database outright. It still has to run on m_conn, and
        // only there does the table osoba exist to give Dvořák.
        q->SetProp(QStringLiteral("Database"), QStringLiteral("ADODatabase1"));
        TfrxBand* band = AddBand(report.AddPage(QStringLiteral("Page1")), TfrxBandKind::MasterData,
                                 QStringLiteral("MasterData1"), 0, 20);
        band->SetDataSet(QStringLiteral("Q"));
        AddMemo(band, QStringLiteral("M1"), 0, 300, QStringLiteral("[Q.\"jmeno\"]"));
        QCOMPARE(Prepared(report), QStringList{"Dvořák"});
        QVERIFY(report.Errors().isEmpty());
        // Opening a SQLite database and using it creates the file, as the threads test does with
        // its own. A missing file is thus the evidence that no connection was made.
        QVERIFY(!QFile::exists(other));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("errors");
        // Each row lists the exact messages in their order, so a changed wording or an additional
        // message fails the test.
        QTest::newRow("no default database") << "nodb" << QStringList{"Q: sestava nemá výchozí databázi"};
        // One cause gives two messages: the unknown object is left out, and the band that was
        // bound to its user name then finds no data set T.
        QTest::newRow("table object") << "table" << QStringList{"Neznámý objekt \"ADOTable1\" třídy TfrxADOTable byl vynechán",
                                                               "MasterData1: neznámý zdroj dat T"};
        QTest::newRow("self-including subreport") << "self" << QStringList{"Subreport1: podsestava zobrazuje svou vlastní stránku"};
        // Page1 shows Page2 and Page2 shows Page1. Both subreports are reported, each by its own
        // name, instead of preparation running round without end.
        QTest::newRow("subreports in a circle") << "circle" << QStringList{"Subreport1: podsestava zobrazuje svou vlastní stránku",
                                                                         "Subreport2: podsestava zobrazuje svou vlastní stránku"};
        QTest::newRow("detail without master") << "detail" << QStringList{"DetailData1: datový pás detailu bez nadřízeného datového pásu"};
    }

    void failures()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, errors);
        TfrxReport report;
        TfrxReportPage* page = report.AddPage(QStringLiteral("Page1"));
        TfrxBand* band = AddBand(page, TfrxBandKind::MasterData, QStringLiteral("MasterData1"), 0, 20);
        // By itself this page is valid: one fixed row and one text. The errors therefore come from
        // what the chosen case adds below.
        band->SetIntProp(QStringLiteral("RowCount"), 1);
        AddMemo(band, QStringLiteral("M1"), 0, 100, QStringLiteral("text"));
        auto subreport = [](TfrxBand* b, const QString& name, const QString& target) {
            auto* s = static_cast<TfrxSubreport*>(b->AddChild(CreateFrxComponent(QStringLiteral("TfrxSubreport"))));
            s->SetName(name);
            s->SetBounds(200, 0, 100, 20);
            s->SetPageName(target);
        };
        if (what == QLatin1String("nodb")) {
            // No case in this test sets a default database, but only this one has a query that
            // needs it.
            AddQuery(report, QStringLiteral("ADOQuery1"), QStringLiteral("Q"), QStringLiteral("select 1"));
        } else if (what == QLatin1String("table")) {
            // An unknown class name still gives a component that takes a name and properties. It
            // is rejected during preparation, not when it is created.
            auto* t = report.AddChild(CreateFrxComponent(QStringLiteral("TfrxADOTable")));
            t->SetName(QStringLiteral("ADOTable1"));
            t->SetProp(QStringLiteral("UserName"), QStringLiteral("T"));
            band->SetDataSet(QStringLiteral("T"));
        } else if (what == QLatin1String("self")) {
            subreport(band, QStringLiteral("Subreport1"), QStringLiteral("Page1"));
        } else if (what == QLatin1String("circle")) {
            subreport(band, QStringLiteral("Subreport1"), QStringLiteral("Page2"));
            TfrxBand* b2 = AddBand(report.AddPage(QStringLiteral("Page2")), TfrxBandKind::MasterData,
                                   QStringLiteral("MasterData2"), 0, 20);
            b2->SetIntProp(QStringLiteral("RowCount"), 1);
            subreport(b2, QStringLiteral("Subreport2"), QStringLiteral("Page1"));
        } else if (what == QLatin1String("detail")) {
            // The detail stands on a page of its own. The master band on Page1 does not serve it,
            // since a detail needs its master on the same page.
            TfrxBand* d = AddBand(report.AddPage(QStringLiteral("Page2")), TfrxBandKind::DetailData,
                                  QStringLiteral("DetailData1"), 0, 20);
            d->SetIntProp(QStringLiteral("RowCount"), 1);
        }
        QVERIFY(!report.PrepareReport());
        QCOMPARE(report.Errors(), errors);
    }

    // Every object above in one template: it prints and writes back as it was read.
    void fullTemplate()
    {
        QFile f(QStringLiteral(REFEKTA_TEST_DATA "/templates/all.fr3"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString other = m_dir.filePath(QStringLiteral("jina2.db"));
        // The placeholder is replaced in the raw text before loading, so the later comparison with
        // the saved template uses the same changed bytes.
        const QByteArray xml = f.readAll().replace("@OTHER@", other.toUtf8());
        TfrxReport report;
        report.LoadFromData(xml);
        // Saving must give back the loaded bytes exactly. This is compared before the default
        // database and the variable are set, so nothing added by the test can reach the output.
        QCOMPARE(report.SaveToData(), xml);
        FrxSetDefaultDatabase(report, &m_conn);
        report.SetExpressionHook([](const QString& e, TfrxReport&) { return fsEvaluate(e); });
        report.SetVariable(QStringLiteral("I_Posledni"), QStringLiteral("3"));
        const QStringList pages = Prepared(report);
        QVERIFY2(report.Errors().isEmpty(), qPrintable(report.Errors().join(QLatin1Char('\n'))));
        QCOMPARE(pages, QStringList{Lines({"Přehled plateb (vnořeno) DŮVĚRNÉ", "Novák", "platby osoby:", "Popis Částka",
                                           "1. oběd 50", "2. večeře 70,5", "Celkem 120,5 v 2", "Dvořák",
                                           "platby osoby:", "Vše: 120,5, nejvíce 70,5"})});
        // The size is checked before entry 1 is read. There is one entry for each of the two
        // persons printed.
        QCOMPARE(report.Outline().size(), 2);
        QCOMPARE(report.Outline()[1].Text, QStringLiteral("Dvořák"));
        QVERIFY(!QFile::exists(other));
        // A second report, loaded after the first has been prepared, must also return the same
        // bytes.
        TfrxReport again;
        again.LoadFromData(xml);
        QCOMPARE(again.SaveToData(), xml);
    }

    void threads_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("own databases") << false;
        QTest::newRow("one connection") << true;
    }

    // Two reports prepared at once, each on its default database.
    void threads()
    {
        QFETCH(bool, shared);
        // The flag becomes part of the file names, t0a.db or t1a.db, so the second data row starts
        // with new files and "create table" does not meet an existing table.
        const QString files[2] = {m_dir.filePath(QStringLiteral("t%1a.db").arg(shared)),
                                  m_dir.filePath(QStringLiteral("t%1b.db").arg(shared))};
        TADOConnection conns[2];
        for (int i = 0; i < 2; ++i) {
            conns[i].setConnectionString(SqliteText(files[i]));
            conns[i].Open();
            Exec(conns[i], QStringLiteral("create table osoba(id integer primary key, jmeno varchar(40))"));
            for (int r = 1; r <= 200; ++r)
                conns[i].Execute(QStringLiteral("insert into osoba values (?, ?)"),
                                 {r, QStringLiteral("%1-%2").arg(shared ? QStringLiteral("S") : QString(QChar('A' + i))).arg(r)});
            // The shared case uses conns[0] alone; the second connection stays closed and is never
            // handed to a report.
            if (shared)
                break;
        }
        // Each thread writes only to its own slot, so no lock is needed. The slots are read after
        // wait() has returned for both threads.
        QStringList results[2];
        QString failures[2];
        // Runs in a worker thread with its own report, and includes the PDF export as well as the
        // preparation. A failure is stored as text, because a QVERIFY here would merely leave the
        // lambda; the test function checks it later.
        auto run = [&](int i) {
            TfrxReport report;
            // Both connections are opened and filled in the test's thread and used from the
            // workers. In the shared case the two reports read through one connection at the same
            // time.
            FrxSetDefaultDatabase(report, &conns[shared ? 0 : i]);
            AddQuery(report, QStringLiteral("ADOQuery1"), QStringLiteral("Q"),
                     QStringLiteral("select jmeno from osoba order by id"));
            TfrxBand* band = AddBand(report.AddPage(QStringLiteral("Page1")), TfrxBandKind::MasterData,
                                     QStringLiteral("MasterData1"), 0, 20);
            band->SetDataSet(QStringLiteral("Q"));
            AddMemo(band, QStringLiteral("M1"), 0, 300, QStringLiteral("[Q.\"jmeno\"]"));
            if (!report.PrepareReport())
                failures[i] = report.Errors().join(QLatin1Char('\n'));
            else
                results[i] = PdfPages(FrxExportToPDFData(report));
        };
        std::unique_ptr<QThread> threads[2] = {std::unique_ptr<QThread>(QThread::create(run, 0)),
                                               std::unique_ptr<QThread>(QThread::create(run, 1))};
        // Both threads are started before either is waited for; otherwise the reports would run
        // one after the other and never meet.
        for (auto& t : threads)
            t->start();
        for (auto& t : threads)
            QVERIFY(t->wait(120000));
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(failures[i].isEmpty(), qPrintable(failures[i]));
            // In the separate case the names begin with A or B, so 200 hits of a report's own
            // prefix show that its rows came from its own database. In the shared case both
            // reports expect all 200 S names.
            const QString prefix = shared ? QStringLiteral("S-") : QStringLiteral("%1-").arg(QChar('A' + i));
            const QString all = results[i].join(QLatin1Char('\n'));
            QCOMPARE(all.count(prefix), 200);
            // The line break keeps the first name apart from longer ones such as A-10.
            QVERIFY(all.startsWith(prefix + QStringLiteral("1\n")));
        }
    }
};

// Provides main(). The moc file has to be included below, because the class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_MAIN(TestReportData)
#include "tst_report_data.moc"
