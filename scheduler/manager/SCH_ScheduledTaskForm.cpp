/*
 * Builds the form that edits one scheduled task and carries its values both ways. The constructor
 * creates the controls, lets fillControls show the task's values and only then connects the change
 * signals. From then on arrangeControls keeps captions, visibility and enabling in step with the
 * chosen catalogue task, scheduling type and check boxes. OKClick reads the controls into a copy
 * of the values and stores it in the task once every check has passed. Some controls change their
 * meaning with the scheduling type, so these three methods must agree on each type.
 */
#include "SCH_ScheduledTaskForm.h"

#include "scheduler/model/SCH_Task.h"
#include "scheduler/model/SCH_TaskList.h"
#include "scheduler/model/SCH_ThreadedScheduledTaskList.h"

#include "foundation/DateTimeValue.h"
#include "foundation/Format.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"

#include "platform/ui/ComCtrls.h"
#include "platform/ui/DialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Shown in place of the parameter caption when no catalogue task is chosen or the chosen one names
// no parameter.
const QString NoParametersCaption = QStringLiteral("<Bez parametrů>");

// The type drop-down's items stand for schtOnce to schtOnLine.
constexpr int FirstListedType = schtOnce;
constexpr int MaxVisibleCatalogueRows = 30;

// Times of day and intervals are whole seconds of a day.
QTime timeOfFraction(TDateTime value)
{
    // Taking off the floor keeps the fraction positive for negative values too: -0.25 gives 0.75,
    // which is 18:00.
    const double fraction = value - std::floor(value);
    // Rounds because a time is stored as an inexact binary fraction, and cutting off could turn
    // 08:00:00 into 07:59:59. A fraction less than half a second before midnight rounds to 86400,
    // which the remainder brings back to 0.
    const int seconds = int(std::lround(fraction * 86400.0)) % 86400;
    return QTime(0, 0).addSecs(seconds);
}

// The inverse of timeOfFraction: 06:30:00 is 23400 seconds, and 23400 / 86400 is about 0.2708.
// Milliseconds are dropped. The divisor has to stay a floating-point number, or the division would
// give 0 for every time.
TDateTime fractionOfTime(const QTime& time)
{
    return (time.hour() * 3600 + time.minute() * 60 + time.second()) / 86400.0;
}

// Counts whole days from the base date and ignores the time of day: 1.0 and 1.75 both give the day
// after the base.
QDate dateOfDays(TDateTime value)
{
    return DateTimeBaseDate().addDays(qint64(std::floor(value)));
}

// The inverse of dateOfDays. The result has no time part; a task that runs once keeps its time
// separately in exec_time.
TDateTime daysOfDate(const QDate& date)
{
    return double(DateTimeBaseDate().daysTo(date));
}

// Monday comes first. fillControls and OKClick count on this order when they convert between the
// item's index and exec_dayOfWeek.
QStringList weekDays()
{
    return {QStringLiteral("Pondělí"), QStringLiteral("Úterý"), QStringLiteral("Středa"), QStringLiteral("Čtvrtek"),
            QStringLiteral("Pátek"),   QStringLiteral("Sobota"), QStringLiteral("Neděle")};
}

// Brings all line ends to a single line feed. The pair is replaced first; starting with the lone
// carriage return would make two line breaks of each pair.
QString displayText(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QLabel* label(const QString& caption, QWidget* parent, const char* name)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The width follows the number of characters allowed: 2 give 40 pixels, 4 give 64.
QLineEdit* shortField(int maxLength, QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    e->setFixedWidth(12 * maxLength + 16);
    return e;
}
} // namespace

// scheduledTask must not be null, since its values are read during construction. Both lists may be
// null: without taskList the drop-down stays empty and OKClick refuses for want of a task, and
// without scheduledTaskList the search for a duplicate code is left out.
TScheduledTaskForm::TScheduledTaskForm(QWidget* AOwner, bool newScheduledTask, TScheduledTask* scheduledTask,
                                       TThreadedScheduledTaskList* scheduledTaskList, TTaskList* taskList)
    : TAbstractForm(AOwner)
    , taskList(taskList)
    , scheduledTaskList(scheduledTaskList)
    , scheduledTask(scheduledTask)
    , newScheduledTask(newScheduledTask)
{
    setObjectName(QStringLiteral("ScheduledTaskForm"));
    setWindowTitle(QStringLiteral("Plánování úlohy"));
    auto* root = new QVBoxLayout(this);

    auto* head = new QGridLayout;
    L_Task = label(QStringLiteral("Úloha"), this, "L_Task");
    CB_Task = new QComboBox(this);
    CB_Task->setObjectName(QStringLiteral("CB_Task"));
    L_Code = label(QStringLiteral("Kód"), this, "L_Code");
    E_Code = new QLineEdit(this);
    E_Code->setObjectName(QStringLiteral("E_Code"));
    CHB_Disabled = new QCheckBox(QStringLiteral("Blokovat plánování"), this);
    CHB_Disabled->setObjectName(QStringLiteral("CHB_Disabled"));
    L_SchedulingType = label(QStringLiteral("Naplánovat úlohu"), this, "L_SchedulingType");
    CB_SchedulingType = new QComboBox(this);
    CB_SchedulingType->setObjectName(QStringLiteral("CB_SchedulingType"));
    // The items must keep the order of the scheduling types, because the index plus
    // FirstListedType is taken as the type.
    CB_SchedulingType->addItems({QStringLiteral("Jednou "), QStringLiteral("V intervalu"), QStringLiteral("Denně"),
                                 QStringLiteral("Týdně"), QStringLiteral("Měsíčně"), QStringLiteral("Ročně"),
                                 QStringLiteral("On line")});
    head->addWidget(L_Task, 0, 0);
    head->addWidget(CB_Task, 0, 1, 1, 3);
    head->addWidget(L_Code, 1, 0);
    head->addWidget(E_Code, 1, 1);
    head->addWidget(CHB_Disabled, 1, 2, 1, 2);
    head->addWidget(L_SchedulingType, 2, 0);
    head->addWidget(CB_SchedulingType, 2, 1);
    root->addLayout(head);

    GB_Schedule = new QGroupBox(QStringLiteral("Plán spouštění úlohy"), this);
    GB_Schedule->setObjectName(QStringLiteral("GB_Schedule"));
    auto* plan = new QGridLayout(GB_Schedule);
    L_Time = label(QString(), GB_Schedule, "L_Time");
    DTP_Time = new TDateTimePicker(GB_Schedule, dtkTime);
    DTP_Time->setObjectName(QStringLiteral("DTP_Time"));
    L_DateOrTime = label(QString(), GB_Schedule, "L_DateOrTime");
    // Shared by two types: arrangeControls makes it a date picker for schtOnce and a time picker
    // for schtInterval.
    DTP_DateOrTime = new TDateTimePicker(GB_Schedule);
    DTP_DateOrTime->setObjectName(QStringLiteral("DTP_DateOrTime"));
    L_TimeTo = label(QStringLiteral("   -   do"), GB_Schedule, "L_TimeTo");
    DTP_TimeTo = new TDateTimePicker(GB_Schedule, dtkTime);
    DTP_TimeTo->setObjectName(QStringLiteral("DTP_TimeTo"));
    L_DayOrMonth = label(QString(), GB_Schedule, "L_DayOrMonth");
    CB_DayOrMonth = new QComboBox(GB_Schedule);
    CB_DayOrMonth->setObjectName(QStringLiteral("CB_DayOrMonth"));
    L_DayFrom = label(QStringLiteral("Den v měsící od"), GB_Schedule, "L_DayFrom");
    E_DayFrom = shortField(2, GB_Schedule, "E_DayFrom");
    L_DayTo = label(QStringLiteral("-  do"), GB_Schedule, "L_DayTo");
    E_DayTo = shortField(2, GB_Schedule, "E_DayTo");
    plan->addWidget(L_Time, 0, 0);
    plan->addWidget(DTP_Time, 0, 1);
    plan->addWidget(L_DateOrTime, 0, 2);
    plan->addWidget(DTP_DateOrTime, 0, 3);
    plan->addWidget(L_TimeTo, 0, 4);
    plan->addWidget(DTP_TimeTo, 0, 5);
    plan->addWidget(L_DayOrMonth, 1, 0);
    plan->addWidget(CB_DayOrMonth, 1, 1);
    plan->addWidget(L_DayFrom, 1, 2);
    plan->addWidget(E_DayFrom, 1, 3);
    plan->addWidget(L_DayTo, 1, 4);
    plan->addWidget(E_DayTo, 1, 5);
    root->addWidget(GB_Schedule);

    L_Parameters = label(QString(), this, "L_Parameters");
    M_Parameters = new QPlainTextEdit(this);
    M_Parameters->setObjectName(QStringLiteral("M_Parameters"));
    L_ParametersDescriptionTitle = label(QStringLiteral("Popis parametrů:"), this, "L_ParametersDescriptionTitle");
    L_ParametersDescription = label(QString(), this, "L_ParametersDescription");
    L_ParametersDescription->setWordWrap(true);
    // Plain text, so that a description containing angle brackets is shown as written and not
    // taken for markup.
    L_ParametersDescription->setTextFormat(Qt::PlainText);
    root->addWidget(L_Parameters);
    root->addWidget(M_Parameters);
    root->addWidget(L_ParametersDescriptionTitle);
    root->addWidget(L_ParametersDescription);

    CHB_ConcurentExecution = new QCheckBox(QStringLiteral("Souběžné provádění"), this);
    CHB_ConcurentExecution->setObjectName(QStringLiteral("CHB_ConcurentExecution"));
    L_NonConcurentSchTasks = label(QStringLiteral("Nesouběžné úlohy"), this, "L_NonConcurentSchTasks");
    M_NonConcurentSchTasks = new QPlainTextEdit(this);
    M_NonConcurentSchTasks->setObjectName(QStringLiteral("M_NonConcurentSchTasks"));
    M_NonConcurentSchTasks->setFixedHeight(48);
    L_NonConcurentNote = label(QStringLiteral("(seznam kódů planovaných úloh oddělený středníkem)"), this,
                               "L_NonConcurentNote");
    root->addWidget(CHB_ConcurentExecution);
    root->addWidget(L_NonConcurentSchTasks);
    root->addWidget(M_NonConcurentSchTasks);
    root->addWidget(L_NonConcurentNote);

    CHB_RepeatIfError = new QCheckBox(QStringLiteral("Opakovat úlohu v případě chyby"), this);
    CHB_RepeatIfError->setObjectName(QStringLiteral("CHB_RepeatIfError"));
    auto* repeat = new QHBoxLayout;
    L_RepeatDelay = label(QStringLiteral("Prodleva před opakováním úlohy"), this, "L_RepeatDelay");
    E_RepeatDelay = shortField(4, this, "E_RepeatDelay");
    L_RepeatDelayUnit = label(QStringLiteral("(s)"), this, "L_RepeatDelayUnit");
    L_RepeatMaxCount = label(QStringLiteral("Max. počet opakování úlohy"), this, "L_RepeatMaxCount");
    E_RepeatMaxCount = shortField(4, this, "E_RepeatMaxCount");
    repeat->addWidget(L_RepeatDelay);
    repeat->addWidget(E_RepeatDelay);
    repeat->addWidget(L_RepeatDelayUnit);
    repeat->addWidget(L_RepeatMaxCount);
    repeat->addWidget(E_RepeatMaxCount);
    repeat->addStretch();
    root->addWidget(CHB_RepeatIfError);
    root->addLayout(repeat);

    CHB_LOGSuccessfulTask = new QCheckBox(QStringLiteral("Zapisovat do LOGu i úspěšně provedenou úlohu"), this);
    CHB_LOGSuccessfulTask->setObjectName(QStringLiteral("CHB_LOGSuccessfulTask"));
    root->addWidget(CHB_LOGSuccessfulTask);

    GB_EMail = new QGroupBox(QStringLiteral(" Zpráva e-mailem"), this);
    GB_EMail->setObjectName(QStringLiteral("GB_EMail"));
    auto* mail = new QHBoxLayout(GB_EMail);
    CB_EMailMessageType = new QComboBox(GB_EMail);
    CB_EMailMessageType->setObjectName(QStringLiteral("CB_EMailMessageType"));
    // The index is stored as EMailMessageType, so the items must keep the order of that
    // enumeration.
    CB_EMailMessageType->addItems(
        {QStringLiteral("Neposílat"), QStringLiteral("V případě chyby"), QStringLiteral("Vždy po provedení úlohy")});
    L_EMailRecepient = label(QStringLiteral("Příjemce"), GB_EMail, "L_EMailRecepient");
    E_EMailRecepient = new QLineEdit(GB_EMail);
    E_EMailRecepient->setObjectName(QStringLiteral("E_EMailRecepient"));
    mail->addWidget(CB_EMailMessageType);
    mail->addWidget(L_EMailRecepient);
    mail->addWidget(E_EMailRecepient, 1);
    root->addWidget(GB_EMail);

    auto* buttons = new QHBoxLayout;
    B_OK = new QPushButton(QStringLiteral("&OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setToolTip(QStringLiteral("Uložit nastavení plánu a uzavřít formulář"));
    // With auto-default off on both buttons, Enter in a one-line field neither saves nor cancels.
    B_OK->setAutoDefault(false);
    B_Cancel = new QPushButton(QStringLiteral("&Storno"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setToolTip(QStringLiteral("Zrušit provedené změny a uzavřít formulář"));
    B_Cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancel);
    root->addLayout(buttons);
    connect(B_OK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(B_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(f12, &QShortcut::activated, this, [this] { OKClick(); });

    // The constructor's steps: pickers at now and today, the code read-only
    // unless new, the catalogue names, then the task's values.
    const QDateTime now = QDateTimeFromDateTime(Now());
    // Rebuilt from hours, minutes and seconds to drop the milliseconds. Pickers that the task's
    // scheduling type does not use keep these starting values.
    DTP_Time->setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    DTP_DateOrTime->setDateTime(QDateTime(now.date(), QTime(0, 0)));
    // OKClick relies on this: it looks for a duplicate code only when the task is new.
    E_Code->setReadOnly(!newScheduledTask);
    // Items get the same indexes as in the catalogue. selectedTask and fillControls depend on
    // that, so the drop-down must not be sorted.
    for (int i = 0; taskList && i < taskList->count(); ++i)
        CB_Task->addItem(taskList->items(i)->name());
    // At least one row even for an empty catalogue: 0 items give 1, 12 give 12 and 50 give 30.
    CB_Task->setMaxVisibleItems(std::clamp(CB_Task->count(), 1, MaxVisibleCatalogueRows));
    fillControls();

    // This and the following connections come after fillControls, so that showing the stored
    // values does not set off the handlers.
    connect(CHB_Disabled, &QCheckBox::toggled, this, [this](bool checked) {
        CHB_Disabled->setStyleSheet(checked ? QStringLiteral("QCheckBox { color: red; }") : QString());
    });
    // The handler was not yet connected when fillControls set the box, so the first colour is set
    // here.
    CHB_Disabled->setStyleSheet(CHB_Disabled->isChecked() ? QStringLiteral("QCheckBox { color: red; }") : QString());
    connect(CB_SchedulingType, &QComboBox::currentIndexChanged, this, [this] { arrangeControls(); });
    connect(CHB_ConcurentExecution, &QCheckBox::toggled, this, [this] { arrangeControls(); });
    connect(CHB_RepeatIfError, &QCheckBox::toggled, this, [this] { arrangeControls(); });
    // The member is reached through this because the constructor's parameter has the same name and
    // is not captured.
    connect(CB_Task, &QComboBox::currentIndexChanged, this, [this] {
        // A new task starts from the chosen catalogue task's preset parameters.
        if (const TTask* t = selectedTask(); t && this->newScheduledTask)
            setMemoText(M_Parameters, t->preSetParameters());
        arrangeControls();
    });
}

// Gives Escape the same result as the Storno button.
void TScheduledTaskForm::reject()
{
    done(mrCancel);
}

// Returns true only after OKClick has stored the new values in scheduledTask; after any other
// ending the task is unchanged.
bool TScheduledTaskForm::Execute(QWidget* owner, bool newScheduledTask, TScheduledTask* scheduledTask,
                                 TThreadedScheduledTaskList* scheduledTaskList, TTaskList* taskList)
{
    TScheduledTaskForm form(owner, newScheduledTask, scheduledTask, scheduledTaskList, taskList);
    return DialogService().execDialog(&form, mrCancel, form.ClassName()) == mrOk;
}

// The widget returns single line feeds while the stored values use pairs of carriage return and
// line feed. Together with setMemoText this brings a text with such pairs back as it was.
QString TScheduledTaskForm::memoText(const QPlainTextEdit* memo)
{
    return memo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// A text stored with single line ends comes back from memoText with pairs, even if nobody edited
// it.
void TScheduledTaskForm::setMemoText(QPlainTextEdit* memo, const QString& text)
{
    memo->setPlainText(displayText(text));
}

// Null when nothing is chosen or there is no catalogue. arrangeControls then disables what depends
// on a task, and OKClick refuses.
const TTask* TScheduledTaskForm::selectedTask() const
{
    const int i = CB_Task->currentIndex();
    return taskList && i >= 0 && i < taskList->count() ? taskList->items(i) : nullptr;
}

// Fills the shared drop-down with weekdays or months; other types leave its items alone.
// arrangeControls calls this after each change, so it has to preserve the user's choice.
void TScheduledTaskForm::refillDayOrMonth(TTaskSchedulingType type)
{
    QStringList items;
    if (type == schtWeekly)
        items = weekDays();
    else if (type == schtYearly)
        items = FormatSettings().LongMonthNames;
    else
        return;
    // The choice is kept by position, because a mere click on a check box also leads here. On a
    // change from yearly to weekly, index 3 stays and April becomes Thursday, while index 9 has no
    // weekday and becomes -1.
    const int previous = CB_DayOrMonth->currentIndex();
    QSignalBlocker block(CB_DayOrMonth);
    CB_DayOrMonth->clear();
    CB_DayOrMonth->addItems(items);
    // The -1 has to be set explicitly: addItems selects the first item of an emptied box, which
    // would pass for the user's choice.
    CB_DayOrMonth->setCurrentIndex(previous >= 0 && previous < items.size() ? previous : -1);
}

// Shows the task's values. Of the schedule controls only those of the task's own type are set; the
// final arrangeControls then shows just these and hides the others.
void TScheduledTaskForm::fillControls()
{
    const TScheduledTaskValues v = scheduledTask->values();
    // Unblocked, a connected CB_Task would overwrite a new task's parameters with the preset ones.
    QSignalBlocker blockTask(CB_Task);
    QSignalBlocker blockType(CB_SchedulingType);
    E_Code->setText(v.code);
    CHB_Disabled->setChecked(v.disabled);
    // Stays -1 when the catalogue has no task with this id; the drop-down then shows no choice and
    // OKClick asks for one. With equal ids the first match counts.
    int taskIndex = -1;
    for (int i = 0; taskList && i < taskList->count(); ++i)
        if (taskList->items(i)->id() == v.taskID) {
            taskIndex = i;
            break;
        }
    CB_Task->setCurrentIndex(taskIndex);
    setMemoText(M_Parameters, v.parameters);
    CHB_ConcurentExecution->setChecked(v.concurentExecution);
    setMemoText(M_NonConcurentSchTasks, v.nonConcurentSchTasks);
    // A type outside the listed range leaves the drop-down without a choice instead of showing a
    // wrong one.
    const bool listed = v.schedulingType >= FirstListedType && v.schedulingType <= schtOnLine;
    CB_SchedulingType->setCurrentIndex(listed ? int(v.schedulingType) - FirstListedType : -1);
    // The weekdays or months must be in the drop-down before the switch below selects one of them.
    refillDayOrMonth(v.schedulingType);
    switch (v.schedulingType) {
    case schtOnce:
        DTP_Time->setTime(timeOfFraction(v.exec_time));
        DTP_DateOrTime->setDate(dateOfDays(v.exec_date));
        break;
    // Here DTP_Time holds the length of the interval, not a time of day, and the other two pickers
    // hold its start and end times. OKClick reads them back in the same roles.
    case schtInterval:
        DTP_Time->setTime(timeOfFraction(v.exec_interval));
        DTP_DateOrTime->setTime(timeOfFraction(v.exec_time));
        DTP_TimeTo->setTime(timeOfFraction(v.exec_timeTo));
        break;
    case schtDaily:
        DTP_Time->setTime(timeOfFraction(v.exec_time));
        break;
    case schtWeekly: {
        DTP_Time->setTime(timeOfFraction(v.exec_time));
        // Sunday (1) is the last item; Monday (2) the first.
        const int day = v.exec_dayOfWeek == 1 ? 6 : v.exec_dayOfWeek - 2;
        CB_DayOrMonth->setCurrentIndex(day >= 0 && day < CB_DayOrMonth->count() ? day : -1);
        break;
    }
    case schtMonthly:
    case schtYearly:
        DTP_Time->setTime(timeOfFraction(v.exec_time));
        E_DayFrom->setText(QString::number(v.exec_day_from));
        E_DayTo->setText(QString::number(v.exec_day_to));
        if (v.schedulingType == schtYearly) {
            // Months are stored from 1 and listed from 0: 12 selects item 11, and 0 becomes -1, no
            // choice.
            const int month = int(v.exec_month) - 1;
            CB_DayOrMonth->setCurrentIndex(month >= 0 && month < CB_DayOrMonth->count() ? month : -1);
        }
        break;
    default:
        break;
    }
    CHB_RepeatIfError->setChecked(v.repeatIfError);
    E_RepeatDelay->setText(QString::number(v.repeatDelay));
    E_RepeatMaxCount->setText(QString::number(v.repeatMaxCount));
    CHB_LOGSuccessfulTask->setChecked(v.LOGSuccessfulTask);
    // A value outside the enumeration shows as the first item, no message.
    CB_EMailMessageType->setCurrentIndex(
        v.EMailMessageType >= tsemtNone && v.EMailMessageType <= tsemtTaskExecuted ? int(v.EMailMessageType) : 0);
    E_EMailRecepient->setText(v.EMailMessageRecepient);
    arrangeControls();
}

// Works everything out from the controls as they stand, not from the task, so it can run after any
// change. It hides and disables but does not clear: an entry made for one type is still there when
// the user returns to it.
void TScheduledTaskForm::arrangeControls()
{
    const TTask* task = selectedTask();
    const QString caption = task ? task->parameterName() : QString();
    const bool parameters = !caption.isEmpty();
    L_Parameters->setText(parameters ? caption : NoParametersCaption);
    L_Parameters->setEnabled(parameters);
    M_Parameters->setEnabled(parameters);
    L_ParametersDescription->setText(task ? displayText(task->parameterDecription()) : QString());

    const bool concurrent = CHB_ConcurentExecution->isChecked();
    L_NonConcurentSchTasks->setEnabled(concurrent);
    M_NonConcurentSchTasks->setEnabled(concurrent);
    L_NonConcurentNote->setEnabled(concurrent);

    // Repeating needs both a task that supports it and the tick. The tick survives while the box
    // is disabled and counts again once a repeatable task is chosen.
    const bool repeatable = task && task->errRepeatingImplemented();
    const bool repeat = repeatable && CHB_RepeatIfError->isChecked();
    CHB_RepeatIfError->setEnabled(repeatable);
    for (QWidget* w : std::initializer_list<QWidget*>{L_RepeatDelay, E_RepeatDelay, L_RepeatDelayUnit,
                                                      L_RepeatMaxCount, E_RepeatMaxCount})
        w->setEnabled(repeat);

    // Everything is hidden first, so each case below names only what it shows and nothing remains
    // from the former type.
    for (QWidget* w : std::initializer_list<QWidget*>{L_Time, DTP_Time, L_DateOrTime, DTP_DateOrTime, L_TimeTo,
                                                      DTP_TimeTo, L_DayOrMonth, CB_DayOrMonth, L_DayFrom, E_DayFrom,
                                                      L_DayTo, E_DayTo})
        w->hide();
    const int index = CB_SchedulingType->currentIndex();
    // No choice becomes schtNone, which shows no schedule controls; index 0 becomes schtOnce.
    const auto type = TTaskSchedulingType(index < 0 ? schtNone : index + FirstListedType);
    refillDayOrMonth(type);
    auto showTime = [&](const QString& text) {
        L_Time->setText(text);
        L_Time->show();
        DTP_Time->show();
    };
    auto showDays = [&] {
        L_DayFrom->show();
        E_DayFrom->show();
        L_DayTo->show();
        E_DayTo->show();
    };
    switch (type) {
    case schtOnce:
        showTime(QStringLiteral("Čas spuštění"));
        L_DateOrTime->setText(QStringLiteral("Datum spuštění"));
        // The kind is set on each pass because the interval case may have left the picker showing
        // a time.
        DTP_DateOrTime->SetKind(dtkDate);
        L_DateOrTime->show();
        DTP_DateOrTime->show();
        break;
    case schtInterval:
        showTime(QStringLiteral("Interval spouštění"));
        L_DateOrTime->setText(QStringLiteral("V čase od"));
        DTP_DateOrTime->SetKind(dtkTime);
        L_DateOrTime->show();
        DTP_DateOrTime->show();
        L_TimeTo->show();
        DTP_TimeTo->show();
        break;
    case schtDaily:
        showTime(QStringLiteral("Čas spuštění"));
        break;
    case schtWeekly:
        showTime(QStringLiteral("Čas spuštění"));
        L_DayOrMonth->setText(QStringLiteral("Den v týdnu"));
        L_DayOrMonth->show();
        CB_DayOrMonth->show();
        break;
    case schtMonthly:
        showTime(QStringLiteral("Čas spuštění"));
        showDays();
        break;
    case schtYearly:
        showTime(QStringLiteral("Čas spuštění"));
        showDays();
        L_DayOrMonth->setText(QStringLiteral("Měsíc"));
        L_DayOrMonth->show();
        CB_DayOrMonth->show();
        break;
    // schtOnLine and a missing choice have nothing to set, so the group stays empty.
    default:
        break;
    }
}

// Returns void so that OKClick can report and leave in one statement, with the form still open.
// The focus is set after the message, so that the user ends up at the control to correct.
void TScheduledTaskForm::refuse(const QString& message, QWidget* control)
{
    ErrorMsg(message);
    if (control)
        control->setFocus();
}

// Serves both the OK button and F12. Schedule values that the chosen type does not use keep what
// the task held: a weekly task changed to daily still carries its exec_dayOfWeek.
void TScheduledTaskForm::OKClick()
{
    // Checked and written into a copy: a refusal halfway leaves the task as it was.
    TScheduledTaskValues v = scheduledTask->values();
    const QString code = E_Code->text();
    // An existing task is left out of this check, since it would find its own code in the list.
    if (newScheduledTask && scheduledTaskList && scheduledTaskList->indexOfCode(code) >= 0)
        return refuse(Format(QStringLiteral("Plánovaná úloha k kódem \"%s\" již existuje!"), {code}), E_Code);
    const TTask* task = selectedTask();
    if (!task)
        return refuse(QStringLiteral("Není zvolena žádná úloha!"), CB_Task);
    if (code.trimmed().isEmpty())
        return refuse(QStringLiteral("Kód plánované úlohy musí být zadán!"), E_Code);
    v.code = code;
    v.disabled = CHB_Disabled->isChecked();
    v.taskID = task->id();
    v.parameters = memoText(M_Parameters);
    v.concurentExecution = CHB_ConcurentExecution->isChecked();
    v.nonConcurentSchTasks = memoText(M_NonConcurentSchTasks);
    const int typeIndex = CB_SchedulingType->currentIndex();
    if (typeIndex < 0)
        return refuse(QStringLiteral("Typ plánování úlohy musí být zadán!"), CB_SchedulingType);
    v.schedulingType = TTaskSchedulingType(typeIndex + FirstListedType);
    // Gives 0 for an empty field, for text that is no number and for a day outside 1 to last, so 0
    // can stand for a refusal. With last at 30, the text 31 gives 0.
    auto dayField = [](QLineEdit* field, int last) {
        const int day = StrToIntDef(field->text().trimmed(), 0);
        return day >= 1 && day <= last ? day : 0;
    };
    switch (v.schedulingType) {
    case schtOnce:
        v.exec_time = fractionOfTime(DTP_Time->time());
        v.exec_date = daysOfDate(DTP_DateOrTime->date());
        break;
    case schtInterval:
        v.exec_interval = fractionOfTime(DTP_Time->time());
        // Comparing with exactly 0 is sound here: the value is whole seconds divided by 86400, and
        // only 00:00:00 gives 0.
        if (v.exec_interval == 0)
            return refuse(QStringLiteral("Interval nesmí být nulový!"), DTP_Time);
        v.exec_time = fractionOfTime(DTP_DateOrTime->time());
        v.exec_timeTo = fractionOfTime(DTP_TimeTo->time());
        // Equal times pass. A span over midnight, such as 22:00 to 06:00, is refused because 0.25
        // is less than 0.9167.
        if (v.exec_timeTo < v.exec_time)
            return refuse(QStringLiteral("Časy od - do mají převrácené pořadí!"), DTP_TimeTo);
        break;
    case schtDaily:
        v.exec_time = fractionOfTime(DTP_Time->time());
        break;
    case schtWeekly: {
        v.exec_time = fractionOfTime(DTP_Time->time());
        const int day = CB_DayOrMonth->currentIndex();
        if (day < 0)
            return refuse(QStringLiteral("Není zadán den v týdnu!"), CB_DayOrMonth);
        // Sunday is last in the list but 1 in the stored value: Monday, index 0, gives 2;
        // Saturday, index 5, gives 7; Sunday, index 6, gives 1.
        v.exec_dayOfWeek = day == 6 ? 1 : day + 2;
        break;
    }
    case schtMonthly:
    case schtYearly: {
        v.exec_time = fractionOfTime(DTP_Time->time());
        // A monthly task has no particular month, so any day up to 31 is accepted; a yearly one
        // narrows this to its month.
        int last = 31;
        if (v.schedulingType == schtYearly) {
            const int month = CB_DayOrMonth->currentIndex();
            if (month < 0)
                return refuse(QStringLiteral("Není zadaný měsíc!"), CB_DayOrMonth);
            // The list starts at 0 and the stored month at 1, so January, index 0, is stored as 1.
            v.exec_month = quint16(month + 1);
            // The days of the month in a leap year: 29 February is a valid yearly day.
            last = QDate(2000, month + 1, 1).daysInMonth();
        }
        const int from = dayField(E_DayFrom, last);
        if (from == 0)
            return refuse(QStringLiteral("Chybně zadaný den v měsíci!"), E_DayFrom);
        v.exec_day_from = quint16(from);
        const int to = dayField(E_DayTo, last);
        if (to == 0)
            return refuse(QStringLiteral("Chybně zadaný den v měsíci!"), E_DayTo);
        v.exec_day_to = quint16(to);
        break;
    }
    // schtOnLine reads no schedule controls.
    default:
        break;
    }
    v.repeatIfError = CHB_RepeatIfError->isChecked();
    // Read whether or not repeating is ticked. An untouched field still holds the number
    // fillControls put there and so passes.
    if (!TryStrToInt(E_RepeatDelay->text().trimmed(), v.repeatDelay))
        return refuse(QStringLiteral("Chybně zadnána prodleva před opakováním úlohy!"), E_RepeatDelay);
    if (!TryStrToInt(E_RepeatMaxCount->text().trimmed(), v.repeatMaxCount))
        return refuse(QStringLiteral("Chybně zadnán max. počet opakování úlohy!"), E_RepeatMaxCount);
    v.LOGSuccessfulTask = CHB_LOGSuccessfulTask->isChecked();
    // The index is -1 when nothing is chosen; this turns it into 0, the first item.
    v.EMailMessageType = TTSEMailMessagetype(std::max(CB_EMailMessageType->currentIndex(), 0));
    v.EMailMessageRecepient = E_EMailRecepient->text();
    // The only place where the task changes. It comes before done, so that the caller of Execute
    // finds the new values when it gets true.
    scheduledTask->setValues(v);
    done(mrOk);
}
