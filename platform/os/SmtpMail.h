#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The one SMTP sender of the programs (the scheduler's notices and the
// scripts' messages), over libcurl. Failures come back as texts: this layer
// raises nothing.

struct TSMTPSettings {
    QString server;
    int port = 25;
    QString user;
    QString password;
    QString sender;
};

// How a message reaches its server. A login goes over TLS only (STARTTLS
// required, or implicit TLS on port 465), unless the server is on a loopback
// address; without a login STARTTLS is used when offered. Certificate and name
// checks are libcurl's and stay on.
struct TSMTPTransport {
    QString url;
    bool implicitTls = false;
    enum TlsUse { TryTls, RequireTls } tls = TryTls;
    bool login = false;
};
TSMTPTransport ChooseSMTPTransport(const TSMTPSettings& smtp);
bool IsLoopbackHost(const QString& host);

struct TMailMessage {
    TSMTPSettings smtp;
    QString subject;
    QString body;
    QStringList recipients;  // one address each
    QStringList attachments; // file paths; any makes the message multipart/mixed
    QDateTime date;          // invalid: the moment the message is built
};

// The addresses of a text, split at any of the separator characters, trimmed,
// empty ones dropped.
QStringList SplitMailAddresses(const QString& text, const QString& separators);
// Empty when the address may go into a header; else why it may not.
QString MailAddressError(const QString& address);

// The whole message, headers and body, with CR LF line ends; the program
// builds every header, so no text of the caller adds a header line. False and
// the reason on a sender or recipient holding a control character, no
// recipient, or an attachment that cannot be read.
bool BuildMailMessage(const TMailMessage& message, QByteArray& out, QString& error);
// The subject as one RFC 2047 encoded word.
QByteArray EncodeHeaderWord(const QString& text);
// A whole header line without its CR LF ("Subject: =?utf-8?B?...?="): the
// text in RFC 2047 encoded words of at most 75 characters, folded so that no
// line is longer than 76, no character split between two words.
QByteArray EncodeHeaderText(const QByteArray& name, const QString& text);
// A Message-ID ("<unique@domain>") on the sender's domain.
QByteArray MailMessageId(const QString& sender);

// Builds and sends one message, connecting, sending and disconnecting, all
// bounded by the time-out. False and the reason (libcurl's, or the builder's).
bool SendMail(const TMailMessage& message, int timeoutMs, QString& error);
