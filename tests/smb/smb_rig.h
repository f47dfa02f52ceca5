// A Samba server and Linux machines that mount its share with the kernel's
// CIFS client, all made by the test: smbd in a network host of the test's
// own, serving one folder of this machine, and Debian guests booted in qemu
// (software emulation) on a switch in that host, with Debian's kernel. This
// machine's kernel has no CIFS client; the guests' has. The guests share one
// disk image (make-guest-image, made once and cached) and see a folder of
// this machine at /ctl, which holds their scripts, the programs they run and
// what they write. Everything is removed when the object goes.
#pragma once

#include "tests/support/child_process.h"
#include "tests/support/network_hosts.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace smb {

struct GuestResult {
    std::optional<int> exitCode;  // the script's; nothing when the guest did not finish in time
    std::string log;              // what the script wrote
};

class SmbRig {
public:
    // Raises std::runtime_error, with the step and what it wrote, when a part
    // cannot be made here.
    SmbRig();
    ~SmbRig();
    SmbRig(const SmbRig&) = delete;
    SmbRig& operator=(const SmbRig&) = delete;

    // The served folder, as it lies on this machine.
    std::string shareFolder() const { return m_dir.path() + "/share"; }
    // The guests' /ctl, on this machine.
    std::string controlFolder() const { return m_dir.path() + "/ctl"; }
    // The share's UNC path.
    std::string uncPath() const { return "\\\\" + kServerAddress + "\\shared"; }

    // The shell command a guest mounts the share with at `mountPoint`, with
    // `options` added to the user's (e.g. "nobrl").
    std::string mountCommand(const std::string& mountPoint, const std::string& options = {}) const;

    // Copies a program of this machine into /ctl, where the guests run it.
    void provide(const std::string& program);

    // Boots one guest per script, all at once; guest i is named "g<i>" and
    // runs its script with sh as root, then powers off. Returns when every
    // guest has, or `limit` has passed.
    std::vector<GuestResult> run(const std::vector<std::string>& scripts, std::chrono::seconds limit);

    // The byte-range locks smbd holds now, as smbstatus -B lists them.
    std::string serverLocks() const;

    static inline const std::string kServerAddress = "10.77.0.1";
    // An account of the server's own password file: smbd needs a system
    // user behind it, and root is the one the test may take.
    static inline const std::string kUser = "root";
    static inline const std::string kPassword = "mp-share-pw";

private:
    testing_support::TempDir m_dir;
    std::string m_image;  // the folder holding vmlinuz, initrd.img and root.img
    std::unique_ptr<testing_support::NetworkHosts> m_host;
    std::unique_ptr<testing_support::ChildProcess> m_smbd;
};

}  // namespace smb
