// A database that cannot be opened ends start-up: the "Application Error"
// box, no window, exit code 1 once the box is closed.
#include "tests/e2e/core_fixture.h"

#include <filesystem>
#include <functional>
#include <ostream>

namespace e2e {

namespace {

// One way to spoil the database, and the engine error expected from it. `prepare` is only stored
// when the cases are registered; it runs inside the test body.
struct StartupFailure {
    const char* name;
    std::function<void()> prepare;
    const char* engineSays;  // part of the message the box must show
};

// GoogleTest finds this by argument-dependent lookup, so a failing case is shown by its name
// rather than as the struct's raw bytes.
void PrintTo(const StartupFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class Startup : public ProgramTest, public testing::WithParamInterface<StartupFailure> {};

TEST_P(Startup, ShowsApplicationErrorWithoutAWindowAndEndsWithExitCodeOne)
{
    // Must come before start(), because the program meets the spoiled database while it starts.
    GetParam().prepare();
    Session& program = start(programFor("sqlite"));
    const std::optional<WindowId> box = program.waitForBox("Application Error");
    ASSERT_TRUE(box) << "no Application Error box appeared";
    // Looked up while the box is still open, so a form made behind it would be found too.
    EXPECT_TRUE(desktop.windows(program.process().pid(), "Form1", false).empty()) << "a window was made";
    EXPECT_FALSE(desktop.icons(*box).empty()) << "the box carries the application's icon";

    const std::optional<std::string> copied = program.copyBox(*box);
    ASSERT_TRUE(copied) << "Ctrl+C on the box copied nothing";
    const std::optional<CopiedBox> parts = parseCopiedBox(*copied);
    ASSERT_TRUE(parts) << *copied;
    EXPECT_EQ(parts->title, "Application Error");
    const std::optional<std::string> message = startupErrorMessage(parts->text);
    ASSERT_TRUE(message) << "not a start-up report: " << parts->text;
    // A substring match, so the report may hold other words around the engine's own.
    EXPECT_NE(message->find(GetParam().engineSays), std::string::npos) << *message;
    EXPECT_EQ(message->back(), '.');
    EXPECT_EQ(parts->buttons, "OK   ");

    // Has to precede dismissBox(), since closing the box is what lets the program end.
    EXPECT_TRUE(program.process().running()) << "the program ended before its box was closed";
    EXPECT_TRUE(program.dismissBox(*box));
    EXPECT_EQ(program.process().waitForExit(kPatience), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Startup,
    testing::Values(StartupFailure{"MissingDatabaseFile",
                                   [] {
                                       // The handle is released before the file goes; remove()
                                       // merely returns false if nothing is left at the path, so
                                       // the case holds either way.
                                       makeSqliteProgramDatabase().reset();
                                       std::filesystem::remove(sqliteProgramDatabasePath());
                                   },
                                   "unable to open database file"},
                    StartupFailure{"MissingTable",
                                   [] { testing_support::makeSqliteTestDatabaseAt(sqliteProgramDatabasePath()); },
                                   "no such table: Messages"}),
    [](const testing::TestParamInfo<StartupFailure>& info) { return std::string(info.param.name); });

// The program never makes the shared file itself: a missing one is an error
// for every copy alike.
using Start = ProgramTest;

TEST_F(Start, AMissingDatabaseFileStaysMissing)
{
    makeSqliteProgramDatabase().reset();
    std::filesystem::remove(sqliteProgramDatabasePath());
    Session& program = start(programFor("sqlite"));
    const std::optional<WindowId> box = program.waitForBox("Application Error");
    ASSERT_TRUE(box);
    EXPECT_TRUE(program.dismissBox(*box));
    EXPECT_EQ(program.process().waitForExit(kPatience), 1);
    // Checked only after the wait for the exit, so a file made at any point of the run, even while
    // shutting down, would still be there to fail the test.
    EXPECT_FALSE(std::filesystem::exists(sqliteProgramDatabasePath()));
}

}  // namespace

}  // namespace e2e
