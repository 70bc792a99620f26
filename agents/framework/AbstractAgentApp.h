#pragma once

#include "foundation/ConfigurationContainer.h"
#include "foundation/TObject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TADOConnection;
class TAbstractThreadedLogWriter;
class TAgentStatusNotificator;

// A background agent: one job per start, ended with an exit code (0 success,
// 1 error, 2 aborted). The agent program derives one class, overriding the
// help text and the job, and runs it through RunAgentProgram.
//
// C++ does not dispatch virtual calls from a constructor, so the steps that
// call overridable operations (loading the configuration, creating the log
// writer and the notificator) run in construct(), which RunAgentProgram calls
// right after the constructor.
class TAbstractAgentApplication : public TObject {
public:
    TAbstractAgentApplication(const QString& _applicationID, const QString& _CCFFileName,
                              const QStringList& arguments = {});
    ~TAbstractAgentApplication() override;
    TAbstractAgentApplication(const TAbstractAgentApplication&) = delete;
    TAbstractAgentApplication& operator=(const TAbstractAgentApplication&) = delete;

    void construct();

    // --- properties, computed on every read
    virtual QString databaseConnectionString() const;
    virtual int databaseConnectionTimeout() const;
    virtual QString userName() const;
    virtual QString agentName() const;
    const QString& applicationID() const { return FApplicationID; }
    bool master() const { return hasSwitch(QStringLiteral("master")); }
    bool showStatusWindow() const { return hasSwitch(QStringLiteral("showStatus")); }
    bool showMessages() const { return hasSwitch(QStringLiteral("showMessages")); }
    bool sendMessagesToStdOut() const { return hasSwitch(QStringLiteral("sendMessagesToStdOut")); }
    bool noLog() const { return hasSwitch(QStringLiteral("noLog")); }
    bool logSuccessfulExecution() const { return hasSwitch(QStringLiteral("alwaysLog")); }
    int startDelay() const;
    // The first parameter as a whole number, -1 when it is missing or none.
    int taskNumber() const;

    // --- overridable operations, in their slot order after the accessors
    virtual bool loadConfiguration(const QString& fileName);
    // The value of an option named with its colon ("ct:"): the rest of the
    // first argument that begins with "-" and the name (any letter case),
    // else of the first beginning with "/" and the name; double quotes are
    // left out. Empty when there is none.
    virtual QString getCommandLineParameter(const QString& name) const;
    virtual bool requiresDatabase() const { return true; }
    virtual std::unique_ptr<TAbstractThreadedLogWriter> createLogWriter();
    virtual QString getHelpText() const;
    virtual void showHelp();
    virtual void writeResultToLog();
    virtual bool checkRestructuring(QString& applicationIDs);
    virtual void execute() = 0;
    // The whole run; returns the exit code.
    virtual int run();

    // A switch: an argument that is "-" or "/" and the name, any letter case.
    bool hasSwitch(const QString& name) const;
    // The command line as the result row shows it: the arguments (program
    // first) joined by blanks, an argument holding a blank in double quotes.
    QString wholeCommandLine() const;
    // The connection of the agent's job: its own connection text and
    // time-out, command time-out 900 s; an existing SQLite file only.
    std::unique_ptr<TADOConnection> createAgentConnection() const;

    TGConfigurationContainer& ccf() { return *m_ccf; }
    TAgentStatusNotificator& statusNotificator() { return *m_statusNotificator; }
    TAbstractThreadedLogWriter* dbLogWriter() { return m_dbLogWriter.get(); }
    int ExitCode() const { return m_exitCode; }

protected:
    QString FApplicationID;

private:
    QString m_ccfFileName;
    QStringList m_arguments; // the program first
    TGContainerPtr m_ccf;
    std::unique_ptr<TAbstractThreadedLogWriter> m_dbLogWriter;
    std::unique_ptr<TAgentStatusNotificator> m_statusNotificator;
    int m_exitCode = 0;
};

// Every connection an agent opens goes to the program's database: an SQLite
// file that is not there raises EDatabaseError instead of becoming a new,
// empty database.
void CheckAgentDatabaseFile(const QString& connectionString);

// The program block of every agent's main: code page 1250, the language
// switch, the application object (a widget application only when a window
// may be shown and a display exists), the title, the agent made by create
// with "REFEKTA" and "REFEKTA.CCF", run, free; returns the exit code.
int RunAgentProgram(int argc, char** argv, const QString& title,
                    const std::function<std::unique_ptr<TAbstractAgentApplication>(
                        const QString& applicationID, const QString& ccfFileName)>& create);
