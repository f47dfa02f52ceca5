// How an add whose COMMIT went unanswered is judged, from what the server
// that answers the next attempt says of itself: every way the answer is
// trusted, and every way it is not.
#include "store/postgres/postgres_in_doubt.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace store::postgres {

void PrintTo(Verdict verdict, std::ostream* out)
{
    constexpr const char* kNames[] = {"Written", "WriteNow", "CannotBeKnown", "StillInProgress"};
    *out << kNames[static_cast<int>(verdict)];
}

}  // namespace store::postgres

namespace {

using store::postgres::InDoubtNote;
using store::postgres::Replay;
using store::postgres::ServerFacts;
using store::postgres::TransactionStatus;
using store::postgres::Verdict;

constexpr store::postgres::Timeline kAttemptTimeline = 5;

struct Case {
    const char* name;
    ServerFacts facts;
    Verdict verdict;
    bool insertReturned = true;  // false: a trigger skipped the row, and the note has no log position
};

// The attempt's own server, in the same run.
ServerFacts sameRun(TransactionStatus status)
{
    return {kAttemptTimeline, true, true, Replay::None, status};
}

// The same server started again since the attempt.
ServerFacts restarted(TransactionStatus status)
{
    return {kAttemptTimeline, false, false, Replay::None, status};
}

// The standby promoted after the attempt's server, running since before the
// attempt, whose replay of the old history went as far as `replay`.
ServerFacts promoted(Replay replay, TransactionStatus status)
{
    return {kAttemptTimeline + 1, false, true, replay, status};
}

// A server on a timeline of its own that never followed the attempt's.
ServerFacts unrelated(TransactionStatus status)
{
    return {1, false, true, Replay::None, status};
}

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class Judgement : public testing::TestWithParam<Case> {};

TEST_P(Judgement, TrustsTheServerOnlyWhereItsHistoryHoldsTheAttempt)
{
    const Case& c = GetParam();
    InDoubtNote note;
    note.transaction = "7301";
    note.row = {{"42"}};
    note.timeline = kAttemptTimeline;
    note.serverStarted = "1700000000.123456";
    note.attemptedAt = "1700000500.654321";
    if (c.insertReturned)
        note.logAfterInsert = "0/3000148";
    EXPECT_EQ(store::postgres::judge(note, c.facts), c.verdict);
}

using enum TransactionStatus;

INSTANTIATE_TEST_SUITE_P(
    Servers, Judgement,
    testing::Values(
        // The same server in the same run knows the id as the attempt's.
        Case{"SameRunCommitted", sameRun(Committed), Verdict::Written},
        Case{"SameRunAborted", sameRun(Aborted), Verdict::WriteNow},
        Case{"SameRunForgotten", sameRun(Forgotten), Verdict::WriteNow},
        Case{"SameRunStillRunning", sameRun(InProgress), Verdict::StillInProgress},
        Case{"SameRunSkippedRowCommitted", sameRun(Committed), Verdict::Written, false},
        // Restarted, it may have handed the id out again after a crash lost
        // the attempt: only an id it has not reached yet tells anything.
        Case{"RestartedCommitted", restarted(Committed), Verdict::CannotBeKnown},
        Case{"RestartedAborted", restarted(Aborted), Verdict::CannotBeKnown},
        Case{"RestartedStillRunning", restarted(InProgress), Verdict::CannotBeKnown},
        Case{"RestartedNotReached", restarted(NotReached), Verdict::WriteNow},
        // The promoted standby that replayed past the insert holds the id
        // as the attempt's.
        Case{"PromotedPastInsertCommitted", promoted(Replay::PastInsert, Committed), Verdict::Written},
        Case{"PromotedPastInsertAborted", promoted(Replay::PastInsert, Aborted), Verdict::WriteNow},
        Case{"PromotedPastInsertStillRunning", promoted(Replay::PastInsert, InProgress), Verdict::StillInProgress},
        // One whose replay stopped short of the insert never saw the
        // commit, whatever it did with the id since.
        Case{"PromotedStoppedBeforeCommitted", promoted(Replay::StoppedBefore, Committed), Verdict::WriteNow},
        Case{"PromotedStoppedBeforeStillRunning", promoted(Replay::StoppedBefore, InProgress), Verdict::WriteNow},
        // Without the insert's log position, how far its replay went says
        // nothing.
        Case{"PromotedSkippedRowCommitted", promoted(Replay::PastInsert, Committed), Verdict::CannotBeKnown, false},
        Case{"PromotedSkippedRowStoppedBefore", promoted(Replay::StoppedBefore, Committed), Verdict::CannotBeKnown,
             false},
        // Not that standby: started after the attempt, never a standby, or
        // further away.
        Case{"PromotedStartedAfterTheAttempt",
             {kAttemptTimeline + 1, false, false, Replay::PastInsert, Committed},
             Verdict::CannotBeKnown},
        Case{"NextTimelineButNeverAStandby", promoted(Replay::None, Committed), Verdict::CannotBeKnown},
        Case{"TwoPromotionsLater",
             {kAttemptTimeline + 2, false, true, Replay::PastInsert, Committed},
             Verdict::CannotBeKnown},
        Case{"AnEarlierTimeline",
             {kAttemptTimeline - 1, true, true, Replay::PastInsert, Committed},
             Verdict::CannotBeKnown},
        // Another server's word on the id is about a transaction of its own,
        // unless it has not handed the id out at all.
        Case{"UnrelatedCommitted", unrelated(Committed), Verdict::CannotBeKnown},
        Case{"UnrelatedStillRunning", unrelated(InProgress), Verdict::CannotBeKnown},
        Case{"UnrelatedForgotten", unrelated(Forgotten), Verdict::CannotBeKnown},
        Case{"UnrelatedNotReached", unrelated(NotReached), Verdict::WriteNow},
        Case{"UnrelatedSameStartCommitted", {1, true, true, Replay::None, Committed}, Verdict::CannotBeKnown}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
