// Adding a record exactly once on a PostgreSQL server, even when the answer
// to its COMMIT is lost: the connection broke, the server crashed, or another
// server took over. The whole protocol is told, top to bottom, in
// postgres_add.cpp, and how an add in doubt is judged in
// postgres_in_doubt.cpp; nothing else in the engine knows it.
#pragma once

#include "store/engine.h"
#include "store/postgres/postgres_row_shape.h"
#include "store/postgres/postgres_session.h"

#include <string>
#include <vector>

namespace store::postgres {

// What an add needs to know of the table it writes to, as the table gives
// it: the statements that write and find its rows, and the shape of a row
// as they return it.
struct AddPlan {
    Statement insert;             // the INSERT of the assigned columns, without a RETURNING clause
    std::string returnedColumns;  // what it returns to read the row as stored, in `shape`; or nothing
    std::string findByKey;        // the same list for the row whose key parts are $1, $2, ...; empty when
                                  // the table's rows have no key
    RowShape shape;
};

// Writes the pending row once, settling first what an earlier attempt for
// it left in doubt; returns the row as stored (as assigned, when the server
// returns none). On failure the row stays pending, with a note when the
// attempt's outcome could not be learnt.
Record addExactlyOnce(Session& session, const AddPlan& plan, PendingInsert& row);

// The statements of an add's first round trip, for that INSERT and what it
// returns, with the session's timeouts; the benchmarks send them too, to
// set the program's add beside the same statements sent by libpq alone.
std::vector<Statement> addFirstRoundTrip(Statement insert, const std::string& returnedColumns,
                                         const Timeouts& timeouts);
inline constexpr const char* kAddCommit = "COMMIT";

}  // namespace store::postgres
