#pragma once

// A console reporter that closes the run with a summary: each listed
// benchmark's time as a ratio to its reference's, both measured in this
// run (the machine is shared, so only ratios compare).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velornbench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Pairs (benchmark, its reference), printed in this order.
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    explicit RatioReporter(Pairs pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nTime as a ratio to the reference measured in this run (<1: faster)\n");
        for (const auto& [name, reference] : pairs_) {
            const auto t = times_.find(name), r = times_.find(reference);
            if (t != times_.end() && r != times_.end()) {
                std::printf("  %-26s x%5.2f of %s\n", name.c_str(), t->second / r->second, reference.c_str());
            }
        }
    }

private:
    Pairs pairs_;
    std::map<std::string, double> times_;
};

} // namespace velornbench
