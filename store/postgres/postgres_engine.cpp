#include "store/postgres/postgres_engine.h"

#include "core/exceptions.h"

namespace store::postgres {

std::unique_ptr<Engine> open(const ConnectionSettings&)
{
    throw core::EOleException("Provider cannot be found. It may not be properly installed.");
}

}  // namespace store::postgres
