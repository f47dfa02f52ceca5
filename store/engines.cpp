#include "store/engines.h"

#include "core/names.h"
#include "store/engine_module.h"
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
    // libpq, and the TLS, Kerberos and LDAP libraries under it, are loaded
    // only by a program that talks to a server.
    if (core::sameName(settings.provider, kPostgresProvider))
        return openModuleEngine("multiplayer_postgres", settings);
    providerNotFound();
}

}  // namespace store
