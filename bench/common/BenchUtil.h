#pragma once

// Benchmarks time a candidate and a baseline doing the same work in the same
// run, each at least five times, and report medians and their ratio.

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

inline double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    times.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Prints one line and returns candidate / baseline.
inline double report(const char* what, double candidateMs, double baselineMs)
{
    const double ratio = candidateMs / baselineMs;
    std::printf("%-40s candidate %10.3f ms   baseline %10.3f ms   ratio %.2f\n", what, candidateMs, baselineMs,
                ratio);
    return ratio;
}

} // namespace bench
