#include "store/postgres/postgres_in_doubt.h"

namespace store::postgres {

// The server's history holds the attempt's transaction id as the attempt's
// own:
//  - on the same server in the same run (same timeline, same start): ids are
//    never handed out twice within a run;
//  - on the standby that was promoted next (the timeline after the
//    attempt's), running since before the attempt, up to where its replay
//    of the old history ended. If that is short of the log's position after
//    the insert, the commit, which came later, never reached it; otherwise
//    it replayed the insert, and the id is the attempt's there.
// A server that has not handed the id out yet never saw the attempt either,
// so there it was not committed. Anything else (the server restarted, or one
// further away) cannot tell.
Verdict judge(const InDoubtNote& note, const ServerFacts& facts)
{
    const bool sameRun = facts.timeline == note.timeline && facts.sameStart;
    const bool promotedStandby =
        facts.timeline == note.timeline + 1ULL && facts.runningSinceBefore && note.logAfterInsert.has_value();
    if (facts.status == TransactionStatus::NotReached || (promotedStandby && facts.replay == Replay::StoppedBefore))
        return Verdict::WriteNow;
    if (!sameRun && !(promotedStandby && facts.replay == Replay::PastInsert))
        return Verdict::CannotBeKnown;
    switch (facts.status) {
    case TransactionStatus::Committed:
        return Verdict::Written;
    case TransactionStatus::InProgress:
        return Verdict::StillInProgress;
    case TransactionStatus::Aborted:
    case TransactionStatus::Forgotten:
    case TransactionStatus::NotReached:
        break;
    }
    return Verdict::WriteNow;
}

}  // namespace store::postgres
