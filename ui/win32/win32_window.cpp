#include "ui/win32/win32_window.h"

#include "core/exceptions.h"
#include "ui/controls.h"
#include "ui/win32/utf16.h"
#include "ui/win32/win32_controls.h"
#include "ui/win32/win32_font.h"

#include <commctrl.h>

namespace ui::win32 {

namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExtendedStyle = WS_EX_CONTROLPARENT;

HINSTANCE instance()
{
    return GetModuleHandleW(nullptr);
}

// The rich edit control of version 4.1 and later, whose window class
// (RICHEDIT50W) the library registers when it is loaded.
LibraryHandle loadRichEdit()
{
    LibraryHandle library(LoadLibraryW(L"Msftedit.dll"));
    if (!library)
        throw core::Exception("Cannot load the rich edit control (Msftedit.dll), error " +
                              std::to_string(GetLastError()));
    return library;
}

HWND createWindow(const WindowClass& windowClass, void* self)
{
    // The list view's window class.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    HWND window = CreateWindowExW(kExtendedStyle, windowClass.name().c_str(), L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance(), self);
    if (window == nullptr)
        throw core::Exception("Cannot create the window, error " + std::to_string(GetLastError()));
    return window;
}

}  // namespace

HWND windowOf(const TForm& form)
{
    return static_cast<const Win32Window&>(form.nativeWindow()).hwnd();
}

// ---- WindowClass

WindowClass::WindowClass(const std::wstring& name, WNDPROC procedure) : m_name(name)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = m_name.c_str();
    if (RegisterClassExW(&windowClass) != 0)
        m_registered = true;
    else if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS)  // another window of the same name has it
        throw core::Exception("Cannot register the window class, error " + std::to_string(GetLastError()));
}

WindowClass::~WindowClass()
{
    if (m_registered)
        UnregisterClassW(m_name.c_str(), instance());
}

// ---- Win32Window

Win32Window::Win32Window(const std::string& name, core::ExceptionHandler& errors)
    : m_errors(errors),
      m_richEdit(loadRichEdit()),
      m_class(L"T" + toUtf16(name), &Win32Window::procedure),
      m_window(createWindow(m_class, this))
{
}

Win32Window::~Win32Window()
{
    // Destroying the window sends it its last messages, which the window
    // object handles while all of it is still there.
    m_window.reset();
}

LRESULT CALLBACK Win32Window::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr || self->m_window.get() != window)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY)
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // The system's code called this one; an error must stop here.
    LRESULT result = 0;
    self->m_errors.guard([&] { result = self->handle(message, wParam, lParam); });
    return result;
}

LRESULT Win32Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND window = m_window.get();
    switch (message) {
    case WM_COMMAND:
        if (lParam != 0 && GetParent(reinterpret_cast<HWND>(lParam)) == window) {
            if (ChildControl* control = ChildControl::of(reinterpret_cast<HWND>(lParam)))
                control->command(HIWORD(wParam));
        }
        return 0;
    case WM_ACTIVATE:
        // The focus goes back to the control that had it, as in a dialog;
        // the first time, to the first control in tab order.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus != nullptr && IsChild(window, focus))
                m_focus = focus;
        } else if (HIWORD(wParam) == 0 && m_focus != nullptr) {
            SetFocus(m_focus);
            return 0;
        }
        break;
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(colorIndex(m_color)));
        return 1;
    }
    case DM_GETDEFID: {
        // Enter presses the focused button, as in any dialog of the system.
        HWND focus = GetFocus();
        if (focus != nullptr && GetParent(focus) == window &&
            (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0)
            return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
        return 0;
    }
    case WM_CTLCOLORBTN:
        // The corners around a button show the window's colour.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(colorIndex(m_color)));
    case WM_SETCURSOR:
        if (GetPropW(window, kBusyCursorProperty) != nullptr) {
            SetCursor(LoadCursorW(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    case WM_CLOSE:
        // The program's one window: closing it ends the event loop, and the
        // application destroys it on the way out.
        ShowWindow(window, SW_HIDE);
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Win32Window::setCaption(std::string_view utf8)
{
    SetWindowTextW(m_window.get(), toUtf16(utf8).c_str());
}

void Win32Window::setClientSize(int width, int height)
{
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExtendedStyle);
    SetWindowPos(m_window.get(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::setColor(SystemColor color)
{
    m_color = color;
    InvalidateRect(m_window.get(), nullptr, TRUE);
}

void Win32Window::setFont(const TFont&)
{
    // The window draws no text of its own; its controls take the font.
}

int Win32Window::screenDpi() const
{
    ScreenContext screen;
    return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

int Win32Window::textHeight(const TFont& font) const
{
    ScreenContext screen;
    FontHandle made = makeFont(font);
    Selected selected(screen.get(), made.get());
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen.get(), &metrics);
    return metrics.tmHeight;
}

void Win32Window::setTabOrder(const std::vector<native::Control*>& controls)
{
    // The dialog navigation (Tab, Shift+Tab) follows the children's z-order.
    HWND after = HWND_TOP;
    for (native::Control* control : controls) {
        HWND child = dynamic_cast<ChildControl&>(*control).hwnd();
        SetWindowPos(child, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = child;
    }
    if (!controls.empty())
        m_focus = dynamic_cast<ChildControl&>(*controls.front()).hwnd();
}

std::unique_ptr<native::Button> Win32Window::addButton(const std::string&, std::function<void()> onClick)
{
    return std::make_unique<Win32Button>(m_window.get(), nextControlId(), std::move(onClick));
}

std::unique_ptr<native::TextBox> Win32Window::addTextBox(const std::string&)
{
    return std::make_unique<Win32TextBox>(m_window.get(), nextControlId());
}

std::unique_ptr<native::Grid> Win32Window::addGrid(const std::string&)
{
    return std::make_unique<Win32Grid>(m_window.get(), nextControlId());
}

}  // namespace ui::win32

namespace ui::native {

std::unique_ptr<Window> makeWindow(const std::string& name, core::ExceptionHandler& errors)
{
    return std::make_unique<win32::Win32Window>(name, errors);
}

}  // namespace ui::native
