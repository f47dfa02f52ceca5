// The least Win32 program with the window's four controls in the same places
// and fonts: the system's own start-up cost under wine, which the program's
// is measured against. It quits after its first show, as the program's
// start-up copy does.
#include "bench/windows/first_show.h"

#include <commctrl.h>
#include <richedit.h>

namespace {

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Closing only posts the quit message. Since DefWindowProcW never sees WM_CLOSE, the window
    // stays alive until main destroys it after the loop.
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The font stays the caller's: WM_SETFONT does not hand it over, so it must outlive the control.
HWND child(HWND parent, const wchar_t* windowClass, const wchar_t* text, DWORD style, DWORD extendedStyle, int left,
           int top, int width, int height, HFONT font)
{
    HWND control = CreateWindowExW(extendedStyle, windowClass, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, left,
                                   top, width, height, parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

}  // namespace

int main()
{
    // Made before any window exists, so its posted message waits in the queue until the loop below
    // first calls GetMessageW.
    bench::QuitAfterFirstShow quit;
    // Loading this library registers MSFTEDIT_CLASS, so it must come before the edit control is
    // created.
    HMODULE richEdit = LoadLibraryW(L"Msftedit.dll");
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = L"BareWindow";
    RegisterClassExW(&windowClass);
    RECT frame{0, 0, 688, 446};
    // Grows the wanted client area by the frame, which can make left and top negative; hence the
    // subtractions below.
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    HWND window = CreateWindowExW(0, L"BareWindow", L"Form1", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                  CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    LOGFONTW log{};
    log.lfHeight = -11;
    lstrcpyW(log.lfFaceName, L"Tahoma");
    HFONT font = CreateFontIndirectW(&log);
    child(window, WC_LISTVIEWW, L"", LVS_REPORT, WS_EX_CLIENTEDGE, 240, 318, 449, 120, font);
    HWND edit = child(window, MSFTEDIT_CLASS, L"", ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE, 54,
                      144, 185, 89, font);
    // The text mode can change only while the control is empty, so this comes before its text.
    SendMessageW(edit, EM_SETTEXTMODE, TM_PLAINTEXT, 0);
    SetWindowTextW(edit, L"RichEdit1");
    child(window, L"BUTTON", L"Button1", BS_PUSHBUTTON, 0, 392, 144, 75, 25, font);
    child(window, L"BUTTON", L"Refresh", BS_PUSHBUTTON, 0, 392, 208, 75, 25, font);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);

    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The controls use the font and the library's code, so the window goes first.
    DestroyWindow(window);
    DeleteObject(font);
    FreeLibrary(richEdit);
    return 0;
}
