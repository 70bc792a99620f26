#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where the program block writes an error that escaped the service.
class TServiceEventLog {
public:
    virtual ~TServiceEventLog() = default;
    virtual void writeError(const QString& text) = 0;
};

// The system log, as an error of the daemon facility.
class TSyslogEventLog : public TServiceEventLog {
public:
    explicit TSyslogEventLog(const QByteArray& ident);
    ~TSyslogEventLog() override;
    // One record a line of the text (SyslogRecordLines).
    void writeError(const QString& text) override;

protected:
    virtual void writeRecord(const QByteArray& line);

private:
    QByteArray m_ident; // syslog keeps the pointer
};

// The lines of a text as syslog records: split at CR LF, CR and LF, blank
// lines left out, other control characters turned into blanks.
QStringList SyslogRecordLines(const QString& text);

inline constexpr const char* ServiceEventLogIdent = "REFEKTAService";
inline const QString ServiceUnitName = QStringLiteral("RefektaService");

// Tells the service manager of systemd about the daemon's state ("READY=1",
// "STOPPING=1") through the socket named by NOTIFY_SOCKET at the start.
// Nothing happens when the daemon was not started with one.
class TServiceManagerNotifier {
public:
    // Takes NOTIFY_SOCKET out of the environment, so that agents never see it.
    static TServiceManagerNotifier fromEnvironment();
    bool notify(const QByteArray& state) const;
    const QByteArray& socketPath() const { return m_path; }

private:
    QByteArray m_path;
};

// The systemd unit that runs the program as the given account; raises for a
// user name or a program path the unit cannot carry.
QString RefektaServiceUnitText(const QString& programPath, const QString& user);

// The program: --foreground [--state-dir DIR] runs the daemon until SIGTERM
// or SIGINT (SIGUSR1 pauses, SIGUSR2 continues); --install --user NAME
// [--unit-dir DIR] and --uninstall [--unit-dir DIR] write and remove its unit.
// Returns the exit code.
int RefektaServiceMain(const QStringList& arguments, TServiceEventLog& eventLog);
