/*
 * Decides what the logged-in user may do with tables, fields, reports and named functions, and
 * which rows are open to them. Rights live in four configuration containers, filled from a stored
 * state or merged from the user's groups; the right queries only read them, and the admin flag
 * overrides most answers. Row restrictions are kept next to the field rights, but turning them
 * into SQL is left to a builder registered for the whole process. The security type has to be
 * loaded before custom rights are asked for, and restriction filters have to be added before a
 * query is opened.
 */
#include "database/DBSecurity.h"

#include "database/DBSQLUtils.h"
#include "database/DBSecuritySupport.h"
#include "database/DBSysConsts.h"
#include "database/DBUtils.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

#include <mutex>

namespace {

using DBSecuritySupport::crlf;
using DBSecuritySupport::granted;
using DBSecuritySupport::methodLine;

// A null parent, a parent that is no container, an absent child and a child of another kind all
// give nullptr. Calls can therefore be nested to walk down several levels, as fieldRight does with
// table and field.
const TGConfigurationContainer* subContainer(const TGConfigurationContainer* cc, const QString& name)
{
    if (!cc || !cc->isContainer())
        return nullptr;
    const TGConfigurationContainer* item = cc->currentFindElement(name);
    return item && item->isContainer() ? item : nullptr;
}

// Every True Boolean of the source becomes True in the target.
void mergeBooleans(const TGConfigurationContainer* source, TGConfigurationContainer* target)
{
    for (qint32 i = 0; i < source->currentCount(); ++i) {
        const TGConfigurationContainer* item = source->currentItems(i);
        if (item->isBoolean() && item->asBoolean())
            target->currentSetBoolean(source->currentNames(i), true, true);
    }
}

// The container must not be null. An item of another kind counts as absent and gives the default.
int intItem(const TGConfigurationContainer* cc, const QString& name, int defaultValue)
{
    const TGConfigurationContainer* item = cc->currentFindElement(name);
    return item && item->isInteger() ? item->asInteger() : defaultValue;
}

QString stringItem(const TGConfigurationContainer* cc, const QString& name)
{
    const TGConfigurationContainer* item = cc->currentFindElement(name);
    return item && item->isString() ? item->asString() : QString();
}

// An unknown type number is no reason to open everything.
TSecuritType securityTypeOf(int type)
{
    return (type == stNoSecurity || type == stSecurityByPassword) ? TSecuritType(type) : stSecurityByUsersAndRights;
}

// Item names inside the rights containers. The first two sit in a field's container beside its
// Boolean rights; the other two name the levels below a report manager and below a category.
const QString RT = QStringLiteral("__RT__");
const QString RESTRICTION = QStringLiteral("__RESTRICTION__");
const QString CATEGORIES = QStringLiteral("CategoryRightList");
const QString REPORTS = QStringLiteral("ReportRightList");

// A look-up field stands for its first key field, which is what it writes.
const TField& judgedField(const TField& field)
{
    // KeyFields may list several fields separated by semicolons: "A;B" is judged as A. If the key
    // field cannot be found, the look-up field stands for itself.
    if (field.FieldKind() == fkLookup && field.DataSet()) {
        const QString key = field.KeyFields.section(QLatin1Char(';'), 0, 0).trimmed();
        if (TField* keyField = key.isEmpty() ? nullptr : field.DataSet()->FindField(key))
            return *keyField;
    }
    return field;
}

// Guards builderInstance, which all TSecurity objects share.
std::mutex builderMutex;
std::shared_ptr<const ISecurityRestrictionBuilder> builderInstance;

} // namespace

// ---- public variables from SYS_VAR

bool TSecurityTableVariables::available() const
{
    // Lets loadTypeOfSecurity tell a database without the table from one where reading it fails.
    const QStringList tables = m_connection->GetTableNames();
    for (const QString& t : tables)
        if (t.compare(QLatin1String("SYS_VAR"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TSecurityTableVariables::value(const QString& name, const QString& defaultValue) const
{
    // Both values go in as parameters, so quotes in a name cannot change the statement.
    TADOQuery q;
    q.setConnection(m_connection);
    q.CursorLocation = clUseClient;
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
    q.SQL().Add(QStringLiteral("select Val from SYS_VAR where (applicationID = :applicationID) and (Name = :Name)"));
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = m_applicationID;
    q.Parameters().ParamByName(QStringLiteral("Name")).Value = name;
    q.Open();
    // A missing row and a NULL value both give the default, but a stored empty text is returned as
    // empty.
    if (q.IsEmpty() || q.FieldByName(QStringLiteral("Val")).IsNull())
        return defaultValue;
    return q.FieldByName(QStringLiteral("Val")).AsString().trimmed();
}

// ---- TSecurity

TSecurity::TSecurity(TADOConnection* _connection, const ISecurityStructure* _structure,
    TGConfigurationContainer* _userSettingCCF, const ISecurityVariables* _variables)
    : connection(_connection)
    , structure(_structure)
    , userSettingCCF(_userSettingCCF)
    , customRightsCCF(TGConfigurationContainer::Create())
    , menuRightsCCF(TGConfigurationContainer::Create())
    , DBRightsCCF(TGConfigurationContainer::Create())
    , RMRightsCCF(TGConfigurationContainer::Create())
    , userName(QStringLiteral("¤"))
    , m_variables(_variables)
{
    // Pairs of name and title. The name is what getCustomRight is asked for, so renaming one
    // breaks its callers; a stored grant may use either the name or the title. The titles hold
    // accented letters and have to be read as UTF-8.
    static const char* const builtIn[][2] = {
        { "Publish_Filters", "Zveřejňovat filtry" },
        { "Edit_reports_in_lists", "Vytvářet a editovat a rušit tiskové sestavy v seznamech" },
        { "Publish_reports_in_lists", "Zveřejňovat tiskové sestavy v seznamech" },
        { "Publish_export_reports", "Zveřejňovat exportní sestavy" },
        { "Create_edit_delete_report_manager_categories", "Vytvářet a editovat a rušit kategorie v manažeru sestav" },
        { "Create_edit_delete_report_manager_reports",
            "Vytvářet a editovat a rušit tiskové sestavy v manažeru sestav" },
        { "Publish_report_manager_categories", "Zveřejňovat kategorie v manažeru sestav" },
        { "Publish_report_manager_reports", "Zveřejňovat tiskové sestavy v manažeru sestav" },
        { "Edit_report_manager_report_parameters", "Editovat parametry tiskové sestavy v manažeru sestav" },
        { "Define_own_sql_conditions_in_filters", "Definovat vlastní SQL podmínky ve filtrech" },
        { "Export_import_data_in_list_from_to_xml_file", "Exportovat/Importovat data v seznamech do/z XML souboru" },
        { "Edit_scripts", "Editovat skripty" },
    };
    for (const auto& r : builtIn)
        addCustomRight(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]));
}

TSecurity::~TSecurity() = default;

// Without a structure the identifier is empty, and so is the value that the queries below filter
// by.
QString TSecurity::applicationID() const
{
    return structure ? structure->applicationID() : QString();
}

// The password stays out: the libraries that read the state never need it.
void TSecurity::storeToCCF(TGConfigurationContainer* cc) const
{
    // Cleared first so that nothing from an earlier state survives. The item names written here
    // must match the ones loadFromCCF reads.
    cc->currentClear();
    cc->currentSetBoolean(QStringLiteral("firstLogin"), firstLogin, true);
    cc->currentSetInteger(QStringLiteral("typeOfSecurity"), typeOfSecurity, true);
    cc->currentSetBoolean(QStringLiteral("useCurrentSystemUser"), useCurrentSystemUser, true);
    // The definitions travel as name and title in list order, so the reader can rebuild
    // customRightList without knowing the rights itself.
    auto defs = std::make_unique<TGConfigurationContainer>();
    defs->SetisUnSortedContainer(true);
    for (const auto& r : customRightList)
        defs->currentSetString(r->name, r->title, true);
    cc->currentAddItem(QStringLiteral("CustomRightsDefinition"), std::move(defs));
    // Clones are stored, so the state handed over stays independent of the containers that this
    // object goes on using.
    cc->currentAddItem(QStringLiteral("customRightsCCF"), customRightsCCF->clone());
    cc->currentAddItem(QStringLiteral("menuRightsCCF"), menuRightsCCF->clone());
    cc->currentAddItem(QStringLiteral("DBRightsCCF"), DBRightsCCF->clone());
    cc->currentAddItem(QStringLiteral("RMRightsCCF"), RMRightsCCF->clone());
    cc->currentSetString(QStringLiteral("userName"), userName, true);
    cc->currentSetBoolean(QStringLiteral("admin"), admin, true);
}

void TSecurity::loadFromCCF(TGConfigurationContainer* cc)
{
    // A scalar missing from the state keeps its present value, because that value is passed as the
    // default.
    firstLogin = cc->currentGetBooleanDefault(QStringLiteral("firstLogin"), firstLogin);
    const int type = cc->currentGetIntegerDefault(QStringLiteral("typeOfSecurity"), typeOfSecurity);
    // The number comes from outside the program's own enumeration, so an unknown one is turned
    // into the strictest type.
    typeOfSecurity = securityTypeOf(type);
    useCurrentSystemUser = cc->currentGetBooleanDefault(QStringLiteral("useCurrentSystemUser"), useCurrentSystemUser);
    if (const TGConfigurationContainer* defs = subContainer(cc, QStringLiteral("CustomRightsDefinition"))) {
        // The list is replaced only when the state brings definitions; otherwise the built-in
        // rights stay.
        customRightList.clear();
        for (qint32 i = 0; i < defs->currentCount(); ++i)
            if (defs->currentItems(i)->isString())
                addCustomRight(defs->currentNames(i), defs->currentItems(i)->asString());
    }
    const std::pair<const char*, TGConfigurationContainer*> rights[]
        = { { "customRightsCCF", customRightsCCF.get() }, { "menuRightsCCF", menuRightsCCF.get() },
              { "DBRightsCCF", DBRightsCCF.get() }, { "RMRightsCCF", RMRightsCCF.get() } };
    for (const auto& r : rights) {
        // Cleared even when the state has no such section, unlike the scalars above: a missing
        // section means no rights, not the previous user's.
        r.second->currentClear();
        if (const TGConfigurationContainer* source = subContainer(cc, QString::fromLatin1(r.first)))
            source->currentCopyTo(r.second, true);
    }
    userName = cc->currentGetStringDefault(QStringLiteral("userName"), userName);
    // The state carries no password, so one kept from before could belong to another user.
    password.clear();
    admin = cc->currentGetBooleanDefault(QStringLiteral("admin"), admin);
}

// A database whose public variables are not set up yet opens without
// security so that the administrator can restructure it; a failing read
// of variables that exist refuses to go on, since no security would make
// everybody the administrator. Until the read has succeeded the object
// asks for named users, so a caller that goes on after the failure still
// opens nothing.
void TSecurity::loadTypeOfSecurity()
{
    // Holds the temporary reader for the whole method, because vars may point into it. It is
    // created only when the constructor was given no variables.
    std::unique_ptr<ISecurityVariables> own;
    const ISecurityVariables* vars = m_variables;
    if (!vars) {
        own = std::make_unique<TSecurityTableVariables>(connection, applicationID());
        vars = own.get();
    }
    // Set before the first access to the database, so an exception from any read below leaves the
    // strict type in place.
    typeOfSecurity = stSecurityByUsersAndRights;
    useCurrentSystemUser = false;
    // Only the absence of the variables opens the database. The password policy is not read on
    // this path.
    if (!vars->available()) {
        typeOfSecurity = stNoSecurity;
        return;
    }
    // ST is asked first. If it is missing, not a number or 0, SecurityType decides.
    int type = StrToIntDef(vars->value(QStringLiteral("ST"), QStringLiteral("0")), 0);
    if (type == 0)
        type = StrToIntDef(vars->value(QStringLiteral("SecurityType"), QStringLiteral("0")), 0);
    // Read into a local before the members are touched; if this read fails, typeOfSecurity still
    // holds the strict value instead of the type just read.
    const bool current = StrToIntDef(vars->value(QStringLiteral("UseCurrentSystemUser"), QStringLiteral("0")), 0) == 1;
    typeOfSecurity = securityTypeOf(type);
    useCurrentSystemUser = current;
    loadPasswordPolicy(*vars);
}

// The user's own row of SYS_USR, read-only or for a change; the names
// compare trimmed, as fixed-width columns may pad them.
void TSecurity::openUserRow(TADOQuery& q, const QString& method, bool forUpdate) const
{
    if (userName.isEmpty())
        throw TSecurityException(
            methodLine(method) + QStringLiteral("V instanční proměnné UserName není nastaven název uživetele!"));
    q.setConnection(connection);
    q.CursorLocation = clUseClient;
    // For a change the query keeps its own cursor and lock settings, since the caller goes on to
    // Edit and Post.
    if (!forUpdate) {
        q.CursorType = ctOpenForwardOnly;
        q.LockType = ltReadOnly;
    }
    q.SQL().Add(forUpdate ? QStringLiteral("select * from SYS_USR")
                          : QStringLiteral("select applicationID, UserName, UserSettingCCF from SYS_USR"));
    q.SQL().Add(QStringLiteral("where (applicationID = :applicationID) and (UserName = :UserName)"));
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = applicationID();
    // Names are looked up in upper case, and the check of the row below compares with the same
    // form.
    q.Parameters().ParamByName(QStringLiteral("UserName")).Value = userName.toUpper();
    try {
        // Any failure to open is passed on as a TSecurityException that names the table and keeps
        // the original message.
        q.Open();
    } catch (std::exception& e) {
        throw TSecurityException(Format(QStringLiteral("Nelze otevřít tabulku: \"%s\" !"), { SYS_USR }) + crlf
            + QString::fromUtf8(e.what()));
    }
    // The row is compared once more in the program, as the database may treat names as equal that
    // differ here, for example in letter case. An empty result ends in the same exception.
    if (q.IsEmpty() || q.FieldByName(QStringLiteral("applicationID")).AsString().trimmed() != applicationID()
        || q.FieldByName(QStringLiteral("UserName")).AsString().trimmed() != userName.toUpper())
        throw TSecurityException(methodLine(method)
            + QStringLiteral(
                "Název uživatele nastavený v instanční proměnné UserName v tabulce uživatelů neexistuje!"));
}

void TSecurity::loadUserSettingCCFFromDatabase()
{
    // Emptied before the row is opened, so if that fails the settings are empty rather than those
    // of another user.
    userSettingCCF->currentClear();
    TWaitCursor wait;
    TADOQuery q;
    openUserRow(q, QStringLiteral("TSecurity.loadUserSettingCCFFromDatabase"), false);
    userSettingCCF->loadFromBlobField(&q.FieldByName(QStringLiteral("UserSettingCCF")));
}

void TSecurity::storeUserSettingCCFToDatabase()
{
    TADOQuery q;
    openUserRow(q, QStringLiteral("TSecurity.storeUserSettingCCFToDatabase"), true);
    try {
        q.Edit();
    } catch (std::exception&) {
        throw TSecurityException(Format(QStringLiteral("Chyba při změně záznamu v tabulce: %s !"), { SYS_USR }));
    }
    // Whatever goes wrong while writing, the edit is cancelled before the exception travels on, so
    // the record is not left half changed.
    try {
        userSettingCCF->storeToBlobField(&q.FieldByName(QStringLiteral("UserSettingCCF")));
        q.Post();
    } catch (...) {
        q.Cancel();
        throw;
    }
}

// Adds the rights of one group to the target containers. Booleans are only ever switched on, so
// several groups together give the union of their rights. The targets are not cleared and may
// already hold other rights, and the group containers must not be null.
void TSecurity::mergeGroupRights(const TGConfigurationContainer* groupCustom, const TGConfigurationContainer* groupMenu,
    const TGConfigurationContainer* groupDB, const TGConfigurationContainer* groupRM,
    TGConfigurationContainer* _customRightsCCF, TGConfigurationContainer* _menuRightsCCF,
    TGConfigurationContainer* _DBRightsCCF, TGConfigurationContainer* _RMRightsCCF)
{
    mergeBooleans(groupCustom, _customRightsCCF);
    mergeBooleans(groupMenu, _menuRightsCCF);

    for (qint32 t = 0; t < groupDB->currentCount(); ++t) {
        const TGConfigurationContainer* groupTable = groupDB->currentItems(t);
        if (!groupTable->isContainer())
            continue;
        TGConfigurationContainer* table = NeedChildContainer(_DBRightsCCF, groupDB->currentNames(t));
        for (qint32 i = 0; i < groupTable->currentCount(); ++i) {
            const TGConfigurationContainer* item = groupTable->currentItems(i);
            const QString name = groupTable->currentNames(i);
            // A table's container mixes two kinds of item: Booleans are rights to the table,
            // containers hold the rights to one field.
            if (item->isBoolean()) {
                if (item->asBoolean())
                    table->currentSetBoolean(name, true, true);
            } else if (item->isContainer()) {
                TGConfigurationContainer* field = NeedChildContainer(table, name);
                // The target's state from before this group. A value other than 0 means that the
                // question of restriction is already settled for this field, and the group cannot
                // change it.
                const int targetRT = intItem(field, RT, 0);
                const QString targetRestriction = stringItem(field, RESTRICTION);
                mergeBooleans(item, field);
                if (targetRT == 0) {
                    // Value 2 lifts the restriction: the text collected so far is deleted, and
                    // later groups find a value other than 0 and add none.
                    if (intItem(item, RT, 0) == 2) {
                        field->currentSetInteger(RT, 2, true);
                        field->currentDeleteItem(RESTRICTION);
                    } else {
                        // Otherwise the texts are joined with a semicolon: a target with "a" and a
                        // group with "b" give "a;b". A group without a text leaves the target's
                        // restriction as it is.
                        const QString groupRestriction = stringItem(item, RESTRICTION);
                        if (!groupRestriction.isEmpty())
                            field->currentSetString(RESTRICTION,
                                targetRestriction.isEmpty() ? groupRestriction
                                                            : targetRestriction + QLatin1Char(';') + groupRestriction,
                                true);
                    }
                }
            }
        }
    }

    // The report rights form a tree: manager number, CategoryRightList, category, and below it
    // Visible and ReportRightList. Levels that are missing or are no containers are skipped.
    for (qint32 m = 0; m < groupRM->currentCount(); ++m) {
        const TGConfigurationContainer* categories = subContainer(groupRM->currentItems(m), CATEGORIES);
        if (!categories)
            continue;
        TGConfigurationContainer* targetCategories
            = NeedChildContainer(NeedChildContainer(_RMRightsCCF, groupRM->currentNames(m)), CATEGORIES);
        for (qint32 c = 0; c < categories->currentCount(); ++c) {
            const TGConfigurationContainer* category = categories->currentItems(c);
            if (!category->isContainer())
                continue;
            TGConfigurationContainer* target = NeedChildContainer(targetCategories, categories->currentNames(c));
            TGConfigurationContainer* targetReports = NeedChildContainer(target, REPORTS);
            // Visible is taken over by itself and the reports are merged separately, so a report
            // can be granted in a category that is not visible.
            if (granted(category, QStringLiteral("Visible")))
                target->currentSetBoolean(QStringLiteral("Visible"), true, true);
            if (const TGConfigurationContainer* reports = subContainer(category, REPORTS))
                mergeBooleans(reports, targetReports);
        }
    }
}

void TSecurity::loadGroupsRightsOfUser(const QString& _userName, TGConfigurationContainer* _customRightsCCF,
    TGConfigurationContainer* _menuRightsCCF, TGConfigurationContainer* _DBRightsCCF,
    TGConfigurationContainer* _RMRightsCCF)
{
    // Without a name nothing is added and no query is run.
    if (_userName.isEmpty())
        return;
    TWaitCursor wait;
    TADOQuery q;
    q.setConnection(connection);
    q.CursorLocation = clUseClient;
    q.CursorType = ctOpenForwardOnly;
    q.LockType = ltReadOnly;
    // One row for each group of the user. The join includes applicationID, because the same group
    // name may occur in several applications.
    q.SQL().Add(QStringLiteral("select G.* from SYS_GRP G inner join SYS_GRPM M"));
    q.SQL().Add(QStringLiteral("  on (M.applicationID = G.applicationID) and (M.GroupName = G.GroupName)"));
    q.SQL().Add(QStringLiteral("where (G.applicationID = :applicationID) and (M.UserName = :UserName)"));
    q.Parameters().ParamByName(QStringLiteral("applicationID")).Value = applicationID();
    // The name is passed as given, so the caller supplies it in the form that SYS_GRPM stores.
    q.Parameters().ParamByName(QStringLiteral("UserName")).Value = _userName;
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
        // New containers for every row, so that no right of one group is carried over into the
        // next. The targets collect across all rows; their order affects only the order of joined
        // restriction texts.
        TGConfigurationContainer custom, menu, db, rm;
        custom.loadFromBlobField(&q.FieldByName(QStringLiteral("CustomRightsCCF")));
        menu.loadFromBlobField(&q.FieldByName(QStringLiteral("MenuRightsCCF")));
        db.loadFromBlobField(&q.FieldByName(QStringLiteral("DBRightsCCF")));
        rm.loadFromBlobField(&q.FieldByName(QStringLiteral("RMRightsCCF")));
        mergeGroupRights(&custom, &menu, &db, &rm, _customRightsCCF, _menuRightsCCF, _DBRightsCCF, _RMRightsCCF);
    }
}

// Duplicate names are not refused; getCustomRight answers from the first one added.
void TSecurity::addCustomRight(const QString& _name, const QString& _title)
{
    customRightList.push_back(std::make_unique<TCustomRight>(_name, _title));
}

// An application without any defined rights gets false, but a name missing from a filled list
// raises an exception. That applies to the administrator too, since admin is tested only after the
// name is found.
bool TSecurity::getCustomRight(const QString& _name) const
{
    if (customRightList.empty())
        return false;
    for (const auto& r : customRightList) {
        if (r->name != _name)
            continue;
        // Custom rights are judged only under users and rights; the other types grant every
        // defined one.
        if (admin || typeOfSecurity != stSecurityByUsersAndRights)
            return true;
        // A grant may be stored under the name or under the title, and either is enough.
        return granted(customRightsCCF.get(), r->name) || granted(customRightsCCF.get(), r->title);
    }
    throw TSecurityException(Format(QStringLiteral("Právo se jménem: \"%s\" není v aplikaci definováno!"), { _name }));
}

// System tables are open to everyone at this level; what must not be written in them is held back
// by protectedField. Unlike getCustomRight this does not look at typeOfSecurity, so only admin
// opens the remaining tables without a grant.
bool TSecurity::tableRight(const QString& tableName, const QString& right) const
{
    if (admin || (structure && structure->isSystemTable(tableName)))
        return true;
    return granted(subContainer(DBRightsCCF.get(), tableName), right);
}

// Judges the field's own item alone. The right to the table is not included;
// getRightTableFieldRead and getRightTableFieldEdit combine the two.
bool TSecurity::fieldRight(const QString& tableName, const QString& fieldName, const QString& right) const
{
    if (admin || (structure && structure->isSystemTable(tableName)))
        return true;
    return granted(subContainer(subContainer(DBRightsCCF.get(), tableName), fieldName), right);
}

bool TSecurity::getRightTableRead(const QString& t) const
{
    return tableRight(t, QStringLiteral("__READ__"));
}
bool TSecurity::getRightTableEdit(const QString& t) const
{
    return tableRight(t, QStringLiteral("__EDIT__"));
}
bool TSecurity::getRightTableInsert(const QString& t) const
{
    return tableRight(t, QStringLiteral("__INSERT__"));
}
bool TSecurity::getRightTableDelete(const QString& t) const
{
    return tableRight(t, QStringLiteral("__DELETE__"));
}

// The data set is judged by its main table alone; joined tables play no part in these four
// answers.
bool TSecurity::getRightDataSetRead(const TCustomADODataSet& d) const
{
    return getRightTableRead(GetDataSetTableName(d));
}
bool TSecurity::getRightDataSetEdit(const TCustomADODataSet& d) const
{
    return getRightTableEdit(GetDataSetTableName(d));
}
bool TSecurity::getRightDataSetInsert(const TCustomADODataSet& d) const
{
    return getRightTableInsert(GetDataSetTableName(d));
}
bool TSecurity::getRightDataSetDelete(const TCustomADODataSet& d) const
{
    return getRightTableDelete(GetDataSetTableName(d));
}

bool TSecurity::getRightFieldRead(const QString& t, const QString& f) const
{
    return fieldRight(t, f, QStringLiteral("__READ__"));
}
bool TSecurity::getRightFieldEdit(const QString& t, const QString& f) const
{
    return fieldRight(t, f, QStringLiteral("__EDIT__"));
}

// Both levels must agree: a readable field in a table without the read right stays closed.
bool TSecurity::getRightTableFieldRead(const QString& t, const QString& f) const
{
    if (admin || (structure && structure->isSystemTable(t)))
        return true;
    return getRightTableRead(t) && getRightFieldRead(t, f);
}

// The right to insert is enough at table level, because a new row needs its fields filled in. With
// __INSERT__ on the table and __EDIT__ on the field the answer is true even without __EDIT__ on
// the table, so whether existing rows may be changed has to be asked through getRightTableEdit.
bool TSecurity::getRightTableFieldEdit(const QString& t, const QString& f) const
{
    if (admin || (structure && structure->isSystemTable(t)))
        return true;
    return (getRightTableEdit(t) || getRightTableInsert(t)) && getRightFieldEdit(t, f);
}

bool TSecurity::tFieldRight(const TField* field, bool edit, const char* method) const
{
    const QString line = methodLine(QString::fromLatin1(method));
    // Both checks come before the admin test, so a wrong call shows up for every user.
    if (!field)
        throw TSecurityException(
            line + Format(QStringLiteral("Parametr \"%s\" nesmí mít hodnotu nil!"), { QStringLiteral("field") }));
    if (!field->DataSet())
        throw TSecurityException(
            line + Format(QStringLiteral("Parametr \"%s\" namá přiřazen DataSet!"), { QStringLiteral("field") }));
    if (admin)
        return true;
    // A calculated field is open when its Origin is empty or a number other than -1: "" and "3"
    // pass. With "-1" or a text such as "T.A" it is judged like a stored field.
    if (field->Calculated()) {
        bool isInt = false;
        const int origin = field->Origin.trimmed().toInt(&isInt);
        if (field->Origin.trimmed().isEmpty() || (isInt && origin != -1))
            return true;
    }
    // A field that cannot be traced to a table is refused rather than opened, and so is every
    // field when there is no structure.
    QString table, name;
    if (!structure || !structure->getTableAndFieldNameFromField(judgedField(*field), table, name))
        return false;
    return edit ? getRightTableFieldEdit(table, name) : getRightTableFieldRead(table, name);
}

bool TSecurity::getRightTFieldRead(const TField* field) const
{
    return tFieldRight(field, false, "TSecurity.getRightTFieldRead");
}
bool TSecurity::getRightTFieldEdit(const TField* field) const
{
    return tFieldRight(field, true, "TSecurity.getRightTFieldEdit");
}

// The manager number is used as text, so manager 3 is looked up under "3", the same level that
// mergeGroupRights fills.
bool TSecurity::getRightToCategory(int managerNumber, const QString& categoryName) const
{
    if (admin)
        return true;
    const TGConfigurationContainer* categories
        = subContainer(subContainer(RMRightsCCF.get(), QString::number(managerNumber)), CATEGORIES);
    return granted(subContainer(categories, categoryName), QStringLiteral("Visible"));
}

// The category serves only as the path to the report; its Visible item is not consulted here.
bool TSecurity::getRightToReport(int managerNumber, const QString& categoryName, const QString& reportName) const
{
    if (admin)
        return true;
    const TGConfigurationContainer* categories
        = subContainer(subContainer(RMRightsCCF.get(), QString::number(managerNumber)), CATEGORIES);
    return granted(subContainer(subContainer(categories, categoryName), REPORTS), reportName);
}

// ---- grids and controls

bool TSecurity::isProtectedFromUser(const QString& tableName, const QString& fieldName) const
{
    // These columns decide who is administrator, who may log in and what the rights are. Somebody
    // able to write them could grant rights to themselves, so a new column of that kind has to be
    // added here.
    static const QStringList columns = { QStringLiteral("GAdmin"), QStringLiteral("GActive"), QStringLiteral("Passwd"),
        QStringLiteral("ADAuthentication"), QStringLiteral("CustomRightsCCF"), QStringLiteral("MenuRightsCCF"),
        QStringLiteral("DBRightsCCF"), QStringLiteral("RMRightsCCF") };
    const QString table = tableName.trimmed();
    // Membership in a group brings the group's rights, so the whole table is protected, whatever
    // the column.
    if (table.compare(SYS_GRPM, Qt::CaseInsensitive) == 0)
        return true;
    if (table.compare(SYS_USR, Qt::CaseInsensitive) != 0 && table.compare(SYS_GRP, Qt::CaseInsensitive) != 0)
        return false;
    return columns.contains(fieldName.trimmed(), Qt::CaseInsensitive);
}

// Judged both by the main table and by where the field comes from, so that
// a joined or renamed column of SYS_USR is caught as well.
bool TSecurity::protectedField(const TCustomADODataSet& dataSet, const QString& fieldName) const
{
    if (admin)
        return false;
    if (isProtectedFromUser(GetDataSetTableName(dataSet), fieldName))
        return true;
    // Without the field or the structure the origin cannot be traced, and the check by main table
    // above is the only one.
    const TField* field = dataSet.FindField(fieldName);
    if (!field || !structure)
        return false;
    // A look-up field is tested as itself and as the key field it writes; for other fields both
    // entries are the same.
    for (const TField* f : { field, &judgedField(*field) }) {
        QString table, name;
        if (structure->getTableAndFieldNameFromField(*f, table, name) && isProtectedFromUser(table, name))
            return true;
    }
    return false;
}

void TSecurity::controlFieldRights(
    const TCustomADODataSet& dataSet, const QString& fieldName, bool& read, bool& edit) const
{
    // A field present in the data set is judged by its origin. Otherwise the name is judged
    // against the main table, since the TField queries raise an exception for a null field.
    if (const TField* field = dataSet.FindField(fieldName)) {
        read = getRightTFieldRead(field);
        edit = getRightTFieldEdit(field);
    } else {
        const QString table = GetDataSetTableName(dataSet);
        read = getRightTableFieldRead(table, fieldName);
        edit = getRightTableFieldEdit(table, fieldName);
    }
    // Takes away only the right to edit. This is needed even after the right queries said yes, as
    // those open every system table.
    edit = edit && !protectedField(dataSet, fieldName);
}

// ---- row restrictions

void TSecurity::setRestrictionBuilder(std::shared_ptr<const ISecurityRestrictionBuilder> builder)
{
    // Applies to all TSecurity objects at once; a null builder removes the present one.
    std::lock_guard<std::mutex> lock(builderMutex);
    builderInstance = std::move(builder);
}

// Returns a shared pointer of its own, so a builder that is replaced during a call lives until
// that call ends.
std::shared_ptr<const ISecurityRestrictionBuilder> TSecurity::restrictionBuilder()
{
    std::lock_guard<std::mutex> lock(builderMutex);
    return builderInstance;
}

namespace {

// A row filter is never dropped silently: without the builder a
// restriction that would apply refuses the operation.
std::shared_ptr<const ISecurityRestrictionBuilder> requireBuilder(const char* method)
{
    if (auto builder = TSecurity::restrictionBuilder())
        return builder;
    throw TSecurityException(
        methodLine(QString::fromLatin1(method)) + QStringLiteral("Omezení záznamů nejsou v aplikaci k dispozici!"));
}

// Whether any field of the merged rights carries a restriction that applies.
bool anyRestriction(const TGConfigurationContainer* DBRights)
{
    // The methods below ask this first, so an application whose rights hold no restriction works
    // without a builder.
    for (qint32 t = 0; t < DBRights->currentCount(); ++t) {
        const TGConfigurationContainer* table = DBRights->currentItems(t);
        if (!table->isContainer())
            continue;
        for (qint32 f = 0; f < table->currentCount(); ++f) {
            const TGConfigurationContainer* field = table->currentItems(f);
            // A restriction text counts only while the type is not 2, the same rule as in
            // getFieldRestrictionString.
            if (field->isContainer() && intItem(field, RT, 0) != 2 && !stringItem(field, RESTRICTION).isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

// Empty means unrestricted, whether the field is unknown, has no text or has its restriction
// lifted by the value 2.
QString TSecurity::getFieldRestrictionString(const QString& tableName, const QString& fieldName) const
{
    const TGConfigurationContainer* field = subContainer(subContainer(DBRightsCCF.get(), tableName), fieldName);
    if (!field || intItem(field, RT, 0) == 2)
        return QString();
    return stringItem(field, RESTRICTION);
}

// An empty restriction is answered before the builder is asked for, so only a real one can fail
// for lack of it.
QString TSecurity::getFilterFromFieldRestriction(
    const QString& filterFieldName, const QString& fieldRestriction, TFieldType fieldType) const
{
    if (fieldRestriction.isEmpty())
        return QString();
    return requireBuilder("TSecurity.getFilterFromFieldRestriction")
        ->getFilterFromFieldRestriction(filterFieldName, fieldRestriction, fieldType);
}

// The same rule for a single element of a restriction: empty gives no filter, anything else needs
// the builder.
QString TSecurity::getFilterFromFieldRestrictionElement(
    const QString& filterFieldName, const QString& fieldRestrictionElement, TFieldType fieldType) const
{
    if (fieldRestrictionElement.isEmpty())
        return QString();
    return requireBuilder("TSecurity.getFilterFromFieldRestrictionElement")
        ->getFilterFromFieldRestrictionElement(filterFieldName, fieldRestrictionElement, fieldType);
}

// An empty result means that no filter is needed. It never stands for a missing builder, which
// raises an exception instead.
QString TSecurity::getDataSetRestrictionFilter(const TCustomADODataSet& dataSet) const
{
    if (admin || !anyRestriction(DBRightsCCF.get()))
        return QString();
    return requireBuilder("TSecurity.getDataSetRestrictionFilter")->getDataSetRestrictionFilter(*this, dataSet);
}

QString TSecurity::getSQLRestrictionFiler(const QString& SQLText) const
{
    if (!anyRestriction(DBRightsCCF.get()))
        return QString();
    return requireBuilder("TSecurity.getSQLRestrictionFiler")->getSQLRestrictionFiler(*this, SQLText);
}

// System tables are exempt here just as in tableRight, so their rows are not filtered.
QString TSecurity::getTableRestrictionFilter(const QString& tableName) const
{
    if (admin || (structure && structure->isSystemTable(tableName)) || !anyRestriction(DBRightsCCF.get()))
        return QString();
    return requireBuilder("TSecurity.getTableRestrictionFilter")->getTableRestrictionFilter(*this, tableName);
}

// An empty token admits every value; the comparison itself is the builder's work.
bool TSecurity::checkFieldValueAccordingToRestrictionToken(
    const TField& field, const QString& fieldName, const QString& tableName, const QString& fieldRestrictionToken)
{
    if (fieldRestrictionToken.isEmpty())
        return true;
    return requireBuilder("TSecurity.checkFieldValueAccordingToRestrictionToken")
        ->checkFieldValueAccordingToRestrictionToken(field, fieldName, tableName, fieldRestrictionToken);
}

// Returns at once for the administrator and when no restriction applies; the builder is needed
// only beyond that point.
void TSecurity::checkDataSetRecordValueAccordingToRestriction(const TCustomADODataSet& dataSet) const
{
    if (admin || !anyRestriction(DBRightsCCF.get()))
        return;
    requireBuilder("TSecurity.checkDataSetRecordValueAccordingToRestriction")
        ->checkDataSetRecordValueAccordingToRestriction(*this, dataSet);
}

// The old where part is bracketed before the condition is added. Without that, "a = 1 or b = 2 and
// c = 3" would let rows with a = 1 through whatever c is, because "and" binds more tightly than
// "or". Unbalanced brackets raise an exception while only the copied lines are in use, so the
// query keeps its text.
void TSecurity::addRestrictionFilter(TADOQuery& query, const QString& condition) const
{
    if (condition.isEmpty())
        return;
    QStringList lines = query.SQL().lines();
    SetWherePartOfSQLSelectClause(
        lines, ConcatenateWherePartsOfSQL({ GetWherePartOfSQLSelectClause(lines), condition }));
    if (lines != query.SQL().lines())
        query.SQL().setText(lines.join(QLatin1Char('\n')));
}

// Puts the whole condition into the where part and returns the new text. When there is no
// condition the text comes back unchanged, without being split and rewritten.
QString ISecurityRestrictionBuilder::getSQLRestrictedText(const TSecurity& security, const QString& SQLText) const
{
    const QString condition = getSQLRestrictionFiler(security, SQLText);
    if (condition.isEmpty())
        return SQLText;
    // Lines that ended in CR LF keep their CR here, which does no harm: the splitting of clauses
    // treats it as a blank.
    QStringList lines = SQLText.split(QLatin1Char('\n'));
    SetWherePartOfSQLSelectClause(
        lines, ConcatenateWherePartsOfSQL({ GetWherePartOfSQLSelectClause(lines), condition }));
    return lines.join(QLatin1Char('\n'));
}

// Must run before the query is opened. The test comes first, so an open query is refused even when
// no restriction exists.
void TSecurity::setQuerySQLRestrictionFilter(TADOQuery& query) const
{
    if (query.Active())
        throw Exception(methodLine(QStringLiteral("TSecurity.setQuerySQLRestrictionFilter"))
            + QStringLiteral("Operaci nelze vykonat nad otevřenou datovou sadou"));
    if (!anyRestriction(DBRightsCCF.get()))
        return;
    // The builder may put a table's condition elsewhere than in the WHERE
    // part (an outer join's ON clause, a nested SELECT).
    const QString original = query.SQL().Text();
    const QString restricted
        = requireBuilder("TSecurity.setQuerySQLRestrictionFilter")->getSQLRestrictedText(*this, original);
    // Assigned only when the builder changed something, so an unrestricted query keeps its SQL as
    // it was.
    if (restricted != original)
        query.SQL().setText(restricted);
}

// Filters by the restrictions of the main table alone. For the administrator, a system table or
// rights without restrictions the condition is empty, and addRestrictionFilter then leaves the
// query as it is.
void TSecurity::setQueryMainTableRestrictionFilter(TADOQuery& query) const
{
    if (query.Active())
        throw Exception(methodLine(QStringLiteral("TSecurity.setQueryMainTableRestrictionFilter"))
            + QStringLiteral("Operaci nelze vykonat nad otevřenou datovou sadou"));
    addRestrictionFilter(query, getTableRestrictionFilter(GetDataSetTableName(query)));
}
