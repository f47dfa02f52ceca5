#include "ui/win32/win32_controls.h"

#include "core/exceptions.h"
#include "ui/win32/text_box_limit.h"
#include "ui/win32/utf16.h"
#include "ui/win32/win32_font.h"

#include <commctrl.h>
#include <ole2.h>
#include <richedit.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace ui::win32 {

namespace {

HWND createChild(HWND parent, const wchar_t* windowClass, DWORD style, DWORD extendedStyle, int id)
{
    HWND child = CreateWindowExW(extendedStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (child == nullptr)
        throw core::Exception("Cannot create a control of the window class " + toUtf8(windowClass));
    return child;
}

// The rich edit control keeps Tab for itself; here, as in the other
// controls, Tab and Shift+Tab move the focus on (the window's dialog
// navigation), and the box takes no tab characters from the keyboard.
LRESULT CALLBACK passTabOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (message == WM_GETDLGCODE && wParam == VK_TAB)
        result &= ~static_cast<LRESULT>(DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    return result;
}
constexpr UINT_PTR kPassTabOn = 1;

// The focused button looks like the one Enter presses (the window tells the
// dialog navigation so), as in any dialog of the system. Asked of the button
// itself: a button that told its window of focus changes (BS_NOTIFY) would
// tell a double click as a notification of its own, not as a second click.
LRESULT CALLBACK defaultWhileFocused(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_SETFOCUS)
        SendMessageW(window, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    else if (message == WM_KILLFOCUS)
        SendMessageW(window, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    return DefSubclassProc(window, message, wParam, lParam);
}
constexpr UINT_PTR kDefaultWhileFocused = 2;

// Feeds the text to the rich edit control as plain UTF-16 text (SF_TEXT):
// it is never read as rich text, whatever it holds.
struct StreamSource {
    const std::wstring& text;
    std::size_t offset = 0;
};

DWORD CALLBACK streamIn(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written)
{
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    const std::size_t left = (source->text.size() - source->offset) * sizeof(wchar_t);
    // Whole characters only.
    const std::size_t bytes = std::min(left, static_cast<std::size_t>(size) / sizeof(wchar_t) * sizeof(wchar_t));
    std::memcpy(buffer, source->text.data() + source->offset, bytes);
    source->offset += bytes / sizeof(wchar_t);
    *written = static_cast<LONG>(bytes);
    return 0;
}

// What the user copied or cut in the text box lies on the clipboard as the
// rich edit control's own data object, which OLE asks for the text only when
// a program pastes. Rendered now, while the control and its library are
// still there, the text stays on the clipboard after the program has ended,
// as with any program; left to OLE's tear-down, it would be asked of code
// that is no longer loaded. The control does not hand its data object out:
// the clipboard held by this thread's OLE window is what OleIsCurrentClipboard
// would tell of it.
void keepWhatWasCopied()
{
    HWND owner = GetClipboardOwner();
    if (owner != nullptr && GetWindowThreadProcessId(owner, nullptr) == GetCurrentThreadId())
        OleFlushClipboard();
}

}  // namespace

// ---- ChildControl

ChildControl::ChildControl(HWND parent, const wchar_t* windowClass, DWORD style, DWORD extendedStyle, int id)
    : m_window(createChild(parent, windowClass, style, extendedStyle, id))
{
    SetWindowLongPtrW(hwnd(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ChildControl* ChildControl::of(HWND child)
{
    return reinterpret_cast<ChildControl*>(GetWindowLongPtrW(child, GWLP_USERDATA));
}

void ChildControl::command(WORD) {}

void ChildControl::place(int left, int top, int width, int height)
{
    SetWindowPos(hwnd(), nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ChildControl::applyFont(const TFont& font)
{
    FontHandle made = makeFont(font);
    SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(made.get()), TRUE);
    m_font = std::move(made);
}

// ---- Win32Button

Win32Button::Win32Button(HWND parent, int id, std::function<void()> onClick)
    : Win32Control(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, id), m_onClick(std::move(onClick))
{
    SetWindowSubclass(hwnd(), &defaultWhileFocused, kDefaultWhileFocused, 0);
}

Win32Button::~Win32Button()
{
    RemoveWindowSubclass(hwnd(), &defaultWhileFocused, kDefaultWhileFocused);
}

void Win32Button::setCaption(std::string_view utf8)
{
    SetWindowTextW(hwnd(), toUtf16(utf8).c_str());
}

void Win32Button::command(WORD code)
{
    if (code == BN_CLICKED)
        m_onClick();
}

// ---- Win32TextBox

Win32TextBox::Win32TextBox(HWND parent, int id)
    : Win32Control(parent, MSFTEDIT_CLASS, WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE,
                   id)
{
    // Plain text: no formatting can be typed, pasted or streamed in.
    SendMessageW(hwnd(), EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
    // The default limit is 32,767 characters; a first message may be longer.
    SendMessageW(hwnd(), EM_EXLIMITTEXT, 0, INT_MAX - 1);
    SetWindowSubclass(hwnd(), &passTabOn, kPassTabOn, 0);
}

Win32TextBox::~Win32TextBox()
{
    keepWhatWasCopied();
    RemoveWindowSubclass(hwnd(), &passTabOn, kPassTabOn);
}

void Win32TextBox::setText(std::string_view utf8)
{
    const std::wstring text = toUtf16(utf8);
    StreamSource source{text};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = &streamIn;
    SendMessageW(hwnd(), EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
    if (stream.dwError != 0)
        throw core::Exception("Cannot show the text in the text box");
}

std::size_t Win32TextBox::longestText() const
{
    return longestTextShown(GetModuleHandleW(L"ntdll.dll"));
}

std::string Win32TextBox::text() const
{
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE | GTL_USECRLF, 1200};
    const auto characters = SendMessageW(hwnd(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    std::wstring text(static_cast<std::size_t>(characters) + 1, L'\0');
    GETTEXTEX get{};
    get.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    get.flags = GT_USECRLF;
    get.codepage = 1200;  // UTF-16
    const auto copied =
        SendMessageW(hwnd(), EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    // Line breaks as the rest of the program writes them.
    std::wstring lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
            continue;
        lines += text[i];
    }
    return toUtf8(lines);
}

void Win32TextBox::setFont(const TFont& font)
{
    applyFont(font);
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR;
    if (font.Color == SystemColor::WindowText)
        format.dwEffects = CFE_AUTOCOLOR;
    else
        format.crTextColor = GetSysColor(colorIndex(font.Color));
    SendMessageW(hwnd(), EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

// ---- Win32Grid

Win32Grid::Win32Grid(HWND parent, int id)
    : Win32Control(parent, WC_LISTVIEWW, WS_TABSTOP | LVS_REPORT | LVS_NOSORTHEADER | LVS_SHOWSELALWAYS,
                   WS_EX_CLIENTEDGE, id)
{
}

void Win32Grid::setFont(const TFont& font)
{
    // The list view hands its font on to its header, over the title font.
    applyFont(font);
    applyTitleFont();
}

void Win32Grid::setTitleFont(const TFont& font)
{
    // The header lets go of the old font before it is deleted.
    FontHandle made = makeFont(font);
    std::swap(made, m_titleFont);
    applyTitleFont();
}

void Win32Grid::applyTitleFont()
{
    HWND header = ListView_GetHeader(hwnd());
    if (header != nullptr && m_titleFont)
        SendMessageW(header, WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont.get()), TRUE);
}

}  // namespace ui::win32
