// A throwaway connection pooler (pgbouncer, transaction mode, 20 server
// sessions per database) in front of one server, started with the project's
// scripts/pgbouncer-test-server, inside a test's network host or on this
// machine; stopped when the object goes.
#pragma once

#include "tests/support/temp_dir.h"

#include <string>
#include <vector>

namespace testing_support {

class Pooler {
public:
    static constexpr int kServerSessions = 20;

    // `inside`: the command prefix that runs a command inside a network host,
    // empty for this machine; `address`: where the tests reach it there;
    // `port`: 0 for one free on this machine's loopback. Raises
    // std::runtime_error with the script's output when it does not start.
    Pooler(const std::string& serverAddress, int serverPort, std::vector<std::string> inside = {},
           std::string address = "127.0.0.1", int port = 0);
    ~Pooler();
    Pooler(const Pooler&) = delete;
    Pooler& operator=(const Pooler&) = delete;

    const std::string& address() const { return m_address; }
    int port() const { return m_port; }
    // A database through the pooler, as the superuser.
    std::string uri(const std::string& database) const;

    // New transactions go to that server from now on; clients stay connected.
    void pointAt(const std::string& serverAddress, int serverPort);

private:
    testing_support::TempDir m_dir;
    std::string m_folder;
    std::string m_address;
    int m_port = 0;
};

}  // namespace testing_support
