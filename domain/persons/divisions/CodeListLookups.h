#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QLabel;
class QWidget;
class TCustomADODataSet;
class TDBControl;

// The look-ups of a code-list record form: F5 on a control (only while the
// control is not read-only) and a click on its label run the look-up; the
// lists of the form's combos open when the form shows and close when it
// hides, under the hourglass.
class TCodeListLookups : public QObject {
    Q_OBJECT
public:
    explicit TCodeListLookups(QObject* parent);
    ~TCodeListLookups() override;

    // The control and its label run the look-up; a null control runs
    // nothing on F5 (the label still does, when given).
    void add(QWidget* control, TDBControl* dbControl, QLabel* label, std::function<void()> lookup);
    // F5 on the control does nothing, and no key reaches another handler.
    void swallowF5(QWidget* control);
    void addList(TCustomADODataSet* list);

    void openLists();
    void closeLists();
    // The look-up of a control, as F5 runs it; false when there is none or
    // the control is read-only.
    bool runForControl(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> control;
        TDBControl* dbControl = nullptr;
        QPointer<QLabel> label;
        std::function<void()> lookup;
    };
    QList<Entry> m_entries;
    QList<QPointer<QWidget>> m_swallowed;
    QList<TCustomADODataSet*> m_lists;
};
