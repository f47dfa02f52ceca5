// The tests' own client of a cluster's servers, beside the program: libpq
// alone, one session, the server's answers as text.
#pragma once

#include "tests/support/test_database.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct pg_conn;

namespace cluster {

using testing_support::Cell;
using testing_support::Row;

class SqlClient {
public:
    // Raises SqlClient::Error when it cannot connect within `connectTimeoutSeconds`.
    explicit SqlClient(const std::string& conninfo, int connectTimeoutSeconds = 10);
    ~SqlClient();
    SqlClient(const SqlClient&) = delete;
    SqlClient& operator=(const SqlClient&) = delete;

    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    std::vector<Row> query(const std::string& sql, const std::vector<Cell>& parameters = {});
    void exec(const std::string& sql) { query(sql); }
    // The first column of the first row; empty when there is none or it is NULL.
    std::string value(const std::string& sql, const std::vector<Cell>& parameters = {});

private:
    pg_conn* m_conn = nullptr;
};

}  // namespace cluster
