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

// What every read sets for itself, as its first statement: its timeouts (as
// an add does, see postgres_add.cpp), a scan from the table's first block,
// and no parallel workers delivering rows in their own order, so that the
// first row read is the first row stored, whatever other sessions are
// scanning.
constexpr const char* kReadSettings =
    "SELECT set_config('lock_timeout', $1, true), set_config('statement_timeout', $2, true),"
    " set_config('synchronize_seqscans', 'off', true), set_config('max_parallel_workers_per_gather', '0', true)";

std::string milliseconds(long long seconds)
{
    return std::to_string(std::clamp(seconds * 1000, 0LL, 2147483647LL));
}

}  // namespace

Session::Session(const ConnectionSettings& settings)
    : m_timeouts{milliseconds(settings.commandTimeoutSeconds), milliseconds(2LL * settings.commandTimeoutSeconds)}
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
}

PGconn* Session::live()
{
    PGconn* conn = m_conn.get();
    // A connection still in pipeline mode was left in a state nothing
    // else can use: it is started afresh like a lost one.
    if (PQstatus(conn) == CONNECTION_BAD || PQpipelineStatus(conn) != PQ_PIPELINE_OFF) {
        // PQreset connects with the same parameters, so within the same
        // connect timeout.
        PQreset(conn);
        if (PQstatus(conn) != CONNECTION_OK)
            raiseConnectFailure(conn);
    } else if (PQtransactionStatus(conn) != PQTRANS_IDLE) {
        ResultHandle rollback(PQexec(conn, "ROLLBACK"));
        check(conn, rollback.get());
    }
    return conn;
}

std::vector<ResultHandle> Session::run(std::vector<Statement> statements)
{
    statements.insert(statements.begin(), Statement{kReadSettings, {m_timeouts.lock, m_timeouts.statement}});
    std::vector<ResultHandle> results = send(statements, Transaction::Own);
    results.erase(results.begin());
    return results;
}

ResultHandle Session::exec(const std::string& sql, const std::vector<std::string>& parameters)
{
    return std::move(run({{sql, parameters}}).front());
}

// The statements go in pipeline mode, up to one sync: outside a transaction
// they make one implicit transaction, which ends at the sync; after BEGIN
// the transaction stays open.
std::vector<ResultHandle> Session::send(const std::vector<Statement>& statements, Transaction transaction)
{
    // A transaction that goes on must find its own session: one established
    // again would run its statements outside it.
    PGconn* conn = transaction == Transaction::Continue ? m_conn.get() : live();
    if (PQenterPipelineMode(conn) != 1)
        raise(conn, nullptr);
    bool sent = true;
    for (const Statement& statement : statements) {
        std::vector<const char*> values = parameterValues(statement.parameters);
        sent = PQsendQueryParams(conn, statement.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                 nullptr, nullptr, 0) == 1;
        if (!sent)
            break;
    }
    PQpipelineSync(conn);
    std::vector<ResultHandle> results = pipelineResults(conn, statements.size());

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
    return results;
}

}  // namespace store::postgres
