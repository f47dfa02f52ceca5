/*
 * Finds and loads a module with the dynamic loader, turning its failures into LoaderError.
 */
#include "store/module_library.h"

#include <dlfcn.h>

namespace store {

std::vector<std::filesystem::path> moduleCandidates(const std::string& module)
{
    const std::string file = "lib" + module + ".so";
    std::error_code error;
    // The link names the running executable, so the candidates do not depend on the working
    // directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = program.parent_path();
    return {folder / file, (folder / MULTIPLAYER_MODULE_DIR / file).lexically_normal()};
}

// RTLD_NODELETE keeps the library when the handle is let go of.
ModuleLibrary::ModuleLibrary(const std::filesystem::path& path)
    : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
{
    // Throwing here means the destructor does not run, so dlclose never gets a null handle.
    if (m_handle == nullptr)
        throw LoaderError(dlerror());
}

ModuleLibrary::~ModuleLibrary()
{
    dlclose(m_handle);
}

void* ModuleLibrary::symbol(const char* name) const
{
    void* symbol = dlsym(m_handle, name);
    if (symbol == nullptr)
        throw LoaderError(dlerror());
    return symbol;
}

}  // namespace store
