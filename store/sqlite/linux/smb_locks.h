// SQLite's file locks for a database on an SMB share, taken over the kernel's
// CIFS client the way SQLite's Windows build takes them: the same bytes, the
// same kinds of lock, in the same order. An SMB server grants no lock over a
// range that the same opener has already locked, so SQLite's Unix locking,
// which turns its read lock on the shared range into a write lock in place,
// never gets the lock it needs to write there; the Windows order lets the
// read lock go first, guarded by the pending byte, and so works both on the
// share and beside Windows copies, whose locks the server then weighs against
// these.
#pragma once

namespace store::sqlite {

// The name of the VFS that locks so, over SQLite's own Unix VFS for
// everything else; registered on the first call, and never the default.
const char* smbLockingVfs();

}  // namespace store::sqlite
