#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// What a terminal handed over and an agent has not stored yet: a file per
// running agent, in a sub-folder of the common data folder, locked while the
// agent runs. A record is appended and synced to the disk before the
// terminal is told it may drop it, and marked done once it is stored, so a
// killed agent leaves its unstored records for the next start to write.
//
// Lines: "+<number>\t<text>" for a record, "-<number>" when it is done. A
// last line without its line break (the agent died writing it) is ignored.
class TAgentSpool {
public:
    // A new spool of this agent in OsCommonDataFolder()/<subFolder>; raises
    // EFCreateError when it cannot be made or locked.
    explicit TAgentSpool(const QString& subFolder);
    // Removes the file when nothing is pending, else leaves it for a replay.
    ~TAgentSpool();
    TAgentSpool(const TAgentSpool&) = delete;
    TAgentSpool& operator=(const TAgentSpool&) = delete;

    // The record's number; raises EWriteError when the line is not on the
    // disk (the caller must not acknowledge it then). Text without line breaks.
    qint64 append(const QString& text);
    void done(qint64 number);
    // Marks the spool complete: the peer has been told that it may drop
    // every record above (a "." line).
    void end();
    // Removes the file and lets it go, whatever is pending: its records are
    // stored by other means.
    void discard();
    int pending() const;
    const QString& fileName() const { return m_fileName; }

    static QString folderOf(const QString& subFolder);

    // Writes the pending records of every spool in the folder that no
    // running agent holds, oldest file first. write gives true when the
    // record is finished with (stored, stored before, or refused for its
    // data) and false when it must stay (the database is lost): that spool is
    // then left as it is and the replay ends. A spool whose records are all
    // finished is removed. Returns the number of records written.
    static int replay(const QString& subFolder, const std::function<bool(const QString& text)>& write);

    // What a spool no running agent holds contains: every complete record
    // line with its number, whether the end line came, and the text of a torn
    // last line (empty when there is none).
    struct TContents {
        QString fileName; // without the folder
        QList<std::pair<qint64, QString>> records;
        bool ended = false;
        QString torn;
    };
    // Hands each spool of the folder that no running agent holds, oldest file
    // first, to take; a spool for which take answers true is removed, any
    // other is left as it is for a later run.
    static void replayFiles(const QString& subFolder, const std::function<bool(const TContents& spool)>& take);

private:
    void writeLine(const QByteArray& line);

    QString m_fileName;
    int m_fd = -1;
    mutable std::mutex m_mutex;
    qint64 m_next = 1;
    QList<qint64> m_pending;
};
