/*
 * Finds the suite's files from the folder of the running program. One test, whether the install
 * tree's data folder exists at its relative place, switches between the installed layout and the
 * one with everything beside the program; it looks at the disk on each call. Configuration files
 * add an environment variable that goes first, and a fallback to the program folder that applies
 * only to reading.
 */
#include "OsInstallation.h"

#include "OsEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The install tree's folders relative to its binary folder, from the build's
// GNU install directories.
#ifndef REFEKTA_INSTALL_DATA_FROM_BIN
#define REFEKTA_INSTALL_DATA_FROM_BIN "../share/refekta"
#endif
#ifndef REFEKTA_INSTALL_DRIVERS_FROM_BIN
#define REFEKTA_INSTALL_DRIVERS_FROM_BIN "../lib/refekta/drivers"
#endif
#ifndef REFEKTA_INSTALL_CONFIG_FROM_BIN
#define REFEKTA_INSTALL_CONFIG_FROM_BIN "../etc/refekta"
#endif

namespace {

QString fromProgramFolder(const char* relative)
{
    // The ".." is resolved in the text alone: /usr/bin with "../share/refekta" gives
    // /usr/share/refekta.
    return QDir::cleanPath(OsProgramFolder() + QLatin1Char('/') + QString::fromUtf8(relative));
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

bool OsIsInstalledCopy()
{
    return QFileInfo(fromProgramFolder(REFEKTA_INSTALL_DATA_FROM_BIN)).isDir();
}

QString OsShippedFilesFolder()
{
    return OsIsInstalledCopy() ? fromProgramFolder(REFEKTA_INSTALL_DATA_FROM_BIN) : OsProgramFolder();
}

QString OsDriverFolder()
{
    return OsIsInstalledCopy() ? fromProgramFolder(REFEKTA_INSTALL_DRIVERS_FROM_BIN)
                               : OsProgramFolder() + QStringLiteral("/drivers");
}

QString OsConfigurationFolder()
{
    const QString configured = OsEnvironmentValue("REFEKTA_CONFIG_DIR");
    // A relative value is taken from the current working folder.
    if (!configured.isEmpty())
        return withoutTrailingSlash(QDir::cleanPath(QDir(configured).absolutePath()));
    return OsIsInstalledCopy() ? fromProgramFolder(REFEKTA_INSTALL_CONFIG_FROM_BIN) : OsProgramFolder();
}

QString OsConfigurationFile(const QString& fileName, bool forWriting)
{
    const QString file = OsConfigurationFolder() + QLatin1Char('/') + fileName;
    if (forWriting || QFileInfo::exists(file))
        return file;
    const QString besideProgram = OsProgramFolder() + QLatin1Char('/') + fileName;
    // When neither file exists, the caller gets the path where the file belongs.
    return QFileInfo::exists(besideProgram) ? besideProgram : file;
}

void OsRetireProgramFolderConfigurationFile(const QString& fileName)
{
    if (OsIsInstalledCopy())
        return;
    const QString besideProgram = OsProgramFolder() + QLatin1Char('/') + fileName;
    const QString file = OsConfigurationFile(fileName, true);
    // Both paths are one file when the configuration folder is the program folder; removing it
    // would lose the only copy.
    if (QFileInfo(besideProgram).absoluteFilePath() == QFileInfo(file).absoluteFilePath())
        return;
    // The old file goes only once the new one is there.
    if (QFileInfo::exists(file) && QFileInfo::exists(besideProgram))
        QFile::remove(besideProgram);
}
