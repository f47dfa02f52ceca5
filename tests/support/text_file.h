// Whole files as text, for the tests' own configuration files, scripts and
// the logs and results that programs leave behind.
#pragma once

#include <string>

namespace testing_support {

// The whole of a file, byte for byte; empty when it is not there (a program
// that never ran leaves no log).
std::string readText(const std::string& path);

// Makes `text` the whole of a file; throws std::runtime_error when it cannot.
void writeText(const std::string& path, const std::string& text);

}  // namespace testing_support
