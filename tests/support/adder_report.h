// What one mp_adder run said it did, read from its output lines.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct AdderReport {
    bool ready = false;
    std::string openError;             // set when it could not open the table
    std::vector<std::string> written;  // texts of adds that returned without error, or were settled later
    std::vector<std::string> failed;   // texts of adds whose Post raised
    std::vector<std::string> errors;   // the error texts of those, and of adds that could not start
    int notStarted = 0;
    int settled = 0;
    bool done = false;
    int pendingAtEnd = 0;
    long long slowestMs = 0;         // the longest add or settle that returned without error
    long long slowestFailureMs = 0;  // the longest add that raised

    static AdderReport parse(const std::vector<std::string>& lines);
};

// The argument list of one mp_adder run.
std::vector<std::string> adderCommand(const std::string& provider, const std::string& dataSource, int count,
                                      const std::vector<std::string>& options = {});

// The path of mp_adder, as built.
std::string adderPath();

}  // namespace testing_support
