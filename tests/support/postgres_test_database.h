// A fresh database on the test run's PostgreSQL server for one test, created
// when the test starts and dropped, with every session still on it, at its
// end. Besides what every engine offers, tests of the server engine reach the
// program's sessions on it from outside.
#pragma once

#include "tests/support/test_database.h"

#include <memory>
#include <string>

namespace testing_support {

class PostgresTestDatabase final : public TestDatabase {
public:
    // serverUri: a libpq URI or connection string of the server, as a
    // superuser. The database has the server's default encoding unless one
    // is named, and a name of its own unless `name` is given (for a copy of
    // the program built for that database); a database of that name that an
    // earlier run left behind is dropped first. With poolerUri (a pgbouncer
    // in front of the server, whose admin console is open to that user) the
    // program reaches the database through the pooler.
    explicit PostgresTestDatabase(const std::string& serverUri, const std::string& encoding = {},
                                  const std::string& name = {}, const std::string& poolerUri = {});
    ~PostgresTestDatabase() override;

    std::string engine() const override { return "postgres"; }
    std::string provider() const override { return "PostgreSQL"; }
    std::string dataSource() const override { return dataSourceAt(programHost(), programPort()); }

    void exec(const std::string& sql) override;
    std::vector<Row> query(const std::string& sql) override;
    // The table and its columns are named exactly as given (quoted); the key
    // is the primary key "ID".
    void createTable(const std::string& table, const std::vector<std::string>& columns) override;
    std::vector<Row> rows(const std::string& table, const std::vector<std::string>& columns) override;
    void insertRow(const std::string& table, const std::vector<std::string>& columns,
                   const std::vector<Cell>& values) override;
    void refuseInserts(const std::string& table, const std::string& message) override;
    void allowInserts(const std::string& table) override;
    std::unique_ptr<Lock> holdWriteLock(const std::string& table) override;
    bool lockableNow(const std::string& table) override;

    const std::string& databaseName() const { return m_name; }
    const std::string& serverHost() const { return m_host; }
    int serverPort() const { return m_port; }
    // Where the program reaches the server: the pooler, when there is one.
    const std::string& programHost() const { return m_pooler ? m_poolerHost : m_host; }
    int programPort() const { return m_pooler ? m_poolerPort : m_port; }
    // The Data Source of this database when the server is reached at another
    // address (a relay in the test, say).
    std::string dataSourceAt(const std::string& host, int port) const;

    // Ends every session the program has on this database (with a pooler,
    // its connections to the pooler), from another session, and waits until
    // they are gone. Returns how many there were.
    int endProgramSessions();
    // Has the pooler close its server sessions on this database as soon as
    // each is free, so that the program's next transaction meets a new one.
    void renewPooledSessions();
    // Waits until no session of the program on this database has a
    // transaction open.
    void waitUntilNoProgramTransaction();

    // A client of its own on this database, for locks held by another copy.
    class Client;

private:
    std::string m_host;
    int m_port = 0;
    std::string m_user;
    std::string m_name;
    std::unique_ptr<Client> m_admin;   // on the server's own database
    std::unique_ptr<Client> m_db;      // on this test's database
    std::unique_ptr<Client> m_pooler;  // the pooler's admin console, when there is one
    std::string m_poolerHost;
    int m_poolerPort = 0;
};

}  // namespace testing_support
