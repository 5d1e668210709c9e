#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

// Statistics of the benchmark programs over measured times in nanoseconds.

// The p-th percentile (0 to 1) of the times by the nearest rank: 0.5 is the
// median (the upper one of an even count), 1 the slowest; 0 for no times.
inline qint64 percentile(std::vector<qint64> times, double p)
{
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    const size_t index = std::min(times.size() - 1, size_t(p * double(times.size() - 1) + 0.5));
    return times[index];
}

// The median, the 99th percentile and the slowest of the times, in ms.
struct TimesSummary
{
    explicit TimesSummary(const std::vector<qint64> &times)
        : median(percentile(times, 0.5) / 1e6)
        , p99(percentile(times, 0.99) / 1e6)
        , max(percentile(times, 1.0) / 1e6)
    {
    }

    double median;
    double p99;
    double max;
};
