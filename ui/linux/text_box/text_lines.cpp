#include "ui/linux/text_box/text_lines.h"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui::qt {

namespace {

// What a code point is to line breaking.
enum Kind : quint8 {
    Ordinary,
    LineBreak,  // ends its line
    Tab,        // moves on to the next tab stop; a line may end after it
    Space,      // a line may end after it; it may reach past the width
    Extend,     // part of the character before it (a combining mark, a joiner)
    Hyphen,     // a line may end after it, unless a digit follows (a minus sign)
    Ideograph,  // a line may end before and after it, as in Chinese or Japanese
};

constexpr char32_t kZeroWidthJoiner = 0x200D;

bool ideographic(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3040 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F680 && c <= 0x1F6FF) || (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFF);
}

Kind kindOf(char32_t c)
{
    switch (c) {
    case u'\n':
    case u'\r':
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
        return LineBreak;
    case u'\t':
        return Tab;
    case u' ':
    case 0x1680:  // Ogham space mark
    case 0x200B:  // zero width space
    case 0x205F:  // medium mathematical space
    case 0x3000:  // ideographic space
        return Space;
    case kZeroWidthJoiner:
        return Extend;
    case u'-':
    case 0x00AD:  // soft hyphen
    case 0x058A:  // Armenian hyphen
    case 0x2010:  // hyphen
    case 0x2012:  // figure dash
    case 0x2013:  // en dash
        return Hyphen;
    default:
        break;
    }
    // The spaces of typography, but not the figure space, which keeps
    // numbers together.
    if (c >= 0x2000 && c <= 0x200A && c != 0x2007)
        return Space;
    // Skin tones and tags go with the emoji before them.
    if ((c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
        return Extend;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return Extend;
    default:
        break;
    }
    return ideographic(c) ? Ideograph : Ordinary;
}

// Marks drawn over the character before them and formatting characters
// take no room of their own, nor does a form feed. Other control characters
// are drawn as the font's box for a missing character.
bool takesRoom(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return c != u'\f';
    }
}

}  // namespace

bool TextLines::isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

TextLines::TextLines(const QString& text, Measure measure) : m_text(text), m_measure(std::move(measure)) {}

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
    m_basic.reset();
    m_others.clear();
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

qsizetype TextLines::lineEndFrom(qsizetype start)
{
    const qsizetype size = m_text.size();
    const qsizetype limit = std::min(size, start + kLongestLine);
    qreal x = 0;
    qsizetype lastBreak = start;  // the last place the line may end without breaking a word
    qsizetype i = start;
    while (i < limit) {
        int units = 1;
        const char32_t c = codePointAt(i, units);
        const Character here = character(c);
        if (here.kind == LineBreak)
            return c == u'\r' && i + 1 < size && m_text[i + 1] == u'\n' ? i + 2 : i + 1;
        if (here.kind == Tab || here.kind == Space) {
            x = here.kind == Tab ? (std::floor(x / m_tabDistance) + 1) * m_tabDistance : x + here.width;
            i += units;
            lastBreak = i;
            continue;
        }

        // One character as the reader sees it: a code point with the marks
        // and joined code points that go with it.
        qsizetype next = i + units;
        qreal width = here.width;
        bool joined = c == kZeroWidthJoiner;
        while (next < limit) {
            int more = 1;
            const char32_t d = codePointAt(next, more);
            const Character part = character(d);
            if (part.kind == LineBreak || part.kind == Tab || part.kind == Space || (part.kind != Extend && !joined))
                break;
            joined = d == kZeroWidthJoiner;
            width += part.width;
            next += more;
        }

        if (here.kind == Ideograph && i > start)
            lastBreak = i;
        if (x + width > m_width && i > start)
            return lastBreak > start ? lastBreak : i;
        x += width;
        i = next;
        if (here.kind == Ideograph || (here.kind == Hyphen && !(i < size && m_text[i].isDigit())))
            lastBreak = i;
    }
    if (i >= size)
        return size;
    return lastBreak > start ? lastBreak : i;  // the longest line a line may be
}

const TextLines::Character& TextLines::character(char32_t c)
{
    Character* entry = nullptr;
    if (c < 0x10000) {
        if (!m_basic)
            m_basic = std::make_unique<Character[]>(0x10000);
        entry = &m_basic[c];
    } else {
        entry = &m_others[c];
    }
    if (entry->width < 0) {
        entry->kind = kindOf(c);
        // Half of a surrogate pair alone is drawn as the replacement character.
        const char32_t drawn = QChar::isSurrogate(c) ? char32_t{QChar::ReplacementCharacter} : c;
        entry->width = takesRoom(c) && entry->kind != LineBreak && entry->kind != Tab
                           ? static_cast<float>(std::max<qreal>(m_measure(drawn), 0))
                           : 0.0f;
    }
    return *entry;
}

char32_t TextLines::codePointAt(qsizetype i, int& units) const
{
    const QChar c = m_text[i];
    if (c.isHighSurrogate() && i + 1 < m_text.size() && m_text[i + 1].isLowSurrogate()) {
        units = 2;
        return QChar::surrogateToUcs4(c, m_text[i + 1]);
    }
    units = 1;
    return c.unicode();
}

}  // namespace ui::qt
