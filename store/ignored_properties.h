// Design properties that the store reads and deliberately ignores. A design
// may set them, and a value they cannot take is still an error, but here
// they change nothing: the list, each with why, is in ignored_properties.cpp.
#pragma once

#include "core/design.h"

#include <string_view>

namespace store {

// Reads a design value of a property of `component` (a class name such as
// "TADOConnection") that the store ignores; false when `name` is no such
// property.
bool readIgnoredProperty(std::string_view component, std::string_view name, const core::DesignValue& value);

}  // namespace store
