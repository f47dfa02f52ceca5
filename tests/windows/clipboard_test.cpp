// What the user copies or cuts from the Windows program's text box with the
// keyboard: closing the window afterwards still ends the program with exit
// code 0, the database file is left as it was, and what was copied can be
// pasted by another program after this one has ended, as from any Windows
// program.
#include "tests/support/file_state.h"
#include "tests/windows/windows_fixture.h"

#include <ostream>

namespace windows {

namespace {

using testing_support::fileState;

struct CopyCase {
    const char* name;
    const char* key;
    bool emptiesTheBox;
};

void PrintTo(const CopyCase& c, std::ostream* out)
{
    *out << c.name;
}

class CopiedText : public WindowsTest, public testing::WithParamInterface<CopyCase> {};

TEST_P(CopiedText, OutlivesTheProgramWhichEndsCleanly)
{
    // Text of this case alone, beyond ASCII: nothing left over from another
    // test can pass for it.
    const std::string message = std::string(GetParam().name) + " me \xe2\x80\x94 Gr\xc3\xbc\xc3\x9f\x65 \xe6\x97\xa5";
    auto db = freshDatabase("sqlite");
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell(message)});
    const std::string path = databasePath("sqlite");
    const std::optional<testing_support::FileState> before = fileState(path);

    start("sqlite");
    const std::optional<WindowId> form = waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    std::optional<WindowReport> report = waitForWindowReport();
    ASSERT_TRUE(report);
    ASSERT_EQ((*report->control("RichEdit50W"))["text"], message);
    const std::optional<ProbeLine> earlier = probeClipboard();
    ASSERT_TRUE(earlier);

    session->clickTextBox(*form);
    desktop.keys({"ctrl+a", GetParam().key});
    // The program took the clipboard; nothing has asked it for the text yet.
    std::optional<ProbeLine> taken;
    ASSERT_TRUE(eventually([&] {
        taken = probeClipboard();
        return taken && taken->number("sequence") != earlier->number("sequence") && !(*taken)["owner"].empty();
    })) << "the program did not take the clipboard";
    ASSERT_TRUE(eventually([&] {
        report = probeWindow("Form1");
        return report && (*report->control("RichEdit50W"))["text"] == (GetParam().emptiesTheBox ? "" : message);
    })) << "the text box holds: "
        << (report ? (*report->control("RichEdit50W"))["text"] : "?");

    EXPECT_EQ(session->close(*form), 0) << session->output();
    EXPECT_EQ(fileState(path), before) << "the file changed";
    EXPECT_EQ(probePaste(), message) << "what was copied is gone with the program";
}

INSTANTIATE_TEST_SUITE_P(TextBox, CopiedText,
                         testing::Values(CopyCase{"Copy", "ctrl+c", false}, CopyCase{"Cut", "ctrl+x", true}),
                         [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace windows
