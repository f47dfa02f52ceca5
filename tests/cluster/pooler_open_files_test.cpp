// The pooler as a site's systemd starts it: the shipped pgbouncer.ini, as
// the "postgres" user, under the open-file limits a service gets, once with
// systemd's default and once with the shipped drop-in for pgbouncer.service
// (deploy/cluster/pgbouncer.service.d/limits.conf). pgbouncer holds one file
// per client and works with the limit it is given, so the limit, not
// max_client_conn, decides how many copies it answers. The server behind it
// stands where the shipped file expects HAProxy (127.0.0.1:5000 on the
// pooler's host).
#include "tests/cluster/deploy_template.h"
#include "tests/cluster/open_files.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"
#include "tests/support/network_hosts.h"
#include "tests/support/postgres_client.h"
#include "tests/support/postgres_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>

using namespace std::chrono_literals;
using testing_support::PostgresClient;

namespace {

// More copies than a pgbouncer with 1,024 open files can hold.
constexpr int kClients = 1100;
constexpr int kServerPort = 5000;  // HAProxy's, in the shipped pgbouncer.ini
constexpr int kPoolerPort = 6432;

struct FileLimit {
    unsigned long soft = 0;
    unsigned long hard = 0;
};

// What systemd gives a service that sets no LimitNOFILE of its own: its
// DefaultLimitNOFILE, 1024:524288 since systemd 240 (Debian 12 has 252).
// Debian's pgbouncer.service sets none.
constexpr FileLimit kSystemdDefault{1024, 524288};

// LimitNOFILE= in the [Service] section of a systemd unit or drop-in: one
// number for both limits, or soft:hard.
FileLimit serviceFileLimit(const std::string& path)
{
    std::istringstream text(cluster::sourceText(path));
    std::string section;
    std::optional<FileLimit> found;
    const std::regex setting(R"(\s*LimitNOFILE\s*=\s*([0-9]+)(?::([0-9]+))?\s*)");
    for (std::string line; std::getline(text, line);) {
        std::smatch match;
        if (!line.empty() && line.front() == '[')
            section = line;
        else if (section == "[Service]" && std::regex_match(line, match, setting))
            found = FileLimit{std::stoul(match[1]), std::stoul(match[match[2].matched ? 2 : 1])};
    }
    if (!found)
        throw std::runtime_error(path + " sets no LimitNOFILE=<number> in [Service]");
    return *found;
}

void writeOwnedBy(const std::string& path, const std::string& text, const std::string& user)
{
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms(0600));
    const passwd* owner = ::getpwnam(user.c_str());
    if (owner == nullptr || ::chown(path.c_str(), owner->pw_uid, owner->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + path + " to " + user);
}

// PGPASSFILE names a file for as long as the object lives.
class PassFile {
public:
    PassFile() = default;
    ~PassFile()
    {
        if (!m_set)
            return;
        if (m_previous)
            ::setenv("PGPASSFILE", m_previous->c_str(), 1);
        else
            ::unsetenv("PGPASSFILE");
    }
    PassFile(const PassFile&) = delete;
    PassFile& operator=(const PassFile&) = delete;

    void set(const std::string& path)
    {
        if (const char* previous = std::getenv("PGPASSFILE"); previous != nullptr && !m_set)
            m_previous = previous;
        m_set = true;
        ::setenv("PGPASSFILE", path.c_str(), 1);
    }

private:
    bool m_set = false;
    std::optional<std::string> m_previous;
};

// The pooler's host: the server behind it, and pgbouncer with the shipped
// configuration filled in, started under `limit`.
class SitePooler {
public:
    explicit SitePooler(FileLimit limit) : m_hosts(1)
    {
        m_server = std::make_unique<testing_support::PostgresServer>(
            std::vector<std::string>{m_hosts.hostNetwork(0)},
            testing_support::ServerPlacement{m_hosts.inside(0, {}), m_hosts.hostAddress(0), kServerPort});
        PostgresClient admin(m_server->uri());
        m_password = cluster::newSecret();
        admin.exec("CREATE ROLE multiplayer LOGIN PASSWORD " + admin.literal(m_password));
        admin.exec("CREATE DATABASE multiplayer OWNER multiplayer");

        // As the runbook writes them: the role's SCRAM secret as the server
        // stores it, and pgbouncer.ini with its placeholders filled in.
        std::filesystem::permissions(m_dir.path(), std::filesystem::perms(0755));
        const std::string home = m_dir.path() + "/pgbouncer";
        std::filesystem::create_directory(home);
        const passwd* postgres = ::getpwnam("postgres");
        if (postgres == nullptr || ::chown(home.c_str(), postgres->pw_uid, postgres->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + home + " to postgres");
        writeOwnedBy(home + "/userlist.txt",
                     admin.value("SELECT format('\"%s\" \"%s\"', rolname, rolpassword) FROM pg_authid "
                                 "WHERE rolname = 'multiplayer'") +
                         "\n",
                     "postgres");
        writeOwnedBy(home + "/pgbouncer.ini",
                     cluster::filledTemplate("pgbouncer.ini", {{"POOLER_ADDRESS", m_hosts.hostAddress(0)},
                                                               {"CONFIG_DIR", home},
                                                               {"RUN_DIR", home},
                                                               {"LOG_DIR", home}}),
                     "postgres");
        m_log = home + "/pgbouncer.log";

        // The limits go on before the user changes, as systemd sets them.
        // Raising the hard limit past this process's needs CAP_SYS_RESOURCE,
        // which a container may withhold even from root; pgbouncer works
        // with its soft limit, so a lower hard one changes nothing it does.
        rlimit own{};
        ::getrlimit(RLIMIT_NOFILE, &own);
        const unsigned long hard = std::min<unsigned long>(limit.hard, own.rlim_max);
        m_pooler = std::make_unique<testing_support::ChildProcess>(
            m_hosts.inside(0, {"prlimit", "--nofile=" + std::to_string(limit.soft) + ":" + std::to_string(hard),
                               "setpriv", "--reuid=postgres", "--regid=postgres", "--init-groups", "--", "env", "-i",
                               "PATH=/usr/sbin:/usr/bin:/sbin:/bin", "pgbouncer", home + "/pgbouncer.ini"}),
            m_dir.path() + "/pgbouncer.out");

        // The copies' password, as each user's ~/.pgpass holds it.
        const std::string passFile = m_dir.path() + "/copies.pgpass";
        writeOwnedBy(passFile, "*:*:multiplayer:multiplayer:" + m_password + "\n", "root");
        m_passFile.set(passFile);

        auto answers = [&] {
            try {
                return PostgresClient(dataSource(), 2).value("SELECT 1") == "1";
            } catch (const std::exception&) {
                return false;
            }
        };
        testing_support::eventually([&] { return !m_pooler->running() || answers(); }, 30s);
        if (!m_pooler->running() || !answers())
            throw std::runtime_error("pgbouncer does not answer: " + m_pooler->output() + logTail());
    }

    SitePooler(const SitePooler&) = delete;
    SitePooler& operator=(const SitePooler&) = delete;

    // The copies' Data Source, as the runbook builds the program.
    std::string dataSource() const
    {
        return "postgresql://multiplayer@" + m_hosts.hostAddress(0) + ":" + std::to_string(kPoolerPort) +
               "/multiplayer";
    }

    std::string log() const
    {
        std::ifstream file(m_log);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The log's last lines, for a failure's message.
    std::string logTail() const
    {
        const std::string text = log();
        std::size_t at = text.size();
        for (int lines = 0; lines < 20 && at > 0; ++lines)
            at = text.rfind('\n', at - 1);
        return text.substr(at == std::string::npos ? 0 : at);
    }

private:
    testing_support::TempDir m_dir;
    testing_support::NetworkHosts m_hosts;
    std::unique_ptr<testing_support::PostgresServer> m_server;
    std::string m_password, m_log;
    PassFile m_passFile;
    std::unique_ptr<testing_support::ChildProcess> m_pooler;
};

struct Answered {
    int clients = 0;
    std::string firstError;
};

// Copies connect one after another and each stays connected, up to the
// first that cannot; then every one connected asks the server something
// through the pooler.
Answered connectCopies(const SitePooler& pooler)
{
    cluster::allowOpenFiles(kClients + 256);
    std::vector<std::unique_ptr<PostgresClient>> copies;
    Answered answered;
    try {
        for (int i = 0; i < kClients; ++i)
            copies.push_back(std::make_unique<PostgresClient>(pooler.dataSource(), 10));
    } catch (const std::exception& error) {
        answered.firstError = error.what();
    }
    for (const auto& copy : copies) {
        try {
            if (copy->value("SELECT 1") == "1")
                ++answered.clients;
        } catch (const std::exception& error) {
            if (answered.firstError.empty())
                answered.firstError = error.what();
        }
    }
    std::cout << "[figures] " << copies.size() << " copies connected, " << answered.clients << " answered\n";
    return answered;
}

bool mayMakeHosts()
{
    return ::geteuid() == 0 || std::getenv("MULTIPLAYER_REQUIRE_POSTGRES") != nullptr;
}

// Without the drop-in the pooler stops taking copies near its 1,024 files:
// the fault the drop-in is there for, met here as a site meets it.
TEST(PoolerOpenFiles, WithSystemdsDefaultLimitStopsAnsweringCopiesBelowElevenHundred)
{
    if (!mayMakeHosts())
        GTEST_SKIP() << "network namespaces need root";
    SitePooler pooler(kSystemdDefault);
    const Answered answered = connectCopies(pooler);
    EXPECT_LT(answered.clients, kClients);
    EXPECT_GT(answered.clients, 900) << answered.firstError;
    EXPECT_NE(pooler.log().find("Too many open files"), std::string::npos) << pooler.logTail();
}

TEST(PoolerOpenFiles, WithTheShippedDropInAnswersElevenHundredCopies)
{
    if (!mayMakeHosts())
        GTEST_SKIP() << "network namespaces need root";
    const FileLimit shipped = serviceFileLimit("deploy/cluster/pgbouncer.service.d/limits.conf");
    ASSERT_GT(shipped.soft, kSystemdDefault.soft);
    SitePooler pooler(shipped);
    const Answered answered = connectCopies(pooler);
    EXPECT_EQ(answered.clients, kClients) << answered.firstError << "\n" << pooler.logTail();
}

}  // namespace
