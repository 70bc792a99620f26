/*
 * Tests the service manager's main window against real services started by a daemon fixture, or
 * against a port where nobody answers. Each window test builds a bed with its own settings files
 * and scripted dialogs, opens a window on it and drives the actions directly, since the refresh
 * timer is set too long to tick. The outcome is read from the status picture, the status text and
 * the enabled actions, often compared as one short string. Further tests cover parsing of host
 * texts, saved settings, closing and the tray.
 */
#include "scheduler/manager/SCH_SchedulerEditor.h"
#include "scheduler/manager/ServiceManagerMainWin.h"
#include "scheduler/testsupport/ServiceDaemonFixture.h"

#include "foundation/ConfigurationContainer.h"

#include "platform/ui/DialogService.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {
const QString Active = QStringLiteral("Aktivní.");
const QString Inactive = QStringLiteral("Neaktivní.");
const QString Suspended = QStringLiteral("Plánování pozastaveno.");

// A port nothing listens on.
quint16 deadPort()
{
    // The listener is closed when probe leaves scope, after the port number has been read.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool ipv6Loopback()
{
    // Listening on ::1 fails where the machine has no IPv6 loopback, which is all that is being
    // asked.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

// The manager's files in a folder of the test's own.
struct Bed {
    // Windows must be destroyed before their bed: they write their settings on the way out, and
    // this folder is deleted together with the bed.
    QTemporaryDir dir;
    // Kept here as well as in the dialog service, so that a test can queue answers and count what
    // was shown.
    std::shared_ptr<TScriptedDialogService> dialogs = std::make_shared<TScriptedDialogService>();
    TServiceManagerSetup setup;
    explicit Bed(int servicePort = 16600, bool tray = false)
    {
        setup.iniFileName = dir.path() + QStringLiteral("/Refekta_ServiceManager.ini");
        // Only the path is set. The folder does not exist yet, so a test that wants to place a
        // file there has to create it.
        setup.ccfFileName = dir.path() + QStringLiteral("/config/Tarnel/Refekta_ServiceManager.CCF");
        setup.trayAvailable = tray;
        // The file is closed when the constructor ends, so its content is on disk before a window
        // reads it.
        QFile ini(setup.iniFileName);
        ini.open(QIODevice::WriteOnly);
        // No timer tick during a test: each refresh is called by the test.
        ini.write(QStringLiteral("[Setup]\nServicePort=%1\nConnectionTimeout=3000\nRefreshInterval=600000\n")
                      .arg(servicePort)
                      .toUtf8());
        SetDialogService(dialogs);
    }
    // Takes the scripted dialogs out again, so they do not serve whatever runs after this bed.
    ~Bed() { SetDialogService(nullptr); }
    // A null host leaves the text the window loaded or chose itself; anything else replaces it.
    // Several windows may be opened on one bed, and they then share the same settings files.
    std::unique_ptr<TServiceManagerMainWindow> window(const QString& host = QString())
    {
        auto w = std::make_unique<TServiceManagerMainWindow>(setup);
        if (!host.isNull())
            w->CB_Host->setEditText(host);
        return w;
    }
};

QString local(quint16 port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

// Two running services told apart by their status: the second one's planning
// is suspended.
bool startPair(TServiceDaemon& first, TServiceDaemon& second)
{
    first.writeIni();
    second.writeIni();
    // Gives up at the first failure, so the second service is not started when the first did not
    // come up.
    if (!first.start() || !second.start())
        return false;
    auto c = second.client();
    c->suspendTasksExecuting(false, false);
    c->disconnect();
    return true;
}

// The picture, the text and the enabled actions (s suspend, r resume, e editor).
QString state(TServiceManagerMainWindow& w)
{
    // Refreshes first, so the string describes the service as it is now and the actions are
    // enabled to match.
    w.refreshStatus();
    QString enabled;
    if (w.A_SuspendScheduler->isEnabled())
        enabled += QLatin1Char('s');
    if (w.A_ResumeScheduler->isEnabled())
        enabled += QLatin1Char('r');
    if (w.A_SchedulerEditor->isEnabled())
        enabled += QLatin1Char('e');
    // For an idle service this gives "1 Aktivní. se". With no action enabled the blank before the
    // third part stays, hence the trailing space in "0 Neaktivní. ". Text and letters are filled
    // in by one arg() call, so a percent sign in the text could not be taken for a placeholder.
    return QStringLiteral("%1 %2 %3").arg(w.statusPicture()).arg(w.statusText(), enabled);
}
} // namespace

// Holds no state and has no init or cleanup; tests that need a window build their own Bed, and the
// order of their locals takes care of the teardown.
class TstServiceManager : public QObject {
    Q_OBJECT
private slots:
    void constructor();
    void states();
    void hostParsing_data();
    void hostParsing();
    void hostTexts();
    void hostTakesEffectOnNextConnection();
    void refreshStatusMovesHost();
    void suspendAndResume();
    void editorWithoutService();
    void editorOpensModally();
    void closingAndExit();
    void trayActivation();
    void damagedSettingsFile();
    void programFiles();
};

void TstServiceManager::constructor()
{
    // A port other than the default 16600, so that finding it in the window proves the ini was
    // read.
    Bed bed(17123);
    auto w = bed.window();
    QCOMPARE(w->windowTitle(), QStringLiteral("Manažer služby"));
    QVERIFY(w->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(w->defaultPort, 17123);
    QCOMPARE(w->connectionTimeout, 3000);
    QCOMPARE(w->refreshInterval, 600000);
    QCOMPARE(w->Timer_Refresh->interval(), 600000);
    QVERIFY(w->Timer_Refresh->isActive());
    QCOMPARE(w->CB_Host->currentText(), QStringLiteral("localhost"));
    QCOMPARE(w->hostList(), QStringList{});
    // No refresh has run yet, so the window starts with the picture for a service that does not
    // answer.
    QCOMPARE(w->statusPicture(), 0);
    QCOMPARE(w->A_RefreshStatus->text(), QStringLiteral("Občerstvit stav služby..."));
    QCOMPARE(w->A_SchedulerEditor->text(), QStringLiteral("Editor plánovače..."));
    QCOMPARE(w->A_SuspendScheduler->text(), QStringLiteral("Pozastavit plánovač"));
    QCOMPARE(w->A_ResumeScheduler->text(), QStringLiteral("Spustit plánovač"));
    // The buttons show the captions whole, their trailing dots too.
    QStringList buttons;
    // Qt strips trailing dots from the short text that a tool button takes from its action, so the
    // full captions have to be set on purpose. The list is sorted below because the order of the
    // children is of no interest.
    for (QToolButton* b : w->findChildren<QToolButton*>())
        buttons << b->text();
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Editor plánovače...", "Občerstvit stav služby...", "Pozastavit plánovač",
                                   "Spustit plánovač"}));
    QStringList menu;
    // Here the order does count: separators are written as "|" and the menu is compared as it
    // stands.
    for (QAction* a : w->PM_Tray->actions())
        menu << (a->isSeparator() ? QStringLiteral("|") : a->text());
    QCOMPARE(menu, (QStringList{"Editor plánovače...", "|", "Pozastavit plánovač", "Spustit plánovač", "|", "Konec"}));
    // One image for each status picture, 0 to 3.
    QCOMPARE(w->SmallImages.Count(), 4);
    QCOMPARE(w->LargeImages.Count(), 4);
    QVERIFY(!w->trayIcon); // no tray here

    // Without an ini: the defaults.
    QFile::remove(bed.setup.iniFileName);
    // The settings are read when a window is built, so a second window is needed to see the
    // defaults.
    auto d = bed.window();
    QCOMPARE(d->defaultPort, 16600);
    QCOMPARE(d->connectionTimeout, 5000);
    QCOMPARE(d->refreshInterval, 10000);
}

void TstServiceManager::states()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    Bed bed(d.port);
    auto c = d.client();
    // The task only gives the service something to run later; while it is idle the picture stays
    // 1.
    c->addScheduledTask(TServiceDaemon::taskNode(d.agentTask(QStringLiteral("N"), QStringLiteral("run"))).get());

    auto dead = bed.window(local(deadPort()));
    QCOMPARE(state(*dead), QStringLiteral("0 Neaktivní. "));
    QCOMPARE(bed.dialogs->messages.size(), 0); // a service that does not answer is no error

    auto w = bed.window(QStringLiteral("127.0.0.1"));
    QCOMPARE(state(*w), QStringLiteral("1 Aktivní. se"));
    // A refresh closes the connection it opened itself.
    QVERIFY(!w->serviceClient->connected());
    c->executeScheduledTask(QStringLiteral("N"));
    // The task starts asynchronously, so the window is looked at only once the service reports it
    // as running.
    QVERIFY(WaitUntil([&] { return c->getIsRunningTask(); }));
    QCOMPARE(state(*w), QStringLiteral("2 Aktivní. se"));
    c->suspendTasksExecuting(false, false);
    // A running task decides the picture even while planning is suspended; only the text and the
    // actions show the suspension. Once the task has ended, the picture changes from 2 to 3.
    QCOMPARE(state(*w), QStringLiteral("2 Plánování pozastaveno. re"));
    d.rec.release(QStringLiteral("N"));
    QVERIFY(WaitUntil([&] { return !c->getIsRunningTask(); }));
    QCOMPARE(state(*w), QStringLiteral("3 Plánování pozastaveno. re"));
    c->resumeTasksExecuting();
    QCOMPARE(state(*w), QStringLiteral("1 Aktivní. se"));
    c->disconnect();
    QCOMPARE(d.stop(), 0);
    // The same window notices that the service has gone and falls back to picture 0 with all
    // actions disabled.
    QCOMPARE(state(*w), QStringLiteral("0 Neaktivní. "));
}

void TstServiceManager::hostParsing_data()
{
    // A port is recognised after a single colon or behind a closing bracket. Text with several
    // colons and no brackets is taken whole as an IPv6 address, so "fe80::1:17000" keeps its end
    // and gets the default port. A port that is not a number is dropped in favour of the default,
    // as in "jidelna:abc".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("name and port") << QStringLiteral("jidelna:17000") << QStringLiteral("jidelna") << 17000;
    QTest::newRow("name alone") << QStringLiteral("jidelna") << QStringLiteral("jidelna") << 16600;
    QTest::newRow("address and port") << QStringLiteral("10.1.2.3:17001") << QStringLiteral("10.1.2.3") << 17001;
    QTest::newRow("port not a number") << QStringLiteral("jidelna:abc") << QStringLiteral("jidelna") << 16600;
    QTest::newRow("bracketed IPv6 with port") << QStringLiteral("[::1]:17000") << QStringLiteral("::1") << 17000;
    QTest::newRow("bracketed IPv6 alone") << QStringLiteral("[fe80::1]") << QStringLiteral("fe80::1") << 16600;
    QTest::newRow("IPv6 without brackets") << QStringLiteral("::1") << QStringLiteral("::1") << 16600;
    QTest::newRow("IPv6 with a port-like end") << QStringLiteral("fe80::1:17000") << QStringLiteral("fe80::1:17000")
                                               << 16600;
    QTest::newRow("blanks around") << QStringLiteral(" jidelna:17002 ") << QStringLiteral("jidelna") << 17002;
}

void TstServiceManager::hostParsing()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    // 16600 is the default port, so the rows expecting it are those where the text gives no usable
    // one.
    const THostAndPort r = THostAndPort::parse(text, 16600);
    QCOMPARE(r.host, host);
    QCOMPARE(r.port, port);
}

void TstServiceManager::hostTexts()
{
    // The first service is the ini's.
    TServiceDaemon first, second;
    QVERIFY(startPair(first, second));
    Bed bed(first.port);
    // The picture tells which service answered: 1 is the first, 3 the suspended second. Texts
    // without a port must reach the first one through the port in the ini.
    const struct {
        QString text;
        int picture;
    } rows[] = {{local(second.port), 3},
                {QStringLiteral("127.0.0.1"), 1},
                {QStringLiteral("localhost"), 1},
                {QStringLiteral("[::1]:%1").arg(second.port), 3}};
    for (const auto& row : rows) {
        // Without IPv6 on the machine this row would fail for reasons that have nothing to do with
        // the window.
        if (row.text.startsWith(QLatin1Char('[')) && !ipv6Loopback()) {
            qWarning("no IPv6 loopback here: the bracketed address is not tried");
            continue;
        }
        // A new window for each row means a new connection, so no row can be answered over the
        // previous one's.
        auto w = bed.window(row.text);
        w->refreshStatus();
        QVERIFY2(w->statusPicture() == row.picture, qPrintable(row.text));
    }
    QCOMPARE(first.stop(), 0);
    QCOMPARE(second.stop(), 0);
}

void TstServiceManager::hostTakesEffectOnNextConnection()
{
    TServiceDaemon first, second;
    QVERIFY(startPair(first, second));
    Bed bed(first.port);
    auto w = bed.window(local(first.port));
    w->refreshStatus();
    QCOMPARE(w->statusPicture(), 1);
    // While a connection is open (as during the editor), a new text changes nothing.
    w->serviceClient->connect(true);
    // The text now names the suspended service, yet the refresh still shows 1 because it reuses
    // the open connection. It also leaves that connection open, as it did not open it.
    w->CB_Host->setEditText(local(second.port));
    w->refreshStatus();
    QCOMPARE(w->statusPicture(), 1);
    QVERIFY(w->serviceClient->connected());
    w->serviceClient->disconnect();
    w->refreshStatus();
    // Once disconnected, the next refresh connects by the new text and reaches the second service.
    QCOMPARE(w->statusPicture(), 3);
    QCOMPARE(first.stop(), 0);
    QCOMPARE(second.stop(), 0);
}

void TstServiceManager::refreshStatusMovesHost()
{
    Bed bed;
    auto w = bed.window();
    w->CB_Host->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // No service is needed here: the test looks at the list and counts the refresh requests, one
    // for each trigger.
    QSignalSpy posted(w.get(), &TServiceManagerMainWindow::refreshRequested);
    w->CB_Host->setEditText(QStringLiteral("b"));
    w->A_RefreshStatus->trigger();
    // A host already in the list is moved to the front and not added twice.
    QCOMPARE(w->hostList(), (QStringList{"b", "a", "c"}));
    QCOMPARE(w->CB_Host->currentIndex(), 0);
    QCOMPARE(w->CB_Host->currentText(), QStringLiteral("b"));
    w->CB_Host->setEditText(QStringLiteral("nový:17000"));
    w->A_RefreshStatus->trigger();
    // An unknown host is put in front, and the others keep their order.
    QCOMPARE(w->hostList(), (QStringList{"nový:17000", "b", "a", "c"}));
    QCOMPARE(w->CB_Host->currentText(), QStringLiteral("nový:17000"));
    QCOMPARE(posted.count(), 2);
}

void TstServiceManager::suspendAndResume()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    Bed bed(d.port);
    auto w = bed.window(QStringLiteral("127.0.0.1"));
    // This refresh is also what enables the actions; triggering a disabled action does nothing.
    QCOMPARE(state(*w), QStringLiteral("1 Aktivní. se"));
    w->A_SuspendScheduler->trigger();
    // No refresh is called here, so the action itself must have updated the picture.
    QCOMPARE(w->statusPicture(), 3);
    QVERIFY(!w->serviceClient->connected());
    // A second, independent client asks the service directly, so the check does not depend on what
    // the window shows.
    auto c = d.client();
    QCOMPARE(c->getTasksExecutingSuspended(), true);
    // The log entry may appear later than the reply, hence the wait. Exactly one entry is
    // expected.
    QVERIFY(WaitUntil([&] { return d.logCount(QStringLiteral("Plánování úloh pozastaveno.")) == 1; }));
    w->A_ResumeScheduler->trigger();
    QCOMPARE(w->statusPicture(), 1);
    QCOMPARE(c->getTasksExecutingSuspended(), false);
    QVERIFY(WaitUntil([&] { return d.logCount(QStringLiteral("Plánování úloh obnoveno.")) == 1; }));
    QCOMPARE(bed.dialogs->messages.size(), 0);
    c->disconnect();
    QCOMPARE(d.stop(), 0);
}

void TstServiceManager::editorWithoutService()
{
    Bed bed;
    auto w = bed.window(local(deadPort()));
    // The answer must be queued before the call, since the message is shown from within it.
    bed.dialogs->answerMessage(mrOk);
    // Called directly, because the action is not enabled when no service has answered.
    w->A_SchedulerEditorExecute();
    QCOMPARE(bed.dialogs->messages.size(), 1);
    // Opening the editor is the user's own request, so here a missing service is reported, whereas
    // a plain refresh stays quiet about it.
    QCOMPARE(bed.dialogs->messages.at(0).type, TMsgDlgType::mtError);
    QCOMPARE(bed.dialogs->dialogs.size(), 0);
    // The timer must be running after the failure too, or the window would no longer refresh
    // itself.
    QVERIFY(w->Timer_Refresh->isActive());
}

void TstServiceManager::editorOpensModally()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    Bed bed(d.port);
    auto w = bed.window(QStringLiteral("127.0.0.1"));
    QVERIFY(!w->ccf->currentFindElement(QStringLiteral("SchedulerEditor")));
    // The state is only recorded while the dialog is up and checked afterwards: QVERIFY leaves its
    // function with a plain return, which a lambda returning a value cannot contain.
    bool editorShown = false, timerStopped = false, connected = false, actionDisabled = false;
    bed.dialogs->answerDialog([&](QDialog* dialog) {
        editorShown = qobject_cast<TSchedulerEditor*>(dialog) != nullptr;
        timerStopped = !w->Timer_Refresh->isActive();
        connected = w->serviceClient->connected();
        actionDisabled = !w->A_SchedulerEditor->isEnabled();
        return int(mrCancel);
    });
    // No refresh has run yet, so the action is enabled by hand; otherwise the trigger would have
    // no effect.
    w->A_SchedulerEditor->setEnabled(true);
    w->A_SchedulerEditor->trigger();
    QVERIFY(editorShown);
    QVERIFY(timerStopped);
    QVERIFY(connected);
    QVERIFY(actionDisabled);
    QCOMPARE(bed.dialogs->messages.size(), 0);
    // The editor keeps its window state in a node of its own within the manager's settings, and
    // the node appears only once the editor has been used.
    TGConfigurationContainer* node = w->ccf->currentFindElement(QStringLiteral("SchedulerEditor"));
    QVERIFY(node && node->isContainer());
    QVERIFY(node->currentFindElement(QStringLiteral("WindowState")));
    // Afterwards: refreshed, disconnected, the timer running.
    QCOMPARE(w->statusPicture(), 1);
    QVERIFY(w->A_SchedulerEditor->isEnabled());
    QVERIFY(!w->serviceClient->connected());
    QVERIFY(w->Timer_Refresh->isActive());
    QCOMPARE(d.stop(), 0);
}

void TstServiceManager::closingAndExit()
{
    {
        // Without a tray, closing the window ends the program.
        Bed bed;
        auto w = bed.window();
        QSignalSpy quit(w.get(), &TServiceManagerMainWindow::quitRequested);
        w->show();
        // close() returns true when the window accepts the close event, and false when it refuses
        // it and hides instead.
        QVERIFY(w->close());
        QCOMPARE(quit.count(), 1);
    }
    {
        // With one it only hides.
        Bed bed(16600, true);
        auto w = bed.window();
        QSignalSpy quit(w.get(), &TServiceManagerMainWindow::quitRequested);
        w->show();
        QVERIFY(!w->close());
        QVERIFY(!w->isVisible());
        QCOMPARE(quit.count(), 0);
    }
    // This bed outlives the windows below, so the second one loads what the first one saved.
    Bed bed;
    {
        auto w = bed.window();
        QSignalSpy quit(w.get(), &TServiceManagerMainWindow::quitRequested);
        w->CB_Host->addItems({QStringLiteral("jidelna:17000"), QStringLiteral("[::1]:17001")});
        w->CB_Host->setEditText(QStringLiteral("jidelna:17000"));
        w->A_Exit->trigger();
        QCOMPARE(quit.count(), 1);
    }
    // Read only after the block, because the window must be gone before its settings are sure to
    // be on disk.
    auto saved = TGConfigurationContainer::Create();
    saved->loadFromFile(bed.setup.ccfFileName);
    QCOMPARE(saved->currentGetString(QStringLiteral("Host")), QStringLiteral("jidelna:17000"));
    // Each entry ends with CRLF, the last one too.
    QCOMPARE(saved->currentGetString(QStringLiteral("HostList")), QStringLiteral("jidelna:17000\r\n[::1]:17001\r\n"));
    {
        auto again = bed.window();
        QCOMPARE(again->CB_Host->currentText(), QStringLiteral("jidelna:17000"));
        QCOMPARE(again->hostList(), (QStringList{"jidelna:17000", "[::1]:17001"}));
        // "localhost" and an empty list are left out.
        again->CB_Host->clear();
        again->CB_Host->setEditText(QStringLiteral("localhost"));
    }
    // The window's destruction at the end of the block wrote the file again. "localhost" is what a
    // window shows without a saved host, so nothing is lost by leaving it out.
    saved->loadFromFile(bed.setup.ccfFileName);
    QCOMPARE(saved->currentIndexOf(QStringLiteral("Host")), -1);
    QCOMPARE(saved->currentIndexOf(QStringLiteral("HostList")), -1);
}

void TstServiceManager::trayActivation()
{
    Bed bed;
    auto w = bed.window();
    // The slot is called directly, so the test works without a system tray.
    w->trayIconActivated(QSystemTrayIcon::Trigger);
    QVERIFY(!w->isVisible()); // a hidden window stays hidden
    w->trayIconActivated(QSystemTrayIcon::DoubleClick);
    QVERIFY(w->isVisible());
    w->trayIconActivated(QSystemTrayIcon::Context);
    QVERIFY(w->PM_Tray->isVisible());
    // Closes the popup again, so that it does not stay open beyond the test.
    w->PM_Tray->hide();
}

void TstServiceManager::damagedSettingsFile()
{
    Bed bed;
    // The bed only names this folder, so it has to be created before the file can be written.
    QDir().mkpath(QFileInfo(bed.setup.ccfFileName).absolutePath());
    {
        auto c = TGConfigurationContainer::Create();
        c->currentSetString(QStringLiteral("Host"), QStringLiteral("jidelna"), true);
        QByteArray bytes = c->saveToBytes();
        // A valid container without its last three bytes, as left by an interrupted write.
        bytes.chop(3);
        QFile f(bed.setup.ccfFileName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto w = bed.window();
    // The saved host "jidelna" must not show through: the window starts as if there were no
    // settings, and without a message.
    QCOMPARE(w->CB_Host->currentText(), QStringLiteral("localhost"));
    QCOMPARE(w->hostList(), QStringList{});
    QCOMPARE(bed.dialogs->messages.size(), 0);
}

void TstServiceManager::programFiles()
{
    const TServiceManagerSetup s = TServiceManagerSetup::forProgram();
    // The ini lies beside the executable and both files take the program's name, here the name of
    // this test.
    QCOMPARE(s.iniFileName, QCoreApplication::applicationDirPath() + QStringLiteral("/tst_service_manager.ini"));
    QVERIFY2(s.ccfFileName.endsWith(QStringLiteral("/Tarnel/tst_service_manager.CCF")), qPrintable(s.ccfFileName));
    QVERIFY(!s.trayAvailable); // offscreen has none
}

// The windows and menus are real widgets, so this test needs a full QApplication.
QTEST_MAIN(TstServiceManager)
#include "tst_service_manager.moc"
