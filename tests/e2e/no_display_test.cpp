// Started where there is no display to show its window on, the program says
// so in one line and ends with exit code 1, as any failed start-up does,
// instead of the toolkit's abort.
#include "tests/e2e/program_database.h"
#include "tests/support/child_process.h"
#include "tests/support/eventually.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

namespace {

using testing_support::runCommand;

// A display number no X server here answers on.
std::string unusedDisplay()
{
    for (int n = 900;; ++n) {
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock"))
            return ":" + std::to_string(n);
    }
}

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> environment;  // for env(1): -u NAME or NAME=value
    std::string why;
};

TEST(NoDisplay, EndsStartUpWithOneClearLineAndExitCodeOne)
{
    const std::string display = unusedDisplay();
    const NoDisplayCase cases[] = {
        {"DisplayNotSet", {"-u", "DISPLAY"}, "DISPLAY is not set"},
        {"NoServerOnTheDisplay", {"DISPLAY=" + display}, "cannot reach DISPLAY=" + display},
    };
    for (const NoDisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv{"env", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
        argv.insert(argv.end(), c.environment.begin(), c.environment.end());
        argv.push_back(programFor("sqlite"));
        const testing_support::CommandResult result = runCommand(argv, testing_support::kPatience);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, "multiplayer: no display to show the window on (" + c.why + ")\n");
    }
}

}  // namespace

}  // namespace e2e
