// Chooses and opens the engine behind a provider name.
#pragma once

#include "core/wait_indicator.h"
#include "store/engine.h"

#include <memory>
#include <string>

namespace store {

struct ConnectionSettings {
    std::string provider;
    std::string dataSource;
    int connectionTimeoutSeconds = 15;     // how long to wait to reach the database
    int commandTimeoutSeconds = 30;        // how long one operation may wait for another copy's lock
                                           // or a server's answer
    core::WaitIndicator* waits = nullptr;  // told when a wait goes on long enough to be seen
};

// The provider names the program knows.
inline constexpr const char* kJetProvider = "Microsoft.Jet.OLEDB.4.0";
inline constexpr const char* kPostgresProvider = "PostgreSQL";

// Readies every engine's library for the main thread; call once at start-up.
void initializeEngines();

std::unique_ptr<Engine> openEngine(const ConnectionSettings& settings);

}  // namespace store
