// How a row of a table comes back from the server: the parts of its key
// first, then every column in the table's order, then the whole size of
// each text column, whose value the server sends cut when it is longer than
// the program keeps (kValueReadLimit).
#pragma once

#include "store/engine.h"
#include "store/postgres/postgres_handle.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace store::postgres {

struct RowShape {
    std::size_t keyParts = 0;
    std::size_t columns = 0;
    std::vector<bool> cutText;  // by column: it holds text, sent cut and followed by its size

    // The record in that row of a result; columns after the sizes are not
    // read.
    Record read(const PGresult* result, int row) const;
    // The record in a result's first row; nothing when it has none.
    std::optional<Record> first(const PGresult* result) const;
    // The record as assigned, for a row the server did not return, with the
    // key it is known by (empty when none is).
    Record assigned(const PendingInsert& row, RowKey key) const;
};

}  // namespace store::postgres
