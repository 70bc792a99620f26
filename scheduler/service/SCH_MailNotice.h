#pragma once

#include "foundation/Exceptions.h"
#include "platform/os/SmtpMail.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class TAbstractThreadedLogWriter;

REFEKTA_DECLARE_EXCEPTION(ESchedulerMailError, Exception)

// One notice, taken when its task is reaped (the next run replaces the
// status), sent later outside every lock.
struct TMailNotice {
    TSMTPSettings smtp;
    QString subject;
    QString body;
    QString recipients; // comma-separated, as the schedule holds them
    QDateTime date;
};

// The recipient addresses: split at ",", trimmed, empty ones dropped. Raises
// when none is left or one holds a control character.
QStringList NoticeRecipients(const QString& recipients);
// The whole message, headers and body, with CR LF line ends. Raises on a
// sender or recipient holding a control character.
QByteArray BuildNoticeMessage(const TMailNotice& notice);
// Sends one notice; raises ESchedulerMailError with libcurl's reason.
void SendMailNotice(const TMailNotice& notice, int timeoutMs);

// Sends notices in the order given, on a thread of its own. Its destructor
// sends what is still queued, each bounded by the time-out.
class TMailNoticeSender {
public:
    explicit TMailNoticeSender(TAbstractThreadedLogWriter* logWriter);
    ~TMailNoticeSender();
    TMailNoticeSender(const TMailNoticeSender&) = delete;
    TMailNoticeSender& operator=(const TMailNoticeSender&) = delete;

    void queue(TMailNotice notice);
    void setTimeout(int ms);
    int timeout() const;

private:
    void run();

    TAbstractThreadedLogWriter* m_logWriter;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<TMailNotice> m_queue;
    bool m_stop = false;
    int m_timeoutMs = 20000;
    std::thread m_thread;
};
