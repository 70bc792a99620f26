// A program without a screen: no QApplication, so every box answers by itself.
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "platform/ui/DialogService.h"

#include <QtTest>

// Expects questions to be answered with the refusing choice, whatever button is preselected, and
// each prompt and answer to reach the logger. The log member collects those lines for comparison.
class TestHeadlessDialogs : public QObject {
    Q_OBJECT
    QStringList log;
private slots:
    void init()
    {
        // Runs before each test. The tests compare the whole list, so lines left from an earlier
        // one would break them.
        log.clear();
        SetDialogLogger([this](const QString& line) { log << line; });
    }

    void questionsNeverConfirm()
    {
        QVERIFY(!DialogService().hasScreen());
        // Ano is preselected, yet the answer is no: without a user nothing may be confirmed.
        QVERIFY(!QuestMsg(QStringLiteral("Smazat?"), true));
        QVERIFY(!WarnQuestMsg(QStringLiteral("Přepsat?"), true));
        QCOMPARE(CancelQuestMsg(QStringLiteral("Uložit?"), true), 2);
        // This dialog has no cancel choice, so it answers with its default button, 3, and logs
        // that button's caption.
        QCOMPARE(ShowThreeButtonsDialog(nullptr, QStringLiteral("Volba"), QStringLiteral("Co?"), QStringLiteral("A"),
                                        QStringLiteral("B"), QStringLiteral("C"), 3),
                 3);
        QString text = QStringLiteral("beze změny");
        QVERIFY(!Input(nullptr, QStringLiteral("Zadání"), QStringLiteral("Text:"), 0, text));
        QCOMPARE(text, QStringLiteral("beze změny"));
        InfoMsg(QStringLiteral("Hotovo"));
        QCOMPARE(log, (QStringList{
                          "Dotaz: Smazat?", "Odpověď bez obrazovky: Ne",
                          "Varování: Přepsat?", "Odpověď bez obrazovky: Storno",
                          "Dotaz: Uložit?", "Odpověď bez obrazovky: Storno",
                          "Volba: Co?", "Odpověď bez obrazovky: C",
                          "Zadání: Text:", "Odpověď bez obrazovky: Storno",
                          "Zpráva: Hotovo",
                      }));
    }

    void progressWithoutWindow()
    {
        std::unique_ptr<TProgressObject> p(TProgressObject::CreateProgressBar(QStringLiteral("x"), true, true, false));
        QVERIFY(!p->ProgressForm);
        p->Show();
        p->SetMaxValue(4);
        QVERIFY(!p->Step(2));
        // Positions are kept without a window on the same scale of 1000: 2 of 4 gives 500. Hide
        // sets them back to 0.
        QCOMPARE(p->BarPosition(0), 500);
        p->Hide();
        QCOMPARE(p->BarPosition(0), 0);
    }

    void viewerGoesToTheLog()
    {
        ShowStringListViewer(QStringLiteral("Chyby"), {QStringLiteral("první"), QStringLiteral("druhá")}, true);
        QCOMPARE(log, (QStringList{"Chyby", "první", "druhá"}));
    }
};

// Creates only a QCoreApplication, which is what makes hasScreen false.
QTEST_GUILESS_MAIN(TestHeadlessDialogs)
#include "tst_dialogs_headless.moc"
