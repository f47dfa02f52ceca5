// The longest wait a site can set: a command timeout whose milliseconds do
// not fit the engine's own count (more than 24 days) still waits for another
// copy's lock, rather than overflowing into no wait at all.
#include "core/component.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "tests/reliability/lock_holder.h"
#include "tests/support/add_message.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <thread>

using namespace std::chrono_literals;
using testing_support::Cell;
using testing_support::Row;

namespace {

TEST(LongestLockWait, AnAddWaitsForTheLockAndThenWrites)
{
    auto db = testing_support::makeSqliteTestDatabase();
    db->createMessages();
    core::TComponent owner(nullptr, "Form1");
    auto* connection = owner.create<store::TADOConnection>("ADOConnection1");
    connection->ConnectionString = db->connectionString();
    connection->CommandTimeout = INT_MAX;
    auto* table = owner.create<store::TADOTable>("ADOTable1");
    table->setConnection(connection);
    table->TableName = "Messages";
    connection->Open();
    table->Open();

    testing_support::TempDir outputs;
    reliability::LockHolder holder(*db, outputs.path());
    // Let go while the add waits; an add that did not wait fails at once.
    std::thread releaser([&] {
        std::this_thread::sleep_for(1s);
        holder.release();
    });
    EXPECT_NO_THROW(testing_support::addMessage(*table, "Test", "Hello"));
    releaser.join();
    EXPECT_EQ(db->rows("Messages", {"Username", "Message"}), (std::vector<Row>{{Cell("Test"), Cell("Hello")}}));
}

}  // namespace
