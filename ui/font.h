// A font as the design stores it, and the toolkit font made from it.
#pragma once

#include "core/design.h"

#include <QFont>
#include <QPalette>
#include <string>
#include <vector>

namespace ui {

struct TFont {
    std::string Name = "Tahoma";
    int Height = -11;  // negative: the character height in pixels
    std::string Color = "clWindowText";
    std::string Charset = "DEFAULT_CHARSET";
    std::vector<std::string> Style;

    // Sets one of Name, Height, Color, Charset, Style; false when `property`
    // is none of them.
    bool setDesignProperty(const std::string& property, const core::DesignValue& value);

    QFont toQFont() const;
};

// The toolkit's palette role for a system colour name of the design.
QPalette::ColorRole colorRole(const std::string& colorName);

}  // namespace ui
