// Where errors raised by event handlers go: the application reports them and
// the event loop goes on. Controls run every handler through guard(), so no
// exception ever crosses the toolkit's event loop.
#pragma once

#include <exception>
#include <utility>

namespace core {

class ExceptionHandler {
public:
    virtual ~ExceptionHandler() = default;

    virtual void HandleException(std::exception_ptr error) = 0;

    template <class F>
    void guard(F&& handler)
    {
        try {
            std::forward<F>(handler)();
        } catch (...) {
            HandleException(std::current_exception());
        }
    }
};

}  // namespace core
