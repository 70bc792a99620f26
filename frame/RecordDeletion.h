#pragma once

// What keeps a record from being deleted, and what the delete question
// names it by.

#include <QString>
#include <QStringList>

class TAbstractDataModule;
class TCustomADODataSet;

// A reference of rows of a table to the rows of another: detail columns
// holding the values of the master columns, pairwise.
struct TRecordReference {
    QString detailTable;
    QStringList detailFields, masterFields;
};

// A reference the structure keeps by convention only, without a key: an
// application registers it once, before its lists delete anything.
void RegisterRecordReference(const QString& masterTable, const TRecordReference& reference);

// Which references: those the database's own keys hold, or the registered
// ones that only a check before the delete can hold.
enum class TReferenceKind { StructureKeys, Registered };

// The references that keep a row of the table from being deleted: the
// structure's foreign keys that neither cascade nor clear the reference, or
// the registered ones.
QList<TRecordReference> RecordReferences(
    const TAbstractDataModule& module, const QString& table, TReferenceKind kind);

// The titles of the tables whose rows use the dataset's current record of
// the table; empty when none does.
QStringList TablesUsingRecord(const TAbstractDataModule& module, const TCustomADODataSet& dataSet,
    const QString& table, TReferenceKind kind);

// While it lives, the delete question of the data module names the record
// by these fields (the columns a list shows) instead of its plain data
// fields.
class TDeleteQuestionFields {
public:
    explicit TDeleteQuestionFields(const QStringList& fields);
    ~TDeleteQuestionFields();
    TDeleteQuestionFields(const TDeleteQuestionFields&) = delete;
    TDeleteQuestionFields& operator=(const TDeleteQuestionFields&) = delete;
    static QStringList current();

private:
    QStringList m_previous;
};
