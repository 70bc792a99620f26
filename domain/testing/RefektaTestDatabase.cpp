/*
 * Supplies databases to tests by copying files, because building one through the restructuring is
 * slow. The first request of an engine builds a template for the whole process and create copies
 * it; createPrepared adds a second level of templates, kept by key, that already hold a test's
 * rows. Only a structure passed in by the caller is restructured directly. An SQLite copy takes
 * the place of the file of a TestDatabase, whereas a Firebird copy lies in FB_WORKDIR and is
 * removed by the object that made it. The connection used to fill a database is closed before its
 * file is copied.
 */
#include "RefektaTestDatabase.h"

#include "database/ContainerText.h"
#include "database/DBStructure.h"
#include "database/DBStructureFile.h"
#include "database/DBStructureKeys.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/Exceptions.h"
#include "platform/data/tests/dataset/DataSetFixture.h"
#include "platform/ui/DialogService.h"

#include <QDateTime>
#include <QDir>
#include <QUuid>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace refektatest {

namespace K = DBStructureKeys;

namespace {

// The source folder is compiled in, so the result does not depend on the working directory of the
// test.
QString sourceFile(const char* name)
{
    return QStringLiteral(REFEKTA_SOURCE_DIR "/database/sdf/") + QString::fromLatin1(name);
}

QString readText(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(fileName + QStringLiteral(": ") + file.errorString());
    return QString::fromUtf8(file.readAll());
}

QString sqliteFile(const QString& connectionString)
{
    return ConnectionStringValue(connectionString, QStringLiteral("Data Source"));
}

// The database file of the structure file's own structure, made once per
// process: a fresh SQLite database is a copy of it.
const QString& sqliteTemplate()
{
    // Static, so the folder and the template in it last until the process ends, when QTemporaryDir
    // removes them.
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        TestDatabase database(TestDatabase::SQLite);
        QString why;
        if (!database.create(why))
            throw Exception(why);
        {
            // The inner block ends the connection before the copy below, so that the file is
            // complete and no longer in use.
            TADOConnection connection;
            connection.setConnectionString(database.connectionString());
            connection.Open();
            restructure(connection, *structureSource(), 1);
            connection.Close();
        }
        const QString made = dir.filePath(QStringLiteral("template.db"));
        // The database object is local to this branch, so the file is copied to the folder that
        // lasts as long as the process.
        if (!QFile::copy(sqliteFile(database.connectionString()), made))
            throw Exception(QStringLiteral("cannot copy the template database"));
        // Set last: after a failure the path is still empty and the next call builds the template
        // again.
        path = made;
    }
    return path;
}

// The file of a Firebird database, from its connection text.
QString firebirdFile(const QString& connectionString)
{
    // The location has the form host/port:file and is cut after the first colon:
    // "server/3051:/data/a.fdb" gives "/data/a.fdb". Without a colon indexOf gives -1, and the
    // text is kept from position 0.
    const QString location = ConnectionStringValue(connectionString, QStringLiteral("Location"));
    return location.mid(location.indexOf(QLatin1Char(':')) + 1);
}

QString firebirdConnectionString(const QString& file)
{
    // Without FB_PORT the slash is left out too, giving "host:file". All values go into one arg
    // call, which substitutes in a single pass, so a "%1" inside a password stays as it is.
    const QString port = qEnvironmentVariable("FB_PORT");
    return QStringLiteral("Provider=LCPI.IBProvider.3;Location=%1%2:%3;User ID=%4;Password=\"%5\";ctype=WIN1250")
        .arg(qEnvironmentVariable("FB_HOST"), port.isEmpty() ? QString() : QLatin1Char('/') + port, file,
            qEnvironmentVariable("FB_USER"), qEnvironmentVariable("FB_PASSWORD"));
}

// Making a Firebird database by the restructuring takes long on a busy
// server: the database of the structure file's own structure is made once
// per process and its detached file copied for each test (the server reads
// a copied file as a database of its own).
struct FirebirdTemplate {
    QString file;
    // Runs when the static object is destroyed at the end of the process. The name is empty when
    // no template was completed.
    ~FirebirdTemplate()
    {
        if (!file.isEmpty())
            QFile::remove(file);
    }
};

// Needs FB_WORKDIR, so create asks firebirdAvailable before calling it.
const QString& firebirdTemplate()
{
    static FirebirdTemplate made;
    if (made.file.isEmpty()) {
        TestDatabase database(TestDatabase::Firebird);
        QString why;
        if (!database.create(why))
            throw Exception(why);
        {
            TADOConnection connection;
            connection.setConnectionString(database.connectionString());
            connection.Open();
            restructure(connection, *structureSource(), 1);
            connection.Close();
        }
        // The test process copies files in this folder and the server opens databases there, so
        // both must reach it under the same path. The random name keeps test processes running
        // side by side apart.
        const QString file = QDir(qEnvironmentVariable("FB_WORKDIR"))
                                 .filePath(QStringLiteral("refekta_template_%1.fdb")
                                         .arg(QUuid::createUuid().toString(QUuid::Id128)));
        if (!QFile::copy(firebirdFile(database.connectionString()), file))
            throw Exception(QStringLiteral("cannot copy the template database"));
        // Recorded only after a successful copy, so a failed attempt is repeated by the next call.
        made.file = file;
    }
    return made.file;
}

// Databases that a test prepared once, by its key: SQLite files in a
// temporary folder, Firebird files in the server's folder.
struct PreparedTemplates {
    // Holds only the SQLite files. The Firebird files lie outside it, which is why the destructor
    // removes each file by name.
    QTemporaryDir dir;
    std::map<QString, QString> files;
    ~PreparedTemplates()
    {
        for (const auto& [name, file] : files)
            QFile::remove(file);
    }
};

} // namespace

// The name is also the prefix of the keys in createPrepared, which keeps the templates of the two
// engines apart.
QString engineName(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("Firebird");
}

// Parses the file again at each call, so a caller such as structureWithout may change the result
// without affecting others.
TGContainerPtr structureSource()
{
    const QString name = sourceFile("REFEKTA.sdf.txt");
    return ReadContainerText(readText(name), name);
}

// The first 19 characters of a line are the stamp and the rest is ignored. Blank lines, lines with
// "#" and lines without a valid date-time are passed over. Nothing is sorted here: the order is
// that of the file.
QList<TDateTime> structureStamps()
{
    QList<TDateTime> stamps;
    for (const QString& raw : readText(sourceFile("REFEKTA.sdf.stamps")).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QDateTime when = QDateTime::fromString(line.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (when.isValid())
            stamps << DateTimeFromQDateTime(when);
    }
    return stamps;
}

// Takes the last stamp as the current one and returns the one before it, or 0 when the file has
// fewer than two.
TDateTime previousStamp()
{
    const QList<TDateTime> stamps = structureStamps();
    return stamps.size() < 2 ? 0 : stamps[stamps.size() - 2];
}

TGContainerPtr structureWithout(const QStringList& tables, TDateTime stamp)
{
    TGContainerPtr root = structureSource();
    // Each of these sections is searched for the table by name. A section or table that is not
    // there is passed over, so a table without default records needs no special case.
    for (const QString& top : { K::DatabaseStructure, K::DefaultRecords, K::DBObjectsDescriptions }) {
        TGConfigurationContainer* c = root->currentFindElement(top);
        if (!c || !c->isContainer())
            continue;
        for (const QString& table : tables)
            if (c->currentFindElement(table))
                c->currentDeleteItem(table);
    }
    root->currentSetDateTime(K::VersionTimeStamp, stamp, true);
    return root;
}

// The connection must be open already. Errors leave as exceptions, after the dialog service has
// been put back.
void restructure(TADOConnection& connection, const TGConfigurationContainer& structure, int addingDefaultRecordsType)
{
    // TDBStructure is handed no structure below, so the file must be written before it runs. The
    // file is the program's one, and each call replaces its contents.
    structure.saveToFile(StructureFileName());
    // The run asks nothing of a new database and shows the changes of an
    // upgrade; nobody is there to look at them. The caller's service is put
    // back afterwards.
    std::shared_ptr<TDialogService> previous = SetDialogService(std::make_shared<TScriptedDialogService>());
    try {
        TDBStructure s(&connection, QStringLiteral("REFEKTA"));
        s.setCommandLine({});
        // A refusal is turned into an exception, so that no caller goes on with a database that
        // lacks its structure. The throw passes through the catch below, which restores the
        // service.
        if (!s.restructureDatabase(&connection, QStringLiteral("test"), addingDefaultRecordsType, true, true, true))
            throw Exception(QStringLiteral("the restructuring was declined"));
    } catch (...) {
        SetDialogService(std::move(previous));
        throw;
    }
    SetDialogService(std::move(previous));
}

TRefektaTestDatabase::TRefektaTestDatabase(Engine engine)
    : m_engine(engine)
{
}

// The connection goes first, because a database still in use may not be droppable or its file
// removable. m_copiedFile is set only for Firebird copies.
TRefektaTestDatabase::~TRefektaTestDatabase()
{
    m_connection.reset();
    m_database.reset();
    if (!m_copiedFile.isEmpty())
        QFile::remove(m_copiedFile);
}

// With a structure the database is built from nothing, and an Exception from the restructuring
// reaches the caller. Without one the template is copied, and an Exception from building the
// template becomes the reason in why with a false result.
bool TRefektaTestDatabase::create(QString& why, const TGConfigurationContainer* structure)
{
    if (structure) {
        reset();
        if (!m_database->create(why))
            return false;
        m_connection = openAnother();
        restructure(*m_connection, *structure, 1);
        return true;
    }
    QString source;
    try {
        if (m_engine == Engine::Firebird && !firebirdAvailable(why))
            return false;
        // Only the first call per engine builds the template; later ones get its file name at
        // once.
        source = m_engine == Engine::SQLite ? sqliteTemplate() : firebirdTemplate();
    } catch (const Exception& e) {
        why = e.Message();
        return false;
    }
    return copyOf(why, source);
}

// Pointers obtained earlier from connection() are invalid after this, as the connection is
// destroyed before the database it uses.
void TRefektaTestDatabase::reset()
{
    m_connection.reset();
    if (!m_copiedFile.isEmpty())
        QFile::remove(m_copiedFile);
    m_copiedFile.clear();
    // connectionString prefers this text, so leaving it would direct the next connection to the
    // removed file.
    m_copiedConnectionString.clear();
    m_database = std::make_unique<TestDatabase>(m_engine == Engine::SQLite ? TestDatabase::SQLite
                                                                           : TestDatabase::Firebird);
}

// The host is needed to connect and the folder to copy files. Only the variables are looked at; no
// connection is tried.
bool TRefektaTestDatabase::firebirdAvailable(QString& why)
{
    if (!qEnvironmentVariable("FB_HOST").isEmpty() && !qEnvironmentVariable("FB_WORKDIR").isEmpty())
        return true;
    why = QStringLiteral("Firebird is not available (FB_HOST and FB_WORKDIR are not set)");
    return false;
}

// The source must have no open connection, since its file is copied as it stands. For Firebird
// m_database stays uncreated, and the copied file and its connection text take its place.
bool TRefektaTestDatabase::copyOf(QString& why, const QString& source)
{
    reset();
    if (m_engine == Engine::SQLite) {
        if (!m_database->create(why))
            return false;
        // QFile::copy does not overwrite, so this relies on create having left no file at the path
        // that it names.
        if (!QFile::copy(source, sqliteFile(m_database->connectionString()))) {
            why = QStringLiteral("cannot copy the template database");
            return false;
        }
        m_connection = openAnother();
        return true;
    }
    // A copy needs no database of its own from the server: making one and
    // dropping it again costs more than the copy.
    m_copiedFile = QDir(qEnvironmentVariable("FB_WORKDIR"))
                       .filePath(QStringLiteral("refekta_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    if (!QFile::copy(source, m_copiedFile)) {
        // Forgotten again, so that neither reset nor the destructor tries to remove a file that
        // was not made.
        m_copiedFile.clear();
        why = QStringLiteral("cannot copy the template database");
        return false;
    }
    // The server's own user opens the file.
    QFile::setPermissions(m_copiedFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
    // Must be set before openAnother, which asks connectionString for its target.
    m_copiedConnectionString = firebirdConnectionString(m_copiedFile);
    m_connection = openAnother();
    return true;
}

// The first call for a key prepares a database, stores a copy of it as the template and hands out
// the original; later calls hand out copies. On those, prepare and structure are not used at all,
// so one key must stand for one combination of the two.
bool TRefektaTestDatabase::createPrepared(QString& why, const QString& key,
    const std::function<void(TADOConnection&)>& prepare, const TGConfigurationContainer* structure)
{
    static PreparedTemplates prepared;
    // For example "SQLite/orders" and "Firebird/orders" for the key "orders".
    const QString name = engineName(m_engine) + QLatin1Char('/') + key;
    const auto found = prepared.files.find(name);
    if (found != prepared.files.end())
        return copyOf(why, found->second);
    if (m_engine == Engine::Firebird && !firebirdAvailable(why))
        return false;
    if (!create(why, structure))
        return false;
    // An exception from prepare goes to the caller with nothing stored, so the next call starts
    // over.
    prepare(*m_connection);
    // Closed while its file is copied, so that the copy is whole.
    m_connection->Close();
    const QString file = m_engine == Engine::SQLite ? sqliteFile(connectionString()) : firebirdFile(connectionString());
    const QString made = QDir(m_engine == Engine::SQLite ? prepared.dir.path() : qEnvironmentVariable("FB_WORKDIR"))
                             .filePath(QStringLiteral("prepared_%1.db").arg(QUuid::createUuid().toString(QUuid::Id128)));
    if (!QFile::copy(file, made)) {
        why = QStringLiteral("cannot copy the prepared database");
        return false;
    }
    // Stored only once the file exists, so a found key has a complete template behind it.
    prepared.files[name] = made;
    // Opened again so that the first caller gets an open connection, just as later ones do from
    // copyOf.
    m_connection->Open();
    return true;
}

// On failure the outcome is recorded at the file and line passed in, and a null result tells the
// test to return. With CI=true a missing engine fails, so it cannot go unnoticed there.
TADOConnection* TRefektaTestDatabase::createPreparedOrSkip(const char* file, int line, const QString& key,
    const std::function<void(TADOConnection&)>& prepare, const TGConfigurationContainer* structure)
{
    QString why;
    if (createPrepared(why, key, prepare, structure))
        return m_connection.get();
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
        QTest::qFail(qPrintable(why), file, line);
    else
        QTest::qSkip(qPrintable(why), file, line);
    return nullptr;
}

TADOConnection* TRefektaTestDatabase::createOrSkip(const char* file, int line, const TGConfigurationContainer* structure)
{
    QString why;
    if (create(why, structure))
        return m_connection.get();
    // The comparison is exact: CI=1 still skips.
    if (qEnvironmentVariable("CI") == QLatin1String("true"))
        QTest::qFail(qPrintable(why), file, line);
    else
        QTest::qSkip(qPrintable(why), file, line);
    return nullptr;
}

// A copied Firebird database is known only by its own text, as its m_database was never created.
// Before the first create the result is empty.
QString TRefektaTestDatabase::connectionString() const
{
    if (!m_copiedConnectionString.isEmpty())
        return m_copiedConnectionString;
    return m_database ? m_database->connectionString() : QString();
}

// The caller owns the result. The object's own connection is made here too, so both use the same
// connection text.
std::unique_ptr<TADOConnection> TRefektaTestDatabase::openAnother() const
{
    auto connection = std::make_unique<TADOConnection>();
    connection->setConnectionString(connectionString());
    connection->Open();
    return connection;
}

// Needs a database made before. Only the object's own connection is closed; others from
// openAnother are the caller's to close first.
QString TRefektaTestDatabase::detachedCopy(QString& file)
{
    m_connection->Close();
    const bool sqlite = m_engine == Engine::SQLite;
    const QString source = sqlite ? sqliteFile(connectionString()) : firebirdFile(connectionString());
    // The SQLite copy lies beside its source: "a.db" gives "a.db." followed by 32 hexadecimal
    // digits and ".db". The Firebird copy must be in the server's folder to be opened.
    file = sqlite ? source + QStringLiteral(".%1.db").arg(QUuid::createUuid().toString(QUuid::Id128))
                  : QDir(qEnvironmentVariable("FB_WORKDIR"))
                        .filePath(QStringLiteral("refekta_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    const bool copied = QFile::copy(source, file);
    // Opened before the result is checked, so that the object stays usable when the copy fails and
    // the exception is thrown.
    m_connection->Open();
    if (!copied)
        throw Exception(QStringLiteral("cannot copy the database to ") + file);
    if (sqlite)
        return QStringLiteral("Provider=SQLite;Data Source=") + file;
    // The server's own user opens the file.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
            | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
    return firebirdConnectionString(file);
}

} // namespace refektatest
