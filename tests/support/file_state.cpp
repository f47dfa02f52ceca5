/*
 * Takes snapshots of files as bytes plus modification time. folderState() calls fileState() for
 * each entry and keys the results by name, so comparing two snapshots shows files added, removed,
 * rewritten or touched.
 */
#include "tests/support/file_state.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace testing_support {

std::optional<FileState> fileState(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    FileState state;
    state.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    state.mtime = info.st_mtim;
    return state;
}

FolderState folderState(const std::string& folder)
{
    FolderState state;
    std::error_code error;
    // With the error code, a missing folder gives an empty range instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // An entry that vanishes before its stat() is left out.
        if (std::optional<FileState> file = fileState(entry.path().string()))
            state[entry.path().filename().string()] = std::move(*file);
    }
    return state;
}

void PrintTo(const FileState& state, std::ostream* out)
{
    *out << state.bytes.size() << " bytes, modified " << state.mtime.tv_sec << "." << state.mtime.tv_nsec;
}

}  // namespace testing_support
