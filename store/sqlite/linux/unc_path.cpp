#include "store/sqlite/linux/unc_path.h"

#include "core/exceptions.h"
#include "core/names.h"
#include "store/sqlite/linux/mount_table.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace store::sqlite {

namespace {

// The addresses a mount of a share reached: the server's address as mounted,
// and the one the CIFS client records (addr=).
std::vector<std::string> mountAddresses(const Mount& mount, const std::string& host)
{
    std::vector<std::string> addresses;
    if (std::string literal = addressLiteral(host); !literal.empty())
        addresses.push_back(std::move(literal));
    if (const std::optional<std::string> addr = optionValue(mount.options, "addr")) {
        if (std::string literal = addressLiteral(*addr); !literal.empty())
            addresses.push_back(std::move(literal));
    }
    return addresses;
}

std::string describedSource(const Mount& mount)
{
    return (isCifs(mount) ? "the network share " : "") + mount.source;
}

// Refuses the mount that holds `path`, if it is unsafe (mount_table.h); `share` is
// that mount when it is the share's own.
void checkHolder(const std::vector<Mount>& mounts, const std::string& path, std::optional<std::size_t> share,
                 const std::string& shareName)
{
    const std::optional<std::size_t> holder = mountHolding(mounts, path);
    if (!holder)
        return;
    if (holder == share)
        refuseUnsafeMount(mounts[*holder], "The network share " + shareName);
    else
        refuseUnsafeMount(mounts[*holder],
                          "The database file " + path + " lies on " + describedSource(mounts[*holder]) + ", which");
}

}  // namespace

bool isUncPath(std::string_view path)
{
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

std::string resolveUncPath(std::string_view uncPath, std::string_view mountTable, HostResolver& resolver)
{
    const std::vector<std::string> parts = pathParts(uncPath.substr(2));
    if (parts.size() < 3)
        throw core::EOleException("'" + std::string(uncPath) + "' is not a valid path: it names no file on a share");
    for (const std::string& part : parts) {
        if (part == "..")
            throw core::EOleException("'" + std::string(uncPath) + "' is not a valid path");
    }
    const std::string share = "\\\\" + parts[0] + "\\" + parts[1];
    const std::vector<Mount> mounts = readMountTable(mountTable);

    // CIFS mounts of this share (or of a folder of it) that can be seen,
    // whatever server they name.
    std::vector<std::size_t> ofTheShare;
    std::optional<std::size_t> hidden;
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        if (!isCifs(mounts[i]))
            continue;
        const std::vector<std::string> mounted = pathParts(mounts[i].source);
        // A mount of //server/share/sub serves paths below sub.
        if (mounted.size() < 2 || mounted.size() > parts.size() - 1)
            continue;
        bool matches = true;
        for (std::size_t part = 1; part < mounted.size() && matches; ++part)
            matches = core::sameName(mounted[part], parts[part]);  // names on a share ignore case
        if (!matches)
            continue;
        if (isVisible(mounts, i))
            ofTheShare.push_back(i);
        else if (sameHostName(mounted[0], parts[0]))
            hidden = i;
    }

    auto serverIs = [&](std::size_t i) { return sameHostName(pathParts(mounts[i].source)[0], parts[0]); };
    auto chosen = std::find_if(ofTheShare.begin(), ofTheShare.end(), serverIs);
    if (chosen == ofTheShare.end() && !ofTheShare.empty()) {
        // Named otherwise: by address, or by a name of another domain.
        std::vector<std::string> wanted;
        if (std::string literal = addressLiteral(parts[0]); !literal.empty())
            wanted.push_back(std::move(literal));
        else
            wanted = resolver.addressesOf(parts[0]);
        chosen = std::find_if(ofTheShare.begin(), ofTheShare.end(), [&](std::size_t i) {
            const std::vector<std::string> reached = mountAddresses(mounts[i], pathParts(mounts[i].source)[0]);
            return std::any_of(reached.begin(), reached.end(), [&](const std::string& address) {
                return std::find(wanted.begin(), wanted.end(), address) != wanted.end();
            });
        });
    }
    if (chosen == ofTheShare.end()) {
        std::string why = "no CIFS mount of //" + parts[0] + "/" + parts[1] + " in the mount table";
        if (hidden)
            why = "its CIFS mount at " + mounts[*hidden].target + " is hidden by a later mount";
        throw core::EOleException("The network share " + share + " is not mounted on this machine (" + why + ")");
    }

    const Mount& mount = mounts[*chosen];
    std::string path = mount.target;
    for (std::size_t i = pathParts(mount.source).size(); i < parts.size(); ++i)
        path += "/" + parts[i];
    checkHolder(mounts, path, *chosen, share);
    return path;
}

void checkLocksReachServer(std::string_view path, std::string_view mountTable)
{
    checkHolder(readMountTable(mountTable), std::string(path), std::nullopt, {});
}

}  // namespace store::sqlite
