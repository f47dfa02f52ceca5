/*
 * Keeps a test database in a SQLite file and works on it through a connection separate from the
 * program's. The file is either in a temporary folder removed with the object, or at a fixed path
 * cleared beforehand and left in place. Statements go through the store's handles and its check
 * function, so failures arrive as core::EOleException. Locks and lock probes open another
 * connection to the same file, because SQLite locks work between connections.
 */
#include "core/exceptions.h"
#include "store/sql_identifier.h"
#include "store/sqlite/sqlite_handle.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_database.h"

#include <filesystem>

namespace testing_support {

namespace {

using store::quoteIdentifier;
using store::sqlite::check;
using store::sqlite::prepare;

// A connection of the test's own, beside the program's, through the store's
// handles: SQLite's errors arrive as the engine's own.
struct Db {
    store::sqlite::DatabaseHandle handle;

    explicit Db(const std::string& path)
    {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // The handle takes the connection before the check, because SQLite usually returns one
        // even when opening fails, and it still has to be closed.
        handle.reset(raw);
        check(raw, rc);
        // Waits up to ten seconds for a lock held by another connection before reporting the
        // database as busy.
        sqlite3_busy_timeout(raw, 10000);
    }

    sqlite3* get() const { return handle.get(); }

    void exec(const std::string& sql)
    {
        try {
            check(get(), sqlite3_exec(get(), sql.c_str(), nullptr, nullptr, nullptr));
        } catch (const core::EOleException& error) {
            // With the statement, for the report of the test that ran it.
            throw core::EOleException(error.what() + std::string(" in ") + sql, error.code());
        }
    }
};

class SqliteTestDatabase final : public TestDatabase {
public:
    // A new file in a folder of its own, removed afterwards.
    SqliteTestDatabase() : m_dir(std::make_unique<TempDir>()), m_path(m_dir->path() + "/multiplayer.mdb"), m_db(m_path)
    {
    }
    // A new file at a fixed path, where a program built for it looks; it
    // stays there afterwards.
    explicit SqliteTestDatabase(const std::string& path) : m_path(removed(path)), m_db(m_path) {}

    std::string engine() const override { return "sqlite"; }
    std::string provider() const override { return "Microsoft.Jet.OLEDB.4.0"; }
    std::string dataSource() const override { return m_path; }

    void exec(const std::string& sql) override { m_db.exec(sql); }

    // Copies each value as text with its byte length, so rows outlive the statement. NULL becomes
    // an empty Cell, distinct from an empty string.
    std::vector<Row> query(const std::string& sql) override
    {
        store::sqlite::StatementHandle statement = prepare(m_db.get(), sql);
        sqlite3_stmt* stmt = statement.get();
        std::vector<Row> result;
        int rc;
        // The loop ends on the last row and on an error alike; rc tells the two apart in the check
        // after it.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            Row row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // The type is read before the text, since a text conversion can leave the reported
                // type undefined.
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                    row.emplace_back();
                else
                    row.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                                                 static_cast<std::size_t>(sqlite3_column_bytes(stmt, i))));
            }
            result.push_back(std::move(row));
        }
        check(m_db.get(), rc);
        return result;
    }

    void createTable(const std::string& table, const std::vector<std::string>& columns) override
    {
        // INTEGER PRIMARY KEY makes ID another name for SQLite's rowid, which is why rows() can
        // sort by rowid and get ID order.
        std::string sql = "CREATE TABLE " + quoteIdentifier(table) + " (ID INTEGER PRIMARY KEY";
        for (const auto& column : columns)
            sql += ", " + quoteIdentifier(column) + " TEXT";
        exec(sql + ")");
    }

    std::vector<Row> rows(const std::string& table, const std::vector<std::string>& columns) override
    {
        std::string list;
        for (const auto& column : columns)
            list += (list.empty() ? "" : ", ") + quoteIdentifier(column);
        return query("SELECT " + list + " FROM " + quoteIdentifier(table) + " ORDER BY rowid");
    }

    // Columns A and B give two "?" placeholders, filled by position from the values.
    void insertRow(const std::string& table, const std::vector<std::string>& columns,
                   const std::vector<Cell>& values) override
    {
        std::string names, params;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            names += (i ? ", " : "") + quoteIdentifier(columns[i]);
            params += i ? ", ?" : "?";
        }
        store::sqlite::StatementHandle stmt =
            prepare(m_db.get(), "INSERT INTO " + quoteIdentifier(table) + " (" + names + ") VALUES (" + params + ")");
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Parameters are numbered from 1. An empty Cell is left unbound, which SQLite stores
            // as NULL, as it does for columns beyond the given values. SQLITE_TRANSIENT makes
            // SQLite copy the text.
            if (values[i])
                check(m_db.get(), sqlite3_bind_text(stmt.get(), static_cast<int>(i + 1), values[i]->data(),
                                                    static_cast<int>(values[i]->size()), SQLITE_TRANSIENT));
        }
        check(m_db.get(), sqlite3_step(stmt.get()));
    }

    // A trigger body cannot hold bound parameters, so the message is written as a literal with its
    // quotes doubled: it's becomes 'it''s'. ABORT undoes the failing statement but leaves an open
    // transaction open.
    void refuseInserts(const std::string& table, const std::string& message) override
    {
        std::string quotedMessage = "'";
        for (char c : message)
            quotedMessage += c == '\'' ? std::string("''") : std::string(1, c);
        quotedMessage += "'";
        exec("CREATE TRIGGER refuse_inserts BEFORE INSERT ON " + quoteIdentifier(table) +
             " BEGIN SELECT RAISE(ABORT, " + quotedMessage + "); END");
    }

    // Trigger names are unique across the database, so the table is not needed. For the same
    // reason a second refuseInserts fails until this has run.
    void allowInserts(const std::string&) override { exec("DROP TRIGGER refuse_inserts"); }

    // SQLite locks the whole database, so the table name is ignored. The lock is held by a
    // connection of its own until the returned object goes.
    std::unique_ptr<Lock> holdWriteLock(const std::string&) override
    {
        class SqliteLock final : public Lock {
        public:
            explicit SqliteLock(const std::string& path) : m_db(path) { m_db.exec("BEGIN EXCLUSIVE"); }
            ~SqliteLock() override
            {
                // An exception must not leave a destructor; closing the connection afterwards also
                // ends its transaction.
                try {
                    m_db.exec("ROLLBACK");
                } catch (...) {
                }
            }

        private:
            Db m_db;
        };
        return std::make_unique<SqliteLock>(m_path);
    }

    // Asks for the exclusive lock on a fresh connection and gives it straight back. A refused
    // BEGIN counts as not lockable, whatever its error code, while a failure to open the file is
    // passed on.
    bool lockableNow(const std::string&) override
    {
        Db other(m_path);
        // Replaces the ten-second wait set by Db, so that a held lock answers at once.
        sqlite3_busy_timeout(other.get(), 0);
        try {
            other.exec("BEGIN EXCLUSIVE");
        } catch (const core::EOleException&) {
            return false;
        }
        other.exec("ROLLBACK");
        return true;
    }

private:
    // Returns its argument so that it can run in the initializer list, before m_db opens the file.
    // The side files go too, since SQLite could apply a leftover journal to the new database.
    // Files that do not exist are no error.
    static const std::string& removed(const std::string& path)
    {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            std::filesystem::remove(path + suffix);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return path;
    }

    // Null for a database at a fixed path. Declared before m_db so that it is destroyed after it:
    // the connection closes before the folder is removed.
    std::unique_ptr<TempDir> m_dir;
    std::string m_path;
    Db m_db;
};

}  // namespace

std::unique_ptr<TestDatabase> makeSqliteTestDatabase()
{
    return std::make_unique<SqliteTestDatabase>();
}

// Deletes a database already at this path, together with its side files, and creates the folder if
// needed.
std::unique_ptr<TestDatabase> makeSqliteTestDatabaseAt(const std::string& path)
{
    return std::make_unique<SqliteTestDatabase>(path);
}

}  // namespace testing_support
