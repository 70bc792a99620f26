#pragma once

#include "SCH_ServiceServerModule.h"

#include <QString>

#include <memory>

class TGConfigurationContainer;
class TRefektaTasksScheduler;
class TThreadedFileLogWriter;

// The service's settings from the "Setup" section of its ini file.
struct TRefektaServiceSettings {
    int logLevel = 1;
    int port = 16600;
    TSchedulerPeerRules peers;

    // Every value keeps its default when the file or the key is missing.
    static TRefektaServiceSettings read(const QString& iniFileName);
};

// Where the service keeps its files: the ini in the suite's configuration
// folder (beside the program in a build tree), the log, the schedule and the
// password key in the state folder, each named after the executable.
struct TRefektaServiceFiles {
    QString programFolder;
    QString stateFolder;
    QString baseName;
    // Empty: the ini beside the program.
    QString iniFile;

    // The running program's folder, name and ini; the state folder defaults
    // to the program's folder.
    static TRefektaServiceFiles forProgram(const QString& stateFolder = QString());

    QString iniFileName() const;
    QString logFileName() const;
    QString scheduleFileName() const;
    QString keyFileName() const;
    // The pending queue's journal.
    QString journalFileName() const;
};

// The key that protects the stored SMTP password: a random key file in the
// state folder, readable by the service's account alone.
class TServiceSecretKey {
public:
    explicit TServiceSecretKey(const QString& fileName) : m_fileName(fileName) {}
    // The key, or an empty text when there is no key file.
    QString read() const;
    // The key, made when there is none yet. Raises when it cannot be kept.
    QString readOrCreate() const;
    const QString& fileName() const { return m_fileName; }

private:
    QString m_fileName;
};

// The schedule file's "SMTP_Password" in its stored form and back.
void ProtectSMTPPassword(TGConfigurationContainer* root, const TServiceSecretKey& key);
// False (and the password emptied) when a protected value cannot be read.
bool UnprotectSMTPPassword(TGConfigurationContainer* root, const TServiceSecretKey& key);

// The scheduler service: its log, its scheduler and its command server,
// and the start, stop, pause and continue of the service's control.
class TRefektaService {
public:
    static inline const QString ServiceCategory = QStringLiteral("Scheduler Service");

    explicit TRefektaService(const TRefektaServiceFiles& files);
    ~TRefektaService();
    TRefektaService(const TRefektaService&) = delete;
    TRefektaService& operator=(const TRefektaService&) = delete;

    // Each raises what failed, after its record.
    void ServiceStart(bool& Started);
    void ServiceStop(bool& Stopped);
    void ServicePause(bool& Paused);
    void ServiceContinue(bool& Continued);

    const TRefektaServiceFiles& files() const { return m_files; }
    quint16 serverPort() const;

    std::unique_ptr<TThreadedFileLogWriter> logWriter;
    std::unique_ptr<TRefektaTasksScheduler> scheduler;
    std::unique_ptr<TSchedulerServiceServerModule> srvModule;

private:
    void loadSchedule();
    void saveSchedule(const TGConfigurationContainer& content);
    void releaseAll();

    TRefektaServiceFiles m_files;
    TServiceSecretKey m_key;
};
