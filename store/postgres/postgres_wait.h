// Waiting for a database server by the program's own clock. Whatever is on
// the other end (a pooler's queue, a stopped server process, a link that
// silently drops packets) may never answer; every wait ends at a deadline
// the program sets, never at one the other end chooses. The system's own
// calls (waiting on a socket, sending a cancel request) are behind
// system_calls.h, one file each per system.
#pragma once

#include "core/wait_indicator.h"
#include "store/postgres/postgres_handle.h"

#include <chrono>
#include <string>

namespace store::postgres {

// What a wait on a socket is for.
enum class Awaited { Read, Write, ReadOrWrite };

class ServerWait {
public:
    // A limit of zero or less never ends: the site asked for no bound.
    ServerWait(std::chrono::milliseconds limit, core::WaitIndicator* waits);

    // Waits until `socket` is ready for `events`; false when the limit
    // passed first. Tells `waits` once the wait is long enough to be seen.
    bool until(int socket, Awaited events);

    // Whether the limit has passed; tells `waits` once the wait is long
    // enough to be seen. For waits on something other than a socket.
    bool over();
    // How long to sleep before the next look: until the limit, or until the
    // wait is to be told as long, whichever comes first.
    std::chrono::milliseconds nextLook() const;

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
// which through a link that drops packets would hang for minutes, so it
// runs where the program need not wait for it (see system_calls.h), and is
// never cut short: a pooler may take a cancel request whose client leaves
// early badly (pgbouncer 1.18 ends with "bad client state").
void cancelWithin(PGconn* conn, std::chrono::milliseconds limit, core::WaitIndicator* waits);

// "... within 1 second", "... within 30 seconds".
std::string secondsText(int seconds);

}  // namespace store::postgres
