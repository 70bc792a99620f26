/*
 * Opens forward-only queries and reads their columns with null turned into 0, empty text or false,
 * so the terminal lists need no null checks of their own.
 */
#include "terminals/TerminalListSupport.h"

#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"

namespace terminallists {

std::unique_ptr<TADOQuery> openReadOnly(TADOConnection* connection, const QString& sql)
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(connection);
    q->CursorType = ctOpenForwardOnly;
    q->LockType = ltReadOnly;
    q->CursorLocation = clUseClient;
    // Parameter parsing is off, so a colon in the statement stays plain text and the statement has
    // to be complete as passed.
    q->setParamCheck(false);
    q->SQL().setText(sql);
    q->Open();
    return q;
}

int intOf(const TCustomADODataSet& q, const QString& column)
{
    const TField& f = q.FieldByName(column);
    return f.IsNull() ? 0 : f.AsInteger();
}

QString textOf(const TCustomADODataSet& q, const QString& column)
{
    const TField& f = q.FieldByName(column);
    return f.IsNull() ? QString() : f.AsString();
}

bool flagOf(const TCustomADODataSet& q, const QString& column)
{
    return intOf(q, column) != 0;
}

double dateTimeOf(const TCustomADODataSet& q, const QString& column)
{
    const TField& f = q.FieldByName(column);
    return f.IsNull() ? 0 : f.AsDateTime();
}

int timeOfDayMs(double value)
{
    QDate date;
    QTime time;
    if (!DecodeDateTime(value, date, time))
        return -1;
    return time.msecsSinceStartOfDay();
}

QString twoLines(const QString& first, const QString& second)
{
    return first + QStringLiteral("\r\n") + second;
}

} // namespace terminallists
