// A module's shared library, as the system loads one: found beside the
// program, else where `cmake --install` puts it. The system's own calls are
// behind this (store/linux, store/win32).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace store {

// Where the module of that name (e.g. "multiplayer_postgres") may lie, in
// the order they are tried: beside the program (a build tree), then where it
// is installed, relative to the program so that an installed tree can be
// moved as a whole.
std::vector<std::filesystem::path> moduleCandidates(const std::string& module);

// A loaded library. The engines it makes, their tables and the errors they
// raise all run its code, so the library stays in the process when the
// handle is let go of (RTLD_NODELETE on Linux; never freed on Windows).
class ModuleLibrary {
public:
    // Raises the loader's reason when the library cannot be loaded.
    explicit ModuleLibrary(const std::filesystem::path& path);
    ~ModuleLibrary();
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    // The exported function of that name; raises the loader's reason when
    // there is none.
    void* symbol(const char* name) const;

private:
    void* m_handle;
};

// Why loading failed, in the loader's words; raised by ModuleLibrary.
class LoaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace store
