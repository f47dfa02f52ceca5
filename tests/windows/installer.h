// What the MSI tests ask of wine's Windows Installer and read back: msiexec
// itself, where a package for the machine puts the program and its Start
// menu shortcut, and the list of installed programs.
#pragma once

#include "tests/support/child_process.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace windows {

// The program's folder, relative to the prefix.
extern const std::filesystem::path kInstalled;

// The Start menu shortcut where it is, if it is.
std::optional<std::filesystem::path> shortcut(const std::filesystem::path& prefix);

testing_support::CommandResult msiexec(const std::vector<std::string>& arguments);

// The lines of the installed programs' entries (the list Windows shows under
// "Apps") that name multiplayer.
std::string uninstallEntries();

// The version (DisplayVersion) of each installed program named multiplayer.
std::vector<std::string> installedVersions();

}  // namespace windows
