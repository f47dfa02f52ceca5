// What an organisation runs when one server is not enough, on this machine:
// three network hosts on one switch, a primary PostgreSQL server in the first,
// its synchronous streaming standby in the second (pg_basebackup -R,
// synchronous_standby_names, synchronous_commit on), and pgbouncer in the
// third, in front of the primary in transaction mode. All of it is started
// by the constructor and stopped, and the hosts removed, when the object goes.
// Failing over is done here as an HA manager does it: the standby is
// promoted once the primary is gone.
#pragma once

#include "tests/support/network_hosts.h"
#include "tests/support/pooler.h"
#include "tests/support/postgres_server.h"

#include <memory>
#include <string>

namespace cluster {

class PostgresCluster {
public:
    // `subnet` and `port` fix the addresses ahead (for a program built for
    // them); 0 picks free ones. Raises std::runtime_error when network
    // namespaces cannot be made here, or a server does not start.
    explicit PostgresCluster(int subnet = 0, int port = 0);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    testing_support::PostgresServer& primary() { return *m_primary; }
    testing_support::PostgresServer& standby() { return *m_standby; }
    testing_support::Pooler& pooler() { return *m_pooler; }

    // The program's Data Source for `database`: both servers, whichever
    // accepts writes now.
    std::string multiHostDataSource(const std::string& database) const;

    // Makes `database` with the program's table (resources/messages.postgres.sql)
    // on the primary; the standby has it once this returns.
    void createDatabase(const std::string& database);

    // Waits until the standby has replayed everything the primary has written.
    void waitForStandby();

    // The primary's server crashes (SIGKILL of its postmaster).
    void killPrimary() { m_primary->kill(); }
    // The primary's host, or the standby's, is cut off from the network, and back.
    void cutPrimary() { m_hosts.cut(kPrimary); }
    void cutStandby() { m_hosts.cut(kStandby); }
    void restoreStandby() { m_hosts.restore(kStandby); }

    // Promotes the standby, waits until it accepts writes, and points the
    // pooler at it.
    void promoteStandby();

private:
    static constexpr int kPrimary = 0, kStandby = 1, kPooler = 2;

    testing_support::ServerPlacement placement(int host, int port) const;

    testing_support::NetworkHosts m_hosts;
    std::unique_ptr<testing_support::PostgresServer> m_primary;
    std::unique_ptr<testing_support::PostgresServer> m_standby;
    std::unique_ptr<testing_support::Pooler> m_pooler;
    bool m_promoted = false;
};

}  // namespace cluster
