// Single adds of two sides, timed taking turns add by add, so that a burst
// of other work on the machine falls on both sides alike: what the Windows
// add benchmarks share.
#pragma once

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace bench {

inline constexpr int kAddsEach = 600;

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median microseconds of one add of `first` and of `second`.
template <class First, class Second>
std::pair<double, double> medianAddsTakingTurns(First&& first, Second&& second)
{
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto& add) {
        const Clock::time_point start = Clock::now();
        add();
        return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    };
    std::vector<double> firsts, seconds;
    // Which side goes first changes every turn, so that neither always
    // follows the other's commit.
    for (int i = 0; i < kAddsEach; ++i) {
        if (i % 2 == 0) {
            firsts.push_back(timed(first));
            seconds.push_back(timed(second));
        } else {
            seconds.push_back(timed(second));
            firsts.push_back(timed(first));
        }
    }
    return {median(firsts), median(seconds)};
}

}  // namespace bench
