#pragma once

#include "platform/data/ADOConnection.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh database of one engine for one test program: SQLite in a temporary
// folder, or Firebird on the server the environment names.
class TestDatabase {
public:
    enum Engine { SQLite, Firebird };
    explicit TestDatabase(Engine engine);
    ~TestDatabase();

    // False (with the reason) when the engine is not available here.
    bool create(QString& why);
    Engine engine() const { return m_engine; }
    QString name() const { return m_engine == SQLite ? QStringLiteral("SQLite") : QStringLiteral("Firebird"); }
    const QString& connectionString() const { return m_connectionString; }
    // Column types that differ between the engines.
    QString memoType() const;
    QString blobType() const;
    QString autoIncKey() const;

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_connectionString;
    QString m_fbPath;
};
