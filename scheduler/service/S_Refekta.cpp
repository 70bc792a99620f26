/*
 * Assembles the scheduler service from its settings, state files, log, scheduler and command
 * server, and starts, stops, pauses and continues it. ServiceStart reads the ini, builds the parts
 * with raw pointers between them, loads journal and schedule, and opens the port before the
 * scheduler's threads run. A save goes from the server module through saveSchedule, which encrypts
 * the SMTP password in a copy; loadSchedule turns it back into plain text. The scheduler and the
 * module refer to each other, so releaseAll takes them down in a fixed order, and the log writer
 * they share has to outlive both.
 */
#include "S_Refekta.h"

#include "RefektaScheduler.h"
#include "SchedulerErrorRecorder.h"

#include "scheduler/model/SchedulerIniFile.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/SecretCipher.h"
#include "foundation/ThreadedLogWriter.h"

#include "platform/os/ChildProcess.h"
#include "platform/os/OsInstallation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QHash>
#include <QTimeZone>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString SMTPPasswordKey = QStringLiteral("SMTP_Password");
const QString LostPasswordText = QStringLiteral(
    "Uložené heslo SMTP nelze přečíst (chybí nebo nesouhlasí soubor klíče), heslo SMTP je prázdné.");
const QString JournalReadErrorText
    = QStringLiteral("Deník nevyřízených úloh nelze přečíst, úlohy z něj nebudou obnoveny!");
} // namespace

// ---------------------------------------------------------------- settings and files

TRefektaServiceSettings TRefektaServiceSettings::read(const QString& iniFileName)
{
    TRefektaServiceSettings s;
    const QHash<QString, QString> setup = ReadIniSection(iniFileName, QStringLiteral("Setup"));
    bool ok = false;
    // A missing or non-numeric value makes toInt report failure, so the default stays. Any integer
    // passes here; the range of the port is checked in ServiceStart.
    const int level = setup.value(QStringLiteral("loglevel")).toInt(&ok);
    if (ok)
        s.logLevel = level;
    const int port = setup.value(QStringLiteral("port")).toInt(&ok);
    if (ok)
        s.port = port;
    s.peers.permittedPeers = TSchedulerPeerRules::parsePeers(setup.value(QStringLiteral("permittedpeers")));
    s.peers.managerGroup = setup.value(QStringLiteral("managergroup"));
    return s;
}

// Needs a live QCoreApplication, which supplies the program's path. A relative state folder is
// made absolute at once, so a later change of the working directory does not move the files.
TRefektaServiceFiles TRefektaServiceFiles::forProgram(const QString& stateFolder)
{
    TRefektaServiceFiles f;
    f.programFolder = QCoreApplication::applicationDirPath();
    // Cuts at the last dot alone: "a.b.c" gives "a.b", and a name without a dot stays whole.
    f.baseName = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    f.stateFolder = stateFolder.isEmpty() ? f.programFolder : QDir(stateFolder).absolutePath();
    f.iniFile = OsConfigurationFile(f.baseName + QStringLiteral(".ini"));
    return f;
}

QString TRefektaServiceFiles::iniFileName() const
{
    if (!iniFile.isEmpty())
        return iniFile;
    return programFolder + QLatin1Char('/') + baseName + QStringLiteral(".ini");
}

QString TRefektaServiceFiles::logFileName() const
{
    return stateFolder + QLatin1Char('/') + baseName + QStringLiteral(".LOG");
}

QString TRefektaServiceFiles::scheduleFileName() const
{
    return stateFolder + QLatin1Char('/') + baseName + QStringLiteral(".NSC");
}

QString TRefektaServiceFiles::keyFileName() const
{
    return stateFolder + QLatin1Char('/') + baseName + QStringLiteral(".key");
}

QString TRefektaServiceFiles::journalFileName() const
{
    return stateFolder + QLatin1Char('/') + baseName + QStringLiteral(".PND");
}

// ---------------------------------------------------------------- the password key

QString TServiceSecretKey::read() const
{
    QFile f(m_fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Trimmed so that a line end after the key does not become part of it.
    return QString::fromLatin1(f.readAll()).trimmed();
}

QString TServiceSecretKey::readOrCreate() const
{
    // An existing key is reused, since a password stored under it could not be read with a new
    // one.
    const QString existing = read();
    if (!existing.isEmpty())
        return existing;
    // Eight 32-bit words from the system's generator make 32 bytes, kept as 64 hex digits.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray key = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    const QByteArray name = QFile::encodeName(m_fileName);
    // Made with its final mode, so that it is never readable by others, not even for a moment.
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int error = errno;
        // Another process made the file between the unlink and the exclusive create. Its key is
        // taken if already written, so that both use the same one.
        if (error == EEXIST) {
            const QString other = read();
            if (!other.isEmpty())
                return other;
        }
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(m_fileName, SystemErrorText(error)));
    }
    // The umask may have taken bits from the mode given to open; fchmod sets exactly 0600. A short
    // write counts as a failure, and fsync puts the key on disk before a password depends on it.
    const bool ok = ::fchmod(fd, 0600) == 0 && ::write(fd, key.constData(), size_t(key.size())) == key.size()
        && ::fsync(fd) == 0;
    // Kept before close and unlink, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(name.constData());
        throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(m_fileName, SystemErrorText(error)));
    }
    return QString::fromLatin1(key);
}

void ProtectSMTPPassword(TGConfigurationContainer* root, const TServiceSecretKey& key)
{
    const QString value = root->currentGetStringDefault(SMTPPasswordKey, QString());
    // An empty password needs no key file, and an encrypted one must not be encrypted twice.
    if (value.isEmpty() || IsEncryptedSecret(value))
        return;
    root->currentSetString(SMTPPasswordKey, EncryptSecret(value, key.readOrCreate()), true);
}

bool UnprotectSMTPPassword(TGConfigurationContainer* root, const TServiceSecretKey& key)
{
    const QString value = root->currentGetStringDefault(SMTPPasswordKey, QString());
    if (!IsEncryptedSecret(value))
        return true; // a plain value of an older file reads as it is
    const QString k = key.read();
    if (!k.isEmpty()) {
        try {
            root->currentSetString(SMTPPasswordKey, DecryptSecret(value, k), true);
            return true;
        } catch (const ESecretCipherError&) {
        }
    }
    // The encrypted text must not reach the SMTP settings as if it were the password.
    root->currentSetString(SMTPPasswordKey, QString(), true);
    return false;
}

// ---------------------------------------------------------------- the service

TRefektaService::TRefektaService(const TRefektaServiceFiles& files) : m_files(files), m_key(files.keyFileName())
{
}

// Member destruction alone would run against the order of declaration and free srvModule before
// scheduler, whose change hook still holds a pointer to the module.
TRefektaService::~TRefektaService()
{
    releaseAll();
}

quint16 TRefektaService::serverPort() const
{
    return srvModule ? srvModule->serverPort() : 0;
}

void TRefektaService::releaseAll()
{
    // The connections end first, then the scheduler's threads (and with them
    // any save they might start), and only then the module they save through.
    if (srvModule)
        srvModule->stop();
    scheduler.reset();
    srvModule.reset();
}

void TRefektaService::saveSchedule(const TGConfigurationContainer& content)
{
    // The password is encrypted in a copy, so the caller's content keeps its plain value.
    auto stored = TGConfigurationContainer::Create();
    content.copyTo(stored.get(), true);
    ProtectSMTPPassword(stored.get(), m_key);
    stored->saveToFile(m_files.scheduleFileName());
}

void TRefektaService::loadSchedule()
{
    const QString fileName = m_files.scheduleFileName();
    if (!QFileInfo::exists(fileName))
        return;
    auto ccf = TGConfigurationContainer::Create();
    ccf->loadFromFile(fileName);
    scheduler->loadSheduledTaskListFromCCF(ccf.get());
    // Has to precede loadSMTPSettingsFromCCF, which would otherwise take over the encrypted text.
    // A lost password is logged and does not stop the start.
    if (!UnprotectSMTPPassword(ccf.get(), m_key) && logWriter)
        logWriter->addLogRecord(LostPasswordText, ServiceCategory, m_key.fileName());
    scheduler->loadSMTPSettingsFromCCF(ccf.get());
    // Comes after both loads, so that what was just read from the file does not count as a change
    // to be saved.
    scheduler->resetSchedulingModifiedStatus();
}

void TRefektaService::ServiceStart(bool& Started)
{
    const TRefektaServiceSettings settings = TRefektaServiceSettings::read(m_files.iniFileName());
    if (!QDir().mkpath(m_files.stateFolder))
        throw EFCreateError(QStringLiteral("Nelze vytvořit složku stavu služby \"%1\".").arg(m_files.stateFolder));
    // With a level of 0 or less there is no writer, hence the null checks before each record.
    if (settings.logLevel > 0)
        logWriter = std::make_unique<TThreadedFileLogWriter>(false, ServiceCategory, settings.logLevel,
                                                             m_files.logFileName());
    try {
        // The threads wait until the schedule is loaded and the queue of the
        // previous run is recovered.
        scheduler = std::make_unique<TRefektaTasksScheduler>(logWriter.get(), QTimeZone::systemTimeZone(), false);
        srvModule = std::make_unique<TSchedulerServiceServerModule>(logWriter.get(), scheduler.get());
        srvModule->setPeerRules(settings.peers);
        srvModule->setSaveHook([this](const TGConfigurationContainer& content) { saveSchedule(content); });
        // A used immediate task leaves the schedule by itself; saved at once,
        // so that a restart cannot run it again.
        TSchedulerServiceServerModule* module = srvModule.get();
        scheduler->setScheduleChangedHook([module] { module->saveShedulerIfModified(); });
        const TPendingTaskJournal journal(m_files.journalFileName());
        std::vector<TJournalEntry> pending;
        try {
            pending = journal.read();
        } catch (const Exception& e) {
            // An unreadable journal leaves pending empty and the start goes on without the
            // recovered tasks.
            if (logWriter)
                logWriter->addLogRecord(JournalReadErrorText, SchedulerCategory, e.Message());
        }
        loadSchedule();
        scheduler->setPendingJournal(journal.fileName());
        scheduler->recoverPendingTasks(pending);
        // Checked before the cast, which would wrap: 70000 would silently become 4464. Port 0 is
        // allowed and lets the system choose one.
        if (settings.port < 0 || settings.port > 65535)
            throw Exception(QStringLiteral("Chybné číslo portu: %1").arg(settings.port));
        srvModule->start(quint16(settings.port));
        // Started last: when the port cannot be opened, start raises and no task has run yet.
        scheduler->startThreads();
        Started = true;
        if (logWriter)
            logWriter->addLogRecord(QStringLiteral("REFEKTA Service Started."), ServiceCategory);
    } catch (const Exception& e) {
        if (logWriter)
            logWriter->addLogRecord(QStringLiteral("REFEKTA Service starting error!"), ServiceCategory, e.Message());
        releaseAll();
        throw;
    }
}

void TRefektaService::ServiceStop(bool& Stopped)
{
    try {
        // Execution is suspended first, so that the release meets a scheduler that is no longer
        // starting tasks.
        if (scheduler)
            scheduler->suspendTasksExecuting(true, true);
        releaseAll();
        if (logWriter)
            logWriter->addLogRecord(QStringLiteral("REFEKTA Service stopped."), ServiceCategory);
        Stopped = true;
    } catch (const Exception& e) {
        if (logWriter)
            logWriter->addLogRecord(QStringLiteral("REFEKTA Service stopping error!"), ServiceCategory, e.Message());
        throw;
    }
    // Freed last, because the scheduler and the module hold plain pointers to it.
    logWriter.reset();
}

// Suspends the tasks only; the command server is left listening.
void TRefektaService::ServicePause(bool& Paused)
{
    if (scheduler)
        scheduler->suspendTasksExecuting(true, true);
    Paused = true;
}

void TRefektaService::ServiceContinue(bool& Continued)
{
    if (scheduler)
        scheduler->resumeTasksExecuting();
    Continued = true;
}
