// Rounds of one add, timed: what the Windows add benchmarks share.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

inline constexpr int kRounds = 15;
inline constexpr int kAddsPerRound = 40;

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per add over one round.
template <class F>
double round(F&& add)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < kAddsPerRound; ++i)
        add();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / kAddsPerRound;
}

}  // namespace bench
