#pragma once

#include "database/DBPlatform.h"
#include "database/DBSecurity.h"
#include "platform/data/DataTypes.h"

#include <QString>

// What the record restrictions need of the structure description beyond
// ISecurityStructure: the columns of a table and their types. The structure
// object implements both; a security object whose structure lacks this
// refuses to build table and query restrictions rather than leave them out.
class ISecurityStructureFields {
public:
    virtual ~ISecurityStructureFields() = default;
    // 0 for a table that is not described.
    virtual int getCountOfFields(const QString& tableName) const = 0;
    // The name of the table's column at index (0-based), and its type.
    virtual QString getFieldByIndex(const QString& tableName, int index, TFieldType& fieldType) const = 0;
    // False when the table or column is not described.
    virtual bool getFieldType(const QString& tableName, const QString& fieldName, TFieldType& fieldType) const = 0;
};

// The record restrictions of the security object: restriction texts as SQL
// conditions and the check of a record's values. Literals are written in the
// dialect of the engine given (Booleans as its SMALLINT values, dates as its
// date literals). The program installs one for the process with
// TSecurity::setRestrictionBuilder.
class TSecurityRestrictionBuilder : public ISecurityRestrictionBuilder {
public:
    explicit TSecurityRestrictionBuilder(TConnectedDatabaseType db)
        : m_db(db)
    {
    }

    QString getFilterFromFieldRestrictionElement(
        const QString& filterFieldName, const QString& fieldRestrictionElement, TFieldType fieldType) const override;
    QString getFilterFromFieldRestriction(
        const QString& filterFieldName, const QString& fieldRestriction, TFieldType fieldType) const override;
    QString getDataSetRestrictionFilter(const TSecurity& security, const TCustomADODataSet& dataSet) const override;
    // The condition for the WHERE part of the text itself. A table on the
    // optional side of an outer join is restricted there too, which drops
    // the other side's rows it does not match (getSQLRestrictedText keeps
    // them); a restricted table of a nested SELECT cannot be reached from
    // there and is refused.
    QString getSQLRestrictionFiler(const TSecurity& security, const QString& SQLText) const override;
    QString getTableRestrictionFilter(const TSecurity& security, const QString& tableName) const override;
    bool checkFieldValueAccordingToRestrictionToken(const TField& field, const QString& fieldName,
        const QString& tableName, const QString& fieldRestrictionToken) const override;
    void checkDataSetRecordValueAccordingToRestriction(
        const TSecurity& security, const TCustomADODataSet& dataSet) const override;
    // Every table the text names gets its columns' conditions: in the WHERE
    // part, or in the ON clause of the outer join whose optional side it is
    // on; nested SELECTs get theirs too (RestrictSQLSelectText).
    QString getSQLRestrictedText(const TSecurity& security, const QString& SQLText) const override;

private:
    TConnectedDatabaseType m_db;
};
