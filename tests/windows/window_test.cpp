// The Windows program's window as the system and the desktop see it: the
// design's caption, size, controls, places, fonts and tab order, the first
// message shown as plain text whatever it holds, the empty grid.
#include "tests/windows/windows_fixture.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>

#include <ostream>
#include <utility>

namespace windows {

namespace {

struct Place {
    const char* windowClass;
    const char* text;
    int left, top, width, height;
};

// In tab order, which is the children's order for the system's dialog
// navigation.
constexpr Place kControls[] = {
    {"SysListView32", "", 240, 318, 449, 120},
    {"RichEdit50W", "first", 54, 144, 185, 89},
    {"Button", "Button1", 392, 144, 75, 25},
    {"Button", "Refresh", 392, 208, 75, 25},
};

std::string crlf(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

class Window : public WindowsTest {};

TEST_F(Window, OpensAsDesigned)
{
    auto db = freshDatabase("sqlite");
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    start("sqlite");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    const std::optional<WindowReport> report = waitForWindowReport();
    ASSERT_TRUE(report) << "the system knows no window Form1";

    EXPECT_EQ(report->window["class"], "TForm1");
    EXPECT_EQ(report->window.number("clientWidth"), 688);
    EXPECT_EQ(report->window.number("clientHeight"), 446);
    // A sizeable frame with the system menu and both boxes.
    const long long style = report->window.number("style");
    for (long long bit : {0x00C00000LL /* caption */, 0x00040000LL /* sizeable */, 0x00080000LL /* system menu */,
                          0x00020000LL /* minimise box */, 0x00010000LL /* maximise box */})
        EXPECT_EQ(style & bit, bit) << std::hex << "style 0x" << style << " lacks 0x" << bit;
    ASSERT_EQ(report->controls.size(), std::size(kControls));
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        const ProbeLine& control = report->controls[i];
        const Place& place = kControls[i];
        SCOPED_TRACE(std::string(place.windowClass) + " " + place.text);
        EXPECT_EQ(control["class"], place.windowClass);
        EXPECT_EQ(control["text"], place.text);
        EXPECT_EQ(control.number("left"), place.left);
        EXPECT_EQ(control.number("top"), place.top);
        EXPECT_EQ(control.number("width"), place.width);
        EXPECT_EQ(control.number("height"), place.height);
        EXPECT_EQ(control.number("style") & 0x00010000, 0x00010000) << "not a tab stop";
    }
    // The grid is bound to nothing: no rows, no columns.
    EXPECT_EQ(report->controls[0].number("items"), 0);
    EXPECT_EQ(report->controls[0].number("columns"), 0);
    // The first control in tab order has the focus.
    EXPECT_EQ(report->focus["class"], "SysListView32");

    // The desktop's view: the title, the client area, the icon, a taskbar entry.
    EXPECT_EQ(desktop.title(*form), "Form1");
    const e2e::Rect area = desktop.geometry(*form);
    EXPECT_EQ(area.width, 688);
    EXPECT_EQ(area.height, 446);
    // The icon is the program's own, MAINICON, at each size the desktop has.
    const std::vector<e2e::IconImage> icons = desktop.icons(*form);
    EXPECT_FALSE(icons.empty()) << "no icon";
    for (const e2e::IconImage& icon : icons) {
        SCOPED_TRACE(std::to_string(icon.width) + "x" + std::to_string(icon.height));
        EXPECT_EQ(icon.width, icon.height);
        EXPECT_TRUE(probeMainIcon(program("sqlite"), icon.width) == icon.pixels) << "not the program's MAINICON";
    }
    const std::vector<std::string> states = desktop.netWmState(*form);
    EXPECT_EQ(std::count(states.begin(), states.end(), "_NET_WM_STATE_SKIP_TASKBAR"), 0) << "no taskbar entry";
    EXPECT_EQ(session->close(*form), 0);
}

TEST_F(Window, TheControlsCarryTheDesignsFonts)
{
    auto db = freshDatabase("sqlite");
    start("sqlite");
    ASSERT_TRUE(waitForForm()) << "no Form1 window appeared";
    ASSERT_TRUE(waitForWindowReport());
    const std::vector<ProbeLine> fonts = probeFonts("Form1");
    struct Expected {
        const char* windowClass;
        const char* text;
        const char* charset;  // the text box has a font of its own: ANSI_CHARSET
    };
    for (const Expected& expected :
         {Expected{"SysListView32", "", "1"}, Expected{"SysHeader32", "", "1"}, Expected{"RichEdit50W", "", "0"},
          Expected{"Button", "Button1", "1"}, Expected{"Button", "Refresh", "1"}}) {
        SCOPED_TRACE(std::string(expected.windowClass) + " " + expected.text);
        const auto font = std::find_if(fonts.begin(), fonts.end(), [&](const ProbeLine& line) {
            return line["class"] == expected.windowClass && (*expected.text == '\0' || line["text"] == expected.text);
        });
        ASSERT_NE(font, fonts.end()) << "the probe read no font";
        EXPECT_EQ((*font)["set"], "1");
        EXPECT_EQ((*font)["face"], "Tahoma");
        EXPECT_EQ((*font)["height"], "-11");
        EXPECT_EQ((*font)["weight"], "400");
        EXPECT_EQ((*font)["italic"], "0");
        EXPECT_EQ((*font)["charset"], expected.charset);
    }
}

// The screen's density as the desktop sets it (the registry's LogPixels,
// read by each program as it starts), for one test; the design's 96 after.
class ScreenDensity {
public:
    explicit ScreenDensity(int dpi) { set(dpi); }
    ~ScreenDensity() { set(96); }
    ScreenDensity(const ScreenDensity&) = delete;
    ScreenDensity& operator=(const ScreenDensity&) = delete;

private:
    static void set(int dpi)
    {
        testing_support::runCommand(wineCommand("reg", {"add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                                                        "REG_DWORD", "/d", std::to_string(dpi), "/f"}),
                                    std::chrono::seconds(60));
    }
};

int mulDiv(int a, int b, int c)
{
    return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c);
}

// At 120 dots per inch the font grows by 120/96 and the layout by the
// font's new text height over the design's 13, as the system measures it
// in the program (the height of a line in the buttons' font, the window's).
TEST_F(Window, FollowsTheScreensDensity)
{
    auto db = freshDatabase("sqlite");
    ScreenDensity density(120);
    start("sqlite");
    ASSERT_TRUE(waitForForm()) << "no Form1 window appeared";
    const std::optional<WindowReport> report = waitForWindowReport();
    ASSERT_TRUE(report);
    const std::vector<ProbeLine> fonts = probeFonts("Form1");
    long long textHeight = -1;
    for (const auto& [windowClass, text] :
         {std::pair{"SysListView32", ""}, std::pair{"SysHeader32", ""}, std::pair{"RichEdit50W", ""},
          std::pair{"Button", "Button1"}, std::pair{"Button", "Refresh"}}) {
        SCOPED_TRACE(std::string(windowClass) + " " + text);
        const auto font = std::find_if(fonts.begin(), fonts.end(), [&](const ProbeLine& line) {
            return line["class"] == windowClass && (*text == '\0' || line["text"] == text);
        });
        ASSERT_NE(font, fonts.end()) << "the probe read no font";
        EXPECT_EQ((*font)["set"], "1");
        EXPECT_EQ((*font)["height"], "-14");  // -11 * 120 / 96
        if (std::string(text) == "Button1")
            textHeight = font->number("textHeight");
    }
    EXPECT_GT(textHeight, 13) << "the font's text height did not grow";
    EXPECT_EQ(report->window.number("clientWidth"), mulDiv(688, static_cast<int>(textHeight), 13));
    EXPECT_EQ(report->window.number("clientHeight"), mulDiv(446, static_cast<int>(textHeight), 13));
    ASSERT_EQ(report->controls.size(), std::size(kControls));
    for (std::size_t i = 0; i < std::size(kControls); ++i) {
        const ProbeLine& control = report->controls[i];
        const Place& place = kControls[i];
        SCOPED_TRACE(std::string(place.windowClass) + " " + place.text);
        EXPECT_EQ(control.number("left"), mulDiv(place.left, static_cast<int>(textHeight), 13));
        EXPECT_EQ(control.number("top"), mulDiv(place.top, static_cast<int>(textHeight), 13));
        EXPECT_EQ(control.number("width"), mulDiv(place.width, static_cast<int>(textHeight), 13));
        EXPECT_EQ(control.number("height"), mulDiv(place.height, static_cast<int>(textHeight), 13));
    }
    EXPECT_EQ(session->close(*waitForForm()), 0);
}

// What the first message holds is shown as it is: text that looks like rich
// text or markup stays text.
struct FirstMessage {
    const char* name;
    std::optional<std::string> stored;  // nothing: no row at all
    std::string shown;
};

// Cases print as their names in test listings.
void PrintTo(const FirstMessage& c, std::ostream* out)
{
    *out << c.name;
}

class ShownAsItIs : public WindowsTest, public testing::WithParamInterface<FirstMessage> {};

TEST_P(ShownAsItIs, InTheTextBox)
{
    auto db = freshDatabase("sqlite");
    if (GetParam().stored)
        db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell(*GetParam().stored)});
    start("sqlite");
    ASSERT_TRUE(waitForForm()) << "no Form1 window appeared";
    std::optional<WindowReport> report;
    ASSERT_TRUE(eventually([&] {
        report = probeWindow("Form1");
        return report && report->control("RichEdit50W") != nullptr;
    }));
    EXPECT_EQ((*report->control("RichEdit50W"))["text"], crlf(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ShownAsItIs,
    testing::Values(FirstMessage{"Plain", "Hello", "Hello"},
                    FirstMessage{"RichText", "{\\rtf1\\ansi {\\b bold} text}", "{\\rtf1\\ansi {\\b bold} text}"},
                    FirstMessage{"RichTextWithASpace", "{\\rtf1 \\b bold}", "{\\rtf1 \\b bold}"},
                    FirstMessage{"Markup", "<b>x</b>", "<b>x</b>"},
                    FirstMessage{"TwoLines", "line one\nline two", "line one\nline two"},
                    FirstMessage{"NotAscii", "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac",
                                 "Gr\xc3\xbc\xc3\x9f\x65 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac"},
                    FirstMessage{"EmptyTable", std::nullopt, ""}),
    [](const testing::TestParamInfo<FirstMessage>& info) { return std::string(info.param.name); });

// Of a first message past 4,096 bytes the window under wine shows the
// beginning and how long it is, whatever the message holds, and the window
// then answers clicks; the time until it answered is printed as a figure.
struct LongMessage {
    const char* name;
    std::size_t characters;
    std::string shown;
};

void PrintTo(const LongMessage& c, std::ostream* out)
{
    *out << c.name;
}

class LongFirstMessage : public WindowsTest, public testing::WithParamInterface<LongMessage> {};

TEST_P(LongFirstMessage, UnderWineShowsItsStartAndTheWindowAnswers)
{
    auto db = freshDatabase("sqlite");
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell(std::string(GetParam().characters, 'x'))});
    const auto began = testing_support::Clock::now();
    start("sqlite");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    const std::optional<WindowReport> report = waitForWindowReport();
    ASSERT_TRUE(report);
    std::cout << "[figures] Windows program under wine, a first message of " << GetParam().characters
              << " characters without a space: the window answered after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(testing_support::Clock::now() - began).count()
              << " ms\n";
    EXPECT_EQ((*report->control("RichEdit50W"))["text"], GetParam().shown);
    session->clickButton1(*form);
    EXPECT_TRUE(eventually([&] { return messages(*db).size() == 2; })) << "the window does not answer";
    EXPECT_EQ(session->close(*form), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, LongFirstMessage,
    testing::Values(LongMessage{"AtTheLimit", 4096, std::string(4096, 'x')},
                    LongMessage{"SixteenMebibytes", 16u << 20,
                                std::string(4096, 'x') +
                                    "\r\n[The rest of this message is not shown: it is 16,777,216 bytes long, and "
                                    "the first 4,096 are shown.]"}),
    [](const testing::TestParamInfo<LongMessage>& info) { return std::string(info.param.name); });

// The cut is wine's alone: the text box's rule (run here by the probe, which
// links it) goes by the export by which a program tells wine's ntdll.dll,
// and takes a message whole on a system without it.
TEST(TextBoxLimit, FollowsTheCheckForWine)
{
    struct Case {
        std::string library;
        const char* longest;
    };
    const Case cases[] = {
        {"ntdll.dll", "4096"},      // wine's own, under which the tests run
        {"kernel32.dll", "whole"},  // a system library without that export
        {windowsPath((std::filesystem::path(probeProgram()).parent_path() / "wine_lookalike.dll").string()), "4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        const std::optional<std::vector<ProbeLine>> lines = runProbe({"longest", c.library});
        ASSERT_TRUE(lines && lines->size() == 1) << "the probe could not load it";
        EXPECT_EQ(lines->front()["text"], c.longest);
    }
}

}  // namespace

}  // namespace windows
