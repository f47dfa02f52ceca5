// Engines whose client library is heavy are modules: shared libraries loaded
// the first time a connection asks for them, as Qt loads its SQL drivers, so
// that a program that never uses one never loads its library.
//
// A module exports one function, kEngineFactory, of type EngineFactory. It
// is found beside the program, else where `cmake --install` puts it (a
// folder "multiplayer" in the library folder next to the program's).
#pragma once

#include "store/engine.h"

#include <memory>
#include <string>

namespace store {

// Changes whenever engine.h or ConnectionSettings change shape: a module
// built for another version refuses to open rather than misread them.
inline constexpr int kEngineInterface = 4;

// Opens an engine, or raises the engine's error; `interface` is the
// kEngineInterface the program was built with.
using EngineFactory = Engine*(int interface, const ConnectionSettings& settings);
inline constexpr const char* kEngineFactory = "multiplayer_open_engine";

// Opens the engine in the module of that name (e.g. "multiplayer_postgres").
// A module that cannot be found or loaded is reported as a provider that is
// not installed, with the loader's own reason.
std::unique_ptr<Engine> openModuleEngine(const std::string& module, const ConnectionSettings& settings);

// Raises the error of a provider that cannot be opened: one the program does
// not know, or one whose module cannot be loaded (with the loader's reason).
[[noreturn]] void providerNotFound(const std::string& reason = {});

}  // namespace store
