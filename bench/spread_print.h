// Printing the runs of a benchmark that takes turns: the minimum, median and maximum of
// a shape's rates or of the ratios of two shapes round by round.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// "<database> <what> min .. median .. max .. <unit>"; "no run" without values.
inline void PrintSpread(const char* database, const std::string& what, std::vector<double> values,
                        const char* unit) {
    if (values.empty()) {
        std::printf("%-10s %-34s no run\n", database, what.c_str());
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-10s %-34s min %9.3f  median %9.3f  max %9.3f %s\n", database, what.c_str(),
                values.front(), values[values.size() / 2], values.back(), unit);
}

// The ratios of the n-th value of compared to the n-th of base, where base is not 0.
inline std::vector<double> RoundRatios(const std::vector<double>& compared,
                                       const std::vector<double>& base) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < compared.size() && i < base.size(); ++i) {
        if (base[i] > 0) {
            ratios.push_back(compared[i] / base[i]);
        }
    }
    return ratios;
}

} // namespace bench
