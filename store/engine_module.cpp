#include "store/engine_module.h"

#include "core/exceptions.h"
#include "store/module_library.h"

#include <filesystem>
#include <vector>

namespace store {

namespace {

constexpr const char* kNotInstalled = "Provider cannot be found. It may not be properly installed.";

[[noreturn]] void notInstalled(const std::string& reason)
{
    throw core::EOleException(std::string(kNotInstalled) + "\n" + reason);
}

}  // namespace

std::unique_ptr<Engine> openModuleEngine(const std::string& module, const ConnectionSettings& settings)
{
    const std::vector<std::filesystem::path> paths = moduleCandidates(module);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The last place is tried even when nothing is there, for the
        // loader's reason.
        std::error_code error;
        if (i + 1 < paths.size() && !std::filesystem::exists(paths[i], error))
            continue;
        EngineFactory* factory = nullptr;
        try {
            ModuleLibrary library(paths[i]);
            factory = reinterpret_cast<EngineFactory*>(library.symbol(kEngineFactory));
        } catch (const ModuleError& error) {
            notInstalled(error.what());
        }
        return std::unique_ptr<Engine>(factory(kEngineInterface, settings));
    }
    notInstalled("no place to look for " + module);
}

}  // namespace store
