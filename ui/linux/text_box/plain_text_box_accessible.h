// What screen readers learn of a plain text box: an editable text of many
// lines, its text, its cursor and selection, where its characters are drawn,
// and how to change it.
#pragma once

namespace ui::qt {

// Has Qt describe every PlainTextBox to screen readers; the first box made
// calls it, and later calls do nothing.
void makeAccessible();

}  // namespace ui::qt
