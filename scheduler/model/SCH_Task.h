#pragma once

#include "foundation/TObject.h"

#include <QString>

class TGConfigurationContainer;

// Stored as integers in schedules; never renumber.
enum TTaskSchedulingType : int {
    schtNone = 0,
    schtImmediately = 1,
    schtOnce = 2,
    schtInterval = 3,
    schtDaily = 4,
    schtWeekly = 5,
    schtMonthly = 6,
    schtYearly = 7,
    schtOnLine = 8,
};

enum TTSEMailMessagetype : int {
    tsemtNone = 0,
    tsemtTaskError = 1,
    tsemtTaskExecuted = 2,
};

// One entry of the built-in catalogue: a job one agent program can do.
class TTask : public TObject {
public:
    TTask(int id, const QString& agentName, const QString& agentDefaultParams, const QString& name,
          const QString& parameterName, const QString& parameterDecription, const QString& preSetParameters,
          bool errRepeatingImplemented);
    explicit TTask(TGConfigurationContainer* ccf);

    int id() const { return m_id; }
    const QString& agentName() const { return m_agentName; }
    const QString& agentDefaultParams() const { return m_agentDefaultParams; }
    const QString& name() const { return m_name; }
    const QString& parameterName() const { return m_parameterName; }
    const QString& parameterDecription() const { return m_parameterDecription; }
    const QString& preSetParameters() const { return m_preSetParameters; }
    bool errRepeatingImplemented() const { return m_errRepeatingImplemented; }

    // Every key is written.
    void saveToCCF(TGConfigurationContainer* ccf) const;
    // Every key is read; a missing one raises and leaves the task as it was.
    void loadFromCCF(TGConfigurationContainer* ccf);

private:
    int m_id = 0;
    QString m_agentName;
    QString m_agentDefaultParams;
    QString m_name;
    QString m_parameterName;
    QString m_parameterDecription;
    QString m_preSetParameters;
    bool m_errRepeatingImplemented = false;
};
