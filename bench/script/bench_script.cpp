// Three small programs run by our script engine and by the embedded Lua 5.4
// doing the same work: integer and float arithmetic in a loop, a string of
// fixed length built one character at a time, and recursive calls. Only
// execution is timed (both sides compile once); sizes are chosen so that a
// run of each lasts at least a second.

#include "BenchUtil.h"
#include "platform/script/fsScript.h"

#include <lua.hpp>

#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Both sources take their size from a global N and leave their result in a global Check, which is
// how the two runners feed and read them.
struct Program {
    const char* what;
    const char* pascal;
    const char* lua;
    const char* resultName;
};

// Each pair has to compute the same value, as main compares the results. The modulus keeps the
// integer sum below 1000003 however large N grows. The string program ends with Check = 200 + 83 =
// 283 for any N, since the last character is 65 + 200 mod 26 = 83.
const Program programs[] = {
    {"loop: integer and float arithmetic",
     "var i, a: Integer; f: Extended;\n"
     "begin\n"
     "  a := 0; f := 0;\n"
     "  for i := 1 to N do\n"
     "  begin\n"
     "    a := (a + i * 7) mod 1000003;\n"
     "    f := f + i * 0.5 / (a + 1);\n"
     "  end;\n"
     "  Check := a + Trunc(f);\n"
     "end.",
     "local a, f = 0, 0.0\n"
     "for i = 1, N do\n"
     "  a = (a + i * 7) % 1000003\n"
     "  f = f + i * 0.5 / (a + 1)\n"
     "end\n"
     "Check = a + math.floor(f)\n",
     "Check"},
    {"string: 200 characters appended, N times",
     "var r, k: Integer; s: String;\n"
     "begin\n"
     "  for r := 1 to N do\n"
     "  begin\n"
     "    s := '';\n"
     "    for k := 1 to 200 do\n"
     "      s := s + Chr(65 + k mod 26);\n"
     "  end;\n"
     "  Check := Length(s) + Ord(s[200]);\n"
     "end.",
     "local s\n"
     "for r = 1, N do\n"
     "  s = ''\n"
     "  for k = 1, 200 do\n"
     "    s = s .. string.char(65 + k % 26)\n"
     "  end\n"
     "end\n"
     "Check = #s + string.byte(s, 200)\n",
     "Check"},
    {"recursion: Fib(N)",
     "function Fib(n: Integer): Integer;\n"
     "begin\n"
     "  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);\n"
     "end;\n"
     "begin\n"
     "  Check := Fib(N);\n"
     "end.",
     "local function fib(n)\n"
     "  if n < 2 then return n else return fib(n - 1) + fib(n - 2) end\n"
     "end\n"
     "Check = fib(N)\n",
     "Check"},
};

class LuaRun {
public:
    // Compiles once and keeps the chunk in the registry: luaL_ref pops the compiled function and
    // returns the key under which run finds it again. A source that does not compile ends the
    // program.
    explicit LuaRun(const char* source)
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        if (luaL_loadstring(L, source) != LUA_OK) {
            std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
            std::exit(1);
        }
        chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~LuaRun() { lua_close(L); }
    // Pushes the stored chunk afresh each time, because lua_pcall consumes the function it calls.
    // The chunk returns nothing, so the result is fetched from the global Check.
    long long run(long long n)
    {
        lua_pushinteger(L, n);
        lua_setglobal(L, "N");
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
            std::fprintf(stderr, "lua: %s\n", lua_tostring(L, -1));
            std::exit(1);
        }
        lua_getglobal(L, "Check");
        const long long r = lua_tointeger(L, -1);
        // Leaves the stack as it was found; otherwise every run would leave one more value on it.
        lua_pop(L, 1);
        return r;
    }

private:
    lua_State* L;
    int chunk;
};

class PascalRun {
public:
    // N and Check are registered before compiling because the Pascal sources use them without
    // declaring them.
    explicit PascalRun(const char* source)
    {
        script.AddVariable(QStringLiteral("N"), QStringLiteral("Integer"), TfsVariant(qint64(0)));
        script.AddVariable(QStringLiteral("Check"), QStringLiteral("Int64"), TfsVariant(qint64(0)));
        script.SetLines(QString::fromUtf8(source));
        if (!script.Compile()) {
            std::fprintf(stderr, "script: %s at %s\n", qPrintable(script.ErrorMsg()), qPrintable(script.ErrorPos()));
            std::exit(1);
        }
    }
    long long run(long long n)
    {
        script.SetVariable(QStringLiteral("N"), TfsVariant(qint64(n)));
        script.Execute();
        return script.GetVariable(QStringLiteral("Check")).toInt();
    }

private:
    TfsScript script;
};

// Wall time of a single call in milliseconds, used only to find the size; the reported figures
// come from medianMs.
double timeOnce(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main()
{
    const int runs = 5;
    std::vector<double> ratios;
    for (const Program& p : programs) {
        // A search from the back limited to position 0 is a test for the prefix. Fib needs its own
        // start and growth, since its cost rises exponentially with N.
        const bool fib = std::string(p.what).rfind("recursion", 0) == 0;
        LuaRun lua(p.lua);
        PascalRun pascal(p.pascal);
        // Grow the size until one run of each lasts a second.
        long long n = fib ? 20 : 10000;
        for (;;) {
            // The shorter of the two times decides, so the loop ends only when both sides need at
            // least a second.
            const double ms = std::min(timeOnce([&] { lua.run(n); }), timeOnce([&] { pascal.run(n); }));
            if (ms >= 1000)
                break;
            // Each step of Fib costs about 1.6 times the one before, so three steps multiply a
            // short run by about 4. The other programs grow in proportion towards 1100 ms: 200 ms
            // at N = 10000 gives a factor of 5.5 and N = 55000. The factor is at least 1.2, so the
            // loop keeps moving near the goal, and at most 10, as very short times are a poor
            // guide. Times under 1 ms count as 1, which avoids dividing by zero.
            if (fib)
                n += ms < 100 ? 3 : 1;
            else
                n = (long long)(double(n) * std::max(1.2, std::min(10.0, 1100.0 / std::max(ms, 1.0))));
        }
        long long luaResult = 0, pascalResult = 0;
        const double luaMs = bench::medianMs(runs, [&] { luaResult = lua.run(n); });
        const double pascalMs = bench::medianMs(runs, [&] { pascalResult = pascal.run(n); });
        // A ratio counts only if both sides computed the same; this compares the results of the
        // last run at the final size.
        if (luaResult != pascalResult) {
            std::fprintf(stderr, "%s: results differ: script %lld, Lua %lld\n", p.what, pascalResult, luaResult);
            return 1;
        }
        char label[120];
        std::snprintf(label, sizeof label, "%s (N=%lld)", p.what, n);
        // Script time over Lua time, so a figure above 1 means that the script engine is slower.
        ratios.push_back(bench::report(label, pascalMs, luaMs));
    }
    std::printf("ratios script/Lua:");
    for (double r : ratios)
        std::printf(" %.2f", r);
    std::printf("\n");
    return 0;
}
