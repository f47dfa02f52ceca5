// The text box in the whole program: a first message of a few short lines
// scrolls to its end, and the program then does nothing while nobody
// touches it (a box that showed and hid its scroll bar over and over used
// most of a core for as long as it ran).
#include "tests/e2e/core_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

// The processor time a process has used so far, in clock ticks.
long ticksOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stol(field);
        else if (i == 15)
            system = std::stol(field);
    }
    return user + system;
}

class TextBox : public ProgramTest {
protected:
    void SetUp() override { db = makeSqliteProgramDatabase(); }

    std::unique_ptr<testing_support::TestDatabase> db;
};

TEST_F(TextBox, AFewShortLinesScrollToTheirEndAndTheProgramStaysIdle)
{
    std::string message;
    for (int line = 1; line <= 12; ++line)
        message += (line > 1 ? "\n" : "") + std::string("line ") + std::to_string(line);
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell(message)});
    Session& program = start(programFor("sqlite"));
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";

    // Left alone, the program uses next to no processor time: the caret's
    // blinking, not a core's worth.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long before = ticksOf(program.process().pid());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long used = ticksOf(program.process().pid()) - before;
    EXPECT_LE(used, 20) << "clock ticks in 2 s while nobody touched the window";

    // Ctrl+End shows the last lines: a click on the box's top line then
    // lands on one of them.
    program.clickTextBox(*form);
    desktop.key("ctrl+End");
    desktop.click(*form, 54 + 12, 144 + 2 + 4 + 6);
    desktop.type("Y");
    const std::optional<std::string> text = program.textBoxText(*form);
    ASSERT_TRUE(text);
    const std::size_t y = text->find('Y');
    ASSERT_NE(y, std::string::npos) << *text;
    const auto lineOfY = std::count(text->begin(), text->begin() + static_cast<std::ptrdiff_t>(y), '\n');
    EXPECT_GE(lineOfY, 5) << "the box did not scroll: " << *text;
    EXPECT_EQ(program.close(*form), 0);
}

}  // namespace

}  // namespace e2e
