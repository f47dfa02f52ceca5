// The server engine, built as a module that alone links libpq: one table on
// a PostgreSQL server that every machine reaches.
#include "store/engine_module.h"
#include "store/module_side.h"
#include "store/postgres/postgres_session.h"
#include "store/postgres/postgres_table.h"

#include <memory>
#include <type_traits>

namespace store::postgres {

namespace {

class PostgresEngine final : public Engine {
public:
    explicit PostgresEngine(const ConnectionSettings& settings) : m_session(settings) {}

    std::unique_ptr<EngineTable> openTable(const std::string& name) override
    {
        return std::make_unique<PostgresTable>(m_session, name);
    }

private:
    Session m_session;
};

}  // namespace

}  // namespace store::postgres

// MULTIPLAYER_MODULE_EXPORT is how this system's linker is told to export it.
extern "C" MULTIPLAYER_MODULE_EXPORT std::optional<store::ModuleError> multiplayer_open_engine(
    int interface, const store::ConnectionSettings& settings, std::unique_ptr<store::ModuleEngine>& engine) noexcept
{
    static_assert(std::is_same_v<decltype(multiplayer_open_engine), store::EngineFactory>);
    return store::module_side::openEngine(interface, engine,
                                          [&] { return std::make_unique<store::postgres::PostgresEngine>(settings); });
}
