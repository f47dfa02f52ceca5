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
#include <optional>
#include <string>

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

    // Waits for the start-up box of `program` and returns the error's message
    // from it, after checking the box's frame and that no window was made;
    // the program must then end with exit code 1.
    std::string startupErrorOf(Session& program)
    {
        const std::optional<WindowId> box = program.waitForBox("Application Error");
        if (!box) {
            ADD_FAILURE() << "no Application Error box appeared";
            return {};
        }
        EXPECT_TRUE(desktop.windows(program.process().pid(), "Form1", false).empty()) << "a window was made";
        const std::optional<std::string> copied = program.copyBox(*box);
        const std::optional<CopiedBox> parts = copied ? parseCopiedBox(*copied) : std::nullopt;
        std::string message = parts ? startupErrorMessage(parts->text).value_or(std::string()) : std::string();
        if (message.empty())
            ADD_FAILURE() << "the box does not read as a start-up error: " << copied.value_or("(nothing copied)");
        EXPECT_TRUE(program.dismissBox(*box));
        EXPECT_EQ(program.process().waitForExit(kPatience), 1);
        return message;
    }

    Desktop desktop;
    std::unique_ptr<Session> session;
};

}  // namespace e2e
