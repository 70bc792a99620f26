/*
 * Checks how a period is loaded from the table Obdobi, remembered in the user's settings, chosen
 * in a browser and closed or reopened. Each case builds its own SQLite file with a few known
 * periods and a period object on that connection. The period reaches the settings, the warnings
 * and the structure state through services that init() installs anew, and it gets its browser from
 * a factory registered once in initTestCase(). The factory hands out browsers that play back
 * passes queued in a shared script, which also records what they were asked.
 */
#include "domain/accounting/VelPeriod.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>

namespace {

// Serves both as the aplikace key of the rows and as the last part of the settings context
// Season\REFEKTA.
const QString App = QStringLiteral("REFEKTA");
const QString BrowserClass = QStringLiteral("TTestPeriodBrowser");
// Compared character by character with the warnings shown, including the space before the line
// break.
const QString NoPeriodText = QStringLiteral("Je nutné vybrat období \r\nPokud ještě žádné neexistuje, vytvořte nové!");
const QString NotLoadedText = QStringLiteral("Nelze načíst zadané období!");

// Obdobi as the client's structure has it, with periods of REFEKTA and of
// another application.
class Database {
public:
    Database()
    {
        open(connection);
        connection.Execute(QStringLiteral(
            "create table Obdobi (aplikace varchar(15) not null, pocatekObdobi date not null, konecObdobi date, "
            "popis varchar(40), Uzavreno smallint default 0 not null, primary key (aplikace, pocatekObdobi))"));
        row(App, "2024-02-01", "2024-02-29", "Únor 2024", 0);
        row(App, "2024-03-01", "2024-03-31", "Březen 2024", 0);
        // An empty last day is stored as null, which makes April the open-ended period.
        row(App, "2024-04-01", QString(), "Duben 2024", 0);
        // A flag of 2 is neither of the usual values 0 and 1; it shows that any value other than 0
        // means closed.
        row(App, "2024-05-01", "2024-05-31", "Květen 2024", 2);
        row(QStringLiteral("JINA"), "2024-06-01", "2024-06-30", "Červen jiné aplikace", 0);
    }
    // Can be called for a second connection too, which then works on the same file;
    // closingADeletedRowRaises() relies on that.
    void open(TADOConnection& c) const
    {
        c.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("p.db")));
        c.Open();
    }
    // SQLite keeps these dates as text, so the time part belongs to the key. '2024-03-01' would
    // not equal the constant '2024-03-01 00:00:00' that the queries use.
    void row(const QString& app, const char* first, const QString& last, const QString& popis, int closed)
    {
        connection.Execute(QStringLiteral("insert into Obdobi (aplikace, pocatekObdobi, konecObdobi, popis, Uzavreno) "
                                          "values (?, ?, ?, ?, ?)"),
            { app, QString::fromLatin1(first) + QStringLiteral(" 00:00:00"),
                last.isEmpty() ? QVariant() : QVariant(last + QStringLiteral(" 00:00:00")), popis, closed });
    }
    // Returns the first column of the first row, or an invalid QVariant when the query finds
    // nothing.
    QVariant value(const QString& sql)
    {
        TADOQuery q;
        q.setConnection(&connection);
        q.SQL().setText(sql);
        q.Open();
        return q.Eof() ? QVariant() : q.Fields().Fields(0)->Value();
    }
    // A missing row also reads as 0, because an invalid QVariant converts to 0.
    int closedOf(const char* first)
    {
        return value(QStringLiteral("select Uzavreno from Obdobi where aplikace = 'REFEKTA' and pocatekObdobi = '%1 "
                                    "00:00:00'")
                         .arg(QString::fromLatin1(first)))
            .toInt();
    }

    // Declared before the connection, so it is destroyed after it: the database is closed before
    // its directory is removed.
    QTemporaryDir dir;
    TADOConnection connection;
};

TDateTime day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// A browser whose passes are scripted: each pass may run a change, then
// closes with OK and a result, or is cancelled.
struct TPass {
    bool ok = false;
    QVariant result;
    // Runs while the browser counts as open, to imitate data changed during the choice. Left
    // empty, it does nothing.
    std::function<void()> during;
};

// Lives in the test object and outlasts the browsers, which are made anew for each pass. What they
// record is therefore still there after selectPeriod() returns.
struct TBrowserScript {
    std::deque<TPass> passes;
    int made = 0;
    QList<TDateTime> located;
    QStringList contexts;
    QStringList ids;
};

class TScriptedBrowser : public IPeriodBrowser {
public:
    explicit TScriptedBrowser(TBrowserScript& s)
        : m_s(s)
    {
    }
    void locateFirstDay(TDateTime firstDay) override { m_s.located << firstDay; }
    bool showModal() override
    {
        // The choice repeats until a period loads or the user cancels. Without this exception, a
        // script that is too short would have no pass to play.
        if (m_s.passes.empty())
            throw Exception(QStringLiteral("no pass left"));
        // Copied before it is removed from the queue, because resultValue() is asked for only
        // after the browser has closed.
        m_pass = m_s.passes.front();
        m_s.passes.pop_front();
        if (m_pass.during)
            m_pass.during();
        return m_pass.ok;
    }
    QVariant resultValue() const override { return m_pass.result; }

private:
    TBrowserScript& m_s;
    TPass m_pass;
};

} // namespace

class TestPeriod : public QObject {
    Q_OBJECT

    TGContainerPtr m_user = TGConfigurationContainer::Create();
    // The browser factory and the browsers hold on to this member by reference. init() assigns a
    // new value to it, so those references stay valid.
    TBrowserScript m_script;
    QStringList m_warnings;
    bool m_structureLoaded = true;

    // The services capture the test object and read its members at each call, so a case can swap
    // m_user or change m_structureLoaded without installing them again.
    void services()
    {
        TPeriodServices s;
        s.userSettings = [this] { return m_user.get(); };
        s.structureLoaded = [this] { return m_structureLoaded; };
        s.warning = [this](const QString& text) { m_warnings << text; };
        SetPeriodServices(std::move(s));
    }
    // The true passed to setContext() creates the context when it is missing, so this works on an
    // empty container.
    void storeFirstDay(TGConfigurationContainer* user, TDateTime value)
    {
        user->setContext(QStringLiteral("Season\\REFEKTA"), true)->currentSetDateTime(QStringLiteral("FirstDay"), value, true);
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterPeriodBrowserClass(BrowserClass,
            [this](const QString& appID, TGConfigurationContainer* settings, const QString& id) {
                ++m_script.made;
                // Notes the application and whether the settings handed over are the
                // LookupBrowsers element of the current user. Any other container shows up as a
                // question mark.
                m_script.contexts << (appID + QLatin1Char('|')
                    + (settings == m_user->currentFindElement(QStringLiteral("LookupBrowsers")) ? QStringLiteral("LookupBrowsers")
                                                                                                 : QStringLiteral("?")));
                m_script.ids << id;
                return std::make_unique<TScriptedBrowser>(m_script);
            });
    }

    void init()
    {
        // Fresh settings for each case, so a period stored by one case is not the default of the
        // next.
        m_user = TGConfigurationContainer::Create();
        m_script = TBrowserScript();
        m_warnings.clear();
        m_structureLoaded = true;
        services();
    }

    // ---- loading

    void loadsARow()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        QVERIFY(!p.TVelPeriod::loaded());
        QVERIFY(p.load(day(2024, 3, 1)));
        QVERIFY(p.TVelPeriod::loaded());
        // The TVelPeriod:: prefix calls the base class member directly, without virtual dispatch
        // and whatever TRefektaPeriod declares under the same name.
        QCOMPARE(p.TVelPeriod::firstDay(), day(2024, 3, 1));
        QCOMPARE(p.TVelPeriod::lastDay(), day(2024, 3, 31));
        QCOMPARE(p.TVelPeriod::description(), QStringLiteral("Březen 2024"));
        QCOMPARE(p.firstDayStr(), QStringLiteral("1.3.2024"));
        QCOMPARE(p.lastDayStr(), QStringLiteral("31.3.2024"));
        QCOMPARE(p.TVelPeriod::firstDaySQLConst(), QStringLiteral("'2024-03-01 00:00:00'"));
        QCOMPARE(p.TVelPeriod::lastDaySQLConst(), QStringLiteral("'2024-03-31 00:00:00'"));
        QVERIFY(!p.isClosed());
    }

    void openEndedRow()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        QVERIFY(p.load(day(2024, 4, 1)));
        // A null end is replaced by day number 399995, which is 22 February 2995, so comparisons
        // and SQL constants always have a real date to work with.
        QCOMPARE(p.TVelPeriod::lastDay(), 399995.0);
        QCOMPARE(p.TVelPeriod::lastDay(), day(2995, 2, 22));
        QCOMPARE(p.TVelPeriod::lastDaySQLConst(), QStringLiteral("'2995-02-22 00:00:00'"));
        QCOMPARE(p.lastDayStr(), QStringLiteral("22.2.2995"));
    }

    void anyNonZeroFlagIsClosed()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        QVERIFY(p.load(day(2024, 5, 1)));
        QVERIFY(p.isClosed());
        // Loading another row replaces the flag as well; the closed state of May must not stay on
        // February.
        QVERIFY(p.load(day(2024, 2, 1)));
        QVERIFY(!p.isClosed());
    }

    void loadOfZeroClears()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        QVERIFY(p.load(day(2024, 3, 1)));
        // Zero means no period: the call returns false like a failed load, but it also empties the
        // object, whereas a day without a row leaves the loaded period alone.
        QVERIFY(!p.load(0));
        QVERIFY(!p.TVelPeriod::loaded());
        QCOMPARE(p.TVelPeriod::firstDay(), 0.0);
        QCOMPARE(p.TVelPeriod::lastDay(), 0.0);
        QCOMPARE(p.TVelPeriod::description(), QString());
    }

    void loadWithoutRowKeepsPeriod_data()
    {
        QTest::addColumn<TDateTime>("first");
        QTest::newRow("no period that month") << day(2024, 7, 1);
        // 2 March lies within the March period, yet only the exact first day finds a row.
        QTest::newRow("not a first day") << day(2024, 3, 2);
        // June exists only for JINA, so this row shows that the search is limited to the period's
        // own application.
        QTest::newRow("another application's period") << day(2024, 6, 1);
    }
    void loadWithoutRowKeepsPeriod()
    {
        QFETCH(TDateTime, first);
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        QVERIFY(p.load(day(2024, 3, 1)));
        QVERIFY(!p.load(first));
        QCOMPARE(p.TVelPeriod::firstDay(), day(2024, 3, 1));
        QCOMPARE(p.TVelPeriod::lastDay(), day(2024, 3, 31));
        QCOMPARE(p.TVelPeriod::description(), QStringLiteral("Březen 2024"));
    }

    // ---- the user's period

    void usersGetTheirOwnPeriod()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        TGContainerPtr newUser = TGConfigurationContainer::Create();
        TGContainerPtr other = TGConfigurationContainer::Create();
        storeFirstDay(other.get(), day(2024, 2, 1));
        TGContainerPtr contextOnly = TGConfigurationContainer::Create();
        // Creates the context but no FirstDay in it, a state between a new user and one with a
        // stored period.
        contextOnly->setContext(QStringLiteral("Season\\REFEKTA"), true);

        m_user = std::move(newUser);
        QVERIFY(!p.TVelPeriod::loadCurrentUserDefaultPeriod());
        QVERIFY(!p.TVelPeriod::loaded());
        // The context is not made by reading it.
        QVERIFY(!m_user->currentFindElement(QStringLiteral("Season")));

        m_user = std::move(other);
        // storeFirstDay() went into the context, so the container is set back to its root first.
        // Otherwise the check below could not tell whether loading restores the current context.
        m_user->setContext(QStringLiteral("\\"), false);
        QVERIFY(p.TVelPeriod::loadCurrentUserDefaultPeriod());
        QCOMPARE(p.TVelPeriod::firstDay(), day(2024, 2, 1));
        QCOMPARE(m_user->currentContext(), m_user.get());

        // A context without the item: the next user has no period.
        m_user = std::move(contextOnly);
        // February of the previous user is still loaded at this point. It must be dropped, or the
        // next user would go on working in someone else's period.
        QVERIFY(!p.TVelPeriod::loadCurrentUserDefaultPeriod());
        QVERIFY(!p.TVelPeriod::loaded());
    }

    void storedDayWithoutRowLeavesNoPeriod()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        storeFirstDay(m_user.get(), day(2023, 1, 1));
        // Unlike a plain load() of a day without a row, the user's default leaves nothing loaded
        // when its row is missing.
        QVERIFY(!p.TVelPeriod::loadCurrentUserDefaultPeriod());
        QVERIFY(!p.TVelPeriod::loaded());
    }

    // ---- the choice

    void structureNotLoaded()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        // Without the structure the choice ends at once with false: no browser is made and no
        // warning is shown.
        m_structureLoaded = false;
        QVERIFY(!p.TVelPeriod::selectPeriod());
        QCOMPARE(m_script.made, 0);
        QVERIFY(m_warnings.isEmpty());
    }

    void choiceRepeatsUntilLoaded()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        // Three passes closed with OK: no value gives the first warning, July has no row and gives
        // the second, and March loads and ends the loop.
        m_script.passes = { { true, QVariant(), {} }, { true, QVariant(day(2024, 7, 1)), {} },
            { true, QVariant(day(2024, 3, 1)), {} } };
        QVERIFY(p.selectPeriod(false));
        // The user's settings keep their current context.
        QCOMPARE(m_user->currentContext(), m_user.get());
        // A new browser is made for each pass; none is shown twice.
        QCOMPARE(m_script.made, 3);
        QCOMPARE(m_warnings, QStringList({ NoPeriodText, NotLoadedText }));
        QCOMPARE(p.TVelPeriod::firstDay(), day(2024, 3, 1));
        // The chosen period becomes the user's stored default. The false keeps this check from
        // creating the context itself.
        QCOMPARE(m_user->setContext(QStringLiteral("Season\\REFEKTA"), false)->currentGetDateTime(QStringLiteral("FirstDay")),
            day(2024, 3, 1));
        QCOMPARE(m_script.contexts, QStringList(3, QStringLiteral("REFEKTA|LookupBrowsers")));
        QCOMPARE(m_script.ids, QStringList(3, QStringLiteral("Obdobi")));
        // Nothing was loaded before: no pass was positioned.
        QVERIFY(m_script.located.isEmpty());
    }

    void choiceTakesTheFieldsDate()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        // A date field delivers a QDateTime, while the other passes carry a TDateTime number; both
        // must lead to the same first day.
        m_script.passes = { { true, QVariant(QDateTime(QDate(2024, 2, 1), QTime(0, 0))), {} } };
        QVERIFY(p.selectPeriod(false));
        QCOMPARE(p.TVelPeriod::firstDay(), day(2024, 2, 1));
    }

    void cancelKeepsAndReloads()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        storeFirstDay(m_user.get(), day(2024, 2, 1));
        QVERIFY(p.load(day(2024, 3, 1)));
        // The cancelled pass carries April as its result, which must be ignored. Meanwhile the row
        // of March is changed, so the reload after the cancel has something to show.
        m_script.passes = { { false, QVariant(day(2024, 4, 1)), [&] {
                                 db.connection.Execute(QStringLiteral(
                                     "update Obdobi set popis = 'Březen opravený', Uzavreno = 1 where "
                                     "pocatekObdobi = '2024-03-01 00:00:00'"));
                             } } };
        QVERIFY(!p.selectPeriod(false));
        // The browser is positioned on the loaded period, March, and not on the stored default,
        // February.
        QCOMPARE(m_script.located, QList<TDateTime>({ day(2024, 3, 1) }));
        QCOMPARE(p.TVelPeriod::firstDay(), day(2024, 3, 1));
        QCOMPARE(p.TVelPeriod::description(), QStringLiteral("Březen opravený"));
        QVERIFY(p.isClosed());
        // The stored default stays.
        QCOMPARE(m_user->setContext(QStringLiteral("Season\\REFEKTA"), false)->currentGetDateTime(QStringLiteral("FirstDay")),
            day(2024, 2, 1));
        QVERIFY(m_warnings.isEmpty());
    }

    void cancelWithoutPeriod()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        m_script.passes = { { false, QVariant(day(2024, 3, 1)), {} } };
        QVERIFY(!p.selectPeriod(false));
        QVERIFY(!p.TVelPeriod::loaded());
        // Cancelling stores nothing, not even an empty context.
        QVERIFY(!m_user->currentFindElement(QStringLiteral("Season")));
    }

    void unknownBrowserClass()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, QStringLiteral("TNeniTakovy"));
        // An unregistered class is reported when the browser is needed; constructing the period
        // with it raises nothing.
        QVERIFY_THROWS_EXCEPTION(EPeriodException, p.selectPeriod(false));
    }

    // ---- the closed flag

    void closedFlagWritesLoadedRowOnly()
    {
        Database db;
        // February is closed beforehand, so an update that reached beyond the loaded row would
        // show when March is reopened.
        db.connection.Execute(QStringLiteral("update Obdobi set Uzavreno = 1 where pocatekObdobi = '2024-02-01 00:00:00'"));
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        QVERIFY(p.load(day(2024, 3, 1)));
        p.setIsClosed(true);
        QVERIFY(p.isClosed());
        QCOMPARE(db.closedOf("2024-03-01"), 1);
        QCOMPARE(db.closedOf("2024-02-01"), 1);
        QCOMPARE(db.closedOf("2024-04-01"), 0);
        p.setIsClosed(false);
        QVERIFY(!p.isClosed());
        QCOMPARE(db.closedOf("2024-03-01"), 0);
        QCOMPARE(db.closedOf("2024-02-01"), 1);
        // The 2 of May stays as it was; a write to all rows would have turned it into 1 or 0.
        QCOMPARE(db.closedOf("2024-05-01"), 2);
    }

    void closingADeletedRowRaises()
    {
        Database db;
        TRefektaPeriod p(App, &db.connection, BrowserClass);
        QVERIFY(p.load(day(2024, 3, 1)));
        {
            // The row disappears through another connection, so the period still holds March and
            // learns of the loss only when it writes. The inner block closes this connection
            // before the attempt.
            TADOConnection other;
            db.open(other);
            other.Execute(QStringLiteral("delete from Obdobi where pocatekObdobi = '2024-03-01 00:00:00'"));
        }
        try {
            p.setIsClosed(true);
            QFAIL("no exception");
        } catch (const EPeriodException& e) {
            QCOMPARE(e.Message(),
                QStringLiteral("Období Březen 2024 v databázi již neexistuje, jeho uzavření nelze změnit!"));
        }
        // The flag in memory changes only with a successful write, so after the exception the
        // period still counts as open.
        QVERIFY(!p.isClosed());
        // The flag of May is 2 and is not counted, so 0 means that no row was closed by the failed
        // attempt.
        QCOMPARE(db.value(QStringLiteral("select count(*) from Obdobi where Uzavreno = 1")).toInt(), 0);
    }

    // Linux lists the libraries mapped into the process here. Finding Qt Widgets among them would
    // mean that the period code, or something it links, depends on the user interface.
    void noWidgets()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY(!maps.readAll().contains("libQt6Widgets"));
    }
};

// Runs the cases under a QCoreApplication, so the test itself brings in no widgets and noWidgets()
// judges only what the linked code needs.
QTEST_GUILESS_MAIN(TestPeriod)
#include "tst_period.moc"
