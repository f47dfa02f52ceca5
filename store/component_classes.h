// The store's component classes, by the class names a design uses.
#pragma once

#include "core/component.h"

namespace store {

// TADOConnection and TADOTable.
const core::ComponentClasses& componentClasses();

}  // namespace store
