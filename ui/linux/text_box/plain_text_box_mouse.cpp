// What the box does with the mouse: a click puts the cursor, Shift+click
// and dragging select, double- and triple-clicks select a word and its
// paragraph (and a drag after a double-click goes on by words), dragging
// the selection moves it (with Ctrl, copies it), dropped text goes where it
// is dropped, the middle button pastes what is selected elsewhere, and the
// right button opens Qt's menu of a text box.
#include "ui/linux/text_box/plain_text_box.h"

#include "ui/linux/text_box/text_boundaries.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>

namespace ui::qt {

namespace {

// How often the box scrolls on while the button is held past its edge, as in
// Qt's text boxes.
constexpr int kAutoScrollMilliseconds = 100;

}  // namespace

void PlainTextBox::mousePressEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    bool atLineEnd = false;
    const qsizetype position = positionAt(point, &atLineEnd);
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        placeCursor(position, false);
        paste(QClipboard::Selection);
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_mouse = point;
    m_selecting = true;
    if (m_tripleClick.isActive() &&
        (point - m_doubleClickPoint).manhattanLength() < QApplication::startDragDistance()) {
        m_tripleClick.stop();
        selectParagraph(position);
        return;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // By the unit the last double- or triple-click selected.
        extendSelection(point);
        return;
    }
    if (m_document.hasSelection() && position >= m_document.selectionStart() && position < m_document.selectionEnd()) {
        m_selecting = false;
        m_mightDrag = true;
        m_pressPoint = point;
        return;
    }
    m_selectBy = SelectBy::Characters;
    placeCursor(position, false);
    m_cursorAtLineEnd = atLineEnd;
}

void PlainTextBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPointF point = event->position();
    if (m_mightDrag) {
        if ((point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            m_mightDrag = false;
            startDrag();
        }
        return;
    }
    if (!m_selecting)
        return;
    m_mouse = point;
    if (point.y() < 0 || point.y() > viewport()->height()) {
        if (!m_autoScroll.isActive())
            m_autoScroll.start(kAutoScrollMilliseconds, this);
    } else {
        m_autoScroll.stop();
    }
    extendSelection(point);
}

void PlainTextBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (m_mightDrag) {
        m_mightDrag = false;
        m_selectBy = SelectBy::Characters;
        placeCursor(positionAt(event->position()), false);
    }
    m_selecting = false;
    m_autoScroll.stop();
    offerSelection();
}

void PlainTextBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_mightDrag = false;
    const auto [start, end] = wordUnder(m_text, positionAt(event->position()));
    m_unitStart = start;
    m_unitEnd = end;
    m_selectBy = start < end ? SelectBy::Words : SelectBy::Characters;
    m_document.setSelection(start, end);
    placeCursor(end, true);
    m_selecting = true;
    m_doubleClickPoint = event->position();
    m_tripleClick.start(QGuiApplication::styleHints()->mouseDoubleClickInterval(), this);
    offerSelection();
}

// The selection reaches to a point: by characters; after a double-click by
// words, to the nearer end of the word under the mouse, while the mouse is
// over one; after a triple-click by paragraphs.
void PlainTextBox::extendSelection(QPointF point)
{
    const qsizetype position = positionAt(point);
    if (m_selectBy == SelectBy::Characters) {
        placeCursor(position, true);
        return;
    }
    if (position >= m_unitStart && position <= m_unitEnd) {
        m_document.setSelection(m_unitStart, m_unitEnd);
        placeCursor(m_unitEnd, true);
        return;
    }
    const bool before = position < m_unitStart;
    if (m_selectBy == SelectBy::Paragraphs) {
        m_document.setSelection(before ? m_unitEnd : m_unitStart, m_document.cursor());
        placeCursor(before ? paragraphStart(m_text, position) : pastLineBreak(m_text, paragraphEnd(m_text, position)),
                    true);
        return;
    }
    const std::optional<qsizetype> start = startOfWord(m_text, position);
    const std::optional<qsizetype> end = start ? endOfWord(m_text, *start) : std::nullopt;
    if (!end || *start == *end)
        return;  // no word there: the selection stays as it is
    const QRectF startRect = characterRect(*start);
    const QRectF endRect = characterRect(*end);
    if (startRect.top() != endRect.top() || point.x() < startRect.left() || point.x() > endRect.left())
        return;  // nor one within a line, under the mouse
    m_document.setSelection(before ? m_unitEnd : m_unitStart, m_document.cursor());
    placeCursor(point.x() - startRect.left() < endRect.left() - point.x() ? *start : *end, true);
}

void PlainTextBox::autoScroll()
{
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (m_mouse.y() < 0 ? -1 : 1));
    extendSelection(m_mouse);
}

// The paragraph that holds a position, with the line break after it.
void PlainTextBox::selectParagraph(qsizetype position)
{
    m_unitStart = paragraphStart(m_text, position);
    m_unitEnd = pastLineBreak(m_text, paragraphEnd(m_text, position));
    m_selectBy = SelectBy::Paragraphs;
    m_document.setSelection(m_unitStart, m_unitEnd);
    placeCursor(m_unitEnd, true);
    offerSelection();
}

void PlainTextBox::startDrag()
{
    auto* data = new QMimeData;
    data->setText(selectedText());
    QDrag drag(this);
    drag.setMimeData(data);
    const qsizetype from = m_document.selectionStart();
    const qsizetype to = m_document.selectionEnd();
    const QString moved = m_document.selectedText();
    // A drop on this box moves the text itself (dropEvent); one elsewhere
    // takes it away here.
    m_droppedHere = false;
    if (drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction) == Qt::MoveAction && !m_droppedHere &&
        m_text.mid(from, to - from) == moved) {
        m_document.replace(from, to, QString());
        edited();
    }
}

void PlainTextBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void PlainTextBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasText())
        return;
    m_dropAt = positionAt(event->position());
    ensureVisible(m_dropAt);
    viewport()->update();
    event->acceptProposedAction();
}

void PlainTextBox::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropAt = -1;
    viewport()->update();
}

void PlainTextBox::dropEvent(QDropEvent* event)
{
    m_dropAt = -1;
    const QString text = event->mimeData()->text();
    const qsizetype at = positionAt(event->position());
    const bool here = event->source() == this;
    const bool move = here && event->dropAction() == Qt::MoveAction;
    if (here && at >= m_document.selectionStart() && at <= m_document.selectionEnd()) {
        event->ignore();  // dropped on itself: nothing moves
        viewport()->update();
        return;
    }
    m_droppedHere = here;
    if (move) {
        m_document.moveSelection(at);
        event->setDropAction(Qt::MoveAction);
    } else {
        m_document.setSelection(at, at);
        m_document.insert(text, TextDocument::Kind::Other);
        event->setDropAction(here ? Qt::CopyAction : event->dropAction());
    }
    edited();
    event->accept();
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

}  // namespace ui::qt
