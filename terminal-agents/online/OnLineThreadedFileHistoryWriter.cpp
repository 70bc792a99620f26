/*
 * Appends history records to a text file from a thread of its own, so that callers need not wait
 * for the disk. addHistoryRecord queues a copy, and Execute takes the queue in batches, writes one
 * line per record and flushes after each batch. The first failure sets m_failed, which both stops
 * the intake and is visible through writing().
 */
#include "terminal-agents/online/OnLineThreadedFileHistoryWriter.h"

#include "foundation/ThreadedLogWriter.h"
#include "platform/os/CodePage1250.h"
#include "terminal-agents/online/OnLineHistoryPendingRecord.h"

TOnLineThreadedFileHistoryWriter::TOnLineThreadedFileHistoryWriter(bool createSuspended, const QString& _fileName,
                                                                   TAbstractThreadedLogWriter* _logWriter)
    : TThreadObjectList(createSuspended), fileName(_fileName), m_file(_fileName), logWriter(_logWriter)
{
    // Opened in the creator's thread, so a failure reaches the creator as an exception.
    openDataLog();
    AfterConstruction();
}

TOnLineThreadedFileHistoryWriter::~TOnLineThreadedFileHistoryWriter()
{
    // The thread writes to m_file until it ends, so it is stopped before the file is closed.
    stopThread();
    m_file.close();
}

void TOnLineThreadedFileHistoryWriter::openDataLog()
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw TOnLineDataLogException(QStringLiteral("Chyba při otevření/vytvoření Log souboru: %1 !\r%2")
                                          .arg(fileName, m_file.errorString()));
}

void TOnLineThreadedFileHistoryWriter::addHistoryRecord(const TOnLinePendingRecord& record)
{
    if (m_failed.load())
        return;
    Add(new TOnLinePendingRecord(record));
}

void TOnLineThreadedFileHistoryWriter::writeRecord(const TOnLinePendingRecord& record)
{
    const QByteArray line = ToCP1250(record.getTextRecord()) + "\r\n";
    // A short write counts as a failure just like an error result.
    if (m_file.write(line) != line.size())
        throw TOnLineDataLogException(m_file.errorString());
}

void TOnLineThreadedFileHistoryWriter::flushFile()
{
    if (!m_file.flush())
        throw TOnLineDataLogException(m_file.errorString());
}

void TOnLineThreadedFileHistoryWriter::Execute()
{
    try {
        for (;;) {
            const QList<TObject*> taken = ExtractAll();
            if (taken.isEmpty()) {
                // Termination is looked at only when the queue is empty, which is what gets the
                // remaining records written.
                if (Terminated())
                    break;
                Sleep(1);
                continue;
            }
            try {
                for (TObject* o : taken)
                    writeRecord(*static_cast<TOnLinePendingRecord*>(o));
            } catch (...) {
                // ExtractAll passed the records to this loop, so they are freed here on failure
                // too.
                qDeleteAll(taken);
                throw;
            }
            qDeleteAll(taken);
            flushFile();
        }
    } catch (const std::exception& e) {
        m_failed = true;
        Clear();
        if (logWriter)
            logWriter->addLogRecord(QStringLiteral("Chyba při zápisu datového záznamu do souboru: %1 !").arg(fileName),
                                    ExceptionMessage(e));
    }
}
