/*
 * Runs the SQL of formulas on an open database and ties evaluator variables to dataset fields.
 * setADOConnection wraps a connection in an adapter kept by the evaluator, and that adapter writes
 * literals and runs queries for the connection's engine. A variable bound to a field gets a reader
 * that lives as long as the variable.
 */
#include "frame/FormulaConnection.h"

#include "platform/os/Translation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

TConnectedDatabaseType TEvaluatorSQLConnection::databaseType() const
{
    if (!m_connection)
        return m_type;
    return GetConnectedDatabaseType(*m_connection);
}

QString TEvaluatorSQLConnection::SQLLiteral(const QVariant& value) const
{
    // An empty text stays an empty literal: formulas compare with ''.
    return DB_VariantToSQLConst(databaseType(), value, false);
}

void TEvaluatorSQLConnection::OpenQuery(const QString& sql, int& columnCount, int& rowCount, QVariant& firstValue)
{
    QSqlQuery q(m_connection ? m_connection->Database() : m_database);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    // The statement handle exists only after prepare, and the check stands before exec, so a
    // writing statement is refused without having run. A missing handle is refused too.
    if (databaseType() == cdtSQLite) {
        const QVariant handle = q.driver() ? q.result()->handle() : QVariant();
        auto* stmt = handle.isValid() ? *static_cast<sqlite3_stmt* const*>(handle.constData()) : nullptr;
        if (!stmt || !sqlite3_stmt_readonly(stmt))
            throw Exception(_(QStringLiteral("Je zadán nesprávný SQL výraz - výraz musí začínat SELECT")));
    }
    if (!q.exec())
        throw Exception(q.lastError().text());
    columnCount = q.record().count();
    rowCount = 0;
    firstValue = QVariant();
    // Stops at two rows, enough to tell none, one and several apart: a result of 500 rows gives
    // rowCount 2. firstValue stays null when there is no row.
    while (rowCount < 2 && q.next()) {
        if (rowCount == 0)
            firstValue = q.value(0);
        ++rowCount;
    }
}

// The evaluator's data-layer entry points live here, beside the adapters, so
// that the language itself needs nothing of the data layer.

void TEvaluatorVariablesList::addVariable(const QString& varName, const QString& varDesc, const QVariant& value,
                                          TField* varField)
{
    std::unique_ptr<TEvaluatorField> reader;
    if (varField)
        reader = std::make_unique<TEvaluatorDataField>(*varField);
    addVariable(varName, varDesc, value, reader.get());
    // Relies on the call above having appended the variable last. Until this move the local
    // pointer owns the reader, so an exception in that call frees it.
    getVariable(Count() - 1)->ownedField = std::move(reader);
}

void TExpressionEvaluator::addVariable(const QString& varName, const QString& varDesc, const QVariant& value,
                                       TField* varField)
{
    variables.addVariable(varName, varDesc, value, varField);
}

void TExpressionEvaluator::setADOConnection(TADOConnection* connection)
{
    if (!connection) {
        adoconnection = nullptr;
        return;
    }
    // Reuses the adapter already made for this connection, so switching back and forth adds none.
    // The cast requires that ownedConnections holds nothing but TEvaluatorSQLConnection objects.
    for (const auto& owned : ownedConnections) {
        auto* reader = static_cast<TEvaluatorSQLConnection*>(owned.get());
        if (reader->connection() == connection) {
            adoconnection = reader;
            return;
        }
    }
    ownedConnections.push_back(std::make_unique<TEvaluatorSQLConnection>(*connection));
    adoconnection = ownedConnections.back().get();
}
