// The program as the package installs it: started from the package's
// unpacked contents, on the database the package was built for, it shows its
// window with the first message and ends with exit code 0 when closed.
#include "tests/e2e/core_fixture.h"
#include "tests/support/postgres_test_database.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

// The files of engine modules the process has loaded, from its memory map.
std::vector<std::string> loadedModules(pid_t pid)
{
    std::vector<std::string> modules;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t path = line.find('/');
        if (path != std::string::npos && line.find("libmultiplayer_postgres", path) != std::string::npos &&
            std::find(modules.begin(), modules.end(), line.substr(path)) == modules.end())
            modules.push_back(line.substr(path));
    }
    return modules;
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

    // A server's engine comes from the package, beside the program it
    // installs, not from the build tree or another installation.
    const std::vector<std::string> modules = loadedModules(program.process().pid());
    if (GetParam() == "postgres") {
        const std::string prefix = std::filesystem::path(MULTIPLAYER_PACKAGE_PROGRAM).parent_path().parent_path();
        ASSERT_EQ(modules.size(), 1u) << testing::PrintToString(modules);
        EXPECT_EQ(modules[0].rfind(prefix + "/", 0), 0u) << modules[0] << " is not below " << prefix;
    } else {
        EXPECT_TRUE(modules.empty()) << testing::PrintToString(modules);
    }
    EXPECT_EQ(program.close(*form), 0);
}

INSTANTIATE_TEST_SUITE_P(Package, UnpackedPackage, testing::Values(std::string(MULTIPLAYER_PACKAGE_ENGINE)),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

}  // namespace e2e
