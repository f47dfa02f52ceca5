#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// The message of the error of type E that `action` raises; a test failure
// when it raises none.
template <class E, class F>
std::string errorOf(F&& action)
{
    try {
        action();
    } catch (const E& error) {
        return error.what();
    }
    ADD_FAILURE() << "no error was raised";
    return {};
}

}  // namespace testing_support
