// Where the database file lies on Windows: where the Data Source says. A UNC
// path (\\server\share\...) or a drive letter is opened as it stands; the
// system's redirector takes SQLite's byte-range locks to the file server.
#include "store/sqlite/database_path.h"

namespace store::sqlite {

DatabaseFile localDatabaseFile(const std::string& dataSource)
{
    return {dataSource, nullptr};
}

}  // namespace store::sqlite
