// The server engine, built as a module that alone links libpq: one table on
// a PostgreSQL server that every machine reaches.
#include "core/exceptions.h"
#include "store/engine_module.h"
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

extern "C" __attribute__((visibility("default"))) store::Engine* multiplayer_open_engine(
    int interface, const store::ConnectionSettings& settings)
{
    static_assert(std::is_same_v<decltype(multiplayer_open_engine), store::EngineFactory>);
    if (interface != store::kEngineInterface)
        throw core::EOleException("The PostgreSQL module was built for another version of the program");
    return std::make_unique<store::postgres::PostgresEngine>(settings).release();
}
