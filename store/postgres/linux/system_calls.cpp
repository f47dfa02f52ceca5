#include "store/postgres/system_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace store::postgres {

namespace {

struct FreeCancel {
    void operator()(PGcancel* cancel) const noexcept { PQfreeCancel(cancel); }
};

short pollEvents(Awaited events)
{
    switch (events) {
    case Awaited::Read:
        return POLLIN;
    case Awaited::Write:
        return POLLOUT;
    case Awaited::ReadOrWrite:
        return POLLIN | POLLOUT;
    }
    return POLLIN;
}

}  // namespace

bool waitForSocket(int socket, Awaited events, int timeoutMilliseconds)
{
    pollfd descriptor{socket, pollEvents(events), 0};
    const int ready = ::poll(&descriptor, 1, timeoutMilliseconds);
    // Readable, writable, broken or no socket at all: libpq finds out which.
    return ready > 0 || (ready < 0 && errno != EINTR);
}

void sendCancelRequest(PGconn* conn, ServerWait& wait)
{
    std::unique_ptr<PGcancel, FreeCancel> cancel(PQgetCancel(conn));
    int done[2];
    if (!cancel || ::pipe2(done, O_CLOEXEC) != 0)
        return;
    const pid_t child = ::fork();
    if (child == 0) {
        // The request goes from a grandchild that nobody waits for, so that
        // it is never cut short. It keeps no descriptor of the program's but
        // the end of the pipe that tells the program it is done, and ends at
        // last by the alarm should the other end never answer at all.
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
    char ignored = 0;
    while (wait.until(done[0], Awaited::Read) && ::read(done[0], &ignored, 1) == -1 && errno == EINTR) {
    }
    ::close(done[0]);
}

}  // namespace store::postgres
