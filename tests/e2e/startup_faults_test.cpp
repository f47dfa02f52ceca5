// Shared files that are damaged or not databases at all, and a share that is
// not mounted, met at start-up by the real program: each ends it with the
// "Application Error" box naming the fault, before any window, with exit
// code 1, and the file is left exactly as it was.
#include "tests/e2e/core_fixture.h"
#include "tests/support/damaged_files.h"
#include "tests/support/file_state.h"

#include <filesystem>
#include <functional>
#include <ostream>

namespace e2e {

namespace {

using testing_support::DatabaseLayout;
using testing_support::fileState;
using testing_support::FileState;
using testing_support::overwrite;
using testing_support::writeFile;
using testing_support::writeMessagesDatabase;

struct StartupFault {
    const char* name;
    std::function<void(const std::string& path)> damage;
    const char* engineSays;  // part of the message the box must show
};

// Cases print as their names in test listings.
void PrintTo(const StartupFault& c, std::ostream* out)
{
    *out << c.name;
}

const StartupFault kStartupFaults[] = {
    {"TextFile", [](const std::string& path) { writeFile(path, "Username,Message\nTest,Hello\n"); },
     "file is not a database"},
    {"EmptyFile", [](const std::string& path) { writeFile(path, ""); }, "no such table: Messages"},
    {"TruncatedDatabase",
     [](const std::string& path) {
         writeMessagesDatabase(path);
         std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
     },
     "database disk image is malformed"},
    {"HeaderOverwritten",
     [](const std::string& path) {
         writeMessagesDatabase(path);
         overwrite(path, 0, "This is no header");
     },
     "file is not a database"},
    {"TablePageOverwritten",
     [](const std::string& path) {
         DatabaseLayout layout = writeMessagesDatabase(path);
         overwrite(path, layout.pageSize * (layout.rootPage - 1),
                   std::string(static_cast<std::size_t>(layout.pageSize), '\x5a'));
     },
     "database disk image is malformed"},
};

class StartupFaults : public ProgramTest, public testing::WithParamInterface<StartupFault> {};

TEST_P(StartupFaults, EndStartUpWithTheEnginesTextAndLeaveTheFileAlone)
{
    const std::string path = sqliteProgramDatabasePath();
    makeSqliteProgramDatabase().reset();
    GetParam().damage(path);
    const std::optional<FileState> before = fileState(path);
    ASSERT_TRUE(before);

    const std::string message = startupErrorOf(start(programFor("sqlite")));
    EXPECT_NE(message.find(GetParam().engineSays), std::string::npos) << message;
    EXPECT_EQ(fileState(path), before) << "the program changed the file";
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

INSTANTIATE_TEST_SUITE_P(Files, StartupFaults, testing::ValuesIn(kStartupFaults),
                         [](const testing::TestParamInfo<StartupFault>& info) { return std::string(info.param.name); });

// A copy built for a file on a network share that this machine has not
// mounted says which share it could not find.
using UnmountedShare = ProgramTest;

TEST_F(UnmountedShare, EndsStartUpNamingTheShare)
{
    const std::string message = startupErrorOf(start(MULTIPLAYER_E2E_UNC_PROGRAM));
    EXPECT_NE(message.find(R"(The network share \\fileserver\share is not mounted)"), std::string::npos) << message;
}

}  // namespace

}  // namespace e2e
