#include "frame/FormulaConnection.h"

#include "platform/os/Translation.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sqlite3.h>

QString TEvaluatorSQLConnection::SQLLiteral(const QVariant& value) const
{
    // An empty text stays an empty literal: formulas compare with ''.
    return DB_VariantToSQLConst(m_type, value, false);
}

void TEvaluatorSQLConnection::OpenQuery(const QString& sql, int& columnCount, int& rowCount, QVariant& firstValue)
{
    QSqlQuery q(m_database);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    if (m_type == cdtSQLite) {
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
    while (rowCount < 2 && q.next()) {
        if (rowCount == 0)
            firstValue = q.value(0);
        ++rowCount;
    }
}
