#include "store/postgres/postgres_table.h"

#include "core/exceptions.h"
#include "store/sql_identifier.h"

namespace store::postgres {

namespace {

// The relation the server would find for the name: a table, view or the like
// of exactly that name in the first schema of the search path that has one,
// else one of the name folded as the server folds names written without
// quotes. One row per column, in the table's order, each marked when it
// belongs to the primary key and when it holds text (text or varchar, or a
// domain over either).
constexpr const char* kFindTable = R"sql(
WITH found AS (
    SELECT c.oid, n.nspname, c.relname, c.relkind
    FROM unnest(current_schemas(false)) WITH ORDINALITY AS path(schema, position)
    JOIN pg_namespace n ON n.nspname = path.schema
    JOIN pg_class c ON c.relnamespace = n.oid
    WHERE c.relname IN ($1, $2) AND c.relkind IN ('r', 'p', 'v', 'm', 'f')
    ORDER BY c.relname = $1 DESC, path.position
    LIMIT 1)
SELECT f.nspname, f.relname, f.relkind, a.attname,
       EXISTS (SELECT FROM pg_index i WHERE i.indrelid = f.oid AND i.indisprimary AND a.attnum = ANY (i.indkey)),
       (SELECT coalesce(nullif(t.typbasetype, 0), t.oid) FROM pg_type t WHERE t.oid = a.atttypid)
           IN ('text'::regtype, 'varchar'::regtype)
FROM found f
LEFT JOIN pg_attribute a ON a.attrelid = f.oid AND a.attnum > 0 AND NOT a.attisdropped
ORDER BY a.attnum)sql";

// Unquoted names are folded to lower case by the server, ASCII letters only.
std::string folded(std::string name)
{
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

}  // namespace

PostgresTable::PostgresTable(Session& session, const std::string& name) : m_session(session)
{
    find(name);

    // The server sends a text longer than the program keeps only in part,
    // and the whole size of each text after the columns: the whole of a value
    // as long as a gigabyte would take long enough to arrive to run into the
    // command timeout, and memory twice its size on the way. The part is
    // counted in characters, of which the server reads up to four bytes
    // each: a quarter of the limit costs no more to read than a text as long
    // as the limit, and holds no more than the program keeps.
    std::vector<std::string> list;
    for (const KeyPart& part : m_key)
        list.push_back(part.expression);
    const std::string limit = std::to_string(kValueReadLimit);
    std::vector<std::string> sizes;
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const std::string column = quoteIdentifier(m_columns[i]);
        if (m_shape.cutText[i]) {
            list.push_back("CASE WHEN octet_length(" + column + ") > " + limit + " THEN substr(" + column + ", 1, " +
                           std::to_string(kValueReadLimit / 4) + ") ELSE " + column + " END");
            sizes.push_back("octet_length(" + column + ")");
        } else {
            list.push_back(column);
        }
    }
    list.insert(list.end(), sizes.begin(), sizes.end());
    m_selectList = joined(list, ", ");
    m_shape.keyParts = m_key.size();
    m_shape.columns = m_columns.size();
    const std::string select = "SELECT " + m_selectList + " FROM " + m_table;
    m_first = select + " LIMIT 1";
    if (!m_key.empty()) {
        std::vector<std::string> conditions;
        for (std::size_t i = 0; i < m_key.size(); ++i)
            conditions.push_back(m_key[i].expression + " = $" + std::to_string(i + 1) + m_key[i].type);
        m_byKey = select + " WHERE " + joined(conditions, " AND ");
    }
}

void PostgresTable::find(const std::string& name)
{
    ResultHandle found = m_session.exec(kFindTable, {name, folded(name)});
    int rows = PQntuples(found.get());
    if (rows == 0)
        throw core::EOleException("relation \"" + name + "\" does not exist", sqlstateCode(Sqlstate::UndefinedTable));

    m_table = quoteIdentifier(PQgetvalue(found.get(), 0, 0)) + "." + quoteIdentifier(PQgetvalue(found.get(), 0, 1));
    const char kind = *PQgetvalue(found.get(), 0, 2);
    std::vector<std::string> primaryKey;
    for (int row = 0; row < rows; ++row) {
        if (PQgetisnull(found.get(), row, 3))
            continue;  // a table without columns
        m_columns.emplace_back(PQgetvalue(found.get(), row, 3));
        if (*PQgetvalue(found.get(), row, 4) == 't')
            primaryKey.push_back(quoteIdentifier(m_columns.back()));
        m_shape.cutText.push_back(*PQgetvalue(found.get(), row, 5) == 't');
    }

    // A row is found again by its primary key, which stays with it when
    // another copy changes it; without one, by where it is stored (ctid),
    // which partitions of a table repeat, so there with the partition. Views
    // and foreign tables have neither: their rows are not identified.
    if (!primaryKey.empty()) {
        for (const std::string& column : primaryKey)
            m_key.push_back({column, ""});
    } else if (kind == 'r' || kind == 'm') {
        m_key.push_back({"ctid", "::tid"});
    } else if (kind == 'p') {
        m_key.push_back({"tableoid", "::oid"});
        m_key.push_back({"ctid", "::tid"});
    }
}

std::optional<Record> PostgresTable::first()
{
    return m_shape.first(m_session.exec(m_first).get());
}

std::optional<Record> PostgresTable::reread(const Record& current)
{
    if (m_key.empty() || current.key.parts.size() != m_key.size())
        return std::nullopt;
    return m_shape.first(m_session.exec(m_byKey, current.key.parts).get());
}

Record PostgresTable::insert(PendingInsert& row)
{
    const AddPlan plan = addPlan(row);
    return addExactlyOnce(m_session, plan, row);
}

AddPlan PostgresTable::addPlan(const PendingInsert& row)
{
    // The program always assigns the same columns, so the statement is
    // made once and again only when the set of columns changes.
    std::vector<std::size_t> columns;
    Statement statement;
    for (const auto& [column, value] : row.assigned) {
        columns.push_back(column);
        statement.parameters.push_back(value);
    }
    if (m_insert.empty() || columns != m_insertColumns) {
        std::vector<std::string> names, placeholders;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            names.push_back(quoteIdentifier(m_columns.at(columns[i])));
            placeholders.push_back(std::string("$").append(std::to_string(i + 1)));
        }
        std::string sql = columns.empty() ? "INSERT INTO " + m_table + " DEFAULT VALUES"
                                          : "INSERT INTO " + m_table + " (" + joined(names, ", ") + ") VALUES (" +
                                                joined(placeholders, ", ") + ")";
        m_insert = std::move(sql);
        m_insertColumns = std::move(columns);
    }
    statement.sql = m_insert;
    return {std::move(statement), m_selectList, m_byKey, m_shape};
}

}  // namespace store::postgres
