#include "store/postgres/postgres_wait.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

namespace store::postgres {

namespace {

struct FreeCancel {
    void operator()(PGcancel* cancel) const noexcept { PQfreeCancel(cancel); }
};

}  // namespace

ServerWait::ServerWait(std::chrono::milliseconds limit, core::WaitIndicator* waits)
    : m_began(Clock::now()), m_deadline(m_began + limit), m_bounded(limit.count() > 0), m_waits(waits)
{
}

bool ServerWait::until(int socket, short events)
{
    if (socket < 0)
        return true;  // no socket to wait on: libpq reports the broken connection
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (m_bounded && now >= m_deadline)
            return false;
        const Clock::time_point notice = m_began + core::kNoticeableWait;
        if (!m_noticed && now >= notice && m_waits != nullptr) {
            m_noticed = true;
            m_waits->waitNoticed();
        }
        // Wake at the deadline, or earlier to tell that the wait is long.
        Clock::time_point wake = m_bounded ? m_deadline : Clock::time_point::max();
        if (!m_noticed && m_waits != nullptr)
            wake = std::min(wake, notice);
        int timeout = -1;
        if (wake != Clock::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }
        pollfd descriptor{socket, events, 0};
        const int ready = ::poll(&descriptor, 1, timeout);
        if (ready > 0)
            return true;  // readable, writable, or broken: libpq finds out which
        if (ready < 0 && errno != EINTR)
            return true;  // no socket to wait on: libpq reports the broken connection
    }
}

void cancelWithin(PGconn* conn, std::chrono::milliseconds limit, core::WaitIndicator* waits)
{
    std::unique_ptr<PGcancel, FreeCancel> cancel(PQgetCancel(conn));
    if (!cancel)
        return;
    const pid_t child = ::fork();
    if (child == 0) {
        // Only what PQcancel() does, which is safe even in a signal handler.
        char error[256];
        ::_exit(PQcancel(cancel.get(), error, sizeof error) == 1 ? 0 : 1);
    }
    if (child < 0)
        return;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point began = Clock::now();
    bool noticed = false;
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == -1 && errno == EINTR)
            continue;
        if (ended != 0)
            return;
        const auto waited = Clock::now() - began;
        if (waited >= limit) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return;
        }
        if (!noticed && waited >= core::kNoticeableWait && waits != nullptr) {
            noticed = true;
            waits->waitNoticed();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string secondsText(int seconds)
{
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace store::postgres
