// Copies on several machines against one server: each copy runs in a network
// namespace of its own and reaches the server over its own virtual link.
// Cutting one link makes that copy's adds fail within a bounded time while
// the others go on; once the link is back the same copy works again, and no
// add is lost or written twice, even one whose COMMIT reached the server but
// whose answer did not come back.
#include "tests/support/network_hosts.h"
#include "tests/support/copies.h"
#include "tests/support/eventually.h"
#include "tests/support/postgres_server.h"
#include "tests/support/postgres_test_database.h"
#include "tests/support/row_tally.h"
#include "tests/support/temp_dir.h"
#include "tests/support/timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>

using namespace std::chrono_literals;
using testing_support::Cell;
using testing_support::Clock;
using testing_support::Copies;
using testing_support::TableContents;

namespace {

constexpr int kHosts = 3;
constexpr int kCuts = 6;  // rotating over the hosts

// Looks often, so that the times in the figures are close to the moments
// things happened.
template <class F>
bool eventually(F condition, std::chrono::milliseconds limit)
{
    return testing_support::eventually(condition, limit, 10ms);
}

bool startsWith(const std::string& line, const char* prefix)
{
    return line.rfind(prefix, 0) == 0;
}

// The adds a copy has seen return without error, counted from its output.
int writtenCount(const std::vector<std::string>& lines)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return startsWith(line, "ok\t") || startsWith(line, "settled\t");
    }));
}

std::string textOf(const std::string& line)
{
    const std::size_t start = line.find('\t') + 1;
    return line.substr(start, line.find('\t', start) - start);
}

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(SeveralMachines, ACutLinkStopsOnlyThatCopyUntilItIsBackAndNoAddIsLostOrDoubled)
{
    const auto engines = testing_support::availableEngines();
    if (std::find(engines.begin(), engines.end(), "postgres") == engines.end())
        GTEST_SKIP() << "this run has no PostgreSQL server";
    std::unique_ptr<testing_support::NetworkHosts> hosts;
    try {
        hosts = std::make_unique<testing_support::NetworkHosts>(kHosts);
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "network namespaces cannot be made here: " << error.what();
    }
    std::vector<std::string> networks;
    for (int i = 0; i < kHosts; ++i)
        networks.push_back(hosts->serverNetwork(i));
    testing_support::PostgresServer server(networks);
    testing_support::PostgresTestDatabase db(server.adminUri());
    db.createMessages();
    db.insertRow("Messages", {"Username", "Message"}, {Cell("Test"), Cell("Hello")});
    // Each COMMIT takes a while on the server (a deferred trigger waits), so
    // that a cut is likely to come while the server completes a COMMIT whose
    // answer can no longer reach the copy: the one moment where a copy
    // cannot know whether its row was written.
    db.exec(
        "CREATE FUNCTION slow_commit() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN PERFORM pg_sleep(0.05); RETURN NULL; END $$");
    db.exec(
        "CREATE CONSTRAINT TRIGGER slow_commit AFTER INSERT ON \"Messages\" DEFERRABLE INITIALLY DEFERRED "
        "FOR EACH ROW EXECUTE FUNCTION slow_commit()");

    testing_support::TempDir outputs;
    const std::string stopFile = outputs.path() + "/stop";
    const int waitSeconds = 2;  // both the command and the connection timeout
    Copies copies(outputs.path());
    for (int i = 0; i < kHosts; ++i) {
        const std::string dataSource = db.dataSourceAt(hosts->serverAddress(i), server.port());
        copies.start(hosts->inside(
            i, testing_support::adderCommand("PostgreSQL", dataSource, 1000000,
                                             {"--wait-start", "--timeout", std::to_string(waitSeconds),
                                              "--connect-timeout", std::to_string(waitSeconds), "--pace", "2", "--tag",
                                              "h" + std::to_string(i), "--tries", "1000", "--stop-file", stopFile})));
    }
    ASSERT_TRUE(copies.startTogether(testing_support::scaled(30s))) << "a copy did not reach the server";
    ASSERT_TRUE(eventually(
        [&] {
            for (int i = 0; i < kHosts; ++i) {
                if (writtenCount(copies.copy(static_cast<std::size_t>(i)).lines()) < 20)
                    return false;
            }
            return true;
        },
        testing_support::scaled(30s)))
        << "not every copy is adding";

    long long slowestFailure = 0, slowestRecovery = 0;
    int inDoubt = 0, failedWhileCut = 0, othersAddedWhileCut = 0;
    for (int cut = 0; cut < kCuts; ++cut) {
        SCOPED_TRACE("cut " + std::to_string(cut));
        const int host = cut % kHosts;
        auto& copy = copies.copy(static_cast<std::size_t>(host));
        const std::size_t mark = copy.lines().size();
        std::vector<int> othersBefore(kHosts);
        for (int i = 0; i < kHosts; ++i)
            othersBefore[static_cast<std::size_t>(i)] = writtenCount(copies.copy(static_cast<std::size_t>(i)).lines());

        hosts->cut(host);
        const auto cutAt = Clock::now();
        std::vector<std::string> failures;
        auto collectFailures = [&] {
            failures.clear();
            std::vector<std::string> lines = copy.lines();
            for (std::size_t l = mark; l < lines.size(); ++l) {
                if (startsWith(lines[l], "failed\t") || startsWith(lines[l], "not-started\t"))
                    failures.push_back(lines[l]);
            }
            return !failures.empty();
        };
        ASSERT_TRUE(eventually(collectFailures, testing_support::scaled(30s))) << "host " << host << " never failed";
        const long long toFailure = msSince(cutAt);
        slowestFailure = std::max(slowestFailure, toFailure);
        EXPECT_LT(toFailure, testing_support::scaled(15s).count()) << "an add on the cut link did not fail in time";

        // The other machines go on meanwhile.
        ASSERT_TRUE(eventually(
            [&] {
                for (int i = 0; i < kHosts; ++i) {
                    const auto& other = copies.copy(static_cast<std::size_t>(i));
                    if (i != host && writtenCount(other.lines()) < othersBefore[static_cast<std::size_t>(i)] + 20)
                        return false;
                }
                return true;
            },
            testing_support::scaled(30s)))
            << "the other copies stopped while host " << host << " was cut off";
        for (int i = 0; i < kHosts; ++i) {
            if (i != host)
                othersAddedWhileCut += writtenCount(copies.copy(static_cast<std::size_t>(i)).lines()) -
                                       othersBefore[static_cast<std::size_t>(i)];
        }

        // An add that failed though its row is in the table: its COMMIT
        // reached the server and only the answer was lost.
        collectFailures();
        failedWhileCut += static_cast<int>(failures.size());
        const TableContents whileCut = TableContents::read(db);
        for (const std::string& failure : failures) {
            if (startsWith(failure, "failed\t") && whileCut.messages.count(textOf(failure)) != 0)
                ++inDoubt;
        }

        hosts->restore(host);
        const auto restoredAt = Clock::now();
        const std::size_t restoredMark = copy.lines().size();
        ASSERT_TRUE(eventually(
            [&] {
                std::vector<std::string> lines = copy.lines();
                for (std::size_t l = restoredMark; l < lines.size(); ++l) {
                    if (startsWith(lines[l], "ok\t"))
                        return true;
                }
                return false;
            },
            testing_support::scaled(60s)))
            << "host " << host << " did not add again once its link was back";
        slowestRecovery = std::max(slowestRecovery, msSince(restoredAt));
    }

    std::ofstream(stopFile) << "stop\n";
    ASSERT_TRUE(copies.waitAll(testing_support::scaled(60s))) << "a copy did not stop";

    std::set<std::string> reported;
    int settled = 0;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        testing_support::AdderReport report = copies.report(i);
        ASSERT_TRUE(report.done) << "copy " << i << ": " << report.openError;
        EXPECT_EQ(report.pendingAtEnd, 0) << "copy " << i;
        settled += report.settled;
        for (const std::string& text : report.written)
            EXPECT_TRUE(reported.insert(text).second) << text << " reported twice";
    }
    TableContents table = TableContents::read(db);
    EXPECT_TRUE(table.brokenRows.empty());
    const testing_support::RowTally tally = testing_support::tallyRows(reported, table.messages);
    EXPECT_EQ(tally.lost.size(), 0u) << "lost: " << tally.list(tally.lost);
    EXPECT_EQ(tally.doubled.size(), 0u) << "doubled: " << tally.list(tally.doubled);
    // Every add that started was written in the end, and nothing else.
    EXPECT_EQ(table.rows, 1 + reported.size());
    EXPECT_GE(inDoubt, 1) << "no cut came while a COMMIT was under way: the case it is about did not happen";

    std::cout << "[figures] machines " << kHosts << ", link cuts " << kCuts << ", adds " << reported.size()
              << ", failures on cut links " << failedWhileCut << ", slowest failure after a cut " << slowestFailure
              << " ms, adds by the other machines meanwhile " << othersAddedWhileCut
              << ", slowest recovery after the link came back " << slowestRecovery << " ms, pending records settled "
              << settled << ", adds whose commit reached the server but whose answer was lost " << inDoubt
              << ", rows lost " << tally.lost.size() << ", rows doubled " << tally.doubled.size() << "\n";
}

}  // namespace
