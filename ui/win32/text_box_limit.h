// How much of a first message the text box takes whole: everything the
// store reads, except where the rich edit control is known to lay a long
// paragraph out in time that grows with the square of its length.
#pragma once

#include <windows.h>

#include <cstddef>

namespace ui::win32 {

// The longest text the box is given, on a system whose ntdll.dll is
// `ntdll`: under wine, whose ntdll exports wine_get_version, a cut; on
// Windows, no limit of the box's own.
std::size_t longestTextShown(HMODULE ntdll);

}  // namespace ui::win32
