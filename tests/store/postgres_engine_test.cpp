// What only the server engine meets: secrets kept out of the design, servers
// that cannot be reached, how the table is found among the server's names,
// how its rows are identified, sessions lost under the program, and adds
// whose commit went unanswered.
#include "core/exceptions.h"
#include "store/connection_string.h"
#include "store/engines.h"
#include "store/postgres/postgres_handle.h"
#include "store/sql_identifier.h"
#include "tests/support/expect_error.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/postgres_client.h"
#include "tests/support/postgres_relay.h"
#include "tests/support/postgres_server.h"
#include "tests/support/postgres_test_database.h"
#include "tests/support/store_fixture.h"

#include <algorithm>
#include <cstdlib>

using store::quoteIdentifier;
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
        {"postgresql://someone:Zq7secret@127.0.0.1:1,127.0.0.2:1/multiplayer?target_session_attrs=read-write",
         "Zq7secret", "password"},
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

// Refused: libpq's own text. Taken and never answered: the program's own
// clock ends the wait, and says how long it waited: the limit for each server
// the Data Source names.
TEST(PostgresServerUnreachable, OpenFailsWithTheClientLibrarysTextOrTheLimitReached)
{
    const std::string closed = "127.0.0.1:" + std::to_string(testing_support::freeLoopbackPort());
    testing_support::LoopbackListener silent;  // takes connections and never answers
    testing_support::LoopbackListener alsoSilent;
    const std::string first = "127.0.0.1:" + std::to_string(silent.port());
    const std::string second = "127.0.0.1:" + std::to_string(alsoSilent.port());
    struct Case {
        std::string servers;
        const char* says;
    };
    for (const Case& c :
         {Case{closed, "refused"}, Case{first, "The database server could not be reached within 2 seconds."},
          Case{first + "," + second, "The database server could not be reached within 4 seconds."}}) {
        SCOPED_TRACE(c.servers);
        std::string error =
            errorOf<core::EOleException>([&] { openServer("postgresql://postgres@" + c.servers + "/multiplayer"); });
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
        connection->ConnectionString =
            store::ConnectionString::write({{"Provider", store::kPostgresProvider}, {"Data Source", dataSource}});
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
    std::vector<std::string> engines = testing_support::availableEnginesAndPooler();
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
        db = testing_support::makeTestDatabase(GetParam());
        db->exec("CREATE SCHEMA a; CREATE SCHEMA b; CREATE SCHEMA hidden");
        for (const std::string& created : c.tables) {
            db->exec("CREATE TABLE " + created + columns);
            db->exec("INSERT INTO " + created + " (username, message) VALUES ('a', '" + created + "')");
        }
        if (*c.searchPath != '\0')
            db->exec("ALTER DATABASE " + quoteIdentifier(server().databaseName()) +
                     " SET search_path = " + c.searchPath);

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
    db = testing_support::makeTestDatabase(GetParam(), "LATIN1");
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
        db = testing_support::makeTestDatabase(GetParam());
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
// administrator; behind a pooler, the pooler drops its clients): the next
// operation fails with the server's, the pooler's or the client library's
// text, and the one after it works on a new session, the connection open
// throughout. A failed add stays pending and is written once.
TEST_P(PostgresStore, ALostSessionFailsOneOperationAndTheNextWorks)
{
    struct Case {
        const char* operation;
        std::vector<Row> rowsAfter;
    };
    const Row hello{Cell("Test"), Cell("Hello")};
    for (const Case& c : {Case{"Refresh", {hello}}, Case{"add", {hello, hello, hello}}}) {
        SCOPED_TRACE(c.operation);
        db = testing_support::makeTestDatabase(GetParam());
        db->createMessages();
        open();
        add();
        const bool refresh = std::string(c.operation) == "Refresh";
        auto operation = [&] { refresh ? table->Refresh() : add(); };

        ASSERT_EQ(server().endProgramSessions(), 1);
        core::EOleException lost = serverErrorOf(operation);
        EXPECT_NE(std::string(lost.what()), "");
        // The server's admin_shutdown, the client library's broken
        // connection, or pgbouncer's code for a client it drops.
        using store::postgres::Sqlstate;
        const Sqlstate condition = store::postgres::sqlstateOf(lost);
        EXPECT_TRUE(condition == Sqlstate::AdminShutdown || condition == Sqlstate::ConnectionFailure ||
                    condition == Sqlstate::ProtocolViolation)
            << lost.code() << ": " << lost.what();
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
    PostgresRelay relay(server().programHost(), server().programPort());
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
    PostgresRelay relay(server().programHost(), server().programPort());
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

// Settling finds the attempt committed, but its row cannot be read back just
// then (another client holds the table locked): the record stays pending as
// in doubt, and the next attempt, asking again, takes it as written rather
// than writing it a second time.
TEST_P(PostgresStore, AnAddFoundCommittedWhoseRowCannotBeReadYetIsStillNotWrittenTwice)
{
    db->createMessages();
    PostgresRelay relay(server().programHost(), server().programPort());
    openAt(server().dataSourceAt("127.0.0.1", relay.port()));
    connection->Close();
    connection->CommandTimeout = 1;  // the locked read gives up soon
    table->Open();

    relay.arm(PostgresRelay::Fault::LoseCommitAnswer);
    EXPECT_EQ(serverErrorOf([&] { add(); }).code(), "08006");
    EXPECT_EQ(relay.faultsMet(), 1);
    {
        testing_support::PostgresClient locker(server().dataSourceAt(server().serverHost(), server().serverPort()));
        locker.exec("BEGIN");
        locker.exec("LOCK TABLE \"Messages\" IN ACCESS EXCLUSIVE MODE");
        EXPECT_EQ(serverErrorOf([&] { table->Refresh(); }).code(), "55P03");
        EXPECT_EQ(table->State(), TDataSetState::dsInsert);
        locker.exec("ROLLBACK");
    }
    table->Refresh();
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(message(), "Hello");
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}}));
}

TEST_P(PostgresStore, AnAddWhoseCommitNeverArrivedIsWrittenOnceItsTransactionHasEnded)
{
    db->createMessages();
    PostgresRelay relay(server().programHost(), server().programPort());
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

// A Data Source naming several servers, in libpq's own forms: the program
// works with the first that answers and accepts writes. When that one goes
// (a failover), the click that meets it fails, and the next one goes on with
// the next server, without a restart.
TEST_P(PostgresStore, ADataSourceNamingSeveralServersGoesOnWithTheNextOne)
{
    const std::string name = server().databaseName();
    const std::string host = server().programHost();
    const std::string port = std::to_string(server().programPort());
    const std::string nowhere = std::to_string(testing_support::freeLoopbackPort());
    struct Case {
        const char* form;
        std::string dataSource;
    };
    const Case cases[] = {
        {"URI", "postgresql://postgres@127.0.0.1:" + nowhere + "," + host + ":" + port + "/" + name +
                    "?target_session_attrs=read-write"},
        {"key=value", "host=127.0.0.1," + host + " port=" + nowhere + "," + port + " dbname=" + name +
                          " user=postgres target_session_attrs=read-write"},
    };
    db->createMessages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        openAt(c.dataSource);
        add();
        owner.reset();
    }
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}, {Cell("Test"), Cell("Hello")}}));

    auto first = std::make_unique<PostgresRelay>(host, server().programPort());
    openAt("postgresql://postgres@127.0.0.1:" + std::to_string(first->port()) + "," + host + ":" + port + "/" + name +
           "?target_session_attrs=read-write");
    add("Test", "through the first");
    first.reset();  // the first server is gone
    EXPECT_FALSE(std::string(serverErrorOf([&] { add("Test", "meets the failover"); }).what()).empty());
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);
    add("Test", "through the second");
    EXPECT_EQ(messages().size(), 5u);
    EXPECT_EQ(messages().back(), (Row{Cell("Test"), Cell("through the second")}));
}

// An add whose COMMIT answer was lost, settled by another server that the
// next click reaches (the Data Source names both; the first one goes). That
// server is a fresh one of the test's own, with a database of the same name,
// so the attempt's transaction never reached it.
class InDoubtElsewhere : public PostgresStore {
protected:
    void SetUp() override
    {
        PostgresStore::SetUp();
        db->createMessages();
        m_other = std::make_unique<testing_support::PostgresServer>(std::vector<std::string>{});
        m_otherDb = std::make_unique<PostgresTestDatabase>(m_other->adminUri(), "", server().databaseName());
        m_otherDb->createMessages();
        m_relay = std::make_unique<PostgresRelay>(server().programHost(), server().programPort());
        openAt("postgresql://postgres@127.0.0.1:" + std::to_string(m_relay->port()) + ",127.0.0.1:" +
               std::to_string(m_other->port()) + "/" + server().databaseName() + "?target_session_attrs=read-write");
    }

    // The transaction id the next transaction on a server would get.
    static long long nextTransaction(testing_support::TestDatabase& on)
    {
        return std::stoll(on.query("SELECT txid_current()").at(0).at(0).value_or("0")) + 1;
    }

    // Hands out transaction ids on a server until it has reached `id`: each
    // subtransaction that writes takes one.
    static void handOutUntil(testing_support::TestDatabase& on, long long id)
    {
        const long long count = id - nextTransaction(on) + 1;
        if (count <= 0)
            return;
        on.exec("CREATE TEMPORARY TABLE spent (n integer)");
        on.exec("DO $$ BEGIN FOR i IN 1.." + std::to_string(count) +
                " LOOP BEGIN INSERT INTO spent VALUES (i); EXCEPTION WHEN OTHERS THEN NULL; END; END LOOP; END $$");
    }

    // Adds with the COMMIT answer lost, then takes the first server away.
    void addInDoubtThenFailOver()
    {
        m_relay->arm(PostgresRelay::Fault::LoseCommitAnswer);
        EXPECT_EQ(serverErrorOf([&] { add(); }).code(), "08006");
        EXPECT_EQ(m_relay->faultsMet(), 1);
        m_relay.reset();
        EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}})) << "the first server committed it";
    }

    std::unique_ptr<testing_support::PostgresServer> m_other;
    std::unique_ptr<PostgresTestDatabase> m_otherDb;
    std::unique_ptr<PostgresRelay> m_relay;
};

// The other server has not handed out the attempt's id yet: the attempt
// cannot have reached it, so the record is written there, once.
TEST_P(InDoubtElsewhere, AServerThatNeverReachedTheAttemptsIdGetsTheRecord)
{
    handOutUntil(*db, nextTransaction(*m_otherDb) + 10);
    addInDoubtThenFailOver();
    table->Refresh();
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(message(), "Hello");
    EXPECT_EQ(m_otherDb->rows("Messages", {"Username", "Message"}), (std::vector<Row>{{Cell("Test"), Cell("Hello")}}));
}

// The other server has handed out that id to a transaction of its own, and
// is not the standby promoted after the first: how the attempt ended cannot
// be learnt there. The click says so; the record stays pending, and the
// click after it writes it.
TEST_P(InDoubtElsewhere, AnotherServerThatCannotTellLeavesTheRecordPendingAndSaysSo)
{
    addInDoubtThenFailOver();
    handOutUntil(*m_otherDb, nextTransaction(*db) + 10);  // past the attempt's id
    core::EOleException unknown = serverErrorOf([&] { table->Refresh(); });
    EXPECT_EQ(unknown.code(), "40003");
    EXPECT_NE(std::string(unknown.what()).find("changed before it confirmed the earlier add"), std::string::npos)
        << unknown.what();
    EXPECT_NE(std::string(unknown.what()).find("may then appear twice"), std::string::npos) << unknown.what();
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(m_otherDb->rows("Messages", {"Username", "Message"}).empty());

    table->Refresh();
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(m_otherDb->rows("Messages", {"Username", "Message"}), (std::vector<Row>{{Cell("Test"), Cell("Hello")}}));
}

// Behind a pooler in transaction mode each transaction may meet another
// server session: the program keeps nothing in one (no prepared statement,
// no setting) that the next transaction would miss.
using Pooled = PostgresStore;

TEST_P(Pooled, EachTransactionMayMeetAnotherServerSession)
{
    db->createMessages();
    open();
    add();
    server().renewPooledSessions();
    add("Test", "Second");
    table->Refresh();
    EXPECT_EQ(message(), "Second");

    // The lock timeout holds in the new session too: the add fails after it
    // instead of waiting for ever, and stays pending.
    server().renewPooledSessions();
    {
        auto lock = db->holdWriteLock("Messages");
        EXPECT_EQ(serverErrorOf([&] { add("Test", "Third"); }).code(), "55P03");  // lock_not_available
    }
    server().renewPooledSessions();
    table->Refresh();
    EXPECT_EQ(messages(),
              (std::vector<Row>{
                  {Cell("Test"), Cell("Hello")}, {Cell("Test"), Cell("Second")}, {Cell("Test"), Cell("Third")}}));
}

std::vector<std::string> pooledOnly()
{
    std::vector<std::string> engines = testing_support::availableEnginesAndPooler();
    engines.erase(std::remove(engines.begin(), engines.end(), "sqlite"), engines.end());
    engines.erase(std::remove(engines.begin(), engines.end(), "postgres"), engines.end());
    return engines;
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Pooled);
INSTANTIATE_TEST_SUITE_P(Server, Pooled, ::testing::ValuesIn(pooledOnly()), testing_support::engineName);

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PostgresStore);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(InDoubtElsewhere);
INSTANTIATE_TEST_SUITE_P(Server, InDoubtElsewhere, ::testing::ValuesIn(serverOnly()), testing_support::engineName);

INSTANTIATE_TEST_SUITE_P(Server, PostgresStore, ::testing::ValuesIn(serverOnly()), testing_support::engineName);

}  // namespace
