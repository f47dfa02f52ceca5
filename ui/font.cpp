#include "ui/font.h"

#include "core/exceptions.h"

#include <algorithm>
#include <cstdlib>

namespace ui {

namespace {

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

bool TFont::setDesignProperty(const std::string& property, const core::DesignValue& value)
{
    if (property == "Name")
        Name = value.asString();
    else if (property == "Height")
        Height = nonZeroHeight(value);
    else if (property == "Color")
        Color = value.asIdentifier();
    else if (property == "Charset")
        Charset = value.asIdentifier();
    else if (property == "Style")
        Style = value.asSet();
    else
        return false;
    return true;
}

QFont TFont::toQFont() const
{
    QFont font(QString::fromStdString(Name));
    // A negative height is the character height; a positive one includes the
    // internal leading, which the toolkit's pixel size leaves out.
    font.setPixelSize(std::max(1, std::abs(Height)));
    auto has = [&](const char* style) { return std::find(Style.begin(), Style.end(), style) != Style.end(); };
    font.setBold(has("fsBold"));
    font.setItalic(has("fsItalic"));
    font.setUnderline(has("fsUnderline"));
    font.setStrikeOut(has("fsStrikeOut"));
    return font;
}

QPalette::ColorRole colorRole(const std::string& colorName)
{
    if (colorName == "clBtnFace")
        return QPalette::Button;
    if (colorName == "clWindowText")
        return QPalette::WindowText;
    if (colorName == "clWindow")
        return QPalette::Base;
    if (colorName == "clBtnText")
        return QPalette::ButtonText;
    throw core::Exception("Invalid property value " + colorName);
}

}  // namespace ui
