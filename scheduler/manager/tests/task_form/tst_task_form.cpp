/*
 * Drives a TScheduledTaskForm through its own controls and checks what it shows, what it refuses
 * and what it writes back to the task it was given. A test builds a Bed, which supplies the task
 * catalogue, a schedule and a scripted dialog service, and then a form over them; many go on to
 * click OK or Storno and inspect the task. Saved values are compared as the bytes written by
 * saveToCCF, so a change to a field that no check names still shows. The dialog service and the
 * test clock are installed through global setters, so they have to be put back before the next
 * test.
 */
#include "scheduler/manager/SCH_ScheduledTaskForm.h"
#include "scheduler/model/RefektaTaskCatalogue.h"
#include "scheduler/model/SCH_TaskList.h"
#include "scheduler/model/SCH_ThreadedScheduledTaskList.h"

#include "foundation/ClockSeam.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"

#include "platform/ui/ComCtrls.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace {
using Setup = std::function<void(TScheduledTaskForm&)>;
using Control = std::function<QWidget*(TScheduledTaskForm&)>;

// Gives a time of day as a fraction of 24 hours, the unit TDateTime uses for times: hms(2, 0, 0)
// is 7200 / 86400, about 0.0833. The arguments are not range checked, so hms(24, 0, 0) gives 1.0,
// a whole day.
TDateTime hms(int h, int m, int s)
{
    return (h * 3600 + m * 60 + s) / 86400.0;
}

// Saves the values into a fresh container and returns its bytes, so that two complete sets can be
// compared with one QCOMPARE.
QByteArray bytesOf(const TScheduledTaskValues& v)
{
    auto c = TGConfigurationContainer::Create();
    v.saveToCCF(c.get());
    return c->saveToBytes();
}

// The catalogue as the service gives it, and a schedule copy with one task.
struct Bed {
    TTaskList catalogue;
    TThreadedScheduledTaskList schedule;
    // Bed keeps its own reference after handing the service over, which lets a test queue answers
    // beforehand and count the messages afterwards.
    std::shared_ptr<TScriptedDialogService> dialogs = std::make_shared<TScriptedDialogService>();
    Bed()
    {
        // The vector returned by RefektaTaskCatalogue() is a temporary that dies with the loop, so
        // the list gets heap copies built field by field instead of pointers into it.
        for (const TTask& t : RefektaTaskCatalogue())
            catalogue.add(new TTask(t.id(), t.agentName(), t.agentDefaultParams(), t.name(), t.parameterName(),
                                    t.parameterDecription(), t.preSetParameters(), t.errRepeatingImplemented()));
        // EXIST is the code that the duplicate refusal row types.
        TScheduledTaskValues existing;
        existing.taskID = 10;
        existing.code = QStringLiteral("EXIST");
        schedule.add(new TScheduledTask(existing));
        SetDialogService(dialogs);
    }
    // Takes the scripted service out again, also when a failed check leaves the test early. Tests
    // declare the Bed before their forms, so the forms are destroyed first, while the lists and
    // the service still exist.
    ~Bed() { SetDialogService(nullptr); }
    // Turns a task id into a CB_Task index, which works because the combo lists the tasks in
    // catalogue order. An unknown id gives -1, and setCurrentIndex(-1) clears the selection, so a
    // mistyped id shows up as a later failure and not here.
    int indexOfTask(int id) const
    {
        for (int i = 0; i < catalogue.count(); ++i)
            if (catalogue.items(i)->id() == id)
                return i;
        return -1;
    }
};

// A valid daily task from which many tests and expected values start. Its task, 20, is one that
// may be repeated after an error; the rows that type a wrong delay or count need that.
TScheduledTaskValues dailyTask()
{
    TScheduledTaskValues v;
    v.taskID = 20;
    v.code = QStringLiteral("TERM");
    v.parameters = QStringLiteral("-terminals:T1");
    v.schedulingType = schtDaily;
    v.exec_time = hms(2, 0, 0);
    return v;
}

// The button's handler has finished when this returns, so the result and the recorded messages can
// be checked on the next line.
void click(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// The combo leaves out the values before schtOnce, so an index is the distance from it: schtOnce
// gives 0 and schtOnLine, the last of seven items, gives 6.
int typeIndex(TTaskSchedulingType t)
{
    return int(t) - int(schtOnce);
}
} // namespace

// QtTest keeps table cells as QVariant, so the two std::function types must be known to the
// meta-type system before they can serve as column types.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Control)

class TstTaskForm : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs these slots as tests. A slot with the _data suffix fills the table first, and
    // its partner then runs once per row, so the two names must stay in step.
    void constructor();
    void refusals_data();
    void refusals();
    void accepted_data();
    void accepted();
    void roundTrips_data();
    void roundTrips();
    void parameterCaption();
    void repeatAndConcurrency();
    void presetInNewModeOnly();
    void labelsByType_data();
    void labelsByType();
    void dayAndMonthItems();
    void noTypeFilled_data();
    void noTypeFilled();
    void keys();
};

// Covers the state right after construction, first for an existing task and then for a new one.
// The count of 14 and the first item come from RefektaTaskCatalogue, so adding or reordering tasks
// there means changing them here.
void TstTaskForm::constructor()
{
    Bed bed;
    TScheduledTask task(dailyTask());
    {
        TScheduledTaskForm edit(nullptr, false, &task, &bed.schedule, &bed.catalogue);
        QCOMPARE(edit.windowTitle(), QStringLiteral("Plánování úlohy"));
        QCOMPARE(edit.ClassName(), QStringLiteral("TScheduledTaskForm"));
        QVERIFY(edit.E_Code->isReadOnly());
        QCOMPARE(edit.CB_Task->count(), 14);
        QCOMPARE(edit.CB_Task->maxVisibleItems(), 14);
        QCOMPARE(edit.CB_Task->itemText(0), QStringLiteral("Zálohování databáze"));
        QCOMPARE(edit.CB_Task->currentIndex(), bed.indexOfTask(20));
        QCOMPARE(edit.CB_SchedulingType->count(), 7);
        QCOMPARE(edit.CB_SchedulingType->itemText(0), QStringLiteral("Jednou "));
        QCOMPARE(edit.CB_SchedulingType->itemText(6), QStringLiteral("On line"));
        QCOMPARE(edit.CB_EMailMessageType->itemText(2), QStringLiteral("Vždy po provedení úlohy"));
        QCOMPARE(edit.B_OK->text(), QStringLiteral("&OK"));
        QCOMPARE(edit.B_Cancel->text(), QStringLiteral("&Storno"));
        QCOMPARE(edit.B_OK->toolTip(), QStringLiteral("Uložit nastavení plánu a uzavřít formulář"));
        QVERIFY(!edit.CHB_Disabled->styleSheet().contains(QStringLiteral("red")));
        // The red style has to follow the box in both directions; switching it off again shows
        // that the colour is removed and not just added once.
        edit.CHB_Disabled->setChecked(true);
        QVERIFY(edit.CHB_Disabled->styleSheet().contains(QStringLiteral("red")));
        edit.CHB_Disabled->setChecked(false);
        QVERIFY(!edit.CHB_Disabled->styleSheet().contains(QStringLiteral("red")));
    }
    // A new task: the pickers start at now and today.
    SetClockForTests([] { return EncodeDateTime(QDate(2026, 5, 14), QTime(13, 45, 30, 250)); });
    TScheduledTask fresh;
    TScheduledTaskForm added(nullptr, true, &fresh, &bed.schedule, &bed.catalogue);
    // The clock was needed only while the form was being built. It is released before the checks
    // because a failing QCOMPARE returns at once and would leave the fixed time in place for later
    // tests.
    SetClockForTests({});
    QVERIFY(!added.E_Code->isReadOnly());
    // The fixed clock stood at 13:45:30.250; the picker is expected to hold whole seconds, so the
    // 250 ms must be gone.
    QCOMPARE(added.DTP_Time->time(), QTime(13, 45, 30));
    QCOMPARE(added.DTP_DateOrTime->date(), QDate(2026, 5, 14));
    QCOMPARE(added.CB_Task->currentIndex(), -1);
}

// A row holds the mode, the edits that make the form invalid, the message expected and the control
// that must receive the focus. An edit breaks one rule and leaves the earlier checks satisfied,
// since the form reports just one problem per click.
void TstTaskForm::refusals_data()
{
    QTest::addColumn<bool>("newMode");
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Control>("focus");
    const Control code = [](TScheduledTaskForm& f) -> QWidget* { return f.E_Code; };
    const Control time = [](TScheduledTaskForm& f) -> QWidget* { return f.DTP_Time; };
    const Control dayOrMonth = [](TScheduledTaskForm& f) -> QWidget* { return f.CB_DayOrMonth; };
    const Control dayFrom = [](TScheduledTaskForm& f) -> QWidget* { return f.E_DayFrom; };
    const Control dayTo = [](TScheduledTaskForm& f) -> QWidget* { return f.E_DayTo; };
    const QString wrongDay = QStringLiteral("Chybně zadaný den v měsíci!");
    // Chooses the type first and applies the further edits after it, because a type change refills
    // CB_DayOrMonth and would undo a selection made earlier. Without further edits the empty
    // function is skipped, as calling it would throw. Both values are captured by copy because the
    // setup runs long after this function has returned.
    auto type = [](TTaskSchedulingType t, const Setup& more = {}) {
        return Setup([t, more](TScheduledTaskForm& f) {
            f.CB_SchedulingType->setCurrentIndex(typeIndex(t));
            if (more)
                more(f);
        });
    };
    auto monthly = [&](const QString& from, const QString& to) {
        return type(schtMonthly, [from, to](TScheduledTaskForm& f) {
            f.E_DayFrom->setText(from);
            f.E_DayTo->setText(to);
        });
    };
    // The duplicate check matters for a new task, whose code can be typed; in edit mode E_Code is
    // read-only.
    QTest::newRow("code already in the schedule") << true << Setup([](TScheduledTaskForm& f) {
        f.CB_Task->setCurrentIndex(0);
        f.E_Code->setText(QStringLiteral("EXIST"));
    }) << QStringLiteral("Plánovaná úloha k kódem \"EXIST\" již existuje!")
                                              << code;
    QTest::newRow("no task chosen") << false
                                    << Setup([](TScheduledTaskForm& f) { f.CB_Task->setCurrentIndex(-1); })
                                    << QStringLiteral("Není zvolena žádná úloha!")
                                    << Control([](TScheduledTaskForm& f) -> QWidget* { return f.CB_Task; });
    // Three blanks count as no code. Compare the accepted row " TERM ", where blanks around a real
    // code are kept.
    QTest::newRow("code of blanks") << true << Setup([](TScheduledTaskForm& f) {
        f.CB_Task->setCurrentIndex(0);
        f.E_Code->setText(QStringLiteral("   "));
        f.CB_SchedulingType->setCurrentIndex(typeIndex(schtDaily));
    }) << QStringLiteral("Kód plánované úlohy musí být zadán!")
                                    << code;
    QTest::newRow("no type") << false
                             << Setup([](TScheduledTaskForm& f) { f.CB_SchedulingType->setCurrentIndex(-1); })
                             << QStringLiteral("Typ plánování úlohy musí být zadán!")
                             << Control([](TScheduledTaskForm& f) -> QWidget* { return f.CB_SchedulingType; });
    QTest::newRow("zero interval") << false << type(schtInterval, [](TScheduledTaskForm& f) {
        f.DTP_Time->setTime(QTime(0, 0, 0));
    }) << QStringLiteral("Interval nesmí být nulový!")
                                   << time;
    // For an interval, DTP_Time holds the step, DTP_DateOrTime the start of the window and
    // DTP_TimeTo its end. A start of 17:00 after an end of 08:00 is refused, while equal times
    // pass, as accepted_data shows.
    QTest::newRow("window 17:00 to 08:00") << false << type(schtInterval, [](TScheduledTaskForm& f) {
        f.DTP_Time->setTime(QTime(1, 0, 0));
        f.DTP_DateOrTime->setTime(QTime(17, 0, 0));
        f.DTP_TimeTo->setTime(QTime(8, 0, 0));
    }) << QStringLiteral("Časy od - do mají převrácené pořadí!")
                                           << Control([](TScheduledTaskForm& f) -> QWidget* { return f.DTP_TimeTo; });
    QTest::newRow("weekly without a day") << false << type(schtWeekly, [](TScheduledTaskForm& f) {
        f.CB_DayOrMonth->setCurrentIndex(-1);
    }) << QStringLiteral("Není zadán den v týdnu!")
                                          << dayOrMonth;
    // Days 1 and 2 are valid in any month, so the missing month is the one thing left to complain
    // about.
    QTest::newRow("yearly without a month") << false << type(schtYearly, [](TScheduledTaskForm& f) {
        f.CB_DayOrMonth->setCurrentIndex(-1);
        f.E_DayFrom->setText(QStringLiteral("1"));
        f.E_DayTo->setText(QStringLiteral("2"));
    }) << QStringLiteral("Není zadaný měsíc!")
                                            << dayOrMonth;
    // The accepted days run from 1 to 31, so 0 and 32 lie just outside at either end, and text
    // that is no number gets the same message.
    QTest::newRow("monthly from 0") << false << monthly(QStringLiteral("0"), QStringLiteral("5")) << wrongDay << dayFrom;
    QTest::newRow("monthly from 32") << false << monthly(QStringLiteral("32"), QStringLiteral("5")) << wrongDay
                                     << dayFrom;
    QTest::newRow("monthly from x") << false << monthly(QStringLiteral("x"), QStringLiteral("5")) << wrongDay << dayFrom;
    QTest::newRow("monthly to 32") << false << monthly(QStringLiteral("1"), QStringLiteral("32")) << wrongDay << dayTo;
    // Item 3 is April, as January is item 0, and April has 30 days. Both fields are wrong here,
    // and the focus goes to the first of them; in the next row day 1 is valid, so it goes to the
    // second.
    QTest::newRow("yearly 31 April") << false << type(schtYearly, [](TScheduledTaskForm& f) {
        f.CB_DayOrMonth->setCurrentIndex(3);
        f.E_DayFrom->setText(QStringLiteral("31"));
        f.E_DayTo->setText(QStringLiteral("31"));
    }) << wrongDay << dayFrom;
    QTest::newRow("yearly 1 to 31 April") << false << type(schtYearly, [](TScheduledTaskForm& f) {
        f.CB_DayOrMonth->setCurrentIndex(3);
        f.E_DayFrom->setText(QStringLiteral("1"));
        f.E_DayTo->setText(QStringLiteral("31"));
    }) << wrongDay << dayTo;
    // The box has to be checked first: the delay field is disabled without it, and a disabled
    // control cannot take the focus that the row expects.
    QTest::newRow("delay x") << false
                             << Setup([](TScheduledTaskForm& f) {
                                    f.CHB_RepeatIfError->setChecked(true);
                                    f.E_RepeatDelay->setText(QStringLiteral("x"));
                                })
                             << QStringLiteral("Chybně zadnána prodleva před opakováním úlohy!")
                             << Control([](TScheduledTaskForm& f) -> QWidget* { return f.E_RepeatDelay; });
    QTest::newRow("count x") << false
                             << Setup([](TScheduledTaskForm& f) {
                                    f.CHB_RepeatIfError->setChecked(true);
                                    f.E_RepeatMaxCount->setText(QStringLiteral("x"));
                                })
                             << QStringLiteral("Chybně zadnán max. počet opakování úlohy!")
                             << Control([](TScheduledTaskForm& f) -> QWidget* { return f.E_RepeatMaxCount; });
}

// Runs one refusal from end to end: fill the form, click OK, look at the message and the focus,
// then cancel and prove that the task was not touched. The last step guards against a form that
// copies some fields into the task before it has checked the rest.
void TstTaskForm::refusals()
{
    QFETCH(bool, newMode);
    QFETCH(Setup, setup);
    QFETCH(QString, message);
    QFETCH(Control, focus);
    Bed bed;
    TScheduledTaskValues original = newMode ? TScheduledTaskValues() : dailyTask();
    // A delay given on purpose, so that a refused "x" stored as some other number would show up in
    // the byte comparison.
    original.repeatDelay = 30;
    TScheduledTask task(original);
    const QByteArray before = bytesOf(task.values());
    TScheduledTaskForm form(nullptr, newMode, &task, &bed.schedule, &bed.catalogue);
    form.show();
    form.activateWindow();
    // QApplication::focusWidget() returns null while no window of the application is active, so
    // the focus check below needs a shown and activated form.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Everything typed, the code and the parameters too, before the check that fails.
    form.E_Code->setText(form.E_Code->text().isEmpty() ? QStringLiteral("NOVA") : form.E_Code->text());
    form.M_Parameters->setPlainText(QStringLiteral("-changed:1"));
    form.CHB_Disabled->setChecked(true);
    setup(form);
    // The answer is queued before the click, because the message is raised while the click is
    // still being handled.
    bed.dialogs->answerMessage(mrOk);
    click(form.B_OK);
    // Exactly one message: the checks stop at the first failure.
    QCOMPARE(bed.dialogs->messages.size(), 1);
    QCOMPARE(bed.dialogs->messages.at(0).text, message);
    QCOMPARE(QApplication::focusWidget(), focus(form));
    QVERIFY(form.isVisible()); // the form stays open
    // Storno after the refusal: nothing of the typed values reached the task.
    click(form.B_Cancel);
    QCOMPARE(form.result(), int(mrCancel));
    QCOMPARE(bytesOf(task.values()), before);
}

// Borderline input that has to pass. A row pairs the edits with the bytes of the values they
// should give, built from the same dailyTask() that the form starts with, so fields that are not
// edited must come through unchanged.
void TstTaskForm::accepted_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("expected");
    TScheduledTaskValues window = dailyTask();
    window.schedulingType = schtInterval;
    // The half hour typed into DTP_Time belongs in exec_interval here, while exec_time is taken
    // from DTP_DateOrTime. For a daily task DTP_Time supplies exec_time instead.
    window.exec_interval = hms(0, 30, 0);
    window.exec_time = hms(8, 0, 0);
    window.exec_timeTo = hms(8, 0, 0);
    QTest::newRow("window 08:00 to 08:00") << Setup([](TScheduledTaskForm& f) {
        f.CB_SchedulingType->setCurrentIndex(typeIndex(schtInterval));
        f.DTP_Time->setTime(QTime(0, 30, 0));
        f.DTP_DateOrTime->setTime(QTime(8, 0, 0));
        f.DTP_TimeTo->setTime(QTime(8, 0, 0));
    }) << bytesOf(window);
    // 29 February passes although the rule has no year, so February counts as having 29 days. The
    // combo index is one less than the stored month: item 1 is exec_month 2.
    TScheduledTaskValues leap = dailyTask();
    leap.schedulingType = schtYearly;
    leap.exec_month = 2;
    leap.exec_day_from = 29;
    leap.exec_day_to = 29;
    QTest::newRow("yearly 29 February") << Setup([](TScheduledTaskForm& f) {
        f.CB_SchedulingType->setCurrentIndex(typeIndex(schtYearly));
        f.CB_DayOrMonth->setCurrentIndex(1);
        f.E_DayFrom->setText(QStringLiteral("29"));
        f.E_DayTo->setText(QStringLiteral("29"));
    }) << bytesOf(leap);
    // The check for an empty code ignores blanks, but the saved code is not trimmed. setText also
    // works on the read-only E_Code, since read-only stops just the user's typing.
    TScheduledTaskValues blanks = dailyTask();
    blanks.code = QStringLiteral(" TERM ");
    QTest::newRow("code kept as typed") << Setup([](TScheduledTaskForm& f) {
        f.E_Code->setText(QStringLiteral(" TERM "));
    }) << bytesOf(blanks);
}

// The form is not shown, as no focus is checked; the click on OK reaches the button all the same.
void TstTaskForm::accepted()
{
    QFETCH(Setup, setup);
    QFETCH(QByteArray, expected);
    Bed bed;
    TScheduledTask task(dailyTask());
    TScheduledTaskForm form(nullptr, false, &task, &bed.schedule, &bed.catalogue);
    setup(form);
    click(form.B_OK);
    QCOMPARE(bed.dialogs->messages.size(), 0);
    QCOMPARE(form.result(), int(mrOk));
    QCOMPARE(bytesOf(task.values()), expected);
}

// Rows are saved tasks, one or more for each type in the combo. Loading, opening and saving must
// give back the same bytes, also for fields that the chosen type does not display.
void TstTaskForm::roundTrips_data()
{
    QTest::addColumn<QByteArray>("task");
    // Gives nearly every field a value of its own, so that a field that is lost or mixed up with
    // another changes the bytes. The CR LF in the two multi-line texts also has to survive the
    // edit controls, which use a bare LF inside.
    auto base = [] {
        TScheduledTaskValues v;
        v.taskID = 20;
        v.code = QStringLiteral("T-1");
        v.parameters = QStringLiteral("-terminals:T1;T2\r\n-lines:L1");
        v.disabled = true;
        v.concurentExecution = true;
        v.nonConcurentSchTasks = QStringLiteral("A;B\r\nC");
        v.repeatIfError = true;
        v.repeatDelay = 60;
        v.repeatMaxCount = 3;
        v.LOGSuccessfulTask = true;
        v.EMailMessageType = tsemtTaskExecuted;
        v.EMailMessageRecepient = QStringLiteral("a@example.test, b@example.test");
        // Fields no type below uses all at once: each keeps its value.
        v.exec_delay = 7;
        v.exec_time = hms(1, 2, 3);
        v.exec_timeTo = hms(4, 5, 6);
        v.exec_date = 46000;
        v.exec_interval = hms(0, 7, 0);
        v.exec_dayOfWeek = 4;
        v.exec_day_from = 2;
        v.exec_day_to = 9;
        v.exec_month = 6;
        return v;
    };
    TScheduledTaskValues v = base();
    v.schedulingType = schtOnce;
    v.exec_time = hms(10, 30, 15);
    // A date is stored as a count of days from DateTimeBaseDate(), without a time part.
    v.exec_date = DateTimeBaseDate().daysTo(QDate(2026, 12, 24));
    QTest::newRow("once") << bytesOf(v);
    v = base();
    v.schedulingType = schtInterval;
    v.exec_interval = hms(0, 15, 0);
    v.exec_time = hms(8, 0, 0);
    v.exec_timeTo = hms(17, 0, 0);
    QTest::newRow("interval") << bytesOf(v);
    v = base();
    v.schedulingType = schtDaily;
    v.exec_time = hms(23, 59, 59);
    QTest::newRow("daily") << bytesOf(v);
    // Stored days run from 1 for Sunday to 7 for Saturday, while the combo starts with Monday. So
    // 2 becomes item 0, 7 becomes item 5 and 1 wraps round to item 6; the three rows cover both
    // ends and the wrap.
    for (const auto& [name, day] : {std::pair{"weekly Sunday", 1}, std::pair{"weekly Monday", 2},
                                    std::pair{"weekly Saturday", 7}}) {
        v = base();
        v.schedulingType = schtWeekly;
        v.exec_time = hms(6, 0, 0);
        v.exec_dayOfWeek = day;
        QTest::newRow(name) << bytesOf(v);
    }
    v = base();
    v.schedulingType = schtMonthly;
    v.exec_time = hms(0, 0, 1);
    // From 20 to 10 is deliberate: the order of the two days is not checked, unlike the order of
    // the two times of an interval.
    v.exec_day_from = 20;
    v.exec_day_to = 10;
    QTest::newRow("monthly") << bytesOf(v);
    v = base();
    v.schedulingType = schtYearly;
    v.exec_time = hms(12, 0, 0);
    // The widest valid range in the last month: December is item 11 and has 31 days.
    v.exec_day_from = 1;
    v.exec_day_to = 31;
    v.exec_month = 12;
    QTest::newRow("yearly December") << bytesOf(v);
    v = base();
    // This type shows no schedule controls, so the times, days and month set by base() must pass
    // through unseen and unchanged.
    v.schedulingType = schtOnLine;
    QTest::newRow("on line") << bytesOf(v);
}

// Loads the task from its bytes, opens it and clicks OK without an edit. A message here would mean
// that the form refuses a task it should be able to show.
void TstTaskForm::roundTrips()
{
    QFETCH(QByteArray, task);
    Bed bed;
    auto node = TGConfigurationContainer::Create();
    node->loadFromBytes(task);
    auto t = TScheduledTask::Load(node.get());
    TScheduledTaskForm form(nullptr, false, t.get(), &bed.schedule, &bed.catalogue);
    click(form.B_OK);
    QCOMPARE(bed.dialogs->messages.size(), 0);
    QCOMPARE(form.result(), int(mrOk));
    QCOMPARE(bytesOf(t->values()), task);
}

// The caption, the description and the enabled state follow the task chosen in CB_Task, using the
// texts from the catalogue.
void TstTaskForm::parameterCaption()
{
    Bed bed;
    TScheduledTask task(dailyTask());
    TScheduledTaskForm form(nullptr, false, &task, &bed.schedule, &bed.catalogue);
    form.CB_Task->setCurrentIndex(bed.indexOfTask(110));
    QCOMPARE(form.L_Parameters->text(), QStringLiteral("Příkazový řádek agenta"));
    QVERIFY(form.M_Parameters->isEnabled());
    QCOMPARE(form.L_ParametersDescription->text(), QStringLiteral(" - Příkazový řádek pro spuštění agenta."));
    // Task 55 has an empty parameter name in the catalogue, and the form takes that as having no
    // parameters. The change to task 10 afterwards shows that the controls are enabled again.
    form.CB_Task->setCurrentIndex(bed.indexOfTask(55));
    QCOMPARE(form.L_Parameters->text(), QStringLiteral("<Bez parametrů>"));
    QVERIFY(!form.M_Parameters->isEnabled());
    QVERIFY(!form.L_Parameters->isEnabled());
    form.CB_Task->setCurrentIndex(bed.indexOfTask(10));
    QCOMPARE(form.L_Parameters->text(), QStringLiteral("Parametry zálohování"));
    QVERIFY(form.M_Parameters->isEnabled());
}

// The delay and count fields need two conditions: a task that supports repeating, and a checked
// CHB_RepeatIfError. The list of non-concurrent tasks depends on its own check box alone.
void TstTaskForm::repeatAndConcurrency()
{
    Bed bed;
    TScheduledTask task(dailyTask());
    TScheduledTaskForm form(nullptr, false, &task, &bed.schedule, &bed.catalogue);
    // Task 20 (terminals) repeats after an error.
    QVERIFY(form.CHB_RepeatIfError->isEnabled());
    QVERIFY(!form.E_RepeatDelay->isEnabled());
    QVERIFY(!form.E_RepeatMaxCount->isEnabled());
    form.CHB_RepeatIfError->setChecked(true);
    QVERIFY(form.E_RepeatDelay->isEnabled());
    QVERIFY(form.E_RepeatMaxCount->isEnabled());
    QVERIFY(form.L_RepeatDelay->isEnabled());
    // Task 10 does not: everything off, checked or not.
    form.CB_Task->setCurrentIndex(bed.indexOfTask(10));
    QVERIFY(!form.CHB_RepeatIfError->isEnabled());
    QVERIFY(!form.E_RepeatDelay->isEnabled());
    QVERIFY(!form.E_RepeatMaxCount->isEnabled());

    QVERIFY(!form.M_NonConcurentSchTasks->isEnabled());
    QVERIFY(!form.L_NonConcurentNote->isEnabled());
    form.CHB_ConcurentExecution->setChecked(true);
    QVERIFY(form.M_NonConcurentSchTasks->isEnabled());
    QVERIFY(form.L_NonConcurentSchTasks->isEnabled());
    QVERIFY(form.L_NonConcurentNote->isEnabled());
    QCOMPARE(form.L_NonConcurentNote->text(), QStringLiteral("(seznam kódů planovaných úloh oddělený středníkem)"));
}

// Choosing a task fills in its preset parameters for a new task only. In edit mode it must not
// overwrite what was saved earlier.
void TstTaskForm::presetInNewModeOnly()
{
    Bed bed;
    TScheduledTask fresh;
    TScheduledTaskForm added(nullptr, true, &fresh, &bed.schedule, &bed.catalogue);
    added.CB_Task->setCurrentIndex(bed.indexOfTask(80));
    // The preset's lone CR is a line break, given back as CR LF.
    QCOMPARE(added.M_Parameters->toPlainText(), QStringLiteral("-subDivType:1\n-dstSubDivType:7"));
    QCOMPARE(TScheduledTaskForm::memoText(added.M_Parameters), QStringLiteral("-subDivType:1\r\n-dstSubDivType:7"));
    // A second choice replaces the preset of the first one completely; the -dstSubDivType line of
    // task 80 must not stay behind.
    added.CB_Task->setCurrentIndex(bed.indexOfTask(60));
    QCOMPARE(added.M_Parameters->toPlainText(), QStringLiteral("-subDivType:1"));

    TScheduledTask task(dailyTask());
    TScheduledTaskForm edit(nullptr, false, &task, &bed.schedule, &bed.catalogue);
    // Task 80 has a preset, yet the saved "-terminals:T1" stays in place although the task has
    // changed.
    edit.CB_Task->setCurrentIndex(bed.indexOfTask(80));
    QCOMPARE(edit.M_Parameters->toPlainText(), QStringLiteral("-terminals:T1"));
}

// Lists, for each type in the combo, the controls that should be on show. The order within a list
// is free, as both sides are sorted before they are compared.
void TstTaskForm::labelsByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("shown");  // object names of the visible schedule controls
    QTest::addColumn<QStringList>("labels"); // their labels' texts
    QTest::newRow("once") << int(schtOnce) << QStringList{"L_Time", "DTP_Time", "L_DateOrTime", "DTP_DateOrTime"}
                          << QStringList{"Čas spuštění", "Datum spuštění"};
    QTest::newRow("interval") << int(schtInterval)
                              << QStringList{"L_Time", "DTP_Time", "L_DateOrTime", "DTP_DateOrTime", "L_TimeTo",
                                             "DTP_TimeTo"}
                              << QStringList{"Interval spouštění", "V čase od", "   -   do"};
    QTest::newRow("daily") << int(schtDaily) << QStringList{"L_Time", "DTP_Time"} << QStringList{"Čas spuštění"};
    QTest::newRow("weekly") << int(schtWeekly) << QStringList{"L_Time", "DTP_Time", "L_DayOrMonth", "CB_DayOrMonth"}
                            << QStringList{"Čas spuštění", "Den v týdnu"};
    QTest::newRow("monthly") << int(schtMonthly)
                             << QStringList{"L_Time", "DTP_Time", "L_DayFrom", "E_DayFrom", "L_DayTo", "E_DayTo"}
                             << QStringList{"Čas spuštění", "Den v měsící od", "-  do"};
    QTest::newRow("yearly") << int(schtYearly)
                            << QStringList{"L_Time", "DTP_Time", "L_DayOrMonth", "CB_DayOrMonth", "L_DayFrom",
                                           "E_DayFrom", "L_DayTo", "E_DayTo"}
                            << QStringList{"Čas spuštění", "Měsíc", "Den v měsící od", "-  do"};
    QTest::newRow("on line") << int(schtOnLine) << QStringList{} << QStringList{};
}

void TstTaskForm::labelsByType()
{
    QFETCH(int, type);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, labels);
    Bed bed;
    TScheduledTask task(dailyTask());
    TScheduledTaskForm form(nullptr, false, &task, &bed.schedule, &bed.catalogue);
    // The form starts with a daily task, so the other rows see a real change of type, with
    // controls appearing or going away.
    form.CB_SchedulingType->setCurrentIndex(typeIndex(TTaskSchedulingType(type)));
    QStringList visible, texts;
    for (QWidget* w : form.GB_Schedule->findChildren<QWidget*>()) {
        // isHidden() tells whether the control itself was hidden and so works on a form that is
        // not shown, where isVisible() would be false throughout. The search is recursive, so the
        // parent check leaves out the inner parts of combos and pickers.
        if (w->isHidden() || w->objectName().isEmpty() || w->parentWidget() != form.GB_Schedule)
            continue;
        visible << w->objectName();
        if (auto* l = qobject_cast<QLabel*>(w))
            texts << l->text();
    }
    std::sort(visible.begin(), visible.end());
    std::sort(shown.begin(), shown.end());
    std::sort(texts.begin(), texts.end());
    std::sort(labels.begin(), labels.end());
    QCOMPARE(visible, shown);
    QCOMPARE(texts, labels);
    // One picker serves as a date for a single run and as the start time of an interval; its
    // format shows which of the two is active.
    if (type == schtOnce)
        QCOMPARE(form.DTP_DateOrTime->displayFormat(), QStringLiteral("d.M.yyyy"));
    if (type == schtInterval)
        QCOMPARE(form.DTP_DateOrTime->displayFormat(), QStringLiteral("H:mm:ss"));
}

// CB_DayOrMonth is shared by weekly and yearly tasks. A change of type replaces its items but
// tries to keep the index, whatever it stood for before: Sunday, item 6, turns into July.
void TstTaskForm::dayAndMonthItems()
{
    Bed bed;
    TScheduledTaskValues v = dailyTask();
    v.schedulingType = schtWeekly;
    v.exec_dayOfWeek = 1; // Sunday: the last item
    TScheduledTask task(v);
    TScheduledTaskForm form(nullptr, false, &task, &bed.schedule, &bed.catalogue);
    QStringList days;
    for (int i = 0; i < form.CB_DayOrMonth->count(); ++i)
        days << form.CB_DayOrMonth->itemText(i);
    QCOMPARE(days, (QStringList{"Pondělí", "Úterý", "Středa", "Čtvrtek", "Pátek", "Sobota", "Neděle"}));
    QCOMPARE(form.CB_DayOrMonth->currentIndex(), 6);
    // Yearly: the twelve long month names; the seventh item stays chosen.
    form.CB_SchedulingType->setCurrentIndex(typeIndex(schtYearly));
    QCOMPARE(form.CB_DayOrMonth->count(), 12);
    QCOMPARE(form.CB_DayOrMonth->itemText(0), QStringLiteral("leden"));
    QCOMPARE(form.CB_DayOrMonth->itemText(11), QStringLiteral("prosinec"));
    QCOMPARE(form.CB_DayOrMonth->currentIndex(), 6);
    // Back to weekly: index 11 no longer exists.
    form.CB_DayOrMonth->setCurrentIndex(11);
    // Item 11 has no counterpart among seven days, so the selection is cleared and not moved to
    // the nearest day. OK would then be refused until a day is chosen.
    form.CB_SchedulingType->setCurrentIndex(typeIndex(schtWeekly));
    QCOMPARE(form.CB_DayOrMonth->count(), 7);
    QCOMPARE(form.CB_DayOrMonth->currentIndex(), -1);
}

// These two types have no item in the combo, so a task that carries one opens without a selection
// and without a time picker.
void TstTaskForm::noTypeFilled_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("none") << int(schtNone);
    QTest::newRow("immediately") << int(schtImmediately);
}

void TstTaskForm::noTypeFilled()
{
    QFETCH(int, type);
    Bed bed;
    TScheduledTaskValues v = dailyTask();
    v.schedulingType = TTaskSchedulingType(type);
    TScheduledTask task(v);
    TScheduledTaskForm form(nullptr, false, &task, &bed.schedule, &bed.catalogue);
    QCOMPARE(form.CB_SchedulingType->currentIndex(), -1);
    QVERIFY(form.DTP_Time->isHidden());
}

// Escape has to act like Storno and F12 like OK. The same task is used for both, so the second
// form also starts from a task that the first one must have left alone.
void TstTaskForm::keys()
{
    Bed bed;
    TScheduledTask task(dailyTask());
    {
        TScheduledTaskForm form(nullptr, false, &task, &bed.schedule, &bed.catalogue);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.E_EMailRecepient->setText(QStringLiteral("x@example.test"));
        // The key goes to the form itself, not to the edit field, which tests the handling at form
        // level.
        QTest::keyClick(&form, Qt::Key_Escape);
        QCOMPARE(form.result(), int(mrCancel));
        QCOMPARE(task.EMailMessageRecepient(), QString());
    }
    TScheduledTaskForm form(nullptr, false, &task, &bed.schedule, &bed.catalogue);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.E_EMailRecepient->setText(QStringLiteral("x@example.test"));
    QTest::keyClick(&form, Qt::Key_F12);
    QCOMPARE(form.result(), int(mrOk));
    QCOMPARE(task.EMailMessageRecepient(), QStringLiteral("x@example.test"));
}

// Q_OBJECT is used in a source file here, so the generated moc code has to be included at the end
// of it, after the class is complete.
QTEST_MAIN(TstTaskForm)
#include "tst_task_form.moc"
