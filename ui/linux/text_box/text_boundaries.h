// Where characters as the reader sees them (graphemes) and words begin and
// end, by Qt's own rules (QTextBoundaryFinder), looked for only near a
// position, so that a step costs the same in a text of any length.
#pragma once

#include <QString>

#include <utility>

namespace ui::qt {

// How much text around a position is looked in.
constexpr qsizetype kNearby = 1024;

// The next character's boundary in a direction (+1 or -1); the position
// itself at either end of the text.
qsizetype graphemeStep(const QString& text, qsizetype position, int direction);
// The start of the next word, or of this or the previous one.
qsizetype wordStep(const QString& text, qsizetype position, int direction);
// The word that holds a position (or the space, between words): its start and end.
std::pair<qsizetype, qsizetype> wordAt(const QString& text, qsizetype position);
// The paragraph that holds a position: where it starts, and where it ends
// before its line break.
qsizetype paragraphStart(const QString& text, qsizetype position);
qsizetype paragraphEnd(const QString& text, qsizetype position);
// Past the line break at a paragraph's end (\r\n whole).
qsizetype pastLineBreak(const QString& text, qsizetype end);
// Backspace takes one code point, so that a mark typed onto a letter goes
// alone.
qsizetype previousCodePoint(const QString& text, qsizetype position);

}  // namespace ui::qt
