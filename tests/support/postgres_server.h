// A throwaway PostgreSQL server of one test's own, started with the project's
// scripts/postgres-test-server on a free port, listening on loopback and on
// the given addresses of this machine; stopped when the object goes. It runs
// on this machine, or inside a test's network host, where it may also be the
// streaming standby of another such server.
#pragma once

#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace testing_support {

// Where a test's server runs and is reached.
struct ServerPlacement {
    // The command prefix that runs a command inside a network host
    // (NetworkHosts::inside with no command); empty: this machine.
    std::vector<std::string> inside;
    // Where the tests reach it.
    std::string address = "127.0.0.1";
    // 0: a port free on this machine's loopback.
    int port = 0;
};

class PostgresServer {
public:
    // Raises std::runtime_error with the script's output when it does not start.
    explicit PostgresServer(const std::vector<std::string>& networks, ServerPlacement placement = {});
    // A streaming standby of `primary`, copied from it as it is now.
    PostgresServer(const PostgresServer& primary, const std::vector<std::string>& networks, ServerPlacement placement);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    int port() const { return m_port; }
    const std::string& address() const { return m_placement.address; }
    // A database on the server, as the superuser, at its address.
    std::string uri(const std::string& database = "postgres") const;
    // The server's own database, as the superuser, over loopback.
    std::string adminUri() const;

    // Kills the postmaster (SIGKILL), as a crash of the machine's server does.
    void kill();
    // Stops every process of the server (SIGSTOP), as a frozen machine holds
    // them: connections stay open and nothing answers. resume() lets them
    // run again; the destructor does too.
    void pause();
    void resume();

private:
    void start(std::vector<std::string> argv);
    std::vector<std::string> script(const std::vector<std::string>& arguments) const;

    ServerPlacement m_placement;
    testing_support::TempDir m_dir;
    std::string m_cluster;
    int m_port = 0;
    bool m_paused = false;
};

}  // namespace testing_support
