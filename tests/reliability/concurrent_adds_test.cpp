// Many copies adding to one table at the same moment: every add ends up in
// the table exactly once, whole, and the file stays sound. Copies that wait
// too long for another's lock report the engine's error, and their record is
// written by their next add.
#include "tests/reliability/lock_holder.h"
#include "tests/support/copies.h"
#include "tests/support/row_tally.h"
#include "tests/support/temp_dir.h"
#include "tests/support/timing.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using testing_support::AdderReport;
using testing_support::Cell;
using testing_support::Copies;
using testing_support::TableContents;

namespace {

constexpr int kCopies = 8;
constexpr int kAddsEach = 200;

class ManyCopies : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { db = testing_support::makeTestDatabase(GetParam()); }
    std::unique_ptr<testing_support::TestDatabase> db;
};

TEST_P(ManyCopies, EveryAddIsInTheTableExactlyOnce)
{
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("Test"), Cell("Hello")});

    // A short wait, so that adds give up on the lock and take the
    // failed-then-settled path as well as the plain one.
    const int waitSeconds = 1 * testing_support::kSlowdown;
    testing_support::TempDir outputs;
    Copies copies(outputs.path());
    std::unique_ptr<reliability::LockHolder> holder;
    for (int i = 0; i < kCopies; ++i) {
        copies.start(
            testing_support::adderCommand(db->provider(), db->dataSource(), kAddsEach,
                                          {"--wait-start", "--timeout", std::to_string(waitSeconds), "--tries", "50"}));
    }
    // Every copy opens the table, then they all start at once while another
    // program holds the lock for longer than they may wait: each copy's first
    // add gives up, and is written later by that copy's next add.
    ASSERT_TRUE(copies.startTogether(testing_support::scaled(30s), [&] {
        holder = std::make_unique<reliability::LockHolder>(*db, outputs.path());
    })) << "a copy did not open the table";
    std::this_thread::sleep_for(std::chrono::milliseconds(waitSeconds * 2500));
    holder->release();
    ASSERT_TRUE(copies.waitAll(testing_support::scaled(240s))) << "a copy did not finish";

    std::set<std::string> reported;
    int postsFailed = 0, notStarted = 0, settled = 0;
    long long slowest = 0, slowestFailure = 0;
    std::set<std::string> errorTexts;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        AdderReport report = copies.report(i);
        ASSERT_TRUE(report.done) << "copy " << i << " did not finish its adds: " << report.openError;
        EXPECT_EQ(report.pendingAtEnd, 0) << "copy " << i << " was left with a record it could not write";
        EXPECT_EQ(report.written.size(), static_cast<std::size_t>(kAddsEach)) << "copy " << i;
        EXPECT_GE(report.failed.size(), 1u) << "copy " << i << " never waited in vain for the held lock";
        EXPECT_GE(report.settled, 1) << "copy " << i;
        for (const std::string& text : report.written)
            EXPECT_TRUE(reported.insert(text).second) << text << " reported twice";
        postsFailed += static_cast<int>(report.failed.size());
        notStarted += report.notStarted;
        settled += report.settled;
        slowest = std::max(slowest, report.slowestMs);
        slowestFailure = std::max(slowestFailure, report.slowestFailureMs);
        errorTexts.insert(report.errors.begin(), report.errors.end());
    }

    TableContents table = TableContents::read(*db);
    EXPECT_TRUE(table.brokenRows.empty()) << table.brokenRows.size() << " rows are not whole";
    EXPECT_EQ(table.rows, 1u + kCopies * kAddsEach);
    const testing_support::RowTally tally = testing_support::tallyRows(reported, table.messages, {"Hello"});
    EXPECT_EQ(tally.lost.size(), 0u) << "not in the table: " << tally.list(tally.lost);
    EXPECT_EQ(tally.doubled.size(), 0u) << "in the table more than once: " << tally.list(tally.doubled);
    EXPECT_EQ(tally.unreported.size(), 0u) << "in the table but never reported: " << tally.list(tally.unreported);
    for (const std::string& error : errorTexts)
        EXPECT_FALSE(error.empty());
    // An add waits for the lock at most twice (settling the pending record,
    // then its own), each wait bounded; a hang would show here.
    EXPECT_LT(slowestFailure, 2 * waitSeconds * 1000 + testing_support::scaled(10s).count());
    if (db->engine() == "sqlite") {
        EXPECT_EQ(db->query("PRAGMA integrity_check"), (std::vector<testing_support::Row>{{Cell("ok")}}));
    }

    std::cout << "[figures] " << GetParam() << ": copies " << kCopies << ", adds " << kCopies * kAddsEach
              << ", posts that gave up waiting " << postsFailed << ", adds that could not start (the pending record"
              << " failed again) " << notStarted << ", pending records settled by a later add " << settled
              << ", slowest add " << slowest << " ms, slowest failure " << slowestFailure << " ms, rows lost "
              << tally.lost.size() << "\n";
    for (const std::string& error : errorTexts)
        std::cout << "[figures] error seen: " << error << "\n";
}

INSTANTIATE_TEST_SUITE_P(Engines, ManyCopies, ::testing::ValuesIn(testing_support::availableEngines()),
                         [](const auto& info) { return info.param; });

}  // namespace
