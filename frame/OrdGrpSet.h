#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AbstractForm.h"
#include "frame/NamedSettings.h"

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>

class QAction;
class QLabel;
class QToolButton;
class TCustomADODataSet;
class TField;

// The named orderings (or groupings) of one list, kept in a settings
// container: one child container per setting holding its order field list
// ("Osoba.Prijmeni,Osoba.Jmeno desc", the text that goes after ORDER BY),
// and the name of the current one in "CurrentOrderSetting".
class TOrderAndGroupingSettings {
public:
    TOrderAndGroupingSettings(TGConfigurationContainer* _ccf, TCustomADODataSet* _dataSet);
    virtual ~TOrderAndGroupingSettings();

    // The index of the current setting in the list, -1 when none is current.
    int getListOfSettings(QStringList& list) const;
    bool settingExists(const QString& nameOfSetting) const;
    TGConfigurationContainer* createSetting(const QString& nameOfSetting);
    // A name that is taken (or empty) gets "_1", "_2", ... until it is free.
    TGConfigurationContainer* createNewSetting(QString& nameOfSetting);
    void createDefaultListOfSettings(int maxCountOfNewCreatedSettings);
    QString getCurrentSetting() const;
    TGConfigurationContainer* getCurrentSettingCCF() const;
    TGConfigurationContainer* setCurrentSetting(const QString& nameOfSetting);
    TGConfigurationContainer* renameCurrentSetting(const QString& newNameOfSetting);
    TGConfigurationContainer* deletetSetting(const QString& nameOfSetting);
    void storeOrderSettingToCCF(const QString& nameOfOrderSetting, const QString& orderFieldsList);
    void loadOrderSettingFromCCF(const QString& nameOfOrderSetting, QString& orderFieldsList) const;

    // ---- order field lists
    static QString getFieldNameFromOrderFieldsListItem(const QString& item);
    static bool getDescendingOrderFromOrderFieldsListItem(const QString& item);
    static QString removeDescendingOrderFlagsFromOdrerFieldsList(const QString& list);
    static QString getOpositeOrderSettingFieldsList(const QString& list);
    QString findOrderSettingByFirstOrderField(const QString& fieldName) const;
    QString findOrderSettingByFieldsList(const QString& fieldslist) const;
    // The setting with the same fields in the opposite direction; one is
    // made (and made current) when there is none.
    QString findOpositeOrderSetting(const QString& setting);

    // A stored list goes into the text of a query: every item must be the
    // origin or the name of a field of the dataset, optionally followed by
    // "desc". False (and the first bad item) otherwise; an empty list passes.
    bool isValidOrderFieldsList(const QString& orderFieldsList, QString* badItem = nullptr) const;
    // Raises naming the bad item.
    void checkOrderFieldsList(const QString& orderFieldsList) const;

    // The dataset's field of an item: by origin, else by name; null when none.
    TField* fieldOfOrderFieldsListItem(const QString& item) const;
    // Fields offered for ordering: data and internally calculated fields,
    // neither BLOBs nor raw bytes, that the user may read.
    static bool isOrderableField(const TField* field);

    // The modal editor; true after OK.
    bool ExecuteOrderSettingsEditor(bool groupingSetting, QWidget* owner = nullptr);

    TGConfigurationContainer* ccf;
    TCustomADODataSet* dataSet;

private:
    TNamedSettings m_settings;
};

// A field list of the editor that takes drops of the editor's other lists;
// the editor decides what a drop does.
class TOrdGrpFieldListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TOrdGrpFieldListBox(QWidget* parent = nullptr);
    // The lists whose items this one accepts.
    QList<const QListWidget*> acceptedSources;
    std::function<void(QListWidget* source)> onDropFrom;
    bool acceptsDropFrom(const QObject* source) const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// Draws the descending mark at an item's left and its text 17 pixels in.
class TOrdGrpItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int DescendingRole = Qt::UserRole + 1;
    static constexpr int TextIndent = 17;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TOrderAndGroupingEditorForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TOrderAndGroupingEditorForm")
public:
    TOrderAndGroupingEditorForm(QWidget* AOwner, TOrderAndGroupingSettings* oSettings);
    ~TOrderAndGroupingEditorForm() override;

    void setGroupingMode(bool grouping);

    TOrderAndGroupingSettings* ordGrpSettings;
    QListWidget* ListBoxSettings = nullptr;
    TOrdGrpFieldListBox* ListBoxAvailableFields = nullptr;
    TOrdGrpFieldListBox* ListBoxSelectedFields = nullptr;
    QLabel* LabelSettings = nullptr;
    QLabel* LabelAvailable = nullptr;
    QLabel* LabelSelected = nullptr;

    QAction* A_New = nullptr;
    QAction* A_Rename = nullptr;
    QAction* A_Delete = nullptr;
    QAction* A_OK = nullptr;
    QAction* A_Storno = nullptr;
    QAction* A_Descending = nullptr;
    QAction* A_Insert = nullptr;
    QAction* A_InsertAll = nullptr;
    QAction* A_Remove = nullptr;
    QAction* A_RemoveAll = nullptr;
    QAction* A_First = nullptr;
    QAction* A_Previous = nullptr;
    QAction* A_Next = nullptr;
    QAction* A_Last = nullptr;

    // ---- what the actions and controls do
    void fillFieldLists();
    void storeEdits();
    void insertSelected();
    void insertAll();
    void removeSelected();
    void removeAll();
    void moveFirst();
    void movePrevious();
    void moveNext();
    void moveLast();
    void toggleDescending();
    void newSetting();
    void renameSetting();
    void deleteSetting();
    void settingClicked(int row);
    void dropOnSelected(QListWidget* source);
    void dropOnAvailable(QListWidget* source);

    // The descending mark of a selected-list item.
    static bool isDescending(const QListWidgetItem* item);
    static void setDescending(QListWidgetItem* item, bool descending);

protected:
    bool HandleEnterKey(Qt::KeyboardModifiers shift) override;
    bool HandleCtrlDKey(Qt::KeyboardModifiers shift) override;

private:
    QAction* makeAction(const QString& caption, const QString& hint, const QList<QKeySequence>& keys,
        QToolButton* button, const std::function<void()>& run);
    void fillAvailable(const QStringList& exceptLabels);
    QList<int> selectedRows(const QListWidget* list) const;
    void moveSelectedBy(int delta);
    bool askName(const QString& title, QString& name);
    QString currentSettingName() const;

    bool m_grouping = false;
};
