// The design's fonts and colours as Qt's.
#pragma once

#include "ui/font.h"

#include <QFont>
#include <QPalette>

namespace ui::qt {

QFont toQFont(const TFont& font);

// The palette role a system colour of the design stands for.
QPalette::ColorRole colorRole(SystemColor color);

// Sets the widget's font, and its text colour from the palette.
void applyFont(QWidget* widget, const TFont& font);

}  // namespace ui::qt
