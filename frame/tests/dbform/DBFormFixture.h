#pragma once

#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// A SQLite database with a table of people holding a date, a time and a
// date-time each, and a table of categories for look-up lists.
class DBFormFixture {
public:
    DBFormFixture();
    ~DBFormFixture();

    void reset();
    TADOConnection& connection() { return *m_connection; }
    QString path() const { return m_dir.filePath(QStringLiteral("f.db")); }
    QVariant stored(const QString& sql);
    std::unique_ptr<TADOQuery> query(const QString& sql);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TADOConnection> m_connection;
};
