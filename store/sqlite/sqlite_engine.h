// The embedded engine: an ordinary SQLite database file that many copies of
// the program, on one machine or several through a network share, use at
// once.
#pragma once

#include "store/engine.h"

#include <memory>

namespace store::sqlite {

std::unique_ptr<Engine> open(const ConnectionSettings& settings);

void initialize();

}  // namespace store::sqlite
