#include "store/postgres/postgres_session.h"

#include "core/exceptions.h"
#include "store/postgres/postgres_data_source.h"
#include "store/postgres/postgres_wait.h"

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

// How many servers the connection's parameters name (host or hostaddr,
// each a comma-separated list), as libpq has read them.
int serversNamed(PGconn* conn)
{
    OptionsHandle options(PQconninfo(conn));
    std::size_t servers = 1;
    for (const PQconninfoOption* option = options.get(); option != nullptr && option->keyword != nullptr; ++option) {
        const std::string keyword = option->keyword;
        if ((keyword == "host" || keyword == "hostaddr") && option->val != nullptr) {
            const std::string value = option->val;
            servers = std::max<std::size_t>(servers, std::count(value.begin(), value.end(), ',') + 1);
        }
    }
    return static_cast<int>(std::min<std::size_t>(servers, 100));
}

// A round trip's answer is waited for a moment past the command timeout, so
// that a lock waited for in vain is reported with the server's own text
// (its lock timeout is the command timeout) rather than as no answer.
constexpr std::chrono::milliseconds kAnswerGrace{1000};
// How long the cancel request of an unanswered round trip may take before
// the connection is dropped regardless.
constexpr std::chrono::milliseconds kCancelLimit{1000};

}  // namespace

Session::Session(const ConnectionSettings& settings)
    : m_connectionTimeout(settings.connectionTimeoutSeconds),
      m_commandTimeout(settings.commandTimeoutSeconds),
      m_waits(settings.waits),
      m_timeouts{milliseconds(settings.commandTimeoutSeconds), milliseconds(2LL * settings.commandTimeoutSeconds)}
{
    ConnectParameters parameters = connectParameters(settings);
    m_keywords = std::move(parameters.keywords);
    m_values = std::move(parameters.values);
    m_conn = connect();
}

// libpq's non-blocking connect: each step waits on the socket, and the
// program's clock bounds them all, whatever libpq's own connect_timeout
// would leave to the other end (a pooler that takes the connection but does
// not log it in, a server process that is stopped).
ConnectionHandle Session::connect()
{
    std::vector<const char*> keywords = parameterValues(m_keywords);
    std::vector<const char*> values = parameterValues(m_values);
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    ConnectionHandle conn(PQconnectStartParams(keywords.data(), values.data(), 1));
    if (!conn)
        throw core::EOleException("Out of memory while connecting to the database server");
    // Each server named gets the connection timeout, as libpq's own
    // connect_timeout gives each: a server whose link is silent fails by the
    // system's timeout (tcp_user_timeout), and libpq tries the next.
    const int servers = serversNamed(conn.get());
    ServerWait wait(std::chrono::seconds(m_connectionTimeout) * servers, m_waits);
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(conn.get()) != CONNECTION_BAD && state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        if (!wait.until(PQsocket(conn.get()), state == PGRES_POLLING_READING ? Awaited::Read : Awaited::Write)) {
            throw core::EOleException(
                "The database server could not be reached within " + secondsText(m_connectionTimeout * servers) + ".",
                sqlstateCode(Sqlstate::UnableToConnect));
        }
        state = PQconnectPoll(conn.get());
    }
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throwConnectFailure(conn.get());
    if (PQsetnonblocking(conn.get(), 1) != 0)
        throwConnectFailure(conn.get());
    PQsetNoticeProcessor(conn.get(), ignoreNotice, nullptr);
    return conn;
}

PGconn* Session::live()
{
    // A connection still in pipeline mode was left in a state nothing
    // else can use: it is started afresh like a lost one.
    if (lost() || PQpipelineStatus(m_conn.get()) != PQ_PIPELINE_OFF) {
        m_conn.reset();
        m_conn = connect();
    } else if (PQtransactionStatus(m_conn.get()) != PQTRANS_IDLE) {
        std::vector<ResultHandle> rollback = roundTrip({{"ROLLBACK", {}}});
        check(m_conn.get(), rollback.front().get());
    }
    return m_conn.get();
}

std::vector<ResultHandle> Session::run(std::vector<Statement> statements)
{
    statements.insert(statements.begin(), Statement{kReadSettings, {m_timeouts.lock, m_timeouts.statement}});
    std::vector<ResultHandle> results = send(statements, Transaction::New);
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
    if (transaction != Transaction::Continue)
        live();
    std::vector<ResultHandle> results = roundTrip(statements);

    // The first error is the one to report; statements after it were skipped.
    for (ResultHandle& result : results) {
        ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            ResultHandle error = std::move(result);
            // Nothing is left open between clicks; should the rollback not
            // happen now, the next statement's live() does it.
            if (!lost() && PQtransactionStatus(m_conn.get()) != PQTRANS_IDLE) {
                try {
                    roundTrip({{"ROLLBACK", {}}});
                } catch (const core::EOleException&) {
                }
            }
            throwServerError(m_conn.get(), error.get());
        }
    }
    return results;
}

// The connection is non-blocking: every send and every answer waits on its
// socket, up to one deadline for the round trip.
std::vector<ResultHandle> Session::roundTrip(const std::vector<Statement>& statements)
{
    PGconn* conn = m_conn.get();
    if (conn == nullptr)
        throwServerError(nullptr, nullptr);
    ServerWait wait(
        m_commandTimeout > 0 ? std::chrono::seconds(m_commandTimeout) + kAnswerGrace : std::chrono::milliseconds(0),
        m_waits);
    if (PQenterPipelineMode(conn) != 1)
        throwServerError(conn, nullptr);
    // A statement that could not be sent has no result, which reports why.
    for (const Statement& statement : statements) {
        std::vector<const char*> values = parameterValues(statement.parameters);
        if (PQsendQueryParams(conn, statement.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                              nullptr, nullptr, 0) != 1)
            break;
    }
    PQpipelineSync(conn);

    // One result per statement, then the nulls that end each one's results,
    // then the sync's, which ends the pipeline.
    std::vector<ResultHandle> results(statements.size());
    for (std::size_t i = 0; i < statements.size() && !lost(); ++i) {
        results[i] = nextResult(conn, wait);
        if (!results[i])
            break;
        while (!lost() && nextResult(conn, wait)) {
        }
    }
    if (!lost())
        nextResult(conn, wait);
    PQexitPipelineMode(conn);
    return results;
}

// Sends what is still queued and reads until a result is there, each step
// waiting on the socket until the round trip's deadline.
ResultHandle Session::nextResult(PGconn* conn, ServerWait& wait)
{
    for (;;) {
        const int flushed = PQflush(conn);
        if (flushed < 0 || lost())
            break;  // libpq has noted the broken link, and the result says so
        if (flushed == 0 && !PQisBusy(conn))
            break;
        // While sending, answers are read too: the server may be waiting
        // for the program to read before it reads more itself.
        if (!wait.until(PQsocket(conn), flushed == 1 ? Awaited::ReadOrWrite : Awaited::Read))
            unanswered();
        if (PQconsumeInput(conn) != 1)
            break;
    }
    // A connection that broke with no answer read: the connection's error
    // says why, and asking libpq for a result would only add that it has no
    // socket left to wait on.
    if (lost() && PQisBusy(conn))
        return nullptr;
    return ResultHandle(PQgetResult(conn));
}

// Asks the server to stop, then drops the connection whatever it answers: a
// session in an unknown state is never used again. An add whose COMMIT was
// sent is then in doubt (lost()), and settled by the next attempt.
void Session::unanswered()
{
    cancelWithin(m_conn.get(), kCancelLimit, m_waits);
    m_conn.reset();
    throw core::EOleException("The database server did not answer within " + secondsText(m_commandTimeout) + ".",
                              sqlstateCode(Sqlstate::ConnectionFailure));
}

}  // namespace store::postgres
