// Engines that are modules: a program that only ever opens an SQLite file
// never loads libpq, a missing module is reported with the loader's reason,
// and an installed module is found relative to the program.
//
// This program links neither libpq nor the tests' support library (which
// does), and lies in a folder of its own with no module beside it.
#include "core/component.h"
#include "core/exceptions.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "store/connection_string.h"
#include "store/engines.h"
#include "store/sqlite/sqlite_handle.h"
#include "tests/support/add_message.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr const char* kNotInstalled = "Provider cannot be found. It may not be properly installed.";
constexpr const char* kOpenClosedServer = "--open-closed-server";

// Whether a library whose file name starts with `name` is mapped into this
// process now.
bool mapped(const std::string& name)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const std::size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, name.size(), name) == 0)
            return true;
    }
    return false;
}

// The error of opening a PostgreSQL connection to a loopback port where
// nothing listens.
std::string openClosedServer()
{
    store::ConnectionSettings settings;
    settings.provider = "postgresql";
    settings.dataSource = "postgresql://127.0.0.1:1/multiplayer";
    settings.connectionTimeoutSeconds = 2;
    try {
        store::openEngine(settings);
    } catch (const core::EOleException& error) {
        return error.what();
    }
    return "no error";
}

// Run as a child: prints that error, and whether libpq was loaded after it.
int reportOpenClosedServer()
{
    store::initializeEngines();
    const std::string error = openClosedServer();
    std::cout << (mapped("libpq.so") ? "libpq loaded\n" : "libpq not loaded\n") << error << "\n";
    return 0;
}

TEST(EngineModules, AnSqliteStoreNeverLoadsLibpq)
{
    testing_support::TempDir dir;
    const std::string file = dir.path() + "/multiplayer.mdb";
    {
        sqlite3* raw = nullptr;
        const int opened = sqlite3_open(file.c_str(), &raw);
        store::sqlite::DatabaseHandle db(raw);
        ASSERT_EQ(opened, SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE Messages (ID INTEGER PRIMARY KEY, Username TEXT, Message TEXT)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    store::initializeEngines();
    core::TComponent owner(nullptr, "Form1");
    auto* connection = owner.create<store::TADOConnection>("ADOConnection1");
    connection->ConnectionString =
        store::ConnectionString::write({{"Provider", store::kJetProvider}, {"Data Source", file}});
    auto* table = owner.create<store::TADOTable>("ADOTable1");
    table->setConnection(connection);
    table->TableName = "Messages";
    table->Open();
    testing_support::addMessage(*table, "Test", "Hello");
    table->Refresh();
    EXPECT_EQ(table->FieldByName("Message")->AsString(), "Hello");

    EXPECT_TRUE(mapped("libsqlite3.so")) << "the check reads the maps wrongly";
    EXPECT_FALSE(mapped("libpq.so"));
}

TEST(EngineModules, AMissingModuleIsAProviderNotInstalledWithTheLoadersReason)
{
    const std::string error = openClosedServer();
    EXPECT_EQ(error.rfind(kNotInstalled, 0), 0u) << error;
    EXPECT_NE(error.find("libmultiplayer_postgres.so: cannot open shared object file"), std::string::npos) << error;
    EXPECT_FALSE(mapped("libpq.so"));
}

// A tree laid out as `cmake --install` lays it out: the program in bin/, the
// module in the library folder's "multiplayer". The copy of this program
// there reaches the (closed) server through the module.
TEST(EngineModules, AnInstalledModuleIsFoundRelativeToTheProgram)
{
    testing_support::TempDir root;
    const std::filesystem::path bin = std::filesystem::path(root.path()) / "bin";
    const std::filesystem::path modules = (bin / MULTIPLAYER_MODULE_DIR).lexically_normal();
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(modules);
    std::filesystem::copy_file("/proc/self/exe", bin / "program");
    std::filesystem::permissions(bin / "program", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);

    auto run = [&] {
        const std::string command = (bin / "program").string() + " " + kOpenClosedServer;
        std::unique_ptr<FILE, decltype(&pclose)> child(popen(command.c_str(), "r"), pclose);
        std::string output;
        char buffer[512];
        while (child && std::fgets(buffer, sizeof buffer, child.get()) != nullptr)
            output += buffer;
        return output;
    };
    std::string before = run();
    EXPECT_NE(before.find("libpq not loaded\n" + std::string(kNotInstalled)), std::string::npos) << before;

    std::filesystem::copy_file(MULTIPLAYER_POSTGRES_MODULE, modules / "libmultiplayer_postgres.so");
    std::string after = run();
    EXPECT_EQ(after.rfind("libpq loaded\n", 0), 0u) << after;
    EXPECT_NE(after.find("refused"), std::string::npos) << after;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == kOpenClosedServer)
        return reportOpenClosedServer();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
