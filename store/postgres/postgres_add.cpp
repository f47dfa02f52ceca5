// How an add is made exactly once.
//
// 1. The first round trip: BEGIN; one statement that sets the transaction's
//    own timeouts and learns who it is (its transaction id, the server's
//    timeline, when the server started, when the add began by the server's
//    clock); the INSERT, which returns the row and the log's position just
//    after it. Nothing is committed yet, so a failure here, however it
//    comes, leaves nothing behind: the record stays pending and is simply
//    tried again.
// 2. The second round trip: COMMIT. Only now can the add be saved without
//    the program knowing: when the answer is lost with the connection, the
//    pending record keeps a note (InDoubtNote) of everything learnt in step 1.
// 3. The next attempt for that record (the next add or Refresh) first asks
//    whichever server answers then what it is and how the noted transaction
//    ended there, and trusts the answer only where it is sound (judge(), in
//    postgres_in_doubt.cpp); it writes the record again only when the first
//    attempt certainly did not commit.
//
// Nothing is kept in the server's session (the settings are the
// transaction's own, the statements unnamed), so a pooler in transaction
// mode may give each transaction another server session.
#include "store/postgres/postgres_add.h"

#include "core/exceptions.h"
#include "store/postgres/postgres_in_doubt.h"

#include <charconv>
#include <memory>
#include <string_view>

namespace store::postgres {

namespace {

// The first round trip's statements in the order they are sent, by which
// their answers are found among the results.
enum FirstRoundTrip : std::size_t { kBegin, kIdentity, kInsert, kFirstRoundTripLength };

// kIdentity: the transaction's own timeouts, then who it is. Every wait for
// another copy's lock ends after the command timeout with the server's own
// error, and any statement after twice that. A transaction left open by a
// copy that vanished between the two round trips is ended by the server
// after the command timeout, which also bounds how long an add whose commit
// went unanswered stays unknown.
constexpr const char* kSettingsAndIdentity =
    "SELECT set_config('lock_timeout', $1, true), set_config('statement_timeout', $2, true),"
    " set_config('idle_in_transaction_session_timeout', $1, true),"
    " txid_current(), substr(pg_walfile_name(pg_current_wal_insert_lsn()), 1, 8),"
    " extract(epoch FROM pg_postmaster_start_time()), extract(epoch FROM clock_timestamp())";
enum IdentityColumn : int {
    kLockTimeoutSet,
    kStatementTimeoutSet,
    kIdleTimeoutSet,
    kTransactionId,
    kTimeline,
    kServerStarted,
    kAttemptedAt,
};

// kInsert returns the row's select list, then, last, the log's position just
// after the insert, which is past the insert's record and before the
// commit's.
constexpr const char* kLogPosition = "pg_current_wal_insert_lsn()";

// What the server that answers now says of itself, beside the noted
// attempt: its timeline; whether it is the same run of the server; whether
// it has been running since before the attempt; whether its replay of the
// old history reached the attempt's insert (NULL when it replayed none).
constexpr const char* kAnsweringServer =
    "SELECT substr(pg_walfile_name(pg_current_wal_insert_lsn()), 1, 8),"
    " extract(epoch FROM pg_postmaster_start_time()) = $1::numeric,"
    " extract(epoch FROM pg_postmaster_start_time()) < $2::numeric,"
    " pg_last_wal_replay_lsn() >= $3::pg_lsn";
enum AnsweringServerColumn : int { kTimelineNow, kSameStart, kRunningSinceBefore, kReplayReachedInsert };
constexpr const char* kTransactionStatus = "SELECT txid_status($1::bigint)";

constexpr const char* kCannotBeKnown =
    "The database server changed before it confirmed the earlier add of this record, so whether that add was "
    "saved cannot be known. The record is still pending: the next add or Refresh writes it, and it may then "
    "appear twice.";
constexpr const char* kStillRunning =
    "The database server has not yet finished an earlier attempt to add this record. Try again in a moment.";

// A timeline as the statements above read it, in hexadecimal digits; 0 for
// anything else.
Timeline timelineOf(std::string_view digits)
{
    Timeline timeline = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, timeline, 16);
    return error == std::errc() && stop == end ? timeline : 0;
}

// How the transaction of that id ended on the server that answers now.
TransactionStatus transactionStatus(Session& session, const std::string& transaction)
{
    std::optional<std::string> status;
    try {
        status = textValue(session.exec(kTransactionStatus, {transaction}).get(), 0, 0);
    } catch (const core::EOleException& error) {
        if (sqlstateOf(error) != Sqlstate::InvalidParameterValue)
            throw;
        return TransactionStatus::NotReached;
    }
    if (status == "committed")
        return TransactionStatus::Committed;
    if (status == "in progress")
        return TransactionStatus::InProgress;
    if (status == "aborted")
        return TransactionStatus::Aborted;
    return TransactionStatus::Forgotten;  // NULL: too old for the server to know
}

// What the server that answers now says of itself, beside the noted attempt.
ServerFacts askAnsweringServer(Session& session, const InDoubtNote& attempt)
{
    ResultHandle server = session.exec(
        kAnsweringServer, {attempt.serverStarted, attempt.attemptedAt, attempt.logAfterInsert.value_or("0/0")});
    auto field = [&](int column) { return textValue(server.get(), 0, column); };
    const std::optional<std::string> replayed = field(kReplayReachedInsert);
    return {
        .timeline = timelineOf(field(kTimelineNow).value_or("")),
        .sameStart = field(kSameStart) == "t",
        .runningSinceBefore = field(kRunningSinceBefore) == "t",
        .replay = !replayed         ? Replay::None
                  : replayed == "t" ? Replay::PastInsert
                                    : Replay::StoppedBefore,
        .status = transactionStatus(session, attempt.transaction),
    };
}

// The row an earlier attempt wrote, as stored now where it can be found,
// else as assigned.
Record storedEarlier(Session& session, const AddPlan& plan, const PendingInsert& row, const RowKey& key)
{
    if (!plan.findByKey.empty() && key.parts.size() == plan.shape.keyParts) {
        if (std::optional<Record> stored = plan.shape.first(session.exec(plan.findByKey, key.parts).get()))
            return *stored;
    }
    return plan.shape.assigned(row, key);
}

// Settles what the noted attempt left in doubt. Returns the stored row when
// the attempt committed; nothing when it certainly did not, and the record
// is to be written now.
std::optional<Record> settle(Session& session, const AddPlan& plan, PendingInsert& row)
{
    const InDoubtNote attempt = dynamic_cast<const InDoubtNote&>(*row.note);
    switch (judge(attempt, askAnsweringServer(session, attempt))) {
    case Verdict::StillInProgress:
        // The note stays: the next attempt asks again.
        throw core::EOleException(kStillRunning, sqlstateCode(Sqlstate::CompletionUnknown));
    case Verdict::CannotBeKnown:
        // The click fails saying so, and the record stays pending without
        // the note, so the next add or Refresh writes it, perhaps a second
        // time, as the user has been told. A lost message would be worse
        // than a visible double.
        row.note.reset();
        throw core::EOleException(kCannotBeKnown, sqlstateCode(Sqlstate::CompletionUnknown));
    case Verdict::WriteNow:
        row.note.reset();
        return std::nullopt;
    case Verdict::Written:
        break;
    }
    // The note goes only once the row is read: should reading it fail, the
    // next attempt asks again rather than write the record a second time.
    Record stored = storedEarlier(session, plan, row, attempt.row);
    row.note.reset();
    return stored;
}

}  // namespace

std::vector<Statement> addFirstRoundTrip(Statement insert, const std::string& returnedColumns, const Timeouts& timeouts)
{
    insert.sql += " RETURNING " + returnedColumns + (returnedColumns.empty() ? "" : ", ") + kLogPosition;
    std::vector<Statement> statements(kFirstRoundTripLength);
    statements[kBegin] = {"BEGIN", {}};
    statements[kIdentity] = {kSettingsAndIdentity, {timeouts.lock, timeouts.statement}};
    statements[kInsert] = std::move(insert);
    return statements;
}

Record addExactlyOnce(Session& session, const AddPlan& plan, PendingInsert& row)
{
    if (row.note) {
        if (std::optional<Record> written = settle(session, plan, row))
            return *written;
    }

    // Round trip 1: nothing is committed, whatever happens to it.
    std::vector<ResultHandle> results =
        session.send(addFirstRoundTrip(plan.insert, plan.returnedColumns, session.timeouts()), Transaction::New);
    const PGresult* identity = results[kIdentity].get();
    const PGresult* inserted = results[kInsert].get();
    auto identityField = [&](int column) { return textValue(identity, 0, column).value_or(""); };
    const bool returned = PQntuples(inserted) > 0;
    Record written = returned ? plan.shape.read(inserted, 0) : plan.shape.assigned(row, {});
    auto attempt = std::make_unique<InDoubtNote>();
    attempt->transaction = identityField(kTransactionId);
    attempt->row = written.key;
    attempt->timeline = timelineOf(identityField(kTimeline));
    attempt->serverStarted = identityField(kServerStarted);
    attempt->attemptedAt = identityField(kAttemptedAt);
    if (returned)
        attempt->logAfterInsert = textValue(inserted, 0, PQnfields(inserted) - 1);

    // Round trip 2: the commit, whose answer alone can be lost after the
    // record was saved.
    try {
        ResultHandle commit = std::move(session.send({{kAddCommit, {}}}, Transaction::Continue).front());
        // A transaction that had failed answers COMMIT with ROLLBACK.
        if (std::string(PQcmdStatus(commit.get())) != "COMMIT")
            throw core::EOleException("The database server rolled the new record back");
    } catch (const core::EOleException&) {
        if (session.lost())
            row.note = std::move(attempt);
        throw;
    }
    return written;
}

}  // namespace store::postgres
