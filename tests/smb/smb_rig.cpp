#include "tests/smb/smb_rig.h"

#include "tests/support/text_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace smb {

namespace {

using namespace std::chrono_literals;
using testing_support::readText;
using testing_support::runCommand;
using testing_support::writeText;

std::string runStep(const std::vector<std::string>& argv, const std::string& step,
                    std::chrono::milliseconds limit = 60s)
{
    const testing_support::CommandResult result = runCommand(argv, limit);
    if (!result.succeeded())
        throw std::runtime_error(step + " failed: " + result.output);
    return result.output;
}

std::string lastLine(const std::string& text)
{
    std::string line, last;
    std::istringstream lines(text);
    while (std::getline(lines, line))
        if (!line.empty())
            last = line;
    return last;
}

constexpr const char* kBridge = "br0";

}  // namespace

SmbRig::SmbRig()
{
    namespace fs = std::filesystem;
    // Building the image the first time takes a minute or two (debootstrap).
    m_image = lastLine(runStep({MULTIPLAYER_SMB_GUEST_IMAGE}, "make-guest-image", 15min));

    const std::string dir = m_dir.path();
    for (const char* sub : {"share", "ctl", "samba/private", "samba/lock", "samba/state", "samba/cache", "samba/pid",
                            "samba/ncalrpc", "samba/binddns", "samba/log"})
        fs::create_directories(dir + "/" + sub);
    fs::permissions(shareFolder(), fs::perms::all);

    // One host for the server; its switch, and the guests' ends, stay inside it.
    m_host = std::make_unique<testing_support::NetworkHosts>(1);
    auto inHost = [&](const std::vector<std::string>& argv) { return m_host->inside(0, argv); };
    runStep(inHost({"ip", "link", "add", kBridge, "type", "bridge"}), "the switch");
    runStep(inHost({"ip", "addr", "add", kServerAddress + "/24", "dev", kBridge}), "the server's address");
    runStep(inHost({"ip", "link", "set", kBridge, "up"}), "the switch");

    // Samba's defaults for locking and caching (oplocks, leases, strict
    // locking Auto, POSIX locking) are what a site's server has; only where
    // it keeps its state and whom it serves are the test's.
    const std::string state = dir + "/samba/";
    const std::string config = dir + "/smb.conf";
    writeText(config,
              "[global]\n"
              "  interfaces = " +
                  kServerAddress +
                  "/24\n"
                  "  bind interfaces only = yes\n"
                  "  disable netbios = yes\n"
                  "  smb ports = 445\n"
                  "  server min protocol = SMB3\n"
                  "  private dir = " +
                  state + "private\n  lock directory = " + state + "lock\n  state directory = " + state +
                  "state\n  cache directory = " + state + "cache\n  pid directory = " + state +
                  "pid\n  ncalrpc dir = " + state + "ncalrpc\n  binddns dir = " + state +
                  "binddns\n  log file = " + state + "log/log.%m\n  passdb backend = tdbsam:" + state +
                  "private/passdb.tdb\n"
                  "  load printers = no\n  printcap name = /dev/null\n  map to guest = never\n"
                  "[shared]\n  path = " +
                  shareFolder() + "\n  read only = no\n  force user = root\n");
    // smbpasswd reads the password twice from its input.
    const std::string passwords = dir + "/passwords";
    writeText(passwords, kPassword + "\n" + kPassword + "\n");
    const testing_support::CommandResult user =
        runCommand({"sh", "-c", "smbpasswd -c \"$0\" -s -a " + kUser + " < \"$1\"", config, passwords}, 60s);
    if (!user.succeeded())
        throw std::runtime_error("adding the share's user failed: " + user.output);

    m_smbd = std::make_unique<testing_support::ChildProcess>(
        inHost({"smbd", "-F", "--no-process-group", "--debug-stdout", "-s", config}), dir + "/smbd.log");
    const auto until = std::chrono::steady_clock::now() + 30s;
    for (;;) {
        const testing_support::CommandResult listed =
            runCommand(inHost({"smbclient", "-s", config, "-m", "SMB3", "-U", kUser + "%" + kPassword, "-L",
                               "//" + kServerAddress}),
                       20s);
        if (listed.succeeded())
            break;
        if (!m_smbd->running() || std::chrono::steady_clock::now() > until)
            throw std::runtime_error("smbd did not answer: " + listed.output + "\n" + m_smbd->output());
        std::this_thread::sleep_for(200ms);
    }

    // The guests run /ctl/job <name>, which runs /ctl/<name>.sh.
    writeText(controlFolder() + "/job", "#!/bin/sh\nexec sh /ctl/$1.sh\n");
    fs::permissions(controlFolder() + "/job", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

SmbRig::~SmbRig()
{
    if (m_host)
        m_host->killEverythingInside(0);
}

std::string SmbRig::mountCommand(const std::string& mountPoint, const std::string& options) const
{
    return "mkdir -p " + mountPoint + " && mount -t cifs //" + kServerAddress + "/shared " + mountPoint +
           " -o username=" + kUser + ",password=" + kPassword + (options.empty() ? "" : "," + options);
}

void SmbRig::provide(const std::string& program)
{
    namespace fs = std::filesystem;
    fs::copy_file(program, controlFolder() + "/" + fs::path(program).filename().string(),
                  fs::copy_options::overwrite_existing);
}

std::vector<GuestResult> SmbRig::run(const std::vector<std::string>& scripts, std::chrono::seconds limit)
{
    namespace fs = std::filesystem;
    std::vector<std::unique_ptr<testing_support::ChildProcess>> guests;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const std::string name = "g" + std::to_string(i);
        const std::string tap = "tap" + std::to_string(i);
        fs::remove(controlFolder() + "/" + name + ".log");
        fs::remove(controlFolder() + "/" + name + ".rc");
        writeText(controlFolder() + "/" + name + ".sh", scripts[i]);
        runCommand(m_host->inside(0, {"ip", "link", "del", tap}), 20s);
        runStep(m_host->inside(0, {"ip", "tuntap", "add", "dev", tap, "mode", "tap"}), "a guest's tap");
        runStep(m_host->inside(0, {"ip", "link", "set", tap, "master", kBridge, "up"}), "a guest's tap");
        const std::string address = "10.77.0." + std::to_string(10 + i);
        char mac[32];
        std::snprintf(mac, sizeof mac, "52:54:00:77:00:%02zx", 16 + i);
        // No KVM here (its guests hang at boot): TCG. One processor each keeps
        // three guests moving on a machine of two cores. The network card is
        // e1000, not virtio-net: under TCG a guest's virtio-net queue was seen
        // to stop for good (a "TX timeout" that driver does not recover from),
        // while e1000's driver resets a card that stalls.
        guests.push_back(std::make_unique<testing_support::ChildProcess>(
            m_host->inside(0, {"qemu-system-x86_64",
                               "-accel",
                               "tcg,thread=multi",
                               "-cpu",
                               "max",
                               "-smp",
                               "1",
                               "-m",
                               "768",
                               "-kernel",
                               m_image + "/vmlinuz",
                               "-initrd",
                               m_image + "/initrd.img",
                               "-drive",
                               "file=" + m_image + "/root.img,if=virtio,format=raw,snapshot=on",
                               "-append",
                               "root=/dev/vda ro console=ttyS0 quiet init=/sbin/mp-init mp.addr=" + address +
                                   "/24 mp.name=" + name,
                               "-virtfs",
                               "local,path=" + controlFolder() + ",mount_tag=ctl,security_model=none",
                               "-netdev",
                               "tap,id=n0,ifname=" + tap + ",script=no,downscript=no",
                               "-device",
                               std::string("e1000,netdev=n0,mac=") + mac,
                               "-serial",
                               "file:" + m_dir.path() + "/" + name + ".serial",
                               "-display",
                               "none",
                               "-monitor",
                               "none",
                               "-no-reboot"}),
            m_dir.path() + "/" + name + ".qemu"));
    }
    const auto until = std::chrono::steady_clock::now() + limit;
    std::vector<GuestResult> results;
    for (std::size_t i = 0; i < guests.size(); ++i) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        guests[i]->waitForExit(std::max(left, std::chrono::milliseconds(0)));
        const std::string name = controlFolder() + "/g" + std::to_string(i);
        GuestResult result;
        result.log = readText(name + ".log");
        if (fs::exists(name + ".rc"))
            result.exitCode = std::stoi(readText(name + ".rc"));
        else
            result.log += "\n[the guest did not finish; its console:]\n" +
                          readText(m_dir.path() + "/g" + std::to_string(i) + ".serial");
        results.push_back(std::move(result));
    }
    return results;  // guests still running are killed with their objects
}

std::string SmbRig::serverLocks() const
{
    return runCommand(m_host->inside(0, {"smbstatus", "-B", "-s", m_dir.path() + "/smb.conf"}), 20s).output;
}

}  // namespace smb
