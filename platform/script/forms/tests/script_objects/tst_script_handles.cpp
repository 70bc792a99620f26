// A handle names one object for its whole life. Each row frees an object
// that a script still holds a handle to, makes its successor at the same
// address (this executable's allocator hands a freed block of a size back
// to the next request of that size while a row runs) and shows the old
// handle refused while the new object is reached through a new handle.

#include "platform/data/ADOConnection.h"
#include "platform/data/DataSet.h"
#include "platform/script/data/fsDBRTTI.h"
#include "platform/script/forms/fsFormsRTTI.h"
#include "platform/script/fsClassLibrary.h"
#include "platform/script/fsScript.h"
#include "platform/script/tests/ScriptRunner.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

// ---------------------------------------------------------------- recycling allocator

namespace {

// Every block carries its size in front, so that a freed block can be handed
// back to a request of exactly that size, last freed first.
constexpr std::size_t HeaderSize = 16;
// A block released while the pool is full goes straight to free, so the limit costs only a chance
// of reuse.
constexpr int PoolSize = 4096;

std::atomic<bool> g_recycling { false };
std::mutex g_poolLock;
// A plain array in order of release, newest last. A container here would call the replaced
// operator new for its own storage and come back into the allocator.
void* g_pool[PoolSize];
int g_pooled = 0;

// Reads or sets the size stored at the start of the raw block, which is HeaderSize bytes before
// the address callers see.
std::size_t& sizeOf(void* block)
{
    return *static_cast<std::size_t*>(block);
}

// Hands out a pooled block of exactly the wanted size, or a new one from malloc when none fits.
// With sizes 32, 48, 32 in the pool, a request for 32 takes the third entry, the one released
// last.
void* allocate(std::size_t n)
{
    if (g_recycling.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(g_poolLock);
        for (int k = g_pooled - 1; k >= 0; --k) {
            if (sizeOf(g_pool[k]) == n) {
                void* block = g_pool[k];
                // Closes the gap by shifting, which keeps the order of release that the backward
                // search relies on.
                for (int j = k; j + 1 < g_pooled; ++j)
                    g_pool[j] = g_pool[j + 1];
                --g_pooled;
                return static_cast<char*>(block) + HeaderSize;
            }
        }
    }
    void* block = std::malloc(n + HeaderSize);
    if (!block)
        throw std::bad_alloc();
    // The size is stored even while recycling is off, so a block made before a row can still be
    // pooled when it is released during the row.
    sizeOf(block) = n;
    return static_cast<char*>(block) + HeaderSize;
}

// Takes the address a caller holds and steps back to the raw block, since that is what the pool
// stores and what free needs.
void release(void* p) noexcept
{
    if (!p)
        return;
    void* block = static_cast<char*>(p) - HeaderSize;
    if (g_recycling.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(g_poolLock);
        if (g_pooled < PoolSize) {
            g_pool[g_pooled++] = block;
            return;
        }
    }
    std::free(block);
}

// Recycles blocks while it lives; the pool is emptied after.
struct Recycling {
    Recycling() { g_recycling = true; }
    // Turns recycling off before draining, so later releases go to free. The entries are raw
    // malloc blocks, hence free and not delete. Blocks still in use keep their header and are
    // freed normally later on.
    ~Recycling()
    {
        g_recycling = false;
        std::lock_guard<std::mutex> lock(g_poolLock);
        for (int k = 0; k < g_pooled; ++k)
            std::free(g_pool[k]);
        g_pooled = 0;
    }
};

} // namespace

// The replacements below apply to the whole executable. Each new goes through allocate and each
// delete through release, because release expects a header in front of every address it is given.
void* operator new(std::size_t n)
{
    return allocate(n);
}
void* operator new[](std::size_t n)
{
    return allocate(n);
}
// The nothrow forms turn bad_alloc into a null result; an exception leaving a noexcept function
// would end the program.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
// The size argument is not needed, as the header already holds the size that was requested.
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}

// ---------------------------------------------------------------- test

class TestScriptHandles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void staleHandles_data();
    void staleHandles();
    void cleanupTestCase();

private:
    void replaceProgramObjects();

    // Holds the database file. Declared before the connection, so the directory is removed only
    // after the connection is destroyed.
    QTemporaryDir m_dir;
    std::unique_ptr<TADOConnection> m_conn;
    // Objects the program lends to scripts and replaces under them.
    std::unique_ptr<TADOQuery> m_query;
    std::unique_ptr<TfsStrings> m_list;
    std::unique_ptr<TfsStream> m_stream;
    // Number of replacements since the row began; it decides how many lines and bytes the lent
    // objects have.
    int m_generation = 0;
    // Addresses of the objects the script marked, in order.
    QList<quintptr> m_marks;
};

// The rows rely on these two records: a plain select finds Eva first, and ID = 2 finds Jan.
void TestScriptHandles::initTestCase()
{
    fsRegisterDataClasses(TfsScript::GlobalUnit());
    fsRegisterFormClasses(TfsScript::GlobalUnit());
    m_conn = std::make_unique<TADOConnection>();
    m_conn->setConnectionString(
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + m_dir.filePath(QStringLiteral("handles.db")));
    m_conn->Open();
    m_conn->Execute(QStringLiteral("CREATE TABLE OSOBY (ID INTEGER PRIMARY KEY, JMENO VARCHAR(40))"));
    m_conn->Execute(QStringLiteral("INSERT INTO OSOBY VALUES (1, 'Eva')"));
    m_conn->Execute(QStringLiteral("INSERT INTO OSOBY VALUES (2, 'Jan')"));
}

// Runs before each data row. Dropping the query first makes replaceProgramObjects take this as a
// first build, so the row starts at generation 0 with one line, item and byte.
void TestScriptHandles::init()
{
    m_query.reset();
    m_generation = 0;
    replaceProgramObjects();
}

// The query holds a plain pointer to the connection and therefore goes first.
void TestScriptHandles::cleanupTestCase()
{
    m_query.reset();
    m_conn.reset();
}

void TestScriptHandles::replaceProgramObjects()
{
    // Each generation has one line, item and byte more than the one before.
    const int generation = m_query ? ++m_generation : m_generation;
    // All three old objects are freed before a new one is made, so that their blocks are already
    // in the pool when the successors ask for memory.
    m_query.reset();
    m_list.reset();
    m_stream.reset();
    m_stream = std::make_unique<TfsStream>();
    m_stream->Device()->write(QByteArray(generation + 1, 'x'));
    m_list = std::make_unique<TfsStrings>();
    for (int k = 0; k <= generation; ++k)
        m_list->Add(QStringLiteral("řádek %1").arg(k));
    m_query = std::make_unique<TADOQuery>();
    m_query->setConnection(m_conn.get());
    QStringList lines;
    // Generation 0 gives only the SELECT line, generation 1 adds 'WHERE ID > 1'. The SQL line
    // count thus tells the old query from the new one.
    for (int k = 0; k <= generation; ++k)
        lines.append(k == 0 ? QStringLiteral("SELECT JMENO FROM OSOBY") : QStringLiteral("WHERE ID > %1").arg(k));
    m_query->SQL().setText(lines.join(QLatin1Char('\n')));
}

void TestScriptHandles::staleHandles_data()
{
    // Each source is only the body of a script; staleHandles adds the variables and the Stale
    // function. A row has to mark the old object first and its successors after it, because the
    // address check compares the first mark with the rest.
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    QTest::newRow("dataset field after Close and Open")
        << "q := TADOQuery.Create(nil); q.Connection := connection; q.SQL.Text := 'SELECT JMENO FROM OSOBY'; q.Open;\n"
           "f := q.FieldByName('JMENO'); Mark(f); Print(f.AsString);\n"
           "q.Close; q.SQL.Text := 'SELECT JMENO FROM OSOBY WHERE ID = 2'; q.Open; Mark(q.FieldByName('JMENO'));\n"
           "try Print(f.AsString); except Print(Stale(ExceptionMessage)); end; Print(q.FieldByName('JMENO').AsString); "
           "q.Free;"
        << "Eva|gone|Jan";
    // Four statements make four new parameters, and it is enough that one of them takes the
    // address of the first.
    QTest::newRow("parameter after the statement changes")
        << "q := TADOQuery.Create(nil); q.Connection := connection; q.SQL.Text := 'SELECT JMENO FROM OSOBY WHERE ID = "
           ":a';\n"
           "p := q.Parameters.ParamByName('a'); Mark(p); p.Value := 1;\n"
           "for k := 1 to 4 do begin q.SQL.Text := 'SELECT JMENO FROM OSOBY WHERE ID = :b' + IntToStr(k); "
           "Mark(q.Parameters.ParamByName('b' + IntToStr(k))); end;\n"
           "try Print(p.Name); except Print(Stale(ExceptionMessage)); end; Print(q.Parameters.ParamByName('b4').Name); "
           "q.Free;"
        << "gone|b4";
    // The old element held 1 and its successor under the same name holds 2, so a stale handle that
    // reached the new element would print 2 instead of gone.
    QTest::newRow("container child after delete")
        << "cc := TGConfigurationContainer.Create; cc.currentSetInteger('x', 1, true); e := "
           "cc.currentFindElement('x'); Mark(e);\n"
           "cc.currentDeleteItem('x'); cc.currentSetInteger('x', 2, true); Mark(cc.currentFindElement('x'));\n"
           "try Print(e.asInteger); except Print(Stale(ExceptionMessage)); end; "
           "Print(cc.currentFindElement('x').asInteger); cc.Free;"
        << "gone|2";
    QTest::newRow("program's string list replaced")
        << "sl := ProgramList; Mark(sl); Print(sl.Count); ReplaceProgramObjects; Mark(ProgramList);\n"
           "try Print(sl.Count); except Print(Stale(ExceptionMessage)); end; Print(ProgramList.Count);"
        << "1|gone|2";
    // Two handles go stale at once: the query and its SQL lines, which belong to the query and
    // disappear with it.
    QTest::newRow("program's query and its SQL lines replaced")
        << "q := ProgramQuery; sl := q.SQL; Mark(q); Print(sl.Count); ReplaceProgramObjects; Mark(ProgramQuery);\n"
           "try Print(sl.Count); except Print(Stale(ExceptionMessage)); end;\n"
           "try Print(q.Active); except Print(Stale(ExceptionMessage)); end; Print(ProgramQuery.SQL.Count);"
        << "1|gone|gone|2";
    QTest::newRow("program's stream replaced")
        << "st := ProgramStream; Mark(st); Print(st.Size); ReplaceProgramObjects; Mark(ProgramStream);\n"
           "try Print(st.Size); except Print(Stale(ExceptionMessage)); end; Print(ProgramStream.Size);"
        << "1|gone|2";
    // The bar is owned by fm but its window sits in other, so freeing other deletes the window
    // alone. The successors are three more bars whose windows may take its address.
    QTest::newRow("form control deleted with its parent window")
        << "fm := TForm.Create(nil); other := TForm.Create(nil); pb := TProgressBar.Create(fm); pb.Parent := other; "
           "MarkWindow(pb);\n"
           "other.Free; for k := 1 to 3 do MarkWindow(TProgressBar.Create(fm));\n"
           "try Print(pb.Width); except Print(Stale(ExceptionMessage)); end; fm.Free;"
        << "gone";
}

void TestScriptHandles::staleHandles()
{
    QFETCH(QString, source);
    QFETCH(QString, expected);
    ScriptRunner r;
    fsAddConnectionVariable(r.s, QStringLiteral("connection"), m_conn.get());
    // Addresses are kept as integers, since the objects may be gone by the time they are compared.
    auto mark = [this](void* object) { m_marks.append(quintptr(object)); };
    r.s.AddMethod(QStringLiteral("procedure Mark(o: TObject)"), [mark](TfsMethodHelper& h) {
        mark(h.ObjectParam(0, QStringLiteral("TObject")));
        return TfsVariant();
    });
    r.s.AddMethod(QStringLiteral("procedure MarkWindow(c: TControl)"), [mark](TfsMethodHelper& h) {
        // Marks the window itself and not the TfsWidget around it, because the window is what Qt
        // deletes with its parent.
        mark(static_cast<TfsWidget*>(h.ObjectParam(0, QStringLiteral("TControl")))->Widget.data());
        return TfsVariant();
    });
    // The three functions look up the member at each call, so a call after ReplaceProgramObjects
    // returns a handle to the new object. The test keeps ownership.
    r.s.AddMethod(QStringLiteral("function ProgramQuery: TADOQuery"),
        [this](TfsMethodHelper& h) { return h.Script->ObjectValue(m_query.get(), QStringLiteral("TADOQuery")); });
    r.s.AddMethod(QStringLiteral("function ProgramList: TStringList"),
        [this](TfsMethodHelper& h) { return h.Script->ObjectValue(m_list.get(), QStringLiteral("TStringList")); });
    r.s.AddMethod(QStringLiteral("function ProgramStream: TMemoryStream"),
        [this](TfsMethodHelper& h) { return h.Script->ObjectValue(m_stream.get(), QStringLiteral("TMemoryStream")); });
    r.s.AddMethod(QStringLiteral("procedure ReplaceProgramObjects"), [this](TfsMethodHelper&) {
        replaceProgramObjects();
        return TfsVariant();
    });
    // Stale shortens the expected message to 'gone', as its full text contains a number that
    // differs between scripts. Any other message is passed on whole and shows up in the
    // comparison.
    const QString script
        = QStringLiteral("var q: TADOQuery; f: TField; p: TParameter; cc, e: TGConfigurationContainer; sl: TStrings;\n"
                         " st: TStream; fm, other: TForm; pb: TProgressBar; k: Integer;\n"
                         "function Stale(const Msg: String): String;\n"
                         "begin if Pos('objekt neexistuje nebo byl uvolněn', Msg) > 0 then Result := 'gone' else "
                         "Result := Msg; end;\n"
                         "begin\n")
        + source + QStringLiteral("\nend.");
    m_marks.clear();
    QString out;
    {
        // Recycling covers only the run of the script; the runner is built before it and the
        // comparisons come after it.
        Recycling recycling;
        out = r.run(script);
    }
    QCOMPARE(out, expected);
    // The old object's address went to one of its successors.
    QVERIFY2(m_marks.size() >= 2, "the script marked no successor");
    // Without this check a row could pass although no address was reused, and would prove nothing.
    // The first mark is left out of the search so that it cannot match itself.
    QVERIFY2(m_marks.mid(1).contains(m_marks.first()), "no successor took the freed object's address");
}

QTEST_MAIN(TestScriptHandles)
#include "tst_script_handles.moc"
