// What became of the adds that copies reported, against what the table
// holds: the one count every "nothing lost, nothing doubled" test makes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

struct RowTally {
    std::vector<std::string> lost;        // reported, not in the table
    std::vector<std::string> doubled;     // reported, in the table more than once
    std::vector<std::string> unreported;  // in the table, reported by no copy (once per row)

    // "a, b, c" for a failure message: the first twenty, and how many more.
    static std::string list(const std::vector<std::string>& texts)
    {
        constexpr std::size_t kShown = 20;
        std::string joined;
        for (std::size_t i = 0; i < texts.size() && i < kShown; ++i)
            joined += (joined.empty() ? "" : ", ") + texts[i];
        if (texts.size() > kShown)
            joined += " and " + std::to_string(texts.size() - kShown) + " more";
        return joined;
    }
};

// `reported`: the messages whose add a copy reported done; `table`: how many
// rows hold each message; `expected`: messages the table held before, which
// no copy needs to report.
inline RowTally tallyRows(const std::set<std::string>& reported, const std::map<std::string, int>& table,
                          const std::set<std::string>& expected = {})
{
    RowTally tally;
    for (const std::string& text : reported) {
        const auto found = table.find(text);
        const int times = found == table.end() ? 0 : found->second;
        if (times == 0)
            tally.lost.push_back(text);
        else if (times > 1)
            tally.doubled.push_back(text);
    }
    for (const auto& [text, times] : table) {
        if (reported.count(text) == 0 && expected.count(text) == 0)
            tally.unreported.insert(tally.unreported.end(), static_cast<std::size_t>(times), text);
    }
    return tally;
}

}  // namespace testing_support
