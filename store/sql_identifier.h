// Names in SQL text: both engines quote identifiers the standard way.
#pragma once

#include <string>

namespace store {

// A name quoted as an SQL identifier, whatever it holds: the text between
// double quotes, each double quote in it doubled.
std::string quoteIdentifier(const std::string& name);

}  // namespace store
