#include "store/postgres/postgres_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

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
    int done[2];
    if (!cancel || ::pipe2(done, O_CLOEXEC) != 0)
        return;
    const pid_t child = ::fork();
    if (child == 0) {
        // The request goes from a grandchild that nobody waits for, so that
        // it is never cut short: a pooler may take a cancel request whose
        // client leaves early badly (pgbouncer 1.18 ends with "bad client
        // state"). It keeps no descriptor of the program's but the end of
        // the pipe that tells the program it is done, and ends at last by
        // the alarm should the other end never answer at all.
        if (::fork() != 0)
            ::_exit(0);
        ::dup2(done[1], 3);
        ::close_range(4, ~0U, 0);
        ::alarm(60);
        char error[256];
        PQcancel(cancel.get(), error, sizeof error);
        ::_exit(0);
    }
    ::close(done[1]);
    while (child > 0 && ::waitpid(child, nullptr, 0) == -1 && errno == EINTR) {
    }
    // Done when the pipe's last writer is gone.
    ServerWait wait(limit, waits);
    char ignored = 0;
    while (wait.until(done[0], POLLIN) && ::read(done[0], &ignored, 1) == -1 && errno == EINTR) {
    }
    ::close(done[0]);
}

std::string secondsText(int seconds)
{
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

}  // namespace store::postgres
