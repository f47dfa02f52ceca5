// One session with the PostgreSQL server: its connection, the settings every
// session starts with, the statements prepared on it, and the one path every
// statement takes to the server.
//
// A session can be lost at any time (the server restarted, an administrator
// ended it, the network dropped). The statement that finds out fails with
// libpq's or the server's text; before the next statement the session is
// established again underneath, with the same settings, and the prepared
// statements are prepared again on first use.
#pragma once

#include "store/engines.h"
#include "store/postgres/postgres_handle.h"

#include <string>
#include <vector>

namespace store::postgres {

// A statement prepared once per session under a name of its own.
class PreparedStatement {
public:
    PreparedStatement() = default;
    PreparedStatement(std::string name, std::string sql, int parameters)
        : m_name(std::move(name)), m_sql(std::move(sql)), m_parameters(parameters)
    {
    }

    bool empty() const { return m_name.empty(); }

private:
    friend class Session;
    std::string m_name;
    std::string m_sql;
    int m_parameters = 0;
    unsigned m_preparedIn = 0;  // the session it was prepared on; 0 for none
};

// One statement of a transaction: a prepared one, or else SQL text, with
// its text parameters.
struct Step {
    PreparedStatement* prepared = nullptr;
    std::string sql;
    std::vector<std::string> parameters;
};

class Session {
public:
    // Connects and sets the session up; raises the server's or libpq's error.
    explicit Session(const ConnectionSettings& settings);

    // A new name for a prepared statement.
    std::string statementName();

    // One statement, in a transaction of its own.
    ResultHandle exec(const std::string& sql, const std::vector<std::string>& parameters = {});
    ResultHandle exec(PreparedStatement& statement, const std::vector<std::string>& parameters = {});

    // Opens a transaction and runs the steps in it, all in one round trip,
    // and returns their results. The transaction stays open for commit();
    // when a step fails it is rolled back and the first error is raised.
    std::vector<ResultHandle> begin(std::vector<Step> steps);
    // Commits the transaction begin() opened; raises the server's error.
    void commit();
    // Whether the connection broke: after a failed commit(), that its
    // outcome is unknown.
    bool lost() const { return PQstatus(m_conn.get()) == CONNECTION_BAD; }

private:
    // Makes sure the session is there and idle before a statement: the
    // connection is established again when it was lost, and a transaction
    // left open by a failure is rolled back.
    PGconn* live();
    void setUp();
    void prepare(PreparedStatement& statement);

    int m_commandTimeoutSeconds;
    ConnectionHandle m_conn;
    unsigned m_session = 1;  // counts the sessions this connection has had
    bool m_ready = false;    // whether this session has been set up
    unsigned m_statements = 0;
};

}  // namespace store::postgres
