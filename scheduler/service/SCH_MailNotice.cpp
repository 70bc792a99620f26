#include "SCH_MailNotice.h"

#include "SchedulerErrorRecorder.h"

#include "foundation/ThreadedLogWriter.h"

#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <memory>

namespace {
bool hasControlCharacter(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

void checkAddress(const QString& address)
{
    if (hasControlCharacter(address))
        throw ESchedulerMailError(QStringLiteral("Adresa e-mailu obsahuje řídicí znak: ")
                                  + QString(address).replace(QLatin1Char('\r'), QStringLiteral("\\r"))
                                        .replace(QLatin1Char('\n'), QStringLiteral("\\n")));
}

// Every line end as CR LF, a lone CR and a lone LF included.
QByteArray withCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\r\n");
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

QByteArray rfc2822Date(const QDateTime& date)
{
    // English names whatever the locale, as the mail format wants them.
    const QLocale c = QLocale::c();
    const int offset = date.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return (c.toString(date, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            + QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0')))
        .toLatin1();
}

struct Upload {
    QByteArray data;
    qsizetype offset = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = size_t(upload->data.size() - upload->offset);
    const size_t n = std::min(room, left);
    memcpy(buffer, upload->data.constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

void initCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

bool IsLoopbackHost(const QString& host)
{
    const QString h = host.trimmed();
    if (h.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')) ? h.mid(1, h.size() - 2) : h))
        return false;
    return address.isLoopback();
}

TSMTPTransport ChooseSMTPTransport(const TSMTPSettings& smtp)
{
    TSMTPTransport t;
    t.login = !smtp.user.trimmed().isEmpty();
    t.implicitTls = smtp.port == 465;
    QString host = smtp.server.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    t.url = (t.implicitTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host + QLatin1Char(':')
        + QString::number(smtp.port);
    t.tls = t.login && !t.implicitTls && !IsLoopbackHost(smtp.server) ? TSMTPTransport::RequireTls
                                                                       : TSMTPTransport::TryTls;
    return t;
}

QStringList NoticeRecipients(const QString& recipients)
{
    QStringList out;
    for (const QString& part : recipients.split(QLatin1Char(','))) {
        const QString address = part.trimmed();
        if (address.isEmpty())
            continue;
        checkAddress(address);
        out.append(address);
    }
    if (out.isEmpty())
        throw ESchedulerMailError(QStringLiteral("Zpráva e-mailem nemá žádného příjemce."));
    return out;
}

QByteArray EncodeHeaderWord(const QString& text)
{
    return QByteArrayLiteral("=?utf-8?B?") + text.toUtf8().toBase64() + QByteArrayLiteral("?=");
}

QByteArray EncodeHeaderText(const QByteArray& name, const QString& text)
{
    // A line that holds encoded words is at most 76 characters long, so each
    // word takes only as many whole characters as fit its line; the words
    // are folded onto lines of their own, which readers join without a blank.
    constexpr int LineLength = 76;
    constexpr int Overhead = 12; // "=?utf-8?B?" and "?="
    QByteArray out = name + ':';
    if (text.isEmpty())
        return out;
    const QList<uint> characters = text.toUcs4();
    qsizetype i = 0;
    int used = int(out.size()) + 1; // the blank before the first word
    bool first = true;
    while (i < characters.size()) {
        const int room = (LineLength - used - Overhead) / 4 * 3; // bytes the base64 text can carry
        QByteArray bytes;
        while (i < characters.size()) {
            const QByteArray next = QString::fromUcs4(reinterpret_cast<const char32_t*>(&characters[i]), 1).toUtf8();
            if (!bytes.isEmpty() && bytes.size() + next.size() > room)
                break;
            bytes += next;
            ++i;
        }
        out += (first ? " " : "\r\n ") + QByteArrayLiteral("=?utf-8?B?") + bytes.toBase64()
            + QByteArrayLiteral("?=");
        first = false;
        used = 1;
    }
    return out;
}

QByteArray NoticeMessageId(const QString& sender)
{
    // The sender's domain names where the identifier comes from; a random
    // left part keeps it unique without any state.
    QString domain = sender.section(QLatin1Char('@'), -1).trimmed();
    domain.remove(QLatin1Char('>'));
    static const QRegularExpression atom(QStringLiteral("^[A-Za-z0-9.-]+$"));
    if (!sender.contains(QLatin1Char('@')) || !atom.match(domain).hasMatch())
        domain = QStringLiteral("localhost");
    return "<" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" + domain.toLatin1() + ">";
}

QByteArray BuildNoticeMessage(const TMailNotice& notice)
{
    checkAddress(notice.smtp.sender);
    const QStringList to = NoticeRecipients(notice.recipients);
    const QByteArray sender = notice.smtp.sender.toUtf8();
    QByteArray m;
    // A notice without its time is dated when it is written.
    m += "Date: " + rfc2822Date(notice.date.isValid() ? notice.date : QDateTime::currentDateTime()) + "\r\n";
    m += "Message-ID: " + NoticeMessageId(notice.smtp.sender) + "\r\n";
    m += "From: " + sender + "\r\n";
    m += "Sender: " + sender + "\r\n";
    m += "To: " + to.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    m += EncodeHeaderText("Subject", notice.subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=utf-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "\r\n";
    const QByteArray body = withCrLf(notice.body).toBase64();
    for (qsizetype i = 0; i < body.size(); i += 76)
        m += body.mid(i, 76) + "\r\n";
    return m;
}

void SendMailNotice(const TMailNotice& notice, int timeoutMs)
{
    if (notice.smtp.server.trimmed().isEmpty())
        throw ESchedulerMailError(QStringLiteral("Není zadán SMTP server."));
    Upload upload;
    upload.data = BuildNoticeMessage(notice);
    const QStringList to = NoticeRecipients(notice.recipients);
    const TSMTPTransport transport = ChooseSMTPTransport(notice.smtp);
    initCurl();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        throw ESchedulerMailError(QStringLiteral("libcurl"));
    const QByteArray url = transport.url.toUtf8();
    const QByteArray from = QByteArrayLiteral("<") + notice.smtp.sender.toUtf8() + QByteArrayLiteral(">");
    const QByteArray user = notice.smtp.user.toUtf8();
    const QByteArray password = notice.smtp.password.toUtf8();
    curl_slist* rcpt = nullptr;
    for (const QString& address : to)
        rcpt = curl_slist_append(rcpt, (QByteArrayLiteral("<") + address.toUtf8() + QByteArrayLiteral(">")).constData());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptGuard(rcpt, &curl_slist_free_all);
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     transport.tls == TSMTPTransport::RequireTls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    if (transport.login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    // The bound covers connecting and the whole exchange.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK)
        throw ESchedulerMailError(QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc)));
}

TMailNoticeSender::TMailNoticeSender(TAbstractThreadedLogWriter* logWriter)
    : m_logWriter(logWriter)
    , m_thread([this] { run(); })
{
}

TMailNoticeSender::~TMailNoticeSender()
{
    {
        std::lock_guard l(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TMailNoticeSender::queue(TMailNotice notice)
{
    {
        std::lock_guard l(m_mutex);
        m_queue.push_back(std::move(notice));
    }
    m_wake.notify_all();
}

void TMailNoticeSender::setTimeout(int ms)
{
    std::lock_guard l(m_mutex);
    m_timeoutMs = ms;
}

int TMailNoticeSender::timeout() const
{
    std::lock_guard l(m_mutex);
    return m_timeoutMs;
}

void TMailNoticeSender::run()
{
    for (;;) {
        TMailNotice notice;
        int timeoutMs;
        {
            std::unique_lock l(m_mutex);
            m_wake.wait(l, [this] { return m_stop || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            notice = std::move(m_queue.front());
            m_queue.pop_front();
            timeoutMs = m_timeoutMs;
        }
        try {
            SendMailNotice(notice, timeoutMs);
        } catch (const Exception& e) {
            if (m_logWriter)
                m_logWriter->addLogRecord(QStringLiteral("Chyba při odesílání zprávy e-mailem!"), SchedulerCategory,
                                          e.Message());
        }
    }
}
