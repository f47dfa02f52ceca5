#include "tests/support/test_database.h"

#include "store/connection_string.h"

#include <cstdlib>
#include <stdexcept>

namespace testing_support {

std::string TestDatabase::connectionString() const
{
    return store::ConnectionString::write(
        {{"Provider", provider()}, {"Data Source", dataSource()}, {"Persist Security Info", "False"}});
}

std::vector<std::string> availableEngines()
{
    std::vector<std::string> engines{"sqlite"};
    const char* server = std::getenv("MULTIPLAYER_TEST_POSTGRES");
    if (server != nullptr && *server != '\0')
        engines.emplace_back("postgres");
    else if (std::getenv("MULTIPLAYER_REQUIRE_POSTGRES") != nullptr)
        throw std::runtime_error("MULTIPLAYER_REQUIRE_POSTGRES is set but MULTIPLAYER_TEST_POSTGRES is not");
    return engines;
}

std::unique_ptr<TestDatabase> makeTestDatabase(const std::string& engine)
{
    if (engine == "sqlite")
        return makeSqliteTestDatabase();
    if (engine == "postgres")
        return makePostgresTestDatabase(std::getenv("MULTIPLAYER_TEST_POSTGRES"));
    throw std::runtime_error("unknown engine " + engine);
}

}  // namespace testing_support
