// TCP on loopback for tests that stand in for a server or its absence: a
// socket that listens on a port (one the system chose, or one a program was
// built for), and a port nothing listens on.
#pragma once

namespace testing_support {

// Listens on 127.0.0.1 until destroyed; accepts nothing by itself, so a
// client that connects waits for an answer that never comes unless the
// owner accepts and serves it.
class LoopbackListener {
public:
    // On `port`, or on one the system chooses when it is 0. Raises
    // std::runtime_error when no socket can be opened.
    explicit LoopbackListener(int port = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return m_port; }
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A port of 127.0.0.1 that nothing listens on now: connections to it are
// refused, and a server of the test's own can be started on it.
int freeLoopbackPort();

}  // namespace testing_support
