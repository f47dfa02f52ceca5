// The test run's wine, for the Windows programs the tests start: one prefix
// for the whole run (made and kept running by the ctest fixture
// windows.PrefixReady, through scripts/wine-prefix), the loader for the
// build's architecture, and the Windows programs and databases of the tests.
#pragma once

#include <string>
#include <vector>

namespace windows {

// The prefix: $MULTIPLAYER_WINE_DIR/<win32|win64>, else the build's own.
std::string winePrefix();

// Sets what wine needs to run unattended in the prefix (WINEPREFIX, ...) in
// this process's environment, which every program it starts inherits.
void useWine();

// The command that runs a Windows program under wine.
std::vector<std::string> wineCommand(const std::string& program, const std::vector<std::string>& arguments = {});

// A Windows test program (tests/windows/programs): "sqlite", "copies",
// "unc-upper", "unc-lower", "drive", "postgres", "msi"; and the probe.
std::string program(const std::string& name);
std::string probeProgram();
// An installer the Windows build made: "multiplayer" (of the "msi"
// program), "multiplayer-postgres" (of the "postgres" one).
std::string installer(const std::string& name = "multiplayer");

// A Linux path as Windows programs under wine name it (drive Z: is the
// Linux root).
std::string windowsPath(const std::string& linuxPath);

// The Linux folder of one program's database, as the Windows build fixed it
// (tests/windows/programs/CMakeLists.txt), made when missing.
std::string dataFolder(const std::string& name);

// How many hex digits an address of the Windows build has.
int addressDigits();

// Makes \\<server>\<share> open `folder` (server and share in lower case:
// wine finds them whatever their case), and drive `letter`: too.
void mapShare(const std::string& server, const std::string& share, const std::string& folder);
void mapDrive(char letter, const std::string& folder);
void unmapShare(const std::string& server, const std::string& share);
void unmapDrive(char letter);

}  // namespace windows
