#include "app/win32/busy_cursor.h"

#include "ui/win32/win32_window.h"

namespace app::win32 {

namespace {

BOOL CALLBACK collect(HWND window, LPARAM windows)
{
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

}  // namespace

BusyCursor::~BusyCursor()
{
    waitOver();
}

void BusyCursor::waitNoticed()
{
    if (m_shown)
        return;
    m_shown = true;
    EnumThreadWindows(GetCurrentThreadId(), &collect, reinterpret_cast<LPARAM>(&m_marked));
    for (HWND window : m_marked)
        SetPropW(window, ui::win32::kBusyCursorProperty, reinterpret_cast<HANDLE>(1));
    m_previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
}

void BusyCursor::waitOver()
{
    if (!m_shown)
        return;
    m_shown = false;
    for (HWND window : m_marked)
        RemovePropW(window, ui::win32::kBusyCursorProperty);
    m_marked.clear();
    SetCursor(m_previous);
}

}  // namespace app::win32
