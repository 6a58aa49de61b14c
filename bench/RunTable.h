#pragma once
// What the benchmarks print after Google Benchmark's own table: the programs keep each run's time per iteration
// and bytes per second by run name ("BM_X/600"), then print their ratios from them.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kyvbench {

class RunTable : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred) {
                const auto bytes = run.counters.find("bytes_per_second");
                runs_[run.benchmark_name()] = {run.GetAdjustedRealTime(),
                                               bytes != run.counters.end() ? double(bytes->second) : 0.0};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Time per iteration in the benchmark's unit; 0 when the run is absent or failed.
    double Time(const std::string& name) const {
        auto it = runs_.find(name);
        return it != runs_.end() ? it->second.time : 0.0;
    }
    // Bytes per second of the run; 0 when absent or not counted.
    double BytesPerSecond(const std::string& name) const {
        auto it = runs_.find(name);
        return it != runs_.end() ? it->second.bytesPerSecond : 0.0;
    }

    // The median of a run repeated (--benchmark_repetitions), else its one figure.
    double MedianTime(const std::string& name) const {
        const double median = Time(name + "_median");
        return median > 0 ? median : Time(name);
    }
    double MedianBytesPerSecond(const std::string& name) const {
        const double median = BytesPerSecond(name + "_median");
        return median > 0 ? median : BytesPerSecond(name);
    }

private:
    struct Figures {
        double time;
        double bytesPerSecond;
    };
    std::map<std::string, Figures> runs_;
};

// a / b, or 0 when b is 0 (a run that is missing).
inline double Ratio(double a, double b) {
    return b > 0 ? a / b : 0.0;
}

// Runs the registered benchmarks, then prints the program's ratios from what they measured.
inline int RunAndPrint(int argc, char** argv, const std::function<void(const RunTable&)>& print) {
    benchmark::Initialize(&argc, argv);
    RunTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    print(table);
    benchmark::Shutdown();
    return 0;
}

} // namespace kyvbench
