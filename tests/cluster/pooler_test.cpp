// A thousand copies connected at once through pgbouncer in transaction mode,
// in front of the cluster's primary: each copy is a thread with its own
// connection and table, as a copy of the program has, and adds five rows.
// Every row is written once, and the server never holds more sessions for
// them than the pool's.
#include "core/exceptions.h"
#include "store/engines.h"
#include "tests/cluster/open_files.h"
#include "tests/cluster/postgres_cluster.h"
#include "tests/cluster/store_copy.h"
#include "tests/support/postgres_client.h"
#include "tests/support/row_tally.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdlib>
#include <iostream>
#include <map>
#include <semaphore>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int kCopies = 1000;
constexpr int kAddsPerCopy = 5;
constexpr const char* kDatabase = "multiplayer";

struct CopyResult {
    std::string openError;
    std::vector<std::string> written;
    std::vector<std::string> errors;
};

// Copies start within moments of each other, not all in the same
// millisecond: a thousand connection requests at once would overflow the
// pooler's listen queue, and the kernel's retries would outlast the
// connection timeout.
using Starting = std::counting_semaphore<64>;

// One copy: opens its table, waits until every copy has, adds its rows, and
// keeps its connection until every copy is done.
template <class OpenBarrier>
void runCopy(int index, const std::string& dataSource, Starting& starting, OpenBarrier& allOpen,
             std::barrier<>& allDone, CopyResult& result)
{
    std::unique_ptr<cluster::StoreCopy> copy;
    starting.acquire();
    try {
        copy = std::make_unique<cluster::StoreCopy>(dataSource);
    } catch (const core::Exception& error) {
        result.openError = error.what();
    }
    starting.release();
    allOpen.arrive_and_wait();
    for (int n = 0; copy && n < kAddsPerCopy; ++n) {
        const std::string text = "c" + std::to_string(index) + "-" + std::to_string(n);
        if (std::string error = copy->click(text); error.empty())
            result.written.push_back(text);
        else
            result.errors.push_back(error);
    }
    allDone.arrive_and_wait();
}

TEST(ThousandCopies, AddThroughAPoolOfTwentyServerSessionsWithNoRowLostOrDoubled)
{
    // Network namespaces need root; the test command, which has it, never skips.
    if (::geteuid() != 0 && std::getenv("MULTIPLAYER_REQUIRE_POSTGRES") == nullptr)
        GTEST_SKIP() << "network namespaces need root";
    // Each copy holds a connection to the pooler, and the test some files more.
    cluster::allowOpenFiles(2 * kCopies + 256);
    cluster::PostgresCluster cluster;
    cluster.createDatabase(kDatabase);
    store::initializeEngines();

    // The server's sessions on the database, sampled from beside the pooler
    // for as long as the copies run.
    std::atomic<bool> running{true};
    std::atomic<int> mostSessions{0}, samples{0};
    std::thread watcher([&] {
        testing_support::PostgresClient server(cluster.primary().uri());
        while (running) {
            const int sessions = std::stoi(server.value(
                "SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND backend_type = 'client backend'",
                {kDatabase}));
            mostSessions = std::max(mostSessions.load(), sessions);
            ++samples;
            std::this_thread::sleep_for(20ms);
        }
    });

    // The pooler's count of clients connected, once all have opened.
    int clientsAtOnce = 0;
    std::string consoleError;
    std::barrier allOpen(kCopies, [&]() noexcept {
        try {
            testing_support::PostgresClient console(cluster.pooler().uri("pgbouncer"));
            for (const auto& row : console.query("SHOW POOLS")) {
                if (row.size() > 3 && row[0] == kDatabase)
                    clientsAtOnce += std::stoi(row[2].value_or("0")) + std::stoi(row[3].value_or("0"));
            }
        } catch (const std::exception& error) {
            consoleError = error.what();
        }
    });
    Starting starting(64);
    std::barrier allDone(kCopies);
    std::vector<CopyResult> results(kCopies);
    {
        const std::string dataSource = cluster.pooler().uri(kDatabase);
        std::vector<std::jthread> copies;  // joined before the Data Source goes
        for (int i = 0; i < kCopies; ++i)
            copies.emplace_back(
                [&, i] { runCopy(i, dataSource, starting, allOpen, allDone, results[static_cast<std::size_t>(i)]); });
    }
    running = false;
    watcher.join();

    std::map<std::string, int> errors;
    int written = 0, openFailures = 0;
    for (const CopyResult& result : results) {
        written += static_cast<int>(result.written.size());
        openFailures += result.openError.empty() ? 0 : 1;
        if (!result.openError.empty())
            ++errors[result.openError];
        for (const std::string& error : result.errors)
            ++errors[error];
    }
    for (const auto& [error, times] : errors)
        ADD_FAILURE() << times << " times: " << error;
    EXPECT_EQ(openFailures, 0);
    EXPECT_EQ(written, kCopies * kAddsPerCopy);

    testing_support::PostgresClient check(cluster.primary().uri(kDatabase));
    std::map<std::string, int> table;
    for (const auto& row : check.query("SELECT message, count(*) FROM messages GROUP BY message"))
        table[row[0].value_or("")] = std::stoi(row[1].value_or("0"));
    std::set<std::string> reported;
    for (const CopyResult& result : results)
        reported.insert(result.written.begin(), result.written.end());
    const testing_support::RowTally tally = testing_support::tallyRows(reported, table);
    EXPECT_EQ(tally.lost.size(), 0u) << "lost: " << tally.list(tally.lost);
    EXPECT_EQ(tally.doubled.size(), 0u) << "doubled: " << tally.list(tally.doubled);
    EXPECT_EQ(static_cast<int>(table.size()), written) << "rows no copy reported";
    EXPECT_EQ(clientsAtOnce, kCopies) << "the copies were not all connected to the pooler at once " << consoleError;
    EXPECT_LE(mostSessions.load(), testing_support::Pooler::kServerSessions);
    EXPECT_GE(samples.load(), 2);
    std::cout << "[figures] copies " << kCopies << " connected at once " << clientsAtOnce << ", rows " << written
              << ", lost " << tally.lost.size() << ", doubled " << tally.doubled.size() << ", most server sessions "
              << mostSessions.load() << " in " << samples.load() << " samples\n";
}

}  // namespace
