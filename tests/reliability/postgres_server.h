// A throwaway PostgreSQL server of one test's own, started with the project's
// scripts/postgres-test-server on a free port, listening on loopback and on
// the given addresses of this machine; stopped when the object goes.
#pragma once

#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace reliability {

class PostgresServer {
public:
    // Raises std::runtime_error with the script's output when it does not start.
    explicit PostgresServer(const std::vector<std::string>& networks);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    int port() const { return m_port; }
    // The server's own database, as the superuser, over loopback.
    std::string adminUri() const;

private:
    testing_support::TempDir m_dir;
    std::string m_cluster;
    int m_port = 0;
};

}  // namespace reliability
