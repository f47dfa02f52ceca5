// A client of a test's own on a PostgreSQL server, beside the program's
// sessions, through the store's libpq handles: its errors arrive as the
// engine's own (core::EOleException, the SQLSTATE in code()).
#pragma once

#include "store/postgres/postgres_handle.h"
#include "tests/support/test_database.h"

#include <string>
#include <vector>

namespace testing_support {

class PostgresClient {
public:
    // conninfo: a libpq URI or connection string. Notices are dropped. A
    // server that does not answer is given up after connectTimeoutSeconds.
    explicit PostgresClient(const std::string& conninfo, int connectTimeoutSeconds = 10);

    // Runs one statement, or several without parameters; a parameter
    // without a value is NULL.
    store::postgres::ResultHandle exec(const std::string& sql, const std::vector<Cell>& parameters = {});
    // The rows a statement returns, as text.
    std::vector<Row> query(const std::string& sql, const std::vector<Cell>& parameters = {});
    // The first column of the first row; empty when there is none or it is NULL.
    std::string value(const std::string& sql, const std::vector<Cell>& parameters = {});
    // Text as an SQL string literal, for statements that take no parameters.
    std::string literal(const std::string& text);

private:
    store::postgres::ConnectionHandle m_conn;
};

// Every row of a result, as text.
std::vector<Row> rowsOf(const PGresult* result);

}  // namespace testing_support
