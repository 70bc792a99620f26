#pragma once

#include "database/DBSecurity.h"
#include "database/DBStructure.h"
#include "platform/data/Fields.h"

// The structure object in the role the security object asks of it.
class TDBStructureSecurity : public ISecurityStructure {
public:
    explicit TDBStructureSecurity(const TDBStructure& structure)
        : m_structure(structure)
    {
    }
    QString applicationID() const override { return m_structure.applicationID(); }
    bool isSystemTable(const QString& tableName) const override { return m_structure.isSystemTable(tableName); }
    bool getTableAndFieldNameFromField(const TField& field, QString& tableName, QString& fieldName) const override
    {
        try {
            m_structure.getTableAndFieldNameFromField(&field, tableName, fieldName);
        } catch (const Exception&) {
            return false;
        }
        return !tableName.isEmpty() && !fieldName.isEmpty();
    }

private:
    const TDBStructure& m_structure;
};
