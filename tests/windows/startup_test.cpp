// How the Windows program starts and fails to: the "Application Error" box
// (the system's message box, with the error icon and OK, owned by no
// window) and exit code 1 for a database that cannot be opened, the file
// left exactly as it was, or a program for a server without its module; a
// program for a file that never loads that module; an error in the window's
// creation reported in the application's box while the window opens; the
// show command the desktop starts it with.
#include "tests/support/damaged_files.h"
#include "tests/support/file_state.h"
#include "tests/windows/windows_fixture.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <regex>

namespace windows {

namespace {

using testing_support::fileState;
using testing_support::writeFile;

// The message of a start-up report, "Exception EOleException in module
// multiplayer.exe at <address>.\n<message>\n", the address as wide as the
// build's pointers; nothing when the text has another form.
std::optional<std::string> startupMessage(const std::string& text)
{
    const std::regex form("Exception EOleException in module multiplayer\\.exe at [0-9A-F]{" +
                          std::to_string(addressDigits()) + "}\\.\n([^]*)\n");
    std::smatch match;
    if (!std::regex_match(text, match, form))
        return std::nullopt;
    return match[1].str();
}

struct StartupFault {
    const char* name;
    std::function<void(const std::string& path)> make;  // nothing: no file at all
    const char* engineSays;
};

void PrintTo(const StartupFault& c, std::ostream* out)
{
    *out << c.name;
}

const StartupFault kStartupFaults[] = {
    {"NoFile", {}, "unable to open database file"},
    {"TextFile", [](const std::string& path) { writeFile(path, "Username,Message\nTest,Hello\n"); },
     "file is not a database"},
    {"NoMessagesTable",
     [](const std::string& path) { testing_support::makeSqliteTestDatabaseAt(path)->createTable("Other", {"X"}); },
     "no such table: Messages"},
    {"HeaderOverwritten",
     [](const std::string& path) {
         testing_support::writeMessagesDatabase(path);
         testing_support::overwrite(path, 0, "This is no header");
     },
     "file is not a database"},
};

class StartupFaults : public WindowsTest, public testing::WithParamInterface<StartupFault> {};

TEST_P(StartupFaults, EndTheProgramWithTheApplicationErrorBoxAndLeaveTheFileAlone)
{
    const std::string path = databasePath("sqlite");
    std::filesystem::remove(path);
    if (GetParam().make)
        GetParam().make(path);
    const std::optional<testing_support::FileState> before = fileState(path);

    start("sqlite");
    const std::optional<BoxReport> box = waitForBox("Application Error");
    ASSERT_TRUE(box) << "no Application Error box";
    const std::optional<std::string> message = startupMessage(box->message());
    ASSERT_TRUE(message) << "the box says: " << box->message();
    EXPECT_NE(message->find(GetParam().engineSays), std::string::npos) << *message;
    EXPECT_EQ(message->back(), '.');
    EXPECT_EQ(box->icon, "error");
    EXPECT_EQ(box->buttons(), std::vector<std::string>{"OK"});
    EXPECT_EQ(box->box["owner"], "") << "a start-up box belongs to no window";
    EXPECT_FALSE(probeWindow("Form1")) << "a window was made";

    const std::optional<WindowId> shown = session->waitForBox("Application Error");
    ASSERT_TRUE(shown) << "the box is not on the screen";
    EXPECT_TRUE(session->dismissBox(*shown));
    EXPECT_EQ(session->process().waitForExit(kPatience), 1);
    EXPECT_EQ(fileState(path), before) << "the file changed";
}

INSTANTIATE_TEST_SUITE_P(Files, StartupFaults, testing::ValuesIn(kStartupFaults),
                         [](const testing::TestParamInfo<StartupFault>& info) { return std::string(info.param.name); });

class Startup : public WindowsTest {};

// The program for a server, copied without the module that lies beside it.
TEST_F(Startup, AProgramForAServerWithoutItsModuleSaysWhatItLacks)
{
    const std::string alone = logs.path() + "/multiplayer.exe";
    std::filesystem::copy_file(program("postgres"), alone);
    startWindowsProgram(alone);
    const std::optional<BoxReport> box = waitForBox("Application Error");
    ASSERT_TRUE(box) << "no Application Error box";
    const std::optional<std::string> message = startupMessage(box->message());
    ASSERT_TRUE(message) << "the box says: " << box->message();
    EXPECT_EQ(message->rfind("Provider cannot be found. It may not be properly installed.\n", 0), 0u) << *message;
    EXPECT_NE(message->find("multiplayer_postgres.dll"), std::string::npos) << *message;
    const std::optional<WindowId> shown = session->waitForBox("Application Error");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(session->dismissBox(*shown));
    EXPECT_EQ(session->process().waitForExit(kPatience), 1);
}

// A program for an SQLite file never loads the PostgreSQL module: one that
// cannot be loaded at all, beside it, changes nothing.
TEST_F(Startup, AProgramForAFileNeverLoadsThePostgresModule)
{
    auto db = freshDatabase("sqlite");
    const std::string copy = logs.path() + "/multiplayer.exe";
    std::filesystem::copy_file(program("sqlite"), copy);
    writeFile(logs.path() + "/multiplayer_postgres.dll", "not a library");
    startWindowsProgram(copy);
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    session->clickButton1(*form);
    EXPECT_TRUE(eventually([&] { return messages(*db).size() == 1; }));
    EXPECT_FALSE(probeBox("multiplayer")) << "the program reported an error";
    EXPECT_EQ(session->close(*form), 0);
}

TEST_F(Startup, AnErrorInFormCreateIsReportedAndTheWindowOpens)
{
    auto db = testing_support::makeSqliteTestDatabaseAt(databasePath("sqlite"));
    db->createTable("Messages", {"Username"});
    start("sqlite");
    const std::optional<BoxReport> box = waitForBox("multiplayer");
    ASSERT_TRUE(box) << "no box titled with the application's title";
    EXPECT_EQ(box->message(), "ADOTable1: Field 'Message' not found.");
    EXPECT_EQ(box->icon, "error");
    const std::optional<WindowId> shown = session->waitForBox("multiplayer");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(session->dismissBox(*shown));

    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "the window did not open";
    const std::optional<WindowReport> report = waitForWindowReport();
    ASSERT_TRUE(report);
    EXPECT_EQ((*report->control("RichEdit50W"))["text"], "RichEdit1");
    EXPECT_EQ(session->close(*form), 0);
}

// The application's title is the executable's name without its extension,
// every letter after the first in lower case by the system's own rules;
// the start-up report names the executable as it is.
TEST_F(Startup, TheTitleAndTheModuleNameComeFromTheExecutablesName)
{
    auto db = testing_support::makeSqliteTestDatabaseAt(databasePath("sqlite"));
    db->createTable("Messages", {"Username"});
    const std::string renamed = logs.path() + "/\xc3\x84RGER \xc3\x9c\xc3\x9f.EXE";  // ÄRGER Üß.EXE
    std::filesystem::copy_file(program("sqlite"), renamed);
    startWindowsProgram(renamed);
    const std::optional<BoxReport> box = waitForBox("\xc3\x84rger \xc3\xbc\xc3\x9f");  // Ärger üß
    ASSERT_TRUE(box) << "no box titled with the executable's name in lower case";
    const std::optional<WindowId> shown = session->waitForBox("\xc3\x84rger \xc3\xbc\xc3\x9f");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(session->dismissBox(*shown));
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(session->close(*form), 0);

    std::filesystem::remove(databasePath("sqlite"));
    startWindowsProgram(renamed);
    const std::optional<BoxReport> failed = waitForBox("Application Error");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message().rfind("Exception EOleException in module \xc3\x84RGER \xc3\x9c\xc3\x9f.EXE at ", 0), 0u)
        << failed->message();
    const std::optional<WindowId> failedBox = session->waitForBox("Application Error");
    ASSERT_TRUE(failedBox);
    EXPECT_TRUE(session->dismissBox(*failedBox));
    EXPECT_EQ(session->process().waitForExit(kPatience), 1);
}

// The show command a desktop starts the program with (STARTUPINFO's
// wShowWindow), given here by the probe, which starts it and ends with its
// exit code. Only show-maximised and show-minimised-without-activation
// change how the window first opens; with any other, or none, it opens as
// designed: shown, neither maximised nor minimised, and active.
struct ShowCase {
    const char* name;
    const char* command;  // SW_..., or "none"
    bool zoomed, iconic, foreground;
};

// Cases print as their names in test listings.
void PrintTo(const ShowCase& c, std::ostream* out)
{
    *out << c.name;
}

class ShowCommand : public WindowsTest, public testing::WithParamInterface<ShowCase> {};

TEST_P(ShowCommand, ShowsTheWindowAsAsked)
{
    auto db = freshDatabase("sqlite");
    testing_support::ChildProcess launcher(
        wineCommand(probeProgram(), {"launch", GetParam().command, windowsPath(program("sqlite"))}),
        logs.path() + "/launcher.log");
    auto asAsked = [&](const WindowReport& report) {
        return report.window["visible"] == "1" && report.window.number("zoomed") == GetParam().zoomed &&
               report.window.number("iconic") == GetParam().iconic &&
               (report.window.number("foreground") == 1) == GetParam().foreground;
    };
    std::optional<WindowReport> report;
    EXPECT_TRUE(eventually([&] { return (report = probeWindow("Form1")) && asAsked(*report); }))
        << (report ? "visible " + report->window["visible"] + ", zoomed " + report->window["zoomed"] + ", iconic " +
                         report->window["iconic"] + ", foreground " + report->window["foreground"]
                   : "no window");
    // Not only on the way there: the window stays so.
    report = probeWindow("Form1");
    EXPECT_TRUE(report && asAsked(*report));

    // The program ends whatever it showed, so that no window of it is left
    // for the next case.
    std::vector<WindowId> forms;
    ASSERT_TRUE(eventually([&] { return (forms = desktop.windows(0, "Form1", false)).size() == 1; }));
    desktop.close(forms.front());
    EXPECT_EQ(launcher.waitForExit(kPatience), 0) << launcher.output();
}

constexpr ShowCase kAsDesigned(const char* name, const char* command)
{
    return ShowCase{name, command, false, false, true};
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, ShowCommand,
    testing::Values(kAsDesigned("None", "none"), kAsDesigned("Hide", "0"), kAsDesigned("ShowNormal", "1"),
                    kAsDesigned("ShowMinimized", "2"), ShowCase{"ShowMaximized", "3", true, false, true},
                    kAsDesigned("ShowNoActivate", "4"), kAsDesigned("Show", "5"), kAsDesigned("Minimize", "6"),
                    ShowCase{"ShowMinNoActive", "7", false, true, false}, kAsDesigned("ShowNA", "8"),
                    kAsDesigned("Restore", "9"), kAsDesigned("ShowDefault", "10"), kAsDesigned("ForceMinimize", "11")),
    [](const testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace windows
