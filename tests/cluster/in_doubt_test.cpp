// An add whose COMMIT answer was lost across a failover is settled soundly
// both when its commit had reached the standby (patroni promoting it) and
// when it had not. Patroni cannot be made to do the second: it never
// promotes a standby that lacks a commit (the standby it may promote is the
// synchronous one, and one cut off loses that role), yet a cluster run by
// hand, or an HA manager set up without synchronous_mode, does; that case
// runs on a primary and standby promoted by hand.
#include "store/engines.h"
#include "tests/cluster/patroni_cluster.h"
#include "tests/cluster/postgres_cluster.h"
#include "tests/cluster/store_copy.h"
#include "tests/support/copies.h"
#include "tests/support/eventually.h"
#include "tests/support/postgres_client.h"
#include "tests/support/postgres_relay.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <set>

using namespace std::chrono_literals;
using cluster::PostgresCluster;
using testing_support::eventually;
using testing_support::PostgresClient;

namespace {

constexpr const char* kDatabase = "multiplayer";

// How many times each message is in the table, read on the server that
// accepts writes now.
std::map<std::string, int> messageCounts(const std::string& uri)
{
    std::map<std::string, int> counts;
    PostgresClient client(uri);
    for (const auto& row : client.query("SELECT message, count(*) FROM messages GROUP BY message"))
        counts[row[0].value_or("")] = std::stoi(row[1].value_or("0"));
    return counts;
}

int countOf(const std::map<std::string, int>& counts, const std::string& text)
{
    auto found = counts.find(text);
    return found == counts.end() ? 0 : found->second;
}

// Network namespaces need root; the test command, which has it, never skips.
std::unique_ptr<PostgresCluster> makeCluster()
{
    if (::geteuid() != 0 && std::getenv("MULTIPLAYER_REQUIRE_POSTGRES") == nullptr)
        return nullptr;
    return std::make_unique<PostgresCluster>();
}

// ---- One add whose COMMIT answer is lost across the failover.

using Copy = cluster::StoreCopy;

// Other copies adding on the new primary, each add its own transaction: they
// use the transaction ids the old primary had handed out beyond what the
// standby received.
void othersAdd(PostgresCluster& cluster, int adds)
{
    PostgresClient other(cluster.standby().uri(kDatabase));
    for (int i = 0; i < adds; ++i)
        other.query("INSERT INTO messages (username, message) VALUES ('Test', $1)", {"other-" + std::to_string(i)});
}

class InDoubtAcrossFailover : public testing::Test {
protected:
    void SetUp() override
    {
        m_cluster = makeCluster();
        if (!m_cluster)
            GTEST_SKIP() << "network namespaces need root";
        m_cluster->createDatabase(kDatabase);
        store::initializeEngines();
    }

    // After the failover the copy clicks again, while other copies add: the
    // first click may fail with a box, but then the pending add is settled
    // and the next add is written. Returns the errors shown.
    std::vector<std::string> clickOnAfterFailover(Copy& copy)
    {
        othersAdd(*m_cluster, 20);
        std::vector<std::string> errors;
        for (int click = 0; click < 3; ++click) {
            std::string error = copy.click("after");
            if (error.empty())
                return errors;
            errors.push_back(error);
        }
        ADD_FAILURE() << "the copy could not add after the failover: " << errors.back();
        return errors;
    }

    std::unique_ptr<PostgresCluster> m_cluster;
};

// On the cluster patroni runs: the leader's host crashes once the commit
// has reached the synchronous standby, and patroni promotes it.
TEST(InDoubtAcrossPatroniFailover, ACommitThatReachedTheStandbyIsNotWrittenAgain)
{
    // Network namespaces need root; the test command, which has it, never skips.
    if (::geteuid() != 0 && std::getenv("MULTIPLAYER_REQUIRE_POSTGRES") == nullptr)
        GTEST_SKIP() << "network namespaces need root";
    cluster::PatroniCluster patroni;
    store::initializeEngines();
    const std::string standby = patroni.superuserUri(1);

    // The copy reaches the leader through a relay that loses the COMMIT's
    // answer; the commit itself is done on the leader and on the standby.
    auto relay = std::make_unique<testing_support::PostgresRelay>(patroni.nodeAddress(0), 5432);
    const std::string dataSource = "postgresql://multiplayer@127.0.0.1:" + std::to_string(relay->port()) + "," +
                                   patroni.nodeAddress(1) + ":5432/" + kDatabase + "?target_session_attrs=read-write";
    Copy copy(dataSource, 2);
    ASSERT_EQ(copy.click("before"), "");
    relay->arm(testing_support::PostgresRelay::Fault::LoseCommitAnswer);
    EXPECT_NE(copy.click("in-doubt"), "") << "the add whose answer was lost reported no error";
    ASSERT_EQ(relay->faultsMet(), 1);
    ASSERT_TRUE(eventually([&] { return countOf(messageCounts(standby), "in-doubt") == 1; }, 30s))
        << "the commit did not reach the standby";

    // The leader's host goes, and with it the relay's port; patroni promotes.
    patroni.killNode(0);
    relay.reset();
    ASSERT_TRUE(patroni.waitForWrites(1, 120s)) << "patroni did not promote db2\n" << patroni.logs();
    // Other copies add on the new leader, each add its own transaction.
    {
        PostgresClient other(standby);
        for (int i = 0; i < 20; ++i)
            other.query("INSERT INTO messages (username, message) VALUES ('Test', $1)", {"other-" + std::to_string(i)});
    }
    std::vector<std::string> errors;
    for (int click = 0; click < 3; ++click) {
        std::string error = copy.click("after");
        if (error.empty())
            break;
        errors.push_back(error);
    }
    ASSERT_LT(errors.size(), 3u) << "the copy could not add after the failover: " << errors.back();

    const auto table = messageCounts(standby);
    EXPECT_EQ(countOf(table, "before"), 1);
    EXPECT_EQ(countOf(table, "in-doubt"), 1) << "the add whose commit had reached the standby was written again";
    EXPECT_EQ(countOf(table, "after"), 1);
    std::cout << "[figures] commit on the standby: clicks that failed after the failover " << errors.size() << "\n";
}

TEST_F(InDoubtAcrossFailover, ACommitThatNeverReachedTheStandbyIsNeitherLostNorDoubled)
{
    Copy copy(m_cluster->multiHostDataSource(kDatabase), 2);
    ASSERT_EQ(copy.click("before"), "");

    // The standby is cut off, so the primary's COMMIT waits for it; then the
    // primary crashes, and the standby, back, is promoted without the commit.
    m_cluster->cutStandby();
    std::future<std::string> clicked = std::async(std::launch::async, [&] { return copy.click("in-doubt"); });
    PostgresClient primary(m_cluster->primary().uri());
    ASSERT_TRUE(eventually(
        [&] { return primary.value("SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'SyncRep'") == "1"; },
        20s))
        << "the add's COMMIT is not waiting for the standby";
    m_cluster->killPrimary();
    ASSERT_EQ(clicked.wait_for(30s), std::future_status::ready) << "the add did not fail when its server crashed";
    EXPECT_NE(clicked.get(), "") << "the add whose commit was never answered reported no error";
    // The machine is gone: what its kernel still had to send goes nowhere.
    m_cluster->cutPrimary();
    m_cluster->restoreStandby();
    ASSERT_EQ(countOf(messageCounts(m_cluster->standby().uri(kDatabase)), "in-doubt"), 0)
        << "the commit reached the standby after all";
    m_cluster->promoteStandby();
    std::vector<std::string> errors = clickOnAfterFailover(copy);

    const auto table = messageCounts(m_cluster->standby().uri(kDatabase));
    EXPECT_EQ(countOf(table, "before"), 1);
    EXPECT_EQ(countOf(table, "in-doubt"), 1) << "the add whose commit never reached the standby was lost or doubled";
    EXPECT_EQ(countOf(table, "after"), 1);
    std::cout << "[figures] commit lost with the primary: clicks that failed after the failover " << errors.size()
              << "\n";
}

}  // namespace
