#pragma once

#include "foundation/ui/AbstractForm.h"

#include <QMetaClassInfo>
#include <QString>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TCustomADODataSet;
class TDBGrid;
class THierarchyListItem;
class THierarchyDragAndDropForm;

// Runs once per moved record: (data set on the record, old item, new item).
using THierarchyDragAndDropEvent
    = std::function<void(TCustomADODataSet* dataSet, THierarchyListItem* oldItem, THierarchyListItem* newItem)>;

// The dialog's class as the browser chooses it; null means no dialog and so
// no dragging onto the tree.
struct THierarchyDragAndDropFormClass {
    QString ClassName;
    std::function<THierarchyDragAndDropForm*(QWidget* owner, TCustomADODataSet* dataSet, TDBGrid* grid,
        THierarchyListItem* oldItem, THierarchyListItem* newItem)>
        create;
    explicit operator bool() const { return bool(create); }

    template <class T> static THierarchyDragAndDropFormClass of();

    // True when the dialog closed with OK.
    bool ShowDragAndDropForm(QWidget* owner, TCustomADODataSet* dataSet, TDBGrid* grid, THierarchyListItem* oldItem,
        THierarchyListItem* newItem, const THierarchyDragAndDropEvent& ProceedRecordEvent) const;
};

// "Přesun záznamů": whether to move the grid's current row or all its
// selected rows onto a tree node, with the records listed.
class THierarchyDragAndDropForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "THierarchyDragAndDropForm")
public:
    THierarchyDragAndDropForm(QWidget* owner, TCustomADODataSet* dataSet, TDBGrid* grid, THierarchyListItem* oldItem,
        THierarchyListItem* newItem);
    ~THierarchyDragAndDropForm() override;

    static bool ShowDragAndDropForm(QWidget* owner, TCustomADODataSet* dataSet, TDBGrid* grid,
        THierarchyListItem* oldItem, THierarchyListItem* newItem, const THierarchyDragAndDropEvent& ProceedRecordEvent);

    // ---- fields
    TCustomADODataSet* fDataSet = nullptr;
    TDBGrid* fGrid = nullptr;
    THierarchyListItem* fOldItem = nullptr;
    THierarchyListItem* fNewItem = nullptr;
    THierarchyDragAndDropEvent fProceedRecordEvent;

    // ---- components
    QRadioButton* RB_AllSelected = nullptr; // "Přesunout všechny vybrané záznamy"
    QRadioButton* RB_CurrentOnly = nullptr; // "Přesunout pouze aktuální záznam"
    QPlainTextEdit* RecordsMemo = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* B_Storno = nullptr;

    // ---- overridable operations
    virtual QString recordDescription(TCustomADODataSet* dataSet);
    virtual void listCurrentRecord();
    virtual void listSelectedRecords();
    virtual void fillRecordsMemo();
    virtual void proceedRecord(TCustomADODataSet* dataSet, THierarchyListItem* oldItem, THierarchyListItem* newItem);
    // Every selected row, or only the current one, which raises on failure.
    virtual void proceed(bool allSelected);

    // Before the dialog shows: the memo and the choices.
    void FormShowRecords();
    void B_OKClick();

private:
    int selectedCount() const;
};

template <class T> THierarchyDragAndDropFormClass THierarchyDragAndDropFormClass::of()
{
    const QMetaObject& mo = T::staticMetaObject;
    const int info = mo.indexOfClassInfo("ClassName");
    return { QString::fromLatin1(info >= 0 ? mo.classInfo(info).value() : mo.className()),
        [](QWidget* owner, TCustomADODataSet* dataSet, TDBGrid* grid, THierarchyListItem* oldItem,
            THierarchyListItem* newItem) -> THierarchyDragAndDropForm* {
            return new T(owner, dataSet, grid, oldItem, newItem);
        } };
}
