// Clicks and keys on the Windows program, as a user gives them: Button1
// adds a row that SQLite on Linux reads from the same file, Refresh adds
// none, and Tab, Shift+Tab, Space and Enter work through the system's
// dialog navigation in the design's tab order.
#include "tests/windows/windows_fixture.h"

#include <ostream>

namespace windows {

namespace {

const Row kAdded{Cell("Test"), Cell("Hello")};

class Clicks : public WindowsTest {};

TEST_F(Clicks, Button1AddsARowAndRefreshAddsNone)
{
    auto db = freshDatabase("sqlite");
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    start("sqlite");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";

    session->clickButton1(*form);
    ASSERT_TRUE(eventually([&] { return messages(*db).size() == 2; }));
    session->clickButton1(*form);
    ASSERT_TRUE(eventually([&] { return messages(*db).size() == 3; }));
    session->clickRefresh(*form);
    // Refresh writes nothing; a row it wrote would show by the time a
    // later click's row does.
    session->clickButton1(*form);
    ASSERT_TRUE(eventually([&] { return messages(*db).size() >= 4; }));
    EXPECT_EQ(messages(*db), (std::vector<Row>{{Cell("a"), Cell("first")}, kAdded, kAdded, kAdded}));

    // Nothing on the window changed.
    const std::optional<WindowReport> report = probeWindow("Form1");
    ASSERT_TRUE(report);
    EXPECT_EQ((*report->control("RichEdit50W"))["text"], "first");
    EXPECT_EQ(session->close(*form), 0);
}

// Keys pressed from the start, with the focus on the first control in tab
// order (the grid): where the focus is then, and how many rows were added.
struct KeyCase {
    const char* name;
    std::vector<std::string> keys;
    const char* focusClass;
    const char* focusText;  // of the focused control, for the buttons
    std::size_t rowsAdded;
};

// Cases print as their names in test listings.
void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class Keys : public WindowsTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(Keys, MoveTheFocusAndPressButtons)
{
    auto db = freshDatabase("sqlite");
    start("sqlite");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    std::optional<WindowReport> report;
    ASSERT_TRUE(eventually([&] {
        report = probeWindow("Form1");
        return report && report->window["foreground"] == "1" && report->focus["class"] == "SysListView32";
    })) << "the window did not come up with the focus on the grid";

    desktop.keys(GetParam().keys);
    if (GetParam().rowsAdded > 0) {
        EXPECT_TRUE(eventually([&] { return messages(*db).size() == GetParam().rowsAdded; }));
    }
    ASSERT_TRUE(eventually([&] {
        report = probeWindow("Form1");
        return report && report->focus["class"] == GetParam().focusClass &&
               (*GetParam().focusText == '\0' || report->focus["text"] == GetParam().focusText);
    })) << "the focus is on "
        << (report ? report->focus["class"] + " " + report->focus["text"] : "nothing");
    // A key that should add nothing added nothing by the time a click adds.
    session->clickButton1(*form);
    EXPECT_TRUE(eventually([&] { return messages(*db).size() == GetParam().rowsAdded + 1; }));
    EXPECT_EQ(messages(*db).size(), GetParam().rowsAdded + 1);
}

INSTANTIATE_TEST_SUITE_P(
    TabOrder, Keys,
    testing::Values(KeyCase{"TabToTheTextBox", {"Tab"}, "RichEdit50W", "", 0},
                    KeyCase{"TabTwiceToButton1", {"Tab", "Tab"}, "Button", "Button1", 0},
                    KeyCase{"TabThriceToRefresh", {"Tab", "Tab", "Tab"}, "Button", "Refresh", 0},
                    KeyCase{"TabGoesRoundToTheGrid", {"Tab", "Tab", "Tab", "Tab"}, "SysListView32", "", 0},
                    KeyCase{"ShiftTabGoesBackToRefresh", {"shift+Tab"}, "Button", "Refresh", 0},
                    KeyCase{"ShiftTabTwiceToButton1", {"shift+Tab", "shift+Tab"}, "Button", "Button1", 0},
                    KeyCase{"SpacePressesButton1", {"Tab", "Tab", "space"}, "Button", "Button1", 1},
                    KeyCase{"EnterPressesButton1", {"Tab", "Tab", "Return"}, "Button", "Button1", 1},
                    KeyCase{"EnterTwicePressesItTwice", {"Tab", "Tab", "Return", "Return"}, "Button", "Button1", 2},
                    KeyCase{"EnterOnRefreshAddsNothing", {"shift+Tab", "Return"}, "Button", "Refresh", 0},
                    KeyCase{"EnterInTheGridAddsNothing", {"Return"}, "SysListView32", "", 0},
                    KeyCase{"EnterInTheTextBoxStaysThere", {"Tab", "Return"}, "RichEdit50W", "", 0}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace windows
