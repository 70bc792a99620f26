/*
 * Runs one task chosen on the command line: 0 executes a SQL script, 1 backs up the database the
 * agent is connected to. Execution checks the task number, opens the connection and hands it to
 * the script runner or to the backup, which branches by database engine. The task methods catch
 * their own errors and report them through the shared status notificator as agent result 1 plus
 * log lines, so the caller reads that result afterwards to choose the final message. The file
 * database backup closes and reopens the connection it is given, while the other tasks only use
 * it.
 */
#include "agents/db/DBAgentApp.h"

#include "admin/core/Compress.h"
#include "admin/core/FileDatabaseBackup.h"
#include "admin/core/ServerBackup.h"
#include "agents/db/SqlScript.h"
#include "agents/framework/AgentStatusNotificator.h"
#include "foundation/ConnectionStringText.h"
#include "foundation/DateTimeValue.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "platform/data/ADOConnection.h"
#include "platform/os/OsEnvironment.h"
#include "platform/os/Translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Called inside the tasks' try blocks, so a missing option ends as a log entry and agent result 1
// like other task errors.
[[noreturn]] void missingOption(const QString& option)
{
    throw Exception(Format(QStringLiteral("Není zadán parametr %s !"), { option }));
}

// Hides the status when the scope is left, also by an exception. Declare it right after
// showStatus. It keeps only a reference, so the notificator must outlive it.
struct THideStatus {
    TAgentStatusNotificator& n;
    ~THideStatus() { n.hideStatus(); }
};

} // namespace

QString TDBAgentApplication::script() const
{
    return getCommandLineParameter(QStringLiteral("script:"));
}

QString TDBAgentApplication::destination() const
{
    // The date sections are expanded with the time of the call: day<dd> becomes day05 on the fifth
    // of the month. Two calls can therefore give different paths, which is why each backup calls
    // this once and keeps the result for both the work and the error text.
    return ExpandDateTimeSections(getCommandLineParameter(QStringLiteral("destination:")), Now());
}

QString TDBAgentApplication::getHelpText() const
{
    // The agent's own options come first and the help of the base class, with the common options,
    // is appended at the end.
    return _(QStringLiteral("Agent pro práci s databází.")) + _(QStringLiteral(" ver. ")) + GetOwnFileVersion()
        + QStringLiteral("\r\n\r\n") + QStringLiteral("Refekta_Agent_DB.exe ") + _(QStringLiteral("<úloha>"))
        + QStringLiteral(" [-script:") + _(QStringLiteral("<SQL soubor>")) + QStringLiteral("] [-destination:")
        + _(QStringLiteral("<sobor/adresář>")) + QStringLiteral("] [... ") + _(QStringLiteral("ostatní volby"))
        + QStringLiteral("]") + QStringLiteral("\r\n\r\n") + _(QStringLiteral("<úloha>  - Určuje typ provedené úlohy:"))
        + kCRLF + QLatin1Char('\t') + _(QStringLiteral("0 - Provedení SQL skriptu.")) + kCRLF + QLatin1Char('\t')
        + _(QStringLiteral("1 - Zálohování databáze.")) + QStringLiteral("\r\n\r\n") + QStringLiteral("-script:")
        + _(QStringLiteral("<SQL soubor>")) + QLatin1Char('\t')
        + _(QStringLiteral("  - Určuje soubor s SQL skriptem který bude proveden. Jednotlivé SQL příkazy v souboru "
                           "jsou oddělené středníkem."))
        + kCRLF + QStringLiteral("-destination:") + _(QStringLiteral("<soubor/adresář>"))
        + _(QStringLiteral("  - Určuje cílový soubor zálohy databáze (pro MSSQL/Firebird databázi), nebo cílový "
                           "adresář pro MDB databázi."))
        + kCRLF + QStringLiteral("\t\t\t")
        + _(QStringLiteral("   Do názvu souboru/adresáře je možno vkládat proměnné formátující aktuální datum a čas "
                           "mezi znaky: \"<\" a \">\","))
        + kCRLF + QStringLiteral("\t\t\t")
        + _(QStringLiteral("   např.: \"c:\\backup\\date<yyyymmdd>.bak\", \"c:\\bak\\day<dd>_time<hhnnss>.bak\", "
                           "\"c:\\bak\\dayOfWeek<ddd>.bak\" ."))
        + QStringLiteral("\r\n\r\n") + _(QStringLiteral("Ostatní volby:")) + QStringLiteral("\r\n\r\n")
        + TAbstractAgentApplication::getHelpText();
}

void TDBAgentApplication::execute()
{
    TAgentStatusNotificator& n = statusNotificator();
    try {
        const int task = taskNumber();
        // Checked before the connection is created, so a wrong task number never reaches the
        // database.
        if (task != 0 && task != 1)
            throw Exception(_(QStringLiteral("Chybně zadáno číslo úlohy!")));
        std::unique_ptr<TADOConnection> connection = createAgentConnection();
        if (task == 0)
            runScript(*connection);
        else
            backup(connection, GetConnectedDatabaseType(*connection));
        if (connection)
            connection->Close();
        // The tasks don't pass their Exception on, so success or failure is known only from this
        // value. A result other than 0 or 1 leaves the final message as it is.
        const int result = n.agentResult();
        if (task == 0 && result == 0)
            n.setFinalMessage(Format(_(QStringLiteral("SQL skript \"%s\" proveden úspěšně.")), { script() }));
        else if (task == 0 && result == 1)
            n.setFinalMessage(Format(_(QStringLiteral("Chyba při provedení SQL skriptu \"%s\" !")), { script() }));
        else if (task == 1 && result == 0)
            n.setFinalMessage(_(QStringLiteral("Záloha databáze provedena úspěšně.")));
        else if (task == 1 && result == 1)
            n.setFinalMessage(_(QStringLiteral("Chyba při zálohování databáze!.")));
    } catch (const Exception& e) {
        // Handles what happens outside the tasks' own handlers, such as a wrong task number or a
        // connection that can't be made. No final message is set on this path.
        n.addToLog(kCRLF + e.Message());
        n.setAgentResult(1);
    } catch (const std::exception& e) {
        n.addToLog(kCRLF + QString::fromLocal8Bit(e.what()));
        n.setAgentResult(1);
    }
}

void TDBAgentApplication::runScript(TADOConnection& connection)
{
    TAgentStatusNotificator& n = statusNotificator();
    // Read before the try block, because the handler below names the file.
    const QString file = script();
    try {
        if (file.isEmpty())
            missingOption(QStringLiteral("-script:"));
        n.setProgressMessage(Format(_(QStringLiteral("Provádění SQL sktiptu ze souboru \"%s\" ...")), { file }));
        // A placeholder range, since the number of statements is known only after the file has
        // been read and split.
        n.setProgressMax(1);
        n.setProgressCurr(0);
        n.showStatus(2, false, QString());
        // Destroyed when the try block is left, so the status is already hidden when the handler
        // writes to the log.
        THideStatus hide { n };
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(Format(_(QStringLiteral("Chyba při načtení souboru: %s !")), { file }) + kCRLF
                + f.errorString());
        const QByteArray bytes = f.readAll();
        // readAll can return the part read before an error, so the error state is checked
        // separately. Without this check a script cut off in the middle would be executed.
        if (f.error() != QFileDevice::NoError)
            throw Exception(Format(_(QStringLiteral("Chyba při načtení souboru: %s !")), { file }) + kCRLF
                + f.errorString());
        const TConnectedDatabaseType db = GetConnectedDatabaseType(connection);
        // Taken once, so every date macro in the script gets the same day even if the run passes
        // midnight.
        const TDateTime today = Date();
        QString text;
        // Macros are replaced line by line, but the lines are joined again before splitting,
        // because a statement may span several of them. The engine is passed along with the date,
        // as a macro's replacement can depend on it.
        for (const QString& line : ScriptLines(DecodeScriptFile(bytes)))
            text += ReplaceDateMacros(line, db, today) + kCRLF;
        const QStringList statements = SplitSqlStatements(text);
        n.setProgressMax(int(statements.size()));
        // Statements run in file order and the first failure ends the loop, so those before it
        // have already been executed and those after it are not tried.
        for (const QString& statement : statements) {
            // An abort request does not stop a script half run.
            n.step(1);
            try {
                connection.Execute(statement);
            } catch (const Exception& e) {
                // Wraps the error together with the statement, since the database's message alone
                // would not tell which part of the script failed.
                throw Exception(_(QStringLiteral("Chybný SQL příkaz:")) + QStringLiteral("\r\n\r\n") + statement
                    + QStringLiteral("\r\n\r\n") + e.Message());
            }
        }
    } catch (const Exception& e) {
        // Sets the result that execute reads afterwards. Nothing is rethrown, so the connection is
        // still closed there in the normal way.
        n.setAgentResult(1);
        n.addToLog(QString());
        n.addToLog(Format(_(QStringLiteral("Chyba při provedení SQL skriptu ze souboru: \"%s\" !")), { file }));
        n.addToLog(e.Message());
    }
}

void TDBAgentApplication::backup(std::unique_ptr<TADOConnection>& connection, TConnectedDatabaseType engine)
{
    switch (engine) {
    case cdtSQLite:
        backupSQLite(connection);
        break;
    case cdtMSSQL:
        backupSqlServer(*connection);
        break;
    case cdtFirebird:
        backupFirebird(*connection);
        break;
    // An engine without a backup is reported the same way as a failed one, through the result and
    // the log, so execute still sets the failure message.
    default: {
        TAgentStatusNotificator& n = statusNotificator();
        n.setAgentResult(1);
        n.addToLog(QString());
        n.addToLog(_(QStringLiteral("Zálohování aktuálního typu databáze není podporováno!")));
        break;
    }
    }
}

// The file database: a snapshot through SQLite's backup API (a plain copy
// of a database in use may miss rows still in its write-ahead log),
// compacted, packed into the archive that the client's backup makes too.
void TDBAgentApplication::backupSQLite(std::unique_ptr<TADOConnection>& connection)
{
    TAgentStatusNotificator& n = statusNotificator();
    const QString databaseFile = ConnectionStringValue(connection->ConnectionString(), QStringLiteral("Data Source"));
    // Only the last suffix is replaced: data.v2.db gives data.v2.bak.
    const QString copyName = QFileInfo(databaseFile).completeBaseName() + QStringLiteral(".bak");
    const QString target = destination();
    // The archive path is built before the destination is checked, because the handler reports it.
    // The slash is added only when missing, so /bak and /bak/ lead to the same file. An empty
    // destination is refused below before the path is used.
    QString archive = target;
    if (!archive.endsWith(QLatin1Char('/')))
        archive += QLatin1Char('/');
    archive += applicationID() + QStringLiteral("_MDB.CAR");
    try {
        if (target.isEmpty())
            missingOption(QStringLiteral("-destination:"));
        // The folder must exist already; it is not created here. This matters when the destination
        // contains date sections, since each expanded name needs its folder.
        if (!QFileInfo(target).isDir())
            throw Exception(
                Format(_(QStringLiteral("Cílový adresář zálohování: \"%s\" neexistuje!")), { target }));
        // Removes itself with its contents at the end of the try block, so the snapshot doesn't
        // stay behind after a failure either.
        QTemporaryDir folder;
        if (!folder.isValid())
            throw Exception(Format(_(QStringLiteral("Chyba při přepisu souboru databáze: \"%s\" dočasně vytvořeným "
                                                    "souborem: \"%s\" !")),
                                { databaseFile, copyName })
                + kCRLF + folder.errorString());
        const QString copy = folder.filePath(copyName);

        TCompressionManager manager;
        // The mask is the full path of the one snapshot file, so nothing else goes into the
        // archive.
        manager.setFilesMaskToCompress(copy);
        manager.setArchiveComment(copyName);
        manager.setRecurseSubdirectories(false);
        manager.setMakeVolumes(false);
        manager.setArchiveName(archive);
        // The archive name carries no date, so a second backup into the same folder replaces the
        // first. Keeping several needs a destination that expands to different folders.
        manager.setOverwriteExistingFiles(true);
        // Stores the size that the read callback divides by and starts the progress again from
        // zero for the new volume.
        manager.OnNextVolume = [this, &n](TCompressionManager*, const QString& volumeName, int64_t volumeSize) {
            n.setProgressMessage(volumeName);
            n.setProgressCurr(0);
            totalVolumeSize = quint32(volumeSize);
        };
        // Progress is counted in thousandths, matching the maximum of 1000 set before the
        // compression: 512 of 2048 bytes gives 250. The zero case avoids a division by zero when
        // the volume size is zero.
        manager.OnReadFile = [this, &n](TCompressionManager*, int64_t readFromVolume, int64_t) {
            n.setProgressCurr(totalVolumeSize == 0
                    ? 0
                    : int(std::lround(double(readFromVolume) / double(totalVolumeSize) * 1000.0)));
        };

        // The file is free for the snapshot; the agent's connection comes
        // back whatever happens.
        const QString connectionString = connection->ConnectionString();
        connection->Close();
        // Reopens the connection when the try block is left, also by an exception, which is before
        // the handler below runs. It refers to the caller's pointer, so execute gets the same
        // connection object back.
        struct TReopen {
            std::unique_ptr<TADOConnection>& c;
            ~TReopen()
            {
                // An exception that escapes a destructor ends the program, so a failed reopening
                // is swallowed here and doesn't change the agent result.
                try {
                    c->Open();
                } catch (...) {
                }
            }
        } reopen { connection };

        n.setProgressMessage(_(QStringLiteral("Kopírování databáze...")));
        n.showStatus(1, false, QString());
        // The copying status is shown and hidden with no work in between; the snapshot call below
        // runs under the second status.
        n.hideStatus();
        n.setProgressMessage(
            Format(QStringLiteral("Probíhá oprava a komprimace databáze \"%s\" ..."), { copy }));
        n.showStatus(1, false, QString());
        try {
            SnapshotSQLiteDatabase(databaseFile, copy);
        } catch (const Exception& e) {
            // No guard covers this status, so it is hidden by hand here and again after the try
            // block on the successful path.
            n.hideStatus();
            // Adds the database and the copy to the message; the outer handler then sets the
            // result and logs this text.
            throw Exception(Format(_(QStringLiteral("Chyba při přepisu souboru databáze: \"%s\" dočasně vytvořeným "
                                                    "souborem: \"%s\" !")),
                                { databaseFile, copy })
                + kCRLF + e.Message());
        }
        n.hideStatus();

        n.setProgressMax(1000);
        n.showStatus(3, false, _(QStringLiteral("Zálohování databáze")));
        {
            // The inner scope hides the status as soon as the compression ends or fails, before
            // the copy is removed.
            THideStatus hide { n };
            manager.ExecuteCompression();
        }
        QFile::remove(copy);
    } catch (const Exception& e) {
        // Each backup method ends its failures with this same sequence: result 1, an empty line,
        // what was being backed up and where to, then the cause.
        n.setAgentResult(1);
        n.addToLog(QString());
        n.addToLog(Format(_(QStringLiteral("Chyba při zálohování databáze \"%s\" do: \"%s\" !")), { copyName, archive }));
        n.addToLog(e.Message());
    }
}

void TDBAgentApplication::backupSqlServer(TADOConnection& connection)
{
    TAgentStatusNotificator& n = statusNotificator();
    // Both names are read before the try block so that the handler can report them.
    const QString target = destination();
    const QString database = ConnectionStringValue(connection.ConnectionString(), QStringLiteral("Initial Catalog"));
    try {
        if (target.isEmpty())
            missingOption(QStringLiteral("-destination:"));
        n.setProgressMessage(_(QStringLiteral("Zálohování SQL databáze...")));
        n.showStatus(1, false, QString());
        THideStatus hide { n };
        // The destination travels as part of the statement and nothing here looks at the file
        // system. Unlike the file database's folder, it is therefore not checked beforehand, and a
        // bad path shows up as an error of this call.
        connection.Execute(SqlServerBackupStatement(database, target));
    } catch (const Exception& e) {
        n.setAgentResult(1);
        n.addToLog(QString());
        n.addToLog(Format(_(QStringLiteral("Chyba při zálohování SQL databáze \"%s\" do souboru: \"%s\" !")),
            { database, target }));
        n.addToLog(e.Message());
    }
}

void TDBAgentApplication::backupFirebird(TADOConnection& connection)
{
    TAgentStatusNotificator& n = statusNotificator();
    const QString cs = connection.ConnectionString();
    const QString location = ConnectionStringValue(cs, QStringLiteral("Location"));
    const QString target = destination();
    try {
        const QString user = ConnectionStringValue(cs, QStringLiteral("User ID"));
        const QString password = ConnectionStringValue(cs, QStringLiteral("Password"));
        if (target.isEmpty())
            missingOption(QStringLiteral("-destination:"));
        n.setProgressMessage(_(QStringLiteral("Zálohování SQL databáze...")));
        n.showStatus(1, false, QString());
        THideStatus hide { n };
        // gbak's log in a folder of this run only: a fixed name in the shared
        // temporary folder could be another user's file or link.
        QTemporaryDir folder;
        if (!folder.isValid())
            throw Exception(folder.errorString());
        // Used only to name the log. The text after the last colon is taken, so srv:/data/app.fdb
        // gives app_backup.log. Without a colon lastIndexOf returns -1, the start becomes 0 and
        // the whole location is used. The backup itself gets the full location.
        const QString file = location.mid(location.lastIndexOf(QLatin1Char(':')) + 1);
        const QString log = folder.filePath(QFileInfo(file).completeBaseName() + QStringLiteral("_backup.log"));
        const int code = BackupFirebirdDatabase(
            GbakProgram(OsProgramFolder()), location, user, password, target.trimmed(), log);
        // The backup reports failure by its exit code and not by an exception. The log has to be
        // copied into the agent's log here, because the temporary folder is deleted once the throw
        // leaves the try block.
        if (code != 0) {
            QFile f(log);
            // A log that can't be opened is skipped, and the general error below is still raised.
            if (f.open(QIODevice::ReadOnly))
                n.addToLog(DecodeScriptFile(f.readAll()));
            throw Exception(_(QStringLiteral("Chyba při zálohování!")));
        }
    } catch (const Exception& e) {
        n.setAgentResult(1);
        n.addToLog(QString());
        n.addToLog(Format(QStringLiteral("Chyba při zálohování SQL databáze \"%s\" do souboru: \"%s\" !"),
            { location, target }));
        n.addToLog(e.Message());
    }
}

int RunDBAgent(int argc, char** argv, const std::function<void(TDBAgentApplication&)>& prepare)
{
    // The factory gives RunAgentProgram a new agent built from the application ID and settings
    // file name it passes in. A caller's prepare function, which may be empty, gets the agent
    // before it is handed over, so it can adjust it before the run.
    return RunAgentProgram(argc, argv, QStringLiteral("REFEKTA DB agent"),
        [&](const QString& applicationID, const QString& ccfFileName) {
            auto agent = std::make_unique<TDBAgentApplication>(applicationID, ccfFileName);
            if (prepare)
                prepare(*agent);
            return agent;
        });
}
