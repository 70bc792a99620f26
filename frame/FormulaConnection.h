#pragma once

#include "database/DBPlatform.h"
#include "frame/Formula.h"

#include <QSqlDatabase>

// SQL blocks of formulas on an open Qt Sql connection: values become the
// engine's literals, and each block runs as one forward-only query.
class TEvaluatorSQLConnection : public TEvaluatorConnection {
public:
    TEvaluatorSQLConnection(const QSqlDatabase& database, TConnectedDatabaseType type)
        : m_database(database), m_type(type)
    {
    }

    QString SQLLiteral(const QVariant& value) const override;
    // On SQLite the engine confirms that the prepared statement only reads.
    void OpenQuery(const QString& sql, int& columnCount, int& rowCount, QVariant& firstValue) override;

    TConnectedDatabaseType databaseType() const { return m_type; }

private:
    QSqlDatabase m_database;
    TConnectedDatabaseType m_type;
};
