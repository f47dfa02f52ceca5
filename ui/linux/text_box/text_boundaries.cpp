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

    qsizetype from() const { return m_from; }
    qsizetype to() const { return m_to; }
    bool atBoundary() const { return m_finder.isAtBoundary(); }
    bool startsItem() const { return (m_finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem) != 0; }
    void moveTo(qsizetype position) { m_finder.setPosition(position - m_from); }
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

qsizetype wordStep(const QString& text, qsizetype position, int direction)
{
    NearbyBoundaries words(QTextBoundaryFinder::Word, text, position);
    for (;;) {
        const qsizetype next = words.step(direction);
        if (next < 0)
            return direction > 0 ? words.to() : words.from();
        if (next == words.from() || next == words.to() || words.startsItem())
            return next;
    }
}

std::pair<qsizetype, qsizetype> wordAt(const QString& text, qsizetype position)
{
    NearbyBoundaries words(QTextBoundaryFinder::Word, text, position);
    qsizetype start = words.atBoundary() ? position : words.step(-1);
    if (start < 0)
        start = words.from();
    words.moveTo(start);
    qsizetype end = words.step(1);
    if (end < 0)
        end = words.to();
    return {start, end};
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
