#pragma once
// Shared frame of the benchmarks that print ratios: five repetitions unless asked
// otherwise, and a reporter that keeps each benchmark's median time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace duvo::bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string name = r.run_name.function_name + "/" + r.run_name.args;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                m_medians[name] = r.GetAdjustedRealTime();
            } else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred) {
                m_singles[name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median over the repetitions, or the single run's time; -1 when it did not run.
    double Time(const std::string& name) const {
        auto m = m_medians.find(name);
        if (m != m_medians.end()) return m->second;
        auto s = m_singles.find(name);
        return s != m_singles.end() ? s->second : -1.0;
    }

private:
    std::map<std::string, double> m_medians;
    std::map<std::string, double> m_singles;
};

// Runs the registered benchmarks; false when the arguments were not understood.
inline bool RunBenchmarks(int argc, char** argv, MedianReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i) repetitionsGiven = repetitionsGiven || std::strstr(argv[i], "repetitions");
    static char repetitions[] = "--benchmark_repetitions=5";
    if (!repetitionsGiven) args.push_back(repetitions);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    return true;
}

}  // namespace duvo::bench
