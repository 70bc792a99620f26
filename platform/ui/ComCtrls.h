#pragma once

#include <QDateTimeEdit>

class QCalendarWidget;

enum TDateTimeKind { dtkDate, dtkTime };

// The one date or time picker of the windows. Its text, its calendar's month
// names and first day of week are those of the regional settings, so a date
// reads the same in a picker as in every other control; a window never sets
// up a date edit of its own.
class TDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDateTimePicker")

public:
    explicit TDateTimePicker(QWidget* parent = nullptr, TDateTimeKind kind = dtkDate);

    TDateTimeKind Kind() const { return m_kind; }
    // A date shows the short date with a calendar to drop down, a time the
    // long time.
    void SetKind(TDateTimeKind kind);
    // Takes the regional settings in force again (after they changed).
    void ApplyFormatSettings();

private:
    void nameMonths();

    TDateTimeKind m_kind;
    QCalendarWidget* m_calendar = nullptr;
};
