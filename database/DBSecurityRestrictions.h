#pragma once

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
