/*
 * Joins a day from a calendar and a typed time into one TDateTime. The two widgets are the only
 * store: SetDateTimeValue spreads a value over them and GetDateTimeValue adds them up again.
 * Leaving the time edit reads the value and writes it back, which brings the typed text into the
 * standard form. OK reads it once more and closes the dialog only if that succeeds.
 */
#include "DBDateTimePickerDialog.h"

#include "DateTimeEntry.h"

#include "foundation/Exceptions.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ui/GMessags.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QCalendarWidget>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

TDBDateTimePickerDialogForm::TDBDateTimePickerDialogForm(QWidget* AOwner)
    : TAbstractForm(AOwner)
{
    setWindowTitle(QStringLiteral("Datum čas"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(166, 235);

    MonthCalendar = new QCalendarWidget(this);
    MonthCalendar->setObjectName(QStringLiteral("MonthCalendar"));
    MonthCalendar->setGeometry(0, 0, 166, 160);
    MonthCalendar->setGridVisible(false);
    MonthCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);

    E_Time = new QLineEdit(this);
    E_Time->setObjectName(QStringLiteral("E_Time"));
    E_Time->setGeometry(8, 168, 150, 22);
    // Lets eventFilter see the edit lose the focus, which is what runs E_TimeExit.
    E_Time->installEventFilter(this);

    A_OK = new QAction(QStringLiteral("&OK"), this);
    A_OK->setObjectName(QStringLiteral("A_OK"));
    A_OK->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_F12)});
    A_OK->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(A_OK, &QAction::triggered, this, &TDBDateTimePickerDialogForm::A_OKExecute);
    addAction(A_OK);
    A_Cancel = new QAction(QStringLiteral("&Storno"), this);
    A_Cancel->setObjectName(QStringLiteral("A_Cancel"));
    A_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    A_Cancel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(A_Cancel, &QAction::triggered, this, &TDBDateTimePickerDialogForm::A_CancelExecute);
    addAction(A_Cancel);

    B_OK = new QPushButton(A_OK->text(), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setGeometry(4, 200, 77, 27);
    // Leaves the Return key to the shortcut of A_OK instead of a default button.
    B_OK->setAutoDefault(false);
    // A click must not first leave the time edit, which would show the same
    // error a second time.
    B_OK->setFocusPolicy(Qt::NoFocus);
    connect(B_OK, &QPushButton::clicked, A_OK, &QAction::trigger);
    B_Cancel = new QPushButton(A_Cancel->text(), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setGeometry(85, 200, 77, 27);
    B_Cancel->setAutoDefault(false);
    B_Cancel->setFocusPolicy(Qt::NoFocus);
    connect(B_Cancel, &QPushButton::clicked, A_Cancel, &QAction::trigger);
}

void TDBDateTimePickerDialogForm::SetDateTimeValue(TDateTime x)
{
    MonthCalendar->setSelectedDate(DateOf(x));
    const QTime t = TimeOf(x);
    // Midnight is written as a fixed "0:00"; other times use the regional short form.
    E_Time->setText(t.msecsSinceStartOfDay() == 0 ? QStringLiteral("0:00") : ShortTimeText(x));
}

TDateTime TDBDateTimePickerDialogForm::GetDateTimeValue() const
{
    const TDateTime day = EncodeDateTime(MonthCalendar->selectedDate());
    TDateTime time = 0;
    // The strict reading comes first and the lenient one only when it fails. A text the lenient
    // reader reports as empty counts as 0, midnight.
    if (!TryStrToTime(E_Time->text(), time)) {
        try {
            bool empty = false;
            time = ReadTypedTimeLeniently(E_Time->text(), empty);
            if (empty)
                time = 0;
        } catch (const Exception&) {
            throw EConvertError(QStringLiteral("Naplatný formát času!"));
        }
    }
    // Whole days plus a fraction of a day: day 45000 and 18:00, which is 0.75, give 45000.75.
    return day + time;
}

void TDBDateTimePickerDialogForm::A_OKExecute()
{
    // The value is read only to learn whether it can be; the early return on failure skips done,
    // so the dialog stays open.
    try {
        (void)GetDateTimeValue();
    } catch (const Exception& e) {
        E_Time->setFocus();
        ShowExceptionMessage(e);
        return;
    }
    done(mrOk);
}

void TDBDateTimePickerDialogForm::A_CancelExecute()
{
    done(mrCancel);
}

void TDBDateTimePickerDialogForm::E_TimeExit()
{
    try {
        // A text that cannot be read raises before SetDateTimeValue is called, so it stays in the
        // edit for correction.
        SetDateTimeValue(GetDateTimeValue());
    } catch (const Exception& e) {
        ShowExceptionMessage(e);
    }
}

// Qt also sends FocusOut when another window is activated, so the time is re-read then too. The
// tests for visibility and mrNone ignore a focus loss once the dialog is hidden or has its result,
// where an unreadable time would otherwise bring up a message after Storno.
bool TDBDateTimePickerDialogForm::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving for the dialog's own buttons also re-reads the time: OK then
    // reads what is shown.
    if (watched == E_Time && event->type() == QEvent::FocusOut && isVisible() && result() == mrNone)
        E_TimeExit();
    // The event is passed on, not consumed, because the edit needs it for its own focus handling.
    return TAbstractForm::eventFilter(watched, event);
}
