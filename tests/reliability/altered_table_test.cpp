// Another copy changes the table while this one has it open. Adds go on or
// fail with the engine's text, but an add that reports an error has written
// nothing: otherwise its record, still pending, would be written a second
// time by the next add.
#include "core/exceptions.h"
#include "store/sql_identifier.h"
#include "tests/support/expect_error.h"
#include "tests/support/store_fixture.h"

using store::quoteIdentifier;
using store::TDataSetState;
using testing_support::Cell;
using testing_support::Row;

namespace {

using AlteredTable = testing_support::StoreTest;

TEST_P(AlteredTable, AnAddThatFailsHasWrittenNothing)
{
    db->createTable("Messages", {"Username", "Message", "Extra"});
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    open();
    // A column the program never assigns, but reads with every row.
    db->exec("ALTER TABLE " + quoteIdentifier("Messages") + " DROP COLUMN " + quoteIdentifier("Extra"));

    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt == 0 ? "the add" : "the next add, which settles it first");
        std::string error = testing_support::errorOf<core::EOleException>([&] { add(); });
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(table->State(), TDataSetState::dsInsert);
        EXPECT_EQ(messages(), (std::vector<Row>{{Cell("a"), Cell("first")}})) << "a failed add wrote a row";
    }
}

TEST_P(AlteredTable, ARenamedMessageColumnIsAnErrorNotItsNameAsText)
{
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    open();
    db->exec("ALTER TABLE " + quoteIdentifier("Messages") + " RENAME COLUMN " + quoteIdentifier("Message") + " TO " +
             quoteIdentifier("Text"));
    std::string error = testing_support::errorOf<core::EOleException>([&] { table->Refresh(); });
    EXPECT_NE(error.find("Message"), std::string::npos) << error;
    EXPECT_NE(message(), "Message");
}

// The database accepts the add but a trigger has the row skipped: the add
// returns, nothing is pending, and no other row is taken for the new one.
TEST_P(AlteredTable, ATriggerThatSkipsTheRowLeavesNothingPendingAndNoOtherRowCurrent)
{
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    open();
    add("b", "second");
    if (db->engine() == "sqlite") {
        db->exec("CREATE TRIGGER skip BEFORE INSERT ON \"Messages\" BEGIN SELECT RAISE(IGNORE); END");
    } else {
        db->exec("CREATE FUNCTION skip_row() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NULL; END $$");
        db->exec("CREATE TRIGGER skip BEFORE INSERT ON \"Messages\" FOR EACH ROW EXECUTE FUNCTION skip_row()");
    }
    add("Test", "Skipped");
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(message(), "Skipped");
    EXPECT_EQ(table->FieldByName("Username")->AsString(), "Test");
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("a"), Cell("first")}, {Cell("b"), Cell("second")}}));
}

TEST_P(AlteredTable, AnAddedColumnLeavesAddsWorking)
{
    db->createMessages();
    open();
    db->exec("ALTER TABLE " + quoteIdentifier("Messages") + " ADD COLUMN " + quoteIdentifier("Later") + " TEXT");
    add();
    add("Test", "Second");
    EXPECT_EQ(message(), "Second");
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}, {Cell("Test"), Cell("Second")}}));
}

INSTANTIATE_TEST_SUITE_P(Engines, AlteredTable, ::testing::ValuesIn(testing_support::availableEngines()),
                         testing_support::engineName);

}  // namespace
