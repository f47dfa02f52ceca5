/*
 * Starts a child with posix_spawnp, its output sent to a file, and follows it by polling that file
 * and waitpid(). The methods share m_exitCode: while it is empty the child has not been reaped and
 * m_pid is still its own; once waitForExit() fills it, kill() and the destructor leave the process
 * id alone. running() and waitForLine() go through waitForExit(), so they may reap the child as
 * well. runCommand() puts a child's whole life into one call.
 */
#include "tests/support/child_process.h"

#include "tests/support/eventually.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace testing_support {

namespace {

// A descriptor, closed on every way out of the constructor.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Gives up ownership: the destructor then finds -1 and leaves the descriptor open for the
    // caller.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The file actions of one spawn, released whatever happens.
class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&m_actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&m_actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

// Decodes a waitpid() status: exit(3) gives 3, and an end by SIGKILL, signal 9, gives 137.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// A file that cannot be opened reads as an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& outputPath, Input input)
    : m_outputPath(outputPath)
{
    if (argv.empty())
        throw std::invalid_argument("nothing to run");
    Fd output(::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (output.get() < 0)
        throw std::runtime_error("cannot create " + outputPath + ": " + std::strerror(errno));

    FileActions actions;
    // With Input::None both stay at -1, so m_input ends up as -1 and writeInput() has nothing to
    // write to.
    Fd childInput, ourInput;
    if (input == Input::Stream) {
        // A socket rather than a pipe, so that writing to a child that has
        // ended raises no SIGPIPE in the test.
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            throw std::runtime_error("socketpair: " + std::string(std::strerror(errno)));
        childInput.reset(ends[0]);
        ourInput.reset(ends[1]);
        // The duplicate made by dup2 does not carry close-on-exec, while both original ends do.
        // The child thus holds no copy of our end, which would keep its input from ever ending.
        posix_spawn_file_actions_adddup2(actions.get(), childInput.get(), STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    // Both duplicates share one file offset, so standard output and error follow each other in the
    // file instead of overwriting each other.
    posix_spawn_file_actions_adddup2(actions.get(), output.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.get(), output.get(), STDERR_FILENO);

    std::vector<char*> args;
    // The pointers lead into argv's own strings, which must stay unchanged until the spawn
    // returns; the array has to end with a null pointer.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // posix_spawnp returns the error number itself, hence strerror(rc) and not errno.
    const int rc = ::posix_spawnp(&m_pid, args[0], actions.get(), nullptr, args.data(), environ);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    // Released last, when nothing more can throw; until then the Fd closes our end on failure. The
    // child's end is closed here on return, so a send() after the child has gone fails instead of
    // filling a buffer.
    m_input = ourInput.release();
}

ChildProcess::~ChildProcess()
{
    // An exit code means the child is already reaped and its id may be reused. Otherwise SIGKILL
    // is followed by a blocking wait, repeated when a signal interrupts it, so that no zombie
    // stays behind.
    closeInput();
    if (!m_exitCode) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

void ChildProcess::writeInput(const std::string& text)
{
    std::size_t done = 0;
    // send() may take only part of the text, so done moves on by what was accepted. Once the input
    // is closed, the text is dropped without an error.
    while (m_input >= 0 && done < text.size()) {
        ssize_t n = ::send(m_input, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("cannot write to the input of process " + std::to_string(m_pid));
        done += static_cast<std::size_t>(n);
    }
}

void ChildProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    // The -1 makes a second call harmless, such as the destructor's after a test has closed the
    // input.
    m_input = -1;
}

void ChildProcess::kill(int signal)
{
    // Once waited for, the process id may belong to another process.
    if (!m_exitCode)
        ::kill(m_pid, signal);
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit)
{
    // Polls every 5 ms. A child can be reaped only once, so the stored code answers later calls
    // without another waitpid(), which would fail. A result of 0 means still running, and EINTR is
    // simply tried again.
    eventually(
        [this] {
            if (!m_exitCode) {
                int status = 0;
                const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
                if (done == m_pid)
                    m_exitCode = exitCodeOf(status);
                else if (done < 0 && errno != EINTR)
                    throw std::runtime_error("waitpid: " + std::string(std::strerror(errno)));
            }
            return m_exitCode.has_value();
        },
        limit, std::chrono::milliseconds(5));
    return m_exitCode;
}

bool ChildProcess::running()
{
    // eventually() tests its condition before the deadline, so a limit of 0 still makes one check
    // and never sleeps.
    return !waitForExit(std::chrono::milliseconds(0));
}

std::string ChildProcess::output() const
{
    return readAll(m_outputPath);
}

std::vector<std::string> ChildProcess::lines() const
{
    const std::string text = output();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text after the last newline is not taken: "ready\nok" gives just "ready".
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

bool ChildProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds limit)
{
    auto written = [&] {
        for (const std::string& line : lines()) {
            // Searching backwards from position 0 can match only at the start of the line.
            if (line.rfind(prefix, 0) == 0)
                return true;
        }
        return false;
    };
    bool found = false;
    eventually([&] { return (found = written()) || !running(); }, limit, std::chrono::milliseconds(10));
    // A child may write the line just before it ends.
    return found || written();
}

CommandResult runCommand(const std::vector<std::string>& argv, std::chrono::milliseconds limit)
{
    TempDir folder;
    const std::string outputPath = folder.path() + "/output";
    CommandResult result;
    {
        // The inner scope ends the child before its output is read, so the text can no longer
        // grow.
        ChildProcess command(argv, outputPath);
        result.exitCode = command.waitForExit(limit);
    }  // killed here when it ran past its limit
    result.output = readAll(outputPath);
    return result;
}

std::string programFolder()
{
    // On Linux this link names the running executable, so the result does not depend on the
    // working directory.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace testing_support
