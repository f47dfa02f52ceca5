// Another program holding the table's write lock: the engine's own command
// line client (sqlite3, psql) in a process of its own, as another copy on
// another machine would hold it.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/test_database.h"

#include <memory>
#include <string>

namespace reliability {

class LockHolder {
public:
    // Returns once the lock is held; raises std::runtime_error when the
    // client could not take it. Its output goes to a file in `folder`.
    LockHolder(const testing_support::TestDatabase& db, const std::string& folder);

    // Ends the client, which lets the lock go.
    void release();

private:
    std::unique_ptr<testing_support::ChildProcess> m_client;
};

}  // namespace reliability
