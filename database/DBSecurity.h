#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "platform/data/DataTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TADOConnection;
class TCustomADODataSet;
class TField;
class TADOQuery;
class TDBGrid;
class QAction;
class QWidget;
class TSecurity;

REFEKTA_DECLARE_EXCEPTION(TSecurityException, Exception)

enum TSecuritType : int { stNoSecurity = 0, stSecurityByPassword = 1, stSecurityByUsersAndRights = 2 };

class TCustomRight {
public:
    TCustomRight(const QString& _name, const QString& _title)
        : name(_name)
        , title(_title)
    {
    }
    QString name;
    QString title;
};

// What the security object needs of the structure description: the
// application, which tables are system tables, and where a dataset field
// comes from.
class ISecurityStructure {
public:
    virtual ~ISecurityStructure() = default;
    virtual QString applicationID() const = 0;
    virtual bool isSystemTable(const QString& tableName) const = 0;
    // False when the field cannot be traced to a table column.
    virtual bool getTableAndFieldNameFromField(const TField& field, QString& tableName, QString& fieldName) const = 0;
};

// What the security object needs of the public variables of the application.
class ISecurityVariables {
public:
    virtual ~ISecurityVariables() = default;
    // False when the variables are not set up in the database yet (a
    // database never restructured); a failing read raises.
    virtual bool available() const = 0;
    // The value of the variable, or defaultValue when it has none; raises
    // when the read fails.
    virtual QString value(const QString& name, const QString& defaultValue) const = 0;
};

// Public variables straight from SYS_VAR of one application.
class TSecurityTableVariables : public ISecurityVariables {
public:
    TSecurityTableVariables(TADOConnection* connection, const QString& applicationID)
        : m_connection(connection)
        , m_applicationID(applicationID)
    {
    }
    bool available() const override;
    QString value(const QString& name, const QString& defaultValue) const override;

private:
    TADOConnection* m_connection;
    QString m_applicationID;
};

// Turns the restriction texts of DBRightsCCF into row conditions and checks
// a record's values against them; the application plugs it in once for the
// process. The security object keeps the rights and the exemptions
// (administrators, system tables) and asks it for the rest.
class ISecurityRestrictionBuilder {
public:
    virtual ~ISecurityRestrictionBuilder() = default;
    virtual QString getFilterFromFieldRestrictionElement(
        const QString& filterFieldName, const QString& fieldRestrictionElement, TFieldType fieldType) const = 0;
    virtual QString getFilterFromFieldRestriction(
        const QString& filterFieldName, const QString& fieldRestriction, TFieldType fieldType) const = 0;
    virtual QString getDataSetRestrictionFilter(const TSecurity& security, const TCustomADODataSet& dataSet) const = 0;
    virtual QString getSQLRestrictionFiler(const TSecurity& security, const QString& SQLText) const = 0;
    virtual QString getTableRestrictionFilter(const TSecurity& security, const QString& tableName) const = 0;
    virtual bool checkFieldValueAccordingToRestrictionToken(const TField& field, const QString& fieldName,
        const QString& tableName, const QString& fieldRestrictionToken) const = 0;
    virtual void checkDataSetRecordValueAccordingToRestriction(
        const TSecurity& security, const TCustomADODataSet& dataSet) const = 0;
    // The SELECT text with its restrictions put in; by default the condition
    // of getSQLRestrictionFiler added to its WHERE part.
    virtual QString getSQLRestrictedText(const TSecurity& security, const QString& SQLText) const;
};

class TSecurity {
public:
    TSecurity(TADOConnection* _connection, const ISecurityStructure* _structure,
        TGConfigurationContainer* _userSettingCCF, const ISecurityVariables* _variables = nullptr);
    virtual ~TSecurity();

    TSecurity(const TSecurity&) = delete;
    TSecurity& operator=(const TSecurity&) = delete;

    virtual void storeToCCF(TGConfigurationContainer* _securityCCF) const;
    virtual void loadFromCCF(TGConfigurationContainer* _securityCCF);
    virtual void loadTypeOfSecurity();
    virtual void loadUserSettingCCFFromDatabase();
    virtual void storeUserSettingCCFToDatabase();
    virtual void loadGroupsRightsOfUser(const QString& _userName, TGConfigurationContainer* _customRightsCCF,
        TGConfigurationContainer* _menuRightsCCF, TGConfigurationContainer* _DBRightsCCF,
        TGConfigurationContainer* _RMRightsCCF);
    virtual void addCustomRight(const QString& _name, const QString& _title);
    virtual bool getCustomRight(const QString& _name) const;
    // The operations on menus, grids, controls and the login are not
    // virtual: they live in database_ui, and only programs with windows link
    // them.
    bool getRightToMenuItem(const QAction* menuItem) const;
    // An item of a menu; a menu bar or a menu of its own (the root, which
    // stays visible) goes through the overload below.
    bool adjustMenuAccordingToMenuRights(QAction* menuItem);
    bool adjustMenuAccordingToMenuRights(QWidget* menu);

    virtual bool getRightTableRead(const QString& tableName) const;
    virtual bool getRightTableEdit(const QString& tableName) const;
    virtual bool getRightTableInsert(const QString& tableName) const;
    virtual bool getRightTableDelete(const QString& tableName) const;
    virtual bool getRightDataSetRead(const TCustomADODataSet& dataSet) const;
    virtual bool getRightDataSetEdit(const TCustomADODataSet& dataSet) const;
    virtual bool getRightDataSetInsert(const TCustomADODataSet& dataSet) const;
    virtual bool getRightDataSetDelete(const TCustomADODataSet& dataSet) const;
    virtual bool getRightFieldRead(const QString& tableName, const QString& fieldName) const;
    virtual bool getRightFieldEdit(const QString& tableName, const QString& fieldName) const;
    virtual bool getRightTableFieldRead(const QString& tableName, const QString& fieldName) const;
    virtual bool getRightTableFieldEdit(const QString& tableName, const QString& fieldName) const;
    virtual bool getRightTFieldRead(const TField* field) const;
    virtual bool getRightTFieldEdit(const TField* field) const;
    bool adjustDBGridAccordingToDBRights(TDBGrid* DBGrid);
    bool adjustControlAccordingToDBRights(QWidget* control, bool& editable);

    // The columns through which a user could make himself administrator or
    // widen his own rights; generic grids and controls keep them read-only
    // for everybody but the administrator.
    virtual bool isProtectedFromUser(const QString& tableName, const QString& fieldName) const;

    virtual QString getFilterFromFieldRestriction(
        const QString& filterFieldName, const QString& fieldRestriction, TFieldType fieldType) const;
    virtual QString getFilterFromFieldRestrictionElement(
        const QString& filterFieldName, const QString& fieldRestrictionElement, TFieldType fieldType) const;
    virtual QString getFieldRestrictionString(const QString& tableName, const QString& fieldName) const;
    virtual QString getDataSetRestrictionFilter(const TCustomADODataSet& dataSet) const;
    virtual QString getSQLRestrictionFiler(const QString& SQLText) const;
    virtual QString getTableRestrictionFilter(const QString& tableName) const;
    static bool checkFieldValueAccordingToRestrictionToken(
        const TField& field, const QString& fieldName, const QString& tableName, const QString& fieldRestrictionToken);
    virtual void setQuerySQLRestrictionFilter(TADOQuery& query) const;
    virtual void setQueryMainTableRestrictionFilter(TADOQuery& query) const;
    virtual void checkDataSetRecordValueAccordingToRestriction(const TCustomADODataSet& dataSet) const;

    static void setRestrictionBuilder(std::shared_ptr<const ISecurityRestrictionBuilder> builder);
    static std::shared_ptr<const ISecurityRestrictionBuilder> restrictionBuilder();

    virtual bool getRightToCategory(int managerNumber, const QString& categoryName) const;
    virtual bool getRightToReport(int managerNumber, const QString& categoryName, const QString& reportName) const;

    // The union of one group's grants with the targets; a group never
    // revokes anything.
    static void mergeGroupRights(const TGConfigurationContainer* groupCustom, const TGConfigurationContainer* groupMenu,
        const TGConfigurationContainer* groupDB, const TGConfigurationContainer* groupRM,
        TGConfigurationContainer* _customRightsCCF, TGConfigurationContainer* _menuRightsCCF,
        TGConfigurationContainer* _DBRightsCCF, TGConfigurationContainer* _RMRightsCCF);

    TADOConnection* connection;
    const ISecurityStructure* structure;
    bool firstLogin = true;
    TSecuritType typeOfSecurity = stNoSecurity;
    bool useCurrentSystemUser = false;
    std::vector<std::unique_ptr<TCustomRight>> customRightList;
    TGConfigurationContainer* userSettingCCF;
    TGContainerPtr customRightsCCF, menuRightsCCF, DBRightsCCF, RMRightsCCF;
    QString userName;
    QString password;
    TDateTime passwordChangeTimestamp = 0.0;
    bool admin = false;
    QString userFirstName, userLastName;

    // ---- login and password policy (DBSecurityLogin.cpp; the login itself
    // with its dialogs in DBSecurityLoginUI.cpp)
    bool login(bool lookupParams);
    void storeLastLoggedUserNameToRegistry(const QString& _userName);
    QString loadLastLoggedUserNameFromRegistry();
    // Reads "PP" through the variables the security type came from.
    void loadPasswordPolicy(const ISecurityVariables& variables);
    std::shared_ptr<class TPasswordPolicyManager> passwordPolicyManager = createPasswordPolicyManager();
    static std::shared_ptr<TPasswordPolicyManager> createPasswordPolicyManager();

private:
    bool tableRight(const QString& tableName, const QString& right) const;
    bool fieldRight(const QString& tableName, const QString& fieldName, const QString& right) const;
    bool tFieldRight(const TField* field, bool edit, const char* method) const;
    QString applicationID() const;
    void openUserRow(TADOQuery& q, const QString& method, bool forUpdate) const;
    bool adjustMenuItems(const QList<QAction*>& items);
    bool adjustMenuItem(QAction* item, bool root);
    // The rights of a field shown by a control or column: its dataset field
    // when there is one, else the main table's column of that name.
    void controlFieldRights(const TCustomADODataSet& dataSet, const QString& fieldName, bool& read, bool& edit) const;
    bool protectedField(const TCustomADODataSet& dataSet, const QString& fieldName) const;
    void addRestrictionFilter(TADOQuery& query, const QString& condition) const;

    const ISecurityVariables* m_variables;
    std::unique_ptr<ISecurityVariables> m_ownVariables;
};
