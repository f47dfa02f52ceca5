// The SQLite engine's benchmark databases and its own client's side of each
// operation.
#pragma once

#include "bench/store_benchmarks.h"

#include <filesystem>

namespace bench {

// The message files the build made, one per table size; the add benchmarks
// write to copies of them, made in `work` when this is made.
class SqliteDatabases final : public DatabaseSource {
public:
    SqliteDatabases(std::filesystem::path data, std::filesystem::path work);

    std::string engine() const override { return "sqlite"; }
    BenchDatabase reading(long rows) override;
    BenchDatabase writing(long rows) override;
    std::vector<std::string> rawAddSides() const override { return {"raw"}; }
    std::unique_ptr<Adder> rawAdder(const std::string& side, long rows) override;

private:
    std::filesystem::path writingFile(long rows) const;

    std::filesystem::path m_data;
    std::filesystem::path m_work;
};

// Registers "sqlite/<operation>/raw/<rows>" for open and Refresh (an add's
// raw side is registered with ours).
void registerRawSqliteBenchmarks(SqliteDatabases& databases);

}  // namespace bench
