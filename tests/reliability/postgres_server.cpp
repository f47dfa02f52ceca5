/*
 * Drives a start/stop script for one PostgreSQL cluster, identified by its folder: the constructor
 * starts it on a free port or throws, and the destructor stops it.
 */
#include "tests/reliability/postgres_server.h"

#include "tests/support/child_process.h"
#include "tests/support/loopback_socket.h"

#include <filesystem>
#include <stdexcept>

using namespace std::chrono_literals;
using testing_support::CommandResult;
using testing_support::runCommand;

namespace reliability {

namespace {

const std::string kScript = MULTIPLAYER_SOURCE_DIR "/scripts/postgres-test-server";

}  // namespace

PostgresServer::PostgresServer(const std::vector<std::string>& networks)
{
    // The server runs as another user, who must reach its folder.
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms(0755));
    m_cluster = m_dir.path() + "/postgres";
    m_port = testing_support::freeLoopbackPort();
    std::vector<std::string> argv{kScript, "start", m_cluster, std::to_string(m_port)};
    argv.insert(argv.end(), networks.begin(), networks.end());
    CommandResult started = runCommand(argv, 120s);
    if (!started.succeeded()) {
        // A constructor that throws gets no destructor call, so whatever a failed start left
        // running is stopped here.
        runCommand({kScript, "stop", m_cluster}, 120s);
        throw std::runtime_error("the test's PostgreSQL server did not start: " + started.output);
    }
}

PostgresServer::~PostgresServer()
{
    // Members are destroyed after this body, so the server is told to stop while m_dir still holds
    // its folder.
    runCommand({kScript, "stop", m_cluster}, 120s);
}

std::string PostgresServer::adminUri() const
{
    return "postgresql://postgres@127.0.0.1:" + std::to_string(m_port) + "/postgres";
}

}  // namespace reliability
