// Where errors raised by event handlers go: the application reports them and
// the event loop goes on. Controls run every handler through guard(), so no
// exception ever crosses the toolkit's event loop. A long wait inside a
// handler is shown by the handler's waitIndicator() until guard() ends.
#pragma once

#include "core/wait_indicator.h"

#include <exception>
#include <utility>

namespace core {

class ExceptionHandler {
public:
    virtual ~ExceptionHandler() = default;

    // Reports the error; a shown wait is over before the report appears.
    virtual void HandleException(std::exception_ptr error) = 0;

    // Where a long wait inside a handler is shown; nothing when it is not.
    virtual WaitIndicator* waitIndicator() { return nullptr; }

    template <class F>
    void guard(F&& handler)
    {
        try {
            std::forward<F>(handler)();
        } catch (...) {
            HandleException(std::current_exception());
        }
        if (WaitIndicator* waits = waitIndicator())
            waits->waitOver();
    }
};

}  // namespace core
