#include "store/postgres/postgres_session.h"

#include "core/exceptions.h"
#include "store/postgres/postgres_data_source.h"

#include <algorithm>

namespace store::postgres {

namespace {

// The server's notices would go to standard error; the program logs nothing.
void ignoreNotice(void*, const char*) {}

// Parameter values as libpq takes them.
std::vector<const char*> parameterValues(const std::vector<std::string>& parameters)
{
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::string& parameter : parameters)
        values.push_back(parameter.c_str());
    return values;
}

// The results of the statements sent in pipeline mode, one per statement
// (null where the connection broke before it answered), read to the end of
// the pipeline, which then ends.
std::vector<ResultHandle> pipelineResults(PGconn* conn, std::size_t statements)
{
    std::vector<ResultHandle> results(statements);
    for (std::size_t i = 0; i < statements && PQstatus(conn) != CONNECTION_BAD; ++i) {
        results[i].reset(PQgetResult(conn));
        if (!results[i])
            break;
        // Each statement's results end with a null.
        while (PQstatus(conn) != CONNECTION_BAD) {
            ResultHandle more(PQgetResult(conn));
            if (!more)
                break;
        }
    }
    if (PQstatus(conn) != CONNECTION_BAD)
        ResultHandle sync(PQgetResult(conn));
    PQexitPipelineMode(conn);
    return results;
}

}  // namespace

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
    live();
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
    PGconn* conn = m_conn.get();
    const char* values[] = {bound.c_str(), twice.c_str()};
    ResultHandle result(PQexecParams(conn,
                                     "SELECT set_config('lock_timeout', $1, false),"
                                     " set_config('statement_timeout', $2, false),"
                                     " set_config('idle_in_transaction_session_timeout', $1, false),"
                                     " set_config('synchronize_seqscans', 'off', false),"
                                     " set_config('max_parallel_workers_per_gather', '0', false)",
                                     2, nullptr, values, nullptr, nullptr, 0));
    check(conn, result.get());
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
    PGconn* conn = live();
    std::vector<const char*> values = parameterValues(parameters);
    ResultHandle result(
        PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    check(conn, result.get());
    return result;
}

ResultHandle Session::exec(PreparedStatement& statement, const std::vector<std::string>& parameters)
{
    PGconn* conn = live();
    prepare(statement);
    std::vector<const char*> values = parameterValues(parameters);
    ResultHandle result(PQexecPrepared(conn, statement.m_name.c_str(), static_cast<int>(values.size()), values.data(),
                                       nullptr, nullptr, 0));
    check(conn, result.get());
    return result;
}

std::vector<ResultHandle> Session::begin(std::vector<Step> steps)
{
    PGconn* conn = live();
    for (Step& step : steps) {
        if (step.prepared != nullptr)
            prepare(*step.prepared);
    }
    if (PQenterPipelineMode(conn) != 1)
        raise(conn, nullptr);
    bool sent = PQsendQueryParams(conn, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    for (const Step& step : steps) {
        if (!sent)
            break;
        std::vector<const char*> values = parameterValues(step.parameters);
        const int count = static_cast<int>(values.size());
        sent =
            (step.prepared != nullptr
                 ? PQsendQueryPrepared(conn, step.prepared->m_name.c_str(), count, values.data(), nullptr, nullptr, 0)
                 : PQsendQueryParams(conn, step.sql.c_str(), count, nullptr, values.data(), nullptr, nullptr, 0)) == 1;
    }
    PQpipelineSync(conn);
    std::vector<ResultHandle> results = pipelineResults(conn, steps.size() + 1);

    // The first error is the one to report; statements after it were skipped.
    for (const ResultHandle& result : results) {
        ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (!sent || (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)) {
            if (PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE)
                ResultHandle rollback(PQexec(conn, "ROLLBACK"));
            check(conn, result.get());
            raise(conn, nullptr);
        }
    }
    results.erase(results.begin());
    return results;
}

void Session::commit()
{
    PGconn* conn = m_conn.get();
    ResultHandle result(PQexec(conn, "COMMIT"));
    check(conn, result.get());
    // A transaction that had failed answers COMMIT with ROLLBACK.
    if (std::string(PQcmdStatus(result.get())) != "COMMIT")
        throw core::EOleException("The database server rolled the new record back");
}

}  // namespace store::postgres
