#include "ui/linux/text_box/text_document.h"

#include <algorithm>

namespace ui::qt {

namespace {

bool breaksALine(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar(QChar::LineSeparator) || c == QChar(QChar::ParagraphSeparator);
    });
}

}  // namespace

void TextDocument::setText(const QString& text)
{
    const QString before = m_text;
    m_text = text;
    m_cursor = m_anchor = 0;
    m_steps.clear();
    m_done = 0;
    m_listener(0, before, m_text);
}

void TextDocument::setSelection(qsizetype anchor, qsizetype cursor)
{
    m_anchor = std::clamp<qsizetype>(anchor, 0, m_text.size());
    m_cursor = std::clamp<qsizetype>(cursor, 0, m_text.size());
}

void TextDocument::insert(const QString& text, Kind kind)
{
    const qsizetype from = selectionStart();
    const qsizetype to = selectionEnd();
    if (from == to && text.isEmpty())
        return;
    Step step{from, m_text.mid(from, to - from), text, kind, !breaksALine(text)};
    apply(step.at, step.removed, step.added, from + text.size());
    record(std::move(step));
}

// A selection the user made goes in a step of its own; taken a character at
// a time, the steps join.
void TextDocument::remove(qsizetype otherEnd, Kind kind)
{
    if (!hasSelection()) {
        m_anchor = std::clamp<qsizetype>(otherEnd, 0, m_text.size());
        if (!hasSelection())
            return;
    } else {
        kind = Kind::Other;
    }
    const qsizetype from = selectionStart();
    Step step{from, selectedText(), QString(), kind, false};
    step.joinable = kind != Kind::Other && !breaksALine(step.removed);
    apply(step.at, step.removed, step.added, from);
    record(std::move(step));
}

void TextDocument::replace(qsizetype from, qsizetype to, const QString& text)
{
    from = std::clamp<qsizetype>(from, 0, m_text.size());
    to = std::clamp<qsizetype>(to, from, m_text.size());
    Step step{from, m_text.mid(from, to - from), text, Kind::Other, false};
    apply(step.at, step.removed, step.added, from + text.size());
    record(std::move(step));
}

void TextDocument::commit(qsizetype from, qsizetype to, const QString& text)
{
    from = std::clamp<qsizetype>(from, 0, m_text.size());
    to = std::clamp<qsizetype>(to, from, m_text.size());
    if (from == to && text.isEmpty())
        return;
    const auto moved = [&](qsizetype position) {
        if (position < from)
            return position;
        return position >= to ? position + text.size() - (to - from) : from + text.size();
    };
    const qsizetype cursor = m_cursor;
    const qsizetype anchor = m_anchor;
    Step step{from, m_text.mid(from, to - from), text, Kind::InputMethod, false, cursor};
    m_anchor = moved(anchor);
    m_text.replace(from, to - from, text);
    m_cursor = moved(cursor);
    m_listener(step.at, step.removed, step.added);
    record(std::move(step));
}

void TextDocument::moveSelection(qsizetype at)
{
    const qsizetype from = selectionStart();
    const qsizetype to = selectionEnd();
    if (at >= from && at <= to)
        return;
    const QString moved = selectedText();
    // One change from the nearer of the two places to the farther.
    const qsizetype spanFrom = std::min(from, at);
    const qsizetype spanTo = std::max(to, at);
    const QString between = at < from ? m_text.mid(at, from - at) : m_text.mid(to, at - to);
    const QString added = at < from ? moved + between : between + moved;
    Step step{spanFrom, m_text.mid(spanFrom, spanTo - spanFrom), added, Kind::Other, false};
    apply(step.at, step.removed, step.added, at < from ? at + moved.size() : spanTo);
    record(std::move(step));
}

void TextDocument::record(Step step)
{
    m_steps.resize(m_done);
    if (m_done > 0 && step.joinable) {
        Step& last = m_steps.back();
        const bool typed = step.kind == Kind::Typing && step.removed.isEmpty() && last.joinable &&
                           (last.kind == Kind::Typing || last.kind == Kind::Other) && last.added.size() > 0 &&
                           last.at + last.added.size() == step.at;
        const bool backspaced = step.kind == Kind::Backspace && last.joinable && last.added.isEmpty() &&
                                last.kind != Kind::Typing && step.at + step.removed.size() == last.at;
        const bool deleted = step.kind == Kind::Delete && last.joinable && last.added.isEmpty() &&
                             last.kind != Kind::Typing && step.at == last.at;
        if (typed) {
            last.added += step.added;
            return;
        }
        if (backspaced) {
            last.removed.prepend(step.removed);
            last.at = step.at;
            return;
        }
        if (deleted) {
            last.removed += step.removed;
            return;
        }
    }
    m_steps.push_back(std::move(step));
    ++m_done;
}

void TextDocument::undo()
{
    if (!canUndo())
        return;
    const Step& step = m_steps[--m_done];
    apply(step.at, step.added, step.removed,
          step.cursorBefore >= 0 ? step.cursorBefore : step.at + step.removed.size());
}

void TextDocument::redo()
{
    if (!canRedo())
        return;
    const Step& step = m_steps[m_done++];
    apply(step.at, step.removed, step.added, step.at + step.added.size());
}

void TextDocument::apply(qsizetype at, const QString& removed, const QString& added, qsizetype cursor)
{
    m_text.replace(at, removed.size(), added);
    m_cursor = m_anchor = cursor;
    m_listener(at, removed, added);
}

}  // namespace ui::qt
