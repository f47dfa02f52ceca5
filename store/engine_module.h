// Engines whose client library is heavy are modules: shared libraries loaded
// the first time a connection asks for them, as Qt loads its SQL drivers, so
// that a program that never uses one never loads its library.
//
// No exception crosses a module's edge: a module may unwind with an unwinder
// of its own (a 32-bit Windows DLL links its own copy of the compiler's
// runtime, which cannot carry an exception into the program), so errors
// cross as data and the program raises them again on its side. A module
// exports one function, kEngineFactory, of type EngineFactory, which hands
// out a ModuleEngine; module_side.h makes one from an ordinary Engine.
#pragma once

#include "store/engine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace store {

// Changes whenever engine.h, ConnectionSettings or the module interface
// below change shape: a module built for another version refuses to open
// rather than misread them.
inline constexpr int kEngineInterface = 6;

// An error raised inside a module, as it crosses to the program: what kind
// it was, and what the program's own error of that kind carries.
struct ModuleError {
    enum class Kind { Engine, Component, Other } kind = Kind::Other;
    std::string message;
    std::string code;  // the engine's own code (core::EOleException::code)
};

// The module's side of a table: EngineTable's calls, each saying whether it
// failed instead of raising.
class ModuleTable {
public:
    virtual ~ModuleTable() = default;
    virtual const std::vector<std::string>& columns() const noexcept = 0;
    virtual std::optional<ModuleError> first(std::optional<Record>& row) noexcept = 0;
    virtual std::optional<ModuleError> reread(const Record& current, std::optional<Record>& row) noexcept = 0;
    virtual std::optional<ModuleError> insert(PendingInsert& pending, Record& written) noexcept = 0;
};

// The module's side of an engine.
class ModuleEngine {
public:
    virtual ~ModuleEngine() = default;
    virtual std::optional<ModuleError> openTable(const std::string& name,
                                                 std::unique_ptr<ModuleTable>& table) noexcept = 0;
};

// Opens an engine: `engine` is set, or the error returned; `interface` is
// the kEngineInterface the program was built with.
using EngineFactory = std::optional<ModuleError>(int interface, const ConnectionSettings& settings,
                                                 std::unique_ptr<ModuleEngine>& engine) noexcept;
inline constexpr const char* kEngineFactory = "multiplayer_open_engine";

// Opens the engine in the module of that name (e.g. "multiplayer_postgres").
// A module that cannot be found or loaded is reported as a provider that is
// not installed, with the loader's own reason.
std::unique_ptr<Engine> openModuleEngine(const std::string& module, const ConnectionSettings& settings);

// Raises the error of a provider that cannot be opened: one the program does
// not know, or one whose module cannot be loaded (with the loader's reason).
[[noreturn]] void providerNotFound(const std::string& reason = {});

}  // namespace store
