// The busy cursor over the program's windows while a click waits longer
// than a moment for a database server or another copy's lock. The one
// thread stays blocked in that wait, so the cursor is handed to the window
// system at once rather than left for the event loop.
#pragma once

#include "core/wait_indicator.h"

namespace app::qt {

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
};

}  // namespace app::qt
