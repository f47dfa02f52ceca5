// The whole program, built with a Data Source that names both database
// hosts of a cluster run by patroni from the shipped files: the leader's
// host crashes while the window is open, and patroni promotes the
// standby. The click that meets the failover may fail with a box; the next
// one works, without a restart, and the table then holds every click's row
// once.
#include "tests/cluster/patroni_cluster.h"
#include "tests/e2e/core_fixture.h"
#include "tests/support/postgres_client.h"

#include <unistd.h>

#include <cstdlib>

namespace e2e {

namespace {

using namespace std::chrono_literals;

class Failover : public ProgramTest {
protected:
    void SetUp() override
    {
        // Network namespaces need root; the test command, which has it, never skips.
        if (::geteuid() != 0 && std::getenv("MULTIPLAYER_REQUIRE_POSTGRES") == nullptr)
            GTEST_SKIP() << "network namespaces need root";
        // At the addresses the program was built for.
        cluster = std::make_unique<cluster::PatroniCluster>(MULTIPLAYER_E2E_CLUSTER_SUBNET);
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        cluster.reset();
    }

    // (Username, Message) of every row, read on `node`.
    std::vector<Row> rowsOn(int node)
    {
        return testing_support::PostgresClient(cluster->superuserUri(node))
            .query("SELECT username, message FROM messages ORDER BY id");
    }

    std::unique_ptr<cluster::PatroniCluster> cluster;
};

TEST_F(Failover, TheClickAfterTheOneThatMeetsAFailoverWorksAndNoRowIsLostOrDoubled)
{
    Session& program = start(MULTIPLAYER_E2E_CLUSTER_PROGRAM);
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    const Row hello{Cell("Test"), Cell("Hello")};
    program.clickButton1(*form);
    ASSERT_EQ(waitForRows([&] { return rowsOn(0); }, 1), std::vector<Row>{hello});

    // Nothing here promotes: patroni does, once db1's host is gone.
    cluster->killNode(0);
    ASSERT_TRUE(cluster->waitForWrites(1, 120s)) << "patroni did not promote db2\n" << cluster->logs();
    auto rows = [&] { return rowsOn(1); };

    // The click that meets the failover: its row, or a box.
    program.clickButton1(*form);
    std::vector<WindowId> boxes;
    ASSERT_TRUE(eventually([&] {
        boxes = desktop.windows(program.process().pid(), kAppTitle, true);
        return !boxes.empty() || rows().size() == 2;
    })) << "the click after the failover neither wrote its row nor showed a box";
    if (!boxes.empty()) {
        std::optional<CopiedBox> box = parseCopiedBox(program.copyBox(boxes.front()).value_or(""));
        ASSERT_TRUE(box) << "the box could not be read";
        EXPECT_FALSE(box->text.empty());
        std::cout << "[figures] the click that met the failover showed: " << box->text << "\n";
        ASSERT_TRUE(program.dismissBox(boxes.front()));
    }

    // The next click works: it first writes the row a failed click left
    // pending, then its own.
    program.clickButton1(*form);
    EXPECT_EQ(waitForRows(rows, 3), (std::vector<Row>{hello, hello, hello}));
    EXPECT_TRUE(desktop.windows(program.process().pid(), kAppTitle, true).empty()) << "the next click failed too";
    EXPECT_EQ(program.close(*form), 0);
    EXPECT_EQ(rows().size(), 3u);
}

}  // namespace

}  // namespace e2e
