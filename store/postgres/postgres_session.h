// One session with the PostgreSQL server: its connection, the settings every
// session starts with, and the statements prepared on it.
//
// A session can be lost at any time (the server restarted, an administrator
// ended it, the network dropped). The statement that finds out fails with
// libpq's or the server's text; the next operation asks live(), which
// establishes the session again underneath, with the same settings, and the
// prepared statements are prepared again on first use.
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

    const std::string& name() const { return m_name; }
    int parameters() const { return m_parameters; }
    bool empty() const { return m_name.empty(); }

private:
    friend class Session;
    std::string m_name;
    std::string m_sql;
    int m_parameters = 0;
    unsigned m_preparedIn = 0;  // the session it was prepared on; 0 for none
};

class Session {
public:
    // Connects and sets the session up; raises the server's or libpq's error.
    explicit Session(const ConnectionSettings& settings);

    // The connection, established again first when it was lost. Between
    // operations no transaction is open; one left open by a failure is
    // rolled back here.
    PGconn* live();

    // A new name for a prepared statement.
    std::string statementName();

    // Prepares the statement unless this session already has it.
    void prepare(PreparedStatement& statement);

    // One statement with text parameters, in a transaction of its own.
    ResultHandle exec(const std::string& sql, const std::vector<std::string>& parameters = {});
    ResultHandle execPrepared(PreparedStatement& statement, const std::vector<std::string>& parameters);

private:
    void setUp();

    int m_commandTimeoutSeconds;
    ConnectionHandle m_conn;
    unsigned m_session = 1;  // counts the sessions this connection has had
    bool m_ready = false;    // whether this session has been set up
    unsigned m_statements = 0;
};

// Parameter values as libpq takes them.
std::vector<const char*> parameterValues(const std::vector<std::string>& parameters);

}  // namespace store::postgres
