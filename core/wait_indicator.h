// How a long wait shows while the one thread is blocked in it. The program
// keeps one thread and each click synchronous, so the window cannot repaint
// while the store waits for a database server or another copy's lock; what
// the user can still be shown is that the program is working, not hung.
//
// The store tells when a wait inside a click has gone on long enough to be
// seen; the application shows it (the busy cursor) until the click ends.
#pragma once

#include <chrono>

namespace core {

// Shorter waits pass unseen; a busy cursor that flickers on every click
// would say nothing.
inline constexpr std::chrono::milliseconds kNoticeableWait{300};

class WaitIndicator {
public:
    virtual ~WaitIndicator() = default;

    // A wait has lasted kNoticeableWait; may be told several times in one click.
    virtual void waitNoticed() = 0;
    // The click has ended, however it ended.
    virtual void waitOver() = 0;
};

}  // namespace core
