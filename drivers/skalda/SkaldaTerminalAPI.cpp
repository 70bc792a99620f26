/*
 * Drives the terminal application by sending one text command per line and reading its answer. A
 * text answer runs up to a line holding a single dot, and a binary one until the peer closes the
 * connection. Text commands pass through Exchange, which sendCommand uses as it is and
 * CheckedCommand turns into an exception when the terminal reports an error. beginCommunication
 * has to open the connection first, and the size and time limits come from loadParameters.
 */
#include "drivers/skalda/SkaldaTerminalAPI.h"

TSkaldaTerminalAPI::TSkaldaTerminalAPI(
    const QString& _terminalID, TKindOfTerminal _kind, int _generateDaysAhead, const QString& _parameters)
    : TAbstractTerminalAPI(_terminalID, _kind, _generateDaysAhead, _parameters)
    , params(std::make_unique<TRefektaTouchscreenParameters>())
{
}

TSkaldaTerminalAPI::~TSkaldaTerminalAPI() = default;

QString TSkaldaTerminalAPI::getDeafutParams()
{
    return TRefektaTouchscreenParameters::GetDefaultParams();
}

QString TSkaldaTerminalAPI::getNameOfParamsEditorLibrary()
{
    return QStringLiteral("libSkalda_PE_R.so");
}

void TSkaldaTerminalAPI::loadParameters(const QString& parameters)
{
    const QStringList list = parameterLines(parameters);
    // Unlike TRefektaTouchscreenParameters::SetParams, a missing type is not replaced by "OT"
    // here.
    params->TypeCode = parameterValue(QStringLiteral("Type Code"), list).trimmed();
    params->IPAddress = parameterValue(QStringLiteral("IP address"), list).trimmed();
    // A TCP port has 16 bits; a larger number could only wrap to another port.
    params->Port = getIntegerParameter(QStringLiteral("Port"), list, 18000, 1, 65535);
    params->DefaultScreen = getIntegerParameter(QStringLiteral("Default screen"), list, 0, 0, 3);

    // Each limit is passed as its own default, so the values already held by the object serve
    // where the text names none.
    m_connectTimeoutMs = getIntegerParameter(QStringLiteral("Connect timeout"), list, m_connectTimeoutMs, 1, -1);
    m_readTimeoutMs = getIntegerParameter(QStringLiteral("Read timeout"), list, m_readTimeoutMs, 1, -1);
    m_writeTimeoutMs = getIntegerParameter(QStringLiteral("Write timeout"), list, m_writeTimeoutMs, 1, -1);
    m_binaryLimit = getIntegerParameter(QStringLiteral("Binary answer limit"), list, m_binaryLimit, 1, -1);
    m_textLimit = getIntegerParameter(QStringLiteral("Text answer limit"), list, m_textLimit, 1, -1);
    m_lineLimit = getIntegerParameter(QStringLiteral("Answer line limit"), list, m_lineLimit, 1, -1);
}

void TSkaldaTerminalAPI::beginCommunication(int reason, const QString& connectionString)
{
    TAbstractTerminalAPI::beginCommunication(reason, connectionString);
    // The client object is kept between communications; Connect closes whatever connection it
    // still had.
    if (!tcpClient)
        tcpClient = std::make_unique<TSkaldaTcpClient>();
    tcpClient->Connect(params->IPAddress, params->Port, m_connectTimeoutMs);
}

void TSkaldaTerminalAPI::endCommunication()
{
    if (tcpClient && tcpClient->Connected())
        tcpClient->Disconnect();
    TAbstractTerminalAPI::endCommunication();
}

// A failed exchange leaves the connection at an unknown point of the
// answer; it is closed so that a later command cannot read stale lines.
template <class F> auto TSkaldaTerminalAPI::Guarded(F&& exchange) -> decltype(exchange())
{
    try {
        return exchange();
    } catch (const ESkaldaConnectionError&) {
        // The line-break refusal in SendCommandLine is raised before any byte is sent, so there is
        // no half-read answer to discard in that case.
        if (tcpClient)
            tcpClient->Disconnect();
        throw;
    }
}

void TSkaldaTerminalAPI::SendCommandLine(const QString& command)
{
    // One call sends one command: a line break inside would smuggle a second.
    if (command.contains(QLatin1Char('\r')) || command.contains(QLatin1Char('\n')))
        throw TSkaldaTerminalAPIException(QStringLiteral("Příkaz pro terminál nesmí obsahovat znaky CR ani LF!"));
    if (!tcpClient || !tcpClient->Connected())
        throw ESkaldaConnectionError(QStringLiteral("Spojení s terminálem není otevřeno!"));
    tcpClient->Write(command.toUtf8() + "\r\n", m_writeTimeoutMs);
    // The read clock starts once the command is sent and is not restarted for each line. The read
    // timeout therefore bounds the whole answer: with 10000 ms, ten lines arriving 1.5 s apart are
    // too slow.
    m_exchangeStarted.start();
}

// Returns true when the terminal reported an error, not when the command succeeded. The answer is
// filled in either case and keeps its closing dot line, as in "OK\r\n.\r\n".
bool TSkaldaTerminalAPI::Exchange(const QString& command, QString& answer)
{
    return Guarded([&] {
        SendCommandLine(command);
        answer.clear();
        bool failed = false;
        int64_t total = 0;
        for (;;) {
            const QByteArray line = tcpClient->ReadLine(m_exchangeStarted, m_readTimeoutMs, m_lineLimit);
            // The added byte stands for the LF; a CR is not counted. The lines "OK" and "." come
            // to 3 + 2 = 5 bytes.
            total += line.size() + 1;
            if (total > m_textLimit)
                throw ESkaldaConnectionError(
                    QStringLiteral("Odpověď terminálu je delší než %1 bajtů!").arg(m_textLimit));
            const QString text = QString::fromUtf8(line);
            answer += text + QStringLiteral("\r\n");
            // Only a line consisting of ERR alone counts; "ERR neznamy prikaz" does not. Reading
            // goes on to the dot even then, so that the connection is ready for the next command.
            if (text == QLatin1String("ERR"))
                failed = true;
            if (text == QLatin1String("."))
                return failed;
        }
    });
}

// The error flag is dropped on purpose of the caller's reading: an answer with ERR is returned
// like any other, and only connection failures raise.
QString TSkaldaTerminalAPI::sendCommand(const QString& command)
{
    QString answer;
    Exchange(command, answer);
    return answer;
}

QString TSkaldaTerminalAPI::CheckedCommand(const QString& command)
{
    QString answer;
    // The exception carries the complete answer, so the terminal's own explanation reaches the
    // caller.
    if (Exchange(command, answer))
        throw TSkaldaTerminalAPIException(answer);
    return answer;
}

std::unique_ptr<QBuffer> TSkaldaTerminalAPI::sendCommandBinary(const QString& command)
{
    // After this call the connection is closed, and another command needs a new
    // beginCommunication.
    Guarded([&] { SendCommandLine(command); });
    return readBinaryAnswer();
}

std::unique_ptr<QBuffer> TSkaldaTerminalAPI::readBinaryAnswer()
{
    // Uses the clock started by the last SendCommandLine, so time spent between sending and this
    // call counts against the read timeout.
    QByteArray bytes = Guarded([&] {
        if (!tcpClient || !tcpClient->Connected())
            throw ESkaldaConnectionError(QStringLiteral("Spojení s terminálem není otevřeno!"));
        return tcpClient->ReadUntilClose(m_exchangeStarted, m_readTimeoutMs, m_binaryLimit);
    });
    // The peer has closed: this connection carries nothing more.
    tcpClient->Disconnect();
    auto stream = std::make_unique<QBuffer>();
    stream->setData(bytes);
    stream->open(QIODevice::ReadWrite);
    // The stream is handed over positioned behind its last byte; a caller that wants the data must
    // seek to the start first.
    stream->seek(stream->size());
    return stream;
}

QString TSkaldaTerminalAPI::testOfConnection()
{
    // The success text is returned only if the command passes, since CheckedCommand raises
    // otherwise.
    return QStringLiteral("Test spojení proběhl v pořádku.\r\n\r\nParametry terminálu:\r\n"
                          "--------------------------------\r\n")
        + CheckedCommand(QStringLiteral("ConnectionTest"));
}

// The argument is ignored: the terminal is told to read its settings from the database itself.
void TSkaldaTerminalAPI::sendTerminalSetting(const QString&)
{
    CheckedCommand(QStringLiteral("ReadSettingsFromDB"));
}

bool TSkaldaTerminalAPI::ordersReceivingSupported()
{
    return true;
}

int TSkaldaTerminalAPI::beginOfOredrsReceiving(bool& threadedWriting)
{
    // The terminal application writes its orders into the database itself.
    CheckedCommand(QStringLiteral("WriteDataToDB"));
    threadedWriting = false;
    return 0;
}

bool TSkaldaTerminalAPI::receiveOfOrderRecord(
    QString&, QString&, std::int32_t&, std::int32_t&, std::int32_t&, TDateTime&, TDateTime&, std::int32_t&, bool&)
{
    // Leaves all the output arguments untouched, because no order passes through the driver.
    return true;
}

// Nothing remains to be done: the answer to WriteDataToDB was already read to its end in
// beginOfOredrsReceiving.
void TSkaldaTerminalAPI::endOfOrderReceiving()
{
}
