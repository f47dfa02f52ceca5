#include "store/postgres/postgres_table.h"

#include "core/exceptions.h"
#include "store/sql_identifier.h"

namespace store::postgres {

namespace {

// The relation the server would find for the name: a table, view or the like
// of exactly that name in the first schema of the search path that has one,
// else one of the name folded as the server folds names written without
// quotes. One row per column, in the table's order, each marked when it
// belongs to the primary key.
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
       EXISTS (SELECT FROM pg_index i WHERE i.indrelid = f.oid AND i.indisprimary AND a.attnum = ANY (i.indkey))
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

    std::string select = "SELECT " + selectList() + " FROM " + m_table;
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
        throw core::EOleException("relation \"" + name + "\" does not exist", sqlstate::kUndefinedTable);

    m_table = quoteIdentifier(PQgetvalue(found.get(), 0, 0)) + "." + quoteIdentifier(PQgetvalue(found.get(), 0, 1));
    const char kind = *PQgetvalue(found.get(), 0, 2);
    std::vector<std::string> primaryKey;
    for (int row = 0; row < rows; ++row) {
        if (PQgetisnull(found.get(), row, 3))
            continue;  // a table without columns
        m_columns.emplace_back(PQgetvalue(found.get(), row, 3));
        if (*PQgetvalue(found.get(), row, 4) == 't')
            primaryKey.push_back(quoteIdentifier(m_columns.back()));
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

std::string PostgresTable::selectList() const
{
    std::vector<std::string> list;
    for (const KeyPart& part : m_key)
        list.push_back(part.expression);
    for (const std::string& column : m_columns)
        list.push_back(quoteIdentifier(column));
    return joined(list, ", ");
}

Record PostgresTable::recordAt(const PGresult* result, int row) const
{
    // The key's parts come first.
    Record record;
    const int parts = static_cast<int>(m_key.size());
    for (int i = 0; i < parts; ++i)
        record.key.parts.push_back(textValue(result, row, i).value_or(std::string()));
    record.values.reserve(m_columns.size());
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        record.values.push_back(textValue(result, row, parts + static_cast<int>(i)));
    return record;
}

std::optional<Record> PostgresTable::first()
{
    ResultHandle result = m_session.exec(m_first);
    if (PQntuples(result.get()) == 0)
        return std::nullopt;
    return recordAt(result.get(), 0);
}

std::optional<Record> PostgresTable::reread(const Record& current)
{
    if (m_key.empty() || current.key.parts.size() != m_key.size())
        return std::nullopt;
    ResultHandle result = m_session.exec(m_byKey, current.key.parts);
    if (PQntuples(result.get()) == 0)
        return std::nullopt;
    return recordAt(result.get(), 0);
}

// An add is BEGIN, the transaction's settings (which also learn its id and
// the server's identity) and the INSERT in one round trip, then COMMIT in a
// second. The id is known whether or not the INSERT returned its row (a
// trigger may have skipped it), so when the answer to COMMIT is lost it is
// noted in the pending record (inDoubt), with what identifies the server and
// its run. Sending COMMIT only after that answer means an add whose first
// answer is lost was never committed and can simply be tried again. The next
// attempt for the same record settles the note first (settleInDoubt).
Record PostgresTable::insert(PendingInsert& row)
{
    if (row.inDoubt) {
        if (std::optional<Record> written = settleInDoubt(row))
            return *written;
    }

    std::vector<std::string> parameters;
    for (const auto& assigned : row.assigned)
        parameters.push_back(assigned.second);
    // The log's position just after the insert is past the insert's record
    // and before the commit's; a row a trigger skipped has none.
    TransactionIdentity identity;
    std::vector<ResultHandle> results = m_session.begin({{insertStatement(row), std::move(parameters)}}, identity);

    const PGresult* inserted = results[0].get();
    const bool returned = PQntuples(inserted) > 0;
    Record written = returned ? recordAt(inserted, 0) : assignedRecord(row, {});
    const int logColumn = PQnfields(inserted) - 1;
    InDoubt attempt{identity.transaction, written.key,
                    identity.timeline,    identity.serverStarted,
                    identity.began,       returned ? textValue(inserted, 0, logColumn).value_or("") : ""};
    try {
        m_session.commit();
    } catch (const core::EOleException&) {
        if (m_session.lost())
            row.inDoubt = std::move(attempt);
        throw;
    }
    return written;
}

// How the attempt ended can be learnt from the server that answers now when
// its history holds the attempt's transaction id as the attempt's own:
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
std::optional<Record> PostgresTable::settleInDoubt(PendingInsert& row)
{
    const InDoubt attempt = *row.inDoubt;
    ResultHandle server = m_session.exec(
        "SELECT substr(pg_walfile_name(pg_current_wal_insert_lsn()), 1, 8),"
        " extract(epoch FROM pg_postmaster_start_time()) = $1::numeric,"
        " extract(epoch FROM pg_postmaster_start_time()) < $2::numeric,"
        " pg_last_wal_replay_lsn() >= $3::pg_lsn",
        {attempt.serverStarted, attempt.attemptedAt,
         attempt.logAfterInsert.empty() ? std::string("0/0") : attempt.logAfterInsert});
    auto field = [&](int column) { return textValue(server.get(), 0, column); };
    const unsigned long timeline = hexNumber(field(0).value_or(""));
    const unsigned long attemptTimeline = hexNumber(attempt.timeline);
    const bool sameRun = timeline == attemptTimeline && field(1) == "t";
    const bool promotedStandby =
        timeline == attemptTimeline + 1 && field(2) == "t" && field(3).has_value() && !attempt.logAfterInsert.empty();

    std::optional<std::string> status;
    try {
        ResultHandle result = m_session.exec("SELECT txid_status($1::bigint)", {attempt.transaction});
        status = textValue(result.get(), 0, 0);
    } catch (const core::EOleException& error) {
        // An id the server has not handed out yet.
        if (error.code() != sqlstate::kInvalidParameterValue)
            throw;
        status = "not reached";
    }

    // Whether the id names the attempt's transaction on this server, and
    // whether the attempt's commit is certainly not in this server's history.
    const bool ours = sameRun || (promotedStandby && field(3) == "t");
    const bool absent = status == "not reached" || (promotedStandby && field(3) == "f");
    if (!ours && !absent) {
        row.inDoubt.reset();
        throw core::EOleException(
            "The database server changed before it confirmed the earlier add of this record, so whether that add "
            "was saved cannot be known. The record is still pending: the next add or Refresh writes it, and it may "
            "then appear twice.",
            sqlstate::kCompletionUnknown);
    }
    if (!absent && status == "in progress") {
        throw core::EOleException(
            "The database server has not yet finished an earlier attempt to add this record. Try again in a moment.",
            sqlstate::kCompletionUnknown);
    }
    row.inDoubt.reset();
    // Aborted, or too old to be known: written now.
    if (absent || status != "committed")
        return std::nullopt;
    if (std::optional<Record> stored = reread(Record{attempt.row, {}}))
        return stored;
    return assignedRecord(row, attempt.row);
}

Record PostgresTable::assignedRecord(const PendingInsert& row, RowKey key) const
{
    Record record{std::move(key), std::vector<Value>(m_columns.size())};
    for (const auto& [column, value] : row.assigned)
        record.values.at(column) = value;
    return record;
}

const std::string& PostgresTable::insertStatement(const PendingInsert& row)
{
    // The program always assigns the same columns, so the statement is
    // made once and again only when the set of columns changes.
    std::vector<std::size_t> columns;
    for (const auto& assigned : row.assigned)
        columns.push_back(assigned.first);
    if (m_insert.empty() || columns != m_insertColumns) {
        std::vector<std::string> names, placeholders;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            names.push_back(quoteIdentifier(m_columns.at(columns[i])));
            placeholders.push_back(std::string("$").append(std::to_string(i + 1)));
        }
        std::string sql = columns.empty() ? "INSERT INTO " + m_table + " DEFAULT VALUES"
                                          : "INSERT INTO " + m_table + " (" + joined(names, ", ") + ") VALUES (" +
                                                joined(placeholders, ", ") + ")";
        // The row as stored, and the log's position just after it.
        const std::string list = selectList();
        sql += " RETURNING " + list + (list.empty() ? "" : ", ") + "pg_current_wal_insert_lsn()";
        m_insert = std::move(sql);
        m_insertColumns = std::move(columns);
    }
    return m_insert;
}

}  // namespace store::postgres
