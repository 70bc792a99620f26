#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QGridLayout;
class QLabel;
class QString;
class QWidget;
class TADOQuery;
class TCustomADODataSet;
class TDataSource;
class TDBControl;
class TDBEdit;
class TDBLookupComboBox;
class TDBMemo;
struct TBrowserFormClass;

// The rows of a code-list form's grid: a label and its data control.
TDBEdit* AddCodeListEdit(QGridLayout* grid, int& row, TDataSource* source, const char* name, const QString& field,
    const QString& caption, QLabel** label = nullptr);
TDBMemo* AddCodeListMemo(
    QGridLayout* grid, int& row, TDataSource* source, const char* name, const QString& field, const QString& caption);
// A combo over a list, showing the list field of index `shown`.
TDBLookupComboBox* AddCodeListCombo(QGridLayout* grid, int& row, TDataSource* source, const char* name,
    const QString& field, const QString& caption, TDataSource* list, const QString& keyField, const QString& listFields,
    int shown, QLabel** label);
// The row "Kraj" under a district combo: a caption and the label that shows
// the district's region, returned.
QLabel* AddCodeListRegionRow(QGridLayout* grid, int& row);
// The region of the district the record's Okres names, the districts
// carrying KrajPopis and found by keyField; empty while either is closed or
// the record has no district.
QString DistrictRegionText(TCustomADODataSet* record, TCustomADODataSet& districts, const QString& keyField);
// The look-up browser over the list of a combo, with the record form, the
// chosen row's key going into the field of the dataset.
bool RunCodeListLookup(QWidget* owner, const QString& caption, TCustomADODataSet* dataSet, const QString& field,
    TADOQuery* list, const QString& keyField, const TBrowserFormClass& formClass);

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
