// An add whose COMMIT went unanswered, and the judgement of how it ended,
// made from what the server that answers the next attempt says of itself.
// The judgement alone is here, free of the server; the add gathers what it
// needs (postgres_add.cpp).
#pragma once

#include "store/engine.h"

#include <cstdint>
#include <optional>
#include <string>

namespace store::postgres {

// A server's timeline: the number its log's files begin with, one more at
// each promotion of a standby. PostgreSQL counts them from 1; 0 is one that
// could not be read.
using Timeline = std::uint32_t;

// An attempt whose COMMIT went unanswered: the transaction's id, the row it
// wrote (when the INSERT returned one), and which server, in which run, took
// it, so that an answer from another server, or the same one restarted, is
// not taken for one about the attempt.
struct InDoubtNote final : EngineNote {
    std::string transaction;  // its id, in decimal
    RowKey row;
    Timeline timeline = 0;
    std::string serverStarted;                  // epoch seconds, by the server's clock
    std::string attemptedAt;                    // epoch seconds, by the server's clock
    std::optional<std::string> logAfterInsert;  // the log's position just after the insert; none when a
                                                // trigger skipped the row
};

// How far a server's replay of the log went, as a standby, beside the
// attempt's insert (beside 0/0 when the note has no position for it).
enum class Replay {
    None,           // it reports no replay: it is no standby that was promoted
    StoppedBefore,  // its replay ended short of the insert
    PastInsert,     // its replay went past the insert
};

// How the attempt's transaction id ended on that server.
enum class TransactionStatus {
    Committed,
    Aborted,
    InProgress,
    Forgotten,   // too old for the server to know any more
    NotReached,  // the server has not handed the id out yet
};

// What the server that answers now says of itself, beside the attempt.
struct ServerFacts {
    Timeline timeline = 0;
    bool sameStart = false;           // it started when the attempt's server did
    bool runningSinceBefore = false;  // it has been running since before the attempt
    Replay replay = Replay::None;
    TransactionStatus status = TransactionStatus::Forgotten;
};

enum class Verdict {
    Written,          // the attempt committed: its row is stored
    WriteNow,         // the attempt certainly did not commit: the record is to be written
    CannotBeKnown,    // this server cannot tell how the attempt ended
    StillInProgress,  // the attempt's transaction is still running there
};

// How the attempt ended, trusting the server's word on the attempt's
// transaction id only where its history holds that id as the attempt's own.
Verdict judge(const InDoubtNote& note, const ServerFacts& facts);

}  // namespace store::postgres
