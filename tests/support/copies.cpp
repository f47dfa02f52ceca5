/*
 * Starts several children whose inputs are held open, releases them together by closing those
 * inputs, and waits for them to end. The calls go in that order: start() for each copy,
 * startTogether(), then waitAll(). TableContents tallies the Messages table, to set against the
 * copies' reports.
 */
#include "tests/support/copies.h"

#include <thread>

namespace testing_support {

std::size_t Copies::start(const std::vector<std::string>& argv)
{
    std::string output = m_folder + "/copy" + std::to_string(m_copies.size()) + ".out";
    m_copies.push_back(
        std::make_unique<testing_support::ChildProcess>(argv, output, testing_support::ChildProcess::Input::Stream));
    return m_copies.size() - 1;
}

bool Copies::startTogether(std::chrono::milliseconds limit, const std::function<void()>& beforeStart)
{
    // One deadline serves all copies: with a limit of 1000 ms, a first copy that takes 700 leaves
    // 300 for the next. A negative remainder becomes 0, which still allows one check.
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (auto& copy : m_copies) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!copy->waitForLine("ready", std::max(left, std::chrono::milliseconds(0))))
            return false;
    }
    if (beforeStart)
        beforeStart();
    for (auto& copy : m_copies)
        copy->closeInput();
    return true;
}

bool Copies::waitAll(std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    bool all = true;
    for (auto& copy : m_copies) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The wait stands before "&& all", so later copies are still checked after one has run
        // over.
        all = copy->waitForExit(std::max(left, std::chrono::milliseconds(0))).has_value() && all;
    }
    return all;
}

TableContents TableContents::read(testing_support::TestDatabase& db)
{
    TableContents contents;
    for (const testing_support::Row& row : db.rows("Messages", {"Username", "Message"})) {
        ++contents.rows;
        // The size and null tests must precede the dereference. Broken rows count in rows but not
        // in messages.
        if (row.size() != 2 || !row[0] || !row[1] || *row[0] != "Test") {
            contents.brokenRows.push_back(row);
            continue;
        }
        ++contents.messages[*row[1]];
    }
    return contents;
}

}  // namespace testing_support
