#include "store/sqlite/linux/mount_table.h"

#include "core/exceptions.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace store::sqlite {

namespace {

// The mount table escapes space, tab, newline and backslash as \ooo.
std::string unescapeMountField(std::string_view field)
{
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

// Whether the folder with parts `above` holds (or is) the one with `below`.
// Whole names only: /mnt/share does not hold /mnt/shared.
bool holds(const std::vector<std::string>& above, const std::vector<std::string>& below)
{
    return above.size() <= below.size() && std::equal(above.begin(), above.end(), below.begin());
}

// FUSE file systems of network storage, by the type the kernel reports: each
// keeps byte-range locks in this machine's kernel, and its server never
// learns of them. Local FUSE file systems pass locks to one kernel and are
// not here.
constexpr std::array kNetworkFuse = {
    "fuse.sshfs",             // SFTP
    "fuse.smbnetfs",          // the SMB network, browsed
    "fuse.gvfsd-fuse",        // the desktop's own mounts, /run/user/<uid>/gvfs
    "fuse.gvfs-fuse-daemon",  // the same, by its older name
    "fuse.rclone",            // cloud and remote storage
    "fuse.s3fs",              // S3 buckets
};

}  // namespace

std::vector<Mount> readMountTable(std::string_view text)
{
    std::vector<Mount> mounts;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string source, target;
        Mount mount;
        if (!(fields >> source >> target >> mount.type))
            continue;
        fields >> mount.options;
        mount.source = unescapeMountField(source);
        mount.target = unescapeMountField(target);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::string thisMachinesMountTable()
{
    std::ifstream file("/proc/self/mounts");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> pathParts(std::string_view path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

bool hasOption(std::string_view options, std::string_view option)
{
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        if (options.substr(0, comma) == option)
            return true;
        if (comma == std::string_view::npos)
            break;
        options.remove_prefix(comma + 1);
    }
    return false;
}

std::optional<std::string> optionValue(std::string_view options, std::string_view key)
{
    while (!options.empty()) {
        const std::size_t comma = options.find(',');
        const std::string_view option = options.substr(0, comma);
        if (option.size() > key.size() && option.substr(0, key.size()) == key && option[key.size()] == '=')
            return std::string(option.substr(key.size() + 1));
        if (comma == std::string_view::npos)
            break;
        options.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

bool isCifs(const Mount& mount)
{
    return mount.type == "cifs" || mount.type == "smb3" || mount.type == "smbfs";
}

std::optional<std::size_t> mountHolding(const std::vector<Mount>& mounts, std::string_view path)
{
    const std::vector<std::string> file = pathParts(path);
    std::optional<std::size_t> holder;
    std::size_t deepest = 0;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        const std::vector<std::string> point = pathParts(mounts[i].target);
        if (!holds(point, file) || (holder && point.size() < deepest))
            continue;
        holder = i;
        deepest = point.size();
    }
    return holder;
}

bool isVisible(const std::vector<Mount>& mounts, std::size_t index)
{
    const std::vector<std::string> point = pathParts(mounts.at(index).target);
    for (std::size_t later = index + 1; later < mounts.size(); ++later) {
        if (pathParts(mounts[later].target) == point)
            return false;
    }
    return true;
}

std::optional<UnsafeMount> unsafeMount(const Mount& mount)
{
    const std::string localLocks =
        "which keeps file locks on this machine only: copies of the program on other "
        "machines would not see them and could damage the database.";
    if (isCifs(mount) && hasOption(mount.options, "nobrl"))
        return UnsafeMount{"with the option nobrl", localLocks, "Mount the share without nobrl."};
    // The client then reads and writes through its own cache whatever the
    // server says (singleclient and ro assume nobody else writes): adds that
    // other machines made are overwritten, and lost.
    for (const char* cache : {"cache=loose", "cache=singleclient", "cache=ro"}) {
        if (isCifs(mount) && hasOption(mount.options, cache))
            return UnsafeMount{std::string("with the option ") + cache,
                               "which keeps what this machine reads and writes in a cache of its own: copies of the "
                               "program on other machines would not see each other's adds and could lose them.",
                               std::string("Mount the share without ") + cache + " (the default is cache=strict)."};
    }
    if (mount.type == "nfs" || mount.type == "nfs4") {
        // flock() locks kept local would not matter: the database locks with fcntl().
        for (const char* option : {"nolock", "local_lock=all", "local_lock=posix"}) {
            if (hasOption(mount.options, option))
                return UnsafeMount{std::string("over NFS with the option ") + option, localLocks,
                                   "Mount it over NFS with locking (without nolock, and with local_lock=none), or "
                                   "mount the share with the kernel's CIFS client (mount -t cifs, without nobrl)."};
        }
    }
    if (std::find(kNetworkFuse.begin(), kNetworkFuse.end(), mount.type) != kNetworkFuse.end())
        return UnsafeMount{"as " + mount.type + " (network storage through FUSE)", localLocks,
                           "Mount the share with the kernel's CIFS client instead (mount -t cifs, without nobrl), or "
                           "over NFS with locking, and use the file there."};
    return std::nullopt;
}

void refuseUnsafeMount(const Mount& mount, const std::string& what)
{
    if (const std::optional<UnsafeMount> unsafe = unsafeMount(mount))
        throw core::EOleException(what + " is mounted at " + mount.target + " " + unsafe->how + ", " + unsafe->why +
                                  " " + unsafe->instead);
}

}  // namespace store::sqlite
