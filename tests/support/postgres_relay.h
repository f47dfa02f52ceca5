// A TCP relay between the program and the test server, in the test process,
// that reads just enough of PostgreSQL's wire protocol to lose an add's
// COMMIT or the answer to it: the one moment where a client cannot know
// whether its row was written.
#pragma once

#include "tests/support/loopback_socket.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class PostgresRelay {
public:
    enum class Fault {
        None,
        // The server commits, and the connection breaks before its answer
        // reaches the program.
        LoseCommitAnswer,
        // The connection breaks before COMMIT reaches the server; the server's
        // side stays open, its transaction running, until release().
        HoldCommit,
    };

    // Listens on `port` of 127.0.0.1, or on one the system chooses when it is 0.
    PostgresRelay(std::string serverHost, int serverPort, int port = 0);
    ~PostgresRelay();
    PostgresRelay(const PostgresRelay&) = delete;
    PostgresRelay& operator=(const PostgresRelay&) = delete;

    int port() const { return m_listener.port(); }

    // The next COMMIT meets the fault; connections made after it are relayed
    // faithfully again.
    void arm(Fault fault);
    // Closes the server's side of connections held by HoldCommit.
    void release();
    // How many COMMITs have met the armed fault.
    int faultsMet() const { return m_faultsMet; }

private:
    struct Link;
    void run();
    void accept();
    // Passes on whole messages from the program; false when the link ends.
    bool fromClient(Link& link);
    bool fromServer(Link& link);
    void wake();

    std::string m_serverHost;
    int m_serverPort;
    LoopbackListener m_listener;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    Fault m_fault = Fault::None;
    bool m_release = false;
    bool m_stop = false;
    std::atomic<int> m_faultsMet{0};
    std::vector<Link> m_links;  // touched by the relay's thread only
    std::thread m_thread;
};

}  // namespace testing_support
