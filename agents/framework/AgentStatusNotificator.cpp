/*
 * Keeps the progress, result and log of one agent task behind accessMutex, mirrors progress into a
 * splash window or a progress bar, and answers a master program from a second thread. The task
 * reports through step, the setters and addToLog; run reads one-byte requests and touches the
 * stored values but no window. An abort from either side ends up in FAbortRequest, which the task
 * learns from step. Some methods call others with the write lock held, so the code relies on one
 * thread being able to take that lock again.
 */
#include "AgentStatusNotificator.h"

#include "foundation/AgentStatus.h"
#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "foundation/ui/GProgress.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/CodePage1250.h"
#include "platform/ui/DialogService.h"

#include <QApplication>

#include <cerrno>
#include <unistd.h>

TAgentStatusNotificator::TAgentStatusNotificator(const QString& _agentName, bool _showStatusWindow, bool _pipeServer)
    : TAgentStatusNotificator(_agentName, _showStatusWindow, _pipeServer, STDIN_FILENO, STDOUT_FILENO)
{
}

TAgentStatusNotificator::TAgentStatusNotificator(const QString& _agentName, bool _showStatusWindow, bool _pipeServer,
                                                 int inputFd, int outputFd)
    : AgentName(_agentName)
    , ShowStatusWindow(_showStatusWindow)
    , PipeServer(_pipeServer)
    , m_inputFd(inputFd)
    , m_outputFd(outputFd)
{
    init();
}

void TAgentStatusNotificator::init()
{
    v.FIsRunning = true;
    // With SIGPIPE ignored, a write to a pipe whose reader has gone fails with an error code; the
    // signal's default action would end the process.
    IgnoreBrokenPipeSignal();
    v.FStartTime = Now();
    v.FProgressMessage = Format(QStringLiteral("Úloha agenta \"%s\" probíhá\r\nčekejte prosím..."), {AgentName});
    v.FFinalMessage = Format(QStringLiteral("Úloha agenta \"%s\" provedena úspěšně."), {AgentName});
    // Comes last: the thread may be asked for the status at once, and the values above are written
    // without the lock.
    if (PipeServer)
        start();
}

TAgentStatusNotificator::~TAgentStatusNotificator()
{
    {
        // The lock is released before the wait below. The thread needs it to answer a status
        // request or record an abort, so waiting with it held could deadlock.
        TWriteLocker l(accessMutex);
        v.FIsRunning = false;
    }
    waitForCommunicationThread();
    delete sw;
    delete po;
}

void TAgentStatusNotificator::waitForCommunicationThread()
{
    // isRunning() of this class is the job's state; the thread's is QThread's.
    if (PipeServer && QThread::isRunning())
        wait();
}

// A plain QCoreApplication cannot carry widgets, so the cast gives null there and the status is
// kept without a window.
bool TAgentStatusNotificator::windowsAllowed() const
{
    return ShowStatusWindow && qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Each getter returns a copy taken under the read lock, so the caller holds no reference into
// state that another thread may change.
#define NOTIFICATOR_READ(Type, name, field)                                                                        \
    Type TAgentStatusNotificator::name() const                                                                     \
    {                                                                                                              \
        TReadLocker l(accessMutex);                                                                                \
        return field;                                                                                              \
    }

NOTIFICATOR_READ(bool, abortRequest, FAbortRequest)
NOTIFICATOR_READ(int, statusType, v.FStatusType)
NOTIFICATOR_READ(QString, currStatusWindowCaption, v.FCurrStatusWindowCaption)
NOTIFICATOR_READ(bool, abortAvailable, v.FAbortAvailable)
NOTIFICATOR_READ(TDateTime, startTime, v.FStartTime)
NOTIFICATOR_READ(TDateTime, endTime, v.FEndTime)
NOTIFICATOR_READ(bool, isRunning, v.FIsRunning)
NOTIFICATOR_READ(int, agentResult, v.FAgentResult)
NOTIFICATOR_READ(int, progressMax, v.FProgressMax)
NOTIFICATOR_READ(int, progressCurr, v.FProgressCurr)
NOTIFICATOR_READ(QString, progressMessage, v.FProgressMessage)
NOTIFICATOR_READ(QString, finalMessage, v.FFinalMessage)

void TAgentStatusNotificator::setIsRunning(bool value)
{
    TWriteLocker l(accessMutex);
    // Setting the same state again keeps the recorded times. init has already set true, so a first
    // setIsRunning(true) does not move the start time.
    if (value == v.FIsRunning)
        return;
    v.FIsRunning = value;
    if (value)
        v.FStartTime = Now();
    else
        v.FEndTime = Now();
}

// Replaces the final message along with the result, so a text of one's own has to be set after
// this call. Values other than 1 and 2 are stored as given but get the success text.
void TAgentStatusNotificator::setAgentResult(int value)
{
    TWriteLocker l(accessMutex);
    v.FAgentResult = value;
    switch (value) {
    case 1: v.FFinalMessage = Format(QStringLiteral("Chyba při provedení úlohy agenta \"%s\" !"), {AgentName}); break;
    case 2: v.FFinalMessage = Format(QStringLiteral("Úloha agenta \"%s\" přerušena uživatelem!"), {AgentName}); break;
    default: v.FFinalMessage = Format(QStringLiteral("Úloha agenta \"%s\" provedena úspěšně."), {AgentName}); break;
    }
}

void TAgentStatusNotificator::setProgressMax(int value)
{
    TWriteLocker l(accessMutex);
    v.FProgressMax = value;
    if (po)
        po->SetMaxValue(value);
}

// A cancel in the window raises FAbortRequest here, while the result is left alone until a later
// step sets it to 2. Nothing lowers the flag again.
void TAgentStatusNotificator::setProgressCurr(int value)
{
    TWriteLocker l(accessMutex);
    v.FProgressCurr = value;
    bool cancelled = false;
    if (sw)
        cancelled = sw->nextIteration(true);
    else if (po)
        cancelled = po->SetBarPosition(value);
    if (cancelled)
        FAbortRequest = true;
}

void TAgentStatusNotificator::setProgressMessage(const QString& value)
{
    TWriteLocker l(accessMutex);
    v.FProgressMessage = value;
    if (sw)
        sw->setTextMessage(value);
    else if (po)
        po->SetDetailLabelCaption(value);
}

void TAgentStatusNotificator::setFinalMessage(const QString& value)
{
    TWriteLocker l(accessMutex);
    v.FFinalMessage = value;
}

void TAgentStatusNotificator::showStatus(int _statusType, bool _abortAvailable, const QString& _statusWindowCaption)
{
    TWriteLocker l(accessMutex);
    // hideStatus clears the caption and type, so it has to run before the new ones are stored.
    if (v.FStatusType != 0)
        hideStatus();
    v.FCurrStatusWindowCaption = _statusWindowCaption.isEmpty() ? AgentName : _statusWindowCaption;
    v.FStatusType = _statusType;
    v.FAbortAvailable = _abortAvailable;
    if (!ShowStatusWindow)
        return;
    if (_statusType != 1 && _statusType != 2 && _statusType != 3)
        throw Exception(Format(QStringLiteral("Neplatná hodnota parametru: %s"), {QStringLiteral("_statusType")}));
    if (!windowsAllowed())
        return;
    if (_statusType == 3) {
        po = TProgressObject::CreateProgressBar(v.FCurrStatusWindowCaption, _abortAvailable, false, false);
        // Progress reported before the window existed is carried over, so the bar opens at the
        // current position.
        po->SetMaxValue(v.FProgressMax);
        po->SetBarPosition(v.FProgressCurr);
        po->SetDetailLabelCaption(v.FProgressMessage);
        po->Show();
    } else {
        sw = TSplashWindow::CreateSplashWindow(nullptr, v.FProgressMessage, _statusType == 2, _abortAvailable, false);
        sw->setWindowTitle(v.FCurrStatusWindowCaption);
        sw->show();
    }
}

void TAgentStatusNotificator::hideStatus()
{
    TWriteLocker l(accessMutex);
    if (ShowStatusWindow) {
        if (sw) {
            sw->hide();
            delete sw;
            // The setters and step test these pointers, so they must be null once the window is
            // deleted.
            sw = nullptr;
        } else if (po) {
            po->Hide();
            delete po;
            po = nullptr;
        }
    }
    v.FCurrStatusWindowCaption.clear();
    v.FStatusType = 0;
    v.FAbortAvailable = false;
}

// Adds to the progress and tells the task whether to stop. The flag stays raised, so after an
// abort each further call returns true and sets result 2 again.
bool TAgentStatusNotificator::step(int _numOfSteps)
{
    TWriteLocker l(accessMutex);
    v.FProgressCurr += _numOfSteps;
    if (ShowStatusWindow) {
        bool cancelled = false;
        if (sw)
            cancelled = sw->nextIteration(true);
        else if (po)
            cancelled = po->Step(_numOfSteps);
        if (cancelled)
            FAbortRequest = true;
    }
    // Outside the window block, so that an abort sent by the master is seen by an agent that shows
    // no window.
    if (FAbortRequest)
        setAgentResult(2);
    return FAbortRequest;
}

// Leaves a mark but stops nothing: the task has to poll step or abortRequest. An abort that
// arrives before the first step is therefore not lost.
void TAgentStatusNotificator::abortAgent()
{
    TWriteLocker l(accessMutex);
    FAbortRequest = true;
    setAgentResult(2);
}

void TAgentStatusNotificator::addToLog(const QString& _logMsg)
{
    TWriteLocker l(accessMutex);
    v.log.append(_logMsg);
}

void TAgentStatusNotificator::addStringsToLog(const QStringList& _strings)
{
    TWriteLocker l(accessMutex);
    v.log.append(_strings);
}

void TAgentStatusNotificator::getLog(QStringList& _log) const
{
    TReadLocker l(accessMutex);
    _log = v.log;
}

QString TAgentStatusNotificator::getLogText() const
{
    TReadLocker l(accessMutex);
    return TAgentStatus::joinLog(v.log);
}

void TAgentStatusNotificator::fillStatusContainer(TGConfigurationContainer* ccf) const
{
    TReadLocker l(accessMutex);
    v.saveToCCF(ccf);
}

void TAgentStatusNotificator::run()
{
    if (!PipeServer)
        return;
    auto status = TGConfigurationContainer::Create();
    TFdWriteDevice out(m_outputFd);
    try {
        for (;;) {
            QThread::msleep(1);
            unsigned char request = 0;
            ssize_t n;
            do {
                n = ::read(m_inputFd, &request, 1);
            } while (n < 0 && errno == EINTR);
            if (n < 0)
                throw EOSError(SystemErrorText(errno));
            // Zero bytes means that the master has closed its end, which counts as the end
            // request.
            if (n == 0 || request == 3)
                break;
            if (request == 1) {
                fillStatusContainer(status.get());
                status->saveToStream(&out);
            } else if (request == 2) {
                abortAgent();
            } else {
                throw Exception(
                    Format(QStringLiteral("Přijat neplatný požadavek (%d) z master aplikace!"), {int(request)}));
            }
        }
        // Set before the descriptors are closed, so sendCompletionMessageToStdOut does not write
        // to a closed one. After a failed read or an unknown request this line is not reached, and
        // the completion text can still go out.
        m_outputClosed = true;
        if (::close(m_inputFd) != 0 || ::close(m_outputFd) != 0)
            throw EOSError(SystemErrorText(errno));
    } catch (const Exception& e) {
        TWriteLocker l(accessMutex);
        v.log.append(QStringLiteral("Chyba komunikačního vlákna agenta!"));
        v.log.append(e.Message());
        setAgentResult(1);
    }
}

void TAgentStatusNotificator::showCompletionMsg()
{
    const QString message = finalMessage();
    switch (agentResult()) {
    case 0: InfoMsg(message); break;
    case 2: WarnInfoMsg(message); break;
    case 1:
        if (WarnQuestMsg(message + QStringLiteral("\r\rPřejete si zobrazit seznam chyb?"), true)) {
            QStringList lines;
            getLog(lines);
            ShowStringListViewer(AgentName, lines, true);
        }
        break;
    default: break;
    }
}

QString TAgentStatusNotificator::completionText() const
{
    TReadLocker l(accessMutex);
    if (v.FAgentResult != 1)
        return v.FFinalMessage;
    const QString logText = TAgentStatus::joinLog(v.log);
    // A log that merely repeats the final message is not shown twice. Otherwise the log follows
    // the message after a carriage return, as in "Chyba při provedení úlohy ... !\rNení nastaven
    // ...!\r\n".
    if (v.FFinalMessage.compare(logText, Qt::CaseInsensitive) == 0)
        return v.FFinalMessage;
    return v.FFinalMessage + QLatin1Char('\r') + logText;
}

void TAgentStatusNotificator::sendCompletionMessageToStdOut()
{
    // With the master protocol the conversation has closed standard output already.
    if (m_outputClosed)
        return;
    const QByteArray bytes = ToCP1250(completionText());
    (void)!::write(m_outputFd, bytes.constData(), size_t(bytes.size()));
    m_outputClosed = true;
    if (::close(m_outputFd) != 0)
        throw EOSError(SystemErrorText(errno));
}
