#pragma once

#include "database/DBDBLogDataSetManager.h"
#include "foundation/ui/AbstractForm.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;
class QLineEdit;
class QPushButton;
class TCustomADODataSet;
class TDBComboFilterManager;
class TDBEdit;
class TDBLookupControl;
class TField;

// The base of every window that edits database data: the data-change log of
// the datasets it owns, filters of look-up lists, Delete and Ctrl+D that
// respect field rights, shortcuts of a nested browser, bold captions of
// checked fast filters, and lenient date and time entry with calendar and
// date-time buttons on data-aware edits.
class TAbstractDBForm : public TAbstractForm, public IDataSetOwner {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TAbstractDBForm")
public:
    explicit TAbstractDBForm(QWidget* AOwner = nullptr);
    ~TAbstractDBForm() override;

    TDBComboFilterManager* combofiltermanager = nullptr;
    // Exists only while data-entry forms log their changes.
    std::unique_ptr<TDBLogDataSetManager> DBLogDataSetManager;

    // Steps that need the derived form whole: the data-change log of its
    // datasets. Runs once, before the form first shows, unless called earlier.
    void AfterConstruction();

    void AddFilterToCombo(TDBLookupControl* Combo, const QString& filter);
    void AddSQLFilterToCombo(TDBLookupControl* Combo, const QString& filter);

    // Check boxes and radio buttons that are checked, and the labels of such
    // controls, become bold; other controls are searched within.
    static void AdjustFastFilterControls(QWidget* _parentWinControl);
    virtual QString getDBLogSrcDescription() const;
    virtual bool getDoDBLogging() const;

    // ---- date and time entry
    virtual void setDateTimeFieldsEvents(TCustomADODataSet* dataSet);
    virtual void setDateTimeEditsEvents(QWidget* control);
    virtual void resetDateTimeFieldsEvents(TCustomADODataSet* dataSet);
    virtual void resetDateTimeEditsEvents(QWidget* control);
    virtual void DateButtonClick(QObject* Sender);
    virtual void DatePickerCloseUp(QObject* Sender);
    virtual void DateTimeButtonClick(QObject* Sender);

    // "+" or "*" is today; a text the regional settings do not read is read
    // leniently ("7", "0703", "7 3"); raises with the field named.
    static void DateFieldSetText(TField& field, const QString& text);
    static void TimeFieldSetText(TField& field, const QString& text);
    static void TimeFieldGetText(TField& field, QString& text, bool displayText);
    void addDatePickerButton(TDBEdit* edit);
    void addDateTimeDialogButton(TDBEdit* edit);
    void addDateButtonsToDBEdits(QWidget* control);

    // The nested browser (a widget of the form) that holds the given control;
    // filled by the nested browser, null until then.
    using TNestedBrowserFinder = std::function<QWidget*(QWidget* activeControl)>;
    static void SetNestedBrowserFinder(TNestedBrowserFinder finder);

    // ---- the datasets the form owns, for the data-change log
    // The form frees them with itself.
    template <class T>
    T* createDataSet(const QString& name)
    {
        auto ds = std::make_unique<T>(name);
        T* raw = ds.get();
        m_dataSets.push_back(std::move(ds));
        return raw;
    }
    std::vector<TCustomADODataSet*> ownedDataSets() const override;
    std::vector<const IDataSetOwner*> ownedComponents() const override;

protected:
    // The nested browser's actions have the key first; true when one took it.
    virtual bool IsShortCut(QKeyEvent* Message);
    bool HandleDeleteKey(Qt::KeyboardModifiers shift) override;
    bool HandleCtrlDKey(Qt::KeyboardModifiers shift) override;

    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* addEditButton(TDBEdit* edit);
    bool m_afterConstructionDone = false;
    std::vector<std::unique_ptr<TCustomADODataSet>> m_dataSets;
};

// The edit right of the logged user on a field; granted without a data module.
bool DBFormFieldEditRight(const TField* field);
