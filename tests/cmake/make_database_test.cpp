// The build's step that gives a build on the default Data Source its
// database (cmake/make_database.cpp): a missing file is made, folder and
// all, with a Messages table the program opens and adds to; a file that is
// there, whatever it holds, is never touched; and a failure leaves no file
// that the program would then open as its database.
#include "core/component.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "tests/support/add_message.h"
#include "tests/support/child_process.h"
#include "tests/support/file_state.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace {

using testing_support::CommandResult;
using testing_support::fileState;
using testing_support::FolderState;
using testing_support::folderState;
using testing_support::TempDir;

CommandResult makeDatabase(const std::string& file, const std::string& schema = MULTIPLAYER_SQLITE_SCHEMA)
{
    return testing_support::runCommand({MULTIPLAYER_MAKE_DATABASE, file, schema}, std::chrono::seconds(30));
}

// The table as the program opens it: ADOConnection1 and ADOTable1.
class Opened {
public:
    explicit Opened(const std::string& file) : m_owner(nullptr, "Form1")
    {
        auto* connection = m_owner.create<store::TADOConnection>("ADOConnection1");
        connection->ConnectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file;
        table = m_owner.create<store::TADOTable>("ADOTable1");
        table->setConnection(connection);
        table->TableName = "Messages";
        connection->Open();
        table->Open();
    }

    store::TADOTable* table = nullptr;

private:
    core::TComponent m_owner;
};

TEST(MakeDatabase, MakesTheMissingFileAndItsFolderWithAnEmptyTableTheProgramAddsTo)
{
    TempDir dir;
    const std::string file = dir.path() + "/data/multiplayer.mdb";
    const CommandResult made = makeDatabase(file);
    ASSERT_TRUE(made.succeeded()) << made.output;
    EXPECT_NE(made.output.find(file), std::string::npos) << made.output;
    EXPECT_EQ(folderState(dir.path() + "/data").size(), 1u) << "only the database is left in its folder";

    Opened opened(file);
    EXPECT_TRUE(opened.table->IsEmpty());
    testing_support::addMessage(*opened.table, "Test", "Hello");
    opened.table->Close();
    opened.table->Open();
    EXPECT_EQ(opened.table->FieldByName("Message")->AsString(), "Hello");
}

struct ExistingFile {
    const char* name;
    std::function<void(const std::string& file)> make;
};

void PrintTo(const ExistingFile& c, std::ostream* out)
{
    *out << c.name;
}

class LeavesAlone : public ::testing::TestWithParam<ExistingFile> {};

TEST_P(LeavesAlone, AFileThatIsThere)
{
    TempDir dir;
    const std::string file = dir.path() + "/multiplayer.mdb";
    GetParam().make(file);
    const FolderState before = folderState(dir.path());
    const auto link = std::filesystem::is_symlink(file) ? std::filesystem::read_symlink(file) : "";

    const CommandResult made = makeDatabase(file);
    ASSERT_TRUE(made.succeeded()) << made.output;
    EXPECT_EQ(made.output, "");
    EXPECT_EQ(folderState(dir.path()), before);
    EXPECT_EQ(std::filesystem::is_symlink(file) ? std::filesystem::read_symlink(file) : "", link);
}

INSTANTIATE_TEST_SUITE_P(
    MakeDatabase, LeavesAlone,
    ::testing::Values(ExistingFile{"ADatabaseWithMessages",
                                   [](const std::string& file) {
                                       ASSERT_TRUE(makeDatabase(file).succeeded());
                                       Opened opened(file);
                                       testing_support::addMessage(*opened.table, "Test", "kept");
                                   }},
                      ExistingFile{"AnEmptyFile", [](const std::string& file) { std::ofstream{file}; }},
                      ExistingFile{"AFileThatIsNoDatabase",
                                   [](const std::string& file) { std::ofstream{file} << "not a database\n"; }},
                      // The program reports the missing file behind it; the build does not
                      // make a file where the link points.
                      ExistingFile{
                          "ALinkToNothing",
                          [](const std::string& file) { std::filesystem::create_symlink(file + ".gone", file); }}),
    [](const ::testing::TestParamInfo<ExistingFile>& info) { return std::string(info.param.name); });

TEST(MakeDatabase, ReportsAFolderItCannotMakeAndMakesNothing)
{
    TempDir dir;
    std::ofstream{dir.path() + "/data"} << "a file where the folder would go\n";
    const std::string file = dir.path() + "/data/multiplayer.mdb";
    const CommandResult made = makeDatabase(file);
    EXPECT_EQ(made.exitCode, 1);
    EXPECT_NE(made.output.find(file), std::string::npos) << made.output;
}

TEST(MakeDatabase, ASchemaThatFailsLeavesNoDatabaseBehind)
{
    TempDir dir;
    const std::string schema = dir.path() + "/broken.sql";
    std::ofstream{schema} << "CREATE TABLE Messages (ID INTEGER PRIMARY KEY);\nCREATE TABLE oops (;\n";
    const std::string file = dir.path() + "/data/multiplayer.mdb";
    const CommandResult made = makeDatabase(file, schema);
    EXPECT_EQ(made.exitCode, 1);
    EXPECT_NE(made.output.find("syntax error"), std::string::npos) << made.output;
    EXPECT_FALSE(fileState(file)) << "a half-made database was left where the program opens it";
    EXPECT_EQ(folderState(dir.path() + "/data"), FolderState{});
}

}  // namespace
