// The window over the system's own window classes. The window owns its
// top-level window and the rich edit control's library; each control owns
// its child window (win32_controls.h). The window procedure hands every
// message to the window object, inside the application's guard: no error
// crosses into the system's code that called it.
#pragma once

#include "ui/native.h"
#include "ui/win32/handles.h"

#include <string>

namespace ui {
class TForm;
}

namespace ui::win32 {

// The top-level window behind a form, for the application's own code.
HWND windowOf(const TForm& form);

// Set on the program's top-level windows while the application shows the
// busy cursor: the pointer keeps it over them until the wait is over.
inline constexpr const wchar_t* kBusyCursorProperty = L"multiplayer.BusyCursor";

// The window class, registered while a window uses it.
class WindowClass {
public:
    WindowClass(const std::wstring& name, WNDPROC procedure);
    ~WindowClass();
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;

    const std::wstring& name() const { return m_name; }

private:
    std::wstring m_name;
    bool m_registered = false;
};

class Win32Window final : public native::Window {
public:
    Win32Window(const std::string& name, core::ExceptionHandler& errors);
    ~Win32Window() override;

    HWND hwnd() const { return m_window.get(); }

    void setCaption(std::string_view utf8) override;
    void setClientSize(int width, int height) override;
    void setColor(SystemColor color) override;
    void setFont(const TFont& font) override;
    int screenDpi() const override;
    int textHeight(const TFont& font) const override;
    void setTabOrder(const std::vector<native::Control*>& controls) override;
    std::unique_ptr<native::Button> addButton(const std::string& name, std::function<void()> onClick) override;
    std::unique_ptr<native::TextBox> addTextBox(const std::string& name) override;
    std::unique_ptr<native::Grid> addGrid(const std::string& name) override;

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    int nextControlId() { return m_nextId++; }

    core::ExceptionHandler& m_errors;
    LibraryHandle m_richEdit;  // the rich edit control's window class
    WindowClass m_class;
    WindowHandle m_window;
    SystemColor m_color = SystemColor::BtnFace;
    HWND m_focus = nullptr;  // the control that has the focus while the window is active
    int m_nextId = 100;      // above the ids a dialog gives its OK and Cancel
};

}  // namespace ui::win32
