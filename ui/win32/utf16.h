// Text between the program's UTF-8 and the system's UTF-16. Bytes that are
// not UTF-8 (text another copy wrote) become U+FFFD, as on Linux.
#pragma once

#include <string>
#include <string_view>

namespace ui::win32 {

std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

}  // namespace ui::win32
