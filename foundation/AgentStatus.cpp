/*
 * Keeps the state a running agent reports behind one read/write lock and moves it to and from a
 * configuration container as a whole. TAgentStatusValues transfers the named items without any
 * locking; TAgentStatus owns one such set and takes the lock around its accesses. Loading builds a
 * complete set before the lock is taken and then moves it in, while saving holds the read lock for
 * its whole length. The log travels as a single text, so joinLog and splitLog have to change
 * together. The parameter splitter at the end shares no state with the rest.
 */
#include "AgentStatus.h"

#include "foundation/ConfigurationContainer.h"

namespace {
// The return value is copied before the locker goes out of scope, so the caller gets its own copy
// and no reference into the shared record.
template <typename T>
T readField(const TMultiReadSingleWriteLock& lock, const T& field)
{
    TReadLocker l(const_cast<TMultiReadSingleWriteLock&>(lock));
    return field;
}
} // namespace

// Each accessor locks for itself, so two calls in a row, such as progressCurr and progressMax, can
// straddle a load and give numbers from different reports.
#define AGENT_STATUS_PROPERTY(Type, getter, setter, field)                                                         \
    Type TAgentStatus::getter() const { return readField(accessMutex, field); }                                   \
    void TAgentStatus::setter(Type value)                                                                          \
    {                                                                                                              \
        TWriteLocker l(accessMutex);                                                                               \
        field = value;                                                                                             \
    }

TAgentStatus::TAgentStatus() = default;

AGENT_STATUS_PROPERTY(int, statusType, setStatusType, v.FStatusType)
AGENT_STATUS_PROPERTY(bool, abortAvailable, setAbortAvailable, v.FAbortAvailable)
AGENT_STATUS_PROPERTY(TDateTime, startTime, setStartTime, v.FStartTime)
AGENT_STATUS_PROPERTY(TDateTime, endTime, setEndTime, v.FEndTime)
AGENT_STATUS_PROPERTY(bool, isRunning, setIsRunning, v.FIsRunning)
AGENT_STATUS_PROPERTY(int, agentResult, setAgentResult, v.FAgentResult)
AGENT_STATUS_PROPERTY(int, progressMax, setProgressMax, v.FProgressMax)
AGENT_STATUS_PROPERTY(int, progressCurr, setProgressCurr, v.FProgressCurr)

QString TAgentStatus::currStatusWindowCaption() const { return readField(accessMutex, v.FCurrStatusWindowCaption); }
void TAgentStatus::setCurrStatusWindowCaption(const QString& value)
{
    TWriteLocker l(accessMutex);
    v.FCurrStatusWindowCaption = value;
}
QString TAgentStatus::progressMessage() const { return readField(accessMutex, v.FProgressMessage); }
void TAgentStatus::setProgressMessage(const QString& value)
{
    TWriteLocker l(accessMutex);
    v.FProgressMessage = value;
}
QString TAgentStatus::finalMessage() const { return readField(accessMutex, v.FFinalMessage); }
void TAgentStatus::setFinalMessage(const QString& value)
{
    TWriteLocker l(accessMutex);
    v.FFinalMessage = value;
}

QString TAgentStatus::joinLog(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// Undoes joinLog: a CR LF b CR LF splits into a, b and an empty tail, and the tail is dropped. A
// log line that itself holds CR LF comes back as two lines.
QStringList TAgentStatus::splitLog(const QString& text)
{
    // An empty text stands for an empty log; splitting it would give one empty line instead.
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (text.endsWith(QStringLiteral("\r\n")))
        lines.removeLast();
    return lines;
}

TAgentStatusValues TAgentStatusValues::loadFromCCF(TGConfigurationContainer* ccf)
{
    TAgentStatusValues r;
    r.FStatusType = ccf->currentGetInteger(QStringLiteral("StatusType"));
    r.FCurrStatusWindowCaption = ccf->currentGetString(QStringLiteral("CurrStatusWindowCaption"));
    r.FAbortAvailable = ccf->currentGetBoolean(QStringLiteral("AbortAvailable"));
    r.FStartTime = ccf->currentGetDateTime(QStringLiteral("StartTime"));
    r.FEndTime = ccf->currentGetDateTime(QStringLiteral("EndTime"));
    r.FIsRunning = ccf->currentGetBoolean(QStringLiteral("IsRunning"));
    r.FAgentResult = ccf->currentGetInteger(QStringLiteral("AgentResult"));
    r.FProgressMax = ccf->currentGetInteger(QStringLiteral("ProgressMax"));
    r.FProgressCurr = ccf->currentGetInteger(QStringLiteral("ProgressCurr"));
    r.FProgressMessage = ccf->currentGetString(QStringLiteral("ProgressMessage"));
    r.FFinalMessage = ccf->currentGetString(QStringLiteral("FinalMessage"));
    r.log = TAgentStatus::splitLog(ccf->currentGetString(QStringLiteral("logText")));
    return r;
}

void TAgentStatusValues::saveToCCF(TGConfigurationContainer* ccf) const
{
    // Clearing first leaves no item of another type that a set below would refuse; the true
    // arguments then create the items anew.
    ccf->currentClear();
    ccf->currentSetInteger(QStringLiteral("StatusType"), FStatusType, true);
    ccf->currentSetString(QStringLiteral("CurrStatusWindowCaption"), FCurrStatusWindowCaption, true);
    ccf->currentSetBoolean(QStringLiteral("AbortAvailable"), FAbortAvailable, true);
    ccf->currentSetDateTime(QStringLiteral("StartTime"), FStartTime, true);
    ccf->currentSetDateTime(QStringLiteral("EndTime"), FEndTime, true);
    ccf->currentSetBoolean(QStringLiteral("IsRunning"), FIsRunning, true);
    ccf->currentSetInteger(QStringLiteral("AgentResult"), FAgentResult, true);
    ccf->currentSetInteger(QStringLiteral("ProgressMax"), FProgressMax, true);
    ccf->currentSetInteger(QStringLiteral("ProgressCurr"), FProgressCurr, true);
    ccf->currentSetString(QStringLiteral("ProgressMessage"), FProgressMessage, true);
    ccf->currentSetString(QStringLiteral("FinalMessage"), FFinalMessage, true);
    ccf->currentSetString(QStringLiteral("logText"), TAgentStatus::joinLog(log), true);
}

void TAgentStatus::loadFromCCF(TGConfigurationContainer* _ccf)
{
    // Read everything first, so that a container that stops half-way changes nothing.
    TAgentStatusValues read = TAgentStatusValues::loadFromCCF(_ccf);
    // Locked only for the move, so readers do not wait while the container is read, and they see
    // the old set or the new one, not a mixture.
    TWriteLocker l(accessMutex);
    v = std::move(read);
}

void TAgentStatus::saveToCCF(TGConfigurationContainer* _ccf) const
{
    // The read lock spans the whole save, so the twelve values written belong to one state.
    TReadLocker l(accessMutex);
    v.saveToCCF(_ccf);
}

void TAgentStatus::addToLog(const QString& _logMsg)
{
    TWriteLocker l(accessMutex);
    v.log.append(_logMsg);
}

void TAgentStatus::addStringsToLog(const QStringList& _strings)
{
    TWriteLocker l(accessMutex);
    v.log.append(_strings);
}

void TAgentStatus::getLog(QStringList& _log) const
{
    TReadLocker l(accessMutex);
    _log = v.log;
}

QString TAgentStatus::getLogText() const
{
    TReadLocker l(accessMutex);
    return joinLog(v.log);
}

// The text a "b c" x"y z" gives three values: a, then b c, then xy z, because a quote switches the
// mode without ending the value.
QStringList SplitAgentParameters(const QString& text)
{
    QStringList out;
    QString current;
    bool inQuotes = false;
    bool inValue = false;
    for (QChar c : text) {
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
            // A quote alone starts a value, so a pair of quotes with nothing between them yields
            // an empty value.
            inValue = true;
        } else if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            // Without this test a run of several blanks would add empty values.
            if (inValue)
                out.append(current);
            current.clear();
            inValue = false;
        } else {
            current += c;
            inValue = true;
        }
    }
    // The last value has no blank behind it; an unclosed quote also ends here, with the rest of
    // the text in its value.
    if (inValue)
        out.append(current);
    return out;
}
