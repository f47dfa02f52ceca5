#include "store/postgres/postgres_row_shape.h"

namespace store::postgres {

Record RowShape::read(const PGresult* result, int row) const
{
    Record record;
    const int parts = static_cast<int>(keyParts);
    for (int i = 0; i < parts; ++i)
        record.key.parts.push_back(textValue(result, row, i).value_or(std::string()));
    record.values.reserve(columns);
    for (std::size_t i = 0; i < columns; ++i)
        record.values.push_back(textValue(result, row, parts + static_cast<int>(i)));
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
    Record record{std::move(key), std::vector<Value>(columns)};
    for (const auto& [column, value] : row.assigned)
        record.values.at(column) = value;
    return record;
}

}  // namespace store::postgres
