// Waiting for a database server by the program's own clock. Whatever is on
// the other end (a pooler's queue, a stopped server process, a link that
// silently drops packets) may never answer; every wait ends at a deadline
// the program sets, never at one the other end chooses.
#pragma once

#include "core/wait_indicator.h"
#include "store/postgres/postgres_handle.h"

#include <chrono>
#include <string>

namespace store::postgres {

class ServerWait {
public:
    // A limit of zero or less never ends: the site asked for no bound.
    ServerWait(std::chrono::milliseconds limit, core::WaitIndicator* waits);

    // Waits until `socket` is ready for `events` (POLLIN, POLLOUT); false
    // when the limit passed first. Tells `waits` once the wait is long
    // enough to be seen.
    bool until(int socket, short events);

private:
    using Clock = std::chrono::steady_clock;

    Clock::time_point m_began;
    Clock::time_point m_deadline;
    bool m_bounded;
    core::WaitIndicator* m_waits;
    bool m_noticed = false;
};

// Asks the server to stop what the connection is running (libpq's cancel
// request), waiting at most `limit` for that to be delivered. libpq's own
// PQcancel() connects with a blocking connect() that no timeout bounds,
// which through a link that drops packets would hang for minutes, so it runs
// in a process of its own that the program stops waiting for.
void cancelWithin(PGconn* conn, std::chrono::milliseconds limit, core::WaitIndicator* waits);

// "... within 1 second", "... within 30 seconds".
std::string secondsText(int seconds);

}  // namespace store::postgres
