// One table (or view) on the PostgreSQL server, read and written through a
// session.
#pragma once

#include "store/engine.h"
#include "store/postgres/postgres_add.h"
#include "store/postgres/postgres_row_shape.h"
#include "store/postgres/postgres_session.h"

#include <optional>
#include <string>
#include <vector>

namespace store::postgres {

class PostgresTable final : public EngineTable {
public:
    // Finds the table as the server finds the name written without quotes,
    // preferring a table of exactly that name; raises when there is none.
    PostgresTable(Session& session, const std::string& name);

    const std::vector<std::string>& columns() const override { return m_columns; }
    std::optional<Record> first() override;
    std::optional<Record> reread(const Record& current) override;
    Record insert(PendingInsert& row) override;

private:
    // What identifies a row: an expression selected ahead of the columns,
    // and the type its text is read back as.
    struct KeyPart {
        std::string expression;
        std::string type;
    };

    void find(const std::string& name);
    // What an add of that row needs to know of the table.
    AddPlan addPlan(const PendingInsert& row);

    Session& m_session;
    std::string m_table;  // schema-qualified and quoted
    std::vector<std::string> m_columns;
    std::vector<KeyPart> m_key;
    std::string m_selectList;  // the key's parts, the columns, then the whole size of each text
    RowShape m_shape;          // of a row read by that list
    std::string m_first;
    std::string m_byKey;
    std::string m_insert;
    std::vector<std::size_t> m_insertColumns;
};

}  // namespace store::postgres
