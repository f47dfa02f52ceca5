// The box as a widget: its text and selection as the window and screen
// readers set them, edits and what follows them (the lines found again, the
// cursor in view, screen readers told), the clipboard, focus and the caret.
// Keys, the mouse and the view are in plain_text_box_keys.cpp,
// plain_text_box_mouse.cpp and plain_text_box_view.cpp.
#include "ui/linux/text_box/plain_text_box.h"

#include "ui/linux/text_box/plain_text_box_accessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QTimerEvent>

namespace ui::qt {

PlainTextBox::PlainTextBox(QWidget* parent)
    : QAbstractScrollArea(parent),
      m_document(
          [this](qsizetype at, const QString& removed, const QString& added) { textChanged(at, removed, added); }),
      m_text(m_document.text()),
      m_lines(m_text, {})  // measured in the font, by fontChanged()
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

// ---- Focus, the caret, timers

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

}  // namespace ui::qt
