#include "store/engines.h"

#include "core/component.h"
#include "core/exceptions.h"
#include "store/postgres/postgres_engine.h"
#include "store/sqlite/sqlite_engine.h"

namespace store {

void initializeEngines()
{
    sqlite::initialize();
}

std::unique_ptr<Engine> openEngine(const ConnectionSettings& settings)
{
    if (core::sameName(settings.provider, kJetProvider))
        return sqlite::open(settings);
    if (core::sameName(settings.provider, kPostgresProvider))
        return postgres::open(settings);
    throw core::EOleException("Provider cannot be found. It may not be properly installed.");
}

}  // namespace store
