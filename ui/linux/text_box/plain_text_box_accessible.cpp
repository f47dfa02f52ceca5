#include "ui/linux/text_box/plain_text_box_accessible.h"

#include "ui/linux/text_box/plain_text_box.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace ui::qt {

namespace {

// How far from an offset characters, words and sentences are looked for: a
// bound, so that one question about a long text costs no more than about a
// short one.
constexpr int kNearby = 4096;

// Part of a text, for Qt's own rules of where characters, words and
// sentences begin and end.
class NearbyText final : public QAccessibleTextInterface {
public:
    explicit NearbyText(QString text) : m_text(std::move(text)) {}

    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        return m_text.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(m_text.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        return {};
    }

private:
    QString m_text;
};

class PlainTextBoxAccessible final : public QAccessibleWidget,
                                     public QAccessibleTextInterface,
                                     public QAccessibleEditableTextInterface {
public:
    explicit PlainTextBoxAccessible(PlainTextBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text which) const override
    {
        return which == QAccessible::Value ? box()->toPlainText() : QAccessibleWidget::text(which);
    }

    // ---- the text, cursor and selection

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && selectionCount() == 1) {
            *startOffset = static_cast<int>(std::min(box()->cursorPosition(), box()->anchorPosition()));
            *endOffset = static_cast<int>(std::max(box()->cursorPosition(), box()->anchorPosition()));
        }
    }
    int selectionCount() const override { return box()->cursorPosition() != box()->anchorPosition() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->setSelection(box()->cursorPosition(), box()->cursorPosition());
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            box()->setSelection(startOffset, endOffset);
    }
    int cursorPosition() const override { return static_cast<int>(box()->cursorPosition()); }
    void setCursorPosition(int position) override { box()->setSelection(position, position); }

    QString text(int startOffset, int endOffset) const override
    {
        return box()->toPlainText().mid(startOffset, std::max(endOffset - startOffset, 0));
    }
    int characterCount() const override { return static_cast<int>(box()->toPlainText().size()); }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                             int* endOffset) const override
    {
        return around(-1, offset, type, startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                         int* endOffset) const override
    {
        return around(0, offset, type, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* startOffset,
                            int* endOffset) const override
    {
        return around(1, offset, type, startOffset, endOffset);
    }

    // ---- where the text is drawn

    QRect characterRect(int offset) const override
    {
        const QRect local = box()->characterRect(offset).toRect();
        return QRect(box()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = box()->viewport()->mapFromGlobal(point);
        if (!box()->viewport()->rect().contains(local))
            return -1;
        return static_cast<int>(box()->positionAt(local));
    }
    void scrollToSubstring(int startIndex, int) override { box()->ensureVisible(startIndex); }
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        // Plain text: one run without attributes.
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    // ---- changing it

    void deleteText(int startOffset, int endOffset) override { box()->replace(startOffset, endOffset, QString()); }
    void insertText(int offset, const QString& text) override { box()->replace(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        box()->replace(startOffset, endOffset, text);
    }

private:
    PlainTextBox* box() const { return static_cast<PlainTextBox*>(widget()); }

    // The piece of text of that kind before (-1), at (0) or after (1) the
    // offset. Lines are the box's own, as it wraps them; characters, words,
    // sentences and paragraphs are found near the offset.
    QString around(int which, int offset, QAccessible::TextBoundaryType type, int* startOffset, int* endOffset) const
    {
        const int size = characterCount();
        if (offset == -1)
            offset = size;
        *startOffset = *endOffset = -1;
        if (offset < 0 || offset > size)
            return {};
        if (type == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = size;
            return box()->toPlainText();
        }
        if (type == QAccessible::LineBoundary) {
            const qsizetype line = box()->lineOf(offset) + which;
            if (!box()->lineExists(line))
                return {};
            *startOffset = static_cast<int>(box()->lineStart(line));
            *endOffset = static_cast<int>(box()->lineEnd(line));
            return text(*startOffset, *endOffset);
        }
        const int from = std::max(offset - kNearby, 0);
        const int to = std::min(offset + kNearby, size);
        NearbyText nearby(text(from, to));
        const int at = offset - from;
        const QString found = which < 0   ? nearby.textBeforeOffset(at, type, startOffset, endOffset)
                              : which > 0 ? nearby.textAfterOffset(at, type, startOffset, endOffset)
                                          : nearby.textAtOffset(at, type, startOffset, endOffset);
        if (*startOffset >= 0) {
            *startOffset += from;
            *endOffset += from;
        }
        return found;
    }
};

// Qt asks for each class of an object, most derived first; the box adds no
// class name of its own to Qt's, so it is told by its C++ type.
QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    if (className != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    auto* box = dynamic_cast<PlainTextBox*>(object);
    return box != nullptr ? new PlainTextBoxAccessible(box) : nullptr;
}

}  // namespace

void makeAccessible()
{
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFor);
        return true;
    }();
    (void)installed;
}

}  // namespace ui::qt
