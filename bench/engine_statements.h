// The statements the PostgreSQL engine sends for one add, sent by libpq
// alone: the baseline that shows what the program adds to them, on Linux
// (bench/postgres_benchmarks.cpp) and under wine (bench/windows).
#pragma once

#include "store/postgres/postgres_add.h"
#include "store/postgres/postgres_handle.h"

#include <string>
#include <vector>

namespace bench {

class EngineStatements {
public:
    // Connects to `conninfo` (a libpq URI or connection string); raises
    // std::runtime_error when it cannot.
    explicit EngineStatements(const std::string& conninfo);

    // One add: the first round trip as the engine makes it (BEGIN, the
    // transaction's own settings with its id and the server's identity, and
    // the INSERT that returns the row, all unnamed), then COMMIT in a second.
    void add();

    PGconn* connection() const { return m_conn.get(); }

private:
    store::postgres::ConnectionHandle m_conn;
    std::vector<store::postgres::Statement> m_statements;
};

}  // namespace bench
