#pragma once

#include "platform/data/ADOConnection.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataTypes.h"
#include "platform/data/Event.h"
#include "platform/data/Fields.h"
#include "platform/data/Parameters.h"
#include "platform/data/StatementCache.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QSqlQuery;
class TCustomADODataSet;
class TFilterExpression;

// A position in a dataset that survives a refresh: the row's key where the
// dataset has one, its number otherwise.
struct TBookmark {
    quint64 generation = 0;
    quint32 rowId = 0;
    int recNo = 0;
    QVariantList key;
    bool isNull() const { return generation == 0; }
};

// Links controls and detail datasets to a dataset.
class TDataSource {
public:
    explicit TDataSource(TCustomADODataSet* dataSet = nullptr);
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TCustomADODataSet* DataSet() const { return m_dataSet; }
    void setDataSet(TCustomADODataSet* dataSet);
    bool Enabled = true;
    bool AutoEdit = true;
    TDataSetState State() const;

    TEvent<TDataSource&, TField*> OnDataChange; // field null: the whole row changed
    TEvent<TDataSource&> OnStateChange;

private:
    friend class TCustomADODataSet;
    TCustomADODataSet* m_dataSet = nullptr;
    QVector<TCustomADODataSet*> m_details; // datasets that follow this source
};

// The lines of an SQL text.
class TSQLStrings {
public:
    QString Text() const { return m_lines.join(QLatin1Char('\n')); }
    void setText(const QString& text);
    void Add(const QString& line);
    void Clear();
    int Count() const { return int(m_lines.size()); }
    const QString& operator[](int i) const { return m_lines.at(i); }
    const QStringList& lines() const { return m_lines; }
    std::function<void()> onChange;

private:
    QStringList m_lines;
};

// Provider properties by name: "Unique Table", "Resync Command", "Update Criteria".
class TDataSetProperties {
public:
    QVariant& operator[](const QString& name) { return m_values[name.toLower()]; }
    QVariant value(const QString& name) const { return m_values.value(name.toLower()); }
    bool contains(const QString& name) const { return m_values.contains(name.toLower()); }

private:
    QMap<QString, QVariant> m_values;
};

// The dataset: a result held in memory (or streamed, with a forward-only
// cursor), navigated row by row, edited through one table by its primary key.
// The value of a field's default expression, written as a literal: 'text'
// (or "text"), TRUE, FALSE, a number, or NULL (an invalid value).
QVariant DefaultExpressionValue(const QString& expression);

class TCustomADODataSet {
public:
    using DataSetEvent = TEvent<TCustomADODataSet&>;
    using ErrorEvent = TEvent<TCustomADODataSet&, EDatabaseError&, TDataAction&>;

    explicit TCustomADODataSet(const QString& name = {});
    TCustomADODataSet(const TCustomADODataSet&) = delete;
    TCustomADODataSet& operator=(const TCustomADODataSet&) = delete;
    virtual ~TCustomADODataSet();

    // The class name reported to scripts and stored settings.
    virtual QString ClassName() const { return QStringLiteral("TCustomADODataSet"); }

    QString Name;
    int Tag = 0;
    TCursorLocation CursorLocation = clUseClient;
    TCursorType CursorType = ctKeyset;
    TADOLockType LockType = ltOptimistic;
    int CommandTimeout = 30;
    int MaxRecords = 0;
    bool AutoCalcFields = true;

    TADOConnection* Connection() const { return m_connection; }
    void setConnection(TADOConnection* connection);

    TParameters& Parameters() { return m_parameters; }
    TDataSetProperties& Properties() { return m_properties; }

    // --- state
    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void setActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return m_state; }
    bool Modified() const { return m_modified; }
    bool CanModify() const;
    bool IsUniDirectional() const { return m_streaming; }

    // --- navigation
    bool IsEmpty() const;
    int RecordCount() const; // -1 for a forward-only read
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const; // 1-based, 0 without a current row
    void setRecNo(int recNo);
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);

    TBookmark GetBookmark() const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void setBookmark(const TBookmark& bm) { GotoBookmark(bm); }
    bool BookmarkValid(const TBookmark& bm) const;
    // Where the bookmark's record stands now (1-based), without moving; 0
    // when it is gone. Puts bookmarks into the dataset's record order.
    int BookmarkRecNo(const TBookmark& bm) const;
    void GotoBookmark(const TBookmark& bm);
    void FreeBookmark(TBookmark&) {}

    // Key fields separated by ';'; one value or a list of values. Date-time
    // keys given as a number are compared as date-times.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
    // Searches without moving; null when no row matches.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);

    const QString& Filter() const { return m_filterText; }
    void setFilter(const QString& filter);
    bool Filtered() const { return m_filtered; }
    void setFiltered(bool filtered);
    TEvent<TCustomADODataSet&, bool&> OnFilterRecord;

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // --- editing
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Takes the current row out of the rows the dataset holds, writing
    // nothing: for a row whose insert a rollback undoes. No delete events.
    void ForgetCurrentRow();
    // Puts into the current row values that the program has itself just
    // stored in the database, writing nothing and leaving the state as it
    // is: a row whose new values the cursor's condition would no longer
    // return stays in sight, as it now is, until the next refresh.
    void ShowStoredValues(const QVariantMap& values);
    void CheckBrowseMode();
    void UpdateRecord() {}
    // Reads the rows again; the current row stays where its key is found.
    void Requery();
    void Refresh() { Requery(); }
    // Reads the current row again (the "Resync Command", else by the key).
    void Resync();

    QString UniqueTable() const { return m_properties.value(QStringLiteral("Unique Table")).toString(); }
    void setUniqueTable(const QString& table) { m_properties[QStringLiteral("Unique Table")] = table; }
    QString ResyncCommand() const { return m_properties.value(QStringLiteral("Resync Command")).toString(); }
    void setResyncCommand(const QString& sql) { m_properties[QStringLiteral("Resync Command")] = sql; }

    // --- fields
    TFields& Fields() { return m_fields; }
    const TFields& Fields() const { return m_fields; }
    TFieldDefs& FieldDefs();
    int FieldCount() const { return m_fields.Count(); }
    TField* FindField(const QString& name) const;
    TField& FieldByName(const QString& name) const;
    QVariant FieldValues(const QString& name) const { return FieldByName(name).Value(); }
    void setFieldValues(const QString& name, const QVariant& v) { FieldByName(name).setValue(v); }
    QStringList GetFieldNames() const;
    // A field that outlives Close: calculated and look-up fields, or data
    // fields with settings of their own. Data columns without one get a field
    // at each open.
    TField& AddField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    void RemoveField(TField* field);

    std::unique_ptr<QIODevice> CreateBlobStream(TField& field, TBlobStreamMode mode) { return field.CreateBlobStream(mode); }

    // Master/detail by fields: rows whose IndexFieldNames equal the master's
    // MasterFields (both ';'-separated).
    TDataSource* MasterSource() const { return m_masterSource; }
    void setMasterSource(TDataSource* source);
    QString MasterFields;
    // The master record that the link to the master follows: 0 its current
    // one, -1 none, while a detail record is written over an empty master
    // (the parameters read null and moves of the master pass by).
    int MasterLinkActiveRecord() const { return m_masterLinkRecord; }
    void setMasterLinkActiveRecord(int record) { m_masterLinkRecord = record < 0 ? -1 : 0; }
    // Also the order of the rows ("A;B"), kept in memory as Sort is.
    QString IndexFieldNames;
    // "NAME DESC, ID": the rows in this order after each open and refresh.
    QString Sort;

    // --- events
    DataSetEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeScroll, AfterScroll, OnNewRecord,
        BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel,
        BeforeDelete, AfterDelete, BeforeRefresh, AfterRefresh, OnCalcFields;
    ErrorEvent OnPostError, OnDeleteError, OnEditError;
    TEvent<TCustomADODataSet&, TField*> OnDataChange;
    TEvent<TCustomADODataSet&> OnStateChange;

    // Used by fields and data sources.
    void connectionDestroyed();
    // A forward-only read takes its remaining rows into memory and ends its
    // statement (called by the connection before it writes).
    void finishStatement();
    void sourceDestroyed(TDataSource* s);
    void addDataSource(TDataSource* s);
    void removeDataSource(TDataSource* s);

    TLivenessToken LivenessToken;

protected:
    // The statement that reads the rows, and the parameters it binds.
    virtual QString selectStatement() const = 0;
    virtual bool bindsParameters() const { return true; }
    TDataSource* parameterSource() const { return m_paramSource; }
    // For a TADOTable the table itself.
    virtual QString defaultUniqueTable() const;
    void checkInactive(const char* what) const;
    int executeStatement(const QString& sql); // no result; rows affected
    void setParameterSource(TDataSource* source);

private:
    friend class TField;
    friend class TDataSource;
    friend class TFilterExpression;
    struct Row {
        QVector<QVariant> values;
    };

    // buffers
    const QVector<QVariant>* activeRow() const;
    QVariant rawValue(const TField& f) const;
    QVariant fieldValue(const TField& f) const;
    void setFieldValue(TField& f, const QVariant& v);
    QVariant oldFieldValue(const TField& f) const;
    QVariant calcValue(const TField& f) const;
    QVariant lookupValue(const TField& f) const;
    void ensureCalc() const;

    // open/fetch
    void doOpen();
    void bindParameters(QSqlQuery& q, const QStringList& names);
    void describeColumns(QSqlQuery& q);
    void createFields();
    bool fetchNextStreamed();
    void endStatement();
    void releaseStream();
    QVector<QVariant> streamedRow() const;
    // SQLite keeps any integer in an INTEGER column: a column holding values
    // beyond 32 bits is read as a 64-bit field.
    void widenIntegerFields(const QVector<QVariant>& values);
    QVector<int> m_narrowIntegerColumns;
    // The value that finds a stored row by its key.
    QVariant storedKeyValue(const TField& f, const QVariant& stored) const;
    void resolvePendingKinds(const QVector<QVariant>& firstRow);
    void clearDynamicFields();
    void sortRows();

    // view
    int viewCount() const;
    int rowAt(int pos) const; // index into m_rows
    // Removes row idx (the one at m_pos) from the buffer and the view, and keeps the cursor on a live row.
    void dropRow(int idx);
    void rebuildView();
    bool rowPasses(int rowIndex);
    bool rowMatches(int rowIndex, const QVector<TField*>& keys, const QVariantList& values, TLocateOptions o) const;
    int findRow(const QVector<TField*>& keys, const QVariantList& values, TLocateOptions o) const;
    QVector<TField*> fieldList(const QString& names) const;
    void moveTo(int pos, bool fireScroll);
    void afterMove();

    // editing
    void checkActive() const;
    void setState(TDataSetState s);
    void beginInsert(bool append);
    void initNewRow();
    void writeRow();
    struct WriteTarget {
        QString table;
        QVector<TField*> keyFields; // fields of the primary key columns
        QStringList keyColumns;
        QVector<TField*> columns;   // writable fields
        QStringList columnNames;
    };
    // An insert needs no key to find its row, so a table without a primary
    // key can take new rows; it cannot be edited or deleted through a dataset.
    WriteTarget writeTarget(bool forInsert = false) const;
    void resyncRow(int rowIndex, const WriteTarget* target);
    QVariantList keyOfRow(int rowIndex) const;
    QVector<TField*> bookmarkKeyFields() const;

    // notifications
    void dataChanged(TField* field);
    void stateChanged();
    void masterChanged();

    TADOConnection* m_connection = nullptr;
    TParameters m_parameters;
    TDataSetProperties m_properties;
    TDataSetState m_state = dsInactive;
    bool m_modified = false;
    bool m_bof = true, m_eof = true;
    int m_pos = -1;

    std::vector<Row> m_rows;
    std::vector<quint32> m_ids;
    quint32 m_nextId = 1;
    std::vector<int> m_view; // used only while a filter or range is active
    bool m_viewActive = false;
    quint64 m_generation = 0;

    // streaming
    bool m_streaming = false;
    std::unique_ptr<QSqlQuery> m_stream;
    TStatementLease m_streamLease; // where a kept statement goes back
    std::deque<QVector<QVariant>> m_streamRows; // read ahead of the current row
    QString m_streamFailure;                    // a read ahead that failed, raised at its row

    QVector<QVariant> m_editRow;
    QVector<bool> m_editAssigned; // columns given a value (null included) in insert state
    int m_editRowIndex = -1; // row being edited, or where the insert goes
    bool m_insertAppend = false;
    mutable QVector<QVariant> m_calcValues;
    mutable bool m_calcValid = false;
    const QVector<QVariant>* m_overrideRow = nullptr;
    int m_calcSlots = 0;

    TFields m_fields;
    std::vector<std::unique_ptr<TField>> m_ownedFields;
    TFieldDefs m_fieldDefs;
    QHash<QString, TField*> m_fieldIndex;
    QVector<int> m_pendingKinds;

    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<TFilterExpression> m_filter;

    int m_disableCount = 0;
    bool m_changedWhileDisabled = false;
    bool m_stateChangedWhileDisabled = false;
    QVector<TDataSource*> m_sources;

    TDataSource* m_masterSource = nullptr;
    TDataSource* m_paramSource = nullptr;
    int m_masterHandler = -1;
    QVariantList m_lastMasterValues;
    bool m_inMasterChange = false;
    int m_masterLinkRecord = 0;

    // Look-ups by one key field use an index of the rows in sight, made again
    // after any change of them.
    quint64 m_rowsVersion = 0;
    struct LookupIndex {
        const TField* field = nullptr;
        quint64 version = 0;
        QHash<QString, int> positions;
    };
    mutable LookupIndex m_lookupIndex;
    int lookupPosition(TField* key, const QVariant& value) const;
};

// A dataset over an SQL text with :name parameters.
class TADOQuery : public TCustomADODataSet {
public:
    explicit TADOQuery(const QString& name = {});
    QString ClassName() const override { return QStringLiteral("TADOQuery"); }

    TSQLStrings& SQL() { return m_sql; }
    const TSQLStrings& SQL() const { return m_sql; }
    // Off: the text is not searched for parameters and goes to the engine as
    // it stands (triggers and procedures with their own colons).
    bool ParamCheck() const { return m_paramCheck; }
    void setParamCheck(bool on);
    bool Prepared = false;

    // Master/detail by parameters: parameters named as the master's fields
    // take its current values, and the query opens again when the master moves.
    TDataSource* DataSource() const { return parameterSource(); }
    void setDataSource(TDataSource* source) { setParameterSource(source); }

    int ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }

protected:
    QString selectStatement() const override { return m_sql.Text(); }
    bool bindsParameters() const override { return m_paramCheck; }

private:
    TSQLStrings m_sql;
    bool m_paramCheck = true;
    int m_rowsAffected = 0;
};

// A dataset over one whole table.
class TADOTable : public TCustomADODataSet {
public:
    explicit TADOTable(const QString& name = {});
    QString ClassName() const override { return QStringLiteral("TADOTable"); }

    const QString& TableName() const { return m_tableName; }
    void setTableName(const QString& name);
    bool ReadOnly = false;
    bool TableDirect = false;

protected:
    QString selectStatement() const override;
    bool bindsParameters() const override { return false; }
    QString defaultUniqueTable() const override { return m_tableName; }

private:
    QString m_tableName;
};

// A dataset over a command: a statement, or a table by name.
class TADODataSet : public TCustomADODataSet {
public:
    explicit TADODataSet(const QString& name = {});
    QString ClassName() const override { return QStringLiteral("TADODataSet"); }

    const QString& CommandText() const { return m_commandText; }
    void setCommandText(const QString& text);
    TCommandType CommandType = cmdText;
    TDataSource* DataSource() const { return parameterSource(); }
    void setDataSource(TDataSource* source) { setParameterSource(source); }

protected:
    QString selectStatement() const override;
    bool bindsParameters() const override { return CommandType == cmdText || CommandType == cmdUnknown; }
    QString defaultUniqueTable() const override;

private:
    QString m_commandText;
};

// Checks a table name taken from settings or data before it reaches SQL:
// letters, digits, '_', '$' and one optional schema dot.
bool IsValidTableName(const QString& name);
