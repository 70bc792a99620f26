/*
 * Builds, binds and opens a query in one call and hands ownership to the caller; the overload for
 * literal names converts them and ends in the same path.
 */
#include "ReadQuery.h"

#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

std::unique_ptr<TADOQuery> OpenReadOnlyQuery(TADOConnection* connection, const QString& sql,
    const TQueryParams& params)
{
    auto q = std::make_unique<TADOQuery>();
    q->setConnection(connection);
    q->CursorType = ctOpenForwardOnly;
    q->LockType = ltReadOnly;
    q->CursorLocation = clUseClient;
    q->SQL().setText(sql);
    // The text is set first, because the names looked up here are those of its parameters.
    for (const auto& [name, value] : params)
        q->Parameters().ParamByName(name).Value = value;
    q->Open();
    return q;
}

std::unique_ptr<TADOQuery> OpenReadOnlyQuery(TADOConnection* connection, const QString& sql,
    std::initializer_list<std::pair<const char*, QVariant>> params)
{
    TQueryParams named;
    for (const auto& [name, value] : params)
        named.emplace_back(QString::fromLatin1(name), value);
    // named is a TQueryParams, so overload resolution picks the function above and does not
    // recurse.
    return OpenReadOnlyQuery(connection, sql, named);
}
