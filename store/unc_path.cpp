#include "store/unc_path.h"

#include "core/exceptions.h"
#include "core/names.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace store {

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

std::vector<std::string> splitPath(std::string_view path)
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

// Whether a mount table's comma-separated options hold `option` itself.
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

// One line of the mount table, its fields unescaped; false for a line that
// has too few fields.
struct Mount {
    std::string source;
    std::string target;
    std::string type;
    std::string options;
};

bool readMount(const std::string& line, Mount& mount)
{
    std::istringstream fields(line);
    std::string source, target;
    if (!(fields >> source >> target >> mount.type))
        return false;
    fields >> mount.options;
    mount.source = unescapeMountField(source);
    mount.target = unescapeMountField(target);
    return true;
}

bool isCifs(const Mount& mount)
{
    return mount.type == "cifs" || mount.type == "smb3" || mount.type == "smbfs";
}

// The database relies on locks that every machine sees; nobrl keeps them on
// the machine that takes them.
void refuseLocalLocks(const Mount& mount, const std::string& what)
{
    if (hasOption(mount.options, "nobrl"))
        throw core::EOleException(what + " is mounted at " + mount.target +
                                  " with the option nobrl, which keeps file locks on this machine only: copies of "
                                  "the program on other machines would not see them and could damage the database. "
                                  "Mount the share without nobrl.");
}

std::string thisMachinesMounts()
{
    std::ifstream file("/proc/self/mounts");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

bool isUncPath(std::string_view path)
{
    return path.size() > 2 && path[0] == '\\' && path[1] == '\\';
}

std::string resolveUncPath(std::string_view uncPath, std::string_view mountTable)
{
    std::vector<std::string> parts = splitPath(uncPath.substr(2));
    if (parts.size() < 3)
        throw core::EOleException("'" + std::string(uncPath) + "' is not a valid path: it names no file on a share");
    for (const std::string& part : parts) {
        if (part == "..")
            throw core::EOleException("'" + std::string(uncPath) + "' is not a valid path");
    }
    const std::string share = "\\\\" + parts[0] + "\\" + parts[1];

    std::istringstream lines{std::string(mountTable)};
    std::string line;
    Mount mount;
    while (std::getline(lines, line)) {
        if (!readMount(line, mount) || !isCifs(mount))
            continue;
        std::vector<std::string> mounted = splitPath(mount.source);
        // A mount of //server/share/sub serves paths below sub.
        if (mounted.size() < 2 || mounted.size() > parts.size() - 1)
            continue;
        bool matches = true;
        for (std::size_t i = 0; i < mounted.size() && matches; ++i)
            matches = core::sameName(mounted[i], parts[i]);  // server and share names ignore case
        if (!matches)
            continue;
        refuseLocalLocks(mount, "The network share " + share);
        std::string path = mount.target;
        for (std::size_t i = mounted.size(); i < parts.size(); ++i)
            path += "/" + parts[i];
        return path;
    }
    throw core::EOleException("The network share " + share + " is not mounted on this machine (no CIFS mount of //" +
                              parts[0] + "/" + parts[1] + " in the mount table)");
}

std::string resolveUncPath(std::string_view uncPath)
{
    return resolveUncPath(uncPath, thisMachinesMounts());
}

void checkLocksReachServer(std::string_view path, std::string_view mountTable)
{
    const std::vector<std::string> file = splitPath(path);
    std::istringstream lines{std::string(mountTable)};
    std::string line;
    Mount mount, holder;
    std::size_t deepest = 0;
    bool found = false;
    while (std::getline(lines, line)) {
        if (!readMount(line, mount))
            continue;
        const std::vector<std::string> point = splitPath(mount.target);
        // Whole names only: /mnt/share does not hold /mnt/shared. A later
        // mount on the same point hides the earlier one.
        if (point.size() > file.size() || (found && point.size() < deepest) ||
            !std::equal(point.begin(), point.end(), file.begin()))
            continue;
        holder = mount;
        deepest = point.size();
        found = true;
    }
    if (found && isCifs(holder))
        refuseLocalLocks(holder, "The database file " + std::string(path) + " lies on the network share " +
                                     holder.source + ", which");
}

std::string localDatabasePath(const std::string& dataSource)
{
    if (isUncPath(dataSource))
        return resolveUncPath(dataSource);
    // Links are followed, as the file system will when the file is opened; a
    // file that is missing is the engine's error to report.
    std::error_code failed;
    std::filesystem::path where = std::filesystem::weakly_canonical(std::filesystem::absolute(dataSource), failed);
    if (failed)
        where = std::filesystem::absolute(dataSource, failed);
    checkLocksReachServer(where.string(), thisMachinesMounts());
    return dataSource;
}

}  // namespace store
