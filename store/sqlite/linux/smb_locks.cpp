#include "store/sqlite/linux/smb_locks.h"

#include "core/exceptions.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <new>
#include <thread>

namespace store::sqlite {

namespace {

// Where SQLite keeps its locks in every database file, on every platform.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

enum class Taken { Yes, Busy, Failed };

// Open file description locks: they belong to the descriptor that took them,
// as an SMB lock belongs to one open of the file, and closing some other
// descriptor of the file does not let them go, as it would POSIX locks.
Taken setLock(int fd, short type, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EACCES || errno == EAGAIN ? Taken::Busy : Taken::Failed;
    }
    return Taken::Yes;
}

bool unlock(int fd, off_t start, off_t length)
{
    return setLock(fd, F_UNLCK, start, length) == Taken::Yes;
}

// One open file: SQLite's own Unix file, wrapped. The main database file has
// a descriptor of its own for the locks.
struct SmbFile {
    sqlite3_file base;
    int lockFd = -1;
    int level = SQLITE_LOCK_NONE;

    sqlite3_file* unixFile();
};

constexpr std::size_t kWrapped =
    (sizeof(SmbFile) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

sqlite3_file* SmbFile::unixFile()
{
    return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(this) + kWrapped);
}

SmbFile* smb(sqlite3_file* file)
{
    return reinterpret_cast<SmbFile*>(file);
}

sqlite3_file* inner(sqlite3_file* file)
{
    return smb(file)->unixFile();
}

const sqlite3_io_methods& innerMethods(sqlite3_file* file)
{
    return *inner(file)->pMethods;
}

// The order of SQLite's Windows locking: a read lock on the shared range is
// taken only while holding the pending byte, which keeps writers waiting for
// it from being starved; a writer lets its read lock go before it locks the
// range for writing, with the pending byte held so that no reader comes in
// between.
int lock(sqlite3_file* file, int wanted)
{
    SmbFile& f = *smb(file);
    if (f.lockFd < 0)
        return innerMethods(file).xLock(inner(file), wanted);
    if (f.level >= wanted)
        return SQLITE_OK;

    Taken taken = Taken::Yes;
    bool gotPending = false;
    if (f.level == SQLITE_LOCK_NONE || (wanted == SQLITE_LOCK_EXCLUSIVE && f.level <= SQLITE_LOCK_RESERVED)) {
        taken = setLock(f.lockFd, F_WRLCK, kPendingByte, 1);
        gotPending = taken == Taken::Yes;
    }
    int reached = f.level;
    if (wanted == SQLITE_LOCK_SHARED && taken == Taken::Yes) {
        taken = setLock(f.lockFd, F_RDLCK, kSharedFirst, kSharedSize);
        if (taken == Taken::Yes)
            reached = SQLITE_LOCK_SHARED;
    }
    if (wanted == SQLITE_LOCK_RESERVED && taken == Taken::Yes) {
        taken = setLock(f.lockFd, F_WRLCK, kReservedByte, 1);
        if (taken == Taken::Yes)
            reached = SQLITE_LOCK_RESERVED;
    }
    if (wanted == SQLITE_LOCK_EXCLUSIVE && taken == Taken::Yes) {
        // The pending byte stays held until the lock goes below exclusive,
        // whether or not the write lock is had now.
        reached = SQLITE_LOCK_PENDING;
        gotPending = false;
        if (!unlock(f.lockFd, kSharedFirst, kSharedSize)) {
            taken = Taken::Failed;
        } else {
            taken = setLock(f.lockFd, F_WRLCK, kSharedFirst, kSharedSize);
            if (taken == Taken::Yes) {
                reached = SQLITE_LOCK_EXCLUSIVE;
            } else if (setLock(f.lockFd, F_RDLCK, kSharedFirst, kSharedSize) != Taken::Yes) {
                // Nobody else can hold the range while the pending byte is
                // ours; without the read lock the pages read could be stale.
                taken = Taken::Failed;
            }
        }
    }
    if (gotPending && wanted == SQLITE_LOCK_SHARED && !unlock(f.lockFd, kPendingByte, 1))
        taken = Taken::Failed;
    f.level = reached;
    switch (taken) {
    case Taken::Yes:
        return SQLITE_OK;
    case Taken::Busy:
        return SQLITE_BUSY;
    case Taken::Failed:
        break;
    }
    return SQLITE_IOERR_LOCK;
}

int unlockTo(sqlite3_file* file, int wanted)
{
    SmbFile& f = *smb(file);
    if (f.lockFd < 0)
        return innerMethods(file).xUnlock(inner(file), wanted);
    if (f.level <= wanted)
        return SQLITE_OK;
    bool ok = true;
    const int held = f.level;
    if (held >= SQLITE_LOCK_EXCLUSIVE) {
        ok = unlock(f.lockFd, kSharedFirst, kSharedSize) && ok;
        if (wanted == SQLITE_LOCK_SHARED)
            ok = setLock(f.lockFd, F_RDLCK, kSharedFirst, kSharedSize) == Taken::Yes && ok;
    }
    if (held >= SQLITE_LOCK_RESERVED)
        ok = unlock(f.lockFd, kReservedByte, 1) && ok;
    if (wanted == SQLITE_LOCK_NONE && held >= SQLITE_LOCK_SHARED && held < SQLITE_LOCK_EXCLUSIVE)
        ok = unlock(f.lockFd, kSharedFirst, kSharedSize) && ok;
    if (held >= SQLITE_LOCK_PENDING)
        ok = unlock(f.lockFd, kPendingByte, 1) && ok;
    f.level = wanted;
    return ok ? SQLITE_OK : SQLITE_IOERR_UNLOCK;
}

// Whether another opener holds the reserved byte: a read lock on it is
// refused then.
int checkReserved(sqlite3_file* file, int* reserved)
{
    SmbFile& f = *smb(file);
    if (f.lockFd < 0)
        return innerMethods(file).xCheckReservedLock(inner(file), reserved);
    if (f.level >= SQLITE_LOCK_RESERVED) {
        *reserved = 1;
        return SQLITE_OK;
    }
    switch (setLock(f.lockFd, F_RDLCK, kReservedByte, 1)) {
    case Taken::Yes:
        *reserved = 0;
        return unlock(f.lockFd, kReservedByte, 1) ? SQLITE_OK : SQLITE_IOERR_UNLOCK;
    case Taken::Busy:
        *reserved = 1;
        return SQLITE_OK;
    case Taken::Failed:
        break;
    }
    return SQLITE_IOERR_CHECKRESERVEDLOCK;
}

// The file's size as the server has it now. The CIFS client answers fstat()
// from attributes it keeps for up to a second (actimeo), and a page count
// older than the header that another copy has just written reads as a
// damaged file ("database disk image is malformed").
int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    SmbFile& f = *smb(file);
    if (f.lockFd < 0)
        return innerMethods(file).xFileSize(inner(file), size);
    struct statx attributes {};
    if (::statx(f.lockFd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &attributes) != 0)
        return SQLITE_IOERR_FSTAT;
    *size = static_cast<sqlite3_int64>(attributes.stx_size);
    return SQLITE_OK;
}

int close(sqlite3_file* file)
{
    SmbFile& f = *smb(file);
    if (f.lockFd >= 0) {
        // Closing the descriptor lets its locks go, on the server too.
        ::close(f.lockFd);
        f.lockFd = -1;
    }
    const int rc = innerMethods(file).xClose(inner(file));
    f.~SmbFile();
    return rc;
}

// Everything else is the Unix file's own.
const sqlite3_io_methods kMethods = {
    3,
    close,
    [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset) {
        return innerMethods(f).xRead(inner(f), data, amount, offset);
    },
    [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        return innerMethods(f).xWrite(inner(f), data, amount, offset);
    },
    [](sqlite3_file* f, sqlite3_int64 size) { return innerMethods(f).xTruncate(inner(f), size); },
    [](sqlite3_file* f, int flags) { return innerMethods(f).xSync(inner(f), flags); },
    fileSize,
    lock,
    unlockTo,
    checkReserved,
    [](sqlite3_file* f, int op, void* arg) {
        if (op == SQLITE_FCNTL_LOCKSTATE && smb(f)->lockFd >= 0) {
            *static_cast<int*>(arg) = smb(f)->level;
            return SQLITE_OK;
        }
        return innerMethods(f).xFileControl(inner(f), op, arg);
    },
    [](sqlite3_file* f) { return innerMethods(f).xSectorSize(inner(f)); },
    [](sqlite3_file* f) { return innerMethods(f).xDeviceCharacteristics(inner(f)); },
    [](sqlite3_file* f, int region, int size, int extend, void volatile** memory) {
        return innerMethods(f).xShmMap(inner(f), region, size, extend, memory);
    },
    [](sqlite3_file* f, int offset, int n, int flags) { return innerMethods(f).xShmLock(inner(f), offset, n, flags); },
    [](sqlite3_file* f) { innerMethods(f).xShmBarrier(inner(f)); },
    [](sqlite3_file* f, int deleteFlag) { return innerMethods(f).xShmUnmap(inner(f), deleteFlag); },
    [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** page) {
        return innerMethods(f).xFetch(inner(f), offset, amount, page);
    },
    [](sqlite3_file* f, sqlite3_int64 offset, void* page) { return innerMethods(f).xUnfetch(inner(f), offset, page); },
};

sqlite3_vfs* unixVfs(sqlite3_vfs* vfs)
{
    return static_cast<sqlite3_vfs*>(vfs->pAppData);
}

int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* f = new (file) SmbFile;
    f->base.pMethods = nullptr;
    int opened = 0;
    int rc = unixVfs(vfs)->xOpen(unixVfs(vfs), name, f->unixFile(), flags, &opened);
    // A journal that another machine has just deleted stays on the server,
    // and cannot be opened, until every client has closed it, which the
    // CIFS client does up to closetimeo (a second) after the program did.
    // SQLite's Windows build waits the same way for its network shares:
    // 25 ms more before each of ten more tries.
    for (int attempt = 1; rc == SQLITE_CANTOPEN && (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0 && attempt <= 10;
         ++attempt) {
        if (f->unixFile()->pMethods != nullptr) {
            f->unixFile()->pMethods->xClose(f->unixFile());
            f->unixFile()->pMethods = nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25 * attempt));
        rc = unixVfs(vfs)->xOpen(unixVfs(vfs), name, f->unixFile(), flags, &opened);
    }
    if (outFlags != nullptr)
        *outFlags = opened;
    // SQLite closes a file that has methods even when opening it failed.
    if (f->unixFile()->pMethods != nullptr)
        f->base.pMethods = &kMethods;
    if (rc != SQLITE_OK || (flags & SQLITE_OPEN_MAIN_DB) == 0)
        return rc;
    f->lockFd = ::open(name, ((opened & SQLITE_OPEN_READONLY) != 0 ? O_RDONLY : O_RDWR) | O_CLOEXEC);
    if (f->lockFd < 0) {
        close(file);
        file->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    return SQLITE_OK;
}

sqlite3_vfs makeVfs()
{
    sqlite3_vfs* base = sqlite3_vfs_find("unix");
    if (base == nullptr)
        throw core::EOleException("SQLite has no Unix VFS to lock files on a network share through");
    sqlite3_vfs vfs = *base;
    vfs.iVersion = 3;
    vfs.szOsFile = static_cast<int>(kWrapped) + base->szOsFile;
    vfs.pNext = nullptr;
    vfs.zName = "multiplayer-smb";
    vfs.pAppData = base;
    vfs.xOpen = open;
    vfs.xDelete = [](sqlite3_vfs* v, const char* name, int syncDir) {
        return unixVfs(v)->xDelete(unixVfs(v), name, syncDir);
    };
    vfs.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* result) {
        return unixVfs(v)->xAccess(unixVfs(v), name, flags, result);
    };
    vfs.xFullPathname = [](sqlite3_vfs* v, const char* name, int size, char* out) {
        return unixVfs(v)->xFullPathname(unixVfs(v), name, size, out);
    };
    vfs.xDlOpen = [](sqlite3_vfs* v, const char* name) { return unixVfs(v)->xDlOpen(unixVfs(v), name); };
    vfs.xDlError = [](sqlite3_vfs* v, int size, char* out) { unixVfs(v)->xDlError(unixVfs(v), size, out); };
    vfs.xDlSym = [](sqlite3_vfs* v, void* handle, const char* symbol) {
        return unixVfs(v)->xDlSym(unixVfs(v), handle, symbol);
    };
    vfs.xDlClose = [](sqlite3_vfs* v, void* handle) { unixVfs(v)->xDlClose(unixVfs(v), handle); };
    vfs.xRandomness = [](sqlite3_vfs* v, int size, char* out) {
        return unixVfs(v)->xRandomness(unixVfs(v), size, out);
    };
    vfs.xSleep = [](sqlite3_vfs* v, int microseconds) { return unixVfs(v)->xSleep(unixVfs(v), microseconds); };
    vfs.xCurrentTime = [](sqlite3_vfs* v, double* now) { return unixVfs(v)->xCurrentTime(unixVfs(v), now); };
    vfs.xGetLastError = [](sqlite3_vfs* v, int size, char* out) {
        return unixVfs(v)->xGetLastError(unixVfs(v), size, out);
    };
    vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* now) {
        return unixVfs(v)->xCurrentTimeInt64(unixVfs(v), now);
    };
    // The Unix VFS's system calls stay its own.
    vfs.xSetSystemCall = nullptr;
    vfs.xGetSystemCall = nullptr;
    vfs.xNextSystemCall = nullptr;
    return vfs;
}

}  // namespace

const char* smbLockingVfs()
{
    // SQLite keeps a pointer to the VFS for as long as the process runs.
    static sqlite3_vfs vfs = makeVfs();
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    if (!registered)
        throw core::EOleException("The locking for files on network shares could not be set up");
    return vfs.zName;
}

}  // namespace store::sqlite
