#pragma once

// The compressed archive (.CAR): files and folders packed into one file or a
// chain of volumes, every file cut into chunks compressed one by one with zlib.
// The backup, restore, replica and archiving dialogs and the database agent
// all read and write it through TCompressionManager.

#include "foundation/Exceptions.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class QFileDevice;
class QFile;
class QSaveFile;

REFEKTA_DECLARE_EXCEPTION(ECompressionManagerError, Exception)
// What zlib itself reports while packing or unpacking a chunk.
REFEKTA_DECLARE_EXCEPTION(EZlibError, Exception)
REFEKTA_DECLARE_EXCEPTION(EZCompressionError, EZlibError)
REFEKTA_DECLARE_EXCEPTION(EZDecompressionError, EZlibError)

enum TCompressionManagerState { cmsIdle, cmsCompression, cmsDecompression };

// The two questions the manager may have to ask while it runs.
enum TCompressionManagerQuestion {
    cmqOverwriteFile, // a volume or an output file already exists (default No)
    cmqExtractRemnant // a file whose beginning lies in an earlier volume (default Yes)
};

class TCompressionManager;

// Windows on the client's side, none in the agents: a caller that can ask the
// user sets this; without it every question takes its default answer.
class ICompressionManagerDialogs {
public:
    virtual ~ICompressionManagerDialogs() = default;
    virtual bool Question(
        TCompressionManager* Sender, TCompressionManagerQuestion kind, const QString& text, bool defaultAnswer)
        = 0;
    virtual void BeginWait() { }
    virtual void EndWait() { }
};

// Windows file attributes as the archive stores them.
constexpr uint32_t FILE_ATTRIBUTE_READONLY_CAR = 0x01;
constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY_CAR = 0x10;
constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE_CAR = 0x20;

class TFoundFileInfo {
public:
    static TFoundFileInfo CreateCustom(uint32_t _attributes, uint32_t _size, uint64_t _lastWriteTime)
    {
        TFoundFileInfo i;
        i.attributes = _attributes;
        i.size = _size;
        i.lastWriteTime = _lastWriteTime;
        return i;
    }
    uint32_t attributes = 0;
    uint32_t size = 0;
    // Windows FILETIME: 100-nanosecond ticks since 1.1.1601 UTC.
    uint64_t lastWriteTime = 0;
};

using TCompressionManagerOnNextVolumeQueryEvent
    = std::function<void(TCompressionManager* Sender, const QString& volumeName, bool& continue_)>;
using TCompressionManagerOnNextVolumeEvent
    = std::function<void(TCompressionManager* Sender, const QString& volumeName, int64_t volumeSize)>;
using TCompressionManagerOnReadVolumeCommentEvent
    = std::function<void(TCompressionManager* Sender, const QString& comment)>;
using TCompressionManagerOnNextFileEvent
    = std::function<void(TCompressionManager* Sender, const QString& fileName, int64_t fileSize)>;
using TCompressionManagerOnReadFileEvent
    = std::function<void(TCompressionManager* Sender, int64_t readBytesFromVolume, int64_t readBytesFromFile)>;

class TCompressionManager {
public:
    static constexpr int VolumeHeaderSize = 33;
    static constexpr int EntryHeaderSize = 23;
    static constexpr int MaxChunkInput = 131071;
    static constexpr int MaxChunkStored = 144178;

    TCompressionManager();
    ~TCompressionManager();
    TCompressionManager(const TCompressionManager&) = delete;
    TCompressionManager& operator=(const TCompressionManager&) = delete;

    void ExecuteCompression();
    void ExecuteDecompression();
    // May be called from an event handler or from another thread.
    void Terminate() { shouldTerminate = true; }

    const QString& ArchiveName() const { return m_archiveName; }
    void setArchiveName(const QString& v) { m_archiveName = v; }
    const QString& ArchiveComment() const { return m_archiveComment; }
    void setArchiveComment(const QString& v) { m_archiveComment = v; }
    const QString& FilesMaskToCompress() const { return m_filesMask; }
    void setFilesMaskToCompress(const QString& v) { m_filesMask = v; }
    const QString& DestinationDirectory() const { return m_destinationDirectory; }
    void setDestinationDirectory(const QString& v) { m_destinationDirectory = v; }
    bool RecurseSubdirectories() const { return m_recurse; }
    void setRecurseSubdirectories(bool v) { m_recurse = v; }
    bool ExtractFilesWithFullPathName() const { return m_fullPaths; }
    void setExtractFilesWithFullPathName(bool v) { m_fullPaths = v; }
    bool OverwriteExistingFiles() const { return m_overwrite; }
    void setOverwriteExistingFiles(bool v) { m_overwrite = v; }
    bool MakeVolumes() const { return m_makeVolumes; }
    void setMakeVolumes(bool v) { m_makeVolumes = v; }
    uint32_t MaxSizeOfVolume() const { return m_maxSizeOfVolume; }
    void setMaxSizeOfVolume(uint32_t v) { m_maxSizeOfVolume = v; }
    TCompressionManagerState State() const { return m_state.load(); }

    ICompressionManagerDialogs* Dialogs() const { return m_dialogs; }
    void setDialogs(ICompressionManagerDialogs* dialogs) { m_dialogs = dialogs; }

    // Paths to pack in the order found, duplicates kept.
    const QList<std::pair<QString, TFoundFileInfo>>& foundFilesList() const { return m_found; }

    TCompressionManagerOnNextVolumeQueryEvent OnNextVolumeQuery;
    TCompressionManagerOnNextVolumeEvent OnNextVolume;
    TCompressionManagerOnReadVolumeCommentEvent OnReadVolumeComment;
    TCompressionManagerOnNextFileEvent OnNextFile;
    TCompressionManagerOnReadFileEvent OnReadFile;

    // Name of volume `index` of an archive called `archiveName`.
    static QString VolumeName(const QString& archiveName, int index);
    // Name under which a path is stored: no leading separator, '\' between the parts.
    static QString StoredName(const QString& path);
    // The restore dialogs keep the packed database's file name in the comment;
    // this reduces it to a bare name that cannot point into another folder.
    // Empty when nothing usable is left.
    static QString CommentToFileName(const QString& comment);

private:
    struct EntryHeader {
        uint32_t attributes = 0;
        uint64_t lastWriteTime = 0;
        uint32_t size = 0;
        uint32_t storedBytes = 0;
        bool continuedFromPrevious = false;
        bool splitChunk = false;
        bool continuesInNext = false;
    };
    struct VolumeHeader {
        int32_t index = 0;
        bool continues = false;
    };

    void RunOperation(TCompressionManagerState state, const std::function<void()>& body);
    void Compress();
    void Decompress();

    // finding
    int64_t FindFiles(const QString& mask);

    // packing
    void OpenVolumeForWriting(int index);
    void NextVolumeForWriting();
    void CloseVolumeForWriting();
    void WriteEntry(const QString& path, const TFoundFileInfo& info);
    void WriteEntryHeader(const EntryHeader& h, const QString& storedName);
    void RewriteEntryHeader(int64_t position, const EntryHeader& h);
    void WriteVolume(const char* data, int64_t size);
    void SplitChunk(EntryHeader& h, int64_t& headerPos, const QString& storedName, const QByteArray& chunk);

    // unpacking
    void OpenVolumeForReading(const QString& name);
    VolumeHeader ReadVolumeHeader(bool first);
    void NextVolumeForReading();
    void ReadEntry();
    EntryHeader ReadEntryHeader(QString& storedName);
    QString OutputPath(const QString& storedName) const;
    void ReadVolume(char* data, int64_t size, const QString& shortReadMessage);
    int64_t ReadVolumeUpTo(char* data, int64_t size);
    uint32_t ReadUInt32(const QString& shortReadMessage);
    QString ReadString();
    void SkipVolume(int64_t bytes, const QString& shortReadMessage);
    void InflateChunk(
        const char* data, int64_t size, QSaveFile& out, int64_t& written, uint32_t expected, const QString& storedName);

    // both
    void CheckTerminate() const;
    void AfterIo();
    bool Ask(TCompressionManagerQuestion kind, const QString& text, bool defaultAnswer);
    [[noreturn]] void RaiseInterrupted() const;

    QString m_archiveName = QStringLiteral("archiv.CAR");
    QString m_archiveComment;
    QString m_filesMask = QStringLiteral("*.*");
    QString m_destinationDirectory = QStringLiteral("./");
    bool m_recurse = true;
    bool m_fullPaths = true;
    bool m_overwrite = false;
    bool m_makeVolumes = false;
    uint32_t m_maxSizeOfVolume = 1457500;
    std::atomic<TCompressionManagerState> m_state { cmsIdle };
    ICompressionManagerDialogs* m_dialogs = nullptr;

    std::atomic<bool> shouldTerminate { false };
    QList<std::pair<QString, TFoundFileInfo>> m_found;

    // packing state
    std::unique_ptr<QSaveFile> m_out;
    QString m_volumeName;
    int m_volumeIndex = 0;
    int64_t m_used = 0;
    int64_t m_total = 0;
    int64_t m_readAll = 0;

    // unpacking state
    std::unique_ptr<QFile> m_in;
    VolumeHeader m_volumeHeader;
    int64_t m_position = 0;
    int64_t m_volumeSize = 0;
    QByteArray m_buffer;

    QElapsedTimer m_sincePump;
};
