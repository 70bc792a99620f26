/*
 * Describes the system tables as data and writes them, with a few starting records, into the
 * configuration containers of a database. buildSystemTables lists each table with its columns and
 * foreign keys, and systemTables builds that list once. writeTable turns a list entry into nested
 * containers, with subContainer finding or adding each level. Both public writers go through
 * writeAtomically, which tries the writes on a clone before it touches the caller's container. The
 * list of table names comes from the same data, so it cannot drift from the definitions.
 */
#include "database/DatabaseCreator.h"

#include "database/DBStructureKeys.h"
#include "foundation/ConfigurationContainer.h"
#include "platform/os/Translation.h"

#include <vector>

namespace {

namespace K = DBStructureKeys;

// Bits for ColumnDef::flags. A primary key column needs key alone, because writeTable derives
// Required from either bit: 1 gives Required and Primary, 2 gives Required, 0 gives neither.
enum ColumnFlags { none = 0, key = 1, required = 2 };

struct ColumnDef {
    QString name;
    QString type;
    int flags = none;
    QString defaultValue;
    QString title;
};

struct ForeignKeyDef {
    QString name;
    QString masterTable;
    // A comma-separated list, paired by position with detailFields: in SYS_RMRC the master's
    // "applicationID, UserName" meets "applicationID, OwnerName", so OwnerName refers to UserName.
    // Both lists need the same number of names in matching order.
    QString masterFields;
    QString detailFields;
    int updateRule;
    int deleteRule;
    bool triggerForUpdate = false;
};

// The list uses the numbers 1000 to 1023 once each, though not in rising order, so look through
// the whole list before choosing one for a new table.
struct TableDef {
    QString name;
    int number;
    QString title;
    std::vector<ColumnDef> columns;
    std::vector<ForeignKeyDef> foreignKeys;
};

// The first key column of every table kept per application. The two tables without it,
// SYS_VAR_GLOBAL and SYS_BVAR_GLOBAL, share their rows between all applications.
ColumnDef applicationID()
{
    return { QStringLiteral("applicationID"), QStringLiteral("CHAR(15)"), key, {}, QStringLiteral("Identifikátor aplikace") };
}

// The title comes before the default here, while ColumnDef stores the default first; the body
// swaps them, so that callers can leave the default out. An empty default means none, and
// writeTable then writes no DefaultValue.
ColumnDef col(const char16_t* name, const char16_t* type, int flags, const char16_t* title,
    const char16_t* defaultValue = u"")
{
    return { QString::fromUtf16(name), QString::fromUtf16(type), flags, QString::fromUtf16(defaultValue),
        QString::fromUtf16(title) };
}

ForeignKeyDef fk(const char16_t* name, const char16_t* master, const char16_t* masterFields,
    const char16_t* detailFields, int updateRule, int deleteRule, bool triggerForUpdate = false)
{
    return { QString::fromUtf16(name), QString::fromUtf16(master), QString::fromUtf16(masterFields),
        QString::fromUtf16(detailFields), updateRule, deleteRule, triggerForUpdate };
}

ForeignKeyDef toApplication(int updateRule, int deleteRule)
{
    return fk(u"PatriAplikaci", u"SYS_DDEF", u"applicationID", u"applicationID", updateRule, deleteRule);
}

// Ties a table to its user in SYS_USR by application and name, so the table needs a column called
// UserName. Tables that keep the user in OwnerName build the key with fk instead.
ForeignKeyDef toUser(int updateRule, int deleteRule)
{
    return fk(u"PatriUzivateli", u"SYS_USR", u"applicationID, UserName", u"applicationID, UserName", updateRule,
        deleteRule);
}

// The columns of the application log and of the data-change log share the
// key and the machine columns; they differ in the description columns.
std::vector<ColumnDef> logColumns(std::vector<ColumnDef> description)
{
    // The first four columns form the key. GTimeStampAddValue tells apart events of one
    // application and user that share a timestamp; DB_AddRecordToLog fills it from a running
    // counter.
    std::vector<ColumnDef> c {
        applicationID(),
        col(u"GTimeStamp", u"TIMESTAMP", key, u"Datum a čas"),
        col(u"GTimeStampAddValue", u"SMALLINT", key, u"Číslo události"),
        col(u"UserName", u"CHAR(25)", key, u"Uživatel"),
        col(u"GComputerName", u"CHAR(25)", none, u"Počítač"),
        col(u"GNetUser", u"CHAR(25)", none, u"Síťový uživatel"),
    };
    // The description columns go in the middle and GComment stays last: SYS_LOG gets 6 + 2 + 1 = 9
    // columns, SYS_DB_LOG 6 + 3 + 1 = 10.
    c.insert(c.end(), description.begin(), description.end());
    c.push_back(col(u"GComment", u"BLOB(0,1)", none, u"Poznámka"));
    return c;
}

// Every foreign key points to a table that stands earlier in the list; keep that when adding one,
// since definitions and names are handed on in this order. Columns used by several tables are
// defined once at the top, which keeps UserName, for example, at the same type and length in
// master and detail.
std::vector<TableDef> buildSystemTables()
{
    const ColumnDef userName = col(u"UserName", u"CHAR(25)", key, u"Přihlašovací jméno");
    const ColumnDef managerNumber = col(u"ManagerNumber", u"SMALLINT", key, u"Číslo manažeru");
    const ColumnDef categoryName = col(u"CategoryName", u"CHAR(40)", key, u"Název kategorie");
    const ColumnDef browserClassName
        = col(u"BrowserClassName", u"CHAR(40)", key, u"Třída browseru (identifikátor kontextu)");
    const ColumnDef comment = col(u"GComment", u"BLOB(0,1)", none, u"Poznámka");
    const ColumnDef customRights = col(u"CustomRightsCCF", u"BLOB(0,0)", none, u"Definovatelná práva");
    const ColumnDef menuRights = col(u"MenuRightsCCF", u"BLOB(0,0)", none, u"Práva na menu");
    const ColumnDef dbRights = col(u"DBRightsCCF", u"BLOB(0,0)", none, u"Práva na databázi");
    const ColumnDef rmRights
        = col(u"RMRightsCCF", u"BLOB(0,0)", none, u"Práva na kategorie a sestavy v manažeru sestav");
    // The variable tables take this short text comment; users, groups and scripts take the BLOB
    // comment above under the same column name.
    const ColumnDef varComment = col(u"GComment", u"CHAR(100)", none, u"Poznámka");
    const ColumnDef context = col(u"GContext", u"CHAR(40)", key, u"Kontext");

    std::vector<TableDef> t;
    // The key is applicationID alone, so there is one row per application. It is the row that
    // toApplication refers to and ApplicationExistsInDatabase looks for.
    t.push_back({ QStringLiteral("SYS_DDEF"), 1000, QStringLiteral("Definice struktury databáze"),
        {
            applicationID(),
            col(u"VersionTimeStamp", u"TIMESTAMP", none, u"Datum a čas verze definice databáze"),
            col(u"RestructTimeStamp", u"TIMESTAMP", none, u"Datum a čas restrukturalizace"),
            col(u"DatabaseStructureCCF", u"BLOB(0,0)", none, u"Struktura databáze"),
            col(u"DatabaseObjectsCCF", u"BLOB(0,0)", none, u"Objekty databáze"),
            col(u"ReportsVersionTimeStamp", u"TIMESTAMP", none, u"Datum a čas verze definice sestav a skriptů"),
        },
        {} });
    t.push_back({ QStringLiteral("SYS_USR"), 1001, QStringLiteral("Uživatelé"),
        {
            applicationID(),
            userName,
            col(u"GActive", u"SMALLINT", required, u"Aktivní", u"1"),
            col(u"Passwd", u"BLOB(0,0)", none, u"Heslo"),
            col(u"PasswdChangeTimeStamp", u"TIMESTAMP", none, u"Datum a čas změny hesla"),
            col(u"GAdmin", u"SMALLINT", none, u"Správce"),
            col(u"ADAuthentication", u"SMALLINT", required, u"AD Autentizace", u"0"),
            col(u"UserSettingCCF", u"BLOB(0,0)", none, u"Nastavení uživatele"),
            customRights,
            menuRights,
            dbRights,
            rmRights,
            col(u"FirstName", u"CHAR(25)", none, u"Jméno"),
            col(u"Surname", u"CHAR(25)", none, u"Příjmení"),
            comment,
        },
        { toApplication(1, 1) } });
    t.push_back({ QStringLiteral("SYS_GRP"), 1002, QStringLiteral("Skupiny uživatelů"),
        {
            applicationID(),
            col(u"GroupName", u"CHAR(25)", key, u"Jméno skupiny"),
            customRights,
            menuRights,
            dbRights,
            rmRights,
            comment,
        },
        { toApplication(0, 0) } });
    // A pure link table: all its columns form the key, so a user can be in a group once. User and
    // group must both exist under the same applicationID.
    t.push_back({ QStringLiteral("SYS_GRPM"), 1003, QStringLiteral("Členství uživatelů ve skupinách"),
        {
            applicationID(),
            col(u"GroupName", u"CHAR(25)", key, u"Jméno skupiny"),
            userName,
        },
        {
            fk(u"JeClenemSupiny", u"SYS_USR", u"applicationID, UserName", u"applicationID, UserName", 0, 0),
            fk(u"MaCleny", u"SYS_GRP", u"applicationID, GroupName", u"applicationID, GroupName", 0, 0),
        } });
    // Name has 25 characters here but 40 in the context and global variants.
    // IsRestructuringUncompleted reads its mark from this table, as the row named
    // UncompleteRestruct with the value 1.
    t.push_back({ QStringLiteral("SYS_VAR"), 1004, QStringLiteral("Veřejné proměnné"),
        {
            applicationID(),
            col(u"Name", u"CHAR(25)", key, u"Název"),
            col(u"Val", u"CHAR(100)", required, u"Hodnota"),
            varComment,
        },
        { toApplication(0, 0) } });
    t.push_back({ QStringLiteral("SYS_VAR_CONTEXT"), 1005, QStringLiteral("Veřejné proměnné"),
        {
            applicationID(),
            context,
            col(u"Name", u"CHAR(40)", key, u"Název"),
            col(u"Val", u"CHAR(100)", required, u"Hodnota"),
            varComment,
        },
        { toApplication(0, 0) } });
    t.push_back({ QStringLiteral("SYS_VAR_GLOBAL"), 1021, QStringLiteral("Veřejné globální proměnné"),
        {
            col(u"Name", u"CHAR(40)", key, u"Název"),
            col(u"Val", u"CHAR(100)", required, u"Hodnota"),
            varComment,
        },
        {} });
    // Val is not required, unlike in the text variables, so a BLOB variable may exist without a
    // value.
    t.push_back({ QStringLiteral("SYS_BVAR"), 1006, QStringLiteral("Veřejné BLOB proměnné"),
        {
            applicationID(),
            col(u"Name", u"CHAR(25)", key, u"Název"),
            col(u"Val", u"BLOB(0,0)", none, u"Hodnota"),
            varComment,
        },
        { toApplication(0, 0) } });
    t.push_back({ QStringLiteral("SYS_BVAR_CONTEXT"), 1007, QStringLiteral("Veřejné BLOB proměnné"),
        {
            applicationID(),
            context,
            col(u"Name", u"CHAR(40)", key, u"Název"),
            col(u"Val", u"BLOB(0,0)", none, u"Hodnota"),
            varComment,
        },
        { toApplication(0, 0) } });
    t.push_back({ QStringLiteral("SYS_BVAR_GLOBAL"), 1023, QStringLiteral("Veřejné globální BLOB proměnné"),
        {
            col(u"Name", u"CHAR(40)", key, u"Název"),
            col(u"Val", u"BLOB(0,0)", none, u"Hodnota"),
            varComment,
        },
        {} });
    // UserName is part of the key, so two users can each have a filter of the same name.
    t.push_back({ QStringLiteral("SYS_FLT"), 1008, QStringLiteral("Filtry uživatelů"),
        {
            applicationID(),
            userName,
            col(u"TypeNumber", u"SMALLINT", key, u"Číslo typu"),
            browserClassName,
            col(u"FilterName", u"CHAR(40)", key, u"Název filtru"),
            col(u"FilterCCF", u"BLOB(0,0)", none, u"Nastavení filtru"),
            col(u"GPublic", u"SMALLINT", required, u"Veřejný", u"0"),
        },
        { toUser(0, 1) } });
    t.push_back({ QStringLiteral("SYS_RPT"), 1009, QStringLiteral("Tiskové sestavy uživatelů"),
        {
            applicationID(),
            userName,
            browserClassName,
            col(u"ReportName", u"CHAR(40)", key, u"Název sestavy"),
            col(u"TypeCode", u"CHAR(10)", none, u"Kód typu sestavy"),
            col(u"ReportCCF", u"BLOB(0,0)", none, u"Nastavení sestavy"),
            col(u"GSystem", u"SMALLINT", required, u"Systémová", u"0"),
            col(u"GPublic", u"SMALLINT", required, u"Veřejná", u"0"),
            col(u"GModified", u"SMALLINT", required, u"Modifikovaná", u"0"),
        },
        { toUser(0, 1) } });
    t.push_back({ QStringLiteral("SYS_SCR"), 1010, QStringLiteral("Skripty"),
        {
            applicationID(),
            col(u"ScriptCategoryName", u"CHAR(40)", key, u"Kategorie skriptu (identifikátor kontextu)"),
            col(u"ScriptName", u"CHAR(40)", key, u"Název skriptu"),
            col(u"ScriptCCF", u"BLOB(0,0)", none, u"Obsah skriptu"),
            col(u"UserVarValuesCCF", u"BLOB(0,0)", none, u"Uživatelské hodnoty proměnných"),
            col(u"GSystem", u"SMALLINT", required, u"Systémový", u"0"),
            col(u"GModified", u"SMALLINT", required, u"Modifikován", u"0"),
            comment,
        },
        { toApplication(1, 1) } });
    // ReportName and ReportCCF hold the name and the settings of an export. The columns follow
    // SYS_RPT, without TypeCode, GSystem and GModified.
    t.push_back({ QStringLiteral("SYS_EXPT"), 1011, QStringLiteral("Exporty uživatelů"),
        {
            applicationID(),
            userName,
            browserClassName,
            col(u"ReportName", u"CHAR(40)", key, u"Název exportu"),
            col(u"ReportCCF", u"BLOB(0,0)", none, u"Nastavení exportu"),
            col(u"GPublic", u"SMALLINT", required, u"Veřejný", u"0"),
        },
        { toUser(0, 1) } });
    // The owner is an optional column outside the key, so a category may have none, and category
    // names are unique per manager rather than per user. The master's column is called UserName,
    // hence fk and not toUser.
    t.push_back({ QStringLiteral("SYS_RMRC"), 1012, QStringLiteral("Kategorie tiskových sestav v manažeru sestav"),
        {
            applicationID(),
            managerNumber,
            categoryName,
            col(u"CategoryTitle", u"CHAR(40)", none, u"Titulek kategorie"),
            col(u"CategoryCCF", u"BLOB(0,0)", none, u"Nastavení kategorie"),
            col(u"OwnerName", u"CHAR(25)", none, u"Majitel"),
            col(u"GSystem", u"SMALLINT", required, u"Systémová", u"0"),
            col(u"GPublic", u"SMALLINT", required, u"Veřejná", u"0"),
            col(u"GFixed", u"SMALLINT", required, u"Pevná", u"0"),
            col(u"GModified", u"SMALLINT", required, u"Modifikovaná", u"0"),
        },
        {
            toApplication(0, 0),
            fk(u"PatriUzivateli", u"SYS_USR", u"applicationID, UserName", u"applicationID, OwnerName", 0, 1, true),
        } });
    // The key extends that of SYS_RMRC by ReportName, so each row belongs to exactly one category.
    // SYS_RMRF and SYS_RMFR refer to a report by all four columns.
    t.push_back({ QStringLiteral("SYS_RMRE"), 1013, QStringLiteral("Tiskové sestavy uživatelů v manažeru sestav"),
        {
            applicationID(),
            managerNumber,
            categoryName,
            col(u"ReportName", u"CHAR(40)", key, u"Název sestavy"),
            col(u"ReportTitle", u"CHAR(40)", none, u"Titulek sestavy"),
            col(u"ContentsCCF", u"BLOB(0,0)", none, u"Hlavička sestavy"),
            col(u"ReportCCF", u"BLOB(0,0)", none, u"Nastavení sestavy"),
            col(u"OwnerName", u"CHAR(25)", none, u"Majitel"),
            col(u"GSystem", u"SMALLINT", required, u"Systémová", u"0"),
            col(u"GPublic", u"SMALLINT", required, u"Veřejná", u"0"),
            col(u"GFixed", u"SMALLINT", required, u"Pevná", u"0"),
            col(u"GModified", u"SMALLINT", required, u"Modifikovaná", u"0"),
        },
        {
            fk(u"PatriKategorii", u"SYS_RMRC", u"applicationID, ManagerNumber, CategoryName",
                u"applicationID, ManagerNumber, CategoryName", 0, 1),
            fk(u"PatriUzivateli", u"SYS_USR", u"applicationID, UserName", u"applicationID, OwnerName", 0, 1, true),
        } });
    t.push_back({ QStringLiteral("SYS_RMCC"), 1014, QStringLiteral("Nastavení manažeru sestav"),
        {
            applicationID(),
            userName,
            managerNumber,
            col(u"SettingsCCF", u"BLOB(0,0)", none, u"Nastavení manažeru sestav"),
        },
        { toUser(0, 0) } });
    t.push_back({ QStringLiteral("SYS_RMCS"), 1015, QStringLiteral("Nastavení kategorií sestav"),
        {
            applicationID(),
            userName,
            managerNumber,
            categoryName,
            col(u"SettingsCCF", u"BLOB(0,0)", none, u"Nastavení kategorie sestav"),
        },
        {
            toUser(0, 0),
            fk(u"JeProKategorii", u"SYS_RMRC", u"applicationID, ManagerNumber, CategoryName",
                u"applicationID, ManagerNumber, CategoryName", 0, 0),
        } });
    // TypeNumber and BrowserClassName have the types of ManagerNumber and CategoryName, SMALLINT
    // and CHAR(40), because JeProKategorii pairs them with those columns of SYS_RMRC. A change of
    // type there has to be repeated here.
    t.push_back({ QStringLiteral("SYS_RMCF"), 1016, QStringLiteral("Filtry kategorií sestav"),
        {
            applicationID(),
            userName,
            col(u"TypeNumber", u"SMALLINT", key, u"Číslo typu"),
            col(u"BrowserClassName", u"CHAR(40)", key, u"Třída browseru (Nadřazená kategorie)"),
            col(u"FilterName", u"CHAR(40)", key, u"Název filtru"),
            col(u"FilterCCF", u"BLOB(0,0)", none, u"Nastavení filtru"),
            col(u"GPublic", u"SMALLINT", required, u"Veřejný", u"0"),
        },
        {
            toUser(0, 1),
            fk(u"JeProKategorii", u"SYS_RMRC", u"applicationID, ManagerNumber, CategoryName",
                u"applicationID, TypeNumber, BrowserClassName", 0, 0),
        } });
    // The same pairing one level deeper: TypeNumber, BrowserClassName and ExtendedBrowserClassName
    // lead to the manager number, category and name of a report in SYS_RMRE. GPublic is optional
    // here and has no default, so expect null.
    t.push_back({ QStringLiteral("SYS_RMRF"), 1022, QStringLiteral("Filtry sestav"),
        {
            applicationID(),
            userName,
            col(u"TypeNumber", u"SMALLINT", key, u"Číslo typu"),
            col(u"BrowserClassName", u"CHAR(40)", key, u"Třída browseru (Nadřazená kategorie)"),
            col(u"ExtendedBrowserClassName", u"CHAR(40)", key, u"Název sestavy (Nadřazená sestava)"),
            col(u"FilterName", u"CHAR(40)", key, u"Název filtru"),
            col(u"FilterCCF", u"BLOB(0,0)", none, u"Nastavení filtru"),
            col(u"GPublic", u"SMALLINT", none, u"Veřejný"),
        },
        {
            toUser(0, 1),
            fk(u"JeProSestavu", u"SYS_RMRE", u"applicationID, ManagerNumber, CategoryName, ReportName",
                u"applicationID, TypeNumber, BrowserClassName, ExtendedBrowserClassName", 0, 0),
        } });
    t.push_back({ QStringLiteral("SYS_RMFL"), 1017, QStringLiteral("Seznam oblíbených sestav"),
        {
            applicationID(),
            userName,
            managerNumber,
            col(u"ListName", u"CHAR(40)", key, u"Název seznamu"),
            col(u"GPublic", u"SMALLINT", required, u"Veřejný", u"0"),
        },
        { toUser(0, 0) } });
    // FavouriteReportName identifies the entry within the list, while CategoryName and ReportName
    // are ordinary columns that lead to the report. The same report can therefore stand in one
    // list under two names.
    t.push_back({ QStringLiteral("SYS_RMFR"), 1018, QStringLiteral("Nastavení oblíbené sestavy"),
        {
            applicationID(),
            userName,
            managerNumber,
            col(u"ListName", u"CHAR(40)", key, u"Název seznamu"),
            col(u"FavouriteReportName", u"CHAR(40)", key, u"Název oblíbené sestavy"),
            col(u"CategoryName", u"CHAR(40)", required, u"Název kategorie"),
            col(u"ReportName", u"CHAR(40)", required, u"Název sestavy"),
        },
        {
            fk(u"PatriSeznamu", u"SYS_RMFL", u"applicationID, UserName, ManagerNumber, ListName",
                u"applicationID, UserName, ManagerNumber, ListName", 0, 0),
            fk(u"PatriSestave", u"SYS_RMRE", u"applicationID, ManagerNumber, CategoryName, ReportName",
                u"applicationID, ManagerNumber, CategoryName, ReportName", 0, 0),
        } });
    // Neither log table has foreign keys, so a row can be written for a user who is not in SYS_USR
    // and is not tied to that user's removal.
    t.push_back({ QStringLiteral("SYS_LOG"), 1019, QStringLiteral("LOG tabulka"),
        logColumns({
            col(u"GCategory", u"CHAR(25)", none, u"Kategorie události"),
            // The stored column name is spelled so.
            col(u"GDecription", u"CHAR(120)", none, u"Popis události"),
        }),
        {} });
    t.push_back({ QStringLiteral("SYS_DB_LOG"), 1020, QStringLiteral("DB LOG tabulka"),
        logColumns({
            col(u"GTableName", u"CHAR(25)", none, u"Tabulka"),
            col(u"GEventType", u"CHAR(25)", none, u"Typ události"),
            col(u"GSrcDescription", u"CHAR(120)", none, u"Zdroj události"),
        }),
        {} });
    return t;
}

// The first call builds the list, once even if several threads meet here; the reference stays
// valid until the program ends.
const std::vector<TableDef>& systemTables()
{
    static const std::vector<TableDef> tables = buildSystemTables();
    return tables;
}

// The child container of that name, added when missing; an element of that
// name that is no container raises, as setting a key over a value of another
// type does.
TGConfigurationContainer* subContainer(TGConfigurationContainer* parent, const QString& name, bool unsorted)
{
    TGConfigurationContainer* c = parent->currentFindElement(name);
    if (!c) {
        TGContainerPtr created = TGConfigurationContainer::Create();
        created->SetisUnSortedContainer(unsorted);
        // The parent takes over the ownership and created is empty afterwards, so the mark is set
        // before this line and the child is then fetched from the parent.
        c = parent->currentGetElement(parent->currentAddItem(name, std::move(created)));
    } else if (!c->isContainer()) {
        throw TGContainerException(QStringLiteral("Prvek \"%1\" není kontejner!").arg(name));
    } else if (unsorted) {
        // An existing container can be switched to unsorted; a false argument leaves its state as
        // found.
        c->SetisUnSortedContainer(true);
    }
    return c;
}

// Finds or adds each element, so a second run over the same structure updates it in place. Nothing
// is removed: a column or key that is in the container but not in the definition stays there.
void writeTable(TGConfigurationContainer* structure, const TableDef& table)
{
    TGConfigurationContainer* t = subContainer(structure, table.name, false);
    t->currentSetInteger(K::Number, table.number, true);
    t->currentSetString(K::Title, table.title, true);
    t->currentSetBoolean(K::System, true, true);
    // This is the one container asked for as unsorted, which keeps the columns in the order of the
    // definition.
    TGConfigurationContainer* fields = subContainer(t, K::Fields, true);
    for (const ColumnDef& c : table.columns) {
        TGConfigurationContainer* f = subContainer(fields, c.name, false);
        f->currentSetString(K::Type, c.type, true);
        f->currentSetString(K::Title, c.title, true);
        // A key column is always required as well.
        if (c.flags & (key | required))
            f->currentSetBoolean(K::Required, true, true);
        // In SYS_VAR, Name (key) gets Required and Primary, Val (required) gets Required, and
        // GComment gets neither. A flag that is not set writes nothing, so it does not clear an
        // element that is already there.
        if (c.flags & key)
            f->currentSetBoolean(K::Primary, true, true);
        if (!c.defaultValue.isEmpty())
            f->currentSetString(K::DefaultValue, c.defaultValue, true);
    }
    TGConfigurationContainer* keys = subContainer(t, K::ForeignKeys, false);
    for (const ForeignKeyDef& k : table.foreignKeys) {
        TGConfigurationContainer* f = subContainer(keys, k.name, false);
        f->currentSetString(K::MasterTableName, k.masterTable, true);
        f->currentSetString(K::MasterTableFields, k.masterFields, true);
        f->currentSetString(K::DetailTableFields, k.detailFields, true);
        f->currentSetInteger(K::UpdateRule, k.updateRule, true);
        f->currentSetInteger(K::DeleteRule, k.deleteRule, true);
        if (k.triggerForUpdate)
            f->currentSetBoolean(K::GenerateTriggerForUpdate, true, true);
    }
}

// Runs the writes on a copy first: when they fail there, the container is
// left untouched; when they succeed, the same writes cannot fail on it. The
// container itself is then written in place, so that its nodes stay where
// callers may hold them.
template <typename Write>
void writeAtomically(TGConfigurationContainer* target, const Write& write)
{
    // The clone is a temporary that is dropped after this statement, and an exception here leaves
    // before the next line runs. As write is called twice, it must do the same both times and keep
    // no state outside its argument.
    write(target->clone().get());
    write(target);
}

// A record is a container of column names and text values, found by its record name; writing the
// same name again overwrites its values. Numbers go in as text too, such as GAdmin "1".
void writeRecord(TGConfigurationContainer* table, const QString& record,
    const std::vector<std::pair<QString, QString>>& values, bool notInsertIfUpgrade)
{
    TGConfigurationContainer* r = subContainer(table, record, false);
    for (const auto& [column, value] : values)
        r->currentSetString(column, value, true);
    if (notInsertIfUpgrade)
        r->currentSetBoolean(K::NotInsertIfUpgrade, true, true);
}

} // namespace

// Adds or updates the system tables in a structure that may already hold other tables; writeTable
// does not visit those.
void TDatabaseCreator::addSystemTablesDefinitions(TGConfigurationContainer* dbStructureCCF)
{
    writeAtomically(dbStructureCCF, [](TGConfigurationContainer* structure) {
        for (const TableDef& table : systemTables())
            writeTable(structure, table);
        // Called inside the write, so it runs on the clone first, and a failure in it also leaves
        // the caller's structure unchanged.
        structure->Optimalization();
    });
}

// Adds two users and one group for the given application. The names 000000 and 000001 identify a
// record within its table, so a further record needs another name or it would overwrite one of
// these.
void TDatabaseCreator::addSystemTablesRecordsDefinitions(
    const QString& applicationID, TGConfigurationContainer* dbDefaultRecordsCCF)
{
    const QString id = QStringLiteral("applicationID");
    writeAtomically(dbDefaultRecordsCCF, [&](TGConfigurationContainer* records) {
        TGConfigurationContainer* users = subContainer(records, QStringLiteral("SYS_USR"), false);
        // The administrator's name passes through the translation, so it depends on the language
        // in force at this moment. The name of the second user is a fixed sign, the same that
        // DB_AddRecordToLog writes for an empty user name.
        writeRecord(users, QStringLiteral("000000"),
            { { id, applicationID }, { QStringLiteral("UserName"), _(QStringLiteral("SPRÁVCE")) },
                { QStringLiteral("GAdmin"), QStringLiteral("1") } },
            true);
        // The owner of the shipped reports and scripts, which the foreign
        // keys to the users require.
        writeRecord(users, QStringLiteral("000001"),
            { { id, applicationID }, { QStringLiteral("UserName"), QStringLiteral("¤") },
                { QStringLiteral("GAdmin"), QStringLiteral("0") } },
            false);
        TGConfigurationContainer* groups = subContainer(records, QStringLiteral("SYS_GRP"), false);
        writeRecord(groups, QStringLiteral("000000"),
            { { id, applicationID }, { QStringLiteral("GroupName"), _(QStringLiteral("VŠICHNI")) } }, true);
    });
}

// Keeps the order of the definitions. The caller gets a reference to one shared list, made by the
// first call.
const QStringList& TDatabaseCreator::systemTableNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const TableDef& t : systemTables())
            n << t.name;
        return n;
    }();
    return names;
}
