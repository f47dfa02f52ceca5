#include "store/postgres/postgres_session.h"

#include "core/exceptions.h"
#include "store/postgres/postgres_data_source.h"

#include <algorithm>

namespace store::postgres {

namespace {

// The server's notices would go to standard error; the program logs nothing.
void ignoreNotice(void*, const char*) {}

}  // namespace

std::vector<const char*> parameterValues(const std::vector<std::string>& parameters)
{
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::string& parameter : parameters)
        values.push_back(parameter.c_str());
    return values;
}

Session::Session(const ConnectionSettings& settings) : m_commandTimeoutSeconds(settings.commandTimeoutSeconds)
{
    ConnectParameters parameters = connectParameters(settings);
    std::vector<const char*> keywords = parameterValues(parameters.keywords);
    std::vector<const char*> values = parameterValues(parameters.values);
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    m_conn.reset(PQconnectdbParams(keywords.data(), values.data(), 1));
    if (!m_conn)
        throw core::EOleException("Out of memory while connecting to the database server");
    if (PQstatus(m_conn.get()) != CONNECTION_OK)
        raiseConnectFailure(m_conn.get());
    PQsetNoticeProcessor(m_conn.get(), ignoreNotice, nullptr);
    setUp();
    m_ready = true;
}

void Session::setUp()
{
    // Every wait for another copy's lock ends after the command timeout with
    // the server's own error; any other statement may take twice that. The
    // program never idles inside a transaction, so one left open by a copy
    // that vanished is ended by the server after the same time, which also
    // bounds how long an add whose commit went unanswered stays unknown.
    // Scans start at the table's first block, and no parallel workers
    // deliver rows in their own order, so that the first row read is the
    // first row stored, whatever other sessions are scanning.
    auto milliseconds = [](long long seconds) { return std::to_string(std::clamp(seconds * 1000, 0LL, 2147483647LL)); };
    const std::string bound = milliseconds(m_commandTimeoutSeconds);
    const std::string twice = milliseconds(2LL * m_commandTimeoutSeconds);
    exec(
        "SELECT set_config('lock_timeout', $1, false), set_config('statement_timeout', $2, false),"
        " set_config('idle_in_transaction_session_timeout', $1, false),"
        " set_config('synchronize_seqscans', 'off', false),"
        " set_config('max_parallel_workers_per_gather', '0', false)",
        {bound, twice});
}

PGconn* Session::live()
{
    PGconn* conn = m_conn.get();
    // A connection still in pipeline mode was left in a state nothing
    // else can use: it is started afresh like a lost one.
    if (PQstatus(conn) == CONNECTION_BAD || PQpipelineStatus(conn) != PQ_PIPELINE_OFF) {
        // PQreset connects with the same parameters, so within the same
        // connect timeout.
        m_ready = false;
        ++m_session;
        PQreset(conn);
        if (PQstatus(conn) != CONNECTION_OK)
            raiseConnectFailure(conn);
    } else if (PQtransactionStatus(conn) != PQTRANS_IDLE) {
        ResultHandle rollback(PQexec(conn, "ROLLBACK"));
        check(conn, rollback.get());
    }
    if (!m_ready) {
        setUp();
        m_ready = true;
    }
    return conn;
}

std::string Session::statementName()
{
    return "multiplayer_" + std::to_string(++m_statements);
}

void Session::prepare(PreparedStatement& statement)
{
    if (statement.m_preparedIn == m_session)
        return;
    ResultHandle result(
        PQprepare(m_conn.get(), statement.m_name.c_str(), statement.m_sql.c_str(), statement.m_parameters, nullptr));
    check(m_conn.get(), result.get());
    statement.m_preparedIn = m_session;
}

ResultHandle Session::exec(const std::string& sql, const std::vector<std::string>& parameters)
{
    std::vector<const char*> values = parameterValues(parameters);
    ResultHandle result(PQexecParams(m_conn.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                     nullptr, nullptr, 0));
    check(m_conn.get(), result.get());
    return result;
}

ResultHandle Session::execPrepared(PreparedStatement& statement, const std::vector<std::string>& parameters)
{
    prepare(statement);
    std::vector<const char*> values = parameterValues(parameters);
    ResultHandle result(PQexecPrepared(m_conn.get(), statement.m_name.c_str(), static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0));
    check(m_conn.get(), result.get());
    return result;
}

}  // namespace store::postgres
