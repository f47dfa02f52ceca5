/*
 * Runs a two-node patroni cluster, with its etcd and its pooler, as child processes on separate
 * network hosts, configured from the filled-in templates under one temporary folder. The
 * constructor brings the parts up in the order they depend on each other and returns once writes,
 * synchronous replication and the pooler work. Faults are then caused from outside, and the
 * waiting methods poll patroni's REST API and the servers until the cluster has settled. Passwords
 * reach the test's connections through PGPASSFILE, a setting of the whole process that stopAll
 * puts back.
 */
#include "tests/cluster/patroni_cluster.h"

#include "tests/cluster/deploy_template.h"
#include "tests/support/eventually.h"
#include "tests/support/postgres_client.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using namespace std::chrono_literals;
using testing_support::eventually;
using testing_support::PostgresClient;
using testing_support::runCommand;

namespace cluster {

namespace {

// A file only `user` (and root) may read: the filled-in files hold secrets.
void writePrivate(const std::string& path, const std::string& text, const std::string& user)
{
    {
        std::ofstream file(path);
        file << text;
        if (!file)
            throw std::runtime_error("cannot write " + path);
    }
    std::filesystem::permissions(path, std::filesystem::perms(0600));
    // The test writes the file but the part reads it under another user, so with mode 0600 it must
    // change owner. An unknown user gives a null entry, which is an error here.
    const passwd* owner = ::getpwnam(user.c_str());
    if (owner == nullptr || ::chown(path.c_str(), owner->pw_uid, owner->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + path + " to " + user);
}

// A folder of its own for a part that runs as `user`.
void makeFolder(const std::string& path, const std::string& user)
{
    // Must run before files are written into the folder. Folders created on the way to it keep the
    // test's own user.
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms(0700));
    const passwd* owner = ::getpwnam(user.c_str());
    if (owner == nullptr || ::chown(path.c_str(), owner->pw_uid, owner->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + path + " to " + user +
                                 " (is the package that makes the user installed?)");
}

std::string lastLines(const std::string& path, int count)
{
    // A file that cannot be opened gives no lines and so an empty text, which keeps a missing log
    // from hiding the error being reported.
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    std::string text;
    // With 40 lines and a count of 15 this starts at index 25. The comparison comes first because
    // the subtraction is unsigned and would wrap round for a shorter file.
    for (std::size_t i = lines.size() > static_cast<std::size_t>(count) ? lines.size() - count : 0; i < lines.size();
         ++i)
        text += lines[i] + "\n";
    return text;
}

bool acceptsWrites(const std::string& uri)
{
    // A server that is down or still starting counts as a no, so that callers can simply ask
    // again. PostgreSQL writes true as "t".
    try {
        return PostgresClient(uri, 2).value("SELECT NOT pg_is_in_recovery()") == "t";
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

PatroniCluster::PatroniCluster(int subnet, Timing timing)
    : m_hosts(4, testing_support::NetworkHosts::Wiring::OneSwitch, subnet)
{
    // The parts run as other users, who must reach their folders.
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms(0755));
    std::filesystem::create_directories(folder("logs"));
    // Made before the password file and the node configurations, which are filled from them.
    m_superuserPassword = newSecret();
    m_replicationPassword = newSecret();
    m_rewindPassword = newSecret();
    m_apiPassword = newSecret();
    m_programPassword = newSecret();

    // The copies' and the test's logins, as each user's ~/.pgpass holds them.
    m_passFile = folder("test.pgpass");
    // The fields are host, port, database, user and password. libpq ignores such a file when group
    // or others can read it, hence the private mode.
    writePrivate(m_passFile,
                 "*:*:*:postgres:" + m_superuserPassword + "\n*:*:multiplayer:multiplayer:" + m_programPassword + "\n",
                 "root");
    // The old value is copied before setenv, which may invalidate the pointer getenv gave.
    if (const char* previous = std::getenv("PGPASSFILE")) {
        m_hadPassFile = true;
        m_previousPassFile = previous;
    }
    ::setenv("PGPASSFILE", m_passFile.c_str(), 1);

    try {
        startEtcd();
        for (int node = 0; node < kNodes; ++node)
            writeNodeConfig(node);
        // Node 0 starts alone so that it, and not node 1, sets up the cluster and leads it. Node 1
        // joins after the database is made and gets it by replication.
        startNode(0);
        if (!waitForWrites(0, 90s))
            throw std::runtime_error("patroni did not make db1 the leader");
        if (timing == Timing::Quick)
            tuneForTests();
        makeDatabase();
        startNode(1);
        if (!waitForLeaderWithSyncStandby(0, 120s))
            throw std::runtime_error("db2 did not become db1's synchronous standby");
        startPooler();
    } catch (const std::exception& error) {
        // The logs are read first, or lines about the shutdown could push the cause out of the
        // last fifteen. The destructor does not run when a constructor throws, so the parts are
        // stopped by hand.
        const std::string logged = logs();
        stopAll();
        throw std::runtime_error(std::string(error.what()) + "\n" + logged);
    }
}

PatroniCluster::~PatroniCluster()
{
    stopAll();
}

void PatroniCluster::stopAll()
{
    // Patroni stops its server on SIGTERM. A leader cut off from its standby
    // may wait long for it to shut down: what still runs after a while is
    // killed, the servers patroni left behind included.
    for (auto& patroni : m_patroni) {
        if (patroni)
            patroni->kill(SIGTERM);
    }
    for (auto& patroni : m_patroni) {
        if (patroni)
            patroni->waitForExit(30s);
    }
    // This also ends etcd and the pooler's processes, which got no signal above.
    for (int host = 0; host < m_hosts.size(); ++host)
        m_hosts.killEverythingInside(host);
    for (auto& patroni : m_patroni)
        patroni.reset();
    m_pgbouncer.reset();
    m_haproxy.reset();
    m_etcd.reset();
    // Unset and empty are different states for a variable, so one that was not there is removed
    // again.
    if (m_hadPassFile)
        ::setenv("PGPASSFILE", m_previousPassFile.c_str(), 1);
    else
        ::unsetenv("PGPASSFILE");
}

std::string PatroniCluster::folder(const std::string& name) const
{
    return m_dir.path() + "/" + name;
}

// Wraps the command from the inside out: env, then setpriv for the user, then the host's network.
// env -i drops the test's environment, PGPASSFILE included, which names a file this user may not
// read.
std::vector<std::string> PatroniCluster::asUser(const std::string& user, int host,
                                                const std::vector<std::string>& argv) const
{
    // setpriv and env replace themselves: the process the test holds is the
    // part itself, and a kill reaches it.
    std::vector<std::string> command{"setpriv",
                                     "--reuid=" + user,
                                     "--regid=" + user,
                                     "--init-groups",
                                     "--",
                                     "env",
                                     "-i",
                                     "PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                                     "LC_ALL=C.UTF-8",
                                     "HOME=" + m_dir.path()};
    command.insert(command.end(), argv.begin(), argv.end());
    return m_hosts.inside(host, command);
}

std::string PatroniCluster::nodeAddress(int node) const
{
    return m_hosts.hostAddress(hostOf(node));
}

void PatroniCluster::startEtcd()
{
    makeFolder(folder("etcd"), "etcd");
    const std::string config = folder("etcd/etcd.conf.yml");
    writePrivate(config,
                 filledTemplate("etcd.conf.yml", {{"ETCD_NAME", "etcd1"},
                                                  {"ETCD_ADDRESS", m_hosts.hostAddress(kEtcdHost)},
                                                  {"ETCD_DATA_DIR", folder("etcd/data")}}),
                 "etcd");
    m_etcd = std::make_unique<testing_support::ChildProcess>(
        asUser("etcd", kEtcdHost, {"etcd", "--config-file", config}), folder("logs/etcd.log"));
    const std::string health = "http://" + m_hosts.hostAddress(kEtcdHost) + ":2379/health";
    if (!eventually(
            [&] {
                // curl prints nothing while etcd is not listening, so the search fails and the
                // question is asked again. Patroni needs etcd to choose a leader, so no node is
                // started before this succeeds.
                return runCommand({"curl", "-s", "--max-time", "2", health}, 10s).output.find("true") !=
                       std::string::npos;
            },
            60s))
        throw std::runtime_error("etcd did not start");
}

void PatroniCluster::writeNodeConfig(int node)
{
    const std::string home = folder(nodeName(node));
    makeFolder(home, "postgres");
    const std::string address = m_hosts.hostAddress(kEtcdHost);
    // Cuts the last number off, so a.b.c.d becomes a.b.c.0/24. The hosts hang on one switch, and
    // so members and clients get the same network below.
    const std::string network = address.substr(0, address.rfind('.')) + ".0/24";
    // The hosts separate networks, not files, so each node needs its own data, socket and password
    // paths. The passwords are the same on both, since either may become the leader the other logs
    // in to.
    writePrivate(home + "/patroni.yml",
                 filledTemplate("patroni.yml", {{"NODE_NAME", nodeName(node)},
                                                {"NODE_ADDRESS", nodeAddress(node)},
                                                {"ETCD_ADDRESS", m_hosts.hostAddress(kEtcdHost)},
                                                {"CLUSTER_NETWORK", network},
                                                {"CLIENT_NETWORK", network},
                                                {"DATA_DIR", home + "/data"},
                                                {"SOCKET_DIR", home},
                                                {"PGPASS", home + "/pgpass"},
                                                {"SUPERUSER_PASSWORD", m_superuserPassword},
                                                {"REPLICATION_PASSWORD", m_replicationPassword},
                                                {"REWIND_PASSWORD", m_rewindPassword},
                                                {"API_PASSWORD", m_apiPassword}}),
                 "postgres");
}

void PatroniCluster::startNode(int node)
{
    // The counter gives each start its own log: db1-1.log, then db1-2.log after a restart, so what
    // was written before a crash is kept. The data folder is reused, and the node comes back with
    // its old data.
    const std::string log = folder("logs/" + nodeName(node) + "-" + std::to_string(++m_starts[node]) + ".log");
    m_patroni[node] = std::make_unique<testing_support::ChildProcess>(
        asUser("postgres", hostOf(node), {"patroni", folder(nodeName(node) + "/patroni.yml")}), log);
}

void PatroniCluster::tuneForTests()
{
    // Shorter than the shipped settings, so that a failover takes seconds
    // rather than half a minute; changed as a site changes them.
    // The cluster's settings reach etcd once the leader has finished
    // bootstrapping, a moment after it accepts writes.
    testing_support::CommandResult tuned;
    eventually(
        [&] {
            // The three values belong together: patroni wants ttl to be at least loop_wait plus
            // twice retry_timeout, here 1 + 2 * 4 = 9, which 10 covers. The last attempt's result
            // is kept for the error message.
            tuned = runCommand({"patronictl", "-c", folder("db1/patroni.yml"), "edit-config", "--force", "-s", "ttl=10",
                                "-s", "loop_wait=1", "-s", "retry_timeout=4"},
                               60s);
            return tuned.succeeded();
        },
        60s, 500ms);
    if (!tuned.succeeded())
        throw std::runtime_error("patronictl edit-config failed: " + tuned.output);
}

void PatroniCluster::makeDatabase()
{
    PostgresClient admin(superuserUri(0, "postgres"));
    // CREATE ROLE takes no query parameters, so the password is quoted into the statement.
    admin.exec("CREATE ROLE multiplayer LOGIN PASSWORD " + admin.literal(m_programPassword));
    admin.exec("CREATE DATABASE multiplayer");
    // A connection belongs to one database, so the table needs a second one, opened after the
    // database exists.
    PostgresClient database(superuserUri(0));
    database.exec(sourceText("resources/messages.postgres.sql"));
    // The superuser owns the table, so the program's role can read and add rows but not change or
    // delete them.
    database.exec("GRANT SELECT, INSERT ON messages TO multiplayer");
}

void PatroniCluster::startPooler()
{
    const std::string home = folder("pooler");
    makeFolder(home, "postgres");
    std::string users;
    // Copies the names and passwords as the server stores them, so pgbouncer knows the same
    // logins. It needs a superuser, and the multiplayer role must already have been made.
    for (const auto& row : PostgresClient(superuserUri(0, "postgres"))
                               .query("SELECT format('\"%s\" \"%s\"', rolname, rolpassword) FROM pg_authid "
                                      "WHERE rolname IN ('multiplayer', 'postgres')"))
        users += row[0].value_or("") + "\n";
    writePrivate(home + "/userlist.txt", users, "postgres");
    writePrivate(home + "/pgbouncer.ini",
                 filledTemplate("pgbouncer.ini", {{"POOLER_ADDRESS", m_hosts.hostAddress(kPoolerHost)},
                                                  {"CONFIG_DIR", home},
                                                  {"RUN_DIR", home},
                                                  {"LOG_DIR", home}}),
                 "postgres");
    // Both nodes are listed because either can lead. The -db option below keeps HAProxy in the
    // foreground, so that the process held is the one that serves.
    writePrivate(folder("haproxy.cfg"),
                 filledTemplate("haproxy.cfg", {{"NODE1_NAME", nodeName(0)},
                                                {"NODE1_ADDRESS", nodeAddress(0)},
                                                {"NODE2_NAME", nodeName(1)},
                                                {"NODE2_ADDRESS", nodeAddress(1)}}),
                 "root");
    // HAProxy starts as root and changes to its own user, as the system's
    // service does.
    m_haproxy = std::make_unique<testing_support::ChildProcess>(
        m_hosts.inside(kPoolerHost, {"haproxy", "-db", "-f", folder("haproxy.cfg")}), folder("logs/haproxy.log"));
    m_pgbouncer = std::make_unique<testing_support::ChildProcess>(
        asUser("postgres", kPoolerHost, {"pgbouncer", home + "/pgbouncer.ini"}), folder("logs/pgbouncer.log"));
    if (!eventually(
            [&] {
                // The answer has to come through the pooler, so this tests the whole way to the
                // server. A standby would answer "f", and a part still starting throws; both mean
                // asking again.
                try {
                    return PostgresClient(poolerDataSource(), 2).value("SELECT NOT pg_is_in_recovery()") == "t";
                } catch (const std::exception&) {
                    return false;
                }
            },
            60s))
        throw std::runtime_error("the pooler does not lead to the leader");
}

std::string PatroniCluster::twoHostDataSource() const
{
    // libpq tries the hosts in turn and passes over one that does not accept writes, so the same
    // string finds the leader after a failover.
    return "postgresql://multiplayer@" + nodeAddress(0) + ":5432," + nodeAddress(1) + ":5432/" + kDatabase +
           "?target_session_attrs=read-write";
}

std::string PatroniCluster::poolerDataSource() const
{
    // This address stays the same whichever node leads.
    return "postgresql://multiplayer@" + m_hosts.hostAddress(kPoolerHost) + ":6432/" + kDatabase;
}

std::string PatroniCluster::superuserUri(int node, const std::string& database) const
{
    // Names one node whatever its role, so a standby can be read too.
    return "postgresql://postgres@" + nodeAddress(node) + ":5432/" + database;
}

std::string PatroniCluster::restApi(int node, const std::string& path) const
{
    // The body is thrown away and the status code alone is printed, "200" for example. Without a
    // connection curl prints "000", so callers need no separate error path.
    return runCommand({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "2",
                       "http://" + nodeAddress(node) + ":8008" + path},
                      10s)
        .output;
}

int PatroniCluster::leader() const
{
    // In the middle of a failover there may be no leader, which gives -1. If both nodes claimed
    // the role, the lower number would be returned.
    for (int node = 0; node < kNodes; ++node) {
        if (restApi(node, "/primary") == "200")
            return node;
    }
    return -1;
}

bool PatroniCluster::waitForWrites(int node, std::chrono::milliseconds limit)
{
    // Patroni's view and the server's can differ for a moment, so both must agree. The postgres
    // database is used because the constructor waits here before multiplayer exists.
    return eventually(
        [&] { return restApi(node, "/primary") == "200" && acceptsWrites(superuserUri(node, "postgres")); }, limit,
        200ms);
}

bool PatroniCluster::waitForLeaderWithSyncStandby(int node, std::chrono::milliseconds limit)
{
    // Holds for exactly two nodes: 0 gives 1, and 1 gives 0.
    const int other = 1 - node;
    return eventually(
        [&] {
            if (restApi(node, "/primary") != "200" || restApi(other, "/sync") != "200")
                return false;
            // Patroni's answers are confirmed by the leader's own list of connected standbys,
            // where the standby appears under its node name. A connection that fails here means
            // not yet, rather than an error.
            try {
                return PostgresClient(superuserUri(node, "postgres"), 2)
                           .value("SELECT sync_state FROM pg_stat_replication WHERE application_name = $1",
                                  {nodeName(other)}) == "sync";
            } catch (const std::exception&) {
                return false;
            }
        },
        limit, 200ms);
}

void PatroniCluster::killNode(int node)
{
    // Patroni first, or it would start the server again.
    m_patroni[node]->kill(SIGKILL);
    // The file's first line is the server's process id. If it is missing or unreadable the id
    // stays 0 and no signal is sent, since kill with 0 would hit the test's own process group.
    std::ifstream pidFile(folder(nodeName(node) + "/data/postmaster.pid"));
    pid_t postmaster = 0;
    if (pidFile >> postmaster && postmaster > 0)
        ::kill(postmaster, SIGKILL);
    // Waits until patroni is gone, so that startNode can put a new process in its place.
    m_patroni[node]->waitForExit(10s);
}

void PatroniCluster::cutNode(int node)
{
    // The node's processes go on running; they just cannot reach etcd, the other node or the
    // clients. This differs from killNode, and restoreNode is enough to undo it.
    m_hosts.cut(hostOf(node));
}

void PatroniCluster::restoreNode(int node)
{
    m_hosts.restore(hostOf(node));
}

void PatroniCluster::switchover(int from, int to)
{
    // --force answers patronictl's questions, as nobody is there to type. Naming the leader makes
    // the command fail if from does not lead.
    testing_support::CommandResult done =
        runCommand({"patronictl", "-c", folder(nodeName(from) + "/patroni.yml"), "switchover", "--leader",
                    nodeName(from), "--candidate", nodeName(to), "--force"},
                   120s);
    if (!done.succeeded())
        throw std::runtime_error("patronictl switchover failed: " + done.output);
}

void PatroniCluster::reinit(int node)
{
    // Refused until the member has registered again after its return.
    testing_support::CommandResult done;
    // reinit throws the member's data away and copies it from the leader, and --wait holds the
    // command until that is done. Hence one attempt may take up to 180 s, while refusals are tried
    // again every 2 s.
    eventually(
        [&] {
            done = runCommand({"patronictl", "-c", folder(nodeName(node) + "/patroni.yml"), "reinit", "multiplayer",
                               nodeName(node), "--force", "--wait"},
                              180s);
            return done.succeeded();
        },
        60s, 2s);
    if (!done.succeeded())
        throw std::runtime_error("patronictl reinit failed: " + done.output);
}

std::string PatroniCluster::logs() const
{
    std::string text;
    // The folder is listed in no particular order, so each excerpt is headed by its file name.
    for (const auto& entry : std::filesystem::directory_iterator(folder("logs")))
        text += "---- " + entry.path().filename().string() + "\n" + lastLines(entry.path().string(), 15);
    // pgbouncer also writes a log in its own folder, outside the one listed above. The file is not
    // there when start-up fails before the pooler, and the error code keeps a failed look-up from
    // throwing while another error is being reported.
    std::error_code ignored;
    if (std::filesystem::exists(folder("pooler/pgbouncer.log"), ignored))
        text += "---- pgbouncer.log\n" + lastLines(folder("pooler/pgbouncer.log"), 15);
    return text;
}

}  // namespace cluster
