/*
 * Restores the connected file database from an archive, through a dialog that asks twice before it
 * starts. The archive is unpacked into a temporary folder, the database file is found there by the
 * name kept in the archive's comment and checked, and only then are the data sets and the
 * connection closed and the live file replaced. Afterwards the connection is opened again, the
 * structure is brought up to date unless the database is a replica, and the data sets return. A
 * refusal before the swap leaves the live file untouched; a later failure reopens what was closed
 * and is passed on to the caller.
 */
#include "admin/DBRestor.h"

#include "admin/core/FileDatabaseBackup.h"
#include "database/DBPlatform.h"
#include "database/DBStructure.h"
#include "database/DBUtils.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "frame/ADModule.h"
#include "platform/data/ADOConnection.h"
#include "platform/ui/DialogService.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

const QString LogCategory = QStringLiteral("Zálohování/obn. databáze");
const QString CannotRestore = QStringLiteral("Databázi nelze z archívu obnovit!");

// Joins the particular reason and the common closing sentence with a carriage return. It never
// returns, so code after a call may rely on the condition that was tested.
[[noreturn]] void refuse(const QString& reason)
{
    throw Exception(reason + QLatin1Char('\r') + CannotRestore);
}

} // namespace

TRestoreDatabaseForm::TRestoreDatabaseForm(QWidget* owner, TGConfigurationContainer* _ccf)
    : TDatabaseArchiveForm(owner, _ccf, QStringLiteral("Obnova databáze ze zálohy"), QStringLiteral("Zdrojové médium"),
        QStringLiteral("&Obnovit"), QStringLiteral("Zdrojový soubor"), QStringLiteral("SourceFile"),
        QStringLiteral("Opravdu si přejete přerušit obnovu databáze?"))
{
    setObjectName(QStringLiteral("RestoreDatabaseForm"));
    // The two members are second names for the base form's edit and action, not new objects, so a
    // change through either name is seen through both.
    EditSourceFile = EditFile;
    EditSourceFile->setObjectName(QStringLiteral("EditSourceFile"));
    A_Restore = A_Execute;
    A_Restore->setObjectName(QStringLiteral("A_Restore"));
    fileNameWithoutFolder = true;
    // The answer goes back through the reference cont. The handler captures this, so it may run
    // only while the form lives.
    compressionManager->OnNextVolumeQuery = [this](TCompressionManager*, const QString& volumeName, bool& cont) {
        cont = unpackingVolumeQuery(volumeName);
    };
}

TRestoreDatabaseForm* TRestoreDatabaseForm::CreateCustom(QWidget* AOwner, TGConfigurationContainer* _ccf)
{
    // setUp runs on the finished object, when virtual calls already reach this class's overrides;
    // during the base constructor they would not.
    auto* form = new TRestoreDatabaseForm(AOwner, _ccf);
    form->setUp();
    return form;
}

void TRestoreDatabaseForm::A_RestoreExecute()
{
    const QString question = QStringLiteral("Opravdu si přejete obnovit databázi?");
    if (!QuestMsg(question, false))
        return;
    if (!QuestMsg(QStringLiteral("Současná data budou ztracena.") + QLatin1Char('\r') + question, false))
        return;
    const TConnectedDatabaseType type = dataModule ? dataModule->getDatabaseType() : cdtOracle;
    switch (type) {
    case cdtAccess:
    case cdtSQLite:
        // False skips done() below, so the dialog stays open for another try; an exception leaves
        // it open as well.
        if (!restoreFileDatabase())
            return;
        break;
    case cdtMSSQL:
    case cdtFirebird:
        throw Exception(QStringLiteral("Obnova databáze serveru zde zatím není k dispozici."));
    default:
        break;
    }
    done(mrOk);
}

bool TRestoreDatabaseForm::restoreFileDatabase()
{
    if (!isFileDatabase())
        throw Exception(
            QStringLiteral("Obnovu lze provádět jen pokud databázi tvoří soubor databáze MS-Access *.mdb !"));
    TADOConnection& connection = *dataModule->Connection;
    // The live file's path is the Data Source part of the connection string; it is the target of
    // the replacement below.
    const QString databaseFile = GetConnectionStringParam(connection.ConnectionString(), QStringLiteral("Data Source"));
    saveSettings();
    numberOfDiskette = 0;
    TWaitCursor wait;

    const QString archiveName = mediumIndex() == mdHardDisk ? EditSourceFile->text() : removableArchiveName();

    // The archive is unpacked where no other local user can reach, and what
    // came out of it is checked whole before the live data are touched.
    QTemporaryDir extractFolder;
    if (!extractFolder.isValid())
        throw Exception(Format(QStringLiteral("Dočasný adresář pro rozbalení archívu nelze vytvořit: %s"),
            { extractFolder.errorString() }));
    TCompressionManager& m = *compressionManager;
    m.setArchiveName(archiveName);
    m.setArchiveComment(QString());
    m.setDestinationDirectory(extractFolder.path() + QLatin1Char('/'));
    // Without the stored paths the files land directly in the temporary folder, where the lookup
    // by storedName expects them.
    m.setExtractFilesWithFullPathName(false);
    m.setOverwriteExistingFiles(true);
    {
        showProgress(QStringLiteral("Obnova databáze"));
        // The guard removes the progress display on each way out of the block: the normal end, the
        // return of false and an exception.
        const auto freeProgress = qScopeGuard([this] { progressObject.reset(); });
        try {
            m.ExecuteDecompression();
        } catch (const EAbort&) {
            // A medium refused: nothing was touched, nothing is said.
            return false;
        }
    }

    const QString comment = m.ArchiveComment();
    // The archive's comment carries the original database name. Without it nothing tells which
    // unpacked file is the database, so the run is refused.
    const QString storedName = TCompressionManager::CommentToFileName(comment);
    if (storedName.isEmpty())
        refuse(Format(
            QStringLiteral("Zdrojový archív: \"%s\" nemá připojen původní název databáze !"), { archiveName }));
    const QString extracted = extractFolder.filePath(storedName);
    if (!QFileInfo(extracted).isFile())
        refuse(Format(QStringLiteral("Ze zdrojového archívu: \"%s\" nebyl rozbalen předpokládaný soubor databáze: "
                                     "\"%s\" !"),
            { archiveName, comment }));
    try {
        CheckSQLiteDatabaseFile(extracted);
    } catch (const Exception& e) {
        refuse(e.Message());
    }

    // Remembered before closing, so that only a connection that was open is opened again.
    const bool wasConnected = connection.Connected();
    dataModule->temporaryCloseAllDataSets();
    bool dataSetsReopened = false;
    connection.Close();
    try {
        // The inner handler only adds both paths to the message. The exception it raises still
        // passes through the outer one, which reopens the connection and the data sets.
        try {
            ReplaceSQLiteDatabase(extracted, databaseFile);
        } catch (const Exception& e) {
            refuse(Format(QStringLiteral("Chyba při přepisu původního souboru databáze: \"%s\" rozbaleným souborem: "
                                         "\"%s\" !"),
                       { databaseFile, extracted })
                + QLatin1Char('\r') + e.Message());
        }
        QFile::remove(extracted);
        if (wasConnected)
            connection.Open();
        // Types 2 and 3 count as replicas and are not restructured. For others, reports and
        // scripts are restored only when restructureDatabase returned true.
        const int replicaType = GetJetReplicaType(connection);
        const bool replica = replicaType == 2 || replicaType == 3;
        if (!replica && dataModule->structure
            && dataModule->structure->restructureDatabase(&connection, dataModule->userName(), 1, true, true, false))
            dataModule->structure->restoreReportsAndScripts(&connection, dataModule->userName(), false);
        // Set before the call, so that a failure inside it does not make the handler below reopen
        // the data sets a second time.
        dataSetsReopened = true;
        dataModule->openAllTemporaryClosedDataSets();
        dataModule->addRecordToLog(
            Format(replica ? QStringLiteral("Provedena obnova repliky databáze (\"%s\") ze zálohy (\"%s\")")
                           : QStringLiteral("Provedena obnova databáze (\"%s\") ze zálohy (\"%s\")"),
                { databaseFile, archiveName }),
            LogCategory, QString());
        InfoMsg(replica ? QStringLiteral("Obnova databáze proběhla úspěšně.") + QLatin1Char('\r')
                    + QStringLiteral("Databáze nebyla restrukturalizována protože je replikou databáze.")
                        : QStringLiteral("Obnova databáze proběhla úspěšně."));
    } catch (...) {
        // The connection comes first because the data sets are reopened on it.
        if (wasConnected && !connection.Connected())
            connection.Open();
        if (!dataSetsReopened)
            dataModule->openAllTemporaryClosedDataSets();
        throw;
    }
    return true;
}
