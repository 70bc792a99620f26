#pragma once

// The on-line agent: answers Zelt dispensing terminals over UDP until its
// master or the user stops it, or its database is found lost.

#include "agents/framework/AbstractAgentApp.h"

#include <functional>
#include <memory>

class TThreadedFileLogWriter;
class TTerminalSettingsList;

class TZeltOnlineAgentApplication : public TAbstractAgentApplication {
public:
    TZeltOnlineAgentApplication(const QString& _applicationID, const QString& _CCFFileName,
                                const QStringList& arguments = {});
    ~TZeltOnlineAgentApplication() override;

    // Each read from the command line anew; a number that is not one takes
    // the default.
    int UDPPort() const;
    int LOGLevel() const;
    int threadCount() const;
    QString dataLog() const;
    QString NSHost() const;
    int NSPort() const;
    bool ThreadedDataWriting() const;

    std::unique_ptr<TAbstractThreadedLogWriter> createLogWriter() override;
    QString getHelpText() const override;
    void execute() override;
    void runServer(TTerminalSettingsList& terminalSettingsList);

    TThreadedFileLogWriter* fileLOGWriter() const { return m_fileLOGWriter.get(); }

    // Tests only: the connection tester's interval in seconds (0: 120).
    static void SetTestIntervalForTests(int seconds);

private:
    int integerOption(const char* name, int defaultValue) const;

    std::unique_ptr<TThreadedFileLogWriter> m_fileLOGWriter;
};

// The agent's program block, titled "Zelt on-line agent"; prepare sees the
// agent before it runs.
int RunZeltOnlineAgent(int argc, char** argv,
                       const std::function<void(TZeltOnlineAgentApplication&)>& prepare = {});
