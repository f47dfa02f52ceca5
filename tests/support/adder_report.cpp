/*
 * Turns the tab-separated lines of an mp_adder run into one AdderReport, and builds the command
 * line that starts such a run. parse() splits each line with fields() and lets the first field
 * choose which flags, counters and lists to update. A line of another kind, or with too few fields
 * for its kind, changes nothing.
 */
#include "tests/support/adder_report.h"

#include <algorithm>
#include <sstream>

namespace testing_support {

namespace {

// Adjacent tabs give an empty field, but a trailing tab gives none: "a\t\tb" splits into three
// parts, "a\t" into one, and an empty line into no parts.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> parts;
    std::istringstream in(line);
    for (std::string part; std::getline(in, part, '\t');)
        parts.push_back(part);
    return parts;
}

}  // namespace

AdderReport AdderReport::parse(const std::vector<std::string>& lines)
{
    AdderReport report;
    for (const std::string& line : lines) {
        std::vector<std::string> f = fields(line);
        if (f.empty())
            continue;
        const std::string& kind = f[0];
        if (kind == "ready") {
            report.ready = true;
        } else if (kind == "open-failed" && f.size() >= 2) {
            report.openError = f[1];
        } else if ((kind == "ok" || kind == "settled") && f.size() >= 3) {
            // A settled add counts as written too: "settled\thello\t120" appends "hello", raises
            // slowestMs to at least 120 and adds one to settled.
            report.written.push_back(f[1]);
            report.slowestMs = std::max(report.slowestMs, std::stoll(f[2]));
            if (kind == "settled")
                ++report.settled;
        } else if (kind == "failed" && f.size() >= 4) {
            report.failed.push_back(f[1]);
            report.errors.push_back(f[3]);
            report.slowestFailureMs = std::max(report.slowestFailureMs, std::stoll(f[2]));
        } else if (kind == "not-started" && f.size() >= 4) {
            // Only the error text is kept here, so errors can be longer than failed and their
            // indexes need not match.
            ++report.notStarted;
            report.errors.push_back(f[3]);
            report.slowestFailureMs = std::max(report.slowestFailureMs, std::stoll(f[2]));
        } else if (kind == "done" && f.size() >= 5) {
            report.done = true;
            report.pendingAtEnd = std::stoi(f[4]);
        }
    }
    return report;
}

std::vector<std::string> adderCommand(const std::string& provider, const std::string& dataSource, int count,
                                      const std::vector<std::string>& options)
{
    std::vector<std::string> argv{adderPath(), provider, dataSource, std::to_string(count)};
    argv.insert(argv.end(), options.begin(), options.end());
    return argv;
}

std::string adderPath()
{
    return MULTIPLAYER_ADDER;
}

}  // namespace testing_support
