// A folder of this machine mounted with sshfs, served by an SFTP server of
// the test's own: an sshd on a free loopback port with its own configuration
// file, host key and user key, all made in a temporary folder. Nothing of the
// system's ssh set-up is used or changed. Run as root, the server drops to
// the user nobody, who then owns the served folder.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <memory>
#include <string>

namespace e2e {

class SshfsMount {
public:
    // Serves a new empty folder and mounts it at `mountPoint` (made when
    // missing). Raises std::runtime_error saying which step failed and what
    // it wrote.
    explicit SshfsMount(const std::string& mountPoint);
    ~SshfsMount();  // unmounts, then stops the server
    SshfsMount(const SshfsMount&) = delete;
    SshfsMount& operator=(const SshfsMount&) = delete;

    // The served folder, as it lies on this machine's disk.
    std::string served() const { return m_dir.path() + "/served"; }

    // The mount's line in /proc/self/mounts.
    std::string mountTableLine() const;

private:
    testing_support::TempDir m_dir;
    std::string m_mountPoint;
    std::unique_ptr<testing_support::ChildProcess> m_server;
    bool m_mounted = false;
};

}  // namespace e2e
