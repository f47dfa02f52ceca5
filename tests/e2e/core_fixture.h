// A test of the whole program on one engine: a fresh database for the copy
// of the program built for it, and the desktop to drive it on.
#pragma once

#include "tests/e2e/desktop.h"
#include "tests/e2e/program_database.h"
#include "tests/e2e/session.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace e2e {

class ProgramTest : public testing::Test {
protected:
    void TearDown() override
    {
        if (HasFailure() && session)
            std::cout << "--- what the program wrote:\n" << session->output() << "---" << std::endl;
        session.reset();  // the program ends before its database goes
    }

    Session& start(const std::string& program, const std::vector<std::string>& arguments = {})
    {
        session = std::make_unique<Session>(desktop, program, arguments);
        return *session;
    }

    // Rows as the other reader finds them once they settle on `count`.
    std::vector<Row> waitForRows(const std::function<std::vector<Row>()>& read, std::size_t count)
    {
        std::vector<Row> rows;
        eventually([&] { return (rows = read()).size() >= count; });
        return rows;
    }

    Desktop desktop;
    std::unique_ptr<Session> session;
};

}  // namespace e2e
