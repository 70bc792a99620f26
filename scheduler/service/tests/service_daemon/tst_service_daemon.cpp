/*
 * Exercises the REFEKTA scheduler service through its life: start, schedule changes, pause,
 * continue, stop, failed starts and installation as a systemd unit. Tests of the running daemon
 * write an ini first, start the program as its own process, drive it through a client and by
 * signals, and then check the schedule file, the log records and the records left by a fake agent.
 * Other tests create TRefektaService or call RefektaServiceMain inside the test process, where the
 * clock, the service's members and the signal mask can be checked directly. Each test creates its
 * own fixture or temporary folder, so none relies on what another left behind.
 */
#include "scheduler/testsupport/ServiceDaemonFixture.h"

#include "scheduler/model/SchedulerDefaults.h"
#include "scheduler/service/RefektaScheduler.h"
#include "scheduler/service/RefektaServiceProgram.h"
#include "scheduler/service/S_Refekta.h"
#include "scheduler/service/SCH_InternalScheduler.h"

#include "foundation/SecretCipher.h"

#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// These texts are matched against whole record descriptions, so a change of wording in the service
// has to be made here too.
const QString Started = QStringLiteral("REFEKTA Service Started.");
const QString Stopped = QStringLiteral("REFEKTA Service stopped.");
const QString StartingError = QStringLiteral("REFEKTA Service starting error!");
const QString Suspended = QStringLiteral("Plánování úloh pozastaveno.");

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString& name)
{
    QFile f(name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Replaces the whole content: Truncate drops what an earlier, longer file would leave behind the
// new bytes.
void writeBytes(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// Collects the names of child containers only. Plain values beside them, such as the SMTP settings
// at the top of the schedule file, are skipped, so the result lists just the task entries in file
// order.
QStringList childNames(TGConfigurationContainer* c)
{
    QStringList out;
    for (int i = 0; i < c->currentCount(); ++i)
        if (c->currentItems(i)->isContainer())
            out << c->currentGetNameOfElement(i);
    return out;
}

// Same walk as childNames, but returns each task's Code. The order of the result is the order of
// the tasks, which is what the callers compare.
QStringList codesOf(TGConfigurationContainer* c)
{
    QStringList out;
    for (int i = 0; i < c->currentCount(); ++i)
        if (c->currentItems(i)->isContainer())
            out << c->currentItems(i)->currentGetString(QStringLiteral("Code"));
    return out;
}

// A line of the fake agent's record of the run with that tag.
QString startLine(const TAgentRecords& rec, const QString& tag)
{
    for (const TAgentRecord& r : rec.all())
        if (r.kind == QLatin1String("start") && r.tag == tag)
            return r.line;
    return QString();
}

// Returns the first match, or an empty string when the run has not ended. A contains() check on
// the result then fails, so callers first wait for ends() to reach 1.
QString endLine(const TAgentRecords& rec, const QString& tag)
{
    for (const TAgentRecord& r : rec.all())
        if (r.kind == QLatin1String("end") && r.tag == tag)
            return r.line;
    return QString();
}

// Stands in for the system's event log and keeps the texts in memory, so that a test can count and
// read what the service reported.
class FakeEventLog : public TServiceEventLog {
public:
    void writeError(const QString& text) override { texts << text; }
    QStringList texts;
};

// Returns the first record with exactly that description, or null. The pointer points into the
// caller's vector, so the vector has to be kept in a named variable while the pointer is used;
// calling this on a temporary list would leave it dangling.
const TServiceLogRecord* findRecord(const std::vector<TServiceLogRecord>& records, const QString& description)
{
    for (const TServiceLogRecord& r : records)
        if (r.description == description)
            return &r;
    return nullptr;
}
} // namespace

// Each slot is one test; a slot named with _data fills the table for the test of the same name.
// The class is declared in a source file, so its moc output has to be included at the end of this
// file.
class TstServiceDaemon : public QObject {
    Q_OBJECT
private slots:
    void startAndStop();
    void scheduleFileAfterChanges();
    void plainAndLostPassword();
    void editorScheduleFile();
    void logLevels_data();
    void logLevels();
    void defaultsWithoutFiles();
    void startErrors_data();
    void startErrors();
    void pauseAbortsAndHolds();
    void pauseWaitsForNonAbortable();
    void continueRestartsIntervals();
    void stateFolder();
    void stopWaitsForAgent();
    void stopWhilePaused();
    void usedImmediateTaskSaved();
    void agentInheritsNothing();
    void installAndUninstall();
    void eventLogOnError();
};

void TstServiceDaemon::startAndStop()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    // systemd's notification protocol: READY=1 tells the manager that the start is complete, which
    // the installed unit relies on through Type=notify.
    QCOMPARE(d.notification(), QByteArray("READY=1"));
    {
        // The inner block ends the client's life before the service is stopped.
        auto c = d.client();
        QCOMPARE(c->getIsRunningTask(), false);
        c->disconnect();
    }
    QCOMPARE(d.stop(), 0);
    QVERIFY(d.notifications(1000).contains("STOPPING=1"));
    const auto records = d.logRecords();
    const TServiceLogRecord* started = findRecord(records, Started);
    // QVERIFY leaves the test when the pointer is null, so the lines below may dereference it.
    QVERIFY(started);
    QCOMPARE(started->category, QStringLiteral("Scheduler Service"));
    QCOMPARE(started->comment, QStringLiteral("Scheduler Service"));
    const TServiceLogRecord* server = findRecord(records, QStringLiteral("Service server started."));
    QVERIFY(server);
    QCOMPARE(server->category, QStringLiteral("Scheduler Service"));
    QCOMPARE(server->comment, QString());
    const TServiceLogRecord* stopped = findRecord(records, Stopped);
    QVERIFY(stopped);
    QCOMPARE(stopped->comment, QStringLiteral("Scheduler Service"));
    QVERIFY(findRecord(records, QStringLiteral("Service server stopped.")));
}

// Follows a set of edits from the client into the schedule file and then through a restart. The
// file has to hold the tasks in their new order, with the SMTP password encrypted, and the
// restarted service has to give back the same data.
void TstServiceDaemon::scheduleFileAfterChanges()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    auto c = d.client();
    for (const QString& code : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
        c->addScheduledTask(TServiceDaemon::taskNode(d.agentTask(code, QStringLiteral("finish"))).get());
    TScheduledTaskValues b2 = d.agentTask(QStringLiteral("B"), QStringLiteral("finish"));
    b2.disabled = true;
    b2.EMailMessageRecepient = QStringLiteral("spravce@example.test");
    c->updateScheduledTask(QStringLiteral("B"), TServiceDaemon::taskNode(b2).get());
    // With true the task moves one place towards the front: A, B, C becomes A, C, B. B was updated
    // in place before this, so its disabled flag has to travel with it to the last position.
    c->moveScheduledTask(QStringLiteral("C"), true);
    auto smtp = TGConfigurationContainer::Create();
    smtp->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("mail.example.test"), true);
    smtp->currentSetInteger(QStringLiteral("SMTP_Port"), 587, true);
    smtp->currentSetString(QStringLiteral("SMTP_User"), QStringLiteral("planovac"), true);
    smtp->currentSetString(QStringLiteral("SMTP_Password"), QStringLiteral("Tajne-Heslo-42"), true);
    smtp->currentSetString(QStringLiteral("SMTP_Sender"), QStringLiteral("jidelna@example.test"), true);
    c->loadSMTPSettingsFromCCF(smtp.get());

    auto nsc = d.schedule();
    // Entry names are positions, not identities: after the move the names still run from 000000 to
    // 000002, while the codes below show the new order.
    QCOMPARE(childNames(nsc.get()), (QStringList{"000000", "000001", "000002"}));
    QCOMPARE(codesOf(nsc.get()), (QStringList{"A", "C", "B"}));
    QCOMPARE(nsc->setContext(QStringLiteral("000002"), false)->currentGetBoolean(QStringLiteral("Disabled")), true);
    // The line above left the container positioned inside 000002. The SMTP values lie at the top
    // level, so the position has to go back there before they are read.
    nsc->setContext(QString(), false);
    QCOMPARE(nsc->currentGetString(QStringLiteral("SMTP_Server")), QStringLiteral("mail.example.test"));
    QCOMPARE(nsc->currentGetInteger(QStringLiteral("SMTP_Port")), 587);
    QCOMPARE(nsc->currentGetString(QStringLiteral("SMTP_User")), QStringLiteral("planovac"));
    QCOMPARE(nsc->currentGetString(QStringLiteral("SMTP_Sender")), QStringLiteral("jidelna@example.test"));
    // Kept until the end of the test, where it is compared with the value in the file after the
    // second run.
    const QString stored = nsc->currentGetString(QStringLiteral("SMTP_Password"));
    QVERIFY(IsEncryptedSecret(stored));
    QVERIFY(!fileBytes(d.scheduleFile()).contains("Tajne-Heslo-42"));
    // Looks for a part of the password as well, so a file that holds only a piece of the plain
    // text also fails.
    QVERIFY(!fileBytes(d.scheduleFile()).contains("Tajne"));
    struct stat st{};
    QCOMPARE(::stat(QFile::encodeName(d.keyFile()).constData(), &st), 0);
    // The mask 07777 keeps the setuid, setgid and sticky bits as well as the permissions, so the
    // key file must be exactly 0600: read and write for its owner, nothing for group and others.
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QCOMPARE(st.st_uid, ::geteuid());
    // Decrypting with the key from the key file shows that the two files together are enough to
    // restore the password, which the restart below needs.
    QCOMPARE(DecryptSecret(stored, TServiceSecretKey(d.keyFile()).read()), QStringLiteral("Tajne-Heslo-42"));
    // A snapshot of the list as the client sees it, taken before the restart, to be compared byte
    // for byte with the list that the next run loads from the file.
    auto before = TGConfigurationContainer::Create();
    c->saveSheduledTaskListToCCF(before.get());
    c->disconnect();
    c.reset();

    QCOMPARE(d.stop(), 0);
    QVERIFY(d.start());
    c = d.client();
    auto after = TGConfigurationContainer::Create();
    c->saveSheduledTaskListToCCF(after.get());
    // Hex text makes a difference readable in the failure message; the containers are binary.
    QCOMPARE(after->saveToBytes().toHex(), before->saveToBytes().toHex());
    auto smtpAfter = TGConfigurationContainer::Create();
    c->saveSMTPSettingsToCCF(smtpAfter.get());
    QCOMPARE(smtpAfter->currentGetString(QStringLiteral("SMTP_Server")), QStringLiteral("mail.example.test"));
    QCOMPARE(smtpAfter->currentGetInteger(QStringLiteral("SMTP_Port")), 587);
    QCOMPARE(smtpAfter->currentGetString(QStringLiteral("SMTP_User")), QStringLiteral("planovac"));
    QCOMPARE(smtpAfter->currentGetString(QStringLiteral("SMTP_Sender")), QStringLiteral("jidelna@example.test"));
    // The stored password is there (the wire only carries its placeholder).
    QCOMPARE(smtpAfter->currentGetString(QStringLiteral("SMTP_Password")), SMTPPasswordPlaceholder);
    c->disconnect();
    QCOMPARE(d.stop(), 0);
    // Nothing was written at the stop.
    QCOMPARE(d.schedule()->currentGetString(QStringLiteral("SMTP_Password")), stored);
}

// Covers two states of the stored password: plain text in the file, which the next save encrypts,
// and an encrypted value whose key is gone, which must not prevent the service from starting.
void TstServiceDaemon::plainAndLostPassword()
{
    TServiceDaemon d;
    d.writeIni();
    {
        auto nsc = TGConfigurationContainer::Create();
        TScheduledTaskValues a = d.agentTask(QStringLiteral("A"), QStringLiteral("finish"));
        a.saveToCCF(nsc->setContext(QStringLiteral("000000"), true));
        // Back to the top level, otherwise the SMTP values would be written into the task's own
        // container.
        nsc->setContext(QString(), false);
        nsc->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("mail.example.test"), true);
        nsc->currentSetString(QStringLiteral("SMTP_Password"), QStringLiteral("stare-heslo"), true);
        nsc->saveToFile(d.scheduleFile());
    }
    QVERIFY(d.start());
    auto c = d.client();
    // The plain password of the older file was read: the wire shows it as stored.
    auto smtp = TGConfigurationContainer::Create();
    c->saveSMTPSettingsToCCF(smtp.get());
    QCOMPARE(smtp->currentGetString(QStringLiteral("SMTP_Password")), SMTPPasswordPlaceholder);
    // Any save protects it.
    c->moveScheduledTask(QStringLiteral("A"), true);
    const QString stored = d.schedule()->currentGetString(QStringLiteral("SMTP_Password"));
    QVERIFY(IsEncryptedSecret(stored));
    QVERIFY(!fileBytes(d.scheduleFile()).contains("stare-heslo"));
    QCOMPARE(DecryptSecret(stored, TServiceSecretKey(d.keyFile()).read()), QStringLiteral("stare-heslo"));
    c->disconnect();
    QCOMPARE(d.stop(), 0);

    // A lost key: the service starts with an empty password and says so once.
    QVERIFY(QFile::remove(d.keyFile()));
    QVERIFY(d.start());
    c = d.client();
    auto lost = TGConfigurationContainer::Create();
    c->saveSMTPSettingsToCCF(lost.get());
    // An index of -1 means that the value is absent. A placeholder here would tell the client that
    // a password is still stored.
    QCOMPARE(lost->currentIndexOf(QStringLiteral("SMTP_Password")), -1);
    // Only the password is lost; the other SMTP settings of the same file are still loaded.
    QCOMPARE(lost->currentGetString(QStringLiteral("SMTP_Server")), QStringLiteral("mail.example.test"));
    c->disconnect();
    QCOMPARE(d.stop(), 0);
    // An exact count catches a repeated message as well as a missing one. Only the beginning of
    // the text is compared.
    int lostRecords = 0;
    for (const TServiceLogRecord& r : d.logRecords())
        if (r.description.startsWith(QStringLiteral("Uložené heslo SMTP nelze přečíst"))) {
            ++lostRecords;
            QCOMPARE(r.category, QStringLiteral("Scheduler Service"));
        }
    QCOMPARE(lostRecords, 1);
}

// A schedule file with tasks but without SMTP values has to load, with the tasks in file order and
// the SMTP settings at their defaults.
void TstServiceDaemon::editorScheduleFile()
{
    TServiceDaemon d;
    d.writeIni();
    {
        // What the editor saves: the schedule alone.
        auto nsc = TGConfigurationContainer::Create();
        d.agentTask(QStringLiteral("X"), QStringLiteral("finish")).saveToCCF(nsc->setContext(QStringLiteral("000000"), true));
        nsc->setContext(QString(), false);
        d.agentTask(QStringLiteral("Y"), QStringLiteral("finish")).saveToCCF(nsc->setContext(QStringLiteral("000001"), true));
        nsc->setContext(QString(), false);
        nsc->saveToFile(d.scheduleFile());
    }
    QVERIFY(d.start());
    auto c = d.client();
    auto list = TGConfigurationContainer::Create();
    c->saveSheduledTaskListToCCF(list.get());
    QCOMPARE(codesOf(list.get()), (QStringList{"X", "Y"}));
    auto smtp = TGConfigurationContainer::Create();
    c->saveSMTPSettingsToCCF(smtp.get());
    QCOMPARE(smtp->currentCount(), 0); // every value at its default
    c->disconnect();
    QCOMPARE(d.stop(), 0);
}

// Each row gives a level and what it must produce. Level 1 writes the log without connection
// records, and level 2 adds them. The column names must match the QFETCH names in logLevels.
void TstServiceDaemon::logLevels_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("logFile");
    QTest::addColumn<bool>("connectionRecords");
    QTest::newRow("0: no file") << 0 << false << false;
    QTest::newRow("1: important events") << 1 << true << false;
    QTest::newRow("2: everything") << 2 << true << true;
}

void TstServiceDaemon::logLevels()
{
    QFETCH(int, level);
    QFETCH(bool, logFile);
    QFETCH(bool, connectionRecords);
    TServiceDaemon d;
    d.writeIni({QStringLiteral("LogLevel=%1").arg(level)});
    QVERIFY(d.start());
    {
        auto c = d.client();
        // Makes a real request, so the session is more than a connect followed by a disconnect.
        c->getTasksExecutingSuspended();
        c->disconnect();
    }
    QCOMPARE(d.stop(), 0);
    QCOMPARE(QFileInfo::exists(d.logFile()), logFile);
    // At level 0 there is no file to read records from, so the checks below do not apply.
    if (!logFile)
        return;
    const auto records = d.logRecords();
    QCOMPARE(d.logCount(Started), 1);
    int connected = 0, exiting = 0, disconnected = 0;
    for (const TServiceLogRecord& r : records) {
        // The client's port follows the colon and differs from run to run, so only the text before
        // it is compared.
        connected += r.description.startsWith(QStringLiteral("Client connected 127.0.0.1:")) ? 1 : 0;
        exiting += r.description.startsWith(QStringLiteral("Client exiting... 127.0.0.1:")) ? 1 : 0;
        disconnected += r.description == QStringLiteral("Client disconnected.") ? 1 : 0;
    }
    QCOMPARE(connected, connectionRecords ? 1 : 0);
    QCOMPARE(exiting, connectionRecords ? 1 : 0);
    QCOMPARE(disconnected, connectionRecords ? 1 : 0);
}

// Settings are read in three steps: no ini at all, an ini without the keys, and a full one. The
// last part starts the daemon without a schedule file.
void TstServiceDaemon::defaultsWithoutFiles()
{
    QTemporaryDir dir;
    const TRefektaServiceSettings s = TRefektaServiceSettings::read(dir.path() + QStringLiteral("/none.ini"));
    QCOMPARE(s.logLevel, 1);
    QCOMPARE(s.port, 16600);
    QCOMPARE(s.peers.permittedPeers, TSchedulerPeerRules().permittedPeers);
    QCOMPARE(s.peers.managerGroup, QString());

    // An ini without the keys reads the same.
    writeBytes(dir.path() + QStringLiteral("/empty.ini"), "[Setup]\n");
    const TRefektaServiceSettings e = TRefektaServiceSettings::read(dir.path() + QStringLiteral("/empty.ini"));
    QCOMPARE(e.logLevel, 1);
    QCOMPARE(e.port, 16600);

    // The text mixes cases on purpose. Port=1 stands under another section and must not be taken,
    // [setup] and loglevel differ in case from the usual spelling, and loglevel has spaces around
    // its equals sign. The expected result is level 2 and port 17000.
    writeBytes(dir.path() + QStringLiteral("/full.ini"),
               "; the service's settings\n[Other]\nPort=1\n[setup]\nloglevel = 2\nPort=17000\n"
               "PermittedPeers=127.0.0.1;10.0.0.5\nManagerGroup=jidelna\n");
    const TRefektaServiceSettings f = TRefektaServiceSettings::read(dir.path() + QStringLiteral("/full.ini"));
    QCOMPARE(f.logLevel, 2);
    QCOMPARE(f.port, 17000);
    QCOMPARE(f.peers.permittedPeers,
             (QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("10.0.0.5"))}));
    QCOMPARE(f.peers.managerGroup, QStringLiteral("jidelna"));

    // Without a schedule file: an empty schedule and the SMTP defaults.
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    auto c = d.client();
    auto list = TGConfigurationContainer::Create();
    c->saveSheduledTaskListToCCF(list.get());
    QCOMPARE(list->currentCount(), 0);
    auto smtp = TGConfigurationContainer::Create();
    c->saveSMTPSettingsToCCF(smtp.get());
    QCOMPARE(smtp->currentCount(), 0);
    c->disconnect();
    QCOMPARE(d.stop(), 0);
    // Starting, reading and stopping change nothing in the schedule, so no file may appear.
    QVERIFY(!QFileInfo::exists(d.scheduleFile()));
}

void TstServiceDaemon::startErrors_data()
{
    QTest::addColumn<bool>("damagedFile");
    QTest::newRow("damaged schedule file") << true;
    QTest::newRow("port taken") << false;
}

// Both failures must end the process with exit code 1 and one readable reason in the log, without
// a record of a successful start and without touching the schedule file.
void TstServiceDaemon::startErrors()
{
    QFETCH(bool, damagedFile);
    TServiceDaemon d;
    d.writeIni();
    // Declared outside the branch so that it keeps the port occupied until the end of the test.
    // Inside the else block it would be closed before the service tries to listen.
    QTcpServer taken;
    QByteArray before;
    if (damagedFile) {
        auto nsc = TGConfigurationContainer::Create();
        d.agentTask(QStringLiteral("A"), QStringLiteral("finish")).saveToCCF(nsc->setContext(QStringLiteral("000000"), true));
        before = nsc->saveToBytes();
        // Cuts off the last third, for example 90 bytes become 60, so the file begins as a real
        // schedule and ends too early. The shortened bytes stay in before for the comparison at
        // the end.
        before.chop(before.size() / 3);
        writeBytes(d.scheduleFile(), before);
    } else {
        QVERIFY(taken.listen(QHostAddress::LocalHost, d.port));
    }
    QVERIFY(!d.start());
    QCOMPARE(d.waitForExit(), 1);
    const auto records = d.logRecords();
    const TServiceLogRecord* error = findRecord(records, StartingError);
    QVERIFY(error);
    QCOMPARE(error->category, QStringLiteral("Scheduler Service"));
    QVERIFY(!error->comment.isEmpty());
    QVERIFY(!findRecord(records, Started));
    // A schedule that could not be read must be left as it was, not replaced by an empty one. With
    // the port taken there was no file, and the failed start must not create one.
    if (damagedFile)
        QCOMPARE(fileBytes(d.scheduleFile()), before);
    else
        QVERIFY(!QFileInfo::exists(d.scheduleFile()));
}

// SIGUSR1 pauses the service and SIGUSR2 continues it. A pause aborts a running task that allows
// it, and a task requested during the pause is held until the continue.
void TstServiceDaemon::pauseAbortsAndHolds()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    auto c = d.client();
    c->addScheduledTask(TServiceDaemon::taskNode(d.agentTask(QStringLiteral("A"), QStringLiteral("run"), schtNone,
                                                             QStringLiteral("-abortable")))
                            .get());
    c->addScheduledTask(TServiceDaemon::taskNode(d.agentTask(QStringLiteral("B"), QStringLiteral("finish"))).get());
    c->executeScheduledTask(QStringLiteral("A"));
    QVERIFY(WaitUntil([&] { return d.rec.starts(QStringLiteral("A")) == 1; }));
    // The agent's own record and the service's view are separate, so both are awaited before the
    // signal; otherwise the pause could arrive before the service counts the task as running.
    QVERIFY(WaitUntil([&] { return c->getIsRunningTask(); }));
    d.signal(SIGUSR1);
    QVERIFY(WaitUntil([&] { return d.rec.ends(QStringLiteral("A")) == 1; }));
    // An aborted run ends with result=2; a run that is released and ends normally gives result=0,
    // as in pauseWaitsForNonAbortable.
    QVERIFY(endLine(d.rec, QStringLiteral("A")).contains(QStringLiteral("result=2")));
    QVERIFY(WaitUntil([&] { return !c->getIsRunningTask(); }));
    QCOMPARE(c->getTasksExecutingSuspended(), true);
    // Nothing starts while paused.
    c->executeScheduledTask(QStringLiteral("B"));
    QVERIFY(WaitUntil([&] { return d.logCount(Suspended) == 1; }));
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 0);
    // Continue: the queued task starts.
    d.signal(SIGUSR2);
    QVERIFY(WaitUntil([&] { return d.rec.ends(QStringLiteral("B")) == 1; }));
    QCOMPARE(c->getTasksExecutingSuspended(), false);
    c->disconnect();
    QCOMPARE(d.stop(), 0);
    // A stays at one start: the continue runs the held task B but does not repeat the aborted one.
    QCOMPARE(d.rec.starts(QStringLiteral("A")), 1);
    QCOMPARE(d.rec.starts(QStringLiteral("B")), 1);
}

// The task is not marked abortable, so the pause has two separate moments. Execution is suspended
// at once, while the Suspended record is written only after the agent has ended.
void TstServiceDaemon::pauseWaitsForNonAbortable()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    auto c = d.client();
    c->addScheduledTask(TServiceDaemon::taskNode(d.agentTask(QStringLiteral("N"), QStringLiteral("run"))).get());
    c->executeScheduledTask(QStringLiteral("N"));
    QVERIFY(WaitUntil([&] { return d.rec.starts(QStringLiteral("N")) == 1; }));
    d.signal(SIGUSR1);
    // The pause is waiting for the agent, and the service still answers.
    QVERIFY(WaitUntil([&] { return c->getTasksExecutingSuspended(); }));
    QCOMPARE(c->getIsRunningTask(), true);
    auto list = TGConfigurationContainer::Create();
    c->saveSheduledTaskListToCCF(list.get());
    QCOMPARE(codesOf(list.get()), QStringList{"N"});
    QCOMPARE(d.rec.ends(QStringLiteral("N")), 0);
    // The agent in run mode goes on until the test releases it, so the checks above are made while
    // it is certainly still running.
    d.rec.release(QStringLiteral("N"));
    QVERIFY(WaitUntil([&] { return d.logCount(Suspended) == 1; }));
    QVERIFY(endLine(d.rec, QStringLiteral("N")).contains(QStringLiteral("result=0")));
    c->disconnect();
    QCOMPARE(d.stop(), 0);
}

// The clock stands at 9:00 and moves only when advance is called, so the times can be compared
// exactly.
void TstServiceDaemon::continueRestartsIntervals()
{
    // In process: after a continue an interval task waits a whole interval from then.
    QTemporaryDir dir;
    TManualClock clock(QDateTime(QDate(2026, 3, 2), QTime(9, 0)).toMSecsSinceEpoch());
    // Port 0 lets the system choose a free port, which is why serverPort is checked to be nonzero
    // after the start.
    writeBytes(dir.path() + QStringLiteral("/Refekta_Service.ini"), "[Setup]\nLogLevel=0\nPort=0\n");
    TRefektaServiceFiles files{dir.path(), dir.path(), QStringLiteral("Refekta_Service")};
    TRefektaService service(files);
    bool done = false;
    service.ServiceStart(done);
    QVERIFY(done);
    QVERIFY(service.serverPort() != 0);
    TScheduledTaskValues v;
    v.taskID = 110;
    v.code = QStringLiteral("I");
    v.schedulingType = schtInterval;
    // Times are fractions of a day, so 1.0 / 24 is one hour.
    v.exec_interval = 1.0 / 24;
    v.disabled = true; // tested here, never run
    service.scheduler->scheduleTask(v);
    // A raw pointer into the running scheduler. It is used only before ServiceStop, after which
    // service.scheduler is null.
    TScheduledTask* task = service.scheduler->internalScheduler()->findByCode(QStringLiteral("I"));
    const TDateTime loaded = task->lastExecutionDateTime();
    // Reset before each call, so that true left by the previous step cannot pass for success of
    // the next one.
    done = false;
    service.ServicePause(done);
    QVERIFY(done);
    QVERIFY(service.scheduler->TasksExecutingSuspended());
    // Half of the interval, 30 minutes. The continue then sets the last execution to 9:30, so the
    // next run falls at 10:30, not at 10:00 as it would from the start.
    clock.advance(30 * 60 * 1000);
    done = false;
    service.ServiceContinue(done);
    QVERIFY(done);
    QVERIFY(!service.scheduler->TasksExecutingSuspended());
    QCOMPARE(task->lastExecutionDateTime(), TSchedulerClock::now());
    QVERIFY(task->lastExecutionDateTime() > loaded);
    done = false;
    service.ServiceStop(done);
    QVERIFY(done);
    QVERIFY(!service.scheduler);
    QVERIFY(!service.srvModule);
}

void TstServiceDaemon::stateFolder()
{
    QTemporaryDir dir;
    writeBytes(dir.path() + QStringLiteral("/Refekta_Service.ini"), "[Setup]\nLogLevel=1\nPort=0\n");
    {
        // A missing state folder is made.
        TRefektaServiceFiles files{dir.path(), dir.path() + QStringLiteral("/var/state"), QStringLiteral("Refekta_Service")};
        TRefektaService service(files);
        bool done = false;
        service.ServiceStart(done);
        QVERIFY(done);
        service.ServiceStop(done);
        QVERIFY(QFileInfo(files.logFileName()).isFile());
    }
    // One that cannot be made fails the start.
    writeBytes(dir.path() + QStringLiteral("/file"), "x");
    TRefektaServiceFiles files{dir.path(), dir.path() + QStringLiteral("/file/state"), QStringLiteral("Refekta_Service")};
    TRefektaService service(files);
    bool started = false;
    QVERIFY_THROWS_EXCEPTION(Exception, service.ServiceStart(started));
    QVERIFY(!started);
    QVERIFY(!service.scheduler);
}

// A stop must let a running task finish. SIGTERM suspends execution first, and the process exits
// only after the agent has ended.
void TstServiceDaemon::stopWaitsForAgent()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    {
        auto c = d.client();
        c->addScheduledTask(TServiceDaemon::taskNode(d.agentTask(QStringLiteral("N"), QStringLiteral("run"))).get());
        c->executeScheduledTask(QStringLiteral("N"));
        QVERIFY(WaitUntil([&] { return d.rec.starts(QStringLiteral("N")) == 1; }));
        c->disconnect();
    }
    d.signal(SIGTERM);
    // The stop has begun (execution suspended) and waits for the agent; the
    // server still answers until then.
    {
        // This client connects after SIGTERM, so it shows that the server still accepts new
        // connections, not only that it serves old ones.
        auto c = d.client();
        QVERIFY(WaitUntil([&] { return c->getTasksExecutingSuspended(); }));
        QCOMPARE(c->getIsRunningTask(), true);
        c->disconnect();
    }
    // Here -1 means that the process had not exited within the wait. The short limit keeps the
    // test quick, as the wait is meant to run out.
    QCOMPARE(d.waitForExit(300), -1);
    QVERIFY(d.running());
    QCOMPARE(d.logCount(Stopped), 0);
    d.rec.release(QStringLiteral("N"));
    QCOMPARE(d.waitForExit(), 0);
    QCOMPARE(d.logCount(Stopped), 1);
    QCOMPARE(d.rec.ends(QStringLiteral("N")), 1);
}

void TstServiceDaemon::stopWhilePaused()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    d.signal(SIGUSR1);
    // Waits until the pause is complete, so that the stop meets a paused service and not one still
    // pausing.
    QVERIFY(WaitUntil([&] { return d.logCount(Suspended) == 1; }));
    {
        auto c = d.client();
        QCOMPARE(c->getTasksExecutingSuspended(), true);
        c->disconnect();
    }
    QCOMPARE(d.stop(), 0);
    QCOMPARE(d.logCount(Stopped), 1);
}

// A task of type schtImmediately is used up by its run. It must then vanish from the schedule
// file, or a restart would load it again.
void TstServiceDaemon::usedImmediateTaskSaved()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    auto c = d.client();
    c->addScheduledTask(TServiceDaemon::taskNode(d.agentTask(QStringLiteral("K"), QStringLiteral("finish"))).get());
    c->addScheduledTask(
        TServiceDaemon::taskNode(d.agentTask(QStringLiteral("IMM"), QStringLiteral("finish"), schtImmediately)).get());
    c->disconnect();
    QCOMPARE(codesOf(d.schedule().get()), (QStringList{"K", "IMM"}));
    // No further call: the removal reaches the file by itself.
    QVERIFY(WaitUntil([&] { return codesOf(d.schedule().get()) == QStringList{"K"}; }));
    // Shows that the task left the schedule after it had run, and was not merely dropped.
    QCOMPARE(d.rec.starts(QStringLiteral("IMM")), 1);
    QCOMPARE(d.stop(), 0);
}

// A child process inherits open descriptors and the signal mask unless they are cleared. The
// daemon has its sockets and log open and blocks the signals it waits for, so an agent started
// carelessly would keep the port open or not react to SIGTERM.
void TstServiceDaemon::agentInheritsNothing()
{
    TServiceDaemon d;
    d.writeIni();
    QVERIFY(d.start());
    auto c = d.client();
    c->addScheduledTask(TServiceDaemon::taskNode(d.agentTask(QStringLiteral("F"), QStringLiteral("finish"))).get());
    c->executeScheduledTask(QStringLiteral("F"));
    QVERIFY(WaitUntil([&] { return d.rec.ends(QStringLiteral("F")) == 1; }));
    const QString line = startLine(d.rec, QStringLiteral("F"));
    // The line must end right after blocked=, which means an empty list of blocked signals, and
    // the descriptors must be just standard input, output and error.
    QVERIFY2(line.endsWith(QStringLiteral(" fds=0,1,2 blocked=")), qPrintable(line));
    c->disconnect();
    QCOMPARE(d.stop(), 0);
}

void TstServiceDaemon::installAndUninstall()
{
    TServiceDaemon d;
    const QString units = d.dir.path() + QStringLiteral("/units");
    QDir().mkpath(units);
    const QString user = QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? "root" : qgetenv("USER"));
    QCOMPARE(d.runProgram({QStringLiteral("--install"), QStringLiteral("--user"), user, QStringLiteral("--unit-dir"),
                           units}),
             0);
    const QString unit = units + QStringLiteral("/RefektaService.service");
    // The whole unit is compared, as its settings belong together. Type=notify needs the READY=1
    // message, KillMode=mixed sends SIGTERM to the main process and not to its agents, and the one
    // hour limit gives a running task time to finish before systemd kills it. %S stands for
    // systemd's state folder, where StateDirectory creates RefektaService with mode 0700.
    const QString golden = QStringLiteral("[Unit]\n"
                                          "Description=REFEKTA Service\n"
                                          "After=network.target\n"
                                          "\n"
                                          "[Service]\n"
                                          "Type=notify\n"
                                          "NotifyAccess=main\n"
                                          "User=")
        + user
        + QStringLiteral("\n"
                         "ExecStart=\"")
        + d.programPath()
        + QStringLiteral("\" --foreground --state-dir %S/RefektaService\n"
                         "StateDirectory=RefektaService\n"
                         "StateDirectoryMode=0700\n"
                         "Restart=on-failure\n"
                         "KillMode=mixed\n"
                         "TimeoutStopSec=1h\n"
                         "\n"
                         "[Install]\n"
                         "WantedBy=multi-user.target\n");
    QCOMPARE(QString::fromUtf8(fileBytes(unit)), golden);

    // A user name that would change the unit is refused, and nothing is written.
    QCOMPARE(d.runProgram({QStringLiteral("--install"), QStringLiteral("--user"), QStringLiteral("x\nExecStartPre=/bin/sh"),
                           QStringLiteral("--unit-dir"), d.dir.path()}),
             1);
    // The refused install was pointed at the fixture's folder, not at units, where the unit of the
    // first install already lies.
    QVERIFY(!QFileInfo::exists(d.dir.path() + QStringLiteral("/RefektaService.service")));
    // Specifiers of a program path are escaped; a quote, which systemd refuses
    // in an executable however escaped, refuses the path.
    QCOMPARE(RefektaServiceUnitText(QStringLiteral("/opt/a%b c/Refekta_Service"), QStringLiteral("refekta"))
                 .section(QLatin1Char('\n'), 8, 8),
             QStringLiteral("ExecStart=\"/opt/a%%b c/Refekta_Service\" --foreground --state-dir "
                            "%S/RefektaService"));
    QVERIFY_THROWS_EXCEPTION(Exception,
        RefektaServiceUnitText(QStringLiteral("/opt/a%b \"c\"/Refekta_Service"), QStringLiteral("refekta")));

    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    // The tool is optional on the test machine; without it the other checks still run.
    if (analyze.isEmpty()) {
        qWarning("systemd-analyze is not installed: the unit is not verified");
    } else {
        QProcess p;
        // The tool's error text is merged into its output, so a failure shows it in the message.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(analyze, {QStringLiteral("verify"), unit});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
    }

    QCOMPARE(d.runProgram({QStringLiteral("--uninstall"), QStringLiteral("--unit-dir"), units}), 0);
    QVERIFY(!QFileInfo::exists(unit));
    // The second uninstall finds no unit and returns 1, while an unknown option gives 2, so a
    // caller can tell a failed action from a wrong command line.
    QCOMPARE(d.runProgram({QStringLiteral("--uninstall"), QStringLiteral("--unit-dir"), units}), 1);
    QCOMPARE(d.runProgram({QStringLiteral("--nonsense")}), 2);
}

// Calls the program's main function inside the test process, so that the fake event log can be
// passed in. The schedule file cannot be loaded, so the run has to end with 1 and exactly one text
// in the log.
void TstServiceDaemon::eventLogOnError()
{
    QTemporaryDir dir;
    const TRefektaServiceFiles files = TRefektaServiceFiles::forProgram(dir.path());
    // The length is given because the literal contains a zero byte, at which QByteArray would
    // otherwise stop.
    writeBytes(files.scheduleFileName(), QByteArray("\x02\x00\x01\x08\x02\x05", 6));
    FakeEventLog log;
    const int rc = RefektaServiceMain(
        {QStringLiteral("Refekta_Service"), QStringLiteral("--foreground"), QStringLiteral("--state-dir"), dir.path()},
        log);
    QCOMPARE(rc, 1);
    QCOMPARE(log.texts.size(), 1);
    QVERIFY2(log.texts.at(0).startsWith(QStringLiteral("REFEKTA Service error!\r")), qPrintable(log.texts.at(0)));
    // The text must be longer than its heading, so the reason of the error follows it.
    QVERIFY(log.texts.at(0).size() > QStringLiteral("REFEKTA Service error!\r").size());
    // The signals the daemon waits for are no longer blocked afterwards.
    sigset_t now;
    // With a null set the call changes nothing and only reads the current mask of this thread. A
    // mask left behind by the service would stay in force for the rest of the test process.
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    QCOMPARE(sigismember(&now, SIGTERM), 0);
    QCOMPARE(sigismember(&now, SIGUSR1), 0);
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstServiceDaemon)
#include "tst_service_daemon.moc"
