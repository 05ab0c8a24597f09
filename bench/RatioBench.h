#pragma once
// Shared frame of the benchmarks that compare a path of ours with its plain-SQLite
// floor: the sides of one comparison run in turn within every repetition, so that
// machine noise hits them alike, and each repetition gives one ratio.
//   <bench> [--reps=R] [N ...]     sizes default to the bench's own
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace duvo::bench {

struct Options {
    int repetitions = 7;
    std::vector<int> sizes;
};

// False (after a usage line) when an argument is not understood.
inline bool ParseOptions(int argc, char** argv, std::vector<int> defaultSizes, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        char* end = nullptr;
        if (std::strncmp(arg, "--reps=", 7) == 0) {
            const long reps = std::strtol(arg + 7, &end, 10);
            if (*end != '\0' || reps < 1 || reps > 1000) break;
            options.repetitions = static_cast<int>(reps);
            continue;
        }
        const long n = std::strtol(arg, &end, 10);
        if (end == arg || *end != '\0' || n < 10 || n > 10000000) {
            std::fprintf(stderr, "usage: %s [--reps=R] [N ...]\n", argv[0]);
            return false;
        }
        options.sizes.push_back(static_cast<int>(n));
    }
    if (options.sizes.empty()) options.sizes = std::move(defaultSizes);
    return true;
}

// One side of a comparison: prepare runs untimed before each timed run.
struct Side {
    std::function<void()> prepare;
    std::function<void()> run;
};

inline double TimeMs(const Side& side) {
    if (side.prepare) side.prepare();
    const auto start = std::chrono::steady_clock::now();
    side.run();
    const auto stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(stop - start).count();
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

// The times of every side per repetition, sides in the order given.
struct Timings {
    std::vector<std::vector<double>> ms;  // [side][repetition]

    Spread Time(std::size_t side) const { return SpreadOf(ms[side]); }
    Spread Ratio(std::size_t numerator, std::size_t denominator) const {
        std::vector<double> ratios;
        for (std::size_t r = 0; r < ms[numerator].size(); ++r) ratios.push_back(ms[numerator][r] / ms[denominator][r]);
        return SpreadOf(ratios);
    }
};

// One warm-up pass of every side, then the repetitions, the sides in turn.
inline Timings RunInterleaved(const std::vector<Side>& sides, int repetitions) {
    Timings t;
    t.ms.resize(sides.size());
    for (const Side& side : sides) TimeMs(side);
    for (int r = 0; r < repetitions; ++r) {
        // Alternating the order as well keeps a side from always following the same one.
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t i = r % 2 ? sides.size() - 1 - k : k;
            t.ms[i].push_back(TimeMs(sides[i]));
        }
    }
    return t;
}

// Prints one ratio line; true when the median is within the bound.
inline bool PrintRatio(const char* what, int n, const Spread& ratio, double bound) {
    const bool within = ratio.median <= bound;
    std::printf("  %-34s N=%-7d ratio median %5.2f  min %5.2f  max %5.2f   bound %.1f: %s\n", what, n, ratio.median,
                ratio.min, ratio.max, bound, within ? "ok" : "OVER");
    return within;
}

inline void PrintTime(const char* what, int n, const Spread& ms, int items) {
    std::printf("  %-34s N=%-7d %10.2f ms (min %.2f, max %.2f)  %7.2f us per item\n", what, n, ms.median, ms.min,
                ms.max, 1000.0 * ms.median / items);
}

}  // namespace duvo::bench
