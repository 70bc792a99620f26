// Settings trees: building them and looking every name up by its path, beside
// the same work on QMap trees keyed by collation sort keys; then the stream
// form (stream_bench.cpp).
#include "BenchUtil.h"

#include "foundation/ConfigurationContainer.h"
#include "foundation/NameCollation.h"

#include <QMap>
#include <QStringList>

#include <algorithm>
#include <random>

namespace {

// The sectioned tree gets 100 * 1000 = 100000 names; the flat one holds its 10000 at a single
// level, which shows how one large level behaves.
constexpr int kSections = 100;
constexpr int kPerSection = 1000;
constexpr int kFlat = 10000;
constexpr int kRuns = 7;

// The name is stored beside the value because a collation sort key cannot be turned back into its
// text.
struct MapValue {
    QString name;
    int value = 0;
};
using MapLevel = QMap<QCollatorSortKey, MapValue>;
struct MapSection {
    QString name;
    MapLevel values;
};
using MapTree = QMap<QCollatorSortKey, MapSection>;

struct Lookup {
    QString path; // the section's path
    QString name;
    int value;
};

// Sums of the looked up values go here; the volatile write keeps the compiler from dropping
// lookups whose results nobody uses.
volatile long long sink = 0;

} // namespace

int streamBench();

int main()
{
    // Names as the programs use them: Czech words with accents, numbered.
    std::vector<Lookup> sectioned;
    sectioned.reserve(kSections * kPerSection);
    for (int s = 0; s < kSections; ++s)
        for (int i = 0; i < kPerSection; ++i)
            sectioned.push_back({QStringLiteral("\\Nastavení\\Oddíl %1").arg(s),
                                 QStringLiteral("Položka číslo %1").arg(i), s * kPerSection + i});
    std::vector<Lookup> flat;
    flat.reserve(kFlat);
    for (int i = 0; i < kFlat; ++i)
        flat.push_back({QString(), QStringLiteral("Šířka sloupce %1").arg(i), i});
    // The fixed seed repeats the same order in each run with the same standard library.
    std::mt19937 rng(20261214);
    std::shuffle(sectioned.begin(), sectioned.end(), rng);
    std::shuffle(flat.begin(), flat.end(), rng);
    // Queries are shuffled again, apart from the insertion order, so lookups do not profit from
    // visiting entries in the order they were built.
    std::vector<Lookup> sectionedQueries = sectioned, flatQueries = flat;
    std::shuffle(sectionedQueries.begin(), sectionedQueries.end(), rng);
    std::shuffle(flatQueries.begin(), flatQueries.end(), rng);

    // ---- the candidate
    TGConfigurationContainer tree, flatTree;
    // Clearing comes first, so each timed run builds from empty trees and includes the cost of
    // dropping the previous ones.
    auto buildContainers = [&] {
        tree.currentClear();
        flatTree.currentClear();
        for (const Lookup& l : sectioned)
            tree.setContext(l.path, true)->currentSetInteger(l.name, l.value, true);
        // The current calls work on the context, so the empty path is set again before the next
        // run clears the tree.
        tree.setContext(QString(), false);
        for (const Lookup& l : flat)
            flatTree.currentSetInteger(l.name, l.value, true);
    };
    // Passing false asks for no creation: the paths exist from the build, which therefore has to
    // run first.
    auto lookUpContainers = [&] {
        long long sum = 0;
        for (const Lookup& l : sectionedQueries)
            sum += tree.setContext(l.path, false)->currentGetInteger(l.name);
        for (const Lookup& l : flatQueries)
            sum += flatTree.currentGetInteger(l.name);
        sink = sink + sum;
    };

    // ---- the baseline
    QMap<QCollatorSortKey, MapTree> mapRoot; // "Nastavení" -> sections
    MapLevel mapFlat;
    // Does the container's work by hand: the path is split into its two names, each level is found
    // by sort key, and operator[] creates a level on its first visit. The sort keys are computed
    // inside the timed part, as a program with plain names would have to do.
    auto buildMaps = [&] {
        mapRoot.clear();
        mapFlat.clear();
        for (const Lookup& l : sectioned) {
            const QStringList names = ContextPathNames(l.path);
            MapTree& sections = mapRoot[NameSortKey(names[0])];
            MapSection& section = sections[NameSortKey(names[1])];
            section.name = names[1];
            section.values.insert(NameSortKey(l.name), MapValue{l.name, l.value});
        }
        for (const Lookup& l : flat)
            mapFlat.insert(NameSortKey(l.name), MapValue{l.name, l.value});
    };
    // The path is split and three sort keys are computed for each sectioned query, because the
    // container is also given plain text each time. The results of find are used without a check
    // against end; this holds only while the queries are a reordering of the entries the maps were
    // built from.
    auto lookUpMaps = [&] {
        long long sum = 0;
        for (const Lookup& l : sectionedQueries) {
            const QStringList names = ContextPathNames(l.path);
            const MapTree& sections = mapRoot.find(NameSortKey(names[0])).value();
            const MapSection& section = sections.find(NameSortKey(names[1])).value();
            sum += section.values.find(NameSortKey(l.name)).value().value;
        }
        for (const Lookup& l : flatQueries)
            sum += mapFlat.find(NameSortKey(l.name)).value().value;
        sink = sink + sum;
    };

    std::printf("%d sections of %d names and one flat container of %d names, median of %d runs\n", kSections,
                kPerSection, kFlat, kRuns);
    // Both builds run before both lookups, since the lookups read the trees the last build left
    // behind.
    const double buildC = bench::medianMs(kRuns, buildContainers);
    const double buildM = bench::medianMs(kRuns, buildMaps);
    const double lookC = bench::medianMs(kRuns, lookUpContainers);
    const double lookM = bench::medianMs(kRuns, lookUpMaps);
    bench::report("build (container vs QMap)", buildC, buildM);
    const double ratio = bench::report("look up by path (container vs QMap)", lookC, lookM);
    bench::report("build and look up", buildC + lookC, buildM + lookM);
    std::printf("lookup ratio %.2f (target at most 2.00)\n", ratio);
    // Runs before the result is decided, so the stream figures are printed even when the lookup
    // misses its target.
    const int stream = streamBench();
    // Build times are only reported; the exit code depends on the lookup ratio and the stream
    // result.
    return ratio <= 2.0 && stream == 0 ? 0 : 1;
}
