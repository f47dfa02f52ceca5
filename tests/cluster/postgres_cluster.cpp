#include "tests/cluster/postgres_cluster.h"

#include "tests/support/eventually.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/postgres_client.h"

#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

namespace cluster {

using testing_support::PostgresClient;

namespace {

std::string shippedSchema()
{
    std::ifstream file(MULTIPLAYER_SOURCE_DIR "/resources/messages.postgres.sql");
    std::stringstream text;
    text << file.rdbuf();
    if (!file)
        throw std::runtime_error("the program's table definition cannot be read");
    return text.str();
}

}  // namespace

PostgresCluster::PostgresCluster(int subnet, int port)
    : m_hosts(3, testing_support::NetworkHosts::Wiring::OneSwitch, subnet)
{
    const int serverPort = port != 0 ? port : testing_support::freeLoopbackPort();
    m_primary = std::make_unique<testing_support::PostgresServer>(
        std::vector<std::string>{m_hosts.hostNetwork(kPrimary)}, placement(kPrimary, serverPort));
    m_standby = std::make_unique<testing_support::PostgresServer>(
        *m_primary, std::vector<std::string>{m_hosts.hostNetwork(kStandby)}, placement(kStandby, serverPort));
    m_pooler = std::make_unique<testing_support::Pooler>(m_primary->address(), m_primary->port(),
                                                         m_hosts.inside(kPooler, {}), m_hosts.hostAddress(kPooler));

    // Only now, so that the standby's copy of the settings names no standby
    // of its own: once promoted it commits without waiting for anyone.
    PostgresClient primary(m_primary->uri());
    primary.exec("ALTER SYSTEM SET synchronous_standby_names = 'standby'");
    primary.exec("ALTER SYSTEM SET synchronous_commit = 'on'");
    primary.exec("SELECT pg_reload_conf()");
    if (!testing_support::eventually(
            [&] {
                return primary.value("SELECT sync_state FROM pg_stat_replication WHERE application_name = 'standby'") ==
                       "sync";
            },
            60s))
        throw std::runtime_error("the standby did not become the primary's synchronous standby");
}

PostgresCluster::~PostgresCluster()
{
    // Fenced, as an HA manager fences it: a primary that was cut off would
    // wait for its standby, without end, to shut down cleanly.
    if (m_promoted) {
        try {
            m_primary->kill();
        } catch (const std::runtime_error&) {
            // It had crashed already.
        }
    }
}

testing_support::ServerPlacement PostgresCluster::placement(int host, int port) const
{
    return {m_hosts.inside(host, {}), m_hosts.hostAddress(host), port};
}

std::string PostgresCluster::multiHostDataSource(const std::string& database) const
{
    return "postgresql://postgres@" + m_primary->address() + ":" + std::to_string(m_primary->port()) + "," +
           m_standby->address() + ":" + std::to_string(m_standby->port()) + "/" + database +
           "?target_session_attrs=read-write";
}

void PostgresCluster::createDatabase(const std::string& database)
{
    PostgresClient(m_primary->uri()).exec("CREATE DATABASE \"" + database + "\"");
    PostgresClient(m_primary->uri(database)).exec(shippedSchema());
    waitForStandby();
}

void PostgresCluster::waitForStandby()
{
    PostgresClient primary(m_primary->uri());
    const std::string written = primary.value("SELECT pg_current_wal_lsn()");
    PostgresClient standby(m_standby->uri());
    if (!testing_support::eventually(
            [&] { return standby.value("SELECT pg_last_wal_replay_lsn() >= $1::pg_lsn", {written}) == "t"; }, 60s))
        throw std::runtime_error("the standby did not catch up with the primary");
}

void PostgresCluster::promoteStandby()
{
    PostgresClient standby(m_standby->uri());
    if (standby.value("SELECT pg_promote(true, 60)") != "t")
        throw std::runtime_error("the standby was not promoted");
    m_promoted = true;
    m_pooler->pointAt(m_standby->address(), m_standby->port());
}

}  // namespace cluster
