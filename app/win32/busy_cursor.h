// The busy cursor over the program's windows while a click waits longer
// than a moment for a database server or another copy's lock. The one
// thread stays blocked in that wait, so the cursor is set at once rather
// than when the window next asks for it (WM_SETCURSOR); until the wait is
// over, the window answers that it wants the busy cursor.
#pragma once

#include "core/wait_indicator.h"

#include <windows.h>

#include <vector>

namespace app::win32 {

class BusyCursor final : public core::WaitIndicator {
public:
    BusyCursor() = default;
    ~BusyCursor() override;
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void waitNoticed() override;
    void waitOver() override;

private:
    bool m_shown = false;
    HCURSOR m_previous = nullptr;
    std::vector<HWND> m_marked;  // the windows that answer with the busy cursor
};

}  // namespace app::win32
