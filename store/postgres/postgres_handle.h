// Owning handles for libpq's connection, results and parsed connection
// options, and the one place that turns libpq's failures into our errors.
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

// SQLSTATE of a connection that broke, for errors libpq makes itself.
inline constexpr const char* kConnectionFailure = "08006";

// Raises core::EOleException with the server's primary message and SQLSTATE
// when the result carries them, otherwise with libpq's own text for the
// connection.
[[noreturn]] void raise(PGconn* conn, const PGresult* result);

// Raises libpq's text for a connection that could not be established.
[[noreturn]] void raiseConnectFailure(PGconn* conn);

// Raises the result's error unless it has one of the two successful statuses.
void check(PGconn* conn, const PGresult* result);

// A field of a text-format result; nothing for NULL.
std::optional<std::string> textValue(const PGresult* result, int row, int column);

}  // namespace store::postgres
