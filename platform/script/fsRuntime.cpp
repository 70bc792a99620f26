/*
 * Supplies the default conversions between an expression's accessors, the storage for local
 * variables and the stack depth check. Ctx hands out cells like a stack, so each release must pass
 * back the marks its alloc saved, in reverse order.
 */
#include "platform/script/fsNodes.h"
#include "platform/os/Translation.h"

#include <pthread.h>

namespace fs {

void runError(const QString& msg) { throw EfsScriptError(msg, 0, 0); }

// The defaults call each other: i goes through v, and v back through the accessor for t->k. A node
// must override one of the two, or they recurse without end.
qint64 Expr::i(Ctx& c)
{
    TfsVariant x = v(c);
    return t->k == K::Curr ? x.toCurrency() : x.toInt();
}
double Expr::f(Ctx& c) { return v(c).toFloat(); }
bool Expr::b(Ctx& c) { return v(c).toBool(); }
QString Expr::s(Ctx& c) { return v(c).toString(); }
TfsVariant Expr::v(Ctx& c)
{
    switch (t->k) {
    case K::Int: return TfsVariant(i(c));
    case K::Curr: return TfsVariant::Currency(i(c));
    case K::Float: {
        TfsVariant r(f(c));
        // A date is an ordinary float; only the tag differs.
        if (t->sub == FDateTime)
            r.type = TfsVType::DateTime;
        return r;
    }
    case K::Bool: return TfsVariant(b(c));
    case K::Char: return TfsVariant::Char(char16_t(i(c)));
    case K::Str: return TfsVariant(s(c));
    default: runError(_(QStringLiteral("Vnitřní chyba: výraz bez hodnoty")));
    }
}

Program::~Program() = default;

namespace {
thread_local std::unique_ptr<TfsVariant[]> t_spareChunk;
}

Ctx::~Ctx()
{
    if (chunks.empty() || t_spareChunk)
        return;
    TfsVariant* first = chunks.front().get();
    // Cells past firstChunkUsed were never handed out, so clearing up to it makes the chunk as
    // good as new for the thread's next context.
    for (size_t k = 0; k < firstChunkUsed; ++k)
        first[k] = TfsVariant();
    t_spareChunk = std::move(chunks.front());
}

TfsVariant* Ctx::alloc(size_t n, size_t& savedChunk, size_t& savedTop)
{
    savedChunk = chunk;
    savedTop = top;
    if (n > ChunkSize)
        runError(_(QStringLiteral("Příliš mnoho lokálních proměnných")));
    if (chunks.empty()) {
        chunks.emplace_back(t_spareChunk ? std::move(t_spareChunk) : std::unique_ptr<TfsVariant[]>(new TfsVariant[ChunkSize]));
        chunk = 0;
        top = 0;
    }
    // A block never spans two chunks; the rest of the current one is skipped. Chunks do not move,
    // so earlier base pointers stay valid.
    if (top + n > ChunkSize) {
        ++chunk;
        if (chunk == chunks.size())
            chunks.emplace_back(new TfsVariant[ChunkSize]);
        top = 0;
    }
    TfsVariant* base = chunks[chunk].get() + top;
    top += n;
    if (chunk == 0)
        firstChunkUsed = std::max(firstChunkUsed, top);
    return base;
}

void Ctx::release(TfsVariant* base, size_t n, size_t savedChunk, size_t savedTop)
{
    // Frees only strings and compounds. Numbers and type tags remain, so the next user must
    // initialise its cells.
    for (size_t k = 0; k < n; ++k) {
        TfsVariant& s = base[k];
        if (!s.s.isNull())
            s.s = QString();
        if (s.c)
            s.c.reset();
    }
    chunk = savedChunk;
    top = savedTop;
}

void Ctx::terminated() { throw EfsTerminated(_(QStringLiteral("Běh skriptu byl přerušen")), 0, 0); }

void Ctx::checkStack()
{
    // The address of a local shows the current depth, as the stack grows downward.
    char here = 0;
    if (stackFloor && &here < stackFloor)
        runError(_(QStringLiteral("Přetečení zásobníku")));
}

// Lowest usable stack address of the calling thread, with a margin for the
// frames between two checks.
static const char* computeStackFloor()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return nullptr;
    void* addr = nullptr;
    size_t size = 0;
    const int rc = pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    if (rc != 0 || !addr)
        return nullptr;
    // Stacks under 1 MiB give up a quarter instead: 512 KiB leaves a margin of 128 KiB.
    size_t margin = 256 * 1024;
    if (size < 4 * margin)
        margin = size / 4;
    return static_cast<const char*>(addr) + margin;
}

const char* threadStackFloor()
{
    // Reading the bounds parses the process's memory map on the main thread.
    thread_local const char* floor = computeStackFloor();
    return floor;
}

} // namespace fs
