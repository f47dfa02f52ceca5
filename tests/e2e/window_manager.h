// A window manager (openbox) for the tests that need one: what a window that
// asks to start maximised or minimised looks like is the window manager's
// doing. Started for one test and stopped after it; the others run on the
// bare X server.
#pragma once

#include "tests/e2e/desktop.h"
#include "tests/support/child_process.h"

#include <memory>
#include <string>

namespace e2e {

class WindowManager {
public:
    WindowManager(Desktop& desktop, const std::string& logPath);
    ~WindowManager();  // asks it to leave, so that it hands the screen back tidily
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // False when it did not take over the screen in time.
    bool running() const { return m_running; }

private:
    std::unique_ptr<testing_support::ChildProcess> m_process;
    bool m_running = false;
};

}  // namespace e2e
