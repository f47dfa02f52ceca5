/*
 * Bounds waits on the server by a steady clock. A socket wait runs in slices: each pass checks the
 * deadline, tells the indicator once if the wait has grown long, then sleeps until whichever of
 * those two moments comes next.
 */
#include "store/postgres/postgres_wait.h"

#include "store/postgres/system_calls.h"

#include <algorithm>

namespace store::postgres {

ServerWait::ServerWait(std::chrono::milliseconds limit, core::WaitIndicator* waits)
    : m_began(Clock::now()), m_deadline(m_began + limit), m_bounded(limit.count() > 0), m_waits(waits)
{
}

bool ServerWait::over()
{
    const Clock::time_point now = Clock::now();
    // Without a limit the deadline is no later than the start, so m_bounded has to guard it.
    if (m_bounded && now >= m_deadline)
        return true;
    if (!m_noticed && now >= m_began + core::kNoticeableWait && m_waits != nullptr) {
        m_noticed = true;
        m_waits->waitNoticed();
    }
    return false;
}

std::chrono::milliseconds ServerWait::nextLook() const
{
    // Wake at the deadline, or earlier to tell that the wait is long.
    Clock::time_point wake = m_bounded ? m_deadline : Clock::time_point::max();
    if (!m_noticed && m_waits != nullptr)
        wake = std::min(wake, m_began + core::kNoticeableWait);
    if (wake == Clock::time_point::max())
        return std::chrono::milliseconds(-1);
    // Rounded up: 0.4 ms left sleeps 1 ms, where 0 would spin until the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
    // A moment already past gives 0, since a negative timeout would mean no end.
    return std::chrono::milliseconds(std::clamp<long long>(left, 0, 60'000));
}

bool ServerWait::until(int socket, Awaited events)
{
    if (socket < 0)
        return true;  // no socket to wait on: libpq reports the broken connection
    // An interrupted or timed-out slice only leads back to the clock.
    while (!over()) {
        if (waitForSocket(socket, events, static_cast<int>(nextLook().count())))
            return true;
    }
    return false;
}

void cancelWithin(PGconn* conn, std::chrono::milliseconds limit, core::WaitIndicator* waits)
{
    ServerWait wait(limit, waits);
    sendCancelRequest(conn, wait);
}

std::string secondsText(int seconds)
{
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace store::postgres
