/*
 * Builds one add's statements once, at construction, so that each add only sends them: queued
 * together in libpq's pipeline mode, read back in the order sent, then committed by a plain query
 * outside the pipeline.
 */
#include "bench/engine_statements.h"

#include <stdexcept>

namespace bench {

namespace {

store::postgres::ConnectionHandle connect(const std::string& conninfo)
{
    store::postgres::ConnectionHandle conn(PQconnectdb(conninfo.c_str()));
    // PQconnectdb returns a connection object even when connecting fails, and the reason is read
    // from it.
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot reach " + conninfo + ": " + PQerrorMessage(conn.get()));
    return conn;
}

}  // namespace

EngineStatements::EngineStatements(const std::string& conninfo)
    : m_conn(connect(conninfo)),
      m_statements(store::postgres::addFirstRoundTrip(
          {"INSERT INTO messages (username, message) VALUES ($1, $2)", {"Test", "Hello"}}, "id, username, message",
          {"30000", "60000"}))
{
}

void EngineStatements::add()
{
    using store::postgres::check;
    using store::postgres::ResultHandle;
    PGconn* c = m_conn.get();
    if (PQenterPipelineMode(c) != 1)
        throw std::runtime_error(PQerrorMessage(c));
    for (const store::postgres::Statement& statement : m_statements) {
        std::vector<const char*> values;
        for (const std::string& parameter : statement.parameters)
            values.push_back(parameter.c_str());
        // No types are given, so the server infers them; values and results travel as text.
        PQsendQueryParams(c, statement.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                          nullptr, 0);
    }
    // Marks the pipeline's end and flushes it; without it the reads below could wait forever.
    PQpipelineSync(c);
    // Each statement's result, ended by a null; then the sync.
    for (std::size_t statement = 0; statement < m_statements.size(); ++statement) {
        ResultHandle result(PQgetResult(c));
        check(c, result.get());
        ResultHandle end(PQgetResult(c));
    }
    // The sync result must be read first: libpq refuses to leave pipeline mode with results
    // pending.
    ResultHandle sync(PQgetResult(c));
    PQexitPipelineMode(c);
    // PQexec is not allowed in pipeline mode.
    ResultHandle commit(PQexec(c, store::postgres::kAddCommit));
    check(c, commit.get());
}

}  // namespace bench
