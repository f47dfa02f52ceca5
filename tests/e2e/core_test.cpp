// What every user does with the program, on each engine: it opens with the
// first message, Button1 adds rows that other readers see, and closing the
// window ends it with exit code 0.
#include "tests/e2e/core_fixture.h"

namespace e2e {

class Program : public ProgramTest, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        if (!engineAvailable(GetParam()))
            GTEST_SKIP() << "this run has no " << GetParam() << " server";
        db = makeProgramDatabase(GetParam());
    }

    Session& start() { return ProgramTest::start(programFor(GetParam())); }
    std::vector<Row> waitForRows(std::size_t count)
    {
        return ProgramTest::waitForRows([this] { return db->messages(); }, count);
    }

    std::unique_ptr<ProgramDatabase> db;
};

TEST_P(Program, OpensWithTheFirstMessageAndClosingEndsItWithExitCodeZero)
{
    db->addMessage(Cell("a"), Cell("<b>Grüße</b> from the first row"));
    db->addMessage(Cell("b"), Cell("second"));
    Session& program = start();
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    const Rect area = desktop.geometry(*form);
    EXPECT_EQ(area.width, 688);
    EXPECT_EQ(area.height, 446);
    EXPECT_EQ(program.textBoxText(*form), "<b>Grüße</b> from the first row");
    EXPECT_EQ(program.close(*form), 0);
    EXPECT_EQ(db->messages().size(), 2u);
}

TEST_P(Program, EachClickOnButton1AddsARowThatAnotherReaderSees)
{
    db->addMessage(Cell("a"), Cell("first"));
    Session& program = start();
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    std::vector<Row> expected{{Cell("a"), Cell("first")}};
    for (int click = 1; click <= 3; ++click) {
        program.clickButton1(*form);
        expected.push_back({Cell("Test"), Cell("Hello")});
        EXPECT_EQ(waitForRows(expected.size()), expected) << "after click " << click;
    }
    EXPECT_EQ(program.textBoxText(*form), "first");  // the window does not change
    EXPECT_EQ(program.close(*form), 0);
    EXPECT_EQ(db->messages(), expected);
}

TEST_P(Program, OpensEmptyOnAnEmptyTableAndTheFirstClickWritesTheFirstRow)
{
    Session& program = start();
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    // An empty box copies nothing: type a mark after the (empty) text to see it.
    program.clickTextBox(*form);
    desktop.key("ctrl+End");
    desktop.type("|");
    EXPECT_EQ(program.textBoxText(*form), "|");
    program.clickButton1(*form);
    EXPECT_EQ(waitForRows(1), (std::vector<Row>{{Cell("Test"), Cell("Hello")}}));
    EXPECT_EQ(program.close(*form), 0);
}

}  // namespace e2e

namespace e2e {

// Each test program runs these on the one engine it was built for.
INSTANTIATE_TEST_SUITE_P(On, Program, testing::Values(std::string(MULTIPLAYER_E2E_ENGINE)),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace e2e
