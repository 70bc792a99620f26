/*
 * Builds a mail as MIME text in memory and sends it by SMTP through libcurl. SendMail leads: the
 * message is built first, with its addresses checked and attachments read before any connection is
 * made, then the URL and TLS demand are chosen from the settings, and curl draws the finished
 * bytes through a read callback. Failures come back as false with a text in the error argument.
 * Sender and recipients go into the headers as they are, so control characters in them are
 * refused; the subject is encoded instead.
 */
#include "platform/os/SmtpMail.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

// A CR or LF matters most here: inside an address it would end the header line and begin another.
bool hasControlCharacter(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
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
            // The LF of a pair is skipped, so CR LF stays one line end and does not become two.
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
    // The sign is written apart from the digits, hence the absolute value: an offset of -12600
    // seconds is 210 minutes and gives "-0330".
    const int minutes = std::abs(offset) / 60;
    return (c.toString(date, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            + QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0')))
        .toLatin1();
}

QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray text = bytes.toBase64();
    QByteArray out;
    // Two bytes of line end for each 76 characters is one for each 38; the last 2 cover a short
    // final line.
    out.reserve(text.size() + text.size() / 38 + 2);
    // MIME allows at most 76 characters on a base64 line. Empty input gives no line at all.
    for (qsizetype i = 0; i < text.size(); i += 76)
        out += text.mid(i, 76) + "\r\n";
    return out;
}

// A file name parameter: quoted when plain ASCII, else in the RFC 2231 form.
QByteArray fileNameParameter(const QByteArray& name, const QString& fileName)
{
    bool plain = true;
    // Quotes and backslashes would need escaping inside the quoted form, so they take the encoded
    // one too. "plán.pdf" becomes name*=utf-8''pl%C3%A1n.pdf.
    for (QChar c : fileName)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            plain = false;
    if (plain)
        return name + "=\"" + fileName.toLatin1() + "\"";
    return name + "*=utf-8''" + fileName.toUtf8().toPercentEncoding();
}

// The message and how far curl has read it; it must stay in place until the transfer ends.
struct Upload {
    QByteArray data;
    qsizetype offset = 0;
};

// Called by curl again and again, each time for at most size * count bytes. When nothing is left
// it returns 0, which curl takes as the end of the message.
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
    // The library's global setup must come before the first handle; threads that send at the same
    // time wait here until it is done.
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
    // The brackets of an IPv6 address such as "[::1]" are taken off for parsing. Other names are
    // not looked up, so a name that merely leads to this machine counts as remote.
    if (!address.setAddress(h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')) ? h.mid(1, h.size() - 2) : h))
        return false;
    return address.isLoopback();
}

TSMTPTransport ChooseSMTPTransport(const TSMTPSettings& smtp)
{
    TSMTPTransport t;
    t.login = !smtp.user.trimmed().isEmpty();
    // Port 465 speaks TLS from the first byte; on other ports the connection starts plain and may
    // be upgraded.
    t.implicitTls = smtp.port == 465;
    QString host = smtp.server.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    t.url = (t.implicitTls ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host + QLatin1Char(':')
        + QString::number(smtp.port);
    // Encryption is demanded just where a password would otherwise cross the network in the clear.
    // Without a login, or on the loopback, a server that offers no TLS is accepted.
    t.tls = t.login && !t.implicitTls && !IsLoopbackHost(smtp.server) ? TSMTPTransport::RequireTls
                                                                       : TSMTPTransport::TryTls;
    return t;
}

QStringList SplitMailAddresses(const QString& text, const QString& separators)
{
    QStringList out;
    QString current;
    auto flush = [&] {
        // Blank pieces are dropped, so doubled or trailing separators add no empty address.
        const QString address = current.trimmed();
        if (!address.isEmpty())
            out.append(address);
        current.clear();
    };
    for (QChar c : text) {
        if (separators.contains(c))
            flush();
        else
            current += c;
    }
    // The last address has no separator after it and is still waiting in current.
    flush();
    return out;
}

QString MailAddressError(const QString& address)
{
    if (!hasControlCharacter(address))
        return {};
    // Line ends are shown as the visible texts \r and \n, which keeps the error on one line.
    return QStringLiteral("Adresa e-mailu obsahuje řídicí znak: ")
        + QString(address).replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// Puts the whole text into a single encoded word, whatever its length; EncodeHeaderText is the one
// that splits and folds.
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
    // Splitting goes by code points, so a character outside the basic plane, two units in a
    // QString, is not torn between two words.
    const QList<uint> characters = text.toUcs4();
    qsizetype i = 0;
    int used = int(out.size()) + 1; // the blank before the first word
    bool first = true;
    while (i < characters.size()) {
        // Base64 turns 3 bytes into 4 characters. For "Subject" used is 9, so 55 characters
        // remain, 13 groups or 39 bytes; a folded line has used 1 and carries 15 groups or 45
        // bytes.
        const int room = (LineLength - used - Overhead) / 4 * 3; // bytes the base64 text can carry
        QByteArray bytes;
        while (i < characters.size()) {
            const QByteArray next = QString::fromUcs4(reinterpret_cast<const char32_t*>(&characters[i]), 1).toUtf8();
            // The first character is taken even when there is no room, as after a very long header
            // name; otherwise the loop would never advance.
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

QByteArray MailMessageId(const QString& sender)
{
    // The sender's domain names where the identifier comes from; a random
    // left part keeps it unique without any state.
    QString domain = sender.section(QLatin1Char('@'), -1).trimmed();
    // The part after the last '@' still carries the closing bracket when the sender is written as
    // a name with the address in angle brackets.
    domain.remove(QLatin1Char('>'));
    static const QRegularExpression atom(QStringLiteral("^[A-Za-z0-9.-]+$"));
    // Without an '@' the section is the whole sender, which could pass the pattern, so that case
    // is tested apart. A domain with other than plain ASCII characters also becomes localhost.
    if (!sender.contains(QLatin1Char('@')) || !atom.match(domain).hasMatch())
        domain = QStringLiteral("localhost");
    return "<" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" + domain.toLatin1() + ">";
}

bool BuildMailMessage(const TMailMessage& message, QByteArray& out, QString& error)
{
    // The first problem found is the one reported; later checks run only while error is empty.
    error = MailAddressError(message.smtp.sender);
    for (const QString& address : message.recipients)
        if (error.isEmpty())
            error = MailAddressError(address);
    if (error.isEmpty() && message.recipients.isEmpty())
        error = QStringLiteral("Zpráva e-mailem nemá žádného příjemce.");
    if (!error.isEmpty())
        return false;
    // Attachments are read first, so that a missing one sends nothing.
    QList<QPair<QString, QByteArray>> files;
    for (const QString& path : message.attachments) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Přílohu \"%1\" nelze otevřít: %2").arg(path, file.errorString());
            return false;
        }
        files.append({ QFileInfo(path).fileName(), file.readAll() });
        // readAll gives back whatever it got before a failure, so only the file's state tells a
        // full read from a broken one.
        if (file.error() != QFileDevice::NoError) {
            error = QStringLiteral("Přílohu \"%1\" nelze otevřít: %2").arg(path, file.errorString());
            return false;
        }
    }
    const QByteArray sender = message.smtp.sender.toUtf8();
    QByteArray m;
    m += "Date: " + rfc2822Date(message.date.isValid() ? message.date : QDateTime::currentDateTime()) + "\r\n";
    m += "Message-ID: " + MailMessageId(message.smtp.sender) + "\r\n";
    m += "From: " + sender + "\r\n";
    m += "Sender: " + sender + "\r\n";
    m += "To: " + message.recipients.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    m += EncodeHeaderText("Subject", message.subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    // As base64 the text travels in short ASCII lines, whatever its characters or line lengths.
    const QByteArray textPart = "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + base64Lines(withCrLf(message.body));
    if (files.isEmpty()) {
        m += textPart;
    } else {
        // The '_' does not occur in base64, so no encoded line of a part can be taken for the
        // boundary.
        const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
        m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
        m += "--" + boundary + "\r\n" + textPart;
        for (const auto& [name, bytes] : files) {
            m += "--" + boundary + "\r\n";
            m += "Content-Type: application/octet-stream; " + fileNameParameter("name", name) + "\r\n";
            m += "Content-Transfer-Encoding: base64\r\n";
            m += "Content-Disposition: attachment; " + fileNameParameter("filename", name) + "\r\n\r\n";
            m += base64Lines(bytes);
        }
        // The two hyphens after the boundary mark the end of the last part.
        m += "--" + boundary + "--\r\n";
    }
    // Assigned only here, so a failed build leaves the caller's out as it was.
    out = m;
    return true;
}

bool SendMail(const TMailMessage& message, int timeoutMs, QString& error)
{
    if (message.smtp.server.trimmed().isEmpty()) {
        error = QStringLiteral("Není zadán SMTP server.");
        return false;
    }
    // Filled before curl is touched: a bad address or an unreadable attachment ends the call with
    // no connection made.
    Upload upload;
    if (!BuildMailMessage(message, upload.data, error))
        return false;
    const TSMTPTransport transport = ChooseSMTPTransport(message.smtp);
    initCurl();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) {
        error = QStringLiteral("libcurl");
        return false;
    }
    const QByteArray url = transport.url.toUtf8();
    const QByteArray from = QByteArrayLiteral("<") + message.smtp.sender.toUtf8() + QByteArrayLiteral(">");
    const QByteArray user = message.smtp.user.toUtf8();
    const QByteArray password = message.smtp.password.toUtf8();
    curl_slist* rcpt = nullptr;
    for (const QString& address : message.recipients)
        rcpt = curl_slist_append(rcpt, (QByteArrayLiteral("<") + address.toUtf8() + QByteArrayLiteral(">")).constData());
    // Curl keeps the pointer and not a copy of this list, so it must last through the transfer;
    // the guard frees it on every return after this.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> rcptGuard(rcpt, &curl_slist_free_all);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Curl must not use signals for its timeouts, as they would disturb a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    // With ALL the transfer fails when the server cannot switch to TLS, before the login is sent;
    // with TRY it goes on unencrypted.
    curl_easy_setopt(c, CURLOPT_USE_SSL,
                     transport.tls == TSMTPTransport::RequireTls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    if (transport.login) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // The size is known in advance, so curl can announce it to a server that supports this and a
    // too large mail can be refused early.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    // The bound covers connecting and the whole exchange.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    // Connecting alone has a shorter default limit of its own in curl, so it is set to the same
    // bound. A timeoutMs of 0 would lift the overall limit.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    // The connection is closed after this mail, since the handle is not kept for another.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // The buffer starts zeroed; when curl left no detail in it, the general text of the result
        // code is used.
        error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
        return false;
    }
    return true;
}
