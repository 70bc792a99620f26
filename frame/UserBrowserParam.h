#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/ui/AbstractForm.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTreeWidget;
class QWidget;
class TADOConnection;

enum TUserBrowserParameterType : int {
    ubpText = 0,
    ubpDate = 1,
    ubpInteger = 2,
    ubpCheckbox = 3,
    ubpNewLine = 4,
    ubpSeparator = 5,
};

// Called whenever the user changes a parameter's control.
using TUserParameterChangeHandler = std::function<void()>;

// One parameter of a user-defined browser or quick filter: a `:name`
// reference of its SQL shown as an input control.
class TUserBrowserParameter {
public:
    explicit TUserBrowserParameter(const QString& AName);
    virtual ~TUserBrowserParameter();
    TUserBrowserParameter(const TUserBrowserParameter&) = delete;
    TUserBrowserParameter& operator=(const TUserBrowserParameter&) = delete;

    static QString GetBrowserParameterTypeName(TUserBrowserParameterType type);
    QString GetBrowserParameterTypeName() const { return GetBrowserParameterTypeName(parametertype); }

    virtual void LoadFromCcf(const QString& AName, const TGConfigurationContainer* ccf);
    virtual void LoadFromCcf(const TGConfigurationContainer* ccf, int index);
    virtual void SaveToCcf(TGConfigurationContainer* ccf) const;

    // Makes the control on the panel (none for a new line or separator) and
    // gives the caption to show before it (none for a check box).
    void CreateControlForUserParameter(QWidget* panel, const TUserParameterChangeHandler& onChange,
        const TGConfigurationContainer* storedValues, QWidget*& newControl, QString& caption);
    // Null without a control.
    QVariant GetValueFromControl() const;
    void StoreActualValueToCcf(TGConfigurationContainer* ccf) const;

    QString name;
    TUserBrowserParameterType parametertype = ubpDate;
    QString description;
    QString lookupsql;
    QPointer<QWidget> control; // owned by the panel
    int width = 0;
};

class TUserBrowserParameterList {
public:
    TUserBrowserParameterList() = default;
    virtual ~TUserBrowserParameterList();
    TUserBrowserParameterList(const TUserBrowserParameterList&) = delete;
    TUserBrowserParameterList& operator=(const TUserBrowserParameterList&) = delete;

    virtual std::unique_ptr<TUserBrowserParameter> NewParameter(const QString& name);
    virtual void LoadFromCcf(TGConfigurationContainer* ccf);
    virtual void SaveToCcf(TGConfigurationContainer* ccf) const;

    int Count() const { return int(m_items.size()); }
    TUserBrowserParameter* GetParameterItem(int index) const { return m_items.at(size_t(index)).get(); }
    int FindParameterIndex(const QString& name) const;
    int AddParameter(const QString& name);
    // The names the SQL refers to as `:name`, in order, joined by ";".
    static QString GetParametersFromSQL(const QString& SQL);
    void AddParametersFromSQL(const QString& SQL);
    void RemoveParameter(int index);
    void RemoveUnusedParameters(const QString& SQL);
    bool MoveParameterUp(int index);
    bool MoveParameterDown(int index);

    void CreateControlsForUserParameters(
        QWidget* panel, const TUserParameterChangeHandler& onChange, const TGConfigurationContainer* storedValues);
    static void DeleteControlsFromPanel(QWidget* panel);
    void StoreActualParameterValuesToCcf(TGConfigurationContainer* ccf) const;

    // The SQL with the controls' values and the data module's variables in
    // place of its references. A name that is neither raises.
    QString GetSQLWithParameterValues(TADOConnection* connection, const QString& SQL) const;

    void LoadParametersToListView(QTreeWidget* listView) const;
    static void LoadAppParametersToListView(QTreeWidget* listView);
    // The same from a given container of variables.
    static void LoadAppParametersToListView(QTreeWidget* listView, const TGConfigurationContainer* variables);

private:
    std::vector<std::unique_ptr<TUserBrowserParameter>> m_items;
};

// How LoadBrowserDefinitions came by its (possibly empty) definitions.
enum class TBrowserDefinitionsStatus { Loaded, Missing, Failed };

// Class operations over one definition container.
class TUserBrowserDefinition {
public:
    static QString GetSQL(const TGConfigurationContainer* definition);
    static void SetSQL(TGConfigurationContainer* definition, const QString& text);
    static QString GetCaption(const TGConfigurationContainer* definition);
    static void SetCaption(TGConfigurationContainer* definition, const QString& text);
    static bool GetReadOnly(const TGConfigurationContainer* definition);
    static void SetReadOnly(TGConfigurationContainer* definition, bool flag);
    static bool GetCheckDBRights(const TGConfigurationContainer* definition);
    static void SetCheckDBRights(TGConfigurationContainer* definition, bool flag);
    static bool MoveBrowser(TGConfigurationContainer* definitions, int index, int newindex);

    // The definitions of the main data module's database; empty when the
    // variable is missing, the connection closed or the stored container
    // unreadable, which status tells apart.
    static TGContainerPtr LoadBrowserDefinitions(TBrowserDefinitionsStatus* status = nullptr);
    static TGContainerPtr LoadBrowserDefinitions(
        TADOConnection* connection, const QString& applicationID, TBrowserDefinitionsStatus* status = nullptr);
    static void StoreBrowserDefinitions(const TGConfigurationContainer* definitions);
    // Both raise, storing nothing, when the user may not store the set
    // (CheckDefinitionsRights against the definitions stored now).
    static void StoreBrowserDefinitions(
        TADOConnection* connection, const QString& applicationID, const TGConfigurationContainer* definitions);

    // Whether the logged-in user may store lists that skip the database
    // rights: the security object's administrator flag; nobody without a
    // data module.
    static bool UserIsAdministrator();
    // Raises unless the logged-in user may store `edited` over `stored`: a
    // list with CheckDBRights off runs its SQL past the user's column rights
    // and row restriction, so only an administrator may add one or change
    // its SQL, parameters, ReadOnly or the flag. Other changes are anyone's.
    static void CheckDefinitionsRights(const TGConfigurationContainer* stored, const TGConfigurationContainer* edited);
    // Raises unless a loaded definition may come in for this user.
    static void CheckLoadedDefinitionRights(const TGConfigurationContainer* definition, const QString& fileName);
    // Raises for a code that cannot name a list: empty, or holding a path
    // separator of the settings ('/', '\', '|'), since the code names both
    // the definition's container and its .brw file.
    static void CheckCode(const QString& code);
};

// The parameter dialog.
class TUserBrowserParameterForm : public TAbstractForm {
    Q_OBJECT
    Q_CLASSINFO("ClassName", "TUserBrowserParameterForm")
public:
    TUserBrowserParameterForm(QWidget* AOwner, const QString& BrowserName, TUserBrowserParameter* AParameter);

    static bool Execute(QWidget* AOwner, const QString& BrowserName, TUserBrowserParameter* AParameter);

    // Writes the dialog back into the parameter; false, writing nothing, when
    // the entry is refused (the message is shown).
    bool Accept();
    void TypeChanged();

    TUserBrowserParameter* parameter;
    QLabel* BrowserNameLabel = nullptr;
    QLineEdit* CodeEdit = nullptr;
    QComboBox* TypeCombo = nullptr;
    QLineEdit* CaptionEdit = nullptr;
    QSpinBox* WidthSpin = nullptr;
    QPlainTextEdit* SQLMemo = nullptr;
};
