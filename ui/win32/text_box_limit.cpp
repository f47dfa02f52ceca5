#include "ui/win32/text_box_limit.h"

#include <limits>

namespace ui::win32 {

// wine's rich edit control lays a paragraph out in time that grows with the
// square of its length (measured under wine 8: 4,096 bytes in under a
// second, 16,384 in over ten, a 16 MiB message not in ten minutes), and the
// window stays shut all that while: so that one message cannot keep every
// copy from opening, the box shows the first 4,096 bytes of a longer one
// and says how long it is. Windows' own control (Msftedit.dll) was not
// measured so; there the box takes the message whole, as on Linux.
std::size_t longestTextShown(HMODULE ntdll)
{
    constexpr std::size_t kUnderWine = 4096;
    if (ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr)
        return kUnderWine;
    return std::numeric_limits<std::size_t>::max();
}

}  // namespace ui::win32
