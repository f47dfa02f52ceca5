#include "tests/windows/installer.h"

#include "tests/windows/wine.h"

#include <sstream>

using namespace std::chrono_literals;

namespace windows {

namespace fs = std::filesystem;

const fs::path kInstalled = "drive_c/Program Files/multiplayer";

namespace {

// The Start menu of every user, where Windows puts the shortcut of a
// package for the machine; wine's installer puts it in the installing
// user's own, whatever the package asks.
const fs::path kShortcuts[] = {
    "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/multiplayer.lnk",
    "drive_c/users/root/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/multiplayer.lnk"};

std::string uninstallKeys()
{
    return testing_support::runCommand(
               wineCommand("reg", {"query", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "/s"}),
               60s)
        .output;
}

}  // namespace

std::optional<fs::path> shortcut(const fs::path& prefix)
{
    for (const fs::path& at : kShortcuts) {
        if (fs::exists(prefix / at))
            return prefix / at;
    }
    return std::nullopt;
}

testing_support::CommandResult msiexec(const std::vector<std::string>& arguments)
{
    return testing_support::runCommand(wineCommand("msiexec", arguments), 180s);
}

std::string uninstallEntries()
{
    const std::string keys = uninstallKeys();
    std::string found;
    std::size_t at = 0;
    while ((at = keys.find("multiplayer", at)) != std::string::npos) {
        const std::size_t start = keys.rfind('\n', at) + 1;
        const std::size_t end = keys.find('\n', at);
        found += keys.substr(start, end - start) + "\n";
        at = end;
    }
    return found;
}

std::vector<std::string> installedVersions()
{
    // reg prints each key's path, then one line per value: name, type, data.
    std::vector<std::string> versions;
    std::istringstream lines(uninstallKeys());
    std::string line, name, version;
    const auto endOfKey = [&] {
        if (name == "multiplayer")
            versions.push_back(version);
        name.clear();
        version.clear();
    };
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("HKEY_", 0) == 0) {
            endOfKey();
            continue;
        }
        std::istringstream fields(line);
        std::string value, type, data;
        fields >> value >> type;
        std::getline(fields >> std::ws, data);
        if (value == "DisplayName")
            name = data;
        else if (value == "DisplayVersion")
            version = data;
    }
    endOfKey();
    return versions;
}

}  // namespace windows
