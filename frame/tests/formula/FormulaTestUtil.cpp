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
}

SqliteConnection::~SqliteConnection()
{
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
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong: return QString::number(value.toLongLong());
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
               QLatin1Char('\'');
    default: break;
    }
    QString s = value.toString();
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

void SqliteConnection::OpenQuery(const QString& sql, int& columnCount, int& rowCount, QVariant& firstValue)
{
    sent << sql;
    QSqlQuery q(QSqlDatabase::database(m_name));
    q.setForwardOnly(true);
    if (!q.prepare(sql) || !q.exec())
        throw Exception(q.lastError().text());
    columnCount = q.record().count();
    rowCount = 0;
    while (rowCount < 2 && q.next()) {
        if (rowCount == 0)
            firstValue = q.value(0);
        ++rowCount;
    }
}
