#include "ui/linux/text_box/text_lines.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui::qt {

namespace {

// What a code point is to finding lines; the rest is Qt's to say (pair()).
constexpr char32_t kZeroWidthJoiner = 0x200D;
// The pairs kept besides the ones at hand: enough for the pairs of any
// language's text, few enough to stay small in a text of random characters.
constexpr std::size_t kKeptPairs = 1 << 18;
constexpr std::size_t kPairsAtHand = 1 << 16;

enum Kind : quint8 {
    Ordinary,
    LineBreak,  // ends its line
    Tab,        // moves on to the next tab stop; a line may end after it
    Space,      // may reach past the width at a line's end
};

Kind kindOf(char32_t c)
{
    switch (c) {
    case u'\n':
    case u'\r':
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
        return LineBreak;
    case u'\t':
        return Tab;
    case QChar::Nbsp:
    case 0x2007:  // figure space
    case 0x202F:  // narrow no-break space
        return Ordinary;
    default:
        return QChar::category(c) == QChar::Separator_Space ? Space : Ordinary;
    }
}

// Half of a surrogate pair alone is drawn as the replacement character.
QString drawn(char32_t c)
{
    return QChar::isSurrogate(c) ? QString(QChar(QChar::ReplacementCharacter)) : QString::fromUcs4(&c, 1);
}

// Whether Qt's boundaries of a kind fall at a place of a short text.
bool boundaryAt(QTextBoundaryFinder::BoundaryType type, const QString& text, qsizetype at)
{
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(at);
    return finder.isAtBoundary();
}

}  // namespace

bool TextLines::isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

TextLines::TextLines(const QString& text, Measure measure)
    : m_text(text), m_measure(std::move(measure)), m_basic(0x10000), m_pairs(kPairsAtHand)
{
}

bool TextLines::setWidth(qreal width)
{
    if (width == m_width)
        return false;
    m_width = width;
    restart(0);
    return true;
}

void TextLines::setTabDistance(qreal distance)
{
    if (distance == m_tabDistance || distance <= 0)
        return;
    m_tabDistance = distance;
    restart(0);
}

void TextLines::setMeasure(Measure measure)
{
    m_measure = std::move(measure);
    std::fill(m_basic.begin(), m_basic.end(), Character{});
    m_others.clear();
    std::fill(m_pairs.begin(), m_pairs.end(), Pair{});
    m_allPairs.clear();
    m_clusters.clear();
    restart(0);
}

void TextLines::textReplaced()
{
    restart(0);
}

void TextLines::restart(qsizetype line)
{
    m_starts.resize(static_cast<std::size_t>(line) + 1);
    m_complete = false;
    m_before.clear();
    m_beforeNext = 0;
}

void TextLines::textChanged(qsizetype from, qsizetype removed, qsizetype added)
{
    const qsizetype delta = added - removed;
    const qsizetype changedTo = from + removed;  // in the text as it was

    // The lines found that started at or after the end of the change, where
    // they start now. (Lines still waiting from an earlier change are let
    // go: they continue another finding of the lines, which the lines found
    // since may never meet.)
    std::vector<Position> before;
    auto firstAfter = std::lower_bound(m_starts.begin(), m_starts.end(), changedTo);
    for (auto it = firstAfter; it != m_starts.end(); ++it)
        before.push_back(static_cast<Position>(*it + delta));
    const bool beforeComplete = m_complete;

    // A change can pull the first word of its line back onto the line
    // before, so that line is found again too.
    const auto holding = std::upper_bound(m_starts.begin(), m_starts.end(), from) - m_starts.begin() - 1;
    restart(std::max<qsizetype>(holding - 1, 0));
    m_before = std::move(before);
    m_beforeComplete = beforeComplete;
    m_changeEnd = from + added;
}

bool TextLines::findMore(qsizetype characters)
{
    const qsizetype until = m_starts.back() + characters;
    while (!m_complete && m_starts.back() < until)
        findOne();
    return m_complete;
}

qsizetype TextLines::estimatedCount() const
{
    const auto found = static_cast<qsizetype>(m_starts.size());
    if (m_complete)
        return found;
    const qsizetype done = m_starts.back();
    const qsizetype perLine = found > 1 ? std::max<qsizetype>(done / (found - 1), 1) : 32;
    return found + (m_text.size() - done) / perLine;
}

qsizetype TextLines::count()
{
    while (!m_complete)
        findOne();
    return static_cast<qsizetype>(m_starts.size());
}

bool TextLines::exists(qsizetype line)
{
    if (line < 0)
        return false;
    while (!m_complete && static_cast<qsizetype>(m_starts.size()) <= line + 1)
        findOne();
    return line < static_cast<qsizetype>(m_starts.size());
}

qsizetype TextLines::start(qsizetype line)
{
    exists(line);
    return m_starts.at(static_cast<std::size_t>(line));
}

qsizetype TextLines::end(qsizetype line)
{
    exists(line);
    const auto next = static_cast<std::size_t>(line) + 1;
    return next < m_starts.size() ? m_starts[next] : m_text.size();
}

qsizetype TextLines::textEnd(qsizetype line)
{
    const qsizetype from = start(line);
    qsizetype to = end(line);
    if (to > from && isLineBreak(m_text[to - 1])) {
        --to;
        if (to > from && m_text[to] == u'\n' && m_text[to - 1] == u'\r')
            --to;
    }
    return to;
}

qsizetype TextLines::lineOf(qsizetype position)
{
    while (!m_complete && m_starts.back() <= position)
        findOne();
    return std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin() - 1;
}

void TextLines::findOne()
{
    const qsizetype from = m_starts.back();
    const qsizetype to = lineEndFrom(from);
    const bool last = to >= m_text.size() && (to == from || !isLineBreak(m_text[to - 1]));
    if (last || to > std::numeric_limits<Position>::max()) {
        m_complete = true;  // the last line; after a final line break it is empty
        m_before.clear();
        m_beforeNext = 0;
        return;
    }
    m_starts.push_back(static_cast<Position>(to));

    // Once a line starts where one started before the change, after it, the
    // rest are as they were.
    if (m_before.empty())
        return;
    while (m_beforeNext < m_before.size() && m_before[m_beforeNext] < to)
        ++m_beforeNext;
    if (m_beforeNext == m_before.size()) {
        m_before.clear();
        m_beforeNext = 0;
    } else if (m_before[m_beforeNext] == to && to >= m_changeEnd) {
        m_starts.insert(m_starts.end(), m_before.begin() + static_cast<std::ptrdiff_t>(m_beforeNext) + 1,
                        m_before.end());
        m_complete = m_beforeComplete;
        m_before.clear();
        m_beforeNext = 0;
    }
}

// The look-ups of finding lines, a few for each character: inline, and the
// slow ways (measuring, asking Qt) apart.
inline char32_t TextLines::codePointAt(qsizetype i, int& units) const
{
    const QChar c = m_text[i];
    if (c.isHighSurrogate() && i + 1 < m_text.size() && m_text[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, m_text[i + 1]);
    }
    units = 1;
    return c.unicode();
}

inline const TextLines::Character& TextLines::character(char32_t c)
{
    if (c < 0x10000) {
        const Character& entry = m_basic[c];
        if (entry.width >= 0)
            return entry;
    }
    return measured(c);
}

inline const TextLines::Pair& TextLines::pair(char32_t first, char32_t second, bool afterSpaces, bool joined)
{
    const quint64 key =
        (quint64{first} << 32) | second | (afterSpaces ? quint64{1} << 63 : 0) | (joined ? quint64{1} << 62 : 0);
    const auto hash = static_cast<quint32>((key * 0x9E3779B97F4A7C15ull) >> 32);
    Pair& entry = m_pairs[hash & (kPairsAtHand - 1)];
    if (entry.key == key)
        return entry;
    entry = known(key, first, second, afterSpaces, joined);
    return entry;
}

const TextLines::Character& TextLines::measured(char32_t c)
{
    Character& entry = c < 0x10000 ? m_basic[c] : m_others[c];
    if (entry.width < 0) {
        entry.kind = kindOf(c);
        entry.width = entry.kind == LineBreak || entry.kind == Tab
                          ? 0.0f
                          : static_cast<float>(std::max<qreal>(m_measure(drawn(c)), 0));
    }
    return entry;
}

// A pair met before but pushed out by another of the same hash comes from
// the ones kept (a bounded number of them); else Qt is asked.
TextLines::Pair TextLines::known(quint64 key, char32_t first, char32_t second, bool afterSpaces, bool joined)
{
    const auto found = m_allPairs.find(key);
    if (found != m_allPairs.end())
        return found->second;
    if (m_allPairs.size() >= kKeptPairs)
        m_allPairs.clear();
    const Pair entry = probe(key, first, second, afterSpaces, joined);
    m_allPairs.emplace(key, entry);
    return entry;
}

qsizetype TextLines::lineEndFrom(qsizetype start)
{
    const qsizetype size = m_text.size();
    const qsizetype limit = std::min(size, start + kLongestLine);
    qreal x = 0;
    qsizetype lastBreak = start;  // the last place the line may end without breaking a word
    char32_t before = 0;          // the first code point of the character before, but spaces
    char32_t last = 0;            // the character before, when it is one code point
    bool afterSpaces = false;
    Pair link;  // of `last` and this character, when known
    link.key = ~quint64{0};
    qsizetype i = start;
    int units = 1;
    char32_t c = i < limit ? codePointAt(i, units) : 0;
    while (i < limit) {
        const Character& here = character(c);
        if (here.kind == LineBreak)
            return c == u'\r' && i + 1 < size && m_text[i + 1] == u'\n' ? i + 2 : i + 1;

        // One character as the reader sees it: the code points Qt keeps
        // together. The code point after it is read once, for the next turn.
        qsizetype next = i + units;
        char32_t previous = c;
        char32_t after = 0;
        int afterUnits = 1;
        Pair ahead;
        ahead.key = ~quint64{0};
        while (next < limit) {
            after = codePointAt(next, afterUnits);
            if (character(after).kind == LineBreak)
                break;
            const Pair& together = previous == kZeroWidthJoiner && c != kZeroWidthJoiner ? pair(c, after, false, true)
                                                                                         : pair(previous, after, false);
            if (!together.oneCharacter) {
                if (previous == c)
                    ahead = together;
                break;
            }
            previous = after;
            next += afterUnits;
        }
        const bool single = next == i + units;
        const bool linked = !afterSpaces && last != 0 && link.key != ~quint64{0};

        if (i > start && (before == 0 ? afterSpaces : linked ? link.breaks : pair(before, c, afterSpaces).breaks))
            lastBreak = i;
        if (here.kind == Tab || here.kind == Space) {
            x = here.kind == Tab ? (std::floor(x / m_tabDistance) + 1) * m_tabDistance : x + here.width;
            if (here.kind == Tab) {
                before = c;
                lastBreak = next;
            }
            afterSpaces = here.kind == Space;
            last = 0;
            link.key = ~quint64{0};
        } else {
            const qreal width = single ? here.width + (linked ? link.kerning : 0) : clusterWidth(i, next);
            if (x + width > m_width && i > start)
                return lastBreak > start ? lastBreak : i;
            x += width;
            before = c;
            last = single ? c : 0;
            link = ahead;
            afterSpaces = false;
        }
        i = next;
        if (i < limit) {
            c = after;
            units = afterUnits;
        }
    }
    if (i >= size)
        return size;
    return lastBreak > start ? lastBreak : i;  // the longest line a line may be
}

TextLines::Pair TextLines::probe(quint64 key, char32_t first, char32_t second, bool afterSpaces, bool joined)
{
    Pair entry;
    entry.key = key;
    const QString one = drawn(first);
    const QString two = drawn(second);
    if (afterSpaces) {
        entry.breaks = boundaryAt(QTextBoundaryFinder::Line, one + u' ' + two, one.size() + 1);
        return entry;
    }
    if (joined) {
        entry.oneCharacter =
            !boundaryAt(QTextBoundaryFinder::Grapheme, one + QChar(kZeroWidthJoiner) + two, one.size() + 1);
        entry.breaks = !entry.oneCharacter;
        return entry;
    }
    const QString both = one + two;
    entry.breaks = boundaryAt(QTextBoundaryFinder::Line, both, one.size());
    entry.oneCharacter = !boundaryAt(QTextBoundaryFinder::Grapheme, both, one.size());
    entry.kerning = static_cast<float>(m_measure(both) - character(first).width - character(second).width);
    return entry;
}

// Whether `next` is part of the character that `first` began, `previous`
// being the code point before it: after a joiner, as Qt sees the joiner
// after the character's first code point.
bool TextLines::joins(char32_t first, char32_t previous, char32_t next)
{
    if (previous != kZeroWidthJoiner || first == kZeroWidthJoiner)
        return pair(previous, next, false).oneCharacter;
    return pair(first, next, false, true).oneCharacter;
}

qreal TextLines::clusterWidth(qsizetype from, qsizetype to)
{
    const QString cluster = m_text.mid(from, to - from);
    const auto found = m_clusters.constFind(cluster);
    if (found != m_clusters.constEnd())
        return *found;
    if (m_clusters.size() > 4096)
        m_clusters.clear();
    const auto width = static_cast<float>(std::max<qreal>(m_measure(cluster), 0));
    m_clusters.insert(cluster, width);
    return width;
}

}  // namespace ui::qt
