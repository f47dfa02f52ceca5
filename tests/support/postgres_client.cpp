/*
 * Wraps one libpq connection and hands results over as text. value() goes through query(), and
 * query() through exec(), so a failed statement surfaces as the same exception from all three.
 */
#include "tests/support/postgres_client.h"

#include "core/exceptions.h"

namespace testing_support {

using store::postgres::ResultHandle;

PostgresClient::PostgresClient(const std::string& conninfo, int connectTimeoutSeconds)
{
    // conninfo goes in as the database name, which libpq expands; a timeout
    // it names itself wins over the one given here.
    const std::string timeout = std::to_string(connectTimeoutSeconds);
    const char* keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {timeout.c_str(), conninfo.c_str(), nullptr};
    // m_conn takes the connection even when the attempt failed, as libpq keeps the reason in it
    // for the throw below.
    m_conn.reset(PQconnectdbParams(keywords, values, 1));
    if (PQstatus(m_conn.get()) != CONNECTION_OK)
        store::postgres::throwConnectFailure(m_conn.get());
    // libpq's default processor prints notices to stderr; this empty one drops them.
    PQsetNoticeProcessor(
        m_conn.get(), [](void*, const char*) {}, nullptr);
}

ResultHandle PostgresClient::exec(const std::string& sql, const std::vector<Cell>& parameters)
{
    // These pointers borrow the parameters' own text, which outlives the call; a null pointer is
    // how libpq is told NULL.
    std::vector<const char*> values;
    for (const Cell& parameter : parameters)
        values.push_back(parameter ? parameter->c_str() : nullptr);
    // PQexec accepts several statements in one string, PQexecParams just one. The null types let
    // the server infer them, and the final 0 asks for results as text.
    ResultHandle result(parameters.empty() ? PQexec(m_conn.get(), sql.c_str())
                                           : PQexecParams(m_conn.get(), sql.c_str(), static_cast<int>(values.size()),
                                                          nullptr, values.data(), nullptr, nullptr, 0));
    try {
        store::postgres::check(m_conn.get(), result.get());
    } catch (const core::EOleException& error) {
        // With the statement, for the report of the test that ran it.
        throw core::EOleException(error.what() + std::string(" in ") + sql, error.code());
    }
    return result;
}

std::vector<Row> PostgresClient::query(const std::string& sql, const std::vector<Cell>& parameters)
{
    return rowsOf(exec(sql, parameters).get());
}

// An empty string may thus mean no row, NULL or an empty text; use query() where the difference
// matters.
std::string PostgresClient::value(const std::string& sql, const std::vector<Cell>& parameters)
{
    std::vector<Row> rows = query(sql, parameters);
    if (rows.empty() || rows[0].empty() || !rows[0][0])
        return {};
    return *rows[0][0];
}

// The result includes its quotes: it's becomes 'it''s'. libpq allocates the text, so it is copied
// before PQfreemem releases it.
std::string PostgresClient::literal(const std::string& text)
{
    char* escaped = PQescapeLiteral(m_conn.get(), text.data(), text.size());
    if (escaped == nullptr)
        store::postgres::throwServerError(m_conn.get(), nullptr);
    std::string result = escaped;
    PQfreemem(escaped);
    return result;
}

// A statement that returns no rows, such as an INSERT without RETURNING, gives an empty vector.
std::vector<Row> rowsOf(const PGresult* result)
{
    std::vector<Row> rows;
    for (int row = 0; row < PQntuples(result); ++row) {
        Row values;
        for (int column = 0; column < PQnfields(result); ++column)
            values.push_back(store::postgres::textValue(result, row, column));
        rows.push_back(std::move(values));
    }
    return rows;
}

}  // namespace testing_support
