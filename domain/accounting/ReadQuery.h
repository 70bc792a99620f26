#pragma once

// The read-only, forward-only query that the accounting and ordering
// procedures open for every read: the statement's :name parameters bound.

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class TADOConnection;
class TADOQuery;

using TQueryParams = std::vector<std::pair<QString, QVariant>>;

std::unique_ptr<TADOQuery> OpenReadOnlyQuery(TADOConnection* connection, const QString& sql,
    const TQueryParams& params = {});
std::unique_ptr<TADOQuery> OpenReadOnlyQuery(TADOConnection* connection, const QString& sql,
    std::initializer_list<std::pair<const char*, QVariant>> params);
