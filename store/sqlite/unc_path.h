// Resolves where a database file named by a UNC path (\\server\share\dir\file)
// lies on this machine: through the mount table, at the mount point of the
// CIFS share //server/share. One build then serves every machine that has the
// share mounted, wherever it is mounted.
#pragma once

#include <string>
#include <string_view>

namespace store::sqlite {

bool isUncPath(std::string_view path);

// `mountTable` is text in the form of /proc/self/mounts. Raises
// core::EOleException naming the share when it is not mounted, and naming
// the option when it is mounted with nobrl: the database relies on locks that
// every machine sees, and nobrl keeps them on the machine that takes them.
std::string resolveUncPath(std::string_view uncPath, std::string_view mountTable);

// The same against this machine's mount table.
std::string resolveUncPath(std::string_view uncPath);

// Raises the same nobrl error when the absolute `path` lies on a CIFS mount
// with nobrl: the last-mounted of the longest mount points that hold it.
void checkLocksReachServer(std::string_view path, std::string_view mountTable);

// Where the database a Data Source names lies on this machine: a UNC path
// resolved as above, a plain path as it is, after the same nobrl check.
std::string localDatabasePath(const std::string& dataSource);

}  // namespace store::sqlite
