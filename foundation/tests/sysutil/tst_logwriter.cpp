/*
 * Tests a log writer that takes records on the caller's thread and writes them to a file on its
 * own. Many tests give it a TestOutput over a SharedFile, so they can make writes fail or fall
 * short and look at the bytes; others use real files. An inner block often ends the writer's life
 * before the checks, because its destructor writes out what is still queued. Expected texts are
 * byte strings with one byte for each Czech letter.
 */
#include "foundation/DateTimeValue.h"
#include "foundation/GSysUtil.h"
#include "foundation/RegionalSettings.h"
#include "foundation/ThreadedLogWriter.h"

#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <unistd.h>

namespace {

// A log file in memory whose writes the test can make fail.
struct SharedFile {
    // Guards bytes, which the writer's thread extends while the test reads. The switches and the
    // counter below are atomic and need no lock.
    std::mutex mutex;
    QByteArray bytes;
    std::atomic<bool> failing{false};
    std::atomic<int> maxChunk{0}; // > 0: each write takes at most this many bytes
    // Lets a test wait for a number of attempts instead of a length of time.
    std::atomic<int> failedWrites{0};
    QByteArray content()
    {
        std::lock_guard lock(mutex);
        // The copy is made under the lock, so later writes do not change what the caller got.
        return bytes;
    }
};

// The writer owns this output, while the SharedFile is owned jointly with the test and can be read
// after the writer is gone.
class TestOutput : public TLogFileOutput {
public:
    explicit TestOutput(std::shared_ptr<SharedFile> file) : m_file(std::move(file)) {}
    bool open(QString*) override { return true; }
    // Returns the number of bytes taken, or -1 with nothing stored. The caller must send the rest
    // itself: with maxChunk 7, a text of 20 bytes takes three calls, for 7, 7 and 6.
    qint64 write(const char* data, qint64 size) override
    {
        if (m_file->failing) {
            ++m_file->failedWrites;
            return -1;
        }
        const int chunk = m_file->maxChunk;
        if (chunk > 0 && size > chunk)
            size = chunk;
        std::lock_guard lock(m_file->mutex);
        m_file->bytes.append(data, size);
        return size;
    }
    bool flush() override { return !m_file->failing; }
    void close() override {}
    QString errorString() const override { return QStringLiteral("No space left on device"); }

private:
    std::shared_ptr<SharedFile> m_file;
};

// The name test.log reaches no disk, since TestOutput opens nothing.
std::unique_ptr<TThreadedFileLogWriter> writerOn(const std::shared_ptr<SharedFile>& file, bool suspended = false,
                                                 const QString& category = QString())
{
    return std::make_unique<TThreadedFileLogWriter>(suspended, category, 0, QStringLiteral("test.log"),
                                                    std::make_unique<TestOutput>(file));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Standard error into a file while the object lives.
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        // Text already buffered must go to the old target before descriptor 2 is switched.
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture: later output goes to the real standard error again, so call it once the
    // writer has said everything.
    QString text()
    {
        restore();
        return QString::fromLocal8Bit(readFile(m_file.fileName()));
    }

private:
    void restore()
    {
        // Makes a second call harmless: after text() the destructor finds -1 and does nothing.
        if (m_saved < 0)
            return;
        // Buffered text still belongs in the file, so it is flushed before the descriptor goes
        // back.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// One record as the file holds it, with the time stamp left out.
QByteArray recordTail(const QByteArray& category, const QByteArray& description, const QByteArray& comment)
{
    // An empty comment keeps its place: "K" and "r8" give ": <K>\rr8\r\r\r\n".
    return ": <" + category + ">\r" + description + "\r" + comment + "\r\r\n";
}

// The records of a file: each split off at its "\r\r\n".
QList<QByteArray> records(const QByteArray& bytes)
{
    QList<QByteArray> out;
    qsizetype from = 0;
    // Bytes after the last end mark are left out, so a record cut short is not counted. With an
    // empty comment three \r stand before the \n; the search then matches from the second one and
    // the cut still falls after the \n.
    for (qsizetype at; (at = bytes.indexOf("\r\r\n", from)) >= 0; from = at + 3)
        out << bytes.mid(from, at + 3 - from);
    return out;
}

} // namespace

class TestLogWriter : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test. The time stamps follow the format settings, so the expected texts
    // hold only with the Czech ones.
    void init() { SetFormatSettings(TFormatSettings::czech()); }

    void recordBytes()
    {
        TPendingLOGRecord r;
        r.timeStamp = EncodeDateTime(QDate(2026, 12, 14), QTime(9, 5, 1));
        r.category = QStringLiteral("Kategorie");
        r.description = QStringLiteral("Popis č. 1");
        r.comment = QStringLiteral("Komentář");
        QCOMPARE(TThreadedFileLogWriter::formatRecord(r),
                 QByteArray("14.12.2026 9:05:01: <Kategorie>\rPopis \xe8. 1\rKoment\xe1\xf8\r\r\n"));
        // Empty parts keep their marks: the category becomes <> and the comment leaves just its
        // separators. The new date also shows that day and month have no leading zero.
        r.comment.clear();
        r.category.clear();
        r.timeStamp = EncodeDateTime(QDate(2027, 1, 2), QTime(23, 59, 59));
        QCOMPARE(TThreadedFileLogWriter::formatRecord(r), QByteArray("2.1.2027 23:59:59: <>\rPopis \xe8. 1\r\r\r\n"));
    }

    void recordInFile()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/agent.log";
        // The record is stamped somewhere between the two readings of the clock. The second may
        // turn in between, so either text is accepted.
        const QString before = DateTimeToStr(Now());
        {
            TThreadedFileLogWriter w(false, path);
            w.addLogRecord(QStringLiteral("Úloha skončila"), QStringLiteral("Plánovač"), QStringLiteral("ŽÁDNÁ chyba"));
        }
        const QString after = DateTimeToStr(Now());
        const QByteArray bytes = readFile(path);
        // The literals are split after \xc1 because the D that follows would be read as another
        // hex digit.
        const QByteArray tail = recordTail("Pl\xe1nova\xe8", "\xdaloha skon\xe8ila", "\x8e\xc1" "DN\xc1 chyba");
        QVERIFY2(bytes == before.toLatin1() + tail || bytes == after.toLatin1() + tail, bytes.constData());
    }

    void defaultCategory_data()
    {
        QTest::addColumn<QString>("defaultCategory");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("default used") << "Služba" << QByteArray("<Slu\x9e" "ba>");
        QTest::newRow("no default") << "" << QByteArray("<>");
    }
    void defaultCategory()
    {
        QFETCH(QString, defaultCategory);
        QFETCH(QByteArray, expected);
        auto file = std::make_shared<SharedFile>();
        {
            auto w = writerOn(file, false, defaultCategory);
            w->addLogRecord("a", "", "c");
            // In the short form the second argument is the comment. Like the empty category above,
            // it leads to the default category.
            w->addLogRecord("b", "c");
        }
        const auto recs = records(file->content());
        QCOMPARE(recs.size(), 2);
        QVERIFY(recs[0].contains(": " + expected + "\ra\rc\r\r\n"));
        QVERIFY(recs[1].contains(": " + expected + "\rb\rc\r\r\n"));
    }

    void threeRecordsDestroyedAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/three.log";
        {
            TThreadedFileLogWriter w(false, "Agent", 2, path);
            // The writer is destroyed right after the third call, so records may still be queued;
            // they must all arrive, and in order.
            w.addLogRecord("jedna", "", "");
            w.addLogRecord("dva", "", "");
            w.addLogRecord("tři", "", "");
        }
        const auto recs = records(readFile(path));
        QCOMPARE(recs.size(), 3);
        QVERIFY(recs[0].endsWith(recordTail("Agent", "jedna", "")));
        QVERIFY(recs[1].endsWith(recordTail("Agent", "dva", "")));
        QVERIFY(recs[2].endsWith(recordTail("Agent", "t\xf8i", "")));
    }

    void suspendedWriterDrainsOnDestruction()
    {
        auto file = std::make_shared<SharedFile>();
        {
            auto w = writerOn(file, true);
            w->addLogRecord("ve frontě", "");
            // Time enough for a thread that ignored the suspension to write something.
            QTest::qWait(30);
            QVERIFY(file->content().isEmpty());
        }
        // Resume was never called, so it is the destructor that had to get the record out.
        QCOMPARE(records(file->content()).size(), 1);
    }

    void appendsToExistingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/old.log";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("dřívější obsah\r\n");
        }
        {
            TThreadedFileLogWriter w(false, path);
            w.addLogRecord("nový", "");
        }
        const QByteArray bytes = readFile(path);
        // The old bytes must stay as they are, even though their encoding differs from that of the
        // new record.
        QVERIFY(bytes.startsWith("dřívější obsah\r\n"));
        QVERIFY(bytes.endsWith(recordTail("", "nov\xfd", "")));
    }

    void unopenableFileRaises()
    {
        QTemporaryDir dir;
        // The file is opened while the writer is being constructed, so the caller gets the error
        // at once, with the file's name in it.
        try {
            TThreadedFileLogWriter w(false, dir.path() + "/missing/folder/x.log");
            QFAIL("the writer must not be made");
        } catch (const EInOutError& e) {
            QVERIFY(e.Message().contains("x.log"));
        }
    }

    void partialWritesKeepRecordsWhole()
    {
        auto file = std::make_shared<SharedFile>();
        // Shorter than any record, so each needs several writes. A piece lost or sent twice would
        // spoil an ending or the count.
        file->maxChunk = 7;
        {
            auto w = writerOn(file, false, "K");
            for (int i = 0; i < 20; ++i)
                w->addLogRecord(QString("záznam %1").arg(i), "");
        }
        const auto recs = records(file->content());
        QCOMPARE(recs.size(), 20);
        for (int i = 0; i < 20; ++i)
            QVERIFY(recs[i].endsWith(recordTail("K", "z\xe1znam " + QByteArray::number(i), "")));
    }

    void failedWritesAreKeptAndRetried()
    {
        auto file = std::make_shared<SharedFile>();
        // Set before the writer exists, so the first attempt fails too.
        file->failing = true;
        // Declared before the writer, so it also outlives it and catches what the destructor
        // reports.
        StderrCapture err;
        auto w = writerOn(file, false, "K");
        w->addLogRecord("první", "");
        w->addLogRecord("druhý", "");
        QTRY_VERIFY(file->failedWrites >= 3); // several turns failed, the thread lives on
        // Added while older records are waiting for a retry; it has to line up behind them.
        w->addLogRecord("třetí", "");
        QTRY_VERIFY(file->failedWrites >= 5);
        QVERIFY(file->content().isEmpty());
        file->failing = false;
        // The thread must recover by itself once writes work again, without a new record to wake
        // it.
        QTRY_COMPARE(records(file->content()).size(), 3);
        const auto recs = records(file->content());
        QVERIFY(recs[0].endsWith(recordTail("K", "prvn\xed", "")));
        QVERIFY(recs[2].endsWith(recordTail("K", "t\xf8" "et\xed", "")));
        w.reset();
        // Still three: the destructor must not write again what the retries already delivered.
        QCOMPARE(records(file->content()).size(), 3);
        const QString text = err.text();
        QCOMPARE(text.count("selhal"), 1); // reported once, not on every turn
        QVERIFY(text.contains("No space left on device"));
    }

    void boundDropsOldestWithWarning()
    {
        auto file = std::make_shared<SharedFile>();
        file->failing = true;
        StderrCapture err;
        // Suspended while the queue fills, so all twelve records meet the limit before any write
        // and the number dropped is certain.
        auto w = writerOn(file, true, "K");
        w->setMaxQueuedRecords(5);
        for (int i = 1; i <= 12; ++i)
            w->addLogRecord(QString("r%1").arg(i), "");
        w->Resume();
        // Writes fail for a few turns first, so the warning too has to survive failed attempts.
        QTRY_VERIFY(file->failedWrites >= 2);
        file->failing = false;
        // Twelve records with a limit of 5 lose r1 to r7. The file then gets the warning and r8 to
        // r12, six records in all.
        QTRY_COMPARE(records(file->content()).size(), 6);
        const auto recs = records(file->content());
        QVERIFY2(recs[0].endsWith(recordTail(
                     "K", "Z\xe1znamy logu byly zahozeny!",
                     "Do souboru logu se nedalo zapisovat, proto bylo zahozeno 7 nejstar\x9a\xed" "ch z\xe1znam\xf9.")),
                 recs[0].constData());
        // The warning takes place 0, so i = 0 compares recs[1] with r8 and i = 4 compares recs[5]
        // with r12.
        for (int i = 0; i < 5; ++i)
            QVERIFY(recs[i + 1].endsWith(recordTail("K", "r" + QByteArray::number(i + 8), "")));
        // The count is still there after the warning has been written.
        QCOMPARE(w->droppedRecords(), 7);
    }

    void neverWritableFileDoesNotHang()
    {
        auto file = std::make_shared<SharedFile>();
        file->failing = true;
        StderrCapture err;
        QElapsedTimer t;
        {
            auto w = writerOn(file, false, "K");
            w->addLogRecord("a", "");
            w->addLogRecord("b", "");
            w->addLogRecord("c", "");
            // Started last in the block, so it times the destructor alone, which must give up on a
            // file that keeps failing instead of trying forever.
            t.start();
        }
        QVERIFY(t.elapsed() < 5000);
        QVERIFY(file->content().isEmpty());
        const QString text = err.text();
        // One message tells of the failed write and another of the records lost at the end, with
        // their number.
        QCOMPARE(text.count("selhal"), 1);
        QCOMPARE(text.count("zahozeny"), 1);
        QVERIFY(text.contains("zapsat 3 záznamů"));
    }

    void deviceFull()
    {
        // On Linux this device opens normally but each write fails for lack of space, which brings
        // the writer's real file output into the test.
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full");
        StderrCapture err;
        {
            TThreadedFileLogWriter w(false, "/dev/full");
            w.addLogRecord("nevejde se", "");
            // Lets the thread fail at least once before the destructor tries, so a repeated report
            // would show in the count.
            QTest::qWait(50);
        }
        const QString text = err.text();
        QCOMPARE(text.count("selhal"), 1);
        QVERIFY(text.contains("zapsat 1 záznamů"));
    }

    void producersOnManyThreads()
    {
        auto file = std::make_shared<SharedFile>();
        {
            auto w = writerOn(file, false, "K");
            std::vector<std::future<void>> producers;
            for (int t = 0; t < 4; ++t)
                producers.push_back(std::async(std::launch::async, [&w, t] {
                    for (int i = 0; i < 500; ++i)
                        w->addLogRecord(QString("%1-%2").arg(t).arg(i), "");
                }));
            // Waits for the producers while w, which they hold by reference, still lives. An
            // exception thrown in one of them would come out here.
            for (auto& p : producers)
                p.get();
        }
        const auto recs = records(file->content());
        QCOMPARE(recs.size(), 2000);
        // The number expected next from each producer. Records of different producers may mix
        // freely, but within one they must rise by one without gaps.
        int next[4] = {0, 0, 0, 0};
        for (const QByteArray& r : recs) {
            // Takes the description out of the record: from ": <K>\r2-17\r\r\r\n" it gets "2-17",
            // which is producer 2 and its number 17.
            const QString text = QString::fromLatin1(r.mid(r.indexOf(">\r") + 2)).section('\r', 0, 0);
            const int t = text.section('-', 0, 0).toInt();
            QCOMPARE(text.section('-', 1).toInt(), next[t]); // each producer's order is kept
            ++next[t];
        }
    }

    void commonWriterRegistration()
    {
        auto file = std::make_shared<SharedFile>();
        auto first = writerOn(file);
        auto second = writerOn(file);
        // Registration does not take the writer over: first and second still own theirs.
        SetLogWriter(first.get());
        QCOMPARE(GetLogWriter(), first.get());
        // Tries another writer and then the one already registered; both must be refused. The
        // casts give the list a single element type.
        for (TAbstractThreadedLogWriter* w : {static_cast<TAbstractThreadedLogWriter*>(second.get()),
                                              static_cast<TAbstractThreadedLogWriter*>(first.get())}) {
            try {
                SetLogWriter(w);
                QFAIL("a second registration must raise");
            } catch (const Exception& e) {
                QCOMPARE(e.Message(), QString("Chyba ve funkci SetLogWriter: log writer uz byl vytvoren!"));
            }
        }
        // The refused calls must leave the registered writer in place.
        QCOMPARE(GetLogWriter(), first.get());
        // Null releases the registration, and only then is another writer accepted.
        SetLogWriter(nullptr);
        QCOMPARE(GetLogWriter(), nullptr);
        SetLogWriter(second.get());
        QCOMPARE(GetLogWriter(), second.get());
        // Released before second is destroyed at the end of the test, so no pointer to a dead
        // writer stays registered.
        SetLogWriter(nullptr);
        QVERIFY(DefaultLogFileName().endsWith("/tst_logwriter.LOG"));
    }
};

// Creates a core application without a display; the waiting macros and qWait need its event
// processing.
QTEST_GUILESS_MAIN(TestLogWriter)
#include "tst_logwriter.moc"
