// The Data Source reaches the program as the build was given it: a copy
// built for a file whose name ends with a tab opens and writes that file,
// not the one of the name without it.
#include "tests/e2e/core_fixture.h"

#include <filesystem>

namespace e2e {

class DataSource : public ProgramTest {};

TEST_F(DataSource, ATabAtItsEndIsPartOfTheFileName)
{
    const std::string path = std::string(MULTIPLAYER_E2E_TABBED_FOLDER) + "/multiplayer.mdb\t";
    const std::string withoutTheTab = path.substr(0, path.size() - 1);
    std::filesystem::remove(withoutTheTab);
    const auto db = testing_support::makeSqliteTestDatabaseAt(path);
    db->createMessages();
    const std::vector<std::string> columns{"Username", "Message"};
    db->insertRow("Messages", columns, {Cell("a"), Cell("in the file whose name ends with a tab")});

    Session& program = start(MULTIPLAYER_E2E_TABBED_PROGRAM);
    const std::optional<WindowId> form = program.waitForForm();
    ASSERT_TRUE(form) << "no Form1 window appeared";
    EXPECT_EQ(program.textBoxText(*form), "in the file whose name ends with a tab");
    program.clickButton1(*form);
    const std::vector<Row> expected{{Cell("a"), Cell("in the file whose name ends with a tab")},
                                    {Cell("Test"), Cell("Hello")}};
    EXPECT_EQ(waitForRows([&] { return db->rows("Messages", columns); }, 2), expected);
    EXPECT_EQ(program.close(*form), 0);
    EXPECT_FALSE(std::filesystem::exists(withoutTheTab));
}

}  // namespace e2e
