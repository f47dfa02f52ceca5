#include "tests/e2e/pointer_look.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <stdexcept>

namespace e2e {

void PointerLook::Close::operator()(_XDisplay* display) const
{
    XCloseDisplay(display);
}

PointerLook::PointerLook() : m_display(XOpenDisplay(nullptr))
{
    int event = 0, error = 0;
    if (m_display == nullptr || !XFixesQueryExtension(m_display.get(), &event, &error))
        throw std::runtime_error("the X server has no XFixes extension, or cannot be reached");
}

std::string PointerLook::now()
{
    XFixesCursorImage* image = XFixesGetCursorImage(m_display.get());
    if (image == nullptr)
        return {};
    std::string look = std::to_string(image->width) + "x" + std::to_string(image->height) + "@" +
                       std::to_string(image->xhot) + "," + std::to_string(image->yhot) + ":";
    for (int i = 0; i < image->width * image->height; ++i)
        look += std::to_string(image->pixels[i] & 0xffffffffUL) + ",";
    XFree(image);
    return look;
}

}  // namespace e2e
