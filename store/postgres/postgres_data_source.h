// The Data Source of a PostgreSQL connection: a libpq URI
// (postgresql://host[:port]/dbname) or "key=value" connection string, checked
// and completed with the bounds the connection's settings ask for.
#pragma once

#include "store/engine.h"

#include <string>
#include <vector>

namespace store::postgres {

// Keywords and values for PQconnectdbParams, in the order libpq reads them.
struct ConnectParameters {
    std::vector<std::string> keywords;
    std::vector<std::string> values;
};

// Refuses a Data Source that is empty, that libpq cannot read, or that carries
// a password: user names and passwords come from libpq's own sources (a
// password file, a service file, peer or certificate authentication), never
// from the program's design. No error repeats a secret.
ConnectParameters connectParameters(const ConnectionSettings& settings);

}  // namespace store::postgres
