// A fresh, empty database for one test, on one engine, with the few things
// tests do to it from outside the program: create tables, add and read rows
// through the engine's own client, refuse inserts, hold another copy's lock.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

class TestDatabase {
public:
    virtual ~TestDatabase() = default;

    virtual std::string engine() const = 0;  // "sqlite" or "postgres"
    virtual std::string provider() const = 0;
    virtual std::string dataSource() const = 0;
    // The connection string a program's design would carry.
    std::string connectionString() const;

    // Runs SQL in the engine's dialect through its own client.
    virtual void exec(const std::string& sql) = 0;
    virtual std::vector<Row> query(const std::string& sql) = 0;

    // A table with an integer key that the engine fills and text columns of
    // the given names (quoted as given).
    virtual void createTable(const std::string& table, const std::vector<std::string>& columns) = 0;
    // The usual message table: Messages (ID, Username, Message).
    void createMessages() { createTable("Messages", {"Username", "Message"}); }
    // Every row's values of the named columns, in key order.
    virtual std::vector<Row> rows(const std::string& table, const std::vector<std::string>& columns) = 0;
    // Adds one row; a missing value is NULL.
    virtual void insertRow(const std::string& table, const std::vector<std::string>& columns,
                           const std::vector<Cell>& values) = 0;
    // A trigger that refuses every insert into the table with `message`.
    virtual void refuseInserts(const std::string& table, const std::string& message) = 0;
    virtual void allowInserts(const std::string& table) = 0;

    // Another client holding a lock that blocks writes to the table, until
    // the returned object is destroyed.
    class Lock {
    public:
        virtual ~Lock() = default;
    };
    virtual std::unique_ptr<Lock> holdWriteLock(const std::string& table) = 0;

    // Whether another client can take an exclusive lock on the table at once,
    // without waiting: true only when no one holds a lock or an open
    // transaction on it.
    virtual bool lockableNow(const std::string& table) = 0;

    static std::string quote(const std::string& identifier);
};

// The engines the store suite runs on: sqlite always; postgres when the test
// run provides a server (MULTIPLAYER_TEST_POSTGRES).
std::vector<std::string> availableEngines();
// Those, and postgres_pooled when the test run also provides a pooler in
// transaction mode in front of that server
// (MULTIPLAYER_TEST_POSTGRES_POOLED): the program reaches the server through
// it, the tests' own clients directly.
std::vector<std::string> availableEnginesAndPooler();

// A fresh database on that engine; for a server, of the given encoding
// (the server's default when empty).
std::unique_ptr<TestDatabase> makeTestDatabase(const std::string& engine, const std::string& encoding = {});

// Implemented next to each engine's support code.
std::unique_ptr<TestDatabase> makeSqliteTestDatabase();
// A new SQLite database at a fixed path (whatever was there is removed).
std::unique_ptr<TestDatabase> makeSqliteTestDatabaseAt(const std::string& path);
std::unique_ptr<TestDatabase> makePostgresTestDatabase(const std::string& serverUri, const std::string& poolerUri = {},
                                                       const std::string& encoding = {});

}  // namespace testing_support
