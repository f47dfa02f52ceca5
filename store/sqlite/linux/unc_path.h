// Where the database file a Data Source names lies on this machine, and
// whether the mount that holds it lets the copies on every machine see each
// other's locks. A UNC path (\\server\share\dir\file) is found through the
// mount table, at the mount point of the CIFS share //server/share: one build
// then serves every machine that has the share mounted, wherever it is
// mounted and however that machine names the server.
#pragma once

#include "store/sqlite/linux/host_names.h"

#include <string>
#include <string_view>

namespace store::sqlite {

bool isUncPath(std::string_view path);

// `mountTable` is text in the form of /proc/self/mounts. The share's server
// matches a mount's whatever the letter case, by short or fully qualified
// name, or, when no mount names it so, by an address `resolver` gives for it.
// Of mounts stacked on one point only the last, the one that can be seen,
// counts. Raises core::EOleException naming the share when it is not mounted,
// and naming the mount point and what is wrong (see mount_table.h) when the
// mount that holds the file keeps locks local or caches on its own.
std::string resolveUncPath(std::string_view uncPath, std::string_view mountTable, HostResolver& resolver);

// Raises the same error when the mount holding the absolute `path` keeps file
// locks on this machine or caches on its own.
void checkLocksReachServer(std::string_view path, std::string_view mountTable);

}  // namespace store::sqlite
