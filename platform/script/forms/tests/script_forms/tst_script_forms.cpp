/*
 * Runs short scripts against the published form classes and compares what they print, joined by
 * '|', with the expected text. Registration happens once in the global unit before the first test,
 * and each script then gets a fresh ScriptRunner. The modal test installs a scripted dialog
 * service that answers instead of a user.
 */
#include "platform/script/forms/fsFormsRTTI.h"
#include "platform/script/fsScript.h"
#include "platform/script/tests/ScriptRunner.h"
#include "platform/ui/DialogService.h"

#include <QApplication>
#include <QDialog>
#include <QTest>

class TestScriptForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { fsRegisterFormClasses(TfsScript::GlobalUnit()); }
    void formsAndProgressBars();
    void modalFormAndMessages();
};

namespace {

QString run(const QString& source)
{
    ScriptRunner r;
    return r.run(source);
}

} // namespace

void TestScriptForms::formsAndProgressBars()
{
    // Three steps of 1 give 3, and setting 50 is held at Max, so 10 is printed. Freeing the form
    // also deletes the bar's window, so the later StepIt has to end in the message about a
    // released object.
    QCOMPARE(run(QStringLiteral(
                 "var f: TForm; pb: TProgressBar; k: Integer;\n"
                 "begin f := TForm.Create(nil); f.Caption := 'Průběh'; f.Width := 300; pb := TProgressBar.Create(f); pb.Parent := f;\n"
                 " pb.Max := 10; pb.Step := 1; for k := 1 to 3 do pb.StepIt; Print(pb.Position); pb.Position := 50; Print(pb.Position);\n"
                 " f.Show; Print(f.Visible); Print(pb.Visible); f.Hide; Print(f.Visible); Print(f.Caption); Print(f.Width);\n"
                 " Print(f is TCustomForm); Print(pb is TCustomForm);\n"
                 " f.Free; try pb.StepIt; except Print(ExceptionMessage); end; pb.Free; end.")),
             QStringLiteral("3|10|True|True|False|Průběh|300|True|False|"
                            "Neplatný odkaz na objekt (2): objekt neexistuje nebo byl uvolněn"));
}

void TestScriptForms::modalFormAndMessages()
{
    auto service = std::make_shared<TScriptedDialogService>();
    // Answers Yes only when the window title is the script's Caption, so the printed True shows
    // that both the caption and the result got through.
    service->answerDialog([](QDialog* d) {
        return d->windowTitle() == QLatin1String("Volba") ? int(mrYes) : int(mrNo);
    });
    service->answerMessage(mrOk);
    SetDialogService(service);
    QCOMPARE(run(QStringLiteral("var f: TForm;\nbegin f := TForm.Create(nil); f.Caption := 'Volba'; Print(f.ShowModal = mrYes); f.Free; ShowMessage('Hotovo'); end.")),
             QStringLiteral("True"));
    QCOMPARE(service->dialogs.size(), 1);
    QCOMPARE(service->messages.size(), 1);
    QCOMPARE(service->messages.front().text, QStringLiteral("Hotovo"));
    SetDialogService(nullptr);
}

QTEST_MAIN(TestScriptForms)
#include "tst_script_forms.moc"
