// Engine modules on Windows. The Windows build has no PostgreSQL module yet:
// a program built for a server says so when it starts, as a provider that
// is not installed, naming the file it lacks.
#include "store/engine_module.h"

#include "core/exceptions.h"

namespace store {

std::unique_ptr<Engine> openModuleEngine(const std::string& module, const ConnectionSettings&)
{
    throw core::EOleException("Provider cannot be found. It may not be properly installed.\n" + module +
                              ".dll: this build of the program for Windows has no engine module; it opens "
                              "SQLite files only.");
}

}  // namespace store
