// What the box does with keys and input methods: moving the cursor by
// characters, words, lines and pages (Shift selecting), editing, the
// clipboard and undo, as Qt's own text boxes take them.
#include "ui/linux/text_box/plain_text_box.h"

#include "ui/linux/text_box/text_boundaries.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ui::qt {

namespace {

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
        target =
            move == Move::WordLeft ? previousWord(m_text, m_document.cursor()) : nextWord(m_text, m_document.cursor());
        break;
    case Move::Up:
    case Move::Down: {
        const qsizetype to = move == Move::Up ? line - 1 : line + 1;
        if (!m_lines.exists(to)) {
            // On the first or last line already the cursor stays, but
            // selecting goes to the text's start or end.
            if (select)
                target = move == Move::Up ? 0 : m_text.size();
            if (!select || target == m_document.cursor())
                return;
            break;
        }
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
        removeSelectionOr(previousWord(m_text, m_document.cursor()), TextDocument::Kind::Other);
    else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        // From the selection's other end to the paragraph's end, as Qt's box
        // reaches it: one character on from just before the end.
        const qsizetype cursor = m_document.cursor();
        const qsizetype end = paragraphEnd(m_text, cursor);
        m_document.setSelection(m_document.anchor(), end == cursor + 1 ? graphemeStep(m_text, cursor, 1) : end);
        if (m_document.hasSelection())
            removeSelectionOr(cursor, TextDocument::Kind::Other);
    } else if (event->matches(QKeySequence::DeleteEndOfWord))
        removeSelectionOr(nextWord(m_text, m_document.cursor()), TextDocument::Kind::Other);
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
