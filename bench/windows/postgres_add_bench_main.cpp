// postgres_add_bench <conninfo>: one add as Button1 makes it (Insert, two
// FieldByName assignments, Post, through the store and the PostgreSQL
// module beside this program) beside the same statements sent by libpq
// alone (bench/engine_statements.h), both with the same libpq build, in this
// one process under the same wine, on one server. Taking turns add by add;
// prints the median time of one add of each and their ratio.
#include "bench/engine_statements.h"
#include "bench/windows/taking_turns.h"
#include "core/component.h"
#include "core/exceptions.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "store/connection_string.h"
#include "store/engines.h"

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
        store::initializeEngines();

        core::TComponent owner(nullptr, "Bench");
        auto* connection = owner.create<store::TADOConnection>("ADOConnection1");
        connection->ConnectionString =
            store::ConnectionString::write({{"Provider", store::kPostgresProvider}, {"Data Source", conninfo}});
        connection->Open();
        auto* table = owner.create<store::TADOTable>("ADOTable1");
        table->setConnection(connection);
        table->TableName = "Messages";
        table->Open();

        bench::EngineStatements statements(conninfo);

        const auto [a, b] = bench::medianAddsTakingTurns(
            [&] {
                table->Insert();
                table->FieldByName("Username")->setAsString("Test");
                table->FieldByName("Message")->setAsString("Hello");
                table->Post();
            },
            [&] { statements.add(); });
        std::printf("add\tprogram_us=%.1f\tlibpq_us=%.1f\tratio=%.3f\n", a, b, a / b);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "postgres_add_bench: %s\n", error.what());
        return 1;
    }
}
