/*
 * Builds a SQLite database and overwrites file bytes in place. The returned layout helps to find
 * an offset for overwrite(): SQLite numbers pages from 1, so with 4096-byte pages, page 3 begins
 * at byte 8192.
 */
#include "tests/support/damaged_files.h"

#include "tests/support/test_database.h"

#include <fstream>

namespace testing_support {

DatabaseLayout writeMessagesDatabase(const std::string& path, int rows)
{
    auto db = makeSqliteTestDatabaseAt(path);
    db->createMessages();
    db->insertRow("Messages", {"Username", "Message"}, {Cell("Test"), Cell("Hello")});
    // Counts from 1 up to rows, so 3 gives "message 0001" to "message 0003".
    db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
             ") INSERT INTO Messages (Username, Message) SELECT 'Test', printf('message %04d', i) FROM n");
    DatabaseLayout layout;
    layout.pageSize = std::stol(*db->query("PRAGMA page_size").at(0).at(0));
    layout.rootPage = std::stol(*db->query("SELECT rootpage FROM sqlite_master WHERE name = 'Messages'").at(0).at(0));
    return layout;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, flushing the bytes before the
    // function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void overwrite(const std::string& path, long offset, const std::string& bytes)
{
    // Opening for reading as well keeps the existing content; out alone would truncate it.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(offset);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
