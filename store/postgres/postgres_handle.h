// Owning handles for libpq's connection, results and parsed connection
// options, the SQLSTATEs the engine acts on, and the one place that turns
// libpq's failures into our errors.
#pragma once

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

// The SQLSTATEs the engine raises itself or acts on.
namespace sqlstate {
// A connection that could not be established.
inline constexpr const char* kUnableToConnect = "08001";
// A connection that broke; libpq's own errors carry none, so ours do.
inline constexpr const char* kConnectionFailure = "08006";
// txid_status() of an id the server has not handed out yet.
inline constexpr const char* kInvalidParameterValue = "22023";
// The outcome of an earlier attempt cannot be learnt yet.
inline constexpr const char* kCompletionUnknown = "40003";
// The table is not there.
inline constexpr const char* kUndefinedTable = "42P01";
}  // namespace sqlstate

// Raises core::EOleException with the server's primary message and SQLSTATE
// when the result carries them, otherwise with libpq's own text for the
// connection.
[[noreturn]] void raise(PGconn* conn, const PGresult* result);

// Raises libpq's text for a connection that could not be established.
[[noreturn]] void raiseConnectFailure(PGconn* conn);

// The one success check every statement's result passes: raises the
// result's error (or the connection's, for a missing result) unless it has
// one of the two successful statuses.
void check(PGconn* conn, const PGresult* result);

// A field of a text-format result; nothing for NULL.
std::optional<std::string> textValue(const PGresult* result, int row, int column);

}  // namespace store::postgres
