// window_probe: what the tests know of the Windows program's windows, read
// through the system's own window API from a process of its own, as any
// other program on the desktop could read them. Runs under wine beside the
// program; prints one line per thing it reads, tab-separated key=value
// pairs after the kind, values escaped (\\, \t, \n, \r), UTF-8.
//
//   window_probe window TITLE    the top-level window titled TITLE, its
//                                children in z-order (the order Tab takes),
//                                the thread's focus and active window
//   window_probe box TITLE       a message box titled TITLE: its parts and owner
//   window_probe fonts TITLE     the font of each window of the program that
//                                shows the window titled TITLE (WM_GETFONT)
//                                and its text height, and which of the
//                                system's icons a picture shows, read inside
//                                its process (window_fonts.dll)
//   window_probe clipboard       who holds the clipboard, and its sequence
//                                number; nothing on it is rendered
//   window_probe paste           the clipboard's text, as any program that
//                                pastes reads it (CF_UNICODETEXT)
//   window_probe longest LIBRARY the longest first message the program's text
//                                box takes whole on a system whose ntdll.dll
//                                were LIBRARY ("whole": no limit of its own)
//   window_probe mainicon PROGRAM SIZE
//                                PROGRAM's icon MAINICON at SIZE pixels, as
//                                the X server shows a window's icon (ARGB hex)
//   window_probe launch SHOW PROGRAM
//                                starts PROGRAM with the show command SHOW
//                                (a number, SW_...; "none": no show command),
//                                as a desktop would, and ends with its exit
//                                code
//
// Exit code 2 when nothing matches.
#include "tests/windows/programs/probe_output.h"
#include "ui/win32/text_box_limit.h"

#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

namespace {

using probe::className;
using probe::Line;
using probe::utf8;

// The window's text as the window gives it (WM_GETTEXT, which the system
// carries across processes).
std::wstring windowText(HWND window)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
        return L"?";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             30000, &copied))
        return L"?";
    text.resize(copied);
    return text;
}

struct Found {
    std::wstring title;
    std::wstring windowClass;
    std::vector<HWND> windows;
};

BOOL CALLBACK collect(HWND window, LPARAM lParam)
{
    auto* found = reinterpret_cast<Found*>(lParam);
    wchar_t title[512] = {};
    GetWindowTextW(window, title, 512);
    if (found->title == title && (found->windowClass.empty() || className(window) == found->windowClass))
        found->windows.push_back(window);
    return TRUE;
}

std::vector<HWND> topLevel(const std::wstring& title, const std::wstring& windowClass = {})
{
    Found found{title, windowClass, {}};
    EnumWindows(&collect, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

// A child's place in its parent's client area.
RECT placeInParent(HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void describeChild(const char* kind, HWND child, int index)
{
    const RECT rect = placeInParent(child);
    const std::wstring text = windowText(child);
    const std::wstring windowClass = className(child);
    // What a list view holds: its rows, and the columns of its header.
    long long items = -1, columns = -1;
    if (windowClass == WC_LISTVIEWW) {
        items = SendMessageW(child, LVM_GETITEMCOUNT, 0, 0);
        HWND header = reinterpret_cast<HWND>(SendMessageW(child, LVM_GETHEADER, 0, 0));
        columns = header != nullptr ? SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) : -1;
    }
    Line(kind)
        .add("index", index)
        .add("class", utf8(windowClass))
        .add("id", GetDlgCtrlID(child))
        .add("left", rect.left)
        .add("top", rect.top)
        .add("width", rect.right - rect.left)
        .add("height", rect.bottom - rect.top)
        .hex("style", static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE)))
        .hex("exstyle", static_cast<unsigned long>(GetWindowLongW(child, GWL_EXSTYLE)))
        .add("visible", IsWindowVisible(child) ? 1 : 0)
        .add("enabled", IsWindowEnabled(child) ? 1 : 0)
        .add("length", static_cast<long long>(text.size()))
        .add("text", utf8(text.size() > 65536 ? text.substr(0, 65536) : text))
        .add("limit", windowClass == L"RichEdit50W" ? SendMessageW(child, EM_GETLIMITTEXT, 0, 0) : 0)
        .add("items", items)
        .add("columns", columns);
}

std::string describeWindow(HWND window)
{
    if (window == nullptr)
        return "";
    wchar_t title[512] = {};
    GetWindowTextW(window, title, 512);
    return utf8(className(window)) + "/" + utf8(title);
}

int window(const std::wstring& title)
{
    const std::vector<HWND> found = topLevel(title);
    if (found.size() != 1) {
        Line("none").add("count", static_cast<long long>(found.size()));
        return 2;
    }
    HWND form = found.front();
    RECT client;
    GetClientRect(form, &client);
    RECT frame;
    GetWindowRect(form, &frame);
    DWORD processId = 0;
    const DWORD thread = GetWindowThreadProcessId(form, &processId);
    Line("window")
        .add("class", utf8(className(form)))
        .add("title", utf8(title))
        .add("clientWidth", client.right)
        .add("clientHeight", client.bottom)
        .add("frameWidth", frame.right - frame.left)
        .add("frameHeight", frame.bottom - frame.top)
        .hex("style", static_cast<unsigned long>(GetWindowLongW(form, GWL_STYLE)))
        .hex("exstyle", static_cast<unsigned long>(GetWindowLongW(form, GWL_EXSTYLE)))
        .add("visible", IsWindowVisible(form) ? 1 : 0)
        .add("iconic", IsIconic(form) ? 1 : 0)
        .add("zoomed", IsZoomed(form) ? 1 : 0)
        .add("owner", describeWindow(GetWindow(form, GW_OWNER)))
        .add("foreground", GetForegroundWindow() == form ? 1 : 0);
    int index = 0;
    for (HWND child = GetWindow(form, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        describeChild("control", child, index++);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof(gui);
    if (GetGUIThreadInfo(thread, &gui)) {
        Line("focus")
            .add("class", gui.hwndFocus ? utf8(className(gui.hwndFocus)) : "")
            .add("text", gui.hwndFocus ? utf8(windowText(gui.hwndFocus)).substr(0, 200) : "")
            .add("active", describeWindow(gui.hwndActive));
    }
    return 0;
}

int box(const std::wstring& title)
{
    const std::vector<HWND> found = topLevel(title, L"#32770");
    if (found.size() != 1) {
        Line("none").add("count", static_cast<long long>(found.size()));
        return 2;
    }
    HWND box = found.front();
    Line("box")
        .add("title", utf8(title))
        .add("owner", describeWindow(GetWindow(box, GW_OWNER)))
        .hex("style", static_cast<unsigned long>(GetWindowLongW(box, GWL_STYLE)))
        .hex("exstyle", static_cast<unsigned long>(GetWindowLongW(box, GWL_EXSTYLE)))
        .add("foreground", GetForegroundWindow() == box ? 1 : 0);
    int index = 0;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongW(child, GWL_STYLE);
        // The box's picture: a static control holding an icon.
        const bool icon = className(child) == L"Static" && (style & SS_TYPEMASK) == SS_ICON &&
                          SendMessageW(child, STM_GETICON, 0, 0) != 0;
        describeChild(icon ? "icon" : "part", child, index++);
    }
    return 0;
}

// The fonts of the program's windows, read inside its process by the font
// reader (window_fonts.dll, beside the probe), which this loads there.
int fonts(const std::wstring& title)
{
    const std::vector<HWND> found = topLevel(title);
    if (found.size() != 1) {
        Line("none").add("count", static_cast<long long>(found.size()));
        return 2;
    }
    DWORD processId = 0;
    GetWindowThreadProcessId(found.front(), &processId);
    HANDLE pipe = CreateNamedPipeW(probe::fontPipeName(processId).c_str(), PIPE_ACCESS_INBOUND,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 1 << 16, 0, nullptr);
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring library = self;
    library = library.substr(0, library.find_last_of(L"\\/") + 1) + L"window_fonts.dll";
    HANDLE process = OpenProcess(
        PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION | PROCESS_VM_WRITE | PROCESS_VM_READ,
        FALSE, processId);
    if (pipe == INVALID_HANDLE_VALUE || process == nullptr) {
        Line("failed").add("error", static_cast<long long>(GetLastError()));
        return 2;
    }
    const SIZE_T bytes = (library.size() + 1) * sizeof(wchar_t);
    void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    WriteProcessMemory(process, remote, library.c_str(), bytes, nullptr);
    // The system's libraries lie at the same address in every process.
    auto* load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
    HANDLE thread = CreateRemoteThread(process, nullptr, 0, load, remote, 0, nullptr);
    if (thread == nullptr) {
        Line("failed").add("error", static_cast<long long>(GetLastError()));
        return 2;
    }
    ConnectNamedPipe(pipe, nullptr);
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
        std::fwrite(buffer, 1, read, stdout);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    CloseHandle(pipe);
    return 0;
}

int clipboard()
{
    HWND owner = GetClipboardOwner();
    DWORD processId = 0;
    if (owner != nullptr)
        GetWindowThreadProcessId(owner, &processId);
    Line("clipboard")
        .add("owner", describeWindow(owner))
        .add("ownerProcess", static_cast<long long>(processId))
        .add("sequence", static_cast<long long>(GetClipboardSequenceNumber()));
    return 0;
}

int paste()
{
    // Another program may hold the clipboard open for a moment.
    bool open = false;
    for (int tries = 0; tries < 50 && !(open = OpenClipboard(nullptr)); ++tries)
        Sleep(100);
    if (!open) {
        Line("failed").add("error", static_cast<long long>(GetLastError()));
        return 2;
    }
    int result = 2;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The text ends at its terminator, whatever the block's size.
            const std::size_t characters = wcsnlen(text, GlobalSize(data) / sizeof(wchar_t));
            Line("paste").add("text", utf8(std::wstring(text, characters)));
            GlobalUnlock(data);
            result = 0;
        }
    }
    CloseClipboard();
    return result;
}

int longest(const std::wstring& library)
{
    HMODULE module = LoadLibraryW(library.c_str());
    if (module == nullptr) {
        Line("failed").add("error", static_cast<long long>(GetLastError()));
        return 2;
    }
    const std::size_t longest = ui::win32::longestTextShown(module);
    Line("longest").add("text", longest == std::numeric_limits<std::size_t>::max() ? "whole" : std::to_string(longest));
    FreeLibrary(module);
    return 0;
}

int mainIcon(const std::wstring& program, const std::wstring& size)
{
    HMODULE module =
        LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        Line("failed").add("error", static_cast<long long>(GetLastError()));
        return 2;
    }
    const int pixels = static_cast<int>(std::wcstol(size.c_str(), nullptr, 10));
    HICON icon = static_cast<HICON>(LoadImageW(module, L"MAINICON", IMAGE_ICON, pixels, pixels, 0));
    const probe::IconPixels picture = probe::iconPixels(icon);
    if (icon != nullptr)
        DestroyIcon(icon);
    FreeLibrary(module);
    if (picture.argb.empty())
        return 2;
    std::string hex;
    char digits[16];
    for (std::uint32_t pixel : picture.argb) {
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(pixel));
        hex += digits;
    }
    Line("mainicon").add("width", picture.width).add("height", picture.height).add("argb", hex);
    return 0;
}

int launch(const std::wstring& show, const std::wstring& program)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (show != L"none") {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(std::wcstoul(show.c_str(), nullptr, 10));
    }
    std::wstring commandLine = L"\"" + program + L"\"";
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        Line("failed").add("error", static_cast<long long>(GetLastError()));
        return 2;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    Line("exited").add("code", static_cast<long long>(code));
    std::fflush(stdout);
    return static_cast<int>(code);
}

}  // namespace

int main()
{
    // The arguments as the system has them, UTF-16, whatever the code page.
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring command = argc > 1 ? argv[1] : L"";
    int result = 2;
    if (command == L"window" && argc == 3)
        result = window(argv[2]);
    else if (command == L"box" && argc == 3)
        result = box(argv[2]);
    else if (command == L"fonts" && argc == 3)
        result = fonts(argv[2]);
    else if (command == L"clipboard" && argc == 2)
        result = clipboard();
    else if (command == L"paste" && argc == 2)
        result = paste();
    else if (command == L"longest" && argc == 3)
        result = longest(argv[2]);
    else if (command == L"mainicon" && argc == 4)
        result = mainIcon(argv[2], argv[3]);
    else if (command == L"launch" && argc == 4)
        result = launch(argv[2], argv[3]);
    else
        std::fprintf(stderr,
                     "usage: window_probe window|box|fonts TITLE | clipboard | paste | longest LIBRARY | mainicon "
                     "PROGRAM SIZE | launch SHOW PROGRAM\n");
    LocalFree(argv);
    std::fflush(stdout);
    return result;
}
