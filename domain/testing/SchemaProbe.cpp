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

} // namespace refektatest
