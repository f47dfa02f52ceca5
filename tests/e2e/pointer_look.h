// What the pointer looks like, read over an X connection of the test's own
// (XFixes): its image and hot spot, whatever window it is over, so that a
// test can tell the busy cursor from the usual one.
#pragma once

#include <memory>
#include <string>

struct _XDisplay;

namespace e2e {

class PointerLook {
public:
    PointerLook();  // on $DISPLAY; raises std::runtime_error without XFixes

    // The pointer's image now, as text that compares equal for equal images.
    std::string now();

private:
    struct Close {
        void operator()(_XDisplay* display) const;
    };
    std::unique_ptr<_XDisplay, Close> m_display;
};

}  // namespace e2e
