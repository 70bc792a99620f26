/*
 * Writes history records to the file either at once or through the inherited thread and object
 * list. In threaded mode writeHistoryRecord() only queues a copy; Execute() takes records from the
 * front and, once told to terminate, goes on until the queue is empty. Write errors in that thread
 * cannot reach the caller, so they are collected for errors(), while direct mode raises them.
 */
#include "terminal-agents/offline/ThreadedFileHistoryWriter.h"

#include "foundation/Exceptions.h"
#include "foundation/TObject.h"
#include "platform/os/CodePage1250.h"
#include "platform/os/Translation.h"
#include "terminals/HistoryPendingRecord.h"

#include <memory>

namespace {

// A queued copy; the list owns it.
class TQueuedRecord : public TObject {
public:
    explicit TQueuedRecord(std::unique_ptr<TPendingRecord> r)
        : record(std::move(r))
    {
    }
    std::unique_ptr<TPendingRecord> record;
};

} // namespace

TThreadedFileHistoryWriter::TThreadedFileHistoryWriter(bool _threadedwriting, const QString& _fileName)
    : TThreadObjectList(true, true)
    , fileName(_fileName)
    , threadedwriting(_threadedwriting)
{
    // The file must be open before Resume() lets Execute() write to it.
    openLogFile();
    AfterConstruction();
    if (threadedwriting)
        Resume();
}

TThreadedFileHistoryWriter::~TThreadedFileHistoryWriter()
{
    // The thread uses the queue and the file, so it has to end before either is released.
    stopThread();
    Clear();
    if (fileHandle.isOpen())
        fileHandle.close();
}

void TThreadedFileHistoryWriter::openLogFile()
{
    fileHandle.setFileName(fileName);
    // Append mode creates a missing file and keeps an existing one.
    if (!fileHandle.open(QIODevice::WriteOnly | QIODevice::Append))
        throw EStreamError(_("Chyba při otevření/vytvoření Log souboru:") + QLatin1Char(' ') + fileName
            + QStringLiteral(" !") + QLatin1Char('\r') + fileHandle.errorString());
}

void TThreadedFileHistoryWriter::flushFile()
{
    if (!fileHandle.flush())
        throw EWriteError(fileHandle.errorString());
}

void TThreadedFileHistoryWriter::writeHistoryRecord(const TPendingRecord& record)
{
    if (threadedwriting) {
        // Copied because the caller's record need not outlive this call.
        Add(new TQueuedRecord(record.clone()));
        return;
    }
    writeRecordToFile(record);
    flushFile();
}

void TThreadedFileHistoryWriter::writeRecordToFile(const TPendingRecord& record)
{
    const QByteArray line = ToCP1250(record.getTextRecord()) + QByteArrayLiteral("\r\n");
    // A partial write counts as an error too.
    if (fileHandle.write(line) != line.size())
        throw EWriteError(fileHandle.errorString());
}

QStringList TThreadedFileHistoryWriter::errors() const
{
    std::lock_guard<std::mutex> lock(errorMutex);
    return errorList;
}

void TThreadedFileHistoryWriter::Execute()
{
    if (Terminated() && Count() == 0)
        return;
    try {
        while (!Terminated() || Count() > 0) {
            if (Count() == 0) {
                Sleep(1);
                continue;
            }
            // The lock covers only the lookup, not the slower write. The item stays queued until
            // it is written, because Delete() frees it.
            readLock();
            auto* item = static_cast<TQueuedRecord*>(list.value(0));
            readUnlock();
            writeRecordToFile(*item->record);
            Delete(0);
            if (Count() == 0)
                flushFile();
        }
    } catch (const Exception& e) {
        std::lock_guard<std::mutex> lock(errorMutex);
        errorList << QString() << e.Message();
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(errorMutex);
        errorList << QString() << QString::fromLocal8Bit(e.what());
    }
}
