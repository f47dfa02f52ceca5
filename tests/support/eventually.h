// Waiting for what another process does: the tests poll for the state they
// expect, up to a bound, rather than sleeping for a fixed time.
#pragma once

#include <chrono>
#include <thread>

namespace testing_support {

using Clock = std::chrono::steady_clock;

// Long enough for a program built with the sanitizers on a busy machine.
inline constexpr std::chrono::seconds kPatience{20};

// Calls `condition` every `step` until it holds or `patience` has passed;
// true when it held.
template <class F>
bool eventually(F&& condition, std::chrono::milliseconds patience = kPatience,
                std::chrono::milliseconds step = std::chrono::milliseconds(50))
{
    const auto deadline = Clock::now() + patience;
    for (;;) {
        if (condition())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(step);
    }
}

}  // namespace testing_support
