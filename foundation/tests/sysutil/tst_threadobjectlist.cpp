#include "foundation/Exceptions.h"
#include "foundation/MultiReadSingleWriteLock.h"
#include "foundation/ThreadObjectList.h"

#include <QtTest>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Counts its own destructions, so that a test sees what a list freed.
class Counted : public TObject {
public:
    explicit Counted(int* freed) : m_freed(freed) {}
    ~Counted() override { ++*m_freed; }

private:
    int* m_freed;
};

// A list whose thread body only waits to be asked to end.
class IdleList : public TThreadObjectList {
public:
    explicit IdleList(bool suspended, bool owns = true) : TThreadObjectList(suspended, owns) { AfterConstruction(); }
    ~IdleList() override { stopThread(); }
    std::atomic<bool> ran{false};

protected:
    void Execute() override
    {
        ran = true;
        while (!Terminated())
            Sleep(1000);
    }
};

// A list whose body waits for objects: it tells how many it saw after the
// first wake-up that found one, and ends when asked to.
class WaitingList : public TThreadObjectList {
public:
    WaitingList() : TThreadObjectList(false) { AfterConstruction(); }
    ~WaitingList() override { stopThread(); }
    std::promise<int> seen;

protected:
    void Execute() override
    {
        bool told = false;
        while (!Terminated()) {
            Sleep(60000);
            if (!told && Count() > 0) {
                seen.set_value(Count());
                told = true;
            }
        }
    }
};

// Runs f on another thread; false when it has not finished within the time-out.
template <class F>
bool finishesWithin(std::chrono::milliseconds timeout, F f, std::future<void>* pending = nullptr)
{
    auto future = std::async(std::launch::async, std::move(f));
    const bool done = future.wait_for(timeout) == std::future_status::ready;
    if (pending && !done)
        *pending = std::move(future);
    return done;
}

} // namespace

class TestThreadObjectList : public QObject {
    Q_OBJECT
private slots:
    void listOperations()
    {
        int freed = 0;
        IdleList l(true);
        auto* a = new Counted(&freed);
        auto* b = new Counted(&freed);
        auto* c = new Counted(&freed);
        QCOMPARE(l.Add(a), 0);
        QCOMPARE(l.Add(c), 1);
        l.Insert(1, b);
        QCOMPARE(l.Count(), 3);
        QCOMPARE(l.Items(1), b);
        QCOMPARE(l.IndexOf(c), 2);
        QCOMPARE(l.Extract(b), b); // taken out, not freed
        QCOMPARE(freed, 0);
        QCOMPARE(l.Count(), 2);
        delete b;
        QCOMPARE(l.Remove(a), 0); // freed, former index
        QCOMPARE(freed, 2);
        QCOMPARE(l.Remove(a), -1);
        auto* d = new Counted(&freed);
        l.setItems(0, d); // replacing frees the old entry
        QCOMPARE(freed, 3);
        l.setCount(3);
        QCOMPARE(l.Count(), 3);
        QCOMPARE(l.Items(2), nullptr);
        l.setCount(0);
        QCOMPARE(freed, 4);
        QVERIFY(!l.ran);
    }

    void indexErrors_data()
    {
        QTest::addColumn<int>("op");
        QTest::newRow("Items past end") << 0;
        QTest::newRow("Items negative") << 1;
        QTest::newRow("Delete past end") << 2;
        QTest::newRow("Insert past end + 1") << 3;
    }
    void indexErrors()
    {
        QFETCH(int, op);
        int freed = 0;
        IdleList l(true);
        l.Add(new Counted(&freed));
        try {
            switch (op) {
            case 0: l.Items(1); break;
            case 1: l.Items(-1); break;
            case 2: l.Delete(1); break;
            case 3: l.Insert(2, nullptr); break;
            }
            QFAIL("no error raised");
        } catch (const EListError& e) {
            QVERIFY(e.Message().startsWith("List index out of bounds ("));
        }
        // The lock was released by the failing call.
        QVERIFY(finishesWithin(2s, [&] { l.Add(new Counted(&freed)); }));
        QCOMPARE(l.Count(), 2);
    }

    void ownership()
    {
        int freed = 0;
        {
            IdleList l(false, false);
            QTRY_VERIFY(l.ran);
            Counted keep(&freed);
            l.Add(&keep);
            l.Delete(0);
            QCOMPARE(freed, 0);
            l.Add(&keep);
            l.Clear();
            QCOMPARE(freed, 0);
        }
        QCOMPARE(freed, 1); // only the stack object's own end
        freed = 0;
        {
            IdleList l(true);
            l.Add(new Counted(&freed));
            l.Add(new Counted(&freed));
        }
        QCOMPARE(freed, 2); // destruction clears an owning list
    }

    void suspendedThreadRunsOnDestruction()
    {
        std::atomic<bool>* ran = nullptr;
        {
            IdleList l(true);
            ran = &l.ran;
            QVERIFY(l.Suspended());
            QTest::qWait(20);
            QVERIFY(!l.ran);
            l.Resume();
            QTRY_VERIFY(l.ran);
        }
        Q_UNUSED(ran);
    }

    void readersShare()
    {
        TMultiReadSingleWriteLock lock;
        lock.BeginRead();
        QVERIFY(finishesWithin(2s, [&] {
            QVERIFY(lock.TryBeginRead(1s));
            lock.EndRead();
        }));
        lock.EndRead();
    }

    void writerExcludes()
    {
        TMultiReadSingleWriteLock lock;
        lock.BeginWrite();
        bool gotRead = true, gotWrite = true;
        QVERIFY(finishesWithin(2s, [&] {
            gotRead = lock.TryBeginRead(50ms);
            gotWrite = lock.TryBeginWrite(50ms);
        }));
        QVERIFY(!gotRead);
        QVERIFY(!gotWrite);
        // Re-entrant for the writer: it may write and read again.
        QVERIFY(lock.BeginWrite());
        lock.BeginRead();
        lock.EndRead();
        lock.EndWrite();
        QVERIFY(lock.IsWriter());
        QVERIFY(finishesWithin(2s, [&] { gotWrite = lock.TryBeginWrite(50ms); }));
        QVERIFY(!gotWrite);
        lock.EndWrite();
        QVERIFY(!lock.IsWriter());
        QVERIFY(finishesWithin(2s, [&] {
            gotWrite = lock.TryBeginWrite(1s);
            lock.EndWrite();
        }));
        QVERIFY(gotWrite);
    }

    void readerExcludesWriter()
    {
        TMultiReadSingleWriteLock lock;
        lock.BeginRead();
        bool gotWrite = true;
        QVERIFY(finishesWithin(2s, [&] { gotWrite = lock.TryBeginWrite(50ms); }));
        QVERIFY(!gotWrite);
        lock.EndRead();
    }

    // An added object ends the body's wait at once, however long it asked
    // to sleep; one added before the wait began is not missed either.
    void addWakesTheSleep()
    {
        int freed = 0;
        WaitingList l;
        auto seen = l.seen.get_future();
        l.Add(new Counted(&freed));
        QCOMPARE(seen.wait_for(20s), std::future_status::ready);
        QCOMPARE(seen.get(), 1);
    }

    void nestedReadWithWaitingWriter()
    {
        // A writer waits for the reader; the reader's nested read must not wait
        // behind that writer, or both would wait for ever.
        TMultiReadSingleWriteLock lock;
        lock.BeginRead();
        std::atomic<bool> written{false};
        auto writer = std::async(std::launch::async, [&] {
            lock.BeginWrite();
            written = true;
            lock.EndWrite();
        });
        QTest::qWait(30);
        QVERIFY(!written);
        QVERIFY(lock.TryBeginRead(1s));
        lock.EndRead();
        // A new reader on another thread waits behind the writer.
        bool otherRead = true;
        QVERIFY(finishesWithin(2s, [&] { otherRead = lock.TryBeginRead(30ms); }));
        QVERIFY(!otherRead);
        lock.EndRead();
        QVERIFY(writer.wait_for(2s) == std::future_status::ready);
        QVERIFY(written);
    }

    void readerUpgrades()
    {
        TMultiReadSingleWriteLock lock;
        lock.BeginRead();
        QVERIFY(lock.BeginWrite()); // no one else wrote in between
        QVERIFY(lock.IsWriter());
        bool otherRead = true;
        QVERIFY(finishesWithin(2s, [&] { otherRead = lock.TryBeginRead(30ms); }));
        QVERIFY(!otherRead);
        lock.EndWrite();
        // Still a reader: another writer must wait.
        bool otherWrite = true;
        QVERIFY(finishesWithin(2s, [&] { otherWrite = lock.TryBeginWrite(30ms); }));
        QVERIFY(!otherWrite);
        lock.EndRead();
        QVERIFY(finishesWithin(2s, [&] {
            otherWrite = lock.TryBeginWrite(1s);
            lock.EndWrite();
        }));
        QVERIFY(otherWrite);
    }

    void twoReadersUpgrade()
    {
        // Both readers ask to write: neither may wait for the other for ever,
        // and the one that comes second learns that the other wrote first.
        TMultiReadSingleWriteLock lock;
        int value = 0;
        std::atomic<int> ready{0};
        auto upgrade = [&](int mine) {
            lock.BeginRead();
            ++ready;
            while (ready < 2)
                std::this_thread::yield();
            const int seen = value;
            const bool undisturbed = lock.BeginWrite();
            const bool changed = value != seen;
            value = mine;
            lock.EndWrite();
            lock.EndRead();
            return undisturbed == !changed;
        };
        auto a = std::async(std::launch::async, upgrade, 1);
        auto b = std::async(std::launch::async, upgrade, 2);
        QVERIFY(a.wait_for(3s) == std::future_status::ready);
        QVERIFY(b.wait_for(3s) == std::future_status::ready);
        QVERIFY(a.get());
        QVERIFY(b.get());
    }

    void manyThreads()
    {
        TMultiReadSingleWriteLock lock;
        long long counter = 0;
        long long mirror = 0;
        std::atomic<bool> torn{false};
        auto work = [&] {
            for (int i = 0; i < 2000; ++i) {
                if (i % 4 == 0) {
                    TWriteLocker w(lock);
                    ++counter;
                    TReadLocker nested(lock);
                    ++mirror;
                } else {
                    TReadLocker r(lock);
                    if (counter != mirror)
                        torn = true;
                }
            }
        };
        std::vector<std::future<void>> threads;
        for (int t = 0; t < 6; ++t)
            threads.push_back(std::async(std::launch::async, work));
        for (auto& f : threads)
            QVERIFY(f.wait_for(10s) == std::future_status::ready);
        QVERIFY(!torn);
        QCOMPARE(counter, 6LL * 500);
    }

    void unmatchedReleaseIgnored()
    {
        TMultiReadSingleWriteLock lock;
        lock.EndRead();
        lock.EndWrite();
        QVERIFY(lock.TryBeginWrite(100ms));
        lock.EndWrite();
    }
};

QTEST_GUILESS_MAIN(TestThreadObjectList)
#include "tst_threadobjectlist.moc"
