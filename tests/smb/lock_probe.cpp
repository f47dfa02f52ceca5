// mp_lock_probe FILE: which of the locks SQLite asks for the file system
// grants on FILE, one line each, "<check>\t<ok or the error>":
//   in-place-upgrade    a read lock on SQLite's shared range turned into a
//                       write lock on the same range, as SQLite's Unix
//                       locking does to write
//   release-and-retake  the read lock let go, then the write lock taken, as
//                       SQLite's Windows locking does
//   unix-exclusive      BEGIN EXCLUSIVE through SQLite's own Unix locking
//   smb-exclusive       BEGIN EXCLUSIVE through the store's locking for SMB
// Nothing waits: a lock that is refused is reported at once.
#include "store/sqlite/linux/smb_locks.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedSize = 510;

std::string setLock(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSharedFirst;
    lock.l_len = kSharedSize;
    return ::fcntl(fd, F_SETLK, &lock) == 0 ? "ok" : std::strerror(errno);
}

std::string firstError(std::initializer_list<std::string> steps)
{
    for (const std::string& step : steps)
        if (step != "ok")
            return step;
    return "ok";
}

std::string beginExclusive(const char* path, const char* vfs)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
    std::string result = "ok";
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        result = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    else
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return result;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mp_lock_probe FILE\n");
        return 64;
    }
    const char* path = argv[1];
    const int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::printf("open\t%s\n", std::strerror(errno));
        return 1;
    }
    const std::string upgrade = firstError({setLock(fd, F_RDLCK), setLock(fd, F_WRLCK)});
    setLock(fd, F_UNLCK);
    const std::string retake = firstError({setLock(fd, F_RDLCK), setLock(fd, F_UNLCK), setLock(fd, F_WRLCK)});
    setLock(fd, F_UNLCK);
    ::close(fd);
    std::printf("in-place-upgrade\t%s\n", upgrade.c_str());
    std::printf("release-and-retake\t%s\n", retake.c_str());
    sqlite3_initialize();
    std::printf("unix-exclusive\t%s\n", beginExclusive(path, nullptr).c_str());
    std::printf("smb-exclusive\t%s\n", beginExclusive(path, store::sqlite::smbLockingVfs()).c_str());
    return 0;
}
