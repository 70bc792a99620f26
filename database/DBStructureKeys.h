#pragma once

#include <QString>

// Names of the elements of a structure description, of the structure file
// (.sdf) and of the file of shipped reports and scripts (.rdf). They are
// stored in files and in the database: spelled exactly so, never changed.
namespace DBStructureKeys {

// ---- top level of the structure file
inline const QString ApplicationID = QStringLiteral("ApplicationID");
inline const QString ApplicationTitle = QStringLiteral("ApplicationTitle");
inline const QString VersionTimeStamp = QStringLiteral("VersionTimeStamp");
inline const QString DatabaseStructure = QStringLiteral("DatabaseStructure");
inline const QString DBObjectList = QStringLiteral("DBObjectList");
inline const QString DefaultRecords = QStringLiteral("DefaultRecords");
inline const QString DBObjectsDescriptions = QStringLiteral("DBObjectsDescriptions");

// ---- top level of the file of reports and scripts
inline const QString ReportManagerStructure = QStringLiteral("ReportManagerStructure");
inline const QString FormReports = QStringLiteral("FormReports");
inline const QString Scripts = QStringLiteral("Scripts");

// ---- a table definition (a child of DatabaseStructure named after the table)
inline const QString Title = QStringLiteral("Title");
inline const QString Number = QStringLiteral("Number");
inline const QString System = QStringLiteral("System");
inline const QString Fields = QStringLiteral("Fields");
inline const QString Indexes = QStringLiteral("Indexes");
inline const QString ForeignKeys = QStringLiteral("ForeignKeys");
inline const QString TableSpace = QStringLiteral("TableSpace");
inline const QString OnlySQL = QStringLiteral("OnlySQL");

// ---- a column definition (a child of Fields named after the column)
inline const QString Type = QStringLiteral("Type");
// Title as for tables
inline const QString Primary = QStringLiteral("Primary");
inline const QString Required = QStringLiteral("Required");
inline const QString DefaultValue = QStringLiteral("DefaultValue");
inline const QString Collation = QStringLiteral("Collation");
inline const QString CharacterSet = QStringLiteral("CharacterSet");

// ---- a secondary index (a child of Indexes named after the index)
inline const QString indexFields = QStringLiteral("indexFields");
inline const QString Unique = QStringLiteral("Unique");
inline const QString Descending = QStringLiteral("Descending");
inline const QString Case_insensitive = QStringLiteral("Case_insensitive");

// ---- a foreign key (a child of ForeignKeys named after the relation)
inline const QString MasterTableName = QStringLiteral("MasterTableName");
inline const QString MasterTableFields = QStringLiteral("MasterTableFields");
inline const QString DetailTableFields = QStringLiteral("DetailTableFields");
inline const QString UpdateRule = QStringLiteral("UpdateRule");
inline const QString DeleteRule = QStringLiteral("DeleteRule");
inline const QString GenerateTriggerForUpdate = QStringLiteral("GenerateTriggerForUpdate");
inline const QString GenerateTriggerForDelete = QStringLiteral("GenerateTriggerForDelete");

// Rule codes of UpdateRule and DeleteRule.
enum TForeignKeyRule : int { frCascade = 0, frNoAction = 1, frSetNull = 2 };

// ---- a further database object (a child of DBObjectList named after it)
inline const QString create_order = QStringLiteral("create_order");
inline const QString create_command = QStringLiteral("create_command");
inline const QString destroy_command = QStringLiteral("destroy_command");

// ---- a default record (DefaultRecords / table / record)
// A Boolean named after a column with this appended: keep that column of an
// existing row.
inline const QString NotUpdateSuffix = QStringLiteral("_NU");
inline const QString NotInsertIfUpgrade = QStringLiteral("__NotInsertIfUpgrade__");
inline const QString InsertSinceDate = QStringLiteral("__InsertSinceDate__");
inline const QString UpdateExistingRecord = QStringLiteral("__UpdateExistingRecord__");

// ---- descriptions (DBObjectsDescriptions / table [/ column])
inline const QString UserDescription = QStringLiteral("UserDescription");

// ---- inside the containers of the file of reports and scripts
inline const QString ManagerNumber = QStringLiteral("ManagerNumber");
inline const QString Categories = QStringLiteral("Categories");
inline const QString CategoryTitle = QStringLiteral("CategoryTitle");
inline const QString Fixed = QStringLiteral("Fixed");
inline const QString Contents = QStringLiteral("Contents");
inline const QString Reports = QStringLiteral("Reports");
inline const QString ReportTitle = QStringLiteral("ReportTitle");
inline const QString TypeCode = QStringLiteral("TypeCode");
inline const QString ReportCCF = QStringLiteral("ReportCCF");
inline const QString ReportTypeCode = QStringLiteral("ReportTypeCode");
inline const QString GPublic = QStringLiteral("GPublic");
inline const QString Comment = QStringLiteral("Comment");

} // namespace DBStructureKeys
