// Chooses and opens the engine behind a provider name.
#pragma once

#include "store/engine.h"

#include <memory>
#include <string>

namespace store {

// The provider names the program knows.
inline constexpr const char* kJetProvider = "Microsoft.Jet.OLEDB.4.0";
inline constexpr const char* kPostgresProvider = "PostgreSQL";

// Readies every engine's library for the main thread; call once at start-up.
void initializeEngines();

std::unique_ptr<Engine> openEngine(const ConnectionSettings& settings);

}  // namespace store
