#pragma once

#include "foundation/DateTimeValue.h"
#include "foundation/MultiReadSingleWriteLock.h"

#include <QString>
#include <QStringList>

class TGConfigurationContainer;

// The twelve values an agent reports, as the agent keeps them and as the
// starting program receives them.
struct TAgentStatusValues {
    int FStatusType = 0;
    QString FCurrStatusWindowCaption;
    bool FAbortAvailable = false;
    TDateTime FStartTime = 0;
    TDateTime FEndTime = 0;
    bool FIsRunning = false;
    int FAgentResult = 0;
    int FProgressMax = 0;
    int FProgressCurr = 0;
    QString FProgressMessage;
    QString FFinalMessage;
    QStringList log;

    // Empties the node and writes exactly the twelve values.
    void saveToCCF(TGConfigurationContainer* ccf) const;
    // All twelve, or a raise when one is missing or of another type.
    static TAgentStatusValues loadFromCCF(TGConfigurationContainer* ccf);
};

// The starting program's copy of a running agent's state, filled from the
// status container the agent sends. Shared by the polling thread and the
// window thread, so every access goes through the record's lock.
class TAgentStatus {
public:
    TAgentStatus();
    TAgentStatus(const TAgentStatus&) = delete;
    TAgentStatus& operator=(const TAgentStatus&) = delete;

    int statusType() const;
    void setStatusType(int value);
    QString currStatusWindowCaption() const;
    void setCurrStatusWindowCaption(const QString& value);
    bool abortAvailable() const;
    void setAbortAvailable(bool value);
    TDateTime startTime() const;
    void setStartTime(TDateTime value);
    TDateTime endTime() const;
    void setEndTime(TDateTime value);
    bool isRunning() const;
    void setIsRunning(bool value);
    int agentResult() const;
    void setAgentResult(int value);
    int progressMax() const;
    void setProgressMax(int value);
    int progressCurr() const;
    void setProgressCurr(int value);
    QString progressMessage() const;
    void setProgressMessage(const QString& value);
    QString finalMessage() const;
    void setFinalMessage(const QString& value);

    void BeginRead() const { accessMutex.BeginRead(); }
    void EndRead() const { accessMutex.EndRead(); }
    void BeginWrite() { accessMutex.BeginWrite(); }
    void EndWrite() { accessMutex.EndWrite(); }

    // Takes all twelve values, or none: a container that lacks one, or holds
    // one of another type, raises and leaves the record as it was.
    void loadFromCCF(TGConfigurationContainer* _ccf);
    // Empties the node and writes exactly the twelve values.
    void saveToCCF(TGConfigurationContainer* _ccf) const;

    void addToLog(const QString& _logMsg);
    void addStringsToLog(const QStringList& _strings);
    void getLog(QStringList& _log) const;
    QString getLogText() const;

    // The log as one text: each line followed by CR LF.
    static QString joinLog(const QStringList& lines);
    static QStringList splitLog(const QString& text);

private:
    mutable TMultiReadSingleWriteLock accessMutex;
    TAgentStatusValues v;
};

// Splits one parameter text the way agents read their options: a value runs
// to the first blank or tab outside double quotes; a double quote switches
// between inside and outside and is not part of the value.
QStringList SplitAgentParameters(const QString& text);
