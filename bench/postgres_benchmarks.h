// The PostgreSQL engine's benchmark databases, on a server the run started,
// and libpq's side of each operation.
#pragma once

#include "bench/store_benchmarks.h"

namespace bench {

// One database per table size on the server, filled once per run in one
// statement; the add benchmarks write to copies made from them.
class PostgresDatabases final : public DatabaseSource {
public:
    // `server`: postgresql://user@host:port; a database named there is
    // ignored. Makes every database, from the schema in `schemaFile`.
    PostgresDatabases(std::string server, const std::string& schemaFile);

    std::string engine() const override { return "postgres"; }
    BenchDatabase reading(long rows) override;
    BenchDatabase writing(long rows) override;
    // "raw": a lone INSERT; "raw-as-engine": the engine's statements for an
    // add, sent by libpq alone.
    std::vector<std::string> rawAddSides() const override { return {"raw", "raw-as-engine"}; }
    std::unique_ptr<Adder> rawAdder(const std::string& side, long rows) override;

private:
    BenchDatabase database(const std::string& name) const;

    std::string m_server;
};

// Registers "postgres/<operation>/raw/<rows>" for open and Refresh (an add's
// raw sides are registered with ours).
void registerRawPostgresBenchmarks(PostgresDatabases& databases);

}  // namespace bench
