/*
 * Turns build-time settings and one environment variable into the wine prefix, the command lines
 * and the paths the tests use, and maps shares and drives as symbolic links inside that prefix.
 * The mapping functions and useWine both take the prefix from winePrefix, so a link lands where
 * the started programs look for it. useWine must run before a program starts, since a child
 * process copies the environment at that moment.
 */
#include "tests/windows/wine.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace windows {

namespace fs = std::filesystem;

std::string winePrefix()
{
    // A variable that is set but empty counts as unset, so the prefix never becomes a path
    // directly under the root.
    const char* dir = std::getenv("MULTIPLAYER_WINE_DIR");
    const std::string base = dir != nullptr && *dir != '\0' ? dir : MULTIPLAYER_WINE_DEFAULT_DIR;
    return base + "/" + MULTIPLAYER_WINE_ARCH;
}

void useWine()
{
    setenv("WINEPREFIX", winePrefix().c_str(), 1);
    setenv("WINEARCH", MULTIPLAYER_WINE_ARCH, 1);
    setenv("WINEDEBUG", "-all", 1);
    // No offer to install .NET or a browser engine; no menu entries or
    // file associations written to the Linux desktop for what the tests
    // install.
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
}

std::vector<std::string> wineCommand(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{MULTIPLAYER_WINE_LOADER, program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

std::string program(const std::string& name)
{
    return std::string(MULTIPLAYER_WINDOWS_PROGRAMS) + "/" + name + "/multiplayer.exe";
}

std::string probeProgram()
{
    return std::string(MULTIPLAYER_WINDOWS_PROGRAMS) + "/window_probe.exe";
}

std::string installer(const std::string& name)
{
    return std::string(MULTIPLAYER_WINDOWS_PROGRAMS) + "/" + name + ".msi";
}

std::string windowsPath(const std::string& linuxPath)
{
    // A relative path is resolved against the current directory first: /tmp/a becomes Z:\tmp\a.
    std::string path = "Z:" + fs::absolute(linuxPath).string();
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

std::string dataFolder(const std::string& name)
{
    const std::string folder = std::string(MULTIPLAYER_WINDOWS_DATA) + "/" + name;
    fs::create_directories(folder);
    return folder;
}

int addressDigits()
{
    return MULTIPLAYER_WINDOWS_ADDRESS_DIGITS;
}

namespace {

fs::path dosDevices()
{
    return fs::path(winePrefix()) / "dosdevices";
}

// Replaces an earlier mapping. Removing a symbolic link leaves its target folder alone, and a
// missing link is no error; if something stays in the way, creating the new link throws.
void link(const fs::path& at, const std::string& folder)
{
    fs::create_directories(at.parent_path());
    std::error_code ignored;
    fs::remove(at, ignored);
    fs::create_directory_symlink(fs::absolute(folder), at);
}

std::string lower(std::string text)
{
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void mapShare(const std::string& server, const std::string& share, const std::string& folder)
{
    link(dosDevices() / "unc" / lower(server) / lower(share), folder);
}

void mapDrive(char letter, const std::string& folder)
{
    link(dosDevices() / (lower(std::string(1, letter)) + ":"), folder);
}

void unmapShare(const std::string& server, const std::string& share)
{
    std::error_code ignored;
    fs::remove(dosDevices() / "unc" / lower(server) / lower(share), ignored);
}

void unmapDrive(char letter)
{
    std::error_code ignored;
    fs::remove(dosDevices() / (lower(std::string(1, letter)) + ":"), ignored);
}

}  // namespace windows
