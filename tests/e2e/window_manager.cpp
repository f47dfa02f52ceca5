/*
 * Runs openbox as a child process for the object's lifetime; the constructor waits until it
 * manages the desktop or has exited.
 */
#include "tests/e2e/window_manager.h"

#include "tests/support/eventually.h"

#include <csignal>

namespace e2e {

WindowManager::WindowManager(Desktop& desktop, const std::string& logPath)
{
    m_process =
        std::make_unique<testing_support::ChildProcess>(std::vector<std::string>{"openbox", "--sm-disable"}, logPath);
    // An early exit also ends the wait, so running() is asked again.
    m_running = testing_support::eventually([&] { return desktop.windowManagerRuns() || !m_process->running(); }) &&
                m_process->running();
}

WindowManager::~WindowManager()
{
    if (m_process->running()) {
        m_process->kill(SIGTERM);
        m_process->waitForExit(std::chrono::seconds(5));
    }
}

}  // namespace e2e
