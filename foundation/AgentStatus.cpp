#include "AgentStatus.h"

#include "foundation/ConfigurationContainer.h"

namespace {
template <typename T>
T readField(const TMultiReadSingleWriteLock& lock, const T& field)
{
    TReadLocker l(const_cast<TMultiReadSingleWriteLock&>(lock));
    return field;
}
} // namespace

#define AGENT_STATUS_PROPERTY(Type, getter, setter, field)                                                         \
    Type TAgentStatus::getter() const { return readField(accessMutex, field); }                                   \
    void TAgentStatus::setter(Type value)                                                                          \
    {                                                                                                              \
        TWriteLocker l(accessMutex);                                                                               \
        field = value;                                                                                             \
    }

TAgentStatus::TAgentStatus() = default;

AGENT_STATUS_PROPERTY(int, statusType, setStatusType, FStatusType)
AGENT_STATUS_PROPERTY(bool, abortAvailable, setAbortAvailable, FAbortAvailable)
AGENT_STATUS_PROPERTY(TDateTime, startTime, setStartTime, FStartTime)
AGENT_STATUS_PROPERTY(TDateTime, endTime, setEndTime, FEndTime)
AGENT_STATUS_PROPERTY(bool, isRunning, setIsRunning, FIsRunning)
AGENT_STATUS_PROPERTY(int, agentResult, setAgentResult, FAgentResult)
AGENT_STATUS_PROPERTY(int, progressMax, setProgressMax, FProgressMax)
AGENT_STATUS_PROPERTY(int, progressCurr, setProgressCurr, FProgressCurr)

QString TAgentStatus::currStatusWindowCaption() const { return readField(accessMutex, FCurrStatusWindowCaption); }
void TAgentStatus::setCurrStatusWindowCaption(const QString& value)
{
    TWriteLocker l(accessMutex);
    FCurrStatusWindowCaption = value;
}
QString TAgentStatus::progressMessage() const { return readField(accessMutex, FProgressMessage); }
void TAgentStatus::setProgressMessage(const QString& value)
{
    TWriteLocker l(accessMutex);
    FProgressMessage = value;
}
QString TAgentStatus::finalMessage() const { return readField(accessMutex, FFinalMessage); }
void TAgentStatus::setFinalMessage(const QString& value)
{
    TWriteLocker l(accessMutex);
    FFinalMessage = value;
}

QString TAgentStatus::joinLog(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QStringList TAgentStatus::splitLog(const QString& text)
{
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (text.endsWith(QStringLiteral("\r\n")))
        lines.removeLast();
    return lines;
}

void TAgentStatus::loadFromCCF(TGConfigurationContainer* _ccf)
{
    // Read everything first, so that a container that stops half-way changes nothing.
    const int statusType = _ccf->currentGetInteger(QStringLiteral("StatusType"));
    const QString caption = _ccf->currentGetString(QStringLiteral("CurrStatusWindowCaption"));
    const bool abortAvailable = _ccf->currentGetBoolean(QStringLiteral("AbortAvailable"));
    const TDateTime start = _ccf->currentGetDateTime(QStringLiteral("StartTime"));
    const TDateTime end = _ccf->currentGetDateTime(QStringLiteral("EndTime"));
    const bool running = _ccf->currentGetBoolean(QStringLiteral("IsRunning"));
    const int result = _ccf->currentGetInteger(QStringLiteral("AgentResult"));
    const int progressMax = _ccf->currentGetInteger(QStringLiteral("ProgressMax"));
    const int progressCurr = _ccf->currentGetInteger(QStringLiteral("ProgressCurr"));
    const QString progressMessage = _ccf->currentGetString(QStringLiteral("ProgressMessage"));
    const QString finalMessage = _ccf->currentGetString(QStringLiteral("FinalMessage"));
    const QString logText = _ccf->currentGetString(QStringLiteral("logText"));

    TWriteLocker l(accessMutex);
    FStatusType = statusType;
    FCurrStatusWindowCaption = caption;
    FAbortAvailable = abortAvailable;
    FStartTime = start;
    FEndTime = end;
    FIsRunning = running;
    FAgentResult = result;
    FProgressMax = progressMax;
    FProgressCurr = progressCurr;
    FProgressMessage = progressMessage;
    FFinalMessage = finalMessage;
    log = splitLog(logText);
}

void TAgentStatus::saveToCCF(TGConfigurationContainer* _ccf) const
{
    TReadLocker l(accessMutex);
    _ccf->currentClear();
    _ccf->currentSetInteger(QStringLiteral("StatusType"), FStatusType, true);
    _ccf->currentSetString(QStringLiteral("CurrStatusWindowCaption"), FCurrStatusWindowCaption, true);
    _ccf->currentSetBoolean(QStringLiteral("AbortAvailable"), FAbortAvailable, true);
    _ccf->currentSetDateTime(QStringLiteral("StartTime"), FStartTime, true);
    _ccf->currentSetDateTime(QStringLiteral("EndTime"), FEndTime, true);
    _ccf->currentSetBoolean(QStringLiteral("IsRunning"), FIsRunning, true);
    _ccf->currentSetInteger(QStringLiteral("AgentResult"), FAgentResult, true);
    _ccf->currentSetInteger(QStringLiteral("ProgressMax"), FProgressMax, true);
    _ccf->currentSetInteger(QStringLiteral("ProgressCurr"), FProgressCurr, true);
    _ccf->currentSetString(QStringLiteral("ProgressMessage"), FProgressMessage, true);
    _ccf->currentSetString(QStringLiteral("FinalMessage"), FFinalMessage, true);
    _ccf->currentSetString(QStringLiteral("logText"), joinLog(log), true);
}

void TAgentStatus::addToLog(const QString& _logMsg)
{
    TWriteLocker l(accessMutex);
    log.append(_logMsg);
}

void TAgentStatus::addStringsToLog(const QStringList& _strings)
{
    TWriteLocker l(accessMutex);
    log.append(_strings);
}

void TAgentStatus::getLog(QStringList& _log) const
{
    TReadLocker l(accessMutex);
    _log = log;
}

QString TAgentStatus::getLogText() const
{
    TReadLocker l(accessMutex);
    return joinLog(log);
}

QStringList SplitAgentParameters(const QString& text)
{
    QStringList out;
    QString current;
    bool inQuotes = false;
    bool inValue = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            inValue = true;
        } else if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inValue)
                out.append(current);
            current.clear();
            inValue = false;
        } else {
            current += c;
            inValue = true;
        }
    }
    if (inValue)
        out.append(current);
    return out;
}
