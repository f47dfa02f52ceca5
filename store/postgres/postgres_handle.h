// Owning handles for libpq's connection, results and parsed connection
// options, the SQLSTATEs the engine acts on, and the one place that turns
// libpq's failures into our errors.
#pragma once

#include "core/exceptions.h"

#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <string>

namespace store::postgres {

struct FinishConnection {
    void operator()(PGconn* conn) const noexcept { PQfinish(conn); }
};
using ConnectionHandle = std::unique_ptr<PGconn, FinishConnection>;

struct ClearResult {
    void operator()(PGresult* result) const noexcept { PQclear(result); }
};
using ResultHandle = std::unique_ptr<PGresult, ClearResult>;

struct FreeOptions {
    void operator()(PQconninfoOption* options) const noexcept { PQconninfoFree(options); }
};
using OptionsHandle = std::unique_ptr<PQconninfoOption, FreeOptions>;

// The conditions the engine, and the tests that watch it, tell apart, each
// named once for its SQLSTATE.
enum class Sqlstate {
    Other,
    UnableToConnect,        // a connection could not be established
    ConnectionFailure,      // a connection broke; libpq's own errors carry none, so ours do
    ProtocolViolation,      // the other end broke off mid-message
    InvalidParameterValue,  // e.g. txid_status() of an id the server has not handed out yet
    CompletionUnknown,      // the outcome of an earlier attempt cannot be learnt yet
    UndefinedTable,         // the table is not there
    LockNotAvailable,       // a lock wait ran out (lock_timeout)
    AdminShutdown,          // an administrator, or a shutdown, ended the session
};

// The SQLSTATE an error of that condition carries.
const char* sqlstateCode(Sqlstate condition);
// The condition of an error of ours (Other for any SQLSTATE not named above).
Sqlstate sqlstateOf(const core::EOleException& error);

// Raises core::EOleException with the server's primary message and SQLSTATE
// when the result carries them, otherwise with libpq's own text for the
// connection.
[[noreturn]] void throwServerError(PGconn* conn, const PGresult* result);

// Raises libpq's text for a connection that could not be established.
[[noreturn]] void throwConnectFailure(PGconn* conn);

// The one success check every statement's result passes: raises the
// result's error (or the connection's, for a missing result) unless it has
// one of the two successful statuses.
void check(PGconn* conn, const PGresult* result);

// A field of a text-format result; nothing for NULL.
std::optional<std::string> textValue(const PGresult* result, int row, int column);

}  // namespace store::postgres
