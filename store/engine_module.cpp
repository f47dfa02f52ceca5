/*
 * Opens an engine that lives in a shared library and makes it look like an ordinary Engine.
 * openModuleEngine picks the library file, fetches its factory and wraps the engine it hands out
 * in a proxy; tables opened through that proxy are wrapped likewise. Each proxy owns its module
 * object, and a call that can fail returns its error as data, which raiseIfFailed throws here
 * before the result is used.
 */
#include "store/engine_module.h"

#include "core/exceptions.h"
#include "store/module_library.h"

#include <filesystem>
#include <vector>

namespace store {

namespace {

// Raises on the program's side an error that crossed a module's edge, as
// the kind of error it was raised as.
void raiseIfFailed(const std::optional<ModuleError>& error)
{
    if (!error)
        return;
    switch (error->kind) {
    case ModuleError::Kind::Engine:
        throw core::EOleException(error->message, error->code);
    case ModuleError::Kind::Component:
        throw core::EDatabaseError(error->message);
    // Leaves the switch for the throw below it, as would a kind outside the three listed, so an
    // error is never dropped.
    case ModuleError::Kind::Other:
        break;
    }
    throw core::Exception(error->message);
}

// The program's side of a module's table and engine: the engine interface
// the rest of the store knows.
class ModuleTableProxy final : public EngineTable {
public:
    explicit ModuleTableProxy(std::unique_ptr<ModuleTable> table) : m_table(std::move(table)) {}

    const std::vector<std::string>& columns() const override { return m_table->columns(); }
    std::optional<Record> first() override
    {
        std::optional<Record> row;
        raiseIfFailed(m_table->first(row));
        return row;
    }
    std::optional<Record> reread(const Record& current) override
    {
        std::optional<Record> row;
        raiseIfFailed(m_table->reread(current, row));
        return row;
    }
    Record insert(PendingInsert& pending) override
    {
        Record written;
        raiseIfFailed(m_table->insert(pending, written));
        return written;
    }

private:
    std::unique_ptr<ModuleTable> m_table;
};

class ModuleEngineProxy final : public Engine {
public:
    explicit ModuleEngineProxy(std::unique_ptr<ModuleEngine> engine) : m_engine(std::move(engine)) {}

    std::unique_ptr<EngineTable> openTable(const std::string& name) override
    {
        std::unique_ptr<ModuleTable> table;
        // Throws before the wrapping, so a failed open never yields a proxy around a null table.
        raiseIfFailed(m_engine->openTable(name, table));
        return std::make_unique<ModuleTableProxy>(std::move(table));
    }

private:
    std::unique_ptr<ModuleEngine> m_engine;
};

}  // namespace

void providerNotFound(const std::string& reason)
{
    const std::string message = "Provider cannot be found. It may not be properly installed.";
    throw core::EOleException(reason.empty() ? message : message + "\n" + reason);
}

std::unique_ptr<Engine> openModuleEngine(const std::string& module, const ConnectionSettings& settings)
{
    const std::vector<std::filesystem::path> paths = moduleCandidates(module);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The last place is tried even when nothing is there, for the
        // loader's reason.
        std::error_code error;
        // With two candidates and the first missing, i = 0 is skipped and i = 1 is loaded
        // unchecked. A file that exists but does not load ends the search: the catch below throws,
        // and later places are not tried.
        if (i + 1 < paths.size() && !std::filesystem::exists(paths[i], error))
            continue;
        EngineFactory* factory = nullptr;
        try {
            // The library object is gone before the factory is called; the pointer stays valid
            // only because ModuleLibrary never unloads the code.
            ModuleLibrary library(paths[i]);
            factory = reinterpret_cast<EngineFactory*>(library.symbol(kEngineFactory));
        } catch (const LoaderError& error) {
            providerNotFound(error.what());
        }
        std::unique_ptr<ModuleEngine> engine;
        raiseIfFailed(factory(kEngineInterface, settings, engine));
        return std::make_unique<ModuleEngineProxy>(std::move(engine));
    }
    providerNotFound("no place to look for " + module);
}

}  // namespace store
