// Many copies of the program at once against one server, directly or through
// a pooler: each copy is a thread with its own connection and table, as a
// running copy has, set up as the design sets them.
//
//   multiplayer_copies_bench add <dataSource> <copies> <seconds>
//       every copy opens, then all add back to back (Insert, two fields,
//       Post) for <seconds>; prints one line:
//       copies <n> adds <n> seconds <s> adds_per_s <x> median_ms <x> p99_ms <x> errors <n>
//   multiplayer_copies_bench idle <dataSource> <copies>
//       every copy opens and reads its first message, prints "ready", and
//       stays open, idle, until standard input ends
//   multiplayer_copies_bench script
//       prints the statements of one add, as the engine makes them with the
//       default timeouts, as a pgbench script with the values written in
#include "core/component.h"
#include "core/exceptions.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "store/connection_string.h"
#include "store/engines.h"
#include "store/postgres/postgres_add.h"
#include "tests/support/add_message.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One copy's connection and table, opened.
class Copy {
public:
    explicit Copy(const std::string& dataSource)
    {
        m_connection = m_owner.create<store::TADOConnection>("ADOConnection1");
        m_connection->ConnectionString = store::ConnectionString::write(
            {{"Provider", store::kPostgresProvider}, {"Data Source", dataSource}, {"Persist Security Info", "False"}});
        m_connection->Provider = store::kPostgresProvider;
        m_table = m_owner.create<store::TADOTable>("ADOTable1");
        m_table->setConnection(m_connection);
        m_table->TableName = "messages";
        m_connection->Open();
        m_table->Open();
        m_table->FieldByName("Message")->AsString();
    }

    void add() { testing_support::addMessage(*m_table, "Test", "Hello"); }

private:
    core::TComponent m_owner{nullptr, "Form1"};
    store::TADOConnection* m_connection = nullptr;
    store::TADOTable* m_table = nullptr;
};

void allowFiles(int copies)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, static_cast<rlim_t>(2 * copies + 256));
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

double percentile(std::vector<double>& values, double fraction)
{
    if (values.empty())
        return 0;
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

int add(const std::string& dataSource, int copies, double seconds)
{
    std::mutex mutex;
    std::vector<double> latencies;  // ms
    std::atomic<int> errors{0};
    std::string firstError;
    Clock::time_point start, end;
    std::barrier ready(copies, [&]() noexcept {
        start = Clock::now();
        end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    });
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < copies; ++i) {
            threads.emplace_back([&] {
                std::unique_ptr<Copy> copy;
                try {
                    copy = std::make_unique<Copy>(dataSource);
                } catch (const core::Exception& error) {
                    std::lock_guard lock(mutex);
                    ++errors;
                    firstError = error.what();
                }
                ready.arrive_and_wait();
                std::vector<double> mine;
                while (copy && Clock::now() < end) {
                    const auto before = Clock::now();
                    try {
                        copy->add();
                        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
                    } catch (const core::Exception& error) {
                        std::lock_guard lock(mutex);
                        ++errors;
                        firstError = error.what();
                    }
                }
                std::lock_guard lock(mutex);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
            });
        }
    }
    const double elapsed = std::chrono::duration<double>(std::max(end, Clock::now()) - start).count();
    const std::size_t adds = latencies.size();
    const double median = percentile(latencies, 0.5);
    const double p99 = percentile(latencies, 0.99);
    std::printf("copies %d adds %zu seconds %.2f adds_per_s %.1f median_ms %.3f p99_ms %.3f errors %d\n", copies, adds,
                elapsed, static_cast<double>(adds) / elapsed, median, p99, errors.load());
    if (!firstError.empty())
        std::fprintf(stderr, "first error: %s\n", firstError.c_str());
    return errors == 0 ? 0 : 1;
}

int idle(const std::string& dataSource, int copies)
{
    std::vector<std::unique_ptr<Copy>> open(static_cast<std::size_t>(copies));
    std::atomic<int> failed{0};
    {
        // Opened a few at a time, as copies start on users' machines.
        std::vector<std::jthread> threads;
        std::atomic<int> next{0};
        for (int t = 0; t < 16; ++t) {
            threads.emplace_back([&] {
                for (int i = next++; i < copies; i = next++) {
                    try {
                        open[static_cast<std::size_t>(i)] = std::make_unique<Copy>(dataSource);
                    } catch (const core::Exception& error) {
                        if (failed++ == 0)
                            std::fprintf(stderr, "open failed: %s\n", error.what());
                    }
                }
            });
        }
    }
    std::printf("ready %d open %d failed\n", copies - failed.load(), failed.load());
    std::fflush(stdout);
    char buffer[64];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return failed == 0 ? 0 : 1;
}

// pgbench sends a script's statements with their values written in: each
// $n becomes its parameter as a quoted literal (the engine's parameters are
// plain digits and words, so doubling quotes is all the quoting they need).
std::string withValues(const store::postgres::Statement& statement)
{
    std::string sql = statement.sql;
    for (std::size_t n = statement.parameters.size(); n >= 1; --n) {
        std::string literal = "'";
        for (char c : statement.parameters[n - 1])
            literal += c == '\'' ? std::string("''") : std::string(1, c);
        literal += "'";
        const std::string placeholder = "$" + std::to_string(n);
        for (std::size_t at = sql.find(placeholder); at != std::string::npos; at = sql.find(placeholder, at))
            sql.replace(at, placeholder.size(), literal);
    }
    return sql;
}

int script()
{
    const std::vector<store::postgres::Statement> first = store::postgres::addFirstRoundTrip(
        {"INSERT INTO messages (username, message) VALUES ($1, $2)", {"Test", "Hello"}}, "id, username, message",
        {"30000", "60000"});
    std::printf("\\startpipeline\n");
    for (const store::postgres::Statement& statement : first)
        std::printf("%s;\n", withValues(statement).c_str());
    std::printf("\\endpipeline\n%s;\n", store::postgres::kAddCommit);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "script" && argc == 2)
        return script();
    if (!((mode == "add" && argc == 5) || (mode == "idle" && argc == 4))) {
        std::fprintf(stderr,
                     "usage: multiplayer_copies_bench add <dataSource> <copies> <seconds>\n"
                     "       multiplayer_copies_bench idle <dataSource> <copies>\n"
                     "       multiplayer_copies_bench script\n");
        return 64;
    }
    const int copies = std::stoi(argv[3]);
    allowFiles(copies);
    store::initializeEngines();
    return mode == "add" ? add(argv[2], copies, std::stod(argv[4])) : idle(argv[2], copies);
}
