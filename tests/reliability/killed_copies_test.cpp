// Copies killed at random moments, over many rounds: the file stays sound and
// opens again, every row is whole, and every add a copy saw return without
// error is in the table, once.
#include "core/component.h"
#include "store/adoconnection.h"
#include "store/adotable.h"
#include "tests/support/add_message.h"
#include "tests/support/copies.h"
#include "tests/support/temp_dir.h"
#include "tests/support/timing.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <random>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using testing_support::Cell;
using testing_support::Copies;
using testing_support::TableContents;

namespace {

// Every round works on the same table, so rows from early rounds must also outlive all the later
// kills.
constexpr int kRounds = 24;
constexpr int kCopiesPerRound = 4;

// Runs once for each engine name, with a fresh database per test.
class KilledCopies : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { db = testing_support::makeTestDatabase(GetParam()); }

    // Opens the table through the store as a new copy of the program would,
    // reads the first message and adds one.
    void openAndAdd(const std::string& text)
    {
        core::TComponent owner(nullptr, "Form1");
        auto* connection = owner.create<store::TADOConnection>("ADOConnection1");
        connection->ConnectionString = db->connectionString();
        // The wait is counted in seconds and grows on slow runs, so that a busy machine is not
        // taken for a table that no longer accepts adds.
        connection->CommandTimeout = 10 * testing_support::kSlowdown;
        auto* table = owner.create<store::TADOTable>("ADOTable1");
        table->setConnection(connection);
        table->TableName = "Messages";
        connection->Open();
        table->Open();
        // "Hello" is inserted before any copy starts, so it must still be the first record after
        // every round.
        EXPECT_EQ(table->FieldByName("Message")->AsString(), "Hello");
        testing_support::addMessage(*table, "Test", text);
    }

    std::unique_ptr<testing_support::TestDatabase> db;
};

TEST_P(KilledCopies, EveryReportedAddSurvivesAndTheTableStaysWhole)
{
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("Test"), Cell("Hello")});
    // The seed is printed with a failure. Using it again repeats the kill moments, but not what
    // the copies were doing at those moments.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE("random seed " + std::to_string(seed));

    std::set<std::string> reported;
    int started = 0, killedWhileRunning = 0, killedWhileOpening = 0, unreportedRows = 0;
    for (int round = 0; round < kRounds && !HasFatalFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Declared before the copies, so the folder with their output is removed only after they
        // are gone.
        testing_support::TempDir outputs;
        Copies copies(outputs.path());
        std::vector<std::string> tags;
        for (int c = 0; c < kCopiesPerRound; ++c) {
            // A tag such as "r3c1" belongs to one copy in one round, which lets the rows in the
            // table be traced back to the copy that wrote them.
            tags.push_back("r" + std::to_string(round) + "c" + std::to_string(c));
            // So many adds are asked for that a copy should still be busy when its moment comes.
            copies.start(testing_support::adderCommand(db->provider(), db->dataSource(), 100000,
                                                       {"--tag", tags.back(), "--timeout", "5"}));
            ++started;
        }
        // Each copy dies at its own moment: some while opening, most in the
        // middle of their adds.
        std::uniform_int_distribution<int> moment(0, static_cast<int>(testing_support::scaled(300ms).count()));
        std::vector<int> moments;
        for (int c = 0; c < kCopiesPerRound; ++c)
            moments.push_back(moment(random));
        auto begin = std::chrono::steady_clock::now();
        std::vector<std::size_t> order(kCopiesPerRound);
        for (std::size_t c = 0; c < order.size(); ++c)
            order[c] = c;
        // The kills are made in order of time, since one loop waits for them all. With moments
        // 200, 50, 120 and 10 the order is 3, 1, 2, 0; unsorted, copy 0 would hold the others back
        // until 200 ms.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return moments[a] < moments[b]; });
        for (std::size_t c : order) {
            // Each wait is measured from the common start, so time spent on one kill does not push
            // back the next.
            std::this_thread::sleep_until(begin + std::chrono::milliseconds(moments[c]));
            copies.copy(c).kill(SIGKILL);
        }
        ASSERT_TRUE(copies.waitAll(testing_support::scaled(10s)));
        for (std::size_t c = 0; c < copies.size(); ++c) {
            // A process ended by a signal is reported as 128 plus the signal's number, here 128 +
            // 9 = 137. waitAll has already seen the copies end, so no further wait is needed.
            if (copies.copy(c).waitForExit(0ms) == 128 + SIGKILL)  // it did not end on its own first
                ++killedWhileRunning;
            testing_support::AdderReport report = copies.report(c);
            killedWhileOpening += report.ready ? 0 : 1;
            // The set grows over all rounds and is checked in full each time, so a row that a
            // later kill destroys is noticed too.
            for (const std::string& text : report.written)
                reported.insert(text);
        }

        if (db->engine() == "sqlite") {
            // SQLite answers with the single row "ok" when it finds no damage, and otherwise with
            // a list of problems. This is asked before openAndAdd writes to the file again.
            ASSERT_EQ(db->query("PRAGMA integrity_check"), (std::vector<testing_support::Row>{{Cell("ok")}}));
        }
        const std::string check = "after-round-" + std::to_string(round);
        ASSERT_NO_THROW(openAndAdd(check)) << "the table does not open or take an add again";
        // This add returned without error like those of the copies, so it has to survive the
        // following rounds as well.
        reported.insert(check);

        TableContents table = TableContents::read(*db);
        ASSERT_TRUE(table.brokenRows.empty()) << table.brokenRows.size() << " rows are not whole";
        for (const std::string& text : reported) {
            auto found = table.messages.find(text);
            // A missing text counts as 0 and a doubled one as 2 or more, so both fail here.
            ASSERT_EQ(found == table.messages.end() ? 0 : found->second, 1) << text;
        }
        // A copy killed in the middle of an add may have written that row
        // without living to say so: one row at most, never more.
        for (const std::string& tag : tags) {
            int unreported = 0;
            for (const auto& [text, times] : table.messages) {
                ASSERT_EQ(times, 1) << text;
                // Only this round's tags are looked for, so an unreported row is counted once, in
                // the round that left it. "Hello" and the "after-round-" texts match no tag.
                if (text.rfind(tag + "-", 0) == 0 && !reported.count(text))
                    ++unreported;
            }
            ASSERT_LE(unreported, 1) << "copy " << tag;
            unreportedRows += unreported;
        }
    }
    // A lost row fails an ASSERT above, which leaves the test before this point, so the zero at
    // the end can be fixed text.
    std::cout << "[figures] " << GetParam() << ": rounds " << kRounds << ", copies started " << started
              << ", killed while running " << killedWhileRunning << " (" << killedWhileOpening
              << " of them before the table was open), adds reported " << reported.size()
              << ", rows written but not reported (cut off by the kill) " << unreportedRows << ", rows lost 0\n";
}

// The engine's name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Engines, KilledCopies, ::testing::ValuesIn(testing_support::availableEngines()),
                         [](const auto& info) { return info.param; });

}  // namespace
