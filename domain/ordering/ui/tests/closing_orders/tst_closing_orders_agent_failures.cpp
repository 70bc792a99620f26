// Agents that fail or are aborted: the question, the list of errors, and
// the agents after them still run.
#include "ClosingOrdersFixture.h"

// Lets the terminal agent fail or abort while orders are being closed and checks what the user is
// asked and shown. Each data row plans the agent's result, opens the form at canteen "J 4", ticks
// one offer and queues the answer to the question about errors. A case that shows the list also
// queues a handler that reads the viewer's text. The closing itself still ends with mrOk.
class TestClosingOrdersAgentFailures : public TClosingOrdersTest {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpClosing(); }
    void init() { initClosing(); }
    void cleanup() { cleanUpClosing(); }
    void cleanupTestCase() { tearDownClosing(); }

    void agentFailures_data()
    {
        QTest::addColumn<int>("result");
        // The answer also decides whether the settlement is ticked, so the first row runs three
        // agents and the second only one.
        QTest::addColumn<int>("answer");
        QTest::newRow("error, list shown") << 1 << int(mrOk);
        QTest::newRow("aborted, list not shown") << 2 << int(mrCancel);
    }
    void agentFailures()
    {
        QFETCH(int, result);
        QFETCH(int, answer);
        // The planned message and log line are the texts expected later in the list of errors.
        plan(QStringLiteral("Refekta_Agent_Terminal"), result, QStringLiteral("Terminál T1 neodpovídá"),
            QStringLiteral("řádek logu"));
        auto f = open(QStringLiteral("J 4"), QDate(2024, 3, 6));
        f->CB_generovatTerminaly->setChecked(true);
        f->CB_ProvestVyuctovani->setChecked(answer == mrOk);
        f->show();
        pressIcon(f.get(), type(f.get(), 0)->child(0));
        dialogs().answerMessage(TModalResult(answer));
        QStringList shown;
        if (answer == mrOk)
            dialogs().answerDialog([&](QDialog* d) {
            // A viewer with another title yields "?", which makes the comparison below fail.
            if (auto* viewer = qobject_cast<TStringListViewerForm*>(d))
                shown = viewer->windowTitle() == QStringLiteral("Chyby") ? viewer->Memo->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList { QStringLiteral("?") };
            return int(mrCancel);
        });
        f->A_OKExecute();
        // With the settlement both terminal runs failed, and the processing
        // agent still ran between them.
        QCOMPARE(calls().size(), answer == mrOk ? 3 : 1);
        if (answer == mrOk)
            QCOMPARE(calls()[1].value(0), QStringLiteral("Refekta_Agent_Processing"));
        QCOMPARE(dialogs().messages.size(), 1);
        // There is one question for the whole run, even when two agent runs failed.
        QCOMPARE(dialogs().messages[0].text,
            box(QStringLiteral("Při uzavření objednávání vybraných položek jídelníčku došlo k chybám!\r\n"
                               "Přejete si zobrazit seznam chyb?")));
        if (answer == mrOk)
            QCOMPARE(shown,
                (QStringList { QStringLiteral("Terminál T1 neodpovídá"), QStringLiteral("řádek logu"),
                    QStringLiteral("Terminál T1 neodpovídá"), QStringLiteral("řádek logu") }));
        else
            QVERIFY(shown.isEmpty());
        // Failed agents do not undo the closing, so the form still ends as confirmed.
        QCOMPARE(f->result(), int(mrOk));
    }
};

QTEST_MAIN(TestClosingOrdersAgentFailures)
#include "tst_closing_orders_agent_failures.moc"
