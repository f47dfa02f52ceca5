// Adding a record exactly once on a PostgreSQL server, even when the answer
// to its COMMIT is lost: the connection broke, the server crashed, or another
// server took over. The whole protocol is told, top to bottom, in
// postgres_add.cpp; nothing else in the engine knows it.
#pragma once

#include "store/engine.h"
#include "store/postgres/postgres_session.h"

#include <optional>
#include <string>
#include <vector>

namespace store::postgres {

// What an add needs from the table it writes to.
class AddTarget {
public:
    // The INSERT of the assigned columns, without a RETURNING clause.
    virtual Statement insertStatement(const PendingInsert& row) = 0;
    // What the INSERT returns to read the row as stored: a select list, or
    // nothing.
    virtual std::string returnedColumns() const = 0;
    // The record in the INSERT's returned row (the column the add appends to
    // the list comes last and is not read here).
    virtual Record returnedRecord(const PGresult* result) const = 0;
    // The record as assigned, for a row the INSERT did not return (a
    // trigger skipped it, or it was written by an earlier attempt and cannot
    // be read back).
    virtual Record assignedRecord(const PendingInsert& row, RowKey key) const = 0;
    // The row of that key as stored now, if it can be found.
    virtual std::optional<Record> reread(const RowKey& key) = 0;

protected:
    ~AddTarget() = default;
};

// Writes the pending row once, settling first what an earlier attempt for
// it left in doubt; returns the row as stored. On failure the row stays
// pending, with a note when the attempt's outcome could not be learnt.
Record addExactlyOnce(Session& session, AddTarget& table, PendingInsert& row);

// The statements of an add's first round trip, for that INSERT and what it
// returns, with the session's timeouts; the benchmarks send them too, to
// set the program's add beside the same statements sent by libpq alone.
std::vector<Statement> addFirstRoundTrip(Statement insert, const std::string& returnedColumns,
                                         const Timeouts& timeouts);
inline constexpr const char* kAddCommit = "COMMIT";

}  // namespace store::postgres
