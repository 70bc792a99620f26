/*
 * Starts a separate agent program, follows its progress over a pair of pipes and shows the outcome
 * to the user. launchAgent comes first; with pipes, the status is then polled either by this
 * object's own thread or by the loop in waitForAgent, as havePollingThread decides. Requests are
 * single bytes: 1 asks for the status, 2 for an abort, 3 ends the conversation. Polling and
 * windows meet in FStatus, whose changes are bracketed by BeginWrite and EndWrite, while
 * m_pipeMutex keeps the exchanges on the pipes apart.
 */
#include "AgentExecutor.h"

#include "GMessags.h"
#include "GProgress.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "platform/os/ChildProcess.h"
#include "platform/ui/DialogService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

TAgentExecutor::TAgentExecutor(const QString& _agentFileName, const QString& _agentParameters,
                               const QString& _agentPath)
    : AgentFileName(_agentFileName)
    , AgentPath(_agentPath)
    , AgentParameters(_agentParameters)
{
    FStatus = new TAgentStatus;
    init();
}

// The status record stays the caller's: the destructor does not delete it, so it must outlive this
// object and its polling thread.
TAgentExecutor::TAgentExecutor(const QString& _agentFileName, const QString& _agentParameters, TAgentStatus* _status,
                               const QString& _agentPath)
    : AgentFileName(_agentFileName)
    , AgentPath(_agentPath)
    , AgentParameters(_agentParameters)
    , StatusIsExternal(true)
{
    FStatus = _status;
    init();
}

// The list is handed to the process as it stands, so an argument containing a blank stays one
// argument. The joined string is not split again.
TAgentExecutor::TAgentExecutor(const QString& _agentFileName, const QStringList& _agentArguments,
                               const QString& _agentPath)
    : AgentFileName(_agentFileName)
    , AgentPath(_agentPath)
    , AgentParameters(_agentArguments.join(QLatin1Char(' ')))
    , AgentArguments(_agentArguments)
    , m_argumentList(true)
{
    FStatus = new TAgentStatus;
    init();
}

void TAgentExecutor::init()
{
    m_process = std::make_unique<TChildProcess>();
}

TAgentExecutor::~TAgentExecutor()
{
    // The thread uses the process and the status record, so it has to end before anything is
    // deleted.
    stopPolling();
    delete m_progress;
    delete m_splash;
    if (!StatusIsExternal)
        delete FStatus;
}

void TAgentExecutor::stopPolling()
{
    m_terminate = true;
    // The thread looks at the flag only between its steps, so this can last as long as one pause
    // and one status read.
    if (isRunning())
        wait();
}

// True when run does the polling; otherwise waitForAgent has to read the status and close the
// pipes itself.
bool TAgentExecutor::havePollingThread() const
{
    return PipeClient && AutomaticStatusRefresh;
}

QString TAgentExecutor::programPath() const
{
    // Programs carry no ".exe" here; a stored name may still have it.
    QString name = QFileInfo(QString(AgentFileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // "C:\tools\Agent.EXE" ends up as "Agent". The folder in the stored name is dropped; AgentPath
    // or, if that is empty, the program's own folder takes its place.
    if (name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    const QString folder = AgentPath.isEmpty() ? QCoreApplication::applicationDirPath() : AgentPath;
    return AddPathDelimiter(folder) + name;
}

QStringList TAgentExecutor::arguments() const
{
    QStringList args = m_argumentList ? AgentArguments : SplitAgentParameters(AgentParameters);
    if (PipeClient)
        args.append(QStringLiteral("-master"));
    return args;
}

// The caller must hold m_pipeMutex, so that no other request slips in between a byte and its
// answer.
void TAgentExecutor::sendRequest(quint8 request)
{
    int err = 0;
    const char byte = char(request);
    if (!m_process->writeBytes(&byte, 1, err))
        throw EOSError(Format(QStringLiteral("Chyba odeslání požadavku (%d) agentovi!"), {int(request)})
                       + QStringLiteral("\r") + SystemErrorText(err));
}

void TAgentExecutor::launchAgent(bool _pipeCLient, bool _automaticStatusRefresh, int _statusRefreshInterval)
{
    try {
        // Set before the start, because arguments and the polling thread read these fields.
        PipeClient = _pipeCLient;
        AutomaticStatusRefresh = _automaticStatusRefresh;
        StatusRefreshInterval = _statusRefreshInterval;
        QString error;
        if (!m_process->start(programPath(), arguments(), _pipeCLient, error))
            throw EOSError(error);
        if (PipeClient && AutomaticStatusRefresh) {
            // The first status is read here, before the thread exists, so that the record is
            // filled when launchAgent returns and a failure reaches the caller directly.
            loadStatusFormAgent();
            start();
        }
    } catch (Exception& e) {
        e.prependContext(Format(QStringLiteral("Chyba při spuštění agenta %s !"), {AgentFileName}));
        // The failure is also left in the status record, with result 1 and equal start and end
        // times, for callers that look there rather than at the exception.
        FStatus->BeginWrite();
        FStatus->setFinalMessage(e.Message());
        FStatus->setAgentResult(1);
        const TDateTime now = Now();
        FStatus->setStartTime(now);
        FStatus->setEndTime(now);
        FStatus->EndWrite();
        throw;
    }
}

void TAgentExecutor::loadStatusFormAgent()
{
    if (!PipeClient)
        return;
    try {
        // The read waits outside the record's lock, so that the window thread
        // never stalls on an agent that stopped answering.
        auto answer = TGConfigurationContainer::Create();
        {
            // Covers the request together with its answer; a status read or an abort from another
            // thread has to wait until the answer is complete.
            std::lock_guard<std::mutex> pipe(m_pipeMutex);
            sendRequest(1);
            TPipeReadDevice in(m_process->readHandle(), m_statusReadTimeoutMs);
            try {
                answer->loadFromStream(&in);
            } catch (Exception&) {
                if (in.timedOut()) {
                    // waitForAgent looks at this flag later to offer ending the agent. The seconds
                    // in the message are rounded up: 1500 ms gives 2499 / 1000 = 2, and 2000 ms
                    // gives 2 as well.
                    m_timedOut = true;
                    throw Exception(Format(QStringLiteral("Agent neodpověděl do %d s."),
                                           {(m_statusReadTimeoutMs + 999) / 1000}));
                }
                throw;
            }
        }
        FStatus->loadFromCCF(answer.get());
    } catch (Exception& e) {
        e.prependContext(QStringLiteral("Chyba při čtení stavu agenta!"));
        throw;
    }
}

void TAgentExecutor::closeAgentCommunication()
{
    if (!PipeClient)
        return;
    std::lock_guard<std::mutex> pipe(m_pipeMutex);
    // A negative handle means that the pipes are closed already, so a second call does nothing.
    if (m_process->writeHandle() < 0)
        return;
    int err = 0;
    const char byte = 3;
    const bool sent = m_process->writeBytes(&byte, 1, err);
    int closeErr = 0;
    // The pipes are closed even if the farewell byte could not be sent; that error is reported
    // only afterwards, and an error in closing goes before it.
    if (!m_process->closePipes(closeErr))
        throw EOSError(SystemErrorText(closeErr));
    if (!sent)
        throw EOSError(Format(QStringLiteral("Chyba odeslání požadavku (%d) agentovi!"), {3}) + QStringLiteral("\r")
                       + SystemErrorText(err));
}

void TAgentExecutor::sendAbortRequest()
{
    std::lock_guard<std::mutex> pipe(m_pipeMutex);
    if (!PipeClient || AbortRequestSent)
        return;
    sendRequest(2);
    // Set only after the byte went out: a failed request may be tried again, a successful one is
    // not repeated however often the user asks.
    AbortRequestSent = true;
}

void TAgentExecutor::run()
{
    if (!havePollingThread())
        return;
    try {
        while (!m_terminate) {
            // The lower bound of 0 matters because a negative interval, converted to an unsigned
            // type, would become a huge pause.
            QThread::msleep(ulong(std::max(StatusRefreshInterval, 0)));
            // Asked again after the pause, so that a stop requested meanwhile does not cost
            // another status read.
            if (m_terminate)
                break;
            loadStatusFormAgent();
            if (!FStatus->isRunning()) {
                closeAgentCommunication();
                break;
            }
            QThread::yieldCurrentThread();
        }
    } catch (const Exception& e) {
        // No exception may leave the thread's run, so the error goes into the log and the final
        // message, where showCompletionMsg finds it.
        FStatus->BeginWrite();
        FStatus->addToLog(QStringLiteral("Chyba komunikačního vlákna!"));
        FStatus->addToLog(e.Message());
        FStatus->setAgentResult(1);
        FStatus->setFinalMessage(Format(QStringLiteral("Chyba při provedení úlohy agenta \"%s\" !"), {AgentFileName}));
        FStatus->EndWrite();
        // The agent no longer gets requests; its pipes are of no use.
        std::lock_guard<std::mutex> pipe(m_pipeMutex);
        int ignored = 0;
        m_process->closePipes(ignored);
    }
    // Reached after a normal end, a stop and a caught error alike; the loop in waitForAgent ends
    // on it.
    FStatus->setIsRunning(false);
}

qint64 TAgentExecutor::agentProcessId() const
{
    return m_process && m_process->isStarted() ? qint64(m_process->pid()) : 0;
}

// A process that was never started also answers 0. Without waiting, a running one gives
// TChildProcess::StillActive.
int TAgentExecutor::getAgentExitCode(bool _waitFor)
{
    if (!m_process->isStarted())
        return 0;
    return m_process->exitCode(_waitFor);
}

void TAgentExecutor::killAgent(bool _raiseExceptionIfError)
{
    QString error;
    if (!m_process->kill(error) && _raiseExceptionIfError)
        throw EOSError(error);
}

void TAgentExecutor::showStatus()
{
    if (!DialogService().hasScreen())
        return;
    // The record stays held until the window is up to date, and both ways out release it.
    // hideStatus takes it again inside, so these calls have to nest on one thread.
    FStatus->BeginWrite();
    const int type = FStatus->statusType();
    const bool abort = FStatus->abortAvailable();
    const QString caption = FStatus->currStatusWindowCaption();
    // Kind, abort button and caption are fixed when a window is created; a change in one of them
    // means closing it and building a new one.
    if ((m_progress || m_splash)
        && (type != shownStatusType || abort != shownAbortAvailable || caption != shownStatusWindowCaption))
        hideStatus();
    try {
        // Type 3 is a progress bar, 1 and 2 are splash windows; other types show nothing. A true
        // answer from the window's update is passed on as an abort request.
        if (type == 3) {
            if (!m_progress)
                m_progress = TProgressObject::CreateProgressBar(caption, abort, true, false);
            m_progress->SetMaxValue(FStatus->progressMax());
            if (m_progress->SetBarPosition(FStatus->progressCurr()))
                sendAbortRequest();
            m_progress->SetDetailLabelCaption(FStatus->progressMessage());
            m_progress->Show();
        } else if (type == 1 || type == 2) {
            if (!m_splash) {
                m_splash = TSplashWindow::CreateSplashWindow(nullptr, FStatus->progressMessage(), type == 2, abort,
                                                             false);
                m_splash->show();
            } else if (m_splash->nextIteration(true)) {
                sendAbortRequest();
            }
        }
        shownStatusType = type;
        shownAbortAvailable = abort;
        shownStatusWindowCaption = caption;
    } catch (...) {
        FStatus->EndWrite();
        throw;
    }
    FStatus->EndWrite();
}

void TAgentExecutor::hideStatus()
{
    FStatus->BeginWrite();
    shownStatusType = 0;
    shownAbortAvailable = false;
    shownStatusWindowCaption.clear();
    // At most one of the two windows exists, since showStatus closes the old one before it changes
    // the kind.
    if (m_splash) {
        m_splash->hide();
        delete m_splash;
        m_splash = nullptr;
    } else if (m_progress) {
        m_progress->Hide();
        delete m_progress;
        m_progress = nullptr;
    }
    FStatus->EndWrite();
}

void TAgentExecutor::showCompletionMsg()
{
    const QString message = FStatus->finalMessage();
    // 0 gives plain information, 2 a warning, 1 an error with the offer to view the log; other
    // results stay silent.
    switch (FStatus->agentResult()) {
    case 0: InfoMsg(message); break;
    case 2: WarnInfoMsg(message); break;
    case 1:
        if (WarnQuestMsg(message + QStringLiteral("\r\rPřejete si zobrazit seznam chyb?"), true)) {
            QStringList lines;
            FStatus->getLog(lines);
            ShowStringListViewer(AgentFileName, lines, true);
        }
        break;
    default: break;
    }
}

void TAgentExecutor::waitForAgent(bool _showStatus, bool _showMessages)
{
    // Without pipes there is no status to follow, so this simply waits for the process to end.
    if (!PipeClient) {
        getAgentExitCode(true);
        return;
    }
    do {
        // Sleep in slices so that the status window stays responsive.
        QElapsedTimer t;
        t.start();
        do {
            if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // With an interval of 25 ms the pauses are about 10, 10 and 5 ms. The lower bound
            // covers event handling that has already used up the interval.
            QThread::msleep(std::min<qint64>(10, std::max<qint64>(0, StatusRefreshInterval - t.elapsed())));
        } while (t.elapsed() < StatusRefreshInterval);
        if (!havePollingThread()) {
            try {
                loadStatusFormAgent();
            } catch (const Exception& e) {
                FStatus->BeginWrite();
                FStatus->addToLog(e.Message());
                FStatus->setAgentResult(1);
                FStatus->setFinalMessage(
                    Format(QStringLiteral("Chyba při provedení úlohy agenta \"%s\" !"), {AgentFileName}));
                // Ends the outer loop; otherwise a broken connection would be polled again and
                // again.
                FStatus->setIsRunning(false);
                FStatus->EndWrite();
            }
        }
        if (_showStatus)
            showStatus();
    } while (FStatus->isRunning());
    // The polling thread closes the pipes itself, so it is enough to wait for it; without one,
    // closing falls to this method.
    if (havePollingThread())
        wait();
    else {
        try {
            closeAgentCommunication();
        } catch (const Exception&) {
            // the agent is gone already; its result says why
        }
    }
    if (_showStatus)
        hideStatus();
    // An agent that stopped answering may still run: offer to end it.
    if (m_timedOut && getAgentExitCode(false) == TChildProcess::StillActive && DialogService().hasScreen()
        && QuestMsg(Format(QStringLiteral("Agent \"%s\" přestal odpovídat.|Přejete si jej ukončit?"), {AgentFileName}),
                    false))
        killAgent(false);
    if (_showMessages)
        showCompletionMsg();
}
