// Clicks on the SQLite copy: clicks that fail (the error box, its text, how
// the program goes on), Refresh, and text typed into the box.
#include "tests/e2e/core_fixture.h"

#include <filesystem>

namespace e2e {

namespace {

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

class ProgramClicks : public ProgramTest {
protected:
    void SetUp() override
    {
        db = makeSqliteProgramDatabase();
        db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    }

    std::vector<Row> rows() { return db->rows("Messages", {"Username", "Message"}); }
    std::vector<Row> waitForRows(std::size_t count)
    {
        return ProgramTest::waitForRows([this] { return rows(); }, count);
    }

    // Clicks Button1 and expects the error box: returns its copied parts and
    // closes it with OK.
    std::optional<CopiedBox> failingClick(WindowId form)
    {
        session->clickButton1(form);
        const std::optional<WindowId> box = session->waitForBox(kAppTitle);
        if (!box) {
            ADD_FAILURE() << "no error box appeared";
            return std::nullopt;
        }
        EXPECT_EQ(desktop.transientFor(*box), form) << "the box belongs to the window";
        const std::optional<std::string> copied = session->copyBox(*box);
        EXPECT_TRUE(copied) << "Ctrl+C on the box copied nothing";
        EXPECT_TRUE(session->process().running()) << "the program must still run while its box is up";
        std::optional<CopiedBox> parts = copied ? parseCopiedBox(*copied) : std::nullopt;
        EXPECT_TRUE(!copied || parts) << "not a copied box: " << *copied;
        EXPECT_TRUE(session->dismissBox(*box)) << "OK did not close the box";
        return parts;
    }

    std::unique_ptr<testing_support::TestDatabase> db;
};

TEST_F(ProgramClicks, ALostColumnShowsTheEnginesMessageAndTheNextClickWorksOnceItIsBack)
{
    Session& program = start(programFor("sqlite"));
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    db->exec("ALTER TABLE Messages DROP COLUMN Username");

    const std::optional<CopiedBox> box = failingClick(*form);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, kAppTitle);
    EXPECT_TRUE(contains(box->text, "no column named Username")) << box->text;
    EXPECT_EQ(box->text.back(), '.');
    EXPECT_EQ(box->buttons, "OK   ");
    EXPECT_TRUE(desktop.mapped(*form)) << "the window stays open";

    db->exec("ALTER TABLE Messages ADD COLUMN Username TEXT");
    program.clickButton1(*form);
    // The record left pending by the failed click is written first, then the
    // new one. (The first row lost its user name with the column.)
    EXPECT_EQ(waitForRows(3),
              (std::vector<Row>{
                  {std::nullopt, Cell("first")}, {Cell("Test"), Cell("Hello")}, {Cell("Test"), Cell("Hello")}}));
    EXPECT_EQ(program.close(*form), 0);
}

TEST_F(ProgramClicks, AnotherCopysLockShowsTheEnginesMessageAndTheNextClickWorksOnceItIsGone)
{
    Session& program = start(programFor("sqlite"));
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    auto lock = db->holdWriteLock("Messages");

    const std::optional<CopiedBox> box = failingClick(*form);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, kAppTitle);
    EXPECT_TRUE(contains(box->text, "database is locked")) << box->text;

    lock.reset();
    program.clickButton1(*form);
    EXPECT_EQ(
        waitForRows(3),
        (std::vector<Row>{{Cell("a"), Cell("first")}, {Cell("Test"), Cell("Hello")}, {Cell("Test"), Cell("Hello")}}));
    EXPECT_EQ(program.close(*form), 0);
}

TEST_F(ProgramClicks, ClosingWithAPendingRecordEndsWithZeroAndWritesNothing)
{
    Session& program = start(programFor("sqlite"));
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    auto lock = db->holdWriteLock("Messages");
    ASSERT_TRUE(failingClick(*form));
    lock.reset();

    EXPECT_EQ(program.close(*form), 0);
    EXPECT_EQ(rows(), (std::vector<Row>{{Cell("a"), Cell("first")}}));
}

TEST_F(ProgramClicks, RefreshLeavesTheWindowAsItIsAfterAnotherCopyChangedTheRow)
{
    Session& program = start(programFor("sqlite"));
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    db->exec("UPDATE Messages SET Message = 'changed by another copy'");
    program.clickRefresh(*form);
    EXPECT_EQ(program.textBoxText(*form), "first");
    EXPECT_TRUE(desktop.windows(program.process().pid(), kAppTitle).empty()) << "Refresh raised an error";
    EXPECT_EQ(program.close(*form), 0);
}

TEST_F(ProgramClicks, TextTypedIntoTheBoxIsNeverStored)
{
    Session& program = start(programFor("sqlite"));
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    program.clickTextBox(*form);
    desktop.key("ctrl+a");
    desktop.type("typed by a user");
    EXPECT_EQ(program.textBoxText(*form), "typed by a user");
    program.clickButton1(*form);
    program.clickRefresh(*form);
    EXPECT_EQ(waitForRows(2), (std::vector<Row>{{Cell("a"), Cell("first")}, {Cell("Test"), Cell("Hello")}}));
    EXPECT_EQ(program.close(*form), 0);
    EXPECT_EQ(rows(), (std::vector<Row>{{Cell("a"), Cell("first")}, {Cell("Test"), Cell("Hello")}}));
}

// Real key presses, from the text box the user clicked into: Tab leaves the
// box, Space and Return press the focused button, Shift+Tab goes back.
TEST_F(ProgramClicks, TheButtonsAreReachedAndPressedWithTheKeyboardFromTheTextBox)
{
    Session& program = start(programFor("sqlite"));
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    program.clickTextBox(*form);
    desktop.keys({"Tab", "space"});
    EXPECT_EQ(waitForRows(2), (std::vector<Row>{{Cell("a"), Cell("first")}, {Cell("Test"), Cell("Hello")}}));
    desktop.keys({"Tab", "shift+Tab", "Return"});  // to Refresh and back to Button1
    EXPECT_EQ(
        waitForRows(3),
        (std::vector<Row>{{Cell("a"), Cell("first")}, {Cell("Test"), Cell("Hello")}, {Cell("Test"), Cell("Hello")}}));
    desktop.key("shift+Tab");
    desktop.key("ctrl+a");
    desktop.type("typed after Tab");
    EXPECT_EQ(program.textBoxText(*form), "typed after Tab");
    EXPECT_EQ(program.close(*form), 0);
    EXPECT_EQ(rows().size(), 3u);
}

}  // namespace e2e
