// postgres_add_bench <conninfo>: one add as Button1 makes it (Insert, two
// FieldByName assignments, Post, through the store and the PostgreSQL
// module beside this program) beside the same statements sent by libpq
// alone (bench/engine_statements.h), both with the same libpq build, in this
// one process under the same wine, on one server. Taking turns add by add;
// prints the median time of one add of each and their ratio.
#include "bench/engine_statements.h"
#include "bench/windows/button1_add.h"
#include "bench/windows/taking_turns.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: postgres_add_bench <conninfo>\n");
        return 2;
    }
    try {
        const std::string conninfo = argv[1];
        bench::Button1Add ours(store::kPostgresProvider, conninfo);
        bench::EngineStatements statements(conninfo);

        const auto [a, b] = bench::medianAddsTakingTurns(ours, [&] { statements.add(); });
        std::printf("add\tprogram_us=%.1f\tlibpq_us=%.1f\tratio=%.3f\n", a, b, a / b);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "postgres_add_bench: %s\n", error.what());
        return 1;
    }
}
