// The design's fonts and colours as the system's.
#pragma once

#include "ui/font.h"
#include "ui/win32/handles.h"

namespace ui::win32 {

// The font the design describes: its height as the system reads heights
// (negative: the character height; positive: the cell height), charset,
// face and styles.
LOGFONTW logFont(const TFont& font);
FontHandle makeFont(const TFont& font);

// The system colour index (COLOR_BTNFACE, ...) a design colour stands for.
int colorIndex(SystemColor color);

}  // namespace ui::win32
