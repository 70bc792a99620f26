/*
 * Collects log records from other threads and writes them to a file from one background thread.
 * addLogRecord stamps a record and puts it into the inherited list; each turn of Execute moves the
 * queue into m_backlog as finished bytes, trims it to the bound and writes it in chunks.
 * m_frontWritten remembers how far the first entry has got, so a partial write resumes in the
 * middle of a record. A separate registration holds the one common writer of the program behind
 * its own mutex.
 */
#include "ThreadedLogWriter.h"

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/GSysUtil.h"
#include "foundation/LogBacklog.h"
#include "foundation/RegionalSettings.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/OsEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

TAbstractThreadedLogWriter::TAbstractThreadedLogWriter(bool CreateSuspended, const QString& _defaultCategory,
                                                       int _logLevel)
    : TThreadObjectList(CreateSuspended, true), FDefaultCategory(_defaultCategory), FLogLevel(_logLevel)
{
}

TAbstractThreadedLogWriter::~TAbstractThreadedLogWriter() = default;

QString TAbstractThreadedLogWriter::defaultCategory() const
{
    std::lock_guard lock(m_settingsMutex);
    return FDefaultCategory;
}

void TAbstractThreadedLogWriter::setDefaultCategory(const QString& category)
{
    std::lock_guard lock(m_settingsMutex);
    FDefaultCategory = category;
}

int TAbstractThreadedLogWriter::logLevel() const
{
    std::lock_guard lock(m_settingsMutex);
    return FLogLevel;
}

void TAbstractThreadedLogWriter::setLogLevel(int level)
{
    std::lock_guard lock(m_settingsMutex);
    FLogLevel = level;
}

void TAbstractThreadedLogWriter::addLogRecord(const QString& description, const QString& category,
                                              const QString& comment)
{
    auto* record = new TPendingLOGRecord;
    // The time is taken here, on the calling thread, so a record that waits through an outage
    // keeps the time of its event.
    record->timeStamp = Now();
    record->description = description;
    record->category = category.isEmpty() ? defaultCategory() : category;
    record->comment = comment;
    Add(record);
}

void TAbstractThreadedLogWriter::addLogRecord(const QString& description, const QString& comment)
{
    addLogRecord(description, QString(), comment);
}

TLogFileOutput::~TLogFileOutput() = default;

namespace {

class QFileLogOutput : public TLogFileOutput {
public:
    explicit QFileLogOutput(const QString& fileName) : m_file(fileName) {}
    bool open(QString* error) override
    {
        // Unbuffered: each turn's records go to the file in one write, and
        // nothing waits in a buffer when the program ends.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return true;
        if (error)
            *error = m_file.errorString();
        return false;
    }
    qint64 write(const char* data, qint64 size) override { return m_file.write(data, size); }
    bool flush() override { return m_file.flush(); }
    void close() override { m_file.close(); }
    QString errorString() const override { return m_file.errorString(); }

private:
    QFile m_file;
};

void printToStderr(const QString& text)
{
    const QByteArray line = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

// The limit is tested before an entry is appended, so a chunk may pass 1048576 bytes by part of
// its last entry; a single larger record still goes out.
constexpr qint64 kChunkBytes = 1 << 20;

} // namespace

std::unique_ptr<TLogFileOutput> CreateLogFileOutput(const QString& fileName)
{
    return std::make_unique<QFileLogOutput>(fileName);
}

TThreadedFileLogWriter::TThreadedFileLogWriter(bool CreateSuspended, const QString& _logFileName)
    : TThreadedFileLogWriter(CreateSuspended, QString(), 0, _logFileName)
{
}

TThreadedFileLogWriter::TThreadedFileLogWriter(bool CreateSuspended, const QString& _defaultCategory, int _logLevel,
                                               const QString& _logFileName)
    : TThreadedFileLogWriter(CreateSuspended, _defaultCategory, _logLevel, _logFileName,
                             CreateLogFileOutput(_logFileName))
{
}

TThreadedFileLogWriter::TThreadedFileLogWriter(bool CreateSuspended, const QString& _defaultCategory, int _logLevel,
                                               const QString& _logFileName, std::unique_ptr<TLogFileOutput> output)
    : TAbstractThreadedLogWriter(CreateSuspended, _defaultCategory, _logLevel), m_logFileName(_logFileName),
      m_output(std::move(output))
{
    QString why;
    // The output is opened before the thread starts, so a file that cannot be opened fails in the
    // constructor, where the caller can catch it.
    if (!m_output || !m_output->open(&why))
        throw EInOutError(Format(QStringLiteral("Soubor logu \"%s\" nelze otevřít pro zápis: %s"), {_logFileName, why}));
    AfterConstruction();
}

TThreadedFileLogWriter::~TThreadedFileLogWriter()
{
    // The thread has to end first: its last turn still uses m_output and calls this class's
    // Execute.
    stopThread();
    m_output->close();
}

QByteArray TThreadedFileLogWriter::formatRecord(const TPendingLOGRecord& record)
{
    QString text;
    text.reserve(32 + record.category.size() + record.description.size() + record.comment.size());
    text += DateTimeToStr(record.timeStamp);
    text += QLatin1String(": <");
    text += record.category;
    // The fields are parted by a lone carriage return; the line feed comes only with the closing
    // sequence.
    text += QLatin1String(">\r");
    text += record.description;
    text += QLatin1Char('\r');
    text += record.comment;
    text += QLatin1String("\r\r\n");
    return ToCP1250(text);
}

void TThreadedFileLogWriter::takeQueued()
{
    // Taking the whole queue at once holds the list lock briefly; the formatting then runs without
    // blocking the threads that add records.
    const QList<TObject*> taken = ExtractAll();
    for (TObject* object : taken) {
        // An entry of another class is freed without being written.
        if (auto* record = dynamic_cast<TPendingLOGRecord*>(object))
            m_backlog.push_back(Pending{formatRecord(*record), 0});
        delete object;
    }
}

void TThreadedFileLogWriter::enforceBound()
{
    const size_t bound = size_t(m_maxQueued);
    if (m_backlog.size() <= bound)
        return;
    // A record half in the file is finished first, or the file would hold a torn record.
    const size_t keep = m_frontWritten > 0 ? 1 : 0;
    const TLogBacklogCount count = DropOldestLogEntries(m_backlog, keep, bound);
    const qint64 dropped = count.lost;
    // The two counts serve different ends: lost is the number the warning text states, records is
    // what the running total grows by.
    m_droppedTotal += count.records;
    TPendingLOGRecord warning;
    warning.timeStamp = Now();
    warning.category = defaultCategory();
    warning.description = QStringLiteral("Záznamy logu byly zahozeny!");
    warning.comment = Format(
        QStringLiteral("Do souboru logu se nedalo zapisovat, proto bylo zahozeno %d nejstarších záznamů."), {dropped});
    // The warning goes to where the dropped entries were: first in the backlog, or second when the
    // first entry is already partly in the file.
    m_backlog.insert(m_backlog.begin() + qsizetype(keep), Pending{formatRecord(warning), dropped});
}

void TThreadedFileLogWriter::reportFailure(const QString& why)
{
    // Later failures of the same outage stay silent; a complete write clears the flag, so the next
    // outage is reported again.
    if (m_failing)
        return;
    m_failing = true;
    printToStderr(Format(QStringLiteral("Zápis do souboru logu \"%s\" selhal (%s), záznamy čekají na další pokus."),
                         {m_logFileName, why}));
}

bool TThreadedFileLogWriter::writeBacklog()
{
    QByteArray chunk;
    while (!m_backlog.empty()) {
        chunk.clear();
        for (auto it = m_backlog.begin(); it != m_backlog.end() && chunk.size() < kChunkBytes; ++it) {
            // Only the first entry can be partly written. With entries of 100 and 50 bytes and
            // m_frontWritten at 30, the chunk holds 70 + 50 = 120 bytes.
            if (it == m_backlog.begin())
                chunk.append(it->bytes.constData() + m_frontWritten, it->bytes.size() - m_frontWritten);
            else
                chunk.append(it->bytes);
        }
        const qint64 written = m_output->write(chunk.constData(), chunk.size());
        // Zero counts as a failure too, or the loop would offer the same chunk forever.
        if (written <= 0) {
            reportFailure(written < 0 ? m_output->errorString() : QStringLiteral("nic nezapsáno"));
            return false;
        }
        qint64 rest = written;
        // Removes what the file has taken. If 90 of the 120 bytes above were written, the first
        // entry uses up 70 and goes, and the remaining 20 become m_frontWritten of the next one.
        while (rest > 0 && !m_backlog.empty()) {
            const qint64 left = m_backlog.front().bytes.size() - m_frontWritten;
            if (rest >= left) {
                rest -= left;
                m_backlog.pop_front();
                m_frontWritten = 0;
            } else {
                m_frontWritten += rest;
                rest = 0;
            }
        }
    }
    if (!m_output->flush()) {
        reportFailure(m_output->errorString());
        return false;
    }
    m_failing = false;
    return true;
}

void TThreadedFileLogWriter::Execute()
{
    for (;;) {
        if (!Terminated())
            Sleep(10);
        // Once asked to end, one more turn writes what is queued, then the thread ends.
        const bool last = Terminated();
        // The request to end was read before the queue is taken, so records added before that
        // request are still in this last turn.
        takeQueued();
        enforceBound();
        if (!m_backlog.empty())
            writeBacklog();
        if (last)
            break;
    }
    // Entries left here failed in the last turn. They are counted and reported instead of retried,
    // so the destructor's wait comes to an end.
    if (m_backlog.empty())
        return;
    const TLogBacklogCount count = CountLogBacklog(m_backlog);
    const qint64 lost = count.lost;
    m_droppedTotal += count.records;
    m_backlog.clear();
    m_frontWritten = 0;
    printToStderr(Format(QStringLiteral("Do souboru logu \"%s\" se nepodařilo zapsat %d záznamů, byly zahozeny."),
                         {m_logFileName, lost}));
}

namespace {

std::mutex& registrationMutex()
{
    // A static inside a function is built on first use, so registration also works from the
    // constructors of other static objects.
    static std::mutex m;
    return m;
}

TAbstractThreadedLogWriter*& registeredWriter()
{
    static TAbstractThreadedLogWriter* writer = nullptr;
    return writer;
}

} // namespace

void SetLogWriter(TAbstractThreadedLogWriter* writer)
{
    std::lock_guard lock(registrationMutex());
    // Replacing a writer takes two calls, first with null and then with the new one. The
    // registration stores just the pointer and does not free the writer.
    if (writer && registeredWriter())
        throw Exception(QStringLiteral("Chyba ve funkci SetLogWriter: log writer uz byl vytvoren!"));
    registeredWriter() = writer;
}

TAbstractThreadedLogWriter* GetLogWriter()
{
    std::lock_guard lock(registrationMutex());
    return registeredWriter();
}

QString DefaultLogFileName()
{
    const QFileInfo exe(OsProgramFilePath());
    // completeBaseName cuts the last suffix only: "tool.v2.exe" gives "tool.v2.LOG".
    return OsProgramFolder() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".LOG");
}
