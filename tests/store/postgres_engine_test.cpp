// What only the server engine meets: secrets kept out of the design, servers
// that cannot be reached, how the table is found among the server's names,
// how its rows are identified, sessions lost under the program, and adds
// whose commit went unanswered.
#include "core/exceptions.h"
#include "store/engines.h"
#include "tests/store/store_fixture.h"
#include "tests/support/expect_error.h"
#include "tests/support/postgres_relay.h"
#include "tests/support/postgres_test_database.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

using store::TDataSetState;
using testing_support::Cell;
using testing_support::errorOf;
using testing_support::PostgresRelay;
using testing_support::PostgresTestDatabase;
using testing_support::Row;
using testing_support::StoreTest;

namespace {

// The engine's error for an action, with its code.
template <class F>
core::EOleException serverErrorOf(F&& action)
{
    try {
        action();
    } catch (const core::EOleException& error) {
        return error;
    }
    ADD_FAILURE() << "no error was raised";
    return core::EOleException("");
}

std::unique_ptr<store::Engine> openServer(const std::string& dataSource, int connectionTimeout = 2)
{
    store::ConnectionSettings settings;
    settings.provider = store::kPostgresProvider;
    settings.dataSource = dataSource;
    settings.connectionTimeoutSeconds = connectionTimeout;
    settings.commandTimeoutSeconds = 1;
    return store::openEngine(settings);
}

// A loopback socket that listens, or that has been closed again, so that
// nothing listens on its port.
class LoopbackSocket {
public:
    explicit LoopbackSocket(bool listening) : m_fd(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
            (listening && ::listen(m_fd, 8) != 0))
            throw std::runtime_error("cannot open a loopback socket");
        m_port = ntohs(address.sin_port);
        if (!listening) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~LoopbackSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int port() const { return m_port; }

private:
    int m_fd;
    int m_port = 0;
};

TEST(PostgresDataSource, SecretsAreRefusedAndNeverRepeated)
{
    struct Case {
        const char* dataSource;
        const char* secret;
        const char* says;
    };
    const Case cases[] = {
        {"postgresql://someone:Zq7secret@127.0.0.1:1/multiplayer", "Zq7secret", "password"},
        {"postgresql://127.0.0.1:1/multiplayer?password=Zq7secret", "Zq7secret", "password"},
        {"host=127.0.0.1 port=1 dbname=multiplayer password=Zq7secret", "Zq7secret", "password"},
        {"host=127.0.0.1 port=1 dbname=multiplayer sslpassword=Zq7secret", "Zq7secret", "password"},
        // Unreadable, so the password cannot even be found: libpq's complaint
        // would quote it.
        {"postgresql://someone:Zq7se%zzcret@127.0.0.1:1/multiplayer", "Zq7se", "not a valid"},
        {"host=127.0.0.1 port=1 Zq7secret", "Zq7secret", "not a valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataSource);
        std::string error = errorOf<core::EOleException>([&] { openServer(c.dataSource); });
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find(c.secret), std::string::npos) << error;
    }
}

TEST(PostgresServerUnreachable, OpenFailsWithTheClientLibrarysText)
{
    LoopbackSocket closed(false);
    LoopbackSocket silent(true);  // accepts connections and never answers
    struct Case {
        int port;
        const char* says;
    };
    for (const Case& c : {Case{closed.port(), "refused"}, Case{silent.port(), "timeout"}}) {
        SCOPED_TRACE(c.says);
        std::string error = errorOf<core::EOleException>(
            [&] { openServer("postgresql://postgres@127.0.0.1:" + std::to_string(c.port) + "/multiplayer"); });
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\t'), std::string::npos) << "one paragraph: " << error;
    }
}

// The store's components on a test database of the server.
class PostgresStore : public StoreTest {
protected:
    PostgresTestDatabase& server() { return static_cast<PostgresTestDatabase&>(*db); }

    // Opens the components on this database reached through `dataSource`,
    // with room for a slow server: these tests wait for no locks.
    void openAt(const std::string& dataSource)
    {
        open();
        connection->Close();
        connection->ConnectionString = "Provider=PostgreSQL;Data Source=\"" + dataSource + "\"";
        connection->CommandTimeout = 30;
        table->Open();
    }

    std::string rowCount(const std::string& relation)
    {
        return db->query("SELECT count(*) FROM " + relation).at(0).at(0).value_or("");
    }
};

std::vector<std::string> serverOnly()
{
    std::vector<std::string> engines = testing_support::availableEngines();
    engines.erase(std::remove(engines.begin(), engines.end(), "sqlite"), engines.end());
    return engines;
}

// The program names its table "Messages". The server would find that name,
// written without quotes, as "messages" in the first schema of the search
// path that has it; a table created under exactly that name (quoted) is
// preferred wherever it is on the path. Other spellings are other names.
TEST_P(PostgresStore, TheTableIsFoundAsTheServerFindsItsName)
{
    const std::string columns =
        " (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, username text, message text)";
    struct Case {
        const char* name;
        std::vector<std::string> tables;  // created in this order, each holding its own name as its message
        const char* searchPath;           // empty: the server's default
        const char* found;                // empty: none
    };
    const Case cases[] = {
        {"created without quotes", {"Messages"}, "", "Messages"},
        {"in lower case", {"messages"}, "", "messages"},
        {"in exactly that case", {"\"Messages\""}, "", "\"Messages\""},
        {"exact case over folded", {"messages", "\"Messages\""}, "", "\"Messages\""},
        {"in capitals", {"\"MESSAGES\""}, "", ""},
        {"first schema on the path", {"a.messages", "b.messages"}, "b, a", "b.messages"},
        {"exact case later on the path", {"b.messages", "a.\"Messages\""}, "b, a", "a.\"Messages\""},
        {"schema not on the path", {"hidden.messages"}, "public", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db = testing_support::makeTestDatabase("postgres");
        db->exec("CREATE SCHEMA a; CREATE SCHEMA b; CREATE SCHEMA hidden");
        for (const std::string& created : c.tables) {
            db->exec("CREATE TABLE " + created + columns);
            db->exec("INSERT INTO " + created + " (username, message) VALUES ('a', '" + created + "')");
        }
        if (*c.searchPath != '\0')
            db->exec("ALTER DATABASE " + db->quote(server().databaseName()) + " SET search_path = " + c.searchPath);

        if (*c.found == '\0') {
            EXPECT_EQ(serverErrorOf([&] { open(); }).code(), "42P01");
            continue;
        }
        open();
        EXPECT_EQ(message(), c.found);
        add();
        EXPECT_EQ(rowCount(c.found), "2") << "the add went to another table";
        owner.reset();
    }
}

TEST_P(PostgresStore, FieldsAreTheTablesColumnsInTheirOrder)
{
    db->exec(
        "CREATE TABLE messages (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, gone text,"
        " username text, message text)");
    db->exec("ALTER TABLE messages DROP COLUMN gone");
    db->exec("ALTER TABLE messages ADD COLUMN \"Added Later\" text DEFAULT 'x'");
    open();
    std::vector<std::string> names;
    for (const auto& field : table->Fields())
        names.push_back(field->FieldName());
    EXPECT_EQ(names, (std::vector<std::string>{"id", "username", "message", "Added Later"}));
    add();
    EXPECT_EQ(table->FieldByName("Added Later")->AsString(), "x");
}

TEST_P(PostgresStore, TheServersErrorIsReportedWithItsCode)
{
    db->createMessages();
    db->refuseInserts("Messages", "no new messages");
    open();
    core::EOleException error = serverErrorOf([&] { add(); });
    EXPECT_STREQ(error.what(), "no new messages");
    EXPECT_EQ(error.code(), "P0001");  // raise_exception
}

// The program's text is UTF-8; a database kept in another encoding stores
// the same characters, which its other clients read as such.
TEST_P(PostgresStore, TextKeepsItsCharactersInADatabaseOfAnotherEncoding)
{
    db = std::make_unique<PostgresTestDatabase>(std::getenv("MULTIPLAYER_TEST_POSTGRES"), "LATIN1");
    db->createMessages();
    open();
    add("Jürgen", "Grüße");
    table->Refresh();
    EXPECT_EQ(message(), "Grüße");
    EXPECT_EQ(db->query("SELECT encode(convert_to(\"Message\", 'UTF8'), 'hex') FROM \"Messages\""),
              (std::vector<Row>{{Cell("4772c3bcc39f65")}}));
}

// Refresh keeps the current row by what identifies it: the primary key,
// which stays with a row that another copy changes; else where the row is
// stored, which changes with it (and which a partitioned table repeats in
// each partition); a view's rows have nothing, so Refresh reads the first row.
TEST_P(PostgresStore, RefreshKeepsTheCurrentRowByWhatIdentifiesIt)
{
    struct Case {
        const char* kind;
        std::vector<std::string> setUp;
        const char* afterAdd;     // the current message after an add and a refresh
        const char* afterChange;  // ... after another copy changed that row, and a refresh
    };
    const std::string columns = "(username text, message text)";
    const Case cases[] = {
        {"primary key",
         {"CREATE TABLE messages (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, username text, message "
          "text)"},
         "Hello",
         "changed"},
        {"no key", {"CREATE TABLE messages " + columns}, "Hello", "first"},
        {"partitioned",
         {"CREATE TABLE messages " + columns + " PARTITION BY LIST (username)",
          "CREATE TABLE older PARTITION OF messages FOR VALUES IN ('a', 'b')",
          "CREATE TABLE newer PARTITION OF messages DEFAULT"},
         "Hello",
         "first"},
        {"view",
         {"CREATE TABLE stored (id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, username text, message text)",
          "CREATE VIEW messages AS SELECT * FROM stored"},
         "first",
         "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        db = testing_support::makeTestDatabase("postgres");
        for (const std::string& sql : c.setUp)
            db->exec(sql);
        db->exec("INSERT INTO messages (username, message) VALUES ('a', 'first'), ('b', 'second')");
        open();
        EXPECT_EQ(message(), "first");
        add();
        EXPECT_EQ(message(), "Hello");
        table->Refresh();
        EXPECT_EQ(message(), c.afterAdd);
        db->exec("UPDATE messages SET message = 'changed' WHERE message = '" + message() + "'");
        table->Refresh();
        EXPECT_EQ(message(), c.afterChange);
        owner.reset();
    }
}

// The server ends the program's session under it (a restart, an
// administrator): the next operation fails with the server's or the client
// library's text, and the one after it works on a new session, the
// connection open throughout. A failed add stays pending and is written once.
TEST_P(PostgresStore, ALostSessionFailsOneOperationAndTheNextWorks)
{
    struct Case {
        const char* operation;
        std::vector<Row> rowsAfter;
    };
    const Row hello{Cell("Test"), Cell("Hello")};
    for (const Case& c : {Case{"Refresh", {hello}}, Case{"add", {hello, hello, hello}}}) {
        SCOPED_TRACE(c.operation);
        db = testing_support::makeTestDatabase("postgres");
        db->createMessages();
        open();
        add();
        const bool refresh = std::string(c.operation) == "Refresh";
        auto operation = [&] { refresh ? table->Refresh() : add(); };

        ASSERT_EQ(server().endProgramSessions(), 1);
        core::EOleException lost = serverErrorOf(operation);
        EXPECT_NE(std::string(lost.what()), "");
        EXPECT_TRUE(lost.code() == "57P01" || lost.code() == "08006") << lost.code() << ": " << lost.what();
        EXPECT_TRUE(connection->Connected());
        EXPECT_EQ(table->State(), refresh ? TDataSetState::dsBrowse : TDataSetState::dsInsert);

        operation();
        EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
        EXPECT_EQ(message(), "Hello");
        EXPECT_EQ(messages(), c.rowsAfter);
        owner.reset();
    }
}

TEST_P(PostgresStore, AnAddWhoseCommitWasAnsweredIntoTheVoidIsNotWrittenTwice)
{
    db->createMessages();
    PostgresRelay relay(server().serverHost(), server().serverPort());
    openAt(server().dataSourceAt("127.0.0.1", relay.port()));

    relay.arm(PostgresRelay::Fault::LoseCommitAnswer);
    EXPECT_EQ(serverErrorOf([&] { add(); }).code(), "08006");
    EXPECT_EQ(relay.faultsMet(), 1);
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}})) << "the server committed it";

    // Settling the pending record finds it committed and takes it as written.
    table->Refresh();
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(message(), "Hello");
    add("Test", "Second");
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}, {Cell("Test"), Cell("Second")}}));
}

// The insert returned no row (a trigger skipped it), and the answer to its
// COMMIT was lost: settling still finds the transaction, and the trigger
// does not run again.
TEST_P(PostgresStore, ASkippedAddWhoseCommitWasAnsweredIntoTheVoidIsNotTriedAgain)
{
    db->createMessages();
    skipTheFirstInsert();
    PostgresRelay relay(server().serverHost(), server().serverPort());
    openAt(server().dataSourceAt("127.0.0.1", relay.port()));

    relay.arm(PostgresRelay::Fault::LoseCommitAnswer);
    EXPECT_EQ(serverErrorOf([&] { add(); }).code(), "08006");
    EXPECT_EQ(relay.faultsMet(), 1);
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);

    table->Refresh();
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(insertsAttempted(), "1");
    EXPECT_TRUE(messages().empty());
}

TEST_P(PostgresStore, AnAddWhoseCommitNeverArrivedIsWrittenOnceItsTransactionHasEnded)
{
    db->createMessages();
    PostgresRelay relay(server().serverHost(), server().serverPort());
    openAt(server().dataSourceAt("127.0.0.1", relay.port()));

    relay.arm(PostgresRelay::Fault::HoldCommit);
    EXPECT_EQ(serverErrorOf([&] { add(); }).code(), "08006");
    EXPECT_EQ(relay.faultsMet(), 1);

    // The first transaction is still open on the server: writing again now
    // could write the record twice, so settling waits for it.
    core::EOleException unknown = serverErrorOf([&] { table->Refresh(); });
    EXPECT_EQ(unknown.code(), "40003") << unknown.what();
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(messages().empty());

    relay.release();
    server().waitUntilNoProgramTransaction();
    table->Refresh();
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(message(), "Hello");
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}}));
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PostgresStore);
INSTANTIATE_TEST_SUITE_P(Server, PostgresStore, ::testing::ValuesIn(serverOnly()), testing_support::engineName);

}  // namespace
