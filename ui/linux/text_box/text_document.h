// The text of a text box with its cursor, its selection and its undo
// history, knowing nothing of how it is drawn.
//
// Undo takes back what the user did in the steps Qt's own text boxes take:
// a run of typed characters is one step, whether or not the cursor moved
// between them, as long as each goes on where the last one ended; so is a
// run of Backspaces or of Deletes; a line break typed or taken is a step of
// its own; typing that replaces a selection starts a step that the typing
// after it joins; what an input method gives is a step of its own, whose
// undo puts the cursor back where it was. Every step is kept, however many
// there are.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace ui::qt {

class TextDocument {
public:
    // How an edit came about, for joining it to the step before.
    enum class Kind { Typing, Backspace, Delete, InputMethod, Other };

    // Told of every change of the text: `removed` was replaced by `added`
    // at `at`. The cursor and selection are already where they go.
    using Listener = std::function<void(qsizetype at, const QString& removed, const QString& added)>;

    explicit TextDocument(Listener listener) : m_listener(std::move(listener)) {}

    const QString& text() const { return m_text; }
    // The whole text replaced, the cursor at its start, no undo history.
    void setText(const QString& text);

    qsizetype cursor() const { return m_cursor; }
    qsizetype anchor() const { return m_anchor; }
    qsizetype selectionStart() const { return std::min(m_cursor, m_anchor); }
    qsizetype selectionEnd() const { return std::max(m_cursor, m_anchor); }
    bool hasSelection() const { return m_cursor != m_anchor; }
    QString selectedText() const { return m_text.mid(selectionStart(), selectionEnd() - selectionStart()); }
    // Both ends clamped to the text.
    void setSelection(qsizetype anchor, qsizetype cursor);

    // The selection (or nothing, at the cursor) replaced by `text`; the
    // cursor after it.
    void insert(const QString& text, Kind kind);
    // The selection removed, or if there is none the text between the
    // cursor and `otherEnd`.
    void remove(qsizetype otherEnd, Kind kind);
    // What an input method gives: `text` in place of [from, to), near the
    // cursor and never the selection; the cursor and the selection's other
    // end move with the text around them.
    void commit(qsizetype from, qsizetype to, const QString& text);
    // The selection moved to `at` (outside it), as one step; the cursor
    // after it.
    void moveSelection(qsizetype at);
    // [from, to) replaced by `text`, as one step.
    void replace(qsizetype from, qsizetype to, const QString& text);

    bool canUndo() const { return m_done > 0; }
    bool canRedo() const { return m_done < m_steps.size(); }
    void undo();
    void redo();

private:
    struct Step {
        qsizetype at = 0;
        QString removed, added;
        Kind kind = Kind::Other;
        bool joinable = false;        // the next step of its kind may join it
        qsizetype cursorBefore = -1;  // where undo puts the cursor, when not after what it brings back
    };

    void apply(qsizetype at, const QString& removed, const QString& added, qsizetype cursor);
    void record(Step step);

    Listener m_listener;
    QString m_text;
    qsizetype m_cursor = 0;
    qsizetype m_anchor = 0;
    std::vector<Step> m_steps;  // [0, m_done) done, the rest undone
    std::size_t m_done = 0;
};

}  // namespace ui::qt
