/*
 * Drives a pgbouncer through a script: the constructor starts it, pointAt() redirects it and the
 * destructor stops it. The folder passed on each call tells the script which instance is meant, so
 * it stays fixed for the object's life.
 */
#include "tests/support/pooler.h"

#include "tests/support/child_process.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/postgres_server.h"

#include <filesystem>
#include <stdexcept>

using namespace std::chrono_literals;
using testing_support::CommandResult;
using testing_support::runCommand;

namespace testing_support {

namespace {

const std::string kScript = MULTIPLAYER_SOURCE_DIR "/scripts/pgbouncer-test-server";

}  // namespace

Pooler::Pooler(const std::string& serverAddress, int serverPort, std::vector<std::string> inside, std::string address,
               int port)
    : m_address(std::move(address))
{
    // The pooler runs as another user, who must reach its folder.
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms(0755));
    m_folder = m_dir.path() + "/pgbouncer";
    m_port = port != 0 ? port : testing_support::freeLoopbackPort();
    std::vector<std::string> argv = std::move(inside);
    // The prefix comes before the script's path, so the same arguments run inside a network host
    // or, with an empty prefix, directly here.
    argv.insert(argv.end(), {kScript, "start", m_folder, std::to_string(m_port), serverAddress,
                             std::to_string(serverPort), std::to_string(kServerSessions)});
    if (m_address != "127.0.0.1")
        argv.push_back(m_address);
    CommandResult started = runCommand(argv, 60s);
    // The destructor does not run after a throw, so whatever did start is stopped here. No prefix
    // is needed: a network host separates only the network, not files or processes.
    if (!started.succeeded()) {
        runCommand({kScript, "stop", m_folder}, 60s);
        throw std::runtime_error("the test's pgbouncer did not start: " + started.output);
    }
}

// Members are destroyed after this body, so m_dir still exists while the script works in the
// folder.
Pooler::~Pooler()
{
    runCommand({kScript, "stop", m_folder}, 60s);
}

void Pooler::pointAt(const std::string& serverAddress, int serverPort)
{
    CommandResult pointed = runCommand({kScript, "point", m_folder, serverAddress, std::to_string(serverPort)}, 60s);
    if (!pointed.succeeded())
        throw std::runtime_error("the test's pgbouncer could not be pointed elsewhere: " + pointed.output);
}

std::string Pooler::uri(const std::string& database) const
{
    return "postgresql://postgres@" + m_address + ":" + std::to_string(m_port) + "/" + database;
}

}  // namespace testing_support
