// A font and a system colour as the design stores them. Each platform makes
// its own font and colour from these (ui/linux, ui/win32).
#pragma once

#include "core/design.h"

#include <string>
#include <vector>

namespace ui {

// The system colours a design may name.
enum class SystemColor { BtnFace, WindowText, Window, BtnText };

// The colour a design names (clBtnFace, ...); any other name is an error.
SystemColor systemColor(const core::DesignValue& value);

struct TFont {
    std::string Name = "Tahoma";
    int Height = -11;  // negative: the character height in pixels
    SystemColor Color = SystemColor::WindowText;
    std::string Charset = "DEFAULT_CHARSET";
    std::vector<std::string> Style;

    // Sets one of Name, Height, Color, Charset, Style; false when `property`
    // is none of them.
    bool setDesignProperty(const std::string& property, const core::DesignValue& value);

    // The pixel size Qt draws the font at: the height without its sign. A
    // negative height is the character height, as a pixel size is; a
    // positive one would include the internal leading but is taken as the
    // character height too. (Win32 hands Height to the system as it is.)
    int pixelSize() const;
    bool hasStyle(const char* style) const;
};

}  // namespace ui
