#include "store/sqlite/sqlite_handle.h"

#include "core/exceptions.h"

namespace store::sqlite {

void check(sqlite3* db, int rc, std::string_view subject)
{
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE)
        return;
    // The connection's message describes the latest failure; without a
    // connection only the code's own text is known.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (!subject.empty())
        message += ": " + std::string(subject);
    throw core::EOleException(message, "SQLITE_" + std::to_string(db != nullptr ? sqlite3_extended_errcode(db) : rc));
}

StatementHandle prepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* raw = nullptr;
    int rc =
        sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    StatementHandle stmt(raw);
    check(db, rc);
    return stmt;
}

}  // namespace store::sqlite
