// Failovers run by patroni, on the cluster a site runs from the shipped
// files, while copies add: four straight to both database hosts (the
// Data Source naming both) and four through the pooler, at once. The
// leader's host crashes (its patroni and postmaster SIGKILLed), or its link
// is cut, or an administrator switches over with patronictl; nothing here
// promotes anything. Every add reported without an error is on the new
// leader once, nothing is there twice or unreported, and every copy adds
// again without a restart. The old leader, started again (or reconnected),
// rejoins as the synchronous standby, and a second failover goes back to
// it.
#include "tests/cluster/patroni_cluster.h"
#include "tests/support/copies.h"
#include "tests/support/eventually.h"
#include "tests/support/postgres_client.h"
#include "tests/support/row_tally.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

using namespace std::chrono_literals;
using cluster::PatroniCluster;
using testing_support::eventually;
using testing_support::PostgresClient;

namespace {

enum class Fault { Crash, LinkCut, Switchover };

struct Case {
    const char* name;
    Fault fault;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

bool startsWith(const std::string& line, const char* prefix)
{
    return line.rfind(prefix, 0) == 0;
}

int countSince(const std::vector<std::string>& lines, std::size_t mark, std::initializer_list<const char*> kinds)
{
    int count = 0;
    for (std::size_t i = mark; i < lines.size(); ++i) {
        for (const char* kind : kinds)
            count += startsWith(lines[i], kind) ? 1 : 0;
    }
    return count;
}

class FailoverByPatroni : public testing::TestWithParam<Case> {
protected:
    static constexpr int kCopiesPerPath = 4;

    void SetUp() override
    {
        // Network namespaces need root; the test command, which has it, never skips.
        if (::geteuid() != 0 && std::getenv("MULTIPLAYER_REQUIRE_POSTGRES") == nullptr)
            GTEST_SKIP() << "network namespaces need root";
        m_cluster = std::make_unique<PatroniCluster>();
    }

    bool isDirect(std::size_t copy) const { return copy < kCopiesPerPath; }

    // Every copy has written `adds` rows since its mark.
    bool everyCopyAdded(const std::vector<std::size_t>& marks, int adds)
    {
        for (std::size_t i = 0; i < m_copies->size(); ++i) {
            if (countSince(m_copies->copy(i).lines(), marks[i], {"ok\t", "settled\t"}) < adds)
                return false;
        }
        return true;
    }

    std::vector<std::size_t> marks()
    {
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < m_copies->size(); ++i)
            at.push_back(m_copies->copy(i).lines().size());
        return at;
    }

    // Leader `from` goes the way the case says; patroni makes `to` the
    // leader; every copy adds again. Returns each copy's failed clicks.
    std::vector<int> failOver(int from, int to)
    {
        const std::vector<std::size_t> before = marks();
        const auto started = testing_support::Clock::now();
        switch (GetParam().fault) {
        case Fault::Crash:
            m_cluster->killNode(from);
            break;
        case Fault::LinkCut:
            m_cluster->cutNode(from);
            break;
        case Fault::Switchover:
            m_cluster->switchover(from, to);
            break;
        }
        EXPECT_TRUE(m_cluster->waitForWrites(to, 120s)) << "patroni did not promote " << PatroniCluster::nodeName(to);
        // Counted from the promotion: adds made before the failover took
        // effect (patronictl takes a moment to start) do not count, and a
        // copy's add left in doubt is settled before the next failover.
        const std::vector<std::size_t> promoted = marks();
        EXPECT_TRUE(eventually([&] { return everyCopyAdded(promoted, 10); }, 120s))
            << "a copy did not add again on the new leader\n"
            << m_cluster->logs();
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(testing_support::Clock::now() - started);
        std::vector<int> failed;
        for (std::size_t i = 0; i < m_copies->size(); ++i)
            failed.push_back(countSince(m_copies->copy(i).lines(), before[i], {"failed\t", "not-started\t"}));
        std::cout << "[figures] " << GetParam().name << " " << PatroniCluster::nodeName(from) << " -> "
                  << PatroniCluster::nodeName(to) << ": every copy adding again after " << took.count()
                  << " ms; failed clicks per copy (4 straight, 4 through the pooler):";
        for (int f : failed)
            std::cout << " " << f;
        std::cout << "\n";
        return failed;
    }

    // The old leader comes back: started again after a crash, its link
    // restored after a cut; patroni makes it the new leader's synchronous
    // standby, rewinding it where its history went further.
    void bringBack(int node)
    {
        if (GetParam().fault == Fault::Crash)
            m_cluster->startNode(node);
        else if (GetParam().fault == Fault::LinkCut)
            m_cluster->restoreNode(node);
        if (m_cluster->waitForLeaderWithSyncStandby(1 - node, 60s))
            return;
        // Patroni 3.0.2 judges whether a stopped leader needs pg_rewind by
        // its last checkpoint; WAL it wrote after that and never sent (the
        // link was cut) goes unseen, and the member then cannot follow
        // ("record with incorrect prev-link"). What an administrator does
        // then, README says: copy it afresh. Nothing the copies added is
        // on it alone: a commit waits for the synchronous standby.
        std::cout << "[figures] " << PatroniCluster::nodeName(node)
                  << " did not rejoin within 60 s; reinitialised from the leader\n"
                  << m_cluster->logs();
        m_cluster->reinit(node);
        ASSERT_TRUE(m_cluster->waitForLeaderWithSyncStandby(1 - node, 180s))
            << PatroniCluster::nodeName(node) << " did not rejoin as the synchronous standby\n"
            << m_cluster->logs();
    }

    std::unique_ptr<PatroniCluster> m_cluster;
    std::unique_ptr<testing_support::Copies> m_copies;
};

TEST_P(FailoverByPatroni, EveryReportedAddIsOnTheNewLeaderOnceAndTheOldLeaderRejoinsAndLeadsAgain)
{
    testing_support::TempDir outputs;
    const std::string stopFile = outputs.path() + "/stop";
    m_copies = std::make_unique<testing_support::Copies>(outputs.path());
    for (int i = 0; i < 2 * kCopiesPerPath; ++i) {
        const bool direct = isDirect(static_cast<std::size_t>(i));
        const std::string dataSource = direct ? m_cluster->twoHostDataSource() : m_cluster->poolerDataSource();
        std::vector<std::string> options{"--wait-start",
                                         "--timeout",
                                         "2",
                                         "--connect-timeout",
                                         "2",
                                         "--pace",
                                         "5",
                                         "--tag",
                                         (direct ? "d" : "p") + std::to_string(i),
                                         "--tries",
                                         "1000",
                                         "--stop-file",
                                         stopFile};
        // A planned switchover is measured in clicks: after a failed one the
        // user reads the box before clicking again.
        if (GetParam().fault == Fault::Switchover)
            options.insert(options.end(), {"--after-failure", "10000"});
        m_copies->start(testing_support::adderCommand("PostgreSQL", dataSource, 1000000, options));
    }
    ASSERT_TRUE(m_copies->startTogether(30s)) << "a copy did not open the table";
    ASSERT_TRUE(eventually([&] { return everyCopyAdded(std::vector<std::size_t>(m_copies->size(), 0), 10); }, 30s))
        << "not every copy is adding";

    const std::vector<int> first = failOver(0, 1);
    ASSERT_NO_FATAL_FAILURE(bringBack(0));
    const std::vector<int> second = failOver(1, 0);
    if (GetParam().fault == Fault::LinkCut)
        m_cluster->restoreNode(1);

    std::ofstream(stopFile) << "stop\n";
    ASSERT_TRUE(m_copies->waitAll(60s)) << "a copy did not stop";

    std::set<std::string> reported, errors;
    int failed = 0;
    for (std::size_t i = 0; i < m_copies->size(); ++i) {
        testing_support::AdderReport report = m_copies->report(i);
        ASSERT_TRUE(report.done) << "copy " << i << ": " << report.openError;
        EXPECT_EQ(report.pendingAtEnd, 0) << "copy " << i;
        failed += static_cast<int>(report.failed.size()) + report.notStarted;
        errors.insert(report.errors.begin(), report.errors.end());
        for (const std::string& text : report.written)
            EXPECT_TRUE(reported.insert(text).second) << text << " reported twice";
        if (GetParam().fault == Fault::Switchover) {
            EXPECT_LE(first[i], 1) << "copy " << i << " failed more than one click in the first switchover";
            EXPECT_LE(second[i], 1) << "copy " << i << " failed more than one click in the second switchover";
        }
    }
    std::map<std::string, int> table;
    for (const auto& row :
         PostgresClient(m_cluster->superuserUri(0)).query("SELECT message, count(*) FROM messages GROUP BY message"))
        table[row[0].value_or("")] = std::stoi(row[1].value_or("0"));
    const testing_support::RowTally tally = testing_support::tallyRows(reported, table);
    EXPECT_EQ(tally.lost.size(), 0u) << "lost: " << tally.list(tally.lost);
    EXPECT_EQ(tally.doubled.size(), 0u) << "doubled: " << tally.list(tally.doubled);
    EXPECT_EQ(tally.unreported.size(), 0u) << "rows no copy reported: " << tally.list(tally.unreported);
    if (GetParam().fault != Fault::Switchover) {
        EXPECT_GE(failed, 1) << "no add met the failover";
    }
    std::cout << "[figures] " << GetParam().name << ": copies " << m_copies->size() << ", adds " << reported.size()
              << ", failed adds or settles " << failed << ", rows lost " << tally.lost.size() << ", doubled "
              << tally.doubled.size() << "\n";
    for (const std::string& error : errors)
        std::cout << "  error shown: " << error << "\n";
}

const Case kCases[] = {
    {"LeaderHostCrashes", Fault::Crash},
    {"LeaderLinkCut", Fault::LinkCut},
    {"Switchover", Fault::Switchover},
};

INSTANTIATE_TEST_SUITE_P(Faults, FailoverByPatroni, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
