/*
 * Checks notices and sends them by mail, either directly or through a queue served by one thread.
 * The queue method stores a notice and wakes run, which takes the oldest one and sends it without
 * holding the lock, so a slow server does not block callers. The queue, the stop flag and the
 * time-out share m_mutex.
 */
#include "SCH_MailNotice.h"

#include "SchedulerErrorRecorder.h"

#include "foundation/ThreadedLogWriter.h"

namespace {
TMailMessage mailOf(const TMailNotice& notice, const QStringList& recipients)
{
    TMailMessage m;
    m.smtp = notice.smtp;
    m.subject = notice.subject;
    m.body = notice.body;
    m.recipients = recipients;
    m.date = notice.date;
    return m;
}
} // namespace

QStringList NoticeRecipients(const QString& recipients)
{
    const QStringList out = SplitMailAddresses(recipients, QStringLiteral(","));
    // One bad address refuses the whole notice, so it is not sent to the remaining recipients
    // either.
    for (const QString& address : out) {
        const QString error = MailAddressError(address);
        if (!error.isEmpty())
            throw ESchedulerMailError(error);
    }
    if (out.isEmpty())
        throw ESchedulerMailError(QStringLiteral("Zpráva e-mailem nemá žádného příjemce."));
    return out;
}

QByteArray BuildNoticeMessage(const TMailNotice& notice)
{
    const QString senderError = MailAddressError(notice.smtp.sender);
    if (!senderError.isEmpty())
        throw ESchedulerMailError(senderError);
    QByteArray message;
    QString error;
    if (!BuildMailMessage(mailOf(notice, NoticeRecipients(notice.recipients)), message, error))
        throw ESchedulerMailError(error);
    return message;
}

void SendMailNotice(const TMailNotice& notice, int timeoutMs)
{
    if (notice.smtp.server.trimmed().isEmpty())
        throw ESchedulerMailError(QStringLiteral("Není zadán SMTP server."));
    QString error;
    if (!SendMail(mailOf(notice, NoticeRecipients(notice.recipients)), timeoutMs, error))
        throw ESchedulerMailError(error);
}

// m_thread is the last member declared, so the mutex, the queue and the flag exist before run can
// use them.
TMailNoticeSender::TMailNoticeSender(TAbstractThreadedLogWriter* logWriter)
    : m_logWriter(logWriter)
    , m_thread([this] { run(); })
{
}

TMailNoticeSender::~TMailNoticeSender()
{
    {
        // Set under the mutex, so the change cannot fall between the thread's test and its wait
        // and leave join hanging.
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
            // A stop ends the thread only once the queue is empty: with two notices left, both are
            // still tried.
            if (m_queue.empty())
                return;
            notice = std::move(m_queue.front());
            m_queue.pop_front();
            // Copied under the lock, so a new time-out applies from the next notice taken.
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
