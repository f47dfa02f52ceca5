// What a module compiles in to hand out its engine (engine_module.h): every
// error its engine raises is caught at the module's edge and handed over as
// data.
#pragma once

#include "core/exceptions.h"
#include "store/engine_module.h"

#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

namespace store::module_side {

// Runs `work`; an error it raises comes back as data.
template <class F>
std::optional<ModuleError> caught(F&& work) noexcept
{
    try {
        std::forward<F>(work)();
        return std::nullopt;
    } catch (const core::EOleException& e) {
        return ModuleError{ModuleError::Kind::Engine, e.what(), e.code()};
    } catch (const core::EDatabaseError& e) {
        return ModuleError{ModuleError::Kind::Component, e.what(), {}};
    } catch (const std::exception& e) {
        return ModuleError{ModuleError::Kind::Other, e.what(), {}};
    } catch (...) {
        return ModuleError{ModuleError::Kind::Other, "Unknown error in the database engine", {}};
    }
}

class Table final : public ModuleTable {
public:
    explicit Table(std::unique_ptr<EngineTable> table) : m_table(std::move(table)) {}

    const std::vector<std::string>& columns() const noexcept override { return m_table->columns(); }
    std::optional<ModuleError> first(std::optional<Record>& row) noexcept override
    {
        return caught([&] { row = m_table->first(); });
    }
    std::optional<ModuleError> reread(const Record& current, std::optional<Record>& row) noexcept override
    {
        return caught([&] { row = m_table->reread(current); });
    }
    std::optional<ModuleError> insert(PendingInsert& pending, Record& written) noexcept override
    {
        return caught([&] { written = m_table->insert(pending); });
    }

private:
    std::unique_ptr<EngineTable> m_table;
};

class Engine final : public ModuleEngine {
public:
    explicit Engine(std::unique_ptr<store::Engine> engine) : m_engine(std::move(engine)) {}

    std::optional<ModuleError> openTable(const std::string& name, std::unique_ptr<ModuleTable>& table) noexcept override
    {
        return caught([&] { table = std::make_unique<Table>(m_engine->openTable(name)); });
    }

private:
    std::unique_ptr<store::Engine> m_engine;
};

// The factory's body: the engine `open` makes, for a program of the same
// interface.
template <class Open>
std::optional<ModuleError> openEngine(int interface, std::unique_ptr<ModuleEngine>& engine, Open&& open) noexcept
{
    return caught([&] {
        if (interface != kEngineInterface)
            throw core::EOleException("The database engine's module was built for another version of the program");
        engine = std::make_unique<Engine>(std::forward<Open>(open)());
    });
}

}  // namespace store::module_side
