#pragma once

#include "platform/data/DataSet.h"
#include "platform/ui/DataLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class QButtonGroup;
class QStandardItemModel;

// What every data-aware control offers: the data source and field it shows,
// and its own read-only setting. A control shows its field of the current
// record; typing or choosing puts the dataset into edit state; a read-only
// field or a dataset that cannot be changed makes the control read-only.
class TDBControl {
public:
    TDBControl();
    virtual ~TDBControl();
    TDBControl(const TDBControl&) = delete;
    TDBControl& operator=(const TDBControl&) = delete;

    TDataSource* DataSource() const { return m_link.DataSource(); }
    void setDataSource(TDataSource* source);
    QString DataField() const { return m_link.FieldName; }
    void setDataField(const QString& name);
    TField* Field() const { return m_link.Field(); }
    TCustomADODataSet* DataSet() const { return m_link.DataSet(); }

    bool ReadOnly() const { return m_link.ReadOnly; }
    virtual void setReadOnly(bool readOnly);
    // Whether the user may change the value now (the dataset may be browsing).
    bool CanModify() const { return m_link.CanModify(); }
    // Writes a value the user has typed but the control has not yet written;
    // raises when the field refuses it.
    virtual void UpdateRecord() { }
    bool Modified() const { return m_modified; }

protected:
    // The field's value of the current record into the control.
    virtual void loadFromField() = 0;
    // Lets the control show whether it can be changed.
    virtual void applyReadOnly() { }

    // Starts the edit of the dataset for a user's change; false (the change
    // must be undone) when the dataset cannot be edited. Errors are shown.
    bool beginEdit();
    // Writes through fn with the control's own notifications held back.
    void writeField(const std::function<void()>& fn);
    // A change by the user: the first one starts the edit (or is undone).
    void userChanged();
    // Writes the typed text when there is a change pending.
    void writePendingText(const QString& text);
    // Leaving the control writes the pending change; a refused one is shown
    // and the focus comes back. False when refused.
    bool commitOnExit();
    // For user events that must not let an exception reach the event loop.
    void guarded(const std::function<void()>& fn);
    QWidget* widget();

    TFieldDataLink m_link;
    bool m_modified = false;
    int m_quiet = 0; // notifications caused by the control itself

private:
    // The grid shows the controls of its panel on each record in turn.
    friend class TDBCtrlGrid;
    void refresh();
};

// Converts an edit mask of the form "mask;save literals;blank" (0 required
// digit, 9 optional digit, L/l letter, A/a letter or digit, C/c any character,
// # digit or sign, > upper, < lower, <> no case, \ literal, : and / the
// regional separators) to Qt's input mask. saveLiterals tells whether the
// stored text keeps the mask's literal characters.
QString EditMaskToInputMask(const QString& editMask, bool* saveLiterals = nullptr);

class TDBEdit : public QLineEdit, public TDBControl {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBEdit")
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(QString EditMask READ EditMask WRITE setEditMask)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    QString EditMask() const { return m_editMask; }
    void setEditMask(const QString& mask);
    void setReadOnly(bool readOnly) override;
    void UpdateRecord() override;
    // The text as it goes into the field (without the mask's literals when
    // the mask says so).
    QString fieldText() const;

protected:
    void loadFromField() override;
    void applyReadOnly() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_editMask;
    bool m_saveLiterals = true;
};

class TDBMemo : public QPlainTextEdit, public TDBControl {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBMemo")
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    ~TDBMemo() override;
    void setReadOnly(bool readOnly) override;
    void UpdateRecord() override;

protected:
    void loadFromField() override;
    void applyReadOnly() override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void onTextChanged();
    bool m_loading = false;
};

class TDBCheckBox : public QCheckBox, public TDBControl {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBCheckBox")
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(QString ValueChecked READ ValueChecked WRITE setValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ ValueUnchecked WRITE setValueUnchecked)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);
    ~TDBCheckBox() override;

    // Several accepted texts may be separated by ';'; the first is written.
    QString ValueChecked() const { return m_valueChecked; }
    void setValueChecked(const QString& value);
    QString ValueUnchecked() const { return m_valueUnchecked; }
    void setValueUnchecked(const QString& value);

protected:
    void loadFromField() override;
    void applyReadOnly() override;
    void nextCheckState() override;

private:
    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
};

class TDBComboBox : public QComboBox, public TDBControl {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBComboBox")
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    // csDropDown lets the user type; csDropDownList only chooses.
    enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

    explicit TDBComboBox(QWidget* parent = nullptr);
    ~TDBComboBox() override;

    QStringList Items() const;
    void setItems(const QStringList& items);
    TComboBoxStyle Style() const { return m_style; }
    void setStyle(TComboBoxStyle style);
    bool DroppedDown() const { return m_droppedDown; }
    void UpdateRecord() override;

    void showPopup() override;
    void hidePopup() override;

protected:
    void loadFromField() override;
    void applyReadOnly() override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void onActivated(int index);
    void connectEdit();

    QPointer<QLineEdit> m_edit;
    TComboBoxStyle m_style = csDropDown;
    bool m_droppedDown = false;
};

// A list of the records of another dataset (the list source), showing its
// list fields and writing the chosen record's key into the data field. A
// look-up field as the data field brings its own list and key fields and
// gets the key written into its key fields.
class TDBLookupControl : public QComboBox, public TDBControl {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBLookupControl")
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(QString KeyField READ KeyField WRITE setKeyField)
    Q_PROPERTY(QString ListField READ ListField WRITE setListField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    explicit TDBLookupControl(QWidget* parent = nullptr);
    ~TDBLookupControl() override;

    TDataSource* ListSource() const { return m_listLink.DataSource(); }
    void setListSource(TDataSource* source);
    QString KeyField() const { return m_keyField; }
    void setKeyField(const QString& names);
    // Field names separated by ';'; ListFieldIndex names the one shown in the box.
    QString ListField() const { return m_listField; }
    void setListField(const QString& names);
    int ListFieldIndex() const { return m_listFieldIndex; }
    void setListFieldIndex(int index);
    int DropDownRows() const { return m_dropDownRows; }
    void setDropDownRows(int rows);
    int DropDownWidth() const { return m_dropDownWidth; }
    void setDropDownWidth(int width) { m_dropDownWidth = width; }

    // The key of the chosen record: one value, or a list for several key fields.
    QVariant KeyValue() const { return m_keyValue; }
    void setKeyValue(const QVariant& value);
    // The shown list field's text of the chosen record.
    QString Text() const;
    bool ListVisible() const { return m_droppedDown; }
    // The record of the list at that row becomes the choice, as a user's choice.
    void SelectRow(int row);
    int ListCount();
    void CloseUp(bool accept);

    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    void DropDown();
    void CloseUpSignal();
    void Click();

protected:
    void loadFromField() override;
    void applyReadOnly() override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TCustomADODataSet* listDataSet() const;
    TField* lookupField() const; // the data field when it is a look-up field
    QString effectiveKeyField() const;
    QString effectiveListField() const;
    void reloadList();
    void showKey();
    int rowOfKey(const QVariant& key);
    void selectKey(const QVariant& key);

    TDataLink m_listLink;
    QStandardItemModel* m_list;
    QString m_keyField;
    QString m_listField;
    int m_listFieldIndex = 0;
    int m_dropDownRows = 7;
    int m_dropDownWidth = 0;
    QVariant m_keyValue;
    bool m_listDirty = true;
    QString m_listSignature; // what the list was read from
    bool m_droppedDown = false;
    bool m_accepting = false;
    // The row under the cursor when the list last closed, and its key.
    int m_closedRow = -1;
    QVariant m_closedKey;
};

class TDBLookupComboBox : public TDBLookupControl {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBLookupComboBox")
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
};

class TDBText : public QLabel, public TDBControl {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBText")
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
public:
    explicit TDBText(QWidget* parent = nullptr);
    ~TDBText() override;

protected:
    void loadFromField() override;
};

// A picture from a BLOB field (any format Qt reads).
class TDBImage : public QLabel, public TDBControl {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBImage")
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
public:
    explicit TDBImage(QWidget* parent = nullptr);
    ~TDBImage() override;
    bool Stretch() const { return hasScaledContents(); }
    void setStretch(bool stretch) { setScaledContents(stretch); }
    // Puts the picture's bytes into the field (the dataset goes into edit state).
    bool LoadPicture(const QByteArray& bytes);
    const QImage& Picture() const { return m_picture; }

protected:
    void loadFromField() override;

private:
    QImage m_picture;
};

class TDBRadioGroup : public QGroupBox, public TDBControl {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TDBRadioGroup")
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)
    Q_PROPERTY(QStringList Items READ Items WRITE setItems)
    Q_PROPERTY(QStringList Values READ Values WRITE setValues)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
public:
    explicit TDBRadioGroup(QWidget* parent = nullptr);
    ~TDBRadioGroup() override;

    QStringList Items() const { return m_items; }
    void setItems(const QStringList& items);
    // The value written for each item; an item without one writes its caption.
    QStringList Values() const { return m_values; }
    void setValues(const QStringList& values);
    int Columns() const { return m_columns; }
    void setColumns(int columns);
    int ItemIndex() const;
    QString Value() const;

protected:
    void loadFromField() override;
    void applyReadOnly() override;

private:
    void rebuild();
    void onClicked(int index);
    QString valueOf(int index) const;

    QStringList m_items;
    QStringList m_values;
    int m_columns = 1;
    QButtonGroup* m_group;
};

// The data-aware control behind a widget, or null.
TDBControl* DBControlOf(QWidget* widget);
