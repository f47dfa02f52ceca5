#include "bench/sqlite_benchmarks.h"

#include "bench/process_memory.h"
#include "store/connection_string.h"
#include "store/engines.h"
#include "store/sqlite/sqlite_handle.h"

#include <stdexcept>

namespace bench {

namespace {

using store::sqlite::check;
using store::sqlite::DatabaseHandle;
using store::sqlite::prepare;
using store::sqlite::StatementHandle;

BenchDatabase database(const std::filesystem::path& file)
{
    return {store::ConnectionString::write({{"Provider", store::kJetProvider}, {"Data Source", file.string()}}),
            file.string()};
}

// The connection the engine opens, without the program's checks around it.
DatabaseHandle openDatabase(const std::string& path)
{
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    DatabaseHandle db(raw);
    check(db.get(), rc);
    return db;
}

std::string pragma(sqlite3* db, const char* sql)
{
    StatementHandle statement = prepare(db, sql);
    check(db, sqlite3_step(statement.get()));
    const unsigned char* text = sqlite3_column_text(statement.get(), 0);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// The open benchmark's raw side: connect, read the first message.
DatabaseHandle openAndReadFirst(const std::string& path)
{
    DatabaseHandle db = openDatabase(path);
    StatementHandle first = prepare(db.get(), "SELECT Message FROM Messages LIMIT 1");
    check(db.get(), sqlite3_step(first.get()));
    benchmark::DoNotOptimize(sqlite3_column_text(first.get(), 0));
    return db;
}

void rawOpen(benchmark::State& state, DatabaseSource* source)
{
    const std::string path = source->reading(state.range(0)).address;
    for (auto _ : state)
        openAndReadFirst(path);

    std::size_t base = heapInUse();
    std::size_t held;
    {
        DatabaseHandle db = openAndReadFirst(path);
        held = heapGrowthSince(base);
    }
    setMemoryCounters(state, held, measuredStretch([&] { openAndReadFirst(path); }));
}

// One row written in its own transaction, durable as the engine commits by
// default, with the journal the program uses.
class SqliteInsert final : public Adder {
public:
    explicit SqliteInsert(const std::string& path) : m_db(openDatabase(path))
    {
        pragma(m_db.get(), "PRAGMA journal_mode = DELETE");
        m_label = "journal_mode=" + pragma(m_db.get(), "PRAGMA journal_mode") +
                  " synchronous=" + pragma(m_db.get(), "PRAGMA synchronous");
        m_insert = prepare(m_db.get(), "INSERT INTO Messages (Username, Message) VALUES (?1, ?2)");
    }

    void add() override
    {
        check(m_db.get(), sqlite3_bind_text(m_insert.get(), 1, "Test", -1, SQLITE_STATIC));
        check(m_db.get(), sqlite3_bind_text(m_insert.get(), 2, "Hello", -1, SQLITE_STATIC));
        int rc = sqlite3_step(m_insert.get());
        sqlite3_reset(m_insert.get());
        check(m_db.get(), rc);
    }

    std::string label() const override { return m_label; }

private:
    DatabaseHandle m_db;
    StatementHandle m_insert;
    std::string m_label;
};

void rawRefresh(benchmark::State& state, DatabaseSource* source)
{
    std::size_t base = heapInUse();
    DatabaseHandle db = openDatabase(source->reading(state.range(0)).address);
    StatementHandle first = prepare(db.get(), "SELECT ID, Username, Message FROM Messages LIMIT 1");
    auto reread = [&] {
        int rc = sqlite3_step(first.get());
        if (rc == SQLITE_ROW) {
            for (int column = 0; column < 3; ++column)
                benchmark::DoNotOptimize(sqlite3_column_text(first.get(), column));
        }
        sqlite3_reset(first.get());
        check(db.get(), rc);
    };
    for (auto _ : state)
        reread();

    long peak = measuredStretch(reread);
    setMemoryCounters(state, heapGrowthSince(base), peak);
}

}  // namespace

SqliteDatabases::SqliteDatabases(std::filesystem::path data, std::filesystem::path work)
    : m_data(std::move(data)), m_work(std::move(work))
{
    // The copies are made before any benchmark runs, fresh each run.
    std::filesystem::create_directories(m_work);
    for (long rows : kTableSizes) {
        std::filesystem::path copy = writingFile(rows);
        std::filesystem::remove(copy.string() + "-journal");
        std::filesystem::copy_file(reading(rows).address, copy, std::filesystem::copy_options::overwrite_existing);
    }
}

std::filesystem::path SqliteDatabases::writingFile(long rows) const
{
    return m_work / ("messages-" + std::to_string(rows) + ".mdb");
}

BenchDatabase SqliteDatabases::reading(long rows)
{
    std::filesystem::path file = m_data / ("messages-" + std::to_string(rows) + ".mdb");
    if (!std::filesystem::exists(file))
        throw std::runtime_error(file.string() + " is missing: build the bench_databases target");
    return database(file);
}

BenchDatabase SqliteDatabases::writing(long rows)
{
    return database(writingFile(rows));
}

std::unique_ptr<Adder> SqliteDatabases::rawAdder(const std::string& side, long rows)
{
    if (side != "raw")
        throw std::invalid_argument("no raw add " + side);
    return std::make_unique<SqliteInsert>(writing(rows).address);
}

void registerRawSqliteBenchmarks(SqliteDatabases& databases)
{
    registerForEverySize(benchmarkName(databases, "open", "raw"), rawOpen, &databases);
    registerForEverySize(benchmarkName(databases, "refresh", "raw"), rawRefresh, &databases);
}

}  // namespace bench
