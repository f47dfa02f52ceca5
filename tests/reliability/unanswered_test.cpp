// Whatever sits between a copy and its data and stops answering (a pooler
// whose server is stopped, the copy's own server process stopped, a link
// that drops every packet), a click ends within the site's own limits and
// says which was reached. Nothing is lost or written twice, and once the
// fault is gone the next click writes what was pending and its own row.
#include "core/exceptions.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "store/connection_string.h"
#include "tests/support/add_message.h"
#include "tests/support/eventually.h"
#include "tests/support/network_hosts.h"
#include "tests/support/pooler.h"
#include "tests/support/postgres_client.h"
#include "tests/support/postgres_server.h"
#include "tests/support/postgres_test_database.h"
#include "tests/support/timing.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <thread>

using namespace std::chrono_literals;
using store::TDataSetState;
using testing_support::Cell;
using testing_support::Clock;
using testing_support::PostgresClient;
using testing_support::PostgresTestDatabase;
using testing_support::Row;

namespace {

// Both the connection and the command timeout of the copies here, seconds.
constexpr int kLimit = 2;
// A click that ends before this ended by the program's own clock: pgbouncer's
// own query_wait_timeout is 120 s, and a stopped server process or a silent
// link never ends a wait at all.
constexpr std::chrono::seconds kBound{20};

const std::string kNoAnswer = "The database server did not answer within 2 seconds.";
const std::string kNotReached = "The database server could not be reached within 2 seconds.";

// Through a silent link the system may give a connection up at the same
// moment as the program (it is asked to after the connection timeout
// without an acknowledgement), in its own words.
bool silenceReported(const std::string& error)
{
    return error == kNoAnswer || error == kNotReached || error.find("timed out") != std::string::npos;
}

// One click's outcome.
struct Click {
    std::chrono::milliseconds took{0};
    std::string error;  // empty when it succeeded
};

// The store's components as a copy of the program built with both limits
// at kLimit sets them up.
class Copy {
public:
    explicit Copy(const std::string& connectionString) : m_owner(nullptr, "Form1")
    {
        connection = m_owner.create<store::TADOConnection>("ADOConnection1");
        connection->ConnectionString = connectionString;
        connection->ConnectionTimeout = kLimit;
        connection->CommandTimeout = kLimit;
        table = m_owner.create<store::TADOTable>("ADOTable1");
        table->setConnection(connection);
        table->TableName = "Messages";
    }

    void open()
    {
        connection->Open();
        table->Open();
    }

    // Button1's add.
    void add(const std::string& message) { testing_support::addMessage(*table, "Test", message); }

    static Click timed(const std::function<void()>& click)
    {
        const Clock::time_point began = Clock::now();
        std::string error;
        try {
            click();
        } catch (const core::Exception& e) {
            error = e.what();
        }
        return {std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began), error};
    }

    // Adds once the server has finished what an earlier attempt left
    // running; a click that fails so starts no new record.
    void addOnceSettled(const std::string& message)
    {
        std::string last;
        const bool added = testing_support::eventually(
            [&] {
                try {
                    add(message);
                    return true;
                } catch (const core::EOleException& error) {
                    last = error.what();
                    return false;
                }
            },
            testing_support::scaled(30s), 200ms);
        ASSERT_TRUE(added) << last;
    }

    store::TADOConnection* connection = nullptr;
    store::TADOTable* table = nullptr;

private:
    core::TComponent m_owner;
};

std::vector<Row> rowsOf(std::initializer_list<const char*> messages)
{
    std::vector<Row> rows;
    for (const char* message : messages)
        rows.push_back({Cell("Test"), Cell(message)});
    return rows;
}

void report(const char* fault, const Click& click)
{
    std::cout << "[figures] " << fault << " (limits " << kLimit << " s): the click took " << click.took.count()
              << " ms: " << click.error << "\n";
}

// A server stopped for as long as the object lives, so that nothing the
// test cleans up afterwards waits for it.
class Paused {
public:
    explicit Paused(testing_support::PostgresServer& server) : m_server(server) { m_server.pause(); }
    ~Paused()
    {
        try {
            m_server.resume();
        } catch (const std::runtime_error& error) {
            ADD_FAILURE() << error.what();
        }
    }
    Paused(const Paused&) = delete;
    Paused& operator=(const Paused&) = delete;

private:
    testing_support::PostgresServer& m_server;
};

const char* testServer()
{
    const char* server = std::getenv("MULTIPLAYER_TEST_POSTGRES");
    return server != nullptr && *server != '\0' ? server : nullptr;
}

TEST(UnansweredThroughAPooler, AClickEndsWithinTheLimitAndTheNextOneWritesThePendingRow)
{
    if (testServer() == nullptr)
        GTEST_SKIP() << "no PostgreSQL server for the tests (MULTIPLAYER_TEST_POSTGRES)";
    // A server and a pooler of this test's own: the server is stopped.
    testing_support::PostgresServer server({});
    testing_support::Pooler pooler("127.0.0.1", server.port());
    PostgresTestDatabase db(server.adminUri(), {}, {}, pooler.uri("postgres"));
    db.createMessages();
    Copy copy(db.connectionString());
    copy.open();
    copy.add("Before");

    Click add, refresh;
    {
        Paused paused(server);
        add = Copy::timed([&] { copy.add("Pending"); });
        refresh = Copy::timed([&] { copy.table->Refresh(); });
    }
    report("pooler, server stopped: add", add);
    report("pooler, server stopped: Refresh", refresh);
    for (const Click& click : {add, refresh}) {
        EXPECT_EQ(click.error, kNoAnswer);
        EXPECT_LT(click.took, kBound);
    }
    EXPECT_EQ(copy.table->State(), TDataSetState::dsInsert);

    // Once the pooler reaches the server again, the next click writes the
    // pending row, then its own.
    std::string why;
    ASSERT_TRUE(testing_support::eventually(
        [&] {
            try {
                return PostgresClient(pooler.uri(db.databaseName())).value("SELECT 1") == "1";
            } catch (const std::exception& error) {
                why = error.what();
                return false;
            }
        },
        testing_support::scaled(60s), 200ms))
        << why;
    copy.add("After");
    EXPECT_EQ(db.rows("Messages", {"Username", "Message"}), rowsOf({"Before", "Pending", "After"}));
}

// The copy's own server process stopped (SIGSTOP), as under memory pressure
// or in a frozen VM: before the add's COMMIT was sent, or while the server
// was completing it.
class StoppedServerProcess : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (testServer() == nullptr)
            GTEST_SKIP() << "no PostgreSQL server for the tests (MULTIPLAYER_TEST_POSTGRES)";
        db = std::make_unique<PostgresTestDatabase>(testServer());
        db->createMessages();
    }

    // The server process of the copy's session, once it matches `condition`.
    int backend(const std::string& condition)
    {
        std::string pid;
        testing_support::eventually([&] {
            const std::vector<Row> found = db->query(
                "SELECT pid FROM pg_stat_activity WHERE datname = current_database()"
                " AND application_name = 'multiplayer' AND " +
                condition);
            pid = found.empty() ? "" : found.front().at(0).value_or("");
            return !pid.empty();
        });
        return pid.empty() ? 0 : std::stoi(pid);
    }

    std::unique_ptr<PostgresTestDatabase> db;
};

TEST_P(StoppedServerProcess, TheAddEndsWithinTheLimitAndTheRowIsWrittenExactlyOnce)
{
    const bool commitSent = GetParam();
    Copy copy(db->connectionString());
    copy.open();

    // Whatever happens, the process runs again before the database goes.
    struct ContinueOnExit {
        std::atomic<int> pid{0};
        ~ContinueOnExit()
        {
            if (pid != 0)
                ::kill(pid, SIGCONT);
        }
    } stopped;
    std::unique_ptr<PostgresClient> holder;
    std::thread stopper;
    if (commitSent) {
        // The add's COMMIT waits on the server for a lock this test holds
        // (a deferred trigger takes it); there the process is stopped, the
        // lock let go, and the COMMIT stays unanswered.
        db->exec(
            "CREATE FUNCTION hold_commit() RETURNS trigger LANGUAGE plpgsql AS "
            "$$ BEGIN PERFORM pg_advisory_xact_lock(7); RETURN NULL; END $$");
        db->exec(
            "CREATE CONSTRAINT TRIGGER hold_commit AFTER INSERT ON \"Messages\" DEFERRABLE INITIALLY DEFERRED "
            "FOR EACH ROW EXECUTE FUNCTION hold_commit()");
        holder = std::make_unique<PostgresClient>(db->dataSourceAt(db->serverHost(), db->serverPort()));
        holder->exec("SELECT pg_advisory_lock(7)");
        stopper = std::thread([&] {
            const int pid = backend("query = 'COMMIT' AND wait_event_type = 'Lock'");
            if (pid != 0 && ::kill(pid, SIGSTOP) == 0)
                stopped.pid = pid;
            holder->exec("SELECT pg_advisory_unlock(7)");
        });
    } else {
        const int pid = backend("state = 'idle'");
        ASSERT_NE(pid, 0);
        ASSERT_EQ(::kill(pid, SIGSTOP), 0) << "the test cannot stop the server's processes";
        stopped.pid = pid;
    }

    const Click add = Copy::timed([&] { copy.add("Pending"); });
    if (stopper.joinable())
        stopper.join();
    ASSERT_NE(stopped.pid, 0) << "the add's COMMIT never waited on the server";
    ::kill(stopped.pid, SIGCONT);
    report(commitSent ? "server process stopped with COMMIT sent: add" : "server process stopped: add", add);
    EXPECT_EQ(add.error, kNoAnswer);
    EXPECT_LT(add.took, kBound);
    EXPECT_EQ(copy.table->State(), TDataSetState::dsInsert);

    // Settled once the stopped process has ended what it held: written once,
    // whether or not that COMMIT took effect.
    copy.addOnceSettled("After");
    EXPECT_EQ(db->rows("Messages", {"Username", "Message"}), rowsOf({"Pending", "After"}));
}

INSTANTIATE_TEST_SUITE_P(Commit, StoppedServerProcess, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Sent" : "NotYetSent"); });

// A link that drops every packet both ways, without refusing anything.
class SilentLink : public testing::Test {
protected:
    void SetUp() override
    {
        if (testServer() == nullptr)
            GTEST_SKIP() << "no PostgreSQL server for the tests (MULTIPLAYER_TEST_POSTGRES)";
        try {
            hosts = std::make_unique<testing_support::NetworkHosts>(1);
        } catch (const std::runtime_error& error) {
            GTEST_SKIP() << "network namespaces cannot be made here: " << error.what();
        }
        // The server on the far side of the link.
        server = std::make_unique<testing_support::PostgresServer>(
            std::vector<std::string>{hosts->hostNetwork(0)},
            testing_support::ServerPlacement{hosts->inside(0, {}), hosts->hostAddress(0)});
        db = std::make_unique<PostgresTestDatabase>(server->uri());
        db->createMessages();
    }

    void TearDown() override
    {
        if (hosts && silenced)
            hosts->unsilence(0);
    }

    void silence()
    {
        hosts->silence(0);
        silenced = true;
    }

    void unsilence()
    {
        hosts->unsilence(0);
        silenced = false;
    }

    std::unique_ptr<testing_support::NetworkHosts> hosts;
    std::unique_ptr<testing_support::PostgresServer> server;
    std::unique_ptr<PostgresTestDatabase> db;
    bool silenced = false;
};

TEST_F(SilentLink, OpeningEndsWithinTheConnectionTimeoutAndWorksOnceTheLinkIsBack)
{
    Copy copy(db->connectionString());
    silence();
    const Click open = Copy::timed([&] { copy.open(); });
    report("silent link: open", open);
    EXPECT_TRUE(silenceReported(open.error)) << open.error;
    EXPECT_LT(open.took, kBound);

    unsilence();
    copy.open();
    copy.add("After");
    EXPECT_EQ(db->rows("Messages", {"Username", "Message"}), rowsOf({"After"}));
}

TEST_F(SilentLink, AnAddEndsWithinTheLimitAndTheNextWritesThePendingRowOnceTheLinkIsBack)
{
    Copy copy(db->connectionString());
    copy.open();
    copy.add("Before");

    silence();
    const Click add = Copy::timed([&] { copy.add("Pending"); });
    // The next click meets the silent link while connecting again.
    const Click again = Copy::timed([&] { copy.add("Not started"); });
    report("silent link: add", add);
    report("silent link: the next add", again);
    EXPECT_TRUE(silenceReported(add.error)) << add.error;
    EXPECT_LT(add.took, kBound);
    EXPECT_TRUE(silenceReported(again.error)) << again.error;
    EXPECT_LT(again.took, kBound);
    EXPECT_EQ(copy.table->State(), TDataSetState::dsInsert);

    unsilence();
    copy.addOnceSettled("After");
    EXPECT_EQ(db->rows("Messages", {"Username", "Message"}), rowsOf({"Before", "Pending", "After"}));
}

}  // namespace
