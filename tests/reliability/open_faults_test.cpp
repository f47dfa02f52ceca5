// A shared file that is missing, damaged, read-only or shaped unlike the
// program expects: each gives a clear error at the step where it shows, and
// no byte of any file changes (nor is a file created).
#include "core/component.h"
#include "core/exceptions.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "store/connection_string.h"
#include "tests/support/add_message.h"
#include "tests/support/adder_report.h"
#include "tests/support/child_process.h"
#include "tests/support/damaged_files.h"
#include "tests/support/file_state.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"
#include "tests/support/timing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <random>

using namespace std::chrono_literals;
using testing_support::Cell;
using testing_support::DatabaseLayout;
using testing_support::overwrite;
using testing_support::writeFile;
using testing_support::writeMessagesDatabase;

namespace {

// Names the step of Store::run() at which an exception arrived. Open covers both the connection
// and the table, so a fault expected at Open may come from either; None means that each step
// passed.
enum class Stage { Open, Read, Add, None };

const char* stageName(Stage stage)
{
    switch (stage) {
    case Stage::Open:
        return "open";
    case Stage::Read:
        return "read";
    case Stage::Add:
        return "add";
    case Stage::None:
        break;
    }
    return "none";
}

struct OpenFault {
    // Also the gtest parameter name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* name;
    // Lays the fault out in `folder` and returns the Data Source to open.
    std::function<std::string(const std::string& folder)> make;
    Stage failsAt;
    const char* error;  // a part of the error's text
};

// Cases print as their names in test listings.
void PrintTo(const OpenFault& c, std::ostream* out)
{
    *out << c.name;
}

const OpenFault kOpenFaults[] = {
    {"MissingFile", [](const std::string& f) { return f + "/multiplayer.mdb"; }, Stage::Open,
     "unable to open database file"},
    {"MissingFolder", [](const std::string& f) { return f + "/gone/multiplayer.mdb"; }, Stage::Open,
     "unable to open database file"},
    {"UnmountedShare", [](const std::string&) { return std::string(R"(\\fileserver\share\multiplayer.mdb)"); },
     Stage::Open, R"(\\fileserver\share is not mounted)"},
    {"TextFile",
     [](const std::string& f) {
         writeFile(f + "/multiplayer.mdb", "Username,Message\nTest,Hello\n");
         return f + "/multiplayer.mdb";
     },
     Stage::Open, "file is not a database"},
    {"RandomBytes",
     [](const std::string& f) {
         // The fixed seed gives the same bytes on each run, so the case cannot turn into a
         // different fault by chance.
         std::mt19937 random(7);
         std::string bytes(16384, '\0');
         for (char& c : bytes)
             c = static_cast<char>(random());
         writeFile(f + "/multiplayer.mdb", bytes);
         return f + "/multiplayer.mdb";
     },
     Stage::Open, "file is not a database"},
    {"EmptyFileIsAnEmptyDatabaseWithoutTheTable",
     [](const std::string& f) {
         // SQLite takes a zero-length file for a valid empty database, so the complaint is about
         // the table and not the file format.
         writeFile(f + "/multiplayer.mdb", "");
         return f + "/multiplayer.mdb";
     },
     Stage::Open, "no such table: Messages"},
    {"TruncatedInsideTheHeader",
     [](const std::string& f) {
         writeMessagesDatabase(f + "/multiplayer.mdb");
         // Fifty bytes end inside SQLite's 100-byte header but keep the 16-byte string that marks
         // the format, so the expected error is damage and not a foreign file.
         std::filesystem::resize_file(f + "/multiplayer.mdb", 50);
         return f + "/multiplayer.mdb";
     },
     Stage::Open, "malformed"},
    {"TruncatedInsideTheSchema",
     [](const std::string& f) {
         DatabaseLayout layout = writeMessagesDatabase(f + "/multiplayer.mdb");
         // Half of page 1 keeps the whole header and cuts the schema's page: with 4096-byte pages,
         // 2048 bytes remain.
         std::filesystem::resize_file(f + "/multiplayer.mdb", static_cast<std::uintmax_t>(layout.pageSize / 2));
         return f + "/multiplayer.mdb";
     },
     Stage::Open, "malformed"},
    {"TruncatedBeforeTheTable",
     [](const std::string& f) {
         DatabaseLayout layout = writeMessagesDatabase(f + "/multiplayer.mdb");
         // Pages count from 1, so page rootPage starts at pageSize * (rootPage - 1). With
         // 4096-byte pages and root page 2 the file keeps 4096 bytes: the schema still names a
         // table whose root page is gone.
         std::filesystem::resize_file(f + "/multiplayer.mdb",
                                      static_cast<std::uintmax_t>(layout.pageSize * (layout.rootPage - 1)));
         return f + "/multiplayer.mdb";
     },
     Stage::Open, "malformed"},
    {"TruncatedInsideTheRows",
     [](const std::string& f) {
         writeMessagesDatabase(f + "/multiplayer.mdb");
         // Multiplying before dividing keeps the integer result close to two thirds: 12288 bytes
         // become 8192. The cut must show while opening, before a field is read.
         std::filesystem::resize_file(f + "/multiplayer.mdb",
                                      std::filesystem::file_size(f + "/multiplayer.mdb") * 2 / 3);
         return f + "/multiplayer.mdb";
     },
     Stage::Open, "malformed"},
    {"HeaderOverwritten",
     [](const std::string& f) {
         writeMessagesDatabase(f + "/multiplayer.mdb");
         // These 17 characters cover the 16-byte format string at the start of the file, so unlike
         // the truncated header it no longer passes for SQLite.
         overwrite(f + "/multiplayer.mdb", 0, "This is no header");
         return f + "/multiplayer.mdb";
     },
     Stage::Open, "file is not a database"},
    {"SchemaPageOverwritten",
     [](const std::string& f) {
         DatabaseLayout layout = writeMessagesDatabase(f + "/multiplayer.mdb");
         // Starting at 100 spares the header, so the file is still recognised and the damage is
         // met when the schema is read; 4096-byte pages get 3996 bytes of filler.
         overwrite(f + "/multiplayer.mdb", 100, std::string(static_cast<std::size_t>(layout.pageSize - 100), '\x5a'));
         return f + "/multiplayer.mdb";
     },
     Stage::Open, "malformed"},
    {"TablePageOverwritten",
     [](const std::string& f) {
         DatabaseLayout layout = writeMessagesDatabase(f + "/multiplayer.mdb");
         // Exactly the table's root page is filled, from the same offset as in
         // TruncatedBeforeTheTable; 0x5a is no b-tree page type of SQLite, while the schema on
         // page 1 stays readable.
         overwrite(f + "/multiplayer.mdb", layout.pageSize * (layout.rootPage - 1),
                   std::string(static_cast<std::size_t>(layout.pageSize), '\x5a'));
         return f + "/multiplayer.mdb";
     },
     Stage::Open, "malformed"},
    {"MessagesLacksTheMessageColumn",
     [](const std::string& f) {
         auto db = testing_support::makeSqliteTestDatabaseAt(f + "/multiplayer.mdb");
         // The table name is right, so opening passes; run() asks for Message before it adds,
         // which makes Read the first step to fail.
         db->createTable("Messages", {"Username", "Text"});
         db->insertRow("Messages", {"Username", "Text"}, {Cell("Test"), Cell("Hello")});
         return f + "/multiplayer.mdb";
     },
     Stage::Read, "ADOTable1: Field 'Message' not found"},
    {"MessagesLacksTheUsernameColumn",
     [](const std::string& f) {
         auto db = testing_support::makeSqliteTestDatabaseAt(f + "/multiplayer.mdb");
         // With Message present the read passes, and the lack of Username shows only in the add.
         db->createTable("Messages", {"Message"});
         db->insertRow("Messages", {"Message"}, {Cell("Hello")});
         return f + "/multiplayer.mdb";
     },
     Stage::Add, "ADOTable1: Field 'Username' not found"},
    {"MessagesIsAView",
     [](const std::string& f) {
         auto db = testing_support::makeSqliteTestDatabaseAt(f + "/multiplayer.mdb");
         db->createTable("Stored", {"Username", "Message"});
         db->insertRow("Stored", {"Username", "Message"}, {Cell("Test"), Cell("Hello")});
         // A view can be opened and read like a table, so the fault stays hidden until the insert.
         db->exec("CREATE VIEW Messages AS SELECT Username, Message FROM Stored");
         return f + "/multiplayer.mdb";
     },
     Stage::Add, "cannot modify Messages because it is a view"},
    {"TriggerRefusesInserts",
     [](const std::string& f) {
         auto db = testing_support::makeSqliteTestDatabaseAt(f + "/multiplayer.mdb");
         db->createMessages();
         db->insertRow("Messages", {"Username", "Message"}, {Cell("Test"), Cell("Hello")});
         db->refuseInserts("Messages", "the table is closed for new messages");
         return f + "/multiplayer.mdb";
     },
     Stage::Add, "the table is closed for new messages"},
};

// The store's components as the window's design sets them up.
struct Store {
    // Builds the same component pair for each case. Connection and table are plain pointers
    // obtained from `owner` and are not deleted here; run() relies on the connection and table
    // name being set first.
    explicit Store(const std::string& dataSource) : owner(nullptr, "Form1")
    {
        connection = owner.create<store::TADOConnection>("ADOConnection1");
        connection->ConnectionString = store::ConnectionString::write(
            {{"Provider", "Microsoft.Jet.OLEDB.4.0"}, {"Data Source", dataSource}, {"Persist Security Info", "False"}});
        connection->CommandTimeout = 1;
        table = owner.create<store::TADOTable>("ADOTable1");
        table->setConnection(connection);
        table->TableName = "Messages";
    }

    // Runs open, read and add in turn; returns where it failed and the error.
    std::pair<Stage, std::string> run()
    {
        // Set before each step instead of after it, so the catch reports the step that was under
        // way. If FieldByName throws, stage is already Read.
        Stage stage = Stage::Open;
        try {
            connection->Open();
            table->Open();
            stage = Stage::Read;
            table->FieldByName("Message")->AsString();
            stage = Stage::Add;
            testing_support::addMessage(*table, "Test", "Hello");
        } catch (const core::Exception& error) {
            // Only core::Exception counts as a clear error; another exception type leaves run()
            // and fails the test.
            return {stage, error.what()};
        }
        return {Stage::None, {}};
    }

    core::TComponent owner;
    store::TADOConnection* connection = nullptr;
    store::TADOTable* table = nullptr;
};

class OpenFaults : public testing::TestWithParam<OpenFault> {};

TEST_P(OpenFaults, GiveAClearErrorAndLeaveEveryFileAlone)
{
    testing_support::TempDir folder;
    // The fault is laid out before the snapshot, so its own files belong to the expected state and
    // only later changes count.
    const std::string dataSource = GetParam().make(folder.path());
    const testing_support::FolderState before = testing_support::folderState(folder.path());

    // The Store is a temporary that dies at the end of this statement, so the folder is compared
    // after its components are gone, including what closing them might write or remove.
    auto [stage, error] = Store(dataSource).run();
    EXPECT_STREQ(stageName(stage), stageName(GetParam().failsAt)) << error;
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    EXPECT_EQ(testing_support::folderState(folder.path()), before);
    std::cout << "[figures] fault " << GetParam().name << ": fails at " << stageName(stage) << ": " << error << "\n";
}

INSTANTIATE_TEST_SUITE_P(Files, OpenFaults, testing::ValuesIn(kOpenFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Permission bits do not bind root, and the tests run as root: the cases that
// rest on them run mp_adder as an unprivileged user.
class Unprivileged : public testing::Test {
protected:
    void SetUp() override
    {
        // The adder is copied where that user can run it, wherever the build is.
        std::filesystem::permissions(programs.path(), std::filesystem::perms(0755));
        adder = programs.path() + "/mp_adder";
        std::filesystem::copy_file(testing_support::adderPath(), adder);
    }

    // One add by mp_adder, as `nobody` when the test runs as root.
    testing_support::AdderReport addAsUnprivileged(const std::string& dataSource)
    {
        std::vector<std::string> argv;
        // Without root the prefix stays empty, since the permission bits bind the current user
        // already. With root, argv holds setpriv, its three options, then the adder and its
        // arguments.
        if (::geteuid() == 0)
            argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        std::vector<std::string> adderArgv =
            testing_support::adderCommand("Microsoft.Jet.OLEDB.4.0", dataSource, 1, {"--timeout", "1", "--tries", "1"});
        adderArgv[0] = adder;
        argv.insert(argv.end(), adderArgv.begin(), adderArgv.end());
        testing_support::ChildProcess process(argv, programs.path() + "/adder.out");
        auto status = process.waitForExit(testing_support::scaled(30s));
        // EXPECT and not ASSERT, because ASSERT needs a void function and this one returns a
        // report.
        EXPECT_TRUE(status) << "mp_adder did not finish";
        auto report = testing_support::AdderReport::parse(process.lines());
        // An open error is a result that a test may expect; a run with neither that nor a finish
        // is unexplained, so its output lines become the failure text.
        if (!report.done && report.openError.empty()) {
            for (const std::string& line : process.lines())
                ADD_FAILURE() << line;
        }
        return report;
    }

    // Gives the folder to the unprivileged user, or takes it away.
    static void chown(const std::string& path, bool toNobody)
    {
        // Without root nothing is changed, as the test's user already owns the folder and also
        // runs the adder. The numeric ids must match the names given to setpriv.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), toNobody ? 65534 : 0, toNobody ? 65534 : 0), 0) << path;
        }
    }

    // Kept apart from `data`: the adder's copy and its output file land here, so snapshots of
    // `data` cover the database's folder alone.
    testing_support::TempDir programs;
    testing_support::TempDir data;
    std::string adder;
};

TEST_F(Unprivileged, AReadOnlyFileOpensAndTheAddFailsWithTheEnginesText)
{
    const std::string path = data.path() + "/multiplayer.mdb";
    writeMessagesDatabase(path, 3);
    std::filesystem::permissions(path, std::filesystem::perms(0444));
    // The folder is the user's own: only the file is read-only.
    chown(data.path(), true);
    std::filesystem::permissions(data.path(), std::filesystem::perms(0755));
    const testing_support::FolderState before = testing_support::folderState(data.path());

    testing_support::AdderReport report = addAsUnprivileged(path);
    EXPECT_TRUE(report.ready) << report.openError;
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_NE(report.errors.at(0).find("attempt to write a readonly database"), std::string::npos)
        << report.errors.at(0);
    EXPECT_TRUE(report.written.empty());
    EXPECT_EQ(testing_support::folderState(data.path()), before);
    std::cout << "[figures] fault read-only file: add fails: " << report.errors.at(0) << "\n";
}

TEST_F(Unprivileged, AReadOnlyFolderLetsNoJournalBeMadeAndTheAddFailsCleanly)
{
    const std::string path = data.path() + "/multiplayer.mdb";
    writeMessagesDatabase(path, 3);
    // The file itself may be written; the folder may not, so no journal can
    // be created beside it.
    std::filesystem::permissions(path, std::filesystem::perms(0666));
    // No write bit for anyone, so the folder's owner is bound too when the test runs without root.
    // SQLite creates its rollback journal in this folder before changing the database.
    std::filesystem::permissions(data.path(), std::filesystem::perms(0555));
    const testing_support::FolderState before = testing_support::folderState(data.path());

    testing_support::AdderReport report = addAsUnprivileged(path);
    EXPECT_TRUE(report.ready) << report.openError;
    ASSERT_EQ(report.failed.size(), 1u);
    // Unlike the read-only file case, the engine's wording is not pinned here.
    EXPECT_FALSE(report.errors.at(0).empty());
    EXPECT_TRUE(report.written.empty());
    EXPECT_EQ(testing_support::folderState(data.path()), before);
    std::cout << "[figures] fault read-only folder: add fails: " << report.errors.at(0) << "\n";
}

TEST_F(Unprivileged, AnUnreadableFileIsAnOpenError)
{
    const std::string path = data.path() + "/multiplayer.mdb";
    writeMessagesDatabase(path, 3);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // The folder stays searchable, so it is the file's own mode that stops the open.
    std::filesystem::permissions(data.path(), std::filesystem::perms(0755));
    const testing_support::FolderState before = testing_support::folderState(data.path());

    testing_support::AdderReport report = addAsUnprivileged(path);
    EXPECT_FALSE(report.ready);
    EXPECT_NE(report.openError.find("unable to open database file"), std::string::npos) << report.openError;
    EXPECT_NE(report.openError.find(path), std::string::npos) << report.openError;
    EXPECT_EQ(testing_support::folderState(data.path()), before);
    std::cout << "[figures] fault unreadable file: open fails: " << report.openError << "\n";
}

}  // namespace
