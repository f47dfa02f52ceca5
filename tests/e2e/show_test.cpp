// How the window shows itself: as the desktop asked (-maximized, -iconic),
// and with the application's icon.
#include "tests/e2e/core_fixture.h"
#include "tests/e2e/window_manager.h"

#include <algorithm>

namespace e2e {

namespace {

bool has(const std::vector<std::string>& states, const std::string& state)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

class Show : public ProgramTest {
protected:
    void SetUp() override
    {
        db = makeSqliteProgramDatabase();
        db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    }

    std::unique_ptr<testing_support::TestDatabase> db;
    testing_support::TempDir logs;
};

TEST_F(Show, TheWindowCarriesTheApplicationsIcon)
{
    Session& program = start(programFor("sqlite"));
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    const std::vector<IconImage> icons = desktop.icons(*form);
    ASSERT_FALSE(icons.empty()) << "no _NET_WM_ICON";
    EXPECT_TRUE(
        std::any_of(icons.begin(), icons.end(), [](const IconImage& i) { return i.width == 64 && i.height == 64; }));
    EXPECT_EQ(program.close(*form), 0);
}

// Maximised and minimised are the window manager's to carry out: these run
// under one, as every user's desktop has.
TEST_F(Show, WithoutARequestTheWindowOpensAtItsDesignedSize)
{
    WindowManager manager(desktop, logs.path() + "/wm.log");
    ASSERT_TRUE(manager.running()) << "the window manager did not start";
    Session& program = start(programFor("sqlite"));
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    EXPECT_TRUE(eventually([&] { return desktop.wmState(*form) == 1u; })) << "not in the normal state";
    const Rect area = desktop.geometry(*form);
    EXPECT_EQ(area.width, 688);
    EXPECT_EQ(area.height, 446);
    EXPECT_FALSE(has(desktop.netWmState(*form), "_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_EQ(program.close(*form), 0);
}

TEST_F(Show, MaximizedFillsTheScreen)
{
    WindowManager manager(desktop, logs.path() + "/wm.log");
    ASSERT_TRUE(manager.running()) << "the window manager did not start";
    Session& program = start(programFor("sqlite"), {"-maximized"});
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    const Rect screen = desktop.screen();
    EXPECT_TRUE(eventually([&] { return desktop.geometry(*form).width == screen.width; }));
    const Rect area = desktop.geometry(*form);
    EXPECT_EQ(area.x, 0);
    EXPECT_EQ(area.width, screen.width);
    EXPECT_EQ(area.y + area.height, screen.height) << "the window reaches the bottom of the screen";
    const std::vector<std::string> states = desktop.netWmState(*form);
    EXPECT_TRUE(has(states, "_NET_WM_STATE_MAXIMIZED_HORZ") && has(states, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_EQ(program.textBoxText(*form), "first");
    EXPECT_EQ(program.close(*form), 0);
}

TEST_F(Show, IconicStartsMinimised)
{
    WindowManager manager(desktop, logs.path() + "/wm.log");
    ASSERT_TRUE(manager.running()) << "the window manager did not start";
    Session& program = start(programFor("sqlite"), {"-iconic"});
    const std::optional<WindowId> form = program.waitForForm(false);
    ASSERT_TRUE(form) << "no Form1 window was made";
    EXPECT_TRUE(eventually([&] { return desktop.wmState(*form) == 3u; })) << "not iconic";
    EXPECT_FALSE(desktop.mapped(*form)) << "a minimised window is not on the screen";
    EXPECT_TRUE(has(desktop.netWmState(*form), "_NET_WM_STATE_HIDDEN"));
    EXPECT_EQ(program.close(*form), 0);
}

}  // namespace

}  // namespace e2e
