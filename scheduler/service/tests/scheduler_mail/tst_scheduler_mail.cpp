/*
 * Runs scheduled tasks with a fake agent against a local SMTP sink and checks which notices go
 * out, what they contain and what is left in the log when sending fails. A typical case points the
 * scheduler's settings at a sink with useSink, builds a task with mailTask, starts it by hand and
 * waits until the sink or the log shows the outcome. The settings have to be loaded before the
 * task runs, since the notice follows from the run. Some cases leave that path and call the
 * message, recipient and transport functions directly, with no agent involved.
 */
#include "scheduler/testsupport/SchedulerTestFixture.h"
#include "platform/os/testsupport/SmtpSink.h"

#include "scheduler/model/SchedulerDefaults.h"
#include "scheduler/service/SCH_InternalScheduler.h"
#include "scheduler/service/SCH_MailNotice.h"
#include "scheduler/service/SCH_PendingTaskQueue.h"

#include "foundation/ConfigurationContainer.h"

#include <QtTest>

namespace {
// Upper limit in milliseconds for each timed wait. The waits end as soon as their condition holds,
// so a large value costs time only when a case fails.
constexpr int Timeout = 20000;
}

class TstSchedulerMail : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void notices_data();
    void notices();
    void messageFields();
    void authOnlyWithUser();
    void emptyServerLeavesRecord();
    void silentServerHoldsNothing();
    void silentServerTimesOut();
    void tlsRule_data();
    void tlsRule();
    void headerInjection();
    void loneCrBecomesCrLf();
    void settingsContainer();

private:
    void useSink(const TSmtpSink& sink, const QString& user = QString());
    // The two default recipients let a case tell one message with two RCPT TO lines from two
    // messages.
    TScheduledTaskValues mailTask(const QString& code, int result, TTSEMailMessagetype type,
                                  const QString& recipients = QStringLiteral("a@test.cz, b@test.cz"));
    // Counts records by their exact description, so a change of that text in the service has to be
    // made here as well. Cases that expect delivery compare it with 0, the failure cases with 1.
    int failures() const { return m_log->count(QStringLiteral("Chyba při odesílání zprávy e-mailem!")); }

    // Owns the records, the log and the scheduler. The raw pointers below are borrowed from it,
    // are set again by init() for every case and must not be used once cleanup() has reset the
    // bed.
    std::unique_ptr<TSchedulerTestBed> m_bed;
    TAgentRecords* m_rec = nullptr;
    TMemoryLogWriter* m_log = nullptr;
    TTasksScheduler* m_scheduler = nullptr;
};

void TstSchedulerMail::init()
{
    m_bed = std::make_unique<TSchedulerTestBed>();
    m_rec = &m_bed->rec;
    m_log = &m_bed->log;
    m_scheduler = m_bed->scheduler.get();
    // Short pauses of the queue and the schedule: the cases wait for what a
    // pass does, never for the absence of a start.
    m_scheduler->pendingTaskQueue()->setIntervals(10, 10);
    m_scheduler->internalScheduler()->setTickInterval(20);
    m_scheduler->addTask(110, QString(), QString(), QStringLiteral("Provedení agenta"), QString(), QString(), QString(), false);
}

// Lets the agents end before the bed is destroyed. Tag R matters most: silentServerHoldsNothing
// starts it in "run" mode and does not release it itself.
void TstSchedulerMail::cleanup()
{
    for (const char* tag : {"K1", "K2", "R"})
        m_rec->release(QString::fromLatin1(tag));
    m_bed.reset();
}

// Replaces the scheduler's SMTP settings by way of a configuration container, the same path a
// stored configuration takes. The port comes from the sink, so a case that creates another sink
// has to call this again before the next run.
void TstSchedulerMail::useSink(const TSmtpSink& sink, const QString& user)
{
    auto c = TGConfigurationContainer::Create();
    c->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("127.0.0.1"), true);
    c->currentSetInteger(QStringLiteral("SMTP_Port"), sink.port(), true);
    c->currentSetString(QStringLiteral("SMTP_Sender"), QStringLiteral("planovac@test.cz"), true);
    // Without a user neither login key is written, so the container then looks like a
    // configuration that has no login at all. authOnlyWithUser relies on that difference.
    if (!user.isEmpty()) {
        c->currentSetString(QStringLiteral("SMTP_User"), user, true);
        c->currentSetString(QStringLiteral("SMTP_Password"), QStringLiteral("heslo"), true);
    }
    m_scheduler->loadSMTPSettingsFromCCF(c.get());
}

// Builds a task whose agent finishes at once and reports the wanted result: with code K1 and
// result 2 the agent receives "-result:2" and writes its records under the tag K1. The type
// decides whether that result leads to a notice.
TScheduledTaskValues TstSchedulerMail::mailTask(const QString& code, int result, TTSEMailMessagetype type,
                                                const QString& recipients)
{
    // Task 110 runs the fake agent named by the first word.
    TScheduledTaskValues v = FakeTask(code, QStringLiteral("scheduler_test_agent ")
                                                + m_rec->parameters(code, QStringLiteral("finish"),
                                                                    QStringLiteral("-result:%1").arg(result)));
    v.taskID = 110;
    v.EMailMessageType = type;
    v.EMailMessageRecepient = recipients;
    return v;
}

// The rows pin down the rule for sending. The error type sends only for a result other than 0, and
// 2 (aborted) counts as an error just like 1. The executed type sends in both cases, but its
// subject follows the result, so a failed run gets the error text. The none type sends nothing
// even for result 1.
void TstSchedulerMail::notices_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("subject"); // empty: nothing is sent
    QTest::newRow("error 1") << 1 << int(tsemtTaskError)
                             << QStringLiteral("Chyba při provedení úlohy \"K1 - Provedení agenta\"!");
    QTest::newRow("aborted 2") << 2 << int(tsemtTaskError)
                               << QStringLiteral("Chyba při provedení úlohy \"K1 - Provedení agenta\"!");
    QTest::newRow("error type, success") << 0 << int(tsemtTaskError) << QString();
    QTest::newRow("executed, success") << 0 << int(tsemtTaskExecuted)
                                       << QStringLiteral("Provedena úloha \"K1 - Provedení agenta\".");
    QTest::newRow("executed, error") << 1 << int(tsemtTaskExecuted)
                                     << QStringLiteral("Chyba při provedení úlohy \"K1 - Provedení agenta\"!");
    QTest::newRow("none") << 1 << int(tsemtNone) << QString();
}

// A notice that is not sent cannot be waited for, so a second task acts as a marker. K2 succeeds
// with the executed type and therefore sends in every row; once its message has arrived, K1's
// message would have arrived before it.
void TstSchedulerMail::notices()
{
    QFETCH(int, result);
    QFETCH(int, type);
    QFETCH(QString, subject);
    TSmtpSink sink;
    useSink(sink);
    m_scheduler->scheduleTask(mailTask(QStringLiteral("K1"), result, TTSEMailMessagetype(type)));
    // A second task, sent after the first, tells when the first one's notice is through.
    m_scheduler->scheduleTask(mailTask(QStringLiteral("K2"), 0, tsemtTaskExecuted));
    m_scheduler->executeScheduledTask(QStringLiteral("K1"));
    // K1 must be finished before K2 is started. Otherwise the two runs could overlap, and the
    // first session in the sink would not have to belong to K1.
    QTRY_VERIFY_WITH_TIMEOUT(!m_scheduler->internalScheduler()->findByCode(QStringLiteral("K1"))->isPending(), Timeout);
    m_scheduler->executeScheduledTask(QStringLiteral("K2"));
    // K2's message is in the count in every row. For "error type, success" the subject is empty
    // and 1 session is expected; for "error 1" there are 2, and the first one carries K1's
    // subject.
    const int expected = subject.isEmpty() ? 1 : 2;
    QTRY_COMPARE_WITH_TIMEOUT(sink.sessions().size(), expected, Timeout);
    if (!subject.isEmpty())
        QCOMPARE(DecodeEncodedWord(MessageHeader(sink.sessions().first().data, QStringLiteral("Subject"))), subject);
    QCOMPARE(failures(), 0);
}

// Checks one message field by field, both the SMTP envelope and the headers, then the subject of a
// task whose id is unknown to the catalogue.
void TstSchedulerMail::messageFields()
{
    TSmtpSink sink;
    useSink(sink);
    auto v = mailTask(QStringLiteral("K1"), 1, tsemtTaskError, QStringLiteral(" a@test.cz ,, b@test.cz"));
    // Switches from task 110 to the fake agent's own catalogue entry. The parameters are then
    // passed without the leading program name, and the subject shows that entry's title,
    // "Testovací agent", in place of "Provedení agenta".
    v.taskID = FakeAgentTaskID;
    v.parameters = m_rec->parameters(QStringLiteral("K1"), QStringLiteral("finish"), QStringLiteral("-result:1"));
    v.code = QStringLiteral("K1");
    m_scheduler->scheduleTask(v);
    m_scheduler->executeScheduledTask(QStringLiteral("K1"));
    QTRY_COMPARE_WITH_TIMEOUT(sink.sessions().size(), 1, Timeout);
    const TSmtpSink::Session s = sink.sessions().first();
    QCOMPARE(DecodeEncodedWord(MessageHeader(s.data, QStringLiteral("Subject"))),
             QStringLiteral("Chyba při provedení úlohy \"K1 - Testovací agent\"!"));
    QCOMPARE(MessageHeader(s.data, QStringLiteral("From")), QStringLiteral("planovac@test.cz"));
    QCOMPARE(MessageHeader(s.data, QStringLiteral("Sender")), QStringLiteral("planovac@test.cz"));
    QCOMPARE(MessageHeader(s.data, QStringLiteral("To")), QStringLiteral("a@test.cz, b@test.cz"));
    // MAIL FROM may carry parameters after the address, separated by a space. Only the part before
    // the first space is compared.
    QCOMPARE(s.mailFrom.section(QLatin1Char(' '), 0, 0), QStringLiteral("<planovac@test.cz>"));
    QCOMPARE(s.rcptTo, (QStringList{"<a@test.cz>", "<b@test.cz>"}));
    QCOMPARE(MessageHeader(s.data, QStringLiteral("Content-Type")), QStringLiteral("text/plain; charset=utf-8"));
    const QDateTime date = QDateTime::fromString(MessageHeader(s.data, QStringLiteral("Date")), Qt::RFC2822Date);
    QVERIFY(date.isValid());
    // The header has to be close to the present time, not equal to it, because the run and the
    // delivery take a while. Ten minutes leave room for a slow machine.
    QVERIFY(qAbs(date.secsTo(QDateTime::currentDateTime())) < 600);
    // The body: the final message, CR LF, the log.
    TAgentStatus* status = m_scheduler->internalScheduler()->findByCode(QStringLiteral("K1"))->status();
    QCOMPARE(MessageBody(s.data), QStringLiteral("Konec agenta 1\r\n") + status->getLogText());
    QVERIFY(MessageBody(s.data).contains(QStringLiteral("výsledek 1\r\n")));

    // An id the catalogue lacks gives the code alone (and its start fails).
    auto missing = mailTask(QStringLiteral("K2"), 0, tsemtTaskError);
    // The start fails whatever result the parameters ask for, so the error type sends a notice
    // although mailTask was given 0. With no catalogue title to add, the subject holds just "K2".
    missing.taskID = 999;
    m_scheduler->scheduleTask(missing);
    m_scheduler->executeScheduledTask(QStringLiteral("K2"));
    QTRY_COMPARE_WITH_TIMEOUT(sink.sessions().size(), 2, Timeout);
    QCOMPARE(DecodeEncodedWord(MessageHeader(sink.sessions().at(1).data, QStringLiteral("Subject"))),
             QStringLiteral("Chyba při provedení úlohy \"K2\"!"));
}

// Sends the same task twice, first without a user and then with one, and checks that the sink sees
// a login only the second time.
void TstSchedulerMail::authOnlyWithUser()
{
    {
        // The block ends the first sink's life before the second is created. The second starts
        // with no sessions, so the wait for one session below cannot be met by the first message.
        TSmtpSink sink;
        useSink(sink);
        m_scheduler->scheduleTask(mailTask(QStringLiteral("K1"), 0, tsemtTaskExecuted));
        m_scheduler->executeScheduledTask(QStringLiteral("K1"));
        QTRY_COMPARE_WITH_TIMEOUT(sink.sessions().size(), 1, Timeout);
        QVERIFY(!sink.sessions().first().authenticated);
    }
    TSmtpSink sink;
    useSink(sink, QStringLiteral("uzivatel"));
    m_scheduler->executeScheduledTask(QStringLiteral("K1"));
    QTRY_COMPARE_WITH_TIMEOUT(sink.sessions().size(), 1, Timeout);
    QVERIFY(sink.sessions().first().authenticated);
    QCOMPARE(failures(), 0);
}

// useSink is left out on purpose, so the queue still has the settings it was created with. The
// notice cannot be sent, and that has to show as exactly one log record in the scheduler's
// category.
void TstSchedulerMail::emptyServerLeavesRecord()
{
    m_scheduler->scheduleTask(mailTask(QStringLiteral("K1"), 1, tsemtTaskError));
    m_scheduler->executeScheduledTask(QStringLiteral("K1"));
    QTRY_COMPARE_WITH_TIMEOUT(failures(), 1, Timeout);
    for (const auto& r : m_log->records())
        if (r.description == QStringLiteral("Chyba při odesílání zprávy e-mailem!"))
            QCOMPARE(r.category, QStringLiteral("Plánovač"));
}

// A mail server that accepts the connection and then stays silent must not hold up the rest of the
// scheduler. The case starts another task and calls the facade while the notice is still waiting,
// then ends the connection and expects the failure to be recorded.
void TstSchedulerMail::silentServerHoldsNothing()
{
    TSmtpSink sink(true, true);
    useSink(sink);
    // Longer than the checks below take on a loaded machine; the sink hangs
    // up once they are done.
    m_scheduler->pendingTaskQueue()->setSMTPTimeout(60000);
    m_scheduler->scheduleTask(mailTask(QStringLiteral("K1"), 1, tsemtTaskError));
    auto r = FakeTask(QStringLiteral("R"), m_rec->parameters(QStringLiteral("R"), QStringLiteral("run")));
    m_scheduler->scheduleTask(r);
    m_scheduler->executeScheduledTask(QStringLiteral("K1"));
    QTRY_COMPARE_WITH_TIMEOUT(sink.connections(), 1, Timeout);
    // While the notice waits: another task starts, and a facade call returns.
    m_scheduler->executeScheduledTask(QStringLiteral("R"));
    QTRY_COMPARE_WITH_TIMEOUT(m_rec->starts(QStringLiteral("R")), 1, Timeout);
    // Shows that the notice is still waiting. Had it already failed, the start of R would say
    // nothing about the queue working beside a blocked notice. The same check after the facade
    // call covers the remaining steps.
    QCOMPARE(failures(), 0);
    auto c = TGConfigurationContainer::Create();
    m_scheduler->saveSheduledTaskStatusListToCCF(c.get());
    // The agent started meanwhile holds none of the notice's sockets.
    const auto records = m_rec->all();
    // The spaces around the list make the match exact: a line with "fds=0,1,2,7 " would fail. R
    // was started after the sink had counted the connection, so an inherited socket would show up
    // here as a further descriptor.
    for (const auto& rec : records)
        if (rec.tag == QStringLiteral("R") && rec.kind == QStringLiteral("start"))
            QVERIFY2(rec.line.contains(QStringLiteral(" fds=0,1,2 ")), qPrintable(rec.line));
    QCOMPARE(failures(), 0);
    // Ends the wait from the server's side. The limit set above is 60000 ms, so a record that
    // appears promptly after this call comes from the closed connection and not from the time
    // limit.
    sink.hangUp();
    QTRY_COMPARE_WITH_TIMEOUT(failures(), 1, Timeout);
}

// The counterpart without hangUp(): the sink keeps the connection open, so the failure record has
// to come from the 300 ms limit. The connection count confirms that the notice did reach the sink.
void TstSchedulerMail::silentServerTimesOut()
{
    TSmtpSink sink(true, true);
    useSink(sink);
    m_scheduler->pendingTaskQueue()->setSMTPTimeout(300);
    m_scheduler->scheduleTask(mailTask(QStringLiteral("K1"), 1, tsemtTaskError));
    m_scheduler->executeScheduledTask(QStringLiteral("K1"));
    QTRY_COMPARE_WITH_TIMEOUT(failures(), 1, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(sink.connections(), 1, Timeout);
}

// TLS is required when three things meet: there is a login, the server is not a loopback address,
// and the port is not 465. On port 465 the smtps scheme already encrypts from the first byte, so
// requireTls is false there although the login is sent.
void TstSchedulerMail::tlsRule_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("requireTls"); // a server offering no TLS then fails the notice
    QTest::addColumn<bool>("login");
    QTest::newRow("remote, login") << "mail.test.cz" << 25 << "u" << "smtp://mail.test.cz:25" << true << true;
    QTest::newRow("remote, login, 587") << "mail.test.cz" << 587 << "u" << "smtp://mail.test.cz:587" << true << true;
    QTest::newRow("remote, login, 465") << "mail.test.cz" << 465 << "u" << "smtps://mail.test.cz:465" << false << true;
    // A user made only of spaces counts as no user, so there is no login and no demand for TLS.
    QTest::newRow("remote, blank user") << "mail.test.cz" << 25 << "  " << "smtp://mail.test.cz:25" << false << false;
    QTest::newRow("remote, no login") << "mail.test.cz" << 25 << "" << "smtp://mail.test.cz:25" << false << false;
    QTest::newRow("127.0.0.1, login") << "127.0.0.1" << 2525 << "u" << "smtp://127.0.0.1:2525" << false << true;
    QTest::newRow("127.5.0.1, login") << "127.5.0.1" << 25 << "u" << "smtp://127.5.0.1:25" << false << true;
    QTest::newRow("localhost, login") << "localhost" << 25 << "u" << "smtp://localhost:25" << false << true;
    // An IPv6 address needs square brackets in the URL, otherwise its colons could not be told
    // from the one before the port.
    QTest::newRow("::1, login") << "::1" << 25 << "u" << "smtp://[::1]:25" << false << true;
    QTest::newRow("10.0.0.1, login") << "10.0.0.1" << 25 << "u" << "smtp://10.0.0.1:25" << true << true;
    QTest::newRow("loopback, no login") << "127.0.0.1" << 25 << "" << "smtp://127.0.0.1:25" << false << false;
}

// Calls the choice of transport directly, so names such as mail.test.cz are not contacted. Only
// RequireTls is told apart from the other values of tls; the rows do not say which of those
// applies.
void TstSchedulerMail::tlsRule()
{
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, url);
    QFETCH(bool, requireTls);
    QFETCH(bool, login);
    TSMTPSettings s{server, port, user, QStringLiteral("p"), QStringLiteral("x@test.cz")};
    const TSMTPTransport t = ChooseSMTPTransport(s);
    QCOMPARE(t.url, url);
    QCOMPARE(t.tls == TSMTPTransport::RequireTls, requireTls);
    QCOMPARE(t.login, login);
    QCOMPARE(t.implicitTls, port == 465);
}

// Line breaks in a task code, a recipient or a sender must not become lines of the message or SMTP
// commands. In the subject they travel inside the encoded text; in an address they make the whole
// notice fail.
void TstSchedulerMail::headerInjection()
{
    TSmtpSink sink;
    useSink(sink);
    auto v = mailTask(QStringLiteral("K1"), 1, tsemtTaskError);
    // The code is also the key under which the task is started, so the same string is passed to
    // executeScheduledTask below. The agent keeps the plain tag K1 for its records.
    v.code = QStringLiteral("K1\r\nBcc: evil@test.cz");
    v.parameters = QStringLiteral("scheduler_test_agent ")
        + m_rec->parameters(QStringLiteral("K1"), QStringLiteral("finish"), QStringLiteral("-result:1"));
    m_scheduler->scheduleTask(v);
    m_scheduler->executeScheduledTask(v.code);
    QTRY_COMPARE_WITH_TIMEOUT(sink.sessions().size(), 1, Timeout);
    const QByteArray data = sink.sessions().first().data;
    const QStringList headers = MessageHeaders(data);
    QCOMPARE(headers.size(), 9); // Date, Message-ID, From, Sender, To, Subject and three of MIME
    for (const QString& h : headers)
        QVERIFY2(!h.startsWith(QStringLiteral("Bcc"), Qt::CaseInsensitive), qPrintable(h));
    // Decoding gives the line break back unchanged. The code is therefore neither shortened nor
    // cleaned; it is encoded so that it stays within one header.
    QCOMPARE(DecodeEncodedWord(MessageHeader(data, QStringLiteral("Subject"))),
             QStringLiteral("Chyba při provedení úlohy \"K1\r\nBcc: evil@test.cz - Provedení agenta\"!"));
    QCOMPARE(sink.sessions().first().rcptTo.size(), 2);

    // A recipient holding CR LF: nothing is sent, the record stays.
    auto bad = mailTask(QStringLiteral("K2"), 1, tsemtTaskError, QStringLiteral("a@test.cz\r\nRCPT TO:<evil@test.cz>"));
    m_scheduler->scheduleTask(bad);
    m_scheduler->executeScheduledTask(QStringLiteral("K2"));
    QTRY_COMPARE_WITH_TIMEOUT(failures(), 1, Timeout);
    // Still the one connection from the first message, so the bad recipient was refused before the
    // server was contacted.
    QCOMPARE(sink.connections(), 1);
    QVERIFY_THROWS_EXCEPTION(ESchedulerMailError, NoticeRecipients(QStringLiteral(" , ")));
    TMailNotice n;
    // A trailing line feed is enough for the sender to be refused. The recipient is valid here, so
    // the exception can be put down to the sender.
    n.smtp.sender = QStringLiteral("x@test.cz\n");
    n.recipients = QStringLiteral("a@test.cz");
    QVERIFY_THROWS_EXCEPTION(ESchedulerMailError, BuildNoticeMessage(n));
}

void TstSchedulerMail::loneCrBecomesCrLf()
{
    TMailNotice n;
    n.smtp.sender = QStringLiteral("x@test.cz");
    n.recipients = QStringLiteral("a@test.cz");
    n.subject = QStringLiteral("s");
    // One sample of each line ending: a lone CR, a lone LF and a CR LF pair. Each has to come out
    // as a single CR LF, so the pair that is already right must not be doubled into "\r\r\n" or
    // two breaks.
    n.body = QStringLiteral("první\rdruhý\ntřetí\r\nčtvrtý");
    n.date = QDateTime::currentDateTime();
    const QByteArray m = BuildNoticeMessage(n);
    QCOMPARE(MessageBody(m), QStringLiteral("první\r\ndruhý\r\ntřetí\r\nčtvrtý"));
    // Every line of the message ends with CR LF.
    QVERIFY(!m.contains(QByteArray("\r\r")));
    for (qsizetype i = 0; i < m.size(); ++i)
        if (m.at(i) == '\n')
            QCOMPARE(m.at(i - 1), '\r');
}

// Follows the settings through saving and loading. Values equal to the defaults are left out on
// saving, and keys missing on loading fall back to the defaults, so an untouched queue writes an
// empty container.
void TstSchedulerMail::settingsContainer()
{
    auto c = TGConfigurationContainer::Create();
    m_scheduler->saveSMTPSettingsToCCF(c.get());
    QCOMPARE(c->currentGetCountOfElements(), 0); // a fresh queue writes no "SMTP_Sender"
    QCOMPARE(m_scheduler->pendingTaskQueue()->smtpSettings().sender, DefaultSMTPSender);
    QCOMPARE(m_scheduler->pendingTaskQueue()->smtpSettings().port, 25);

    auto in = TGConfigurationContainer::Create();
    in->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("mail"), true);
    in->currentSetInteger(QStringLiteral("SMTP_Port"), 25, true);
    in->currentSetString(QStringLiteral("SMTP_User"), QStringLiteral("u"), true);
    // Clears the flag first, so that the check after the load shows that loading the settings is
    // what marks the scheduling as modified.
    m_scheduler->resetSchedulingModifiedStatus();
    m_scheduler->loadSMTPSettingsFromCCF(in.get());
    QVERIFY(m_scheduler->SchedulingModified());
    const TSMTPSettings s = m_scheduler->pendingTaskQueue()->smtpSettings();
    QCOMPARE(s.server, QStringLiteral("mail"));
    QCOMPARE(s.password, QString());
    QCOMPARE(s.sender, DefaultSMTPSender);
    auto out = TGConfigurationContainer::Create();
    m_scheduler->saveSMTPSettingsToCCF(out.get());
    // The port was loaded as 25, which is the default, so it is absent from the expected output.
    // The sender is absent for the same reason, and the password because it is empty.
    auto expected = TGConfigurationContainer::Create();
    expected->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("mail"), true);
    expected->currentSetString(QStringLiteral("SMTP_User"), QStringLiteral("u"), true);
    QVERIFY(out->currentIsEqual(expected.get()));
    // A fresh queue sends from the built-in sender.
    TSmtpSink sink;
    auto local = TGConfigurationContainer::Create();
    local->currentSetString(QStringLiteral("SMTP_Server"), QStringLiteral("127.0.0.1"), true);
    local->currentSetInteger(QStringLiteral("SMTP_Port"), sink.port(), true);
    m_scheduler->loadSMTPSettingsFromCCF(local.get());
    m_scheduler->scheduleTask(mailTask(QStringLiteral("K1"), 0, tsemtTaskExecuted));
    m_scheduler->executeScheduledTask(QStringLiteral("K1"));
    QTRY_COMPARE_WITH_TIMEOUT(sink.sessions().size(), 1, Timeout);
    QCOMPARE(MessageHeader(sink.sessions().first().data, QStringLiteral("From")), DefaultSMTPSender);
}

QTEST_GUILESS_MAIN(TstSchedulerMail)
#include "tst_scheduler_mail.moc"
