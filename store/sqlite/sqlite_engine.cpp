#include "store/sqlite/sqlite_engine.h"

#include "core/exceptions.h"
#include "core/names.h"
#include "store/sql_identifier.h"
#include "store/sqlite/database_path.h"
#include "store/sqlite/sqlite_handle.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <thread>

namespace store::sqlite {

namespace {

class SqliteTable final : public EngineTable {
public:
    SqliteTable(sqlite3* db, const std::string& name) : m_db(db), m_table(quoteIdentifier(name))
    {
        // Preparing reads the schema: it finds the table as SQLite finds
        // names, and reports the columns that the table has now.
        StatementHandle probe = prepare(m_db, "SELECT * FROM " + m_table);
        int count = sqlite3_column_count(probe.get());
        for (int i = 0; i < count; ++i)
            m_columns.emplace_back(sqlite3_column_name(probe.get(), i));
        m_key = rowKeyName();

        // Columns are named one by one, so that a statement never silently
        // changes shape when another copy alters the table.
        for (const std::string& column : m_columns)
            m_columnList += (m_columnList.empty() ? "" : ", ") + quoteIdentifier(column);
        std::string select =
            "SELECT " + (m_key.empty() ? std::string() : m_key + ", ") + m_columnList + " FROM " + m_table;
        m_first = prepare(m_db, select + " LIMIT 1");
        if (!m_key.empty())
            m_byKey = prepare(m_db, select + " WHERE " + m_key + " = ?1");
    }

    const std::vector<std::string>& columns() const override { return m_columns; }

    std::optional<Record> first() override { return readOne(m_first.get()); }

    std::optional<Record> reread(const Record& current) override
    {
        if (!m_byKey || current.key.empty())
            return std::nullopt;
        ResetOnExit reset(m_byKey.get());
        check(m_db, sqlite3_bind_int64(m_byKey.get(), 1, std::stoll(current.key.parts.at(0))));
        return readOne(m_byKey.get());
    }

    Record insert(PendingInsert& row) override
    {
        sqlite3_stmt* stmt = insertStatement(row);
        ResetOnExit reset(stmt);
        int parameter = 1;
        for (const auto& [column, value] : row.assigned) {
            check(m_db,
                  sqlite3_bind_text(stmt, parameter++, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
        }
        if (!m_key.empty()) {
            // The statement that writes the row returns it as stored. Reading
            // it back with a second statement could fail after the write had
            // been committed (another copy taking the lock in between), and
            // the record, still pending, would be written again by the next add.
            int rc = sqlite3_step(stmt);
            check(m_db, rc);
            if (rc == SQLITE_DONE)
                return assignedRecord(row);  // a trigger had the insert skipped
            Record written = recordAt(stmt);
            // The row is committed when the statement finishes; if that fails,
            // nothing was written. Stepping a finished statement would run it
            // again, so only a statement still returning rows is stepped.
            while (rc == SQLITE_ROW)
                rc = sqlite3_step(stmt);
            check(m_db, rc);
            return written;
        }
        check(m_db, sqlite3_step(stmt));
        // No way to read the row back (a view that a trigger writes through).
        return assignedRecord(row);
    }

private:
    // The name by which this table's rows are identified: one of SQLite's
    // aliases for the rowid that no column hides; none for a view or a table
    // without rowids.
    std::string rowKeyName() const
    {
        for (const char* alias : {"rowid", "_rowid_", "oid"}) {
            bool hidden = std::any_of(m_columns.begin(), m_columns.end(),
                                      [&](const std::string& column) { return core::sameName(column, alias); });
            if (hidden)
                continue;
            sqlite3_stmt* raw = nullptr;
            std::string sql = std::string("SELECT ") + alias + " FROM " + m_table + " LIMIT 0";
            int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &raw, nullptr);
            StatementHandle probe(raw);
            if (rc != SQLITE_OK)
                return {};
            // A view reports no declared origin for rowid: its rows have none.
            return sqlite3_column_table_name(probe.get(), 0) != nullptr ? alias : std::string();
        }
        return {};
    }

    std::optional<Record> readOne(sqlite3_stmt* stmt)
    {
        ResetOnExit reset(stmt);
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return std::nullopt;
        if (rc != SQLITE_ROW)
            check(m_db, rc);
        return recordAt(stmt);
    }

    // A record holding what was assigned, when the row cannot be read back.
    Record assignedRecord(const PendingInsert& row) const
    {
        Record record{{}, std::vector<Value>(m_columns.size()), {}};
        for (const auto& [column, value] : row.assigned)
            record.values[column] = value;
        return record;
    }

    // The row a statement is on: the key first when the table has one, then
    // every column.
    Record recordAt(sqlite3_stmt* stmt) const
    {
        Record record;
        int offset = 0;
        if (!m_key.empty()) {
            record.key.parts.push_back(std::to_string(sqlite3_column_int64(stmt, 0)));
            offset = 1;
        }
        record.values.reserve(m_columns.size());
        for (int i = 0; i < static_cast<int>(m_columns.size()); ++i) {
            int column = i + offset;
            if (sqlite3_column_type(stmt, column) == SQLITE_NULL) {
                record.values.emplace_back();
                continue;
            }
            // Text, numbers and blobs alike arrive as their text, with any
            // zero bytes they hold.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            if (text == nullptr && sqlite3_errcode(m_db) == SQLITE_NOMEM)
                check(m_db, SQLITE_NOMEM);  // a huge value the machine has no memory for
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
            appendValue(record, text != nullptr ? std::string_view(text, size) : std::string_view(), size);
        }
        return record;
    }

    // The program always assigns the same columns, so the last statement is
    // kept and made again only when the set of columns changes.
    sqlite3_stmt* insertStatement(const PendingInsert& row)
    {
        std::vector<std::size_t> columns;
        for (const auto& assigned : row.assigned)
            columns.push_back(assigned.first);
        if (!m_insert || columns != m_insertColumns) {
            std::string names, parameters;
            for (std::size_t i = 0; i < columns.size(); ++i) {
                names += (i ? ", " : "") + quoteIdentifier(m_columns.at(columns[i]));
                parameters += (i ? ", ?" : "?") + std::to_string(i + 1);
            }
            std::string sql = columns.empty()
                                  ? "INSERT INTO " + m_table + " DEFAULT VALUES"
                                  : "INSERT INTO " + m_table + " (" + names + ") VALUES (" + parameters + ")";
            if (!m_key.empty())
                sql += " RETURNING " + m_key + ", " + m_columnList;
            m_insert = prepare(m_db, sql);
            m_insertColumns = std::move(columns);
        }
        return m_insert.get();
    }

    sqlite3* m_db;
    std::string m_table;
    std::vector<std::string> m_columns;
    std::string m_columnList;  // the columns, quoted, as statements name them
    std::string m_key;
    StatementHandle m_first;
    StatementHandle m_byKey;
    StatementHandle m_insert;
    std::vector<std::size_t> m_insertColumns;
};

// Waits for another copy's lock as sqlite3_busy_timeout() would, up to the
// command timeout, and says so once the wait is long enough to be seen.
class LockWait {
public:
    LockWait(int seconds, core::WaitIndicator* waits)
        : m_limit(std::chrono::seconds(std::max(seconds, 0))), m_waits(waits)
    {
    }

    // sqlite3_busy_handler's callback: non-zero to try again.
    static int retry(void* self, int count) { return static_cast<LockWait*>(self)->retry(count); }

private:
    using Clock = std::chrono::steady_clock;

    int retry(int count)
    {
        const Clock::time_point now = Clock::now();
        if (count == 0) {
            m_began = now;
            m_noticed = false;
        }
        const auto waited = now - m_began;
        if (waited >= m_limit)
            return 0;
        if (!m_noticed && waited >= core::kNoticeableWait && m_waits != nullptr) {
            m_noticed = true;
            m_waits->waitNoticed();
        }
        // Short steps first, as SQLite's own wait takes them: most locks
        // are let go within milliseconds.
        constexpr int kSteps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
        constexpr int kLast = static_cast<int>(std::size(kSteps)) - 1;
        const std::chrono::milliseconds step(kSteps[std::min(count, kLast)]);
        std::this_thread::sleep_for(std::min<Clock::duration>(step, m_limit - waited));
        return 1;
    }

    Clock::duration m_limit;
    core::WaitIndicator* m_waits;
    Clock::time_point m_began;
    bool m_noticed = false;
};

class SqliteEngine final : public Engine {
public:
    explicit SqliteEngine(const ConnectionSettings& settings)
        : m_lockWait(settings.commandTimeoutSeconds, settings.waits)
    {
        if (settings.dataSource.empty())
            throw core::EOleException("No database file is named: the connection string has no Data Source");
        const DatabaseFile file = localDatabaseFile(settings.dataSource);
        const std::string& path = file.path;

        // Never create the file: a missing shared database is an error, not a
        // new empty one that the other copies would not see.
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, file.vfs);
        m_db.reset(raw);
        if (m_db)
            sqlite3_extended_result_codes(m_db.get(), 1);
        check(m_db.get(), rc, path);
        // SQLite would read a double-quoted name that matches no column as a
        // string: after another copy dropped or renamed a column, its name
        // would be shown as its value instead of an error being raised.
        check(m_db.get(), sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr));
        check(m_db.get(), sqlite3_busy_handler(m_db.get(), &LockWait::retry, &m_lockWait));

        // Reading the header refuses a file that is not a database before
        // anything is written to it. Copies share the file through plain file
        // locks, which work over a network share, so the journal must be the
        // rollback journal: WAL needs shared memory between the copies.
        StatementHandle mode = prepare(m_db.get(), "PRAGMA journal_mode");
        {
            ResetOnExit reset(mode.get());
            int step = sqlite3_step(mode.get());
            check(m_db.get(), step);
            const auto* current = reinterpret_cast<const char*>(sqlite3_column_text(mode.get(), 0));
            if (step == SQLITE_ROW && current != nullptr && core::sameName(current, "wal")) {
                StatementHandle toDelete = prepare(m_db.get(), "PRAGMA journal_mode = DELETE");
                check(m_db.get(), sqlite3_step(toDelete.get()));
            }
        }
    }

    std::unique_ptr<EngineTable> openTable(const std::string& name) override
    {
        return std::make_unique<SqliteTable>(m_db.get(), name);
    }

private:
    LockWait m_lockWait;  // outlives the handle that calls it
    DatabaseHandle m_db;
};

}  // namespace

std::unique_ptr<Engine> open(const ConnectionSettings& settings)
{
    return std::make_unique<SqliteEngine>(settings);
}

void initialize()
{
    check(nullptr, sqlite3_initialize());
}

}  // namespace store::sqlite
