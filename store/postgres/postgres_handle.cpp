/*
 * Turns libpq's failures into core::EOleException and maps SQLSTATE strings to the engine's
 * conditions and back through one table. check lets the two successful statuses pass and hands any
 * other to throwServerError, which takes message and code from the result first and turns to the
 * connection only for what is still missing.
 */
#include "store/postgres/postgres_handle.h"

#include "core/exceptions.h"

#include <cctype>

namespace store::postgres {

namespace {

// libpq's own messages continue a line on the next, indented with a tab
// ("...failed: Connection refused\n\tIs the server running...?"); an error
// box shows them better as one paragraph.
std::string libpqText(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\t') {
            while (i + 1 < text.size() && text[i + 1] == '\t')
                ++i;
            // A full stop goes in only between a letter or digit and a capital: "refused\n\tIs"
            // becomes "refused. Is", while "refused:\n\tIs" gets just a space.
            const bool sentence = i + 1 < text.size() && std::isupper(static_cast<unsigned char>(text[i + 1])) &&
                                  !result.empty() && std::isalnum(static_cast<unsigned char>(result.back()));
            result += sentence ? ". " : " ";
        } else {
            result += text[i];
        }
    }
    while (!result.empty() && std::isspace(static_cast<unsigned char>(result.back())))
        result.pop_back();
    return result;
}

struct NamedState {
    Sqlstate condition;
    const char* code;
};
// Other has no row here, so sqlstateCode gives an empty string for it and sqlstateOf falls back to
// it for any unlisted code.
constexpr NamedState kStates[] = {
    {Sqlstate::UnableToConnect, "08001"},   {Sqlstate::ConnectionFailure, "08006"},
    {Sqlstate::ProtocolViolation, "08P01"}, {Sqlstate::InvalidParameterValue, "22023"},
    {Sqlstate::CompletionUnknown, "40003"}, {Sqlstate::UndefinedTable, "42P01"},
    {Sqlstate::LockNotAvailable, "55P03"},  {Sqlstate::AdminShutdown, "57P01"},
};

}  // namespace

const char* sqlstateCode(Sqlstate condition)
{
    for (const NamedState& state : kStates) {
        if (state.condition == condition)
            return state.code;
    }
    return "";
}

Sqlstate sqlstateOf(const core::EOleException& error)
{
    for (const NamedState& state : kStates) {
        if (error.code() == state.code)
            return state.condition;
    }
    return Sqlstate::Other;
}

void throwServerError(PGconn* conn, const PGresult* result)
{
    std::string message, code;
    if (result != nullptr) {
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
            message = primary;
        if (const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE))
            code = state;
        if (message.empty())
            message = libpqText(PQresultErrorMessage(result));
    }
    if (message.empty() && conn != nullptr)
        message = libpqText(PQerrorMessage(conn));
    // A code the server sent is kept even when the connection is bad too; only a missing one
    // becomes 08006, by which sqlstateOf can recognise the break.
    if (code.empty() && conn != nullptr && PQstatus(conn) == CONNECTION_BAD)
        code = sqlstateCode(Sqlstate::ConnectionFailure);
    if (message.empty())
        message = "The database server gave no answer";
    throw core::EOleException(message, code);
}

void throwConnectFailure(PGconn* conn)
{
    // libpq returns a null connection only when it cannot allocate one, hence the out-of-memory
    // text.
    std::string message = conn != nullptr ? libpqText(PQerrorMessage(conn)) : std::string();
    throw core::EOleException(message.empty() ? "Out of memory while connecting to the database server" : message,
                              sqlstateCode(Sqlstate::UnableToConnect));
}

void check(PGconn* conn, const PGresult* result)
{
    // A missing result counts as fatal, so its error text comes from the connection.
    ExecStatusType status = result != nullptr ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throwServerError(conn, result);
}

std::optional<std::string> textValue(const PGresult* result, int row, int column)
{
    // PQgetvalue gives an empty string for NULL as well, so this test alone keeps NULL apart from
    // empty text.
    if (PQgetisnull(result, row, column))
        return std::nullopt;
    return std::string(PQgetvalue(result, row, column), static_cast<std::size_t>(PQgetlength(result, row, column)));
}

}  // namespace store::postgres
