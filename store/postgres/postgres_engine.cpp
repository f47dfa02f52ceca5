#include "store/postgres/postgres_engine.h"

#include "store/postgres/postgres_session.h"
#include "store/postgres/postgres_table.h"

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

std::unique_ptr<Engine> open(const ConnectionSettings& settings)
{
    return std::make_unique<PostgresEngine>(settings);
}

}  // namespace store::postgres
