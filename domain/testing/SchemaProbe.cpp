#include "domain/testing/SchemaProbe.h"

#include "foundation/Exceptions.h"
#include "platform/data/ADOConnection.h"

#include <QSqlQuery>

namespace refektatest {

QVariant scalar(TADOConnection* c, const QString& sql, const QVariantList& values)
{
    QSqlQuery q(c->Database());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(c->bindValue(v));
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}

qint64 count(TADOConnection* c, const QString& sql, const QVariantList& values)
{
    // A failed statement gives an invalid variant, which converts to 0 just as an empty count
    // does.
    return scalar(c, sql, values).toLongLong();
}

bool refused(TADOConnection* c, const QString& sql, const QVariantList& values)
{
    try {
        c->Execute(sql, values);
    } catch (const Exception&) {
        return true;
    }
    return false;
}

bool hasTable(TADOConnection* c, const QString& table)
{
    for (const QString& n : c->GetTableNames())
        if (n.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList indexColumns(TADOConnection* c, Engine engine, const QString& table, IndexKind kind)
{
    const bool uniqueCreated = kind == IndexKind::UniqueCreated;
    QStringList out;
    QSqlQuery q(c->Database());
    if (engine == Engine::SQLite) {
        QStringList names;
        q.exec(QStringLiteral("PRAGMA index_list(%1)").arg(table));
        // Column 2 is the unique flag and column 3 the origin: "c" for CREATE INDEX, other values
        // for indexes behind constraints.
        while (q.next())
            if (!uniqueCreated || (q.value(2).toInt() == 1 && q.value(3).toString() == QLatin1String("c")))
                names << q.value(1).toString();
        for (const QString& n : names) {
            QSqlQuery i(c->Database());
            i.exec(QStringLiteral("PRAGMA index_info('%1')").arg(n));
            QStringList cols;
            while (i.next())
                cols << i.value(2).toString().toUpper();
            out << cols.join(QLatin1Char(','));
        }
        return out;
    }
    const QString filter = uniqueCreated ? QStringLiteral(" AND i.RDB$UNIQUE_FLAG = 1 AND NOT EXISTS (SELECT * FROM "
                                                          "RDB$RELATION_CONSTRAINTS rc WHERE rc.RDB$INDEX_NAME = i.RDB$INDEX_NAME)")
                                         : QString();
    // Names in the system tables are padded with blanks, hence TRIM.
    q.exec(QStringLiteral("SELECT TRIM(i.RDB$INDEX_NAME), TRIM(s.RDB$FIELD_NAME) FROM RDB$INDICES i "
                          "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                          "WHERE i.RDB$RELATION_NAME = '%1'%2 ORDER BY 1, s.RDB$FIELD_POSITION")
               .arg(table.toUpper(), filter));
    QString current;
    QStringList cols;
    while (q.next()) {
        // Rows come one per column, sorted by index: (I1,A), (I1,B), (I2,C) give "A,B" and "C".
        // The last index is closed after the loop.
        if (q.value(0).toString() != current && !current.isEmpty()) {
            out << cols.join(QLatin1Char(','));
            cols.clear();
        }
        current = q.value(0).toString();
        cols << q.value(1).toString().toUpper();
    }
    if (!current.isEmpty())
        out << cols.join(QLatin1Char(','));
    return out;
}

} // namespace refektatest
