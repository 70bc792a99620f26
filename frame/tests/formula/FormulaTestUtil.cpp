#include "FormulaTestUtil.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

SqliteConnection::SqliteConnection() : m_name(QUuid::createUuid().toString())
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        throw Exception(db.lastError().text());
    m_connection = std::make_unique<TEvaluatorSQLConnection>(db, cdtSQLite);
}

SqliteConnection::~SqliteConnection()
{
    m_connection.reset();
    QSqlDatabase::database(m_name).close();
    QSqlDatabase::removeDatabase(m_name);
}

void SqliteConnection::exec(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(m_name));
    if (!q.exec(sql))
        throw Exception(q.lastError().text());
}

int SqliteConnection::count(const QString& table)
{
    QSqlQuery q(QSqlDatabase::database(m_name));
    if (!q.exec(QStringLiteral("select count(*) from ") + table) || !q.next())
        throw Exception(q.lastError().text());
    return q.value(0).toInt();
}

QString SqliteConnection::SQLLiteral(const QVariant& value) const
{
    return m_connection->SQLLiteral(value);
}

void SqliteConnection::OpenQuery(const QString& sql, int& columnCount, int& rowCount, QVariant& firstValue)
{
    sent << sql;
    m_connection->OpenQuery(sql, columnCount, rowCount, firstValue);
}
