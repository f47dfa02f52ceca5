#include "bench/postgres_benchmarks.h"

#include "bench/engine_statements.h"
#include "bench/process_memory.h"
#include "store/connection_string.h"
#include "store/engines.h"
#include "store/postgres/postgres_handle.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace bench {

namespace {

using store::postgres::check;
using store::postgres::ConnectionHandle;
using store::postgres::ResultHandle;

ConnectionHandle connect(const std::string& uri)
{
    ConnectionHandle conn(PQconnectdb(uri.c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot reach " + uri + ": " + PQerrorMessage(conn.get()));
    return conn;
}

ResultHandle exec(PGconn* conn, const std::string& sql)
{
    ResultHandle result(PQexec(conn, sql.c_str()));
    check(conn, result.get());
    return result;
}

std::string databaseName(const char* kind, long rows)
{
    return std::string("multiplayer_bench_") + kind + "_" + std::to_string(rows);
}

// The open benchmark's raw side: connect, read the first message.
ConnectionHandle connectAndReadFirst(const std::string& uri)
{
    ConnectionHandle conn = connect(uri);
    ResultHandle first = exec(conn.get(), "SELECT message FROM messages LIMIT 1");
    if (PQntuples(first.get()) > 0)
        benchmark::DoNotOptimize(PQgetvalue(first.get(), 0, 0));
    return conn;
}

void rawOpen(benchmark::State& state, DatabaseSource* source)
{
    const std::string uri = source->reading(state.range(0)).address;
    for (auto _ : state)
        connectAndReadFirst(uri);

    std::size_t base = heapInUse();
    std::size_t held;
    {
        ConnectionHandle conn = connectAndReadFirst(uri);
        held = heapGrowthSince(base);
    }
    setMemoryCounters(state, held, measuredStretch([&] { connectAndReadFirst(uri); }));
}

// One row in a transaction of its own (the server's autocommit), committed
// as durably as the server commits by default.
class PostgresInsert final : public Adder {
public:
    explicit PostgresInsert(const std::string& uri) : m_conn(connect(uri))
    {
        ResultHandle settings =
            exec(m_conn.get(), "SELECT current_setting('synchronous_commit'), current_setting('fsync')");
        m_label = std::string("synchronous_commit=") + PQgetvalue(settings.get(), 0, 0) +
                  " fsync=" + PQgetvalue(settings.get(), 0, 1);
        ResultHandle prepared(
            PQprepare(m_conn.get(), "add", "INSERT INTO messages (username, message) VALUES ($1, $2)", 2, nullptr));
        check(m_conn.get(), prepared.get());
    }

    void add() override
    {
        ResultHandle result(PQexecPrepared(m_conn.get(), "add", 2, kValues, nullptr, nullptr, 0));
        check(m_conn.get(), result.get());
    }

    std::string label() const override { return m_label; }

private:
    static constexpr const char* kValues[] = {"Test", "Hello"};
    ConnectionHandle m_conn;
    std::string m_label;
};

// The engine's statements for an add, sent by libpq alone: beside the lone
// INSERT above, what the engine's way of adding costs on the server; beside
// ours, what the program adds to it.
class PostgresEngineStatements final : public Adder {
public:
    explicit PostgresEngineStatements(const std::string& uri) : m_statements(uri) {}

    void add() override { m_statements.add(); }

private:
    EngineStatements m_statements;
};

void rawRefresh(benchmark::State& state, DatabaseSource* source)
{
    std::size_t base = heapInUse();
    ConnectionHandle conn = connect(source->reading(state.range(0)).address);
    PGconn* c = conn.get();
    ResultHandle prepared(PQprepare(c, "first", "SELECT id, username, message FROM messages LIMIT 1", 0, nullptr));
    check(c, prepared.get());
    auto reread = [&] {
        ResultHandle result(PQexecPrepared(c, "first", 0, nullptr, nullptr, nullptr, 0));
        check(c, result.get());
        if (PQntuples(result.get()) > 0) {
            for (int column = 0; column < 3; ++column)
                benchmark::DoNotOptimize(PQgetvalue(result.get(), 0, column));
        }
    };
    for (auto _ : state)
        reread();

    long peak = measuredStretch(reread);
    setMemoryCounters(state, heapGrowthSince(base), peak);
}

}  // namespace

PostgresDatabases::PostgresDatabases(std::string server, const std::string& schemaFile) : m_server(std::move(server))
{
    // Only the server is kept: each benchmark names its own database.
    std::size_t scheme = m_server.find("://");
    std::size_t path = m_server.find_first_of("/?", scheme == std::string::npos ? 0 : scheme + 3);
    if (path != std::string::npos)
        m_server.resize(path);
    std::ifstream file(schemaFile);
    std::stringstream text;
    text << file.rdbuf();
    const std::string schema = text.str();
    if (schema.empty())
        throw std::runtime_error("cannot read " + schemaFile);

    // Every database is made afresh before any benchmark runs, so that no
    // table an earlier run added to is reused and none of the server's work
    // in making them falls into a timing.
    ConnectionHandle admin = connect(m_server + "/postgres");
    exec(admin.get(), "SET client_min_messages = warning");  // no notice for a database not there yet
    for (long rows : kTableSizes) {
        const std::string reading = databaseName("read", rows);
        exec(admin.get(), "DROP DATABASE IF EXISTS " + reading);
        exec(admin.get(), "CREATE DATABASE " + reading);
        {
            ConnectionHandle conn = connect(database(reading).address);
            exec(conn.get(), schema);
            exec(conn.get(),
                 "INSERT INTO messages (username, message) SELECT 'user ' || i, 'message ' || i "
                 "FROM generate_series(1, " +
                     std::to_string(rows) + ") AS i");
            exec(conn.get(), "VACUUM ANALYZE messages");
        }
        const std::string writing = databaseName("add", rows);
        exec(admin.get(), "DROP DATABASE IF EXISTS " + writing);
        exec(admin.get(), "CREATE DATABASE " + writing + " TEMPLATE " + reading);
    }
    // Written out now rather than by a checkpoint during the timings; only a
    // superuser may ask, and elsewhere the server does it in its own time.
    ResultHandle checkpoint(PQexec(admin.get(), "CHECKPOINT"));
}

BenchDatabase PostgresDatabases::database(const std::string& name) const
{
    std::string uri = m_server + "/" + name;
    return {store::ConnectionString::write({{"Provider", store::kPostgresProvider}, {"Data Source", uri}}), uri};
}

BenchDatabase PostgresDatabases::reading(long rows)
{
    return database(databaseName("read", rows));
}

BenchDatabase PostgresDatabases::writing(long rows)
{
    return database(databaseName("add", rows));
}

std::unique_ptr<Adder> PostgresDatabases::rawAdder(const std::string& side, long rows)
{
    if (side == "raw")
        return std::make_unique<PostgresInsert>(writing(rows).address);
    if (side == "raw-as-engine")
        return std::make_unique<PostgresEngineStatements>(writing(rows).address);
    throw std::invalid_argument("no raw add " + side);
}

void registerRawPostgresBenchmarks(PostgresDatabases& databases)
{
    registerForEverySize(benchmarkName(databases, "open", "raw"), rawOpen, &databases);
    registerForEverySize(benchmarkName(databases, "refresh", "raw"), rawRefresh, &databases);
}

}  // namespace bench
