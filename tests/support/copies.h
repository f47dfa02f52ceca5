// Runs several mp_adder copies against one test database and checks the
// table against what they said they wrote.
#pragma once

#include "tests/support/adder_report.h"
#include "tests/support/child_process.h"
#include "tests/support/test_database.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class Copies {
public:
    // Output files go to `folder`.
    explicit Copies(std::string folder) : m_folder(std::move(folder)) {}

    // Starts one copy of mp_adder with the given arguments after the program
    // path; the returned index names it.
    std::size_t start(const std::vector<std::string>& argv);
    testing_support::ChildProcess& copy(std::size_t index) { return *m_copies.at(index); }
    std::size_t size() const { return m_copies.size(); }

    // Waits until every copy has opened the table (false when one did not
    // within `limit`), runs `beforeStart`, then lets them all start at once.
    bool startTogether(std::chrono::milliseconds limit, const std::function<void()>& beforeStart = {});

    // Waits for every copy to end; false when one is still running after `limit`.
    bool waitAll(std::chrono::milliseconds limit);

    AdderReport report(std::size_t index) const { return AdderReport::parse(m_copies.at(index)->lines()); }

private:
    std::string m_folder;
    std::vector<std::unique_ptr<testing_support::ChildProcess>> m_copies;
};

// How many times each message text occurs in the table's "Message" column,
// and the rows that are not whole (a NULL, or a user other than "Test").
struct TableContents {
    std::map<std::string, int> messages;
    std::vector<testing_support::Row> brokenRows;
    std::size_t rows = 0;

    static TableContents read(testing_support::TestDatabase& db);
};

}  // namespace testing_support
