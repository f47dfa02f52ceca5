/*
 * Gives each test a window manager, a database file made anew and a program run under wine, and
 * reads the results back by polling. SetUp starts the window manager before a test can start a
 * program. The start calls fill the shared session, which waitForForm dereferences, so a program
 * must be started first.
 */
#include "tests/windows/windows_fixture.h"

#include <iostream>

namespace windows {

namespace {

// Every program the tests start runs in the run's prefix.
class WineEnvironment final : public testing::Environment {
public:
    void SetUp() override { useWine(); }
};

}  // namespace

// Registered during static initialisation, so the wine variables are set before the first test's
// SetUp; GoogleTest owns and deletes the object.
testing::Environment* const kWineEnvironment = testing::AddGlobalTestEnvironment(new WineEnvironment);

void WindowsTest::SetUp()
{
    windowManager = std::make_unique<e2e::WindowManager>(desktop, logs.path() + "/wm.log");
    ASSERT_TRUE(windowManager->running()) << "the window manager did not start";
}

void WindowsTest::TearDown()
{
    if (HasFailure() && session)
        std::cout << "--- what the program wrote:\n" << session->output() << "---" << std::endl;
    session.reset();  // the program ends before its database goes
    windowManager.reset();
}

std::string WindowsTest::databasePath(const std::string& program) const
{
    return dataFolder(program) + "/multiplayer.mdb";
}

std::unique_ptr<testing_support::TestDatabase> WindowsTest::freshDatabase(const std::string& program)
{
    auto db = testing_support::makeSqliteTestDatabaseAt(databasePath(program));
    db->createMessages();
    return db;
}

e2e::Session& WindowsTest::start(const std::string& name)
{
    return startWindowsProgram(program(name));
}

// The returned reference lasts until the next start or TearDown, because both replace or reset
// session.
e2e::Session& WindowsTest::startWindowsProgram(const std::string& path)
{
    const std::vector<std::string> command = wineCommand(path);
    session = std::make_unique<e2e::Session>(desktop, command.front(),
                                             std::vector<std::string>(command.begin() + 1, command.end()));
    return *session;
}

std::optional<WindowId> WindowsTest::waitForForm()
{
    return session->waitForForm();
}

std::optional<WindowReport> WindowsTest::waitForWindowReport(const std::string& title)
{
    std::optional<WindowReport> report;
    // Stops at the first probe that finds the window visible; on timeout the last probe's result
    // is returned, which may be empty or describe a window still hidden.
    eventually([&] { return (report = probeWindow(title)) && report->window["visible"] == "1"; });
    return report;
}

std::optional<BoxReport> WindowsTest::waitForBox(const std::string& title)
{
    std::optional<BoxReport> report;
    eventually([&] { return (report = probeBox(title)).has_value(); });
    return report;
}

std::vector<Row> WindowsTest::messages(testing_support::TestDatabase& db)
{
    return db.rows("Messages", {"Username", "Message"});
}

}  // namespace windows
