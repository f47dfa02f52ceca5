// Where characters as the reader sees them (graphemes), words and
// paragraphs begin and end. Characters by Qt's own rules
// (QTextBoundaryFinder), looked for only near a position, so that a step
// costs the same in a text of any length; words as Qt's text boxes move by
// them (QTextLayout's SkipWords): runs of letters, of punctuation, and of
// spaces, within a paragraph.
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace ui::qt {

// How much text around a position is looked in.
constexpr qsizetype kNearby = 1024;

// The next character's boundary in a direction (+1 or -1); the position
// itself at either end of the text.
qsizetype graphemeStep(const QString& text, qsizetype position, int direction);
// Ctrl+Right and Ctrl+Left: past this word (or run of punctuation) and the
// spaces after it; back over spaces to the start of the word before. At a
// paragraph's end or start, over its line break.
qsizetype nextWord(const QString& text, qsizetype position);
qsizetype previousWord(const QString& text, qsizetype position);
// The start and the end of the word at a position, as a double-click finds
// them; nothing where Qt's boxes find none (after a paragraph's last word,
// at its end).
std::optional<qsizetype> startOfWord(const QString& text, qsizetype position);
std::optional<qsizetype> endOfWord(const QString& text, qsizetype position);
// What a double-click selects: from the word's start to its end.
std::pair<qsizetype, qsizetype> wordUnder(const QString& text, qsizetype position);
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
