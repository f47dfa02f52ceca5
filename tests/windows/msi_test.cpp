// The MSI a site deploys, installed and removed as a site's tools do it
// (msiexec, quietly): the installed program starts and adds, and removing
// it leaves nothing behind: no files, no Start menu shortcut, no entry in
// the list of installed programs. A program for a server comes with its
// PostgreSQL module and nothing else.
#include "tests/support/child_process.h"
#include "tests/support/postgres_test_database.h"
#include "tests/windows/installer.h"
#include "tests/windows/windows_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

using namespace std::chrono_literals;

namespace windows {

namespace {

namespace fs = std::filesystem;

class Installer : public WindowsTest {};

TEST_F(Installer, AsksToBeInstalledForEveryUser)
{
    // What Windows reads to install for the machine, not the user alone.
    const testing_support::CommandResult properties =
        testing_support::runCommand({"msiinfo", "export", installer(), "Property"}, 60s);
    ASSERT_EQ(properties.exitCode, 0) << properties.output;
    EXPECT_NE(properties.output.find("ALLUSERS\t1"), std::string::npos) << properties.output;
}

TEST_F(Installer, InstallsTheProgramAndRemovesItWhole)
{
    const fs::path prefix = winePrefix();
    ASSERT_TRUE(fs::exists(installer())) << installer();
    // Nothing of an earlier run is left to mistake for this one's.
    msiexec({"/x", windowsPath(installer()), "/qn"});
    msiexec({"/x", windowsPath(installer("multiplayer-postgres")), "/qn"});
    ASSERT_FALSE(fs::exists(prefix / kInstalled));

    const testing_support::CommandResult installed = msiexec({"/i", windowsPath(installer()), "/qn"});
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    EXPECT_TRUE(fs::exists(prefix / kInstalled / "multiplayer.exe"));
    EXPECT_TRUE(shortcut(prefix)) << "no Start menu shortcut";
    EXPECT_NE(uninstallEntries().find("multiplayer"), std::string::npos) << "not in the list of installed programs";

    // The installed program opens the database it was built for and adds.
    auto db = freshDatabase("msi");
    startWindowsProgram((prefix / kInstalled / "multiplayer.exe").string());
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "the installed program showed no window";
    session->clickButton1(*form);
    EXPECT_TRUE(eventually([&] { return messages(*db).size() == 1; }));
    EXPECT_EQ(session->close(*form), 0);

    const testing_support::CommandResult removed = msiexec({"/x", windowsPath(installer()), "/qn"});
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(fs::exists(prefix / kInstalled)) << "the program's folder is left";
    EXPECT_FALSE(shortcut(prefix)) << "the shortcut is left";
    EXPECT_EQ(uninstallEntries(), "") << "still in the list of installed programs";
}

// The package of a program for a server: the module is all it needs beside
// the program (libpq and OpenSSL are inside it).
TEST_F(Installer, AProgramForAServerIsInstalledWithItsModuleAndAdds)
{
    const char* server = std::getenv("MULTIPLAYER_TEST_POSTGRES");
    if (server == nullptr || *server == '\0')
        GTEST_SKIP() << "this run has no PostgreSQL server";
    const fs::path prefix = winePrefix();
    const std::string package = installer("multiplayer-postgres");
    const testing_support::CommandResult files =
        testing_support::runCommand({"msiinfo", "export", package, "File"}, 60s);
    ASSERT_EQ(files.exitCode, 0) << files.output;
    EXPECT_NE(files.output.find("multiplayer_postgres.dll"), std::string::npos) << files.output;
    // Either package of these tests may be installed from an earlier run.
    msiexec({"/x", windowsPath(installer()), "/qn"});
    msiexec({"/x", windowsPath(package), "/qn"});
    ASSERT_FALSE(fs::exists(prefix / kInstalled));

    const testing_support::CommandResult installed = msiexec({"/i", windowsPath(package), "/qn"});
    ASSERT_EQ(installed.exitCode, 0) << installed.output;
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(prefix / kInstalled))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"multiplayer.exe", "multiplayer_postgres.dll"}));

    testing_support::PostgresTestDatabase db(server, {}, "multiplayer_windows");
    db.createMessages();
    startWindowsProgram((prefix / kInstalled / "multiplayer.exe").string());
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "the installed program showed no window";
    session->clickButton1(*form);
    EXPECT_TRUE(eventually([&] { return db.rows("Messages", {"Username", "Message"}).size() == 1; }));
    EXPECT_EQ(session->close(*form), 0);

    const testing_support::CommandResult removed = msiexec({"/x", windowsPath(package), "/qn"});
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(fs::exists(prefix / kInstalled)) << "the program's folder is left";
}

}  // namespace

}  // namespace windows
