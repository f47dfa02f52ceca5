// Where the lines of a text box begin when its text wraps at the box's width.
//
// Lines are found from the top, only as far as someone asks (the lines on the
// screen) or as a step of finishing the rest, so showing a text costs what
// its first screen costs, and finding every line costs time in proportion to
// the text's length, whatever the text holds: words, one unbroken run of
// characters, or millions of lines.
//
// A line ends at a line break of the text, or where the next character would
// go past the width: at the last place before it where Qt's own rules
// (QTextBoundaryFinder) let a line break, so that the word that does not fit
// starts the next line; a word wider than a whole line is broken where the
// line is full, between two characters as the reader sees them (Qt's
// graphemes), never inside one. Spaces at the end of a line may reach past
// the width, as in every text box.
//
// Widths are those of the text as drawn: a character made of several code
// points is measured whole, and two characters side by side take what the
// font gives the pair (its kerning). The boundaries and the pairs' widths are
// asked of Qt once for each pair of code points met and kept, so that
// finding lines costs a look-up a character: asking for every character
// would make a long text's lines many times slower to find.
#pragma once

#include <QString>
#include <QtGlobal>

#include <QHash>
#include <functional>
#include <memory>

#include <unordered_map>
#include <vector>

namespace ui::qt {

class TextLines {
public:
    // How wide a run of text (one or two characters) is drawn in the box's
    // font.
    using Measure = std::function<qreal(const QString&)>;

    // The most code units a line holds, however narrow they are: a run of
    // characters that take no room (combining marks, say) still makes
    // lines of a size that is quick to draw.
    static constexpr qsizetype kLongestLine = 4096;

    TextLines(const QString& text, Measure measure);

    // Whether a line ends at the character: a line feed, a carriage return,
    // or Unicode's line or paragraph separator.
    static bool isLineBreak(QChar c);

    // The width the lines wrap at, and the distance between tab stops.
    bool setWidth(qreal width);  // true when it changed
    void setTabDistance(qreal distance);
    // The font changed: every width is measured again.
    void setMeasure(Measure measure);

    // The text changed: `removed` code units at `from` were replaced by
    // `added`. Lines are found again from the line before the change; as soon
    // as one starts where a line started before, the rest are taken as they
    // were.
    void textChanged(qsizetype from, qsizetype removed, qsizetype added);
    // The whole text was replaced.
    void textReplaced();

    // Whether every line has been found.
    bool complete() const { return m_complete; }
    // Finds more lines, for about `characters` code units of text; true
    // once every line is found.
    bool findMore(qsizetype characters);

    // The number of lines: exact when complete, else what is found so far
    // and an estimate for the rest.
    qsizetype estimatedCount() const;
    // The number of lines, finding them all.
    qsizetype count();

    // Whether the line exists, finding lines as far as it.
    bool exists(qsizetype line);
    // The code units of a line that exists: [start, end), its line break
    // included, and [start, textEnd) without it.
    qsizetype start(qsizetype line);
    qsizetype end(qsizetype line);
    qsizetype textEnd(qsizetype line);
    // The line that holds a position of the text, finding lines as far as
    // it: the later of two lines where one ends and the next begins.
    qsizetype lineOf(qsizetype position);

private:
    struct Character {
        float width = -1;  // negative until measured
        quint8 kind = 0;
    };
    // What Qt says of two code points side by side, or of a code point after
    // spaces.
    struct Pair {
        quint64 key = ~quint64{0};  // none
        float kerning = 0;          // what the pair takes beyond its two widths
        bool breaks = false;        // a line may break between them
        bool oneCharacter = false;  // the second is part of the first's character
    };

    void restart(qsizetype line);
    void findOne();
    qsizetype lineEndFrom(qsizetype start);
    const Character& character(char32_t c);
    const Character& measured(char32_t c);
    Pair known(quint64 key, char32_t first, char32_t second, bool afterSpaces, bool joined);
    const Pair& pair(char32_t first, char32_t second, bool afterSpaces, bool joined = false);
    Pair probe(quint64 key, char32_t first, char32_t second, bool afterSpaces, bool joined);
    bool joins(char32_t first, char32_t previous, char32_t next);
    qreal clusterWidth(qsizetype from, qsizetype to);
    char32_t codePointAt(qsizetype i, int& units) const;

    const QString& m_text;
    Measure m_measure;
    qreal m_width = 0;
    qreal m_tabDistance = 80;

    // Positions in 32 bits halve the memory a text of many short lines
    // takes; a text box's text is far shorter than 4 G code units (lines
    // beyond that would not be found).
    using Position = quint32;
    std::vector<Position> m_starts{0};  // the start of every line found, and of the next
    bool m_complete = false;

    // After a change: the lines that started after it, moved with the text.
    std::vector<Position> m_before;
    std::size_t m_beforeNext = 0;
    bool m_beforeComplete = false;
    qsizetype m_changeEnd = 0;

    std::vector<Character> m_basic;  // the Basic Multilingual Plane, measured as met
    std::unordered_map<char32_t, Character> m_others;
    std::vector<Pair> m_pairs;  // at hand, by a hash of the pair; a pair met anew replaces another
    std::unordered_map<quint64, Pair> m_allPairs;
    QHash<QString, float> m_clusters;  // characters of several code points, measured whole
};

}  // namespace ui::qt
