#include "tests/e2e/sshfs_mount.h"

#include "tests/support/loopback_socket.h"
#include "tests/support/text_file.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace e2e {

namespace {

using namespace std::chrono_literals;
using testing_support::readText;
using testing_support::runCommand;
using testing_support::writeText;

void run(const std::vector<std::string>& argv, const std::string& step)
{
    const testing_support::CommandResult result = runCommand(argv, 60s);
    if (!result.succeeded())
        throw std::runtime_error(step + " failed: " + result.output);
}

}  // namespace

SshfsMount::SshfsMount(const std::string& mountPoint) : m_mountPoint(mountPoint)
{
    namespace fs = std::filesystem;
    const std::string dir = m_dir.path();
    const std::string served = this->served();
    fs::create_directory(served);
    // A server run as root would need the system's privilege separation
    // folder; run as another user it needs nothing of the system's.
    const bool root = geteuid() == 0;
    const passwd* user = root ? getpwnam("nobody") : getpwuid(geteuid());
    if (user == nullptr)
        throw std::runtime_error("no user to serve the folder as");
    const std::string userName = user->pw_name;

    run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "test host", "-f", dir + "/host_key"}, "ssh-keygen");
    run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "test user", "-f", dir + "/user_key"}, "ssh-keygen");
    fs::copy_file(dir + "/user_key.pub", dir + "/authorized_keys");
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir, open);
    fs::permissions(served, open);
    if (root) {
        for (const std::string& path : {dir + "/host_key", served})
            if (chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
                throw std::runtime_error("cannot give " + path + " to " + userName);
    }

    const int port = testing_support::freeLoopbackPort();
    const std::string config = dir + "/sshd_config";
    // PAM checks the account (a non-root server cannot read the shadow file
    // that its own check needs); keys are the only way in.
    writeText(config,
              "ListenAddress 127.0.0.1\n"
              "Port " +
                  std::to_string(port) +
                  "\n"
                  "HostKey " +
                  dir +
                  "/host_key\n"
                  "AuthorizedKeysFile " +
                  dir +
                  "/authorized_keys\n"
                  "PidFile none\n"
                  "UsePAM yes\n"
                  "StrictModes no\n"
                  "PasswordAuthentication no\n"
                  "KbdInteractiveAuthentication no\n"
                  "Subsystem sftp internal-sftp\n"
                  "LogLevel INFO\n");
    std::vector<std::string> server = {"/usr/sbin/sshd", "-D", "-e", "-f", config};
    if (root)
        server.insert(server.begin(), {"setpriv", "--reuid=" + userName, "--regid=" + std::to_string(user->pw_gid),
                                       "--clear-groups", "--"});
    m_server = std::make_unique<testing_support::ChildProcess>(server, dir + "/sshd.log");
    if (!m_server->waitForLine("Server listening on 127.0.0.1", 30s))
        throw std::runtime_error("sshd did not start: " + m_server->output());

    // The client trusts exactly the server's key.
    writeText(dir + "/known_hosts", "[127.0.0.1]:" + std::to_string(port) + " " + readText(dir + "/host_key.pub"));
    fs::create_directories(mountPoint);
    run({"sshfs", "-F", "/dev/null", "-o",
         "port=" + std::to_string(port) + ",IdentityFile=" + dir + "/user_key,UserKnownHostsFile=" + dir +
             "/known_hosts,StrictHostKeyChecking=yes,BatchMode=yes,LogLevel=ERROR",
         userName + "@127.0.0.1:" + served, mountPoint},
        "sshfs");
    m_mounted = true;
    if (mountTableLine().empty())
        throw std::runtime_error("sshfs reported success, but " + mountPoint + " is not in the mount table");
}

SshfsMount::~SshfsMount()
{
    if (m_mounted)
        runCommand({"fusermount3", "-u", "-z", m_mountPoint}, 30s);
}

std::string SshfsMount::mountTableLine() const
{
    std::istringstream lines(readText("/proc/self/mounts"));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string source, target;
        fields >> source >> target;
        if (target == m_mountPoint)
            return line;
    }
    return {};
}

}  // namespace e2e
