#include "tests/support/test_database.h"

#include <stdexcept>

namespace testing_support {

std::unique_ptr<TestDatabase> makePostgresTestDatabase(const std::string&)
{
    throw std::runtime_error("no PostgreSQL test database yet");
}

}  // namespace testing_support
