#pragma once

#include "foundation/Exceptions.h"
#include "foundation/ThreadObjectList.h"

#include <QFile>
#include <QString>

#include <atomic>

class TAbstractThreadedLogWriter;
class TOnLinePendingRecord;

REFEKTA_DECLARE_EXCEPTION(TOnLineDataLogException, Exception)

// The data log: each dispense as the text line of its history record, code
// page 1250, CR LF, appended in the order queued. It writes everything
// queued before it ends; a write that fails ends it, and later records are
// no longer taken.
class TOnLineThreadedFileHistoryWriter : public TThreadObjectList {
    Q_OBJECT
public:
    // Opens the file for appending (creating it); raises
    // TOnLineDataLogException when it cannot.
    TOnLineThreadedFileHistoryWriter(bool createSuspended, const QString& fileName,
                                     TAbstractThreadedLogWriter* logWriter);
    ~TOnLineThreadedFileHistoryWriter() override;

    void addHistoryRecord(const TOnLinePendingRecord& record);
    // False once a write has failed.
    bool writing() const { return !m_failed.load(); }

protected:
    void Execute() override;
    virtual void writeRecord(const TOnLinePendingRecord& record);

private:
    void openDataLog();
    void flushFile();

    QString fileName;
    QFile m_file;
    TAbstractThreadedLogWriter* logWriter;
    std::atomic<bool> m_failed{false};
};
