/*
 * Runs short scripts against real counterparts: child processes, an SMTP sink, a small HTTP server
 * and a replaced printer list. A script's outcome comes back as one string, its printed values or
 * the text of the exception that ended it, and the tests compare that string and then look at what
 * the counterpart saw. The functions must be in the global unit before the first script runs, so
 * they are registered once for all tests. Files live in a temporary directory that is new for each
 * test, which scripts reach through the placeholder $D.
 */
#include "platform/os/ChildProcess.h"
#include "platform/os/SmtpMail.h"
#include "platform/os/testsupport/SmtpSink.h"
#include "platform/report/ui/ReportPrinters.h"
#include "platform/script/tests/ScriptRunner.h"
#include "scripting/ScriptManager.h"
#include "scripting/functions/FunctionModules.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kWait = 8000;

// An HTTP server on 127.0.0.1 answering each path with a fixed reply, on a
// thread of its own: the script's thread blocks while it reads.
class HttpSink {
public:
    // A path without an entry in the map gets status 404 and the body "nenalezeno", so tests can
    // ask for an unknown path without preparing it.
    struct Reply {
        int status = 200;
        QByteArray body;
    };
    // No port is set in the address, so bind takes a free one and getsockname reads it back for
    // url(). The socket listens before the constructor returns, so a script may connect at once,
    // even if the thread has not reached accept4 yet.
    explicit HttpSink(QHash<QByteArray, Reply> replies) : m_replies(std::move(replies))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 8);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Started last, because run() reads the listening socket and the replies without a lock.
        // Neither changes while the thread runs.
        m_thread = std::thread([this] { run(); });
    }
    // The order matters: shutdown makes the blocked accept4 fail, which ends run(), and only then
    // can join return. The descriptor is closed after the join, so the thread never calls accept4
    // on a number that has been given to another file.
    ~HttpSink()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    // Returns a copy taken under the lock, as the server thread may be storing the next request.
    QByteArray lastRequest() const
    {
        std::lock_guard l(m_mutex);
        return m_lastRequest;
    }

private:
    // Serves one connection after another until accept4 fails. A second client waits in the listen
    // queue meanwhile.
    void run()
    {
        for (;;) {
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            QByteArray request;
            // TCP may deliver the request in pieces, so it is collected up to the blank line that
            // ends the headers. A request body is not waited for.
            while (!request.contains("\r\n\r\n")) {
                char chunk[2048];
                const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                request.append(chunk, n);
            }
            {
                std::lock_guard l(m_mutex);
                m_lastRequest = request;
            }
            // "GET /cz HTTP/1.1" split at the blanks has "/cz" at index 1. A connection closed
            // without a request gives an empty path, which is answered with 404 unless the map
            // holds it.
            const QByteArray path = request.split(' ').value(1);
            const Reply reply = m_replies.value(path, Reply { 404, "nenalezeno" });
            // The length is taken from the byte array, so a body with a zero byte inside is
            // announced and sent whole.
            const QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status)
                + (reply.status == 200 ? " OK" : " Not Found") + "\r\nContent-Type: text/plain\r\nContent-Length: "
                + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
            ::send(fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
            ::shutdown(fd, SHUT_WR);
            // Reads on until the client closes its side. Closing a socket with unread input can
            // make the kernel reset the connection, and the client could then lose the end of the
            // answer.
            char rest[256];
            while (::recv(fd, rest, sizeof rest, 0) > 0) {
            }
            ::close(fd);
        }
    }

    QHash<QByteArray, Reply> m_replies;
    int m_listen = -1;
    quint16 m_port = 0;
    // Guards m_lastRequest, which the server thread writes and the test reads. Mutable, so that
    // the const getter can lock it.
    mutable std::mutex m_mutex;
    QByteArray m_lastRequest;
    std::thread m_thread;
};

// The marker for a file that cannot be opened keeps it apart from an empty file in a failed
// comparison.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces an existing file. A failed check returns from this helper only, so the calling test
// runs on, already marked as failed.
void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    // Closed before the file can be run: the bytes are flushed, and Linux refuses to execute a
    // file that is still open for writing.
    f.close();
    if (executable)
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Lets the kernel pick a free port and gives it back at once. Nobody listens there afterwards, so
// a connection to it is refused.
quint16 closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

} // namespace

class TestScriptSystem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void registration();
    void runProcessBlanksAndMissingProgram();
    void runProcessArguments();
    void runProcessWithoutWaiting();
    void mailWithoutUser();
    void mailWithUserOnLoopback();
    void mailAttachmentsAndRecipients();
    void mailSubjectAddsNoHeader();
    void mailMissingAttachment();
    void tlsRule_data();
    void tlsRule();
    void inetFile();
    void inetFileCannotOpen_data();
    void inetFileCannotOpen();
    void inetFileRunsNoWindowEvent();
    void abortAndErrorMessage();
    void printers();
    void directoryObjects();
    void smallFunctions();

private:
    // The placeholder is replaced in the whole source, inside string literals too, before the
    // script is compiled. Each call has a runner of its own, so no script variable is carried into
    // the next call.
    QString run(QString source)
    {
        ScriptRunner r;
        source.replace(QLatin1String("$D"), m_dir->path());
        return r.run(source);
    }
    QString path(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }

    // Replacing the pointer destroys the previous QTemporaryDir, which deletes its directory with
    // the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestScriptSystem::initTestCase()
{
    registerScriptFunctionModules(TfsScript::GlobalUnit());
}

// Qt Test calls this before each test function and each data row, so a file left by one cannot
// satisfy a check in the next.
void TestScriptSystem::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Pins what a script author sees: the order of the functions in their category, their signatures
// with default values, and their descriptions. The misspelt parameter name is part of the pinned
// text.
void TestScriptSystem::registration()
{
    QStringList names;
    // A name registered twice would overwrite its entry here, but the list of names would hold it
    // twice and fail the comparison.
    QHash<QString, TfsMethodInfo> byName;
    for (const TfsMethodInfo& m : TfsScript::GlobalUnit().Methods())
        if (m.Category == QLatin1String("G Utils")) {
            names.append(m.Name);
            byName.insert(m.Name, m);
        }
    // Unassigned and Abort replace the standard library's entries, which
    // keep their places in front of the module's own.
    QCOMPARE(names,
        QStringList({ "Unassigned", "Abort", "RunProcess", "Sleep", "ShowStringListViewer", "SendEMailMessage",
            "SysTempPath", "ReadInetFile", "RaiseErrorMessage", "GetPrinters", "ADsGetObject" }));
    QCOMPARE(byName.value("SendEMailMessage").Signature,
        QStringLiteral("procedure SendEMailMessage(messageText, subject, sender, recepients :string; "
                       "SMTPServer:string; SMTPPort:integer = 25; SMTPUser:string = ''; SMTPPasswd:string = ''; "
                       "Attachments:string = '')"));
    QCOMPARE(byName.value("SendEMailMessage").Description,
        QStringLiteral("Send e-mail message. It is possible to have more recepients separated by space or comma (,) "
                       "or semicolon (;)."));
    QCOMPARE(byName.value("Abort").Description,
        QStringLiteral("Raises a silent exception. Use Abort to escape from an execution path without reporting an "
                       "error."));
    QCOMPARE(byName.value("RaiseErrorMessage").Description,
        QStringLiteral("Raises error message exception, which is displayed without any additional text."));
    QCOMPARE(byName.value("ShowStringListViewer").Signature,
        QStringLiteral("procedure ShowStringListViewer(viewerCaption:string; contents:TStrings; showModal:boolean = "
                       "true)"));
    QCOMPARE(byName.value("GetPrinters").Description, QStringLiteral("Adds list of installed printers to printerList."));
}

// A command line that is empty or blank starts nothing and raises nothing, whether or not the
// script waits; reaching Print shows it.
void TestScriptSystem::runProcessBlanksAndMissingProgram()
{
    QCOMPARE(run("begin RunProcess('   ', True); RunProcess('', False); Print('ok'); end."), QStringLiteral("ok"));
    // The blanks around the command line are trimmed, the argument stays in the message, and the
    // system's error text follows after a carriage return.
    QCOMPARE(run("begin RunProcess('  $D/none/program a  ', True); end."),
        "EOSError: Create process error: " + path("none/program") + " a !\rNo such file or directory");
    // A name without a slash that is not found in PATH fails with the same message as a missing
    // full path.
    QCOMPARE(run("begin RunProcess('refekta-no-such-program', True); end."),
        QStringLiteral("EOSError: Create process error: refekta-no-such-program !\rNo such file or directory"));
}

// The helper writes each argument after the first on a line of its own, so the output file shows
// how the command line was split: quotes keep "a b" together, while the semicolon and $HOME arrive
// as plain text. As the script waits for the program, the file is complete when run() returns.
void TestScriptSystem::runProcessArguments()
{
    writeFile(path("args.sh"), "#!/bin/sh\nout=\"$1\"; shift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out\"\n",
        true);
    // "sh" is found in PATH; no shell reads the command line itself.
    QCOMPARE(run("begin RunProcess('sh \"$D/args.sh\" \"$D/out.txt\" \"a b\" c;d $HOME', True); end."), QString());
    QCOMPARE(readBytes(path("out.txt")), QByteArray("a b\nc;d\n$HOME\n"));
}

// The helper stores its process number and then blocks on the FIFO. Only this test writes to the
// FIFO, and only after the script has returned, so a RunProcess that waited would hang here.
void TestScriptSystem::runProcessWithoutWaiting()
{
    writeFile(path("hold.sh"), "#!/bin/sh\necho $$ > \"$1\"\nread x < \"$2\"\n", true);
    // The FIFO must exist before the helper starts, or its redirection would fail and it would end
    // at once.
    QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    QCOMPARE(run("begin RunProcess('$D/hold.sh $D/pid $D/fifo', False); Print('returned'); end."),
        QStringLiteral("returned"));
    // The helper still runs: it opens the FIFO only now that the test writes to it.
    const int fd = ::open(QFile::encodeName(path("fifo")).constData(), O_WRONLY | O_CLOEXEC);
    // Opening a FIFO for writing blocks until a reader has it open. The helper opens it after its
    // echo, so from here on the pid file is written.
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "x\n", 2), ssize_t(2));
    ::close(fd);
    // Has to come before the check with kill: a child that has ended but is not reaped still has
    // its process number, and signal 0 would succeed on it.
    JoinChildReapers();
    const pid_t pid = readBytes(path("pid")).trimmed().toInt();
    // A missing or unreadable pid file converts to 0, and kill with 0 would address the test's own
    // process group.
    QVERIFY(pid > 0);
    // Reaped: no zombie is left in the process table.
    QCOMPARE(::kill(pid, 0), -1);
    // ESRCH means that no such process exists. A process of another user would also give -1, but
    // with EPERM.
    QCOMPARE(errno, ESRCH);
}

// A user name of blanks counts as none: no AUTH command is sent although a password is given.
void TestScriptSystem::mailWithoutUser()
{
    TSmtpSink sink;
    QCOMPARE(run(QStringLiteral("begin SendEMailMessage('Text', 'Předmět', 'a@x.cz', 'b@x.cz', '127.0.0.1', %1, "
                                "'  ', 'heslo'); end.")
                     .arg(sink.port())),
        QString());
    // The sink's record is read only after a whole session has been seen.
    QVERIFY(sink.waitForSessions(1, kWait));
    const TSmtpSink::Session s = sink.sessions().first();
    QVERIFY(!s.authenticated);
    for (const QString& c : s.commands)
        QVERIFY2(!c.startsWith(QLatin1String("AUTH")), qPrintable(c));
    QCOMPARE(s.mailFrom, QStringLiteral("<a@x.cz>"));
    // The subject has letters outside ASCII, so it travels as an encoded word and is decoded
    // before the comparison. The plain sender address is compared as it stands.
    QCOMPARE(DecodeEncodedWord(MessageHeader(s.data, "Subject")), QStringLiteral("Předmět"));
    QCOMPARE(MessageHeader(s.data, "From"), QStringLiteral("a@x.cz"));
    QCOMPARE(MessageBody(s.data), QStringLiteral("Text"));
}

// With a user name the same call logs in. The server is on loopback, where the transport rule does
// not insist on TLS (see tlsRule_data).
void TestScriptSystem::mailWithUserOnLoopback()
{
    TSmtpSink sink;
    QCOMPARE(run(QStringLiteral("begin SendEMailMessage('Text', 's', 'a@x.cz', 'b@x.cz', '127.0.0.1', %1, 'uzivatel', "
                                "'heslo'); end.")
                     .arg(sink.port())),
        QString());
    QVERIFY(sink.waitForSessions(1, kWait));
    QVERIFY(sink.sessions().first().authenticated);
}

// Recipients may be separated by a blank or a semicolon, and the sender's own address is kept when
// it is also a recipient.
void TestScriptSystem::mailAttachmentsAndRecipients()
{
    writeFile(path("a.txt"), "prvni");
    writeFile(path("b.pdf"), "%PDF");
    TSmtpSink sink;
    // The attachment list has an empty item in the middle and one at the end; both are skipped,
    // which leaves two files.
    QCOMPARE(run(QStringLiteral("begin SendEMailMessage('Text', 's', 'a@x.cz', 'a@x.cz b@x.cz;c@x.cz', '127.0.0.1', "
                                "%1, '', '', '$D/a.txt;;$D/b.pdf;'); end.")
                     .arg(sink.port())),
        QString());
    QVERIFY(sink.waitForSessions(1, kWait));
    const TSmtpSink::Session s = sink.sessions().first();
    QCOMPARE(s.rcptTo, QStringList({ "<a@x.cz>", "<b@x.cz>", "<c@x.cz>" }));
    QVERIFY(MessageHeader(s.data, "Content-Type").startsWith(QLatin1String("multipart/mixed; boundary=")));
    // The attachment is named by its file name alone, without the directory it was read from.
    QCOMPARE(s.data.count("Content-Disposition: attachment; filename=\"a.txt\""), 1);
    QCOMPARE(s.data.count("Content-Disposition: attachment; filename=\"b.pdf\""), 1);
    QVERIFY(s.data.contains(QByteArray("prvni").toBase64()));
    QVERIFY(s.data.contains(QByteArray("%PDF").toBase64()));
}

void TestScriptSystem::mailSubjectAddsNoHeader()
{
    TSmtpSink sink;
    QCOMPARE(run(QStringLiteral("begin SendEMailMessage('Text', 'a' + #13#10 + 'Bcc: e@x.cz', 'a@x.cz', 'b@x.cz', "
                                "'127.0.0.1', %1); end.")
                     .arg(sink.port())),
        QString());
    QVERIFY(sink.waitForSessions(1, kWait));
    const QStringList headers = MessageHeaders(sink.sessions().first().data);
    // Date, Message-ID, From, Sender, To, Subject, MIME-Version, Content-Type, Content-Transfer-Encoding.
    QCOMPARE(headers.size(), 9);
    for (const QString& h : headers)
        QVERIFY2(!h.startsWith(QLatin1String("Bcc"), Qt::CaseInsensitive), qPrintable(h));
    // The envelope decides who gets the mail, so it is checked apart from the headers.
    QCOMPARE(sink.sessions().first().rcptTo, QStringList { "<b@x.cz>" });
}

// The attachment is opened before the server is contacted, so a missing file ends the call with no
// connection made and no part of a message sent.
void TestScriptSystem::mailMissingAttachment()
{
    TSmtpSink sink;
    const QString out = run(QStringLiteral("begin SendEMailMessage('Text', 's', 'a@x.cz', 'b@x.cz', '127.0.0.1', %1, "
                                           "'', '', '$D/none.pdf'); end.")
                                .arg(sink.port()));
    QCOMPARE(out,
        QStringLiteral("Exception: Chyba při odesílání zprávy!\rPřílohu \"%1\" nelze otevřít: No such file or directory")
            .arg(path("none.pdf")));
    QCOMPARE(sink.connections(), 0);
}

// TLS is demanded when a login would go to a remote server over a connection that starts in plain
// text. Without a login, or on loopback, it is optional.
void TestScriptSystem::tlsRule_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("requireTls");
    QTest::addColumn<bool>("login");
    QTest::newRow("remote, login") << "mail.x.cz" << 25 << "u" << "smtp://mail.x.cz:25" << true << true;
    QTest::newRow("remote, no user") << "mail.x.cz" << 25 << "" << "smtp://mail.x.cz:25" << false << false;
    QTest::newRow("remote, blank user") << "mail.x.cz" << 587 << "  " << "smtp://mail.x.cz:587" << false << false;
    // Port 465 selects the smtps scheme, where TLS starts with the connection, so no STARTTLS has
    // to be required.
    QTest::newRow("remote, implicit TLS") << "mail.x.cz" << 465 << "u" << "smtps://mail.x.cz:465" << false << true;
    QTest::newRow("loopback, login") << "127.0.0.1" << 25 << "u" << "smtp://127.0.0.1:25" << false << true;
    QTest::newRow("localhost, login") << "localhost" << 2525 << "u" << "smtp://localhost:2525" << false << true;
    // An IPv6 address is put in brackets, as its colons could not be told from the one before the
    // port.
    QTest::newRow("IPv6 loopback") << "::1" << 25 << "u" << "smtp://[::1]:25" << false << true;
}

// Checks the choice of transport by itself; no connection is made, so the remote host name is
// never looked up.
void TestScriptSystem::tlsRule()
{
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, url);
    QFETCH(bool, requireTls);
    QFETCH(bool, login);
    const TSMTPTransport t = ChooseSMTPTransport(TSMTPSettings { server, port, user, "p", "a@x.cz" });
    QCOMPARE(t.url, url);
    // TryTls: STARTTLS when the server offers it, plain otherwise.
    QCOMPARE(t.tls == TSMTPTransport::RequireTls, requireTls);
    QCOMPARE(t.login, login);
    QCOMPARE(t.implicitTls, port == 465);
}

void TestScriptSystem::inetFile()
{
    // Offsets 0 to 1024 hold 'a' and 1025 to 2999 hold 'b', with a zero byte at 100. The expected
    // text is 100 times 'a' and 3000 - 1025 = 1975 times 'b': the zero cuts off the rest of the
    // first 1025 bytes, and the text goes on after them.
    QByteArray zero(3000, 'a');
    for (int i = 1025; i < 3000; ++i)
        zero[i] = 'b';
    zero[100] = '\0';
    // The literal is split because a hex escape takes all hex digits that follow, and the 'a'
    // would be read as one of them. Byte E8 is č in Windows-1250, which is how the text is
    // decoded.
    HttpSink http({ { "/zero", { 200, zero } }, { "/cz", { 200, "\xE8" "aj" } } });
    const QString text = run("begin Print(ReadInetFile('" + http.url("/zero") + "')); end.");
    QCOMPARE(text, QString(100, 'a') + QString(1975, 'b'));
    // Checked before the next script, whose request would replace this one. The text includes the
    // end of the line, so nothing may follow the pinned value.
    QVERIFY(http.lastRequest().contains(
        "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1;WOW64; Trident/5.0)2011-10-16 20:21:07\r\n"));
    QCOMPARE(run("begin Print(ReadInetFile('" + http.url("/cz") + "')); end."), QStringLiteral("čaj"));
    // A 404 is no error to the script: it gets the body of the answer just as with status 200.
    QCOMPARE(run("begin Print(ReadInetFile('" + http.url("/none") + "')); end."), QStringLiteral("nenalezeno"));
}

// A refused connection, a scheme other than HTTP and a text that is no URL are all expected to
// give the same error with the address unchanged.
void TestScriptSystem::inetFileCannotOpen_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:%1/").arg(closedPort());
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/a.txt");
    QTest::newRow("no URL") << QStringLiteral("nothing");
}

void TestScriptSystem::inetFileCannotOpen()
{
    QFETCH(QString, url);
    QCOMPARE(run("begin Print(ReadInetFile('" + url + "')); end."), "EOSError: Cannot open URL " + url);
}

// A call is queued for the application before the script runs. If reading the address let window
// events through, the call would run in the middle of the script and set the flag.
void TestScriptSystem::inetFileRunsNoWindowEvent()
{
    HttpSink http({ { "/a", { 200, "a" } } });
    bool ran = false;
    QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
    QCOMPARE(run("begin Print(ReadInetFile('" + http.url("/a") + "')); end."), QStringLiteral("a"));
    QVERIFY(!ran);
    // Shows that the call was really waiting, without which the check above would prove nothing.
    // It also runs the lambda while the local flag it refers to still exists.
    QCoreApplication::processEvents();
    QVERIFY(ran);
}

// Runs through TScriptManager because the class of the exception matters here, and ScriptRunner
// turns exceptions into text.
void TestScriptSystem::abortAndErrorMessage()
{
    TScriptManager manager(nullptr, "TEST", "tester");
    // The silent abort keeps its class, which callers show nothing for.
    QVERIFY_THROWS_EXCEPTION(EAbort, manager.executeScript(QStringLiteral("begin Abort; RaiseErrorMessage('x'); end."), nullptr));
    // Caught by hand, since the message is compared as well as the class. The '|' stays in the
    // message as written.
    try {
        manager.executeScript(QStringLiteral("begin RaiseErrorMessage('Vlastní|text'); end."), nullptr);
        QFAIL("no exception");
    } catch (const TErrorMessageException& e) {
        QCOMPARE(e.Message(), QStringLiteral("Vlastní|text"));
    }
}

void TestScriptSystem::printers()
{
    // Replaces the machine's printers with two fixed ones, and the refresh makes the list take
    // them over before the script asks for it.
    FrxSetPrinterSource([] { return QList<TfrxPrinterEntry> { { "Tiskárna 1", {} }, { "PDF", {} } }; });
    TfrxPrinters::Instance().Refresh();
    // The item 'stará' is gone from the result: GetPrinters replaces the contents of the list.
    // CommaText puts quotes around the first name because of the blank in it.
    QCOMPARE(run("var l: TStringList; begin l := TStringList.Create; l.Add('stará'); GetPrinters(l); "
                 "Print(l.CommaText); l.Free; end."),
        QStringLiteral("\"Tiskárna 1\",PDF"));
    // The empty function takes the fixed source away again, so it does not reach the tests that
    // follow.
    FrxSetPrinterSource({});
}

void TestScriptSystem::directoryObjects()
{
    QCOMPARE(run("begin ADsGetObject('LDAP://cn=a,dc=example,dc=test'); end."),
        QStringLiteral("EOSError: Objekty adresářové služby zatím nejsou k dispozici."));
}

void TestScriptSystem::smallFunctions()
{
    // Kept as a local variable, because the script's variable v is read after the run.
    ScriptRunner r;
    QCOMPARE(r.run("var v: Variant; begin v := 1; v := Unassigned; Sleep(0); Print(SysTempPath); "
                   "ShowStringListViewer('Seznam', TStringList.Create, False); end."),
        QDir::tempPath() + "/");
    // The variable held the integer 1 before, so the type shows that the assignment of Unassigned
    // took effect.
    QCOMPARE(r.s.GetVariable("v").type, TfsVType::Unassigned);
    // The viewer was opened with showModal False, so the script ran on and the window is still
    // there. It is looked up by its caption and closed at the end.
    QWidget* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == QLatin1String("Seznam") && w->isVisible())
            viewer = w;
    QVERIFY(viewer);
    viewer->close();
}

QTEST_MAIN(TestScriptSystem)
#include "tst_script_system.moc"
