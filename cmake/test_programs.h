#pragma once
// The main of an executable that holds the test programs of one area. Each
// program's main was compiled under another name (-Dmain=...), so its tst file
// needs no changes. The build links the executable under each program's name
// (hard links), and the name it was started by picks the program: the program
// sees the same executable path, name and folder as when it had an executable
// of its own, and can start itself again. Started by the shared name, the
// first argument names the program.

#include <cstddef>
#include <cstdio>
#include <cstring>

struct RefektaTestProgram {
    const char* name;
    int (*main)(int, char**);
};

template <std::size_t N>
int refektaRunTestProgram(const RefektaTestProgram (&programs)[N], int argc, char** argv)
{
    auto find = [&](const char* name) -> const RefektaTestProgram* {
        for (const RefektaTestProgram& p : programs)
            if (std::strcmp(p.name, name) == 0)
                return &p;
        return nullptr;
    };
    const char* slash = std::strrchr(argv[0], '/');
    if (const RefektaTestProgram* p = find(slash ? slash + 1 : argv[0]))
        return p->main(argc, argv);
    if (argc > 1) {
        if (const RefektaTestProgram* p = find(argv[1])) {
            for (int i = 1; i < argc; ++i)
                argv[i] = argv[i + 1];
            return p->main(argc - 1, argv);
        }
    }
    std::fprintf(stderr, "usage: %s PROGRAM [arguments of the program]\nprograms:", argv[0]);
    for (const RefektaTestProgram& p : programs)
        std::fprintf(stderr, " %s", p.name);
    std::fprintf(stderr, "\n");
    return 2;
}
