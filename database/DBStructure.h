#pragma once

#include "platform/data/DataTypes.h"
#include "foundation/DateTimeValue.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class TADOConnection;
class TCustomADODataSet;
class TDatabaseCreator;
class TDBGrid;
class TField;
class TGConfigurationContainer;

// The structure object of a running application: the structure description
// that the last restructuring stored in SYS_DDEF, and the answers the browsers,
// forms, filters and rights take from it. Queries of a table or a column that
// the description lacks give a neutral answer (empty, false, the name itself
// as caption). Used by one thread at a time.
class TDBStructure {
public:
    // Keeps the connection (not owned); touches no database.
    TDBStructure(TADOConnection* _connection, const QString& _applicationID);
    virtual ~TDBStructure();
    TDBStructure(const TDBStructure&) = delete;
    TDBStructure& operator=(const TDBStructure&) = delete;

    const QString& applicationID() const { return FApplicationID; }
    int MDBReplicaType() const { return FMDBReplicaType; }
    TDateTime databaseVersionTimeStamp() const { return FDatabaseVersionTimeStamp; }
    TDateTime reportsVersionTimeStamp() const { return FReportsVersionTimeStamp; }
    const QString& uncompleteRestructuringApplicationCode() const { return FUncompleteRestructuringApplicationCode; }
    TADOConnection* dbConnection() const { return connection; }

    // The container (the data module hands it to data modules made inside
    // libraries): the structure under dbStructureCCF and the five values.
    virtual void storeToCCF(TGConfigurationContainer* _structureCCF) const;
    // A missing value raises the container's exception.
    virtual void loadFromCCF(TGConfigurationContainer* _structureCCF);

    // Never raises: connecting calls it, and a failure here must not keep the
    // user (or a repair) out of the database. A SYS_DDEF row of the
    // application that exists but cannot be read leaves the structure empty
    // and keeps the failure (DBStructureLoadError); a missing table or row
    // is simply no stored structure.
    virtual void loadDBStructureFromDatabase();
    virtual void clearDBStructure();
    virtual bool DBStructureCorrectlyLoadedFromDatabase() const;
    virtual void loadCurrentMDBReplicaType();

    // The failure of the last load of a stored structure that exists but
    // could not be read (or of a load that lost the connection); empty when
    // the load succeeded or found no stored structure.
    bool DBStructureLoadFailed() const { return !FDBStructureLoadError.isEmpty(); }
    const QString& DBStructureLoadError() const { return FDBStructureLoadError; }

    // The loaded description itself (a DatabaseStructure container).
    const TGConfigurationContainer* dbStructure() const { return dbStructureCCF.get(); }

    // ---- restructuring
    // The unfinished-restructuring flag: -1 not known (connection closed), 0
    // none, 1 this application's run broke off (or the flag cannot be read),
    // 2 only other applications' runs did. Cached until reset.
    virtual int GetrestructuringUncompleted();
    int restructuringUncompleted() { return GetrestructuringUncompleted(); }
    void reset_restructuringUncompleted();

    // Brings the database to the structure file. False only when the user
    // declined to go on while other sessions may be connected; every other
    // outcome is true or an exception.
    virtual bool restructureDatabase(TADOConnection* restructureConnection, const QString& _userName,
        int addingDefaultRecordsType, bool storeDBStructureCCFToDatabase, bool storeUserDescriptionsCCFToDatabase,
        bool fastRestructuralization);
    // The restructure action for a database without a stored structure. It
    // refuses while the last load found the application's stored structure
    // but could not read it: the run would be taken for a first one.
    bool restructureDatabaseWithoutStoredStructure(TADOConnection* restructureConnection, const QString& _userName);
    void restoreReportsAndScripts(TADOConnection* _connection, const QString& _userName,
        bool _raiseExceptionIfRDFFileNotExists);

    enum TOtherSessions { osNone, osPresent, osUnknown };
    // osUnknown when the engine does not let this session see the others
    // (a Firebird user who sees only his own attachments).
    TOtherSessions otherSessions(TADOConnection* _restructureConnection) const;
    bool isOtherUserConnected(TADOConnection* _restructureConnection) const;
    // A missing file does nothing; a failing statement is skipped.
    static void generateFirebirdUDFs(TADOConnection* _restructureConnection, const QString& _UDF_DefinitionFileName);
    bool isOnlyApplication() const;

    // The command line the switches maintenance and NCUR are looked for in
    // (the program's own by default).
    void setCommandLine(const QStringList& arguments) { FCommandLine = arguments; }
    bool commandLineSwitch(const QString& name) const;


    // ---- queries (names without regard to case; no database access)
    void getListOfDBTables(QStringList& tablesList) const;
    bool tableExists(const QString& tableName) const;
    int getCountOfTables() const;
    void getTableByIndex(int index, QString& tableName, QString& tabelTitle, int& tableNumber,
        bool& systemTable) const;
    void getListOfDBFields(const QString& tableName, QStringList& fieldsList, bool _onlyPrimaryKeyFields) const;
    void getListOfPrimaryKeyFieldsNames(QStringList& list, const QString& tableName) const;
    int getCountOfFields(const QString& tableName) const;
    void getFieldByIndex(const QString& tableName, int index, QString& fieldName, QString& fieldTitle,
        TFieldType& fieldType, quint16& fieldSize, bool& fieldRequired, bool& fieldPrimary) const;
    // A table the description lacks is a system table when it is one of the
    // system tables of every application.
    bool isSystemTable(const QString& tableName) const;
    TFieldType getFieldType(const QString& tableName, const QString& fieldName) const;
    bool isFieldPrimary(const QString& tableName, const QString& fieldName) const;
    bool isFieldRequired(const QString& tableName, const QString& fieldName) const;
    QString getTableFieldDefaultValue(const QString& tableName, const QString& fieldName) const;
    QString getFieldDefaultValue(const TField* field) const;
    QString getTableTitle(const QString& tableName) const;
    QString getDataSetTitle(const TCustomADODataSet* dataSet) const;
    QString getTableFieldTitle(const QString& tableName, const QString& fieldName) const;
    QString getFieldTitle(const TField* field) const;

    // ---- datasets
    // The table and column a dataset field shows: its Origin "table.column"
    // (an alias of the query's from clause taken back to its table), else
    // the dataset's main table and the field name.
    void getTableAndFieldNameFromField(const TField* field, QString& tableName, QString& fieldName) const;
    // Defaults of the description into the fields of the current (new)
    // record, read in the notation of structure descriptions; with a unique
    // table (a client cursor over a join) only into that table's fields.
    void setDefaultValuesToDataSetFields(TCustomADODataSet* dataSet, bool onlyToFieldWithNullValues) const;
    // Required flags, and defaults as the literals the dataset puts into a
    // new record.
    void setFieldsRequiredAndDefaultExpressionProperties(TCustomADODataSet* dataSet) const;
    void makeReadOnlyForPrimaryKeyColumnsOfDBGrid(TDBGrid* DBGrid) const;

    // ---- class operations
    // Reads a field-definition text of a structure description: NAME,
    // NAME(size) or NAME(size,second), the name in any letter case. The table
    // and column names serve only the messages. Raises Exception with the
    // message for an unknown type, a missing or bad size of a type that needs
    // one, or an unknown kind of BLOB.
    static void analyseFieldType(const QString& tableName, const QString& fieldName,
        const QString& fielTypedDefinition, TFieldType& fieldType, quint16& fieldSize);
    // Reads Required and Primary (false when missing) and Type of a column
    // definition and analyses the type; a missing or empty Type raises.
    static void analyseFieldDefinition(const QString& tableName, const QString& fieldName,
        const TGConfigurationContainer* fieldDefinitionCCF, TFieldType& fieldType, quint16& fieldSize,
        bool& fieldRequired, bool& fieldPrimary);

    // VersionTimeStamp of the structure file (.sdf) or of the file of reports
    // and scripts (.rdf) named after the executable; 0 when the file does not
    // exist, cannot be loaded or lacks the stamp.
    static TDateTime getVersionTimestampFromSDFFile();
    static TDateTime getVersionTimestampFromRDFFile();

protected:
    // Hooks of a run, in its order; an application's class adds its own dated
    // upgrade steps and calls these.
    virtual void restructure_before(TADOConnection* _restructureConnection, TDatabaseCreator* _DBCreator,
        TDateTime _oldVersionTimeStamp, TDateTime _newVersionTimeStamp,
        const TGConfigurationContainer* _originalMergedDBStructureCCF,
        const TGConfigurationContainer* _newMergedDBStructureCCF);
    virtual void restructure_after(TADOConnection* _restructureConnection, TDatabaseCreator* _DBCreator,
        TDateTime _oldVersionTimeStamp, TDateTime _newVersionTimeStamp,
        const TGConfigurationContainer* _originalMergedDBStructureCCF,
        const TGConfigurationContainer* _newMergedDBStructureCCF);
    virtual void restructure_afterDeleteForeignKeys(TADOConnection* _restructureConnection,
        TDatabaseCreator* _DBCreator, TDateTime _oldVersionTimeStamp, TDateTime _newVersionTimeStamp,
        const TGConfigurationContainer* _originalMergedDBStructureCCF,
        const TGConfigurationContainer* _newMergedDBStructureCCF);
    virtual void restructure_beforeCreateForeignKeys(TADOConnection* _restructureConnection,
        TDatabaseCreator* _DBCreator, TDateTime _oldVersionTimeStamp, TDateTime _newVersionTimeStamp,
        const TGConfigurationContainer* _originalMergedDBStructureCCF,
        const TGConfigurationContainer* _newMergedDBStructureCCF);

    // The running restructuring's log (the lines of its log record) and the
    // user it runs for: a derived class's dated steps report what they could
    // not convert there. Outside a run the log is null.
    QStringList* restructureLog() const { return FRestructureLog; }
    const QString& restructureUserName() const { return FRestructureUserName; }
    void setRestructureLog(QStringList* log, const QString& userName)
    {
        FRestructureLog = log;
        FRestructureUserName = userName;
    }

    // Loads the application's stored structure and objects: false when none
    // is stored (no SYS_DDEF table, no row of the application); a row that
    // is there but cannot be read, or a lost connection, raises.
    static bool loadStoredStructure(TDatabaseCreator& creator, TADOConnection* connection,
        const QString& applicationID, TGConfigurationContainer* structure, TGConfigurationContainer* objects,
        TDateTime& version);

    TADOConnection* connection;
    QString FApplicationID;
    std::unique_ptr<TGConfigurationContainer> dbStructureCCF;
    int FMDBReplicaType = 0;
    TDateTime FDatabaseVersionTimeStamp = 0;
    TDateTime FReportsVersionTimeStamp = 0;
    int FRestructuringUncompleted = -1;
    QString FUncompleteRestructuringApplicationCode;
    QString FDBStructureLoadError;
    QStringList FCommandLine;
    QStringList* FRestructureLog = nullptr;
    QString FRestructureUserName;

private:
    const TGConfigurationContainer* tableDefinition(const QString& tableName) const;
    const TGConfigurationContainer* tableFields(const QString& tableName) const;
    const TGConfigurationContainer* fieldDefinition(const QString& tableName, const QString& fieldName) const;
};

// The class reference of the structure object: the data module makes its
// structure object through one, so that an application's own derived class
// is the one made.
using TDBStructureClass = std::function<std::unique_ptr<TDBStructure>(TADOConnection*, const QString&)>;

template <class T>
TDBStructureClass DBStructureClassOf()
{
    return [](TADOConnection* connection, const QString& applicationID) -> std::unique_ptr<TDBStructure> {
        return std::make_unique<T>(connection, applicationID);
    };
}
