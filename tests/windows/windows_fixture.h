// A test of the Windows program under wine: the real multiplayer.exe, built
// for a database of the test's own, started in the run's wine prefix on the
// test run's X server under a window manager, driven with real input and
// read through the system's window API (probe.h) and the X server.
#pragma once

#include "tests/e2e/desktop.h"
#include "tests/e2e/session.h"
#include "tests/e2e/window_manager.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"
#include "tests/windows/probe.h"
#include "tests/windows/wine.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace windows {

using e2e::WindowId;
using testing_support::Cell;
using testing_support::eventually;
using testing_support::kPatience;
using testing_support::Row;

class WindowsTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The database of a test program ("sqlite", "copies", ...), made anew
    // with the message table.
    std::unique_ptr<testing_support::TestDatabase> freshDatabase(const std::string& program);
    std::string databasePath(const std::string& program) const;

    // Starts a test program under wine; any other Windows program.
    e2e::Session& start(const std::string& program);
    e2e::Session& startWindowsProgram(const std::string& path);
    // Its window once it is on the screen, and the window as the system
    // describes it once the first message is in it.
    std::optional<WindowId> waitForForm();
    std::optional<WindowReport> waitForWindowReport(const std::string& title = "Form1");
    // A message box titled `title` of this program, once the system shows it.
    std::optional<BoxReport> waitForBox(const std::string& title);

    // Every row's (Username, Message) as SQLite on Linux reads the file.
    static std::vector<Row> messages(testing_support::TestDatabase& db);

    e2e::Desktop desktop;
    testing_support::TempDir logs;
    std::unique_ptr<e2e::WindowManager> windowManager;
    std::unique_ptr<e2e::Session> session;
};

}  // namespace windows
