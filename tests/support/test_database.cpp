/*
 * Reads environment variables to decide which engines a test run can use, and builds a database
 * for a chosen engine. The lists start with sqlite and add the server engines after it;
 * makeTestDatabase takes a name from them and reads the same variables again for the addresses.
 */
#include "tests/support/test_database.h"

#include <cstdlib>
#include <stdexcept>

namespace testing_support {

std::string TestDatabase::connectionString() const
{
    return "Provider=" + provider() + ";Data Source=\"" + dataSource() + "\";Persist Security Info=False";
}

std::string TestDatabase::quote(const std::string& identifier)
{
    // A quote inside the name is doubled: a"b becomes "a""b".
    std::string quoted = "\"";
    for (char c : identifier) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::vector<std::string> availableEngines()
{
    std::vector<std::string> engines{"sqlite"};
    const char* server = std::getenv("MULTIPLAYER_TEST_POSTGRES");
    // A variable set to an empty string counts as no server.
    if (server != nullptr && *server != '\0')
        engines.emplace_back("postgres");
    else if (std::getenv("MULTIPLAYER_REQUIRE_POSTGRES") != nullptr)
        throw std::runtime_error("MULTIPLAYER_REQUIRE_POSTGRES is set but MULTIPLAYER_TEST_POSTGRES is not");
    return engines;
}

std::vector<std::string> availableEnginesAndPooler()
{
    std::vector<std::string> engines = availableEngines();
    const char* pooler = std::getenv("MULTIPLAYER_TEST_POSTGRES_POOLED");
    // The last engine is postgres only when a server was given, so a pooler on its own adds
    // nothing.
    if (engines.back() == "postgres" && pooler != nullptr && *pooler != '\0')
        engines.emplace_back("postgres_pooled");
    return engines;
}

std::unique_ptr<TestDatabase> makeTestDatabase(const std::string& engine, const std::string& encoding)
{
    // Asking for sqlite with an encoding falls through to the error at the end.
    if (engine == "sqlite" && encoding.empty())
        return makeSqliteTestDatabase();
    if (engine == "postgres")
        return makePostgresTestDatabase(std::getenv("MULTIPLAYER_TEST_POSTGRES"), {}, encoding);
    if (engine == "postgres_pooled") {
        return makePostgresTestDatabase(std::getenv("MULTIPLAYER_TEST_POSTGRES"),
                                        std::getenv("MULTIPLAYER_TEST_POSTGRES_POOLED"), encoding);
    }
    throw std::runtime_error("no database of engine " + engine + (encoding.empty() ? "" : " in " + encoding));
}

}  // namespace testing_support
