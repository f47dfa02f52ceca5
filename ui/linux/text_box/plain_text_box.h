// An editable box of plain text whose lines wrap at its width, drawn and laid
// out only where it is seen, so that a text of any length and any content
// opens at once and the window stays usable: Qt's own text boxes lay out a
// paragraph whole, in time that grows with the square of the length of an
// unbroken run of characters and memory many times the text's.
//
// It takes the keys, clicks, drags, wheel turns and input methods that Qt's
// own QPlainTextEdit takes, and does with them what that box does: the same
// text, cursor and selection after the same input (tests/text_box keep the
// two side by side; where they differ on purpose, docs/internals.md says
// why). Tab moves the focus on; the box takes no tab characters from the
// keyboard. It tells screen readers what it holds
// (plain_text_box_accessible.cpp).
#pragma once

#include "ui/linux/text_box/text_document.h"
#include "ui/linux/text_box/text_lines.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <QString>

#include <map>
#include <memory>

class QTextLayout;

namespace ui::qt {

class PlainTextBox final : public QAbstractScrollArea {
public:
    explicit PlainTextBox(QWidget* parent = nullptr);
    ~PlainTextBox() override;

    // The whole text, as it is: never read as markup.
    void setPlainText(const QString& text);
    const QString& toPlainText() const { return m_document.text(); }

    // The lines as the box wraps them now (finding them all).
    qsizetype lineCount();
    QString lineText(qsizetype line);

    // The cursor and the other end of the selection (equal when nothing is
    // selected), as positions in the text.
    qsizetype cursorPosition() const { return m_document.cursor(); }
    qsizetype anchorPosition() const { return m_document.anchor(); }
    void setSelection(qsizetype anchor, qsizetype cursor);
    QString selectedText() const { return m_document.selectedText(); }

    // Replaces part of the text as typing would, undoably.
    void replace(qsizetype from, qsizetype to, const QString& text);

    // Where a character is drawn, in the viewport; and the position nearest
    // to a point of the viewport.
    QRectF characterRect(qsizetype position);
    qsizetype positionAt(QPointF point, bool* atLineEnd = nullptr);
    // Scrolls so that the line holding the position is in view.
    void ensureVisible(qsizetype position);
    // The line that holds a position, and where lines begin and end: for
    // screen readers.
    qsizetype lineOf(qsizetype position);
    bool lineExists(qsizetype line);
    qsizetype lineStart(qsizetype line);
    qsizetype lineEnd(qsizetype line);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    static constexpr qreal kMargin = 4;        // between the frame and the text, as in Qt's text boxes
    static constexpr qreal kTabDistance = 80;  // Qt's default tab stops

    // Edits and what follows them, the clipboard, focus (plain_text_box.cpp).
    void textChanged(qsizetype at, const QString& removed, const QString& added);
    void edited();
    void typed(const QString& text, TextDocument::Kind kind = TextDocument::Kind::Typing);
    void removeSelectionOr(qsizetype otherEnd, TextDocument::Kind kind);
    void undo();
    void redo();
    void copy();
    void cut();
    void paste(QClipboard::Mode mode);
    void offerSelection();
    void selectAll();
    void placeCursor(qsizetype position, bool select);
    void restartBlink();

    // Keys (plain_text_box_keys.cpp).
    enum class Move { Left, Right, WordLeft, WordRight, Up, Down, PageUp, PageDown, LineStart, LineEnd, Start, End };
    bool handleKey(QKeyEvent* event);
    void moveCursor(Move move, bool select);
    qsizetype pageLine(qsizetype line, bool up);

    // The view (plain_text_box_view.cpp).
    qreal wrapWidth() const;
    int visibleLines() const;
    void fontChanged();
    void linesChanged();
    void updateScrollBar();
    void finishLinesLater();
    void finishSomeLines();
    QTextLayout& layoutOf(qsizetype line);
    bool rightToLeft(qsizetype line);
    bool endsSoftly(qsizetype line);
    qsizetype visualLineOf(qsizetype position);

    // The mouse (plain_text_box_mouse.cpp).
    void extendSelection(QPointF point);
    void autoScroll();
    void selectParagraph(qsizetype position);
    void startDrag();

    TextDocument m_document;
    const QString& m_text;  // the document's
    TextLines m_lines;
    int m_lineHeight = 1;
    bool m_cursorAtLineEnd = false;  // at a wrapped line's end rather than the next one's start
    qreal m_goalX = -1;              // where Up and Down aim, kept across lines
    qreal m_pageRow = 0;             // where Page Up and Down keep the cursor in the box
    bool m_pageRowKept = false;      // the last move was one of theirs
    QString m_preedit;               // an input method's text not yet given
    QBasicTimer m_blink;
    bool m_caretShown = false;

    std::map<qsizetype, std::unique_ptr<QTextLayout>> m_layouts;  // the lines in view
    std::map<qsizetype, bool> m_directions;                       // by line: its paragraph is right to left
    QBasicTimer m_finishing;                                      // finds the remaining lines, a step at a time
    bool m_updatingScrollBar = false;                             // showing or hiding the bar resizes the box

    // What a drag or Shift+click extends the selection by: words after a
    // double-click, paragraphs after a triple-click.
    enum class SelectBy { Characters, Words, Paragraphs };
    SelectBy m_selectBy = SelectBy::Characters;
    qsizetype m_unitStart = 0, m_unitEnd = 0;  // the word or paragraph they selected
    bool m_selecting = false;                  // the button is down, selecting
    QPointF m_mouse;                           // where it was last, for scrolling while it is still
    QBasicTimer m_autoScroll;                  // scrolls while it is held past the top or bottom
    QBasicTimer m_tripleClick;                 // a click now would be the third
    QPointF m_doubleClickPoint;
    bool m_mightDrag = false;  // pressed in the selection: a drag moves it, a click puts the cursor there
    QPointF m_pressPoint;
    bool m_droppedHere = false;  // the drag this box started ended on it
    qsizetype m_dropAt = -1;     // where a drag over the box would drop, shown as a caret
};

}  // namespace ui::qt
