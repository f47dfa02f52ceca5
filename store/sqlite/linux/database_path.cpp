// Where the database file lies on Linux: a UNC path is found through the
// mount table, and the mount that holds the file must pass its locks on to
// the file server (see unc_path.h). A file on an SMB share is locked as the
// Windows copies lock it (smb_locks.h).
#include "store/sqlite/database_path.h"

#include "store/sqlite/linux/mount_table.h"
#include "store/sqlite/linux/smb_locks.h"
#include "store/sqlite/linux/unc_path.h"

#include <chrono>
#include <filesystem>

namespace store::sqlite {

namespace {

using namespace std::chrono_literals;

// How long start-up may wait for the name of a share's server to resolve,
// when no mount names the server as the Data Source does.
constexpr auto kResolveBound = 2s;

// SQLite's Unix locking gets no write lock on an SMB share (smb_locks.h).
const char* vfsFor(const std::string& path, const std::string& mountTable)
{
    const std::vector<Mount> mounts = readMountTable(mountTable);
    const std::optional<std::size_t> holder = mountHolding(mounts, path);
    return holder && isCifs(mounts[*holder]) ? smbLockingVfs() : nullptr;
}

}  // namespace

DatabaseFile localDatabaseFile(const std::string& dataSource)
{
    const std::string mountTable = thisMachinesMountTable();
    if (isUncPath(dataSource)) {
        SystemHostResolver resolver(kResolveBound);
        std::string path = resolveUncPath(dataSource, mountTable, resolver);
        const char* vfs = vfsFor(path, mountTable);
        return {std::move(path), vfs};
    }
    // Links are followed, as the file system will when the file is opened; a
    // file that is missing is the engine's error to report.
    std::error_code failed;
    std::filesystem::path where = std::filesystem::weakly_canonical(std::filesystem::absolute(dataSource), failed);
    if (failed)
        where = std::filesystem::absolute(dataSource, failed);
    checkLocksReachServer(where.string(), mountTable);
    return {dataSource, vfsFor(where.string(), mountTable)};
}

}  // namespace store::sqlite
