#pragma once

// Fresh databases of the canteen client for the domain tests: made by the
// restructuring from the client's structure file, on SQLite or on the
// Firebird server that the environment names.

#include "foundation/ConfigurationContainer.h"
#include "foundation/DateTimeValue.h"
#include "platform/data/ADOConnection.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TestDatabase;

namespace refektatest {

enum class Engine { SQLite, Firebird };
QString engineName(Engine engine);

// The client's structure file as the source tree holds it.
TGContainerPtr structureSource();
// Every stamp of REFEKTA.sdf.stamps, ascending.
QList<TDateTime> structureStamps();
// The stamp before the structure file's own.
TDateTime previousStamp();
// The structure file without the named tables (their descriptions and
// default records go with them), stamped as given: what a database of an
// earlier version was made from.
TGContainerPtr structureWithout(const QStringList& tables, TDateTime stamp);

// Writes the structure as the program's structure file and brings the
// connection's database to it. addingDefaultRecordsType: 1 all default
// records (a new database), 2 those meant for an upgrade.
void restructure(TADOConnection& connection, const TGConfigurationContainer& structure,
                 int addingDefaultRecordsType);

// One fresh database of one engine, dropped again when the object goes.
class TRefektaTestDatabase {
public:
    explicit TRefektaTestDatabase(Engine engine);
    ~TRefektaTestDatabase();
    TRefektaTestDatabase(const TRefektaTestDatabase&) = delete;
    TRefektaTestDatabase& operator=(const TRefektaTestDatabase&) = delete;

    // The database at the structure (the structure file's own when null),
    // with a connection open on it; false with the reason when the engine
    // is absent here.
    bool create(QString& why, const TGConfigurationContainer* structure = nullptr);
    // As create, but an absent engine skips the test (fails it with CI=true);
    // null then.
    TADOConnection* createOrSkip(const char* file, int line, const TGConfigurationContainer* structure = nullptr);

    // A copy of the database of the structure (the structure file's own
    // when null) that prepare changed, made once per process for the key:
    // cases that each need the same fresh rows get them without making them
    // again.
    bool createPrepared(QString& why, const QString& key, const std::function<void(TADOConnection&)>& prepare,
                        const TGConfigurationContainer* structure = nullptr);
    TADOConnection* createPreparedOrSkip(const char* file, int line, const QString& key,
                                         const std::function<void(TADOConnection&)>& prepare,
                                         const TGConfigurationContainer* structure = nullptr);

    Engine engine() const { return m_engine; }
    TADOConnection* connection() const { return m_connection.get(); }
    QString connectionString() const;
    // Another connection to the same database.
    std::unique_ptr<TADOConnection> openAnother() const;
    // A whole copy of the database in a file of its own, for work that must
    // start again from the same rows; the connection text of the copy, and
    // its file in `file` for the caller to remove. The connection is closed
    // while the file is copied and opened again.
    QString detachedCopy(QString& file);
    // Whether the environment names a Firebird server; the reason when not.
    static bool firebirdAvailable(QString& why);

private:
    // A new, not yet created database object, the old one dropped.
    void reset();
    // The database is a copy of the file.
    bool copyOf(QString& why, const QString& source);

    Engine m_engine;
    std::unique_ptr<TestDatabase> m_database;
    // A Firebird database copied from the template file: its file and
    // connection text.
    QString m_copiedFile, m_copiedConnectionString;
    std::unique_ptr<TADOConnection> m_connection;
};

} // namespace refektatest
