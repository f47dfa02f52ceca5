/*
 * Turns a design font into a GDI font and a design colour into a system colour index. A font goes
 * through two steps: its fields fill a LOGFONTW, with the charset looked up by name and the face
 * converted to UTF-16, and GDI then creates the font from that structure. No state is kept between
 * calls.
 */
#include "ui/win32/win32_font.h"

#include "core/exceptions.h"
#include "ui/win32/utf16.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ui::win32 {

namespace {

constexpr std::array<std::pair<const char*, BYTE>, 19> kCharsets{{
    {"ANSI_CHARSET", ANSI_CHARSET},
    {"DEFAULT_CHARSET", DEFAULT_CHARSET},
    {"SYMBOL_CHARSET", SYMBOL_CHARSET},
    {"MAC_CHARSET", MAC_CHARSET},
    {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET},
    {"HANGEUL_CHARSET", HANGEUL_CHARSET},
    {"JOHAB_CHARSET", JOHAB_CHARSET},
    {"GB2312_CHARSET", GB2312_CHARSET},
    {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET},
    {"GREEK_CHARSET", GREEK_CHARSET},
    {"TURKISH_CHARSET", TURKISH_CHARSET},
    {"VIETNAMESE_CHARSET", VIETNAMESE_CHARSET},
    {"HEBREW_CHARSET", HEBREW_CHARSET},
    {"ARABIC_CHARSET", ARABIC_CHARSET},
    {"BALTIC_CHARSET", BALTIC_CHARSET},
    {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
    {"THAI_CHARSET", THAI_CHARSET},
    {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET},
    {"OEM_CHARSET", OEM_CHARSET},
}};

// A name the system does not know leaves the choice to the font mapper, as
// the Linux build ignores it.
BYTE charset(const std::string& name)
{
    for (const auto& [text, value] : kCharsets) {
        // Compares the characters exactly, case included: "ansi_charset" matches no entry and ends
        // up as DEFAULT_CHARSET.
        if (name == text)
            return value;
    }
    return DEFAULT_CHARSET;
}

}  // namespace

LOGFONTW logFont(const TFont& font)
{
    // Zeroing matters beyond tidiness: a width of 0 lets the font mapper choose it from the
    // height, and the zeroed face array supplies the terminator for the copy below.
    LOGFONTW log{};
    log.lfHeight = font.Height;
    log.lfWeight = font.hasStyle("fsBold") ? FW_BOLD : FW_NORMAL;
    log.lfItalic = font.hasStyle("fsItalic");
    log.lfUnderline = font.hasStyle("fsUnderline");
    log.lfStrikeOut = font.hasStyle("fsStrikeOut");
    log.lfCharSet = charset(font.Charset);
    log.lfOutPrecision = OUT_DEFAULT_PRECIS;
    log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    log.lfQuality = DEFAULT_QUALITY;
    log.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    const std::wstring face = toUtf16(font.Name);
    // LF_FACESIZE is 32, so at most 31 UTF-16 units are copied; a 40-unit name loses its last 9.
    const std::size_t length = std::min(face.size(), static_cast<std::size_t>(LF_FACESIZE - 1));
    std::copy_n(face.begin(), length, log.lfFaceName);
    return log;
}

FontHandle makeFont(const TFont& font)
{
    const LOGFONTW log = logFont(font);
    FontHandle handle(CreateFontIndirectW(&log));
    // A face that is not installed does not end here, since GDI substitutes a close match when the
    // font is selected.
    if (!handle)
        throw core::Exception("Cannot create the font " + font.Name);
    return handle;
}

int colorIndex(SystemColor color)
{
    switch (color) {
    case SystemColor::BtnFace:
        return COLOR_BTNFACE;
    case SystemColor::WindowText:
        return COLOR_WINDOWTEXT;
    case SystemColor::Window:
        return COLOR_WINDOW;
    case SystemColor::BtnText:
        return COLOR_BTNTEXT;
    }
    // Reached only by a value outside the cases above.
    return COLOR_WINDOWTEXT;
}

}  // namespace ui::win32
