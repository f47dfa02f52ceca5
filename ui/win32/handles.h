// One owning object per Windows handle the window kit makes: windows, GDI
// objects, device contexts and loaded libraries.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace ui::win32 {

struct DestroyWindowHandle {
    void operator()(HWND window) const noexcept { DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, DestroyWindowHandle>;

struct DeleteGdiObject {
    void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteGdiObject>;

struct FreeLibraryHandle {
    void operator()(HMODULE module) const noexcept { FreeLibrary(module); }
};
using LibraryHandle = std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeLibraryHandle>;

// The screen's device context, for measuring.
class ScreenContext {
public:
    ScreenContext() : m_dc(GetDC(nullptr)) {}
    ~ScreenContext() { ReleaseDC(nullptr, m_dc); }
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

    HDC get() const { return m_dc; }

private:
    HDC m_dc;
};

// A GDI object selected into a device context until the end of a scope.
class Selected {
public:
    Selected(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
    ~Selected() { SelectObject(m_dc, m_previous); }
    Selected(const Selected&) = delete;
    Selected& operator=(const Selected&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

}  // namespace ui::win32
