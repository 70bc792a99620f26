/*
 * Gives scripts access to the system around the program: starting processes, pausing, sending
 * mail, fetching a URL, listing printers and raising errors. The constructor registers the
 * declarations from the table, and callMethod picks a branch by name and either does the work in
 * place or hands it to a helper. Failures leave as C++ exceptions. Pauses, the wait for a process
 * and the URL reader block the calling thread until they finish. ReadInetBytes and InetBodyText
 * can also be called from outside the module; readInetFile joins the two for scripts.
 */
#include "scripting/functions/fs_GUtilsRTTI.h"

#include "foundation/AgentStatus.h"
#include "foundation/GSysUtil.h"
#include "foundation/ui/GMessags.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/SmtpMail.h"
#include "platform/os/Translation.h"
#include "platform/report/ui/ReportPrinters.h"
#include "scripting/functions/fs_ModuleArgs.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QThread>
#include <QUrl>

#include <chrono>
#include <memory>
#include <thread>

namespace {

const struct {
    const char16_t* signature;
    const char16_t* description;
} kFunctions[] = {
    { u"procedure RunProcess(commandLine:string; waitToExit:boolean)", u"Run external program." },
    { u"function Unassigned:Variant", u"Empty variant." },
    { u"procedure Sleep(milliseconds:integer)", u"Sleep milliseconds." },
    { u"procedure ShowStringListViewer(viewerCaption:string; contents:TStrings; showModal:boolean = true)",
        u"Show string list in window." },
    { u"procedure SendEMailMessage(messageText, subject, sender, recepients :string; SMTPServer:string; "
      u"SMTPPort:integer = 25; SMTPUser:string = ''; SMTPPasswd:string = ''; Attachments:string = '')",
        u"Send e-mail message. It is possible to have more recepients separated by space or comma (,) or "
        u"semicolon (;)." },
    { u"procedure Abort",
        u"Raises a silent exception. Use Abort to escape from an execution path without reporting an error." },
    { u"function SysTempPath: String", u"Returns system temp directory path." },
    { u"function ReadInetFile(url:String):String", u"Reads internet file from given URL." },
    { u"procedure RaiseErrorMessage(errMsg:String)",
        u"Raises error message exception, which is displayed without any additional text." },
    { u"procedure GetPrinters(printerList:TStrings)", u"Adds list of installed printers to printerList." },
    { u"function ADsGetObject(path:String):Variant", u"Returns ADSI object from given path." },
};

constexpr int kSmtpTimeoutMs = 20000;
constexpr int kStartPauseMs = 100;
constexpr qsizetype kInetChunk = 1025;
// What the reader says it is; servers that sniff agents keep answering as before.
const char kInetAgent[] = "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1;WOW64; Trident/5.0)2011-10-16 20:21:07";

// The proxy the system's settings name for each request (the environment's
// http_proxy and its kind here), without changing the process-wide choice.
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return systemProxyForQuery(query);
    }
};

// A blank command line does nothing, while one that cannot be started throws EOSError with the
// command and the error text. The exit code is not passed on to the script, whether it waits or
// not.
void runProcess(const QString& given, bool waitToExit)
{
    const QString commandLine = given.trimmed();
    if (commandLine.isEmpty())
        return;
    // Started from an argument list, as the agents split their parameters:
    // no shell sees the text.
    const QStringList words = SplitAgentParameters(commandLine);
    auto child = std::make_unique<TChildProcess>();
    child->setPathLookup(true);
    QString error;
    // The check for an empty list has to come first, because first() must not be called on one.
    // The words after the first become the arguments.
    if (words.isEmpty() || !child->start(words.first(), words.mid(1), false, error))
        throw EOSError(QStringLiteral("Create process error: ") + commandLine + QStringLiteral(" !\r") + error);
    if (waitToExit) {
        child->exitCode(true);
        return;
    }
    // Without waiting, the child gets 100 ms and is then asked once whether it still runs. If it
    // does, ownership moves to ReapWhenEnded, since the local pointer would otherwise destroy the
    // object on return. If it has already ended, that destruction is all that remains.
    std::this_thread::sleep_for(std::chrono::milliseconds(kStartPauseMs));
    if (child->exitCode(false) == TChildProcess::StillActive)
        ReapWhenEnded(std::move(child));
}

// Parts are trimmed and blank ones dropped: "a.txt; ;b.txt" splits into three parts and gives two
// names. A file name that itself contains a semicolon cannot be passed this way.
QStringList attachmentsOf(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(';')))
        if (!part.trimmed().isEmpty())
            out.append(part.trimmed());
    return out;
}

void sendEMail(TfsMethodHelper& h)
{
    using namespace fsargs;
    TMailMessage m;
    m.body = str(h, 0);
    m.subject = str(h, 1);
    m.smtp.sender = str(h, 2);
    m.recipients = SplitMailAddresses(str(h, 3), QStringLiteral(" ,;"));
    m.smtp.server = str(h, 4);
    m.smtp.port = int32(h, 5);
    // A login only with a user: a password alone logs in nobody.
    if (!str(h, 6).trimmed().isEmpty()) {
        m.smtp.user = str(h, 6);
        m.smtp.password = str(h, 7);
    }
    m.attachments = attachmentsOf(str(h, 8));
    QString error;
    if (!SendMail(m, kSmtpTimeoutMs, error))
        throw Exception(_(QStringLiteral("Chyba při odesílání zprávy!")) + QLatin1Char('\r') + error);
}

QString readInetFile(const QString& url)
{
    QByteArray body;
    if (!ReadInetBytes(url, body))
        throw EOSError(QStringLiteral("Cannot open URL %1").arg(url));
    return InetBodyText(body);
}

} // namespace

// The body is assigned only when the server answered, so on false the caller's array is left as it
// was.
bool ReadInetBytes(const QString& url, QByteArray& body)
{
    const QUrl target(url);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    bool opened = false;
    // The network manager lives and dies on its own thread; this thread only
    // waits, so no window event runs meanwhile, as a blocking read behaves.
    std::unique_ptr<QThread> reader(QThread::create([&] {
        QNetworkAccessManager manager;
        // The manager takes ownership of the factory, so nothing here deletes it.
        manager.setProxyFactory(new SystemProxyFactory);
        QNetworkRequest request(target);
        request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kInetAgent));
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        // Redirects are followed, except those that would step down from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop ends only on the finished signal, so it is not entered for a reply that is
        // already finished and may not signal again.
        if (!reply->isFinished())
            loop.exec();
        // A status means the server answered: its body is the content, also for an error status.
        opened = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        if (opened)
            body = reply->readAll();
    }));
    reader->start();
    // The lambda works on references to this function's locals and to the caller's body, so the
    // function must not go on before the thread has ended. The wait also makes the value written
    // to opened visible here, and a QThread must not be destroyed while it is running.
    reader->wait();
    return opened;
}

// A zero byte cuts only the rest of its own chunk, not the rest of the body. With 2000 bytes and a
// zero at offset 100, the first chunk (0 to 1024) gives 100 bytes and the second (1025 to 1999)
// gives all 975, so 1075 bytes are decoded.
QString InetBodyText(const QByteArray& body)
{
    QByteArray text;
    text.reserve(body.size());
    for (qsizetype at = 0; at < body.size(); at += kInetChunk) {
        const QByteArray chunk = body.mid(at, kInetChunk);
        const qsizetype zero = chunk.indexOf('\0');
        text += zero < 0 ? chunk : chunk.left(zero);
    }
    // Code page 1250 has one byte per character, so the cuts above cannot split a character.
    return FromCP1250(text);
}

TGUtilsRTTIModule::TGUtilsRTTIModule(TfsScript& AScript)
    : TfsRTTIModule(AScript)
{
    const QString category = _(QStringLiteral("G Utils"));
    for (const auto& f : kFunctions)
        AddMethod(QString::fromUtf16(f.signature), category, _(QString::fromUtf16(f.description)));
}

TfsVariant TGUtilsRTTIModule::callMethod(const QString& M, TfsMethodHelper& h)
{
    using namespace fsargs;
    // Procedures return this Null. Unassigned replaces it with a default-constructed variant,
    // which is a different value from Null.
    TfsVariant Result = TfsVariant::Null();
    if (sameName(M, "RunProcess"))
        runProcess(str(h, 0), boolean(h, 1));
    else if (sameName(M, "Unassigned"))
        Result = TfsVariant();
    else if (sameName(M, "Sleep")) {
        // Zero and negative values return at once. A positive one puts the calling thread to
        // sleep, and it handles no events meanwhile.
        const int ms = int32(h, 0);
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    } else if (sameName(M, "ShowStringListViewer"))
        ShowStringListViewer(str(h, 0), lines(h, 1).Items, boolean(h, 2));
    else if (sameName(M, "SendEMailMessage"))
        sendEMail(h);
    else if (sameName(M, "Abort"))
        Abort();
    else if (sameName(M, "SysTempPath"))
        Result = SysTempPath();
    else if (sameName(M, "ReadInetFile"))
        Result = readInetFile(str(h, 0));
    else if (sameName(M, "RaiseErrorMessage"))
        throw TErrorMessageException(str(h, 0));
    else if (sameName(M, "GetPrinters")) {
        // The lines are worked on as a pulled copy: lines() fetches them, GetPrinters changes
        // Items, and without the Push the script's own list would not get the result.
        TfsStrings& list = lines(h, 0);
        GetPrinters(list.Items);
        list.Push();
    } else if (sameName(M, "ADsGetObject"))
        // No directory binding exists in this build yet: saying so keeps a
        // script from taking an unbound object for a missing entry.
        throw EOSError(_(QStringLiteral("Objekty adresářové služby zatím nejsou k dispozici.")));
    return Result;
}
