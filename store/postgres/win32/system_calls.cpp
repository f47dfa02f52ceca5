#include "store/postgres/system_calls.h"

#include <winsock2.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace store::postgres {

namespace {

SHORT pollEvents(Awaited events)
{
    switch (events) {
    case Awaited::Read:
        return POLLRDNORM;
    case Awaited::Write:
        return POLLWRNORM;
    case Awaited::ReadOrWrite:
        return POLLRDNORM | POLLWRNORM;
    }
    return POLLRDNORM;
}

// A cancel request under way, shared by the thread that sends it and the
// click that waits for it: whichever ends last frees it.
struct Request {
    explicit Request(PGcancel* cancel) : cancel(cancel) {}
    ~Request() { PQfreeCancel(cancel); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    PGcancel* cancel;
    std::mutex mutex;
    std::condition_variable sent;
    bool done = false;
};

}  // namespace

bool waitForSocket(int socket, Awaited events, int timeoutMilliseconds)
{
    WSAPOLLFD descriptor{static_cast<SOCKET>(socket), pollEvents(events), 0};
    const int ready = WSAPoll(&descriptor, 1, timeoutMilliseconds);
    // Readable, writable, broken or no socket at all: libpq finds out which.
    return ready != 0;
}

// Windows has no fork(): the request goes from a thread of its own, which
// the click stops waiting for at the limit and which then finishes alone, so
// that it is never cut short while the program runs.
void sendCancelRequest(PGconn* conn, ServerWait& wait)
{
    PGcancel* cancel = PQgetCancel(conn);
    if (cancel == nullptr)
        return;
    auto request = std::make_shared<Request>(cancel);
    std::thread([request] {
        char error[256];
        PQcancel(request->cancel, error, sizeof error);
        const std::lock_guard<std::mutex> lock(request->mutex);
        request->done = true;
        request->sent.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(request->mutex);
    while (!request->done && !wait.over()) {
        const std::chrono::milliseconds look = wait.nextLook();
        if (look.count() < 0)
            request->sent.wait(lock);
        else
            request->sent.wait_for(lock, look);
    }
}

}  // namespace store::postgres
