/*
 * Walks the rows of a report's data source and loads a query's result into memory. The base class
 * steers a walk: it counts the steps since First, ends the walk when the range is used up, and
 * hands each step either to a caller's function or to the source's own Do method. The in-memory
 * source keeps a row index and a separate end flag, so its last record stays readable at the end.
 * Opening a query fills that same store, after which the rows no longer depend on the database.
 */
#include "platform/report/ReportDataSet.h"

#include "platform/report/ReportComponents.h"
#include "platform/os/Translation.h"

#include "foundation/SQLiteDateText.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

// Leaves the step count as it is, so call this before First. The count matters only with
// TfrxRangeEnd::Count, where 0 makes Eof true at once.
void TfrxDataSet::SetRange(TfrxRangeBegin begin, TfrxRangeEnd end, int count)
{
    m_rangeBegin = begin;
    m_rangeEnd = end;
    m_rangeCount = count;
}

void TfrxDataSet::First()
{
    m_walked = 0;
    // OnFirst runs whatever the range begin is. Without it, a range that begins at Current leaves
    // the cursor where it stands.
    if (OnFirst)
        OnFirst();
    else if (m_rangeBegin == TfrxRangeBegin::First)
        DoFirst();
}

bool TfrxDataSet::RangeDone() const
{
    switch (m_rangeEnd) {
    case TfrxRangeEnd::Current:
        return m_walked >= 1;
    case TfrxRangeEnd::Count:
        return m_walked >= m_rangeCount;
    default:
        return false;
    }
}

void TfrxDataSet::Next()
{
    // Counted before the test: with a count of 3, the third Next makes this 3 and returns without
    // moving, leaving the cursor on the third record.
    ++m_walked;
    // Past the range the cursor stays on its last record, as at the end of data.
    if (RangeDone())
        return;
    if (OnNext)
        OnNext();
    else
        DoNext();
}

void TfrxDataSet::Prior()
{
    if (m_walked > 0)
        --m_walked;
    if (OnPrior)
        OnPrior();
    else
        DoPrior();
}

bool TfrxDataSet::Eof()
{
    bool eof = DoEof();
    eof = eof || RangeDone();
    // Runs last, so it can also turn an end found by the range back into false.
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
    // Rows hold values by field position, so rows of the old layout cannot stay.
    m_fields = fields;
    ClearRows();
}

void TfrxMemoryDataSet::ClearRows()
{
    m_rows.clear();
    m_recNo = 0;
    m_eof = true;
}

void TfrxMemoryDataSet::AppendRow(QList<QVariant> values)
{
    // Pads a short row with invalid values and cuts a long one, so Value can index any row by
    // field position.
    values.resize(m_fields.size());
    m_rows.push_back(std::move(values));
    if (m_rows.size() == 1)
        m_eof = false;
}

void TfrxMemoryDataSet::SetRecNo(int recNo)
{
    // With 3 rows, 5 gives row 2 with the end flag set.
    m_eof = recNo >= RecordCount();
    m_recNo = qBound(0, recNo, qMax(0, RecordCount() - 1));
}

void TfrxMemoryDataSet::DoFirst()
{
    m_recNo = 0;
    m_eof = m_rows.empty();
}

void TfrxMemoryDataSet::DoNext()
{
    if (m_recNo + 1 < RecordCount())
        ++m_recNo;
    else
        m_eof = true;
}

void TfrxMemoryDataSet::DoPrior()
{
    // Stepping back leaves the end state even when the cursor is already on the first row.
    m_eof = m_rows.empty();
    if (m_recNo > 0)
        --m_recNo;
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
    if (i < 0 || m_rows.empty())
        return {};
    return m_rows[size_t(m_recNo)][i];
}

namespace {
// SQLite hands dates back as the text they are stored in; a column declared
// DATE, TIME, TIMESTAMP or DATETIME is read as a date-time, as the program's
// datasets read it, so that a template prints it the same on both paths.
QVector<bool> sqliteDateColumns(const QSqlQuery& q, int count)
{
    QVector<bool> dates(count, false);
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return dates;
    sqlite3_stmt* stmt = *static_cast<sqlite3_stmt* const*>(h.data());
    if (!stmt)
        return dates;
    for (int i = 0; i < count && i < sqlite3_column_count(stmt); ++i) {
        const char* decl = sqlite3_column_decltype(stmt, i);
        if (!decl)
            continue;
        QString type = QString::fromUtf8(decl).trimmed().toUpper();
        // "DATETIME(6)" becomes "DATETIME"; without a bracket indexOf gives -1 and left keeps the
        // whole text.
        type = type.left(type.indexOf(QLatin1Char('('))).trimmed();
        dates[i] = type == QLatin1String("DATE") || type == QLatin1String("TIME") || type == QLatin1String("TIMESTAMP")
            || type == QLatin1String("DATETIME") || type == QLatin1String("SMALLDATETIME");
    }
    return dates;
}
} // namespace

void TfrxQueryDataSet::Open(const QSqlDatabase& db, const QString& sql)
{
    if (!db.isValid() || !db.isOpen())
        throw ERepError(_(QStringLiteral("%1: není otevřeno spojení s databází")).arg(UserName()));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw ERepError(QStringLiteral("%1: %2").arg(UserName(), q.lastError().text()));
    const QSqlRecord rec = q.record();
    QStringList fields;
    for (int i = 0; i < rec.count(); ++i)
        fields << rec.fieldName(i);
    // Drops the rows of an earlier opening, but only once the new query has run; a failed one
    // leaves them in place.
    SetFields(fields);
    const QVector<bool> dates = sqliteDateColumns(q, int(fields.size()));
    while (q.next()) {
        QList<QVariant> row;
        row.reserve(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            QVariant v = q.value(i);
            TDateTime dt = 0;
            // Text that does not parse as a date stays as it was read.
            if (dates[i] && v.typeId() == QMetaType::QString && SQLiteDateTimeFromString(v.toString(), dt))
                v = QDateTimeFromDateTime(dt);
            row << v;
        }
        AppendRow(std::move(row));
    }
}
