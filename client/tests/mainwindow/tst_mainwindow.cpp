/*
 * Drives the canteen client's main window against a temporary SQLite database and checks what the
 * user, the agents and the log would see. A fixture installs recording replacements for the
 * period, the pause before database jobs, the agent launcher and, where a case asks for them, the
 * modal entries. A case sets up its script, starts the module and the window, queues the dialog
 * answers, triggers an action and compares the recordings. The hooks, the class registry and the
 * application settings are process-wide, so one fixture has to be gone before the next is built.
 * What a window offers depends on the registry, the period factory and the agent files, so the
 * cases prepare these before they create the window.
 */
#include "frame/tests/dbappwindow/DBAppFixture.h"

#include "client/RefektaProgram.h"
#include "client/mainDM.h"
#include "client/mainWin.h"
#include "client/settings/F_VyberExportu.h"
#include "client/settings/F_VyberImportu.h"

#include "database/DBPasswordHash.h"
#include "foundation/ui/AgentExecutor.h"
#include "frame/ClassRegistry.h"
#include "frame/VelADMod.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/Translation.h"

#include <QListWidget>
#include <QListWidgetItem>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStatusBar>
#include <QtTest>

using namespace dbapptest;

namespace {

// Must equal the ApplicationID in StructureText and is also the key under which addUser writes its
// system rows.
const QString Refekta = QStringLiteral("REFEKTA");

// The canteen program's structure, reduced to one table of its own.
const QString StructureText = QStringLiteral(R"x(
ApplicationID = "REFEKTA"
ApplicationTitle = "Refekta"
VersionTimeStamp = datetime "2024-03-05 14:30:00"
DatabaseStructure {
  DRUH {
    Title = "Druhy jídel"
    Number = 1
    Fields [
      Kod { Type = "SMALLINT" Title = "Kód" Primary = true Required = true }
    ]
  }
}
DBObjectList { }
DefaultRecords { }
DBObjectsDescriptions { }
)x");

// What the period was asked and answers.
struct PeriodScript {
    // True by default, so that showing the window opens no period prompt unless a case asks for
    // one.
    bool loaded = true;
    bool closed = false;
    QString description = QStringLiteral("březen 2026");
    QList<bool> selections; // the argument of each selectPeriod
    // Runs inside selectPeriod, so a case can look at the window in the middle of a choice or
    // throw to make the choice fail.
    std::function<void()> duringSelection;
    int loads = 0;
};

// A period that keeps no state of its own. Everything changeable sits in the shared PeriodScript,
// so a case can alter the period or read its calls after the program has taken ownership of the
// object, and each further period from the factory sees the same state.
class FakePeriod : public IRefektaPeriod {
public:
    explicit FakePeriod(std::shared_ptr<PeriodScript> s)
        : m_s(std::move(s))
    {
    }
    void setConnection(TADOConnection*) override { }
    void loadCurrentUserDefaultPeriod() override { ++m_s->loads; }
    bool loaded() const override { return m_s->loaded; }
    // The first day lies in the month that payrollExport expects as "-period:2026-03". Change the
    // two together.
    TDateTime firstDay() const override { return EncodeDate(2026, 3, 1); }
    TDateTime lastDay() const override { return EncodeDate(2026, 3, 31); }
    QString description() const override { return m_s->description; }
    bool isClosed() const override { return m_s->closed; }
    // Writes through to the script, which is how a case sees whether the command really closed or
    // reopened the period.
    void setIsClosed(bool closed) override { m_s->closed = closed; }
    QString firstDaySQLConst() const override { return QStringLiteral("'2026-03-01 00:00:00'"); }
    QString lastDaySQLConst() const override { return QStringLiteral("'2026-03-31 00:00:00'"); }
    bool selectPeriod(bool selectionRequired) override
    {
        // Recorded before the callback, so a choice that throws still counts as asked.
        m_s->selections << selectionRequired;
        if (m_s->duringSelection)
            m_s->duringSelection();
        // The choice succeeds whenever the callback returns; the only way to fail it is to throw
        // from duringSelection.
        return true;
    }

private:
    std::shared_ptr<PeriodScript> m_s;
};

// Makes the module build its database structure as a FakeStructure, so that a case can pretend the
// structure was not loaded.
class TestMainModule : public TMainDataModule {
public:
    TDBStructureClass getDBStructureClass() override { return DBStructureClassOf<FakeStructure>(); }
    // The unchecked cast holds because getDBStructureClass names FakeStructure as the class to
    // create. Call it only after start(), when the module and its structure exist.
    FakeStructure& fake() { return *static_cast<FakeStructure*>(structure.get()); }
};

// An empty child window under the class name that the A_SeznamTerminalu command opens. Having no
// content, it lets the cases check opening, closing and restoring without the real list.
class TCSB_Terminaly : public TAbstractNonModalForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TCSB_Terminaly")
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
};

// A registered modal entry that records its calls.
struct EntryCall {
    QString name;
    QObject* owner = nullptr;
    TGConfigurationContainer* context = nullptr;
    // A copy taken after the entry's fill function has run, so it holds both what the window
    // passed in and what the entry answered.
    QVariantMap args;
};

// The client's program folder with a REFEKTA database, a fake period, a
// pause and an agent launcher that record, and the registry of the frame
// and the client.
class Fixture : public dmtest::Fixture {
public:
    // Sets the process-wide state first, then provides the database, and creates neither module
    // nor window. That leaves a case room to register entries or change the period before start().
    explicit Fixture(const QStringList& commandLine = {})
        : dmtest::Fixture(commandLine)
    {
        TAbstractDataModule::setApplicationID(Refekta);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        // The script is captured as a shared pointer, so the periods made here and the fixture's
        // own member refer to one object.
        SetRefektaPeriodFactory(
            [s = period](const QString&, const QString&) { return std::make_unique<FakePeriod>(s); });
        TMainWindow::SetPauseBeforeDatabaseJobs([this] { ++pauses; });
        // Nothing is launched. Each start becomes one list with the agent's file name in front and
        // its arguments behind, and onAgent runs after the append, so it already finds the current
        // start in the list.
        TMainDataModule::SetAgentRunner([this](TAgentExecutor& e) {
            agents << QStringList { e.AgentFileName } + e.AgentArguments;
            if (onAgent)
                onAgent();
        });
        // The client's own entries only where a case asks for them: most
        // cases stand in for them with recording entries.
        TFrameClassRegistry& r = FrameClassRegistry();
        // Clearing first keeps entries registered by an earlier case from enabling commands in
        // this one.
        r.clear();
        registerFrameClasses(r);
        // One restructured database serves every case as a copy.
        static QTemporaryDir templates;
        const QString copy = templates.filePath(QStringLiteral("template.sqlite"));
        writeStructureText(StructureText);
        // The first fixture of the run pays for the restructuring and saves the result; later ones
        // find the file and copy it. The directory is static, so the template lasts until the
        // process ends.
        if (!QFileInfo::exists(copy)) {
            TADOConnection c;
            c.setConnectionString(sqliteText(databasePath()));
            c.Open();
            TDBStructure s(&c, Refekta);
            QVERIFY(s.restructureDatabase(&c, QString(), 1, true, true, false));
            // Closed before copying, so that the file on disk is complete and no connection holds
            // it.
            c.Close();
            QFile::copy(databasePath(), copy);
        } else {
            // QFile::copy does not overwrite, so no database file may exist at the target when
            // this runs.
            QFile::copy(copy, databasePath());
        }
        useDatabase();
    }
    ~Fixture()
    {
        // The window uses the module, so it goes first. Both go while the hooks and the registry
        // are still in place, because closing may still call on them.
        window.reset();
        module.reset();
        // The runner and the pause hold a pointer to this fixture, so they must be removed before
        // it is gone.
        TMainDataModule::SetAgentRunner(nullptr);
        TMainWindow::SetPauseBeforeDatabaseJobs(nullptr);
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
        FrameClassRegistry().clear();
        // The language is process-wide too. The cases compare Czech texts, so the next one has to
        // start in Czech.
        UseLanguage(QStringLiteral("cs"));
    }

    // Adds the client's real entries to those of the frame. Call it before start(), as with
    // registerEntry.
    void useClientClasses() { registerClientClasses(FrameClassRegistry()); }
    // Registers an entry that opens nothing. The answer plays the dialog's result, and fill edits
    // the arguments in place, the way a dialog hands back what was chosen: for the export choice
    // it sets "names" to something like "A;B;C".
    void registerEntry(const QString& name, QVariant answer = true, std::function<void(QVariantMap&)> fill = {})
    {
        FrameClassRegistry().registerModalEntry(name,
            [this, name, answer, fill](TAbstractAppWindow* owner, TGConfigurationContainer* ctx, QVariantMap& args) {
                if (fill)
                    fill(args);
                // Recorded after fill, so the stored arguments include the entry's own output.
                calls << EntryCall { name, owner, ctx, args };
                return answer;
            });
    }
    QStringList callNames() const
    {
        QStringList out;
        for (const EntryCall& c : calls)
            out << c.name;
        return out;
    }

    TMainWindow& start()
    {
        // The module has to exist before the window, which works on it. The window is returned
        // unshown, so a case can still change settings that matter only once show() runs.
        module = TAbstractDataModule::Create<TestMainModule>();
        window = std::make_unique<TMainWindow>();
        return *window;
    }
    // Shows the window and runs what its show posted.
    void show()
    {
        window->show();
        QCoreApplication::sendPostedEvents();
    }
    void addUser(const QString& name, const QString& password, bool admin)
    {
        // Deletes the row before inserting it, so that there is exactly one, whether the database
        // brought its own or an earlier call wrote it.
        execute(QStringLiteral("DELETE FROM SYS_VAR WHERE applicationID = ? AND Name = 'ST'"), { Refekta });
        execute(QStringLiteral("INSERT INTO SYS_VAR (applicationID, Name, Val) VALUES (?, 'ST', '2')"), { Refekta });
        // The name is stored in upper case and the password in its stored form, so a log-in with
        // "jana" has to find the user "JANA".
        execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, Passwd, GAdmin) VALUES "
                               "(?, ?, 1, ?, ?)"),
            { Refekta, name.toUpper(), MakeStoredPassword(password), admin ? 1 : 0 });
    }
    TGConfigurationContainer* exportDefinition(const QString& name)
    {
        // Returns the settings container of that name below the export definitions. Some cases
        // call it and ignore the result, just to make the definition exist.
        return NeedChildContainer(module->settings->exportyCCF(), name);
    }
    QStringList payrollExport(const QString& name, const QString& codes) const
    {
        // The complete command line expected for one export, compared in this order. Without
        // division codes the argument stays as a bare "-SubDivList:", and a name with quotes or
        // spaces is still one argument without escaping. The second element is "0" here and "1"
        // for an import.
        return { TMainWindow::PayrollAgent, QStringLiteral("0"), QStringLiteral("-name:") + name,
            QStringLiteral("-period:2026-03"), QStringLiteral("-SubDivList:") + codes, QStringLiteral("-alwaysLog"),
            QStringLiteral("-user:") + module->userName(),
            QStringLiteral("-ct:") + QString::number(module->Connection->ConnectionTimeout) };
    }

    std::shared_ptr<PeriodScript> period = std::make_shared<PeriodScript>();
    int pauses = 0;
    QList<QStringList> agents;
    // Called after each recorded agent start; leave it empty when the start itself needs no check.
    std::function<void()> onAgent;
    QList<EntryCall> calls;
    // Declared before the window, so that member destruction, which runs in reverse, would also
    // remove the window first.
    std::unique_ptr<TestMainModule> module;
    std::unique_ptr<TMainWindow> window;
};

// Lists a menu as object names with "-" for a separator, so one comparison covers both order and
// grouping. Hidden items are included, which lets menuOrder check full menus although no client
// class is registered.
QStringList itemNames(const QMenu* menu)
{
    QStringList out;
    for (const QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return out;
}

} // namespace

// Every private slot is a case run by Qt Test. Those that need the program build a fixture of
// their own, so no case relies on the windows, settings or recordings of another.
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- start-up

    void startsAndShowsTheWindow()
    {
        // Uses the fixture only for the database and the hooks. start() is not called, because
        // RefektaProgramBlock creates its own module and window and logs in with the user and
        // password from this command line.
        Fixture f({ QStringLiteral("/U:jana"), QStringLiteral("/P:tajne") });
        f.addUser(QStringLiteral("jana"), QStringLiteral("tajne"), true);
        bool created = false, hiddenWhenCreated = false, looped = false, visible = false, connected = false,
             logoGone = false;
        QString title, user;
        QStringList rights;
        TRefektaProgramSeams seams;
        // Called between creating and showing the window, the one moment when it must exist and
        // still be hidden.
        seams.windowCreated = [&](TMainWindow& w) {
            created = true;
            hiddenWhenCreated = !w.isVisible();
        };
        // Takes the place of the real message loop. The state is copied into locals here because
        // the module no longer exists once the program block returns, as the MainDM() check below
        // confirms.
        seams.messageLoop = [&](TMainWindow& w) {
            looped = true;
            QCoreApplication::sendPostedEvents();
            visible = w.isVisible();
            title = w.windowTitle();
            user = MainDM()->userName();
            connected = MainDM()->Connection->Connected();
            for (const auto& right : MainDM()->security->customRightList)
                rights << right->name;
            // The start logo went when the window showed.
            logoGone = !TMainWindow::StartingLogoWindow();
            // An arbitrary value other than zero, to prove that the loop's result becomes the
            // program's result.
            return 7;
        };
        QCOMPARE(RefektaProgramBlock(seams), 7);
        QVERIFY(created);
        QVERIFY(hiddenWhenCreated);
        QVERIFY(looped);
        QVERIFY(visible);
        QVERIFY2(title.startsWith(QStringLiteral("Refekta (ver. ")), qPrintable(title));
        QCOMPARE(user, QStringLiteral("JANA"));
        QVERIFY(connected);
        for (const char* right :
            { "TS_REFEKTA", "TS_PREHLED", "TS_UCET", "TS_DOCHAZKA", "TS_OBJ_PO_UZAVERCE", "TS_ZRUS_PO_UZAVERCE" })
            QVERIFY2(rights.contains(QString::fromLatin1(right)), right);
        QVERIFY(logoGone);
        QCOMPARE(TAbstractDataModule::getApplicationID(), Refekta);
        QCOMPARE(TVelAbstractDataModule::GetTypeOfProgram(), quint8(25));
        QCOMPARE(ApplicationTitle(), QStringLiteral("Refekta"));
        QCOMPARE(TVelAbstractDBAppWindow::ApplicationHelpFile(), QStringLiteral("refekta"));
        QVERIFY(!MainDM());
        QVERIFY(f.messageTexts().isEmpty());
    }

    void maintenanceLockEndsTheLoopAtOnce()
    {
        Fixture f;
        // Only the second line of the file is expected in the message. The window is still
        // created, but the loop is never entered and the program returns 0.
        f.writeText(QStringLiteral("maintenance.txt"), "jiny-pocitac\nÚdržba do 14:00\n");
        bool created = false, looped = false;
        TRefektaProgramSeams seams;
        seams.windowCreated = [&](TMainWindow&) { created = true; };
        seams.messageLoop = [&](TMainWindow&) {
            looped = true;
            return 0;
        };
        QCOMPARE(RefektaProgramBlock(seams), 0);
        QVERIFY(created);
        QVERIFY(!looped);
        QCOMPARE(f.messageTexts(), QStringList { QStringLiteral("Údržba do 14:00") });
    }

    // ---- command-line stations

    void commandLineStations_data()
    {
        QTest::addColumn<QStringList>("commandLine");
        QTest::addColumn<QStringList>("opened");
        // With both switches given only the touchscreen opens, so it takes precedence. The rows
        // also mix "/" with "-" and upper with lower case, all of which must be understood.
        QTest::newRow("touchscreen and vydej")
            << QStringList { "/touchscreen", "-VYDEJ" } << QStringList { "TTouchScreen_CekaniNaKartu_Form" };
        QTest::newRow("vydej") << QStringList { "-vydej" } << QStringList { "TVydejForm" };
        // A switch that names no station must open nothing.
        QTest::newRow("neither") << QStringList { "/maintenance" } << QStringList {};
    }
    void commandLineStations()
    {
        QFETCH(QStringList, commandLine);
        QFETCH(QStringList, opened);
        Fixture f(commandLine);
        f.registerEntry(QStringLiteral("TTouchScreen_CekaniNaKartu_Form"));
        f.registerEntry(QStringLiteral("TVydejForm"));
        f.start();
        // Set between start() and show(), because the station opens from what the show posts and
        // reads the terminal code at that point.
        f.module->settings->setkodTerminaluProNacitaniKoduIDMedia(QStringLiteral("T07"));
        f.show();
        QCOMPARE(f.callNames(), opened);
        // Each opened station must belong to the main window, and the dispensing form must also
        // receive the terminal code. The row that opens nothing skips this loop.
        for (const EntryCall& c : std::as_const(f.calls)) {
            QCOMPARE(c.owner, f.window.get());
            if (c.name == QLatin1String("TVydejForm"))
                QCOMPARE(c.args.value(QStringLiteral("kodTerminalu")).toString(), QStringLiteral("T07"));
        }
    }

    // ---- the period

    void periodPromptAfterShow_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("structureLoaded");
        QTest::addColumn<int>("selections");
        QTest::newRow("no period: the prompt") << false << true << 1;
        // A missing period alone is not enough for the prompt: without a loaded structure it must
        // stay away.
        QTest::newRow("no period, structure not loaded: nothing opens") << false << false << 0;
        QTest::newRow("a period loaded") << true << true << 0;
    }
    void periodPromptAfterShow()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, structureLoaded);
        QFETCH(int, selections);
        Fixture f;
        f.period->loaded = loaded;
        f.start();
        // The fake structure exists only after start(), and the prompt is decided after the show,
        // so the flag has to be set in between.
        f.module->fake().loaded = structureLoaded;
        f.show();
        QCOMPARE(f.period->selections.size(), selections);
        if (selections)
            QCOMPARE(f.period->selections.first(), false);
    }

    void periodPromptAfterReconnect()
    {
        Fixture f;
        f.start();
        f.show();
        // Proves that the show asked nothing, so the single choice found at the end can only come
        // from the reconnection.
        QVERIFY(f.period->selections.isEmpty());
        f.period->loaded = false;
        QVERIFY(f.window->ReconnectToDatabase(false));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(f.period->selections, QList<bool> { false });
    }

    void periodChoiceClosesAndRestoresChildWindows()
    {
        Fixture f;
        FrameClassRegistry().registerNonModalForm<TCSB_Terminaly>();
        TMainWindow& w = f.start();
        f.show();
        w.A_SeznamTerminalu->trigger();
        QVERIFY(w.findNonModalForm(QStringLiteral("TCSB_Terminaly"), {}));
        // Both locals start with values that fail the checks, so a choice that never happened
        // cannot pass unnoticed.
        bool openDuring = true;
        int pausesBefore = -1;
        // Samples the window in the middle of the choice: the child window must already be closed
        // and the pause already made. After the action returns, the same lookup has to find the
        // window again.
        f.period->duringSelection = [&] {
            openDuring = w.findNonModalForm(QStringLiteral("TCSB_Terminaly"), {}) != nullptr;
            pausesBefore = f.pauses;
        };
        // The new description is in place before the choice, so the status panel shows it only if
        // it is refreshed afterwards.
        f.period->description = QStringLiteral("duben 2026");
        w.A_Obdobi->trigger();
        QCOMPARE(f.period->selections, QList<bool> { false });
        QVERIFY(!openDuring);
        QCOMPARE(pausesBefore, 1);
        QVERIFY(w.findNonModalForm(QStringLiteral("TCSB_Terminaly"), {}));
        QCOMPARE(w.ExtendedStatusPanel1->text(), QStringLiteral("duben 2026"));
        // The choice that fails restores them too.
        f.period->duringSelection = [] { throw Exception(QStringLiteral("Období nelze načíst")); };
        // Called directly rather than through trigger(), so that the exception reaches the check
        // without crossing Qt's signal delivery.
        QVERIFY_THROWS_EXCEPTION(Exception, w.A_ObdobiExecute());
        QVERIFY(w.findNonModalForm(QStringLiteral("TCSB_Terminaly"), {}));
    }

    void closingAndReopeningThePeriod_data()
    {
        QTest::addColumn<bool>("admin");
        QTest::newRow("administrator") << true;
        QTest::newRow("other user") << false;
    }
    void closingAndReopeningThePeriod()
    {
        QFETCH(bool, admin);
        Fixture f;
        TMainWindow& w = f.start();
        f.show();
        f.module->security->admin = admin;
        QVERIFY(w.A_Uzavrit_Otevrit_Obdobi->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+W"))));
        // The command is reachable by its shortcut only; no menu item may lead to it.
        for (const QAction* item : w.allMenuItems())
            QVERIFY(TAbstractAppWindow::actionOfMenuItem(item) != w.A_Uzavrit_Otevrit_Obdobi);
        w.A_Uzavrit_Otevrit_Obdobi->trigger();
        // The first trigger closes the period for an administrator and does nothing for others.
        // After the second it is open in both rows: reopened for the administrator, never closed
        // for the other user.
        QCOMPARE(f.period->closed, admin);
        w.A_Uzavrit_Otevrit_Obdobi->trigger();
        QCOMPARE(f.period->closed, false);
        const QStringList rows = admin ? QStringList { QStringLiteral("Období: březen 2026 uzavřeno|"),
            QStringLiteral("Období: březen 2026 otevřeno|") }
                                       : QStringList {};
        QCOMPARE(f.logRows(QStringLiteral("Období")), rows);
    }

    // ---- payroll export

    void exportInAnOpenPeriodIsRefused()
    {
        Fixture f;
        f.registerEntry(QStringLiteral("TVyberExportuForm"), true,
            [](QVariantMap& a) { a[QStringLiteral("names")] = QStringLiteral("Mzdy"); });
        TMainWindow& w = f.start();
        f.exportDefinition(QStringLiteral("Mzdy"));
        // Caught by hand instead of with the macro, because the wording of the message is checked
        // as well as the refusal.
        try {
            w.A_ExportExecute();
            QFAIL("exported in an open period");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(),
                QStringLiteral("Aktuální období je otevřené. Export dat do mezd lze provést jen v uzavřeném období!"));
        }
        QVERIFY(f.agents.isEmpty());
    }

    void exportRunsOneAgentPerDefinition()
    {
        Fixture f;
        f.period->closed = true;
        // The chosen names come back in one string separated by semicolons, here three of them,
        // one containing quotes.
        f.registerEntry(QStringLiteral("TVyberExportuForm"), true,
            [](QVariantMap& a) { a[QStringLiteral("names")] = QStringLiteral("Mzdy A;Mzdy \"B\";Mzdy C"); });
        int choices = 0;
        f.registerEntry(QStringLiteral("TVyberRozdeleniForm"), true, [&](QVariantMap& a) {
            ++choices;
            // Appends to the codes it was given, so the result "X;ZVOLENE" proves both that the
            // stored code "X" was offered and that the answer was used.
            a[QStringLiteral("kody")] = a.value(QStringLiteral("kody")).toString() + QStringLiteral(";ZVOLENE");
        });
        TMainWindow& w = f.start();
        // The three definitions cover the ways to get the codes. A has stored codes and no flags
        // and passes them on. B has both flags and asks, starting from its stored codes. C has
        // only JenZvoleneRozdeleni and no codes, so it runs without asking and with an empty list.
        f.exportDefinition(QStringLiteral("Mzdy A"))->currentSetString(QStringLiteral("KodyRozdeleni"), "K1;K 2", true);
        TGConfigurationContainer* b = f.exportDefinition(QStringLiteral("Mzdy \"B\""));
        b->currentSetBoolean(QStringLiteral("JenZvoleneRozdeleni"), true, true);
        b->currentSetBoolean(QStringLiteral("VolbaRozdeleniPredExportem"), true, true);
        b->currentSetString(QStringLiteral("KodyRozdeleni"), QStringLiteral("X"), true);
        f.exportDefinition(QStringLiteral("Mzdy C"))
            ->currentSetBoolean(QStringLiteral("JenZvoleneRozdeleni"), true, true);
        // Each agent has ended before the next starts.
        int started = 0;
        // At each start the list must have grown by exactly one, to 1, 2 and then 3.
        f.onAgent = [&] { QCOMPARE(f.agents.size(), ++started); };
        w.A_ExportExecute();
        QCOMPARE(f.agents,
            (QList<QStringList> { f.payrollExport(QStringLiteral("Mzdy A"), QStringLiteral("K1;K 2")),
                f.payrollExport(QStringLiteral("Mzdy \"B\""), QStringLiteral("X;ZVOLENE")),
                f.payrollExport(QStringLiteral("Mzdy C"), QString()) }));
        QCOMPARE(choices, 1);
        // Call 0 is the choice of exports, so the division choice for B is call 1.
        const EntryCall& choice = f.calls.at(1);
        // B sets no TypRozdeleni, so 7 is the value used when the setting is absent; the next case
        // stores 3 and expects 3.
        QCOMPARE(choice.args.value(QStringLiteral("typRozdeleni")).toInt(), 7);
        QCOMPARE(choice.context, NeedChildContainer(w.ccf, QStringLiteral("TVyberRozdeleniForm")));
        QCOMPARE(f.calls.first().context, NeedChildContainer(w.ccf, QStringLiteral("TVyberExportuForm")));
    }

    void cancelledDivisionChoiceStopsTheExport()
    {
        Fixture f;
        f.period->closed = true;
        f.registerEntry(QStringLiteral("TVyberExportuForm"), true,
            [](QVariantMap& a) { a[QStringLiteral("names")] = QStringLiteral("A;B;C"); });
        // Answers false, as a cancelled dialog does.
        f.registerEntry(QStringLiteral("TVyberRozdeleniForm"), false);
        TMainWindow& w = f.start();
        f.exportDefinition(QStringLiteral("A"));
        for (const char* name : { "B", "C" }) {
            TGConfigurationContainer* d = f.exportDefinition(QString::fromLatin1(name));
            d->currentSetBoolean(QStringLiteral("JenZvoleneRozdeleni"), true, true);
            d->currentSetBoolean(QStringLiteral("VolbaRozdeleniPredExportem"), true, true);
            d->currentSetInteger(QStringLiteral("TypRozdeleni"), 3, true);
        }
        w.A_ExportExecute();
        // A needs no choice and has already run when B asks. Cancelling B stops the rest, so C is
        // neither asked about nor exported, and only one division choice is recorded.
        QCOMPARE(f.agents, QList<QStringList> { f.payrollExport(QStringLiteral("A"), QString()) });
        QCOMPARE(f.callNames(), (QStringList { "TVyberExportuForm", "TVyberRozdeleniForm" }));
        QCOMPARE(f.calls.last().args.value(QStringLiteral("typRozdeleni")).toInt(), 3);
    }

    void exportInAnOpenPeriodByDefinition_data()
    {
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("agents");
        QTest::newRow("allowed") << "Otevrene" << 1;
        // One definition that may not run in an open period blocks the whole selection. No agent
        // starts even for the allowed one listed first, so the check has to cover all names before
        // the first start.
        QTest::newRow("allowed and not allowed") << "Otevrene;Uzavrene" << 0;
    }
    void exportInAnOpenPeriodByDefinition()
    {
        QFETCH(QString, names);
        QFETCH(int, agents);
        Fixture f;
        f.registerEntry(
            QStringLiteral("TVyberExportuForm"), true, [names](QVariantMap& a) { a[QStringLiteral("names")] = names; });
        TMainWindow& w = f.start();
        f.exportDefinition(QStringLiteral("Otevrene"))
            ->currentSetBoolean(QStringLiteral("AllowExportInOpenPeriod"), true, true);
        f.exportDefinition(QStringLiteral("Uzavrene"));
        if (agents) {
            w.A_ExportExecute();
        } else {
            QVERIFY_THROWS_EXCEPTION(Exception, w.A_ExportExecute());
        }
        QCOMPARE(f.agents.size(), agents);
        // The choice dialog opens in both rows, since the definitions to check are known only
        // after it.
        QCOMPARE(f.callNames(), QStringList { QStringLiteral("TVyberExportuForm") });
    }

    void exportNameWithoutDefinitionRaises()
    {
        Fixture f;
        // Closed, so that the refusal of an open period cannot be the reason for the exception.
        f.period->closed = true;
        f.registerEntry(QStringLiteral("TVyberExportuForm"), true,
            [](QVariantMap& a) { a[QStringLiteral("names")] = QStringLiteral("Neni"); });
        TMainWindow& w = f.start();
        try {
            w.A_ExportExecute();
            QFAIL("exported without a definition");
        } catch (const Exception& e) {
            QVERIFY(e.Message().contains(QStringLiteral("\"Neni\"")));
        }
        QVERIFY(f.agents.isEmpty());
    }

    // ---- payroll import

    void payrollImport_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("started");
        // The name contains quotes and text that looks like another switch. It must arrive whole
        // as one argument, neither split nor escaped.
        QTest::newRow("chosen") << true << "Import \"mezd\" -user:x" << true;
        // The entry fills in a name but reports cancel, so the answer has to decide and not the
        // name.
        QTest::newRow("cancelled") << false << "Import" << false;
        QTest::newRow("empty name") << true << "" << false;
    }
    void payrollImport()
    {
        QFETCH(bool, confirmed);
        QFETCH(QString, name);
        QFETCH(bool, started);
        Fixture f;
        f.registerEntry(QStringLiteral("TVyberImportuForm"), confirmed,
            [name](QVariantMap& a) { a[QStringLiteral("name")] = name; });
        TMainWindow& w = f.start();
        w.A_ImportDatZMezd->trigger();
        QCOMPARE(f.calls.first().context, NeedChildContainer(w.ccf, QStringLiteral("TVyberImportuForm")));
        // Stays empty in the rows that must start nothing. An import command line carries neither
        // a period nor a division list.
        QList<QStringList> expected;
        if (started)
            expected << QStringList { TMainWindow::PayrollAgent, QStringLiteral("1"), QStringLiteral("-name:") + name,
                QStringLiteral("-alwaysLog"), QStringLiteral("-user:") + f.module->userName(),
                QStringLiteral("-ct:") + QString::number(f.module->Connection->ConnectionTimeout) };
        QCOMPARE(f.agents, expected);
    }

    // The client's own choice dialogs behind both payroll commands.
    void payrollCommandsOpenTheChoiceDialogs()
    {
        Fixture f;
        f.useClientClasses();
        f.period->closed = true;
        TMainWindow& w = f.start();
        f.show();
        QVERIFY(w.A_ImportDatZMezd->isEnabled());
        QVERIFY(w.A_Export->isEnabled());
        // Created in reverse order, because the dialog is expected to offer them sorted.
        for (const char* name : { "Mzdy B", "Mzdy A" })
            NeedChildContainer(f.module->settings->importyCCF(), QString::fromUtf8(name));
        for (const char* name : { "Export 1", "Export 2", "Export 3" })
            f.exportDefinition(QString::fromUtf8(name));

        QStringList offered;
        // Reads the list and confirms without selecting anything, so the import must use the first
        // entry, "Mzdy A". For a dialog of another type it cancels, and the comparison of the
        // offered names then fails.
        f.dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TVyberImportuForm*>(d);
            if (!form)
                return int(mrCancel);
            for (int i = 0; i < form->LB_Imports->count(); ++i)
                offered << form->LB_Imports->item(i)->text();
            return int(mrOk);
        });
        w.A_ImportDatZMezd->trigger();
        QCOMPARE(offered, (QStringList { QStringLiteral("Mzdy A"), QStringLiteral("Mzdy B") }));
        const QList<QStringList> imported { { TMainWindow::PayrollAgent, QStringLiteral("1"),
            QStringLiteral("-name:Mzdy A"), QStringLiteral("-alwaysLog"),
            QStringLiteral("-user:") + f.module->userName(),
            QStringLiteral("-ct:") + QString::number(f.module->Connection->ConnectionTimeout) } };
        QCOMPARE(f.agents, imported);

        // Emptied so that the second comparison covers the exports alone.
        f.agents.clear();
        f.dialogs->answerDialog([](QDialog* d) {
            auto* form = qobject_cast<TVyberExportuForm*>(d);
            if (!form)
                return int(mrCancel);
            // Only the second of three entries is unticked. The exports expected are 1 and 3, so
            // the entries have to start ticked.
            form->CLB_Exports->item(1)->setCheckState(Qt::Unchecked);
            // Confirms through the form's own action, so that its handling of the ticked entries
            // runs, and then returns the result it set.
            form->A_OK->trigger();
            return form->result();
        });
        w.A_Export->trigger();
        QCOMPARE(f.agents,
            (QList<QStringList> { f.payrollExport(QStringLiteral("Export 1"), QString()),
                f.payrollExport(QStringLiteral("Export 3"), QString()) }));
    }

    // ---- terminal log import

    void terminalLogImport()
    {
        Fixture f;
        {
            TMainWindow& w = f.start();
            f.show();
            QVERIFY(!w.A_ImportLogSouboruTerminalu->isVisible());
            QVERIFY(!w.A_ImportLogSouboruTerminalu->isEnabled());
            // The module stays and only the window goes. Its replacement is created after the
            // entry has been registered, and the command must then be enabled.
            f.window.reset();
        }
        QStringList errors;
        // Captures the error list by reference, so filling it later changes what the same entry
        // reports on the next import.
        f.registerEntry(QStringLiteral("ImportTerminalLogFile"), QVariant(),
            [&](QVariantMap& a) { a[QStringLiteral("errors")] = errors; });
        f.window = std::make_unique<TMainWindow>();
        TMainWindow& w = *f.window;
        f.show();
        QVERIFY(w.A_ImportLogSouboruTerminalu->isEnabled());
        const QString file = f.dir.filePath(QStringLiteral("term.log"));

        // The answers are queued before the trigger: first the file, then the reply to the
        // question.
        f.dialogs->answerFile(file);
        f.dialogs->answerMessage(mrNo);
        w.A_ImportLogSouboruTerminalu->trigger();
        QCOMPARE(f.dialogs->messages.last().text,
            QStringLiteral("Opravdu si přejete importovat log soubor: \"") + file + QStringLiteral("\"?"));
        // The question defaults to No, and after No the entry must not have been called.
        QCOMPARE(f.dialogs->messages.last().defaultResult, mrNo);
        QVERIFY(f.calls.isEmpty());

        f.dialogs->answerFile(file);
        f.dialogs->answerMessage(mrYes);
        w.A_ImportLogSouboruTerminalu->trigger();
        QCOMPARE(f.calls.size(), 1);
        QCOMPARE(f.calls.first().args.value(QStringLiteral("fileName")).toString(), file);
        QCOMPARE(f.dialogs->messages.last().text, QStringLiteral("Import proběhl úspěšně!"));
        QCOMPARE(f.logRows(QStringLiteral("Import/Export")),
            QStringList { QStringLiteral("Import LOGu terminálu|") + file });

        // With errors reported there is no success message. The list appears in a dialog of its
        // own, and the log row holds the file name followed by the errors, joined by "\r\n".
        errors = QStringList { QStringLiteral("Řádek 3: neznámá karta"), QStringLiteral("Řádek 9: chybný čas") };
        f.dialogs->answerFile(file);
        f.dialogs->answerMessage(mrYes);
        const int messages = int(f.dialogs->messages.size());
        w.A_ImportLogSouboruTerminalu->trigger();
        QCOMPARE(f.dialogs->messages.size(), messages + 1); // only the question
        QCOMPARE(f.dialogs->dialogs.last(), QStringLiteral("Seznam hlášení"));
        QCOMPARE(f.logRows(QStringLiteral("Import/Export")).last(),
            QStringLiteral("Chyby při importu LOGu terminálu|") + file
                + QStringLiteral("\r\nŘádek 3: neznámá karta\r\nŘádek 9: chybný čas"));

        // No file chosen: nothing asked.
        w.A_ImportLogSouboruTerminalu->trigger();
        QCOMPARE(f.dialogs->messages.size(), messages + 1);
    }

    // ---- settlement

    void settlementAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("agents");
        QTest::newRow("yes") << int(mrYes) << 1;
        QTest::newRow("no") << int(mrNo) << 0;
    }
    void settlementAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(int, agents);
        Fixture f;
        // The command is enabled only if its agent is found in the program folder, so an
        // executable file is put there before start(). It never runs, because the recording
        // launcher takes the call.
        f.writeText(QStringLiteral("Refekta_Agent_Processing"), "#!/bin/sh\n");
        QVERIFY(QFile::setPermissions(f.dir.filePath(QStringLiteral("Refekta_Agent_Processing")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        TMainWindow& w = f.start();
        f.show();
        QVERIFY(w.A_Vyuctovani->isEnabled());
        f.dialogs->answerMessage(TModalResult(answer));
        w.A_Vyuctovani->trigger();
        QCOMPARE(f.dialogs->messages.first().text,
            QStringLiteral("Opravdu si přejete provést vyúčtování všech otevřených období?"));
        // This question defaults to Yes, unlike the one before the terminal log import.
        QCOMPARE(f.dialogs->messages.first().defaultResult, mrYes);
        QCOMPARE(f.agents.size(), agents);
        if (agents)
            QCOMPARE(f.agents.first().first(), TMainDataModule::ProcessingAgent);
    }

    void settlementNeedsItsAgent()
    {
        Fixture f;
        TMainWindow& w = f.start();
        f.show();
        QVERIFY(!w.A_Vyuctovani->isEnabled());
        // Menu items are separate QAction objects from the commands they represent, so the item
        // has to be found through actionOfMenuItem before its visibility can be checked.
        for (const QAction* item : w.MI_Stravovani->actions())
            if (TAbstractAppWindow::actionOfMenuItem(item) == w.A_Vyuctovani)
                QVERIFY(!item->isVisible());
        // Triggering a disabled action has no effect, so not even the question may appear.
        w.A_Vyuctovani->trigger();
        QVERIFY(f.dialogs->messages.isEmpty());
        QVERIFY(f.agents.isEmpty());
        // Nothing else in its menu is registered: the menu goes too.
        QVERIFY(!w.MI_Stravovani->menuAction()->isVisible());
    }

    // ---- menus and the registry

    void registeredChildWindowOpensOnce()
    {
        Fixture f;
        FrameClassRegistry().registerNonModalForm<TCSB_Terminaly>();
        TMainWindow& w = f.start();
        f.show();
        QVERIFY(w.A_SeznamTerminalu->isEnabled());
        QVERIFY(!w.A_IdentifikacniMedia->isEnabled());
        QVERIFY(!w.A_IdentifikacniMedia->isVisible());
        w.A_SeznamTerminalu->trigger();
        TAbstractNonModalForm* form = w.findNonModalForm(QStringLiteral("TCSB_Terminaly"), {});
        QVERIFY(form);
        QVERIFY(IsMdiChild(form));
        QCOMPARE(w.MdiArea->subWindowList().size(), 1);
        w.A_SeznamStravniku->trigger(); // unregistered: nothing
        // The second trigger must find the open window instead of creating another, so the count
        // stays at 1 and the form is the same object.
        w.A_SeznamTerminalu->trigger();
        QCOMPARE(w.MdiArea->subWindowList().size(), 1);
        QCOMPARE(w.nonModalForms().first(), form);
        // Its menu shows with the one entry; menus with nothing to show are hidden.
        QVERIFY(w.MI_Terminaly->menuAction()->isVisible());
        QVERIFY(!w.MI_Seznamy->menuAction()->isVisible());
        QVERIFY(!w.MI_Stravenky->menuAction()->isVisible());
    }

    void registeredModalEntryGetsWindowAndContext()
    {
        Fixture f;
        f.registerEntry(QStringLiteral("THromadneObjednavkyFormular"));
        TMainWindow& w = f.start();
        f.show();
        QVERIFY(w.A_HromadnaObjednavka->isEnabled());
        QVERIFY(!w.A_UzavreniObjednavek->isEnabled());
        w.A_HromadnaObjednavka->trigger();
        QCOMPARE(f.callNames(), QStringList { QStringLiteral("THromadneObjednavkyFormular") });
        QCOMPARE(f.calls.first().owner, &w);
        // The settings container has a name of its own here, not the registered class name as with
        // the payroll choices. Renaming it would detach settings already stored.
        QCOMPARE(f.calls.first().context, NeedChildContainer(w.ccf, QStringLiteral("HromadneObjednavky")));
        QCOMPARE(w.registeredNameOf(w.A_HromadnaObjednavka), QStringLiteral("THromadneObjednavkyFormular"));
        // The persons' library registers the photo list under this name.
        QCOMPARE(w.registeredNameOf(w.A_Fotografie), QStringLiteral("TFotografieBrowser"));
        // ... and the access-group synchronisation under this one.
        QCOMPARE(w.registeredNameOf(w.A_SynchronizacePristSkupinPodleRozdeleniOsob),
            QStringLiteral("TSynchronizacePristupovychSkupinForm"));
    }

    void manualDispensingOpensWithItsContext()
    {
        Fixture f;
        f.registerEntry(QStringLiteral("TManualniVydejJidlaBrowser"));
        TMainWindow& w = f.start();
        f.show();
        QVERIFY(w.A_VydejJidla->isVisible());
        QCOMPARE(w.A_VydejJidla->text(), QStringLiteral("Manuální výdej objednaného jídla"));
        w.A_VydejJidla->trigger();
        QCOMPARE(f.callNames(), QStringList { QStringLiteral("TManualniVydejJidlaBrowser") });
        QCOMPARE(f.calls.first().owner, &w);
        QCOMPARE(f.calls.first().context, NeedChildContainer(w.ccf, QStringLiteral("ManualniVydej")));
    }

    void defaultQuickMenu()
    {
        Fixture f;
        FrameClassRegistry().registerNonModalForm<TCSB_Terminaly>();
        // Registers the same empty form under a second name, which is enough to enable the menu
        // command.
        FrameClassRegistry().registerNonModalForm(QStringLiteral("TForm_Jidelnicek"),
            [](QWidget* owner, TGConfigurationContainer* ccf, const QString& id,
                void* extra) -> TAbstractNonModalForm* { return new TCSB_Terminaly(owner, ccf, id, extra); });
        TMainWindow& w = f.start();
        f.show();
        QCOMPARE(w.GetDefaultQuickMenuSize(), 190);
        QCOMPARE(w.GetQuickMenuImageList(), &w.ImageListQuickMenu);
        const TGConfigurationContainer* items = w.GetQuickMenuCCF()->currentFindElement(QStringLiteral("Items"));
        QVERIFY(items);
        QStringList names;
        for (qint32 i = 0; i < items->currentCount(); ++i)
            names << items->currentNames(i);
        // The stored default lists all five commands, whether or not their classes are registered.
        // Filtering happens on display, where only two of the five remain.
        QCOMPARE(names,
            (QStringList {
                "A_Obdobi", "A_SeznamStravniku", "A_Jidelnicek", "A_PrehledDennichObjednavek", "A_ReportManager" }));
        // Only the commands that work show: the period and the registered menu.
        QStringList shown;
        for (int i = 0; i < w.ListViewQuickMenu->count(); ++i)
            shown << w.ListViewQuickMenu->item(i)->text();
        QCOMPARE(shown, (QStringList { QStringLiteral("Výběr období..."), QStringLiteral("Jídelníček") }));
        // The entries of unregistered classes were hidden from the start.
        const QList<QAction*> hidden = w.getOriginalInvisibleMenuItems();
        // Finds the menu item that represents a command, since the hidden list holds items and not
        // commands.
        auto itemOf = [&](QAction* action) {
            for (QAction* item : w.allMenuItems())
                if (TAbstractAppWindow::actionOfMenuItem(item) == action)
                    return item;
            return static_cast<QAction*>(nullptr);
        };
        QVERIFY(hidden.contains(itemOf(w.A_SeznamStravniku)));
        QVERIFY(!hidden.contains(itemOf(w.A_Jidelnicek)));
    }

    void menuOrder()
    {
        Fixture f;
        TMainWindow& w = f.start();
        QCOMPARE(itemNames(w.MI_Seznamy),
            (QStringList { "MI_SeznamStravniku", "MI_SeznamPracovnichPomeru", "-", "MI_Refekty", "MI_CenoveKategorie",
                "-", "MI_TypyDennichJidel", "MI_StravovaciPlany", "-", "MI_CelaJidla", "MI_DruhyJidel", "MI_Fotografie",
                "-", "MI_TypyRozdeleni", "MI_Rozdeleni", "-", "MI_BankovniUcty" }));
        QCOMPARE(itemNames(w.MI_Terminaly),
            (QStringList { "MI_SeznamTerminalu", "MI_IdentifikacniMedia", "-", "MI_GenerovaniJidelnickuDoTerminalu",
                "MI_NacitaniObjednavekZTerminalu", "-", "MI_GenerovaniVydejeDoTerminalu",
                "MI_NacitaniVydanychJidelZTerminalu", "-", "MI_NastaveniDataACasuTerminalu", "-", "MI_VydejniMista",
                "MI_Touchscreen", "MI_Vydej", "-", "MI_ImportLogSouboruTerminalu" }));
        QCOMPARE(w.MI_Seznamy->title(), QStringLiteral("S&eznamy"));
        QCOMPARE(w.MI_Terminaly->title(), QStringLiteral("&Terminály"));
        // The entry has a caption of its own.
        QCOMPARE(w.MI_Seznamy->actions().at(6)->text(), QStringLiteral("Typy denních jídel"));
        // The canteen's menus follow "Systém" and precede "Uživatelské funkce".
        QStringList top;
        for (QAction* a : w.MainMenu->actions())
            top << a->objectName();
        // The slice between the two positions leaves out both neighbours. With them at 2 and 8,
        // mid(3, 5) gives the five menus in between, so a menu added or moved there fails the
        // comparison.
        const int system = int(top.indexOf(w.NastaveniSystemu->menuAction()->objectName()));
        const int user = int(top.indexOf(QStringLiteral("MI_UzivatelskeSeznamy")));
        QCOMPARE(top.mid(system + 1, user - system - 1),
            (QStringList { "MI_Seznamy", "MI_Stravovani", "MI_Terminaly", "MI_Stravenky", "MI_Vystupy" }));
        QCOMPARE(w.NastaveniSystemu->actions().first()->objectName(), QStringLiteral("MI_Obdobi"));
        QCOMPARE(w.A_Obdobi->property("HelpContext").toInt(), 51000);
        QCOMPARE(w.A_ManualniVlozeniOdberuJidla->shortcut(), QKeySequence(Qt::Key_F11));
        QCOMPARE(w.A_Jidelnicek->shortcut(), QKeySequence(Qt::Key_F12));
        QCOMPARE(w.A_ExportVzorkuDatabaze->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+E")));
        QCOMPARE(w.property("HelpContext").toInt(), 10100);
    }

    void databaseJobsPauseFirst()
    {
        Fixture f;
        TMainWindow& w = f.start();
        // Cancels the dialog that the restructuring opens, so that the case does not wait for a
        // user.
        f.dialogs->answerDialog([](QDialog*) { return int(mrCancel); });
        w.A_RestrukturalizaceDatabaze->trigger();
        QCOMPARE(f.pauses, 1);
        // The installation time stamp is written after the restructuring.
        QVERIFY(f.module->settings->installationTimestamp() != 0);
    }

    // ---- the extended status bar

    void statusBarAfterResize()
    {
        Fixture f;
        TMainWindow& w = f.start();
        f.show();
        w.resize(900, 600);
        // Lets the layout settle, since the width of the right panel is known only after that.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w.ExtendedStatusPanel0->maximumWidth(), w.width() - 150);
        QCOMPARE(w.ExtendedStatusPanel1->width(), 150);
        QCOMPARE(w.ExtendedStatusPanel1->text(), QStringLiteral("březen 2026"));
        w.resize(700, 600);
        // 700 less the 150 of the period panel. No events are sent this time, so the limit must
        // follow the resize itself.
        QCOMPARE(w.ExtendedStatusPanel0->maximumWidth(), 550);
    }

    void periodPanelRendering_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("open") << false;
        QTest::newRow("closed") << true;
    }
    void periodPanelRendering()
    {
        QFETCH(bool, closed);
        Fixture f;
        TMainWindow& w = f.start();
        f.period->closed = closed;
        // Wide letters with upright strokes, so that the first inked column lies close to where
        // the text begins.
        f.period->description = QStringLiteral("MMMMMMMM");
        w.FormResize();
        TPeriodStatusPanel& panel = *w.ExtendedStatusPanel1;
        // A fixed size, so that the pixel positions below do not depend on the window's layout.
        panel.resize(150, 20);
        // A recognisable closed-period image.
        QPixmap red(16, 16);
        red.fill(Qt::red);
        // Image 5 is the one the panel draws for a closed period. Plain red makes it easy to tell
        // from the text.
        w.ImageList.Images[5] = QIcon(red);
        QImage image(panel.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        panel.render(&image);
        // Taken from the last column, beyond both the image and the short text, so that any fill
        // the panel paints counts as background.
        const QRgb background = image.pixel(149, 1);
        // Tells whether a column has a pixel that is neither background nor image red, which
        // leaves only text.
        auto inkedColumn = [&](int x) {
            for (int y = 0; y < panel.height(); ++y)
                if (image.pixel(x, y) != background && image.pixel(x, y) != QColor(Qt::red).rgb())
                    return true;
            return false;
        };
        // Remains -1 if no text was drawn, which fails both ranges below.
        int firstText = -1;
        for (int x = 0; x < image.width() && firstText < 0; ++x)
            if (inkedColumn(x))
                firstText = x;
        QCOMPARE(image.pixel(0, 0) == QColor(Qt::red).rgb(), closed);
        QCOMPARE(image.pixel(15, 15) == QColor(Qt::red).rgb(), closed);
        // The image covers columns 0 to 15, so column 16 must never be red, even when the period
        // is closed.
        QCOMPARE(image.pixel(16, 15) == QColor(Qt::red).rgb(), false);
        // Text 3 pixels from the left edge, and 16 further behind the image.
        QVERIFY2(
            firstText >= (closed ? 19 : 3) && firstText <= (closed ? 21 : 5), qPrintable(QString::number(firstText)));
    }

    void periodPanelClickChoosesThePeriod()
    {
        Fixture f;
        TMainWindow& w = f.start();
        f.show();
        // The left panel must ignore clicks; only the right one opens the choice.
        QTest::mouseClick(w.ExtendedStatusPanel0, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(f.period->selections.isEmpty());
        QTest::mouseClick(w.ExtendedStatusPanel1, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(f.period->selections.size(), 1);
        QCOMPARE(w.ExtendedStatusPanel1->cursor().shape(), Qt::PointingHandCursor);
        // The click was at 5 within the panel, but the stored position is measured in the
        // coordinates that contain the panel, so it cannot lie left of the panel's edge.
        QVERIFY(w.ExtendedStatusBarMousePosX >= w.ExtendedStatusPanel1->x());
    }

    void noPeriodHidesItsCommands()
    {
        Fixture f;
        // Removes the factory the fixture has just installed. This must come before start(), since
        // the window then has to come up without any period.
        SetRefektaPeriodFactory(nullptr);
        TMainWindow& w = f.start();
        f.show();
        QVERIFY(!w.A_Obdobi->isEnabled());
        QVERIFY(!w.A_Uzavrit_Otevrit_Obdobi->isEnabled());
        QCOMPARE(w.ExtendedStatusPanel1->text(), QString());
    }

    // ---- help

    void helpSet_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("slovakSet");
        QTest::addColumn<QString>("helpFile");
        // The language alone is not enough: without the Slovak folder the default set is used.
        QTest::newRow("sk, set missing") << "sk" << false << "refekta";
        QTest::newRow("sk, set beside the program") << "sk" << true << "REFEKTA_SK";
        // Upper case and a country suffix must still be recognised as Slovak.
        QTest::newRow("SK_sk") << "SK_sk" << true << "REFEKTA_SK";
        QTest::newRow("cs") << "cs" << true << "refekta";
        // A code shorter than two letters must neither match nor cause an error.
        QTest::newRow("s") << "s" << true << "refekta";
    }
    void helpSet()
    {
        QFETCH(QString, language);
        QFETCH(bool, slovakSet);
        QFETCH(QString, helpFile);
        QTemporaryDir program;
        // An empty folder is enough, because only its presence under "help" is looked for.
        if (slovakSet)
            QVERIFY(QDir(program.path()).mkpath(QStringLiteral("help/REFEKTA_SK")));
        QCOMPARE(RefektaHelpFile(language, program.path()), helpFile);
    }

    void helpPagesOfTheSet()
    {
        Fixture f;
        TVelAbstractDBAppWindow::SetApplicationHelpFile(QStringLiteral("refekta"));
        QCOMPARE(TVelAbstractDBAppWindow::helpPage(10100),
            QUrl::fromLocalFile(OsProgramFolder() + QStringLiteral("/help/refekta/10100.html")));
        // The name of the help set is static, so it is reset here to keep it from reaching the
        // next case.
        TVelAbstractDBAppWindow::SetApplicationHelpFile(QString());
    }
};

int main(int argc, char** argv)
{
    // Widgets need the application object, so it is created before the first case and outlives
    // them all. Command lines under test go through the fixture, while these arguments control the
    // test run.
    TFrameApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
