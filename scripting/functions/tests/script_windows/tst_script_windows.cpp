/*
 * Drives message boxes, input dialogs, progress windows and wait windows from scripts, with real
 * widgets but without a user. Boxes and dialogs go to a scripted service that holds the prepared
 * answers and records the requests, and button presses are queued before the script starts. A main
 * window is shown and set as the application's main form for each test, so that the tests can see
 * whether a script's window disables it and enables it again.
 */
#include "foundation/ui/GProgress.h"
#include "platform/script/tests/ScriptRunner.h"
#include "platform/ui/DialogService.h"
#include "scripting/ScriptManager.h"
#include "scripting/functions/FunctionModules.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Looks at the top-level windows only and leaves out hidden ones, so an empty list does not prove
// that a window was destroyed.
template <class T>
QList<T*> shownWindows()
{
    QList<T*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            out.append(t);
    return out;
}

// Presses the window's Cancel button from the window's own event queue, so
// that the script's next call that lets the window process its events sees it.
void pressCancelLater(const char* buttonName)
{
    // Copied into a QString that the lambda keeps, because the lambda runs after this function has
    // returned.
    const QString name = QString::fromLatin1(buttonName);
    // Has to be called before the script starts. The window must be on screen when the queued call
    // runs; if no visible window has the button, the press is lost without an error.
    QMetaObject::invokeMethod(
        qApp,
        [name] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = w->findChild<QPushButton*>(name); b && w->isVisible())
                    b->click();
        },
        Qt::QueuedConnection);
}

} // namespace

class TestScriptWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void registration();
    void boxes_data();
    void boxes();
    void inputCancelled();
    void passwordConfirmed();
    void progressIndexes();
    void emptyBars();
    void hideEnablesAndResets();
    void cancelSeenOnce();
    void barObject();
    void waitWindowCancel();
    void waitWindowResizes();
    void waitWindowThroughForms();
    void runEndFreesWindows();

private:
    // The runner ends with this call. Tests that look at a script's windows after its last
    // statement keep a ScriptRunner of their own instead.
    QString run(const QString& source)
    {
        ScriptRunner r;
        return r.run(source);
    }

    // Shared with the dialog service slot: a test prepares answers here before the script runs and
    // reads the recorded requests afterwards.
    std::shared_ptr<TScriptedDialogService> m_dialogs;
    // The window that progress and wait windows stand over; its enabled state shows whether they
    // block it.
    std::unique_ptr<QWidget> m_main;
};

void TestScriptWindows::initTestCase()
{
    // Compared as counts: the first registration must add methods, and the repeated one must leave
    // the number as it was.
    const auto before = TfsScript::GlobalUnit().Methods().size();
    registerScriptFunctionModules(TfsScript::GlobalUnit());
    const auto after = TfsScript::GlobalUnit().Methods().size();
    QVERIFY(after > before);
    // A second registration changes nothing.
    registerScriptFunctionModules(TfsScript::GlobalUnit());
    QCOMPARE(TfsScript::GlobalUnit().Methods().size(), after);
}

// A new service for each test and each data row, so no unused answer or recorded request is
// carried over.
void TestScriptWindows::init()
{
    m_dialogs = std::make_shared<TScriptedDialogService>();
    SetDialogService(m_dialogs);
    m_main = std::make_unique<QWidget>();
    m_main->setWindowTitle(QStringLiteral("Hlavní okno"));
    m_main->resize(800, 600);
    m_main->show();
    SetApplicationMainForm(m_main.get());
}

// The main form is kept as a plain pointer, so it is cleared before the window is destroyed.
void TestScriptWindows::cleanup()
{
    SetApplicationMainForm(nullptr);
    m_main.reset();
    SetDialogService(nullptr);
}

// Pins the names, signatures and descriptions of the message functions, then the two window
// classes. The odd spacing in the signatures is part of the pinned text.
void TestScriptWindows::registration()
{
    QStringList names;
    QHash<QString, TfsMethodInfo> byName;
    for (const TfsMethodInfo& m : TfsScript::GlobalUnit().Methods())
        if (m.Category == QLatin1String("G Messages")) {
            names.append(m.Name);
            byName.insert(m.Name, m);
        }
    QCOMPARE(names,
        QStringList({ "ErrorMsg", "InfoMsg", "WarnInfoMsg", "WarnQuestMsg", "QuestMsg", "CancelQuestMsg", "Input",
            "InputPassword" }));
    QCOMPARE(byName.value("ErrorMsg").Signature, QStringLiteral("procedure ErrorMsg (SText: String)"));
    QCOMPARE(byName.value("WarnQuestMsg").Description,
        QStringLiteral("Varovné hlášení se dvěma tlačítky : OK a STORNO"));
    QCOMPARE(byName.value("CancelQuestMsg").Signature,
        QStringLiteral("function CancelQuestMsg (SText: String; AnoActive: Boolean): TModalResult"));
    QCOMPARE(byName.value("CancelQuestMsg").Description, QStringLiteral("Dotazové hlášení ANO-NE-STORNO"));
    QCOMPARE(byName.value("InputPassword").Signature,
        QStringLiteral("function InputPassword(OwnerForm: TCustomForm; FormTitle, MessageTitle: String; MaxChars: "
                       "Integer;PasswordChar:Char; var EditText: String): Boolean"));
    QCOMPARE(byName.value("Input").Description, QStringLiteral("Formulář pro zadání řetězce"));
    QCOMPARE(byName.value("InputPassword").Description, QStringLiteral("Formulář pro zadání hesla"));

    const TfsClassVariable* progress = TfsScript::GlobalUnit().FindClass(QStringLiteral("TProgressObject"));
    QVERIFY(progress);
    // The progress object is no form to a script, unlike the wait window below, which takes
    // Caption, Show and Visible from TForm.
    QCOMPARE(progress->Ancestor()->Name(), QStringLiteral("TObject"));
    const TfsClassVariable* splash = TfsScript::GlobalUnit().FindClass(QStringLiteral("TSplashWindow"));
    QVERIFY(splash);
    QCOMPARE(splash->Ancestor()->Name(), QStringLiteral("TForm"));
    // Every member answers a script by its name, the forms' own on the wait window too.
    QCOMPARE(run("var p: TProgressObject; s: TSplashWindow; begin "
                 "p := TProgressObject.CreateProgressBar('a', True, False); "
                 "p := TProgressObject.CreateProgressBars('a', 2, True, False); p.SetMaxValue(10); "
                 "p.SetOneMaxValue(1, 10); Print(p.SetBarPosition(1)); Print(p.SetOneBarPosition(1, 2)); "
                 "Print(p.Step(1)); Print(p.StepOneBar(1, 1)); p.SetDetailLabelCaption('x'); "
                 "p.SetOneDetailLabelCaption(1, 'y'); p.SetProgressFormCaption('b'); p.Show; p.Hide; "
                 "Print(p.ProgressBars[1].Position); "
                 "s := TSplashWindow.CreateSplashWindow(nil, 'Čekejte'); Print(s.TextMessage); Print(s.nextIteration); "
                 "s.Caption := 'c'; Print(s.Caption); Print(s is TForm); end."),
        QStringLiteral("False|False|False|False|0|Čekejte|False|c|True"));
}

// The rows pair the call's Boolean argument with the button it makes the default, and the prepared
// answer with what the script prints. CancelQuestMsg prints the number of the modal result, the
// other questions print True or False.
void TestScriptWindows::boxes_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("answer"); // 0: the default button (Enter); -1: the window closed
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("defaultResult");
    QTest::addColumn<unsigned>("buttons");
    // The '|' in a script's text becomes a line break in the box. The captions have a blank on
    // both sides, which is compared too.
    QTest::newRow("InfoMsg with a line break") << "InfoMsg('Řádek 1|Řádek 2')" << 0 << "" << " Zpráva "
                                               << "Řádek 1\nŘádek 2" << int(mrOk) << unsigned(mbOK);
    QTest::newRow("ErrorMsg") << "ErrorMsg('e')" << 0 << "" << " Chyba " << "e" << int(mrOk) << unsigned(mbOK);
    QTest::newRow("WarnInfoMsg") << "WarnInfoMsg('w')" << 0 << "" << " Varování " << "w" << int(mrOk)
                                 << unsigned(mbOK);
    // The argument False makes No the default, so Enter gives False.
    QTest::newRow("QuestMsg, No the default") << "Print(QuestMsg('q', False))" << 0 << "False" << " Dotaz " << "q"
                                              << int(mrNo) << unsigned(mbYes | mbNo);
    // Differs from the row above in the answer only: Yes gives True although No is still the
    // default.
    QTest::newRow("QuestMsg answered Yes") << "Print(QuestMsg('q', False))" << int(mrYes) << "True" << " Dotaz "
                                           << "q" << int(mrNo) << unsigned(mbYes | mbNo);
    QTest::newRow("WarnQuestMsg, OK the default") << "Print(WarnQuestMsg('w', True))" << 0 << "True" << " Varování "
                                                  << "w" << int(mrOk) << unsigned(mbOK | mbCancel);
    // With OK and Cancel as the buttons, the argument False makes Cancel the default.
    QTest::newRow("WarnQuestMsg, Cancel the default") << "Print(WarnQuestMsg('w', False))" << 0 << "False"
                                                      << " Varování " << "w" << int(mrCancel)
                                                      << unsigned(mbOK | mbCancel);
    // Closing a box that has a Cancel button counts as Cancel, which is 2, although Yes is the
    // default.
    QTest::newRow("CancelQuestMsg closed") << "Print(CancelQuestMsg('c', True))" << -1 << "2" << " Dotaz " << "c"
                                           << int(mrYes) << unsigned(mbYes | mbNo | mbCancel);
    // 7 is the modal result for No, which the script can tell from Cancel in the row above.
    QTest::newRow("CancelQuestMsg No") << "Print(CancelQuestMsg('c', True))" << int(mrNo) << "7" << " Dotaz " << "c"
                                       << int(mrYes) << unsigned(mbYes | mbNo | mbCancel);
    // The argument True makes Yes the default, and Enter then gives 6, the result for Yes.
    QTest::newRow("CancelQuestMsg Yes by Enter")
        << "Print(CancelQuestMsg('c', True))" << 0 << "6" << " Dotaz " << "c" << int(mrYes)
        << unsigned(mbYes | mbNo | mbCancel);
}

void TestScriptWindows::boxes()
{
    QFETCH(QString, statement);
    QFETCH(int, answer);
    QFETCH(QString, printed);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(int, defaultResult);
    QFETCH(unsigned, buttons);
    // For 0 no answer is prepared, and the service then takes the default button of the request.
    // For -1 the answer is computed from the buttons the box really has.
    if (answer > 0)
        m_dialogs->answerMessage(TModalResult(answer));
    else if (answer < 0)
        m_dialogs->answerMessage([](const TMessageRequest& r) { return ClosedBoxResult(r.buttons); });
    QCOMPARE(run("begin " + statement + "; end."), printed);
    // Checked before first() is used, which needs a list that is not empty; a second box would
    // fail here too.
    QCOMPARE(m_dialogs->messages.size(), 1);
    const TMessageRequest& r = m_dialogs->messages.first();
    QCOMPARE(r.caption, caption);
    QCOMPARE(r.text, text);
    QCOMPARE(int(r.defaultResult), defaultResult);
    QCOMPARE(r.buttons, buttons);
}

// The dialog comes back with a changed text but with Cancel, so the script's variable must keep
// its old value.
void TestScriptWindows::inputCancelled()
{
    m_dialogs->answerText(QStringLiteral("nový"), mrCancel);
    QCOMPARE(run("var s: String; begin s := 'původní'; Print(Input(nil, 'Titulek', 'Zadejte', 20, s)); Print(s); end."),
        QStringLiteral("False|původní"));
    // Shows that the answer came from a dialog, and not from a call that returned False without
    // asking.
    QCOMPARE(m_dialogs->dialogs.size(), 1);
}

void TestScriptWindows::passwordConfirmed()
{
    QString title;
    // Starts as the opposite of what is expected, as does the length below, so the checks at the
    // end cannot pass if the dialog was never opened.
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    int maxLength = 0;
    // The function runs while the script waits in InputPassword, so the local variables it refers
    // to are still alive.
    m_dialogs->answerDialog([&](QDialog* d) {
        title = d->windowTitle();
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("Edit"));
        echo = edit->echoMode();
        maxLength = edit->maxLength();
        edit->setText(QStringLiteral("tajné"));
        // The returned value is taken as the dialog's result; with mrOk the typed text goes into
        // the script's variable.
        return int(mrOk);
    });
    QCOMPARE(run("var f: TForm; s: String; begin f := TForm.Create(nil); s := ''; "
                 "Print(InputPassword(f, 'Heslo', 'Zadejte heslo', 8, '*', s)); Print(s); end."),
        QStringLiteral("True|tajné"));
    QCOMPARE(title, QStringLiteral("Heslo"));
    QCOMPARE(echo, QLineEdit::Password);
    QCOMPARE(maxLength, 8);
}

// With two bars the valid indexes are 0 and 1. Setting, reading and stepping outside them raise an
// exception that the script can catch, with the index at the end: -1 gives "- -1". Labels have a
// message of their own. After four errors the object can still be used.
void TestScriptWindows::progressIndexes()
{
    QCOMPARE(run("var p: TProgressObject; b: TProgressBar; begin p := TProgressObject.CreateProgressBars('x', 2, False, "
                 "False);\n"
                 " try p.SetOneBarPosition(5, 10); except Print(ExceptionMessage); end;\n"
                 " try p.SetOneDetailLabelCaption(3, 'x'); except Print(ExceptionMessage); end;\n"
                 " try b := p.ProgressBars[7]; except Print(ExceptionMessage); end;\n"
                 " try p.StepOneBar(-1, 1); except Print(ExceptionMessage); end;\n"
                 " p.SetOneDetailLabelCaption(1, 'ok'); Print('done'); end."),
        QStringLiteral("Chybně zadaný index progress baru - 5|Chybně zadaný index labelu - 3|"
                       "Chybně zadaný index progress baru - 7|Chybně zadaný index progress baru - -1|done"));
}

// Bar 0 is given the maximum 0 and bar 1 none at all. A position is scaled by the maximum, so both
// must stay at 0 instead of dividing by zero.
void TestScriptWindows::emptyBars()
{
    QCOMPARE(run("var p: TProgressObject; begin p := TProgressObject.CreateProgressBars('x', 2, False, False);\n"
                 " p.SetOneMaxValue(0, 0); p.SetOneBarPosition(0, 5); p.SetOneBarPosition(1, 100); p.StepOneBar(1, 7);\n"
                 " Print(p.ProgressBars[0].Position); Print(p.ProgressBars[1].Position); end."),
        QStringLiteral("0|0"));
}

void TestScriptWindows::hideEnablesAndResets()
{
    // Position 5 of 10 is shown as 500, as the bar itself runs to 1000. Hide sets it back to 0.
    QCOMPARE(run("var p: TProgressObject; begin p := TProgressObject.CreateProgressBar('x', False, True);\n"
                 " p.SetMaxValue(10); p.Show; p.SetBarPosition(5); Print(p.ProgressBars[0].Position);\n"
                 " p.Hide; Print(p.ProgressBars[0].Position); p.Free; end."),
        QStringLiteral("500|0"));
    QVERIFY(m_main->isEnabled());
    // While shown the window it stands over is disabled.
    ScriptRunner r;
    // This script neither hides nor frees its window. The local runner keeps the window alive, so
    // the main window is still disabled when it is checked.
    QCOMPARE(r.run("var p: TProgressObject; begin p := TProgressObject.CreateProgressBar('x', False, True); p.Show; "
                   "end."),
        QString());
    QVERIFY(!m_main->isEnabled());
}

// The press is queued before the window exists and is delivered while the script lets events
// through. The first Step reports it and clears it, so the second gives False and a script must
// act on the first True.
void TestScriptWindows::cancelSeenOnce()
{
    pressCancelLater("ButtonStorno");
    QCOMPARE(run("var p: TProgressObject; begin p := TProgressObject.CreateProgressBar('Průběh', True, False);\n"
                 " p.Show; p.SetMaxValue(10); Print(p.Step(1)); Print(p.Step(1)); end."),
        QStringLiteral("True|False"));
}

// One step of 4 is 1000 / 4 = 250. Assigning nil to the bar changes nothing, as the position read
// afterwards is still 250. Once the progress object is freed, the script's variable for the bar
// raises an exception when used.
void TestScriptWindows::barObject()
{
    QCOMPARE(run("var p: TProgressObject; b: TProgressBar; begin p := TProgressObject.CreateProgressBar('x', False, "
                 "False);\n"
                 " p.SetMaxValue(4); p.Step(1); b := p.ProgressBars[0]; Print(b.Position); Print(b.Max);\n"
                 " p.ProgressBars[0] := nil; Print(p.ProgressBars[0].Position); p.Free;\n"
                 " try Print(b.Position); except Print('gone'); end; end."),
        QStringLiteral("250|1000|250|gone"));
}

// Unlike in the progress window, a cancel is not cleared by being read: three calls in a row give
// True, with the argument False too. After Hide and a new Show the window starts again with False.
void TestScriptWindows::waitWindowCancel()
{
    pressCancelLater("ButtonCancel");
    QCOMPARE(run("var s: TSplashWindow; begin s := TSplashWindow.CreateSplashWindow(nil, 'Čekejte', True, True);\n"
                 " s.Show; Print(s.nextIteration); Print(s.nextIteration(False)); Print(s.nextIteration);\n"
                 " s.Hide; s.Show; Print(s.nextIteration); s.Free; end."),
        QStringLiteral("True|True|True|False"));
}

void TestScriptWindows::waitWindowResizes()
{
    // Lives to the end of the test, so both windows are still on screen when they are measured.
    ScriptRunner r;
    // The first window gets three lines and a Cancel button, the second one line and no button.
    // The text is read back with its CR LF pairs unchanged.
    QCOMPARE(r.run("var s, t: TSplashWindow; begin s := TSplashWindow.CreateSplashWindow(nil, 'a', False, True); "
                   "s.Show; s.TextMessage := 'první' + #13#10 + 'druhý' + #13#10 + 'třetí'; Print(s.TextMessage);\n"
                   " t := TSplashWindow.CreateSplashWindow(nil, 'jeden řádek'); t.Show; end."),
        QStringLiteral("první\r\ndruhý\r\ntřetí"));
    const QList<TSplashWindow*> shown = shownWindows<TSplashWindow>();
    QCOMPARE(shown.size(), 2);
    for (TSplashWindow* w : shown) {
        // The order of the top-level windows is not fixed, so the button tells which of the two
        // this is.
        const bool cancel = !w->ButtonCancel->isHidden();
        // The height follows the label: 95 more with the button row, 60 more without it.
        QCOMPARE(w->height(), w->LabelTextMessage->height() + (cancel ? 95 : 60));
        // The three-line label must be taller than two lines of its font, or the text set after
        // Show did not enlarge it.
        if (cancel)
            QVERIFY(w->LabelTextMessage->height() > 2 * w->LabelTextMessage->fontMetrics().height());
    }
}

// The wait window obeys the methods every form has. After Free the script's variable raises an
// exception on use instead of reaching a destroyed window.
void TestScriptWindows::waitWindowThroughForms()
{
    QCOMPARE(run("var s: TSplashWindow; begin s := TSplashWindow.CreateSplashWindow(nil, 'x'); Print(s.Visible); "
                 "s.Show; Print(s.Visible); s.Hide; Print(s.Visible); s.Show; s.Free; "
                 "try s.Show; except Print('freed'); end; end."),
        QStringLiteral("False|True|False|freed"));
    // The window was shown again just before Free, so this also covers freeing a visible window.
    QVERIFY(shownWindows<TSplashWindow>().isEmpty());
    QVERIFY(m_main->isEnabled());
    // A window owned by a script's form goes with the form.
    QCOMPARE(run("var f: TForm; s: TSplashWindow; begin f := TForm.Create(nil); "
                 "s := TSplashWindow.CreateSplashWindow(f, 'x'); s.Show; Print(s.Visible); f.Free; "
                 "try s.Show; except Print('gone'); end; end."),
        QStringLiteral("True|gone"));
    // Freeing the owner took a visible window off the screen too.
    QVERIFY(shownWindows<TSplashWindow>().isEmpty());
}

// The scripts here leave their windows shown. The manager is still alive during the checks, so it
// is the end of the run that removes the windows, not the end of the manager.
void TestScriptWindows::runEndFreesWindows()
{
    TScriptManager manager(nullptr, QStringLiteral("TEST"), QStringLiteral("tester"));
    manager.executeScript(QStringLiteral("var p: TProgressObject; s: TSplashWindow; begin "
                                         "p := TProgressObject.CreateProgressBar('x', False, True); p.Show; "
                                         "s := TSplashWindow.CreateSplashWindow(nil, 'Čekejte'); s.Show; end."),
        nullptr);
    QVERIFY(shownWindows<TSplashWindow>().isEmpty());
    // Goes through hidden windows as well, so a progress window that was merely hidden would be
    // found by its object name.
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(w->objectName() != QLatin1String("ProgressForm"), "a progress window outlived its script");
    QVERIFY(m_main->isEnabled());
    // A failing script leaves nothing either.
    QVERIFY_THROWS_EXCEPTION(Exception,
        manager.executeScript(QStringLiteral("var p: TProgressObject; begin p := TProgressObject.CreateProgressBar("
                                             "'x', False, True); p.Show; p.SetOneBarPosition(3, 1); end."),
            nullptr));
    // Index 3 does not exist in a window with one bar, so the script failed after Show, when the
    // main window had been disabled.
    QVERIFY(m_main->isEnabled());
}

// Creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(TestScriptWindows)
#include "tst_script_windows.moc"
