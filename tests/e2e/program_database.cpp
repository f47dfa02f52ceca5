#include "tests/e2e/program_database.h"

#include "tests/support/postgres_test_database.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class SqliteProgramDatabase final : public ProgramDatabase {
public:
    SqliteProgramDatabase() : m_db(makeSqliteProgramDatabase()) {}

    void addMessage(const Cell& user, const Cell& message) override
    {
        m_db->insertRow("Messages", {"Username", "Message"}, {user, message});
    }

    std::vector<Row> messages() override { return m_db->rows("Messages", {"Username", "Message"}); }
    void exec(const std::string& sql) override { m_db->exec(sql); }
    std::vector<Row> query(const std::string& sql) override { return m_db->query(sql); }

private:
    std::unique_ptr<testing_support::TestDatabase> m_db;
};

class PostgresProgramDatabase final : public ProgramDatabase {
public:
    PostgresProgramDatabase(const std::string& serverUri, const std::string& name) : m_db(serverUri, {}, name)
    {
        m_db.exec(readFile(MULTIPLAYER_E2E_POSTGRES_SCHEMA));
    }

    void addMessage(const Cell& user, const Cell& message) override
    {
        m_db.insertRow("messages", {"username", "message"}, {user, message});
    }

    std::vector<Row> messages() override { return m_db.query("SELECT username, message FROM messages ORDER BY id"); }
    void exec(const std::string& sql) override { m_db.exec(sql); }
    std::vector<Row> query(const std::string& sql) override { return m_db.query(sql); }

private:
    testing_support::PostgresTestDatabase m_db;
};

}  // namespace

bool engineAvailable(const std::string& engine)
{
    const std::vector<std::string> engines = testing_support::availableEngines();
    return std::find(engines.begin(), engines.end(), engine) != engines.end();
}

std::string programFor(const std::string& engine)
{
    if (engine == "sqlite")
        return MULTIPLAYER_E2E_SQLITE_PROGRAM;
    if (engine == "postgres")
        return MULTIPLAYER_E2E_POSTGRES_PROGRAM;
    throw std::invalid_argument("unknown engine " + engine);
}

std::string sqliteProgramDatabasePath()
{
    return MULTIPLAYER_E2E_SQLITE_DATABASE;
}

std::unique_ptr<testing_support::TestDatabase> makeSqliteProgramDatabase()
{
    auto db = testing_support::makeSqliteTestDatabaseAt(sqliteProgramDatabasePath());
    db->exec(readFile(MULTIPLAYER_E2E_SQLITE_SCHEMA));
    return db;
}

std::unique_ptr<ProgramDatabase> makeProgramDatabase(const std::string& engine)
{
    if (engine == "sqlite")
        return std::make_unique<SqliteProgramDatabase>();
    if (engine == "postgres")
        return std::make_unique<PostgresProgramDatabase>(std::getenv("MULTIPLAYER_TEST_POSTGRES"),
                                                         MULTIPLAYER_E2E_POSTGRES_DATABASE);
    throw std::invalid_argument("unknown engine " + engine);
}

}  // namespace e2e
