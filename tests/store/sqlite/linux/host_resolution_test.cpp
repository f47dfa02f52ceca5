// A share's server named otherwise than its mount is looked up by name, and
// a name server that never answers must not hold up the program's start: the
// lookup gives up at its bound, long before the resolver's own timeout. The
// lookup runs in a mount namespace of its own, whose /etc/resolv.conf names a
// name server of this test on loopback that takes every question and answers
// none; the system's own file is not touched.
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

using namespace std::chrono_literals;

namespace {

// UDP port 53 of a loopback address that nothing else uses.
class SilentNameServer {
public:
    explicit SilentNameServer(const std::string& address) : m_socket(socket(AF_INET, SOCK_DGRAM, 0))
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(53);
        inet_pton(AF_INET, address.c_str(), &at.sin_addr);
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0)
            throw std::runtime_error("cannot listen on " + address + ":53 (the test needs root)");
    }
    ~SilentNameServer() { close(m_socket); }
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    // Whether a question has come in (and is left unanswered).
    bool asked() const
    {
        char packet[512];
        return recv(m_socket, packet, sizeof packet, MSG_DONTWAIT) > 0;
    }

private:
    int m_socket;
};

TEST(ServerNameLookup, GivesUpAtItsBoundWhenTheNameServerNeverAnswers)
{
    const std::string address = "127.83.0.1";
    SilentNameServer server(address);
    testing_support::TempDir dir;
    const std::string conf = dir.path() + "/resolv.conf";
    // The resolver itself would wait 5 s for each of two tries.
    std::ofstream(conf) << "nameserver " << address << "\noptions timeout:5 attempts:2\n";

    const testing_support::CommandResult result = testing_support::runCommand(
        {"unshare", "--mount", "--", "sh", "-c", "mount --bind \"$0\" /etc/resolv.conf && exec \"$1\" \"$2\" \"$3\"",
         conf, MULTIPLAYER_RESOLVE, "fileserver.multiplayer.test", "500"},
        60s);
    ASSERT_TRUE(result.succeeded()) << result.output;
    EXPECT_EQ(result.output.find("address "), std::string::npos) << result.output;
    const std::size_t at = result.output.find("took ");
    ASSERT_NE(at, std::string::npos) << result.output;
    const int took = std::stoi(result.output.substr(at + 5));
    EXPECT_GE(took, 500) << "the lookup ended before its bound: it never waited for the name server";
    EXPECT_LT(took, 4500) << "the lookup waited for the resolver's own timeout, not its bound";
    EXPECT_TRUE(server.asked()) << "the question never reached the test's name server";
}

}  // namespace
