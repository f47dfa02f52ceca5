// A site rolls out a new build: its 1.0.0 MSI is installed, then the 1.0.1
// MSI of the same site (site_builds.sh) replaces it in place, the 1.0.0 MSI
// is refused once 1.0.1 is there, and removing leaves nothing of ours. The
// shared database, on a share the program names by its UNC path, is never
// touched by any of it, and the upgraded program started from its Start
// menu shortcut adds to it.
#include "tests/windows/installer.h"
#include "tests/windows/windows_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace std::chrono_literals;

namespace windows {

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path kInstallerCache = "drive_c/windows/Installer";

std::vector<std::string> filesUnder(const fs::path& folder)
{
    std::vector<std::string> files;
    if (fs::exists(folder)) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
            files.push_back(fs::relative(entry.path(), folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// One value of a program's version information (its VERSIONINFO
// resource), which holds each key and value as UTF-16 text: the key, its
// terminating NUL and the padding to a 32-bit boundary, then the value.
std::string versionInformation(const fs::path& program, const std::string& key)
{
    const std::string bytes = contents(program);
    std::string wide;
    for (const char c : key + '\0')
        wide += {c, '\0'};
    std::size_t at = bytes.find(wide);
    if (at == std::string::npos)
        return {};
    at += wide.size();
    while (at + 1 < bytes.size() && bytes[at] == '\0' && bytes[at + 1] == '\0')
        at += 2;
    std::string value;
    for (; at + 1 < bytes.size() && (bytes[at] != '\0' || bytes[at + 1] != '\0'); at += 2)
        value += bytes[at];
    return value;
}

// One version of the site's build: its MSI and the program inside it.
struct SiteBuild {
    explicit SiteBuild(const std::string& version)
    {
        const fs::path folder = fs::path(MULTIPLAYER_WINDOWS_SITE_BUILDS) / version;
        program = folder / "multiplayer.exe";
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".msi")
                msi = windowsPath(entry.path().string());
        }
    }
    fs::path program;
    std::string msi;
};

class Upgrade : public WindowsTest {};

TEST_F(Upgrade, ANewerBuildReplacesTheInstalledOneAnOlderIsRefusedAndTheSharedFileIsLeftAlone)
{
    const fs::path prefix = winePrefix();
    const SiteBuild first("1.0.0"), second("1.0.1");
    ASSERT_FALSE(first.msi.empty()) << "no 1.0.0 MSI";
    ASSERT_FALSE(second.msi.empty()) << "no 1.0.1 MSI";
    // Nothing of an earlier run, or of the other MSI tests, is installed.
    for (const std::string& msi :
         {second.msi, first.msi, windowsPath(installer()), windowsPath(installer("multiplayer-postgres"))})
        msiexec({"/x", msi, "/qn"});
    ASSERT_FALSE(fs::exists(prefix / kInstalled));
    ASSERT_EQ(installedVersions(), std::vector<std::string>{});
    // What Windows Installer keeps of the packages it installed: a copy of
    // each, and the icon of its entry in the list of installed programs.
    const std::vector<std::string> cachedBefore = filesUnder(prefix / kInstallerCache);

    // The shared file, with a message of its own, on \\fileserver\upgrade.
    auto db = freshDatabase("upgrade");
    db->insertRow("Messages", {"Username", "Message"}, {"Admin", "Before the rollout"});
    mapShare("fileserver", "upgrade", dataFolder("upgrade"));
    const std::string shared = contents(databasePath("upgrade"));
    ASSERT_FALSE(shared.empty());
    const fs::path installed = prefix / kInstalled / "multiplayer.exe";

    {
        SCOPED_TRACE("1.0.0 installed");
        const testing_support::CommandResult result = msiexec({"/i", first.msi, "/qn"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(installedVersions(), std::vector<std::string>{"1.0.0"});
        EXPECT_EQ(versionInformation(installed, "ProductVersion"), "1.0.0");
        EXPECT_TRUE(contents(installed) == contents(first.program)) << "not the 1.0.0 build's program";
        EXPECT_TRUE(shortcut(prefix)) << "no Start menu shortcut";
        EXPECT_TRUE(contents(databasePath("upgrade")) == shared) << "installing changed the shared file";
    }
    {
        SCOPED_TRACE("1.0.1 installed over it");
        const testing_support::CommandResult result = msiexec({"/i", second.msi, "/qn"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(installedVersions(), std::vector<std::string>{"1.0.1"}) << uninstallEntries();
        EXPECT_EQ(versionInformation(installed, "ProductVersion"), "1.0.1");
        EXPECT_EQ(versionInformation(installed, "FileVersion"), "1.0.1");
        EXPECT_TRUE(contents(installed) == contents(second.program)) << "not the 1.0.1 build's program";
        EXPECT_TRUE(shortcut(prefix)) << "the upgrade lost the Start menu shortcut";
        EXPECT_TRUE(contents(databasePath("upgrade")) == shared) << "the upgrade changed the shared file";
    }
    {
        SCOPED_TRACE("1.0.0 again, over 1.0.1, pushed quietly");
        const testing_support::CommandResult result = msiexec({"/i", first.msi, "/qn"});
        EXPECT_NE(result.exitCode, 0) << "the older package was installed over the newer";
        EXPECT_EQ(installedVersions(), std::vector<std::string>{"1.0.1"}) << uninstallEntries();
        EXPECT_TRUE(contents(installed) == contents(second.program)) << "the refused package changed the program";
        EXPECT_TRUE(shortcut(prefix)) << "the refused package removed the Start menu shortcut";
        EXPECT_TRUE(contents(databasePath("upgrade")) == shared) << "the refused package changed the shared file";
    }
    {
        SCOPED_TRACE("1.0.0 again, over 1.0.1, run by a person");
        // With a user interface the installer says why in a box (wine titles
        // it "Install Failed"; a quiet install only fails, as above).
        session = std::make_unique<e2e::Session>(desktop, MULTIPLAYER_WINE_LOADER,
                                                 std::vector<std::string>{"msiexec", "/i", first.msi, "/qb"});
        const std::optional<BoxReport> box = waitForBox("Install Failed");
        ASSERT_TRUE(box) << "no box says why the package was refused";
        EXPECT_EQ(box->message(), "A newer version of multiplayer is already installed.");
        // The box is the installer service's, not msiexec's own process's.
        std::vector<WindowId> shown;
        ASSERT_TRUE(eventually([&] { return (shown = desktop.windows(0, "Install Failed", true)).size() == 1; }))
            << "the box is not on the screen";
        EXPECT_TRUE(session->dismissBox(shown.front()));
        EXPECT_NE(session->process().waitForExit(kPatience), 0);
        session.reset();
        EXPECT_EQ(installedVersions(), std::vector<std::string>{"1.0.1"}) << uninstallEntries();
        EXPECT_TRUE(contents(installed) == contents(second.program)) << "the refused package changed the program";
        EXPECT_TRUE(contents(databasePath("upgrade")) == shared) << "the refused package changed the shared file";
    }

    std::string added;
    {
        SCOPED_TRACE("the upgraded program, from its Start menu shortcut");
        const std::optional<fs::path> link = shortcut(prefix);
        ASSERT_TRUE(link);
        // The shell starts what the shortcut points to, as a click on it does;
        // the program is a process of its own, not start's.
        session = std::make_unique<e2e::Session>(desktop, MULTIPLAYER_WINE_LOADER,
                                                 std::vector<std::string>{"start", "/wait", "/unix", link->string()});
        std::vector<WindowId> forms;
        ASSERT_TRUE(eventually([&] { return (forms = desktop.windows(0, "Form1", true)).size() == 1; }))
            << "the shortcut started no window";
        session->clickButton1(forms.front());
        EXPECT_TRUE(eventually([&] { return messages(*db).size() == 2; }));
        EXPECT_EQ(messages(*db).back(), (Row{"Test", "Hello"}));
        EXPECT_EQ(session->close(forms.front()), 0);
        added = contents(databasePath("upgrade"));
        EXPECT_FALSE(added == shared) << "the copy added nothing to the shared file";
    }
    {
        SCOPED_TRACE("removed");
        const testing_support::CommandResult result = msiexec({"/x", second.msi, "/qn"});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        EXPECT_FALSE(fs::exists(prefix / kInstalled)) << "the program's folder is left";
        EXPECT_FALSE(shortcut(prefix)) << "the shortcut is left";
        EXPECT_EQ(uninstallEntries(), "") << "still in the list of installed programs";
        const testing_support::CommandResult key = testing_support::runCommand(
            wineCommand("reg", {"query", "HKLM\\Software\\multiplayer developers\\multiplayer"}), 60s);
        EXPECT_NE(key.exitCode, 0) << "the package's registry key is left:\n" << key.output;
        EXPECT_EQ(filesUnder(prefix / kInstallerCache), cachedBefore) << "Windows Installer keeps files of ours";
        EXPECT_TRUE(contents(databasePath("upgrade")) == added) << "removing changed the shared file";
    }
    unmapShare("fileserver", "upgrade");
}

}  // namespace

}  // namespace windows
