#pragma once

#include "platform/data/ADOConnection.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A fresh database of one engine for one test program: SQLite in a temporary
// folder, or Firebird on the server the environment names.
class TestDatabase {
public:
    enum Engine { SQLite, Firebird };
    // With copyOfEmpty a Firebird database is a copy of an empty one that the
    // server made once for the process: much cheaper than making one for
    // each case, and alike but for its file name.
    explicit TestDatabase(Engine engine, bool copyOfEmpty = false);
    ~TestDatabase();

    // False (with the reason) when the engine is not available here.
    bool create(QString& why);
    // The database created and a connection open on it, or null when the
    // engine is absent: the test case is then skipped, or failed with CI=true.
    std::unique_ptr<TADOConnection> connectOrSkip(const char* file, int line)
    {
        QString why;
        if (!create(why)) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QTest::qFail(qPrintable(why), file, line);
            else
                QTest::qSkip(qPrintable(why), file, line);
            return nullptr;
        }
        auto connection = std::make_unique<TADOConnection>();
        connection->setConnectionString(m_connectionString);
        connection->Open();
        return connection;
    }
    Engine engine() const { return m_engine; }
    QString name() const { return m_engine == SQLite ? QStringLiteral("SQLite") : QStringLiteral("Firebird"); }
    const QString& connectionString() const { return m_connectionString; }
    // The database's file: SQLite's, or the one the Firebird server opens.
    QString file() const;
    // Column types that differ between the engines.
    QString memoType() const;
    QString blobType() const;
    QString autoIncKey() const;

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_connectionString;
    bool m_copyOfEmpty;
    QString m_fbPath;
    QString m_copiedFile;
};
