// multiplayer_failover_bench [failovers]: how long copies cannot add when
// the cluster fails over. The cluster is the one the cluster tests run
// (deploy/cluster/ as shipped, patroni's timing included); four copies add
// straight to both database hosts and four through the pooler, each every
// 50 ms. The leader's host crashes (patroni and postmaster SIGKILLed), or an
// administrator runs `patronictl switchover`; for each copy the longest time
// it went without an add is taken, from the kill (or the command) until
// every copy has added on the new leader: after a crash, the time from the
// kill to its first add. After
// each failover the old leader is started again and waited for as the
// synchronous standby, so that every failover starts from a whole cluster.
// Prints one line per failover and, per kind and path, the median and the
// worst over every copy and failover. Needs root (network namespaces).
#include "tests/cluster/patroni_cluster.h"
#include "tests/support/copies.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <map>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;
using cluster::PatroniCluster;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kCopiesPerPath = 4;

int successesSince(const std::vector<std::string>& lines, std::size_t mark)
{
    int count = 0;
    for (std::size_t i = mark; i < lines.size(); ++i)
        count += lines[i].rfind("ok\t", 0) == 0 || lines[i].rfind("settled\t", 0) == 0 ? 1 : 0;
    return count;
}

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string figures(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f s / %.1f s", median, n == 0 ? 0 : values.back());
    return text;
}

}  // namespace

int main(int argc, char* argv[])
{
    const int failovers = argc > 1 ? std::stoi(argv[1]) : 5;
    try {
        PatroniCluster cluster(0, PatroniCluster::Timing::Shipped);
        testing_support::TempDir outputs;
        testing_support::Copies copies(outputs.path());
        // The program's own timeouts (STORE_CONNECTION_TIMEOUT, STORE_COMMAND_TIMEOUT).
        for (int i = 0; i < 2 * kCopiesPerPath; ++i) {
            const bool direct = i < kCopiesPerPath;
            copies.start(testing_support::adderCommand(
                "PostgreSQL", direct ? cluster.twoHostDataSource() : cluster.poolerDataSource(), 100000000,
                {"--wait-start", "--timeout", "30", "--connect-timeout", "15", "--pace", "50", "--tag",
                 std::string(direct ? "d" : "p").append(std::to_string(i)), "--tries", "100000"}));
        }
        if (!copies.startTogether(60s))
            throw std::runtime_error("a copy did not open the table");

        // kind -> path -> seconds, one per copy and failover
        std::map<std::string, std::map<std::string, std::vector<double>>> results;
        for (const char* kind : {"crash", "switchover"}) {
            for (int round = 0; round < failovers; ++round) {
                const int from = cluster.leader();
                if (from < 0)
                    throw std::runtime_error("no leader before the failover");
                const int to = 1 - from;
                // Each copy's longest time without an add, from the fault until
                // every copy has added on the new leader: after a crash, the
                // time from the kill to its first add; in a switchover, the
                // stretch its clicks failed or waited.
                std::vector<std::size_t> seen;
                for (std::size_t i = 0; i < copies.size(); ++i)
                    seen.push_back(copies.copy(i).lines().size());
                const auto start = Clock::now();
                std::vector<Clock::time_point> lastAdd(copies.size(), start);
                std::vector<double> back(copies.size(), 0);
                std::vector<bool> addedOnNewLeader(copies.size(), false);
                std::atomic<bool> promoted{false};
                std::future<bool> promotion = std::async(std::launch::async, [&] {
                    const bool done = cluster.waitForWrites(to, 300s);
                    promoted = true;
                    return done;
                });
                if (std::string(kind) == "crash")
                    cluster.killNode(from);
                else
                    cluster.switchover(from, to);
                while (Clock::now() - start < 300s) {
                    const bool afterPromotion = promoted;
                    const auto now = Clock::now();
                    for (std::size_t i = 0; i < copies.size(); ++i) {
                        const std::vector<std::string> lines = copies.copy(i).lines();
                        if (successesSince(lines, seen[i]) > 0) {
                            back[i] = std::max(back[i], seconds(now - lastAdd[i]));
                            lastAdd[i] = now;
                            addedOnNewLeader[i] = addedOnNewLeader[i] || afterPromotion;
                        }
                        seen[i] = lines.size();
                    }
                    if (std::all_of(addedOnNewLeader.begin(), addedOnNewLeader.end(), [](bool b) { return b; }))
                        break;
                    std::this_thread::sleep_for(50ms);
                }
                if (!promotion.get())
                    throw std::runtime_error("patroni did not promote the standby\n" + cluster.logs());
                std::cout << kind << " " << round + 1 << " " << PatroniCluster::nodeName(from) << " -> "
                          << PatroniCluster::nodeName(to) << ", longest time without an add, per copy (s):";
                for (std::size_t i = 0; i < copies.size(); ++i) {
                    char value[16];
                    std::snprintf(value, sizeof value, " %.1f", back[i]);
                    std::cout << value;
                    if (!addedOnNewLeader[i])
                        throw std::runtime_error("a copy did not add within 300 s\n" + cluster.logs());
                    results[kind][i < kCopiesPerPath ? "two-host Data Source" : "through pgbouncer"].push_back(back[i]);
                }
                std::cout << std::endl;
                if (std::string(kind) == "crash")
                    cluster.startNode(from);
                if (!cluster.waitForLeaderWithSyncStandby(to, 300s))
                    throw std::runtime_error("the old leader did not rejoin\n" + cluster.logs());
            }
        }
        std::cout << "\nUnavailability per failover, median / worst over " << failovers << " failovers x "
                  << kCopiesPerPath << " copies (patroni as shipped: ttl 20, loop_wait 5, retry_timeout 7):\n";
        std::cout << "| failover | two-host Data Source | through pgbouncer |\n|---|---|---|\n";
        for (const char* kind : {"crash", "switchover"}) {
            std::cout << "| "
                      << (std::string(kind) == "crash" ? "leader's host crashes (SIGKILL)" : "patronictl switchover")
                      << " | " << figures(results[kind]["two-host Data Source"]) << " | "
                      << figures(results[kind]["through pgbouncer"]) << " |\n";
        }
    } catch (const std::exception& error) {
        std::cerr << "failover bench: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
