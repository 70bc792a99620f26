#pragma once

#include "scheduler/testsupport/ServiceDaemonFixture.h"

#include "foundation/AgentStatus.h"

#include <memory>

// What the restart tests share: the daemon fixture's runs, looked at
// through the client, the schedule file, the journal and the agents' record.
inline const QString FaultPoint = QStringLiteral("REFEKTA_FAULT_POINT=");

TAgentStatusValues statusOf(TSchedulerServiceClient& c, const QString& code);
QStringList scheduleCodes(const TServiceDaemon& d);
void add(TSchedulerServiceClient& c, const TScheduledTaskValues& v);
// Every tag started at most once.
bool noCodeTwice(const TAgentRecords& rec);
// Whether the journal shows the task's agent as started.
bool journalStarted(const TServiceDaemon& d, const QString& code);
// The task runs (started by hand unless it starts by itself) when the daemon
// is killed; then the daemon starts again. The client of the new run; none
// when a step failed.
std::unique_ptr<TSchedulerServiceClient> killedWhileRunning(TServiceDaemon& d, const TScheduledTaskValues& task,
                                                            bool byHand = true);
