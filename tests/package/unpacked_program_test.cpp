// The program as the package installs it: started from the package's
// unpacked contents, on the database the package was built for, it shows its
// window with the first message and ends with exit code 0 when closed.
#include "tests/e2e/core_fixture.h"
#include "tests/support/postgres_test_database.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace e2e {

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The database the package was built for, made anew with the shipped table
// and one message in it.
std::unique_ptr<testing_support::TestDatabase> makePackageDatabase(const std::string& engine)
{
    std::unique_ptr<testing_support::TestDatabase> db;
    if (engine == "sqlite") {
        db = testing_support::makeSqliteTestDatabaseAt(MULTIPLAYER_PACKAGE_SQLITE_DATABASE);
        db->exec(readFile(MULTIPLAYER_SQLITE_SCHEMA));
    } else {
        db = std::make_unique<testing_support::PostgresTestDatabase>(
            std::getenv("MULTIPLAYER_TEST_POSTGRES"), std::string(), MULTIPLAYER_PACKAGE_POSTGRES_DATABASE);
        db->exec(readFile(MULTIPLAYER_POSTGRES_SCHEMA));
    }
    db->exec("INSERT INTO Messages (Username, Message) VALUES ('alice', 'Lunch at noon?')");
    return db;
}

// The engine is the parameter, so that each package's case has a name of its own.
class UnpackedPackage : public ProgramTest, public testing::WithParamInterface<std::string> {};

TEST_P(UnpackedPackage, ShowsTheFirstMessageAndEndsWithExitCodeZeroWhenClosed)
{
    if (!engineAvailable(GetParam()))
        GTEST_SKIP() << "this run has no " << GetParam() << " server";
    const std::unique_ptr<testing_support::TestDatabase> db = makePackageDatabase(GetParam());

    Session& program = start(MULTIPLAYER_PACKAGE_PROGRAM);
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    EXPECT_EQ(program.textBoxText(*form), "Lunch at noon?");
    EXPECT_EQ(program.close(*form), 0);
}

INSTANTIATE_TEST_SUITE_P(Package, UnpackedPackage, testing::Values(std::string(MULTIPLAYER_PACKAGE_ENGINE)),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

}  // namespace e2e
