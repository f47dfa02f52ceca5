// The store's operations, states and errors, run against every engine.
#include "core/exceptions.h"
#include "store/sql_identifier.h"
#include "tests/support/expect_error.h"
#include "tests/support/store_fixture.h"

using store::quoteIdentifier;
using store::TDataSetState;
using testing_support::Cell;
using testing_support::errorOf;
using testing_support::Row;
using testing_support::StoreTest;

namespace {

using Operations = StoreTest;

// Both rows are in the table before open(), so one read could make either current; the expected
// one is the row inserted first.
TEST_P(Operations, OpenMakesTheFirstRowCurrent)
{
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    db->insertRow("Messages", {"Username", "Message"}, {Cell("b"), Cell("second")});
    open();
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(message(), "first");
    EXPECT_EQ(table->FieldByName("Username")->AsString(), "a");
}

// With no row to stand on, message() gives "" rather than raising. After the add it gives "Hello"
// with no Refresh in between, so the posted record itself has become current.
TEST_P(Operations, EmptyTableReadsEmptyTextAndTheFirstAddWritesTheFirstRow)
{
    db->createMessages();
    open();
    EXPECT_TRUE(table->IsEmpty());
    EXPECT_EQ(message(), "");
    add();
    EXPECT_EQ(message(), "Hello");
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}}));
}

// The insert names only Username, which leaves Message NULL. The field still reports the NULL
// through IsNull, while message() turns it into empty text.
TEST_P(Operations, NullFirstMessageReadsEmptyText)
{
    db->createMessages();
    db->insertRow("Messages", {"Username"}, {Cell("a")});
    open();
    EXPECT_TRUE(table->FieldByName("Message")->IsNull());
    EXPECT_EQ(message(), "");
}

TEST_P(Operations, FieldNamesIgnoreLetterCase)
{
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("hi")});
    open();
    EXPECT_EQ(table->FieldByName("MESSAGE")->AsString(), "hi");
    EXPECT_EQ(table->FieldByName("username")->AsString(), "a");
}

TEST_P(Operations, AddWritesOneRowAndMakesItCurrent)
{
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    open();
    add();
    add("Other", "Second");
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(message(), "Second");
    EXPECT_EQ(
        messages(),
        (std::vector<Row>{{Cell("a"), Cell("first")}, {Cell("Test"), Cell("Hello")}, {Cell("Other"), Cell("Second")}}));
}

TEST_P(Operations, RefreshKeepsTheCurrentRowAndReadsItsNewValues)
{
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    open();
    // This UPDATE has no WHERE, so it must run before the second row goes in. Otherwise both rows
    // would read 'changed' and the last check could not tell which one is current.
    db->exec("UPDATE " + quoteIdentifier("Messages") + " SET " + quoteIdentifier("Message") + " = 'changed'");
    db->insertRow("Messages", {"Username", "Message"}, {Cell("b"), Cell("second")});
    // The open table keeps the values it has read; the changed text shows only after Refresh.
    EXPECT_EQ(message(), "first");
    table->Refresh();
    EXPECT_EQ(message(), "changed");
}

// Covers two ways to have no row to return to: the table was empty at open, then the current row
// is deleted behind the dataset's back.
TEST_P(Operations, RefreshMovesToTheFirstRowWhenTheCurrentOneIsGone)
{
    db->createMessages();
    open();
    EXPECT_TRUE(table->IsEmpty());
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    table->Refresh();
    EXPECT_EQ(message(), "first");
    db->insertRow("Messages", {"Username", "Message"}, {Cell("b"), Cell("second")});
    db->exec("DELETE FROM " + quoteIdentifier("Messages") + " WHERE " + quoteIdentifier("Message") + " = 'first'");
    table->Refresh();
    EXPECT_EQ(message(), "second");
}

TEST_P(Operations, MissingMessageColumnRaisesFieldNotFound)
{
    db->createTable("Messages", {"Username", "Text"});
    open();
    // Opening succeeds without the column; the error comes only when the field is looked up, and
    // carries the component's name.
    EXPECT_EQ(errorOf<core::EDatabaseError>([&] { message(); }), "ADOTable1: Field 'Message' not found");
}

// The state shows that Insert had already run when the lookup of Username failed, so the record
// holds no values. Such a record is dropped, unlike one whose Post was refused.
TEST_P(Operations, MissingUsernameColumnLeavesAnEmptyPendingRecordThatIsDiscarded)
{
    db->createTable("Messages", {"Message"});
    open();
    EXPECT_EQ(errorOf<core::EDatabaseError>([&] { add(); }), "ADOTable1: Field 'Username' not found");
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);

    // The next add discards the empty record before it starts its own, and
    // fails the same way; a re-read discards it too.
    EXPECT_EQ(errorOf<core::EDatabaseError>([&] { add(); }), "ADOTable1: Field 'Username' not found");
    table->Refresh();
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    // Two failed adds and a re-read have passed by now, and none of them wrote a blank row.
    EXPECT_TRUE(db->rows("Messages", {"Message"}).empty());
}

// A refused Post keeps the record and its values in dsInsert. The next Insert or Refresh has to
// write it before doing its own work.
TEST_P(Operations, RefusedPostStaysPendingUntilTheNextAddWritesItFirst)
{
    db->createMessages();
    db->refuseInserts("Messages", "no new messages");
    open();
    std::string error = errorOf<core::EOleException>([&] { add(); });
    // Only the refusal text is searched for, so whatever an engine puts around it does not matter.
    EXPECT_NE(error.find("no new messages"), std::string::npos) << error;
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);

    // While the database still refuses, settling fails and nothing else happens.
    errorOf<core::EOleException>([&] { table->Refresh(); });
    // This add fails while settling "Hello", so its own values never reach a record. That is why
    // "Never started" is missing from the final rows.
    errorOf<core::EOleException>([&] { add("Second", "Never started"); });
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(messages().empty());

    db->allowInserts("Messages");
    // One call writes two rows: first the pending Test/Hello, then Next/Second.
    add("Next", "Second");
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}, {Cell("Next"), Cell("Second")}}));
}

TEST_P(Operations, RefusedPostIsWrittenByTheNextRefresh)
{
    db->createMessages();
    db->refuseInserts("Messages", "not now");
    open();
    errorOf<core::EOleException>([&] { add(); });
    db->allowInserts("Messages");
    // The pending record is written before the rows are read again, so "Hello" is both in the
    // table and current.
    table->Refresh();
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(message(), "Hello");
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}}));
}

TEST_P(Operations, PostBlockedByAnotherCopysLockFailsThenTheNextAddWritesBoth)
{
    db->createMessages();
    open();
    {
        // The lock lasts until this block ends, so the add that is meant to succeed has to stay
        // outside it.
        auto lock = db->holdWriteLock("Messages");
        std::string error = errorOf<core::EOleException>([&] { add(); });
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(table->State(), TDataSetState::dsInsert);
    }
    add("Test", "Second");
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}, {Cell("Test"), Cell("Second")}}));
}

// The database accepts the add but a trigger has the row skipped: the add
// returns with the record it was given, and its INSERT ran once.
TEST_P(Operations, AnInsertThatATriggerSkipsRunsOnce)
{
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    // Set up after the first row is inserted, so that the skipped insert is the add's and not this
    // test's own preparation.
    skipTheFirstInsert();
    open();
    add("Test", "Skipped");
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    // message() reads the dataset's record, while messages() below reads the table, where the row
    // is absent.
    EXPECT_EQ(message(), "Skipped");
    // A retry would make this "2", and since only the first insert is skipped, it would also leave
    // a "Skipped" row in the table.
    EXPECT_EQ(insertsAttempted(), "1");
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("a"), Cell("first")}}));
}

TEST_P(Operations, PendingRecordIsNotWrittenWhenTheTableCloses)
{
    db->createMessages();
    open();
    // The record is filled in but never posted, so closing has a complete record it could wrongly
    // write.
    table->Insert();
    testing_support::fillMessage(*table, "Test", "Hello");
    owner.reset();  // destroys the table, then the connection
    EXPECT_TRUE(messages().empty());
}

TEST_P(Operations, NoLockIsHeldBetweenOperations)
{
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("a"), Cell("first")});
    open();
    EXPECT_TRUE(db->lockableNow("Messages")) << "after open";
    add();
    EXPECT_TRUE(db->lockableNow("Messages")) << "after an add";
    table->Refresh();
    EXPECT_TRUE(db->lockableNow("Messages")) << "after a re-read";
    table->Insert();
    EXPECT_TRUE(db->lockableNow("Messages")) << "with a record pending";
}

TEST_P(Operations, ColumnNamesThatLookLikeSqlStayNames)
{
    // These names hold a double quote, a semicolon and an apostrophe, so reading and adding work
    // only if each name is quoted as an identifier.
    db->createTable("Messages", {"Username", "Message", "x\"; DROP TABLE Messages; --", "a b;c'd"});
    db->insertRow("Messages", {"Username", "Message", "x\"; DROP TABLE Messages; --"},
                  {Cell("a"), Cell("first"), Cell("v")});
    open();
    EXPECT_EQ(table->FieldByName("x\"; DROP TABLE Messages; --")->AsString(), "v");
    add("O'Brien", "it's \"quoted\"; DROP TABLE Messages; --");
    // Reads the table again after the add, which would fail if either the names or the values had
    // run as SQL.
    table->Refresh();
    EXPECT_EQ(messages().back(), (Row{Cell("O'Brien"), Cell("it's \"quoted\"; DROP TABLE Messages; --")}));
}

TEST_P(Operations, MissingTableIsAnOpenErrorWithTheEnginesText)
{
    std::string error = errorOf<core::EOleException>([&] { open(); });
    // The first letter is left out so that the match holds for both "Messages" and "messages".
    EXPECT_NE(error.find("essages"), std::string::npos) << error;
}

TEST_P(Operations, ComponentsRaiseTheirOwnErrors)
{
    db->createMessages();
    open();
    EXPECT_EQ(errorOf<core::EDatabaseError>([&] { table->FieldByName("Message")->setAsString("x"); }),
              "ADOTable1: Dataset not in edit or insert mode");
    // From here the state check fails before any database work, hence EDatabaseError and not the
    // EOleException that a database failure raises.
    table->Close();
    EXPECT_EQ(errorOf<core::EDatabaseError>([&] { table->Insert(); }),
              "ADOTable1: Cannot perform this operation on a closed dataset");
    EXPECT_EQ(errorOf<core::EDatabaseError>([&] { table->Refresh(); }),
              "ADOTable1: Cannot perform this operation on a closed dataset");
}

TEST_P(Operations, ClosingTheConnectionClosesTheTableFirst)
{
    db->createMessages();
    open();
    connection->Close();
    EXPECT_FALSE(table->Active());
    EXPECT_FALSE(connection->Connected());
}

// Every test above runs once for each listed engine, so an expectation must hold for all of them.
INSTANTIATE_TEST_SUITE_P(Engines, Operations, ::testing::ValuesIn(testing_support::availableEnginesAndPooler()),
                         testing_support::engineName);

}  // namespace
