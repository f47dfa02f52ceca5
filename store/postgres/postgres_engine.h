// The server engine: one table on a PostgreSQL server that every machine
// reaches, through libpq.
#pragma once

#include "store/engine.h"
#include "store/engines.h"

#include <memory>

namespace store::postgres {

std::unique_ptr<Engine> open(const ConnectionSettings& settings);

}  // namespace store::postgres
