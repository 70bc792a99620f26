#pragma once

#include "admin/DatabaseUsersEditorForm.h"
#include "platform/data/DataTypes.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class TADOConnection;
class TCustomADODataSet;
class TDBStructure;
class TGConfigurationContainer;
class TSecurity;

// ---- what each list row and tree node of the rights pages carries

// One table or one column of the database rights.
struct TDBRightsInfo {
    TDBRightsInfo(const QString& _name, const QString& _displayLabel)
        : name(_name)
        , displayLabel(_displayLabel)
    {
    }
    QString name;
    QString displayLabel;
    TGConfigurationContainer* ccf = nullptr; // the table's or column's node, not owned
    bool rightRead = false, rightWrite = false, rightInsert = false, rightDelete = false;
    TFieldType fieldType = ftUnknown;
    QString fieldRestriction;
    int fieldRestrictionType = 0;
};

struct TReportManagerRightInfo {
    int managerNumber = 0;
    TGConfigurationContainer* ccf = nullptr;
};

struct TRMCategoryRightInfo {
    QString name, title, ownerName;
    bool fixed = false;
    TGConfigurationContainer* ccf = nullptr;
    // The Boolean "Visible" of the category's node; raises while no node is mapped.
    bool visible() const;
    void setVisible(bool value);
};

struct TRMReportRightInfo {
    QString name, title, ownerName;
    bool fixed = false;
    QString typeCode = QStringLiteral("DESIGNED");
    TGConfigurationContainer* ccf = nullptr; // the category's ReportRightList
    bool visible() const;
    void setVisible(bool value);
};

// A column of these types can carry a row restriction; memo, BLOB and byte
// columns cannot.
bool IsRestrictableFieldType(TFieldType type);

// Writes the container into the row's BLOB column when it differs from what
// is stored there: edit, store, post. A failure cancels the row's edits and
// raises.
void StoreRightsContainer(TCustomADODataSet* row, const QString& column, const TGConfigurationContainer* ccf);
// The container of the row's BLOB column; NULL or empty is an empty one.
void LoadRightsContainer(TCustomADODataSet* row, const QString& column, TGConfigurationContainer* ccf);


// ---- the four pages that both editors hold, over the row the editor supplies

// "Custom rights": one checkable line per registered custom right.
class TCustomRightsPage : public QWidget {
    Q_OBJECT
public:
    TCustomRightsPage(TSecurity* security, QWidget* parent = nullptr);
    ~TCustomRightsPage() override;
    QListWidget* CLB_CustomRights = nullptr;
    TGConfigurationContainer* rights() const { return m_ccf.get(); }
    void loadCustomRights(TCustomADODataSet* row);
    // The same from a container (a copy is kept).
    void loadCustomRightsFrom(const TGConfigurationContainer* ccf);
    // A failure shows its error and the page stays usable; false then.
    bool storeCustomRights(TCustomADODataSet* row);
    void setReadOnly(bool readOnly);

private:
    TSecurity* m_security;
    std::unique_ptr<TGConfigurationContainer> m_ccf;
};

// The main menu's items, visible or hidden to the row.
class TMenuRightsPage : public QWidget {
    Q_OBJECT
public:
    explicit TMenuRightsPage(QWidget* parent = nullptr);
    ~TMenuRightsPage() override;
    QTreeWidget* TV_Menu = nullptr;
    TGConfigurationContainer* rights() const { return m_ccf.get(); }
    // The element name of a leaf: what the menu walk of the security reads.
    static QString elementName(const QTreeWidgetItem* node);
    static bool isLeaf(const QTreeWidgetItem* node);
    static bool isShown(const QTreeWidgetItem* node);
    void buildMenuTree(QMenuBar* menu, const QStringList& invisibleMenuItems);
    void loadMenuRights(TCustomADODataSet* row);
    void loadMenuRightsFrom(const TGConfigurationContainer* ccf);
    void toggleMenuItemRight();
    void setAllMenuRights(bool value);
    void storeMenuRights(TCustomADODataSet* row);
    // A read-only tree still expands and collapses; nothing toggles.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

private:
    bool m_readOnly = false;
    void markLeaf(QTreeWidgetItem* node, bool shown);
    std::unique_ptr<TGConfigurationContainer> m_ccf;
};

// Tables and columns with their rights, the restriction panel and the comments.
class TDatabaseRightsPage : public QWidget {
    Q_OBJECT
public:
    enum TKind { UsersEditor, GroupsEditor };
    // The table-right hook of the editor: kind 0 read, 1 edit, 2 insert,
    // 3 delete; the row's name, the table, the new value.
    using TTableRightHook = std::function<void(int kind, const QString& rowName, const QString& tableName, bool value)>;

    TDatabaseRightsPage(TKind kind, TDBStructure* structure, QWidget* parent = nullptr);
    ~TDatabaseRightsPage() override;

    TKind kind;
    TDBStructure* structure;
    TTableRightHook tableRightHook;
    QString rowName; // passed to the hook

    QTreeWidget *LV_Tables = nullptr, *LV_Fields = nullptr;
    QWidget* P_Restriction = nullptr;
    QLabel *L_FieldTitle = nullptr, *L_Restriction = nullptr, *L_TableComment = nullptr, *L_FieldComment = nullptr;
    QLineEdit* E_Restriction = nullptr;
    QRadioButton *RB_Merge = nullptr, *RB_OnlyUser = nullptr, *RB_NoRestriction = nullptr;
    QCheckBox* CB_NoRestriction = nullptr;

    TGConfigurationContainer* rights() const { return m_ccf.get(); }
    TDBRightsInfo* tableInfo(int row) const;
    TDBRightsInfo* fieldInfo(int row) const;
    TDBRightsInfo* selectedTable() const;
    TDBRightsInfo* selectedField() const;
    // The mark texts a row shows: "R" read ("r!" restricted read, "!" a
    // restricted table without read), "E", "I", "D"; a column's "1", "2" or "!".
    static QString tableMarks(const TDBRightsInfo& info);
    static QString fieldMarks(const TDBRightsInfo& info);

    void loadTableList();
    void loadFieldList();
    void loadTableRights(TCustomADODataSet* row);
    void loadTableRightsFrom(const TGConfigurationContainer* ccf);
    void loadFieldRights();
    void toggleTableRight(int kind);
    void toggleFieldRight(int kind);
    void setAllDatabaseRights(bool value);
    void showFieldRestriction();
    void commitFieldRestriction();
    void storeDatabaseRights(TCustomADODataSet* row);
    // The comments kept in the public BLOB variable "DBObjectsDescriptions".
    void loadDescriptions(TADOConnection* connection, const QString& applicationID);
    void setReadOnly(bool readOnly);

private:
    void refreshTableRow(int row);
    void refreshFieldRow(int row);
    void showComments();
    int restrictionTypeChoice() const;
    std::unique_ptr<TGConfigurationContainer> m_ccf;
    std::unique_ptr<TGConfigurationContainer> m_descriptions;
    std::vector<std::unique_ptr<TDBRightsInfo>> m_tables, m_fields;
    bool m_readOnly = false;
    bool m_showing = false;
};

// The report managers' categories and reports, checked when visible.
class TReportRightsPage : public QWidget {
    Q_OBJECT
public:
    explicit TReportRightsPage(QWidget* parent = nullptr);
    ~TReportRightsPage() override;
    QTreeWidget* TV_Reports = nullptr;
    TGConfigurationContainer* rights() const { return m_ccf.get(); }
    void loadReportManagerStructure(TADOConnection* connection, const QString& applicationID);
    void loadReportRights(TCustomADODataSet* row);
    void loadReportRightsFrom(const TGConfigurationContainer* ccf);
    void toggleReportRight();
    void setAllReportRights(bool value);
    void storeReportRights(TCustomADODataSet* row);
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

private:
    bool m_readOnly = false;
    void mapRights();
    std::unique_ptr<TGConfigurationContainer> m_ccf;
};
