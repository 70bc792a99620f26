/*
 * Runs window and question functions in a process that has only a core application, where creating
 * a widget would abort the program. Progress and wait windows must still work as plain objects and
 * questions must return without a user, while a script's own form must fail with a readable
 * message. The functions are registered once before the first script.
 */
#include "platform/script/tests/ScriptRunner.h"
#include "scripting/functions/FunctionModules.h"

#include <QCoreApplication>
#include <QTest>

// A program without a screen (the script agent): no script call may make a
// widget, and questions take the closed box's answer.
class TestScriptHeadless : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowsWithoutScreen();
    void scriptFormsFail();
};

void TestScriptHeadless::initTestCase()
{
    // Guards the premise of all the tests here: with a GUI application they would pass or fail for
    // other reasons.
    QVERIFY(!qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
    registerScriptFunctionModules(TfsScript::GlobalUnit());
}

void TestScriptHeadless::windowsWithoutScreen()
{
    ScriptRunner r;
    // No cancel is reported by the steps, and the bar object is not assigned. QuestMsg gives
    // False, CancelQuestMsg gives 2 (Cancel), and Input gives False and leaves t as it was.
    QCOMPARE(r.run("var p: TProgressObject; s: TSplashWindow; t: String;\n"
                   "begin p := TProgressObject.CreateProgressBars('Průběh', 2, True, True);\n"
                   " p.SetMaxValue(10); p.Show; Print(p.Step(5)); p.SetOneMaxValue(1, 4); Print(p.StepOneBar(1, 1));\n"
                   " p.SetDetailLabelCaption('a'); p.SetOneDetailLabelCaption(1, 'b'); p.SetProgressFormCaption('c');\n"
                   " Print(Assigned(p.ProgressBars[0])); p.Hide; p.Free;\n"
                   " s := TSplashWindow.CreateSplashWindow(nil, 'Čekejte', True, True); Print(s.TextMessage);\n"
                   " s.Show; Print(s.nextIteration); s.TextMessage := 'Hotovo'; Print(s.TextMessage); s.Hide; s.Free;\n"
                   " Print(QuestMsg('Pokračovat?', True)); Print(CancelQuestMsg('Uložit?', True));\n"
                   " t := 'původní'; Print(Input(nil, 'T', 'M', 10, t)); Print(t); InfoMsg('konec'); end."),
        QStringLiteral("False|False|False|Čekejte|False|Hotovo|False|2|False|původní"));
}

void TestScriptHeadless::scriptFormsFail()
{
    const QString text = QStringLiteral("Program běží bez obrazovky, okno skriptu nelze vytvořit.");
    ScriptRunner r;
    // The error may have more text after the message, so only its start is compared.
    QVERIFY2(r.run("var f: TForm; begin f := TForm.Create(nil); f.Show; end.").startsWith(text), qPrintable(r.out.join('|')));
    QVERIFY(r.run("var b: TProgressBar; begin b := TProgressBar.Create(nil); end.").startsWith(text));
    // The program lives on and runs the next script.
    QCOMPARE(r.run("begin Print('dál'); end."), QStringLiteral("dál"));
}

QTEST_GUILESS_MAIN(TestScriptHeadless)
#include "tst_script_headless.moc"
