// One session with the PostgreSQL server (or with a pooler in front of it),
// and the one path every statement takes to the server.
//
// Nothing is kept in the server's session between transactions: each
// transaction sets its own timeouts and runs unnamed statements, so a pooler
// in transaction mode may hand every transaction to another server session.
//
// A session can be lost at any time (the server restarted or was replaced,
// an administrator ended it, the network dropped). The statement that finds
// out fails with libpq's or the server's text; before the next statement the
// session is established again underneath, with the same parameters, which
// for a Data Source naming several servers finds whichever fits now.
//
// No wait is left to the other end: connecting ends within the connection
// timeout (for each server the Data Source names), and each round trip's answer is waited for up to the command
// timeout, whatever a pooler, a stopped server process or a silent link
// does. A round trip that is not answered in time is cancelled on the server
// and its connection dropped; the next statement connects again.
#pragma once

#include "core/wait_indicator.h"
#include "store/engines.h"
#include "store/postgres/postgres_handle.h"

#include <chrono>
#include <string>
#include <vector>

namespace store::postgres {

class ServerWait;

// One statement: SQL text with $n placeholders, and its text parameters.
struct Statement {
    std::string sql;
    std::vector<std::string> parameters;
};

// What identifies a transaction that writes, and the server that runs it:
// the transaction's id, the server's timeline (eight hex digits), and when
// the server started and the transaction began by the server's clock (epoch
// seconds).
struct TransactionIdentity {
    std::string transaction;
    std::string timeline;
    std::string serverStarted;
    std::string began;
};

class Session {
public:
    // Connects; raises the server's or libpq's error.
    explicit Session(const ConnectionSettings& settings);

    // Runs the statements in one transaction of their own, all in one round
    // trip, and returns their results; raises the first error.
    std::vector<ResultHandle> run(std::vector<Statement> statements);
    ResultHandle exec(const std::string& sql, const std::vector<std::string>& parameters = {});

    // Opens a transaction and runs the statements in it, all in one round
    // trip, and returns their results and the transaction's identity. The
    // transaction stays open for commit(); when a statement fails it is
    // rolled back and the first error is raised.
    std::vector<ResultHandle> begin(std::vector<Statement> statements, TransactionIdentity& identity);
    // Commits the transaction begin() opened; raises the server's error.
    void commit();
    // Whether the connection broke or was dropped: after a failed commit(),
    // that its outcome is unknown.
    bool lost() const { return PQstatus(m_conn.get()) == CONNECTION_BAD; }

private:
    // Establishes a connection within the connection timeout.
    ConnectionHandle connect();
    // Makes sure the session is there and idle before a transaction: the
    // connection is established again when it was lost, and a transaction
    // left open by a failure is rolled back.
    PGconn* live();
    std::vector<ResultHandle> pipeline(bool open, std::vector<Statement> statements);
    // The one path every statement takes to the server: sends them in one
    // round trip and returns each one's result (null where the connection
    // broke first). When no answer comes in time, raises the timeout and
    // leaves the session without a connection.
    std::vector<ResultHandle> roundTrip(const std::vector<Statement>& statements);
    ResultHandle nextResult(PGconn* conn, ServerWait& wait);
    [[noreturn]] void unanswered();

    std::vector<std::string> m_keywords;  // the connection's parameters, for connecting again
    std::vector<std::string> m_values;
    int m_connectionTimeout;
    int m_commandTimeout;
    core::WaitIndicator* m_waits;
    std::vector<std::string> m_timeouts;  // the lock timeout, and the statement timeout, in milliseconds
    ConnectionHandle m_conn;
};

}  // namespace store::postgres
