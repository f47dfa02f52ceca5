#include "ui/linux/text_box/text_boundaries.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace ui::qt {

namespace {

// The boundaries of one kind in the text near a position, kNearby code units
// either way, as positions of the whole text.
class NearbyBoundaries {
public:
    NearbyBoundaries(QTextBoundaryFinder::BoundaryType type, const QString& text, qsizetype position)
        : m_from(std::max<qsizetype>(position - kNearby, 0)),
          m_to(std::min(position + kNearby, text.size())),
          m_buffer(static_cast<std::size_t>(m_to - m_from) + 1),
          m_finder(type, text.constData() + m_from, m_to - m_from, m_buffer.data(),
                   static_cast<qsizetype>(m_buffer.size()))
    {
        m_finder.setPosition(position - m_from);
    }

    // The next boundary on in that direction; -1 when there is none.
    qsizetype step(int direction)
    {
        const qsizetype next = direction > 0 ? m_finder.toNextBoundary() : m_finder.toPreviousBoundary();
        return next < 0 ? -1 : m_from + next;
    }

private:
    qsizetype m_from;
    qsizetype m_to;
    std::vector<uchar> m_buffer;
    QTextBoundaryFinder m_finder;
};

// Where Qt's boxes end a word besides spaces.
bool separatesWords(QChar c)
{
    return QStringView(u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|").contains(c);
}

// What Qt's boxes step over between words.
bool spaceBetweenWords(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(QChar::Nbsp) || c == QChar(QChar::LineSeparator);
}

bool endsAParagraph(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(QChar::ParagraphSeparator);
}

}  // namespace

qsizetype graphemeStep(const QString& text, qsizetype position, int direction)
{
    NearbyBoundaries graphemes(QTextBoundaryFinder::Grapheme, text, position);
    const qsizetype next = graphemes.step(direction);
    return next < 0 ? position : next;
}

qsizetype nextWord(const QString& text, qsizetype position)
{
    const qsizetype size = text.size();
    if (position >= size)
        return size;
    if (endsAParagraph(text.at(position)))
        return pastLineBreak(text, position);
    const auto within = [&](qsizetype i) { return i < size && !endsAParagraph(text.at(i)); };
    if (separatesWords(text.at(position))) {
        while (within(position) && separatesWords(text.at(position)))
            ++position;
    } else {
        while (within(position) && !spaceBetweenWords(text.at(position)) && !separatesWords(text.at(position)))
            ++position;
    }
    while (within(position) && spaceBetweenWords(text.at(position)))
        ++position;
    return position;
}

qsizetype previousWord(const QString& text, qsizetype position)
{
    if (position <= 0)
        return 0;
    if (endsAParagraph(text.at(position - 1)))
        return position >= 2 && text.at(position - 2) == u'\r' && text.at(position - 1) == u'\n' ? position - 2
                                                                                                 : position - 1;
    const auto within = [&](qsizetype i) { return i > 0 && !endsAParagraph(text.at(i - 1)); };
    while (within(position) && spaceBetweenWords(text.at(position - 1)))
        --position;
    if (within(position) && separatesWords(text.at(position - 1))) {
        while (within(position) && separatesWords(text.at(position - 1)))
            --position;
    } else {
        while (within(position) && !spaceBetweenWords(text.at(position - 1)) && !separatesWords(text.at(position - 1)))
            --position;
    }
    return position;
}

std::optional<qsizetype> startOfWord(const QString& text, qsizetype position)
{
    if (position == 0 || endsAParagraph(text.at(position - 1)))
        return position;
    const bool atEnd = position == text.size() || endsAParagraph(text.at(position));
    if (atEnd && (text.at(position - 1).isSpace() || separatesWords(text.at(position - 1))))
        return std::nullopt;
    return previousWord(text, atEnd ? position : position + 1);
}

std::optional<qsizetype> endOfWord(const QString& text, qsizetype position)
{
    const auto within = [&](qsizetype i) { return i < text.size() && !endsAParagraph(text.at(i)); };
    if (!within(position))
        return std::nullopt;
    if (separatesWords(text.at(position))) {
        while (within(position) && separatesWords(text.at(position)))
            ++position;
    } else {
        while (within(position) && !text.at(position).isSpace() && !separatesWords(text.at(position)))
            ++position;
    }
    return position;
}

std::pair<qsizetype, qsizetype> wordUnder(const QString& text, qsizetype position)
{
    const qsizetype start = startOfWord(text, position).value_or(position);
    return {start, endOfWord(text, start).value_or(start)};
}

qsizetype paragraphStart(const QString& text, qsizetype position)
{
    while (position > 0 && !endsAParagraph(text.at(position - 1)))
        --position;
    return position;
}

qsizetype paragraphEnd(const QString& text, qsizetype position)
{
    while (position < text.size() && !endsAParagraph(text.at(position)))
        ++position;
    return position;
}

qsizetype pastLineBreak(const QString& text, qsizetype end)
{
    if (end >= text.size())
        return end;
    return text.at(end) == u'\r' && end + 1 < text.size() && text.at(end + 1) == u'\n' ? end + 2 : end + 1;
}

qsizetype previousCodePoint(const QString& text, qsizetype position)
{
    if (position <= 0)
        return 0;
    if (position >= 2 && text[position - 1].isLowSurrogate() && text[position - 2].isHighSurrogate())
        return position - 2;
    return position - 1;
}

}  // namespace ui::qt
