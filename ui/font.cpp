/*
 * Turns values read from a design into a font and a system colour, and answers what a platform
 * asks when it makes its own font from them. An unknown property is reported by returning false, a
 * zero height by an error.
 */
#include "ui/font.h"

#include "core/exceptions.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace ui {

namespace {

constexpr std::array<std::pair<const char*, SystemColor>, 4> kColors{{
    {"clBtnFace", SystemColor::BtnFace},
    {"clWindowText", SystemColor::WindowText},
    {"clWindow", SystemColor::Window},
    {"clBtnText", SystemColor::BtnText},
}};

// Negative heights are character heights and positive ones cell heights; a
// height of 0 is neither, and the layout would divide by it.
int nonZeroHeight(const core::DesignValue& value)
{
    const long long height = value.asInteger();
    if (height == 0)
        throw core::Exception("Invalid property value 0: a font height must not be 0");
    return static_cast<int>(height);
}

}  // namespace

SystemColor systemColor(const core::DesignValue& value)
{
    return core::enumValue(value, kColors);
}

bool TFont::setDesignProperty(const std::string& property, const core::DesignValue& value)
{
    // Height and colour are checked before they are assigned, so a refused value leaves the
    // earlier setting in place.
    if (property == "Name")
        Name = value.asString();
    else if (property == "Height")
        Height = nonZeroHeight(value);
    else if (property == "Color")
        Color = systemColor(value);
    else if (property == "Charset")
        Charset = value.asIdentifier();
    else if (property == "Style")
        Style = value.asSet();
    else
        return false;
    return true;
}

int TFont::pixelSize() const
{
    // A height of -11 gives 11, and so does 11. The floor of 1 covers a Height set to 0 directly,
    // past nonZeroHeight.
    return std::max(1, std::abs(Height));
}

bool TFont::hasStyle(const char* style) const
{
    return std::find(Style.begin(), Style.end(), style) != Style.end();
}

}  // namespace ui
