// The store's operations as the window performs them (open, one add,
// Refresh), on tables of every benchmarked size, with their memory figures.
// Each engine registers these beside its own client doing the least work
// that gives the same result.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The table sizes every operation runs on.
inline constexpr std::array<long, 3> kTableSizes{0, 1000, 1000000};

// One benchmark database: how the program names it, and how the engine's own
// client reaches it.
struct BenchDatabase {
    std::string connectionString;
    std::string address;  // a file path or a server URI
};

// One way of adding a row, connected and ready to add again and again.
class Adder {
public:
    virtual ~Adder() = default;
    virtual void add() = 0;
    // What the benchmark's report should say about it (its durability, say).
    virtual std::string label() const { return {}; }
};

// Where an engine's benchmark databases come from, one per table size, and
// the engine's own client's ways of adding a row.
class DatabaseSource {
public:
    virtual ~DatabaseSource() = default;
    virtual std::string engine() const = 0;
    // A database of `rows` messages that nothing writes to.
    virtual BenchDatabase reading(long rows) = 0;
    // A database that starts with `rows` messages and that only the add
    // benchmarks write to, so the others keep their sizes.
    virtual BenchDatabase writing(long rows) = 0;
    // The raw sides of an add ("raw": the least work), and the one of a name,
    // on writing(rows).
    virtual std::vector<std::string> rawAddSides() const = 0;
    virtual std::unique_ptr<Adder> rawAdder(const std::string& side, long rows) = 0;
};

// Registers, for each size, "<engine>/<operation>/ours/<rows>" for each
// operation, "<engine>/add/<side>/<rows>" for each raw side of an add, and
// "<engine>/add/interleaved/<rows>": ours and every raw side adding in turn,
// one row each, whose counters "<side>_us" are each side's median add. The
// disk's time to sync drifts by milliseconds from one moment to the next;
// taking turns row by row, every side meets the same moments.
void registerStoreBenchmarks(DatabaseSource& source);

// How many more times each benchmark runs its operation after the timed runs.
inline constexpr int kMeasuredRepeats = 20;

// Runs the operation kMeasuredRepeats times and returns how far the resident
// set peaked above where it stood (KiB).
long measuredStretch(const std::function<void()>& operation);

// The repeats themselves. Under callgrind only they are counted
// (--toggle-collect='bench::repeatMeasured*'), so the instruction count over
// kMeasuredRepeats is one operation's, the same in every run.
void repeatMeasured(const std::function<void()>& operation);

// Sets the memory counters every benchmark reports: the heap still held
// while the operation's result is in use (counted from before the
// connection opened), and the measured stretch's peak growth.
void setMemoryCounters(benchmark::State& state, std::size_t heldBytes, long peakGrowthKib);

// The name of one benchmark: "<engine>/<operation>/<side>".
std::string benchmarkName(const DatabaseSource& source, const char* operation, const char* side);

// Registers function(state, arguments...) for every table size, the size in
// state.range(0), timed by the wall clock (an add waits for the disk, which
// CPU time would not show).
template <class Function, class... Arguments>
void registerForEverySize(const std::string& name, Function function, Arguments... arguments)
{
    auto* registered = benchmark::RegisterBenchmark(name.c_str(), function, arguments...);
    for (long rows : kTableSizes)
        registered->Arg(rows);
    registered->UseRealTime()->Unit(benchmark::kMicrosecond);
}

}  // namespace bench
