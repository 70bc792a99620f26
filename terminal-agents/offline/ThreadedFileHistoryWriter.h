#pragma once

#include "foundation/ThreadObjectList.h"

#include <QFile>
#include <QString>
#include <QStringList>

class TPendingRecord;

// Appends terminal records to a terminal's own record file, one history text
// line each, in code page 1250 with CR LF. Direct mode writes each record
// when it is handed over (and flushes it, so a line written is on the disk);
// threaded mode queues copies that the thread writes, flushing whenever the
// queue runs empty.
class TThreadedFileHistoryWriter : public TThreadObjectList {
    Q_OBJECT
public:
    // Opens (appends to) or creates the file; raises when it cannot.
    TThreadedFileHistoryWriter(bool _threadedwriting, const QString& _fileName);
    ~TThreadedFileHistoryWriter() override;

    void writeHistoryRecord(const TPendingRecord& record);
    virtual void writeRecordToFile(const TPendingRecord& record);

    const QString& getFileName() const { return fileName; }
    bool threadedWriting() const { return threadedwriting; }
    // The thread's errors: an empty line and the message each.
    QStringList errors() const;

protected:
    void Execute() override;

private:
    void openLogFile();
    void flushFile();

    QString fileName;
    QFile fileHandle;
    bool threadedwriting = false;
    QStringList errorList;
    mutable std::mutex errorMutex;
};
