// A console reporter that keeps the rows (items) per second of every repetition, so that
// a benchmark program can print the ratios of two loops at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto rate = run.counters.find("items_per_second");
            if (run.run_type == Run::RT_Iteration && !run.error_occurred &&
                rate != run.counters.end()) {
                // "BM_InsertEvent/SQLite3/min_time:..." -> "BM_InsertEvent/SQLite3"
                const std::string name = run.benchmark_name();
                const std::string key = name.substr(0, name.find('/', name.find('/') + 1));
                rates[key].push_back(rate->second);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Mean rows per second of the runs of key; 0 when there were none.
    double Mean(const std::string& key) const {
        const auto found = rates.find(key);
        if (found == rates.end() || found->second.empty()) {
            return 0;
        }
        double sum = 0;
        for (double rate : found->second) {
            sum += rate;
        }
        return sum / static_cast<double>(found->second.size());
    }

    // For SQLite3 and PostgreSQL: the mean rate of the bare loop (BM_BareInsert), that of
    // benchmark compared (shown as label, in unit) and their ratio; nothing for a database
    // without runs of both.
    void PrintRatios(const std::string& compared, const char* label, const char* unit) const {
        for (const std::string database : {"SQLite3", "PostgreSQL"}) {
            const double bare = Mean("BM_BareInsert/" + database);
            const double other = Mean(compared + "/" + database);
            if (bare > 0 && other > 0) {
                std::printf("%-10s bare loop %6.0f rows/s, %s %6.0f %s, ratio %.3f\n",
                            database.c_str(), bare, label, other, unit, other / bare);
            }
        }
    }

private:
    std::map<std::string, std::vector<double>> rates;
};

} // namespace bench
