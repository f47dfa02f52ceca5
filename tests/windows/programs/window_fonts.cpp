// window_fonts.dll: the window probe's font reader. The system hands a
// window's font (WM_GETFONT) and a picture's icon only to its own process,
// so the probe loads this into the program's process; there it asks each of
// the process's windows and controls for its font, reads the font's
// description (GetObjectW: face, height, weight, charset) and its text
// height as the system measures it, tells which of the system's icons a
// picture control shows, writes one line per window to the probe's pipe,
// and unloads itself.
#include "tests/windows/programs/probe_output.h"

#include <richedit.h>

#include <string>
#include <vector>

namespace {

BOOL CALLBACK collectOwn(HWND window, LPARAM windows)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId == GetCurrentProcessId())
        reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

BOOL CALLBACK collectChild(HWND window, LPARAM windows)
{
    reinterpret_cast<std::vector<HWND>*>(windows)->push_back(window);
    return TRUE;
}

std::wstring text(HWND window)
{
    wchar_t buffer[64] = {};
    // Asked of the window's own thread, which answers between messages.
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, &copied);
    return buffer;
}

// The rich edit control keeps its font as the character format of its text
// (it gives no WM_GETFONT): the same description, its height in twips.
bool richEditFont(HWND window, LOGFONTW& log)
{
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(window, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format), SMTO_ABORTIFHUNG,
                             5000, &ignored))
        return false;
    HDC screen = GetDC(nullptr);
    log.lfHeight = -MulDiv(format.yHeight, GetDeviceCaps(screen, LOGPIXELSY), 1440);
    ReleaseDC(nullptr, screen);
    log.lfWeight = (format.dwEffects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    log.lfItalic = (format.dwEffects & CFE_ITALIC) ? 1 : 0;
    log.lfUnderline = (format.dwEffects & CFE_UNDERLINE) ? 1 : 0;
    log.lfStrikeOut = (format.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
    log.lfCharSet = format.bCharSet;
    lstrcpynW(log.lfFaceName, format.szFaceName, LF_FACESIZE);
    return true;
}

// Which of the system's icons a picture control (a static control with
// SS_ICON) shows: "error", "warning", "information", "question", "other";
// empty for any other window.
std::string systemIcon(HWND window)
{
    if (probe::className(window) != L"Static" || (GetWindowLongW(window, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
        return {};
    DWORD_PTR shown = 0;
    SendMessageTimeoutW(window, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, 5000, &shown);
    const probe::IconPixels picture = probe::iconPixels(reinterpret_cast<HICON>(shown));
    if (picture.argb.empty())
        return "other";
    const struct {
        const wchar_t* id;
        const char* name;
    } icons[] = {
        {IDI_ERROR, "error"}, {IDI_WARNING, "warning"}, {IDI_INFORMATION, "information"}, {IDI_QUESTION, "question"}};
    for (const auto& icon : icons) {
        if (probe::iconPixels(LoadIconW(nullptr, icon.id)) == picture)
            return icon.name;
    }
    return "other";
}

// The height of a line of text in the font, as the system measures it.
long textHeight(HFONT font)
{
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return metrics.tmHeight;
}

void describe(HWND window, HWND topLevel, const probe::Line::Writer& write)
{
    long measured = -1;
    LOGFONTW log{};
    bool known = false;
    if (probe::className(window) == L"RichEdit50W") {
        known = richEditFont(window, log);
    } else {
        DWORD_PTR font = 0;
        SendMessageTimeoutW(window, WM_GETFONT, 0, 0, SMTO_ABORTIFHUNG, 5000, &font);
        known = font != 0 && GetObjectW(reinterpret_cast<HFONT>(font), sizeof(log), &log) != 0;
        if (known)
            measured = textHeight(reinterpret_cast<HFONT>(font));
    }
    probe::Line line("font", write);
    line.add("window", probe::utf8(text(topLevel)))
        .add("class", probe::utf8(probe::className(window)))
        .add("parent", probe::utf8(probe::className(GetParent(window))))
        .add("text", probe::utf8(text(window)))
        .add("set", known ? 1 : 0)
        .add("icon", systemIcon(window));
    if (known) {
        line.add("face", probe::utf8(log.lfFaceName))
            .add("height", log.lfHeight)
            .add("weight", log.lfWeight)
            .add("italic", log.lfItalic)
            .add("underline", log.lfUnderline)
            .add("strikeout", log.lfStrikeOut)
            .add("charset", log.lfCharSet)
            .add("textHeight", measured);
    }
}

DWORD WINAPI report(void* module)
{
    const std::wstring name = probe::fontPipeName(GetCurrentProcessId());
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 50 && pipe == INVALID_HANDLE_VALUE; ++tries) {
        WaitNamedPipeW(name.c_str(), 100);
        pipe = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    if (pipe != INVALID_HANDLE_VALUE) {
        const probe::Line::Writer write = [pipe](const std::string& line) {
            DWORD written = 0;
            WriteFile(pipe, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        };
        std::vector<HWND> windows;
        EnumWindows(&collectOwn, reinterpret_cast<LPARAM>(&windows));
        for (HWND window : windows) {
            describe(window, window, write);
            std::vector<HWND> children;
            EnumChildWindows(window, &collectChild, reinterpret_cast<LPARAM>(&children));
            for (HWND child : children)
                describe(child, window, write);
        }
        CloseHandle(pipe);
    }
    FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*)
{
    // The loader's lock is held here: the work is done on a thread of its own.
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(module);
        HANDLE thread = CreateThread(nullptr, 0, &report, module, 0, nullptr);
        if (thread != nullptr)
            CloseHandle(thread);
    }
    return TRUE;
}
