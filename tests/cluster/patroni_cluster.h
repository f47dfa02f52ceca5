// The cluster a site runs, from the shipped files in deploy/cluster/, on
// four network hosts on one switch: etcd in the first, PostgreSQL under
// patroni in the second and third ("db1", "db2"), HAProxy and pgbouncer in
// the fourth. The test fills in the placeholders (addresses, folders, fresh
// secrets) and nothing else; patroni makes db1 the leader and db2 its
// synchronous standby, and promotes whichever it chooses when the leader
// goes. The copies log in as "multiplayer" with a password, from a
// password file the cluster names in PGPASSFILE for as long as it runs.
// Everything started in the hosts is stopped when the object goes, whatever
// happened.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/network_hosts.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace cluster {

class PatroniCluster {
public:
    static constexpr int kNodes = 2;
    static constexpr const char* kDatabase = "multiplayer";

    enum class Timing {
        Shipped,  // patroni's ttl, loop_wait and retry_timeout as shipped
        Quick,    // shorter, so that a test's failover takes seconds
    };

    // `subnet` fixes the addresses ahead (for a program built for them); 0
    // picks a free one. Raises std::runtime_error, with the logs' last
    // lines, when a part does not start.
    explicit PatroniCluster(int subnet = 0, Timing timing = Timing::Quick);
    ~PatroniCluster();
    PatroniCluster(const PatroniCluster&) = delete;
    PatroniCluster& operator=(const PatroniCluster&) = delete;

    static std::string nodeName(int node) { return "db" + std::to_string(node + 1); }
    std::string nodeAddress(int node) const;

    // The copies' Data Sources: both database hosts, whichever accepts
    // writes; or the pooler.
    std::string twoHostDataSource() const;
    std::string poolerDataSource() const;
    // The superuser on a node, for the test's own checks.
    std::string superuserUri(int node, const std::string& database = kDatabase) const;

    // The node patroni's REST API names the leader, or -1.
    int leader() const;
    // Waits until `node` leads and accepts writes, and the other node is its
    // synchronous standby; false when that has not happened within `limit`.
    bool waitForLeaderWithSyncStandby(int node, std::chrono::milliseconds limit);
    // Waits until `node` accepts writes (patroni promoted it).
    bool waitForWrites(int node, std::chrono::milliseconds limit);

    // The node's host crashes: its patroni and its postmaster are killed (SIGKILL).
    void killNode(int node);
    // Its patroni is started again, on the data folder it had.
    void startNode(int node);
    // Its link is cut, and back.
    void cutNode(int node);
    void restoreNode(int node);
    // `patronictl switchover` from the leader to the other node; raises
    // std::runtime_error with patronictl's output when it refuses.
    void switchover(int from, int to);
    // `patronictl reinit`: the node is copied afresh from the leader, as an
    // administrator does with a member whose history went past the leader's
    // where patroni did not see it (see README). Raises std::runtime_error
    // with patronictl's output when it fails.
    void reinit(int node);

    // The last lines of every part's log, for a failure message.
    std::string logs() const;

private:
    static constexpr int kEtcdHost = 0, kPoolerHost = 3;
    static int hostOf(int node) { return node + 1; }

    std::string folder(const std::string& name) const;
    std::vector<std::string> asUser(const std::string& user, int host, const std::vector<std::string>& argv) const;
    void writeNodeConfig(int node);
    void startEtcd();
    void makeDatabase();
    void startPooler();
    void tuneForTests();
    std::string restApi(int node, const std::string& path) const;
    void stopAll();

    testing_support::TempDir m_dir;
    testing_support::NetworkHosts m_hosts;
    std::string m_superuserPassword, m_replicationPassword, m_rewindPassword, m_apiPassword, m_programPassword;
    std::string m_passFile;
    std::string m_previousPassFile;
    bool m_hadPassFile = false;
    std::unique_ptr<testing_support::ChildProcess> m_etcd;
    std::unique_ptr<testing_support::ChildProcess> m_patroni[kNodes];
    int m_starts[kNodes] = {};
    std::unique_ptr<testing_support::ChildProcess> m_haproxy;
    std::unique_ptr<testing_support::ChildProcess> m_pgbouncer;
};

}  // namespace cluster
