/*
 * Gives a test its own empty database, on SQLite in a temporary folder or on a Firebird server.
 * create sets up the place and the connection string, or returns false with the reason; the
 * connection string is of use only after it succeeded. A Firebird database is either made by the
 * server or copied from a template shared by the whole process, and the destructor removes it in
 * the matching way. The remaining methods supply the column types that differ between the engines.
 */
#include "DataSetFixture.h"

#include "platform/data/DataErrors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <ibase.h>

namespace {

// The empty Firebird database that copies are made from, removed with the process.
struct EmptyFirebirdTemplate {
    // Stays empty until a template has been copied, so there may be nothing to remove.
    QString file;
    ~EmptyFirebirdTemplate()
    {
        if (!file.isEmpty())
            QFile::remove(file);
    }
};

QString firebirdConnectionString(const QString& host, int port, const QString& file)
{
    // The port is added only when it is positive: host db, port 3050 and file /w/a.fdb give
    // "db/3050:/w/a.fdb", without a port "db:/w/a.fdb". All values go in by one arg call, so a
    // "%1" inside a password is not replaced in its turn.
    return QStringLiteral("Provider=LCPI.IBProvider.3;Location=%1%2:%3;User ID=%4;Password=\"%5\";ctype=WIN1250")
        .arg(host, port > 0 ? QStringLiteral("/%1").arg(port) : QString(), file, qEnvironmentVariable("FB_USER"),
             qEnvironmentVariable("FB_PASSWORD"));
}

} // namespace

TestDatabase::TestDatabase(Engine engine, bool copyOfEmpty) : m_engine(engine), m_copyOfEmpty(copyOfEmpty) {}

TestDatabase::~TestDatabase()
{
    // A copy is deleted as a plain file, while a database made by the server is dropped through
    // it. create records only one of the two paths.
    if (!m_copiedFile.isEmpty())
        QFile::remove(m_copiedFile);
    if (m_fbPath.isEmpty())
        return;
    // Drop the database so that repeated runs leave nothing behind.
    const QByteArray host = qgetenv("FB_HOST"), port = qgetenv("FB_PORT");
    const QByteArray target = host + (port.isEmpty() ? QByteArray() : "/" + port) + ":" + m_fbPath.toUtf8();
    const QByteArray user = qgetenv("FB_USER"), password = qgetenv("FB_PASSWORD");
    char dpb[256];
    int n = 0;
    // The buffer holds a version byte, then for each item a tag, a length byte and the text. A
    // user of 6 bytes and a password of 8 make 1 + 8 + 10 = 19 bytes. Five bytes go to the
    // version, tags and lengths, so the two texts may take 251 together.
    dpb[n++] = isc_dpb_version1;
    dpb[n++] = isc_dpb_user_name;
    dpb[n++] = char(user.size());
    memcpy(dpb + n, user.constData(), size_t(user.size()));
    n += int(user.size());
    dpb[n++] = isc_dpb_password;
    dpb[n++] = char(password.size());
    memcpy(dpb + n, password.constData(), size_t(password.size()));
    n += int(password.size());
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    // The attach returns zero on success, and only then is there a handle to drop. Failures are
    // passed over in silence.
    if (!isc_attach_database(status, 0, target.constData(), &db, short(n), dpb))
        isc_drop_database(status, &db);
}

bool TestDatabase::create(QString& why)
{
    if (m_engine == SQLite) {
        if (!m_dir.isValid()) {
            why = QStringLiteral("no temporary folder");
            return false;
        }
        // Only the path is settled here; no database file is made at this point.
        m_connectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False")
                                 .arg(m_dir.filePath(QStringLiteral("test.db")));
        return true;
    }
    const QString host = qEnvironmentVariable("FB_HOST");
    const QString work = qEnvironmentVariable("FB_WORKDIR");
    if (host.isEmpty() || work.isEmpty()) {
        why = QStringLiteral("Firebird is not available (FB_HOST and FB_WORKDIR are not set)");
        return false;
    }
    // An unset port reads as 0, which the connection string leaves out.
    const int port = qEnvironmentVariableIntValue("FB_PORT");
    if (m_copyOfEmpty) {
        // Being static, the template is made once, and later fixtures only copy a file. When
        // making it fails, the path stays empty and the next call tries again.
        static EmptyFirebirdTemplate empty;
        if (empty.file.isEmpty()) {
            // Nothing is attached to the new database: its file is copied
            // as it stands, then the server drops it.
            TestDatabase database(Firebird);
            if (!database.create(why))
                return false;
            empty.file = QDir(work).filePath(
                QStringLiteral("empty_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
            // The server and QFile use the same path, so FB_WORKDIR must be a folder that both
            // reach under one name.
            if (!QFile::copy(database.m_fbPath, empty.file)) {
                empty.file.clear();
                why = QStringLiteral("cannot copy the empty Firebird database");
                return false;
            }
        }
        m_copiedFile = QDir(work).filePath(QStringLiteral("dataset_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
        if (!QFile::copy(empty.file, m_copiedFile)) {
            // Cleared so that neither the destructor nor file() takes a copy that failed for a
            // database.
            m_copiedFile.clear();
            why = QStringLiteral("cannot copy the empty Firebird database");
            return false;
        }
        // The server's own user opens the file.
        QFile::setPermissions(m_copiedFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                                | QFileDevice::WriteOther);
        m_connectionString = firebirdConnectionString(host, port, m_copiedFile);
        return true;
    }
    // The random part of the name keeps test runs that share the folder apart.
    m_fbPath = QDir(work).filePath(QStringLiteral("dataset_%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    try {
        TADOConnection::CreateFirebirdDatabase(host, port, m_fbPath, qEnvironmentVariable("FB_USER"),
                                               qEnvironmentVariable("FB_PASSWORD"));
    } catch (const Exception& e) {
        why = QStringLiteral("cannot create a Firebird database: ") + e.Message();
        // Without this the destructor would try to attach to a database that was not created.
        m_fbPath.clear();
        return false;
    }
    m_connectionString = firebirdConnectionString(host, port, m_fbPath);
    return true;
}

QString TestDatabase::file() const
{
    if (m_engine == SQLite)
        return m_dir.filePath(QStringLiteral("test.db"));
    // On Firebird this is whichever path create recorded, and empty before it has run.
    return m_copiedFile.isEmpty() ? m_fbPath : m_copiedFile;
}

QString TestDatabase::memoType() const
{
    // SQLite takes any word as a column type; in Firebird sub-type 1 marks a blob as text and
    // sub-type 0 as binary.
    return m_engine == SQLite ? QStringLiteral("MEMO") : QStringLiteral("BLOB SUB_TYPE 1");
}

QString TestDatabase::blobType() const
{
    return m_engine == SQLite ? QStringLiteral("BLOB") : QStringLiteral("BLOB SUB_TYPE 0");
}

QString TestDatabase::autoIncKey() const
{
    // SQLite allows AUTOINCREMENT only on an INTEGER PRIMARY KEY. BY DEFAULT lets a Firebird
    // insert give its own key value, as SQLite does too.
    return m_engine == SQLite ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                              : QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
}
