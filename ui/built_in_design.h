// The window's design as the build filled it in for one database
// (ui/form1.design.in). Each program has its own: the build generates the
// definition beside the program (cmake/MultiplayerProgram.cmake), so this is
// only linked into executables that make their window from it.
#pragma once

#include <string_view>

namespace ui {

std::string_view builtInDesign();

}  // namespace ui
