#pragma once

#include "drivers/common/AbstractTerminalAPI.h"
#include "drivers/skalda/RefektaTouchscreenParams.h"
#include "drivers/skalda/SkaldaTcpClient.h"

#include <QBuffer>

#include <memory>

// The terminal application answered a command with an error line.
REFEKTA_DECLARE_EXCEPTION(TSkaldaTerminalAPIException, Exception)

// The Skalda touch-screen terminal: a separate application that takes one
// text command per line over TCP and answers with lines up to ".".
class TSkaldaTerminalAPI : public TAbstractTerminalAPI {
public:
    TSkaldaTerminalAPI(
        const QString& _terminalID, TKindOfTerminal _kind, int _generateDaysAhead, const QString& _parameters);
    ~TSkaldaTerminalAPI() override;

    static const char* ClassName() { return "TSkaldaTerminalAPI"; }
    static QString getDeafutParams();
    static QString getNameOfParamsEditorLibrary();

    void loadParameters(const QString& parameters) override;
    void beginCommunication(int reason, const QString& connectionString) override;
    void endCommunication() override;
    QString testOfConnection() override;
    void sendTerminalSetting(const QString& name) override;
    bool ordersReceivingSupported() override;
    int beginOfOredrsReceiving(bool& threadedWriting) override;
    bool receiveOfOrderRecord(QString& inTerminalID, QString& keyID, std::int32_t& menuItem, std::int32_t& menuType,
        std::int32_t& menuCount, TDateTime& day, TDateTime& timestamp, std::int32_t& overrideSameMealType,
        bool& afterErrorCanContinue) override;
    void endOfOrderReceiving() override;

    // The whole answer, "ERR" line or not, each line followed by CR LF.
    QString sendCommand(const QString& command);
    // The bytes the terminal application sends until it closes the
    // connection, positioned at the end; the connection is closed afterwards.
    std::unique_ptr<QBuffer> sendCommandBinary(const QString& command);
    std::unique_ptr<QBuffer> readBinaryAnswer();

    const TRefektaTouchscreenParameters& Params() const { return *params; }

    // Limits of one exchange; none of them is written by GetParamsText, so
    // the stored parameter text stays as the editor writes it.
    int ConnectTimeoutMs() const { return m_connectTimeoutMs; }
    int ReadTimeoutMs() const { return m_readTimeoutMs; }
    int WriteTimeoutMs() const { return m_writeTimeoutMs; }
    int BinaryAnswerLimit() const { return m_binaryLimit; }
    int TextAnswerLimit() const { return m_textLimit; }
    int AnswerLineLimit() const { return m_lineLimit; }

private:
    // Sends one command line and reads the text answer; true when it holds an "ERR" line.
    bool Exchange(const QString& command, QString& answer);
    void SendCommandLine(const QString& command);
    // Runs one command, raising the answer text when it is an error.
    QString CheckedCommand(const QString& command);
    template <class F> auto Guarded(F&& exchange) -> decltype(exchange());

    std::unique_ptr<TSkaldaTcpClient> tcpClient;
    std::unique_ptr<TRefektaTouchscreenParameters> params;
    QElapsedTimer m_exchangeStarted;

    int m_connectTimeoutMs = 5000;
    int m_readTimeoutMs = 30000;
    int m_writeTimeoutMs = 10000;
    int m_binaryLimit = 8 * 1024 * 1024;
    int m_textLimit = 1024 * 1024;
    int m_lineLimit = 64 * 1024;
};
