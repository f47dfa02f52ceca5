// The database a test copy of the program was built for, made anew for each
// test with the table the program ships with (resources/messages.*.sql).
#pragma once

#include "tests/support/test_database.h"

#include <memory>
#include <string>
#include <vector>

namespace e2e {

using testing_support::Cell;
using testing_support::Row;

class ProgramDatabase {
public:
    virtual ~ProgramDatabase() = default;

    virtual void addMessage(const Cell& user, const Cell& message) = 0;
    // Every row's (Username, Message), in the order they were written.
    virtual std::vector<Row> messages() = 0;

    // SQL in the engine's dialect, through its own client.
    virtual void exec(const std::string& sql) = 0;
    virtual std::vector<Row> query(const std::string& sql) = 0;
};

// The engines the whole-program tests run on: "sqlite", and "postgres"
// when the test run provides a server.
bool engineAvailable(const std::string& engine);

// The copy of the program built for that engine's test database.
std::string programFor(const std::string& engine);

std::unique_ptr<ProgramDatabase> makeProgramDatabase(const std::string& engine);

// The SQLite copy's database file, made anew with the shipped table, for the
// tests that work on the file directly (locks, a lost column).
std::unique_ptr<testing_support::TestDatabase> makeSqliteProgramDatabase();
// Where the SQLite copy looks for its database.
std::string sqliteProgramDatabasePath();

}  // namespace e2e
