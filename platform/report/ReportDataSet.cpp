#include "platform/report/ReportDataSet.h"

#include "platform/report/ReportComponents.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

void TfrxDataSet::First()
{
    if (OnFirst)
        OnFirst();
    else
        DoFirst();
}

void TfrxDataSet::Next()
{
    if (OnNext)
        OnNext();
    else
        DoNext();
}

bool TfrxDataSet::Eof()
{
    bool eof = DoEof();
    if (OnCheckEOF)
        OnCheckEOF(eof);
    return eof;
}

TfrxMemoryDataSet::TfrxMemoryDataSet(QString userName, QStringList fields)
    : TfrxDataSet(std::move(userName)), m_fields(std::move(fields))
{
}

void TfrxMemoryDataSet::SetFields(const QStringList& fields)
{
    m_fields = fields;
    m_rows.clear();
    m_recNo = 0;
}

void TfrxMemoryDataSet::AppendRow(QList<QVariant> values)
{
    values.resize(m_fields.size());
    m_rows.push_back(std::move(values));
}

int TfrxMemoryDataSet::FieldIndex(const QString& field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TfrxMemoryDataSet::Value(const QString& field) const
{
    const int i = FieldIndex(field);
    if (i < 0 || m_recNo >= RecordCount())
        return {};
    return m_rows[size_t(m_recNo)][i];
}

void TfrxQueryDataSet::Open(const QSqlDatabase& db, const QString& sql)
{
    if (!db.isValid() || !db.isOpen())
        throw ERepError(QStringLiteral("%1: no open database connection").arg(UserName()));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw ERepError(QStringLiteral("%1: %2").arg(UserName(), q.lastError().text()));
    const QSqlRecord rec = q.record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    SetFields(fields);
    while (q.next()) {
        QList<QVariant> row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i)
            row << q.value(i);
        AppendRow(std::move(row));
    }
}
