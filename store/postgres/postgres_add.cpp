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
//    whichever server answers then how the noted transaction ended, and
//    trusts the answer only where it is sound (settle()); it writes the
//    record again only when the first attempt certainly did not commit.
//
// Nothing is kept in the server's session (the settings are the
// transaction's own, the statements unnamed), so a pooler in transaction
// mode may give each transaction another server session.
#include "store/postgres/postgres_add.h"

#include "core/exceptions.h"

#include <memory>

namespace store::postgres {

namespace {

// The transaction's own timeouts and its identity. Every wait for another
// copy's lock ends after the command timeout with the server's own error,
// and any statement after twice that. A transaction left open by a copy
// that vanished between the two round trips is ended by the server after
// the command timeout, which also bounds how long an add whose commit went
// unanswered stays unknown.
constexpr const char* kSettingsAndIdentity =
    "SELECT set_config('lock_timeout', $1, true), set_config('statement_timeout', $2, true),"
    " set_config('idle_in_transaction_session_timeout', $1, true),"
    " txid_current(), substr(pg_walfile_name(pg_current_wal_insert_lsn()), 1, 8),"
    " extract(epoch FROM pg_postmaster_start_time()), extract(epoch FROM clock_timestamp())";
constexpr int kFirstIdentityColumn = 3;

// Appended to the INSERT's RETURNING list: the log's position just after the
// insert, which is past the insert's record and before the commit's.
constexpr const char* kLogPosition = "pg_current_wal_insert_lsn()";

// What the server that answers now says of itself, beside the noted
// attempt: its timeline; whether it is the same run of the server; whether
// it has been running since before the attempt; whether its replay of the
// old history reached the attempt's insert.
constexpr const char* kAnsweringServer =
    "SELECT substr(pg_walfile_name(pg_current_wal_insert_lsn()), 1, 8),"
    " extract(epoch FROM pg_postmaster_start_time()) = $1::numeric,"
    " extract(epoch FROM pg_postmaster_start_time()) < $2::numeric,"
    " pg_last_wal_replay_lsn() >= $3::pg_lsn";
constexpr const char* kTransactionStatus = "SELECT txid_status($1::bigint)";

constexpr const char* kCannotBeKnown =
    "The database server changed before it confirmed the earlier add of this record, so whether that add was "
    "saved cannot be known. The record is still pending: the next add or Refresh writes it, and it may then "
    "appear twice.";
constexpr const char* kStillRunning =
    "The database server has not yet finished an earlier attempt to add this record. Try again in a moment.";

// An attempt whose COMMIT went unanswered: the transaction's id, the row it
// wrote (when the INSERT returned one), and which server, in which run, took
// it, so that an answer from another server, or the same one restarted, is
// not taken for one about the attempt.
struct InDoubtNote final : EngineNote {
    std::string transaction;
    RowKey row;
    std::string timeline;        // eight hex digits
    std::string serverStarted;   // epoch seconds, by the server's clock
    std::string attemptedAt;     // epoch seconds, by the server's clock
    std::string logAfterInsert;  // empty when a trigger skipped the row
};

// A number written in hexadecimal digits; 0 for anything else.
unsigned long hexNumber(const std::string& text)
{
    unsigned long number = 0;
    for (char c : text) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0 || number > 0xFFFFFFFFUL)
            return 0;
        number = number * 16 + static_cast<unsigned long>(digit);
    }
    return number;
}

// How the noted attempt ended, learnt from the server that answers now,
// where its history holds the attempt's transaction id as the attempt's own:
//  - the same server in the same run (same timeline, same start): ids are
//    never handed out twice within a run;
//  - a server that has not reached the id yet: the attempt never got there,
//    so there it was not committed;
//  - the standby that was promoted next (the timeline after the attempt's),
//    running since before the attempt: its history follows the old one up to
//    where its replay ended. If that is short of the log's position after
//    the insert, the commit, which came later, never reached it; otherwise
//    it replayed the insert, and the id is the attempt's there.
// Anything else (the server restarted, or one further away) cannot tell:
// the click fails saying so, and the record stays pending without the note,
// so the next add or Refresh writes it, perhaps a second time, as the user
// has been told. A lost message would be worse than a visible double.
//
// Returns the stored row when the attempt committed; nothing when it
// certainly did not, and the record is to be written now.
std::optional<Record> settle(Session& session, AddTarget& table, PendingInsert& row)
{
    const InDoubtNote attempt = dynamic_cast<const InDoubtNote&>(*row.note);
    ResultHandle server = session.exec(
        kAnsweringServer,
        {attempt.serverStarted, attempt.attemptedAt, attempt.logAfterInsert.empty() ? "0/0" : attempt.logAfterInsert});
    auto field = [&](int column) { return textValue(server.get(), 0, column); };
    const unsigned long timeline = hexNumber(field(0).value_or(""));
    const unsigned long attemptTimeline = hexNumber(attempt.timeline);
    const bool sameRun = timeline == attemptTimeline && field(1) == "t";
    const bool promotedStandby =
        timeline == attemptTimeline + 1 && field(2) == "t" && field(3).has_value() && !attempt.logAfterInsert.empty();

    std::optional<std::string> status;
    try {
        status = textValue(session.exec(kTransactionStatus, {attempt.transaction}).get(), 0, 0);
    } catch (const core::EOleException& error) {
        if (sqlstateOf(error) != Sqlstate::InvalidParameterValue)
            throw;
        status = "not reached";  // an id the server has not handed out yet
    }

    // Whether the id names the attempt's transaction on this server, and
    // whether the attempt's commit is certainly not in this server's history.
    const bool ours = sameRun || (promotedStandby && field(3) == "t");
    const bool absent = status == "not reached" || (promotedStandby && field(3) == "f");
    if (!ours && !absent) {
        row.note.reset();
        throw core::EOleException(kCannotBeKnown, sqlstateCode(Sqlstate::CompletionUnknown));
    }
    if (!absent && status == "in progress")
        throw core::EOleException(kStillRunning, sqlstateCode(Sqlstate::CompletionUnknown));
    row.note.reset();
    // Aborted, or too old to be known: written now.
    if (absent || status != "committed")
        return std::nullopt;
    if (std::optional<Record> stored = table.reread(attempt.row))
        return stored;
    return table.assignedRecord(row, attempt.row);
}

}  // namespace

std::vector<Statement> addFirstRoundTrip(Statement insert, const std::string& returnedColumns, const Timeouts& timeouts)
{
    insert.sql += " RETURNING " + returnedColumns + (returnedColumns.empty() ? "" : ", ") + kLogPosition;
    return {{"BEGIN", {}}, {kSettingsAndIdentity, {timeouts.lock, timeouts.statement}}, std::move(insert)};
}

Record addExactlyOnce(Session& session, AddTarget& table, PendingInsert& row)
{
    if (row.note) {
        if (std::optional<Record> written = settle(session, table, row))
            return *written;
    }

    // Round trip 1: nothing is committed, whatever happens to it.
    std::vector<ResultHandle> results = session.send(
        addFirstRoundTrip(table.insertStatement(row), table.returnedColumns(), session.timeouts()), Transaction::New);
    const PGresult* identity = results[1].get();
    const PGresult* inserted = results[2].get();
    auto identityField = [&](int column) { return textValue(identity, 0, kFirstIdentityColumn + column).value_or(""); };
    const bool returned = PQntuples(inserted) > 0;
    Record written = returned ? table.returnedRecord(inserted) : table.assignedRecord(row, {});
    auto attempt = std::make_unique<InDoubtNote>();
    attempt->transaction = identityField(0);
    attempt->row = written.key;
    attempt->timeline = identityField(1);
    attempt->serverStarted = identityField(2);
    attempt->attemptedAt = identityField(3);
    attempt->logAfterInsert = returned ? textValue(inserted, 0, PQnfields(inserted) - 1).value_or("") : "";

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
