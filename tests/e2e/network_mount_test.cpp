// A database file on network storage mounted through FUSE, which keeps file
// locks on this machine: a real sshfs mount of a folder that an SFTP server
// of the test's own serves on loopback. The program built for a file there
// refuses it at start-up, naming the mount point, the file system and what
// to mount instead, and leaves the file exactly as it was.
#include "tests/e2e/core_fixture.h"
#include "tests/e2e/sshfs_mount.h"
#include "tests/support/damaged_files.h"
#include "tests/support/file_state.h"

#include <filesystem>

namespace e2e {

namespace {

using testing_support::fileState;
using testing_support::FileState;

using NetworkMount = ProgramTest;

TEST_F(NetworkMount, OnSshfsTheProgramRefusesTheFileAtStartUpAndLeavesItAlone)
{
    const std::string database = MULTIPLAYER_E2E_SSHFS_DATABASE;
    const std::string mountPoint = std::filesystem::path(database).parent_path().string();
    SshfsMount mount(mountPoint);
    ASSERT_NE(mount.mountTableLine().find(" fuse.sshfs "), std::string::npos) << mount.mountTableLine();

    const std::string served = mount.served() + "/multiplayer.mdb";
    testing_support::writeMessagesDatabase(served);
    const std::optional<FileState> before = fileState(served);
    ASSERT_TRUE(before);
    // The mount works: the file reads the same through it.
    ASSERT_EQ(fileState(database).value_or(FileState{}).bytes, before->bytes);

    const std::string message = startupErrorOf(start(MULTIPLAYER_E2E_SSHFS_PROGRAM));
    EXPECT_NE(message.find("The database file " + database + " lies on "), std::string::npos) << message;
    EXPECT_NE(message.find("which is mounted at " + mountPoint + " as fuse.sshfs"), std::string::npos) << message;
    EXPECT_NE(message.find("Mount the share with the kernel's CIFS client instead"), std::string::npos) << message;

    EXPECT_EQ(fileState(served), before) << "the program changed the file";
    EXPECT_EQ(testing_support::folderState(mount.served()).size(), 1u) << "the program made a file beside it";
}

}  // namespace

}  // namespace e2e
