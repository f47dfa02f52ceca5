// The text the window shows for a field: the value as it is, or, for a value
// too long to be read whole or longer than the box shows (`longest` bytes),
// its start and a last line saying that the rest is not shown and how long
// the whole is.
#pragma once

#include "store/dataset.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace ui {

std::string shownText(const store::TField& field, std::size_t longest = std::numeric_limits<std::size_t>::max());
// The same for a value `whole` bytes long whose start, or all, is `text`.
std::string shownText(std::string text, std::uint64_t whole, std::size_t longest);

}  // namespace ui
