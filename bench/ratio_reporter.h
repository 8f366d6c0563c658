// A console reporter that keeps the rows (items) per second and the CPU per row of every
// repetition, so that a benchmark program can print the ratios of two loops at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "spread_print.h"

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            // "BM_InsertEvent/SQLite3/min_time:..." -> "BM_InsertEvent/SQLite3"
            const std::string name = run.benchmark_name();
            const std::string key = name.substr(0, name.find('/', name.find('/') + 1));
            for (const char* counter : {"items_per_second", "cpu_us_per_row"}) {
                const auto value = run.counters.find(counter);
                if (value != run.counters.end()) {
                    values[key][counter].push_back(value->second);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Mean of counter over the runs of key; 0 when there were none.
    double Mean(const std::string& key, const std::string& counter = "items_per_second") const {
        const std::vector<double>& found = Values(key, counter);
        double sum = 0;
        for (double value : found) {
            sum += value;
        }
        return found.empty() ? 0 : sum / static_cast<double>(found.size());
    }

    // Min, median and max of some values; zeros when there are none.
    struct Spread {
        double min = 0, median = 0, max = 0;
    };
    static Spread SpreadOf(std::vector<double> values) {
        if (values.empty()) {
            return {};
        }
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        const double median =
            values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
        return {values.front(), median, values.back()};
    }

    // Of the rows per second of the runs of key.
    Spread RateSpread(const std::string& key) const {
        return SpreadOf(Values(key, "items_per_second"));
    }

    // Of the ratios of the n-th run of compared to the n-th run of base.
    Spread RatioSpread(const std::string& base, const std::string& compared) const {
        return SpreadOf(Ratios(base, compared));
    }

    // Of the ratios of the n-th run of compared to the best (highest rate) of the n-th runs
    // of bases; none for a run that one of bases lacks.
    Spread RatioSpread(const std::vector<std::string>& bases, const std::string& compared) const {
        return SpreadOf(RoundRatios(Values(compared, "items_per_second"), BestOf(bases)));
    }

    // Median of the ratios of the n-th run of compared to the n-th run of base (the rows
    // per second of runs that took turns); 0 when there are none.
    double MedianRatio(const std::string& base, const std::string& compared) const {
        return RatioSpread(base, compared).median;
    }

    // The ratios run by run, sorted.
    std::vector<double> Ratios(const std::string& base, const std::string& compared) const {
        std::vector<double> ratios =
            RoundRatios(Values(compared, "items_per_second"), Values(base, "items_per_second"));
        std::sort(ratios.begin(), ratios.end());
        return ratios;
    }

    // For SQLite3 and PostgreSQL: the mean rate of the bare loop (BM_BareInsert), that of
    // benchmark compared (shown as label, in unit), the ratio of the two and the median
    // of the ratios run by run; nothing for a database without runs of both.
    void PrintRatios(const std::string& compared, const char* label, const char* unit) const {
        for (const std::string database : {"SQLite3", "PostgreSQL"}) {
            const double bare = Mean("BM_BareInsert/" + database);
            const double other = Mean(compared + "/" + database);
            if (bare > 0 && other > 0) {
                const Spread spread =
                    RatioSpread("BM_BareInsert/" + database, compared + "/" + database);
                std::printf("%-10s bare loop %6.0f rows/s, %s %6.0f %s, ratio %.3f "
                            "(runs' ratios min %.3f median %.3f max %.3f)\n",
                            database.c_str(), bare, label, other, unit, other / bare, spread.min,
                            spread.median, spread.max);
            }
        }
    }

private:
    // The highest of the n-th rates of keys, for the runs that every one of keys has.
    std::vector<double> BestOf(const std::vector<std::string>& keys) const {
        std::vector<double> best;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const std::vector<double>& rates = Values(keys[k], "items_per_second");
            if (k == 0) {
                best = rates;
                continue;
            }
            best.resize(std::min(best.size(), rates.size()));
            for (std::size_t i = 0; i < best.size(); ++i) {
                best[i] = std::max(best[i], rates[i]);
            }
        }
        return best;
    }

    const std::vector<double>& Values(const std::string& key, const std::string& counter) const {
        static const std::vector<double> none;
        const auto forKey = values.find(key);
        if (forKey == values.end()) {
            return none;
        }
        const auto found = forKey->second.find(counter);
        return found == forKey->second.end() ? none : found->second;
    }

    std::map<std::string, std::map<std::string, std::vector<double>>> values;
};

// Initializes the benchmark library and runs the benchmarks with reporter, in rounds in
// which the loops take turns, so that the database's own background work (checkpoints,
// file growth) falls on all alike. Options given on the command line win.
inline void RunInterleavedRounds(int argc, char** argv, int rounds, RatioReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(rounds);
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleaving.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

} // namespace bench
