// Waits in these tests scale with the build: the sanitizers make every step
// several times slower, and a bound that holds in the normal build must not
// fail there for that reason alone.
#pragma once

#include <chrono>

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowdown = 4;
#else
inline constexpr int kSlowdown = 1;
#endif

inline std::chrono::milliseconds scaled(std::chrono::milliseconds base)
{
    return base * kSlowdown;
}

}  // namespace testing_support
