#include "ui/win32/utf16.h"

#include "core/utf8.h"

namespace ui::win32 {

std::wstring toUtf16(std::string_view utf8)
{
    return core::utf16FromUtf8<std::wstring>(utf8);
}

std::string toUtf8(std::wstring_view utf16)
{
    return core::utf8FromUtf16(utf16);
}

}  // namespace ui::win32
