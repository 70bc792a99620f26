/*
 * Describes one kind of task that schedule entries refer to, and carries it to and from a
 * configuration container. Saving and loading use the same eight keys, so a description written by
 * one is read back by the other.
 */
#include "SCH_Task.h"

#include "foundation/ConfigurationContainer.h"

TTask::TTask(int id, const QString& agentName, const QString& agentDefaultParams, const QString& name,
             const QString& parameterName, const QString& parameterDecription, const QString& preSetParameters,
             bool errRepeatingImplemented)
    : m_id(id)
    , m_agentName(agentName)
    , m_agentDefaultParams(agentDefaultParams)
    , m_name(name)
    , m_parameterName(parameterName)
    , m_parameterDecription(parameterDecription)
    , m_preSetParameters(preSetParameters)
    , m_errRepeatingImplemented(errRepeatingImplemented)
{
}

TTask::TTask(TGConfigurationContainer* ccf)
{
    // If a key cannot be read and the container raises, no object comes into being.
    loadFromCCF(ccf);
}

void TTask::saveToCCF(TGConfigurationContainer* ccf) const
{
    // Key names must match loadFromCCF letter for letter, ParameterDecription included. Unlike the
    // schedule entry's fields, these are written without a default.
    ccf->currentSetInteger(QStringLiteral("ID"), m_id, true);
    ccf->currentSetString(QStringLiteral("AgentName"), m_agentName, true);
    ccf->currentSetString(QStringLiteral("AgentDefaultParams"), m_agentDefaultParams, true);
    ccf->currentSetString(QStringLiteral("Name"), m_name, true);
    ccf->currentSetString(QStringLiteral("ParameterName"), m_parameterName, true);
    ccf->currentSetString(QStringLiteral("ParameterDecription"), m_parameterDecription, true);
    ccf->currentSetString(QStringLiteral("PreSetParameters"), m_preSetParameters, true);
    ccf->currentSetBoolean(QStringLiteral("ErrRepeatingImplemented"), m_errRepeatingImplemented, true);
}

void TTask::loadFromCCF(TGConfigurationContainer* ccf)
{
    // Read into a temporary first, so an exception leaves this object unchanged. The arguments may
    // be evaluated in any order, so no read may depend on another.
    TTask read(ccf->currentGetInteger(QStringLiteral("ID")), ccf->currentGetString(QStringLiteral("AgentName")),
               ccf->currentGetString(QStringLiteral("AgentDefaultParams")),
               ccf->currentGetString(QStringLiteral("Name")), ccf->currentGetString(QStringLiteral("ParameterName")),
               ccf->currentGetString(QStringLiteral("ParameterDecription")),
               ccf->currentGetString(QStringLiteral("PreSetParameters")),
               ccf->currentGetBoolean(QStringLiteral("ErrRepeatingImplemented")));
    *this = read;
}
