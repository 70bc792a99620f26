/*
 * Adapts a table structure to the two interfaces through which security restrictions query it.
 * Calls are forwarded to the wrapped object, and some failures become plain results: an unresolved
 * field or unknown column gives false, a missing table a count of 0. Nothing is cached, so each
 * answer reflects the structure at the time of the call.
 */
#pragma once

#include "database/DBSecurity.h"
#include "database/DBSecurityRestrictions.h"
#include "database/DBStructure.h"
#include "platform/data/Fields.h"

// The structure object in the role the security object asks of it, with the
// columns and types that table and query restrictions are built from.
class TDBStructureSecurity : public ISecurityStructure, public ISecurityStructureFields {
public:
    explicit TDBStructureSecurity(const TDBStructure& structure)
        : m_structure(structure)
    {
    }
    QString applicationID() const override { return m_structure.applicationID(); }
    bool isSystemTable(const QString& tableName) const override { return m_structure.isSystemTable(tableName); }
    bool getTableAndFieldNameFromField(const TField& field, QString& tableName, QString& fieldName) const override
    {
        // An Exception from the lookup becomes false here; other exception types still reach the
        // caller.
        try {
            m_structure.getTableAndFieldNameFromField(&field, tableName, fieldName);
        } catch (const Exception&) {
            return false;
        }
        return !tableName.isEmpty() && !fieldName.isEmpty();
    }

    int getCountOfFields(const QString& tableName) const override
    {
        return m_structure.tableExists(tableName) ? m_structure.getCountOfFields(tableName) : 0;
    }
    // Through the column list, so that a column without a title still counts.
    QString getFieldByIndex(const QString& tableName, int index, TFieldType& fieldType) const override
    {
        QStringList fields;
        m_structure.getListOfDBFields(tableName, fields, false);
        // value() yields an empty string for an index out of range: with three columns, index 3 or
        // -1 returns "" and leaves fieldType untouched, so callers must test the name first.
        const QString name = fields.value(index);
        if (!name.isEmpty())
            fieldType = m_structure.getFieldType(tableName, name);
        return name;
    }
    bool getFieldType(const QString& tableName, const QString& fieldName, TFieldType& fieldType) const override
    {
        QStringList fields;
        if (!m_structure.tableExists(tableName))
            return false;
        m_structure.getListOfDBFields(tableName, fields, false);
        // Case is ignored, so "ID" finds "id". On false, fieldType keeps its previous value.
        if (!fields.contains(fieldName, Qt::CaseInsensitive))
            return false;
        fieldType = m_structure.getFieldType(tableName, fieldName);
        return true;
    }

private:
    // Held by reference, not owned: the structure must outlive this object.
    const TDBStructure& m_structure;
};
