/*
 * Tests the schedule editor, its task and SMTP forms and its text helpers, mostly against a
 * service kept in memory. Bed ties together the fake service, the settings node and a scripted
 * dialog service; a test queues the dialog answers first, triggers an action, then compares the
 * calls the fake recorded and the rows shown. The order matters, because an action runs its
 * dialogs and service calls before trigger returns. One test instead starts two real service
 * daemons and carries a schedule from one to the other through a file.
 */
#include "scheduler/manager/SCH_RemoteSchedulerConnector.h"
#include "scheduler/manager/SCH_SMTP_SettingsForm.h"
#include "scheduler/manager/SCH_ScheduledTaskForm.h"
#include "scheduler/manager/SCH_SchedulerEditor.h"
#include "scheduler/model/RefektaTaskCatalogue.h"
#include "scheduler/model/SCH_AbstractSchedulerConnector.h"
#include "scheduler/model/SCH_TaskList.h"
#include "scheduler/model/SCH_ThreadedScheduledTaskList.h"
#include "scheduler/model/SchedulerDefaults.h"
#include "scheduler/testsupport/ServiceDaemonFixture.h"

#include "foundation/ClockSeam.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/ui/F_StringListViewer.h"

#include "platform/ui/ComCtrls.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {
// Times are fractions of a day: hms(6, 0, 0) is 21600 / 86400 = 0.25, which the editor shows as
// "6:00:00".
TDateTime hms(int h, int m, int s)
{
    return (h * 3600 + m * 60 + s) / 86400.0;
}

// Calls that only read the list, which every refresh makes.
const QStringList RefreshCalls{QStringLiteral("saveTaskListToCCF"), QStringLiteral("saveSheduledTaskListToCCF"),
                               QStringLiteral("saveSheduledTaskStatusListToCCF"),
                               QStringLiteral("tasksExecutingSuspended")};

// A service in memory: records every call, keeps a schedule with statuses,
// and raises when told to.
class FakeConnector : public TAbstractSechdulerConnector {
public:
    // The state the editor sees through the connector. Tests also change it directly, to play a
    // service that moved on since the last refresh.
    TThreadedScheduledTaskList schedule;
    TGContainerPtr smtp = TGConfigurationContainer::Create();
    bool suspended = false;
    QStringList calls;
    QString failing; // the call that raises
    std::function<void(const QString&)> onCall;

    // Puts a task into the schedule without recording a call, so setting up a test leaves no trace
    // in calls. The tasks are daily at 6:00 unless a test changes them.
    void add(const QString& code, int taskID = 110, const QString& parameters = QString())
    {
        TScheduledTaskValues v;
        v.code = code;
        v.taskID = taskID;
        v.parameters = parameters;
        v.schedulingType = schtDaily;
        v.exec_time = hms(6, 0, 0);
        schedule.add(new TScheduledTask(v));
    }
    // Gives the task's own status object, so a change made through it is what the next refresh
    // reads. The code must exist in the schedule.
    TAgentStatus* status(const QString& code) { return schedule.findByCode(code)->status(); }
    // The calls other than the refresh's reads.
    QStringList changes() const
    {
        // Compares whole entries, so calls recorded with an argument, such as "read B" or "status
        // B", pass through. Saving the schedule to a file uses a refresh read and therefore does
        // not show here.
        QStringList out;
        for (const QString& c : calls)
            if (!RefreshCalls.contains(c))
                out << c;
        return out;
    }

    // The comma expression records the call and then yields false.
    bool isRunningTask() override { return record(QStringLiteral("isRunningTask")), false; }
    bool tasksExecutingSuspended() override
    {
        record(QStringLiteral("tasksExecutingSuspended"));
        return suspended;
    }
    void saveTaskListToCCF(TGConfigurationContainer* ccf) override
    {
        record(QStringLiteral("saveTaskListToCCF"));
        TTaskList catalogue;
        // Offers the real task catalogue, copied task by task, so the names in the tests are those
        // of the catalogue: 110 is "Provedení agenta", 20 is "Načítání objednávek z terminálů".
        for (const TTask& t : RefektaTaskCatalogue())
            catalogue.add(new TTask(t.id(), t.agentName(), t.agentDefaultParams(), t.name(), t.parameterName(),
                                    t.parameterDecription(), t.preSetParameters(), t.errRepeatingImplemented()));
        catalogue.saveToCCF(ccf);
    }
    void addScheduledTask(TGConfigurationContainer* ccf) override
    {
        // The values are loaded before recording because the entry needs the code. In the other
        // methods the recording comes first.
        const TScheduledTaskValues v = TScheduledTaskValues::loadFromCCF(ccf);
        record(QStringLiteral("add ") + v.code);
        schedule.add(new TScheduledTask(v));
    }
    void updateScheduledTask(const QString& code, TGConfigurationContainer* ccf) override
    {
        record(QStringLiteral("update ") + code);
        // Replaces the values of the existing task; its place in the list stays, which keeps the
        // row order predictable.
        schedule.findByCode(code)->setValues(TScheduledTaskValues::loadFromCCF(ccf));
    }
    void saveSheduledTaskToCCF(const QString& code, TGConfigurationContainer* ccf) override
    {
        record(QStringLiteral("read ") + code);
        schedule.findByCode(code)->saveToCCF(ccf);
    }
    void deleteScheduledTask(const QString& code) override
    {
        record(QStringLiteral("delete ") + code);
        schedule.Delete(schedule.indexOfCode(code));
    }
    void moveScheduledTask(const QString& code, bool up) override
    {
        // Records the request but leaves the order alone, so tests of moving check the call and
        // not the rows.
        record(QStringLiteral("move ") + code + (up ? QStringLiteral(" up") : QStringLiteral(" down")));
    }
    void executeScheduledTask(const QString& code) override { record(QStringLiteral("execute ") + code); }
    void requestAbortScheduledTask(const QString& code) override { record(QStringLiteral("abort ") + code); }
    void saveSheduledTaskListToCCF(TGConfigurationContainer* ccf) override
    {
        record(QStringLiteral("saveSheduledTaskListToCCF"));
        schedule.saveToCCF(ccf);
    }
    void loadSheduledTaskListFromCCF(TGConfigurationContainer* ccf) override
    {
        record(QStringLiteral("loadSheduledTaskListFromCCF"));
        schedule.loadFromCCF(ccf);
    }
    void saveSMTPSettingsToCCF(TGConfigurationContainer* ccf) override
    {
        // The names are from the service's side: "save" hands its settings out into the container,
        // "load" takes new ones in.
        record(QStringLiteral("saveSMTPSettingsToCCF"));
        smtp->currentCopyTo(ccf, true);
    }
    void loadSMTPSettingsFromCCF(TGConfigurationContainer* ccf) override
    {
        record(QStringLiteral("loadSMTPSettingsFromCCF"));
        ccf->currentCopyTo(smtp.get(), true);
    }
    void saveSheduledTaskStatusToCCF(const QString& code, TGConfigurationContainer* ccf) override
    {
        record(QStringLiteral("status ") + code);
        schedule.findByCode(code)->status()->saveToCCF(ccf);
    }
    void saveSheduledTaskStatusListToCCF(TGConfigurationContainer* ccf) override
    {
        record(QStringLiteral("saveSheduledTaskStatusListToCCF"));
        schedule.saveSheduledTaskStatusListToCCF(ccf);
    }
    void suspendTasksExecuting(bool waitFor, bool withAbortRequest) override
    {
        // The bools are formatted as 0 and 1, giving entries such as "suspend wait=0 abort=1".
        record(QStringLiteral("suspend wait=%1 abort=%2").arg(waitFor).arg(withAbortRequest));
        suspended = true;
    }
    void resumeTasksExecuting() override
    {
        record(QStringLiteral("resume"));
        suspended = false;
    }

private:
    // Notes the call, tells the observer, then raises if asked to. The failing call therefore
    // still appears in calls, and since the methods record before they change anything, a refused
    // call leaves the fake's state as it was. The name in failing is matched as a prefix:
    // "suspend" also hits "suspend wait=0 abort=1".
    void record(const QString& call)
    {
        calls << call;
        if (onCall)
            onCall(call);
        if (!failing.isEmpty() && call.startsWith(failing))
            throw Exception(QStringLiteral("Služba odmítla volání."));
    }
};

// Must outlive the editor it makes, which keeps pointers to the service and the node and writes
// its settings into the node when it is destroyed. Tests declare the bed first, so the editor goes
// first. The scripted dialogs are installed for the bed's lifetime.
struct Bed {
    FakeConnector service;
    TGContainerPtr node = TGConfigurationContainer::Create();
    std::shared_ptr<TScriptedDialogService> dialogs = std::make_shared<TScriptedDialogService>();
    Bed()
    {
        // Two agent tasks around one of another kind, so that filtering by task name leaves A and
        // C or just B. The parameters of A span two lines to test how they are joined for display.
        service.add(QStringLiteral("A"), 110, QStringLiteral("-a\r\n-b"));
        service.add(QStringLiteral("B"), 20);
        service.add(QStringLiteral("C"), 110);
        SetDialogService(dialogs);
    }
    ~Bed() { SetDialogService(nullptr); }
    // The editor reads the schedule while it is constructed; clearing the calls afterwards lets a
    // test see only what its own actions cause.
    std::unique_ptr<TSchedulerEditor> editor()
    {
        auto e = std::make_unique<TSchedulerEditor>(nullptr, &service, node.get());
        service.calls.clear();
        return e;
    }
};

// Selects the row by its code in column 0. Tests call it again after an action that adds a task,
// since the selection then moves to the new one.
void select(TSchedulerEditor& e, const QString& code)
{
    for (int i = 0; i < e.LV_ScheduledTasks->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = e.LV_ScheduledTasks->topLevelItem(i);
        if (item->text(0) == code) {
            e.LV_ScheduledTasks->setCurrentItem(item);
            item->setSelected(true);
            return;
        }
    }
    QFAIL("no such row");
}

QStringList rowCodes(const TSchedulerEditor& e)
{
    QStringList out;
    for (int i = 0; i < e.LV_ScheduledTasks->topLevelItemCount(); ++i)
        out << e.LV_ScheduledTasks->topLevelItem(i)->text(0);
    return out;
}

// A task form answered: the changes typed, then OK.
TScriptedDialogService::DialogAnswer taskFormAnswer(const std::function<void(TScheduledTaskForm&)>& typing)
{
    // The typing is captured by value, because the answer runs later, when the dialog opens. The
    // form's own OK handler is called rather than returning mrOk, so its checks take part and
    // result() tells whether it accepted the input. Any other dialog is cancelled.
    return [typing](QDialog* d) {
        auto* form = qobject_cast<TScheduledTaskForm*>(d);
        if (!form)
            return int(mrCancel);
        typing(*form);
        form->OKClick();
        return form->result();
    };
}

// The start time is fixed, so a text made from it does not depend on when the test runs.
void setRunning(TAgentStatus* s, bool abortable)
{
    s->setIsRunning(true);
    s->setAbortAvailable(abortable);
    s->setStartTime(EncodeDateTime(QDate(2026, 3, 2), QTime(10, 0, 0)));
}
} // namespace

// QtTest runs these slots in order; a slot whose name ends in _data supplies the rows for the test
// it is named after, which then runs once per row.
class TstScheduleEditor : public QObject {
    Q_OBJECT
private slots:
    void constructor();
    void newAndCopy();
    void editRereads();
    void deleteAsks();
    void moveExecuteAbort();
    void nothingWithoutSelection();
    void timerStoppedDuringActions();
    void actionStates_data();
    void actionStates();
    void schedulingTexts_data();
    void schedulingTexts();
    void messageTexts_data();
    void messageTexts();
    void execTimeTexts();
    void windowSettings();
    void fittedGeometry();
    void saveAndLoadAcrossServices();
    void damagedFileSendsNothing();
    void loadAnsweredNo();
    void smtpForm();
    void smtpThroughEditor();
    void quickFilter();
    void showLog();
    void suspendResume();
    void protocolErrorKeepsList();
};

void TstScheduleEditor::constructor()
{
    Bed bed;
    auto e = bed.editor();
    QCOMPARE(e->windowTitle(), QStringLiteral("Plánovač úloh"));
    QCOMPARE(rowCodes(*e), (QStringList{"A", "B", "C"}));
    // Nothing may be selected at the start, as a selection would enable the actions on a task.
    QVERIFY(e->LV_ScheduledTasks->selectedItems().isEmpty());
    QCOMPARE(e->CB_QuickFilter->count(), 14);
    QCOMPARE(e->CB_QuickFilter->maxVisibleItems(), 14);
    QCOMPARE(e->CB_QuickFilter->currentIndex(), -1);
    QTreeWidgetItem* a = e->LV_ScheduledTasks->topLevelItem(0);
    QCOMPARE(a->text(1), QStringLiteral("Provedení agenta"));
    // Row A checks each source of text: the catalogue name for task 110, the parameters "-a\r\n-b"
    // joined by a blank, and 0.25 as six o'clock. Picture 11 stands for an idle task, and column 3
    // has no picture.
    QCOMPARE(a->text(2), QStringLiteral("-a -b"));
    QCOMPARE(a->text(3), QStringLiteral("Denně v 6:00:00"));
    QCOMPARE(a->data(0, TSchedulerEditor::PictureRole).toInt(), 11);
    QCOMPARE(a->data(3, TSchedulerEditor::PictureRole).toInt(), -1);
    QCOMPARE(e->LV_ScheduledTasks->headerItem()->text(5), QStringLiteral("Hlášení"));
    // Toolbar order with its separators, and the context menu.
    QStringList bar;
    // Separators are turned into "|" so that one comparison covers both the order and the grouping
    // of the actions.
    for (QAction* a : e->ToolBar->actions())
        bar << (a->isSeparator() ? QStringLiteral("|") : a->text());
    QCOMPARE(bar, (QStringList{"Nová", "Nová z kopie", "Editovat", "Zrušit", "|", "Nahoru", "Dolů", "|", "Spustit",
                               "Přerušit", "|", "Zobrazit LOG", "|", "Obnovit", "|", "Načíst", "Uložit", "|",
                               "Automatická obnova", "Pozastavit/Spustit plánovač", "|", "Nastavení SMTP severu"}));
    QStringList menu;
    for (QAction* a : e->PM_List->actions())
        menu << (a->isSeparator() ? QStringLiteral("|") : a->text());
    QCOMPARE(menu, (QStringList{"Nová", "Nová z kopie", "Editovat", "Zrušit", "|", "Spustit", "Přerušit", "|",
                                "Zobrazit LOG"}));
    QCOMPARE(e->A_New->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Insert));
    QCOMPARE(e->A_Delete->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Delete));
    QCOMPARE(e->A_Refresh->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(e->A_Execute->toolTip(), QStringLiteral("Stustit úlohu"));
    QCOMPARE(e->A_SMTP_Settings->toolTip(), QStringLiteral("Nastavení SMTP serveru"));
    QVERIFY(!e->Timer_AutoRefresh->isActive());
}

void TstScheduleEditor::newAndCopy()
{
    Bed bed;
    auto e = bed.editor();
    // The answer is queued before the trigger, because the form opens and closes inside it.
    bed.dialogs->answerDialog(taskFormAnswer([](TScheduledTaskForm& f) {
        f.CB_Task->setCurrentIndex(f.CB_Task->findText(QStringLiteral("Provedení agenta")));
        f.E_Code->setText(QStringLiteral("N1"));
        f.CB_SchedulingType->setCurrentIndex(2);
        f.DTP_Time->setTime(QTime(7, 30, 0));
    }));
    e->A_New->trigger();
    QCOMPARE(bed.service.changes(), QStringList{"add N1"});
    // A new task becomes the selected row, which shows that the refresh after the call found it.
    QCOMPARE(e->selectedCode(), QStringLiteral("N1"));
    QCOMPARE(bed.service.schedule.findByCode(QStringLiteral("N1"))->exec_time(), hms(7, 30, 0));

    // The copy starts from the selected task: the code is proposed with "#" in front, since the
    // original still holds its own, and stays editable. The parameters must arrive with their line
    // break intact.
    select(*e, QStringLiteral("A"));
    bed.service.calls.clear();
    QString proposed;
    bed.dialogs->answerDialog(taskFormAnswer([&](TScheduledTaskForm& f) {
        proposed = f.E_Code->text();
        QVERIFY(!f.E_Code->isReadOnly());
    }));
    e->A_NewAsCopy->trigger();
    QCOMPARE(proposed, QStringLiteral("#A"));
    // Copying needs no "read A" first, unlike editing, which fetches the task anew.
    QCOMPARE(bed.service.changes(), QStringList{"add #A"});
    QCOMPARE(bed.service.schedule.findByCode(QStringLiteral("#A"))->parameters(), QStringLiteral("-a\r\n-b"));
    QCOMPARE(e->selectedCode(), QStringLiteral("#A"));

    // Storno sends nothing.
    bed.service.calls.clear();
    e->A_New->trigger(); // no answer: the form is closed
    QCOMPARE(bed.service.changes(), QStringList{});
}

void TstScheduleEditor::editRereads()
{
    Bed bed;
    auto e = bed.editor();
    select(*e, QStringLiteral("B"));
    // The service changed the task and its run since the last refresh.
    bed.service.schedule.findByCode(QStringLiteral("B"))->setParameters(QStringLiteral("-terminals:T9"));
    // Running but without abort; such a task can still be edited, as the end of the test checks.
    setRunning(bed.service.status(QStringLiteral("B")), false);
    QString shown;
    bool readOnly = false;
    bed.dialogs->answerDialog(taskFormAnswer([&](TScheduledTaskForm& f) {
        shown = TScheduledTaskForm::memoText(f.M_Parameters);
        readOnly = f.E_Code->isReadOnly();
        f.M_Parameters->setPlainText(QStringLiteral("-terminals:T1"));
    }));
    e->A_Edit->trigger();
    // The form shows "-terminals:T9", set behind the editor's back, so the values came from the
    // service and not from the list of the last refresh.
    QCOMPARE(shown, QStringLiteral("-terminals:T9"));
    QVERIFY(readOnly);
    // The task and its status are read before the form opens and one update follows. The code is
    // the key of that update, hence the read-only field.
    QCOMPARE(bed.service.changes(), (QStringList{"read B", "status B", "update B"}));
    QCOMPARE(bed.service.schedule.findByCode(QStringLiteral("B"))->parameters(), QStringLiteral("-terminals:T1"));
    QCOMPARE(e->selectedCode(), QStringLiteral("B"));
    // A running task may be edited.
    QVERIFY(e->A_Edit->isEnabled());
}

void TstScheduleEditor::deleteAsks()
{
    Bed bed;
    auto e = bed.editor();
    select(*e, QStringLiteral("B"));
    // Answered No first, then Yes on the same row: the first round must leave both the task and
    // the selection in place for the second.
    bed.dialogs->answerMessage(mrNo);
    e->A_Delete->trigger();
    QCOMPARE(bed.dialogs->messages.size(), 1);
    QCOMPARE(bed.dialogs->messages.at(0).text,
             QStringLiteral("Opravdu si přejete zrušit naplánovanou úlohu s kódem: B ?"));
    QCOMPARE(bed.dialogs->messages.at(0).defaultResult, mrNo);
    QCOMPARE(bed.service.changes(), QStringList{});
    bed.dialogs->answerMessage(mrYes);
    e->A_Delete->trigger();
    QCOMPARE(bed.service.changes(), QStringList{"delete B"});
    QCOMPARE(rowCodes(*e), (QStringList{"A", "C"}));
}

void TstScheduleEditor::moveExecuteAbort()
{
    Bed bed;
    auto e = bed.editor();
    select(*e, QStringLiteral("B"));
    e->A_MoveUp->trigger();
    e->A_MoveDown->trigger();
    e->A_Execute->trigger();
    // The task is set running only after Execute, which is disabled for a running task. Abort in
    // turn needs the refresh in between: until the editor has read the new status the action is
    // disabled, and triggering a disabled action does nothing.
    setRunning(bed.service.status(QStringLiteral("B")), true);
    e->A_Refresh->trigger();
    e->A_Abort->trigger();
    QCOMPARE(bed.service.changes(), (QStringList{"move B up", "move B down", "execute B", "abort B"}));
    QCOMPARE(e->selectedCode(), QStringLiteral("B"));
}

void TstScheduleEditor::nothingWithoutSelection()
{
    Bed bed;
    auto e = bed.editor();
    for (QAction* a : {e->A_NewAsCopy, e->A_Edit, e->A_Delete, e->A_MoveUp, e->A_MoveDown, e->A_Execute, e->A_Abort,
                       e->A_ShowLog}) {
        // QAction ignores a trigger while disabled, so without this the loop would test the
        // disabling and not the handlers' own check for a selection.
        a->setEnabled(true); // even when reached some other way
        a->trigger();
    }
    QCOMPARE(bed.service.changes(), QStringList{});
    QCOMPARE(bed.dialogs->messages.size(), 0);
    QCOMPARE(bed.dialogs->dialogs.size(), 0);
}

void TstScheduleEditor::timerStoppedDuringActions()
{
    Bed bed;
    // The setting has to be in the node before the editor is made, since the constructor reads it
    // and starts the timer.
    bed.node->currentSetBoolean(QStringLiteral("AutoRefresh"), true, true);
    auto e = bed.editor();
    QVERIFY(e->A_AutoRefresh->isChecked());
    QVERIFY(e->Timer_AutoRefresh->isActive());
    QCOMPARE(e->Timer_AutoRefresh->interval(), 5000);
    QStringList activeDuring;
    // Notes the name of any step during which the timer runs. It serves both as the observer of
    // service calls and inside the dialog answers, so the time a form is open is covered too.
    auto note = [&](const QString& what) {
        if (e->Timer_AutoRefresh->isActive())
            activeDuring << what;
    };
    bed.service.onCall = note;
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/plan.NSC");

    select(*e, QStringLiteral("A"));
    bed.dialogs->answerDialog(taskFormAnswer([&](TScheduledTaskForm& f) {
        note(QStringLiteral("new form"));
        f.CB_Task->setCurrentIndex(0);
        f.E_Code->setText(QStringLiteral("N"));
        f.CB_SchedulingType->setCurrentIndex(2);
    }));
    e->A_New->trigger();
    // Selected again because the new task took over the selection; the same happens after the
    // copy.
    select(*e, QStringLiteral("A"));
    bed.dialogs->answerDialog(taskFormAnswer([&](TScheduledTaskForm&) { note(QStringLiteral("copy form")); }));
    e->A_NewAsCopy->trigger();
    select(*e, QStringLiteral("A"));
    bed.dialogs->answerDialog(taskFormAnswer([&](TScheduledTaskForm&) { note(QStringLiteral("edit form")); }));
    e->A_Edit->trigger();
    // Answered No, so that A remains for the steps that follow.
    bed.dialogs->answerMessage([&](const TMessageRequest&) {
        note(QStringLiteral("delete question"));
        return mrNo;
    });
    e->A_Delete->trigger();
    e->A_MoveUp->trigger();
    e->A_MoveDown->trigger();
    e->A_Execute->trigger();
    // Abort becomes available only after a refresh has seen a running, abortable task.
    setRunning(bed.service.status(QStringLiteral("A")), true);
    bed.service.onCall = nullptr; // a refresh is no such action
    e->A_Refresh->trigger();
    bed.service.onCall = note;
    e->A_Abort->trigger();
    bed.dialogs->answerDialog([&](QDialog*) {
        note(QStringLiteral("log"));
        return int(mrCancel);
    });
    e->A_ShowLog->trigger();
    bed.dialogs->answerFile(file);
    e->A_Save->trigger();
    // Loads the file that A_Save has just written, so the load gets a whole schedule. The message
    // answered Yes is the question about replacing the current tasks.
    bed.dialogs->answerFile(file);
    bed.dialogs->answerMessage(mrYes);
    e->A_Load->trigger();
    // Compared as joined text, so that a failure names the steps at fault.
    QCOMPARE(activeDuring.join(QLatin1Char(',')), QString());
    // Shows that the steps really reached the service; otherwise the empty list above would prove
    // nothing. Delete is absent because it was answered No.
    QCOMPARE(bed.service.changes(),
             (QStringList{"add N", "add #A", "read A", "status A", "update A", "move A up", "move A down",
                          "execute A", "abort A", "loadSheduledTaskListFromCCF"}));
    // The forms for new, copy and edit, and the log viewer.
    QCOMPARE(bed.dialogs->dialogs.size(), 4);
    QVERIFY(e->Timer_AutoRefresh->isActive());
    // Switched off, it stays off after an action.
    e->A_AutoRefresh->trigger();
    QVERIFY(!e->Timer_AutoRefresh->isActive());
    e->A_MoveUp->trigger();
    QVERIFY(!e->Timer_AutoRefresh->isActive());
}

void TstScheduleEditor::actionStates_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("abortable");
    QTest::addColumn<QString>("enabled");
    // The words must stand in the order of the actions array in actionStates, which builds the
    // text to compare with. Deleting and executing need an idle task, aborting a running one that
    // allows it.
    QTest::newRow("idle") << true << false << false << QStringLiteral("edit up down log delete execute");
    QTest::newRow("running, abortable") << true << true << true << QStringLiteral("edit up down log abort");
    QTest::newRow("running, no abort") << true << true << false << QStringLiteral("edit up down log");
    QTest::newRow("no selection") << false << false << false << QString();
}

void TstScheduleEditor::actionStates()
{
    QFETCH(bool, selected);
    QFETCH(bool, running);
    QFETCH(bool, abortable);
    QFETCH(QString, enabled);
    Bed bed;
    // Set before the editor is made, so its first read already sees the task running.
    if (running)
        setRunning(bed.service.status(QStringLiteral("B")), abortable);
    auto e = bed.editor();
    if (selected)
        select(*e, QStringLiteral("B"));
    e->setActionStates();
    const std::pair<const char*, QAction*> actions[] = {{"edit", e->A_Edit},     {"up", e->A_MoveUp},
                                                        {"down", e->A_MoveDown}, {"log", e->A_ShowLog},
                                                        {"delete", e->A_Delete}, {"execute", e->A_Execute},
                                                        {"abort", e->A_Abort}};
    QStringList got;
    for (const auto& [name, a] : actions)
        if (a->isEnabled())
            got << QString::fromLatin1(name);
    QCOMPARE(got.join(QLatin1Char(' ')), enabled);
    // Row 1 is B. Picture 10 marks a running task, against 11 for an idle one.
    if (running)
        QCOMPARE(e->LV_ScheduledTasks->topLevelItem(1)->data(0, TSchedulerEditor::PictureRole).toInt(), 10);
}

void TstScheduleEditor::schedulingTexts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    // The double blanks in the interval and yearly texts belong to the expected result. The last
    // two types have no text.
    QTest::newRow("once") << int(schtOnce) << QStringLiteral("Jednou v 24.12.2026 18:30:05");
    QTest::newRow("interval") << int(schtInterval) << QStringLiteral("V intervalu 1:15:00 (8:00:00  -  17:30:00)");
    QTest::newRow("daily") << int(schtDaily) << QStringLiteral("Denně v 8:00:00");
    QTest::newRow("weekly") << int(schtWeekly) << QStringLiteral("Týdně: pondělí v 8:00:00");
    QTest::newRow("monthly") << int(schtMonthly) << QStringLiteral("Měsíčně 3. - 28. den v 8:00:00");
    QTest::newRow("yearly") << int(schtYearly) << QStringLiteral("Ročně  3. - 28. prosinec v 8:00:00");
    QTest::newRow("on line") << int(schtOnLine) << QStringLiteral("On line");
    QTest::newRow("none") << int(schtNone) << QString();
    QTest::newRow("immediately") << int(schtImmediately) << QString();
}

void TstScheduleEditor::schedulingTexts()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    TScheduledTaskValues v;
    v.schedulingType = TTaskSchedulingType(type);
    // Fills the fields for several types at once, so each text has to pick the ones that belong to
    // its type. Day of week 2 is Monday, so the count begins with Sunday as 1.
    v.exec_time = hms(8, 0, 0);
    v.exec_timeTo = hms(17, 30, 0);
    v.exec_interval = hms(1, 15, 0);
    v.exec_dayOfWeek = 2;
    v.exec_day_from = 3;
    v.exec_day_to = 28;
    v.exec_month = 12;
    // The date is a whole number of days since DateTimeBaseDate, and the time is kept apart as a
    // fraction; the text joins the two.
    if (v.schedulingType == schtOnce) {
        v.exec_date = double(DateTimeBaseDate().daysTo(QDate(2026, 12, 24)));
        v.exec_time = hms(18, 30, 5);
    }
    QCOMPARE(TSchedulerEditor::schedulingText(v), expected);
}

void TstScheduleEditor::messageTexts_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("statusType");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("final");
    QTest::addColumn<QString>("expected");
    // 2 of 3 is 66.67 percent and shows as 66: the fraction is cut, not rounded.
    QTest::newRow("type 3, 2 of 3") << true << 3 << 3 << 2 << QStringLiteral("Import") << QString()
                                    << QStringLiteral("Import (66%)");
    // A maximum of 0 gives no percentage, which also avoids dividing by it.
    QTest::newRow("type 3 without a maximum") << true << 3 << 0 << 2 << QStringLiteral("Import") << QString()
                                              << QStringLiteral("Import");
    // Type 2 shows the bare count, with no need for a maximum.
    QTest::newRow("type 2") << true << 2 << 0 << 17 << QStringLiteral("Načteno") << QString()
                            << QStringLiteral("Načteno (17)");
    QTest::newRow("running, empty") << true << 1 << 0 << 0 << QString() << QString()
                                    << QStringLiteral("Provádí se...");
    // Once ended, the final message replaces the progress message, and just its first line is
    // shown; the log has the rest.
    QTest::newRow("ended: to the first CR") << false << 3 << 3 << 3 << QStringLiteral("Import")
                                            << QStringLiteral("Hotovo.\r\nDruhý řádek") << QStringLiteral("Hotovo.");
    QTest::newRow("ended, empty") << false << 0 << 0 << 0 << QString() << QString() << QString();
}

void TstScheduleEditor::messageTexts()
{
    QFETCH(bool, running);
    QFETCH(int, statusType);
    QFETCH(int, max);
    QFETCH(int, current);
    QFETCH(QString, progress);
    QFETCH(QString, final);
    QFETCH(QString, expected);
    TAgentStatus s;
    s.setIsRunning(running);
    s.setStatusType(statusType);
    s.setProgressMax(max);
    s.setProgressCurr(current);
    s.setProgressMessage(progress);
    s.setFinalMessage(final);
    QCOMPARE(TSchedulerEditor::messageText(s), expected);
}

void TstScheduleEditor::execTimeTexts()
{
    TAgentStatus s;
    // A task that has not started has no start time and gives an empty text, whatever the current
    // time is.
    QCOMPARE(TSchedulerEditor::execTimeText(s, EncodeDateTime(QDate(2026, 3, 2), QTime(11, 0, 0))), QString());
    s.setStartTime(EncodeDateTime(QDate(2026, 3, 2), QTime(10, 0, 0)));
    s.setIsRunning(true);
    // While running, the duration is measured to the time passed in: 10:02:05 less 10:00:00 is
    // 0:02:05.
    QCOMPARE(TSchedulerEditor::execTimeText(s, EncodeDateTime(QDate(2026, 3, 2), QTime(10, 2, 5))),
             QStringLiteral("2.3.2026 10:00:00 (0:02:05)"));
    s.setIsRunning(false);
    s.setEndTime(EncodeDateTime(QDate(2026, 3, 2), QTime(11, 30, 0)));
    // After the end it is 11:30 less 10:00, or 1:30:00; the time passed in, three days later, must
    // not matter.
    QCOMPARE(TSchedulerEditor::execTimeText(s, EncodeDateTime(QDate(2026, 3, 5), QTime(0, 0, 0))),
             QStringLiteral("2.3.2026 10:00:00 (1:30:00)"));
}

void TstScheduleEditor::windowSettings()
{
    Bed bed;
    {
        // The editor writes its settings when it is destroyed, so the block has to end before the
        // node is examined.
        auto e = bed.editor();
        e->show();
        e->setGeometry(40, 30, 500, 300);
    }
    // Defaults are left out; the place is always written.
    QCOMPARE(bed.node->currentIndexOf(QStringLiteral("AutoRefresh")), -1);
    QCOMPARE(bed.node->currentIndexOf(QStringLiteral("ListView")), -1);
    // Points into the node itself; the values changed through it below are what the second editor
    // reads.
    TGConfigurationContainer* state = bed.node->currentFindElement(QStringLiteral("WindowState"));
    QVERIFY(state);
    QCOMPARE(state->currentGetInteger(QStringLiteral("Left")), 40);
    QCOMPARE(state->currentGetInteger(QStringLiteral("Top")), 30);
    QCOMPARE(state->currentGetInteger(QStringLiteral("Width")), 500);
    QCOMPARE(state->currentGetInteger(QStringLiteral("Height")), 300);
    QCOMPARE(state->currentIndexOf(QStringLiteral("Maximized")), -1);

    // Values that differ round-trip; a left edge off the screen and a tiny width are brought back.
    bed.node->currentSetBoolean(QStringLiteral("AutoRefresh"), true, true);
    // Creating the ListView node moves the context into it, so the next line goes back to the
    // root, where the editor looks for its settings.
    bed.node->setContext(QStringLiteral("ListView"), true)->currentSetInteger(QStringLiteral("Task_width"), 222, true);
    bed.node->setContext(QString(), false);
    state->currentSetInteger(QStringLiteral("Left"), 5000, true);
    state->currentSetInteger(QStringLiteral("Width"), 50, true);
    {
        auto e = bed.editor();
        QCOMPARE(e->LV_ScheduledTasks->columnWidth(1), 222);
        QCOMPARE(e->LV_ScheduledTasks->columnWidth(0), 100);
        QCOMPARE(e->LV_ScheduledTasks->columnWidth(2), 200);
        e->show();
        // Left 5000 lies beyond the screen and becomes 0, width 50 grows to 100, while top 30 and
        // height 300 are kept.
        QCOMPARE(e->geometry(), QRect(0, 30, 100, 300));
    }
    QCOMPARE(bed.node->currentGetBoolean(QStringLiteral("AutoRefresh")), true);
    TGConfigurationContainer* lv = bed.node->currentFindElement(QStringLiteral("ListView"));
    QVERIFY(lv);
    // Just the width that differs from its default is written; the other columns leave no entry.
    QCOMPARE(lv->currentCount(), 1);
    QCOMPARE(lv->currentGetInteger(QStringLiteral("Task_width")), 222);
    state = bed.node->currentFindElement(QStringLiteral("WindowState"));
    // The corrected place is saved, not the one that was loaded.
    QCOMPARE(state->currentGetInteger(QStringLiteral("Left")), 0);
    QCOMPARE(state->currentGetInteger(QStringLiteral("Width")), 100);
}

void TstScheduleEditor::fittedGeometry()
{
    const QRect screen(0, 0, 1280, 1024);
    // A window that fits comes back unchanged.
    QCOMPARE(TSchedulerEditor::fittedGeometry(QRect(100, 50, 600, 400), screen), QRect(100, 50, 600, 400));
    // Each coordinate past the screen's size goes back to 0 by itself, and the size of the window
    // is left alone.
    QCOMPARE(TSchedulerEditor::fittedGeometry(QRect(1281, 1025, 600, 400), screen), QRect(0, 0, 600, 400));
    // The limit itself still counts as inside: 1280 and 1024 stay, where 1281 and 1025 did not.
    // Width 99 and height 20 are raised to the least size of 100.
    QCOMPARE(TSchedulerEditor::fittedGeometry(QRect(1280, 1024, 99, 20), screen), QRect(1280, 1024, 100, 100));
}

void TstScheduleEditor::saveAndLoadAcrossServices()
{
    auto dialogs = std::make_shared<TScriptedDialogService>();
    // This test has no Bed, so it installs the dialog service itself and takes it out again in its
    // last line.
    SetDialogService(dialogs);
    TServiceDaemon first, second;
    first.writeIni();
    second.writeIni();
    QVERIFY(first.start());
    QVERIFY(second.start());
    auto c1 = first.client();
    auto c2 = second.client();
    // The two tasks use different scheduling types, so the file has to carry a time in one and a
    // day of the week in the other, along with the disabled flag.
    TScheduledTaskValues a = first.agentTask(QStringLiteral("A"), QStringLiteral("finish"), schtDaily);
    a.disabled = true;
    a.exec_time = hms(5, 0, 0);
    c1->addScheduledTask(TServiceDaemon::taskNode(a).get());
    TScheduledTaskValues b = first.agentTask(QStringLiteral("B"), QStringLiteral("finish"), schtWeekly);
    b.disabled = true;
    b.exec_dayOfWeek = 1;
    c1->addScheduledTask(TServiceDaemon::taskNode(b).get());
    // The second service gets a task and a mail server of its own: loading must remove OLD but
    // leave the mail settings alone.
    c2->addScheduledTask(TServiceDaemon::taskNode(second.agentTask(QStringLiteral("OLD"), QStringLiteral("finish"))).get());
    auto smtp = TGConfigurationContainer::Create();
    smtp->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("druhy.example.test"), true);
    c2->loadSMTPSettingsFromCCF(smtp.get());

    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/plan.NSC");
    auto node = TGConfigurationContainer::Create();
    {
        // The connector is declared before the editor that uses it, so it is destroyed after it.
        TRemoteSechdulerConnector connector(c1.get());
        TSchedulerEditor e(nullptr, &connector, node.get());
        dialogs->answerFile(file);
        e.A_Save->trigger();
    }
    QCOMPARE(dialogs->files.size(), 1);
    QCOMPARE(dialogs->files.at(0).caption, QStringLiteral("Uložit nastavení plánovače"));
    QCOMPARE(dialogs->files.at(0).defaultExtension, QStringLiteral("NSC"));
    QCOMPARE(dialogs->files.at(0).kind, TFileDialogKind::Save);
    {
        TRemoteSechdulerConnector connector(c2.get());
        TSchedulerEditor e(nullptr, &connector, node.get());
        dialogs->answerFile(file);
        // Agrees to dropping the current tasks; loading asks this before it replaces them.
        dialogs->answerMessage(mrYes);
        e.A_Load->trigger();
        QCOMPARE(rowCodes(e), (QStringList{"A", "B"}));
    }
    QCOMPARE(dialogs->files.at(1).caption, QStringLiteral("Načíst nastavení plánovače"));
    auto list1 = TGConfigurationContainer::Create();
    c1->saveSheduledTaskListToCCF(list1.get());
    auto list2 = TGConfigurationContainer::Create();
    c2->saveSheduledTaskListToCCF(list2.get());
    // Both lists are read from the services and compared byte for byte, so a lost field or a
    // changed order would show; hex keeps a failure readable.
    QCOMPARE(list2->saveToBytes().toHex(), list1->saveToBytes().toHex());
    auto smtp2 = TGConfigurationContainer::Create();
    c2->saveSMTPSettingsToCCF(smtp2.get());
    QCOMPARE(smtp2->currentGetString(QStringLiteral("SMTP_Server")), QStringLiteral("druhy.example.test"));
    // The file holds the schedule alone.
    auto saved = TGConfigurationContainer::Create();
    saved->loadFromFile(file);
    QCOMPARE(saved->currentIndexOf(QStringLiteral("SMTP_Server")), -1);
    // One entry for each of the two tasks of the first service.
    QCOMPARE(saved->currentCount(), 2);
    c1->disconnect();
    c2->disconnect();
    QCOMPARE(first.stop(), 0);
    QCOMPARE(second.stop(), 0);
    SetDialogService(nullptr);
}

void TstScheduleEditor::damagedFileSendsNothing()
{
    Bed bed;
    auto e = bed.editor();
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/plan.NSC");
    {
        auto c = TGConfigurationContainer::Create();
        bed.service.schedule.saveToCCF(c.get());
        QByteArray bytes = c->saveToBytes();
        // Keeps the first half of a valid schedule. Leaving the block closes the file, so the
        // bytes are on disk before the load reads them.
        bytes.chop(bytes.size() / 2);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    bed.dialogs->answerFile(file);
    // The first answer is for the question about replacing the tasks, the second for the error
    // message that the damaged file brings up.
    bed.dialogs->answerMessage(mrYes);
    bed.dialogs->answerMessage(mrOk);
    e->A_Load->trigger();
    // The file has to be read completely before anything goes to the service; otherwise a damaged
    // one could cost the tasks already there.
    QCOMPARE(bed.service.changes(), QStringList{});
    QCOMPARE(bed.dialogs->messages.size(), 2);
    QCOMPARE(bed.dialogs->messages.at(1).type, TMsgDlgType::mtError);
    QCOMPARE(rowCodes(*e), (QStringList{"A", "B", "C"}));
}

void TstScheduleEditor::loadAnsweredNo()
{
    Bed bed;
    auto e = bed.editor();
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/plan.NSC");
    {
        auto c = TGConfigurationContainer::Create();
        bed.service.schedule.saveToCCF(c.get());
        c->saveToFile(file);
    }
    bed.dialogs->answerFile(file);
    // The file is whole this time, so the answer No is the one thing that stops the load.
    bed.dialogs->answerMessage(mrNo);
    e->A_Load->trigger();
    QCOMPARE(bed.dialogs->messages.size(), 1);
    // The box shows the CR LF as its line break.
    QCOMPARE(bed.dialogs->messages.at(0).text,
             QStringLiteral("Atuální naplánované úlohy budou zrušeny.\nOpravdu si přejete načíst nastavení "
                            "plánovače ze souboru \"")
                 + file + QStringLiteral("\" ?"));
    QCOMPARE(bed.dialogs->messages.at(0).defaultResult, mrNo);
    QCOMPARE(bed.dialogs->files.at(0).filter, QStringLiteral("Nastavení plánovače (*.NSC);;Všechny soubory (*.*)"));
    QCOMPARE(bed.service.changes(), QStringList{});
}

void TstScheduleEditor::smtpForm()
{
    TSMTP_SettingsForm f;
    QCOMPARE(f.windowTitle(), QStringLiteral("Nastavení poštovního serveru"));
    QCOMPARE(f.E_Port->text(), QStringLiteral("25"));
    QCOMPARE(f.E_Password->echoMode(), QLineEdit::Password);
    // Only digits can be typed into the port.
    f.E_Port->clear();
    // The letters are refused one by one while the digits around them get in, which leaves "587".
    QTest::keyClicks(f.E_Port, QStringLiteral("5a8b7"));
    QCOMPARE(f.E_Port->text(), QStringLiteral("587"));
    // setText goes past the check on typed keys, so this is how the form can come to hold a port
    // that is no number.
    f.E_Port->setText(QStringLiteral("abc"));
    f.E_Server->setText(QStringLiteral("mail.example.test"));
    auto out = TGConfigurationContainer::Create();
    // An older port is already in the container, so saving has to replace or remove it. Reading
    // with the default 25 accepts either way.
    out->currentSetInteger(QStringLiteral("SMTP_Port"), 465, true);
    f.SaveSettingsToCCF(out.get());
    QCOMPARE(out->currentGetIntegerDefault(QStringLiteral("SMTP_Port"), 25), 25);
    QCOMPARE(out->currentGetString(QStringLiteral("SMTP_Server")), QStringLiteral("mail.example.test"));

    // Loading: the values, and the defaults for the missing ones.
    auto in = TGConfigurationContainer::Create();
    in->currentSetInteger(QStringLiteral("SMTP_Port"), 2525, true);
    in->currentSetString(QStringLiteral("SMTP_User"), QStringLiteral("planovac"), true);
    f.LoadSettingsFromCCF(in.get());
    QCOMPARE(f.E_Port->text(), QStringLiteral("2525"));
    QCOMPARE(f.E_User->text(), QStringLiteral("planovac"));
    // The server typed earlier in this test must be gone: a missing value resets its field and
    // does not leave the old text.
    QCOMPARE(f.E_Server->text(), QString());
    QCOMPARE(f.E_Sender->text(), DefaultSMTPSender);
}

void TstScheduleEditor::smtpThroughEditor()
{
    Bed bed;
    bed.service.smtp->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("mail.example.test"), true);
    // The service hands out a placeholder in place of the password.
    bed.service.smtp->currentSetString(QStringLiteral("SMTP_Password"), SMTPPasswordPlaceholder, true);
    auto e = bed.editor();
    // Untouched, the placeholder goes back as it came.
    bed.dialogs->answerDialog([](QDialog* d) {
        auto* f = qobject_cast<TSMTP_SettingsForm*>(d);
        f->E_Sender->setText(QStringLiteral("jidelna@example.test"));
        return int(mrOk);
    });
    e->A_SMTP_Settings->trigger();
    // First the current settings are fetched from the service, then the changed ones are sent to
    // it.
    QCOMPARE(bed.service.changes(), (QStringList{"saveSMTPSettingsToCCF", "loadSMTPSettingsFromCCF"}));
    QCOMPARE(bed.service.smtp->currentGetString(QStringLiteral("SMTP_Password")), SMTPPasswordPlaceholder);
    QCOMPARE(bed.service.smtp->currentGetString(QStringLiteral("SMTP_Sender")), QStringLiteral("jidelna@example.test"));
    // A typed password replaces it.
    bed.dialogs->answerDialog([](QDialog* d) {
        auto* f = qobject_cast<TSMTP_SettingsForm*>(d);
        f->E_Password->setText(QStringLiteral("nove-heslo"));
        return int(mrOk);
    });
    e->A_SMTP_Settings->trigger();
    QCOMPARE(bed.service.smtp->currentGetString(QStringLiteral("SMTP_Password")), QStringLiteral("nove-heslo"));
    // Storno sends nothing.
    bed.service.calls.clear();
    // No answer is queued, so the form is cancelled: the settings are fetched to fill it, and
    // nothing is sent.
    e->A_SMTP_Settings->trigger();
    QCOMPARE(bed.service.changes(), QStringList{"saveSMTPSettingsToCCF"});
}

void TstScheduleEditor::quickFilter()
{
    Bed bed;
    auto e = bed.editor();
    // Chosen while the filter is still off; the rows change when the box is checked.
    e->CB_QuickFilter->setCurrentIndex(e->CB_QuickFilter->findText(QStringLiteral("Provedení agenta")));
    // Clicks near the left edge, on the check mark itself, as a user would, instead of setting the
    // state from code.
    QTest::mouseClick(e->CHB_QuickFilter, Qt::LeftButton, {}, QPoint(5, e->CHB_QuickFilter->height() / 2));
    QVERIFY(e->CHB_QuickFilter->isChecked());
    QCOMPARE(rowCodes(*e), (QStringList{"A", "C"}));
    QVERIFY(e->CHB_QuickFilter->font().bold());
    e->CB_QuickFilter->setCurrentIndex(e->CB_QuickFilter->findText(QStringLiteral("Načítání objednávek z terminálů")));
    // Changing the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the test emits it.
    emit e->CB_QuickFilter->activated(e->CB_QuickFilter->currentIndex());
    QCOMPARE(rowCodes(*e), QStringList{"B"});
    // Unchecking brings back the full list although a task is still chosen in the box.
    e->CHB_QuickFilter->setChecked(false);
    QCOMPARE(rowCodes(*e), (QStringList{"A", "B", "C"}));
    QVERIFY(!e->CHB_QuickFilter->font().bold());
}

void TstScheduleEditor::showLog()
{
    Bed bed;
    // The status is filled before the editor is made, so the log can be shown without a further
    // refresh.
    TAgentStatus* s = bed.service.status(QStringLiteral("C"));
    s->setFinalMessage(QStringLiteral("Úloha skončila."));
    s->addStringsToLog({QStringLiteral("první"), QStringLiteral("druhý")});
    auto e = bed.editor();
    select(*e, QStringLiteral("C"));
    QString title, text;
    bed.dialogs->answerDialog([&](QDialog* d) {
        title = d->windowTitle();
        if (auto* viewer = qobject_cast<TStringListViewerForm*>(d))
            text = viewer->Memo->toPlainText();
        return int(mrCancel);
    });
    e->A_ShowLog->trigger();
    QCOMPARE(title, QStringLiteral("LOG"));
    // The final message comes first, then the log lines in the order they were added.
    QCOMPARE(text.split(QLatin1Char('\n')), (QStringList{"Úloha skončila.", "první", "druhý"}));
    // The viewer's memo takes the CR as part of its line end: the lines it is given carry it.
    QCOMPARE(TSchedulerEditor::logLines(*bed.service.status(QStringLiteral("C"))),
             (QStringList{"Úloha skončila.\r", "první", "druhý"}));
}

void TstScheduleEditor::suspendResume()
{
    Bed bed;
    auto e = bed.editor();
    QVERIFY(!e->A_SuspendRestoreScheduler->isChecked());
    e->A_SuspendRestoreScheduler->trigger();
    // Suspending from the editor does not wait for running agents but asks them to abort.
    QCOMPARE(bed.service.changes(), QStringList{"suspend wait=0 abort=1"});
    QVERIFY(e->A_SuspendRestoreScheduler->isChecked());
    bed.service.calls.clear();
    e->A_SuspendRestoreScheduler->trigger();
    QCOMPARE(bed.service.changes(), QStringList{"resume"});
    QVERIFY(!e->A_SuspendRestoreScheduler->isChecked());
    // A failed call leaves the check as the service has it.
    bed.service.failing = QStringLiteral("suspend");
    bed.dialogs->answerMessage(mrOk);
    e->A_SuspendRestoreScheduler->trigger();
    QVERIFY(!e->A_SuspendRestoreScheduler->isChecked());
    QCOMPARE(bed.dialogs->messages.size(), 1);
}

void TstScheduleEditor::protocolErrorKeepsList()
{
    Bed bed;
    auto e = bed.editor();
    select(*e, QStringLiteral("B"));
    // D is added behind the editor's back, so a refresh that took over part of what it read would
    // show it.
    bed.service.add(QStringLiteral("D"));
    // Fails one of the several reads a refresh makes.
    bed.service.failing = QStringLiteral("saveSheduledTaskStatusListToCCF");
    bed.dialogs->answerMessage(mrOk);
    e->A_Refresh->trigger();
    QCOMPARE(bed.dialogs->messages.size(), 1);
    QCOMPARE(bed.dialogs->messages.at(0).text, QStringLiteral("Služba odmítla volání."));
    // The refresh takes effect as a whole or not at all: the rows, the editor's own list and the
    // selection stay as they were before it.
    QCOMPARE(rowCodes(*e), (QStringList{"A", "B", "C"}));
    QCOMPARE(e->schTaskList->count(), 3);
    QCOMPARE(e->selectedCode(), QStringLiteral("B"));
}

// Supplies main with the application object the widgets need. The .moc include below is required
// because the test class is declared in a source file.
QTEST_MAIN(TstScheduleEditor)
#include "tst_schedule_editor.moc"
