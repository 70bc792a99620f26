#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/ui/AbstractForm.h"

class QAction;
class QCalendarWidget;
class QLineEdit;
class QPushButton;

// A date and a time of day chosen together: the day in a month calendar,
// the time typed into an edit that reads it as leniently as the fields do.
class TDBDateTimePickerDialogForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBDateTimePickerDialogForm")
    Q_PROPERTY(double DateTimeValue READ GetDateTimeValue WRITE SetDateTimeValue)
public:
    explicit TDBDateTimePickerDialogForm(QWidget* AOwner = nullptr);

    QCalendarWidget* MonthCalendar = nullptr;
    QLineEdit* E_Time = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Cancel = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Cancel = nullptr;

    // Raises "Naplatný formát času!" for a time it cannot read.
    TDateTime GetDateTimeValue() const;
    void SetDateTimeValue(TDateTime x);

    // A time that cannot be read is shown and keeps the dialog open.
    void A_OKExecute();
    void A_CancelExecute();
    void E_TimeExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
