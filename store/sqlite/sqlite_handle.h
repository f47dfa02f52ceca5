// Owning handles for SQLite's connection and statements, and the one place
// that turns SQLite's result codes into our errors.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>

namespace store::sqlite {

struct CloseDatabase {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
    void operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Raises core::EOleException with SQLite's own text and extended result code
// when rc is an error; `subject`, when given, is named after the text.
void check(sqlite3* db, int rc, std::string_view subject = {});

// Prepares one statement; raises SQLite's error.
StatementHandle prepare(sqlite3* db, const std::string& sql);

// Resets a statement when it goes out of scope, so that no statement stays
// open between operations and no read lock is held while the program idles.
class ResetOnExit {
public:
    explicit ResetOnExit(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    ~ResetOnExit()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    ResetOnExit(const ResetOnExit&) = delete;
    ResetOnExit& operator=(const ResetOnExit&) = delete;

private:
    sqlite3_stmt* m_stmt;
};

}  // namespace store::sqlite
