// A click that waits on something outside the program, as a user meets it:
// the pointer over the window turns to the busy cursor while the click
// waits, the click ends with a box saying why within the limits the program
// was built with, the pointer is the usual one again, and once the fault is
// gone the next click writes the pending row and its own. Through a pooler
// whose server is stopped, and on an SQLite file another program keeps locked.
#include "tests/e2e/core_fixture.h"
#include "tests/e2e/pointer_look.h"
#include "tests/support/pooler.h"
#include "tests/support/postgres_client.h"
#include "tests/support/postgres_server.h"
#include "tests/support/postgres_test_database.h"
#include "tests/support/timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using testing_support::Clock;

namespace e2e {

namespace {

// A click that ends before this ended by the program's own clock (both its
// limits are 2 s): pgbouncer's own query_wait_timeout is 120 s, and a
// stopped server never ends a wait at all.
constexpr std::chrono::seconds kBound{20};

// One click that meets a wait: how long until its box showed, whether the
// pointer looked otherwise than `usual` meanwhile, and the box.
struct WaitedClick {
    std::chrono::milliseconds took{0};
    bool busySeen = false;
    std::optional<WindowId> box;
};

class Waits : public ProgramTest {
protected:
    // The pointer as it looks over Button1 while the program idles.
    std::string usualLook()
    {
        std::string look;
        eventually([&] {
            const std::string before = pointer.now();
            std::this_thread::sleep_for(300ms);
            return (look = pointer.now()) == before;
        });
        return look;
    }

    WaitedClick clickButton1AndWatch(WindowId form, const std::string& usual)
    {
        WaitedClick click;
        const Clock::time_point began = Clock::now();
        session->clickButton1(form);
        while (Clock::now() - began < kBound + testing_support::scaled(10s)) {
            click.busySeen = click.busySeen || pointer.now() != usual;
            const std::vector<WindowId> boxes = desktop.windows(session->process().pid(), kAppTitle);
            if (!boxes.empty()) {
                click.box = boxes.front();
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        click.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began);
        return click;
    }

    // What the box says, and that it goes with Return.
    std::string readAndDismiss(WindowId box)
    {
        std::optional<CopiedBox> copied;
        if (std::optional<std::string> text = session->copyBox(box))
            copied = parseCopiedBox(*text);
        EXPECT_TRUE(session->dismissBox(box));
        return copied ? copied->text : std::string();
    }

    PointerLook pointer;
};

const char* testServer()
{
    const char* server = std::getenv("MULTIPLAYER_TEST_POSTGRES");
    return server != nullptr && *server != '\0' ? server : nullptr;
}

TEST_F(Waits, ThroughAPoolerWhoseServerIsStoppedTheClickEndsWithinItsLimitsAndTheNextWritesBoth)
{
    if (testServer() == nullptr)
        GTEST_SKIP() << "this run has no PostgreSQL server";
    // The server and the pooler the program was built for, at their ports.
    testing_support::PostgresServer server(
        {}, testing_support::ServerPlacement{{}, "127.0.0.1", MULTIPLAYER_E2E_WAITS_SERVER_PORT});
    testing_support::Pooler pooler("127.0.0.1", server.port(), {}, "127.0.0.1", MULTIPLAYER_E2E_WAITS_POOLER_PORT);
    testing_support::PostgresTestDatabase db(server.adminUri(), {}, MULTIPLAYER_E2E_WAITS_DATABASE,
                                             pooler.uri("postgres"));
    db.createMessages();
    auto rows = [&] { return db.rows("Messages", {"Username", "Message"}); };

    start(MULTIPLAYER_E2E_POOLED_PROGRAM);
    const std::optional<WindowId> form = session->waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    session->clickButton1(*form);
    ASSERT_EQ(waitForRows(rows, 1).size(), 1u);
    const std::string usual = usualLook();

    server.pause();
    const WaitedClick click = clickButton1AndWatch(*form, usual);
    const std::string afterBox = pointer.now();
    const std::string text = click.box ? readAndDismiss(*click.box) : std::string();
    server.resume();
    std::cout << "[figures] whole program, pooler with its server stopped (limits 2 s): the box came after "
              << click.took.count() << " ms: " << text << "\n";
    ASSERT_TRUE(click.box) << "no box within " << click.took.count() << " ms";
    EXPECT_LT(click.took, kBound);
    EXPECT_EQ(text, "The database server did not answer within 2 seconds.");
    EXPECT_TRUE(click.busySeen) << "the pointer never showed the busy cursor";
    EXPECT_EQ(afterBox, usual) << "the busy cursor outlived the click";

    // Once the pooler reaches the server again, one click writes the
    // pending row and its own.
    ASSERT_TRUE(eventually(
        [&] {
            try {
                return testing_support::PostgresClient(pooler.uri(db.databaseName())).value("SELECT 1") == "1";
            } catch (const std::exception&) {
                return false;
            }
        },
        testing_support::scaled(60s)));
    session->clickButton1(*form);
    const std::vector<Row> three(3, Row{Cell("Test"), Cell("Hello")});
    EXPECT_EQ(waitForRows(rows, 3), three);
    EXPECT_TRUE(desktop.windows(session->process().pid(), kAppTitle).empty()) << "the click after showed a box";
    EXPECT_EQ(pointer.now(), usual);
    EXPECT_EQ(session->close(*form), 0);
    EXPECT_EQ(rows(), three);
}

TEST_F(Waits, ALockHeldByAnotherProgramShowsTheBusyCursorUntilTheBox)
{
    std::unique_ptr<testing_support::TestDatabase> db = makeSqliteProgramDatabase();
    auto rows = [&] { return db->rows("Messages", {"Username", "Message"}); };
    start(programFor("sqlite"));
    const std::optional<WindowId> form = session->waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    session->clickButton1(*form);
    ASSERT_EQ(waitForRows(rows, 1).size(), 1u);
    const std::string usual = usualLook();

    auto lock = db->holdWriteLock("Messages");
    const WaitedClick click = clickButton1AndWatch(*form, usual);
    const std::string afterBox = pointer.now();
    const std::string text = click.box ? readAndDismiss(*click.box) : std::string();
    lock.reset();
    std::cout << "[figures] whole program, SQLite file locked by another program (limit 2 s): the box came after "
              << click.took.count() << " ms: " << text << "\n";
    ASSERT_TRUE(click.box) << "no box within " << click.took.count() << " ms";
    EXPECT_EQ(text, "database is locked.");
    EXPECT_TRUE(click.busySeen) << "the pointer never showed the busy cursor";
    EXPECT_EQ(afterBox, usual) << "the busy cursor outlived the click";

    session->clickButton1(*form);
    const std::vector<Row> three(3, Row{Cell("Test"), Cell("Hello")});
    EXPECT_EQ(waitForRows(rows, 3), three);
    EXPECT_EQ(pointer.now(), usual);
    EXPECT_EQ(session->close(*form), 0);
}

}  // namespace

}  // namespace e2e
