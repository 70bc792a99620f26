#pragma once

#include "database/DBPlatform.h"
#include "database/DBSysConsts.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class TADOConnection;
class TADOQuery;
class TCustomADODataSet;
class TGConfigurationContainer;

// ---- application log and system tables

// Writes one row of the application log. Never raises: a row that cannot be
// stored goes to the program's text log instead, so that it is not lost
// without a trace.
void DB_AddRecordToLog(TADOConnection& connection, const QString& applicationID, const QString& userName,
                       const QString& description, const QString& category = {}, const QString& comment = {});
// Sets the log row counter of the process: the next row takes value + 1 (0
// after 10000). A process starts at 0; tests reach the wrap without writing
// ten thousand rows.
void SetLogRowCounter(int value);
// Deletes the log rows older than three months once the log has grown too
// large, and logs that it did. Never raises.
void PurgeLog(TADOConnection& connection, const QString& applicationID, const QString& userName);
// The same for any log table (rows of all applications): rows older than
// monthsKept months go once the table has grown too large, and description
// (its %s filled with the cut-off date) is written to the application log.
void PurgeLogTable(TADOConnection& connection, const QString& tableName, int monthsKept,
                   const QString& applicationID, const QString& userName, const QString& description);
// The row counts above which PurgeLog cuts the log: Access keeps its log
// small, every other engine (SQLite included) bounds it higher.
int PurgeLogThreshold(TADOConnection& connection);
int PurgeLogThreshold(TConnectedDatabaseType db);

bool ApplicationExistsInDatabase(TADOConnection& connection, const QString& applicationID);
bool IsRestructuringUncompleted(TADOConnection& connection, QString& applicationIDs);

// ---- keys, counts and values

// The largest value of the column plus 1 (1 for an empty table). Reserves
// nothing: writers that insert numbered rows use InsertWithNextSerialNumber.
int getNextRecordSerialNumber(TADOConnection& _connection, const QString& tableName,
                              const QString& serialNumberFieldName, const QString& filtr = {});

// Takes the next "largest + 1" number of the column and lets insertRow store
// the row with it, both in one write transaction (a savepoint of the caller's
// when one is open). When another writer took the number first, the insert
// fails on the key and is tried again with the next number. Returns the
// number stored. Table and column names must be the program's own.
int InsertWithNextSerialNumber(TADOConnection& connection, const QString& tableName,
                               const QString& serialNumberFieldName, const QString& filtr,
                               const std::function<void(int serialNumber)>& insertRow, int attempts = 50);

// The rows the query's SQL returns, or -1 when they cannot be counted.
int getRecordCountFromQuery(TADOQuery& AQuery);
TDateTime GetServerDateTime(TADOConnection& connection);
void SetAuditFields(TCustomADODataSet& dataSet, const QString& userName, TDateTime timestamp);

// ---- names in SQL

QString GetTableNameFromSQL(const QString& SQL);
QString GetTableNameFromSelect(const QString& SQL);
QString GetQueryTableName(const TADOQuery& query);
QString GetDataSetTableName(const TCustomADODataSet& dataSet);
QString GetConnectionStringParam(const QString& connectionString, const QString& key);

void FixUnknownParamTypes(TCustomADODataSet& dataSet);

// Replaces the :name parameters of an SQL text by literals of the values of
// the same names in the container's current node. Quoted text (', " and `,
// each closing only itself) is left as written.
//
// A text value whose name begins with '_' is put in unchanged, as a piece of
// SQL: the program builds such values itself (restrictions derived from the
// user's rights). A value typed by a user must never be stored under such a
// name.
void ApplyCCFParamsToSQL(TADOConnection* connection, const TGConfigurationContainer* params, const QString& SQL,
                         QString& resultSQL, bool raiseOnMissing);
void ApplyCCFParamsToSQLList(TADOConnection* connection, const TGConfigurationContainer* params,
                             QStringList& SQL, bool raiseOnMissing);

// ---- error classification

// A key violation also gets the user's explanation in front of its message.
bool IsPrimaryKeyViolation(std::exception& e);
bool IsConnectionLost(const std::exception& e);

// ---- database files and server maintenance

// A local database is a SQLite file: creating one creates the file. SQLite
// files carry no password, so a password is refused.
void CreateJetDatabase(const QString& path, const QString& password, bool encrypt);
// SQLite has no workgroup files: nothing to do.
void CreateJetWorkgroupFile(const QString& databasePath);
// Compacts the file in place (VACUUM).
void CompactJetDatabase(const QString& path, const QString& password, bool encrypt, bool showSplash);
int GetJetReplicaType(TADOConnection& connection);
// The database file may be "host/port:path", "host:path" or a local path.
void CreateFirebirdDatabase(const QString& databaseFile, const QString& user, const QString& password);
void ShrinkMSSQLDatabase(TADOConnection& connection);
void ReindexMSSQLTable(TADOConnection& connection, const QString& tableName);
// The statements the two run; the table name is the structure's own.
QString ShrinkMSSQLDatabaseStatement(const QString& connectionString);
QString ReindexMSSQLTableStatement(const QString& tableName);

// ---- fields and rows

class TField;
// The value the field had before the current edit, as trimmed text: empty
// while inserting, the current value outside editing.
QString getOriginalFieldValue(const TField* field);
// One line per field, lines separated by a carriage return: name, ':', tabs
// up to a stop common to all lines on the main window's font (one tab
// without a main window), value.
void GetRecordDescription(const TCustomADODataSet& dataSet, int maxFields, bool withOldValues, bool onlyDataFields,
                          const QString& fieldNames, QString& text);
// fieldNames: "name" or "source:destination" items separated by ';'.
void copyFieldVaules(const TCustomADODataSet& source, TCustomADODataSet& destination, const QString& fieldNames,
                     bool onlyIfNull);

// ---- copying rows

class IDBProgress;
// Appends every row of the source, from its current row to its end, to the
// destination, field by field by name. A required field left without a value
// gets its default expression or a stand-in ("¤", 0, false, the zero date);
// filledReport gets one line per field so filled with the number of rows.
// A row that cannot be written is offered to be ignored (all such rows, or
// the transfer aborted). Answers the number of source rows left out.
int SQL_transferData(IDBProgress* progress, int barIndex, TCustomADODataSet& source,
                     TCustomADODataSet& destination, int requeryInterval, bool ignoreAllErrors,
                     QStringList* errorList, QStringList* filledReport = nullptr);

// ---- fields by label and origin

// Raises when a field's Origin holds quotes, ';', '!', a blank or more than one '.'.
void CheckFieldOrigins(const TCustomADODataSet& dataSet);
// The first field with exactly that display label, or none.
TField* FindFieldByDisplayLabel(const TCustomADODataSet& dataSet, const QString& label);
// The first field whose Origin equals it, letter case ignored; none for an empty origin.
TField* FindFieldByOrigin(const TCustomADODataSet& dataSet, const QString& origin);
// Sets the field's Origin from the select list item that names it: a plain
// column reference gives its "alias.column", an expression the number of the
// result column. False when no item settles it.
bool SetFieldOriginFromSQL(TField& field, const QString& selectPart);
// Origins of a query's fields as "alias.column" of the tables they come from;
// fields the select list does not settle are asked of the engine's result
// description. Fields that cannot be settled keep their Origin.
void GetQueryBaseFieldNames(TADOQuery& query, bool onlyEmptyOrigins);

// ---- reopening datasets and their look-ups

// Refreshes an open dataset: a table is requeried, a query closed and opened
// again (beforeOpen between the two), back on its row when keepPosition and
// that row is still there. With refreshLookups the look-up datasets of its
// look-up fields are refreshed too, and theirs in turn.
void ReopenDataSet(TCustomADODataSet& dataSet, bool refreshLookups, bool keepPosition,
                   const std::function<void(TCustomADODataSet&)>& beforeOpen = {});
// The look-up field of the same dataset whose key fields are exactly this field's name.
TField* FindLookupFieldOfKeyField(const TField* field);
bool HasLookupFieldForKeyField(const TCustomADODataSet& dataSet, const TField* field);
// Closes and reopens the look-up dataset of a look-up field; none for other fields.
TCustomADODataSet* ReopenLookupDataSetOfField(TField* field);

// ---- data-aware controls

class QWidget;
class TDBComboBox;
class TDBGrid;
class TDBLookupComboBox;
// Reopens the list dataset of every look-up combo box inside the control, at
// any depth, that has a list dataset and is bound to a data field.
void ReopenLookupComboLists(QWidget* control);
// Gives the combo a list of its own: a copy of its list query behind a new
// data source, both freed with the combo. Nothing when its list is no query.
void CloneLookupListSource(TDBLookupComboBox& combo);
// The index of the first column bound to the field (letter case ignored), or -1.
int IndexOfGridColumn(const TDBGrid& grid, const QString& fieldName);
// Replaces the combo's items by the field's values, row by row, without null
// and empty values; the query is opened and closed again.
void FillComboItemsFromQuery(TDBComboBox& combo, TADOQuery& query, const QString& fieldName);
void FillComboWithDistinctValues(TDBComboBox& combo, TADOConnection& connection, const QString& tableName,
                                 const QString& fieldName);
