/*
 * Builds a Record by column position from a result row, or from the pending insert's own values
 * when there is no returned row to read.
 */
#include "store/postgres/postgres_row_shape.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace store::postgres {

Record RowShape::read(const PGresult* result, int row) const
{
    Record record;
    const int parts = static_cast<int>(keyParts);
    for (int i = 0; i < parts; ++i)
        record.key.parts.push_back(textValue(result, row, i).value_or(std::string()));
    record.values.reserve(columns);
    // With 1 key part and 3 columns of which the last two are cut text, values sit at 1 to 3 and
    // sizes at 4 and 5.
    int sizeColumn = parts + static_cast<int>(columns);
    for (std::size_t i = 0; i < columns; ++i) {
        const int column = parts + static_cast<int>(i);
        const bool sized = i < cutText.size() && cutText[i];
        if (PQgetisnull(result, row, column)) {
            record.values.emplace_back();
            // A null text column still has its size field; without this step, later text columns
            // would take the wrong size.
            sizeColumn += sized ? 1 : 0;
            continue;
        }
        const std::string_view value(PQgetvalue(result, row, column),
                                     static_cast<std::size_t>(PQgetlength(result, row, column)));
        const std::uint64_t size = sized ? std::stoull(PQgetvalue(result, row, sizeColumn++)) : value.size();
        appendValue(record, value, size);
    }
    return record;
}

std::optional<Record> RowShape::first(const PGresult* result) const
{
    if (PQntuples(result) == 0)
        return std::nullopt;
    return read(result, 0);
}

Record RowShape::assigned(const PendingInsert& row, RowKey key) const
{
    Record record{std::move(key), std::vector<Value>(columns), {}};
    // Columns without an assignment keep a default Value, and at() throws for an index outside the
    // row.
    for (const auto& [column, value] : row.assigned)
        record.values.at(column) = value;
    return record;
}

}  // namespace store::postgres
