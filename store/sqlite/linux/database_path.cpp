// Where the database file lies on Linux: a UNC path is found through the
// mount table, and the mount that holds the file must pass its locks on to
// the file server (see unc_path.h).
#include "store/sqlite/database_path.h"

#include "store/sqlite/linux/mount_table.h"
#include "store/sqlite/linux/unc_path.h"

#include <chrono>
#include <filesystem>

namespace store::sqlite {

namespace {

using namespace std::chrono_literals;

// How long start-up may wait for the name of a share's server to resolve,
// when no mount names the server as the Data Source does.
constexpr auto kResolveBound = 2s;

}  // namespace

std::string localDatabasePath(const std::string& dataSource)
{
    if (isUncPath(dataSource)) {
        SystemHostResolver resolver(kResolveBound);
        return resolveUncPath(dataSource, thisMachinesMountTable(), resolver);
    }
    // Links are followed, as the file system will when the file is opened; a
    // file that is missing is the engine's error to report.
    std::error_code failed;
    std::filesystem::path where = std::filesystem::weakly_canonical(std::filesystem::absolute(dataSource), failed);
    if (failed)
        where = std::filesystem::absolute(dataSource, failed);
    checkLocksReachServer(where.string(), thisMachinesMountTable());
    return dataSource;
}

}  // namespace store::sqlite
