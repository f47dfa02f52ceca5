#include "ui/linux/text_box/plain_text_box.h"

#include "ui/linux/text_box/plain_text_box_accessible.h"
#include "ui/linux/text_box/text_boundaries.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace ui::qt {

namespace {

constexpr qreal kMargin = 4;        // between the frame and the text, as in Qt's text boxes
constexpr qreal kTabDistance = 80;  // Qt's default tab stops
// One step of finding the remaining lines takes at most this long, so that
// the window answers in between.
constexpr qint64 kFindingStepNanoseconds = 8'000'000;
constexpr qsizetype kFindingChunk = 1 << 15;
TextLines::Measure measureFor(const QFont& font)
{
    return [metrics = QFontMetricsF(font)](const QString& text) { return metrics.horizontalAdvance(text); };
}

// Text a key press types: printable characters and formatting characters
// (joiners, direction marks), not what Ctrl makes of a letter.
bool typesText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return true;
    if (event->modifiers() == Qt::ControlModifier || event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate());
}

}  // namespace

PlainTextBox::PlainTextBox(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_document(
          [this](qsizetype at, const QString& removed, const QString& added) { textChanged(at, removed, added); }),
      m_text(m_document.text()),
      m_lines(m_text, measureFor(font()))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(1);
    m_lines.setTabDistance(kTabDistance);
    m_lines.setWidth(wrapWidth());
    fontChanged();
    makeAccessible();
}

PlainTextBox::~PlainTextBox() = default;

void PlainTextBox::setPlainText(const QString& text)
{
    m_preedit.clear();
    m_document.setText(text);
    verticalScrollBar()->setValue(0);
}

qsizetype PlainTextBox::lineCount()
{
    return m_lines.count();
}

QString PlainTextBox::lineText(qsizetype line)
{
    if (!m_lines.exists(line))
        return {};
    const qsizetype start = m_lines.start(line);
    return m_text.mid(start, m_lines.textEnd(line) - start);
}

void PlainTextBox::setSelection(qsizetype anchor, qsizetype cursor)
{
    m_document.setSelection(anchor, cursor);
    placeCursor(m_document.cursor(), true);
}

void PlainTextBox::replace(qsizetype from, qsizetype to, const QString& text)
{
    m_document.replace(from, to, text);
    edited();
}

// ---- Lines and where they are drawn

qreal PlainTextBox::wrapWidth() const
{
    return std::max<qreal>(viewport()->width() - 2 * kMargin, 1);
}

// Page Up and Down scroll by the lines wholly in view, and the cursor keeps
// its place in the box (a run of them keeps the place the first one left
// from), as in Qt's text boxes; where there is no page left to scroll, the
// cursor goes to the first or last line. Where Qt's box starts its first
// line below a margin, the cursor counts as lower by the margin: on the
// first page the cursor then goes one line further than the page.
qsizetype PlainTextBox::pageLine(qsizetype line, bool up)
{
    QScrollBar* bar = verticalScrollBar();
    const qsizetype top = bar->value();
    const qreal height = viewport()->height();
    const auto lineTop = [this](qsizetype i) { return kMargin + static_cast<qreal>(i) * m_lineHeight; };
    const auto offset = [&lineTop](qsizetype t) { return t == 0 ? -kMargin : lineTop(t); };
    if (!m_pageRowKept)
        m_pageRow = lineTop(line) - offset(top);
    qreal row = m_pageRow;
    qsizetype to = line;
    if (!up) {
        const qsizetype whole = static_cast<qsizetype>((height - (top == 0 ? kMargin : 0)) / m_lineHeight);
        if (!m_lines.exists(top + whole)) {
            while (m_lines.exists(to + 1))
                ++to;
            return to;
        }
        const qsizetype newTop = top + whole;
        updateScrollBar();  // the lines found since reach the new top
        bar->setValue(static_cast<int>(newTop));
        do {
            if (!m_lines.exists(to + 1))
                break;
            ++to;
        } while (lineTop(to) < row + offset(newTop));
        return to;
    }
    if (top == 0)
        row = 0;
    const qsizetype newTop =
        std::max<qsizetype>(static_cast<qsizetype>(std::ceil((offset(top) - height - kMargin) / m_lineHeight)), 0);
    bar->setValue(static_cast<int>(newTop));
    do {
        if (to == 0)
            break;
        --to;
    } while (lineTop(to) > row + offset(newTop));
    return to;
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

// ---- Editing

// The document changed: the lines from the change on are found again, and
// screen readers are told.
void PlainTextBox::textChanged(qsizetype at, const QString& removed, const QString& added)
{
    if (at == 0 && added.size() == m_text.size())
        m_lines.textReplaced();
    else
        m_lines.textChanged(at, removed.size(), added.size());
    m_cursorAtLineEnd = false;
    m_goalX = -1;
    linesChanged();
    if (!QAccessible::isActive())
        return;
    const auto position = static_cast<int>(at);
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent inserted(this, position, added);
        QAccessible::updateAccessibility(&inserted);
    } else if (added.isEmpty()) {
        QAccessibleTextRemoveEvent taken(this, position, removed);
        QAccessible::updateAccessibility(&taken);
    } else {
        QAccessibleTextUpdateEvent replaced(this, position, removed, added);
        QAccessible::updateAccessibility(&replaced);
    }
}

// After an edit the cursor is in view, shown.
void PlainTextBox::edited()
{
    ensureVisible(m_document.cursor());
    restartBlink();
}

void PlainTextBox::typed(const QString& text, TextDocument::Kind kind)
{
    m_document.insert(text, kind);
    edited();
}

// Removes the selection, or else the text between the cursor and `otherEnd`.
void PlainTextBox::removeSelectionOr(qsizetype otherEnd, TextDocument::Kind kind)
{
    m_document.remove(otherEnd, kind);
    edited();
}

void PlainTextBox::undo()
{
    m_document.undo();
    edited();
}

void PlainTextBox::redo()
{
    m_document.redo();
    edited();
}

void PlainTextBox::copy()
{
    if (m_document.cursor() != m_document.anchor())
        QGuiApplication::clipboard()->setText(selectedText());
}

void PlainTextBox::cut()
{
    copy();
    typed(QString(), TextDocument::Kind::Other);
}

void PlainTextBox::paste(QClipboard::Mode mode)
{
    // Plain text only: whatever else the clipboard offers is never read.
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty())
        typed(text, TextDocument::Kind::Other);
}

// On X11 what is selected is offered to middle-click pasting elsewhere.
void PlainTextBox::offerSelection()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (m_document.cursor() != m_document.anchor() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void PlainTextBox::selectAll()
{
    m_document.setSelection(0, m_text.size());
    m_cursorAtLineEnd = false;
    viewport()->update();
    offerSelection();
    if (QAccessible::isActive()) {
        QAccessibleTextSelectionEvent selected(this, 0, static_cast<int>(m_document.cursor()));
        QAccessible::updateAccessibility(&selected);
    }
}

void PlainTextBox::placeCursor(qsizetype position, bool select)
{
    m_document.setSelection(select ? m_document.anchor() : position, position);
    m_cursorAtLineEnd = false;
    m_pageRowKept = false;
    ensureVisible(m_document.cursor());
    restartBlink();
    viewport()->update();
    if (QAccessible::isActive()) {
        if (m_document.cursor() != m_document.anchor()) {
            QAccessibleTextSelectionEvent selected(
                this, static_cast<int>(std::min(m_document.cursor(), m_document.anchor())),
                static_cast<int>(std::max(m_document.cursor(), m_document.anchor())));
            selected.setCursorPosition(static_cast<int>(m_document.cursor()));
            QAccessible::updateAccessibility(&selected);
        } else {
            QAccessibleTextCursorEvent moved(this, static_cast<int>(m_document.cursor()));
            QAccessible::updateAccessibility(&moved);
        }
    }
}

void PlainTextBox::moveCursor(Move move, bool select)
{
    const qsizetype line = visualLineOf(m_document.cursor());
    const bool rtl = rightToLeft(line);
    if (rtl && (move == Move::Left || move == Move::Right))
        move = move == Move::Left ? Move::Right : Move::Left;
    else if (rtl && (move == Move::WordLeft || move == Move::WordRight))
        move = move == Move::WordLeft ? Move::WordRight : Move::WordLeft;

    qsizetype target = m_document.cursor();
    bool atLineEnd = false;
    const qreal goal =
        m_goalX >= 0 ? m_goalX : layoutOf(line).lineAt(0).cursorToX(int(m_document.cursor() - m_lines.start(line)));
    bool keepGoal = false;
    switch (move) {
    case Move::Left:
    case Move::Right:
        if (!select && m_document.cursor() != m_document.anchor())
            target = move == Move::Left ? std::min(m_document.cursor(), m_document.anchor())
                                        : std::max(m_document.cursor(), m_document.anchor());
        else
            target = graphemeStep(m_text, m_document.cursor(), move == Move::Left ? -1 : 1);
        break;
    case Move::WordLeft:
    case Move::WordRight:
        target = wordStep(m_text, m_document.cursor(), move == Move::WordLeft ? -1 : 1);
        break;
    case Move::Up:
    case Move::Down: {
        const qsizetype to = move == Move::Up ? line - 1 : line + 1;
        if (!m_lines.exists(to))
            return;  // on the first or last line already, the cursor stays
        target = std::min(m_lines.start(to) + layoutOf(to).lineAt(0).xToCursor(goal), m_lines.textEnd(to));
        atLineEnd = target == m_lines.textEnd(to) && endsSoftly(to);
        keepGoal = true;
        break;
    }
    case Move::PageUp:
    case Move::PageDown: {
        const qsizetype to = pageLine(line, move == Move::PageUp);
        target = std::min(m_lines.start(to) + layoutOf(to).lineAt(0).xToCursor(goal), m_lines.textEnd(to));
        atLineEnd = target == m_lines.textEnd(to) && endsSoftly(to);
        keepGoal = true;
        break;
    }
    case Move::LineStart:
        target = m_lines.start(line);
        break;
    case Move::LineEnd:
        // Where a line wrapped after a space, before the space, so that
        // what is typed goes on this line.
        target = m_lines.textEnd(line);
        if (endsSoftly(line) && target > m_lines.start(line) && m_text.at(target - 1).isSpace())
            --target;
        else
            atLineEnd = endsSoftly(line);
        break;
    case Move::Start:
        target = 0;
        break;
    case Move::End:
        target = m_text.size();
        break;
    }
    const bool paging = move == Move::PageUp || move == Move::PageDown;
    placeCursor(target, select);
    m_pageRowKept = paging;
    m_cursorAtLineEnd = atLineEnd && target != m_text.size();
    m_goalX = keepGoal ? goal : -1;
    if (select)
        offerSelection();
}

// ---- Keyboard, mouse, focus, input methods

bool PlainTextBox::handleKey(QKeyEvent* event)
{
    struct KeyMove {
        QKeySequence::StandardKey key;
        Move move;
        bool select;
    };
    static constexpr KeyMove kMoves[] = {
        {QKeySequence::MoveToNextChar, Move::Right, false},
        {QKeySequence::MoveToPreviousChar, Move::Left, false},
        {QKeySequence::SelectNextChar, Move::Right, true},
        {QKeySequence::SelectPreviousChar, Move::Left, true},
        {QKeySequence::MoveToNextWord, Move::WordRight, false},
        {QKeySequence::MoveToPreviousWord, Move::WordLeft, false},
        {QKeySequence::SelectNextWord, Move::WordRight, true},
        {QKeySequence::SelectPreviousWord, Move::WordLeft, true},
        {QKeySequence::MoveToNextLine, Move::Down, false},
        {QKeySequence::MoveToPreviousLine, Move::Up, false},
        {QKeySequence::SelectNextLine, Move::Down, true},
        {QKeySequence::SelectPreviousLine, Move::Up, true},
        {QKeySequence::MoveToNextPage, Move::PageDown, false},
        {QKeySequence::MoveToPreviousPage, Move::PageUp, false},
        {QKeySequence::SelectNextPage, Move::PageDown, true},
        {QKeySequence::SelectPreviousPage, Move::PageUp, true},
        {QKeySequence::MoveToStartOfLine, Move::LineStart, false},
        {QKeySequence::MoveToEndOfLine, Move::LineEnd, false},
        {QKeySequence::SelectStartOfLine, Move::LineStart, true},
        {QKeySequence::SelectEndOfLine, Move::LineEnd, true},
        {QKeySequence::MoveToStartOfDocument, Move::Start, false},
        {QKeySequence::MoveToEndOfDocument, Move::End, false},
        {QKeySequence::SelectStartOfDocument, Move::Start, true},
        {QKeySequence::SelectEndOfDocument, Move::End, true},
    };
    for (const KeyMove& keyMove : kMoves) {
        if (event->matches(keyMove.key)) {
            moveCursor(keyMove.move, keyMove.select);
            return true;
        }
    }
    if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::Cut))
        cut();
    else if (event->matches(QKeySequence::Paste))
        paste(QClipboard::Clipboard);
    else if (event->matches(QKeySequence::Undo))
        undo();
    else if (event->matches(QKeySequence::Redo))
        redo();
    else if (event->matches(QKeySequence::Delete))
        removeSelectionOr(graphemeStep(m_text, m_document.cursor(), 1), TextDocument::Kind::Delete);
    else if (event->matches(QKeySequence::DeleteStartOfWord))
        removeSelectionOr(wordStep(m_text, m_document.cursor(), -1), TextDocument::Kind::Other);
    else if (event->matches(QKeySequence::DeleteEndOfWord))
        removeSelectionOr(wordStep(m_text, m_document.cursor(), 1), TextDocument::Kind::Other);
    else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier))
        removeSelectionOr(previousCodePoint(m_text, m_document.cursor()), TextDocument::Kind::Backspace);
    else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
             event->matches(QKeySequence::InsertLineSeparator))
        typed(QStringLiteral("\n"), TextDocument::Kind::Other);
    else if (typesText(event))
        typed(event->text());
    else
        return false;
    return true;
}

void PlainTextBox::keyPressEvent(QKeyEvent* event)
{
    if (handleKey(event))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

// The menu of Qt's own text boxes: the same entries, shortcuts and icons.
void PlainTextBox::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool selected = m_document.hasSelection();
    const auto add = [menu](const QString& text, const char* icon, QKeySequence::StandardKey key, bool enabled,
                            auto action) {
        QAction* item = menu->addAction(QIcon::fromTheme(QLatin1String(icon)), text, action);
        if (key != QKeySequence::UnknownKey)
            item->setShortcut(key);
        item->setEnabled(enabled);
    };
    add(QStringLiteral("&Undo"), "edit-undo", QKeySequence::Undo, m_document.canUndo(), [this] { undo(); });
    add(QStringLiteral("&Redo"), "edit-redo", QKeySequence::Redo, m_document.canRedo(), [this] { redo(); });
    menu->addSeparator();
    add(QStringLiteral("Cu&t"), "edit-cut", QKeySequence::Cut, selected, [this] { cut(); });
    add(QStringLiteral("&Copy"), "edit-copy", QKeySequence::Copy, selected, [this] { copy(); });
    add(QStringLiteral("&Paste"), "edit-paste", QKeySequence::Paste, !QGuiApplication::clipboard()->text().isEmpty(),
        [this] { paste(QClipboard::Clipboard); });
    add(QStringLiteral("Delete"), "edit-delete", QKeySequence::UnknownKey, selected,
        [this] { typed(QString(), TextDocument::Kind::Other); });
    menu->addSeparator();
    add(QStringLiteral("Select All"), "edit-select-all", QKeySequence::SelectAll, !m_text.isEmpty(),
        [this] { selectAll(); });
    menu->popup(event->globalPos());
}

void PlainTextBox::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    restartBlink();
}

void PlainTextBox::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    m_caretShown = false;
    viewport()->update();
}

void PlainTextBox::restartBlink()
{
    if (!hasFocus())
        return;
    m_caretShown = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash >= 2)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
    viewport()->update();
}

void PlainTextBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_blink.timerId()) {
        m_caretShown = !m_caretShown;
        viewport()->update();
    } else if (event->timerId() == m_finishing.timerId()) {
        finishSomeLines();
    } else if (event->timerId() == m_autoScroll.timerId()) {
        autoScroll();
    } else if (event->timerId() == m_tripleClick.timerId()) {
        m_tripleClick.stop();
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void PlainTextBox::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        const qsizetype from = m_document.cursor() + event->replacementStart();
        m_document.commit(from, from + event->replacementLength(), event->commitString());
        edited();
    }
    m_preedit = event->preeditString();
    m_layouts.clear();
    viewport()->update();
    event->accept();
}

QVariant PlainTextBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto* self = const_cast<PlainTextBox*>(this);  // finding lines is a cache, not a change
    const qsizetype nearFrom = std::max<qsizetype>(m_document.cursor() - kNearby, 0);
    const qsizetype nearTo = std::min(m_document.cursor() + kNearby, m_text.size());
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhMultiLine);
    case Qt::ImFont:
        return font();
    case Qt::ImCursorRectangle:
        return self->characterRect(m_document.cursor()).translated(viewport()->pos()).toRect();
    case Qt::ImAbsolutePosition:
        return static_cast<qlonglong>(m_document.cursor());
    case Qt::ImCursorPosition:
        return static_cast<int>(m_document.cursor() - nearFrom);
    case Qt::ImAnchorPosition:
        return static_cast<int>(std::clamp(m_document.anchor(), nearFrom, nearTo) - nearFrom);
    case Qt::ImSurroundingText:
        return m_text.mid(nearFrom, nearTo - nearFrom);
    case Qt::ImTextBeforeCursor:
        return m_text.mid(nearFrom, m_document.cursor() - nearFrom);
    case Qt::ImTextAfterCursor:
        return m_text.mid(m_document.cursor(), nearTo - m_document.cursor());
    case Qt::ImCurrentSelection:
        return selectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace ui::qt
