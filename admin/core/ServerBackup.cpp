/*
 * Finds and runs gbak for Firebird and builds the backup statement for SQL Server. The Firebird
 * backup is written under a temporary name and renamed only after exit code 0, so an earlier
 * backup stays in place until then. SqlServerBackupStatement only returns text; its caller has to
 * execute it.
 */
#include "admin/core/ServerBackup.h"

#include "foundation/Exceptions.h"
#include "platform/os/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>

QString GbakProgram(const QString& programFolder)
{
    const QString beside = QDir(programFolder).filePath(QStringLiteral("gbak"));
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("gbak"));
}

namespace {

// For reading only: the process receives the arguments as a list, so these quotes never reach it.
QString quotedForMessage(const QString& program, const QStringList& arguments)
{
    QStringList parts { program };
    for (const QString& a : arguments)
        parts << (a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}

// A name in the destination's folder that nothing holds yet, so gbak
// creates the file itself.
QString newFileBeside(const QString& destination)
{
    for (;;) {
        // The random number is padded to 8 hex digits: 0x1a2b gives "<destination>.00001a2b.part".
        const QString candidate = destination + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace

int BackupFirebirdDatabase(const QString& gbak, const QString& location, const QString& user,
                           const QString& password, const QString& destination, const QString& logFile)
{
    // Being in the destination's folder keeps the rename within one file system, where it replaces
    // an old file in one step.
    const QString part = newFileBeside(destination);
    const QStringList arguments { QStringLiteral("-b"), QStringLiteral("-t"), QStringLiteral("-v"),
        QStringLiteral("-Y"), logFile, location, part };
    TChildProcess process;
    QString error;
    if (gbak.isEmpty() || !process.startDetached(gbak, arguments,
                              { QStringLiteral("ISC_USER=") + user, QStringLiteral("ISC_PASSWORD=") + password }, error)) {
        if (gbak.isEmpty())
            error = SystemErrorText(ENOENT);
        throw Exception(QStringLiteral("Create process error: ")
            + quotedForMessage(gbak.isEmpty() ? QStringLiteral("gbak") : gbak, arguments) + QStringLiteral(" !\r\n")
            + error);
    }
    const int code = process.exitCode(true);
    if (code == 0) {
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(destination).constData()) != 0) {
            // errno is read before QFile::remove can change it.
            const QString why = SystemErrorText(errno);
            QFile::remove(part);
            throw Exception(QStringLiteral("%1 -> %2: %3").arg(part, destination, why));
        }
        return 0;
    }
    QFile::remove(part);
    return code;
}

QString SqlServerBackupStatement(const QString& database, const QString& path)
{
    QString name = database;
    name.replace(QLatin1Char(']'), QStringLiteral("]]"));
    QString file = path;
    file.replace(QLatin1Char('\''), QStringLiteral("''"));
    // Both values go in with one arg call, so a "%2" inside the database name is not taken for the
    // second marker.
    return QStringLiteral("BACKUP DATABASE [%1] TO DISK = '%2' WITH SKIP, INIT").arg(name, file);
}
