/*
 * Drives the client's main window, its lists and its dialogs over a fresh test database and checks
 * the rows they leave behind. The fixture registers the classes, writes the connection settings
 * and the login, then creates the data module and after it the window; this order matters, and
 * teardown runs the other way. Tests open lists through menu actions and answer dialogs either by
 * replies prepared beforehand or by calls queued into the running event loop. The same executable
 * also acts as a child process that runs the whole program block when an environment variable asks
 * for it.
 */
#include "frame/tests/datamodule/DataModuleFixture.h"

#include "client/RefektaProgram.h"
#include "client/core/RefektaPeriod.h"
#include "client/mainDM.h"
#include "client/mainWin.h"
#include "domain/accounting/ui/AccountingClasses.h"
#include "domain/persons/F_OsobaPruvodce.h"
#include "domain/persons/PersonsClasses.h"
#include "domain/persons/divisions/B_Refekta.h"
#include "domain/persons/divisions/F_SynchronizacePristSkupin.h"
#include "domain/persons/divisions/F_TypRozdeleni.h"
#include "domain/testing/RefektaTestDatabase.h"
#include "foundation/ConnectionStringText.h"
#include "frame/ABrowser.h"
#include "frame/ClassRegistry.h"
#include "frame/VelADMod.h"
#include "platform/ui/DBCtrls.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStackedWidget>
#include <QtTest>

using refektatest::Engine;

// The engine is a column of the test data, which holds its values by meta type; addColumn and
// QFETCH rely on it.
Q_DECLARE_METATYPE(refektatest::Engine)

namespace {

const QString Refekta = QStringLiteral("REFEKTA");

// A period that is chosen already: the start asks for none.
class ChosenPeriod : public IRefektaPeriod {
public:
    void setConnection(TADOConnection*) override { }
    void loadCurrentUserDefaultPeriod() override { }
    bool loaded() const override { return true; }
    // The two days, the description and the SQL constants below state the same month separately,
    // so they have to be changed together.
    TDateTime firstDay() const override { return EncodeDate(2026, 3, 1); }
    TDateTime lastDay() const override { return EncodeDate(2026, 3, 31); }
    QString description() const override { return QStringLiteral("Březen 2026"); }
    bool isClosed() const override { return false; }
    void setIsClosed(bool) override { }
    QString firstDaySQLConst() const override { return QStringLiteral("'2026-03-01'"); }
    QString lastDaySQLConst() const override { return QStringLiteral("'2026-03-31'"); }
    bool selectPeriod(bool) override { return false; }
};

// The program folder of the client over a fresh canteen database, the
// administrator JANA logged in by the command line, every class of the
// program registered; the main window made and shown by start().
class Fixture : public dmtest::Fixture {
public:
    // The user and the password must match the SYS_USR row that prepare() inserts: jana for JANA,
    // and tajne for the stored form of tajne.
    Fixture()
        : dmtest::Fixture({ QStringLiteral("/U:jana"), QStringLiteral("/P:tajne"), QStringLiteral("/NEQ") })
    {
        TAbstractDataModule::setApplicationID(Refekta);
        TVelAbstractDataModule::SetTypeOfProgram(TMainDataModule::TypeOfProgram);
        // The factory ignores both arguments and hands out a new ChosenPeriod at each call, so the
        // program has its period without a dialog.
        SetRefektaPeriodFactory([](const QString&, const QString&) { return std::make_unique<ChosenPeriod>(); });
        TFrameClassRegistry& r = FrameClassRegistry();
        // The registry is shared by the whole process; emptying it first keeps the registrations
        // below from meeting those of an earlier fixture.
        r.clear();
        registerFrameClasses(r);
        registerClientClasses(r);
        registerAccountingClasses(r);
        registerPersonsClasses(r);
    }
    ~Fixture()
    {
        // The window works on the module and the module on the database, so they go in that order.
        // Members would be destroyed in the same order by themselves, but only after this body,
        // when the registry and the period factory are already cleared.
        window.reset();
        module.reset();
        db.reset();
        FrameClassRegistry().clear();
        SetRefektaPeriodFactory(nullptr);
        TVelAbstractDataModule::SetTypeOfProgram(0);
    }

    // The database of the engine as the program's, with its user; false
    // (the case skipped) when the engine is absent.
    bool prepare(Engine engine)
    {
        db = std::make_unique<refektatest::TRefektaTestDatabase>(engine);
        if (!db->createOrSkip(__FILE__, __LINE__))
            return false;
        auto params = TDatabaseConnectionParameters::Create(
            TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\Database"), true), {});
        // The context is a state of the shared configuration container, so it is put back to the
        // root once the parameters have been created from the database section.
        TAbstractDataModule::getMainConfigurationContainer()->setContext(QStringLiteral("\\"), false);
        if (engine == Engine::SQLite) {
            params->setConnectionType(0);
            // SQLite is given only the file path, cut out of the connection string's "Data
            // Source"; the other engine takes the whole string.
            params->SetMDBDatabasePath(ConnectionStringValue(db->connectionString(), QStringLiteral("Data Source")));
        } else {
            params->setConnectionType(3);
            params->SetSQLConnectionString(db->connectionString());
        }
        TADOConnection& c = *db->connection();
        // Deleting before inserting leaves a single ST row for the application, whether or not the
        // fresh database came with one.
        c.Execute(QStringLiteral("DELETE FROM SYS_VAR WHERE applicationID = ? AND Name = 'ST'"), { Refekta });
        c.Execute(QStringLiteral("INSERT INTO SYS_VAR (applicationID, Name, Val) VALUES (?, 'ST', '2')"), { Refekta });
        c.Execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GActive, Passwd, GAdmin) "
                                 "VALUES (?, 'JANA', 1, ?, 1)"),
            { Refekta, MakeStoredPassword(QStringLiteral("tajne")) });
        return true;
    }
    // Comes before the other helpers: action(), scalar() and execute() use the window or the
    // module without a check, and both exist only after this has succeeded. Null means that the
    // engine is absent or the module did not connect, so callers must test the result.
    TMainWindow* start(Engine engine = Engine::SQLite)
    {
        // The settings and the user have to be in the database and the configuration before the
        // module is created, since its connection is expected to be open right after.
        if (!prepare(engine))
            return nullptr;
        module = TAbstractDataModule::Create<TMainDataModule>();
        if (!module->Connection->Connected())
            return nullptr;
        window = std::make_unique<TMainWindow>();
        window->resize(1000, 700);
        window->show();
        // Delivers what showing the window has queued, so that a test starts with a settled
        // window.
        QCoreApplication::sendPostedEvents();
        return window.get();
    }

    // Looks the action up by its object name; null when the window has none of that name.
    QAction* action(const char* name) const { return window->findChild<QAction*>(QString::fromLatin1(name)); }
    // Triggers the menu command and returns the child window it opened.
    template <class Form>
    Form* openList(const char* actionName)
    {
        QAction* a = action(actionName);
        if (!a)
            return nullptr;
        a->trigger();
        QCoreApplication::sendPostedEvents();
        // Null stands for three cases alike: no such action, no active child window, or a window
        // whose form is of another class. Callers check it before use.
        return qobject_cast<Form*>(window->MdiArea->activeSubWindow() ? window->MdiArea->activeSubWindow()->widget()
                                                                     : nullptr);
    }
    // Returns the first column of the first row. Values are bound by position to parameters named
    // p0, p1 and so on, unlike execute(), whose statements use question marks. No row gives an
    // invalid QVariant, and its toInt() is 0.
    QVariant scalar(const QString& sql, const QVariantList& values = {})
    {
        TADOQuery q;
        q.setConnection(module->Connection.get());
        q.CursorLocation = clUseClient;
        q.SQL().setText(sql);
        for (qsizetype i = 0; i < values.size(); ++i)
            q.Parameters().ParamByName(QStringLiteral("p%1").arg(i)).Value = values.at(i);
        q.Open();
        const QVariant v = q.IsEmpty() ? QVariant() : q.Fields()[0]->Value();
        q.Close();
        return v;
    }
    void execute(const QString& sql, const QVariantList& values = {}) { module->Connection->Execute(sql, values); }
    // A canteen and, when given, a diner assigned to it.
    void canteen(const QString& code, const QString& name)
    {
        // The type code 8 is repeated in diner(); both must stay equal, or the assignment there
        // would not refer to this canteen.
        execute(QStringLiteral("INSERT INTO Rozdeleni (KodTypuRozdeleni, Kod, Popis, DatumVytvoreni) VALUES (8, ?, ?, ?)"),
            { code, name, QDateTime(QDate(2020, 1, 1), QTime()) });
    }
    // The three rows hang together by the birth number, and the assignment repeats the personal
    // number and entry date of the working relation. An empty canteen code leaves the diner
    // without an assignment.
    void diner(const QString& rc, const QString& canteenCode)
    {
        const QDateTime entry(QDate(2020, 1, 1), QTime());
        execute(QStringLiteral("INSERT INTO Osoba (RC, Prijmeni, Jmeno) VALUES (?, 'Nováková', 'Eva')"), { rc });
        // The ID is the number of existing rows plus one: 1 for the first diner, 2 for the second.
        // This holds as long as a test does not delete a relation and then add another diner.
        execute(QStringLiteral("INSERT INTO PracovniPomer (ID, RC, OsobniCislo, DatumNastupu, TypPracovnihoPomeru) "
                               "VALUES (?, ?, '1', ?, 'HPP')"),
            { int(scalar(QStringLiteral("SELECT COUNT(*) FROM PracovniPomer")).toInt() + 1), rc, entry });
        if (!canteenCode.isEmpty())
            execute(QStringLiteral("INSERT INTO RozdeleniOsob (KodTypuRozdeleni, Rozdeleni, RC, OsobniCislo, "
                                   "DatumNastupu, PlatnostOd) VALUES (8, ?, ?, '1', ?, ?)"),
                { canteenCode, rc, entry, entry });
    }
    // Does nothing unless the variable names a folder. The result of save() is not looked at, so a
    // picture that cannot be written does not fail a test.
    void shoot(QWidget* w, const QString& name)
    {
        const QString folder = qEnvironmentVariable("CLIENT_WINDOWS_SHOTS");
        if (!folder.isEmpty())
            w->grab().save(QDir(folder).filePath(name));
    }

    std::unique_ptr<refektatest::TRefektaTestDatabase> db;
    std::unique_ptr<TMainDataModule> module;
    std::unique_ptr<TMainWindow> window;
};

// Runs f on the next pass of whichever event loop runs then.
template <class F>
void later(F f)
{
    // The call is posted to the application object, so a dialog's own loop delivers it as well.
    // That is how a test acts inside a modal dialog while the line that opened it is still
    // blocked.
    QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
}

// The program's end after "Systém > Konec", in a process of its own: the
// child runs the program block with its own message loop and exits with
// the block's code.
int runProgramUntilKonec()
{
    Fixture f;
    // Only prepare() is called, not start(), because the program block makes its own window and
    // hands it to the seam below. The code 3 lets the parent tell a database that was not ready
    // from the expected 0.
    if (!f.prepare(Engine::SQLite))
        return 3;
    TRefektaProgramSeams seams;
    seams.windowCreated = [](TMainWindow& w) {
        // Queued, so that the command comes once the program's message loop runs and there is a
        // loop to end. If the action is not found, the program keeps running and the parent's time
        // limit catches it.
        later([&w] {
            if (QAction* konec = w.findChild<QAction*>(QStringLiteral("A_Konec")))
                konec->trigger();
        });
    };
    return RefektaProgramBlock(seams);
}

// Answers the message box that is on screen with its "Ano"; false when none is.
bool answerYes()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return false;
    // The button is found by its role, so its caption does not matter. A box without such a button
    // also gives false and stays open.
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::YesRole) {
            b->click();
            return true;
        }
    return false;
}

// The "Aktuální okno" menus of the main window's menu bar.
QList<QMenu*> currentWindowMenus(const TMainWindow& w)
{
    // Each list brings a menu of its own under the same object name, so a menu left behind by
    // another list shows up here as a second entry.
    QList<QMenu*> out;
    for (QAction* item : w.MainMenu->actions())
        if (item->menu() && item->menu()->objectName() == QLatin1String("MainMenuGroup"))
            out << item->menu();
    return out;
}

} // namespace

// Each test that works with windows in this process builds its own Fixture, so rows and open lists
// do not pass from one to the next.
class TestClientWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void konecEndsTheProgram()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Sends the child into the program branch of main(). Without it the child would run these
        // tests itself and start a further child in turn.
        env.insert(QStringLiteral("CLIENT_WINDOWS_CHILD"), QStringLiteral("konec"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("-platform"), QStringLiteral("offscreen") });
        // A program that keeps running is the fault: the bound ends the
        // case instead of the run.
        const bool finished = child.waitForFinished(60000);
        if (!finished) {
            child.kill();
            // Waits for the killed process to end, so that the QProcess is not destroyed while its
            // child is still running.
            child.waitForFinished();
        }
        QVERIFY2(finished, "the program still ran after Konec");
        // The status is checked before the code, because the exit code of a crashed process means
        // nothing.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // "Nový" in the diners' list opens the wizard; its "Storno" writes
    // nothing, opens nothing and leaves no window holding the modal state,
    // so that the next "Nový" opens the wizard again. "Dále" on the first
    // page refuses an empty birth number there.
    void wizardStornoWritesAndOpensNothing()
    {
        Fixture f;
        TMainWindow* w = f.start();
        QVERIFY(w);
        // Replaces the fixture's prepared answers with real dialogs, since this test is about the
        // modal windows themselves.
        SetDialogService(std::make_shared<TWidgetDialogService>());
        auto* list = f.openList<TAbstractBrowser>("A_SeznamStravniku");
        QVERIFY(list);
        const int persons = f.scalar(QStringLiteral("SELECT COUNT(*) FROM Osoba")).toInt();
        for (int round = 0; round < 2; ++round) {
            QString wizardSeen, pageError, pageAfterError;
            bool stuck = false;
            // Must be queued before A_NewRecord is triggered, because that call returns only when
            // the wizard has closed. If no wizard is on top, wizardSeen stays empty and the check
            // after the round fails.
            later([&] {
                auto* wizard = qobject_cast<TForm_OsobaPruvodce*>(QApplication::activeModalWidget());
                if (!wizard)
                    return;
                wizardSeen = wizard->windowTitle();
                // This code is run by the event loop, through which an exception must not pass, so
                // the text is kept and checked after the wizard has closed.
                try {
                    wizard->B_Osoba_NextClick();
                } catch (const std::exception& e) {
                    pageError = QString::fromUtf8(e.what());
                }
                pageAfterError = wizard->PageControl->currentWidget() == wizard->TS_Osoba ? QStringLiteral("osoba")
                                                                                           : QStringLiteral("dál");
                // Queued ahead of A_Storno, whose question blocks the trigger; the answer is then
                // delivered by the loop of the message box.
                later([&] {
                    answerYes();
                    // Two passes: what the cancelled wizard left queued runs first.
                    later([&] {
                        later([&] {
                            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                                // Closing the leftover dialog lets the blocked trigger return, so
                                // the fault ends in a failed check and not in a test that hangs.
                                stuck = true;
                                modal->done(0);
                            }
                        });
                    });
                });
                wizard->A_Storno->trigger();
            });
            list->A_NewRecord->trigger();
            // Nested calls may still be waiting when the trigger returns. They capture this
            // round's variables by reference, so they have to run before the round ends.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents();
            QVERIFY2(wizardSeen.startsWith(QStringLiteral("Průvodce přidáním nového strávníka")), qPrintable(wizardSeen));
            QVERIFY2(pageError.contains(QStringLiteral("Rodné číslo")), qPrintable(pageError));
            QCOMPARE(pageAfterError, QStringLiteral("osoba"));
            QVERIFY2(!stuck, "a window kept the modal state after Storno");
            QCOMPARE(QApplication::activeModalWidget(), nullptr);
            // Lists opened from the menu sit inside the workspace and are not top-level widgets,
            // so a visible one found here was opened on its own.
            for (QWidget* top : QApplication::topLevelWidgets())
                QVERIFY2(!(top->isVisible() && qobject_cast<TAbstractBrowserForm*>(top)),
                    qPrintable(top->windowTitle()));
            QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Osoba")).toInt(), persons);
            QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM PracovniPomer")).toInt(), 0);
        }
        f.shoot(w, QStringLiteral("wizard-after-storno.png"));
    }

    // A canteen still assigned to a diner is refused with the table that
    // uses it; a diner with a working relation likewise; a canteen nobody
    // uses is deleted. Alike on both engines.
    void deleteRefusesWhatIsStillUsed_data()
    {
        QTest::addColumn<Engine>("engine");
        QTest::newRow("sqlite") << Engine::SQLite;
        QTest::newRow("firebird") << Engine::Firebird;
    }
    void deleteRefusesWhatIsStillUsed()
    {
        QFETCH(Engine, engine);
        Fixture f;
        TMainWindow* w = f.start(engine);
        // For an absent engine prepare() has already recorded the skip, so the row simply ends
        // here.
        if (!w)
            return;
        f.canteen(QStringLiteral("JA"), QStringLiteral("Jídelna A"));
        f.canteen(QStringLiteral("JB"), QStringLiteral("Jídelna B"));
        f.diner(QStringLiteral("8001011234"), QStringLiteral("JA"));
        auto* list = f.openList<TCSB_Refekta>("A_Refekty");
        QVERIFY(list);
        list->refreshDataSet(false);
        TCustomADODataSet* ds = list->mainDataSet();
        // deleteRecord() works on the current record, so the row is chosen first. JA has a diner
        // and JB has none.
        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("JA")));
        // The answer is laid in before the question is asked. Saying yes makes sure that the row
        // survives through the refusal and not through the user's choice.
        f.dialogs->answerMessage(mrYes);
        QString refused;
        try {
            list->deleteRecord();
        } catch (const std::exception& e) {
            refused = QString::fromUtf8(e.what());
        }
        QVERIFY2(refused.contains(QStringLiteral("nelze zrušit")), qPrintable(refused));
        // The title is taken from the loaded structure, so the check follows the structure's
        // wording.
        QVERIFY2(refused.contains(f.module->structure->getTableTitle(QStringLiteral("RozdeleniOsob"))),
            qPrintable(refused));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Rozdeleni WHERE Kod = 'JA'")).toInt(), 1);
        // The box is built only for the picture. Both engines would write the same file name, so
        // one of them is enough.
        if (engine == Engine::SQLite) {
            QMessageBox box(QMessageBox::Critical, w->windowTitle(), refused, QMessageBox::Ok, w);
            box.show();
            f.shoot(&box, QStringLiteral("refused-delete.png"));
        }

        QVERIFY(ds->Locate(QStringLiteral("Kod"), QStringLiteral("JB")));
        f.dialogs->answerMessage(mrYes);
        QVERIFY(list->deleteRecord());
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Rozdeleni WHERE Kod = 'JB'")).toInt(), 0);

        // The diner: the structure's key from the working relations.
        TADOQuery persons;
        persons.setConnection(f.module->Connection.get());
        persons.SQL().setText(QStringLiteral("SELECT * FROM Osoba"));
        persons.Open();
        QString dinerRefused;
        f.dialogs->answerMessage(mrYes);
        try {
            // Calls the module directly, without a list. The single diner is the current record
            // after Open(), so nothing has to be located.
            f.module->deleteWithQuestion(persons, true, false, QString());
        } catch (const std::exception& e) {
            dinerRefused = QString::fromUtf8(e.what());
        }
        QVERIFY2(dinerRefused.contains(f.module->structure->getTableTitle(QStringLiteral("PracovniPomer"))),
            qPrintable(dinerRefused));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Osoba")).toInt(), 1);
    }

    // The question names the canteen by the columns its list shows, in a
    // few lines, without the bookkeeping columns.
    void deleteQuestionNamesTheRecordByItsList()
    {
        Fixture f;
        TMainWindow* w = f.start();
        QVERIFY(w);
        f.canteen(QStringLiteral("JB"), QStringLiteral("Jídelna B"));
        auto* list = f.openList<TCSB_Refekta>("A_Refekty");
        QVERIFY(list);
        list->refreshDataSet(false);
        QVERIFY(list->mainDataSet()->Locate(QStringLiteral("Kod"), QStringLiteral("JB")));
        // With no as the answer the record stays and only the wording of the question is under
        // test; deleteRecord() must then report false.
        f.dialogs->answerMessage(mrNo);
        QVERIFY(!list->deleteRecord());
        // Exactly one message makes sure that last() below is the question itself.
        QCOMPARE(f.dialogs->messages.size(), 1);
        const QString text = f.dialogs->messages.last().text;
        QVERIFY2(text.contains(QStringLiteral("Jídelna B")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("JB")), qPrintable(text));
        for (const char* hidden : { "Insert_", "Update_", "Size:" })
            QVERIFY2(!text.contains(QLatin1String(hidden)), qPrintable(text));
        // Line breaks are counted by their carriage returns; 12 of them are still accepted, the
        // 13th fails.
        QVERIFY2(text.count(QLatin1Char('\r')) <= 12, qPrintable(text));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Rozdeleni WHERE Kod = 'JB'")).toInt(), 1);
    }

    // Without a division type in the combo the synchronisation refuses
    // before its warning and changes nothing.
    void synchronisationRefusesWithoutType()
    {
        Fixture f;
        TMainWindow* w = f.start();
        QVERIFY(w);
        // Checks the starting state first, so that a changed content of the test database shows
        // here and not as a puzzling result further down.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM TypRozdeleni WHERE Kod = 7")).toInt(), 0);
        // One row to be kept: the count at the end must still be 1, so both a deletion and an
        // addition would be noticed.
        f.execute(QStringLiteral("INSERT INTO PristupovaSkupinaOsob (Kod, Popis) VALUES ('S1', 'Skupina')"));
        QString refused;
        // The reply must be set before the menu command, which asks for it while it runs. A dialog
        // of another class is cancelled, and the empty refused text then fails the comparison.
        f.dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TSynchronizacePristupovychSkupinForm*>(d);
            if (!form)
                return int(mrCancel);
            d->show();
            try {
                // Called directly and not through the action, so the exception comes straight to
                // the catch here.
                form->A_OKExecute();
            } catch (const std::exception& e) {
                refused = QString::fromUtf8(e.what());
            }
            d->hide();
            return int(mrCancel);
        });
        f.action("A_SynchronizacePristSkupinPodleRozdeleniOsob")->trigger();
        QCOMPARE(refused, QStringLiteral("Není zadán typ rozdělení!"));
        // No message at all proves that the refusal came before the warning was asked.
        QCOMPARE(f.dialogs->messages.size(), 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM PristupovaSkupinaOsob")).toInt(), 1);
    }

    // A new division type's "Aktivní" starts unticked, not in the third
    // state, and is stored as 0.
    void newRecordCheckBoxesStartUnchecked()
    {
        Fixture f;
        TMainWindow* w = f.start();
        QVERIFY(w);
        auto* list = f.openList<TAbstractBrowser>("A_TypyRozdeleni");
        QVERIFY(list);
        // Starts in the very state the test rules out, so a dialog that does not appear fails the
        // check as well.
        Qt::CheckState state = Qt::PartiallyChecked;
        f.dialogs->answerDialog([&](QDialog* d) {
            auto* form = qobject_cast<TForm_TypRozdeleni*>(d);
            if (!form)
                return int(mrCancel);
            d->show();
            // Lets the work queued by showing the form finish before the box is read.
            QCoreApplication::sendPostedEvents();
            state = form->CB_Aktivni->checkState();
            TCustomADODataSet* ds = form->mainDataSet();
            // Only the code and the description are filled in; Aktivni is left alone, so its
            // stored value does not come from the test. The code 77 finds the row again below.
            ds->FieldByName(QStringLiteral("Kod")).setAsInteger(77);
            ds->FieldByName(QStringLiteral("Popis")).setAsString(QStringLiteral("Střediska"));
            form->A_OK->trigger();
            d->hide();
            return int(mrOk);
        });
        list->A_NewRecord->trigger();
        QCOMPARE(state, Qt::Unchecked);
        // The condition also rules out an empty value, because NULL is not equal to 0 in SQL and
        // the count would then be 0.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM TypRozdeleni WHERE Kod = 77 AND Aktivni = 0")).toInt(), 1);
    }

    // A long company name does not widen the main window: the status text
    // is cut and keeps the whole name.
    void longCompanyNameKeepsTheWindowOnTheScreen()
    {
        Fixture f;
        TMainWindow* w = f.start();
        QVERIFY(w);
        // The text has 57 characters with its closing space, so six copies make 342.
        const QString name = QStringLiteral("Velmi dlouhý název zpracovávané firmy s ručením omezeným ").repeated(6);
        f.module->ProcessedFirm->nazev1 = name;
        w->ExtendedStatusPanel0->setText(name);
        w->StatusPanel0->setText(name);
        w->repaint();
        QCoreApplication::sendPostedEvents();
        const int screen = w->screen()->availableGeometry().width();
        // A panel that asked for room for its whole text would raise the window's smallest width,
        // and the window could then not be made narrower than that.
        QVERIFY2(w->minimumSizeHint().width() < screen,
            qPrintable(QString::number(w->minimumSizeHint().width())));
        w->resize(screen - 100, 500);
        // The width has to be taken exactly: on a screen 1280 wide the window must come out at
        // 1180, where a larger minimum would have held it wider.
        QCOMPARE(w->width(), screen - 100);
        QCOMPARE(w->ExtendedStatusPanel0->text(), name);
        f.shoot(w, QStringLiteral("main-window-long-company-name.png"));
    }

    // However the lists were activated, one "Aktuální okno" menu stands in
    // the bar, the active list's.
    void oneCurrentWindowMenu()
    {
        Fixture f;
        TMainWindow* w = f.start();
        QVERIFY(w);
        auto* canteens = f.openList<TAbstractBrowser>("A_Refekty");
        QVERIFY(canteens);
        // A list that loses the activation without hearing of it.
        canteens->FormActivate();
        auto* types = f.openList<TAbstractBrowser>("A_TypyRozdeleni");
        QVERIFY(types);
        // The handlers are called by hand, with no deactivation in between, so each list in turn
        // takes the menu bar while the other still counts itself active.
        types->FormActivate();
        canteens->FormActivate();
        types->FormActivate();
        // Comparing the whole list checks the number of menus and their owner at once.
        QCOMPARE(currentWindowMenus(*w), QList<QMenu*> { types->MainMenuGroup });
        for (TAbstractBrowser* list : { canteens, types }) {
            // Now the same by real activation. A list's parent widget is its MDI child window,
            // which is what the area can activate.
            w->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(list->parentWidget()));
            QCoreApplication::sendPostedEvents();
            QCOMPARE(currentWindowMenus(*w), QList<QMenu*> { list->MainMenuGroup });
        }
    }

    // "Okno": the tiles fill the workspace one above the other or side by
    // side, "Maximalizovat vše" maximises, and a list reopened from a
    // placement out of reach comes back inside the workspace.
    void windowMenuKeepsWindowsInsideTheWorkspace()
    {
        Fixture f;
        TMainWindow* w = f.start();
        QVERIFY(w);
        auto* canteens = f.openList<TAbstractBrowser>("A_Refekty");
        auto* types = f.openList<TAbstractBrowser>("A_TypyRozdeleni");
        QVERIFY(canteens && types);
        QMdiArea* area = w->MdiArea;
        // Child windows are placed in the viewport's coordinates, so their geometry can be
        // compared with this rectangle directly.
        const QRect space = area->viewport()->rect();
        // Taken once, so that both indexes mean the same windows through all the steps, whatever
        // the activation does to the order.
        const QList<QMdiSubWindow*> subs = area->subWindowList();
        QCOMPARE(subs.size(), 2);

        // Full width for both windows together with different tops means one above the other; the
        // next step checks the same with height and left edge.
        f.action("A_DalzdiceVodorovne")->trigger();
        for (QMdiSubWindow* sub : subs) {
            QVERIFY(space.contains(sub->geometry()));
            QCOMPARE(sub->width(), space.width());
        }
        QVERIFY(subs[0]->y() != subs[1]->y());

        f.action("A_DlazdiceSvisle")->trigger();
        for (QMdiSubWindow* sub : subs) {
            QVERIFY(space.contains(sub->geometry()));
            QCOMPARE(sub->height(), space.height());
        }
        QVERIFY(subs[0]->x() != subs[1]->x());

        f.action("A_MaximalizovatVse")->trigger();
        QVERIFY(area->activeSubWindow()->isMaximized());

        QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(canteens->parentWidget());
        // The window comes out of the maximised state first, so that the move sets its normal
        // placement.
        sub->showNormal();
        // Both edges are passed: in a workspace of 800 by 600 the corner would land at 1300, 1000.
        // Minimising afterwards leaves this placement as the one to return to.
        sub->move(space.width() + 500, space.height() + 400);
        sub->showMinimized();
        // The menu command must bring back the list that is already open, so the same child window
        // is examined afterwards.
        f.action("A_Refekty")->trigger();
        QVERIFY(!sub->isMinimized());
        QVERIFY2(space.contains(sub->geometry()), qPrintable(QStringLiteral("%1,%2").arg(sub->x()).arg(sub->y())));
    }
};

int main(int argc, char** argv)
{
    TFrameApplication app(argc, argv);
    // Asked before the tests start, so the child started by konecEndsTheProgram() runs only the
    // program block and passes its code on as the exit code.
    if (qEnvironmentVariable("CLIENT_WINDOWS_CHILD") == QLatin1String("konec"))
        return runProgramUntilKonec();
    TestClientWindows test;
    // The result is the number of failed tests, so a run without failures exits with 0.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_client_windows.moc"
