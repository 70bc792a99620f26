/*
 * Gives formula tests a database file in a temporary directory and passes the evaluator's literals
 * and queries on to the real formula connection, noting each query on the way.
 */
#include "FormulaTestUtil.h"

#include "platform/data/DataSet.h"

SqliteConnection::SqliteConnection()
{
    connection.setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(m_dir.filePath(QStringLiteral("f.db"))));
    connection.Open();
    m_reader = std::make_unique<TEvaluatorSQLConnection>(connection);
}

void SqliteConnection::exec(const QString& sql)
{
    connection.Execute(sql);
}

int SqliteConnection::count(const QString& table)
{
    TADOQuery q;
    q.setConnection(&connection);
    q.SQL().setText(QStringLiteral("select count(*) as n from ") + table);
    q.Open();
    return q.FieldByName(QStringLiteral("n")).AsInteger();
}

QString SqliteConnection::SQLLiteral(const QVariant& value) const
{
    return m_reader->SQLLiteral(value);
}

void SqliteConnection::OpenQuery(const QString& sql, int& columnCount, int& rowCount, QVariant& firstValue)
{
    // Noted before the call, so a query that throws is still listed. Statements from exec() and
    // count() bypass this list.
    sent << sql;
    m_reader->OpenQuery(sql, columnCount, rowCount, firstValue);
}
