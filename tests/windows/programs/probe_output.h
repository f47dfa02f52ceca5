// What the window probe and its font reader print: one line per thing read,
// the kind first, then tab-separated key=value pairs, values escaped (\\, \t,
// \n, \r), UTF-8; the test side reads it back (tests/windows/probe.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace probe {

inline std::string utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int needed = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), needed, nullptr, nullptr);
    return out;
}

inline std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

inline std::wstring className(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

// An icon's picture as the X server shows a window's icon: ARGB, row by row
// from the top; where the colour bitmap carries no alpha, the mask gives it.
// Empty when the icon cannot be read.
struct IconPixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;

    bool operator==(const IconPixels&) const = default;
};

inline IconPixels iconPixels(HICON icon)
{
    IconPixels pixels;
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info))
        return pixels;
    BITMAP color{};
    if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof(color), &color) != 0) {
        BITMAPINFO format{};
        format.bmiHeader.biSize = sizeof(format.bmiHeader);
        format.bmiHeader.biWidth = color.bmWidth;
        format.bmiHeader.biHeight = -color.bmHeight;  // from the top
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        format.bmiHeader.biCompression = BI_RGB;
        std::vector<std::uint32_t> argb(static_cast<std::size_t>(color.bmWidth) * color.bmHeight);
        std::vector<std::uint32_t> mask(argb.size());
        HDC screen = GetDC(nullptr);
        const bool read =
            GetDIBits(screen, info.hbmColor, 0, color.bmHeight, argb.data(), &format, DIB_RGB_COLORS) != 0 &&
            GetDIBits(screen, info.hbmMask, 0, color.bmHeight, mask.data(), &format, DIB_RGB_COLORS) != 0;
        ReleaseDC(nullptr, screen);
        bool alpha = false;
        for (std::uint32_t pixel : argb)
            alpha = alpha || (pixel & 0xFF000000u) != 0;
        if (read) {
            for (std::size_t i = 0; i < argb.size(); ++i) {
                if (!alpha && (mask[i] & 0x00FFFFFFu) == 0)
                    argb[i] |= 0xFF000000u;
            }
            pixels = IconPixels{color.bmWidth, color.bmHeight, std::move(argb)};
        }
    }
    if (info.hbmColor != nullptr)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return pixels;
}

// One line, handed to `write` whole when it goes out of scope.
class Line {
public:
    using Writer = std::function<void(const std::string&)>;

    explicit Line(const char* kind, Writer write = &toStandardOutput) : m_text(kind), m_write(std::move(write)) {}
    ~Line() { m_write(m_text + '\n'); }
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    Line& add(const char* key, const std::string& value)
    {
        m_text += std::string("\t") + key + "=" + escaped(value);
        return *this;
    }
    Line& add(const char* key, long long value) { return add(key, std::to_string(value)); }
    Line& hex(const char* key, unsigned long long value)
    {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "0x%llx", value);
        return add(key, buffer);
    }

    static void toStandardOutput(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

private:
    std::string m_text;
    Writer m_write;
};

// The pipe through which the font reader, inside the program's process,
// hands its lines to the probe.
inline std::wstring fontPipeName(DWORD processId)
{
    return L"\\\\.\\pipe\\window_probe_fonts_" + std::to_wstring(processId);
}

}  // namespace probe
