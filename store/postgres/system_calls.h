// The system's own calls the PostgreSQL engine needs beside libpq's, one
// file each per system (linux/, win32/).
#pragma once

#include "store/postgres/postgres_handle.h"
#include "store/postgres/postgres_wait.h"

#include <chrono>

namespace store::postgres {

// Waits until the socket is ready for `events`, or `timeout` passes (-1:
// no end). True when it is ready, broken or gone (libpq finds out which);
// false when the time passed or the wait was interrupted.
bool waitForSocket(int socket, Awaited events, int timeoutMilliseconds);

// Sends the cancel request from somewhere the program does not wait on:
// on Linux a process of its own, on Windows a thread of its own. `wait`
// bounds how long the program waits for it to be delivered.
void sendCancelRequest(PGconn* conn, ServerWait& wait);

}  // namespace store::postgres
