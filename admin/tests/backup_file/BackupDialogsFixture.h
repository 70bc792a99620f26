#pragma once

// Backup and restore dialogs over a connected file database.

#include "frame/tests/datamodule/DataModuleFixture.h"

#include "admin/Administration.h"
#include "admin/DBBackup.h"
#include "admin/DBRestor.h"
#include "admin/core/Compress.h"
#include "admin/core/FileDatabaseBackup.h"
#include "foundation/ui/GProgress.h"
#include "frame/ADModule.h"
#include "platform/data/SQLiteSessionLock.h"
#include "platform/os/RemovableMedia.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QRadioButton>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dmtest;

namespace {

const QString LogCategory = QStringLiteral("Zálohování/obn. databáze");
const QString CannotRestore = QStringLiteral("Databázi nelze z archívu obnovit!");
constexpr int64_t MediumSize = 100000;

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline int64_t folderBytes(const QString& folder)
{
    int64_t used = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        used += it.fileInfo().size();
    }
    return used;
}

inline QStringList markersOf(const QString& databaseFile)
{
    TADOConnection c;
    c.setConnectionString(Fixture::sqliteText(databaseFile));
    c.Open();
    TADOQuery q;
    q.setConnection(&c);
    q.SQL().Add(QStringLiteral("SELECT Nazev FROM DRUH ORDER BY Kod"));
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.Fields()[0]->AsString();
    q.Close();
    c.Close();
    return out;
}

// The log keeps as much of a description as its column holds.
inline bool logged(const QStringList& rows, const QString& description)
{
    for (const QString& row : rows)
        if (row.size() > 40 && row.endsWith(QLatin1Char('|')) && description.startsWith(row.chopped(1)))
            return true;
    return false;
}

inline QString failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QStringLiteral("std: ") + QString::fromUtf8(e.what());
    }
    return QString();
}

// Holds a session of a database file in a child process until released.
class ConnectedHelper {
public:
    explicit ConnectedHelper(const QString& databaseFile)
    {
        if (pipe(m_ready) != 0 || pipe(m_release) != 0)
            return;
        const QByteArray lockFile = QFile::encodeName(SQLiteSessionLock::lockFileName(databaseFile));
        m_child = fork();
        if (m_child == 0) {
            // Record locks are not inherited: the child takes its own, as
            // another program would.
            const int fd = ::open(lockFile.constData(), O_RDWR | O_CREAT, 0600);
            struct flock lock { };
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0)
                _exit(1);
            const char byte = 1;
            (void)!write(m_ready[1], &byte, 1);
            char answer = 0;
            (void)!read(m_release[0], &answer, 1);
            _exit(0);
        }
        char byte = 0;
        (void)!read(m_ready[0], &byte, 1);
    }
    ~ConnectedHelper()
    {
        const char byte = 1;
        (void)!write(m_release[1], &byte, 1);
        int status = 0;
        if (m_child > 0)
            waitpid(m_child, &status, 0);
        for (int fd : { m_ready[0], m_ready[1], m_release[0], m_release[1] })
            close(fd);
    }

private:
    int m_ready[2] { -1, -1 };
    int m_release[2] { -1, -1 };
    pid_t m_child = -1;
};

// A connected data module over a file database with the marker row "před",
// a dataset open on it, the temporary folder of its own (TMPDIR) and media
// that are folders of the test with a chosen size.
class Env {
public:
    Env()
    {
        // Made before the cases' own temporary folder is in force.
        static QTemporaryDir templateFolder;
        qputenv("TMPDIR", QFile::encodeName(tmpRoot.path()));
        // Restructuring is the slow part of making a database: it is done
        // once, and each case starts from a copy.
        const QString templateFile = templateFolder.filePath(QStringLiteral("data.sqlite"));
        if (!QFileInfo::exists(templateFile)) {
            f.makeDatabase(Version1);
            QVERIFY(QFile::copy(f.databasePath(), templateFile));
        } else {
            f.writeStructure(Version1);
            QVERIFY(QFile::copy(templateFile, f.databasePath()));
        }
        f.useDatabase();
        f.execute(QStringLiteral("INSERT INTO DRUH (Kod, Nazev) VALUES (1, 'před')"));
        module = TAbstractDataModule::Create<TAbstractDataModule>();
        druh = std::make_unique<TADOQuery>();
        druh->Name = QStringLiteral("Druhy");
        druh->setConnection(module->Connection.get());
        druh->SQL().Add(QStringLiteral("SELECT * FROM DRUH"));
        druh->Open();
        QVERIFY(QDir().mkpath(mediumFolder()));
        SetOsRemovableMediaSource(TRemovableMediaSource {
            [this] {
                if (!mediumMounted)
                    return QList<TRemovableMedium> {};
                return QList<TRemovableMedium> { { mediumFolder(), QStringLiteral("USB") } };
            },
            [this](const QString&) -> std::optional<TMediumSpace> {
                if (!mediumReadable)
                    return std::nullopt;
                return TMediumSpace { MediumSize, MediumSize - folderBytes(mediumFolder()) };
            } });
    }
    ~Env()
    {
        druh.reset();
        module.reset();
        SetOsRemovableMediaSource(std::nullopt);
        qunsetenv("TMPDIR");
    }

    QString mediumFolder() const { return f.dir.filePath(QStringLiteral("usb")); }
    QString path(const QString& name) const { return f.dir.filePath(name); }
    QStringList tempEntries() const { return QDir(tmpRoot.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    std::unique_ptr<TBackupDatabaseForm> backupForm()
    {
        return std::unique_ptr<TBackupDatabaseForm>(TBackupDatabaseForm::CreateCustom(nullptr, settings.get()));
    }
    std::unique_ptr<TRestoreDatabaseForm> restoreForm()
    {
        return std::unique_ptr<TRestoreDatabaseForm>(TRestoreDatabaseForm::CreateCustom(nullptr, settings.get()));
    }

    // A backup to a file on the disk, answered Enter throughout.
    void backupTo(const QString& archive)
    {
        auto form = backupForm();
        form->setMediumIndex(TDatabaseArchiveForm::mdHardDisk);
        form->EditDestinationFile->setText(archive);
        form->A_BackupExecute();
        QCOMPARE(form->result(), int(mrOk));
    }
    // Restore from a file on the disk, both questions answered Yes.
    QString restoreFrom(const QString& archive)
    {
        auto form = restoreForm();
        form->setMediumIndex(TDatabaseArchiveForm::mdHardDisk);
        form->EditSourceFile->setText(archive);
        f.dialogs->answerMessage(mrYes);
        f.dialogs->answerMessage(mrYes);
        return failureOf([&] { form->A_RestoreExecute(); });
    }
    QStringList liveMarkers() const { return markersOf(f.databasePath()); }
    void setMarker(const QString& text)
    {
        module->Connection->Execute(QStringLiteral("UPDATE DRUH SET Nazev = ? WHERE Kod = 1"), { text });
    }
    // A file packed by the manager alone, with the comment given.
    static void pack(const QString& archive, const QString& file, const QString& comment)
    {
        TCompressionManager m;
        m.setArchiveName(archive);
        m.setArchiveComment(comment);
        m.setFilesMaskToCompress(file);
        m.setRecurseSubdirectories(false);
        m.ExecuteCompression();
    }
    // The database file inside an archive (all volumes in one folder).
    QStringList unpackedMarkers(const QString& archive, const QString& name = QStringLiteral("data.sqlite"))
    {
        QTemporaryDir out(f.dir.filePath(QStringLiteral("out-XXXXXX")));
        TCompressionManager m;
        m.setArchiveName(archive);
        m.setDestinationDirectory(out.path() + QLatin1Char('/'));
        m.setExtractFilesWithFullPathName(false);
        m.setOverwriteExistingFiles(true);
        m.ExecuteDecompression();
        comment = m.ArchiveComment();
        return markersOf(out.filePath(name));
    }
    // Files that the medium held are carried away, as when it is taken out.
    void takeOutMedium(const QString& to)
    {
        QDir().mkpath(to);
        for (const QString& name : QDir(mediumFolder()).entryList(QDir::Files | QDir::Hidden))
            QFile::rename(mediumFolder() + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
    }
    // A table of data that does not compress, to make the archive span volumes.
    void addIncompressibleData(int bytes)
    {
        QByteArray data(bytes, '\0');
        QRandomGenerator generator(7);
        for (char& c : data)
            c = char(generator.bounded(256));
        module->Connection->Execute(QStringLiteral("CREATE TABLE VYPLN (Data BLOB)"));
        module->Connection->Execute(QStringLiteral("INSERT INTO VYPLN VALUES (?)"), { data });
    }
    QStringList messages() const { return f.messageTexts(); }
    void checkLiveUnchanged()
    {
        QCOMPARE(liveMarkers(), QStringList { "před" });
        QVERIFY(module->Connection->Connected());
        QVERIFY(druh->Active());
    }

    QTemporaryDir tmpRoot;
    Fixture f;
    std::unique_ptr<TAbstractDataModule> module;
    std::unique_ptr<TADOQuery> druh;
    TGContainerPtr settings = TGConfigurationContainer::Create();
    bool mediumMounted = true;
    bool mediumReadable = true;
    QString comment;
};

} // namespace

