#pragma once

#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// A SQLite database with a table of people and a table of categories, each
// test getting the rows afresh.
class WidgetsFixture {
public:
    WidgetsFixture();
    ~WidgetsFixture();

    // Recreates the tables with their rows.
    void reset();
    TADOConnection& connection() { return *m_connection; }
    // A value as the database holds it now, read past every dataset.
    QVariant stored(const QString& sql);
    // A query over the connection, open.
    std::unique_ptr<TADOQuery> query(const QString& sql);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TADOConnection> m_connection;
};
