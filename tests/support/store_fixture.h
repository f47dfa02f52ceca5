// The store's components opened on a fresh test database of one engine.
#pragma once

#include "core/component.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "tests/support/add_message.h"
#include "tests/support/test_database.h"

#include <gtest/gtest.h>

#include <memory>

namespace testing_support {

class StoreTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { db = makeTestDatabase(GetParam()); }

    // Opens ADOConnection1 and ADOTable1 on the test database, as the
    // window's design would.
    store::TADOTable& open(const std::string& tableName = "Messages")
    {
        owner = std::make_unique<core::TComponent>(nullptr, "Form1");
        connection = owner->create<store::TADOConnection>("ADOConnection1");
        connection->ConnectionString = db->connectionString();
        connection->CommandTimeout = 1;
        connection->ConnectionTimeout = 5;
        table = owner->create<store::TADOTable>("ADOTable1");
        table->setConnection(connection);
        table->TableName = tableName;
        connection->Open();
        table->Open();
        return *table;
    }

    // The add operation as the window performs it.
    void add(const std::string& user = "Test", const std::string& message = "Hello")
    {
        testing_support::addMessage(*table, user, message);
    }

    std::string message() const { return table->FieldByName("Message")->AsString(); }

    std::vector<Row> messages() { return db->rows("Messages", {"Username", "Message"}); }

    // A trigger on "Messages" that counts the inserts it sees in the table
    // "attempts" and has the first one skipped, but lets later ones through:
    // an add that runs its INSERT twice writes a row nobody reported.
    void skipTheFirstInsert()
    {
        db->exec("CREATE TABLE attempts (n integer)");
        db->exec("INSERT INTO attempts VALUES (0)");
        if (db->engine() == "sqlite") {
            db->exec(
                "CREATE TRIGGER skip_first BEFORE INSERT ON \"Messages\" BEGIN UPDATE attempts SET n = n + 1;"
                " SELECT RAISE(IGNORE) WHERE (SELECT n FROM attempts) = 1; END");
        } else {
            db->exec(
                "CREATE FUNCTION skip_first() RETURNS trigger LANGUAGE plpgsql AS $$ DECLARE seen integer;"
                " BEGIN UPDATE attempts SET n = n + 1 RETURNING n INTO seen;"
                " IF seen = 1 THEN RETURN NULL; END IF; RETURN NEW; END $$");
            db->exec(
                "CREATE TRIGGER skip_first BEFORE INSERT ON \"Messages\" FOR EACH ROW EXECUTE FUNCTION skip_first()");
        }
    }
    std::string insertsAttempted() { return db->query("SELECT n FROM attempts").at(0).at(0).value_or(""); }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<core::TComponent> owner;
    store::TADOConnection* connection = nullptr;
    store::TADOTable* table = nullptr;
};

inline std::string engineName(const ::testing::TestParamInfo<std::string>& info)
{
    return info.param;
}

}  // namespace testing_support
