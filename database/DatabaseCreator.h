#pragma once

#include "database/DBPlatform.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class TADOConnection;
class TCustomADODataSet;
class TGConfigurationContainer;
class IDBProgress;

// Failures found in a structure description before any statement runs.
REFEKTA_DECLARE_EXCEPTION(EDatabseCreator, Exception)

// Creates and restructures the tables of a database from structure
// descriptions, writing every schema statement itself for the engine of its
// connection.
class TDatabaseCreator {
public:
    // The engine is found once, here; on Oracle the server version is read.
    TDatabaseCreator(TADOConnection* connection, const QString& applicationID);
    // Statement texts for an engine without a connection; statements are
    // handed to the executor (setStatementExecutor), or refused without one.
    explicit TDatabaseCreator(TConnectedDatabaseType databaseType, const QString& oracleVersion = {});
    ~TDatabaseCreator();
    TDatabaseCreator(const TDatabaseCreator&) = delete;
    TDatabaseCreator& operator=(const TDatabaseCreator&) = delete;

    TConnectedDatabaseType connectedDatabaseType() const { return m_databaseType; }
    const QString& applicationID() const { return m_applicationID; }
    // Empty on engines other than Oracle.
    const QString& oracleVersion() const { return m_oracleVersion; }
    // The part before the first "."; 9 when that is no number.
    int oracleMajorVersion() const;

    // Every statement runs through here, one per call, as a text command
    // without records. By default on the connection.
    using TStatementExecutor = std::function<void(const QString& sql)>;
    void setStatementExecutor(TStatementExecutor executor) { m_executor = std::move(executor); }
    void executeSQL(const QString& sql);

    // ---- system tables (need no connection)
    // Writes the definitions of the 24 system tables into a DatabaseStructure
    // container, each over any definition of the same name already there
    // (its keys are set, nothing else is removed), then removes every empty
    // container in it. A definition that cannot be set (an element of another
    // type where a system key goes) raises and leaves the container as it was.
    static void addSystemTablesDefinitions(TGConfigurationContainer* dbStructureCCF);
    // Writes the system default records of an application (its administrator,
    // the owner user of shipped items and the group of all users) into a
    // DefaultRecords container; the same guarantee on failure.
    static void addSystemTablesRecordsDefinitions(const QString& applicationID,
        TGConfigurationContainer* dbDefaultRecordsCCF);
    // The names of the system tables in the order of their definitions.
    static const QStringList& systemTableNames();

    // ---- generated names
    // The names are cut to 25 (35 for the SQL Server triggers) characters.
    // Databases hold the cut names, so they stay; only a name that after the
    // cut equals an earlier name of the structure given to
    // setStructureNames ends in a short hash of its whole name instead.
    void setStructureNames(const TGConfigurationContainer* dbStructureCCF);
    QString primaryKeyName(int tableNumber, const QString& tableName) const;
    QString indexName(int tableNumber, const QString& indexName) const;
    QString foreignKeyName(int tableNumber, const QString& keyName) const;
    QString oracleTriggerName(int tableNumber, const QString& keyName) const;
    QString mssqlMasterDeleteTriggerName(int tableNumber, const QString& keyName) const;
    QString mssqlMasterUpdateTriggerName(int tableNumber, const QString& keyName) const;
    QString mssqlDetailTriggerName(int tableNumber, const QString& keyName) const;
    // On Firebird, refuses a structure in which a table, a column, a generated
    // name or "TMP_" + a table name exceeds the engine's 31 bytes, before any
    // statement runs; elsewhere nothing.
    void checkObjectNameLengths(const TGConfigurationContainer* dbStructureCCF) const;

    // ---- statements
    // The column text, and the column's Required and Primary flags.
    void SQL_analyseFieldDefinition(const QString& tableName, const QString& fieldName,
        const TGConfigurationContainer* fieldDefinitionCCF, QString& columnText, bool& fieldRequired,
        bool& fieldPrimary) const;
    // The DEFAULT value of a column as SQL, empty when the column has none.
    QString SQL_analyzeFieldDefaultValue(const QString& tableName, const QString& fieldName,
        const TGConfigurationContainer* fieldDefinitionCCF) const;
    QString SQL_analyseTableDefinition(const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF,
        bool& hasPrimaryKey) const;
    bool SQL_createTable(const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF,
        bool createSecondaryIndexes);
    void SQL_createScondaryIndexes(const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF);
    QString SQL_analyseIndexDefinition(const QString& tableName, int tableNumber, const QString& indexName,
        const TGConfigurationContainer* indexDefinitionCCF) const;
    QString SQL_dropIndexDefinition(const QString& tableName, int tableNumber, const QString& indexName) const;
    void SQL_dropIndex(const QString& tableName, int tableNumber, const QString& indexName);
    // Empty where the key is made of triggers (SQL Server) or lives inside
    // CREATE TABLE (SQLite).
    QString SQL_analyseForeignKayDefinition(const QString& tableName, int tableNumber, const QString& foreignKeyName,
        const TGConfigurationContainer* foreignKeyDefinitionCCF) const;
    void SQL_createTableForeignKeys(const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF);
    void SQL_deleteTableForeignKeys(const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF);
    void SQL_ORA_CREATE_FK_Triggers(const QString& tableName, int tableNumber, const QString& foreignKeyName,
        const TGConfigurationContainer* foreignKeyDefinitionCCF);
    void SQL_ORA_DROP_FK_Triggers(const QString& tableName, int tableNumber, const QString& foreignKeyName,
        const TGConfigurationContainer* foreignKeyDefinitionCCF);
    void SQL_MSSQL_CREATE_FK_Triggers(const QString& tableName, int tableNumber, const QString& foreignKeyName,
        const TGConfigurationContainer* foreignKeyDefinitionCCF);
    void SQL_MSSQL_DROP_FK_Triggers(const QString& tableName, int tableNumber, const QString& foreignKeyName,
        const TGConfigurationContainer* foreignKeyDefinitionCCF);
    void SQL_MSSQL_addIdentityFieldToTable(const QString& masterTableName);
    void SQL_deleteTable(const QString& tableName, bool ifErrorRaiseException);
    void SQL_renameTable(int tableNumber, const QString& sourceTableName, const QString& destinationTableName,
        bool renamePrimaryKey);
    void SQL_appendData(const QString& sourceTableName, const QString& destinationTableName);
    // Column texts of SQL_analyseFieldDefinition.
    void SQL_addFields(const QString& tableName, const QStringList& columnTexts);
    void SQL_dropFields(const QString& tableName, const QStringList& fieldNames);

    // ---- schema work
    void deleteForeignKeys(const TGConfigurationContainer* dbStructureCCF);
    void createForeignKeys(const TGConfigurationContainer* dbStructureCCF);
    void deleteDBObjects(const TGConfigurationContainer* dbObjectList);
    void createDBObjects(const TGConfigurationContainer* dbObjectList);
    void createDatabase(const TGConfigurationContainer* dbStructureCCF, bool fastCreating,
        const TGConfigurationContainer* originalDBStructureCCF, QStringList* changedTablesList = nullptr);
    void SQL_restructureTable(IDBProgress* progressWindow, const QString& tableName,
        const TGConfigurationContainer* tableDefinitionCCF, const TGConfigurationContainer* originalDBStructureCCF,
        bool fastCreating);
    bool tableStructureChanged(const QString& tableName, const TGConfigurationContainer* newTableDefinitionCCF,
        const TGConfigurationContainer* originalDBStructureCCF) const;
    bool tableIndexesChanged(const QString& tableName, const TGConfigurationContainer* newTableDefinitionCCF,
        const TGConfigurationContainer* originalDBStructureCCF) const;
    // The columns to add (column texts) and to drop (names); the statements
    // are those of SQL_addFields and SQL_dropFields, which each engine words
    // its own way. False when the table has to be rebuilt.
    bool SQL_AlterTableStructure(const QString& tableName, const TGConfigurationContainer* newTableDefinitionCCF,
        const TGConfigurationContainer* originalDBStructureCCF, QStringList& alterTableStatement_AddColumns,
        QStringList& alterTableStatement_DropColumns) const;
    void SQL_AlterTableSecondaryIndexes(const QString& tableName, const TGConfigurationContainer* newTableDefinitionCCF,
        const TGConfigurationContainer* originalDBStructureCCF);

    // Copies the rows of a rebuilt table into its new form and answers how
    // many rows the user chose to leave out. By default SQL_transferData does
    // it row by row, asking about each row that cannot be written; this
    // replaces it (columns: those both forms share).
    using TTransferData = std::function<int(const QString& sourceTable, const QString& destinationTable,
        const QStringList& columns, IDBProgress* progress, int bar)>;
    void setTransferData(TTransferData transfer) { m_transfer = std::move(transfer); }
    // One line per table and required column that the copies of rebuilt
    // tables filled with a stand-in for want of a source value, with the
    // number of rows; the restructuring adds them to its log.
    const QStringList& transferReport() const { return m_transferReport; }
    // A foreign key that the new structure adds to a table whose rows would
    // break it (rows naming no master row) is taken out of newStructure and
    // of each of alsoFrom, so that it is neither made now nor stored as made:
    // a later run tries it again. Returns one warning line per key left out,
    // naming the table, the key and the count of such rows.
    QStringList omitForeignKeysWithOrphans(TGConfigurationContainer* newStructure,
        const TGConfigurationContainer* previousStructure, const QList<TGConfigurationContainer*>& alsoFrom);
    // The same for a unique index that the new structure adds to a table
    // whose rows repeat its columns (rows with an empty index column repeat
    // only where the engine holds empty values equal, on SQL Server): one
    // warning line per index left out, naming the table, the index and the
    // count of such rows. An existing index that the new structure makes
    // unique keeps its previous form instead. The engine is the
    // connection's unless given.
    QStringList omitUniqueIndexesWithDuplicates(TGConfigurationContainer* newStructure,
        const TGConfigurationContainer* previousStructure, const QList<TGConfigurationContainer*>& alsoFrom,
        std::optional<TConnectedDatabaseType> engine = std::nullopt);
    // Told of each table createDatabase comes to (its position from 1 among
    // count), where no window can show it, as in an agent's status.
    using TTableProgress = std::function<void(const QString& tableName, int position, int count)>;
    void setTableProgress(TTableProgress progress) { m_tableProgress = std::move(progress); }

    // ---- stored structures
    void storeDBStructureToDatabase(const TGConfigurationContainer* dbStructureCCF,
        const TGConfigurationContainer* dbObjectsCCF, TDateTime versionTimeStamp);
    TDateTime loadDBStructureFromDatabase(TGConfigurationContainer* dbStructureCCF, TGConfigurationContainer* dbObjectsCCF);
    std::unique_ptr<TGConfigurationContainer> mergeDBStructuresOfAllApplications(QStringList& log,
        const TGConfigurationContainer* dbStructureCCF, TDateTime versionTimeStamp);
    std::unique_ptr<TGConfigurationContainer> mergeDBObjectsOfAllApplications(QStringList& log,
        const TGConfigurationContainer* dbObjectsCCF, TDateTime versionTimeStamp);
    static void mergeDBStrucures(TGConfigurationContainer* destDBStructureCCF,
        const TGConfigurationContainer* sourceDBStructureCCF, TDateTime sourceVersionTimeStamp,
        TDateTime destVersionTimeStamp);
    static void mergeDBObjectLists(TGConfigurationContainer* destDBObjectsCCF,
        const TGConfigurationContainer* sourceDBObjectsCCF, TDateTime sourceVersionTimeStamp,
        TDateTime destVersionTimeStamp);
    TDateTime getReportsTimestampFromDatabase();
    void setReportsTimestampToDatabase(TDateTime timestamp);

    // ---- default records
    // Adding types: 1 fills a new database, 2 upgrades one (records marked
    // __NotInsertIfUpgrade__ are left out). Descriptions of the existing rows
    // that were updated go to the log, and so do the records that could not
    // be written for any reason but an existing key (a record already there
    // is what every upgrade meets, so it is skipped without a word). Answers
    // how many records could not be written.
    int addDefaultRecordsFromCCFFile(const TGConfigurationContainer* dbDefaultRecordsCCF,
        const TGConfigurationContainer* dbStructureCCF, int addingType, QStringList& updatedDefaultRecordsLog);
    // One record into an open dataset of its table; false when it could not
    // be written (and the log says why).
    bool insertRecordFromCCFDefinition(const QString& tableName, TCustomADODataSet& dataSet, int addingType,
        const QString& primaryKeyFiledList, const TGConfigurationContainer* defaultRecordCCF,
        QStringList& updatedDefaultRecordsLog);
    static bool existsUpdatableDeafultRecord(const TGConfigurationContainer* dbTableDefaultRecordsCCF);
    // Fields still empty take the value of their default expression.
    static void setFieldValuesFromDefaultExpression(const QString& tableName, TCustomADODataSet& dataSet);
    // Defaults are given to the fields as literals of the neutral form the
    // dataset reads, so that a new row gets them as it is added.
    static void setFieldsRequiredAndDefaultExpressionProperties(TCustomADODataSet& dataSet,
        const TGConfigurationContainer* tableDefinitionCCF, const QString& tableName = QString());
    // The DEFAULT value of a column as a literal of the engine given; SQLite's
    // literals are the neutral form a dataset's default expression is read in.
    static QString defaultValueLiteral(TConnectedDatabaseType databaseType, const QString& tableName,
        const QString& fieldName, const TGConfigurationContainer* fieldDefinitionCCF);
    static QString getPrimaryKeyFieldList(const QString& tableName, const TGConfigurationContainer* dbStructureCCF,
        QChar separator);
    static bool getOnlySQLFlag(const QString& tableName, const TGConfigurationContainer* dbStructureCCF);

    // ---- shipped reports and scripts
    // Each answers how many shipped items it had to leave out because the
    // user's item of the same name could not be moved aside; each such item
    // gets a line in the log when one is given.
    int addReportManagerCategoriesAndReportsFromCCFFile(const TGConfigurationContainer* reportManagerStructureCCF,
        QStringList* log = nullptr);
    int addFormReportsFromCCFFile(const TGConfigurationContainer* formReportListCCF, QStringList* log = nullptr);
    int addScriptsFromCCFFile(const TGConfigurationContainer* scriptListCCF, QStringList* log = nullptr);
    // Writes a report's content into ContentsCCF and ReportCCF of the current
    // row (in edit or insert state) of a dataset on SYS_RMRE.
    static void SetReportContentsToDataSet(const TGConfigurationContainer* RMCurrentReportContentsCCF,
        TCustomADODataSet& dataSet);

private:
    std::unique_ptr<TGConfigurationContainer> mergeAllApplications(QStringList& log,
        const TGConfigurationContainer* ownCCF, TDateTime versionTimeStamp, const QString& column, bool structures);
    void rebuildTable(IDBProgress* progressWindow, const QString& tableName,
        const TGConfigurationContainer* tableDefinitionCCF);
    void rebuildTableSQLite(IDBProgress* progressWindow, const QString& tableName,
        const TGConfigurationContainer* tableDefinitionCCF, const QStringList& columns);
    void rebuildTableInSteps(IDBProgress* progressWindow, const QString& tableName,
        const TGConfigurationContainer* tableDefinitionCCF, const QStringList& columns);
    int transferRows(const QString& sourceTable, const QString& destinationTable,
        const TGConfigurationContainer* tableDefinitionCCF, const QStringList& columns, bool destinationHasKey,
        IDBProgress* progress);

    qint64 rowCount(const QString& tableName);
    bool tableExists(const QString& tableName) const;
    void checkWorkTableEmpty(const QString& tableName);
    TADOConnection* requireConnection() const;
    QString generatedName(const QString& name, int length) const;
    void readOracleVersion();
    QString columnType(const QString& typeText, const QString& baseName, quint16 size, quint16 kind) const;
    QString ruleClauses(int updateRule, int deleteRule) const;
    QString sqliteForeignKeys(const QString& tableName, const TGConfigurationContainer* tableDefinitionCCF) const;

    TADOConnection* m_connection = nullptr;
    QString m_applicationID;
    TConnectedDatabaseType m_databaseType = cdtSQLite;
    QString m_oracleVersion;
    TStatementExecutor m_executor;
    TTransferData m_transfer;
    QStringList m_transferReport;
    TTableProgress m_tableProgress;
    // Cut name (upper case) -> the whole names that gave it, in structure order.
    QHash<QString, QString> m_hashedNames;
};
