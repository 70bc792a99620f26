/*
 * Tests how a launcher and an agent program talk: the status record they exchange, the splitting
 * of parameter text, whole runs with a real child process, and the agent's side alone over pipes
 * made in the test. The launcher sends single request bytes, the agent answers a status request
 * with a saved container, and the launcher loads it into its own status record. Runs follow one
 * order: launch, wait for the agent, then check status, log and exit code. The last tests skip the
 * process and drive the launcher's windows and messages from a status record they fill themselves.
 */
#include "agents/framework/AgentStatusNotificator.h"
#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/ui/AgentExecutor.h"
#include "foundation/ui/GProgress.h"
#include "platform/os/ChildProcess.h"
#include "platform/ui/DialogService.h"

#include <QtTest>
#include <QtWidgets>

#include <fcntl.h>
#include <unistd.h>

namespace {
// The directory is a macro supplied by the build, so the tests find the agent program wherever it
// was built.
const QString kAgentDir = QStringLiteral(REFEKTA_TEST_AGENT_DIR);

// The first answer comes from a program that is still starting (slow under
// sanitizers on a loaded machine); the time-out under test applies after it.
std::unique_ptr<TAgentExecutor> launch(const QString& parameters, int timeoutMs = 15000)
{
    auto e = std::make_unique<TAgentExecutor>(QStringLiteral("test_agent"), parameters, kAgentDir);
    // Both calls are needed: the long limit covers launchAgent, the second one holds for the reads
    // made later in waitForAgent.
    e->setStatusReadTimeout(30000);
    e->launchAgent(true, true, 50);
    e->setStatusReadTimeout(timeoutMs);
    return e;
}
} // namespace

class TestAgents : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, so a scripted dialog service can't carry over
    // to the next test.
    void init() { SetDialogService(nullptr); }

    // ---- status record

    void recordSavesExactlyTwelve()
    {
        TAgentStatus s;
        s.setProgressMax(5);
        s.addToLog(QStringLiteral("a"));
        s.addToLog(QStringLiteral("b"));
        auto ccf = TGConfigurationContainer::Create();
        // A foreign item put in beforehand must be gone after saving: the record replaces the
        // container's content instead of adding to it, which keeps the count at 12.
        ccf->currentSetString(QStringLiteral("other"), QStringLiteral("x"), true);
        s.saveToCCF(ccf.get());
        QCOMPARE(ccf->currentCount(), 12);
        QVERIFY(!ccf->currentFindElement(QStringLiteral("other")));
        // Each entry ends with a line break, the last one too; loading must not turn that final
        // break into an empty third entry.
        QCOMPARE(ccf->currentGetString(QStringLiteral("logText")), QStringLiteral("a\r\nb\r\n"));
        TAgentStatus back;
        // Loading is more lenient than saving: an unknown item is passed over, while a missing one
        // is an error, as the next test shows.
        ccf->currentSetString(QStringLiteral("extra"), QStringLiteral("ignored"), true);
        back.loadFromCCF(ccf.get());
        QStringList lines;
        back.getLog(lines);
        QCOMPARE(lines, (QStringList{"a", "b"}));
        QCOMPARE(back.progressMax(), 5);
    }

    void incompleteContainerChangesNothing()
    {
        TAgentStatus s;
        s.setProgressCurr(3);
        s.addToLog(QStringLiteral("staré"));
        TAgentStatus source;
        source.setProgressCurr(9);
        auto ccf = TGConfigurationContainer::Create();
        source.saveToCCF(ccf.get());
        // With one item missing the load must fail as a whole. The source holds progress 9, so a
        // record that took over items one by one before noticing the gap would show 9 instead of
        // 3.
        ccf->currentDeleteItem(QStringLiteral("logText"));
        QVERIFY_THROWS_EXCEPTION(TGContainerException, s.loadFromCCF(ccf.get()));
        QCOMPARE(s.progressCurr(), 3);
        QCOMPARE(s.getLogText(), QStringLiteral("staré\r\n"));
    }

    void readWhileHoldingWriteLock()
    {
        TAgentStatus s;
        // The getter is called by the thread that already holds the write lock; a lock that isn't
        // re-entrant would hang here.
        s.BeginWrite();
        s.setAgentResult(2);
        QCOMPARE(s.agentResult(), 2); // re-entrant for the writer
        s.EndWrite();
    }

    // ---- parameter text

    void splitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        // A semicolon doesn't separate arguments; only blanks and tabs do.
        QTest::newRow("plain") << "0 -terminals:T1;T2 -alwaysLog" << QStringList{"0", "-terminals:T1;T2", "-alwaysLog"};
        QTest::newRow("quoted value") << "-script:\"Denní uzávěrka 2\" -noLog"
                                      << QStringList{"-script:Denní uzávěrka 2", "-noLog"};
        // Quotes may open and close in the middle of an argument. They are removed and protect the
        // blank between them, so a"b c"d becomes ab cd, and the next blank outside quotes starts a
        // new part.
        QTest::newRow("quote inside a value") << "-x:a\"b c\"d e" << QStringList{"-x:ab cd", "e"};
        QTest::newRow("tabs and doubled blanks") << "  a\t\tb  " << QStringList{"a", "b"};
        // A quoted empty text counts as an argument of its own, unlike a run of blanks, which
        // yields nothing.
        QTest::newRow("empty quoted") << "\"\" x" << QStringList{"", "x"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void splitting()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QCOMPARE(SplitAgentParameters(text), parts);
    }

    // ---- launcher and agent

    void normalRunWithProgress()
    {
        auto e = launch(QStringLiteral("-mode:progress -steps:3"));
        e->waitForAgent(false, false);
        QVERIFY2(e->status()->agentResult() == 0, qPrintable(e->status()->getLogText()));
        // The name in quotes tells who wrote the text: "TestAgent" is the name the agent gives its
        // notificator, whereas the launcher's own messages use the program name "test_agent".
        QCOMPARE(e->status()->finalMessage(), QStringLiteral("Úloha agenta \"TestAgent\" provedena úspěšně."));
        // The agent sets the maximum to 3 and steps by 1 three times, so both values end at 3 if
        // the last status was fetched.
        QCOMPARE(e->status()->progressCurr(), 3);
        QCOMPARE(e->status()->progressMax(), 3);
        QStringList log;
        e->status()->getLog(log);
        QVERIFY(log.contains(QStringLiteral("krok 3")));
        // The parameter text has no such switch; the launcher adds it, and the agent logs every
        // argument it gets.
        QVERIFY(log.contains(QStringLiteral("arg:-master")));
        QVERIFY(e->status()->endTime() >= e->status()->startTime());
        QCOMPARE(e->getAgentExitCode(true), 0);
    }

    void abortSentOnce()
    {
        auto e = launch(QStringLiteral("-mode:abortable"));
        e->sendAbortRequest();
        QVERIFY(e->AbortRequestSent);
        // The second call must do no harm: the agent still ends in the ordinary way, with its own
        // message and result 2.
        e->sendAbortRequest();
        e->waitForAgent(false, false);
        QCOMPARE(e->status()->agentResult(), 2);
        QCOMPARE(e->status()->finalMessage(), QStringLiteral("Úloha agenta \"TestAgent\" přerušena uživatelem!"));
        QCOMPARE(e->getAgentExitCode(true), 2);
    }

    void truncatedAnswer()
    {
        // The agent sends one whole answer, then half of one, and exits. The launcher must report
        // the broken read without losing what the first answer brought.
        auto e = launch(QStringLiteral("-mode:truncated"));
        e->waitForAgent(false, false);
        TAgentStatus* s = e->status();
        QCOMPARE(s->agentResult(), 1);
        // Here the launcher writes the final message, as no complete last answer came from the
        // agent.
        QCOMPARE(s->finalMessage(), QStringLiteral("Chyba při provedení úlohy agenta \"test_agent\" !"));
        QCOMPARE(s->progressCurr(), 7); // from the whole first answer, nothing half-read
        QCOMPARE(s->progressMessage(), QStringLiteral("první"));
        QStringList log;
        s->getLog(log);
        // The agent logs nothing in this mode, so both entries are the launcher's: a heading and
        // the reason.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0], QStringLiteral("Chyba komunikačního vlákna!"));
        QVERIFY2(log[1].startsWith(QStringLiteral("Chyba při čtení stavu agenta!\r")), qPrintable(log[1]));
        // The status must not stay "running" after a failed read, or whoever watches it would go
        // on waiting.
        QVERIFY(!s->isRunning());
    }

    void hangEndedByTimeout()
    {
        auto scripted = std::make_shared<TScriptedDialogService>();
        scripted->answerMessage(mrNo); // keep it running
        SetDialogService(scripted);
        // After the first answer the agent sleeps for 30 seconds on the next request, so a limit
        // of 300 ms is sure to be passed.
        auto e = launch(QStringLiteral("-mode:hang"), 300);
        QElapsedTimer t;
        t.start();
        e->waitForAgent(false, false);
        // Well below the agent's 30 seconds of sleep, which proves that the time-out ended the
        // wait and not the agent's own exit.
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(e->statusReadTimedOut());
        // Status and process part ways here: the job is recorded as failed with 1 while the
        // refused question leaves the program running.
        QCOMPARE(e->status()->agentResult(), 1);
        QCOMPARE(e->getAgentExitCode(false), TChildProcess::StillActive);
        e->killAgent(true);
        // A killed agent reports 4, which keeps it apart from its own results 0, 1 and 2 seen in
        // these tests.
        QCOMPARE(e->getAgentExitCode(false), 4);
    }

    void hangOfferedToEnd()
    {
        auto scripted = std::make_shared<TScriptedDialogService>();
        scripted->answerMessage(mrYes);
        SetDialogService(scripted);
        auto e = launch(QStringLiteral("-mode:hang"), 300);
        // The answer Yes makes the launcher end the agent itself during the wait, so the exit code
        // is 4 with no call to killAgent.
        e->waitForAgent(false, false);
        QCOMPARE(scripted->messages.size(), 1);
        QCOMPARE(scripted->messages[0].text, QStringLiteral("Agent \"test_agent\" přestal odpovídat.\nPřejete si jej ukončit?"));
        QCOMPARE(e->getAgentExitCode(false), 4);
    }

    void runningThenKilled()
    {
        TAgentExecutor e(QStringLiteral("test_agent"), QStringLiteral("-mode:hang"), kAgentDir);
        e.launchAgent(false, false, 50);
        QCOMPARE(e.getAgentExitCode(false), 259);
        e.killAgent(true);
        // The code must be the same whether or not the caller asks to wait, as the next line does.
        QCOMPARE(e.getAgentExitCode(false), 4);
        QCOMPARE(e.getAgentExitCode(true), 4);
    }

    void exitCodeWithoutPipes()
    {
        // The name is given with ".exe" here and must start the agent all the same. In this mode
        // the program returns its -code: value directly, so the 2 comes from the process and not
        // from a status answer.
        TAgentExecutor e(QStringLiteral("test_agent.exe"), QStringLiteral("-mode:exit -code:2"), kAgentDir);
        e.launchAgent(false, false, 50);
        e.waitForAgent(true, true);
        QCOMPARE(e.getAgentExitCode(false), 2);
    }

    void missingProgram()
    {
        TAgentExecutor e(QStringLiteral("no_such_agent"), QStringLiteral("-x"), kAgentDir);
        // A failed start is told twice, by the exception and in the status record, so code that
        // looks only at the status sees it as well.
        try {
            e.launchAgent(true, true, 50);
            QFAIL("no error");
        } catch (const Exception& ex) {
            QVERIFY(ex.Message().startsWith(QStringLiteral("Chyba při spuštění agenta no_such_agent !\r")));
        }
        QCOMPARE(e.status()->agentResult(), 1);
        QVERIFY(e.status()->startTime() > 0);
        // Start and end get the same time, so a run that never began has a length of zero instead
        // of an unset start.
        QCOMPARE(e.status()->startTime(), e.status()->endTime());
        QVERIFY(e.status()->finalMessage().startsWith(QStringLiteral("Chyba při spuštění agenta no_such_agent !")));
        // No process was created, so the exit code stays 0; the failure has to be taken from
        // agentResult.
        QCOMPARE(e.getAgentExitCode(false), 0);
    }

    void argumentsArriveAsSplit()
    {
        // No -mode: is given, so the agent logs its arguments and finishes. The quotes are gone on
        // arrival, the blank inside them is kept, and -master comes last.
        auto e = launch(QStringLiteral("0 -terminals:T1;T2 -alwaysLog -script:\"Denní uzávěrka\""));
        e->waitForAgent(false, false);
        QStringList log;
        e->status()->getLog(log);
        QCOMPARE(log.mid(0, 5), (QStringList{"arg:0", "arg:-terminals:T1;T2", "arg:-alwaysLog",
                                             "arg:-script:Denní uzávěrka", "arg:-master"}));
    }

    void composedValueStaysOneArgument()
    {
        // As parameter text this value would fall apart at its blanks, lose its quotes and yield a
        // separate "-master". Passed as a list it must reach the agent unchanged, as one argument.
        const QString user = QStringLiteral("-user:Jan \"Nový\" -master Novák");
        TAgentExecutor e(QStringLiteral("test_agent"), QStringList{QStringLiteral("-mode:finish"), user}, kAgentDir);
        e.setStatusReadTimeout(30000);
        e.launchAgent(true, true, 50);
        e.waitForAgent(false, false);
        QStringList log;
        e.status()->getLog(log);
        QCOMPARE(log.mid(0, 3), (QStringList{"arg:-mode:finish", "arg:" + user, "arg:-master"}));
    }

    // ---- the agent's side, in process

    void notificatorAnswers()
    {
        // Index 0 is the reading end and index 1 the writing end, so the notificator gets
        // toAgent[0] and fromAgent[1] and the test keeps the other two. O_CLOEXEC keeps started
        // programs from inheriting the ends; an inherited writing end would hide the end of input.
        int toAgent[2], fromAgent[2];
        QCOMPARE(pipe2(toAgent, O_CLOEXEC), 0);
        QCOMPARE(pipe2(fromAgent, O_CLOEXEC), 0);
        TAgentStatusNotificator n(QStringLiteral("Zkouška"), false, true, toAgent[0], fromAgent[1]);
        n.addToLog(QStringLiteral("řádek\r\ns koncem"));
        const char status = 1;
        QCOMPARE(::write(toAgent[1], &status, 1), 1);
        TPipeReadDevice in(fromAgent[0], 2000);
        auto first = TGConfigurationContainer::Create();
        first->loadFromStream(&in);
        QCOMPARE(first->currentGetBoolean(QStringLiteral("IsRunning")), true);
        // The break inside the text travels as it is, with one more added at the end. On the
        // agent's side it remains a single entry, as the size check below shows.
        QCOMPARE(first->currentGetString(QStringLiteral("logText")), QStringLiteral("řádek\r\ns koncem\r\n"));
        QStringList lines;
        n.getLog(lines);
        QCOMPARE(lines.size(), 1);

        // The result is set after running is cleared, yet the next answer must already have the
        // final message that belongs to 2. No request is pending between the two calls, so no
        // answer can catch the state half set.
        n.setIsRunning(false);
        n.setAgentResult(2);
        QCOMPARE(::write(toAgent[1], &status, 1), 1);
        auto second = TGConfigurationContainer::Create();
        // Read from the same device as the first answer, so each load has to stop exactly where
        // its own container ends.
        second->loadFromStream(&in);
        QCOMPARE(second->currentCount(), 12);
        QCOMPARE(second->currentGetBoolean(QStringLiteral("IsRunning")), false);
        QVERIFY(second->currentGetDateTime(QStringLiteral("EndTime")) > 0);
        QCOMPARE(second->currentGetInteger(QStringLiteral("AgentResult")), 2);
        QCOMPARE(second->currentGetString(QStringLiteral("FinalMessage")),
                 QStringLiteral("Úloha agenta \"Zkouška\" přerušena uživatelem!"));

        // The byte 3 closes the conversation; without it, or the end of input, the wait below
        // would not return.
        const char end = 3;
        QCOMPARE(::write(toAgent[1], &end, 1), 1);
        n.waitForCommunicationThread();
        QCOMPARE(n.agentResult(), 2);
        ::close(toAgent[1]);
        ::close(fromAgent[0]);
    }

    void invalidRequestByte()
    {
        int toAgent[2], fromAgent[2];
        QCOMPARE(pipe2(toAgent, O_CLOEXEC), 0);
        QCOMPARE(pipe2(fromAgent, O_CLOEXEC), 0);
        TAgentStatusNotificator n(QStringLiteral("Zkouška"), false, true, toAgent[0], fromAgent[1]);
        const char bad = 7;
        QCOMPARE(::write(toAgent[1], &bad, 1), 1);
        // The unknown byte ends the conversation by itself, so the wait returns although the
        // writing end is still open. The result 1 and the log are checked afterwards, when the
        // thread can no longer change them.
        n.waitForCommunicationThread();
        QCOMPARE(n.agentResult(), 1);
        QStringList lines;
        n.getLog(lines);
        QCOMPARE(lines, (QStringList{"Chyba komunikačního vlákna agenta!",
                                     "Přijat neplatný požadavek (7) z master aplikace!"}));
        ::close(toAgent[1]);
        ::close(toAgent[0]);
        ::close(fromAgent[0]);
        ::close(fromAgent[1]);
    }

    void abortByteMakesStepTrue()
    {
        int toAgent[2], fromAgent[2];
        QCOMPARE(pipe2(toAgent, O_CLOEXEC), 0);
        QCOMPARE(pipe2(fromAgent, O_CLOEXEC), 0);
        TAgentStatusNotificator n(QStringLiteral("Zkouška"), false, true, toAgent[0], fromAgent[1]);
        QVERIFY(!n.step());
        const char abort = 2;
        QCOMPARE(::write(toAgent[1], &abort, 1), 1);
        // The byte is read by another thread, so the flag may come a little later; the macro keeps
        // checking until it does.
        QTRY_VERIFY(n.abortRequest());
        // The same call gave false before the abort. This return value is how a working loop
        // learns that it has to stop, and the result is then 2.
        QVERIFY(n.step());
        QCOMPARE(n.agentResult(), 2);
        ::close(toAgent[1]); // end of input ends the conversation
        n.waitForCommunicationThread();
        ::close(fromAgent[0]);
    }

    void noWindowWithoutShowStatus()
    {
        TAgentStatusNotificator n(QStringLiteral("Zkouška"), false, false);
        // Without windows the type is just recorded, even 9, for which the notificator below
        // throws when it has to show one. An empty caption falls back to the agent's name.
        n.showStatus(9, true, QString());
        QCOMPARE(n.statusType(), 9);
        QCOMPARE(n.currStatusWindowCaption(), QStringLiteral("Zkouška"));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        n.waitForCommunicationThread(); // without -master: at once
        TAgentStatusNotificator shown(QStringLiteral("Zkouška"), true, false);
        QVERIFY_THROWS_EXCEPTION(Exception, shown.showStatus(9, false, QString()));
    }

    void completionText_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("text");
        // A successful run leaves the log out of the text; a failed one appends it after a single
        // carriage return.
        QTest::newRow("success") << 0 << "x" << "Úloha agenta \"A\" provedena úspěšně.";
        QTest::newRow("error with log") << 1 << "chyba" << "Chyba při provedení úlohy agenta \"A\" !\rchyba\r\n";
    }
    void completionText()
    {
        QFETCH(int, result);
        QFETCH(QString, log);
        QFETCH(QString, text);
        TAgentStatusNotificator n(QStringLiteral("A"), false, false);
        n.addToLog(log);
        n.setAgentResult(result);
        QCOMPARE(n.completionText(), text);
    }

    // ---- status windows of the launcher, offscreen

    void statusWindowsFollowTheStatus()
    {
        TAgentStatus s;
        // The executor works on the caller's record and launches nothing. The record is declared
        // first and so outlives the executor that points to it.
        TAgentExecutor e(QStringLiteral("x"), QString(), &s, QString());
        s.setStatusType(2);
        s.setCurrStatusWindowCaption(QStringLiteral("Agent"));
        s.setProgressMessage(QStringLiteral("Pracuji"));
        e.showStatus();
        auto splashes = [] {
            int n = 0;
            // Hidden windows are left out, because a window may still exist for a while after it
            // was taken off the screen.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<TSplashWindow*>(w) && w->isVisible())
                    ++n;
            return n;
        };
        auto progressForms = [] {
            int n = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("ProgressForm") && w->isVisible())
                    ++n;
            return n;
        };
        QCOMPARE(splashes(), 1);
        // Changing the type from 2 to 3 must swap the splash for the progress form, never show
        // both.
        s.setStatusType(3);
        s.setProgressMax(4);
        s.setProgressCurr(2);
        e.showStatus();
        QCOMPARE(splashes(), 0);
        QCOMPARE(progressForms(), 1);
        s.setCurrStatusWindowCaption(QStringLiteral("Jiný"));
        e.showStatus();
        // A new caption must not leave a second form beside the old one.
        QCOMPARE(progressForms(), 1);
        QCOMPARE(e.shownStatusWindowCaption, QStringLiteral("Jiný"));
        e.hideStatus();
        QCOMPARE(progressForms(), 0);
    }

    void completionMessages()
    {
        auto scripted = std::make_shared<TScriptedDialogService>();
        SetDialogService(scripted);
        TAgentStatus s;
        TAgentExecutor e(QStringLiteral("Refekta_Agent_Processing"), QString(), &s, QString());
        s.setAgentResult(1);
        s.setFinalMessage(QStringLiteral("Selhalo"));
        s.addToLog(QStringLiteral("první chyba"));
        // Answers are prepared before the call: mrOk accepts the offer to list the errors, and
        // that opens the dialog handled next.
        scripted->answerMessage(mrOk);
        scripted->answerDialog([](QDialog* d) {
            d->close();
            return int(mrCancel);
        });
        e.showCompletionMsg();
        QCOMPARE(scripted->messages.size(), 1);
        // With a logged error the question is added to the final message after an empty line.
        QCOMPARE(scripted->messages[0].text, QStringLiteral("Selhalo\n\nPřejete si zobrazit seznam chyb?"));
        QCOMPARE(scripted->dialogs, QStringList{"Refekta_Agent_Processing"});
        s.setAgentResult(2);
        e.showCompletionMsg();
        // Result 2 is shown as a warning, since the user's own abort isn't an error.
        QCOMPARE(scripted->messages[1].caption, QStringLiteral(" Varování "));
    }
};

// Starts a full QApplication, which the tests with windows and dialogs need.
QTEST_MAIN(TestAgents)
#include "tst_agents.moc"
