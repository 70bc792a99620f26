/*
 * Packs the data file of the connected file database into an archive, either a file on the disk or
 * volumes across removable media. A run settles the archive name, takes a snapshot of the live
 * database into a temporary folder and lets the base form's compression manager pack that
 * snapshot. A refusal by the user comes back as false and a failure travels out as an exception;
 * both skip the closing with mrOk.
 */
#include "admin/DBBackup.h"

#include "admin/core/FileDatabaseBackup.h"
#include "database/DBPlatform.h"
#include "database/DBUtils.h"
#include "foundation/Format.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

const QString LogCategory = QStringLiteral("Zálohování/obn. databáze");

} // namespace

// The base constructor has to create EditFile, A_Execute and the manager, since this body
// dereferences all three. The two members set here are second names for the base's controls, not
// further widgets.
TBackupDatabaseForm::TBackupDatabaseForm(QWidget* owner, TGConfigurationContainer* _ccf)
    : TDatabaseArchiveForm(owner, _ccf, QStringLiteral("Zálohování databáze"), QStringLiteral("Zálohovací médium"),
        QStringLiteral("&Zálohovat"), QStringLiteral("Cílový soubor"), QStringLiteral("DestinationFile"),
        QStringLiteral("Opravdu si přejete přerušit zálohování?"))
{
    setObjectName(QStringLiteral("BackupDatabaseForm"));
    EditDestinationFile = EditFile;
    EditDestinationFile->setObjectName(QStringLiteral("EditDestinationFile"));
    A_Backup = A_Execute;
    A_Backup->setObjectName(QStringLiteral("A_Backup"));
    compressionManager->OnNextVolumeQuery
        = [this](TCompressionManager*, const QString& volumeName, bool& cont) { cont = packingVolumeQuery(volumeName); };
}

TBackupDatabaseForm* TBackupDatabaseForm::CreateCustom(QWidget* AOwner, TGConfigurationContainer* _ccf)
{
    // setUp waits until construction has ended, so that a virtual call made in it would reach the
    // overrides of this class.
    auto* form = new TBackupDatabaseForm(AOwner, _ccf);
    form->setUp();
    return form;
}

void TBackupDatabaseForm::A_BackupExecute()
{
    const TConnectedDatabaseType type = dataModule ? dataModule->getDatabaseType() : cdtOracle;
    switch (type) {
    case cdtAccess:
    case cdtSQLite:
        // False keeps the dialog open, so the user can choose another medium or folder and start
        // again.
        if (!backupFileDatabase())
            return;
        break;
    case cdtMSSQL:
    case cdtFirebird:
        throw Exception(QStringLiteral("Zálohování databáze serveru zde zatím není k dispozici."));
    default:
        break;
    }
    done(mrOk);
}

// Needs a non-null dataModule. The switch in A_BackupExecute gets here only with one, because a
// missing module counts as cdtOracle.
bool TBackupDatabaseForm::backupFileDatabase()
{
    if (!isFileDatabase())
        throw Exception(QStringLiteral("Zálohování lze provádět jen pokud databázi tvoří databáze MS-Access *.mdb !"));
    saveSettings();
    TADOConnection& connection = *dataModule->Connection;
    const QString databaseFile = GetConnectionStringParam(connection.ConnectionString(), QStringLiteral("Data Source"));
    PurgeLog(connection, TAbstractDataModule::getApplicationID(), dataModule->userName());

    numberOfDiskette = 0;
    showProgress(QStringLiteral("Zálohování databáze"));
    // Drops the progress window on each way out, an exception included. On success it is already
    // gone before the final message, and this second reset finds an empty pointer.
    const auto freeProgress = qScopeGuard([this] { progressObject.reset(); });

    QString archiveName;
    if (mediumIndex() == mdHardDisk) {
        archiveName = EditDestinationFile->text();
        // An empty name stays empty, so that the manager asks for one instead
        // of writing ".CAR" into whatever folder the program runs in.
        if (!archiveName.trimmed().isEmpty() && QFileInfo(archiveName).suffix().isEmpty())
            archiveName += QStringLiteral(".CAR");
        // The folder keeps its closing slash: "/zal/db.CAR" gives "/zal/". A name without a slash
        // gives -1 + 1 = 0 characters, and the empty folder skips the check.
        const QString folder = archiveName.left(archiveName.lastIndexOf(QLatin1Char('/')) + 1);
        if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
            if (!QuestMsg(
                    Format(QStringLiteral("Cílový adresář: \"%s\" neexistuje!\r\nMá být vytvořen?"), { folder }), true))
                return false;
            if (!QDir().mkpath(folder))
                throw Exception(Format(QStringLiteral("Cílový adresář: \"%s\" nelze vytvořit!"), { folder }));
        }
    } else {
        archiveName = removableArchiveName();
    }

    // The live file is neither closed nor copied: a consistent snapshot of
    // it, rows still in the write-ahead log included, is packed from a
    // folder only this user can reach, and goes with that folder.
    QTemporaryDir snapshotFolder;
    if (!snapshotFolder.isValid())
        throw Exception(Format(QStringLiteral("Dočasný adresář pro kopii databáze nelze vytvořit: %s"),
            { snapshotFolder.errorString() }));
    // The snapshot keeps the file name of the live database, so the file that is packed is called
    // the same.
    const QString snapshot = snapshotFolder.filePath(QFileInfo(databaseFile).fileName());

    TCompressionManager& m = *compressionManager;
    m.setArchiveName(archiveName);
    m.setArchiveComment(QFileInfo(databaseFile).fileName());
    m.setFilesMaskToCompress(snapshot);
    m.setRecurseSubdirectories(false);
    m.setOverwriteExistingFiles(false);
    // The size limit below is set for both media, but splitting into volumes is switched on for
    // the removable one alone.
    m.setMakeVolumes(mediumIndex() == mdRemovable);
    m.setMaxSizeOfVolume(1457500);

    dataModule->addRecordToLog(
        QStringLiteral("Zálohování databáze") + QStringLiteral(" (") + databaseFile + QStringLiteral(") --> ")
            + archiveName,
        LogCategory, QString());

    // Stands outside the try, so a failed snapshot is reported as an exception and only an abort
    // of the packing ends silently.
    SnapshotSQLiteDatabase(databaseFile, snapshot);
    try {
        m.ExecuteCompression();
    } catch (const EAbort&) {
        // A medium refused: the volumes written so far stay, nothing is said.
        return false;
    }

    progressObject.reset();
    InfoMsg(QStringLiteral("Zálohování databáze proběhlo úspěšně."));
    return true;
}
