/*
 * Tests the rules that colour grid rows, from matching a single record to the pixels of a painted
 * grid. A data module on a temporary SQLite database supplies one shared query of six records, and
 * each test builds its own TDBGridRowSettingsManager over it. Rules are loaded, InitExpressions
 * prepares their formulas, and SelectColors then visits them in order for the current record,
 * later colours replacing earlier ones. The remaining tests cover editing, storing in containers,
 * files and the database, and the cost of painting. Because the query is shared, init returns it
 * to the first record before each test.
 */
#include "frame/ADModule.h"
#include "frame/DbGrRowS.h"

#include "database/DBPublicVariables.h"
#include "database/DBSecurity.h"
#include "database/DBSecurityRestrictions.h"
#include "database/DBSysConsts.h"
#include "database/tests/TestFirebirdDatabase.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/ui/DBGrids.h"
#include "platform/ui/DataLink.h"
#include "platform/ui/DialogService.h"

#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A security object without the usual collaborators. The user name is set directly because the
// evaluator offers it as the variable UserName, which evaluatorsVariables reads back.
class AdminSecurity : public TSecurity {
public:
    explicit AdminSecurity(TGConfigurationContainer* settings)
        : TSecurity(nullptr, nullptr, settings)
    {
        userName = QStringLiteral("Tester");
    }
};

// Connects to a local SQLite file in place of a server. The lock check answers false so that
// start-up goes on, and the security object is made once the connection is open.
class FakeDataModule : public TAbstractDataModule {
public:
    explicit FakeDataModule(const QString& path)
        : m_path(path)
    {
    }
    bool checkMaintenanceLock() override { return false; }
    int connectToDatabase(bool, bool) override
    {
        // The connection string has to be in place before Open, which uses it.
        Connection->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + m_path);
        Connection->Open();
        security = std::make_unique<AdminSecurity>(&m_settings);
        return 2;
    }

private:
    QString m_path;
    TGConfigurationContainer m_settings;
};

// Counts how often a formula reads it, and on which record.
class CountingField : public TEvaluatorField {
public:
    explicit CountingField(const TCustomADODataSet* ds)
        : m_ds(ds)
    {
    }
    QVariant currentValue() const override
    {
        // Counts by the record the dataset stands on at the moment of reading, so a formula
        // evaluated on the wrong record would show up under the wrong key. The map is mutable
        // because reading a value is a const operation.
        ++reads[m_ds->RecNo()];
        return 1;
    }
    mutable QMap<int, int> reads;

private:
    // Borrowed; the dataset has to outlive the field.
    const TCustomADODataSet* m_ds;
};

// An owner that adds its own variable to every evaluator, as a browser does.
class CountingOwner : public QObject, public IRowSettingsVariables {
public:
    explicit CountingOwner(const TCustomADODataSet* ds)
        : field(ds)
    {
    }
    void AddRowSettingsVariables(TExpressionEvaluator* evaluator) override
    {
        // The variable gets no value of its own, since the field supplies it. The evaluator is
        // given the address of a member, so the owner has to outlive the manager and its
        // evaluators.
        evaluator->addVariable(QStringLiteral("pocet"), QStringLiteral("Počet čtení"), QVariant(), &field);
    }
    CountingField field;
};

// Builds a rule in one line for the tables below. The meaning of what depends on the condition:
// field=values for rctVALUES, the formula for rctFORMULA, and ignored for rctNONE. A colour of -1
// means the rule leaves that colour alone.
TDBGridRowSettingsRec rule(TDBGridRowSettingsRowType rowtype, TColor background, TColor text,
    TDBGridRowSettingsConditionType condition = rctNONE, const QString& what = {}, bool ignorecolumns = false)
{
    TDBGridRowSettingsRec r;
    r.rowtype = rowtype;
    r.backgroundcolor = background;
    r.textcolor = text;
    r.conditiontype = condition;
    if (condition == rctVALUES) {
        // Splits at the first equals sign: X=1..5 gives the field X and the values 1..5. Later
        // equals signs would stay in the values.
        r.fieldname = what.section(QLatin1Char('='), 0, 0);
        r.values = what.section(QLatin1Char('='), 1);
    } else if (condition == rctFORMULA) {
        r.formulastr = what;
    }
    r.ignorecolumns = ignorecolumns;
    return r;
}

// Gives the message of an Exception, or a marker text if fn returns normally. Tests compare with
// the marker when the failure itself matters and the wording doesn't.
QString failureOf(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no failure>");
}

const TColor grey = RGBColor(192, 192, 192), red = RGBColor(255, 0, 0), blue = RGBColor(0, 0, 255),
             green = RGBColor(0, 128, 0), yellow = RGBColor(255, 255, 0), aqua = RGBColor(0, 255, 255);

// Smoothed text rarely has the pure colour, so each channel may differ by up to 39. Against pure
// red, (220, 30, 30) passes and (215, 0, 0) does not.
bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

// Scans the area until one pixel is close enough. The bounds are inclusive, as QRect defines
// bottom and right, and the area has to lie inside the image.
bool hasColor(const QImage& image, const QRect& area, const QColor& color)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixelColor(x, y), color))
                return true;
    return false;
}

} // namespace

class TestRowColours : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::unique_ptr<FakeDataModule> dm;
    // The query uses the module's connection, so it is declared after the module and is destroyed
    // before it.
    std::unique_ptr<TADOQuery> ds;
    std::shared_ptr<TScriptedDialogService> dialogs;

    // Gives the caller an open query that borrows the module's connection, so it has to be gone
    // before cleanupTestCase drops the module.
    std::unique_ptr<TADOQuery> query(const QString& sql)
    {
        auto q = std::make_unique<TADOQuery>();
        q->setConnection(dm->Connection.get());
        q->SQL().setText(sql);
        q->Open();
        return q;
    }

private slots:
    // Builds the database once for all tests. The application ID is set before the module is
    // created, and the connection is already usable when Create returns, since the tables are made
    // through it straight away.
    void initTestCase()
    {
        const QString path = dir.filePath(QStringLiteral("r.db"));
        TAbstractDataModule::setApplicationID(QStringLiteral("TESTAPP"));
        dm = TAbstractDataModule::Create<FakeDataModule>(path);
        TADOConnection& c = *dm->Connection;
        testdb::createSystemTables(c, { SYS_DDEF, SYS_BVAR_CONTEXT, SYS_LOG }, { QStringLiteral("TESTAPP") });
        c.Execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, X INTEGER, POZN VARCHAR(20), MEMO TEXT)"));
        // X runs 3, 3, 0, 7, -2, 6, and POZN is null in records 1 and 3. The expectations below
        // rest on these values: 0 makes a division fail, 7 and -2 lie outside 1..5, and the nulls
        // serve the NULL test.
        const char* rows[] = { "(1, 3, NULL, 'první')", "(2, 3, 'abc', 'druhý')", "(3, 0, NULL, 'třetí')",
            "(4, 7, 'x', 'čtvrtý')", "(5, -2, 'y', 'pátý')", "(6, 6, 'z', 'šestý')" };
        for (const char* r : rows)
            c.Execute(QStringLiteral("INSERT INTO T (ID, X, POZN, MEMO) VALUES ") + QString::fromUtf8(r));
        c.Execute(QStringLiteral("CREATE TABLE D (ID INTEGER PRIMARY KEY, T_ID INTEGER)"));
        // Records 1 and 2 have a detail row and the others none. Record 4 therefore gives an empty
        // detail in the painting test.
        c.Execute(QStringLiteral("INSERT INTO D (ID, T_ID) VALUES (1, 1), (2, 2)"));
        // Ordering by ID makes the record number equal to the ID, which lets the tests name
        // records by number.
        ds = query(QStringLiteral("SELECT ID, X, POZN, MEMO FROM T ORDER BY ID"));
        // The restrictions are built for the SQLite dialect, in line with the connection above.
        TSecurity::setRestrictionBuilder(std::make_shared<const TSecurityRestrictionBuilder>(cdtSQLite));
    }

    void init()
    {
        dialogs = std::make_shared<TScriptedDialogService>();
        SetDialogService(dialogs);
        // Set again before each test, because sharedRules takes the right away for a while.
        dm->security->admin = true;
        ds->First();
    }

    void cleanup()
    {
        QCOMPARE(dialogs->pendingAnswers(), 0);
        SetDialogService(nullptr);
    }

    void cleanupTestCase()
    {
        // The query goes first, as it still refers to the module's connection.
        ds.reset();
        dm.reset();
    }

    // Each row gives a record, whether the column has a colour of its own, a rule set and the two
    // colours expected. The value -1 stands for a colour that no rule set. The record number also
    // decides whether the row counts as odd.
    void matchingAndColours_data()
    {
        QTest::addColumn<int>("recNo");
        QTest::addColumn<bool>("columnColor");
        QTest::addColumn<int>("rules"); // index into the rule sets below
        QTest::addColumn<int>("background");
        QTest::addColumn<int>("text");
        // 0: grey odd rows, then X = 3 in red text.
        QTest::newRow("odd row, X = 3") << 1 << false << 0 << grey << red;
        // The grey rule is for odd rows, so on record 2 just the X = 3 rule applies and the
        // background stays -1.
        QTest::newRow("even row, X = 3") << 2 << false << 0 << -1 << red;
        QTest::newRow("odd row, X = 0") << 3 << false << 0 << grey << -1;
        // 1: two backgrounds, then one that keeps them.
        QTest::newRow("a later background wins, -1 keeps it") << 1 << false << 1 << blue << green;
        // 2: a rule that leaves columns of their own colour alone, one that does not.
        QTest::newRow("own column colour kept") << 1 << true << 2 << -1 << -1;
        // The red rule skips a column with its own colour, while the blue one has ignorecolumns
        // set and still applies.
        QTest::newRow("ignorecolumns colours it") << 2 << true << 3 << blue << -1;
        QTest::newRow("no own colour, both rules") << 2 << false << 3 << blue << -1;
        // 4: NULL and !NULL in any case.
        QTest::newRow("NULL on a null field") << 1 << false << 4 << red << -1;
        // Record 2 has abc in POZN, so the null rule fails and its opposite matches, however the
        // word is written.
        QTest::newRow("!null on a value") << 2 << false << 4 << -1 << green;
        // 5: intervals.
        QTest::newRow("1..5 and ..5 match 3") << 1 << false << 5 << red << green;
        // 7 is above the upper end of both intervals.
        QTest::newRow("neither matches 7") << 4 << false << 5 << -1 << -1;
        // An interval without a lower end takes in anything up to 5, negative numbers too.
        QTest::newRow("..5 matches -2, 1..5 does not") << 5 << false << 5 << -1 << green;
        // 6: a formula that raises for X = 0 stops the later rules.
        QTest::newRow("formula true") << 1 << false << 6 << grey << green;
        // For X = 0 the division raises. Grey was set before that and stays, while the green rule
        // after it is not reached. On record 1 the same set goes through to green.
        QTest::newRow("formula raises") << 3 << false << 6 << grey << -1;
        // 7: a formula that did not parse, then a rule that would match.
        QTest::newRow("formula that did not parse") << 1 << false << 7 << -1 << -1;
        // 8: no such field, and a token that does not convert: no match, no stop.
        QTest::newRow("no such field, bad token") << 1 << false << 8 << -1 << green;
        // 9: a system colour is a colour, though negative as a number.
        QTest::newRow("system colour") << 1 << false << 9 << clBtnFace << -1;
    }
    // Runs one rule set against one record. All the sets are built for each row and the index from
    // the data picks one.
    void matchingAndColours()
    {
        QFETCH(int, recNo);
        QFETCH(bool, columnColor);
        QFETCH(int, rules);
        QFETCH(int, background);
        QFETCH(int, text);
        const TDBGridRowSettingsArray sets[] = {
            { rule(rrtODD, grey, -1), rule(rrtALL, -1, red, rctVALUES, QStringLiteral("X=3")) },
            { rule(rrtALL, red, -1), rule(rrtALL, blue, -1), rule(rrtALL, -1, green) },
            { rule(rrtALL, blue, -1) },
            { rule(rrtALL, red, -1), rule(rrtALL, blue, -1, rctNONE, {}, true) },
            { rule(rrtALL, red, -1, rctVALUES, QStringLiteral("POZN=null")),
                rule(rrtALL, -1, green, rctVALUES, QStringLiteral("POZN=!NuLL")) },
            { rule(rrtALL, red, -1, rctVALUES, QStringLiteral("X=1..5")),
                rule(rrtALL, -1, green, rctVALUES, QStringLiteral("X=..5")) },
            { rule(rrtALL, grey, -1), rule(rrtALL, -1, red, rctFORMULA, QStringLiteral("10 / X > 1")),
                rule(rrtALL, -1, green) },
            { rule(rrtALL, -1, -1, rctFORMULA, QStringLiteral("X >")), rule(rrtALL, red, -1) },
            { rule(rrtALL, red, -1, rctVALUES, QStringLiteral("NIC=3")),
                rule(rrtALL, blue, -1, rctVALUES, QStringLiteral("X=abc")), rule(rrtALL, -1, green) },
            { rule(rrtALL, red, -1), rule(rrtALL, clBtnFace, -2) },
        };
        TDBGridRowSettingsManager m(nullptr, nullptr, ds.get());
        m.LoadSettingsFromArray(sets[rules]);
        // Comes after loading and before SelectColors, because formula rules have no evaluator
        // until then.
        m.InitExpressions();
        ds->setRecNo(recNo);
        // Starts from 0 and not -1, so that an expected -1 proves SelectColors wrote the value
        // itself.
        TColor b = 0, t = 0;
        m.SelectColors(recNo % 2 == 1, columnColor, b, t);
        QCOMPARE(b, TColor(background));
        QCOMPARE(t, TColor(text));
    }

    // Leaves InitExpressions out on purpose. The formula rule then cannot be evaluated:
    // EvaluateCondition raises, whereas SelectColors ends the visit quietly with the red found so
    // far.
    void ruleWithoutEvaluatorStopsTheVisit()
    {
        TDBGridRowSettingsManager m(nullptr, nullptr, ds.get());
        m.LoadSettingsFromArray({ rule(rrtALL, red, -1), rule(rrtALL, -1, -1, rctFORMULA, QStringLiteral("1 = 1")),
            rule(rrtALL, blue, -1) });
        TColor b = 0, t = 0;
        m.SelectColors(true, false, b, t);
        QCOMPARE(b, red);
        QVERIFY(failureOf([&] { m.EvaluateCondition(1, ds.get(), true); }) != QStringLiteral("<no failure>"));
        // With evaluators in place 1 = 1 is true. That rule sets no colour, so the visit goes on
        // and blue replaces red.
        m.InitExpressions();
        m.SelectColors(true, false, b, t);
        QCOMPARE(b, blue);
    }

    // Checks what a formula can refer to: the fields of the dataset in any case, built-in names
    // such as today, and the user's name.
    void evaluatorsVariables()
    {
        TDBGridRowSettingsManager m(nullptr, nullptr, ds.get());
        auto e = m.CreateEvaluator();
        QVERIFY(e->getVariable(QStringLiteral("X")));
        QVERIFY(e->getVariable(QStringLiteral("memo")));
        QVERIFY(e->getVariable(QStringLiteral("today")));
        QCOMPARE(e->getValueOfVariable(QStringLiteral("UserName")).toString(), QStringLiteral("Tester"));
        // The evaluator was made while the dataset stood on record 1. Moving to record 4
        // afterwards and finding X = 7 shows that field values are read at evaluation time.
        ds->setRecNo(4);
        e->setFormula(QStringLiteral("X = 7"));
        QVERIFY(e->EvaluateAsBoolean());
        // The browsers' queries give no connection: an SQL block ends the colouring.
        m.LoadSettingsFromArray({ rule(rrtALL, red, -1),
            rule(rrtALL, blue, -1, rctFORMULA, QStringLiteral("SQL select 1 SQLEND = 1")), rule(rrtALL, -1, green) });
        m.InitExpressions();
        // EvaluateCondition lets the failure out with its text, which is the way to see why a rule
        // stopped.
        QVERIFY(failureOf([&] {
            m.EvaluateCondition(1, ds.get(), true);
        }).contains(QStringLiteral("Není nastavena ADOConnection")));
        // In SelectColors the same failure is swallowed: red from the first rule stays, and the
        // third rule doesn't get to set the text.
        TColor b = 0, t = 0;
        m.SelectColors(true, false, b, t);
        QCOMPARE(b, red);
        QCOMPARE(t, TColor(-1));
        // A plain ADO dataset lends its connection.
        TADODataSet plain;
        plain.setConnection(dm->Connection.get());
        plain.setCommandText(QStringLiteral("SELECT ID FROM T"));
        plain.Open();
        TDBGridRowSettingsManager p(nullptr, nullptr, &plain);
        p.LoadSettingsFromArray({ rule(rrtALL, blue, -1, rctFORMULA, QStringLiteral("SQL select 1 SQLEND = 1")) });
        p.InitExpressions();
        QVERIFY(p.EvaluateCondition(0, &plain, true));
    }

    // Works through adding, moving and deleting by position, with out-of-range arguments mixed in.
    void editingTheList()
    {
        TDBGridRowSettingsManager m(nullptr, nullptr, ds.get());
        // A new rule starts with a default description and no colours, so it changes nothing in
        // the grid until it is edited.
        m.NewSettings();
        QCOMPARE(m.GetGridRowSettings(0).description, QStringLiteral("Nové nastavení"));
        QCOMPARE(m.GetGridRowSettings(0).backgroundcolor, TColor(-1));
        for (const char* d : { "b", "c", "d" }) {
            TDBGridRowSettingsRec r;
            r.description = QString::fromLatin1(d);
            m.AppendSettingsFromArray({ r });
        }
        // Writes the list as first letters, so the new rule shows as N and the order can be
        // compared as one short string.
        auto order = [&] {
            QString s;
            for (int i = 0; i < m.GetCount(); ++i)
                s += m.GetGridRowSettings(i).description.left(1);
            return s;
        };
        QCOMPARE(order(), QStringLiteral("Nbcd"));
        // A target past the end stops at the last place: N goes from first to last, giving bcdN.
        // The next move goes past the beginning and stops at the first place.
        m.MoveSettings(0, 99);
        QCOMPARE(order(), QStringLiteral("bcdN"));
        m.MoveSettings(3, -4);
        QCOMPARE(order(), QStringLiteral("Nbcd"));
        // There are four rules, at 0 to 3. Positions 7, -1 and 4 don't exist, and these calls
        // leave the list alone without raising.
        m.MoveSettings(7, 0);
        m.DeleteSettings(-1);
        m.DeleteSettings(4);
        QCOMPARE(order(), QStringLiteral("Nbcd"));
        m.DeleteSettings(1);
        QCOMPARE(order(), QStringLiteral("Ncd"));
    }

    // The text joins the row type and the condition, with listed values in square brackets. A rule
    // for all rows without a condition has nothing to say and gives an empty text.
    void conditionTexts()
    {
        TDBGridRowSettingsManager m(nullptr, nullptr, ds.get());
        m.LoadSettingsFromArray({ rule(rrtODD, -1, -1, rctFORMULA, QStringLiteral("x>1")),
            rule(rrtEVEN, -1, -1, rctVALUES, QStringLiteral("STAV=1..5")), rule(rrtALL, red, -1) });
        QCOMPARE(m.GetConditionText(0), QStringLiteral("Liché řádkyx>1"));
        QCOMPARE(m.GetConditionText(1), QStringLiteral("Sudé řádkySTAV = [1..5]"));
        QCOMPARE(m.GetConditionText(2), QString());
    }

    // The rules are written as a Pascal constant to be pasted into source, so the spacing and
    // punctuation are compared exactly.
    void sourceStrings()
    {
        TDBGridRowSettingsManager m(nullptr, nullptr, ds.get());
        // Without rules there is no output at all, not an empty array declaration.
        QVERIFY(m.GetSourceStrings().isEmpty());
        TDBGridRowSettingsRec a = rule(rrtODD, red, -1);
        a.description = QStringLiteral("it's");
        TDBGridRowSettingsRec b = rule(rrtALL, -1, clBtnFace, rctVALUES, QStringLiteral("STAV=1..5"), true);
        b.description = QStringLiteral("Stav");
        // Covers two details at once. Quotes inside a string are doubled, so x>'a' becomes
        // 'x>''a'''. A colour without a name is written in hexadecimal with blue first, so
        // RGBColor(1, 2, 3) becomes $00030201.
        TDBGridRowSettingsRec c = rule(rrtEVEN, RGBColor(1, 2, 3), -1, rctFORMULA, QStringLiteral("x>'a'"));
        m.LoadSettingsFromArray({ a, b, c });
        // The upper bound is the number of rules less one, and the last element has no comma after
        // it.
        const QStringList expected {
            "const",
            "   NewDBGridRowSet : array[0..2] of TDBGridRowSettingsRec =",
            "   (",
            "      (description:'it''s';  backgroundcolor:clRed;  textcolor:-1; rowtype:rrtODD; "
            "conditiontype:rctNONE; fieldname:''; values:''; formulastr:''; ignorecolumns:false),",
            "      (description:'Stav';  backgroundcolor:-1;  textcolor:clBtnFace; rowtype:rrtALL; "
            "conditiontype:rctVALUES; fieldname:'STAV'; values:'1..5'; formulastr:''; ignorecolumns:true),",
            "      (description:'';  backgroundcolor:$00030201;  textcolor:-1; rowtype:rrtEVEN; "
            "conditiontype:rctFORMULA; fieldname:''; values:''; formulastr:'x>''a'''; ignorecolumns:false)",
            "   );",
        };
        QCOMPARE(m.GetSourceStrings(), expected);
    }

    // Twelve rules are needed because their names are numbers: from ten on, alphabetical and
    // numeric order differ.
    void storeAndLoadTwelveRules()
    {
        TDBGridRowSettingsManager m(nullptr, nullptr, ds.get());
        TDBGridRowSettingsArray rules;
        // The remainders vary row type, condition, text colour and ignorecolumns independently
        // enough to expose a swapped field. Rule 4, for instance, has the condition text X=4, blue
        // text and ignorecolumns set.
        for (int i = 0; i < 12; ++i) {
            TDBGridRowSettingsRec r = rule(TDBGridRowSettingsRowType(i % 3), RGBColor(i, 0, 0), i % 2 ? -1 : blue,
                TDBGridRowSettingsConditionType(i % 3),
                i % 3 == 1 ? QStringLiteral("X=%1").arg(i) : QStringLiteral("X>%1").arg(i), i % 4 == 0);
            r.description = QStringLiteral("Pravidlo %1").arg(i);
            rules.push_back(r);
        }
        m.LoadSettingsFromArray(rules);
        auto c = TGConfigurationContainer::Create();
        c->SetisUnSortedContainer(true);
        // An entry left from earlier. The count of 12 after storing shows that the old content was
        // removed and not added to.
        c->currentSetString(QStringLiteral("stale"), QStringLiteral("old"), true);
        m.StoreSettingsToCCF(c.get());
        QCOMPARE(c->currentCount(), 12);
        QCOMPARE(c->currentNames(11), QStringLiteral("11"));
        // Red is the lowest byte of a colour, so RGBColor(3, 0, 0) is stored as the number 3.
        QCOMPARE(ChildContainer(c.get(), QStringLiteral("3"))->currentGetInteger(QStringLiteral("background")), 3);
        // Sorted by name, "10" and "11" come before "2": the numbers decide.
        auto sorted = TGConfigurationContainer::Create();
        // Copying into a sorted container puts the children in alphabetical order, the worst case
        // for reading them back.
        c->currentCopyTo(sorted.get(), true);
        TDBGridRowSettingsManager back(sorted.get(), nullptr, ds.get());
        QCOMPARE(back.GetCount(), 12);
        for (int i = 0; i < 12; ++i) {
            const TDBGridRowSettingsRec r = back.GetGridRowSettings(i);
            QCOMPARE(r.description, rules[size_t(i)].description);
            QCOMPARE(r.backgroundcolor, rules[size_t(i)].backgroundcolor);
            QCOMPARE(r.textcolor, rules[size_t(i)].textcolor);
            QCOMPARE(r.rowtype, rules[size_t(i)].rowtype);
            QCOMPARE(r.conditiontype, rules[size_t(i)].conditiontype);
            QCOMPARE(r.fieldname, rules[size_t(i)].fieldname);
            QCOMPARE(r.values, rules[size_t(i)].values);
            QCOMPARE(r.formulastr, rules[size_t(i)].formulastr);
            QCOMPARE(r.ignorecolumns, rules[size_t(i)].ignorecolumns);
            // Loading brings back the definitions alone. Evaluators appear with InitExpressions,
            // so formulas don't work before that call.
            QVERIFY(!r.evaluator);
        }
    }

    // Values equal to the defaults are not written, yet the rule still gets its own empty child.
    // Without it the number of rules would be lost.
    void defaultRuleStoredEmpty()
    {
        TDBGridRowSettingsManager m(nullptr, nullptr, ds.get());
        m.LoadSettingsFromArray({ TDBGridRowSettingsRec() });
        auto c = TGConfigurationContainer::Create();
        m.StoreSettingsToCCF(c.get());
        QCOMPARE(c->currentCount(), 1);
        QCOMPARE(ChildContainer(c.get(), QStringLiteral("0"))->currentCount(), 0);
        m.StoreSettingsToCCF(nullptr);
        // The result tells where the rules came from: false means the array was used because there
        // was no container.
        QVERIFY(!m.LoadSettingsFromCCFOrArray(nullptr, { rule(rrtODD, red, -1) }));
        QCOMPARE(m.GetCount(), 1);
        QCOMPARE(m.GetGridRowSettings(0).backgroundcolor, red);
        // A container with content wins over the array, so the background is the default -1 and
        // not red.
        QVERIFY(m.LoadSettingsFromCCFOrArray(c.get(), { rule(rrtODD, red, -1) }));
        QCOMPARE(m.GetGridRowSettings(0).backgroundcolor, TColor(-1));
    }

    // A file carries the name of the list it was saved from. Loading it for another list asks
    // first, and the list in memory stays as it was unless the load goes through.
    void rowSettingsFiles()
    {
        TDBGridRowSettingsManager m(nullptr, nullptr, ds.get());
        m.LoadSettingsFromArray({ rule(rrtODD, red, -1), rule(rrtEVEN, blue, -1) });
        const QString file = dir.filePath(QStringLiteral("a.rowset"));
        m.StoreSettingsToFile(file, QStringLiteral("TOsobyBrowser"));
        TDBGridRowSettingsManager other(nullptr, nullptr, ds.get());
        other.LoadSettingsFromArray({ rule(rrtALL, green, -1) });
        // The answer is queued before the load that asks for it, and Cancel is also the default of
        // the question.
        dialogs->answerMessage(mrCancel);
        QVERIFY(!other.LoadSettingsFromFile(file, QStringLiteral("TJinyBrowser")));
        QCOMPARE(dialogs->messages.size(), 1);
        QCOMPARE(dialogs->messages[0].text,
            QStringLiteral("Nastavení nepatří k aktuálnímu seznamu. Je pravděpodobné, že nebude fungovat správně. "
                           "Přejete si pokračovat?"));
        QCOMPARE(dialogs->messages[0].defaultResult, mrCancel);
        // After the refusal the one green rule is still there, so nothing was cleared before the
        // question.
        QCOMPARE(other.GetCount(), 1);
        QCOMPARE(other.GetGridRowSettings(0).backgroundcolor, green);
        dialogs->answerMessage(mrOk);
        QVERIFY(other.LoadSettingsFromFile(file, QStringLiteral("TJinyBrowser")));
        QCOMPARE(other.GetCount(), 2);
        // The same list, or no list given: no question.
        other.ClearAll();
        QVERIFY(other.LoadSettingsFromFile(file, QStringLiteral("TOsobyBrowser")));
        QVERIFY(other.LoadSettingsFromFile(file, QString()));
        // Still the two earlier messages, so neither of these loads asked.
        QCOMPARE(dialogs->messages.size(), 2);
        QCOMPARE(other.GetGridRowSettings(1).backgroundcolor, blue);
        // A file without rowsettings loads an empty list.
        auto bare = TGConfigurationContainer::Create();
        // The file has the right list name but no rules. That counts as a valid empty list, and
        // the load succeeds and clears the two rules, unlike a damaged file.
        bare->currentSetString(QStringLiteral("browsername"), QStringLiteral("TOsobyBrowser"), true);
        const QString bareFile = dir.filePath(QStringLiteral("bare.rowset"));
        bare->saveToFile(bareFile);
        QVERIFY(other.LoadSettingsFromFile(bareFile, QStringLiteral("TOsobyBrowser")));
        QCOMPARE(other.GetCount(), 0);
        // A file that is no container fails and keeps the rules.
        other.LoadSettingsFromArray({ rule(rrtALL, green, -1) });
        QFile junk(dir.filePath(QStringLiteral("junk.rowset")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a container");
        junk.close();
        // The content is not a container, so reading raises. The count below shows that this
        // happens before the current rules are dropped.
        QVERIFY(failureOf([&] { other.LoadSettingsFromFile(junk.fileName(), QString()); })
            != QStringLiteral("<no failure>"));
        QCOMPARE(other.GetCount(), 1);
    }

    // Shared rules lie in the database under the list's name. Reading is quiet when there is
    // nothing usable, while writing needs administrator rights and raises without them.
    void sharedRules()
    {
        TDBGridRowSettingsManager m(nullptr, nullptr, ds.get());
        m.LoadSettingsFromArray({ rule(rrtODD, red, -1) });
        // Nothing stored yet: nothing changes and nothing is said.
        m.LoadAllUsersSettings(QStringLiteral("TSdilenyBrowser"));
        QCOMPARE(m.GetCount(), 1);
        QCOMPARE(m.GetGridRowSettings(0).backgroundcolor, red);
        // Damaged data: the same.
        TDBPublicContextBlobVariables::DBStoreString(dm->Connection.get(), QStringLiteral("TESTAPP"),
            QStringLiteral("TPoskozenyBrowser"), QStringLiteral("BrowserRowColors"), QStringLiteral("rubbish"),
            QString());
        m.LoadAllUsersSettings(QStringLiteral("TPoskozenyBrowser"));
        QCOMPARE(m.GetCount(), 1);
        QCOMPARE(dialogs->messages.size(), 0);

        // Only an administrator writes them.
        dm->security->admin = false;
        // A second manager does the writing, so what the first one shows afterwards can have come
        // from the database alone.
        TDBGridRowSettingsManager writer(nullptr, nullptr, ds.get());
        writer.LoadSettingsFromArray({ rule(rrtEVEN, blue, -1), rule(rrtALL, -1, green) });
        QCOMPARE(failureOf([&] { writer.StoreAllUsersSettings(QStringLiteral("TSdilenyBrowser")); }),
            QStringLiteral("Společné nastavení řádků pro všechny uživatele může uložit jen administrátor!"));
        // The count stays at 1, which proves that the refused call wrote nothing.
        m.LoadAllUsersSettings(QStringLiteral("TSdilenyBrowser"));
        QCOMPARE(m.GetCount(), 1);
        dm->security->admin = true;
        writer.StoreAllUsersSettings(QStringLiteral("TSdilenyBrowser"));
        m.LoadAllUsersSettings(QStringLiteral("TSdilenyBrowser"));
        QCOMPARE(m.GetCount(), 2);
        QCOMPARE(m.GetGridRowSettings(0).backgroundcolor, blue);
        QCOMPARE(m.GetGridRowSettings(1).textcolor, green);
        // Reads the stored record directly to check the comment saved with the rules, which the
        // manager itself doesn't return.
        auto q = query(QStringLiteral("SELECT GComment FROM SYS_BVAR_CONTEXT WHERE GContext = 'TSdilenyBrowser'"));
        QCOMPARE(q->Fields()[0]->AsString(), QStringLiteral("Společné nastavení řádků"));
    }

    // Paints a real grid and examines pixels, covering the path from the rules through the grid's
    // hook to the screen colours.
    void paintingTheGrid()
    {
        TDataSource src(ds.get());
        TDBGrid grid;
        grid.setDataSource(&src);
        TDBGridRowSettingsManager m(nullptr, nullptr, ds.get());
        m.LoadSettingsFromArray({ rule(rrtODD, yellow, -1), rule(rrtEVEN, aqua, -1), rule(rrtALL, -1, red) });
        m.InitExpressions();
        // From here on the grid asks the manager for the colours of its cells. The formulas have
        // been prepared by then.
        m.AttachToGrid(&grid);
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        ds->setRecNo(2);
        // Selection works on the current record, so the dataset goes to record 2 to select it and
        // then on to record 3. The selected row and the current row are thus different ones.
        grid.SelectedRows().setCurrentRowSelected(true);
        ds->setRecNo(3);
        grid.clearFocus();
        const QImage image = grid.grab().toImage();
        // visualRect counts from the viewport, while the picture shows the whole widget with its
        // headers. Shifting by the viewport's position makes the two agree.
        const QPoint origin = grid.viewport()->geometry().topLeft();
        TDBGridModel& model = grid.gridModel();
        auto cell = [&](int row, int column) { return grid.visualRect(model.index(row, column)).translated(origin); };
        // Takes a pixel slightly inside the cell's corner, away from the grid line along its edge.
        auto background
            = [&](int row, int column) { return image.pixelColor(cell(row, column).topLeft() + QPoint(3, 2)); };
        const int memo = 3;
        QCOMPARE(background(0, 1), QColor(255, 255, 0));
        QCOMPARE(background(2, 1), QColor(255, 255, 0));
        // Rows count from 0, so row 3 is record 4 and gets the colour for even rows.
        QCOMPARE(background(3, 1), QColor(0, 255, 255));
        QVERIFY(hasColor(image, cell(0, 1).adjusted(1, 1, -1, -1), QColor(255, 0, 0)));
        // The selected row in the selection colours, its memo cell with the rule's text on the highlight.
        const QColor highlight = grid.palette().color(QPalette::Highlight);
        QCOMPARE(background(1, 1), highlight);
        // Ordinary cells of a selected row take the selection's text colour. The memo cell
        // differs, as the checks after this one show.
        QVERIFY(!hasColor(image, cell(1, 1).adjusted(1, 1, -1, -1), QColor(255, 0, 0)));
        QCOMPARE(background(1, memo), highlight);
        QVERIFY(hasColor(image, cell(1, memo).adjusted(1, 1, -1, -1), QColor(255, 0, 0)));
        // Painting has to visit the other records, and the dataset must be back where the user
        // left it.
        QCOMPARE(ds->RecNo(), 3);
    }

    // Guards the cost of painting: a rule is evaluated once per row and columnColor flag, not once
    // per cell, and reading other records doesn't make a detail query open again.
    void oneEvaluationPerRowAndFlag()
    {
        // Ten columns: the first has a colour of its own.
        TDataSource src(ds.get());
        // Takes its :ID parameter from the current record of the master through the data source,
        // so a visible move of the master opens it again.
        auto detail = std::make_unique<TADOQuery>();
        detail->setConnection(dm->Connection.get());
        detail->SQL().setText(QStringLiteral("SELECT ID FROM D WHERE T_ID = :ID"));
        detail->setDataSource(&src);
        detail->Open();
        int opens = 0;
        detail->AfterOpen.add([&](TCustomADODataSet&) { ++opens; });
        TDBGrid grid;
        grid.setDataSource(&src);
        // With the customized state the columns are the test's own and not derived from the
        // fields, so the same field can appear several times.
        grid.Columns().setState(TDBGridColumns::csCustomized);
        grid.Columns().Clear();
        for (int i = 0; i < 10; ++i)
            grid.Columns().Add()->setFieldName(QStringList({ "ID", "X", "POZN", "MEMO" })[i % 4]);
        // This column asks for colours with the flag set and the other nine without it, which
        // gives two different results for each row.
        grid.Columns()[0]->setColor(RGBColor(1, 2, 3));
        CountingOwner owner(ds.get());
        TDBGridRowSettingsManager m(nullptr, &owner, ds.get());
        // The formula rule reads the counting variable and has ignorecolumns set, so it is
        // evaluated for both kinds of column.
        m.LoadSettingsFromArray({ rule(rrtODD, yellow, -1), rule(rrtALL, -1, red, rctVALUES, QStringLiteral("X=3")),
            rule(rrtALL, -1, blue, rctFORMULA, QStringLiteral("pocet > 0"), true) });
        m.InitExpressions();
        m.setParent(nullptr);
        m.AttachToGrid(&grid);
        QMap<int, int> cells;
        // Taken after AttachToGrid, when the manager's hook is in place. The replacement counts
        // the cell and passes the request on, so the colours and the evaluations stay as they
        // were.
        const TDBGridRowColorHook inner = grid.rowColorHook();
        grid.setRowColorHook([&](const TDBGridCellColorRequest& r, TColor& b, TColor& t) {
            ++cells[r.recNo];
            inner(r, b, t);
        });
        ds->setRecNo(4);
        opens = 0; // the move itself opened the detail again; painting must not
        grid.resize(900, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        grid.grab();
        QCOMPARE(cells.keys(), QList<int>({ 1, 2, 3, 4, 5, 6 }));
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            // Whole rows of ten cells are painted, though possibly more than once. A row painted
            // twice has 20 cells and may cost 4 reads.
            QCOMPARE(it.value() % 10, 0);
            // One evaluation for the column of its own colour, one for the other nine.
            QCOMPARE(owner.field.reads.value(it.key()), 2 * it.value() / 10);
        }
        // The dataset is back on record 4 and the detail hasn't opened again. It is still the
        // empty detail of that record, so painting left both as they were.
        QCOMPARE(ds->RecNo(), 4);
        QCOMPARE(opens, 0);
        QCOMPARE(detail->IsEmpty(), true);
    }
};

QTEST_MAIN(TestRowColours)
#include "tst_rowcolours.moc"
