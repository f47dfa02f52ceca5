#include "bench/store_benchmarks.h"

#include "bench/process_memory.h"
#include "core/component.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "tests/support/add_message.h"

#include <algorithm>
#include <chrono>

namespace bench {

namespace {

// ADOConnection1 and ADOTable1 set up as the window's design sets them,
// connected and open.
class OpenedTable {
public:
    explicit OpenedTable(const std::string& connectionString) : m_owner(nullptr, "Form1")
    {
        auto* connection = m_owner.create<store::TADOConnection>("ADOConnection1");
        connection->ConnectionString = connectionString;
        m_table = m_owner.create<store::TADOTable>("ADOTable1");
        m_table->setConnection(connection);
        m_table->TableName = "Messages";
        connection->Open();
        m_table->Open();
    }

    store::TADOTable& table() { return *m_table; }

private:
    core::TComponent m_owner;
    store::TADOTable* m_table = nullptr;
};

// What the window does at start-up: open, then show the first message.
void openAndRead(const std::string& connectionString)
{
    OpenedTable opened(connectionString);
    benchmark::DoNotOptimize(opened.table().FieldByName("Message")->AsString());
}

// What Button1 does, on a table of its own.
class OurAdder final : public Adder {
public:
    explicit OurAdder(const std::string& connectionString) : m_opened(connectionString) {}

    void add() override { testing_support::addMessage(m_opened.table(), "Test", "Hello"); }

private:
    OpenedTable m_opened;
};

void oursOpen(benchmark::State& state, DatabaseSource* source)
{
    const std::string connection = source->reading(state.range(0)).connectionString;
    for (auto _ : state)
        openAndRead(connection);

    std::size_t base = heapInUse();
    std::size_t held;
    {
        OpenedTable opened(connection);
        benchmark::DoNotOptimize(opened.table().FieldByName("Message")->AsString());
        held = heapGrowthSince(base);
    }
    setMemoryCounters(state, held, measuredStretch([&] { openAndRead(connection); }));
}

// One side of an add on its own, with its memory figures.
void timeAdds(benchmark::State& state, std::size_t heapBase, Adder& adder)
{
    state.SetLabel(adder.label());
    for (auto _ : state)
        adder.add();

    long peak = measuredStretch([&] { adder.add(); });
    setMemoryCounters(state, heapGrowthSince(heapBase), peak);
}

void oursAdd(benchmark::State& state, DatabaseSource* source)
{
    std::size_t base = heapInUse();
    OurAdder ours(source->writing(state.range(0)).connectionString);
    timeAdds(state, base, ours);
}

void rawAdd(benchmark::State& state, DatabaseSource* source, const std::string& side)
{
    std::size_t base = heapInUse();
    std::unique_ptr<Adder> raw = source->rawAdder(side, state.range(0));
    timeAdds(state, base, *raw);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

void interleavedAdds(benchmark::State& state, DatabaseSource* source)
{
    struct Side {
        std::string name;
        std::unique_ptr<Adder> adder;
        std::vector<double> micros;
    };
    const long rows = state.range(0);
    std::vector<Side> sides;
    sides.push_back({"ours", std::make_unique<OurAdder>(source->writing(rows).connectionString), {}});
    for (const std::string& side : source->rawAddSides())
        sides.push_back({side, source->rawAdder(side, rows), {}});

    // Each round starts with the next side, so that no side always follows
    // the same one.
    std::size_t round = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < sides.size(); ++i) {
            Side& side = sides[(round + i) % sides.size()];
            auto start = std::chrono::steady_clock::now();
            side.adder->add();
            side.micros.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        ++round;
    }
    for (Side& side : sides)
        state.counters[side.name + "_us"] = median(std::move(side.micros));
}

void oursRefresh(benchmark::State& state, DatabaseSource* source)
{
    std::size_t base = heapInUse();
    OpenedTable opened(source->reading(state.range(0)).connectionString);
    for (auto _ : state)
        opened.table().Refresh();

    long peak = measuredStretch([&] { opened.table().Refresh(); });
    setMemoryCounters(state, heapGrowthSince(base), peak);
}

}  // namespace

// Kept out of line: callgrind counts this function's instructions alone.
[[gnu::noinline]] void repeatMeasured(const std::function<void()>& operation)
{
    for (int i = 0; i < kMeasuredRepeats; ++i)
        operation();
}

long measuredStretch(const std::function<void()>& operation)
{
    PeakResidentGrowth peak;
    repeatMeasured(operation);
    return peak.kib();
}

void setMemoryCounters(benchmark::State& state, std::size_t heldBytes, long peakGrowthKib)
{
    state.counters["heap_kB"] = static_cast<double>(heldBytes) / 1024.0;
    state.counters["rss_peak_kB"] = static_cast<double>(peakGrowthKib);
}

std::string benchmarkName(const DatabaseSource& source, const char* operation, const char* side)
{
    return source.engine() + "/" + operation + "/" + side;
}

void registerStoreBenchmarks(DatabaseSource& source)
{
    registerForEverySize(benchmarkName(source, "open", "ours"), oursOpen, &source);
    registerForEverySize(benchmarkName(source, "add", "ours"), oursAdd, &source);
    for (const std::string& side : source.rawAddSides())
        registerForEverySize(benchmarkName(source, "add", side.c_str()), rawAdd, &source, side);
    registerForEverySize(benchmarkName(source, "add", "interleaved"), interleavedAdds, &source);
    registerForEverySize(benchmarkName(source, "refresh", "ours"), oursRefresh, &source);
}

}  // namespace bench
