// The store benchmarks: every operation on every table size, on SQLite and,
// when MULTIPLAYER_BENCH_POSTGRES names a server (postgresql://user@host:port),
// on PostgreSQL, each beside the engine's own client. Takes Google
// Benchmark's usual options; --measured-repeats prints kMeasuredRepeats,
// which scripts/bench divides a count over the measured stretch by.
#include "bench/postgres_benchmarks.h"
#include "bench/ratio_reporter.h"
#include "bench/sqlite_benchmarks.h"
#include "bench/store_benchmarks.h"
#include "store/engines.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--measured-repeats") {
        std::printf("%d\n", bench::kMeasuredRepeats);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    store::initializeEngines();

    bench::SqliteDatabases sqlite(MULTIPLAYER_BENCH_DATA, MULTIPLAYER_BENCH_WORK);
    bench::registerStoreBenchmarks(sqlite);
    bench::registerRawSqliteBenchmarks(sqlite);

    std::unique_ptr<bench::PostgresDatabases> postgres;
    const char* server = std::getenv("MULTIPLAYER_BENCH_POSTGRES");
    if (server != nullptr && *server != '\0') {
        postgres = std::make_unique<bench::PostgresDatabases>(server, MULTIPLAYER_POSTGRES_SCHEMA);
        bench::registerStoreBenchmarks(*postgres);
        bench::registerRawPostgresBenchmarks(*postgres);
    }

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
