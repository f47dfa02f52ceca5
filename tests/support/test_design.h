// The window's stored design filled in for a test database, the way the
// build fills it in for the program's own database.
#pragma once

#include "tests/support/test_database.h"

#include <string>

namespace testing_support {

struct DesignTimeouts {
    int connectionSeconds = 5;
    int commandSeconds = 1;
};

std::string designFor(const TestDatabase& db, DesignTimeouts timeouts = {});

// Sets one property of one component in a design text, the property being
// already there: `setDesignProperty(design, "Refresh", "TabOrder", "0")`.
std::string setDesignProperty(std::string design, const std::string& component, const std::string& property,
                              const std::string& value);

}  // namespace testing_support
