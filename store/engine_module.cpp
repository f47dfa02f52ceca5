#include "store/engine_module.h"

#include "core/exceptions.h"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

namespace store {

namespace {

// Where a module may lie, in the order they are tried: beside the program
// (a build tree), then where it is installed, relative to the program so
// that an installed tree can be moved as a whole.
std::vector<std::filesystem::path> candidates(const std::string& module)
{
    const std::string file = "lib" + module + ".so";
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path folder = program.parent_path();
    return {folder / file, (folder / MULTIPLAYER_MODULE_DIR / file).lexically_normal()};
}

// The module's library, loaded for good: the engines it makes, their tables
// and the errors they raise all run its code, so it is never unloaded, and
// its handle can be let go of at once.
class Library {
public:
    explicit Library(const std::filesystem::path& path)
        : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE))
    {
        if (m_handle == nullptr)
            providerNotFound(dlerror());
    }
    ~Library() { dlclose(m_handle); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    EngineFactory* factory() const
    {
        void* symbol = dlsym(m_handle, kEngineFactory);
        if (symbol == nullptr)
            providerNotFound(dlerror());
        return reinterpret_cast<EngineFactory*>(symbol);
    }

private:
    void* m_handle;
};

}  // namespace

void providerNotFound(const std::string& reason)
{
    const std::string message = "Provider cannot be found. It may not be properly installed.";
    throw core::EOleException(reason.empty() ? message : message + "\n" + reason);
}

std::unique_ptr<Engine> openModuleEngine(const std::string& module, const ConnectionSettings& settings)
{
    const std::vector<std::filesystem::path> paths = candidates(module);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The last place is tried even when nothing is there, for the
        // loader's reason.
        std::error_code error;
        if (i + 1 < paths.size() && !std::filesystem::exists(paths[i], error))
            continue;
        Library library(paths[i]);
        return std::unique_ptr<Engine>(library.factory()(kEngineInterface, settings));
    }
    providerNotFound("no place to look for " + module);
}

}  // namespace store
