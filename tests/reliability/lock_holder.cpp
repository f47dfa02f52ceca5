/*
 * Starts the engine's client, sends it a script that opens a transaction and takes the lock, and
 * waits for the word "locked" in its output. The transaction is left open, so the lock lasts as
 * long as the client's input does.
 */
#include "tests/reliability/lock_holder.h"

#include "tests/support/timing.h"

#include <stdexcept>

using namespace std::chrono_literals;

namespace reliability {

LockHolder::LockHolder(const testing_support::TestDatabase& db, const std::string& folder)
{
    std::vector<std::string> argv;
    std::string script;
    if (db.engine() == "sqlite") {
        argv = {"sqlite3", db.dataSource()};
        script = ".timeout 30000\nBEGIN EXCLUSIVE;\n.print locked\n";
    } else {
        // With ON_ERROR_STOP psql quits when LOCK TABLE fails, so it never reaches the echo and
        // the constructor throws.
        argv = {"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", db.dataSource()};
        script = "BEGIN;\nLOCK TABLE \"Messages\" IN EXCLUSIVE MODE;\n\\echo locked\n";
    }
    m_client = std::make_unique<testing_support::ChildProcess>(argv, folder + "/lock-holder.out",
                                                               testing_support::ChildProcess::Input::Stream);
    m_client->writeInput(script);
    if (!m_client->waitForLine("locked", testing_support::scaled(60s))) {
        std::string output;
        for (const std::string& line : m_client->lines())
            output += line + "\n";
        throw std::runtime_error("the other program took no lock: " + output);
    }
}

void LockHolder::release()
{
    // At the end of its input the client quits, and its unfinished transaction is rolled back.
    m_client->closeInput();
    if (!m_client->waitForExit(testing_support::scaled(30s)))
        throw std::runtime_error("the program holding the lock did not end");
}

}  // namespace reliability
