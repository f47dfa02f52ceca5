// How the box shows its text: the lines in view laid out by Qt (QTextLayout)
// and drawn, the scroll bar, and where each character is drawn; lines
// further on are found a step at a time while nothing else is to be done.
#include "ui/linux/text_box/plain_text_box.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ui::qt {

namespace {

// One step of finding the remaining lines takes at most this long, so that
// the window answers in between.
constexpr qint64 kFindingStepNanoseconds = 8'000'000;
constexpr qsizetype kFindingChunk = 1 << 15;

TextLines::Measure measureFor(const QFont& font)
{
    return [metrics = QFontMetricsF(font)](const QString& text) { return metrics.horizontalAdvance(text); };
}

}  // namespace

qreal PlainTextBox::wrapWidth() const
{
    return std::max<qreal>(viewport()->width() - 2 * kMargin, 1);
}

int PlainTextBox::visibleLines() const
{
    return std::max(static_cast<int>((viewport()->height() - kMargin) / m_lineHeight), 1);
}

void PlainTextBox::fontChanged()
{
    m_lineHeight = std::max(QFontMetrics(font()).lineSpacing(), 1);
    m_lines.setMeasure(measureFor(font()));
    linesChanged();
}

void PlainTextBox::linesChanged()
{
    m_layouts.clear();
    m_directions.clear();
    updateScrollBar();
    finishLinesLater();
    viewport()->update();
}

void PlainTextBox::updateScrollBar()
{
    // Showing or hiding the bar narrows or widens the box, whose lines are
    // then found again, and this is called again: the outer call sets the
    // range.
    if (m_updatingScrollBar)
        return;
    m_updatingScrollBar = true;
    const int visible = visibleLines();
    // Whether the bar shows at all rests on the lines found, never on an
    // estimate: showing it narrows the lines, which are then found again,
    // and an estimate that changed its answer would show and hide it for
    // as long as the box is shown.
    m_lines.exists(visible);
    const qsizetype top = std::max<qsizetype>(m_lines.estimatedCount() - visible, 0);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::min<qsizetype>(top, INT_MAX)));
    bar->setPageStep(visible);
    m_updatingScrollBar = false;
}

void PlainTextBox::finishLinesLater()
{
    if (!m_lines.complete() && !m_finishing.isActive())
        m_finishing.start(0, this);
}

void PlainTextBox::finishSomeLines()
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!m_lines.findMore(kFindingChunk) && elapsed.nsecsElapsed() < kFindingStepNanoseconds) {
    }
    if (m_lines.complete())
        m_finishing.stop();
    updateScrollBar();
}

void PlainTextBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_lines.setWidth(wrapWidth()))
        linesChanged();
    else
        updateScrollBar();
}

void PlainTextBox::scrollContentsBy(int, int)
{
    viewport()->update();
}

void PlainTextBox::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fontChanged();
    else if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

// A paragraph's direction is that of its first letter with a direction of
// its own; each of its lines has it.
bool PlainTextBox::rightToLeft(qsizetype line)
{
    // Known for the lines in view and near them (a line that does not start
    // a paragraph is found from the one before it).
    if (m_directions.size() > static_cast<std::size_t>(4 * visibleLines() + 16))
        m_directions.clear();
    // Back to the paragraph's first line, or to a line of it already known.
    qsizetype first = line;
    for (;;) {
        const auto known = m_directions.find(first);
        if (known != m_directions.end())
            return m_directions[line] = known->second;
        const qsizetype start = m_lines.start(first);
        if (start == 0 || TextLines::isLineBreak(m_text.at(start - 1)))
            break;
        --first;
    }
    bool result = false;
    for (qsizetype i = m_lines.start(first); i < m_text.size() && !TextLines::isLineBreak(m_text.at(i)); ++i) {
        const QChar::Direction direction = m_text.at(i).direction();
        if (direction == QChar::DirL)
            break;
        if (direction == QChar::DirR || direction == QChar::DirAL) {
            result = true;
            break;
        }
    }
    m_directions[first] = result;
    return m_directions[line] = result;
}

// Whether a line ends because the next word did not fit, not at a line break.
bool PlainTextBox::endsSoftly(qsizetype line)
{
    return m_lines.textEnd(line) == m_lines.end(line) && m_lines.end(line) < m_text.size();
}

QTextLayout& PlainTextBox::layoutOf(qsizetype line)
{
    auto found = m_layouts.find(line);
    if (found != m_layouts.end())
        return *found->second;
    // Only the lines in view are kept.
    if (m_layouts.size() > static_cast<std::size_t>(4 * visibleLines() + 16))
        m_layouts.clear();

    const qsizetype start = m_lines.start(line);
    auto layout = std::make_unique<QTextLayout>(m_text.mid(start, m_lines.textEnd(line) - start), font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(rightToLeft(line) ? Qt::RightToLeft : Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);  // the leading side: the right for right-to-left text
    option.setTabStopDistance(kTabDistance);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    if (!m_preedit.isEmpty() && visualLineOf(m_document.cursor()) == line)
        layout->setPreeditArea(static_cast<int>(m_document.cursor() - start), m_preedit);
    layout->beginLayout();
    QTextLine textLine = layout->createLine();
    textLine.setLineWidth(wrapWidth());
    // Every line's baseline at the same height, whatever fonts its
    // characters took.
    textLine.setPosition(QPointF(0, QFontMetricsF(font()).ascent() - textLine.ascent()));
    layout->endLayout();
    return *m_layouts.emplace(line, std::move(layout)).first->second;
}

qsizetype PlainTextBox::visualLineOf(qsizetype position)
{
    const qsizetype line = m_lines.lineOf(position);
    if (m_cursorAtLineEnd && position == m_document.cursor() && line > 0 && position == m_lines.start(line) &&
        !TextLines::isLineBreak(m_text.at(position - 1)))
        return line - 1;
    return line;
}

qsizetype PlainTextBox::lineOf(qsizetype position)
{
    return m_lines.lineOf(std::clamp<qsizetype>(position, 0, m_text.size()));
}

bool PlainTextBox::lineExists(qsizetype line)
{
    return m_lines.exists(line);
}

qsizetype PlainTextBox::lineStart(qsizetype line)
{
    return m_lines.exists(line) ? m_lines.start(line) : m_text.size();
}

qsizetype PlainTextBox::lineEnd(qsizetype line)
{
    return m_lines.exists(line) ? m_lines.end(line) : m_text.size();
}

QRectF PlainTextBox::characterRect(qsizetype position)
{
    position = std::clamp<qsizetype>(position, 0, m_text.size());
    const qsizetype line = visualLineOf(position);
    const qsizetype start = m_lines.start(line);
    const QTextLine textLine = layoutOf(line).lineAt(0);
    const auto at = static_cast<int>(position - start);
    const qreal x = textLine.cursorToX(at);
    const qreal next = position < m_lines.textEnd(line) ? textLine.cursorToX(at + 1) : x + 1;
    const qreal y = kMargin + static_cast<qreal>(line - verticalScrollBar()->value()) * m_lineHeight;
    return QRectF(kMargin + std::min(x, next), y, std::max(std::abs(next - x), qreal(1)), m_lineHeight);
}

qsizetype PlainTextBox::positionAt(QPointF point, bool* atLineEnd)
{
    qsizetype line =
        verticalScrollBar()->value() + static_cast<qsizetype>(std::floor((point.y() - kMargin) / m_lineHeight));
    line = std::max<qsizetype>(line, 0);
    if (!m_lines.exists(line))
        line = m_lines.count() - 1;  // below the text's end, all of which is in view
    const qsizetype start = m_lines.start(line);
    const int at = layoutOf(line).lineAt(0).xToCursor(point.x() - kMargin);
    const qsizetype position = std::min(start + at, m_lines.textEnd(line));
    if (atLineEnd != nullptr)
        *atLineEnd = position == m_lines.textEnd(line) && endsSoftly(line);
    return position;
}

void PlainTextBox::ensureVisible(qsizetype position)
{
    const qsizetype line = visualLineOf(position);
    QScrollBar* bar = verticalScrollBar();
    const int visible = visibleLines();
    if (line < bar->value()) {
        bar->setValue(static_cast<int>(line));
    } else if (line >= bar->value() + visible) {
        updateScrollBar();
        bar->setValue(static_cast<int>(line - visible + 1));
    }
}

void PlainTextBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const qsizetype from = std::min(m_document.cursor(), m_document.anchor());
    const qsizetype to = std::max(m_document.cursor(), m_document.anchor());
    const qsizetype caretLine = hasFocus() && m_caretShown ? visualLineOf(m_document.cursor()) : -1;
    const int bottom = std::min(event->rect().bottom(), viewport()->height());
    qreal y = kMargin;
    for (qsizetype line = verticalScrollBar()->value(); y < bottom && m_lines.exists(line); ++line, y += m_lineHeight) {
        if (y + m_lineHeight < event->rect().top())
            continue;
        QTextLayout& layout = layoutOf(line);
        const qsizetype start = m_lines.start(line);
        QList<QTextLayout::FormatRange> selection;
        const qsizetype selectedFrom = std::max(from, start);
        const qsizetype selectedTo = std::min(to, m_lines.textEnd(line));
        if (selectedFrom < selectedTo) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(selectedFrom - start);
            range.length = static_cast<int>(selectedTo - selectedFrom);
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selection.append(range);
        }
        layout.draw(&painter, QPointF(kMargin, y), selection);
        if (m_dropAt >= 0 && line == visualLineOf(m_dropAt))
            layout.drawCursor(&painter, QPointF(kMargin, y), static_cast<int>(m_dropAt - start));
        if (line == caretLine) {
            const int at = static_cast<int>(m_document.cursor() - start) + static_cast<int>(m_preedit.size());
            layout.drawCursor(&painter, QPointF(kMargin, y), at);
        }
    }
}

}  // namespace ui::qt
