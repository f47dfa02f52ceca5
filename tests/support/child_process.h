// Processes the tests start: copies of the program, helper programs built
// beside the tests, and the system's tools. A child's standard output and
// error go to a file the test reads as it goes (a file never fills up and
// blocks the child the way a pipe would); its input is /dev/null, or a stream
// the test writes to and closes. A started child never outlives the object
// that started it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
public:
    enum class Input {
        None,    // /dev/null
        Stream,  // writeInput() and closeInput()
    };

    // Starts argv[0] (a path, or a name looked up on PATH) with this
    // process's environment; its arguments go to it as they are, never
    // through a shell. Standard output and error go to `outputPath`.
    ChildProcess(const std::vector<std::string>& argv, const std::string& outputPath, Input input = Input::None);
    ~ChildProcess();  // kills the child when it still runs, and reaps it
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    const std::string& outputPath() const { return m_outputPath; }

    // Writes to the child's input (Input::Stream).
    void writeInput(const std::string& text);
    // Ends the child's input: a child waiting for it to end starts its work.
    void closeInput();

    // Sends `signal`, unless the child has already been waited for.
    void kill(int signal);

    // The exit code once the child has ended, or nothing when it still runs
    // after `limit`. A child ended by a signal gives 128 + the signal, as in
    // a shell.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    bool running();

    // What the child has written so far.
    std::string output() const;
    // The complete lines of it; a line cut off by a kill has no newline and
    // is left out.
    std::vector<std::string> lines() const;
    // Waits until a line starting with `prefix` has been written, at most
    // `limit`, or the child has ended; true when it was written.
    bool waitForLine(const std::string& prefix, std::chrono::milliseconds limit);

private:
    pid_t m_pid = -1;
    int m_input = -1;
    std::optional<int> m_exitCode;
    std::string m_outputPath;
};

struct CommandResult {
    std::optional<int> exitCode;  // nothing when it ran past its limit and was killed
    std::string output;           // standard output and error

    bool succeeded() const { return exitCode == 0; }
};

// Runs a command to its end, at most `limit`, with no input.
CommandResult runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

// The running test program's own folder, to find the helper programs built
// beside it.
std::string programFolder();

}  // namespace testing_support
