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

// What each transaction sets for itself, as its first statement. Every wait
// for another copy's lock ends after the command timeout with the server's
// own error; any other statement may take twice that. Reads scan from the
// table's first block, and no parallel workers deliver rows in their own
// order, so that the first row read is the first row stored, whatever other
// sessions are scanning. The program never idles inside a transaction that
// writes, so one left open by a copy that vanished is ended by the server
// after the command timeout, which also bounds how long an add whose commit
// went unanswered stays unknown; such a transaction also learns what
// identifies it (Session::begin).
constexpr const char* kReadSettings =
    "SELECT set_config('lock_timeout', $1, true), set_config('statement_timeout', $2, true),"
    " set_config('synchronize_seqscans', 'off', true), set_config('max_parallel_workers_per_gather', '0', true)";
constexpr const char* kWriteSettings =
    "SELECT set_config('lock_timeout', $1, true), set_config('statement_timeout', $2, true),"
    " set_config('idle_in_transaction_session_timeout', $1, true),"
    " txid_current(), substr(pg_walfile_name(pg_current_wal_insert_lsn()), 1, 8),"
    " extract(epoch FROM pg_postmaster_start_time()), extract(epoch FROM clock_timestamp())";
constexpr int kFirstIdentityColumn = 3;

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
    std::vector<ResultHandle> results = pipeline(false, std::move(statements));
    results.erase(results.begin());
    return results;
}

ResultHandle Session::exec(const std::string& sql, const std::vector<std::string>& parameters)
{
    return std::move(run({{sql, parameters}}).front());
}

std::vector<ResultHandle> Session::begin(std::vector<Statement> statements, TransactionIdentity& identity)
{
    std::vector<ResultHandle> results = pipeline(true, std::move(statements));
    const PGresult* settings = results.front().get();
    auto field = [&](int column) { return textValue(settings, 0, kFirstIdentityColumn + column).value_or(""); };
    identity = {field(0), field(1), field(2), field(3)};
    results.erase(results.begin());
    return results;
}

// The statements go in pipeline mode, up to one sync: without BEGIN they
// make one implicit transaction, which ends at the sync; with it the
// transaction stays open. Either way the settings come first and end with it.
// Returns the settings' result, then the statements'.
std::vector<ResultHandle> Session::pipeline(bool open, std::vector<Statement> statements)
{
    PGconn* conn = live();
    if (open)
        statements.insert(statements.begin(), Statement{"BEGIN", {}});
    statements.insert(statements.begin() + (open ? 1 : 0),
                      Statement{open ? kWriteSettings : kReadSettings, m_timeouts});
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
    if (open)
        results.erase(results.begin());  // BEGIN's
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
