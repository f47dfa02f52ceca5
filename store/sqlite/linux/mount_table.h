// This machine's mount table, read as the kernel writes /proc/self/mounts:
// which mount holds a path, which mounts are hidden under later ones, and
// which keep byte-range locks on this machine instead of sending them to the
// file server. A database file shared between machines relies on locks that
// every machine sees, and on reading what the others wrote.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store::sqlite {

// One line of the mount table, its fields unescaped.
struct Mount {
    std::string source;
    std::string target;
    std::string type;
    std::string options;
};

// In the table's order, which is the order of mounting; lines with too few
// fields are skipped.
std::vector<Mount> readMountTable(std::string_view text);

// The text of /proc/self/mounts.
std::string thisMachinesMountTable();

// The path's parts, split at '/' and '\', empty parts dropped.
std::vector<std::string> pathParts(std::string_view path);

// Whether the comma-separated options hold `option` itself.
bool hasOption(std::string_view options, std::string_view option);

// The value of `key=value` among the options, if it is there.
std::optional<std::string> optionValue(std::string_view options, std::string_view key);

bool isCifs(const Mount& mount);

// The mount that holds the absolute `path`: the one at the longest mount
// point above it, the last mounted of those on one point. Nothing when no
// mount point is above it (a table without "/").
std::optional<std::size_t> mountHolding(const std::vector<Mount>& mounts, std::string_view path);

// Whether the mount at `index` can be seen: no later mount is stacked on its
// mount point. The same rule as mountHolding's, so that a UNC path and a
// plain path decide stacked mounts alike.
bool isVisible(const std::vector<Mount>& mounts, std::size_t index);

// What makes a mount unsafe for a file that machines share: it keeps file
// locks taken there on this machine, or what this machine reads and writes
// in a cache of its own. And what to use instead.
struct UnsafeMount {
    std::string how;      // "with the option nobrl", "as fuse.sshfs (...)"
    std::string why;      // "which keeps file locks on this machine only: ..."
    std::string instead;  // the sentence saying what to mount instead
};

// Nothing for mounts whose locks reach the file server, and for every file
// system not known to keep them local (local disks, local FUSE file systems,
// unknown types): refusing is only for what is known to be unsafe.
std::optional<UnsafeMount> unsafeMount(const Mount& mount);

// Raises core::EOleException for an unsafe mount: "<what> is mounted at
// <target> <how>, <why> <instead>".
void refuseUnsafeMount(const Mount& mount, const std::string& what);

}  // namespace store::sqlite
