#pragma once

#include "database/DBPlatform.h"
#include "frame/Formula.h"
#include "platform/data/ADOConnection.h"
#include "platform/data/Fields.h"

#include <QSqlDatabase>

// SQL blocks of formulas on an open Qt Sql connection: values become the
// engine's literals, and each block runs as one forward-only query.
class TEvaluatorSQLConnection : public TEvaluatorConnection {
public:
    TEvaluatorSQLConnection(const QSqlDatabase& database, TConnectedDatabaseType type)
        : m_database(database), m_type(type)
    {
    }
    // The connection's engine and its Qt connection of the calling thread,
    // found at every query.
    explicit TEvaluatorSQLConnection(TADOConnection& connection) : m_connection(&connection) {}

    QString SQLLiteral(const QVariant& value) const override;
    // On SQLite the engine confirms that the prepared statement only reads.
    void OpenQuery(const QString& sql, int& columnCount, int& rowCount, QVariant& firstValue) override;

    TConnectedDatabaseType databaseType() const;
    TADOConnection* connection() const { return m_connection; }

private:
    TADOConnection* m_connection = nullptr;
    QSqlDatabase m_database;
    TConnectedDatabaseType m_type = cdtSQLite;
};

// A variable's reader of a dataset field: the field's value in the current record.
class TEvaluatorDataField : public TEvaluatorField {
public:
    explicit TEvaluatorDataField(TField& field) : m_field(field) {}
    QVariant currentValue() const override { return m_field.Value(); }

private:
    TField& m_field;
};
