#pragma once

#include "scheduler/model/SCH_ScheduledTask.h"

#include "foundation/ui/AbstractForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDateTimePicker;
class TTask;
class TTaskList;
class TThreadedScheduledTaskList;

// One scheduled task of the editor, edited modally. OK checks the values and
// then puts them into the task all at once; a refused check or Storno leaves
// the task as it was.
class TScheduledTaskForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TScheduledTaskForm")
public:
    TScheduledTaskForm(QWidget* AOwner, bool newScheduledTask, TScheduledTask* scheduledTask,
                       TThreadedScheduledTaskList* scheduledTaskList, TTaskList* taskList);

    // Shows the form modally; true after OK.
    static bool Execute(QWidget* owner, bool newScheduledTask, TScheduledTask* scheduledTask,
                        TThreadedScheduledTaskList* scheduledTaskList, TTaskList* taskList);

    TTaskList* taskList;
    TThreadedScheduledTaskList* scheduledTaskList;
    TScheduledTask* scheduledTask;
    bool newScheduledTask;

    QLabel* L_Task = nullptr;
    QComboBox* CB_Task = nullptr;
    QLabel* L_Code = nullptr;
    QLineEdit* E_Code = nullptr;
    QCheckBox* CHB_Disabled = nullptr;
    QLabel* L_SchedulingType = nullptr;
    QComboBox* CB_SchedulingType = nullptr;
    QGroupBox* GB_Schedule = nullptr;
    QLabel* L_Time = nullptr;
    TDateTimePicker* DTP_Time = nullptr;
    QLabel* L_DateOrTime = nullptr;
    TDateTimePicker* DTP_DateOrTime = nullptr; // a date picker or a time picker, by type
    QLabel* L_TimeTo = nullptr;
    TDateTimePicker* DTP_TimeTo = nullptr;
    QLabel* L_DayOrMonth = nullptr;
    QComboBox* CB_DayOrMonth = nullptr;
    QLabel* L_DayFrom = nullptr;
    QLineEdit* E_DayFrom = nullptr;
    QLabel* L_DayTo = nullptr;
    QLineEdit* E_DayTo = nullptr;
    QLabel* L_Parameters = nullptr;
    QPlainTextEdit* M_Parameters = nullptr;
    QLabel* L_ParametersDescriptionTitle = nullptr;
    QLabel* L_ParametersDescription = nullptr;
    QCheckBox* CHB_ConcurentExecution = nullptr;
    QLabel* L_NonConcurentSchTasks = nullptr;
    QPlainTextEdit* M_NonConcurentSchTasks = nullptr;
    QLabel* L_NonConcurentNote = nullptr;
    QCheckBox* CHB_RepeatIfError = nullptr;
    QLabel* L_RepeatDelay = nullptr;
    QLineEdit* E_RepeatDelay = nullptr;
    QLabel* L_RepeatDelayUnit = nullptr;
    QLabel* L_RepeatMaxCount = nullptr;
    QLineEdit* E_RepeatMaxCount = nullptr;
    QCheckBox* CHB_LOGSuccessfulTask = nullptr;
    QGroupBox* GB_EMail = nullptr;
    QComboBox* CB_EMailMessageType = nullptr;
    QLabel* L_EMailRecepient = nullptr;
    QLineEdit* E_EMailRecepient = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;

    // The memo's text with CR LF between lines, as stored schedules carry it.
    static QString memoText(const QPlainTextEdit* memo);
    // A stored text into a memo: CR LF and a lone CR or LF each end a line.
    static void setMemoText(QPlainTextEdit* memo, const QString& text);

    void fillControls();
    void arrangeControls();
    // Checks the values; on success puts them into the task and closes with OK.
    void OKClick();
    // Esc and the window's close button: Storno.
    void reject() override;

private:
    const TTask* selectedTask() const;
    void refillDayOrMonth(TTaskSchedulingType type);
    // The failure's message, with the focus on the control in question.
    void refuse(const QString& message, QWidget* control);
};
