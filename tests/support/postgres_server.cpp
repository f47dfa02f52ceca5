/*
 * Runs a PostgreSQL server through a script, as a primary or as a standby of another one. Both
 * constructors hand their arguments to start(), which chooses folder and port; the folder then
 * names the server in later script calls. Starting uses the placement's command prefix, while the
 * other calls run the script directly, since a network host shares this machine's files and
 * processes.
 */
#include "tests/support/postgres_server.h"

#include "tests/support/child_process.h"
#include "tests/support/loopback_socket.h"

#include <filesystem>
#include <stdexcept>

using namespace std::chrono_literals;
using testing_support::CommandResult;
using testing_support::runCommand;

namespace testing_support {

namespace {

const std::string kScript = MULTIPLAYER_SOURCE_DIR "/scripts/postgres-test-server";

}  // namespace

PostgresServer::PostgresServer(const std::vector<std::string>& networks, ServerPlacement placement)
    : m_placement(std::move(placement))
{
    // The two empty entries are places for the folder and the port, which start() writes at
    // indexes 1 and 2.
    std::vector<std::string> argv{"start", "", ""};
    argv.insert(argv.end(), networks.begin(), networks.end());
    start(std::move(argv));
}

PostgresServer::PostgresServer(const PostgresServer& primary, const std::vector<std::string>& networks,
                               ServerPlacement placement)
    : m_placement(std::move(placement))
{
    // Same layout, followed by where the primary is reached; that address has to work from the
    // place this server runs in.
    std::vector<std::string> argv{"standby", "", "", primary.address(), std::to_string(primary.port())};
    argv.insert(argv.end(), networks.begin(), networks.end());
    start(std::move(argv));
}

void PostgresServer::start(std::vector<std::string> argv)
{
    // The server runs as another user, who must reach its folder.
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms(0755));
    m_cluster = m_dir.path() + "/postgres";
    m_port = m_placement.port != 0 ? m_placement.port : testing_support::freeLoopbackPort();
    argv[1] = m_cluster;
    argv[2] = std::to_string(m_port);
    CommandResult started = runCommand(script(argv), 120s);
    // No destructor follows a throw from a constructor, so a server that came up partly is stopped
    // here.
    if (!started.succeeded()) {
        runCommand({kScript, "stop", m_cluster}, 120s);
        throw std::runtime_error("the test's PostgreSQL server did not start: " + started.output);
    }
}

std::vector<std::string> PostgresServer::script(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> argv = m_placement.inside;
    argv.push_back(kScript);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

PostgresServer::~PostgresServer()
{
    // Resumed first, so that the stop request meets a server that can act on it.
    if (m_paused)
        runCommand({kScript, "resume", m_cluster}, 20s);
    runCommand({kScript, "stop", m_cluster}, 120s);
}

// The object stays usable for its address and port, and the destructor still calls stop
// afterwards, whose result is ignored.
void PostgresServer::kill()
{
    CommandResult killed = runCommand({kScript, "kill", m_cluster}, 20s);
    if (!killed.succeeded())
        throw std::runtime_error("the test's PostgreSQL server could not be killed: " + killed.output);
}

void PostgresServer::pause()
{
    CommandResult paused = runCommand({kScript, "pause", m_cluster}, 20s);
    // Set before the result is checked: a pause that failed may have taken hold in part, and the
    // destructor should then still resume.
    m_paused = true;
    if (!paused.succeeded())
        throw std::runtime_error("the test's PostgreSQL server could not be stopped: " + paused.output);
}

void PostgresServer::resume()
{
    CommandResult resumed = runCommand({kScript, "resume", m_cluster}, 20s);
    if (!resumed.succeeded())
        throw std::runtime_error("the test's PostgreSQL server could not be let run again: " + resumed.output);
    // Cleared only on success, so after a failed resume the destructor tries once more.
    m_paused = false;
}

std::string PostgresServer::uri(const std::string& database) const
{
    return "postgresql://postgres@" + m_placement.address + ":" + std::to_string(m_port) + "/" + database;
}

// Goes through loopback whatever the placement's address, unlike uri(), so from this machine it
// fits a server that runs here rather than inside a network host.
std::string PostgresServer::adminUri() const
{
    return "postgresql://postgres@127.0.0.1:" + std::to_string(m_port) + "/postgres";
}

}  // namespace testing_support
