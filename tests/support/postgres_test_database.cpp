/*
 * Creates a PostgreSQL database through an admin connection and drops it the same way, while the
 * test's own statements run on a second connection to the new database. Both are Clients, which
 * turn a failed statement into an exception carrying its SQLSTATE. Holding or probing a table lock
 * opens a further Client, because a session's own locks do not block it. The program's sessions
 * are watched through the admin connection; they are ended there too, or through the pooler's
 * console when there is one.
 */
#include "tests/support/postgres_test_database.h"

#include <libpq-fe.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

struct ClearResult {
    void operator()(PGresult* result) const noexcept { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

// Copies each cell out of the result, so the rows stay valid after PQclear. Lengths come from
// libpq, not from a terminator, and SQL NULL becomes an empty Cell, distinct from a Cell holding
// "".
std::vector<Row> rowsOf(const PGresult* result)
{
    std::vector<Row> rows;
    for (int row = 0; row < PQntuples(result); ++row) {
        Row values;
        for (int column = 0; column < PQnfields(result); ++column) {
            // PQgetvalue gives an empty string for NULL as well, so NULL has to be asked for
            // separately.
            if (PQgetisnull(result, row, column))
                values.emplace_back();
            else
                values.emplace_back(std::string(PQgetvalue(result, row, column),
                                                static_cast<std::size_t>(PQgetlength(result, row, column))));
        }
        rows.push_back(std::move(values));
    }
    return rows;
}

// Reads one keyword from a URI or a "key=value" string, as libpq itself parses both. A keyword
// that is not set gives an empty string, which callers take as "use a fallback".
std::string option(const std::string& conninfo, const std::string& keyword)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (options == nullptr) {
        // Copied before PQfreemem, since the text belongs to libpq.
        std::string message = error != nullptr ? error : "?";
        PQfreemem(error);
        throw std::runtime_error("MULTIPLAYER_TEST_POSTGRES cannot be read: " + message);
    }
    std::string value;
    for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
        if (keyword == o->keyword && o->val != nullptr)
            value = o->val;
    }
    PQconninfoFree(options);
    return value;
}

// Polls every 10 ms and gives up after 60 seconds. The condition is tested before the deadline, so
// one that already holds returns without sleeping. The steady clock keeps a change of the system
// time from shortening or stretching the wait.
template <class Wait>
void waitUntil(Wait done, const char* what)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error(std::string("gave up waiting until ") + what);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

// One libpq connection, closed with the object. It is not copyable, since two owners would both
// call PQfinish.
class PostgresTestDatabase::Client {
public:
    explicit Client(const std::string& conninfo) : m_conn(PQconnectdb(conninfo.c_str()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK) {
            // The message lives in the connection, so it is copied before PQfinish. The connection
            // must be finished here because the destructor does not run when a constructor throws.
            std::string message = PQerrorMessage(m_conn);
            PQfinish(m_conn);
            throw std::runtime_error("postgres: " + message);
        }
        // Without this libpq prints notices to stderr, such as the one from DROP DATABASE IF
        // EXISTS when there is nothing to drop.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
    }
    ~Client() { PQfinish(m_conn); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Without parameters the simple protocol is used, which also takes several statements in one
    // string; with parameters the server accepts one statement. Values travel as text, and an
    // empty Cell is sent as NULL. The pointers refer to the caller's strings, which outlive the
    // call.
    Result exec(const std::string& sql, const std::vector<Cell>& parameters = {})
    {
        std::vector<const char*> values;
        for (const Cell& parameter : parameters)
            values.push_back(parameter ? parameter->c_str() : nullptr);
        Result result(parameters.empty() ? PQexec(m_conn, sql.c_str())
                                         : PQexecParams(m_conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                                        values.data(), nullptr, nullptr, 0));
        ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            // A failure that did not come from the server, such as a lost connection, has no
            // SQLSTATE; the code is then empty.
            const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
            throw Error(PQerrorMessage(m_conn) + std::string(" in ") + sql, state != nullptr ? state : "");
        }
        return result;
    }

    // For values in statements that take no $1 parameters, such as CREATE DATABASE and CREATE
    // TRIGGER. The result includes its quotes.
    std::string literal(const std::string& text)
    {
        char* escaped = PQescapeLiteral(m_conn, text.data(), text.size());
        std::string result = escaped;
        PQfreemem(escaped);
        return result;
    }

    // Keeps the SQLSTATE beside the text, so that a caller can tell one failure from another
    // without reading the message.
    struct Error : std::runtime_error {
        Error(const std::string& message, std::string code) : std::runtime_error(message), sqlState(std::move(code)) {}
        std::string sqlState;
    };

private:
    PGconn* m_conn;
};

// Connects to the pooler's console first, if there is one, then to the server, then creates the
// database and connects to it. A failure in either of the first two connections therefore leaves
// no database behind.
PostgresTestDatabase::PostgresTestDatabase(const std::string& serverUri, const std::string& encoding,
                                           const std::string& name, const std::string& poolerUri)
    : m_host(option(serverUri, "host")), m_user(option(serverUri, "user")), m_name(name)
{
    std::string port = option(serverUri, "port");
    m_port = port.empty() ? 5432 : std::stoi(port);
    if (m_host.empty())
        m_host = "127.0.0.1";
    if (!poolerUri.empty()) {
        m_poolerHost = option(poolerUri, "host");
        // The pooler's port has no fallback: std::stoi throws when the URI leaves it out.
        m_poolerPort = std::stoi(option(poolerUri, "port"));
        m_pooler = std::make_unique<Client>("host=" + m_poolerHost + " port=" + std::to_string(m_poolerPort) +
                                            " dbname=pgbouncer user=" + (m_user.empty() ? "postgres" : m_user));
    }

    m_admin = std::make_unique<Client>(serverUri);
    if (m_name.empty()) {
        std::random_device random;
        // Sixteen base-36 digits keep parallel tests apart. Digits 0 to 9 map to '0' to '9' and 10
        // to 35 to 'a' to 'z', so 12 becomes 'c'. With lowercase letters only, the name also works
        // unquoted in the pooler's commands.
        std::uniform_int_distribution<unsigned> digit(0, 35);
        m_name = "mp_";
        for (int i = 0; i < 16; ++i) {
            unsigned d = digit(random);
            m_name += static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        }
    } else {
        // FORCE ends sessions still connected to the old database, which would otherwise make the
        // drop fail.
        m_admin->exec("DROP DATABASE IF EXISTS " + quote(m_name) + " WITH (FORCE)");
    }
    // A different encoding is accepted only when copying template0, and the C locale goes with
    // every encoding.
    m_admin->exec("CREATE DATABASE " + quote(m_name) +
                  (encoding.empty()
                       ? std::string()
                       : " TEMPLATE template0 LC_COLLATE 'C' LC_CTYPE 'C' ENCODING " + m_admin->literal(encoding)));
    // The destructor does not run if this connection fails, so the new database is dropped here
    // before the error goes on.
    try {
        m_db = std::make_unique<Client>(dataSourceAt(m_host, m_port));
    } catch (...) {
        m_admin->exec("DROP DATABASE " + quote(m_name) + " WITH (FORCE)");
        throw;
    }
}

PostgresTestDatabase::~PostgresTestDatabase()
{
    // Closes the test's own session first. The drop runs on the admin connection because a session
    // cannot drop the database it is connected to.
    m_db.reset();
    try {
        m_admin->exec("DROP DATABASE " + quote(m_name) + " WITH (FORCE)");
    } catch (const std::exception&) {
        // A database left behind goes with the test server.
    }
}

std::string PostgresTestDatabase::dataSourceAt(const std::string& host, int port) const
{
    return "postgresql://" + (m_user.empty() ? std::string() : m_user + "@") + host + ":" + std::to_string(port) + "/" +
           m_name;
}

void PostgresTestDatabase::exec(const std::string& sql)
{
    m_db->exec(sql);
}

std::vector<Row> PostgresTestDatabase::query(const std::string& sql)
{
    return rowsOf(m_db->exec(sql).get());
}

void PostgresTestDatabase::createTable(const std::string& table, const std::vector<std::string>& columns)
{
    // BY DEFAULT lets an insert give its own ID; ALWAYS would refuse it.
    std::string sql = "CREATE TABLE " + quote(table) + " (\"ID\" integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    for (const auto& column : columns)
        sql += ", " + quote(column) + " text";
    exec(sql + ")");
}

std::vector<Row> PostgresTestDatabase::rows(const std::string& table, const std::vector<std::string>& columns)
{
    std::string list;
    for (const auto& column : columns)
        list += (list.empty() ? "" : ", ") + quote(column);
    return query("SELECT " + list + " FROM " + quote(table) + " ORDER BY \"ID\"");
}

// Columns A and B give ("A", "B") VALUES ($1, $2), with the cells sent as parameters, so their
// text needs no escaping.
void PostgresTestDatabase::insertRow(const std::string& table, const std::vector<std::string>& columns,
                                     const std::vector<Cell>& values)
{
    std::string names, parameters;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names += (i ? ", " : "") + quote(columns[i]);
        parameters += (i ? ", $" : "$") + std::to_string(i + 1);
    }
    std::vector<Cell> cells = values;
    // Matches the cells to the placeholders: missing values become NULL and surplus ones are
    // dropped. Two columns with one value store NULL in the second.
    cells.resize(columns.size());
    // PostgreSQL does not accept empty column and value lists, so a row without columns needs its
    // own form.
    if (cells.empty()) {
        exec("INSERT INTO " + quote(table) + " DEFAULT VALUES");
        return;
    }
    m_db->exec("INSERT INTO " + quote(table) + " (" + names + ") VALUES (" + parameters + ")", cells);
}

// The message reaches the shared function as a trigger argument, so OR REPLACE can redefine the
// function for another table without changing the first table's message. The '%' format prints the
// argument as it is, even if it contains a percent sign.
void PostgresTestDatabase::refuseInserts(const std::string& table, const std::string& message)
{
    exec(
        "CREATE OR REPLACE FUNCTION refuse_inserts() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN RAISE EXCEPTION '%', TG_ARGV[0]; END$$");
    exec("CREATE TRIGGER refuse_inserts BEFORE INSERT ON " + quote(table) +
         " FOR EACH ROW EXECUTE FUNCTION refuse_inserts(" + m_db->literal(message) + ")");
}

void PostgresTestDatabase::allowInserts(const std::string& table)
{
    exec("DROP TRIGGER refuse_inserts ON " + quote(table));
}

// The lock lasts as long as the returned object, whose own connection keeps the transaction open.
// EXCLUSIVE mode blocks writers but lets plain SELECTs through. Taking it waits for transactions
// that have already written to the table.
std::unique_ptr<TestDatabase::Lock> PostgresTestDatabase::holdWriteLock(const std::string& table)
{
    class ServerLock final : public Lock {
    public:
        ServerLock(const std::string& conninfo, const std::string& table) : m_client(conninfo)
        {
            m_client.exec("BEGIN");
            m_client.exec("LOCK TABLE " + table + " IN EXCLUSIVE MODE");
        }
        ~ServerLock() override
        {
            // Released before the client goes, so that the lock is gone when
            // this returns.
            try {
                m_client.exec("ROLLBACK");
            } catch (const std::exception&) {
            }
        }

    private:
        Client m_client;
    };
    return std::make_unique<ServerLock>(dataSourceAt(m_host, m_port), quote(table));
}

// ACCESS EXCLUSIVE conflicts with every other table lock, so even a transaction that has only read
// the table makes this false. NOWAIT turns the wait into an error; errors other than a held lock,
// such as a missing table, are passed on.
bool PostgresTestDatabase::lockableNow(const std::string& table)
{
    Client other(dataSourceAt(m_host, m_port));
    other.exec("BEGIN");
    try {
        other.exec("LOCK TABLE " + quote(table) + " IN ACCESS EXCLUSIVE MODE NOWAIT");
    } catch (const Client::Error& error) {
        if (error.sqlState == "55P03")  // lock_not_available
            return false;
        throw;
    }
    other.exec("ROLLBACK");
    return true;
}

int PostgresTestDatabase::endProgramSessions()
{
    if (m_pooler) {
        // The pooler's admin console: its clients on this database are the
        // program's; KILL drops them (and the server sessions it holds) and
        // pauses the database until RESUME.
        Result clients = m_pooler->exec("SHOW CLIENTS");
        const int database = PQfnumber(clients.get(), "database");
        int ended = 0;
        // Counted before KILL, after which these clients are no longer listed.
        for (const Row& client : rowsOf(clients.get()))
            ended += client.at(static_cast<std::size_t>(database)) == Cell(m_name) ? 1 : 0;
        m_pooler->exec("KILL " + m_name);
        m_pooler->exec("RESUME " + m_name);
        return ended;
    }
    // Shared by the ending and the counting query. The application name spares the test's own
    // connections, and the pid test spares the session that asks.
    const std::string sessions =
        "FROM pg_stat_activity WHERE datname = $1 AND application_name = 'multiplayer' AND pid <> pg_backend_pid()";
    auto ended = rowsOf(m_admin->exec("SELECT pg_terminate_backend(pid) " + sessions, {Cell(m_name)}).get());
    // pg_terminate_backend only signals a session, so the list is read again until it is empty.
    // Counts arrive as text, hence the comparison with "0".
    waitUntil(
        [&] {
            auto left = rowsOf(m_admin->exec("SELECT count(*) " + sessions, {Cell(m_name)}).get());
            return left.at(0).at(0) == Cell("0");
        },
        "the program's sessions have ended");
    return static_cast<int>(ended.size());
}

void PostgresTestDatabase::renewPooledSessions()
{
    if (!m_pooler)
        throw std::logic_error("no pooler in front of the server");
    m_pooler->exec("RECONNECT " + m_name);
}

// backend_xid is set once a transaction gets an ID, normally at its first write. A transaction
// that has only read does not hold up this wait.
void PostgresTestDatabase::waitUntilNoProgramTransaction()
{
    waitUntil(
        [&] {
            auto open = rowsOf(m_admin
                                   ->exec("SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND "
                                          "application_name = 'multiplayer' AND backend_xid IS NOT NULL",
                                          {Cell(m_name)})
                                   .get());
            return open.at(0).at(0) == Cell("0");
        },
        "no session of the program has a transaction open");
}

std::unique_ptr<TestDatabase> makePostgresTestDatabase(const std::string& serverUri, const std::string& poolerUri,
                                                       const std::string& encoding)
{
    // The empty name makes the constructor generate one.
    return std::make_unique<PostgresTestDatabase>(serverUri, encoding, std::string(), poolerUri);
}

}  // namespace testing_support
