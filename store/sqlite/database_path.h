// Where the database file a Data Source names lies on this machine, as the
// platform finds shared files: on Linux through the mount table, with the
// mount checked for locks that reach the file server and the locking chosen
// for it (linux/); on Windows a UNC path or drive letter opened as it stands
// (win32/). Raises core::EOleException naming what is wrong.
#pragma once

#include <string>

namespace store::sqlite {

struct DatabaseFile {
    std::string path;
    const char* vfs = nullptr;  // the SQLite VFS that locks it; nullptr: SQLite's default
};

DatabaseFile localDatabaseFile(const std::string& dataSource);

}  // namespace store::sqlite
