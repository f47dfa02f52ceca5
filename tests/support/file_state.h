// Everything in a folder as it lies on disk, names, bytes and modification
// times, to show that a failed open or add left the files alone.
#pragma once

#include <ctime>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace testing_support {

struct FileState {
    std::string bytes;
    std::timespec mtime{};

    bool operator==(const FileState& other) const
    {
        return bytes == other.bytes && mtime.tv_sec == other.mtime.tv_sec && mtime.tv_nsec == other.mtime.tv_nsec;
    }
};

using FolderState = std::map<std::string, FileState>;  // by file name

// The files directly in `folder` (none when it does not exist).
FolderState folderState(const std::string& folder);

// One file's state; nothing when it does not exist.
std::optional<FileState> fileState(const std::string& path);

void PrintTo(const FileState& state, std::ostream* out);

}  // namespace testing_support
