// The application object's platform side on Windows: COM and OLE for the
// main thread, the message loop with the system's dialog navigation, the
// message boxes, the busy cursor, the show command the process was started
// with, and the application's own window when the main window has no
// taskbar button.
#include "app/application.h"
#include "app/error_text.h"
#include "app/native_application.h"
#include "app/win32/busy_cursor.h"
#include "ui/win32/utf16.h"
#include "ui/win32/win32_window.h"

#include <objbase.h>
#include <ole2.h>
#include <windows.h>

#include <optional>

namespace app {

namespace {

// OLE for the main thread, in a single-threaded COM apartment, from the
// making of the application object (the rich edit control uses OLE for drag
// and drop and the clipboard); then COM once more for the main thread by the
// start-up hook, in the same apartment, for the database objects. Each is
// undone in the reverse order when the application ends.
class ComApartment {
public:
    ComApartment() : m_joined(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment()
    {
        if (m_joined)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool m_joined;
};

class OleSession {
public:
    OleSession() : m_joined(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleSession()
    {
        if (m_joined)
            OleUninitialize();
    }
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

private:
    bool m_joined;
};

// The icon MAINICON of the executable at one of the system's icon sizes; a
// shared icon, which the system frees.
HICON mainIcon(int widthMetric, int heightMetric)
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                         GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), LR_SHARED));
}

void setIcon(HWND window)
{
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(mainIcon(SM_CXICON, SM_CYICON)));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(mainIcon(SM_CXSMICON, SM_CYSMICON)));
}

// The application's window: it stands in the taskbar, titled with the
// application's title, and owns the main window, which then has no taskbar
// button of its own. It takes no room on the screen.
class ApplicationWindow {
public:
    ApplicationWindow(const std::string& title, HWND mainWindow)
        : m_class(L"TApplication", &DefWindowProcW), m_mainWindow(mainWindow)
    {
        m_window.reset(CreateWindowExW(0, m_class.name().c_str(), ui::win32::toUtf16(title).c_str(),
                                       WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0,
                                       0, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
        if (!m_window)
            return;  // the main window keeps a button of its own
        setIcon(m_window.get());
        ShowWindow(m_window.get(), SW_SHOWNOACTIVATE);
        SetWindowLongPtrW(m_mainWindow, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(m_window.get()));
    }
    ~ApplicationWindow()
    {
        // An owner takes the windows it owns down with it.
        if (m_window)
            SetWindowLongPtrW(m_mainWindow, GWLP_HWNDPARENT, 0);
    }
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

private:
    ui::win32::WindowClass m_class;
    ui::win32::WindowHandle m_window;
    HWND m_mainWindow;
};

ShowRequest startupShowRequest()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    GetStartupInfoW(&startup);
    if ((startup.dwFlags & STARTF_USESHOWWINDOW) == 0)
        return ShowRequest::Normal;
    switch (startup.wShowWindow) {
    case SW_SHOWMAXIMIZED:
        return ShowRequest::Maximized;
    case SW_SHOWMINNOACTIVE:
        return ShowRequest::Minimized;
    default:
        return ShowRequest::Normal;
    }
}

int showCommand(ShowRequest show)
{
    switch (show) {
    case ShowRequest::Maximized:
        return SW_SHOWMAXIMIZED;
    case ShowRequest::Minimized:
        return SW_SHOWMINNOACTIVE;
    case ShowRequest::Normal:
        break;
    }
    return SW_SHOWNORMAL;
}

// Whether the window is shown as `show` asks: visible, maximised or
// minimised as asked, and the active window when shown as designed.
bool shownAs(HWND window, ShowRequest show)
{
    if (!IsWindowVisible(window) || (IsZoomed(window) != FALSE) != (show == ShowRequest::Maximized) ||
        (IsIconic(window) != FALSE) != (show == ShowRequest::Minimized))
        return false;
    return show != ShowRequest::Normal || GetActiveWindow() == window;
}

void showMessageBox(HWND owner, const std::string& title, const std::string& text, UINT style)
{
    MessageBoxW(owner, ui::win32::toUtf16(boundedMessage(text)).c_str(), ui::win32::toUtf16(title).c_str(),
                MB_OK | MB_ICONERROR | style);
}

class Win32Application final : public NativeApplication {
public:
    Win32Application() : m_show(startupShowRequest()) {}

    void initialize() override { m_com.emplace(); }

    std::string executablePath() const override
    {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length < path.size()) {
                path.resize(length);
                return ui::win32::toUtf8(path);
            }
            path.resize(path.size() * 2);
        }
    }

    ShowRequest showRequest() const override { return m_show; }
    core::WaitIndicator& busyCursor() override { return m_busy; }

    void run(ui::TForm& mainForm, ShowRequest show, bool ownTaskbarButton) override
    {
        HWND window = ui::win32::windowOf(mainForm);
        std::unique_ptr<ApplicationWindow> applicationWindow;
        if (ownTaskbarButton)
            SetWindowLongPtrW(window, GWL_EXSTYLE, GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_APPWINDOW);
        else
            applicationWindow = std::make_unique<ApplicationWindow>(titleFromExecutable(executablePath()), window);
        setIcon(window);
        // Windows may put the start-up information's show command (hidden,
        // minimised, not activated, ...) in place of the first one a program
        // gives its main window; it does so once. The window then is not as
        // chosen, and is shown so once more.
        ShowWindow(window, showCommand(show));
        if (!shownAs(window, show))
            ShowWindow(window, showCommand(show));
        UpdateWindow(window);

        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // Tab, Shift+Tab, Enter and the arrow keys as in any dialog.
            if (IsDialogMessageW(window, &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    void showErrorBox(const std::string& title, const std::string& text, ui::TForm* mainForm) override
    {
        // A click reaches the window before the system has made it the
        // active one; the box then still belongs to the program's window.
        HWND owner = GetActiveWindow();
        if (owner == nullptr && mainForm != nullptr && IsWindowVisible(ui::win32::windowOf(*mainForm)))
            owner = ui::win32::windowOf(*mainForm);
        showMessageBox(owner, title, text, 0);
    }

    void showStartupErrorBox(const std::string& title, const std::string& text) override
    {
        showMessageBox(nullptr, title, text, MB_TASKMODAL);
    }

private:
    OleSession m_ole;
    std::optional<ComApartment> m_com;  // after OLE, undone before it
    win32::BusyCursor m_busy;
    ShowRequest m_show;
};

}  // namespace

std::unique_ptr<NativeApplication> makeNativeApplication(int&, char**, core::ExceptionHandler&)
{
    // Every message handler runs inside the window's guard (ui/win32), so
    // the application needs none of its own.
    return std::make_unique<Win32Application>();
}

std::string lowerCase(std::string_view utf8)
{
    std::wstring text = ui::win32::toUtf16(utf8);
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return ui::win32::toUtf8(text);
}

}  // namespace app
