// Another copy holds the lock longer than an add may wait: the add gives up
// after the bounded wait with the engine's own text, the record stays
// pending, and once the lock is gone the next add writes it and then its own.
#include "core/exceptions.h"
#include "tests/reliability/lock_holder.h"
#include "tests/support/expect_error.h"
#include "tests/support/store_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/timing.h"

#include <iostream>

using namespace std::chrono_literals;
using store::TDataSetState;
using testing_support::Cell;
using testing_support::Row;

namespace {

class LockHeldByAnotherProgram : public testing_support::StoreTest {
protected:
    // What the engine says when a lock was waited for in vain.
    std::string lockedText() const
    {
        return db->engine() == "sqlite" ? "database is locked" : "canceling statement due to lock timeout";
    }

    testing_support::TempDir outputs;
};

TEST_P(LockHeldByAnotherProgram, AddGivesUpAfterTheWaitThenTheNextAddWritesBoth)
{
    db->createMessages();
    open();
    const int waitSeconds = connection->CommandTimeout;

    reliability::LockHolder holder(*db, outputs.path());
    auto begin = std::chrono::steady_clock::now();
    std::string error = testing_support::errorOf<core::EOleException>([&] { add(); });
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin);
    EXPECT_NE(error.find(lockedText()), std::string::npos) << error;
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);
    EXPECT_GE(waited, std::chrono::milliseconds(waitSeconds * 1000 - 100)) << "it did not wait for the lock";
    EXPECT_LT(waited, std::chrono::milliseconds(waitSeconds * 1000) + testing_support::scaled(5s))
        << "it waited past its bound";

    // While the lock is held, settling fails the same way and the next add
    // does not start.
    std::string again = testing_support::errorOf<core::EOleException>([&] { add("Test", "Not started"); });
    EXPECT_NE(again.find(lockedText()), std::string::npos) << again;

    holder.release();
    // "Not started" never was; the pending record goes first.
    add("Test", "Second");
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(messages(), (std::vector<Row>{{Cell("Test"), Cell("Hello")}, {Cell("Test"), Cell("Second")}}));
    std::cout << "[figures] " << GetParam() << ": add gave up after " << waited.count() << " ms (wait " << waitSeconds
              << " s): " << error << "\n";
}

INSTANTIATE_TEST_SUITE_P(Engines, LockHeldByAnotherProgram, ::testing::ValuesIn(testing_support::availableEngines()),
                         testing_support::engineName);

}  // namespace
