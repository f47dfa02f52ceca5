// The text the window shows for a field: the value as it is, or, for a value
// too long to be read whole, its start and a last line saying that the rest
// is not shown and how long the whole is.
#pragma once

#include "store/dataset.h"

#include <string>

namespace ui {

std::string shownText(const store::TField& field);

}  // namespace ui
