// The Windows program on a PostgreSQL server, under wine: the first message
// and the clicks that add; TLS that checks the server's certificate against
// the CA in the user's %APPDATA%\postgresql\root.crt, with the password
// from %APPDATA%\postgresql\pgpass.conf, and a start refused for the wrong
// CA or without the password file; a stopped server and a frozen server process
// ending the click with the box within the limits, the pending row written
// once afterwards; an add whose COMMIT answer is lost settled exactly once;
// a Linux copy and a Windows copy adding through pgbouncer at once.
#include "tests/support/copies.h"
#include "tests/support/postgres_client.h"
#include "tests/support/postgres_relay.h"
#include "tests/support/postgres_server.h"
#include "tests/support/postgres_test_database.h"
#include "tests/support/timing.h"
#include "tests/windows/windows_fixture.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <ostream>
#include <thread>

using namespace std::chrono_literals;

namespace windows {

namespace {

namespace fs = std::filesystem;
using testing_support::Clock;
using testing_support::PostgresClient;
using testing_support::PostgresTestDatabase;

const Row kAdded{Cell("Test"), Cell("Hello")};
// The copies' limits are 2 s (programs/CMakeLists.txt); a click that ends
// before this ended by the program's own clock: a stopped server never ends
// a wait at all.
constexpr std::chrono::seconds kBound{20};
const std::string kNoAnswer = "The database server did not answer within 2 seconds.";

const char* testServer()
{
    const char* server = std::getenv("MULTIPLAYER_TEST_POSTGRES");
    return server != nullptr && *server != '\0' ? server : nullptr;
}

class Postgres : public WindowsTest {
protected:
    void SetUp() override
    {
        if (testServer() == nullptr)
            GTEST_SKIP() << "this run has no PostgreSQL server";
        WindowsTest::SetUp();
    }

    static std::vector<Row> rows(PostgresTestDatabase& db) { return db.rows("Messages", {"Username", "Message"}); }

    // One click on Button1 that meets a fault: how long until the box came,
    // and what it says once dismissed.
    struct WaitedClick {
        std::chrono::milliseconds took{0};
        std::string text;
    };
    WaitedClick clickButton1UntilTheBox(WindowId form)
    {
        WaitedClick click;
        const Clock::time_point began = Clock::now();
        session->clickButton1(form);
        std::vector<WindowId> boxes;
        while (Clock::now() - began < kBound + testing_support::scaled(10s)) {
            if (!(boxes = desktop.windows(session->process().pid(), e2e::kAppTitle)).empty())
                break;
            std::this_thread::sleep_for(20ms);
        }
        click.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
        if (boxes.empty())
            return click;
        if (const std::optional<BoxReport> box = probeBox(e2e::kAppTitle))
            click.text = box->message();
        EXPECT_TRUE(session->dismissBox(boxes.front()));
        return click;
    }

    // A copy of `program` adds once, then meets `stop` on its next click:
    // the box says the server did not answer, within the limits; once
    // `resume` has undone it, the next click writes the pending row and its
    // own, each once.
    void stopBetweenClicks(const std::string& program, PostgresTestDatabase& db, const std::string& what,
                           const std::function<void()>& stop, const std::function<void()>& resume)
    {
        db.createMessages();
        start(program);
        const std::optional<WindowId> form = waitForForm();
        ASSERT_TRUE(form) << "no Form1 window appeared";
        session->clickButton1(*form);
        ASSERT_TRUE(eventually([&] { return rows(db).size() == 1; }));

        stop();
        ASSERT_FALSE(HasFatalFailure());
        const WaitedClick click = clickButton1UntilTheBox(*form);
        resume();
        std::cout << "[figures] Windows program under wine, " << what << " (limits 2 s): the box came after "
                  << click.took.count() << " ms: " << click.text << "\n";
        ASSERT_FALSE(click.text.empty()) << "no box within " << click.took.count() << " ms";
        EXPECT_LT(click.took, kBound);
        EXPECT_EQ(click.text, kNoAnswer);

        EXPECT_EQ(clickButton1ForRows(*form, db, 3), std::vector<Row>(3, kAdded));
        EXPECT_FALSE(probeBox(e2e::kAppTitle)) << "the click after showed a box";
        EXPECT_EQ(session->close(*form), 0);
        EXPECT_EQ(rows(db), std::vector<Row>(3, kAdded));
    }

    // Clicks Button1 once the earlier fault is gone, until the table holds
    // `count` rows; the click after a fault connects again.
    std::vector<Row> clickButton1ForRows(WindowId form, PostgresTestDatabase& db, std::size_t count)
    {
        session->clickButton1(form);
        std::vector<Row> now;
        eventually([&] { return (now = rows(db)).size() >= count; });
        return now;
    }
};

TEST_F(Postgres, TheWindowShowsTheFirstMessageAndClicksAdd)
{
    PostgresTestDatabase db(testServer(), {}, "multiplayer_windows");
    db.createMessages();
    db.insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first on the server")});
    start("postgres");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    const std::optional<WindowReport> report = waitForWindowReport();
    ASSERT_TRUE(report);
    EXPECT_EQ((*report->control("RichEdit50W"))["text"], "first on the server");

    session->clickButton1(*form);
    ASSERT_TRUE(eventually([&] { return rows(db).size() == 2; }));
    session->clickRefresh(*form);
    session->clickButton1(*form);
    ASSERT_TRUE(eventually([&] { return rows(db).size() >= 3; }));
    EXPECT_EQ(rows(db), (std::vector<Row>{{Cell("a"), Cell("first on the server")}, kAdded, kAdded}));
    EXPECT_FALSE(probeBox(e2e::kAppTitle)) << "a click reported an error";
    EXPECT_EQ(session->close(*form), 0);
}

// A CA, and a server certificate it signed for 127.0.0.1, made with the
// openssl command; and another CA that signed nothing the server has.
class Certificates {
public:
    explicit Certificates(const std::string& folder) : m_folder(folder)
    {
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=multiplayer test CA",
                 "-keyout", path("ca.key"), "-out", path("ca.crt")});
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                 "subjectAltName=IP:127.0.0.1,DNS:localhost", "-CA", path("ca.crt"), "-CAkey", path("ca.key"),
                 "-keyout", path("server.key"), "-out", path("server.crt")});
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=some other CA", "-keyout",
                 path("other.key"), "-out", path("other.crt")});
    }

    std::string path(const std::string& name) const { return m_folder + "/" + name; }

private:
    static void openssl(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), "openssl");
        const testing_support::CommandResult made = testing_support::runCommand(arguments, 60s);
        if (!made.succeeded())
            throw std::runtime_error("openssl failed: " + made.output);
    }

    std::string m_folder;
};

// The user's own %APPDATA%\postgresql in the run's prefix, where libpq on
// Windows looks for root.crt (and pgpass.conf).
fs::path userPostgresFolder()
{
    const passwd* user = ::getpwuid(::getuid());
    return fs::path(winePrefix()) / "drive_c/users" / (user != nullptr ? user->pw_name : "root") /
           "AppData/Roaming/postgresql";
}

class Tls : public Postgres {
protected:
    void SetUp() override
    {
        Postgres::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        certificates = std::make_unique<Certificates>(logs.path());
        server = std::make_unique<testing_support::PostgresServer>(
            std::vector<std::string>{},
            testing_support::ServerPlacement{{}, "127.0.0.1", MULTIPLAYER_WINDOWS_TLS_PORT});
        serveTls();
        if (HasFatalFailure())
            return;
        db = std::make_unique<PostgresTestDatabase>(server->adminUri(), std::string{}, "multiplayer_windows_tls");
        db->createMessages();
        askForThePassword();
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove(userPostgresFolder() / "root.crt", ignored);
        fs::remove(userPostgresFolder() / "pgpass.conf", ignored);
        Postgres::TearDown();
    }

    // The copy logs in as a user of its own, who may only read and add, and
    // must give a password over TLS: one it finds in the user's pgpass.conf.
    void askForThePassword()
    {
        db->exec("CREATE ROLE alice LOGIN PASSWORD '" + std::string(kPassword) + "'");
        db->exec("GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO alice");
        db->exec("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO alice");
        PostgresClient admin(server->adminUri());
        const fs::path hba = admin.value("SHOW hba_file");
        std::ifstream in(hba);
        const std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(hba) << "hostssl all alice 127.0.0.1/32 scram-sha-256\n" << rest;
        admin.exec("SELECT pg_reload_conf()");
    }

    void writePasswordFile()
    {
        fs::create_directories(userPostgresFolder());
        std::ofstream(userPostgresFolder() / "pgpass.conf")
            << "127.0.0.1:" << MULTIPLAYER_WINDOWS_TLS_PORT << ":multiplayer_windows_tls:alice:" << kPassword << "\n";
    }

    static constexpr const char* kPassword = "alice-test-password";

    // The server takes its key and certificate into its data folder, owned
    // by its own user, and turns TLS on.
    void serveTls()
    {
        PostgresClient admin(server->adminUri());
        const fs::path data = admin.value("SHOW data_directory");
        struct stat owner {};
        ASSERT_EQ(::stat(data.c_str(), &owner), 0);
        for (const char* name : {"server.key", "server.crt"}) {
            fs::copy_file(certificates->path(name), data / name, fs::copy_options::overwrite_existing);
            ASSERT_EQ(::chown((data / name).c_str(), owner.st_uid, owner.st_gid), 0);
            fs::permissions(data / name, fs::perms::owner_read | fs::perms::owner_write);
        }
        admin.exec("ALTER SYSTEM SET ssl = on");
        admin.exec("SELECT pg_reload_conf()");
        const std::string checked = "postgresql://postgres@127.0.0.1:" + std::to_string(server->port()) +
                                    "/postgres?sslmode=verify-full&sslrootcert=" + certificates->path("ca.crt");
        std::string why;
        ASSERT_TRUE(eventually([&] {
            try {
                return PostgresClient(checked).value("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()") == "t";
            } catch (const std::exception& error) {
                why = error.what();
                return false;
            }
        })) << "the server did not take TLS: "
            << why;
    }

    void trust(const std::string& ca)
    {
        fs::create_directories(userPostgresFolder());
        fs::copy_file(certificates->path(ca), userPostgresFolder() / "root.crt", fs::copy_options::overwrite_existing);
    }

    std::unique_ptr<Certificates> certificates;
    std::unique_ptr<testing_support::PostgresServer> server;
    std::unique_ptr<PostgresTestDatabase> db;
};

TEST_F(Tls, TheServersCertificateCheckedAgainstTheUsersRootCertificateAndTheAddsGoOverIt)
{
    trust("ca.crt");
    writePasswordFile();
    start("tls");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    session->clickButton1(*form);
    ASSERT_TRUE(eventually([&] { return rows(*db).size() == 1; }));
    EXPECT_EQ(rows(*db), std::vector<Row>{kAdded});
    // The program's session is the encrypted one.
    EXPECT_EQ(db->query("SELECT bool_and(s.ssl)::text FROM pg_stat_ssl s JOIN pg_stat_activity a USING (pid) "
                        "WHERE a.application_name = 'multiplayer' AND a.usename = 'alice'"),
              std::vector<Row>{{Cell("true")}});
    EXPECT_EQ(session->close(*form), 0);
}

// What ends the start, as the box names it: the server's certificate signed
// by another CA than the user's root.crt, or no password file.
struct RefusedStart {
    const char* name;
    const char* ca;
    bool passwordFile;
    const char* boxSays;
};

void PrintTo(const RefusedStart& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedStarts : public Tls, public testing::WithParamInterface<RefusedStart> {};

TEST_P(RefusedStarts, EndTheProgramWithTheBoxNamingWhy)
{
    trust(GetParam().ca);
    if (GetParam().passwordFile)
        writePasswordFile();
    start("tls");
    const std::optional<BoxReport> box = waitForBox("Application Error");
    ASSERT_TRUE(box) << "no Application Error box";
    EXPECT_NE(box->message().find(GetParam().boxSays), std::string::npos) << box->message();
    const std::optional<WindowId> shown = session->waitForBox("Application Error");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(session->dismissBox(*shown));
    EXPECT_EQ(session->process().waitForExit(kPatience), 1);
    EXPECT_TRUE(rows(*db).empty());
}

INSTANTIATE_TEST_SUITE_P(Tls, RefusedStarts,
                         testing::Values(RefusedStart{"CertificateFromAnotherCa", "other.crt", true,
                                                      "certificate verify failed"},
                                         RefusedStart{"NoPasswordFile", "ca.crt", false, "no password supplied"}),
                         [](const testing::TestParamInfo<RefusedStart>& info) { return std::string(info.param.name); });

TEST_F(Postgres, AStoppedServerEndsTheClickWithTheBoxAndTheNextClickWritesThePendingRowOnce)
{
    testing_support::PostgresServer server({});
    testing_support::PostgresRelay relay("127.0.0.1", server.port(), MULTIPLAYER_WINDOWS_RELAY_PORT);
    PostgresTestDatabase db(server.adminUri(), {}, "multiplayer_windows_relay");
    stopBetweenClicks(
        "relay", db, "its server stopped", [&] { server.pause(); }, [&] { server.resume(); });
}

TEST_F(Postgres, AFrozenServerProcessEndsTheClickWithTheBoxAndTheNextClickWritesThePendingRowOnce)
{
    PostgresTestDatabase db(testServer(), {}, "multiplayer_windows");
    // Whatever happens, the process runs again before the database goes.
    struct ContinueOnExit {
        int pid = 0;
        ~ContinueOnExit()
        {
            if (pid != 0)
                ::kill(pid, SIGCONT);
        }
    } stopped;
    auto stop = [&] {
        std::string pid;
        ASSERT_TRUE(eventually([&] {
            const std::vector<Row> found = db.query(
                "SELECT pid FROM pg_stat_activity WHERE datname = current_database()"
                " AND application_name = 'multiplayer' AND state = 'idle'");
            pid = found.size() == 1 ? found.front().at(0).value_or("") : "";
            return !pid.empty();
        })) << "the copy's session was not found";
        ASSERT_EQ(::kill(std::stoi(pid), SIGSTOP), 0) << "the test cannot stop the server's processes";
        stopped.pid = std::stoi(pid);
    };
    stopBetweenClicks("postgres", db, "its server process stopped", stop, [&] { ::kill(stopped.pid, SIGCONT); });
}

TEST_F(Postgres, AnAddWhoseCommitAnswerIsLostIsSettledExactlyOnce)
{
    PostgresTestDatabase db(testServer(), {}, "multiplayer_windows_relay");
    db.createMessages();
    testing_support::PostgresRelay relay(db.serverHost(), db.serverPort(), MULTIPLAYER_WINDOWS_RELAY_PORT);
    start("relay");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";

    relay.arm(testing_support::PostgresRelay::Fault::LoseCommitAnswer);
    const WaitedClick lost = clickButton1UntilTheBox(*form);
    std::cout << "[figures] Windows program under wine, the answer to its COMMIT lost: the box came after "
              << lost.took.count() << " ms: " << lost.text << "\n";
    ASSERT_FALSE(lost.text.empty()) << "no box after the lost answer";
    EXPECT_EQ(relay.faultsMet(), 1);
    EXPECT_EQ(rows(db), std::vector<Row>{kAdded}) << "the server committed it";

    // The next click learns that the pending row was committed, and adds
    // only its own.
    EXPECT_EQ(clickButton1ForRows(*form, db, 2), std::vector<Row>(2, kAdded));
    session->clickRefresh(*form);
    session->clickButton1(*form);
    EXPECT_EQ(clickButton1ForRows(*form, db, 4), std::vector<Row>(4, kAdded));
    EXPECT_FALSE(probeBox(e2e::kAppTitle)) << "a click after showed a box";
    EXPECT_EQ(session->close(*form), 0);
    EXPECT_EQ(rows(db), std::vector<Row>(4, kAdded));
}

TEST_F(Postgres, ALinuxCopyAndAWindowsCopyAddThroughThePoolerAtOnceEachAddOnce)
{
    constexpr int kLinuxAdds = 300;
    constexpr int kWindowsClicks = 60;
    const char* pooled = std::getenv("MULTIPLAYER_TEST_POSTGRES_POOLED");
    if (pooled == nullptr || *pooled == '\0')
        GTEST_SKIP() << "this run has no pooler";
    PostgresTestDatabase db(testServer(), {}, "multiplayer_windows_pooled", pooled);
    ASSERT_EQ(db.programPort(), MULTIPLAYER_WINDOWS_POOLER_PORT) << "the run's pooler is not where the copy looks";
    db.createMessages();
    start("pooled");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";

    testing_support::Copies linux(logs.path());
    linux.start(testing_support::adderCommand(db.provider(), db.dataSource(), kLinuxAdds,
                                              {"--wait-start", "--tag", "linux", "--pace", "10"}));
    ASSERT_TRUE(linux.startTogether(kPatience)) << "the Linux copy did not open the table";
    for (int i = 0; i < kWindowsClicks; ++i)
        session->clickButton1(*form);
    ASSERT_TRUE(linux.waitAll(120s)) << "the Linux copy did not finish";
    auto windowsRows = [&] {
        const std::vector<Row> all = rows(db);
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), kAdded));
    };
    ASSERT_TRUE(eventually([&] { return windowsRows() >= kWindowsClicks; }, 60s));

    const testing_support::AdderReport report = linux.report(0);
    std::cout << "[figures] through pgbouncer, at once: the Linux copy added " << report.written.size()
              << " rows, the Windows copy under wine " << windowsRows() << " (its clicks: " << kWindowsClicks << ")\n";
    EXPECT_TRUE(report.failed.empty()) << report.errors.size() << " Linux adds failed, the first: "
                                       << (report.errors.empty() ? "" : report.errors.front());
    const testing_support::TableContents table = testing_support::TableContents::read(db);
    for (const std::string& text : report.written)
        EXPECT_EQ(table.messages.count(text) ? table.messages.at(text) : 0, 1) << text;
    EXPECT_EQ(windowsRows(), static_cast<std::size_t>(kWindowsClicks));
    EXPECT_EQ(table.rows, report.written.size() + kWindowsClicks);
    EXPECT_FALSE(probeBox(e2e::kAppTitle)) << "the Windows copy reported an error";
    EXPECT_EQ(session->close(*form), 0);
}

}  // namespace

}  // namespace windows
