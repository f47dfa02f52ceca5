#include "tests/support/loopback_socket.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testing_support {

namespace {

// A socket bound to `port` of 127.0.0.1, or when it is 0 to one the system
// chose; `port` is set to it. Not inherited by the programs a test starts.
int boundSocket(int& port, bool listening)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    if (fd >= 0 && port != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 || (listening && ::listen(fd, 8) != 0)) {
        const std::string reason = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot open a loopback socket: " + reason);
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

LoopbackListener::LoopbackListener(int port) : m_port(port)
{
    m_fd = boundSocket(m_port, true);
}

LoopbackListener::~LoopbackListener()
{
    ::close(m_fd);
}

int freeLoopbackPort()
{
    int port = 0;
    ::close(boundSocket(port, false));
    return port;
}

}  // namespace testing_support
