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
// timeout (for each server the Data Source names), and each round trip's
// answer is waited for up to the command timeout, whatever a pooler, a
// stopped server process or a silent link does. A round trip that is not
// answered in time is cancelled on the server and its connection dropped;
// the next statement connects again.
#pragma once

#include "core/wait_indicator.h"
#include "store/engine.h"
#include "store/postgres/postgres_handle.h"

#include <string>
#include <vector>

namespace store::postgres {

class ServerWait;

// One statement: SQL text with $n placeholders, and its text parameters.
struct Statement {
    std::string sql;
    std::vector<std::string> parameters;
};

// The timeouts a transaction sets for itself, in milliseconds, as text: how
// long it waits for another copy's lock, and how long any statement runs.
struct Timeouts {
    std::string lock;
    std::string statement;
};

// Where the statements sent go: a new transaction, which ends with them
// unless their first statement is BEGIN; or on in the transaction that an
// earlier send left open.
enum class Transaction { New, Continue };

class Session {
public:
    // Connects; raises the server's or libpq's error.
    explicit Session(const ConnectionSettings& settings);

    // Runs the statements in one transaction of their own, with the
    // settings every read sets first, all in one round trip, and returns
    // their results; raises the first error.
    std::vector<ResultHandle> run(std::vector<Statement> statements);
    ResultHandle exec(const std::string& sql, const std::vector<std::string>& parameters = {});

    // Sends exactly these statements, all in one round trip, and returns
    // their results. When one fails, a transaction left open is rolled back
    // and the first error is raised.
    std::vector<ResultHandle> send(const std::vector<Statement>& statements, Transaction transaction);

    const Timeouts& timeouts() const { return m_timeouts; }
    // Whether the connection broke or was dropped: after a failed COMMIT,
    // that its outcome is unknown.
    bool lost() const { return PQstatus(m_conn.get()) == CONNECTION_BAD; }

private:
    // Establishes a connection within the connection timeout.
    ConnectionHandle connect();
    // Makes sure the session is there and idle before a transaction: the
    // connection is established again when it was lost, and a transaction
    // left open by a failure is rolled back.
    PGconn* live();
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
    Timeouts m_timeouts;
    ConnectionHandle m_conn;
};

}  // namespace store::postgres
